#include "hotkey/held_key_loop.h"

#include <algorithm>

namespace {

int32_t HeldModifiers(HeldKeyPlatform& platform) {
    // Read one after the other in this order; each call is a separate look at the keyboard.
    int32_t held = 0;
    if (platform.IsKeyDown(HOTKEY_VK_SHIFT)) {
        held |= HOTKEY_MOD_SHIFT;
    }
    if (platform.IsKeyDown(HOTKEY_VK_CONTROL)) {
        held |= HOTKEY_MOD_CONTROL;
    }
    if (platform.IsKeyDown(HOTKEY_VK_MENU)) {
        held |= HOTKEY_MOD_ALT;
    }
    return held;
}

}  // namespace

uint32_t RunHeldKeyLoop(const HeldKeySettings& settings, HeldKeyPlatform& platform) {
    uint32_t requests = 0;
    uint32_t last = platform.TickCount();
    platform.RequestShot();
    ++requests;
    for (;;) {
        if (HeldModifiers(platform) != settings.Modifiers) {
            break;
        }
        if (!platform.IsKeyDown(settings.VirtualKey)) {
            break;
        }
        uint32_t now = platform.TickCount();
        // Unsigned subtraction stays right when the clock wraps between the two readings.
        uint32_t elapsed = now - last;
        if (elapsed >= settings.IntervalMilliseconds) {
            last = now;
            platform.RequestShot();
            ++requests;
            continue;
        }
        platform.Sleep(
            std::min(settings.IntervalMilliseconds - elapsed, HELD_KEY_MAX_POLL_MILLISECONDS));
    }
    return requests;
}
