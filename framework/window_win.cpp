#include "framework/window_win.h"

#include <exception>

#include "framework/application_win.h"

namespace fw {

bool Window::RegisterWindowClass(const wchar_t* className, UINT classStyle, HCURSOR cursor,
                                 HBRUSH background, HICON icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = classStyle;
    wc.lpfnWndProc = WindowProcedure;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = className;
    if (::RegisterClassExW(&wc) != 0) {
        return true;
    }
    return ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool Window::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style,
                      int x, int y, int width, int height, HWND parent, HMENU menuOrId) {
    HWND created = ::CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent,
                                     menuOrId, ::GetModuleHandleW(nullptr), this);
    return created != nullptr;
}

LRESULT Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(message, wParam, lParam);
}

LRESULT Window::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT CALLBACK Window::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* self = nullptr;
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<Window*>(create->lpCreateParams);
        self->handle_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (self == nullptr) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    LRESULT result = 0;
    try {
        result = self->HandleMessage(message, wParam, lParam);
    } catch (const std::exception&) {
        // The program throws nothing itself; whatever the standard library throws stops here.
        // A window whose creation was cut short is not created at all: half of its set-up
        // would be missing for good.
        if (message == WM_NCCREATE) {
            result = FALSE;
        } else if (message == WM_CREATE) {
            result = -1;
        } else {
            result = ::DefWindowProcW(window, message, wParam, lParam);
        }
    }

    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->handle_ = nullptr;
        self->OnFinalMessage();
    }
    return result;
}

void FrameWindow::OnFinalMessage() {
    Application* app = Application::Instance();
    if (app != nullptr && app->MainWindow() == this) {
        app->SetMainWindow(nullptr);
        ::PostQuitMessage(0);
    }
    delete this;
}

}  // namespace fw
