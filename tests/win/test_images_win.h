#pragma once
// Pictures the encoder and clipboard tests hand to the program, and the pixels and bytes they
// compare with what comes out.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/bmdc_win.h"
#include "framework/gdiplus_win.h"

namespace test_images {

inline std::vector<unsigned char> ReadBytes(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    unsigned char chunk[4096];
    DWORD read = 0;
    while (::ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0) {
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    ::CloseHandle(file);
    return bytes;
}

// Blue, green, red bytes of every pixel, top row first.
using BgrPixels = std::vector<unsigned char>;

inline BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    return format;
}

// The pixels of an image as a 32-bit DIB section takes them by BitBlt, a way of its own apart
// from the one the encoder job reads them by.
inline BgrPixels PixelsOf(const CBMDC& image) {
    const BITMAPINFO format = TopDown32(image.Width, image.Height);
    void* bits = nullptr;
    HBITMAP section = ::CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = ::CreateCompatibleDC(image.MemoryDC);
    HGDIOBJ previous = ::SelectObject(dc, section);
    ::BitBlt(dc, 0, 0, image.Width, image.Height, image.MemoryDC, 0, 0, SRCCOPY);
    ::GdiFlush();
    BgrPixels pixels;
    const auto* bytes = static_cast<const unsigned char*>(bits);
    for (int i = 0; bytes != nullptr && i < image.Width * image.Height; ++i) {
        pixels.insert(pixels.end(), bytes + 4 * i, bytes + 4 * i + 3);
    }
    ::SelectObject(dc, previous);
    ::DeleteDC(dc);
    ::DeleteObject(section);
    return pixels;
}

// The pixels of a picture file as GDI+ decodes it, at the size it is expected to have; nothing
// when it does not decode. GDI+ must be started.
inline std::optional<BgrPixels> DecodePixels(const std::wstring& path, UINT width, UINT height) {
    Gdiplus::GpBitmap* opened = nullptr;
    if (gdip::GdipCreateBitmapFromFile(path.c_str(), &opened) != Gdiplus::Ok) {
        return std::nullopt;
    }
    fw::UniqueGdipBitmap bitmap(opened);
    const Gdiplus::GpRect all(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    Gdiplus::BitmapData data{};
    if (gdip::GdipBitmapLockBits(bitmap.get(), &all, Gdiplus::ImageLockModeRead,
                                 PixelFormat24bppRGB, &data) != Gdiplus::Ok) {
        return std::nullopt;
    }
    BgrPixels pixels;
    for (UINT y = 0; y < height; ++y) {
        const auto* row = static_cast<const unsigned char*>(data.Scan0) + y * data.Stride;
        pixels.insert(pixels.end(), row, row + 3 * width);
    }
    gdip::GdipBitmapUnlockBits(bitmap.get(), &data);
    return pixels;
}

// A picture in which every pixel differs from its neighbours, at a width whose 24-bit rows are
// no multiple of 4 bytes unless asked for; each seed gives another picture.
inline ImagePtr NoiseImage(int width, int height, uint32_t seed = 12345) {
    auto image = std::make_shared<CBMDC>();
    if (!image->Create(width, height)) {
        return nullptr;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    uint32_t state = seed;
    for (uint32_t& pixel : pixels) {
        state = state * 1664525u + 1013904223u;
        pixel = state >> 8;
    }
    const BITMAPINFO format = TopDown32(width, height);
    ::SetDIBits(image->MemoryDC, image->Bitmap, 0, height, pixels.data(), &format, DIB_RGB_COLORS);
    return image;
}

}  // namespace test_images
