#include <gtest/gtest.h>

#include "capture/shot_choices.h"
#include "settings/settings.h"

TEST(ShotChoices, ContinuousModeMaySilenceEveryShot) {
    struct Case {
        int32_t beepOnSuccess;
        int32_t continuous;
        int32_t noBeepOnContinuous;
        int32_t beep;
    };
    const Case cases[] = {
        {1, 0, 0, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {1, 1, 1, 0},
        {0, 0, 0, 0}, {0, 1, 1, 0}, {5, 0, 1, 5}, {1, -1, 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShotBeep(c.beepOnSuccess, c.continuous, c.noBeepOnContinuous), c.beep)
            << c.beepOnSuccess << " " << c.continuous << " " << c.noBeepOnContinuous;
    }
}

TEST(ShotChoices, EachRangeHasItsCaptureAndOthersTakeTheDesktop) {
    struct Case {
        int32_t range;
        CaptureSource source;
    };
    const Case cases[] = {
        {RANGE_DESKTOP, CaptureSource::Desktop},
        {RANGE_CURSOR_MONITOR, CaptureSource::CursorMonitor},
        {RANGE_ACTIVE_WINDOW, CaptureSource::ActiveWindow},
        {RANGE_ASK_EACH_TIME, CaptureSource::Desktop},
        {RANGE_PRESET, CaptureSource::PresetRect},
        {5, CaptureSource::Desktop},
        {-1, CaptureSource::Desktop},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptureSourceForRange(c.range), c.source) << c.range;
    }
}
