// Which saved shots go on the clipboard, over sequences of shots that are saved or fail in any
// order, single shots and continuous series mixed, and the ends of the series.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tray/clipboard_choice.h"

namespace {

enum class Kind { Saved, Failed, End };

struct Event {
    Kind kind;
    uint64_t order;  // of the shot; unused for an end
    uint32_t series;
};

Event Saved(uint64_t order, uint32_t series = NO_SERIES) {
    return {Kind::Saved, order, series};
}
// A shot whose save failed: no report of it ever reaches the clipboard's choice.
Event Failed(uint64_t order, uint32_t series = NO_SERIES) {
    return {Kind::Failed, order, series};
}
Event End(uint32_t series) {
    return {Kind::End, 0, series};
}

// The shots put on the clipboard, in turn, each with the event after which it went.
struct Copy {
    uint64_t order;
    size_t afterEvent;
    bool operator==(const Copy&) const = default;
};

std::vector<Copy> Choose(const std::vector<Event>& events) {
    // The shot is move-only in the program; so it is here.
    ClipboardChoice<std::unique_ptr<uint64_t>> choice;
    std::vector<Copy> copies;
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        std::optional<std::unique_ptr<uint64_t>> given;
        if (e.kind == Kind::Saved) {
            given = choice.Saved(ShotTag{e.order, e.series}, std::make_unique<uint64_t>(e.order));
        } else if (e.kind == Kind::End) {
            given = choice.SeriesEnded(e.series);
        }
        if (given) {
            copies.push_back({**given, i});
        }
    }
    return copies;
}

}  // namespace

TEST(ClipboardChoice, SingleShotsGoAtOnceAndASeriesOnlyWithItsNewestSavedShotAtItsEnd) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<Copy> copies;
    };
    const Case cases[] = {
        {"each single shot replaces the one before",
         {Saved(1), Saved(2), Saved(3)},
         {{1, 0}, {2, 1}, {3, 2}}},
        {"a failed single shot puts nothing", {Saved(1), Failed(2), Saved(3)}, {{1, 0}, {3, 2}}},
        {"only failures", {Failed(1), Failed(2)}, {}},
        {"a single shot finished before the one taken ahead of it", {Saved(2), Saved(1)}, {{2, 0}}},
        {"a series puts its last shot, once, at its end",
         {Saved(1, 7), Saved(2, 7), Saved(3, 7), Saved(4, 7), End(7)},
         {{4, 4}}},
        {"a series whose shots finish out of order",
         {Saved(2, 7), Saved(4, 7), Saved(1, 7), Saved(3, 7), End(7)},
         {{4, 4}}},
        {"the series' last shot failed: the newest that was saved",
         {Saved(1, 7), Saved(2, 7), Saved(3, 7), Failed(4, 7), End(7)},
         {{3, 4}}},
        {"failures in the middle of a series",
         {Saved(1, 7), Failed(2, 7), Failed(3, 7), Saved(4, 7), End(7)},
         {{4, 4}}},
        {"a series that saved nothing", {Failed(1, 7), Failed(2, 7), End(7)}, {}},
        {"an empty series", {End(7)}, {}},
        {"a series of one shot", {Saved(5, 7), End(7)}, {{5, 1}}},
        {"single shots before and after a series",
         {Saved(1), Saved(2, 7), Saved(3, 7), End(7), Saved(4)},
         {{1, 0}, {3, 3}, {4, 4}}},
        // The series' last file is written while a shot taken after the series is done first.
        {"a single shot taken after the series is saved before the series ends",
         {Saved(1, 7), Saved(3), Saved(2, 7), End(7)},
         {{3, 1}}},
        {"two series whose shots are saved interleaved",
         {Saved(1, 7), Saved(3, 8), Saved(2, 7), End(7), Saved(4, 8), End(8)},
         {{2, 3}, {4, 5}}},
        {"the later series ends first", {Saved(1, 7), Saved(2, 8), End(8), End(7)}, {{2, 2}}},
        {"an end that comes again puts nothing more", {Saved(1, 7), End(7), End(7)}, {{1, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Choose(c.events), c.copies) << c.name;
    }
}
