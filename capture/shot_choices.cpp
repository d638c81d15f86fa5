#include "capture/shot_choices.h"

#include "settings/settings.h"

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
