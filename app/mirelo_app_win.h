#pragma once
// The application object: the settings record, the single-instance start event and the
// start-up and shutdown of the platform services.

#include <windows.h>

#include <memory>
#include <string>

#include "framework/application_win.h"
#include "framework/sync_win.h"
#include "settings/profile_store.h"
#include "settings/settings.h"
#include "settings/settings_host_win.h"

class CMireloApp : public fw::Application, public Settings, public SettingsHost {
  public:
    CMireloApp();

    // From this call on the profile functions use the registry under
    // HKEY_CURRENT_USER\Software\<company>\<application title>.
    void SetRegistryKey(const std::wstring& company);
    ProfileStore& Profile();

    // What the main frame is handed.
    Settings& Values() override { return *this; }
    fw::Mutex& Lock() override { return SettingsLock; }
    ProfileStore& Store() override { return Profile(); }

    // Guards the settings that worker threads copy; the UI thread holds it while changing them.
    fw::Mutex SettingsLock;
    HANDLE StartEvent = nullptr;

  protected:
    bool InitInstance() override;
    int ExitInstance() override;

  private:
    std::unique_ptr<ProfileStore> ProfileStoreOwner;
    bool OleStarted = false;
    bool GdiplusStarted = false;
    ULONG_PTR GdiplusToken = 0;
};

inline constexpr wchar_t START_EVENT_NAME[] = L"TARNWICK_Mirelo_EVENT_START";
inline constexpr wchar_t APP_USER_MODEL_ID[] = L"Mirelo.AppID.NoVersion";
inline constexpr wchar_t COMPANY_KEY[] = L"Tarnwick";
