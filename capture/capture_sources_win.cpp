#include "capture/capture_sources_win.h"

#include <dwmapi.h>

#include <optional>

#include "capture/monitor_geometry.h"
#include "capture/uncovered_parts.h"
#include "framework/dpi_awareness_win.h"
#include "framework/gdi_scope_win.h"
#include "geometry/rect_win.h"

static_assert(sizeof(MONITORINFO) == 40, "GetMonitorInfoW takes the plain monitor record");

namespace {

MonitorCopyContext& ContextOf(LPARAM context) {
    return *reinterpret_cast<MonitorCopyContext*>(context);
}

std::optional<DisplayMonitor> DescribeMonitor(HMONITOR monitor) {
    if (monitor == nullptr) {
        return std::nullopt;
    }
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetMonitorInfoW(monitor, &info)) {
        return std::nullopt;
    }
    return DisplayMonitor{ToRect(info.rcMonitor), ToRect(info.rcWork),
                          fw::MonitorDpi(monitor, nullptr)};
}

// The displays of this session, in virtual-screen coordinates.
class ScreenLayout final : public DisplayLayout {
  public:
    Rect UnitePieces(const Rect* clip) const override {
        MonitorCopyContext context{EmptyAccumulator(), nullptr};
        RECT clipRect{};
        if (clip != nullptr) {
            clipRect = ToRECT(*clip);
        }
        ::EnumDisplayMonitors(nullptr, clip != nullptr ? &clipRect : nullptr, UnionMonitorRect,
                              reinterpret_cast<LPARAM>(&context));
        return context.Bounds;
    }

    std::optional<DisplayMonitor> MonitorNearestRect(const Rect& rect) const override {
        const RECT r = ToRECT(rect);
        return DescribeMonitor(::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST));
    }

    std::optional<DisplayMonitor> MonitorNearestPoint(Point point) const override {
        return DescribeMonitor(::MonitorFromPoint(ToPOINT(point), MONITOR_DEFAULTTONEAREST));
    }
};

}  // namespace

ImagePtr CaptureByPlan(const CopyPlan& plan, const ImageSource& source) {
    ImagePtr image = source(Width(plan.Bounds), Height(plan.Bounds));
    if (!image || image->MemoryDC == nullptr) {
        return image;  // no capture, or one that its job reports as failed
    }
    std::vector<DisplayMonitor> monitors;
    MonitorCopyContext context{plan.Bounds, image->MemoryDC, &monitors};
    RECT clip{};
    if (plan.Clip) {
        clip = ToRECT(*plan.Clip);
    }
    bool whole = true;
    {
        // The screen DC is held only for the copy itself.
        fw::ClientDc screen(nullptr);
        whole = ::EnumDisplayMonitors(screen.Get(), plan.Clip ? &clip : nullptr, CopyMonitorPixels,
                                      reinterpret_cast<LPARAM>(&context)) != FALSE;
    }
    // A plan has monitors to copy from; a copy that met none copied nothing.
    whole = whole && context.Copied > 0 && context.Refused == 0;
    for (const Rect& part : ImagePartsToClear(monitors, plan)) {
        whole = whole && ::PatBlt(image->MemoryDC, part.left, part.top, Width(part), Height(part),
                                  BLACKNESS);
    }
    // The encoders read the pixels in place, on another thread; a drawing call that GDI kept in
    // its batch reports its failure here.
    whole = ::GdiFlush() != FALSE && whole;
    if (!whole) {
        return std::make_shared<CBMDC>();  // the image, unread, goes back to its source
    }
    return image;
}

namespace {

ImagePtr CopyIfPlanned(const std::optional<CopyPlan>& plan, const ImageSource& source) {
    return plan ? CaptureByPlan(*plan, source) : nullptr;
}

std::optional<Rect> ExtendedFrameBounds(HWND window) {
    RECT frame{};
    if (FAILED(
            ::DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof(frame)))) {
        return std::nullopt;
    }
    return ToRect(frame);
}

std::optional<Rect> WindowRectangle(HWND window) {
    RECT frame{};
    if (!::GetWindowRect(window, &frame)) {
        return std::nullopt;
    }
    return ToRect(frame);
}

}  // namespace

BOOL CALLBACK UnionMonitorRect(HMONITOR, HDC, LPRECT piece, LPARAM context) {
    UniteInto(ContextOf(context).Bounds, ToRect(*piece));
    return TRUE;
}

BOOL CALLBACK CopyMonitorPixels(HMONITOR monitor, HDC dc, LPRECT piece, LPARAM context) {
    MonitorCopyContext& copy = ContextOf(context);
    if (copy.Monitors != nullptr) {
        if (const std::optional<DisplayMonitor> described = DescribeMonitor(monitor)) {
            copy.Monitors->push_back(*described);
        }
    }
    if (copy.Target != nullptr) {
        const Rect source = ToRect(*piece);
        const Rect target = PieceInImage(source, copy.Bounds);
        // Plain SRCCOPY: CAPTUREBLT would merge layered windows in and make the cursor flicker.
        if (::BitBlt(copy.Target, target.left, target.top, Width(source), Height(source), dc,
                     source.left, source.top, SRCCOPY)) {
            ++copy.Copied;
        } else {
            ++copy.Refused;
        }
    }
    return TRUE;
}

ImagePtr NewImage(int width, int height) {
    auto image = std::make_shared<CBMDC>();
    image->Create(width, height);
    return image;
}

ImagePtr CaptureDesktop(Rect* desktopRect, const ImageSource& source) {
    return CopyIfPlanned(PlanDesktopCopy(ScreenLayout{}, desktopRect), source);
}

ImagePtr CaptureCursorMonitor(const ImageSource& source) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    return CopyIfPlanned(PlanCursorMonitorCopy(ScreenLayout{}, ToPoint(cursor)), source);
}

ImagePtr CaptureActiveWindow(const ImageSource& source) {
    HWND window = ::GetForegroundWindow();
    if (window == nullptr || !::IsWindowVisible(window)) {
        return nullptr;
    }
    // Without composition (always under Wine, and when it is turned off on older systems) the
    // compositor has no frame bounds; the window rectangle is the frame there.
    const std::optional<Rect> extended = ExtendedFrameBounds(window);
    const Rect frame =
        ActiveWindowFrame(extended, extended ? std::nullopt : WindowRectangle(window));
    return CopyIfPlanned(PlanActiveWindowCopy(ScreenLayout{}, frame, ::IsZoomed(window) != FALSE),
                         source);
}

ImagePtr CaptureRect(const Rect& rect, const ImageSource& source) {
    return CopyIfPlanned(PlanRectCopy(ScreenLayout{}, rect), source);
}

std::shared_ptr<Rect> VisiblePartOfRect(const Rect& rect) {
    // The preset is in physical pixels, and so must the monitors be that it is checked against.
    const fw::PerMonitorDpiScope physicalPixels;
    const std::optional<Rect> visible = VisiblePart(ScreenLayout{}, rect);
    return visible ? std::make_shared<Rect>(*visible) : nullptr;
}
