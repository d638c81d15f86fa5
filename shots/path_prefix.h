#pragma once
// The markers that open the long-path and UNC forms of a path, named once for every file that
// reads or writes them, and their comparison as the file system makes it: the markers
// ("\\?\UNC\") are matched whatever the case of their ASCII letters.

#include <string_view>

// Before a drive path in the long-path form: "\\?\C:\shots".
constexpr std::wstring_view LONG_PATH_PREFIX = L"\\\\?\\";
// In place of the two backslashes of a UNC path in the long-path form: "\\?\UNC\server\share".
constexpr std::wstring_view LONG_UNC_PREFIX = L"\\\\?\\UNC\\";
// What a plain UNC path begins with: "\\server\share".
constexpr std::wstring_view UNC_PREFIX = L"\\\\";

inline bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view start) {
    if (text.size() < start.size()) {
        return false;
    }
    for (size_t i = 0; i < start.size(); ++i) {
        wchar_t c = text[i];
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
        if (c != start[i]) {
            return false;
        }
    }
    return true;
}
