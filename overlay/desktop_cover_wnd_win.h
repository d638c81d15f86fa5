#pragma once
// The region overlay: one topmost window over every monitor that shows the desktop frozen at
// the moment it opened, darkened, and lets the user drag out a region, move its edges and
// corners with the mouse, move or resize it with the arrow keys, and confirm it with Enter.
// The selection's size stands next to it (desktop_cover_readout_win.cpp); the picture is
// painted in desktop_cover_paint_win.cpp. When it closes it leaves a RegionChoice in the slot
// its opener gave it and sends WM_REGION_CHOSEN to its owner.
//
// Its owner keeps one for its life and opens it again and again. The window is made at the
// first opening and only hidden between openings, and the frozen picture is captured into the
// same memory every time while nobody else holds it: the overlay comes up in the time of the
// capture and one paint, not of a new window and new memory the size of the desktop. The
// darkened picture is made from the frozen one as it is painted, band by band, so that no
// second picture of the desktop is kept.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/bmdc_win.h"
#include "capture/kept_image_win.h"
#include "framework/unique_handle_win.h"
#include "framework/window_win.h"
#include "geometry/rect.h"
#include "overlay/region_choice_win.h"
#include "overlay/selection_editing.h"

class CDesktopCoverWnd : public fw::Window {
  public:
    // Reports to `owner` whenever an opening ends.
    explicit CDesktopCoverWnd(HWND owner);
    // Takes the window down; an overlay still open reports as cancelled.
    ~CDesktopCoverWnd() override;

    // Freezes the desktop, keeps the cursor in its work area and shows the overlay, with
    // initialRect (virtual-screen coordinates, may be empty) as the selection; the choice goes
    // into the slot, whose mode it carries. False when it is open already, when there was
    // nothing to show or the window could not be made: nothing is reported then.
    bool Open(std::shared_ptr<RegionChoiceSlot> slot, const Rect& initialRect);
    bool IsOpen() const { return ChoiceSlot != nullptr; }

    // Paints these parts of the window (client coordinates): the darkened desktop, then the
    // frame, the guide text and the size readout wherever the DC's clipping lets them.
    void Draw(HDC dc, const std::vector<Rect>& parts);

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    bool CreateCoverWindow();
    void Show();
    // Ends an opening: hides the window, stops the timer and reports the choice.
    void Close();
    void Report(RegionChoiceSlot& slot);
    void OnPaint();
    void OnKeyDown(UINT virtualKey);
    void OnArrowKey(ArrowKey key);
    void OnMouseMove(Point p);
    void OnLButtonDown(Point p);
    void OnLButtonUp(Point p);
    void OnRButtonDown();
    void OnRButtonUp();
    void OnKillFocus();
    void OnTimer(UINT_PTR timerId);
    void OnDpiChanged();
    // The guide text's font at the DPI of the monitor it stands on, and its place; the size
    // readout's font at the same DPI.
    void UpdateGuideText();

    void KeepCursorInWorkArea();
    // The frozen desktop of an opening in this mode could not be made whole.
    void ReportFailedPicture(int32_t mode) const;
    void BringToFront();
    int32_t HitTest(Point p) const;
    HCURSOR TrackMouse(Point p);
    void RedrawSelectionChange(const Rect& before, const Rect& after);
    HCURSOR CursorOf(CursorKind kind) const;
    Rect ClientRect() const;

    // The frame and the guide text over the darkened desktop (desktop_cover_paint_win.cpp).
    void DrawFrameAndText(HDC dc);

    // The size readout (desktop_cover_readout_win.cpp), at the DPI the guide text takes.
    void CreateReadoutFont(int32_t dpi);
    std::wstring ReadoutText(const Rect& selection) const;
    // Measured with the DC that is to draw it: one DC at a time paints the window.
    Rect ReadoutPlate(HDC dc, const Rect& selection) const;
    void DrawSizeReadout(HDC dc);
    void RedrawSizeReadout(const Rect& before, const Rect& after);

    HWND Owner = nullptr;
    // The open overlay's slot, shared with its opener, so that an opener gone first leaves no
    // dangling slot; null while the overlay is not open.
    std::shared_ptr<RegionChoiceSlot> ChoiceSlot;
    UINT NotifyMessage = 0;
    int32_t Mode = 0;
    FILETIME CaptureTime{};
    ImagePtr DesktopImage;
    // The memory the desktop is frozen into, kept between openings.
    KeptImage FrozenDesktop;
    // A band of the darkened picture on its way to the window, kept between paints.
    CBMDC DimmedBand;
    fw::UniquePen FramePen;
    fw::UniqueFont TextFont;
    fw::UniqueFont ReadoutFont;
    std::wstring ReadoutFormat;
    std::wstring GuideText;
    Point TextOrigin;
    Rect DesktopRect;
    Rect InitialRect;
    Rect PrimaryRect;
    // The monitors in client coordinates: where the pointer can stand.
    PointerReach Reach;
    HCURSOR CrossCursor = nullptr;
    HCURSOR SizeNSCursor = nullptr;
    HCURSOR SizeWECursor = nullptr;
    HCURSOR SizeNWSECursor = nullptr;
    HCURSOR SizeNESWCursor = nullptr;
    int32_t Chosen = 0;
    int32_t KeepFrontTimerOn = 0;
    int32_t KeepFrontTicks = 0;
    int32_t Dragging = 0;
    int32_t DragKind = HIT_NONE;
    Point AnchorPoint;
    Point CurrentPoint;
    Rect Selection;
    // Set by a right-button press on the open overlay, so that only a whole click closes it.
    bool RightButtonDown = false;
};
