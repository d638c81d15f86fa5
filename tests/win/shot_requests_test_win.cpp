// The requests on their way to the capture worker: the range each shot takes and the series it
// belongs to, requests of one range that collapse into one while those of different ranges wait
// side by side, and the end of a series, told only once nothing of it is left: neither the
// held-key thread's hold, nor a request not yet taken, nor a job.

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

#include "capture/shot_requests_win.h"
#include "capture/shot_series_win.h"
#include "framework/unique_handle_win.h"
#include "settings/settings.h"
#include "tray/messages.h"

namespace {

constexpr uint32_t NUMBER = 17;

class ShotRequestsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(wake);
    }
    void TearDown() override { ::DestroyWindow(window); }

    std::shared_ptr<ShotSeries> NewSeries(bool forClipboard = true) {
        return std::make_shared<ShotSeries>(window, NUMBER, forClipboard, false);
    }

    // The numbers of the series whose end was posted since the last look.
    std::vector<WPARAM> Ended() {
        std::vector<WPARAM> numbers;
        MSG message{};
        while (::PeekMessageW(&message, window, WM_SERIES_ENDED, WM_SERIES_ENDED, PM_REMOVE)) {
            numbers.push_back(message.wParam);
        }
        return numbers;
    }

    bool WakeIsSet() { return ::WaitForSingleObject(wake.Get(), 0) == WAIT_OBJECT_0; }

    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    nullptr, nullptr);
    fw::UniqueKernelHandle wake{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    ShotRequests requests{wake};
};

}  // namespace

TEST_F(ShotRequestsTest, ASingleRequestWakesTheWorkerForAShotOfItsRangeAndNoSeries) {
    requests.Request(RANGE_ACTIVE_WINDOW);
    // The worker's wait takes the event; Take then finds the request.
    ASSERT_TRUE(WakeIsSet());
    ShotRequest taken = requests.Take();
    EXPECT_EQ(taken.Range, std::optional<int32_t>(RANGE_ACTIVE_WINDOW));
    EXPECT_EQ(taken.Series, nullptr);
    EXPECT_FALSE(WakeIsSet());

    // Set without a request, as by an older caller: a single shot of the menu's range.
    ::SetEvent(wake.Get());
    ASSERT_TRUE(WakeIsSet());
    taken = requests.Take();
    EXPECT_EQ(taken.Range, std::nullopt);
    EXPECT_EQ(taken.Series, nullptr);
}

TEST_F(ShotRequestsTest, RequestsMadeBeforeTheWorkerTakesThemAreOneShotAndWakeItOnce) {
    std::shared_ptr<ShotSeries> series = NewSeries();
    ShotSeries* raw = series.get();
    requests.BeginSeries(std::move(series), RANGE_PRESET);
    requests.RequestForSeries();
    ASSERT_TRUE(WakeIsSet());     // the worker wakes...
    requests.RequestForSeries();  // ...and before it takes the request another one comes
    ShotRequest taken = requests.Take();
    EXPECT_EQ(taken.Series.get(), raw);
    EXPECT_EQ(taken.Range, std::optional<int32_t>(RANGE_PRESET)) << "the series' range";
    EXPECT_FALSE(WakeIsSet()) << "the worker would wake again for a request it has served";
    EXPECT_EQ(requests.Take().Range, std::nullopt) << "and it would find a second shot";
    requests.EndSeries();
    EXPECT_TRUE(Ended().empty()) << "the shot's job still holds the series";
    taken.Series.reset();
    EXPECT_EQ(Ended(), std::vector<WPARAM>{NUMBER});

    requests.RequestForSeries();
    EXPECT_FALSE(WakeIsSet()) << "a request of a series that has ended";
}

TEST_F(ShotRequestsTest, RequestsOfDifferentRangesEachGetAShotInTheOrderTheyCame) {
    struct Case {
        const char* name;
        std::vector<int32_t> requested;
        std::vector<int32_t> taken;
    };
    const Case cases[] = {
        {"one range twice", {RANGE_DESKTOP, RANGE_DESKTOP}, {RANGE_DESKTOP}},
        {"two ranges", {RANGE_PRESET, RANGE_DESKTOP}, {RANGE_PRESET, RANGE_DESKTOP}},
        {"a range again keeps its place",
         {RANGE_CURSOR_MONITOR, RANGE_ACTIVE_WINDOW, RANGE_CURSOR_MONITOR},
         {RANGE_CURSOR_MONITOR, RANGE_ACTIVE_WINDOW}},
        {"every range", {0, 1, 2, 3, 4, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4}},
        {"a value that is no range", {9, RANGE_DESKTOP, 9}, {9, RANGE_DESKTOP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t range : c.requested) {
            requests.Request(range);
        }
        std::vector<int32_t> taken;
        // The worker takes one request each time it wakes, and wakes while any is left.
        while (WakeIsSet()) {
            ShotRequest request = requests.Take();
            ASSERT_TRUE(request.Range.has_value());
            taken.push_back(*request.Range);
            ASSERT_LE(taken.size(), c.requested.size()) << "the worker wakes for ever";
        }
        EXPECT_EQ(taken, c.taken);
    }
}

TEST_F(ShotRequestsTest, ASeriesEndsOnlyWhenNothingOfItIsLeft) {
    struct Case {
        const char* name;
        bool requestPending;    // a request of the series the worker has not taken when it ends
        bool singleAfterwards;  // a press of the hotkey comes before the worker takes it
        int32_t singleRange;    // the range of that press
        bool forClipboard;
    };
    const Case cases[] = {
        {"no request left", false, false, RANGE_DESKTOP, true},
        {"a request left for the worker", true, false, RANGE_DESKTOP, true},
        {"that request collapses into a single press", true, true, RANGE_DESKTOP, true},
        {"a press of another range waits beside it", true, true, RANGE_PRESET, true},
        {"a series not for the clipboard", true, false, RANGE_DESKTOP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.BeginSeries(NewSeries(c.forClipboard), RANGE_DESKTOP);
        requests.RequestForSeries();
        if (!c.requestPending) {
            ASSERT_NE(requests.Take().Series, nullptr);  // taken and its job done
        }
        requests.EndSeries();
        const std::vector<WPARAM> ended =
            c.forClipboard ? std::vector<WPARAM>{NUMBER} : std::vector<WPARAM>{};
        if (!c.requestPending) {
            EXPECT_EQ(Ended(), ended);
            continue;
        }
        EXPECT_TRUE(Ended().empty()) << "the request keeps the series";
        if (c.singleAfterwards && c.singleRange == RANGE_DESKTOP) {
            requests.Request(c.singleRange);
            EXPECT_EQ(Ended(), ended) << "the press takes the request's place";
            EXPECT_EQ(requests.Take().Series, nullptr);
        } else {
            if (c.singleAfterwards) {
                requests.Request(c.singleRange);
                EXPECT_TRUE(Ended().empty()) << "the series' request is still there";
            }
            ShotRequest taken = requests.Take();
            ASSERT_NE(taken.Series, nullptr);
            EXPECT_EQ(taken.Series->ForClipboard(), c.forClipboard);
            taken.Series.reset();
            EXPECT_EQ(Ended(), ended);
            if (c.singleAfterwards) {
                ShotRequest press = requests.Take();
                EXPECT_EQ(press.Range, std::optional<int32_t>(c.singleRange));
                EXPECT_EQ(press.Series, nullptr);
            }
        }
        EXPECT_EQ(requests.Take().Range, std::nullopt) << "nothing left";
    }
}

TEST_F(ShotRequestsTest, APressGoesWithTheRequestMadeAfterIt) {
    // A press of one range's key while a request of another waits.
    requests.Request(RANGE_DESKTOP);
    requests.Press(1234);
    requests.Request(RANGE_PRESET);
    ShotRequest first = requests.Take();
    EXPECT_EQ(first.Range, std::optional<int32_t>(RANGE_DESKTOP));
    EXPECT_FALSE(first.Pressed) << "the press went with a request made before it";
    ShotRequest second = requests.Take();
    EXPECT_EQ(second.Range, std::optional<int32_t>(RANGE_PRESET));
    EXPECT_TRUE(second.Pressed);
    EXPECT_EQ(second.CopyNotBefore, 1234u);

    // Two presses of one range before the worker takes them: one shot, held for the later time.
    requests.Press(50);
    requests.Request(RANGE_ACTIVE_WINDOW);
    requests.Press(40);
    requests.Request(RANGE_ACTIVE_WINDOW);
    ShotRequest both = requests.Take();
    EXPECT_TRUE(both.Pressed);
    EXPECT_EQ(both.CopyNotBefore, 50u);

    // A series' first request is its press's; the ones after it are not.
    requests.Press(70);
    requests.BeginSeries(NewSeries(false), RANGE_CURSOR_MONITOR);
    requests.RequestForSeries();
    EXPECT_TRUE(requests.Take().Pressed);
    requests.RequestForSeries();
    EXPECT_FALSE(requests.Take().Pressed);
    requests.EndSeries();
    EXPECT_FALSE(requests.Take().Pressed) << "nothing left";
}
