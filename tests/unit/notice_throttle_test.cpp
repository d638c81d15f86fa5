#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tray/messages.h"
#include "tray/notice_throttle.h"

namespace {

struct Arrival {
    int32_t code;
    uint64_t at;  // milliseconds of the fake clock
    bool shown;
};

constexpr uint64_t SPAN = FAILURE_QUIET_MILLISECONDS;
constexpr uint64_t REMIND = FAILURE_REMIND_MILLISECONDS;

// A failure every `every` milliseconds from `from` on, `count` of them, none shown.
std::vector<Arrival> QuietFailures(uint64_t from, uint64_t every, int count) {
    std::vector<Arrival> arrivals;
    for (int i = 0; i < count; ++i) {
        arrivals.push_back({NOTICE_SAVE_FAILED, from + every * static_cast<uint64_t>(i), false});
    }
    return arrivals;
}

std::vector<Arrival> Joined(std::vector<std::vector<Arrival>> parts) {
    std::vector<Arrival> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace

TEST(NoticeThrottle, SaveFailuresShowOnceUntilTheyStopForTheQuietSpanOrTheNoticeIsOld) {
    struct Case {
        const char* name;
        std::vector<Arrival> arrivals;
    };
    const Case cases[] = {
        {"a burst shows its first",
         {{NOTICE_SAVE_FAILED, 0, true},
          {NOTICE_SAVE_FAILED, 33, false},
          {NOTICE_SAVE_FAILED, 66, false}}},
        // The clock of a program that has just started is small: the first failure still shows.
        {"the first failure soon after start",
         {{NOTICE_SAVE_FAILED, 100, true}, {NOTICE_SAVE_FAILED, 200, false}}},
        // A held hotkey into a full disk: a minute of failures every 33 ms, one notice.
        {"failures that keep coming",
         Joined({{{NOTICE_SAVE_FAILED, 7000, true}}, QuietFailures(7033, 33, 1800)})},
        // Each failure comes just inside the span after the one before it.
        {"failures just inside the span",
         Joined({{{NOTICE_SAVE_FAILED, 0, true}}, QuietFailures(SPAN - 1, SPAN - 1, 5)})},
        {"again after a quiet span",
         {{NOTICE_SAVE_FAILED, 1000, true},
          {NOTICE_SAVE_FAILED, 1450, false},
          {NOTICE_SAVE_FAILED, 1450 + SPAN, true},
          {NOTICE_SAVE_FAILED, 1450 + SPAN + 1, false},
          {NOTICE_SAVE_FAILED, 1450 + 3 * SPAN, true}}},
        // A press every 3 s into a folder that cannot be written: never quiet for the span, yet
        // reminded once a minute.
        {"a press every few seconds", Joined({{{NOTICE_SAVE_FAILED, 0, true}},
                                              QuietFailures(3000, 3000, 19),
                                              {{NOTICE_SAVE_FAILED, 60000, true}},
                                              QuietFailures(63000, 3000, 19),
                                              {{NOTICE_SAVE_FAILED, 120000, true}}})},
        {"the reminder at its edge", Joined({{{NOTICE_SAVE_FAILED, 0, true}},
                                             QuietFailures(SPAN - 1, SPAN - 1, 12),
                                             {{NOTICE_SAVE_FAILED, REMIND - 1, false},
                                              {NOTICE_SAVE_FAILED, REMIND, true},
                                              {NOTICE_SAVE_FAILED, REMIND + 1, false}}})},
        // A notice shown after a quiet span starts the reminder's count again.
        {"the reminder counts from the last notice shown",
         Joined({{{NOTICE_SAVE_FAILED, 0, true},
                  {NOTICE_SAVE_FAILED, 1000, false},
                  {NOTICE_SAVE_FAILED, 1000 + SPAN, true}},
                 QuietFailures(4000 + SPAN, 3000, 19),
                 {{NOTICE_SAVE_FAILED, 1000 + SPAN + REMIND, true}}})},
        // A series held for two minutes: the first notice and one reminder, nothing between.
        {"a held series past the reminder", Joined({{{NOTICE_SAVE_FAILED, 0, true}},
                                                    QuietFailures(33, 33, 1818),
                                                    {{NOTICE_SAVE_FAILED, 33 * 1819, true}},
                                                    QuietFailures(33 * 1820, 33, 1800)})},
        // Other notices are never held back and do not count as failures.
        {"other notices",
         {{NOTICE_IN_TRAY, 0, true},
          {NOTICE_IN_TRAY, 1, true},
          {NOTICE_SAVE_FAILED, 2, true},
          {NOTICE_ACTIVATE_WINDOW, 3, true},
          {NOTICE_ACTIVATE_WINDOW, 4, true},
          {NOTICE_SET_RANGE, 5, true},
          {NOTICE_SAVE_FAILED, 6, false},
          {NOTICE_SET_RANGE, 6 + SPAN, true},
          {NOTICE_SAVE_FAILED, 6 + SPAN, true}}},
    };
    for (const Case& c : cases) {
        NoticeThrottle throttle;
        for (size_t i = 0; i < c.arrivals.size(); ++i) {
            const Arrival& a = c.arrivals[i];
            EXPECT_EQ(throttle.ShouldShow(a.code, a.at), a.shown)
                << c.name << ": notice " << i << " (code " << a.code << " at " << a.at << " ms)";
        }
    }
}

TEST(NoticeThrottle, ClipboardFailuresAreHeldBackLikeSaveFailuresButApart) {
    struct Case {
        const char* name;
        std::vector<Arrival> arrivals;
    };
    const Case cases[] = {
        // Shot after shot while another program keeps the clipboard open.
        {"a clipboard held for good",
         {{NOTICE_CLIPBOARD_FAILED, 500, true},
          {NOTICE_CLIPBOARD_FAILED, 1500, false},
          {NOTICE_CLIPBOARD_FAILED, 2500, false},
          {NOTICE_CLIPBOARD_FAILED, 2500 + SPAN, true}}},
        // Each kind of failure shows once, whatever the other did just before.
        {"the two failures side by side",
         {{NOTICE_SAVE_FAILED, 0, true},
          {NOTICE_CLIPBOARD_FAILED, 10, true},
          {NOTICE_SAVE_FAILED, 20, false},
          {NOTICE_CLIPBOARD_FAILED, 30, false},
          {NOTICE_SAVE_FAILED, 20 + SPAN, true},
          {NOTICE_CLIPBOARD_FAILED, 30 + SPAN - 1, false},
          {NOTICE_CLIPBOARD_FAILED, 30 + 3 * SPAN, true}}},
        {"other notices in between",
         {{NOTICE_CLIPBOARD_FAILED, 0, true},
          {NOTICE_IN_TRAY, 1, true},
          {NOTICE_CLIPBOARD_FAILED, 2, false},
          {NOTICE_SET_RANGE, 3, true}}},
    };
    for (const Case& c : cases) {
        NoticeThrottle throttle;
        for (size_t i = 0; i < c.arrivals.size(); ++i) {
            const Arrival& a = c.arrivals[i];
            EXPECT_EQ(throttle.ShouldShow(a.code, a.at), a.shown)
                << c.name << ": notice " << i << " (code " << a.code << " at " << a.at << " ms)";
        }
    }
}
