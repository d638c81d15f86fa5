#include "overlay/guide_text_size.h"

namespace {

constexpr int32_t TENTHS_OF_POINT_PER_INCH = 720;

}  // namespace

int32_t GuideTextHeight(int32_t dpi) {
    // MulDiv(dpi, size, 720): the product over the divisor, halves rounded away from zero.
    const int64_t product = static_cast<int64_t>(dpi) * GUIDE_TEXT_TENTHS_OF_POINT;
    const int64_t rounded = (product + TENTHS_OF_POINT_PER_INCH / 2) / TENTHS_OF_POINT_PER_INCH;
    return -static_cast<int32_t>(rounded);
}
