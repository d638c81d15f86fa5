#include "shots/long_path_win.h"

#include <windows.h>

#include <string_view>

#include "shots/long_path.h"

std::wstring FileSystemPath(const std::wstring& fullPath) {
    if (std::wstring_view(fullPath).starts_with(L"\\\\?\\")) {
        return fullPath;
    }
    // The first call tells the room needed, the terminating zero included; the second fills it
    // and answers the length without it.
    const DWORD room = ::GetFullPathNameW(fullPath.c_str(), 0, nullptr, nullptr);
    if (room == 0 || room > LONGEST_LONG_PATH) {
        return {};
    }
    std::wstring normalised(room, L'\0');
    const DWORD length = ::GetFullPathNameW(fullPath.c_str(), room, normalised.data(), nullptr);
    if (length == 0 || length >= room) {
        return {};
    }
    normalised.resize(length);
    return WithLongPathPrefix(normalised);
}
