#pragma once
// GDI+'s image encoders: the lookup that the frame makes at start-up, and the 24-bit copy and
// save by which encoder jobs wrote their files before the program's own writers took over,
// kept so that the benchmark measures those writers beside them.

#include <windows.h>

#include "encode/byte_sink.h"
#include "framework/gdiplus_win.h"

// The CLSID of the first GDI+ encoder whose MIME type is exactly mimeType (whole text, case
// sensitive); all zero when there is none or the list cannot be had. Never throws.
CLSID FindImageEncoder(const wchar_t* mimeType);

// A 24-bit GDI+ copy of the width x height pixels at the origin of the DC, so that files carry
// no alpha whatever the screen depth; null when GDI+ cannot make one (an image of size 0 among
// others).
fw::UniqueGdipBitmap CopyTo24BitBitmap(HDC pixels, int width, int height);

// Encodes the bitmap with the GDI+ encoder, with its default parameters, and writes the bytes
// into the sink; false when either step fails.
bool SaveBitmap(Gdiplus::GpBitmap* bitmap, const CLSID* encoder, ByteSink& sink);
