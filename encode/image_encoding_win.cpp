#include "encode/image_encoding_win.h"

#include <cwchar>
#include <memory>
#include <new>

#include "framework/com_ptr_win.h"

CLSID FindImageEncoder(const wchar_t* mimeType) {
    CLSID found{};
    UINT count = 0;
    UINT size = 0;
    if (gdip::GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) {
        return found;
    }
    // A list that cannot be had is no list: the frame's creation goes on without encoders.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size]);
    if (!buffer) {
        return found;
    }
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.get());
    if (gdip::GdipGetImageEncoders(count, size, encoders) != Gdiplus::Ok) {
        return found;
    }
    for (UINT i = 0; i < count; ++i) {
        if (encoders[i].MimeType != nullptr && std::wcscmp(encoders[i].MimeType, mimeType) == 0) {
            found = encoders[i].Clsid;
            break;
        }
    }
    return found;
}

fw::UniqueGdipBitmap CopyTo24BitBitmap(HDC pixels, int width, int height) {
    Gdiplus::GpBitmap* created = nullptr;
    gdip::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat24bppRGB, nullptr, &created);
    fw::UniqueGdipBitmap bitmap(created);
    if (!bitmap) {
        return bitmap;
    }
    Gdiplus::GpGraphics* context = nullptr;
    gdip::GdipGetImageGraphicsContext(bitmap.get(), &context);
    fw::UniqueGdipGraphics graphics(context);
    if (graphics) {
        HDC dc = nullptr;
        gdip::GdipGetDC(graphics.get(), &dc);
        if (dc != nullptr) {
            ::BitBlt(dc, 0, 0, width, height, pixels, 0, 0, SRCCOPY);
            gdip::GdipReleaseDC(graphics.get(), dc);
        }
    }
    return bitmap;
}

bool SaveBitmap(Gdiplus::GpBitmap* bitmap, const CLSID* encoder, ByteSink& sink) {
    // GDI+ saves to a path or a stream; a shot file is a handle, so the encoder writes into
    // memory and the bytes go to the sink in one piece.
    fw::ComPtr<IStream> stream;
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) ||
        gdip::GdipSaveImageToStream(bitmap, stream.Get(), encoder, nullptr) != Gdiplus::Ok) {
        return false;
    }
    STATSTG facts{};
    HGLOBAL memory = nullptr;
    if (FAILED(stream->Stat(&facts, STATFLAG_NONAME)) ||
        FAILED(::GetHGlobalFromStream(stream.Get(), &memory))) {
        return false;
    }
    const void* bytes = ::GlobalLock(memory);
    if (bytes == nullptr) {
        return false;
    }
    const bool written =
        sink.Write(static_cast<const uint8_t*>(bytes), static_cast<size_t>(facts.cbSize.QuadPart));
    ::GlobalUnlock(memory);
    return written;
}
