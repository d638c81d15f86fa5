// The writers on pictures at the ends of their sizes: bands of hundreds of thousands of rows,
// and rows tens of thousands of pixels wide, where a product of rows and sizes in 32 bits
// would overflow. Run also in a build with the undefined-behaviour sanitizer, which stops at
// the first such overflow even where it would only pick other rows to try.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "encode/band_runner.h"
#include "encode/dib_writer.h"
#include "encode/jpeg_writer.h"
#include "encode/png_writer.h"
#include "tests/support/psnr.h"
#include "tests/unit/image_decoders.h"
#include "tests/unit/test_images.h"

namespace {

using namespace image_decoders;
using namespace test_images;

enum class Writer { Png, Jpeg, Dib };

struct Case {
    const char* name;
    Writer writer;
    int width;
    int height;
    int bands;
};

// A band of this many rows tries its filters on about rows / 64 groups spread over it.
constexpr int TALL = 300000;
// JPEG's own limit of a width and a height.
constexpr int JPEG_LARGEST = 65500;

const Case CASES[] = {
    {"PNG, one column in one band", Writer::Png, 1, TALL, 1},
    {"PNG, three columns in one band", Writer::Png, 3, 270000, 1},
    {"PNG, one column in two bands", Writer::Png, 1, 2 * TALL, 2},
    {"PNG, one wide row", Writer::Png, 100000, 1, 1},
    {"JPEG, one column as tall as JPEG allows", Writer::Jpeg, 1, JPEG_LARGEST, 1},
    {"JPEG, one column in bands", Writer::Jpeg, 1, JPEG_LARGEST, 3},
    {"JPEG, one row as wide as JPEG allows", Writer::Jpeg, JPEG_LARGEST, 1, 1},
    {"bitmap, one column", Writer::Dib, 1, TALL, 1},
    {"bitmap, one wide row", Writer::Dib, 100000, 1, 1},
};

// Grey ramps down and across, so that a writer that reads the wrong rows shows, and a JPEG
// keeps them closely even in a single column.
uint32_t Ramps(int x, int y) {
    const uint32_t grey = static_cast<uint32_t>(y / 5 + x * 7) % 200 + 20;
    return grey * 0x010101u;
}

// The packed bitmap's pixels turned back into red, green, blue rows, top row first.
std::vector<uint8_t> DibRgb(const std::vector<uint8_t>& dib, int width, int height) {
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = dib.data() + DIB_HEADER_BYTES + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        }
    }
    return rgb;
}

// How many bytes of two pictures differ by more than `tolerance`.
size_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance) {
    size_t count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (std::abs(int{a[i]} - int{b[i]}) > tolerance) {
            ++count;
        }
    }
    return count + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// What a JPEG keeps of the ramps; a band or a row of blocks out of place comes out far below.
constexpr double JPEG_BOUND_DB = 30;

}  // namespace

TEST(WriterSizes, TallBandsAndWideRowsComeOutWhole) {
    for (const Case& c : CASES) {
        const TestImage image = MakeImage(c.name, c.width, c.height, Ramps);
        const std::vector<uint8_t> expected = image.Rgb();
        ThreadBandRunner runner;
        MemorySink sink;
        switch (c.writer) {
            case Writer::Png: {
                ASSERT_TRUE(PngSizesFit(c.width, c.height)) << c.name;
                ASSERT_TRUE(WritePng(image.Rows(), c.bands, runner, sink)) << c.name;
                const std::optional<std::vector<uint8_t>> decoded =
                    DecodeWithLibpng(sink.Bytes, c.width, c.height);
                ASSERT_TRUE(decoded.has_value()) << c.name;
                EXPECT_EQ(Differing(*decoded, expected, 0), 0u) << c.name;
                break;
            }
            case Writer::Jpeg: {
                ASSERT_TRUE(WriteJpeg(image.Rows(), c.bands, runner, sink)) << c.name;
                const std::optional<Decoded> decoded = DecodeWithLibjpeg(sink.Bytes);
                ASSERT_TRUE(decoded.has_value()) << c.name;
                EXPECT_EQ(decoded->Width, c.width) << c.name;
                EXPECT_EQ(decoded->Height, c.height) << c.name;
                EXPECT_GE(Psnr(expected, decoded->Rgb), JPEG_BOUND_DB) << c.name;
                break;
            }
            case Writer::Dib: {
                const size_t size = PackedDibSize(c.width, c.height);
                ASSERT_GT(size, DIB_HEADER_BYTES) << c.name;
                std::vector<uint8_t> dib(size);
                WritePackedDib(image.Rows(), dib.data());
                EXPECT_EQ(Differing(DibRgb(dib, c.width, c.height), expected, 0), 0u) << c.name;
                break;
            }
        }
    }
}
