#include "encode/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "encode/adler32_join.h"
#include "encode/band_split.h"
#include "shots/image_signatures.h"
#include "encode/output_buffer.h"

namespace {

constexpr size_t IHDR_BYTES = 13;
constexpr uint8_t BIT_DEPTH = 8;
constexpr uint8_t COLOUR_TYPE_RGB = 2;
constexpr size_t SOURCE_PIXEL_BYTES = 4;
constexpr size_t PNG_PIXEL_BYTES = 3;
// Bounds a chunk well below PNG's limit of 2^31 - 1 bytes, so that a decoder reading chunk
// by chunk never needs a huge one.
constexpr size_t MAX_IDAT_BYTES = size_t{1} << 20;
// The band's way of filtering is tried on groups of this many rows, one group for this many
// rows of the band.
constexpr int TRIAL_GROUP_ROWS = 4;
constexpr int TRIAL_ROWS_PER_GROUP = 64;
// Rows go to zlib in groups of about this many bytes: fewer calls, and still a small buffer.
constexpr size_t FILTER_BATCH_BYTES = size_t{64} << 10;
constexpr int ZLIB_WINDOW_BITS = 15;
constexpr int ZLIB_MEM_LEVEL = 8;
constexpr size_t ZLIB_HEADER_BYTES = 2;
constexpr size_t ZLIB_TRAILER_BYTES = 4;
// What a flush may add beyond deflateBound: an empty stored block and the bits before it.
constexpr size_t FLUSH_SLACK_BYTES = 16;
// PNG's own limit of a width and a height.
constexpr int64_t PNG_MAX_DIMENSION = (int64_t{1} << 31) - 1;
// The most bytes one buffer of the writer can hold; below the largest size_t too.
constexpr uint64_t LARGEST_BUFFER_BYTES = static_cast<uint64_t>(PTRDIFF_MAX);
// zlib takes at most this many bytes at a time (its uInt).
constexpr size_t LARGEST_ZLIB_STEP = std::numeric_limits<uInt>::max();

enum FilterType : uint8_t { FILTER_NONE = 0, FILTER_SUB = 1, FILTER_UP = 2, FILTER_PAETH = 4 };

void PutBigEndian32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

int ZlibStrategy(PngStrategy strategy) {
    return strategy == PngStrategy::Rle ? Z_RLE : Z_DEFAULT_STRATEGY;
}

// The two bytes zlib itself puts before a stream made with these settings, so that one band
// comes out exactly as zlib's own stream would.
void PutZlibHeader(uint8_t* at, const PngOptions& options) {
    const int strategy = ZlibStrategy(options.Strategy);
    unsigned levelFlags = 0;
    if (strategy >= Z_HUFFMAN_ONLY || options.Level < 2) {
        levelFlags = 0;
    } else if (options.Level < 6) {
        levelFlags = 1;
    } else if (options.Level == 6) {
        levelFlags = 2;
    } else {
        levelFlags = 3;
    }
    unsigned header = ((Z_DEFLATED + ((ZLIB_WINDOW_BITS - 8) << 4)) << 8) | (levelFlags << 6);
    header += 31 - header % 31;
    at[0] = static_cast<uint8_t>(header >> 8);
    at[1] = static_cast<uint8_t>(header);
}

// Source pixel x of a row: its red, green and blue.
inline uint8_t Red(const uint8_t* row, size_t x) {
    return row[x * SOURCE_PIXEL_BYTES + 2];
}
inline uint8_t Green(const uint8_t* row, size_t x) {
    return row[x * SOURCE_PIXEL_BYTES + 1];
}
inline uint8_t Blue(const uint8_t* row, size_t x) {
    return row[x * SOURCE_PIXEL_BYTES];
}

void FilterNone(const uint8_t* row, size_t width, uint8_t* out) {
    for (size_t x = 0; x < width; ++x) {
        out[3 * x] = Red(row, x);
        out[3 * x + 1] = Green(row, x);
        out[3 * x + 2] = Blue(row, x);
    }
}

void FilterSub(const uint8_t* row, size_t width, uint8_t* out) {
    uint8_t red = 0, green = 0, blue = 0;
    for (size_t x = 0; x < width; ++x) {
        const uint8_t r = Red(row, x), g = Green(row, x), b = Blue(row, x);
        out[3 * x] = static_cast<uint8_t>(r - red);
        out[3 * x + 1] = static_cast<uint8_t>(g - green);
        out[3 * x + 2] = static_cast<uint8_t>(b - blue);
        red = r;
        green = g;
        blue = b;
    }
}

// `above` is null for the top row of the image, which PNG filters against a row of zeros.
void FilterUp(const uint8_t* row, const uint8_t* above, size_t width, uint8_t* out) {
    if (above == nullptr) {
        FilterNone(row, width, out);
        return;
    }
    for (size_t x = 0; x < width; ++x) {
        out[3 * x] = static_cast<uint8_t>(Red(row, x) - Red(above, x));
        out[3 * x + 1] = static_cast<uint8_t>(Green(row, x) - Green(above, x));
        out[3 * x + 2] = static_cast<uint8_t>(Blue(row, x) - Blue(above, x));
    }
}

inline uint8_t PaethPredictor(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int toLeft = std::abs(p - left);
    const int toUp = std::abs(p - up);
    const int toUpLeft = std::abs(p - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) {
        return static_cast<uint8_t>(left);
    }
    return static_cast<uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

void FilterPaeth(const uint8_t* row, const uint8_t* above, size_t width, uint8_t* out) {
    if (above == nullptr) {
        FilterSub(row, width, out);  // with a row of zeros above, Paeth predicts the left pixel
        return;
    }
    uint8_t left[PNG_PIXEL_BYTES] = {};
    uint8_t upLeft[PNG_PIXEL_BYTES] = {};
    for (size_t x = 0; x < width; ++x) {
        const uint8_t here[] = {Red(row, x), Green(row, x), Blue(row, x)};
        const uint8_t up[] = {Red(above, x), Green(above, x), Blue(above, x)};
        for (size_t c = 0; c < PNG_PIXEL_BYTES; ++c) {
            out[3 * x + c] =
                static_cast<uint8_t>(here[c] - PaethPredictor(left[c], up[c], upLeft[c]));
            left[c] = here[c];
            upLeft[c] = up[c];
        }
    }
}

// How far the filtered bytes are from zero, the usual guess at how well a row compresses.
uint64_t SignedSum(const uint8_t* bytes, size_t count) {
    uint64_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
        sum += static_cast<uint64_t>(std::abs(static_cast<int>(static_cast<int8_t>(bytes[i]))));
    }
    return sum;
}

// One filtered row: its filter type byte, then width * 3 bytes.
void FilterRow(PngFilter filter, const uint8_t* row, const uint8_t* above, size_t width,
               uint8_t* out, uint8_t* spare) {
    const size_t bytes = width * PNG_PIXEL_BYTES;
    switch (filter) {
        case PngFilter::None:
            out[0] = FILTER_NONE;
            FilterNone(row, width, out + 1);
            return;
        case PngFilter::Sub:
            out[0] = FILTER_SUB;
            FilterSub(row, width, out + 1);
            return;
        case PngFilter::Up:
            out[0] = FILTER_UP;
            FilterUp(row, above, width, out + 1);
            return;
        case PngFilter::Paeth:
            out[0] = FILTER_PAETH;
            FilterPaeth(row, above, width, out + 1);
            return;
        case PngFilter::SubOrUp:
            out[0] = FILTER_SUB;
            FilterSub(row, width, out + 1);
            FilterUp(row, above, width, spare);
            if (SignedSum(spare, bytes) < SignedSum(out + 1, bytes)) {
                out[0] = FILTER_UP;
                std::memcpy(out + 1, spare, bytes);
            }
            return;
        case PngFilter::NoneOrSub:  // chosen for the whole band before its rows are filtered
            out[0] = FILTER_SUB;
            FilterSub(row, width, out + 1);
            return;
    }
}

struct Band {
    int FirstRow = 0;
    int EndRow = 0;
    OutputBuffer Deflated;
    uint32_t Adler = 0;   // of the band's filtered bytes alone
    size_t Filtered = 0;  // how many filtered bytes the band has
};

class Deflater {
  public:
    Deflater() = default;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() {
        if (open_) {
            deflateEnd(&stream_);
        }
    }
    bool Open(const PngOptions& options) {
        open_ = deflateInit2(&stream_, options.Level, Z_DEFLATED, -ZLIB_WINDOW_BITS, ZLIB_MEM_LEVEL,
                             ZlibStrategy(options.Strategy)) == Z_OK;
        return open_;
    }
    // The room the deflated bytes may need, for the buffer's first reservation. zlib counts in
    // uLong, 32 bits on Windows; past that the bound of stored blocks, which is zlib's own.
    size_t Bound(size_t sourceBytes) {
        if (sourceBytes <= std::numeric_limits<uLong>::max() / 2) {
            return deflateBound(&stream_, static_cast<uLong>(sourceBytes));
        }
        return sourceBytes + (sourceBytes >> 12) + (sourceBytes >> 14) + (sourceBytes >> 25) + 7;
    }

    // Deflates the input with the given flush, growing the output as needed. The input goes
    // to zlib in steps that its counts can hold.
    bool Put(const uint8_t* input, size_t size, int flush, OutputBuffer& output) {
        do {
            const size_t step = std::min(size, LARGEST_ZLIB_STEP);
            if (!PutStep(input, step, step == size ? flush : Z_NO_FLUSH, output)) {
                return false;
            }
            input += step;
            size -= step;
        } while (size > 0);
        return true;
    }

  private:
    bool PutStep(const uint8_t* input, size_t size, int flush, OutputBuffer& output) {
        stream_.next_in = const_cast<Bytef*>(input);
        stream_.avail_in = static_cast<uInt>(size);
        for (;;) {
            if (output.Room() == 0) {
                output.Reserve(output.Size() * 2 + FLUSH_SLACK_BYTES);
            }
            const uInt room = static_cast<uInt>(std::min(output.Room(), LARGEST_ZLIB_STEP));
            stream_.next_out = output.End();
            stream_.avail_out = room;
            const int result = deflate(&stream_, flush);
            if (!output.Grow(room - stream_.avail_out)) {
                return false;
            }
            if (result == Z_STREAM_END) {
                return true;
            }
            if (result != Z_OK && result != Z_BUF_ERROR) {
                return false;
            }
            // Done once zlib has taken all input and left room unused: nothing is pending.
            if (stream_.avail_in == 0 && stream_.avail_out != 0 && flush != Z_FINISH) {
                return true;
            }
        }
    }

    z_stream stream_{};
    bool open_ = false;
};

// Screens of text and flat colour deflate best unfiltered, where a glyph or a run comes back
// byte for byte; photographs deflate best after Sub. A few groups of rows spread over the band
// are deflated both ways on their own, and the band takes the way that made fewer bytes.
PngFilter NoneOrSubForBand(const PixelRows& pixels, const PngOptions& options, const Band& band) {
    const size_t width = static_cast<size_t>(pixels.Width);
    const size_t rowBytes = 1 + width * PNG_PIXEL_BYTES;
    const int rows = band.EndRow - band.FirstRow;
    const int groupRows = std::min(rows, TRIAL_GROUP_ROWS);
    const int groups = std::max(1, rows / TRIAL_ROWS_PER_GROUP);
    std::vector<uint8_t> filtered(static_cast<size_t>(groupRows) * rowBytes);
    size_t bytes[2] = {0, 0};
    const PngFilter ways[2] = {PngFilter::None, PngFilter::Sub};
    for (int g = 0; g < groups; ++g) {
        // In 64 bits: for a band of more than about 262,000 rows the product passes 2^31.
        const int first = band.FirstRow + static_cast<int>(int64_t{rows - groupRows} *
                                                           (2 * int64_t{g} + 1) / (2 * groups));
        for (int way = 0; way < 2; ++way) {
            for (int i = 0; i < groupRows; ++i) {
                FilterRow(ways[way], pixels.Top + ptrdiff_t{first + i} * pixels.Stride, nullptr,
                          width, filtered.data() + static_cast<size_t>(i) * rowBytes, nullptr);
            }
            Deflater deflater;
            if (!deflater.Open(options)) {
                return PngFilter::Sub;
            }
            OutputBuffer out;
            out.Reserve(deflater.Bound(filtered.size()) + FLUSH_SLACK_BYTES);
            if (!deflater.Put(filtered.data(), filtered.size(), Z_FINISH, out)) {
                return PngFilter::Sub;
            }
            bytes[way] += out.Size();
        }
    }
    return bytes[0] < bytes[1] ? PngFilter::None : PngFilter::Sub;
}

bool DeflateBand(const PixelRows& pixels, const PngOptions& options, bool last, Band& band) {
    const size_t width = static_cast<size_t>(pixels.Width);
    const size_t rowBytes = 1 + width * PNG_PIXEL_BYTES;
    const size_t rows = static_cast<size_t>(band.EndRow - band.FirstRow);
    band.Filtered = rowBytes * rows;

    Deflater deflater;
    if (!deflater.Open(options)) {
        return false;
    }
    band.Deflated.Reserve((band.FirstRow == 0 ? ZLIB_HEADER_BYTES : 0) +
                          deflater.Bound(band.Filtered) + FLUSH_SLACK_BYTES +
                          (last ? ZLIB_TRAILER_BYTES : 0));
    if (band.FirstRow == 0 && !band.Deflated.Grow(ZLIB_HEADER_BYTES)) {
        return false;  // filled in when the bands are joined
    }

    const size_t batchRows = std::max<size_t>(1, FILTER_BATCH_BYTES / rowBytes);
    std::vector<uint8_t> batch(std::min(batchRows, rows) * rowBytes);
    std::vector<uint8_t> spare(options.Filter == PngFilter::SubOrUp ? width * PNG_PIXEL_BYTES : 0);
    const PngFilter filter = options.Filter == PngFilter::NoneOrSub
                                 ? NoneOrSubForBand(pixels, options, band)
                                 : options.Filter;
    uLong adler = adler32(0, nullptr, 0);
    for (size_t done = 0; done < rows;) {
        const size_t count = std::min(batchRows, rows - done);
        for (size_t i = 0; i < count; ++i) {
            const ptrdiff_t y = band.FirstRow + static_cast<ptrdiff_t>(done + i);
            const uint8_t* row = pixels.Top + y * pixels.Stride;
            const uint8_t* above = y > 0 ? row - pixels.Stride : nullptr;
            FilterRow(filter, row, above, width, batch.data() + i * rowBytes, spare.data());
        }
        const size_t bytes = count * rowBytes;
        adler = adler32_z(adler, batch.data(), bytes);
        done += count;
        if (!deflater.Put(batch.data(), bytes, Z_NO_FLUSH, band.Deflated)) {
            return false;
        }
    }
    // A full flush ends the band on a byte boundary with an empty window, so that the next
    // band's stream, made on its own, follows it as if one deflater had made both.
    if (!deflater.Put(nullptr, 0, last ? Z_FINISH : Z_FULL_FLUSH, band.Deflated)) {
        return false;
    }
    band.Adler = static_cast<uint32_t>(adler);
    return true;
}

class ChunkWriter {
  public:
    explicit ChunkWriter(ByteSink& sink) : sink_(sink) {}

    bool Write(const char (&type)[5], const uint8_t* data, size_t size) {
        uint8_t head[8];
        PutBigEndian32(head, static_cast<uint32_t>(size));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0, head + 4, 4);
        if (size > 0) {
            crc = crc32_z(crc, data, size);  // which would answer 0 for no data
        }
        uint8_t tail[4];
        PutBigEndian32(tail, static_cast<uint32_t>(crc));
        return sink_.Write(head, sizeof(head)) && (size == 0 || sink_.Write(data, size)) &&
               sink_.Write(tail, sizeof(tail));
    }

  private:
    ByteSink& sink_;
};

bool WriteWhole(const PixelRows& pixels, int bands, BandRunner& runner, ByteSink& sink,
                const PngOptions& options) {
    if (pixels.Top == nullptr || !PngSizesFit(pixels.Width, pixels.Height)) {
        return false;
    }
    const std::vector<BandSpan> spans = SplitIntoBands(pixels.Height, bands);
    std::vector<Band> parts(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        parts[i].FirstRow = spans[i].First;
        parts[i].EndRow = spans[i].End;
    }
    if (!RunBands(parts.size(), runner, [&](size_t i) {
            return DeflateBand(pixels, options, i + 1 == parts.size(), parts[i]);
        })) {
        return false;
    }

    uint32_t adler = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        adler = i == 0 ? parts[i].Adler : JoinAdler32(adler, parts[i].Adler, parts[i].Filtered);
    }
    // The first band's deflated bytes begin with the header's room, which it kept.
    PutZlibHeader(parts.front().Deflated.Data(), options);
    uint8_t trailer[ZLIB_TRAILER_BYTES];
    PutBigEndian32(trailer, adler);
    parts.back().Deflated.Append(trailer, sizeof(trailer));

    uint8_t header[IHDR_BYTES] = {};
    PutBigEndian32(header, static_cast<uint32_t>(pixels.Width));
    PutBigEndian32(header + 4, static_cast<uint32_t>(pixels.Height));
    header[8] = BIT_DEPTH;
    header[9] = COLOUR_TYPE_RGB;
    // Compression, filter method and interlace stay 0: deflate, adaptive filters, none.

    ChunkWriter chunks(sink);
    if (!sink.Write(PNG_SIGNATURE.data(), PNG_SIGNATURE.size()) ||
        !chunks.Write("IHDR", header, sizeof(header))) {
        return false;
    }
    for (const Band& band : parts) {
        for (size_t at = 0; at < band.Deflated.Size(); at += MAX_IDAT_BYTES) {
            const size_t size = std::min(MAX_IDAT_BYTES, band.Deflated.Size() - at);
            if (!chunks.Write("IDAT", band.Deflated.Data() + at, size)) {
                return false;
            }
        }
    }
    return chunks.Write("IEND", nullptr, 0);
}

}  // namespace

bool PngSizesFit(int64_t width, int64_t height) {
    if (width < 1 || height < 1 || width > PNG_MAX_DIMENSION || height > PNG_MAX_DIMENSION) {
        return false;
    }
    // A filter byte and three bytes a pixel for each row; both factors are below 2^33.
    const uint64_t rowBytes = 1 + PNG_PIXEL_BYTES * static_cast<uint64_t>(width);
    return rowBytes <= LARGEST_BUFFER_BYTES / static_cast<uint64_t>(height);
}

bool WritePng(const PixelRows& pixels, int bands, BandRunner& runner, ByteSink& sink,
              const PngOptions& options) {
    return FalseOnException([&] { return WriteWhole(pixels, bands, runner, sink, options); });
}
