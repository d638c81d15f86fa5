/*
 * Plays scripted runs of saves, series ends, failures and vanished balloons against the rule for
 * saved notices, and compares what comes back after each step. Each case in the table starts with
 * a fresh SavedNotices and NoticeLedger, which share no state: the loop asks the ledger whether a
 * failure still shows, passes the answer to the rule, and records any notice given back in the
 * ledger. Time is a plain number in each step, so nothing waits on a clock. Two shorter tests
 * check where a click on a notice leads and how a file name is cut from its path.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tray/messages.h"
#include "tray/saved_notice.h"

namespace {

// One thing that happens to the frame, and the saved notice it must give (or none).
struct Step {
    enum Kind { Saved, SeriesEnded, Failure, BalloonGone } kind;
    uint64_t at;          // milliseconds
    uint64_t order = 0;   // Saved: the shot's place in the order of capture
    uint32_t series = 0;  // Saved, SeriesEnded
    const wchar_t* path = L"";
    // A step that leaves this out expects silence, so an unexpected notice fails the case.
    std::optional<SavedNoticeText> expected = std::nullopt;
};

// Also the expected text for a series that saved just one shot, as with series 5 below, where
// Series must be false.
SavedNoticeText Single(const wchar_t* name, const wchar_t* path) {
    return SavedNoticeText{1, false, name, path};
}

SavedNoticeText OfSeries(int32_t count, const wchar_t* name, const wchar_t* path) {
    return SavedNoticeText{count, true, name, path};
}

// The steps keep bare pointers to these paths, so the arrays must outlive the table. Each name
// below must match the end of its path.
constexpr wchar_t A[] = L"C:\\users\\user\\Mirelo画像\\mlo-1-00000000.png";
constexpr wchar_t B[] = L"C:\\users\\user\\Mirelo画像\\mlo-1-00000001.png";
constexpr wchar_t C[] = L"C:\\users\\user\\Mirelo画像\\mlo-1-00000002.jpg";
constexpr wchar_t A_NAME[] = L"mlo-1-00000000.png";
constexpr wchar_t B_NAME[] = L"mlo-1-00000001.png";
constexpr wchar_t C_NAME[] = L"mlo-1-00000002.jpg";

struct Case {
    const char* what;
    std::vector<Step> steps;
};

}  // namespace

TEST(SavedNotice, SingleShotsSeriesAndFailuresGiveTheNoticesTheRuleSays) {
    using S = Step;
    // Steps are filled by position, so SeriesEnded passes 0 and an empty path just to reach the
    // expected notice. In series 7 the shots arrive in capture order 1, 3, 2: the notice names C,
    // which has order 3, although B arrived last, and counts 3.
    const Case cases[] = {
        {"a single shot names its file at once",
         {{S::Saved, 0, 1, NO_SERIES, A, Single(A_NAME, A)}}},
        {"a region shot is a single shot too; the newer replaces the older",
         {{S::Saved, 0, 1, NO_SERIES, A, Single(A_NAME, A)},
          {S::Saved, 500, 2, NO_SERIES, B, Single(B_NAME, B)}}},
        {"an older shot that ends after a newer one does not replace its notice",
         {{S::Saved, 0, 2, NO_SERIES, B, Single(B_NAME, B)},
          {S::Saved, 10, 1, NO_SERIES, A, std::nullopt}}},
        {"a series is quiet until it ends, then counts its saved shots and names the newest",
         {{S::Saved, 0, 1, 7, A},
          {S::Saved, 30, 3, 7, C},  // encoders finish in any order
          {S::Saved, 40, 2, 7, B},
          {S::SeriesEnded, 100, 0, 7, L"", OfSeries(3, C_NAME, C)}}},
        {"a series with saved and failed shots counts only the saved ones",
         {{S::Saved, 0, 1, 3, A},
          {S::Failure, 20},
          {S::BalloonGone, 9000},
          {S::Saved, 9100, 3, 3, C},
          {S::SeriesEnded, 9200, 0, 3, L"", OfSeries(2, C_NAME, C)}}},
        {"a series none of whose shots was saved has no notice",
         {{S::Failure, 0}, {S::SeriesEnded, 50, 0, 4, L"", std::nullopt}}},
        {"a series that saved one shot is told as a single shot, and ends once",
         {{S::Saved, 0, 1, 5, A},
          {S::SeriesEnded, 10, 0, 5, L"", Single(A_NAME, A)},
          {S::SeriesEnded, 20, 0, 5, L"", std::nullopt}}},
        {"two series are counted apart",
         {{S::Saved, 0, 1, 1, A},
          {S::Saved, 10, 2, 2, B},
          {S::SeriesEnded, 20, 0, 1, L"", Single(A_NAME, A)},
          {S::SeriesEnded, 30, 0, 2, L"", Single(B_NAME, B)}}},
        {"while a failure notice shows, a saved notice does not replace it",
         {{S::Saved, 0, 1, NO_SERIES, A, Single(A_NAME, A)},
          {S::Failure, 100},
          {S::Saved, 200, 2, NO_SERIES, B, std::nullopt},
          {S::Saved, 100 + FAILURE_NOTICE_KEPT_MILLISECONDS - 1, 3, NO_SERIES, C, std::nullopt}}},
        {"nor a series' notice",
         {{S::Saved, 0, 1, 9, A}, {S::Failure, 10}, {S::SeriesEnded, 20, 0, 9, L"", std::nullopt}}},
        {"after the failure notice's time, saved notices come again",
         {{S::Failure, 0},
          {S::Saved, FAILURE_NOTICE_KEPT_MILLISECONDS, 1, NO_SERIES, A, Single(A_NAME, A)}}},
        {"once the failure notice has gone, saved notices come again at once",
         {{S::Failure, 0},
          {S::BalloonGone, 500},
          {S::Saved, 600, 1, NO_SERIES, A, Single(A_NAME, A)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // As the frame has them: the rule, and the ledger of the balloons it showed.
        SavedNotices notices;
        // Lives for the whole case, so a failure in one step can silence a later one.
        NoticeLedger balloons;
        int index = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(testing::Message() << "step " << index++);
            // Asked before the step is handled, so it reflects earlier steps only. The time limit
            // is exclusive: after a failure at 100, a save at 100 +
            // FAILURE_NOTICE_KEPT_MILLISECONDS - 1 is still silenced, while after one at 0, a save
            // at exactly the limit gets its notice.
            const bool failureShown =
                balloons.FailureShown(step.at, FAILURE_NOTICE_KEPT_MILLISECONDS);
            // Stays empty for Failure and BalloonGone, which give no saved notice.
            std::optional<SavedNoticeText> given;
            switch (step.kind) {
                case S::Saved:
                    given =
                        notices.Saved(ShotTag{step.order, step.series}, step.path, failureShown);
                    break;
                case S::SeriesEnded:
                    given = notices.SeriesEnded(step.series, failureShown);
                    break;
                case S::Failure:
                    // Whether this counts as a failure comes from IsFailureNotice, so the
                    // silencing cases depend on its answer for this code; the next test checks it.
                    balloons.Asked(NoticeCodeClick(NOTICE_SAVE_FAILED),
                                   IsFailureNotice(NOTICE_SAVE_FAILED), step.at);
                    break;
                case S::BalloonGone:
                    balloons.ShellEnded();
                    break;
            }
            EXPECT_EQ(given.has_value(), step.expected.has_value());
            // Reading an empty optional is undefined, so the fields are compared only when both
            // sides have a notice; the check above has already reported a mismatch.
            if (given && step.expected) {
                EXPECT_EQ(given->Count, step.expected->Count);
                EXPECT_EQ(given->Series, step.expected->Series);
                EXPECT_EQ(given->FileName, step.expected->FileName);
                EXPECT_EQ(given->Path, step.expected->Path);
            }
            if (given) {
                // Recorded as no failure, so the ledger hears of saved notices as well as
                // failures, in step order.
                balloons.Asked(SavedNoticeClick(*given), false, step.at);
            }
        }
    }
}

TEST(SavedNotice, EachNoticeLeadsWhereItsKindSays) {
    // The action carries the full path, not the file name. The parentheses keep the macro from
    // splitting its argument at the comma inside the braces.
    EXPECT_EQ(SavedNoticeClick(Single(A_NAME, A)),
              (NoticeAction{NoticeClick::ShowFileInFolder, A}));
    // Click and failure are separate answers: a clipboard failure is a failure, yet its click does
    // nothing.
    const struct {
        int32_t code;
        NoticeClick click;
        bool failure;
    } cases[] = {
        {NOTICE_SAVE_FAILED, NoticeClick::OpenSettings, true},
        {NOTICE_CLIPBOARD_FAILED, NoticeClick::Nothing, true},
        {NOTICE_IN_TRAY, NoticeClick::Nothing, false},
        {NOTICE_SET_RANGE, NoticeClick::Nothing, false},
        {NOTICE_ACTIVATE_WINDOW, NoticeClick::Nothing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(NoticeCodeClick(c.code), (NoticeAction{c.click, L""}));
        EXPECT_EQ(IsFailureNotice(c.code), c.failure);
    }
}

TEST(SavedNotice, FileNameIsTheLastPartOfThePath) {
    EXPECT_EQ(FileNameOf(A), A_NAME);
    // Both kinds of slash separate parts: the last one here is the forward slash, so the result is
    // b.png and not a/b.png. A path without any slash comes back whole.
    EXPECT_EQ(FileNameOf(L"\\\\?\\C:\\a/b.png"), L"b.png");
    EXPECT_EQ(FileNameOf(L"plain.png"), L"plain.png");
}
