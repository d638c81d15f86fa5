#pragma once
// GDI+ as the program uses it: the flat API, reached through the SDK's headers, which need
// the COM declarations that the lean Windows headers leave out; and owners for its objects.

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <memory>

namespace gdip = Gdiplus::DllExports;

namespace fw {

struct GdipImageDeleter {
    void operator()(Gdiplus::GpImage* image) const { gdip::GdipDisposeImage(image); }
};
struct GdipGraphicsDeleter {
    void operator()(Gdiplus::GpGraphics* graphics) const { gdip::GdipDeleteGraphics(graphics); }
};
struct GdipBrushDeleter {
    void operator()(Gdiplus::GpBrush* brush) const { gdip::GdipDeleteBrush(brush); }
};

using UniqueGdipBitmap = std::unique_ptr<Gdiplus::GpBitmap, GdipImageDeleter>;
using UniqueGdipGraphics = std::unique_ptr<Gdiplus::GpGraphics, GdipGraphicsDeleter>;
using UniqueGdipSolidFill = std::unique_ptr<Gdiplus::GpSolidFill, GdipBrushDeleter>;

}  // namespace fw
