/*
 * Runs scripted takes and gives against a pool of reusable capture targets, then checks the
 * arithmetic that finds which parts of an image a copy leaves unpainted. The pool holds fake
 * targets that count themselves in a counter of the test, so a leak or an early destruction shows
 * as a wrong number. A take may answer that a target has to be made; the test then makes it and
 * reports back with Made, which turns the place held for it into a target in use or frees it. The
 * geometry tests compare exact rectangles, and one also paints each image pixel by pixel to show
 * that nothing is missed or covered twice.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "capture/monitor_geometry.h"
#include "capture/target_pool.h"
#include "capture/uncovered_parts.h"

// Stands at global scope and not in the unnamed namespace below, since gtest finds a printer by
// argument-dependent lookup, which doesn't follow into an unnamed namespace. Without it a failed
// comparison would not show readable coordinates.
static std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

static std::ostream& operator<<(std::ostream& out, const TargetSize& s) {
    return out << s.Width << " x " << s.Height;
}

namespace {

// A target that says which one it is and counts the ones that exist.
struct FakeTarget {
    // Alive refers to the test's own counter, so that counter has to be declared before the pool
    // and before any target on the stack, to be destroyed after them.
    FakeTarget(int id, TargetSize size, int& alive) : Id(id), Size(size), Alive(alive) { ++Alive; }
    ~FakeTarget() { --Alive; }
    int Id;
    TargetSize Size;
    int& Alive;
};

using Pool = TargetPool<FakeTarget>;
using Outcome = Pool::Outcome;

// HD and UHD play the screen sizes; WINDOW is passed only as a picture size and is smaller than
// both, so a target made at the picture's size would be noticed.
constexpr TargetSize HD{1920, 1080};
constexpr TargetSize UHD{3840, 2160};
constexpr TargetSize WINDOW{800, 600};

// FailNextMake is no call to the pool: it only makes the test's next attempt to build a target
// come back empty.
enum class Op { Take, Give, FailNextMake };

// One step of a script: a take expects its outcome and, when it is taken, which target (the
// n-th made, from 0) at which size; a give names the target by the same number. After every
// step the counts are checked: targets in use, kept, and alive (made and not yet destroyed).
struct Step {
    Op op;
    TargetSize screen{};
    TargetSize picture{};
    // Stays -1 where no target is expected; the number is then not compared.
    int target = -1;
    Outcome expected = Outcome::Taken;
    TargetSize size{};
    size_t inUse = 0;
    size_t kept = 0;
    // In these scripts it equals inUse plus kept after each compared step, because a make is
    // always finished within the take that asked for it.
    int alive = 0;
};

Step Take(TargetSize screen, TargetSize picture, int target, TargetSize size, size_t inUse,
          size_t kept, int alive) {
    return {Op::Take, screen, picture, target, Outcome::Taken, size, inUse, kept, alive};
}
// The picture is given the screen's size, as it plays no part here. The target and size are
// fillers: for an outcome other than Taken the test only checks that no target was handed out.
Step TakeFails(Outcome outcome, TargetSize screen, size_t inUse, size_t kept, int alive) {
    return {Op::Take, screen, screen, -1, outcome, {}, inUse, kept, alive};
}
// The outcome Taken is a filler, since a give has none to compare.
Step Give(int target, size_t inUse, size_t kept, int alive) {
    return {Op::Give, {}, {}, target, Outcome::Taken, {}, inUse, kept, alive};
}
// Its counts stay zero and are not compared, because the loop goes on to the next step before the
// checks.
Step FailNextMake() {
    return {Op::FailNextMake};
}

struct PoolCase {
    const char* name;
    size_t limit;
    std::vector<Step> steps;
};

// The size cases expect the larger of screen and picture on each side: a 2000 x 900 picture on a
// 1920 x 1080 screen gets 2000 x 1080. In the series of four, giving back 2, 0 and 3 raises the
// kept count to 3; giving back 1 leaves none in use, so the kept count drops to 1 and the next
// take must get number 1.
TEST(TargetPool, FollowsItsRulesOverEveryScript) {
    const PoolCase cases[] = {
        {"the first take makes a target at the screen's size, not the picture's",
         3,
         {Take(HD, WINDOW, 0, HD, 1, 0, 1)}},
        {"a target given back is taken again, nothing new is made",
         3,
         {Take(HD, HD, 0, HD, 1, 0, 1), Give(0, 0, 1, 1), Take(HD, WINDOW, 0, HD, 1, 0, 1),
          Give(0, 0, 1, 1), Take(HD, HD, 0, HD, 1, 0, 1)}},
        {"at the limit a take waits, and gets the first target given back",
         2,
         {Take(UHD, UHD, 0, UHD, 1, 0, 1), Take(UHD, UHD, 1, UHD, 2, 0, 2),
          TakeFails(Outcome::Wait, UHD, 2, 0, 2), Give(1, 1, 1, 2), Take(UHD, UHD, 1, UHD, 2, 0, 2),
          TakeFails(Outcome::Wait, UHD, 2, 0, 2)}},
        {"a limit of 0 still allows one target",
         0,
         {Take(HD, HD, 0, HD, 1, 0, 1), TakeFails(Outcome::Wait, HD, 1, 0, 1)}},
        {"a new screen size drops the kept targets and makes one of the new size",
         3,
         {Take(HD, HD, 0, HD, 1, 0, 1), Give(0, 0, 1, 1), Take(UHD, UHD, 1, UHD, 1, 0, 1)}},
        {"a target of the old size given back after the change goes",
         3,
         {Take(HD, HD, 0, HD, 1, 0, 1), Take(UHD, UHD, 1, UHD, 2, 0, 2), Give(0, 1, 0, 1),
          Give(1, 0, 1, 1), Take(UHD, WINDOW, 1, UHD, 1, 0, 1)}},
        {"the old size counts against the limit until it is given back",
         2,
         {Take(HD, HD, 0, HD, 1, 0, 1), Take(HD, HD, 1, HD, 2, 0, 2),
          TakeFails(Outcome::Wait, UHD, 2, 0, 2), Give(0, 1, 0, 1),
          Take(UHD, UHD, 2, UHD, 2, 0, 2)}},
        // Which no range asks for, as every range is cut to the monitors; the next picture
        // that fits the screen goes back to targets of the screen's size.
        {"a picture larger than the screen gets a target that holds it",
         3,
         {Take(HD, {2000, 900}, 0, {2000, 1080}, 1, 0, 1), Give(0, 0, 1, 1),
          Take(HD, HD, 1, HD, 1, 0, 1), Give(1, 0, 1, 1), Take(HD, {640, 480}, 1, HD, 1, 0, 1)}},
        {"after a series with every target in flight, one is kept: the last given back",
         4,
         {Take(UHD, UHD, 0, UHD, 1, 0, 1), Take(UHD, UHD, 1, UHD, 2, 0, 2),
          Take(UHD, UHD, 2, UHD, 3, 0, 3), Take(UHD, UHD, 3, UHD, 4, 0, 4), Give(2, 3, 1, 4),
          Give(0, 2, 2, 4), Give(3, 1, 3, 4), Give(1, 0, 1, 1), Take(UHD, UHD, 1, UHD, 1, 0, 1)}},
        {"while a shot is in flight the kept ones stay for the series' next shots",
         3,
         {Take(HD, HD, 0, HD, 1, 0, 1), Take(HD, HD, 1, HD, 2, 0, 2), Give(0, 1, 1, 2),
          Take(HD, HD, 0, HD, 2, 0, 2), Give(0, 1, 1, 2), Give(1, 0, 1, 1)}},
        {"a target that cannot be made fails the take and loses nothing else",
         3,
         {Take(HD, HD, 0, HD, 1, 0, 1), FailNextMake(), TakeFails(Outcome::Failed, HD, 1, 0, 1),
          Give(0, 0, 1, 1), Take(HD, HD, 0, HD, 1, 0, 1), Take(HD, HD, 1, HD, 2, 0, 2)}},
        {"a failed make at a new size leaves nothing of the old size kept",
         3,
         {Take(HD, HD, 0, HD, 1, 0, 1), Give(0, 0, 1, 1), FailNextMake(),
          TakeFails(Outcome::Failed, UHD, 0, 0, 0), Take(UHD, UHD, 1, UHD, 1, 0, 1)}},
    };
    for (const PoolCase& c : cases) {
        int alive = 0;
        int made = 0;
        bool failNext = false;
        std::map<int, FakeTarget*> byId;
        {
            // The pool lives in a block of its own, so that it is destroyed before the final check
            // that no target is left alive.
            Pool pool(c.limit);
            // As the Windows layer takes a target: a take that is told to make one makes it
            // and hands it back at once.
            auto take = [&](TargetSize screen, TargetSize picture) {
                Pool::Taking taking = pool.Take(screen, picture);
                // A kept target that is handed out again, or a refusal at the limit, needs nothing
                // made and is passed on as it is.
                if (taking.Result != Outcome::Make) {
                    return taking;
                }
                std::unique_ptr<FakeTarget> target;
                if (failNext) {
                    failNext = false;
                } else {
                    // The number goes up only when a target is really made, so a failed make uses
                    // none up: in the script that fails its second make, the next target made is
                    // still number 1.
                    target = std::make_unique<FakeTarget>(made++, taking.Size, alive);
                }
                // Called with null after a failure too. The pool counts a target as being made
                // until it is told the result, and would otherwise hold that place against the
                // limit for good.
                Pool::Taking done = pool.Made(std::move(target), taking.Size);
                // The caller sees one result for both calls, so the targets dropped by Take are
                // passed along with it.
                done.Gone = std::move(taking.Gone);
                return done;
            };
            int number = 0;
            for (const Step& step : c.steps) {
                const std::string where =
                    std::string(c.name) + ", step " + std::to_string(number++);
                switch (step.op) {
                    case Op::FailNextMake:
                        failNext = true;
                        // Skips the count checks below; the step number has already gone up, so
                        // messages still count this step.
                        continue;
                    case Op::Take: {
                        Pool::Taking taking = take(step.screen, step.picture);
                        // Dropped targets have to be gone before alive is compared: after a change
                        // from HD to UHD with one kept, the script expects 1 alive, not 2.
                        taking.Gone.clear();
                        // Stops the test rather than going on, as the later steps of the script
                        // build on this outcome.
                        ASSERT_EQ(taking.Result, step.expected) << where;
                        if (step.expected == Outcome::Taken) {
                            ASSERT_NE(taking.Taken, nullptr) << where;
                            EXPECT_EQ(taking.Taken->Id, step.target) << where;
                            EXPECT_EQ(taking.Taken->Size, step.size) << where;
                            byId[taking.Taken->Id] = taking.Taken;
                        } else {
                            EXPECT_EQ(taking.Taken, nullptr) << where;
                        }
                        break;
                    }
                    case Op::Give: {
                        // Catches a script that gives a target it never took; the lookup with []
                        // below would otherwise insert a null pointer and pass it to the pool.
                        ASSERT_EQ(byId.count(step.target), 1u) << where;
                        pool.Give(byId[step.target]).clear();
                        break;
                    }
                }
                EXPECT_EQ(pool.InUse(), step.inUse) << where;
                EXPECT_EQ(pool.Kept(), step.kept) << where;
                EXPECT_EQ(alive, step.alive) << where;
            }
            // Whatever is still in use is the caller's to give back; the kept ones go with
            // the pool.
            for (auto& [id, target] : byId) {
                pool.Give(target).clear();
            }
        }
        EXPECT_EQ(alive, 0) << c.name << ": every target goes with the pool";
    }
}

// One target is properly in use while another, which the pool never handed out, is given to it.
// The counts and the returned list must show no trace of the second.
TEST(TargetPool, AGiveOfATargetNotTakenChangesNothing) {
    int alive = 0;
    Pool pool(2);
    // Take only reserves the place here; the target exists for the pool once Made has received it.
    ASSERT_EQ(pool.Take(HD, HD).Result, Outcome::Make);
    Pool::Taking taking = pool.Made(std::make_unique<FakeTarget>(0, HD, alive), HD);
    // Lives on the stack and belongs to the test, so the pool must neither keep it nor hand it
    // back for destruction.
    FakeTarget stranger(9, HD, alive);
    EXPECT_TRUE(pool.Give(&stranger).empty());
    EXPECT_EQ(pool.InUse(), 1u);
    EXPECT_EQ(pool.Kept(), 0u);
    pool.Give(taking.Taken).clear();
    EXPECT_EQ(alive, 2);  // the kept one and the stranger
}

// Calls Take and Made separately to hold makes open, which the scripts above never do. With a
// limit of 2 the sum of making and in use goes 2, then 1 after the failure, then 2 again, first
// with two being made and then with one made and one in use; each take at 2 must wait.
TEST(TargetPool, ATargetBeingMadeCountsAgainstTheLimitUntilItIsMadeOrFails) {
    int alive = 0;
    Pool pool(2);
    const Pool::Taking first = pool.Take(UHD, UHD);
    ASSERT_EQ(first.Result, Outcome::Make);
    EXPECT_EQ(first.Size, UHD);
    const Pool::Taking second = pool.Take(UHD, WINDOW);
    ASSERT_EQ(second.Result, Outcome::Make) << "a second one may be made beside it";
    EXPECT_EQ(pool.Making(), 2u);
    EXPECT_EQ(pool.Take(UHD, UHD).Result, Outcome::Wait)
        << "two being made and none in use: the limit is reached all the same";

    // The first could not be made: its place comes free for another take.
    EXPECT_EQ(pool.Made(nullptr, first.Size).Result, Outcome::Failed);
    EXPECT_EQ(pool.Making(), 1u);
    EXPECT_EQ(pool.InUse(), 0u);
    const Pool::Taking third = pool.Take(UHD, UHD);
    ASSERT_EQ(third.Result, Outcome::Make);

    // Finishes the second make while the third is still open: one place moves from making to in
    // use, and the sum stays at the limit.
    Pool::Taking made = pool.Made(std::make_unique<FakeTarget>(1, UHD, alive), second.Size);
    ASSERT_EQ(made.Result, Outcome::Taken);
    EXPECT_EQ(made.Taken->Id, 1);
    EXPECT_EQ(pool.InUse(), 1u);
    EXPECT_EQ(pool.Making(), 1u);
    EXPECT_EQ(pool.Take(UHD, UHD).Result, Outcome::Wait);

    Pool::Taking last = pool.Made(std::make_unique<FakeTarget>(2, UHD, alive), third.Size);
    ASSERT_EQ(last.Result, Outcome::Taken);
    EXPECT_EQ(pool.Making(), 0u);
    pool.Give(made.Taken).clear();
    pool.Give(last.Taken).clear();
    EXPECT_EQ(pool.Kept(), 1u) << "none in use: one is kept for the next press";
    EXPECT_EQ(alive, 1);
}

// A monitor with its task bar, one taller beside it, one left of the origin, one beyond a gap.
const DisplayMonitor PRIMARY{{0, 0, 640, 480}, {0, 0, 640, 440}};
// 320 x 480, so as high as PRIMARY but shifted up by 120: it starts above PRIMARY's top and ends
// 120 above its bottom.
const DisplayMonitor RIGHT_TALL{{640, -120, 960, 360}, {640, -120, 960, 360}};
const DisplayMonitor LEFT_LOW{{-640, 100, 0, 580}, {-640, 100, 0, 580}};
// PRIMARY ends at x = 640 and this one starts at 1000, which leaves a gap 360 wide.
const DisplayMonitor FAR_RIGHT{{1000, 0, 1640, 480}, {1000, 0, 1640, 480}};

// The plan is in desktop coordinates, the cleared parts in image coordinates counted from the top
// left of its bounds. With bounds starting at (600, 10), the gap from x = 640 to 1000 becomes 40
// to 400, and y from 10 to 60 becomes 0 to 50.
struct ClearCase {
    const char* name;
    std::vector<DisplayMonitor> monitors;
    CopyPlan plan;
    std::vector<Rect> cleared;
};

TEST(ImagePartsToClear, AreExactlyWhatTheCopyLeavesUnpainted) {
    const ClearCase cases[] = {
        {"one monitor, the desktop", {PRIMARY}, {{0, 0, 640, 480}, std::nullopt}, {}},
        // The image starts at y = -120: above the primary and below the tall one are empty.
        {"different heights side by side",
         {PRIMARY, RIGHT_TALL},
         {{0, -120, 960, 480}, std::nullopt},
         {{0, 0, 640, 120}, {640, 480, 960, 600}}},
        // Negative origin: image column 0 is x = -640; the left one starts lower.
        {"a monitor left of the origin, lower",
         {PRIMARY, LEFT_LOW},
         {{-640, 0, 640, 580}, std::nullopt},
         {{0, 0, 640, 100}, {640, 480, 1280, 580}}},
        {"a gap between monitors",
         {PRIMARY, FAR_RIGHT},
         {{0, 0, 1640, 480}, std::nullopt},
         {{640, 0, 1000, 480}}},
        // A region across the gap: only its parts on the monitors are painted.
        {"a clip over a gap",
         {PRIMARY, FAR_RIGHT},
         {{600, 10, 1100, 60}, Rect{600, 10, 1100, 60}},
         {{40, 0, 400, 50}}},
        {"a clip inside one monitor",
         {PRIMARY, RIGHT_TALL},
         {{100, 100, 200, 150}, Rect{100, 100, 200, 150}},
         {}},
        {"a clip that covers no monitor",
         {PRIMARY},
         {{700, 0, 800, 50}, Rect{700, 0, 800, 50}},
         {{0, 0, 100, 50}}},
        // A clip smaller than the bounds (the active window cut to a work area).
        {"a clip smaller than the image",
         {PRIMARY},
         {{0, 0, 640, 480}, Rect{0, 0, 640, 440}},
         {{0, 440, 640, 480}}},
        {"no monitors at all", {}, {{0, 0, 30, 20}, std::nullopt}, {{0, 0, 30, 20}}},
    };
    for (const ClearCase& c : cases) {
        const std::vector<Rect> cleared = ImagePartsToClear(c.monitors, c.plan);
        // Compares the vectors whole, so the order of the parts counts as well as their
        // coordinates.
        EXPECT_EQ(cleared, c.cleared) << c.name;

        // Whatever the layout, painted and cleared parts tile the image, each pixel once.
        const int32_t width = Width(c.plan.Bounds);
        const int32_t height = Height(c.plan.Bounds);
        std::vector<int> times(static_cast<size_t>(width) * height, 0);
        std::vector<Rect> all = PaintedImageParts(c.monitors, c.plan);
        all.insert(all.end(), cleared.begin(), cleared.end());
        for (const Rect& part : all) {
            // Right and bottom are exclusive, so parts that share an edge count no pixel twice.
            for (int32_t y = part.top; y < part.bottom; ++y) {
                for (int32_t x = part.left; x < part.right; ++x) {
                    // Has to come before the count is raised, as a part off the image would index
                    // outside the vector.
                    ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height)
                        << c.name << ": " << part << " runs off the image";
                    ++times[static_cast<size_t>(y) * width + x];
                }
            }
        }
        for (size_t i = 0; i < times.size(); ++i) {
            // Turns the index back into a pixel: at a width of 640, index 1283 is (3, 2).
            ASSERT_EQ(times[i], 1) << c.name << ": pixel (" << i % width << ", " << i / width
                                   << ") is painted or cleared " << times[i] << " times";
        }
    }
}

// The part from (-5, -5) to (5, 20) covers only x from 0 to 5 of the 10 x 10 area, leaving 5 to
// 10. An area of no width must give an empty list, not one empty rectangle.
TEST(UncoveredParts, OverlapsAndPartsOutsideTheAreaCountOnce) {
    struct Case {
        const char* name;
        Rect area;
        std::vector<Rect> painted;
        std::vector<Rect> expected;
    };
    const Case cases[] = {
        {"nothing painted", {0, 0, 10, 10}, {}, {{0, 0, 10, 10}}},
        {"all painted by overlapping parts", {0, 0, 10, 10}, {{0, 0, 6, 10}, {4, 0, 10, 10}}, {}},
        {"a hole in the middle",
         {0, 0, 10, 10},
         {{0, 0, 10, 3}, {0, 7, 10, 10}, {0, 3, 4, 7}, {6, 3, 10, 7}},
         {{4, 3, 6, 7}}},
        {"a part reaching out of the area", {0, 0, 10, 10}, {{-5, -5, 5, 20}}, {{5, 0, 10, 10}}},
        {"an empty area", {0, 0, 0, 10}, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UncoveredParts(c.area, c.painted), c.expected) << c.name;
    }
}

}  // namespace
