#pragma once
// The application object: the one instance of the program, its main window and its title.

#include <windows.h>

#include <string>

namespace fw {

class Window;

class Application {
  public:
    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    virtual ~Application();

    static Application* Instance() { return instance_; }

    // InitInstance, then the message loop while it returned true, then Exit. A start-up that
    // throws counts as one that failed.
    int Run();

    // ExitInstance the first time, its result every time. The end of a session calls it from
    // a window's handler, because the process may be ended before the message loop returns.
    int Exit();

    Window* MainWindow() const { return mainWindow_; }
    void SetMainWindow(Window* window) { mainWindow_ = window; }
    HWND MainWindowHandle() const;

    // The application title, string resource 57344.
    const std::wstring& Title();

  protected:
    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }

  private:
    static Application* instance_;
    Window* mainWindow_ = nullptr;
    bool exited_ = false;
    int exitCode_ = 0;
    std::wstring title_;
};

std::wstring LoadResourceString(UINT id);

// A warning message box owned by the active window, captioned with the application title.
int MessageBox(const std::wstring& text, UINT type = MB_OK);

}  // namespace fw
