#pragma once
// The darkened desktop drawn straight from the frozen picture, band by band: each band is
// dimmed into a small bitmap and copied to the window, so that no second picture of the whole
// desktop is ever made.

#include <windows.h>

#include "capture/bmdc_win.h"
#include "geometry/rect.h"

// Draws `part` of the frozen picture, dimmed, at the same place of `dc`. `band` is the bitmap the
// bands go through, (re)made to the picture's width as needed and kept by the caller between
// calls. Nothing is drawn when there is no memory for the band.
void DrawDimmed(HDC dc, const CBMDC& frozen, const Rect& part, CBMDC& band);
