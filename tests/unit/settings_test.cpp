#include <gtest/gtest.h>

#include "app/memory_profile_store.h"
#include "app/settings.h"

TEST(SettingsLoad, PLACEHOLDER) { SUCCEED(); }
