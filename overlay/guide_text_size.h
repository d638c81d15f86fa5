#pragma once
// The size of the overlay's guide text, which follows the DPI of the monitor it stands on so
// that it reads the same on a laptop panel at 150 % as on a monitor at 100 %.

#include <cstdint>

// The guide text's size in tenths of a point.
constexpr int32_t GUIDE_TEXT_TENTHS_OF_POINT = 200;

// The LOGFONT height (negative: the character height without internal leading) of the guide
// text at this DPI, rounded as MulDiv rounds.
int32_t GuideTextHeight(int32_t dpi);
