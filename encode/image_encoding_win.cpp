#include "encode/image_encoding_win.h"

#include <cwchar>
#include <memory>
#include <new>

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
