#pragma once
// GDI+'s image encoders: the lookup that the frame makes at start-up.

#include <windows.h>

#include "framework/gdiplus_win.h"

// The CLSID of the first GDI+ encoder whose MIME type is exactly mimeType (whole text, case
// sensitive); all zero when there is none or the list cannot be had. Never throws.
CLSID FindImageEncoder(const wchar_t* mimeType);
