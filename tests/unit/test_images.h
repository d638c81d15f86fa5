#pragma once
// Pictures and sinks for the writers' tests.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "encode/byte_sink.h"
#include "encode/pixel_rows.h"

namespace test_images {

// 32-bit blue, green, red, unused pixels with rows longer than the pixels, so that a writer
// that steps by the width instead of the stride shows. The unused byte and the padding hold
// values that must not reach the file.
struct TestImage {
    std::string Name;
    int Width = 0;
    int Height = 0;
    ptrdiff_t Stride = 0;
    std::vector<uint8_t> Bytes;

    PixelRows Rows() const { return {Bytes.data(), Stride, Width, Height}; }
    // The expected file pixels: red, green, blue, top row first.
    std::vector<uint8_t> Rgb() const {
        std::vector<uint8_t> rgb;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const uint8_t* p = Bytes.data() + y * Stride + x * 4;
                rgb.insert(rgb.end(), {p[2], p[1], p[0]});
            }
        }
        return rgb;
    }
};

inline constexpr int ROW_PADDING = 12;

// `colour` gives 0xRRGGBB; `filler` the padding bytes and, mixed with the position, the
// unused byte of each pixel.
inline TestImage MakeImage(std::string name, int width, int height,
                           const std::function<uint32_t(int x, int y)>& colour,
                           uint8_t filler = 0xEE) {
    TestImage image{std::move(name), width, height, width * 4 + ROW_PADDING, {}};
    image.Bytes.assign(static_cast<size_t>(image.Stride) * height, filler);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = colour(x, y);
            uint8_t* p = image.Bytes.data() + y * image.Stride + x * 4;
            p[0] = static_cast<uint8_t>(rgb);
            p[1] = static_cast<uint8_t>(rgb >> 8);
            p[2] = static_cast<uint8_t>(rgb >> 16);
            p[3] = static_cast<uint8_t>(filler ^ 0xB4 ^ x ^ y);
        }
    }
    return image;
}

inline TestImage Noise(std::string name, int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    return MakeImage(std::move(name), width, height,
                     [&](int, int) { return static_cast<uint32_t>(random()) & 0xFFFFFF; });
}

// Smooth ramps with edges, which the filters turn into runs and small values.
inline uint32_t Gradient(int x, int y) {
    const uint32_t r = static_cast<uint32_t>(x * 7 + y) & 0xFF;
    const uint32_t g = static_cast<uint32_t>(y * 3) & 0xFF;
    const uint32_t b = (x / 5 + y / 3) % 2 == 0 ? 0x20 : 0xD0;
    return (r << 16) | (g << 8) | b;
}

// Takes the first `limit` bytes and refuses any write that would go past them.
class RefusingSink : public ByteSink {
  public:
    explicit RefusingSink(size_t limit) : limit_(limit) {}
    bool Write(const uint8_t*, size_t size) override {
        if (size > limit_ - taken_) {
            return false;
        }
        taken_ += size;
        return true;
    }
    size_t Taken() const { return taken_; }

  private:
    size_t limit_;
    size_t taken_ = 0;
};

}  // namespace test_images
