// The JPEG writer's files read back by libjpeg-turbo's decoder and taken apart marker by marker:
// the size and the pixels within a bound, baseline with a JFIF header, the quantisation tables
// and colour subsampling asked for, the restarts that join the bands, one file whatever the
// band count, and writes that the sink or the library cut short.

#include <gtest/gtest.h>

// jpeglib.h wants size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "encode/band_runner.h"
#include "encode/byte_sink.h"
#include "encode/jpeg_writer.h"
#include "tests/support/psnr.h"
#include "tests/unit/image_decoders.h"
#include "tests/unit/test_images.h"

namespace {

using namespace image_decoders;
using namespace test_images;

// The brightness of each pixel of red, green, blue bytes, by JFIF's formula.
std::vector<uint8_t> Luma(const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> luma;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const double y = 0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2];
        luma.push_back(static_cast<uint8_t>(std::clamp(std::lround(y), 0L, 255L)));
    }
    return luma;
}

// Light falling smoothly across the picture, as on a photograph's sky.
uint32_t SmoothGradient(int x, int y) {
    const auto r = static_cast<uint32_t>(40 + x * 150 / 256);
    const auto g = static_cast<uint32_t>(70 + y * 120 / 256);
    const auto b = static_cast<uint32_t>(220 - (x + y) * 100 / 512);
    return (r << 16) | (g << 8) | b;
}

// A different grey at every pixel.
uint32_t GreyNoise(int x, int y) {
    const uint32_t grey = ((static_cast<uint32_t>(x) * 2654435761u) ^ (y * 40503u)) >> 7 & 0xFF;
    return grey * 0x010101u;
}

constexpr int BANDS = 3;
constexpr int MOST_BANDS_TRIED = 8;

std::vector<uint8_t> Write(const TestImage& image, int bands = BANDS,
                           const JpegOptions& options = {}) {
    ThreadBandRunner runner;
    MemorySink sink;
    EXPECT_TRUE(WriteJpeg(image.Rows(), bands, runner, sink, options)) << image.Name;
    return sink.Bytes;
}

// Quality 75 at 4:2:0 keeps smooth pictures within a level or two of every byte (47 to 53 dB
// measured) and the brightness of noise within a few levels (29 dB); at 4:2:0 the colour of a
// picture whose colour changes from pixel to pixel is kept only on average, so there the
// brightness is compared. The bounds leave 5 dB or more of that for other builds of the
// library, and lie well above what the faults of feeding rows give on these pictures: red and
// blue swapped 5 to 14 dB, one pixel off across a gradient 33 dB, one row off in noise 8 dB.
constexpr double SMOOTH_BOUND_DB = 40;
constexpr double NOISE_BOUND_DB = 24;

TEST(JpegWriter, LibjpegDecodesEachPictureToItsSizeAndCloseToItsPixels) {
    enum class Compared { Rgb, Luma };
    struct Case {
        TestImage image;
        Compared compared;
        double bound;
    };
    const Case cases[] = {
        {MakeImage("1 x 1", 1, 1, [](int, int) { return 0x123456u; }), Compared::Rgb,
         SMOOTH_BOUND_DB},
        {MakeImage("one row", 37, 1, SmoothGradient), Compared::Rgb, SMOOTH_BOUND_DB},
        {MakeImage("one column", 1, 29, SmoothGradient), Compared::Rgb, SMOOTH_BOUND_DB},
        {MakeImage("odd 13 x 17", 13, 17, SmoothGradient), Compared::Rgb, SMOOTH_BOUND_DB},
        {MakeImage("odd 250 x 91", 250, 91, SmoothGradient), Compared::Rgb, SMOOTH_BOUND_DB},
        {MakeImage("flat colour", 64, 48, [](int, int) { return 0x3C64C8u; }), Compared::Rgb,
         SMOOTH_BOUND_DB},
        {MakeImage("gradient", 256, 256, SmoothGradient), Compared::Rgb, SMOOTH_BOUND_DB},
        {MakeImage("grey noise", 61, 40, GreyNoise), Compared::Rgb, NOISE_BOUND_DB},
        {Noise("colour noise", 61, 40, 7), Compared::Luma, NOISE_BOUND_DB},
        {MakeImage("coloured edges", 250, 90, Gradient), Compared::Luma, NOISE_BOUND_DB},
    };
    for (const Case& c : cases) {
        for (const int bands : {1, 4}) {
            SCOPED_TRACE(c.image.Name + ", bands " + std::to_string(bands));
            const std::optional<Decoded> decoded = DecodeWithLibjpeg(Write(c.image, bands));
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(decoded->Width, c.image.Width);
            EXPECT_EQ(decoded->Height, c.image.Height);
            EXPECT_EQ(decoded->Components, 3);
            const double psnr = c.compared == Compared::Rgb
                                    ? Psnr(c.image.Rgb(), decoded->Rgb)
                                    : Psnr(Luma(c.image.Rgb()), Luma(decoded->Rgb));
            EXPECT_GE(psnr, c.bound);
        }
    }
}

// The file libjpeg itself makes in one piece of the same pixels handed over as plain 24-bit RGB
// rows, at the quality and subsampling given, with a restart after every row of blocks.
std::vector<uint8_t> ReferenceFile(const TestImage& image, int quality, int across, int down) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = static_cast<JDIMENSION>(image.Width);
    info.image_height = static_cast<JDIMENSION>(image.Height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.comp_info[0].h_samp_factor = across;
    info.comp_info[0].v_samp_factor = down;
    info.restart_in_rows = 1;
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> rgb = image.Rgb();
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rgb.data() + static_cast<size_t>(info.next_scanline) * image.Width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> file(bytes, bytes + size);
    jpeg_destroy_compress(&info);
    std::free(bytes);
    return file;
}

// So the writer hands over every row, at its stride, with red, green and blue in their places
// and the unused bytes and the padding left out, at the options asked for, and joins its bands
// into exactly the file that the library makes in one piece.
TEST(JpegWriter, TheSameFileAsTheLibraryMakesOfPlainRgbRows) {
    struct Setting {
        JpegOptions options;
        int across;
        int down;
    };
    const Setting settings[] = {
        {{}, 2, 2},
        {{90, JpegSubsampling::Half422}, 2, 1},
        {{40, JpegSubsampling::Full444}, 1, 1},
    };
    const TestImage images[] = {
        MakeImage("odd 250 x 91", 250, 91, SmoothGradient),
        MakeImage("one column", 1, 29, Gradient),
        Noise("colour noise", 61, 40, 7),
    };
    for (const TestImage& image : images) {
        for (const Setting& s : settings) {
            SCOPED_TRACE(image.Name + ", quality " + std::to_string(s.options.Quality));
            EXPECT_TRUE(Write(image, BANDS, s.options) ==
                        ReferenceFile(image, s.options.Quality, s.across, s.down));
        }
    }
}

struct Segment {
    uint8_t Marker = 0;
    std::vector<uint8_t> Data;  // after the length
};

// The marker segments up to the start of scan, then whether the file ends with EOI.
std::vector<Segment> Segments(const std::vector<uint8_t>& file, bool& endsWithEoi) {
    std::vector<Segment> segments;
    endsWithEoi = file.size() >= 4 && file[file.size() - 2] == 0xFF && file.back() == 0xD9;
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) {
        ADD_FAILURE() << "no SOI";
        return segments;
    }
    size_t at = 2;
    while (at + 4 <= file.size()) {
        if (file[at] != 0xFF) {
            ADD_FAILURE() << "no marker at " << at;
            break;
        }
        const uint8_t marker = file[at + 1];
        const size_t length = (size_t{file[at + 2]} << 8) | file[at + 3];
        if (length < 2 || at + 2 + length > file.size()) {
            ADD_FAILURE() << "a segment runs past the end at " << at;
            break;
        }
        segments.push_back(
            {marker, std::vector<uint8_t>(file.begin() + at + 4, file.begin() + at + 2 + length)});
        if (marker == 0xDA) {  // start of scan: the entropy-coded data follow
            break;
        }
        at += 2 + length;
    }
    return segments;
}

// The example tables of the JPEG standard (ITU-T T.81, Annex K), in natural order, and the
// order in which a DQT segment lists their entries.
constexpr int STANDARD_LUMINANCE[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr int STANDARD_CHROMINANCE[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
constexpr int ZIGZAG[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                            12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                            35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                            58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A DQT segment's entries for one table at a quality on libjpeg's scale, baseline-limited.
std::vector<uint8_t> TableAtQuality(const int (&table)[64], int quality) {
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<uint8_t> entries;
    for (const int position : ZIGZAG) {
        entries.push_back(
            static_cast<uint8_t>(std::clamp((table[position] * scale + 50) / 100, 1, 255)));
    }
    return entries;
}

TEST(JpegWriter, ABaselineJfifFileWithTheTablesOfQuality75AndColourAtAQuarter) {
    const TestImage images[] = {MakeImage("1 x 1", 1, 1, [](int, int) { return 0x123456u; }),
                                MakeImage("odd 250 x 91", 250, 91, SmoothGradient)};
    for (const TestImage& image : images) {
        SCOPED_TRACE(image.Name);
        bool endsWithEoi = false;
        const std::vector<Segment> segments = Segments(Write(image), endsWithEoi);
        EXPECT_TRUE(endsWithEoi);
        ASSERT_GE(segments.size(), 4u);
        // JFIF's APP0 comes right after SOI: "JFIF", a zero, version 1.x.
        EXPECT_EQ(segments[0].Marker, 0xE0);
        ASSERT_GE(segments[0].Data.size(), 7u);
        EXPECT_EQ(std::string(segments[0].Data.begin(), segments[0].Data.begin() + 5),
                  std::string("JFIF", 5));
        EXPECT_EQ(segments[0].Data[5], 1);
        EXPECT_EQ(segments.back().Marker, 0xDA);

        std::vector<std::vector<uint8_t>> tables(4);
        int frames = 0;
        for (const Segment& segment : segments) {
            if (segment.Marker == 0xDB) {
                for (size_t at = 0; at + 65 <= segment.Data.size(); at += 65) {
                    EXPECT_EQ(segment.Data[at] >> 4, 0) << "8-bit entries";
                    tables[segment.Data[at] & 3].assign(segment.Data.begin() + at + 1,
                                                        segment.Data.begin() + at + 65);
                }
            }
            const bool frame = segment.Marker >= 0xC0 && segment.Marker <= 0xCF &&
                               segment.Marker != 0xC4 && segment.Marker != 0xC8 &&
                               segment.Marker != 0xCC;
            if (!frame) {
                continue;
            }
            ++frames;
            EXPECT_EQ(segment.Marker, 0xC0) << "baseline";
            const std::vector<uint8_t>& f = segment.Data;
            ASSERT_EQ(f.size(), 15u);
            EXPECT_EQ(f[0], 8) << "bits per sample";
            EXPECT_EQ((f[1] << 8) | f[2], image.Height);
            EXPECT_EQ((f[3] << 8) | f[4], image.Width);
            EXPECT_EQ(f[5], 3) << "components";
            // Each component: its id, its sampling factors across and down, its table.
            EXPECT_EQ(f[7], 0x22) << "brightness: 2 x 2 for one colour sample";
            EXPECT_EQ(f[8], 0);
            EXPECT_EQ(f[10], 0x11);
            EXPECT_EQ(f[11], 1);
            EXPECT_EQ(f[13], 0x11);
            EXPECT_EQ(f[14], 1);
        }
        EXPECT_EQ(frames, 1);
        EXPECT_EQ(tables[0], TableAtQuality(STANDARD_LUMINANCE, 75));
        EXPECT_EQ(tables[1], TableAtQuality(STANDARD_CHROMINANCE, 75));
    }
}

TEST(JpegWriter, TheSameFileForEveryBandCount) {
    const TestImage images[] = {
        MakeImage("odd 250 x 91", 250, 91, SmoothGradient),
        MakeImage("one row", 37, 1, SmoothGradient),
        Noise("colour noise, fewer rows of blocks than bands", 61, 40, 7),
    };
    for (const JpegSubsampling subsampling :
         {JpegSubsampling::Quarter420, JpegSubsampling::Half422, JpegSubsampling::Full444}) {
        const JpegOptions options{75, subsampling};
        for (const TestImage& image : images) {
            SCOPED_TRACE(image.Name + ", subsampling " + std::to_string(int(subsampling)));
            SerialBandRunner serial;
            MemorySink alone;
            ASSERT_TRUE(WriteJpeg(image.Rows(), 1, serial, alone, options));
            for (int bands = 2; bands <= MOST_BANDS_TRIED; ++bands) {
                EXPECT_TRUE(Write(image, bands, options) == alone.Bytes) << "bands " << bands;
            }
        }
    }
}

// A restart interval of one row of blocks in the header, and the restart markers between the
// rows of blocks numbered on across the bands: RST0 to RST7, then RST0 again.
TEST(JpegWriter, ARestartAfterEveryRowOfBlocksNumberedOnAcrossTheBands) {
    struct Case {
        TestImage image;
        JpegSubsampling subsampling;
        int blockWidth;
        int blockHeight;
    };
    const Case cases[] = {
        {MakeImage("250 x 300, 4:2:0", 250, 300, SmoothGradient), JpegSubsampling::Quarter420, 16,
         16},
        {MakeImage("250 x 300, 4:4:4", 250, 300, SmoothGradient), JpegSubsampling::Full444, 8, 8},
        {MakeImage("one row", 37, 1, SmoothGradient), JpegSubsampling::Quarter420, 16, 16},
    };
    for (const Case& c : cases) {
        for (const int bands : {1, 5}) {
            SCOPED_TRACE(c.image.Name + ", bands " + std::to_string(bands));
            const std::vector<uint8_t> file = Write(c.image, bands, {75, c.subsampling});
            bool endsWithEoi = false;
            const std::vector<Segment> segments = Segments(file, endsWithEoi);
            ASSERT_TRUE(endsWithEoi);
            const int blocksAcross = (c.image.Width + c.blockWidth - 1) / c.blockWidth;
            const int blockRows = (c.image.Height + c.blockHeight - 1) / c.blockHeight;
            int restartIntervals = 0;
            size_t headers = 2;
            for (const Segment& segment : segments) {
                headers += 4 + segment.Data.size();
                if (segment.Marker == 0xDD) {
                    ASSERT_EQ(segment.Data.size(), 2u);
                    EXPECT_EQ((segment.Data[0] << 8) | segment.Data[1], blocksAcross);
                    ++restartIntervals;
                }
            }
            EXPECT_EQ(restartIntervals, 1) << "one DRI";
            std::vector<int> restarts;
            for (size_t at = headers; at + 3 < file.size(); ++at) {
                if (file[at] != 0xFF) {
                    continue;
                }
                ASSERT_TRUE(file[at + 1] == 0x00 || (file[at + 1] >= 0xD0 && file[at + 1] <= 0xD7))
                    << "a marker other than a restart inside the scan, at " << at;
                if (file[at + 1] != 0x00) {
                    restarts.push_back(file[at + 1] - 0xD0);
                }
                ++at;
            }
            std::vector<int> expected;
            for (int i = 0; i + 1 < blockRows; ++i) {
                expected.push_back(i % 8);
            }
            EXPECT_EQ(restarts, expected);
        }
    }
}

class ThrowingSink : public ByteSink {
  public:
    bool Write(const uint8_t*, size_t) override { throw std::bad_alloc(); }
};

TEST(JpegWriter, AWriteThatTheSinkCutsShortFails) {
    // Noise is too large for one buffer of the writer, so that both the full buffers and the
    // last part can be refused.
    const TestImage image = Noise("noise", 300, 200, 3);
    const size_t whole = Write(image, 4).size();
    // The first band's headers, inside each band's data, the restart between two bands, the
    // end marker.
    const size_t limits[] = {0, 1, 2, 20, whole / 3, whole / 2, whole - 3, whole - 2, whole - 1};
    SerialBandRunner runner;
    for (const size_t limit : limits) {
        RefusingSink sink(limit);
        EXPECT_FALSE(WriteJpeg(image.Rows(), 4, runner, sink))
            << "limit " << limit << " of " << whole;
    }
    RefusingSink exact(whole);
    EXPECT_TRUE(WriteJpeg(image.Rows(), 4, runner, exact));
    EXPECT_EQ(exact.Taken(), whole);
    ThrowingSink throwing;
    EXPECT_FALSE(WriteJpeg(image.Rows(), 4, runner, throwing));
}

TEST(JpegWriter, NoFileOfAnImageWithoutPixelsOrTooLargeForJpeg) {
    const TestImage image = MakeImage("gradient", 10, 10, SmoothGradient);
    // JPEG's sizes end at 65535; libjpeg takes up to 65500.
    const TestImage wide = MakeImage("too wide", 65501, 1, SmoothGradient);
    const TestImage tall = MakeImage("too tall", 1, 65501, SmoothGradient);
    const PixelRows rows[] = {
        {nullptr, image.Stride, 10, 10},
        {image.Bytes.data(), image.Stride, 0, 10},
        {image.Bytes.data(), image.Stride, 10, 0},
        wide.Rows(),
        tall.Rows(),
    };
    for (const PixelRows& r : rows) {
        ThreadBandRunner runner;
        RefusingSink sink(SIZE_MAX);
        EXPECT_FALSE(WriteJpeg(r, 4, runner, sink)) << r.Width << " x " << r.Height;
        EXPECT_EQ(sink.Taken(), 0u) << r.Width << " x " << r.Height;
    }
    // The library's error left nothing behind that spoils the next file.
    EXPECT_TRUE(DecodeWithLibjpeg(Write(image)).has_value());
}

}  // namespace
