// The PNG writer's files read back by libpng, an independent decoder, and taken apart chunk by
// chunk: the pixels, the chunk order, every CRC, the one zlib stream the bands are joined into,
// and a write that the sink cuts short.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "encode/band_runner.h"
#include "encode/byte_sink.h"
#include "encode/png_writer.h"
#include "tests/unit/image_decoders.h"
#include "tests/unit/test_images.h"

namespace {

using namespace image_decoders;
using namespace test_images;

std::vector<TestImage> Images() {
    return {
        MakeImage("1 x 1", 1, 1, [](int, int) { return 0x123456u; }),
        MakeImage("one row", 37, 1, Gradient),
        MakeImage("one column", 1, 29, Gradient),
        MakeImage("odd width 3", 3, 11, Gradient),
        MakeImage("odd width 5", 5, 6, Gradient),
        MakeImage("odd width 13", 13, 17, Gradient),
        MakeImage("fewer rows than bands", 21, 3, Gradient),
        MakeImage("flat colour", 64, 48, [](int, int) { return 0x3C64C8u; }),
        Noise("noise", 61, 40, 7),
        MakeImage("gradient", 250, 90, Gradient),
    };
}

uint32_t BigEndian32(const uint8_t* at) {
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

// CRC-32 as PNG defines it, bit by bit, apart from the zlib the writer uses.
uint32_t Crc(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

struct Chunk {
    std::string Type;
    std::vector<uint8_t> Data;
};

// The chunks after the signature; fails the test for a bad signature, a chunk that runs past
// the end or a wrong CRC.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& file) {
    static const uint8_t SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Chunk> chunks;
    if (file.size() < 8 || std::memcmp(file.data(), SIGNATURE, 8) != 0) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    size_t at = 8;
    while (at < file.size()) {
        if (file.size() - at < 12) {
            ADD_FAILURE() << "a cut chunk at " << at;
            return chunks;
        }
        const size_t length = BigEndian32(&file[at]);
        if (file.size() - at - 12 < length) {
            ADD_FAILURE() << "a chunk runs past the end at " << at;
            return chunks;
        }
        Chunk chunk{std::string(file.begin() + at + 4, file.begin() + at + 8),
                    std::vector<uint8_t>(file.begin() + at + 8, file.begin() + at + 8 + length)};
        EXPECT_EQ(BigEndian32(&file[at + 8 + length]), Crc(&file[at + 4], length + 4))
            << chunk.Type << " chunk at " << at;
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

// The zlib stream: every IDAT's data in order.
std::vector<uint8_t> ImageData(const std::vector<Chunk>& chunks) {
    std::vector<uint8_t> data;
    for (const Chunk& chunk : chunks) {
        if (chunk.Type == "IDAT") {
            data.insert(data.end(), chunk.Data.begin(), chunk.Data.end());
        }
    }
    return data;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream) {
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    std::vector<uint8_t> out;
    uint8_t buffer[4096];
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof(buffer);
        result = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof(buffer) - z.avail_out));
    }
    EXPECT_EQ(result, Z_STREAM_END) << "one whole zlib stream, adler-32 checked";
    EXPECT_EQ(z.avail_in, 0u) << "nothing after the stream";
    inflateEnd(&z);
    return out;
}

std::vector<uint8_t> Write(const TestImage& image, int bands, const PngOptions& options = {}) {
    ThreadBandRunner runner;
    MemorySink sink;
    EXPECT_TRUE(WritePng(image.Rows(), bands, runner, sink, options)) << image.Name;
    return sink.Bytes;
}

constexpr int MOST_BANDS_TRIED = 8;

TEST(PngWriter, LibpngReadsBackExactlyThePixelsForEveryBandCount) {
    for (const TestImage& image : Images()) {
        const std::vector<uint8_t> expected = image.Rgb();
        for (int bands = 1; bands <= MOST_BANDS_TRIED; ++bands) {
            SCOPED_TRACE(image.Name + ", bands " + std::to_string(bands));
            const std::optional<std::vector<uint8_t>> decoded =
                DecodeWithLibpng(Write(image, bands), image.Width, image.Height);
            ASSERT_TRUE(decoded.has_value());
            EXPECT_TRUE(*decoded == expected);
        }
    }
}

TEST(PngWriter, EveryFilterLevelAndStrategyDecodesToThePixels) {
    const PngFilter filters[] = {PngFilter::None,  PngFilter::Sub,     PngFilter::Up,
                                 PngFilter::Paeth, PngFilter::SubOrUp, PngFilter::NoneOrSub};
    const TestImage images[] = {MakeImage("gradient", 250, 90, Gradient),
                                Noise("noise", 33, 20, 11),
                                MakeImage("one column", 1, 29, Gradient)};
    for (const TestImage& image : images) {
        for (const PngFilter filter : filters) {
            for (const int level : {1, 6, 9}) {
                for (const PngStrategy strategy : {PngStrategy::Default, PngStrategy::Rle}) {
                    SCOPED_TRACE(image.Name + ", filter " + std::to_string(int(filter)) +
                                 ", level " + std::to_string(level) + ", strategy " +
                                 std::to_string(int(strategy)));
                    const PngOptions options{filter, level, strategy};
                    const std::optional<std::vector<uint8_t>> decoded =
                        DecodeWithLibpng(Write(image, 3, options), image.Width, image.Height);
                    ASSERT_TRUE(decoded.has_value());
                    EXPECT_TRUE(*decoded == image.Rgb());
                }
            }
        }
    }
}

TEST(PngWriter, ChunksComeInOrderWithTheirCrcsAndAHeaderForEightBitRgb) {
    // Noise does not compress, so a large image needs more than one IDAT.
    const TestImage images[] = {MakeImage("gradient", 250, 90, Gradient),
                                Noise("large noise", 700, 600, 3)};
    for (const TestImage& image : images) {
        for (const int bands : {1, 4}) {
            SCOPED_TRACE(image.Name + ", bands " + std::to_string(bands));
            const std::vector<Chunk> chunks = Chunks(Write(image, bands));
            ASSERT_GE(chunks.size(), 3u);
            ASSERT_EQ(chunks.front().Type, "IHDR");
            const std::vector<uint8_t>& header = chunks.front().Data;
            ASSERT_EQ(header.size(), 13u);
            EXPECT_EQ(BigEndian32(&header[0]), static_cast<uint32_t>(image.Width));
            EXPECT_EQ(BigEndian32(&header[4]), static_cast<uint32_t>(image.Height));
            EXPECT_EQ(header[8], 8) << "bit depth";
            EXPECT_EQ(header[9], 2) << "colour type RGB";
            EXPECT_EQ(header[10], 0) << "deflate";
            EXPECT_EQ(header[11], 0) << "adaptive filtering";
            EXPECT_EQ(header[12], 0) << "no interlace";
            EXPECT_EQ(chunks.back().Type, "IEND");
            EXPECT_TRUE(chunks.back().Data.empty());
            for (size_t i = 1; i + 1 < chunks.size(); ++i) {
                EXPECT_EQ(chunks[i].Type, "IDAT") << "chunk " << i;
                EXPECT_FALSE(chunks[i].Data.empty()) << "chunk " << i;
            }
            if (image.Name == "large noise") {
                EXPECT_GT(chunks.size(), 3u) << "more than one IDAT";
            }
        }
    }
}

// The rows behind the image data, each with its filter byte, are the same for every band count
// when the filter is fixed; Up and Paeth look at the row above across band boundaries.
TEST(PngWriter, BandsChangeOnlyHowTheRowsAreDeflated) {
    for (const PngFilter filter : {PngFilter::Up, PngFilter::Paeth}) {
        const PngOptions options{filter, 2, PngStrategy::Default};
        for (const TestImage& image : Images()) {
            SCOPED_TRACE(image.Name + ", filter " + std::to_string(int(filter)));
            const std::vector<uint8_t> rows = Inflate(ImageData(Chunks(Write(image, 1, options))));
            EXPECT_EQ(rows.size(), static_cast<size_t>(image.Height) * (1 + 3 * image.Width));
            for (int bands = 2; bands <= MOST_BANDS_TRIED; ++bands) {
                EXPECT_TRUE(Inflate(ImageData(Chunks(Write(image, bands, options)))) == rows)
                    << "bands " << bands;
            }
        }
    }
}

// One band is exactly what zlib makes of the filtered rows in one stream of its own.
TEST(PngWriter, OneBandIsAPlainZlibStream) {
    const PngOptions optionsTried[] = {
        {PngFilter::Sub, 1, PngStrategy::Default},
        {PngFilter::Up, 6, PngStrategy::Default},
        {PngFilter::SubOrUp, 3, PngStrategy::Rle},
        {PngFilter::Paeth, 9, PngStrategy::Default},
        {PngFilter::NoneOrSub, 2, PngStrategy::Default},
    };
    for (const TestImage& image : Images()) {
        for (const PngOptions& options : optionsTried) {
            SCOPED_TRACE(image.Name + ", level " + std::to_string(options.Level));
            const std::vector<uint8_t> stream = ImageData(Chunks(Write(image, 1, options)));
            const std::vector<uint8_t> rows = Inflate(stream);

            z_stream z{};
            ASSERT_EQ(
                deflateInit2(&z, options.Level, Z_DEFLATED, 15, 8,
                             options.Strategy == PngStrategy::Rle ? Z_RLE : Z_DEFAULT_STRATEGY),
                Z_OK);
            std::vector<uint8_t> plain(deflateBound(&z, rows.size()));
            z.next_in = const_cast<Bytef*>(rows.data());
            z.avail_in = static_cast<uInt>(rows.size());
            z.next_out = plain.data();
            z.avail_out = static_cast<uInt>(plain.size());
            ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
            plain.resize(z.total_out);
            deflateEnd(&z);
            EXPECT_TRUE(stream == plain);
        }
    }
}

TEST(PngWriter, TheSameFileFromThreadsAsFromOneThread) {
    const TestImage image = Noise("noise", 300, 200, 5);
    for (int bands = 1; bands <= MOST_BANDS_TRIED; ++bands) {
        SerialBandRunner serial;
        MemorySink alone;
        ASSERT_TRUE(WritePng(image.Rows(), bands, serial, alone));
        EXPECT_TRUE(Write(image, bands) == alone.Bytes) << "bands " << bands;
    }
}

// The filter byte of every row, from the inflated image data.
std::vector<uint8_t> RowFilters(const std::vector<uint8_t>& file, int width) {
    const std::vector<uint8_t> rows = Inflate(ImageData(Chunks(file)));
    std::vector<uint8_t> filters;
    for (size_t at = 0; at < rows.size(); at += 1 + 3 * static_cast<size_t>(width)) {
        filters.push_back(rows[at]);
    }
    return filters;
}

TEST(PngWriter, PagesOfTextGoUnfilteredAndPhotographsThroughSub) {
    // Glyphs: a few fixed 6 x 10 shapes in black and grey on white, set in lines.
    std::mt19937 random(17);
    std::vector<std::vector<uint32_t>> glyphs(6, std::vector<uint32_t>(60));
    for (auto& glyph : glyphs) {
        for (uint32_t& pixel : glyph) {
            const unsigned pick = random() % 6;
            pixel = pick == 0 ? 0x101010u : pick == 1 ? 0x8A8A8Au : 0xFFFFFFu;
        }
    }
    std::vector<int> text(200);
    for (int& g : text) {
        g = static_cast<int>(random() % glyphs.size());
    }
    const TestImage page = MakeImage("text", 240, 256, [&](int x, int y) {
        const int line = y / 16, inLine = y % 16, column = x / 8, inColumn = x % 8;
        if (inLine >= 10 || inColumn >= 6) {
            return 0xFFFFFFu;
        }
        return glyphs[text[(line * 30 + column) % text.size()]][inLine * 6 + inColumn];
    });
    // Smooth light with a little grain, as a camera gives it.
    std::mt19937 grain(23);
    const TestImage photo = MakeImage("photo", 240, 256, [&](int x, int y) {
        const auto channel = [&](int base) {
            return static_cast<uint32_t>(
                std::clamp(base + static_cast<int>(grain() % 7) - 3, 0, 255));
        };
        return (channel(40 + x / 2) << 16) | (channel(90 + y / 3) << 8) | channel(200 - x / 3);
    });
    struct Case {
        const TestImage& image;
        uint8_t filter;
    };
    const Case cases[] = {{page, 0}, {photo, 1}};
    for (const Case& c : cases) {
        for (const int bands : {1, 4}) {
            const std::vector<uint8_t> filters = RowFilters(Write(c.image, bands), c.image.Width);
            EXPECT_EQ(filters, std::vector<uint8_t>(c.image.Height, c.filter))
                << c.image.Name << ", bands " << bands;
        }
    }
}

TEST(PngWriter, AWriteThatTheSinkCutsShortFails) {
    const TestImage image = Noise("large noise", 700, 600, 3);
    const size_t whole = Write(image, 4).size();
    const size_t limits[] = {0, 7, 8, 20, 33, 40, whole / 2, whole - 12, whole - 1};
    for (const size_t limit : limits) {
        SerialBandRunner runner;
        RefusingSink sink(limit);
        EXPECT_FALSE(WritePng(image.Rows(), 4, runner, sink)) << "limit " << limit;
    }
    SerialBandRunner runner;
    RefusingSink exact(whole);
    EXPECT_TRUE(WritePng(image.Rows(), 4, runner, exact));
}

TEST(PngWriter, AnImageWithoutPixelsIsNoFile) {
    const TestImage image = MakeImage("gradient", 10, 10, Gradient);
    const PixelRows empty[] = {
        {nullptr, image.Stride, 10, 10},
        {image.Bytes.data(), image.Stride, 0, 10},
        {image.Bytes.data(), image.Stride, 10, 0},
    };
    for (const PixelRows& rows : empty) {
        SerialBandRunner runner;
        MemorySink sink;
        EXPECT_FALSE(WritePng(rows, 1, runner, sink));
        EXPECT_TRUE(sink.Bytes.empty());
    }
}

}  // namespace

namespace {

// A runner that must never be asked to run a band.
class NoBandsRunner : public BandRunner {
  public:
    void Run(size_t count, const std::function<void(size_t)>&) override { ran += count; }
    size_t ran = 0;
};

// The widest row: a filter byte and three bytes for each of 2^31 - 1 pixels.
constexpr int64_t WIDEST = 2147483647;
// The most such rows whose filtered bytes fit in PTRDIFF_MAX on a 64-bit machine.
constexpr int64_t MOST_WIDEST_ROWS = 1431655765;

}  // namespace

TEST(PngWriter, RefusesAnImageWhoseSizesWouldOverflowAndNothingElse) {
    struct Case {
        int64_t width;
        int64_t height;
        bool fits;
    };
    const Case cases[] = {
        {1, 1, true},
        {0, 1, false},
        {1, 0, false},
        {-1, 1, false},
        {1, -2147483648LL, false},
        {WIDEST, 1, true},
        {1, WIDEST, true},
        {WIDEST + 1, 1, false},  // past PNG's own limit
        {1, WIDEST + 1, false},
        {WIDEST, MOST_WIDEST_ROWS, sizeof(ptrdiff_t) == 8},
        {WIDEST, MOST_WIDEST_ROWS + 1, false},
        {WIDEST, WIDEST, false},
        {65536, 65536, sizeof(ptrdiff_t) == 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PngSizesFit(c.width, c.height), c.fits) << c.width << " x " << c.height;
    }

    // An image that does not fit is refused before a pixel is read: the rows here are far
    // shorter than their sizes say.
    const uint8_t few[16] = {};
    for (const Case& c : cases) {
        if (c.fits || c.width > WIDEST || c.height > WIDEST || c.width < 1 || c.height < 1) {
            continue;
        }
        const PixelRows rows{few, static_cast<ptrdiff_t>(c.width) * 4, static_cast<int>(c.width),
                             static_cast<int>(c.height)};
        NoBandsRunner runner;
        MemorySink sink;
        EXPECT_FALSE(WritePng(rows, 8, runner, sink)) << c.width << " x " << c.height;
        EXPECT_EQ(runner.ran, 0u);
        EXPECT_TRUE(sink.Bytes.empty());
    }
}
