#include "shots/normal_path.h"

#include <array>
#include <string_view>
#include <vector>

#include "shots/full_path.h"
#include "shots/path_prefix.h"

namespace {

constexpr wchar_t SEPARATOR = L'\\';
// "C:": the drive letter and its colon.
constexpr size_t DRIVE_ROOT_LENGTH = 2;
// A UNC root's names: the server and the share.
constexpr int UNC_ROOT_NAMES = 2;
constexpr std::wstring_view CHARACTERS_NO_NAME_HOLDS = L"<>:\"|?*";
// Below the space every character is a control character, which no file name may hold.
constexpr wchar_t FIRST_NAME_CHARACTER = L' ';
constexpr std::array<std::wstring_view, 5> DEVICE_NAMES = {L"CON", L"PRN", L"AUX", L"NUL",
                                                           L"CONIN$"};
constexpr std::wstring_view CONSOLE_OUTPUT_NAME = L"CONOUT$";
// COM1-COM9 and LPT1-LPT9, also with the superscript digits 1, 2 and 3.
constexpr std::array<std::wstring_view, 2> NUMBERED_DEVICE_NAMES = {L"COM", L"LPT"};
constexpr std::wstring_view DEVICE_DIGITS = L"123456789\u00B9\u00B2\u00B3";

bool EqualsIgnoringCase(std::wstring_view text, std::wstring_view upper) {
    return text.size() == upper.size() && StartsWithIgnoringCase(text, upper);
}

// The device a plain path opens in place of a file: its name before the first dot, with the
// spaces before that dot, is a device's.
bool IsDeviceName(std::wstring_view name) {
    std::wstring_view base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ') {
        base.remove_suffix(1);
    }
    for (std::wstring_view device : DEVICE_NAMES) {
        if (EqualsIgnoringCase(base, device)) {
            return true;
        }
    }
    if (EqualsIgnoringCase(base, CONSOLE_OUTPUT_NAME)) {
        return true;
    }
    for (std::wstring_view device : NUMBERED_DEVICE_NAMES) {
        if (base.size() == device.size() + 1 && StartsWithIgnoringCase(base, device) &&
            DEVICE_DIGITS.find(base.back()) != std::wstring_view::npos) {
            return true;
        }
    }
    return false;
}

bool HoldsOnlyNameCharacters(std::wstring_view name) {
    for (wchar_t c : name) {
        if (c < FIRST_NAME_CHARACTER ||
            CHARACTERS_NO_NAME_HOLDS.find(c) != std::wstring_view::npos) {
            return false;
        }
    }
    return true;
}

// The names between separators, slashes already turned into backslashes; runs of separators
// and a separator at either end part no name.
std::vector<std::wstring_view> NamesOf(std::wstring_view text) {
    std::vector<std::wstring_view> names;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(SEPARATOR, at);
        if (end == std::wstring_view::npos) {
            end = text.size();
        }
        if (end > at) {
            names.push_back(text.substr(at, end - at));
        }
        at = end + 1;
    }
    return names;
}

// Where the names below the root begin: after "C:" or after "\\server\share".
size_t RootLength(std::wstring_view text) {
    if (!text.starts_with(UNC_PREFIX)) {
        return DRIVE_ROOT_LENGTH;
    }
    size_t at = UNC_PREFIX.size();
    for (int part = 0; part < UNC_ROOT_NAMES; ++part) {
        while (at < text.size() && text[at] == SEPARATOR) {
            ++at;
        }
        while (at < text.size() && text[at] != SEPARATOR) {
            ++at;
        }
    }
    return at;
}

// Whether every name below the root of a path in the long-path form can be made as written:
// the file system takes each character as it stands there, so "." and ".." are names, a slash
// is part of a name, and a run of backslashes holds an empty name; a trailing backslash ends
// the path. A name the file system refuses would fail only when its turn came, after the
// folders above it had been made.
bool NamesCanBeMadeAsWritten(std::wstring_view longPath) {
    const bool unc = StartsWithIgnoringCase(longPath, LONG_UNC_PREFIX);
    std::wstring_view rest =
        longPath.substr(unc ? LONG_UNC_PREFIX.size() : LONG_PATH_PREFIX.size());
    // Past the drive, or the server and the share, which IsFullPath has looked at.
    for (int part = 0; part < (unc ? UNC_ROOT_NAMES : 1); ++part) {
        const size_t end = rest.find(SEPARATOR);
        rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
    }
    if (rest.ends_with(SEPARATOR)) {
        rest.remove_suffix(1);
    }
    if (rest.empty()) {
        return true;
    }
    size_t at = 0;
    while (true) {
        const size_t end = rest.find(SEPARATOR, at);
        const std::wstring_view name =
            rest.substr(at, end == std::wstring_view::npos ? std::wstring_view::npos : end - at);
        if (name.empty() || name == L"." || name == L".." || !HoldsOnlyNameCharacters(name) ||
            name.find(L'/') != std::wstring_view::npos) {
            return false;
        }
        if (end == std::wstring_view::npos) {
            return true;
        }
        at = end + 1;
    }
}

}  // namespace

std::optional<std::wstring> NormalisedFullPath(const std::wstring& fullPath) {
    if (!IsFullPath(fullPath)) {
        return std::nullopt;
    }
    if (std::wstring_view(fullPath).starts_with(LONG_PATH_PREFIX)) {
        if (!NamesCanBeMadeAsWritten(fullPath)) {
            return std::nullopt;
        }
        return fullPath;
    }
    std::wstring text = fullPath;
    for (wchar_t& c : text) {
        c = c == L'/' ? SEPARATOR : c;
    }
    const size_t rootLength = RootLength(text);
    const std::wstring_view view(text);

    std::vector<std::wstring_view> kept;
    for (std::wstring_view name : NamesOf(view.substr(rootLength))) {
        if (name == L".") {
            continue;
        }
        if (name == L"..") {
            if (!kept.empty()) {
                kept.pop_back();
            }
            continue;
        }
        while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) {
            name.remove_suffix(1);
        }
        if (name.empty() || !HoldsOnlyNameCharacters(name) || IsDeviceName(name)) {
            return std::nullopt;
        }
        kept.push_back(name);
    }

    // The root as written, a UNC root's separators made one: "C:", or "\\server\share".
    std::wstring normalised;
    if (view.starts_with(UNC_PREFIX)) {
        const std::vector<std::wstring_view> serverAndShare = NamesOf(view.substr(0, rootLength));
        normalised = std::wstring(UNC_PREFIX) + std::wstring(serverAndShare[0]) + SEPARATOR +
                     std::wstring(serverAndShare[1]);
    } else {
        normalised = std::wstring(view.substr(0, rootLength));
    }
    for (std::wstring_view name : kept) {
        normalised += SEPARATOR;
        normalised += name;
    }
    if (kept.empty() && !view.starts_with(UNC_PREFIX)) {
        normalised += SEPARATOR;  // "C:" alone names the drive's current folder
    }
    return normalised;
}
