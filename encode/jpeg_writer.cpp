#include "encode/jpeg_writer.h"

// jpeglib.h wants size_t and FILE declared before it.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "encode/band_split.h"
#include "encode/output_buffer.h"

#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo's jpeglib.h is needed: it takes 32-bit blue, green, red, unused rows"
#endif

namespace {

constexpr int SOURCE_PIXEL_BYTES = 4;
constexpr int BLOCK_ROWS = 8;  // pixel rows of one block of a component at full size
// Rows handed to the library per call: one row of blocks at 4:2:0.
constexpr int ROWS_PER_CALL = 16;
// A band's first guess at its compressed size per pixel; the buffer grows when it is more.
constexpr size_t FIRST_GUESS_BYTES_PER_4_PIXELS = 1;
constexpr size_t LEAST_BUFFER_BYTES = size_t{16} << 10;

constexpr uint8_t MARKER = 0xFF;
constexpr uint8_t SOF0 = 0xC0;
constexpr uint8_t SOS = 0xDA;
constexpr uint8_t EOI = 0xD9;
constexpr uint8_t RST0 = 0xD0;
constexpr uint8_t RST7 = 0xD7;
constexpr int RESTART_NUMBERS = 8;   // RST0 to RST7, then RST0 again
constexpr size_t SOF_HEIGHT_AT = 5;  // after the marker, the length and the sample precision

// Rows of pixels in one row of blocks: the colour components' blocks cover twice as many rows
// at 4:2:0.
int RowsOfBlocks(JpegSubsampling subsampling) {
    return subsampling == JpegSubsampling::Quarter420 ? 2 * BLOCK_ROWS : BLOCK_ROWS;
}

// One band, compressed as a JPEG file of its own with the same tables and restart interval as
// every other band.
struct Band {
    int FirstRow = 0;
    int EndRow = 0;
    int FirstBlockRow = 0;  // the band's first restart interval in the whole image
    OutputBuffer Bytes;
};

// One band's compression. libjpeg reports every error through error_exit, which must not
// return: it jumps back into Compress, which then answers false.
struct Compression {
    jpeg_compress_struct Info{};
    jpeg_error_mgr Errors{};
    jpeg_destination_mgr Destination{};
    std::jmp_buf Escape{};
    OutputBuffer* Bytes = nullptr;
};

Compression& Of(j_common_ptr info) {
    return *static_cast<Compression*>(info->client_data);
}

Compression& Of(j_compress_ptr info) {
    return Of(reinterpret_cast<j_common_ptr>(info));
}

[[noreturn]] void LeaveOnError(j_common_ptr info) {
    std::longjmp(Of(info).Escape, 1);
}

// The library's warnings have nowhere to go.
void KeepQuiet(j_common_ptr) {}

void PointAtFreeSpace(Compression& c) {
    c.Destination.next_output_byte = c.Bytes->End();
    c.Destination.free_in_buffer = c.Bytes->Room();
}

void StartOutput(j_compress_ptr info) {
    PointAtFreeSpace(Of(info));
}

// True when there is more room; an exception may not pass through the library's C frames.
bool Grow(OutputBuffer& bytes) {
    try {
        bytes.Grow(bytes.Room());  // the library filled it all
        bytes.Reserve(bytes.Capacity() * 2);
        return true;
    } catch (...) {
        return false;
    }
}

boolean MakeRoom(j_compress_ptr info) {
    Compression& c = Of(info);
    if (!Grow(*c.Bytes)) {
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    }
    PointAtFreeSpace(c);
    return TRUE;
}

void EndOutput(j_compress_ptr info) {
    Compression& c = Of(info);
    c.Bytes->Grow(c.Bytes->Room() - c.Destination.free_in_buffer);
}

void SetSubsampling(jpeg_compress_struct& info, JpegSubsampling subsampling) {
    // Brightness (component 0) keeps every pixel; the factors say how many of its pixels go
    // to one of the colour components' across and down.
    int across = 2;
    int down = 2;
    switch (subsampling) {
        case JpegSubsampling::Full444:
            across = 1;
            down = 1;
            break;
        case JpegSubsampling::Half422:
            down = 1;
            break;
        case JpegSubsampling::Quarter420:
            break;
    }
    info.comp_info[0].h_samp_factor = across;
    info.comp_info[0].v_samp_factor = down;
    for (int i = 1; i < info.num_components; ++i) {
        info.comp_info[i].h_samp_factor = 1;
        info.comp_info[i].v_samp_factor = 1;
    }
}

// Holds no object with a destructor: the jump of an error passes over this frame.
bool Compress(Compression& c, const PixelRows& pixels, const JpegOptions& options) {
    if (setjmp(c.Escape) != 0) {
        return false;
    }
    jpeg_create_compress(&c.Info);
    c.Info.dest = &c.Destination;
    c.Info.image_width = static_cast<JDIMENSION>(pixels.Width);
    c.Info.image_height = static_cast<JDIMENSION>(pixels.Height);
    c.Info.input_components = SOURCE_PIXEL_BYTES;
    c.Info.in_color_space = JCS_EXT_BGRX;
    // YCbCr, Huffman tables of the standard (one pass, no optimisation), the JFIF header.
    jpeg_set_defaults(&c.Info);
    jpeg_set_quality(&c.Info, options.Quality, TRUE);  // limited to baseline's 8-bit tables
    SetSubsampling(c.Info, options.Subsampling);
    c.Info.dct_method = JDCT_ISLOW;
    c.Info.restart_in_rows = 1;
    jpeg_start_compress(&c.Info, TRUE);

    JSAMPROW rows[ROWS_PER_CALL];
    while (c.Info.next_scanline < c.Info.image_height) {
        const JDIMENSION first = c.Info.next_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(ROWS_PER_CALL, c.Info.image_height - first);
        for (JDIMENSION i = 0; i < count; ++i) {
            // The library only reads the rows it is given.
            rows[i] = const_cast<JSAMPROW>(pixels.Top +
                                           static_cast<ptrdiff_t>(first + i) * pixels.Stride);
        }
        jpeg_write_scanlines(&c.Info, rows, count);
    }
    jpeg_finish_compress(&c.Info);
    return true;
}

bool CompressBand(const PixelRows& pixels, const JpegOptions& options, Band& band) {
    const PixelRows rows{pixels.Top + static_cast<ptrdiff_t>(band.FirstRow) * pixels.Stride,
                         pixels.Stride, pixels.Width, band.EndRow - band.FirstRow};
    const size_t guess =
        static_cast<size_t>(rows.Width) * rows.Height / 4 * FIRST_GUESS_BYTES_PER_4_PIXELS;
    band.Bytes.Reserve(std::max(guess, LEAST_BUFFER_BYTES));
    Compression c;
    c.Bytes = &band.Bytes;
    c.Info.err = jpeg_std_error(&c.Errors);
    c.Errors.error_exit = LeaveOnError;
    c.Errors.output_message = KeepQuiet;
    c.Info.client_data = &c;
    c.Destination.init_destination = StartOutput;
    c.Destination.empty_output_buffer = MakeRoom;
    c.Destination.term_destination = EndOutput;
    const bool compressed = Compress(c, rows, options);
    jpeg_destroy_compress(&c.Info);
    return compressed;
}

// Where a band's file has its frame header and where its compressed data begin; false when
// the file is not laid out as the library writes it.
bool FindFrameAndScan(const uint8_t* bytes, size_t size, size_t& frame, size_t& scan) {
    frame = 0;
    size_t at = 2;  // after SOI
    while (at + 4 <= size && bytes[at] == MARKER) {
        const uint8_t marker = bytes[at + 1];
        const size_t length = (size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        if (marker == SOF0) {
            frame = at;
        }
        at += 2 + length;
        if (marker == SOS) {
            scan = at;
            return frame != 0 && scan + 2 <= size && bytes[size - 2] == MARKER &&
                   bytes[size - 1] == EOI;
        }
    }
    return false;
}

// A band's restart markers count from RST0 at its own first row of blocks; in the whole
// image they go on from the rows above it. Inside compressed data every 0xFF that is data is
// followed by 0x00, so FF D0 to FF D7 can only be markers.
void RenumberRestarts(uint8_t* data, size_t size, int firstBlockRow) {
    for (uint8_t* at = data; size > 1;) {
        auto* found = static_cast<uint8_t*>(std::memchr(at, MARKER, size - 1));
        if (found == nullptr) {
            return;
        }
        const uint8_t next = found[1];
        if (next >= RST0 && next <= RST7) {
            found[1] = static_cast<uint8_t>(RST0 + (next - RST0 + firstBlockRow) % RESTART_NUMBERS);
        }
        size -= static_cast<size_t>(found + 2 - at);
        at = found + 2;
    }
}

bool Join(std::vector<Band>& bands, int height, ByteSink& sink) {
    Band& first = bands.front();
    size_t frame = 0;
    size_t scan = 0;
    if (!FindFrameAndScan(first.Bytes.Data(), first.Bytes.Size(), frame, scan)) {
        return false;
    }
    // The first band's headers serve the whole image, with its height.
    first.Bytes.Data()[frame + SOF_HEIGHT_AT] = static_cast<uint8_t>(height >> 8);
    first.Bytes.Data()[frame + SOF_HEIGHT_AT + 1] = static_cast<uint8_t>(height);
    if (!sink.Write(first.Bytes.Data(), first.Bytes.Size() - 2)) {
        return false;
    }
    for (size_t i = 1; i < bands.size(); ++i) {
        Band& band = bands[i];
        size_t bandFrame = 0;
        size_t bandScan = 0;
        if (!FindFrameAndScan(band.Bytes.Data(), band.Bytes.Size(), bandFrame, bandScan)) {
            return false;
        }
        uint8_t* data = band.Bytes.Data() + bandScan;
        const size_t size = band.Bytes.Size() - 2 - bandScan;
        RenumberRestarts(data, size, band.FirstBlockRow);
        // The restart that ends the last row of blocks of the band above.
        const uint8_t restart[] = {
            MARKER, static_cast<uint8_t>(RST0 + (band.FirstBlockRow - 1) % RESTART_NUMBERS)};
        if (!sink.Write(restart, sizeof(restart)) || !sink.Write(data, size)) {
            return false;
        }
    }
    const uint8_t end[] = {MARKER, EOI};
    return sink.Write(end, sizeof(end));
}

bool WriteWhole(const PixelRows& pixels, int bands, BandRunner& runner, ByteSink& sink,
                const JpegOptions& options) {
    if (pixels.Top == nullptr || pixels.Width <= 0 || pixels.Height <= 0) {
        return false;
    }
    // Each band is checked by the library; the whole image's height is known only here.
    if (pixels.Height > JPEG_MAX_DIMENSION) {
        return false;
    }
    const int blockRowHeight = RowsOfBlocks(options.Subsampling);
    const int blockRows = (pixels.Height + blockRowHeight - 1) / blockRowHeight;
    const std::vector<BandSpan> spans = SplitIntoBands(blockRows, bands);
    std::vector<Band> parts(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        parts[i].FirstBlockRow = spans[i].First;
        parts[i].FirstRow = spans[i].First * blockRowHeight;
        parts[i].EndRow = std::min(pixels.Height, spans[i].End * blockRowHeight);
    }
    if (!RunBands(parts.size(), runner,
                  [&](size_t i) { return CompressBand(pixels, options, parts[i]); })) {
        return false;
    }
    return Join(parts, pixels.Height, sink);
}

}  // namespace

bool WriteJpeg(const PixelRows& pixels, int bands, BandRunner& runner, ByteSink& sink,
               const JpegOptions& options) {
    return FalseOnException([&] { return WriteWhole(pixels, bands, runner, sink, options); });
}
