#include "capture/shot_names.h"

#include <algorithm>
#include <cstdio>

#include "app/settings.h"
#include "capture/join_path.h"

namespace {

// The formatted texts are ASCII, so widening byte by byte is exact.
std::wstring Widen(const char* text) {
    std::wstring wide;
    for (const char* c = text; *c != '\0'; ++c) {
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    }
    return wide;
}

}  // namespace

uint64_t UnixSecondsFromFileTime(uint64_t fileTimeTicks) {
    return (fileTimeTicks - UNIX_EPOCH_FILETIME_TICKS) / FILETIME_TICKS_PER_SECOND;
}

std::wstring ShotPrefix(uint64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof(text), "mlo-%lld-", static_cast<long long>(seconds));
    return Widen(text);
}

std::wstring ShotFilePath(const std::wstring& folder, const std::wstring& prefix, int32_t number,
                          int32_t format) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%08d", static_cast<int>(number));
    return JoinPath(folder, prefix + Widen(digits)) + ShotExtension(format);
}

std::wstring LockFilePath(const std::wstring& folder, const std::wstring& prefix) {
    return JoinPath(folder, prefix + L".tmp");
}

std::wstring ShotSearchPattern(const std::wstring& folder, const std::wstring& prefix) {
    return JoinPath(folder, prefix + L"*.*");
}

int32_t ShotNumberOfName(const std::wstring& name, size_t prefixLength) {
    const std::wstring stem = name.substr(0, name.find(L'.'));
    if (stem.size() != prefixLength + SHOT_NUMBER_DIGITS) {
        return -1;
    }
    int32_t value = 0;
    for (size_t i = prefixLength; i < stem.size(); ++i) {
        const wchar_t c = stem[i];
        if (c < L'0' || c > L'9') {
            return -1;
        }
        value = value * 10 + static_cast<int32_t>(c - L'0');
    }
    return value;
}

int32_t HighestShotNumber(const std::vector<std::wstring>& names, size_t prefixLength) {
    int32_t highest = -1;
    for (const std::wstring& name : names) {
        highest = std::max(highest, ShotNumberOfName(name, prefixLength));
    }
    return highest;
}

int32_t ShotBeep(int32_t beepOnSuccess, int32_t continuous, int32_t noBeepOnContinuous) {
    if (continuous != 0 && noBeepOnContinuous != 0) {
        return 0;
    }
    return beepOnSuccess;
}

CaptureSource CaptureSourceForRange(int32_t range) {
    switch (range) {
        case RANGE_CURSOR_MONITOR:
            return CaptureSource::CursorMonitor;
        case RANGE_ACTIVE_WINDOW:
            return CaptureSource::ActiveWindow;
        case RANGE_PRESET:
            return CaptureSource::PresetRect;
        default:
            return CaptureSource::Desktop;
    }
}
