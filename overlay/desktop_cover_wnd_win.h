#pragma once
// The region overlay: one topmost window over every monitor that shows the desktop frozen at
// the moment it opened, darkened, and lets the user drag out a region, move its edges and
// corners with the mouse, move or resize it with the arrow keys, and confirm it with Enter.
// The selection's size stands next to it (desktop_cover_readout_win.cpp). When its window goes it
// leaves a RegionChoice in the slot its owner gave it, sends WM_REGION_CHOSEN to the owner, then
// deletes itself.
//
// The opener creates it with new and calls Open once; it never deletes it.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "capture/bmdc_win.h"
#include "framework/unique_handle_win.h"
#include "framework/window_win.h"
#include "geometry/rect.h"
#include "overlay/region_choice_win.h"
#include "overlay/selection_editing.h"

class CDesktopCoverWnd : public fw::Window {
  public:
    // The mode is the slot's; initialRect is in virtual-screen coordinates and may be empty.
    CDesktopCoverWnd(HWND owner, std::shared_ptr<RegionChoiceSlot> slot, const Rect& initialRect);
    ~CDesktopCoverWnd() override;

    // Freezes the desktop, keeps the cursor in its work area and shows the window. False when
    // there was nothing to show or the window could not be created; the object is gone then.
    bool Open();

    // Paints the whole picture: the darkened desktop, the frame and the guide text.
    void Draw(HDC dc);

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage() override;

  private:
    int OnCreate(UINT message, WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    void OnPaint();
    void OnKeyDown(UINT virtualKey);
    void OnArrowKey(ArrowKey key);
    void OnMouseMove(Point p);
    void OnLButtonDown(Point p);
    void OnLButtonUp(Point p);
    void OnKillFocus();
    void OnTimer(UINT_PTR timerId);
    void OnDpiChanged();
    // The guide text's font at the DPI of the monitor it stands on, and its place; the size
    // readout's font at the same DPI.
    void UpdateGuideText();

    void KeepCursorInWorkArea();
    // The frozen desktop or its darkened copy could not be made whole.
    void ReportFailedPicture() const;
    void BringToFront();
    int32_t HitTest(Point p) const;
    HCURSOR TrackMouse(Point p);
    void RedrawSelectionChange(const Rect& before, const Rect& after);
    HCURSOR CursorOf(CursorKind kind) const;
    Rect ClientRect() const;

    // The size readout (desktop_cover_readout_win.cpp), at the DPI the guide text takes.
    void CreateReadoutFont(int32_t dpi);
    std::wstring ReadoutText(const Rect& selection) const;
    Rect ReadoutPlate(const Rect& selection) const;
    void DrawSizeReadout(HDC dc);
    void RedrawSizeReadout(const Rect& before, const Rect& after);

    HWND Owner = nullptr;
    // Shared with the owner, so that an owner gone first leaves no dangling slot.
    std::shared_ptr<RegionChoiceSlot> ChoiceSlot;
    UINT NotifyMessage = 0;
    int32_t Mode = 0;
    FILETIME CaptureTime{};
    ImagePtr DesktopImage;
    CBMDC DimmedImage;
    fw::UniquePen FramePen;
    fw::UniqueFont TextFont;
    fw::UniqueFont ReadoutFont;
    std::wstring ReadoutFormat;
    std::wstring GuideText;
    Point TextOrigin;
    Rect DesktopRect;
    Rect InitialRect;
    Rect PrimaryRect;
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

    // Set by Open while the window is being created, so that Open can tell whether the
    // object already deleted itself.
    bool* FinalMessageSeen = nullptr;
};
