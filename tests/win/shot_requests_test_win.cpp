// The requests on their way to the capture worker: which series the shot of a request belongs
// to, requests that collapse into one, and the end of a series, told only once nothing of it is
// left: neither the held-key thread's hold, nor a request not yet taken, nor a job.

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "capture/shot_requests_win.h"
#include "capture/shot_series_win.h"
#include "framework/unique_handle_win.h"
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

TEST_F(ShotRequestsTest, ASingleRequestWakesTheWorkerForAShotOfNoSeries) {
    requests.Request();
    // The worker's wait takes the event; Take then finds the request.
    ASSERT_TRUE(WakeIsSet());
    EXPECT_EQ(requests.Take().Series, nullptr);

    // Set without a request, as by an older caller: a single shot too.
    ::SetEvent(wake.Get());
    ASSERT_TRUE(WakeIsSet());
    EXPECT_EQ(requests.Take().Series, nullptr);
}

TEST_F(ShotRequestsTest, RequestsMadeBeforeTheWorkerTakesThemAreOneShotAndWakeItOnce) {
    std::shared_ptr<ShotSeries> series = NewSeries();
    ShotSeries* raw = series.get();
    requests.BeginSeries(std::move(series));
    requests.Request();
    ASSERT_TRUE(WakeIsSet());  // the worker wakes...
    requests.Request();        // ...and before it takes the request another one comes
    std::shared_ptr<ShotSeries> taken = requests.Take().Series;
    EXPECT_EQ(taken.get(), raw);
    EXPECT_FALSE(WakeIsSet()) << "the worker would wake again for a request it has served";
    requests.EndSeries();
    EXPECT_TRUE(Ended().empty()) << "the shot's job still holds the series";
    taken.reset();
    EXPECT_EQ(Ended(), std::vector<WPARAM>{NUMBER});
}

TEST_F(ShotRequestsTest, ASeriesEndsOnlyWhenNothingOfItIsLeft) {
    struct Case {
        const char* name;
        bool requestPending;    // a request of the series the worker has not taken when it ends
        bool singleAfterwards;  // a press of the hotkey comes before the worker takes it
        bool forClipboard;
    };
    const Case cases[] = {
        {"no request left", false, false, true},
        {"a request left for the worker", true, false, true},
        {"that request collapses into a single press", true, true, true},
        {"a series not for the clipboard", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.BeginSeries(NewSeries(c.forClipboard));
        requests.Request();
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
        if (c.singleAfterwards) {
            requests.Request();
            EXPECT_EQ(Ended(), ended) << "the press takes the request's place";
            EXPECT_EQ(requests.Take().Series, nullptr);
        } else {
            std::shared_ptr<ShotSeries> taken = requests.Take().Series;
            ASSERT_NE(taken, nullptr);
            EXPECT_EQ(taken->ForClipboard(), c.forClipboard);
            taken.reset();
            EXPECT_EQ(Ended(), ended);
        }
        EXPECT_EQ(requests.Take().Series, nullptr) << "nothing left";
    }
}
