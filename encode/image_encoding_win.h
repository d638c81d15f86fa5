#pragma once
// The steps of writing an image file that the encoder jobs take, shared with whatever else
// needs them to be exactly the same (the start-up's encoder lookup, the benchmark).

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
