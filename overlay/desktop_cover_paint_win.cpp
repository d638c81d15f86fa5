// The overlay's picture: the frozen desktop darkened on its way to the window, band by band,
// then the selection's frame and the guide text over it.

#include "framework/gdi_scope_win.h"
#include "overlay/desktop_cover_wnd_win.h"
#include "overlay/dimmed_bands_win.h"

namespace {

constexpr COLORREF TEXT_COLOUR = RGB(255, 255, 255);

}  // namespace

void CDesktopCoverWnd::Draw(HDC dc, const std::vector<Rect>& parts) {
    if (DesktopImage) {
        for (const Rect& part : parts) {
            DrawDimmed(dc, *DesktopImage, part, DimmedBand);
        }
    }
    DrawFrameAndText(dc);
    DrawSizeReadout(dc);
}

void CDesktopCoverWnd::DrawFrameAndText(HDC dc) {
    if (!IsEmpty(Selection)) {
        fw::ScopedSelect pen(dc, FramePen.Get());
        fw::ScopedSelect brush(dc, ::GetStockObject(NULL_BRUSH));
        const int previousMode = ::SetBkMode(dc, TRANSPARENT);
        const Rect frame = FrameRectangle(Selection);
        ::Rectangle(dc, frame.left, frame.top, frame.right, frame.bottom);
        ::SetBkMode(dc, previousMode);
    }

    // The text never covers the frame or the band round it, even round an empty selection.
    fw::SavedDcState state(dc);
    const Rect clear = GuideTextExclusion(Selection);
    ::ExcludeClipRect(dc, clear.left, clear.top, clear.right, clear.bottom);
    ::SetTextColor(dc, TEXT_COLOUR);
    ::SetBkMode(dc, TRANSPARENT);
    fw::ScopedSelect font(dc, TextFont.Get());
    ::TextOutW(dc, TextOrigin.x, TextOrigin.y, GuideText.c_str(),
               static_cast<int>(GuideText.size()));
}
