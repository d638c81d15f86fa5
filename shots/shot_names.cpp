/*
 * Builds the names of shots, their temporary files and lock files, and parses such names back into
 * a prefix or a number. The two halves must agree: the parsers cut from the end what the builders
 * append, so a change of layout has to be made on both sides. A name that does not fit gives an
 * empty prefix or -1, which callers have to test for. No state is kept between calls.
 */
#include "shots/shot_names.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "shots/join_path.h"
#include "shots/shot_format.h"

namespace {

// The formatted texts are ASCII, so widening byte by byte is exact.
std::wstring Widen(const char* text) {
    std::wstring wide;
    for (const char* c = text; *c != '\0'; ++c) {
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    }
    return wide;
}

bool IsAsciiDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Takes `end` off the text when the text ends with it.
bool CutEnd(std::wstring_view& text, std::wstring_view end) {
    if (!text.ends_with(end)) {
        return false;
    }
    text.remove_suffix(end.size());
    return true;
}

size_t DigitsAtEnd(std::wstring_view text) {
    size_t count = 0;
    // The size test comes first, so a text that is empty or all digits never indexes before its
    // front.
    while (count < text.size() && IsAsciiDigit(text[text.size() - 1 - count])) {
        ++count;
    }
    return count;
}

// "mlo-", the seconds (negative before 1970) and "-", exactly as ShotPrefix writes them.
bool IsShotPrefix(std::wstring_view text) {
    if (!CutEnd(text, L"-")) {
        return false;
    }
    const size_t secondsDigits = DigitsAtEnd(text);
    if (secondsDigits == 0) {
        return false;
    }
    text.remove_suffix(secondsDigits);
    // Two dashes mean a separator and a minus: "mlo--5-" is by now "mlo--", and dropping one
    // leaves "mlo-". For "mlo-5-" it is "mlo-" already.
    if (text.ends_with(L"--")) {
        text.remove_suffix(1);  // the sign
    }
    return text == SHOT_NAME_START;
}

}  // namespace

uint64_t UnixSecondsFromFileTime(uint64_t fileTimeTicks) {
    // The subtraction wraps before the division, so one tick before 1970 gives 1844674407370, not
    // -1.
    return (fileTimeTicks - UNIX_EPOCH_FILETIME_TICKS) / FILETIME_TICKS_PER_SECOND;
}

std::wstring ShotPrefix(uint64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(seconds));
    return SHOT_NAME_START + Widen(text) + L'-';
}

std::wstring ShotFilePath(const std::wstring& folder, const std::wstring& prefix, int32_t number,
                          int32_t format) {
    char digits[16];
    // Eight is a minimum width: 42 becomes "00000042", while 123456789 keeps its nine digits.
    std::snprintf(digits, sizeof(digits), "%08d", static_cast<int>(number));
    return JoinPath(folder, prefix + Widen(digits)) + ShotExtension(format);
}

std::wstring LockFilePath(const std::wstring& folder, const std::wstring& prefix) {
    return JoinPath(folder, prefix + TEMPORARY_FILE_EXTENSION);
}

std::wstring ShotSearchPattern(const std::wstring& folder, const std::wstring& prefix) {
    return JoinPath(folder, prefix + L"*.*");
}

std::wstring TemporaryShotPath(const std::wstring& shotPath) {
    return shotPath + TEMPORARY_FILE_EXTENSION;
}

std::wstring TemporaryShotSearchPattern(const std::wstring& folder) {
    return JoinPath(folder, std::wstring(SHOT_NAME_START) + L'*' + TEMPORARY_FILE_EXTENSION);
}

std::wstring PrefixOfTemporaryShotName(const std::wstring& name) {
    // Read back to front: ".tmp", the extension, the number, then the prefix.
    std::wstring_view rest = name;
    // A failed CutEnd leaves the text untouched, so the second extension is tried on the same
    // rest.
    if (!CutEnd(rest, TEMPORARY_FILE_EXTENSION) ||
        !(CutEnd(rest, ShotExtension(FORMAT_PNG)) || CutEnd(rest, ShotExtension(FORMAT_JPEG)))) {
        return {};
    }
    const size_t numberDigits = DigitsAtEnd(rest);
    // More digits are accepted here than ShotNumberOfName takes, since a large number widens the
    // field.
    if (numberDigits < SHOT_NUMBER_DIGITS) {
        return {};
    }
    rest.remove_suffix(numberDigits);
    return IsShotPrefix(rest) ? std::wstring(rest) : std::wstring();
}

std::wstring PrefixOfLockFileName(const std::wstring& name) {
    std::wstring_view rest = name;
    // A temporary shot name fails here: without ".tmp" it ends in its image extension, not in "-".
    if (!CutEnd(rest, TEMPORARY_FILE_EXTENSION) || !IsShotPrefix(rest)) {
        return {};
    }
    return std::wstring(rest);
}

int32_t ShotNumberOfName(const std::wstring& name, size_t prefixLength) {
    const std::wstring stem = name.substr(0, name.find(L'.'));
    // With prefix length 6, "mlo-5-00000042.png.tmp" leaves 14 characters and yields 42. The fixed
    // length also caps the value at 99999999, so the sum below cannot overflow.
    if (stem.size() != prefixLength + SHOT_NUMBER_DIGITS) {
        return -1;
    }
    int32_t value = 0;
    for (size_t i = prefixLength; i < stem.size(); ++i) {
        const wchar_t c = stem[i];
        if (!IsAsciiDigit(c)) {
            return -1;
        }
        value = value * 10 + static_cast<int32_t>(c - L'0');
    }
    return value;
}

int32_t HighestShotNumber(const std::vector<std::wstring>& names, size_t prefixLength) {
    int32_t highest = -1;
    for (const std::wstring& name : names) {
        // Names without a number, such as the lock file's, count as -1 and never raise the
        // maximum.
        highest = std::max(highest, ShotNumberOfName(name, prefixLength));
    }
    return highest;
}
