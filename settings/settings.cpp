#include "settings/settings.h"

#include <algorithm>

#include "settings/range_hotkeys.h"
#include "shots/join_path.h"

namespace names = settings_names;

void LoadHotKeySettings(Settings& settings, ProfileStore& store) {
    settings.HotKeyName = store.GetProfileString(names::Section, names::HotKeyName, L"");
    if (!settings.HotKeyName.empty()) {
        settings.HotKeyModifier =
            store.GetProfileInt(names::Section, names::HotKeyModifier, DEFAULT_HOTKEY_MODIFIER);
        settings.HotKeyVKey =
            store.GetProfileInt(names::Section, names::HotKeyVKey, DEFAULT_HOTKEY_VKEY);
    } else {
        settings.HotKeyName = DEFAULT_HOTKEY_NAME;
        settings.HotKeyModifier = DEFAULT_HOTKEY_MODIFIER;
        settings.HotKeyVKey = DEFAULT_HOTKEY_VKEY;
    }
}

void LoadSettings(Settings& settings, ProfileStore& store,
                  const std::optional<std::wstring>& profileFolder) {
    const std::wstring defaultFolder =
        JoinPath(profileFolder.value_or(FALLBACK_PROFILE_FOLDER), DEFAULT_SAVE_FOLDER_NAME);

    LoadHotKeySettings(settings, store);
    LoadRangeHotKeySettings(settings, store);

    auto readInt = [&](const std::wstring& name, int32_t defaultValue) {
        return store.GetProfileInt(names::Section, name, defaultValue);
    };
    settings.ScreenShotRange = readInt(names::ScreenShotRange, RANGE_DESKTOP);
    settings.Continuous = readInt(names::Continuous, 0);
    settings.SaveDirectory =
        store.GetProfileString(names::Section, names::SaveDirectory, defaultFolder);
    settings.BeepOnSuccess = readInt(names::BeepOnSuccess, 1);
    // A hand-edited count outside 1..100 would leave the encoder semaphore without a unit or
    // make its creation fail, and every shot would vanish; it is brought into range.
    settings.EncoderThreads =
        std::clamp(readInt(names::EncoderThreads, 4), MIN_ENCODER_THREADS, MAX_ENCODER_THREADS);
    settings.ContinuousInerval = readInt(names::ContinuousInerval, 30);
    settings.NoBeepOnContinuous = readInt(names::NoBeepOnContinuous, 1);
    settings.SSFormat = readInt(names::SSFormat, FORMAT_PNG);
    settings.SSRect.left = readInt(names::SSRectLeft, 0);
    settings.SSRect.top = readInt(names::SSRectTop, 0);
    settings.SSRect.right = readInt(names::SSRectRight, 0);
    settings.SSRect.bottom = readInt(names::SSRectBottom, 0);

    settings.SetRangeOnNextHotKey = 0;

    settings.ShowBalloonOnStartup = readInt(names::ShowBalloonOnStartup, 1);
    settings.CopyToClipboard = readInt(names::CopyToClipboard, 0);
    settings.ShowBalloonOnSave = readInt(names::ShowBalloonOnSave, 0);
}
