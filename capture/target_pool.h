#pragma once
// The kept capture targets: a few screen-sized images that captures copy into, one after the
// other, instead of a new image each time. Memory that is new to the process costs a page fault
// for every 4 KiB on its first write, which at 3840 x 2160 was most of a capture's time; a kept
// target has been written before. The pool only decides; the Windows layer makes the images,
// locks and waits (capture/capture_target_pool_win.h). A target is made by the taker, outside
// the pool's lock: a section of a whole screen takes long to make, and whoever lets an image go
// takes that lock too.
//
// Every target is made at the size of the virtual screen, whatever part of it a capture takes,
// so that one kept target serves every range and a series of active-window shots whose window
// changes size reuses the same ones. A capture larger than the screen (it cannot be, but a
// preset may name one) gets a target that fits it.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

struct TargetSize {
    int Width = 0;
    int Height = 0;

    friend bool operator==(const TargetSize&, const TargetSize&) = default;
};

// The size a target is made at for a picture of that size on a screen of that size.
inline TargetSize TargetSizeFor(TargetSize screen, TargetSize picture) {
    return {std::max(screen.Width, picture.Width), std::max(screen.Height, picture.Height)};
}

template <class Target>
class TargetPool {
  public:
    // What goes when a target is let go; destroyed by the caller, outside its lock.
    using Dropped = std::vector<std::unique_ptr<Target>>;

    enum class Outcome { Taken, Make, Wait, Failed };
    struct Taking {
        Outcome Result = Outcome::Wait;
        Target* Taken = nullptr;  // set with Outcome::Taken
        TargetSize Size;          // with Outcome::Make: the size to make the new target at
        Dropped Gone;             // targets of an old screen size, to destroy
    };

    // At most `limit` targets exist at once, in use, kept or being made.
    explicit TargetPool(size_t limit) : limit_(std::max<size_t>(limit, 1)) {}

    // A target for a picture on this screen: a kept one of the right size; else, while fewer
    // than the limit exist, Make: the caller makes one of Size and hands it to Made. Wait when
    // every one is in use. Kept targets of another size go: the screen has changed.
    Taking Take(TargetSize screen, TargetSize picture) {
        Taking taking;
        size_ = TargetSizeFor(screen, picture);
        taking.Gone = DropKeptOfOtherSizes();
        if (!kept_.empty()) {
            // The one let go last: its pages are the likeliest to be still at hand.
            taking.Taken = kept_.back().Owned.release();
            inUse_.push_back({taking.Taken, kept_.back().Size});
            kept_.pop_back();
            taking.Result = Outcome::Taken;
            return taking;
        }
        if (inUse_.size() + making_ >= limit_) {
            taking.Result = Outcome::Wait;
            return taking;
        }
        // Counted from now on, so that no other take goes past the limit meanwhile.
        ++making_;
        taking.Size = size_;
        taking.Result = Outcome::Make;
        return taking;
    }

    // The target that a Take told its caller to make, of the size it gave, or null when it
    // could not be made (out of memory): Taken, in use from now on, or Failed.
    Taking Made(std::unique_ptr<Target> made, TargetSize size) {
        Taking taking;
        if (making_ > 0) {
            --making_;
        }
        if (!made) {
            taking.Result = Outcome::Failed;
            return taking;
        }
        taking.Taken = made.release();
        inUse_.push_back({taking.Taken, size});
        taking.Result = Outcome::Taken;
        return taking;
    }

    // The last user of a taken target lets it go. It is kept when it has the size targets are
    // made at now. Once none is in use, no shot is in flight: one target is kept for the next
    // press and the others go, so that the memory of a series comes back when it ends.
    Dropped Give(Target* target) {
        Dropped gone;
        auto used = std::find_if(inUse_.begin(), inUse_.end(),
                                 [target](const Used& u) { return u.Raw == target; });
        if (used == inUse_.end()) {
            return gone;  // not one of ours
        }
        std::unique_ptr<Target> owned(target);
        const TargetSize size = used->Size;
        inUse_.erase(used);
        if (size == size_) {
            kept_.push_back({std::move(owned), size});
        } else {
            gone.push_back(std::move(owned));
        }
        if (inUse_.empty()) {
            while (kept_.size() > 1) {
                gone.push_back(std::move(kept_.front().Owned));
                kept_.erase(kept_.begin());
            }
        }
        return gone;
    }

    size_t InUse() const { return inUse_.size(); }
    size_t Kept() const { return kept_.size(); }
    size_t Making() const { return making_; }
    size_t Limit() const { return limit_; }

  private:
    struct Used {
        Target* Raw;
        TargetSize Size;
    };
    struct KeptTarget {
        std::unique_ptr<Target> Owned;
        TargetSize Size;
    };

    Dropped DropKeptOfOtherSizes() {
        Dropped gone;
        for (auto k = kept_.begin(); k != kept_.end();) {
            if (k->Size == size_) {
                ++k;
            } else {
                gone.push_back(std::move(k->Owned));
                k = kept_.erase(k);
            }
        }
        return gone;
    }

    size_t limit_;
    size_t making_ = 0;
    TargetSize size_;
    std::vector<Used> inUse_;
    std::vector<KeptTarget> kept_;
};
