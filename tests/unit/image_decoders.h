#pragma once
// The writers' files read back by independent decoders, libpng and libjpeg, which the program
// itself never uses.

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

// jpeglib.h wants size_t and FILE declared before it.
#include <jpeglib.h>

namespace image_decoders {

// The pixels as libpng reads them, as red, green, blue bytes; nothing when it refuses the file.
inline std::optional<std::vector<uint8_t>> DecodeWithLibpng(const std::vector<uint8_t>& file,
                                                            int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
        ADD_FAILURE() << image.message;
        return std::nullopt;
    }
    EXPECT_EQ(image.width, static_cast<png_uint_32>(width));
    EXPECT_EQ(image.height, static_cast<png_uint_32>(height));
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB)) << "colour, no alpha";
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << image.message;
        return std::nullopt;
    }
    if (PNG_IMAGE_FAILED(image) || image.warning_or_error != 0) {
        ADD_FAILURE() << "libpng warned: " << image.message;
    }
    return rgb;
}

struct Decoded {
    int Width = 0;
    int Height = 0;
    int Components = 0;
    std::vector<uint8_t> Rgb;  // red, green, blue, top row first
};

struct Decompression {
    jpeg_decompress_struct Info{};
    jpeg_error_mgr Errors{};
    std::jmp_buf Escape{};
    char Message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] inline void LeaveOnError(j_common_ptr info) {
    auto* d = static_cast<Decompression*>(info->client_data);
    info->err->format_message(info, d->Message);
    std::longjmp(d->Escape, 1);
}

// Any warning of the decoder (a corrupt or cut file among them) is an error here.
inline void WarningIsError(j_common_ptr info, int level) {
    if (level < 0) {
        LeaveOnError(info);
    }
}

// Holds no object with a destructor, since an error jumps out of it.
inline bool DecodeInto(Decompression& d, const std::vector<uint8_t>& file, Decoded& out) {
    if (setjmp(d.Escape) != 0) {
        return false;
    }
    jpeg_create_decompress(&d.Info);
    jpeg_mem_src(&d.Info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&d.Info, TRUE);
    d.Info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d.Info);
    out.Width = static_cast<int>(d.Info.output_width);
    out.Height = static_cast<int>(d.Info.output_height);
    out.Components = d.Info.num_components;
    out.Rgb.resize(static_cast<size_t>(out.Width) * out.Height * 3);
    while (d.Info.output_scanline < d.Info.output_height) {
        JSAMPROW row = out.Rgb.data() + static_cast<size_t>(d.Info.output_scanline) * out.Width * 3;
        jpeg_read_scanlines(&d.Info, &row, 1);
    }
    jpeg_finish_decompress(&d.Info);
    return true;
}

inline std::optional<Decoded> DecodeWithLibjpeg(const std::vector<uint8_t>& file) {
    Decompression d;
    d.Info.err = jpeg_std_error(&d.Errors);
    d.Errors.error_exit = LeaveOnError;
    d.Errors.emit_message = WarningIsError;
    d.Info.client_data = &d;
    Decoded decoded;
    const bool ok = DecodeInto(d, file, decoded);
    jpeg_destroy_decompress(&d.Info);
    if (!ok) {
        ADD_FAILURE() << "libjpeg: " << d.Message;
        return std::nullopt;
    }
    return decoded;
}

}  // namespace image_decoders
