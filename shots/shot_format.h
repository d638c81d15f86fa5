#pragma once
// The two kinds of shot file and the extension each is named with.

#include <cstdint>

// Image formats (values of SSFormat); every value but FORMAT_JPEG is written as PNG.
constexpr int32_t FORMAT_PNG = 0;
constexpr int32_t FORMAT_JPEG = 1;

inline bool IsJpegFormat(int32_t format) {
    return format == FORMAT_JPEG;
}
inline const wchar_t* ShotExtension(int32_t format) {
    return IsJpegFormat(format) ? L".jpg" : L".png";
}
