#pragma once
// The settings record and its load from the profile store.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "geometry/rect.h"
#include "settings/profile_store.h"
#include "shots/shot_format.h"

// Capture ranges (values of ScreenShotRange).
constexpr int32_t RANGE_DESKTOP = 0;
constexpr int32_t RANGE_CURSOR_MONITOR = 1;
constexpr int32_t RANGE_ACTIVE_WINDOW = 2;
constexpr int32_t RANGE_ASK_EACH_TIME = 3;
constexpr int32_t RANGE_PRESET = 4;
// How many ranges there are: the values 0 up to this one, excluded.
constexpr int32_t RANGE_COUNT = 5;

constexpr bool IsRangeValue(int32_t value) {
    return value >= 0 && value < RANGE_COUNT;
}

// Where the values live in the store, and their names.
namespace settings_names {
inline const std::wstring Section = L"Settings";
inline const std::wstring HotKeyName = L"HotKeyName";
inline const std::wstring HotKeyModifier = L"HotKeyModifier";
inline const std::wstring HotKeyVKey = L"HotKeyVKey";
inline const std::wstring ScreenShotRange = L"ScreenShotRange";
inline const std::wstring Continuous = L"Continuous";
inline const std::wstring SaveDirectory = L"SaveDirectory";
inline const std::wstring BeepOnSuccess = L"BeepOnSuccess";
inline const std::wstring EncoderThreads = L"EncoderThreads";
inline const std::wstring ContinuousInerval = L"ContinuousInerval";
inline const std::wstring NoBeepOnContinuous = L"NoBeepOnContinuous";
inline const std::wstring SSFormat = L"SSFormat";
inline const std::wstring SSRectLeft = L"SSRectLeft";
inline const std::wstring SSRectTop = L"SSRectTop";
inline const std::wstring SSRectRight = L"SSRectRight";
inline const std::wstring SSRectBottom = L"SSRectBottom";
inline const std::wstring ShowBalloonOnStartup = L"ShowBalloonOnStartup";
inline const std::wstring CopyToClipboard = L"CopyToClipboard";
inline const std::wstring ShowBalloonOnSave = L"ShowBalloonOnSave";
}  // namespace settings_names

inline const std::wstring DEFAULT_HOTKEY_NAME = L"Ctrl + Shift + F12";
constexpr int32_t DEFAULT_HOTKEY_MODIFIER = 6;  // MOD_CONTROL | MOD_SHIFT
constexpr int32_t DEFAULT_HOTKEY_VKEY = 123;    // VK_F12
inline const std::wstring DEFAULT_SAVE_FOLDER_NAME = L"Mirelo画像";
inline const std::wstring FALLBACK_PROFILE_FOLDER = L"c:\\";
constexpr int32_t MIN_ENCODER_THREADS = 1;
constexpr int32_t MAX_ENCODER_THREADS = 100;  // also the maximum count of the encoder semaphore

// A hotkey of its own for one range, beside the main one; no key while its name is empty. The
// modifier flags and the key code are those of HotKeyModifier and HotKeyVKey.
struct RangeHotKey {
    std::wstring Name;
    int32_t Modifier = 0;
    int32_t VKey = 0;

    bool IsSet() const { return !Name.empty(); }
    friend bool operator==(const RangeHotKey&, const RangeHotKey&) = default;
};

struct Settings {
    std::wstring HotKeyName;
    int32_t HotKeyModifier = 0;
    int32_t HotKeyVKey = 0;
    int32_t ScreenShotRange = 0;
    int32_t Continuous = 0;
    std::wstring SaveDirectory;
    int32_t BeepOnSuccess = 0;
    int32_t EncoderThreads = 0;
    int32_t ContinuousInerval = 0;
    int32_t NoBeepOnContinuous = 0;
    int32_t SSFormat = 0;
    Rect SSRect;
    int32_t ShowBalloonOnStartup = 0;
    // Every saved shot goes on the clipboard as well; off unless the user asks for it.
    int32_t CopyToClipboard = 0;
    // A notice naming the saved file after each shot (after each series: one for all of it);
    // off unless the user asks for it.
    int32_t ShowBalloonOnSave = 0;
    // By range value: the key that takes a shot of that range whatever range the menu holds.
    // Stored as RangeHotKeyName<R>, RangeHotKeyModifier<R> and RangeHotKeyVKey<R>
    // (settings/range_hotkeys.h).
    std::array<RangeHotKey, RANGE_COUNT> RangeHotKeys;

    // Run-time members, never stored.
    int32_t SetRangeOnNextHotKey = 0;
    int32_t DeleteSettingsAtExit = 0;
};

// Loads HotKeyName, HotKeyModifier and HotKeyVKey; an empty stored name means the default
// triple, whatever numbers are stored.
void LoadHotKeySettings(Settings& settings, ProfileStore& store);

// Fills the whole record. profileFolder is the user's profile folder, or nothing when the
// shell could not tell it.
void LoadSettings(Settings& settings, ProfileStore& store,
                  const std::optional<std::wstring>& profileFolder);
