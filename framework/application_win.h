#pragma once
// The application object: the one instance of the program, its main window, its title and
// the profile store under HKEY_CURRENT_USER\Software\<company>\<title>.

#include <windows.h>

#include <memory>
#include <string>

#include "app/profile_store.h"

namespace fw {

class Window;

class Application {
  public:
    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    virtual ~Application();

    static Application* Instance() { return instance_; }

    // InitInstance, then the message loop while it returned true, then ExitInstance.
    int Run();

    Window* MainWindow() const { return mainWindow_; }
    void SetMainWindow(Window* window) { mainWindow_ = window; }
    HWND MainWindowHandle() const;

    // The application title, string resource 57344; also the store's application key.
    const std::wstring& Title();

    // From this call on the profile functions use the registry under the company key.
    void SetRegistryKey(const std::wstring& company);
    ProfileStore& Profile();

  protected:
    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }

  private:
    static Application* instance_;
    Window* mainWindow_ = nullptr;
    std::wstring title_;
    std::unique_ptr<ProfileStore> profile_;
};

std::wstring LoadResourceString(UINT id);

// A warning message box owned by the active window, captioned with the application title.
int MessageBox(const std::wstring& text, UINT type = MB_OK);

}  // namespace fw
