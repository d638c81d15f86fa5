/*
 * Runs the program from start-up through the message loop to a single shutdown, and gives message
 * boxes their owner and caption. The constructor registers the object in a static pointer, which
 * MessageBox reads; while that pointer is null, the caption comes straight from the resources.
 */
#include "framework/application_win.h"

#include <exception>

#include "framework/window_win.h"
#include "resources/resource.h"

namespace fw {

Application* Application::instance_ = nullptr;

Application::Application() {
    instance_ = this;
}

Application::~Application() {
    if (instance_ == this) {
        instance_ = nullptr;
    }
}

int Application::Run() {
    bool started = false;
    try {
        started = InitInstance();
    } catch (const std::exception&) {
        started = false;  // what the standard library throws; the program throws nothing
    }
    if (started) {
        MSG message;
        // GetMessageW returns 0 for WM_QUIT and -1 on an error; either ends the loop.
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return Exit();
}

int Application::Exit() {
    if (!exited_) {
        // Set before ExitInstance runs, so that a nested Exit returns the initial 0 instead of
        // shutting down twice.
        exited_ = true;
        exitCode_ = ExitInstance();
    }
    return exitCode_;
}

HWND Application::MainWindowHandle() const {
    return mainWindow_ != nullptr ? mainWindow_->Handle() : nullptr;
}

const std::wstring& Application::Title() {
    if (title_.empty()) {
        title_ = LoadResourceString(IDS_APP_TITLE);
    }
    return title_;
}

std::wstring LoadResourceString(UINT id) {
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW hands back a pointer into the resource itself. That
    // text need not end in a null, so the copy below goes by length.
    int length = ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) {
        return {};
    }
    return std::wstring(text, static_cast<size_t>(length));
}

int MessageBox(const std::wstring& text, UINT type) {
    if ((type & MB_ICONMASK) == 0) {
        type |= MB_ICONEXCLAMATION;
    }
    HWND owner = ::GetActiveWindow();
    if (owner == nullptr && Application::Instance() != nullptr) {
        owner = Application::Instance()->MainWindowHandle();
    }
    std::wstring caption = Application::Instance() != nullptr ? Application::Instance()->Title()
                                                              : LoadResourceString(IDS_APP_TITLE);
    return ::MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

}  // namespace fw
