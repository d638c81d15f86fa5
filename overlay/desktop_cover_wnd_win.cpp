#include "overlay/desktop_cover_wnd_win.h"

#include <dwmapi.h>

#include <cwchar>
#include <utility>

#include "capture/capture_sources_win.h"
#include "capture/frame_messages.h"
#include "framework/dpi_awareness_win.h"
#include "framework/gdi_scope_win.h"
#include "geometry/rect_win.h"
#include "overlay/cursor_clamp.h"
#include "overlay/guide_text_size.h"
#include "overlay/region_choice_win.h"
#include "resources/resource.h"

namespace {

constexpr wchar_t COVER_CLASS_NAME[] = L"MireloDesktopCover";
constexpr UINT_PTR TIMER_KEEP_FRONT = 100;
constexpr UINT KEEP_FRONT_MILLISECONDS = 100;
constexpr int32_t KEEP_FRONT_REPEATS = 10;
constexpr COLORREF FRAME_COLOUR = RGB(255, 0, 0);
constexpr wchar_t TEXT_FACE[] = L"メイリオ";
constexpr wchar_t GUIDE_TEXT[] =
    L"マウスで引っ張って範囲を指定してEnterを押して決定してください。Escで中止します。";
constexpr DWORD ABSOLUTE_MOVE_FLAGS =
    MOUSEEVENTF_MOVE | MOUSEEVENTF_VIRTUALDESK | MOUSEEVENTF_ABSOLUTE;

Point PointOf(LPARAM lParam) {
    return ToPoint(fw::PointFromLParam(lParam));
}

// Hidden from the user, or shown again, by the compositor; a system without one (before
// Windows 8, or under Wine) has no cloak and nothing to hide meanwhile.
void Cloak(HWND window, bool cloaked) {
    const BOOL value = cloaked ? TRUE : FALSE;
    ::DwmSetWindowAttribute(window, DWMWA_CLOAK, &value, sizeof(value));
}

}  // namespace

CDesktopCoverWnd::CDesktopCoverWnd(HWND owner) : Owner(owner), NotifyMessage(WM_REGION_CHOSEN) {
    CrossCursor = ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_REGION_CROSS));
    SizeNSCursor = ::LoadCursorW(nullptr, IDC_SIZENS);
    SizeWECursor = ::LoadCursorW(nullptr, IDC_SIZEWE);
    SizeNWSECursor = ::LoadCursorW(nullptr, IDC_SIZENWSE);
    SizeNESWCursor = ::LoadCursorW(nullptr, IDC_SIZENESW);
}

// The cursors are shared and stay; pen, fonts and images go with their owners.
CDesktopCoverWnd::~CDesktopCoverWnd() {
    if (Handle() != nullptr) {
        ::DestroyWindow(Handle());
    }
}

bool CDesktopCoverWnd::CreateCoverWindow() {
    // Class style 0: no double-click messages. No class cursor: the mouse handlers set it.
    // No background brush: every pixel comes from Draw.
    static bool classRegistered = false;
    if (!classRegistered) {
        classRegistered = RegisterWindowClass(COVER_CLASS_NAME, 0, nullptr, nullptr, nullptr);
    }
    // Hidden until an opening places and shows it; no parent and no owner window.
    return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, COVER_CLASS_NAME, L"", WS_POPUP, 0, 0, 0, 0,
                    nullptr, nullptr) &&
           Handle() != nullptr;
}

bool CDesktopCoverWnd::Open(std::shared_ptr<RegionChoiceSlot> slot, const Rect& initialRect) {
    // The frozen picture, the cursor's work area and the window's place in physical pixels,
    // and a window that stays per-monitor aware for its life.
    const fw::PerMonitorDpiScope physicalPixels;
    if (IsOpen() || !slot) {
        return false;
    }

    // The desktop is frozen here, into the memory of the last opening while nobody holds it.
    DesktopImage = CaptureDesktop(
        &DesktopRect, [this](int width, int height) { return FrozenDesktop.Take(width, height); });
    if (!DesktopImage || IsFailedCapture(DesktopImage)) {
        // No monitor gave a picture: there is nothing to choose from. A picture that could not
        // be copied whole would show something else than the screen under the selection.
        if (IsFailedCapture(DesktopImage)) {
            ReportFailedPicture(slot->Mode());
        }
        DesktopImage.reset();
        return false;
    }
    ::GetSystemTimeAsFileTime(&CaptureTime);
    // Made at the first opening that has a picture to show; hidden, it is in no picture.
    if (Handle() == nullptr && !CreateCoverWindow()) {
        DesktopImage.reset();
        return false;
    }
    KeepCursorInWorkArea();

    ChoiceSlot = std::move(slot);
    Mode = ChoiceSlot->Mode();
    InitialRect = initialRect;
    Chosen = 0;
    Dragging = 0;
    DragKind = HIT_NONE;
    AnchorPoint = CurrentPoint = Point{};
    RightButtonDown = false;
    Selection = Offset(InitialRect, -DesktopRect.left, -DesktopRect.top);
    Reach = MonitorsInClient(MonitorRectangles(), DesktopRect);
    PrimaryRect =
        Offset(Rect{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)},
               -DesktopRect.left, -DesktopRect.top);
    if (!FramePen) {
        FramePen.Reset(::CreatePen(PS_DOT, 1, FRAME_COLOUR));
    }
    UpdateGuideText();
    Show();
    return true;
}

void CDesktopCoverWnd::Show() {
    // Over the desktop as it is now, and painted before the compositor shows it, so that the
    // window never shows what it showed when it was hidden.
    Cloak(Handle(), true);
    ::SetWindowPos(Handle(), HWND_TOPMOST, DesktopRect.left, DesktopRect.top, Width(DesktopRect),
                   Height(DesktopRect), SWP_SHOWWINDOW);
    ::UpdateWindow(Handle());
    Cloak(Handle(), false);
    BringToFront();
    // Other windows may still come up over the overlay during its first second (the tray
    // menu that opened it closing, a notice); the timer takes the front back meanwhile.
    KeepFrontTimerOn = 1;
    KeepFrontTicks = 0;
    ::SetTimer(Handle(), TIMER_KEEP_FRONT, KEEP_FRONT_MILLISECONDS, nullptr);
}

void CDesktopCoverWnd::ReportFailedPicture(int32_t mode) const {
    // A shot that cannot be taken is told as a failed save is. Choosing the preset region saves
    // nothing, and that notice would send the user to the save folder for no reason: the
    // overlay only does not open.
    if (mode == COVER_MODE_SHOOT) {
        ::PostMessageW(Owner, WM_APP_NOTICE, NOTICE_SAVE_FAILED, 0);
    }
}

void CDesktopCoverWnd::KeepCursorInWorkArea() {
    POINT cursor{};
    if (!::GetCursorPos(&cursor)) {
        // Without a position there is nothing to correct.
        return;
    }
    HMONITOR monitor = ::MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoW(monitor, &info);

    const auto move = CursorMoveIntoWorkArea(ToPoint(cursor), ToRect(info.rcWork), DesktopRect);
    if (!move) {
        return;
    }
    // An injected move rather than SetCursorPos, so that it reaches the input queue like the
    // user's own movements.
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = move->Dx;
    input.mi.dy = move->Dy;
    input.mi.dwFlags = ABSOLUTE_MOVE_FLAGS;
    ::SendInput(1, &input, sizeof(input));
}

LRESULT CDesktopCoverWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The mouse, the paint and the placement in the frozen picture's physical pixels.
    const fw::PerMonitorDpiScope physicalPixels;
    switch (message) {
        case WM_DPICHANGED:
            OnDpiChanged();
            return 0;
        case WM_CLOSE:
            // Enter, Esc, a right click, the loss of the focus or anyone else: the opening
            // ends and the window stays for the next one.
            Close();
            return 0;
        case WM_DESTROY:
            // The window goes with its owner; an opening still under way is cancelled.
            Close();
            break;
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_KEYDOWN:
            OnKeyDown(static_cast<UINT>(wParam));
            break;
        case WM_MOUSEMOVE:
            OnMouseMove(PointOf(lParam));
            break;
        case WM_LBUTTONDOWN:
            OnLButtonDown(PointOf(lParam));
            break;
        case WM_LBUTTONUP:
            OnLButtonUp(PointOf(lParam));
            break;
        case WM_RBUTTONDOWN:
            OnRButtonDown();
            break;
        case WM_RBUTTONUP:
            OnRButtonUp();
            break;
        case WM_KILLFOCUS: {
            const LRESULT result = Default(message, wParam, lParam);
            OnKillFocus();
            return result;
        }
        case WM_TIMER:
            OnTimer(static_cast<UINT_PTR>(wParam));
            break;
        default:
            break;
    }
    return Default(message, wParam, lParam);
}

void CDesktopCoverWnd::BringToFront() {
    ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(Handle());
    ::SetFocus(Handle());
}

void CDesktopCoverWnd::UpdateGuideText() {
    // The text stands on the primary monitor and takes that monitor's DPI.
    const HMONITOR primary = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    LOGFONTW font{};
    font.lfCharSet = DEFAULT_CHARSET;
    std::wcsncpy(font.lfFaceName, TEXT_FACE, LF_FACESIZE - 1);
    const int32_t dpi = fw::MonitorDpi(primary, Handle());
    font.lfHeight = GuideTextHeight(dpi);
    TextFont.Reset(::CreateFontIndirectW(&font));
    // The overlay stands at the DPI of the monitor its text is on; the readout reads alike.
    CreateReadoutFont(dpi);

    GuideText = GUIDE_TEXT;
    SIZE extent{};
    {
        fw::ClientDc dc(Handle());
        fw::ScopedSelect selectFont(dc.Get(), TextFont.Get());
        ::GetTextExtentPoint32W(dc.Get(), GuideText.c_str(), static_cast<int>(GuideText.size()),
                                &extent);
    }
    TextOrigin = GuideTextOrigin(PrimaryRect, extent.cy);
}

void CDesktopCoverWnd::OnDpiChanged() {
    if (!IsOpen()) {
        return;
    }
    // The rectangle Windows suggests would fit the window to one monitor; the overlay keeps
    // covering the whole desktop it froze and only its text follows the new DPI.
    ::SetWindowPos(Handle(), nullptr, DesktopRect.left, DesktopRect.top, Width(DesktopRect),
                   Height(DesktopRect), SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateGuideText();
    ::InvalidateRect(Handle(), nullptr, FALSE);
}

void CDesktopCoverWnd::OnPaint() {
    // Nothing is erased: the class has no background and Draw covers every pixel.
    fw::PaintDc paint(Handle());
    if (!IsOpen()) {
        return;
    }
    Draw(paint.Get(), {Intersect(ToRect(paint.Area()), ClientRect())});
}

void CDesktopCoverWnd::OnKeyDown(UINT virtualKey) {
    if (!IsOpen()) {
        return;
    }
    if (virtualKey == VK_RETURN) {
        if (IsEmpty(Selection)) {
            ::MessageBeep(MB_ICONHAND);
            return;
        }
        Chosen = 1;
        ::PostMessageW(Handle(), WM_CLOSE, 0, 0);
    } else if (virtualKey == VK_ESCAPE) {
        ::PostMessageW(Handle(), WM_CLOSE, 0, 0);
    } else if (virtualKey == VK_LEFT) {
        OnArrowKey(ArrowKey::Left);
    } else if (virtualKey == VK_UP) {
        OnArrowKey(ArrowKey::Up);
    } else if (virtualKey == VK_RIGHT) {
        OnArrowKey(ArrowKey::Right);
    } else if (virtualKey == VK_DOWN) {
        OnArrowKey(ArrowKey::Down);
    }
}

void CDesktopCoverWnd::OnArrowKey(ArrowKey key) {
    // While a button is held the mouse owns the selection.
    if (Dragging != 0) {
        return;
    }
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    const Rect before = Selection;
    Selection = ArrowKeySelection(Selection, key, shift, control, ClientRect());
    RedrawSelectionChange(before, Selection);
}

Rect CDesktopCoverWnd::ClientRect() const {
    return Rect{0, 0, Width(DesktopRect), Height(DesktopRect)};
}

void CDesktopCoverWnd::OnRButtonDown() {
    RightButtonDown = IsOpen();
}

void CDesktopCoverWnd::OnRButtonUp() {
    // A right click cancels as Esc does, on its release: a release left for the window that
    // comes up from under the overlay would open its menu.
    if (RightButtonDown) {
        RightButtonDown = false;
        ::PostMessageW(Handle(), WM_CLOSE, 0, 0);
    }
}

void CDesktopCoverWnd::OnKillFocus() {
    if (!IsOpen()) {
        return;
    }
    // Hidden at once, so that whatever took the focus shows; the close follows from the queue.
    ::ShowWindow(Handle(), SW_HIDE);
    ::PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

void CDesktopCoverWnd::OnTimer(UINT_PTR timerId) {
    if (timerId != TIMER_KEEP_FRONT) {
        return;
    }
    if (KeepFrontTicks >= KEEP_FRONT_REPEATS || !IsOpen()) {
        KeepFrontTimerOn = 0;
        ::KillTimer(Handle(), TIMER_KEEP_FRONT);
        return;
    }
    BringToFront();
    ++KeepFrontTicks;
}

void CDesktopCoverWnd::Close() {
    if (!IsOpen()) {
        return;
    }
    // Not open from here on: the focus that goes with the window must not close it again, nor
    // the next opening.
    std::shared_ptr<RegionChoiceSlot> slot = std::move(ChoiceSlot);
    if (KeepFrontTimerOn != 0) {
        KeepFrontTimerOn = 0;
        ::KillTimer(Handle(), TIMER_KEEP_FRONT);
    }
    if (Dragging != 0) {
        Dragging = 0;
        ::ReleaseCapture();
    }
    ::ShowWindow(Handle(), SW_HIDE);
    {
        // A DC of the hidden window, taken and given back: the DC that painted last lets go of
        // the window's pixels, which Wine would otherwise keep, a picture of the whole desktop.
        fw::ClientDc letGo(Handle());
    }
    Report(*slot);
}

void CDesktopCoverWnd::Report(RegionChoiceSlot& slot) {
    RegionChoice choice;
    choice.Chosen = Chosen;
    if (Chosen == 1) {
        choice.Image = DesktopImage;
        choice.ImageRect = Selection;
        choice.ScreenRect = Offset(Selection, DesktopRect.left, DesktopRect.top);
        choice.CaptureTime = CaptureTime;
    }
    // The picture is the choice's now, or nobody's: the next opening may freeze into it again.
    DesktopImage.reset();
    slot.Put(std::move(choice));
    ::SendMessageW(Owner, NotifyMessage, static_cast<WPARAM>(static_cast<INT_PTR>(Mode)), 0);
    // An owner that did not look leaves the frozen picture here; it goes back to being kept.
    slot.Take();
}

int32_t CDesktopCoverWnd::HitTest(Point p) const {
    return ::HitTest(Selection, p);
}

HCURSOR CDesktopCoverWnd::CursorOf(CursorKind kind) const {
    switch (kind) {
        case CursorKind::SizeNS:
            return SizeNSCursor;
        case CursorKind::SizeWE:
            return SizeWECursor;
        case CursorKind::SizeNWSE:
            return SizeNWSECursor;
        case CursorKind::SizeNESW:
            return SizeNESWCursor;
        case CursorKind::Cross:
        default:
            return CrossCursor;
    }
}

HCURSOR CDesktopCoverWnd::TrackMouse(Point p) {
    const Rect before = Selection;
    HCURSOR cursor = nullptr;
    if (Dragging != 0) {
        if (DragKind == HIT_NONE) {
            CurrentPoint = p;
            Selection = NewSelection(AnchorPoint, p, Reach);
        } else {
            Selection = DragSelection(Selection, DragKind, p, Reach);
        }
        cursor = CursorOf(CursorForHit(DragKind));
    } else {
        cursor = CursorOf(CursorForHit(HitTest(p)));
    }
    RedrawSelectionChange(before, Selection);
    return cursor;
}

void CDesktopCoverWnd::OnMouseMove(Point p) {
    if (IsOpen()) {
        ::SetCursor(TrackMouse(p));
    }
}

void CDesktopCoverWnd::OnLButtonDown(Point p) {
    if (!IsOpen()) {
        return;
    }
    const Rect before = Selection;
    const int32_t code = HitTest(p);
    if (code == HIT_NONE) {
        AnchorPoint = p;
        CurrentPoint = p;
        Selection = Rect{p.x, p.y, p.x, p.y};
    }
    Dragging = 1;
    DragKind = code;
    ::SetCapture(Handle());
    RedrawSelectionChange(before, Selection);
}

void CDesktopCoverWnd::OnLButtonUp(Point p) {
    if (!IsOpen()) {
        return;
    }
    TrackMouse(p);
    if (Dragging != 0) {
        Dragging = 0;
        ::ReleaseCapture();
    }
}

void CDesktopCoverWnd::RedrawSelectionChange(const Rect& before, const Rect& after) {
    // Drawn straight through a client DC: invalidating would repaint through the message
    // queue, later and for more than the band.
    const RepaintBand band = SelectionRepaintBand(before, after);
    if (!band.Repaint) {
        return;
    }
    {
        fw::ClientDc dc(Handle());
        if (dc.Get() == nullptr) {
            return;
        }
        ::IntersectClipRect(dc.Get(), band.Clip.left, band.Clip.top, band.Clip.right,
                            band.Clip.bottom);
        if (band.ExcludeInside) {
            ::ExcludeClipRect(dc.Get(), band.Inside.left, band.Inside.top, band.Inside.right,
                              band.Inside.bottom);
        }
        Draw(dc.Get(), RepaintParts(band));
    }
    RedrawSizeReadout(before, after);
}
