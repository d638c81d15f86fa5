#pragma once
// The tray icon's picture and tooltip as they follow from the program's state, and the cut of
// a text to the fixed fields of the notification-area structure.

#include <cstddef>
#include <cstdint>
#include <string>

// What the tooltip shows; the frame fills it from its flags and the settings record.
struct TrayTipState {
    bool HotKeyRegistered = false;
    bool SavedIconShown = false;
    std::wstring HotKeyName;
    bool SetRangeOnNextHotKey = false;
    int32_t ScreenShotRange = 0;
    bool Continuous = false;
    int32_t ContinuousInerval = 0;
    // The key of some range could not be registered: the error icon, and this line at the end
    // of the tooltip (the text of the resources).
    bool RangeHotKeyError = false;
    std::wstring RangeHotKeyErrorLine;
};

struct TrayTip {
    uint32_t IconId = 0;  // an IDI_TRAY_* resource number
    std::wstring Text;
};

TrayTip ComposeTrayTip(const TrayTipState& state);

// Room in szTip and szInfo, in UTF-16 code units, not counting the terminating zero.
constexpr size_t TRAY_TIP_MAX_UNITS = 127;
constexpr size_t BALLOON_TEXT_MAX_UNITS = 255;

// The longest head of text (UTF-16 code units in wchar_t) that fits maxUnits without ending in
// the first half of a surrogate pair, which the shell would draw as a broken character.
std::wstring CutToUtf16Units(const std::wstring& text, size_t maxUnits);
