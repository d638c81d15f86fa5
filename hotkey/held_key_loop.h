#pragma once
// The loop of the held-key thread: it requests a shot at once and then one per interval for
// as long as exactly the hotkey's modifiers and its key stay held down.

#include <cstdint>

#include "settings/modifier_keys.h"

// The longest sleep between two looks at the keyboard.
constexpr uint32_t HELD_KEY_MAX_POLL_MILLISECONDS = 20;

struct HeldKeySettings {
    uint32_t IntervalMilliseconds = 0;
    int32_t VirtualKey = 0;
    int32_t Modifiers = 0;
};

// What the loop needs from the platform.
class HeldKeyPlatform {
  public:
    virtual ~HeldKeyPlatform() = default;
    // Milliseconds of a 32-bit clock that wraps around.
    virtual uint32_t TickCount() = 0;
    virtual bool IsKeyDown(int32_t virtualKey) = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
    virtual void RequestShot() = 0;
};

// Returns when the keys are let go; the number of shots requested.
uint32_t RunHeldKeyLoop(const HeldKeySettings& settings, HeldKeyPlatform& platform);
