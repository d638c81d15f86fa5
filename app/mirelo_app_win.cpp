#include "app/mirelo_app_win.h"

#include <commctrl.h>
#include <objbase.h>
#include <ole2.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <optional>

#include "framework/com_ptr_win.h"
#include "framework/gdiplus_win.h"
#include "resources/resource.h"
#include "settings/registry_profile_store_win.h"
#include "tray/main_frame_win.h"

namespace {

std::optional<std::wstring> ProfileFolder() {
    fw::CoTaskMemString path;
    if (FAILED(::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, path.Put()))) {
        return std::nullopt;
    }
    return path.Get() != nullptr ? std::wstring(path.Get()) : std::wstring();
}

}  // namespace

CMireloApp::CMireloApp() {
    // Restart Manager: restart only, no data recovery.
    ::RegisterApplicationRestart(L"", 0);
    ::SetCurrentProcessExplicitAppUserModelID(APP_USER_MODEL_ID);
}

void CMireloApp::SetRegistryKey(const std::wstring& company) {
    ProfileStoreOwner = std::make_unique<RegistryProfileStore>(company, Title());
}

ProfileStore& CMireloApp::Profile() {
    if (!ProfileStoreOwner) {
        SetRegistryKey(L"");
    }
    return *ProfileStoreOwner;
}

bool CMireloApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    StartEvent = ::CreateEventW(nullptr, FALSE, FALSE, START_EVENT_NAME);
    if (StartEvent != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::SetEvent(StartEvent);
        return false;
    }

    if (FAILED(::OleInitialize(nullptr))) {
        fw::MessageBox(fw::LoadResourceString(IDS_OLE_INIT_FAILED));
        return false;
    }
    OleStarted = true;

    Gdiplus::GdiplusStartupInput input;  // version 1, no callback, background thread, codecs
    GdiplusStarted = Gdiplus::GdiplusStartup(&GdiplusToken, &input, nullptr) == Gdiplus::Ok;

    SetRegistryKey(COMPANY_KEY);
    LoadSettings(*this, Profile(), ProfileFolder());

    auto* frame = new CMainFrame(*this, StartEvent);
    SetMainWindow(frame);
    if (!frame->LoadFrame()) {
        // A frame that never got a window receives no final message to delete it; one whose
        // creation handler failed has already deleted itself. Either way there is nothing for
        // a message loop to serve.
        if (MainWindow() == frame) {
            SetMainWindow(nullptr);
            delete frame;
        }
        return false;
    }
    return true;
}

int CMireloApp::ExitInstance() {
    // Services that were never started (a second instance, a failed OLE start) are not shut
    // down.
    if (GdiplusStarted) {
        Gdiplus::GdiplusShutdown(GdiplusToken);
        GdiplusStarted = false;
    }
    if (OleStarted) {
        ::OleUninitialize();
        OleStarted = false;
    }
    int result = fw::Application::ExitInstance();
    if (DeleteSettingsAtExit != 0) {
        Profile().Unregister();
    }
    if (StartEvent != nullptr) {
        ::CloseHandle(StartEvent);
        StartEvent = nullptr;
    }
    return result;
}
