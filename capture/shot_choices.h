#pragma once
// The small decisions the capture worker makes from the settings for each shot.

#include <cstdint>

// Whether a shot plays the sound: in continuous mode the user may silence every shot.
int32_t ShotBeep(int32_t beepOnSuccess, int32_t continuous, int32_t noBeepOnContinuous);

enum class CaptureSource { Desktop, CursorMonitor, ActiveWindow, PresetRect };

// The capture that serves a range; the ask-each-time range and every unknown value take the
// whole desktop.
CaptureSource CaptureSourceForRange(int32_t range);
