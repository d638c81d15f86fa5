#pragma once
// GDI+ as the program uses it: the flat API, reached through the SDK's headers, which need
// the COM declarations that the lean Windows headers leave out.

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

namespace gdip = Gdiplus::DllExports;
