// The overlay's size readout: the selection's width and height in pixels on a dark plate next
// to the frame, so that it reads over any picture. It is drawn on the window only; the saved
// image is cut from the frozen desktop and never holds it.

#include <cwchar>

#include "framework/application_win.h"
#include "framework/gdi_scope_win.h"
#include "overlay/desktop_cover_wnd_win.h"
#include "resources/resource.h"

namespace {

constexpr wchar_t READOUT_FACE[] = L"メイリオ";
constexpr int READOUT_TENTHS_OF_POINT = 110;
constexpr COLORREF READOUT_TEXT_COLOUR = RGB(255, 255, 255);
constexpr COLORREF READOUT_PLATE_COLOUR = RGB(0, 0, 0);
constexpr size_t READOUT_CAPACITY = 64;

}  // namespace

void CDesktopCoverWnd::CreateReadoutFont(int32_t dpi) {
    LOGFONTW font{};
    font.lfCharSet = DEFAULT_CHARSET;
    std::wcsncpy(font.lfFaceName, READOUT_FACE, LF_FACESIZE - 1);
    font.lfHeight = -::MulDiv(dpi, READOUT_TENTHS_OF_POINT, 720);
    ReadoutFont.Reset(::CreateFontIndirectW(&font));
    ReadoutFormat = fw::LoadResourceString(IDS_SELECTION_SIZE);
}

std::wstring CDesktopCoverWnd::ReadoutText(const Rect& selection) const {
    wchar_t text[READOUT_CAPACITY] = {};
    const int length =
        std::swprintf(text, READOUT_CAPACITY, ReadoutFormat.c_str(),
                      static_cast<int>(Width(selection)), static_cast<int>(Height(selection)));
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

Rect CDesktopCoverWnd::ReadoutPlate(const Rect& selection) const {
    const std::wstring text = ReadoutText(selection);
    SIZE extent{};
    fw::ClientDc dc(Handle());
    fw::ScopedSelect font(dc.Get(), ReadoutFont.Get());
    ::GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &extent);
    return SizeReadoutPlate(selection, extent.cx, extent.cy, ClientRect());
}

void CDesktopCoverWnd::DrawSizeReadout(HDC dc) {
    if (IsEmpty(Selection)) {
        return;
    }
    const std::wstring text = ReadoutText(Selection);
    const Rect plate = ReadoutPlate(Selection);
    const RECT box{plate.left, plate.top, plate.right, plate.bottom};
    fw::UniqueBrush brush(::CreateSolidBrush(READOUT_PLATE_COLOUR));
    ::FillRect(dc, &box, brush.Get());
    fw::SavedDcState state(dc);
    ::SetTextColor(dc, READOUT_TEXT_COLOUR);
    ::SetBkMode(dc, TRANSPARENT);
    fw::ScopedSelect font(dc, ReadoutFont.Get());
    ::TextOutW(dc, plate.left + READOUT_PADDING, plate.top + READOUT_PADDING, text.c_str(),
               static_cast<int>(text.size()));
}

void CDesktopCoverWnd::RedrawSizeReadout(const Rect& before, const Rect& after) {
    // The plates lie outside the band that the frame's change repaints: the old one is painted
    // over with what lies under it now, the new one drawn.
    for (const Rect* selection : {&before, &after}) {
        if (IsEmpty(*selection)) {
            continue;
        }
        const Rect plate = ReadoutPlate(*selection);
        fw::ClientDc dc(Handle());
        if (dc.Get() == nullptr) {
            return;
        }
        ::IntersectClipRect(dc.Get(), plate.left, plate.top, plate.right, plate.bottom);
        Draw(dc.Get());
    }
}
