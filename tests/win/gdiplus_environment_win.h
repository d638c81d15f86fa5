#pragma once
// GDI+ started once for the whole run of the Windows tests, for the tests that decode the
// program's files with it or hand the program a bitmap of it, as the program starts it once
// before its frame exists.

#include <gtest/gtest.h>

#include <optional>

#include "tests/win/gdiplus_session_win.h"

namespace test_gdiplus {

class GdiplusEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        gdiplus_.emplace();
        ASSERT_TRUE(gdiplus_->Started());
    }
    void TearDown() override { gdiplus_.reset(); }

  private:
    std::optional<GdiplusSession> gdiplus_;
};

// One registration for every file that includes this.
inline const auto* const gdiplusEnvironment =
    ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

}  // namespace test_gdiplus
