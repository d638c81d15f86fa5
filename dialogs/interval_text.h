#pragma once
// The continuous-mode interval as typed into the settings dialog.

#include <cstdint>
#include <string>

constexpr int32_t MIN_CONTINUOUS_INTERVAL = 30;
constexpr int32_t MAX_CONTINUOUS_INTERVAL = 1000;

// The text read as a decimal integer: leading white space skipped, an optional + or -, then
// decimal digits of any script up to the first other character. No digits gives 0; a number
// outside the signed 32-bit range gives the nearer end of that range.
int32_t ParseIntervalText(const std::wstring& text);

// Brought into MIN_CONTINUOUS_INTERVAL..MAX_CONTINUOUS_INTERVAL.
int32_t ClampInterval(int32_t milliseconds);

// What the interval becomes when the box holds text.
inline int32_t IntervalFromText(const std::wstring& text) {
    return ClampInterval(ParseIntervalText(text));
}
