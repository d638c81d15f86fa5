#pragma once
// Prefixes of paths compared as the file system compares them: the long-path and UNC markers
// ("\\?\UNC\") are matched whatever the case of their ASCII letters.

#include <string_view>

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
