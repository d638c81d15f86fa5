// Measures the PNG writer's choices on one picture: every row filter with zlib levels and
// strategies on one band, then the default choice on several bands side by side. Portable, so
// that the same measurement runs natively and, built with MinGW, under Wine.
//
//   png_options_bench PICTURE.bmp REPEATS
//
// PICTURE.bmp is a 24-bit bottom-up BMP (bench/make_pictures.py). Prints one line per case:
// "options FILTER LEVEL STRATEGY BANDS MEDIAN_MS BYTES", the median of REPEATS writes after one
// that is not counted; "error: ..." when the picture cannot be read.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "encode/band_runner.h"
#include "encode/byte_sink.h"
#include "encode/png_writer.h"

namespace {

struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;  // 32-bit blue, green, red, unused; top-down
};

uint32_t Little(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        value |= uint32_t{bytes[at + i]} << (8 * i);
    }
    return value;
}

bool ReadBmp(const char* path, Picture& picture) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || Little(bytes, 28, 2) != 24) {
        return false;
    }
    const size_t offset = Little(bytes, 10, 4);
    picture.Width = static_cast<int>(Little(bytes, 18, 4));
    picture.Height = static_cast<int>(Little(bytes, 22, 4));
    const size_t stride = (static_cast<size_t>(picture.Width) * 3 + 3) & ~size_t{3};
    if (picture.Width <= 0 || picture.Height <= 0 ||
        bytes.size() < offset + stride * static_cast<size_t>(picture.Height)) {
        return false;
    }
    picture.Pixels.resize(static_cast<size_t>(picture.Width) * picture.Height * 4);
    for (int y = 0; y < picture.Height; ++y) {
        const uint8_t* in = &bytes[offset + stride * static_cast<size_t>(picture.Height - 1 - y)];
        uint8_t* out = &picture.Pixels[static_cast<size_t>(y) * picture.Width * 4];
        for (int x = 0; x < picture.Width; ++x) {
            std::copy(in + 3 * x, in + 3 * x + 3, out + 4 * x);
            out[4 * x + 3] = 0;
        }
    }
    return true;
}

class CountingSink : public ByteSink {
  public:
    bool Write(const uint8_t*, size_t size) override {
        Bytes += size;
        return true;
    }
    size_t Bytes = 0;
};

const char* FilterName(PngFilter filter) {
    switch (filter) {
        case PngFilter::None:
            return "none";
        case PngFilter::Sub:
            return "sub";
        case PngFilter::Up:
            return "up";
        case PngFilter::Paeth:
            return "paeth";
        case PngFilter::SubOrUp:
            return "sub-or-up";
        case PngFilter::NoneOrSub:
            return "none-or-sub";
    }
    return "?";
}

void Measure(const Picture& picture, const PngOptions& options, int bands, int repeats) {
    const PixelRows rows{picture.Pixels.data(), static_cast<ptrdiff_t>(picture.Width) * 4,
                         picture.Width, picture.Height};
    ThreadBandRunner runner;
    std::vector<double> times;
    size_t bytes = 0;
    for (int i = 0; i <= repeats; ++i) {
        CountingSink sink;
        const auto start = std::chrono::steady_clock::now();
        WritePng(rows, bands, runner, sink, options);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (i > 0) {
            times.push_back(took.count());
        }
        bytes = sink.Bytes;
    }
    std::sort(times.begin(), times.end());
    std::printf("options %s %d %s %d %.2f %zu\n", FilterName(options.Filter), options.Level,
                options.Strategy == PngStrategy::Rle ? "rle" : "default", bands,
                times[times.size() / 2], bytes);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    Picture picture;
    if (argc != 3 || std::atoi(argv[2]) < 1) {
        std::printf("error: usage: png_options_bench PICTURE.bmp REPEATS\n");
        return 2;
    }
    if (!ReadBmp(argv[1], picture)) {
        std::printf("error: %s is no 24-bit BMP\n", argv[1]);
        return 1;
    }
    const int repeats = std::atoi(argv[2]);
    for (const PngFilter filter : {PngFilter::None, PngFilter::Sub, PngFilter::Up,
                                   PngFilter::SubOrUp, PngFilter::Paeth, PngFilter::NoneOrSub}) {
        for (const int level : {1, 2, 3, 6}) {
            Measure(picture, {filter, level, PngStrategy::Default}, 1, repeats);
        }
        Measure(picture, {filter, 1, PngStrategy::Rle}, 1, repeats);
    }
    for (const int bands : {1, 2, 4, 8, 16}) {
        Measure(picture, PngOptions{}, bands, repeats);
    }
    return 0;
}
