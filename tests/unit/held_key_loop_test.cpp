#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "hotkey/held_key_loop.h"

namespace {

constexpr int32_t VK_F12_KEY = 0x7B;
constexpr int32_t CTRL_SHIFT = HOTKEY_MOD_CONTROL | HOTKEY_MOD_SHIFT;
// A loop that has not ended by then never will; the fake lets every key go to end it.
constexpr uint64_t RUNAWAY_MILLISECONDS = 600000;
constexpr size_t RUNAWAY_REQUESTS = 100000;
constexpr size_t RUNAWAY_QUERIES = 4000000;

// A keyboard and clock in simulated time: each key is down during [downFrom, downUntil).
class FakeKeyboard : public HeldKeyPlatform {
  public:
    struct Span {
        uint64_t downFrom = 0;
        uint64_t downUntil = 0;
    };

    FakeKeyboard(uint32_t startTick, uint32_t interval)
        : startTick_(startTick), interval_(interval) {}

    void Hold(int32_t key, uint64_t from, uint64_t until) { keys_[key] = Span{from, until}; }
    void HoldHotKey(uint64_t until) {
        Hold(HOTKEY_VK_CONTROL, 0, until);
        Hold(HOTKEY_VK_SHIFT, 0, until);
        Hold(VK_F12_KEY, 0, until);
    }
    // Every look at the keyboard costs this much simulated time, as a slow poll would.
    void SetPollCost(uint64_t milliseconds) { pollCost_ = milliseconds; }

    uint32_t TickCount() override { return startTick_ + static_cast<uint32_t>(now_); }

    bool IsKeyDown(int32_t key) override {
        queries_.push_back(key);
        now_ += pollCost_;
        if (now_ > RUNAWAY_MILLISECONDS || requests_.size() > RUNAWAY_REQUESTS ||
            queries_.size() > RUNAWAY_QUERIES) {
            ranAway_ = true;
            return false;
        }
        auto it = keys_.find(key);
        return it != keys_.end() && now_ >= it->second.downFrom && now_ < it->second.downUntil;
    }

    void Sleep(uint32_t milliseconds) override {
        // The loop must sleep exactly until the next shot is due, or 20 ms when that is later.
        uint64_t due = requests_.empty() ? now_ : requests_.back() + interval_;
        uint64_t expected = std::min<uint64_t>(due > now_ ? due - now_ : 0, 20);
        if (milliseconds != expected) {
            ++badSleeps_;
        }
        maxSleep_ = std::max(maxSleep_, milliseconds);
        ++sleeps_;
        now_ += milliseconds;
    }

    void RequestShot() override { requests_.push_back(now_); }

    uint64_t Now() const { return now_; }
    const std::vector<uint64_t>& Requests() const { return requests_; }
    const std::vector<int32_t>& Queries() const { return queries_; }
    int BadSleeps() const { return badSleeps_; }
    uint32_t MaxSleep() const { return maxSleep_; }
    int Sleeps() const { return sleeps_; }
    bool RanAway() const { return ranAway_; }

  private:
    uint32_t startTick_;
    uint64_t interval_;
    uint64_t now_ = 0;
    uint64_t pollCost_ = 0;
    std::map<int32_t, Span> keys_;
    std::vector<uint64_t> requests_;
    std::vector<int32_t> queries_;
    int badSleeps_ = 0;
    uint32_t maxSleep_ = 0;
    int sleeps_ = 0;
    bool ranAway_ = false;
};

HeldKeySettings CtrlShiftF12(uint32_t interval) {
    return HeldKeySettings{interval, VK_F12_KEY, CTRL_SHIFT};
}

// Shots of an exact clock: at 0, interval, 2 interval, ... while the keys are down.
size_t ShotsWhileHeld(uint64_t heldFor, uint64_t interval) {
    return static_cast<size_t>((heldFor - 1) / interval + 1);
}

}  // namespace

TEST(HeldKeyLoop, HoldingTheHotKeyRequestsAtOnceAndThenOncePerInterval) {
    struct Case {
        uint32_t startTick;
        uint32_t interval;
        uint64_t heldFor;
    };
    const Case cases[] = {
        {1000, 30, 100},
        {1000, 30, 1000},
        {1000, 45, 500},
        {1000, 1000, 2500},
        // The tick count wraps during the series: the spacing must not change.
        {0xFFFFFFFFu - 10, 30, 200},
        {0xFFFFFFFFu, 1000, 3000},
        {0xFFFFFFFFu - 999, 1000, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.startTick << " interval " << c.interval
                                        << " held " << c.heldFor);
        FakeKeyboard keyboard(c.startTick, c.interval);
        keyboard.HoldHotKey(c.heldFor);
        uint32_t counted = RunHeldKeyLoop(CtrlShiftF12(c.interval), keyboard);

        ASSERT_FALSE(keyboard.RanAway());
        const auto& shots = keyboard.Requests();
        ASSERT_EQ(shots.size(), ShotsWhileHeld(c.heldFor, c.interval));
        EXPECT_EQ(counted, shots.size());
        EXPECT_EQ(shots.front(), 0u) << "the first shot is requested at once";
        for (size_t i = 1; i < shots.size(); ++i) {
            EXPECT_EQ(shots[i] - shots[i - 1], c.interval) << "shot " << i;
        }
        EXPECT_EQ(keyboard.BadSleeps(), 0);
        EXPECT_LE(keyboard.MaxSleep(), HELD_KEY_MAX_POLL_MILLISECONDS);
        // Letting go is noticed at the next poll.
        EXPECT_GE(keyboard.Now(), c.heldFor);
        EXPECT_LE(keyboard.Now(), c.heldFor + HELD_KEY_MAX_POLL_MILLISECONDS);
    }
}

TEST(HeldKeyLoop, SleepIsCutToTheTimeLeftWhenPollingIsSlow) {
    for (uint64_t cost : {1u, 2u, 3u, 5u}) {
        SCOPED_TRACE(testing::Message() << "poll cost " << cost);
        FakeKeyboard keyboard(5000, 30);
        keyboard.SetPollCost(cost);
        keyboard.HoldHotKey(400);
        RunHeldKeyLoop(CtrlShiftF12(30), keyboard);

        ASSERT_FALSE(keyboard.RanAway());
        EXPECT_GT(keyboard.Sleeps(), 0);
        EXPECT_EQ(keyboard.BadSleeps(), 0);
        EXPECT_LE(keyboard.MaxSleep(), HELD_KEY_MAX_POLL_MILLISECONDS);
        const auto& shots = keyboard.Requests();
        ASSERT_GT(shots.size(), 2u);
        for (size_t i = 1; i < shots.size(); ++i) {
            EXPECT_GE(shots[i] - shots[i - 1], 30u) << "shot " << i;
        }
    }
}

TEST(HeldKeyLoop, SeriesEndsWhenTheKeysStopBeingExactlyTheHotKey) {
    struct Case {
        const char* name;
        int32_t key;
        bool press;  // true: the key goes down at 50 ms; false: it is let go at 50 ms
    };
    const Case cases[] = {
        {"key let go", VK_F12_KEY, false},
        {"shift let go", HOTKEY_VK_SHIFT, false},
        {"ctrl let go", HOTKEY_VK_CONTROL, false},
        {"alt pressed as well", HOTKEY_VK_MENU, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKeyboard keyboard(1000, 30);
        keyboard.HoldHotKey(100000);
        if (c.press) {
            keyboard.Hold(c.key, 50, 100000);
        } else {
            keyboard.Hold(c.key, 0, 50);
        }
        RunHeldKeyLoop(CtrlShiftF12(30), keyboard);

        ASSERT_FALSE(keyboard.RanAway());
        EXPECT_EQ(keyboard.Requests().size(), ShotsWhileHeld(50, 30));
        EXPECT_GE(keyboard.Now(), 50u);
        EXPECT_LE(keyboard.Now(), 50u + HELD_KEY_MAX_POLL_MILLISECONDS);
    }
}

TEST(HeldKeyLoop, ModifiersMustMatchExactlyFromTheFirstPoll) {
    struct Case {
        const char* name;
        int32_t modifiers;
        std::vector<int32_t> held;
        size_t shots;
    };
    const Case cases[] = {
        {"only ctrl of ctrl+shift", CTRL_SHIFT, {HOTKEY_VK_CONTROL}, 1},
        {"ctrl+shift+alt for ctrl+shift",
         CTRL_SHIFT,
         {HOTKEY_VK_CONTROL, HOTKEY_VK_SHIFT, HOTKEY_VK_MENU},
         1},
        {"alt held", HOTKEY_MOD_ALT, {HOTKEY_VK_MENU}, ShotsWhileHeld(200, 30)},
        {"no modifier", 0, {}, ShotsWhileHeld(200, 30)},
        {"shift for a plain key", 0, {HOTKEY_VK_SHIFT}, 1},
        {"all three",
         HOTKEY_MOD_ALT | CTRL_SHIFT,
         {HOTKEY_VK_CONTROL, HOTKEY_VK_SHIFT, HOTKEY_VK_MENU},
         ShotsWhileHeld(200, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKeyboard keyboard(1000, 30);
        keyboard.Hold(VK_F12_KEY, 0, 200);
        for (int32_t key : c.held) {
            keyboard.Hold(key, 0, 200);
        }
        RunHeldKeyLoop(HeldKeySettings{30, VK_F12_KEY, c.modifiers}, keyboard);
        ASSERT_FALSE(keyboard.RanAway());
        EXPECT_EQ(keyboard.Requests().size(), c.shots);
    }
}

TEST(HeldKeyLoop, ReadsShiftCtrlAltThenTheKey) {
    FakeKeyboard keyboard(1000, 30);
    keyboard.HoldHotKey(40);
    RunHeldKeyLoop(CtrlShiftF12(30), keyboard);

    const std::vector<int32_t> poll{HOTKEY_VK_SHIFT, HOTKEY_VK_CONTROL, HOTKEY_VK_MENU, VK_F12_KEY};
    const auto& queries = keyboard.Queries();
    // Every poll but the last (where the modifiers are gone) reads the four keys in order.
    ASSERT_GE(queries.size(), 2 * poll.size());
    for (size_t i = 0; i + poll.size() <= queries.size() - 3; i += poll.size()) {
        EXPECT_EQ(std::vector<int32_t>(queries.begin() + static_cast<ptrdiff_t>(i),
                                       queries.begin() + static_cast<ptrdiff_t>(i + poll.size())),
                  poll)
            << "poll at query " << i;
    }
    // The last poll sees the modifiers gone and never asks for the key.
    EXPECT_EQ(std::vector<int32_t>(queries.end() - 3, queries.end()),
              std::vector<int32_t>(poll.begin(), poll.begin() + 3));
}
