#include "shots/long_path.h"

#include <optional>
#include <string_view>

#include "shots/normal_path.h"
#include "shots/path_prefix.h"

namespace {

// Parts of the root after the prefix: the drive, or the server and the share.
constexpr int DRIVE_ROOT_PARTS = 1;
constexpr int UNC_ROOT_PARTS = 2;

}  // namespace

std::wstring WithLongPathPrefix(const std::wstring& normalisedFullPath) {
    const std::wstring_view path(normalisedFullPath);
    if (path.starts_with(LONG_PATH_PREFIX)) {
        return normalisedFullPath;
    }
    if (path.starts_with(UNC_PREFIX)) {
        return std::wstring(LONG_UNC_PREFIX) + std::wstring(path.substr(UNC_PREFIX.size()));
    }
    return std::wstring(LONG_PATH_PREFIX) + normalisedFullPath;
}

std::vector<std::wstring> FoldersBelowRoot(const std::wstring& longPath) {
    std::vector<std::wstring> folders;
    const std::wstring_view path(longPath);
    if (!path.starts_with(LONG_PATH_PREFIX)) {
        return folders;
    }
    const bool unc = StartsWithIgnoringCase(path, LONG_UNC_PREFIX);
    size_t at = unc ? LONG_UNC_PREFIX.size() : LONG_PATH_PREFIX.size();
    // Past the root's parts; a root that is not whole names no folder below it.
    for (int part = 0; part < (unc ? UNC_ROOT_PARTS : DRIVE_ROOT_PARTS); ++part) {
        const size_t end = path.find(L'\\', at);
        if (end == at || end == std::wstring_view::npos) {
            return folders;
        }
        at = end + 1;
    }
    while (at < path.size()) {
        size_t end = path.find(L'\\', at);
        if (end == std::wstring_view::npos) {
            end = path.size();
        }
        if (end > at) {
            folders.emplace_back(path.substr(0, end));
        }
        at = end + 1;
    }
    return folders;
}

std::wstring FileSystemPath(const std::wstring& fullPath) {
    const std::optional<std::wstring> normalised = NormalisedFullPath(fullPath);
    if (!normalised) {
        return {};
    }
    std::wstring path = WithLongPathPrefix(*normalised);
    return path.size() <= LONGEST_LONG_PATH ? path : std::wstring();
}

std::wstring WithoutLongPathPrefix(const std::wstring& longPath) {
    const std::wstring_view path(longPath);
    if (StartsWithIgnoringCase(path, LONG_UNC_PREFIX)) {
        return std::wstring(UNC_PREFIX) + std::wstring(path.substr(LONG_UNC_PREFIX.size()));
    }
    if (path.starts_with(LONG_PATH_PREFIX)) {
        return std::wstring(path.substr(LONG_PATH_PREFIX.size()));
    }
    return longPath;
}
