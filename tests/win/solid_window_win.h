#pragma once
// A window of one colour at a known place on the screen: a known picture that a capture must
// show, painted by the thread that made it whenever that thread's messages are pumped.

#include <windows.h>

#include "framework/unique_handle_win.h"
#include "tests/win/engine_test_frame_win.h"

namespace test_windows {

// Runs this thread's messages: the windows it made paint themselves.
inline void PumpMessages() {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

class SolidWindow {
  public:
    SolidWindow(COLORREF colour, const RECT& place, DWORD extendedStyle = WS_EX_TOOLWINDOW)
        : colour_(colour), place_(place) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = CLASS_NAME;
        ::RegisterClassW(&windowClass);
        window_ = ::CreateWindowExW(extendedStyle, CLASS_NAME, L"", WS_POPUP, place.left, place.top,
                                    place.right - place.left, place.bottom - place.top, nullptr,
                                    nullptr, windowClass.hInstance, this);
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ::ShowWindow(window_, SW_SHOWNOACTIVATE);
        ::UpdateWindow(window_);
    }
    SolidWindow(const SolidWindow&) = delete;
    SolidWindow& operator=(const SolidWindow&) = delete;
    ~SolidWindow() { ::DestroyWindow(window_); }

    HWND Handle() const { return window_; }

    // The screen shows the window's colour in its middle, once it has painted.
    bool OnScreen() const {
        return engine_test::WaitFor([this] {
            PumpMessages();
            HDC screen = ::GetDC(nullptr);
            const COLORREF seen = ::GetPixel(screen, (place_.left + place_.right) / 2,
                                             (place_.top + place_.bottom) / 2);
            ::ReleaseDC(nullptr, screen);
            return seen == colour_;
        });
    }

  private:
    static constexpr wchar_t CLASS_NAME[] = L"MireloTestSolidWindow";

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<SolidWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_PAINT && self != nullptr) {
            PAINTSTRUCT paint{};
            HDC dc = ::BeginPaint(window, &paint);
            const fw::UniqueBrush brush(::CreateSolidBrush(self->colour_));
            ::FillRect(dc, &paint.rcPaint, brush.Get());
            ::EndPaint(window, &paint);
            return 0;
        }
        if (message == WM_ERASEBKGND) {
            return 1;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    COLORREF colour_;
    RECT place_;
    HWND window_ = nullptr;
};

}  // namespace test_windows
