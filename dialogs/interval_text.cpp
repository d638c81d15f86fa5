#include "dialogs/interval_text.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

// The zero of every run of ten decimal digits (Unicode general category Nd); each run holds
// the digits 0 to 9 in order.
constexpr char32_t DIGIT_ZEROS[] = {
    0x0030,  0x0660,  0x06F0,  0x07C0,  0x0966,  0x09E6,  0x0A66,  0x0AE6,  0x0B66,  0x0BE6,
    0x0C66,  0x0CE6,  0x0D66,  0x0DE6,  0x0E50,  0x0ED0,  0x0F20,  0x1040,  0x1090,  0x17E0,
    0x1810,  0x1946,  0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,
    0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066,
    0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0,
    0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2,
    0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0,
};

// The value of a decimal digit, or -1 for any other character.
int DigitValue(char32_t c) {
    for (char32_t zero : DIGIT_ZEROS) {
        if (c >= zero && c < zero + 10) {
            return static_cast<int>(c - zero);
        }
    }
    return -1;
}

bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Reads code points from a wide string, joining UTF-16 surrogate pairs where wchar_t is 16
// bits wide.
class CodePointReader {
  public:
    explicit CodePointReader(const std::wstring& text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }

    char32_t Peek(size_t* width) const {
        char32_t c = static_cast<char32_t>(text_[pos_]);
        *width = 1;
        if constexpr (sizeof(wchar_t) == 2) {
            c &= 0xFFFF;
            if (c >= 0xD800 && c <= 0xDBFF && pos_ + 1 < text_.size()) {
                char32_t low = static_cast<char32_t>(text_[pos_ + 1]) & 0xFFFF;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    *width = 2;
                    return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                }
            }
        }
        return c;
    }

    char32_t Peek() const {
        size_t width = 0;
        return Peek(&width);
    }

    void Advance() {
        size_t width = 0;
        Peek(&width);
        pos_ += width;
    }

  private:
    const std::wstring& text_;
    size_t pos_ = 0;
};

}  // namespace

int32_t ParseIntervalText(const std::wstring& text) {
    CodePointReader reader(text);
    while (!reader.AtEnd() && IsWhiteSpace(reader.Peek())) {
        reader.Advance();
    }
    bool negative = false;
    if (!reader.AtEnd() && (reader.Peek() == U'+' || reader.Peek() == U'-')) {
        negative = reader.Peek() == U'-';
        reader.Advance();
    }
    // Accumulated as a magnitude that stops growing once it has passed the range, so that any
    // number of digits saturates instead of overflowing.
    constexpr int64_t LIMIT = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    int64_t magnitude = 0;
    while (!reader.AtEnd()) {
        int digit = DigitValue(reader.Peek());
        if (digit < 0) {
            break;
        }
        magnitude = std::min<int64_t>(magnitude * 10 + digit, LIMIT);
        reader.Advance();
    }
    if (negative) {
        return static_cast<int32_t>(-magnitude);
    }
    return static_cast<int32_t>(std::min<int64_t>(magnitude, std::numeric_limits<int32_t>::max()));
}

int32_t ClampInterval(int32_t milliseconds) {
    return std::clamp(milliseconds, MIN_CONTINUOUS_INTERVAL, MAX_CONTINUOUS_INTERVAL);
}
