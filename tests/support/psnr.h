#pragma once
// How near a decoded picture comes to what was encoded, for the tests of lossy files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Peak signal-to-noise ratio in dB of equally long byte strings; infinite when they are equal.
inline double Psnr(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual) {
    EXPECT_EQ(expected.size(), actual.size());
    double squares = 0;
    for (size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
        const double d = double(expected[i]) - double(actual[i]);
        squares += d * d;
    }
    if (squares == 0) {
        return INFINITY;
    }
    return 10 * std::log10(255.0 * 255.0 * double(expected.size()) / squares);
}
