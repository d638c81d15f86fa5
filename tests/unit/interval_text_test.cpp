#include <gtest/gtest.h>

#include <string>

#include "dialogs/interval_text.h"

namespace {

struct IntervalCase {
    const char* label;
    std::wstring text;
    int32_t parsed;
    int32_t stored;
};

// U+FF11 U+FF10 U+FF10: 100 in full-width digits.
const std::wstring FULL_WIDTH_100 = L"\xFF11\xFF10\xFF10";

const IntervalCase CASES[] = {
    {"empty", L"", 0, 30},
    {"blanks only", L"   ", 0, 30},
    {"plain", L"500", 500, 500},
    {"lower end stays", L"30", 30, 30},
    {"upper end stays", L"1000", 1000, 1000},
    {"first keystroke of 500", L"5", 5, 30},
    {"second keystroke of 500", L"50", 50, 50},
    {"too large", L"2000", 2000, 1000},
    {"negative", L"-1", -1, 30},
    {"plus sign", L"+45", 45, 45},
    {"sign alone", L"-", 0, 30},
    {"blanks before", L"  \t45", 45, 45},
    {"ideographic space before",
     L"\x3000"
     L"45",
     45, 45},
    {"letters after digits", L"45ms", 45, 45},
    {"letters only", L"abc", 0, 30},
    {"blank inside stops", L"4 5", 4, 30},
    {"full-width digits", FULL_WIDTH_100, 100, 100},
    {"full-width after blanks", L" " + FULL_WIDTH_100 + L"x", 100, 100},
    {"arabic-indic digits", L"\x0665\x0660\x0660", 500, 500},
    {"devanagari digits", L"\x0967\x0968\x0966", 120, 120},
    {"mixed scripts", L"2\xFF15\x0660", 250, 250},
    {"leading zeros", L"00045", 45, 45},
    {"int max", L"2147483647", 2147483647, 1000},
    {"beyond 32 bits", L"99999999999999999999", 2147483647, 1000},
    {"just beyond int max", L"2147483648", 2147483647, 1000},
    {"int min", L"-2147483648", -2147483647 - 1, 30},
    {"below int min", L"-99999999999", -2147483647 - 1, 30},
    {"sign after blank then digits", L" -7x", -7, 30},
};

}  // namespace

TEST(IntervalText, ParsesAndClampsEveryTypedText) {
    for (const IntervalCase& c : CASES) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ParseIntervalText(c.text), c.parsed);
        EXPECT_EQ(IntervalFromText(c.text), c.stored);
    }
}

TEST(IntervalText, DigitsBeyondTheBasicPlaneCountWhenEncodedAsSurrogates) {
    // MATHEMATICAL BOLD DIGIT SEVEN and ZERO (U+1D7D5, U+1D7CE).
    std::wstring text;
    if constexpr (sizeof(wchar_t) == 2) {
        text = L"\xD835\xDFD5\xD835\xDFCE";
    } else {
        text = std::wstring{static_cast<wchar_t>(0x1D7D5), static_cast<wchar_t>(0x1D7CE)};
    }
    EXPECT_EQ(ParseIntervalText(text), 70);
}

TEST(IntervalText, ClampKeepsTheRangeAndItsEnds) {
    const std::pair<int32_t, int32_t> table[] = {
        {-2147483647 - 1, 30}, {0, 30},      {29, 30},          {30, 30}, {31, 31}, {999, 999},
        {1000, 1000},          {1001, 1000}, {2147483647, 1000}};
    for (auto [in, out] : table) {
        SCOPED_TRACE(in);
        EXPECT_EQ(ClampInterval(in), out);
    }
}
