// The clipboard's bitmap of a picture: its header field by field, the size with the padding of
// every row, the rows turned bottom-up, the unused byte and the source's own padding left out.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "encode/dib_writer.h"

namespace {

uint32_t Little(const std::vector<uint8_t>& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[at + static_cast<size_t>(i)];
    }
    return value;
}

// 32-bit blue, green, red, unused pixels, top row first, with bytes past each row that must
// not reach the bitmap; every pixel different.
struct Source {
    int Width;
    int Height;
    ptrdiff_t Stride;
    std::vector<uint8_t> Bytes;

    Source(int width, int height) : Width(width), Height(height), Stride(width * 4 + 8) {
        Bytes.assign(static_cast<size_t>(Stride) * height, 0xEE);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &Bytes[static_cast<size_t>(y * Stride + x * 4)];
                p[0] = static_cast<uint8_t>(x);      // blue
                p[1] = static_cast<uint8_t>(y);      // green
                p[2] = static_cast<uint8_t>(x + y);  // red
                p[3] = 0x77;                         // unused
            }
        }
    }
    PixelRows Rows() const { return {Bytes.data(), Stride, Width, Height}; }
};

}  // namespace

TEST(PackedDib, SizeIsTheHeaderAndRowsPaddedToFourBytes) {
    struct Case {
        int width;
        int height;
        size_t expected;
    };
    const Case cases[] = {
        {1, 1, 40 + 4},
        {2, 1, 40 + 8},
        {3, 2, 40 + 2 * 12},
        {4, 3, 40 + 3 * 12},
        {5, 3, 40 + 3 * 16},
        {1920, 1080, 40 + 1080 * 5760},
        {0, 5, 0},
        {5, 0, 0},
        {-1, 5, 0},
        {5, -1, 0},
        // More than the 32-bit size field of the header holds.
        {65536, 65536, 0},
        {std::numeric_limits<int>::max(), 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackedDibSize(c.width, c.height), c.expected) << c.width << " x " << c.height;
    }
}

TEST(PackedDib, HeaderSaysTwentyFourBitBottomUpWithoutCompression) {
    const Source source(5, 3);
    std::vector<uint8_t> dib(PackedDibSize(5, 3), 0xAB);
    WritePackedDib(source.Rows(), dib.data());

    EXPECT_EQ(Little(dib, 0, 4), 40u) << "biSize";
    EXPECT_EQ(Little(dib, 4, 4), 5u) << "biWidth";
    EXPECT_EQ(Little(dib, 8, 4), 3u) << "biHeight, positive for bottom-up";
    EXPECT_EQ(Little(dib, 12, 2), 1u) << "biPlanes";
    EXPECT_EQ(Little(dib, 14, 2), 24u) << "biBitCount";
    EXPECT_EQ(Little(dib, 16, 4), 0u) << "biCompression BI_RGB";
    EXPECT_EQ(Little(dib, 20, 4), 3u * 16) << "biSizeImage";
    for (size_t at = 24; at < 40; at += 4) {
        EXPECT_EQ(Little(dib, at, 4), 0u) << "resolution and colour table fields at " << at;
    }
}

TEST(PackedDib, RowsRunBottomUpWithThreeBytesAPixelAndZeroPadding) {
    const int sizes[][2] = {{1, 1}, {3, 2}, {4, 4}, {5, 3}, {7, 9}};
    for (const auto& size : sizes) {
        const int width = size[0], height = size[1];
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const Source source(width, height);
        std::vector<uint8_t> dib(PackedDibSize(width, height), 0xAB);
        WritePackedDib(source.Rows(), dib.data());

        const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
        for (int row = 0; row < height; ++row) {
            const int y = height - 1 - row;  // the first row of the bitmap is the bottom one
            const size_t start = 40 + static_cast<size_t>(row) * stride;
            for (int x = 0; x < width; ++x) {
                const size_t at = start + static_cast<size_t>(x) * 3;
                ASSERT_EQ(dib[at], static_cast<uint8_t>(x)) << "blue at " << x << "," << y;
                ASSERT_EQ(dib[at + 1], static_cast<uint8_t>(y)) << "green at " << x << "," << y;
                ASSERT_EQ(dib[at + 2], static_cast<uint8_t>(x + y)) << "red at " << x << "," << y;
            }
            for (size_t pad = static_cast<size_t>(width) * 3; pad < stride; ++pad) {
                ASSERT_EQ(dib[start + pad], 0) << "padding of row " << row;
            }
        }
    }
}

TEST(PackedDib, EmptyPixelsWriteNothing) {
    std::vector<uint8_t> out(8, 0xAB);
    WritePackedDib(PixelRows{}, out.data());
    const Source source(2, 2);
    WritePackedDib(PixelRows{nullptr, source.Stride, 2, 2}, out.data());
    EXPECT_EQ(out, std::vector<uint8_t>(8, 0xAB));
}
