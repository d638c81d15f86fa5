#pragma once
// Window base: one window procedure for every window class of the program. The object is
// attached at WM_NCCREATE and each class's HandleMessage is its message table.

#include <windows.h>

namespace fw {

class Window {
  public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window() = default;

    HWND Handle() const { return handle_; }

    // Registers a class whose procedure dispatches to Window objects. Returns false on failure
    // unless the class already exists.
    static bool RegisterWindowClass(const wchar_t* className, UINT classStyle, HCURSOR cursor,
                                    HBRUSH background, HICON icon);

    bool CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x,
                  int y, int width, int height, HWND parent, HMENU menuOrId);

  protected:
    // The class's message table; what it does not handle goes to Default.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

    // Called after WM_NCDESTROY, when the window handle is gone. Self-owning windows delete
    // themselves here.
    virtual void OnFinalMessage() {}

  private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);

    HWND handle_ = nullptr;
};

// Frame window behaviour: when the application's main window is destroyed the message loop
// ends; the frame object is deleted after its last message.
class FrameWindow : public Window {
  protected:
    void OnFinalMessage() override;
};

// Unpacking of message parameters, done here once.
inline POINT PointFromLParam(LPARAM lParam) {
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

}  // namespace fw
