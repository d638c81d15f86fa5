#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "overlay/dimming.h"

namespace {

// The values where rounding and the ends of the range tell.
constexpr uint8_t TELLING[] = {0, 1, 127, 128, 254, 255};
// Half mid-grey over a value v: v * (255 - 128) / 255 + 128 * 128 / 255, unrounded.
double Blend(uint8_t v) {
    return (v * (255.0 - DIMMING_GREY) + DIMMING_GREY * double{DIMMING_GREY}) / 255.0;
}

// Every mix of the telling values in blue, green and red; the fourth byte, which no one
// shows, runs through values of its own.
std::vector<uint8_t> TellingPixels() {
    std::vector<uint8_t> bytes;
    uint8_t unused = 0;
    for (const uint8_t blue : TELLING) {
        for (const uint8_t green : TELLING) {
            for (const uint8_t red : TELLING) {
                bytes.insert(bytes.end(), {blue, green, red, unused});
                unused = static_cast<uint8_t>(unused + 37);
            }
        }
    }
    return bytes;
}

}  // namespace

TEST(Dimming, EveryChannelIsWithinOneOfTheBlendWithMidGrey) {
    const std::vector<uint8_t> pixels = TellingPixels();
    std::vector<uint8_t> dimmed(pixels.size(), 0xAA);
    DimBytes(pixels.data(), dimmed.data(), pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % 4 == 3) {
            continue;  // the unused byte
        }
        EXPECT_LE(std::abs(dimmed[i] - Blend(pixels[i])), 1.0)
            << "channel " << i % 4 << " of pixel " << i / 4 << ": " << int{pixels[i]} << " gave "
            << int{dimmed[i]} << ", the blend is " << Blend(pixels[i]);
    }
}

TEST(Dimming, TheEndsAndTheMiddleLandWhereTheFillPutsThem) {
    // As GDI+'s fill of 0x80808080 leaves them: black and white to a quarter and three
    // quarters of the way, the middle stays.
    const uint8_t from[] = {0, 1, 127, 128, 254, 255};
    const uint8_t expected[] = {64, 64, 127, 128, 191, 191};
    uint8_t to[std::size(from)] = {};
    DimBytes(from, to, std::size(from));
    for (size_t i = 0; i < std::size(from); ++i) {
        EXPECT_EQ(to[i], expected[i]) << "value " << int{from[i]};
    }
}

TEST(Dimming, AnAreaIsTakenFromItsPlaceInThePictureRowByRow) {
    // A picture of 5 x 4 pixels with 3 pixels of padding on each row, every byte its own
    // value; the area (1, 1) to (4, 3) goes into rows of 16 bytes.
    constexpr int WIDTH = 5, HEIGHT = 4, STRIDE = (WIDTH + 3) * 4;
    std::vector<uint8_t> picture(STRIDE * HEIGHT);
    for (size_t i = 0; i < picture.size(); ++i) {
        picture[i] = static_cast<uint8_t>(i * 7);
    }
    const PixelRows rows{picture.data(), STRIDE, WIDTH, HEIGHT};
    const Rect area{1, 1, 4, 3};
    constexpr ptrdiff_t TO_STRIDE = 16;
    std::vector<uint8_t> to(TO_STRIDE * 2, 0xEE);
    DimArea(rows, area, to.data(), TO_STRIDE);
    for (int y = 0; y < 2; ++y) {
        for (int b = 0; b < TO_STRIDE; ++b) {
            const uint8_t got = to[y * TO_STRIDE + b];
            if (b >= 3 * 4) {
                EXPECT_EQ(got, 0xEE) << "past the area's width in row " << y;
                continue;
            }
            const uint8_t source = picture[(y + 1) * STRIDE + 4 + b];
            EXPECT_EQ(got, (source + 128) / 2) << "row " << y << ", byte " << b;
        }
    }
}

TEST(Dimming, ALongRunIsDimmedToItsLastByte) {
    // Longer than any vector step and not a multiple of one, so that the tail is done too.
    std::vector<uint8_t> from(1000 + 13);
    for (size_t i = 0; i < from.size(); ++i) {
        from[i] = static_cast<uint8_t>(i * 31 + 5);
    }
    std::vector<uint8_t> to(from.size() + 1, 0x11);
    DimBytes(from.data(), to.data(), from.size());
    for (size_t i = 0; i < from.size(); ++i) {
        ASSERT_LE(std::abs(to[i] - Blend(from[i])), 1.0) << "byte " << i;
    }
    EXPECT_EQ(to.back(), 0x11) << "nothing written past the run";
}
