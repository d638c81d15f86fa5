#include "shots/full_path.h"

#include <string_view>

#include "shots/path_prefix.h"

namespace {

// Windows takes a slash for a backslash everywhere but after the long-path prefix, where the
// rest of the path is handed on untouched.
bool IsSeparator(wchar_t c, bool slashToo) {
    return c == L'\\' || (slashToo && c == L'/');
}

bool IsAsciiLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool StartsWithDriveRoot(std::wstring_view text, bool slashToo) {
    return text.size() >= 3 && IsAsciiLetter(text[0]) && text[1] == L':' &&
           IsSeparator(text[2], slashToo);
}

size_t NameLength(std::wstring_view text, bool slashToo) {
    size_t length = 0;
    while (length < text.size() && !IsSeparator(text[length], slashToo)) {
        ++length;
    }
    return length;
}

// "server\share", then the end or a separator; what follows does not matter.
bool StartsWithServerAndShare(std::wstring_view text, bool slashToo) {
    const size_t server = NameLength(text, slashToo);
    if (server == 0 || server == text.size()) {
        return false;
    }
    // "\\.\" and "\\?\" open the device and long-path name spaces, not a server.
    if (text.substr(0, server) == L"." || text.substr(0, server) == L"?") {
        return false;
    }
    return NameLength(text.substr(server + 1), slashToo) > 0;
}

}  // namespace

bool IsFullPath(const std::wstring& path) {
    const std::wstring_view text(path);
    if (text.substr(0, LONG_PATH_PREFIX.size()) == LONG_PATH_PREFIX) {
        if (StartsWithIgnoringCase(text, LONG_UNC_PREFIX)) {
            return StartsWithServerAndShare(text.substr(LONG_UNC_PREFIX.size()), false);
        }
        return StartsWithDriveRoot(text.substr(LONG_PATH_PREFIX.size()), false);
    }
    if (StartsWithDriveRoot(text, true)) {
        return true;
    }
    return text.size() >= 2 && IsSeparator(text[0], true) && IsSeparator(text[1], true) &&
           StartsWithServerAndShare(text.substr(2), true);
}
