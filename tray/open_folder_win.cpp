#include "tray/open_folder_win.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "framework/unique_handle_win.h"
#include "shots/long_path.h"

fw::UniqueItemIdList ParsedShellPath(const std::wstring& path) {
    PIDLIST_ABSOLUTE parsed = nullptr;
    if (FAILED(::SHParseDisplayName(path.c_str(), nullptr, &parsed, 0, nullptr))) {
        return fw::UniqueItemIdList();
    }
    return fw::UniqueItemIdList(parsed);
}

namespace {

bool FitsAPlainPath(const std::wstring& path) {
    return path.size() < MAX_PATH;
}

bool OpenPath(const std::wstring& path) {
    SHELLEXECUTEINFOW open{};
    open.cbSize = sizeof(open);
    open.lpFile = path.c_str();
    open.nShow = SW_SHOW;
    return ::ShellExecuteExW(&open) != FALSE;
}

// A folder the shell has parsed into an item id list opens whatever the length of its names.
bool OpenItemIdList(const std::wstring& path) {
    const fw::UniqueItemIdList folder = ParsedShellPath(path);
    if (!folder) {
        return false;
    }
    SHELLEXECUTEINFOW open{};
    open.cbSize = sizeof(open);
    open.fMask = SEE_MASK_IDLIST;
    open.lpIDList = folder.Get();
    open.nShow = SW_SHOW;
    return ::ShellExecuteExW(&open) != FALSE;
}

// Where the volume keeps 8.3 names, the short form of a long folder may fit a plain path.
std::wstring ShortPlainPath(const std::wstring& place) {
    const DWORD room = ::GetShortPathNameW(place.c_str(), nullptr, 0);
    if (room == 0) {
        return {};
    }
    std::wstring shortPath(room, L'\0');
    const DWORD length = ::GetShortPathNameW(place.c_str(), shortPath.data(), room);
    if (length == 0 || length >= room) {
        return {};
    }
    shortPath.resize(length);
    return WithoutLongPathPrefix(shortPath);
}

}  // namespace

bool OpenFolderInShell(const std::wstring& place) {
    const std::wstring plain = WithoutLongPathPrefix(place);
    if (FitsAPlainPath(plain)) {
        return OpenPath(plain);
    }
    if (OpenItemIdList(plain)) {
        return true;
    }
    const std::wstring shortPlain = ShortPlainPath(place);
    return !shortPlain.empty() && FitsAPlainPath(shortPlain) && OpenPath(shortPlain);
}
