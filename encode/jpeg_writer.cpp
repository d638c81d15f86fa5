#include "encode/jpeg_writer.h"

// jpeglib.h wants size_t and FILE declared before it.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo's jpeglib.h is needed: it takes 32-bit blue, green, red, unused rows"
#endif

namespace {

// Bytes handed to the sink at a time; a 1080p screen is a few of these.
constexpr size_t OUTPUT_BUFFER_BYTES = size_t{256} << 10;
// Rows given to the library per call: one row of 16 x 16 blocks at 4:2:0.
constexpr int ROWS_PER_CALL = 16;
constexpr int SOURCE_PIXEL_BYTES = 4;

// One file's compression. libjpeg reports every error through error_exit, which must not
// return: it jumps back into Compress, which then answers false.
struct Compression {
    jpeg_compress_struct Info{};
    jpeg_error_mgr Errors{};
    jpeg_destination_mgr Destination{};
    std::jmp_buf Escape{};
    ByteSink* Sink = nullptr;
    JOCTET* Buffer = nullptr;
};

Compression& Of(j_common_ptr info) {
    return *static_cast<Compression*>(info->client_data);
}

[[noreturn]] void LeaveOnError(j_common_ptr info) {
    std::longjmp(Of(info).Escape, 1);
}

// The library's warnings (corrupt input data and the like) have nowhere to go.
void KeepQuiet(j_common_ptr) {}

// True when the sink took every byte; an exception of the sink counts as a refusal, since it
// may not pass through the library's C frames.
bool Hand(Compression& c, size_t count) {
    try {
        return count == 0 || c.Sink->Write(c.Buffer, count);
    } catch (...) {
        return false;
    }
}

void StartOutput(j_compress_ptr info) {
    Compression& c = Of(reinterpret_cast<j_common_ptr>(info));
    c.Destination.next_output_byte = c.Buffer;
    c.Destination.free_in_buffer = OUTPUT_BUFFER_BYTES;
}

boolean PassOnFullBuffer(j_compress_ptr info) {
    Compression& c = Of(reinterpret_cast<j_common_ptr>(info));
    if (!Hand(c, OUTPUT_BUFFER_BYTES)) {
        ERREXIT(info, JERR_FILE_WRITE);
    }
    StartOutput(info);
    return TRUE;
}

void PassOnTheRest(j_compress_ptr info) {
    Compression& c = Of(reinterpret_cast<j_common_ptr>(info));
    if (!Hand(c, OUTPUT_BUFFER_BYTES - c.Destination.free_in_buffer)) {
        ERREXIT(info, JERR_FILE_WRITE);
    }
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
    jpeg_start_compress(&c.Info, TRUE);

    JSAMPROW rows[ROWS_PER_CALL];
    while (c.Info.next_scanline < c.Info.image_height) {
        const JDIMENSION first = c.Info.next_scanline;
        const JDIMENSION count =
            std::min<JDIMENSION>(ROWS_PER_CALL, c.Info.image_height - c.Info.next_scanline);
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

}  // namespace

bool WriteJpeg(const PixelRows& pixels, ByteSink& sink, const JpegOptions& options) {
    if (pixels.Top == nullptr || pixels.Width <= 0 || pixels.Height <= 0) {
        return false;
    }
    std::unique_ptr<JOCTET[]> buffer(new (std::nothrow) JOCTET[OUTPUT_BUFFER_BYTES]);
    if (!buffer) {
        return false;
    }
    Compression c;
    c.Sink = &sink;
    c.Buffer = buffer.get();
    c.Info.err = jpeg_std_error(&c.Errors);
    c.Errors.error_exit = LeaveOnError;
    c.Errors.output_message = KeepQuiet;
    c.Info.client_data = &c;
    c.Destination.init_destination = StartOutput;
    c.Destination.empty_output_buffer = PassOnFullBuffer;
    c.Destination.term_destination = PassOnTheRest;
    const bool written = Compress(c, pixels, options);
    jpeg_destroy_compress(&c.Info);
    return written;
}
