/*
 * Plays requests for balloons, shell reports, clicks and take-downs into a NoticeLedger and checks
 * its answers: the action a click carries out, whether a balloon may be on the screen, and whether
 * a failure notice still counts as shown. Times are passed in as plain numbers, so the tests wait
 * for nothing. The shell's reports name no balloon, so the ledger has to work out from the order
 * of events which one is meant.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tray/notice_ledger.h"

namespace {

constexpr wchar_t A[] = L"C:\\users\\user\\Mirelo画像\\mlo-1-00000000.png";
constexpr wchar_t B[] = L"C:\\users\\user\\Mirelo画像\\mlo-1-00000001.png";

// SHOW_A and SHOW_B differ only in the file, so a click answered with the wrong balloon's action
// is noticed.
const NoticeAction SHOW_A{NoticeClick::ShowFileInFolder, A};
const NoticeAction SHOW_B{NoticeClick::ShowFileInFolder, B};
const NoticeAction SETTINGS{NoticeClick::OpenSettings, L""};
const NoticeAction NOTHING{};

// One thing that happens: the program asks for a balloon, the shell reports on one, the
// program takes its balloon down; and what a click at that moment would do (when given).
struct Event {
    enum Kind { Ask, AskFailure, Show, End, Click, TakeDown } kind;
    // Milliseconds, counted anew in each case. Ends and clicks reach the ledger without a time;
    // for them it serves only the onScreen check.
    uint64_t at = 0;
    NoticeAction action = {};                     // Ask: the balloon's; Click: the one expected
    std::optional<bool> onScreen = std::nullopt;  // whether one may be on the screen afterwards
};

struct Case {
    const char* what;
    std::vector<Event> events;
};

}  // namespace

TEST(NoticeLedger, TheShellsReportsAreFollowedInTheOrderTheyCome) {
    using E = Event;
    // With no show reported, a click goes to the newest balloon; otherwise it goes to one reported
    // shown. In the queued case the click at 600 therefore gives SETTINGS though SHOW_B is newer,
    // and SHOW_B has its turn after the show at 700.
    const Case cases[] = {
        {"nothing asked: a click does nothing, nothing is on the screen",
         {{E::Click, 0, NOTHING, false}}},
        {"a shell that reports nothing: the click goes to the newest balloon, once",
         {{E::Ask, 0, SHOW_A, true},
          {E::Ask, 100, SHOW_B, true},
          {E::Click, 200, SHOW_B},
          {E::Click, 300, SHOW_A}}},
        {"an older balloon's end after a newer one's show leaves the newer one's action",
         {{E::Ask, 0, SHOW_A},
          {E::Show, 10},
          {E::Ask, 500, SHOW_B},
          {E::Show, 510},
          {E::End, 4000, NOTHING, true},
          {E::Click, 4100, SHOW_B, false}}},
        {"a queued balloon not yet shown: the click is on the one shown",
         {{E::Ask, 0, SETTINGS},
          {E::Show, 10},
          {E::Ask, 500, SHOW_B},
          {E::Click, 600, SETTINGS, true},
          {E::Show, 700},
          {E::Click, 800, SHOW_B, false}}},
        {"timed out and hidden alike end the balloon, and a click finds none",
         {{E::Ask, 0, SHOW_A},
          {E::Show, 10},
          {E::End, 5000, NOTHING, false},
          {E::Click, 5100, NOTHING}}},
        {"a shell that reports ends but no shows: the oldest went",
         {{E::Ask, 0, SHOW_A}, {E::Ask, 10, SHOW_B}, {E::End, 20}, {E::Click, 30, SHOW_B}}},
        {"a balloon taken down is gone, and an end that follows concerns none asked since",
         {{E::Ask, 0, SHOW_A},
          {E::Show, 10},
          {E::TakeDown, 20, NOTHING, false},
          {E::End, 25, NOTHING, false},
          {E::Ask, 400, SHOW_B, true},
          {E::Click, 500, SHOW_B}}},
        {"unreported, a balloon may be up until its longest life has passed",
         {{E::Ask, 0, SHOW_A},
          {E::Click, UNREPORTED_NOTICE_LIFE_MILLISECONDS - 1, SHOW_A},
          {E::Ask, 100000, SHOW_B, true},
          {E::Click, 100000 + UNREPORTED_NOTICE_LIFE_MILLISECONDS - 1, SHOW_B, false},
          {E::Ask, 200000, SHOW_A, true},
          {E::TakeDown, 200000 + UNREPORTED_NOTICE_LIFE_MILLISECONDS - 1, NOTHING, false},
          {E::Ask, 300000, SHOW_A},
          {E::Ask, 300000 + UNREPORTED_NOTICE_LIFE_MILLISECONDS, SHOW_B, true}}},
        {"reported shown, it is up until its end, however late",
         {{E::Ask, 0, SHOW_A},
          {E::Show, 2 * UNREPORTED_NOTICE_LIFE_MILLISECONDS, NOTHING, true},
          {E::Click, 4 * UNREPORTED_NOTICE_LIFE_MILLISECONDS, SHOW_A, false}}},
        {"reported shown without an end, it counts as gone after the shell's longest",
         {{E::Ask, 0, SHOW_A},
          {E::Show, 10},
          {E::Click, 10 + SHOWN_NOTICE_LIFE_MILLISECONDS - 1, SHOW_A},
          {E::Ask, 100000, SHOW_B},
          {E::Show, 100010},
          {E::TakeDown, 100010 + SHOWN_NOTICE_LIFE_MILLISECONDS, NOTHING, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty ledger, since balloons left from the one before would take its
        // reports.
        NoticeLedger ledger;
        int index = 0;
        for (const Event& event : c.events) {
            SCOPED_TRACE(testing::Message() << "event " << index++);
            switch (event.kind) {
                case Event::Ask:
                case Event::AskFailure:
                    ledger.Asked(event.action, event.kind == Event::AskFailure, event.at);
                    break;
                case Event::Show:
                    ledger.ShellShowed(event.at);
                    break;
                case Event::End:
                    ledger.ShellEnded();
                    break;
                case Event::Click:
                    // Clicked also removes the balloon it answers for, so it is called once for
                    // each click; a second call would find the next balloon or none.
                    EXPECT_EQ(ledger.Clicked(), event.action);
                    break;
                case Event::TakeDown:
                    // Taken down only when one may be up, as the frame does.
                    if (ledger.MaybeOnScreen(event.at)) {
                        ledger.TakenDown();
                    }
                    break;
            }
            // Asked after the event has been applied: for a click it tells whether another balloon
            // may be up once the clicked one is gone.
            if (event.onScreen) {
                EXPECT_EQ(ledger.MaybeOnScreen(event.at), *event.onScreen);
            }
        }
    }
}

TEST(NoticeLedger, AFailureNoticeIsShownUntilItEndsOrItsTimeHasPassed) {
    constexpr uint64_t KEPT = 10000;
    NoticeLedger ledger;
    EXPECT_FALSE(ledger.FailureShown(0, KEPT));
    ledger.Asked(SETTINGS, true, 100);
    ledger.Asked(SHOW_A, false, 200);
    // The time counts from the request at 100: at 10099 the failure is still shown, at 10100 it is
    // not. The events below go back to 300, so asking about a later time must leave the entry in
    // the ledger.
    EXPECT_TRUE(ledger.FailureShown(100 + KEPT - 1, KEPT));
    EXPECT_FALSE(ledger.FailureShown(100 + KEPT, KEPT));
    // The failure, shown first, is the first to end.
    ledger.ShellShowed(300);
    // This show goes to SHOW_A, as the one before went to the failure. The end then takes the
    // failure, long before its time at 10100.
    ledger.ShellShowed(400);
    ledger.ShellEnded();
    EXPECT_FALSE(ledger.FailureShown(500, KEPT));
    EXPECT_TRUE(ledger.MaybeOnScreen(500)) << "the saved notice is still up";

    ledger.Asked(SETTINGS, true, 600);
    // The new failure would have counted until 10600, so the answer at 700 comes from the
    // take-down alone.
    ledger.TakenDown();
    EXPECT_FALSE(ledger.FailureShown(700, KEPT)) << "taken down for a capture";
}

TEST(NoticeLedger, OnlyTheNewestFewAreFollowed) {
    NoticeLedger ledger;
    ledger.Asked(SETTINGS, true, 0);
    // The failure and these requests fill the ledger exactly, so the failure is still followed;
    // the one request after the loop pushes it out.
    for (size_t i = 1; i < NOTICE_LEDGER_SIZE; ++i) {
        ledger.Asked(SHOW_A, false, i);
    }
    EXPECT_TRUE(ledger.FailureShown(100, 1000));
    ledger.Asked(SHOW_B, false, 50);
    EXPECT_FALSE(ledger.FailureShown(100, 1000)) << "the oldest went";
    // No show was reported, so the click goes to the newest balloon.
    EXPECT_EQ(ledger.Clicked(), SHOW_B);
}
