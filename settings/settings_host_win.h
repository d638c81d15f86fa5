#pragma once
// What the frame and its handlers use of the application: the settings record, the lock that
// guards the values worker threads copy, and the store the values are written to. The
// application hands it to the frame it makes, so that the frame never reaches back for it.

#include "framework/sync_win.h"
#include "settings/profile_store.h"
#include "settings/settings.h"

class SettingsHost {
  public:
    virtual Settings& Values() = 0;
    // Held by the UI thread while it changes the values that worker threads copy.
    virtual fw::Mutex& Lock() = 0;
    virtual ProfileStore& Store() = 0;

  protected:
    ~SettingsHost() = default;
};
