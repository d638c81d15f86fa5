#pragma once
// The application object of the Windows-side tests: the program's own CMireloApp, so that the
// code under test finds its settings, lock and store where the program keeps them.

#include <gtest/gtest.h>

#include "app/mirelo_app_win.h"
#include "settings/settings.h"

CMireloApp& App();

// A fixture whose test may change the application's settings: they are put back as they were
// when the test ends, for the tests that a process runs after it. Whatever a test started that
// reads them has stopped by then.
class AppSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { saved_ = App(); }
    void TearDown() override { static_cast<Settings&>(App()) = saved_; }

  private:
    Settings saved_;
};
