#pragma once
// Which saved shots go on the clipboard, and when. A single shot (a press of the hotkey, a
// region) goes on it as soon as its file is whole. A continuous series would rewrite it many
// times a second and flood every clipboard viewer and history, so a series puts only its newest
// saved shot on it, once, when no shot of the series is left to be saved. The encoders finish
// in any order: "newest" is the order in which the shots were taken, and a shot never replaces
// one that was taken after it.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "capture/shot_tag.h"

template <class Shot>
class ClipboardChoice {
  public:
    // A shot's file is whole. Returns the shot that is to go on the clipboard now, if any.
    std::optional<Shot> Saved(const ShotTag& tag, Shot shot) {
        if (tag.Series == NO_SERIES) {
            return Give(tag.Order, std::move(shot));
        }
        auto kept = newestOfSeries_.find(tag.Series);
        if (kept == newestOfSeries_.end()) {
            newestOfSeries_.emplace(tag.Series, Kept{tag.Order, std::move(shot)});
        } else if (kept->second.Order < tag.Order) {
            kept->second = Kept{tag.Order, std::move(shot)};
        }
        return std::nullopt;
    }

    // No shot of the series is left to be saved. Returns its newest saved shot when that is to
    // go on the clipboard: nothing when none of them was saved.
    std::optional<Shot> SeriesEnded(uint32_t series) {
        auto kept = newestOfSeries_.find(series);
        if (kept == newestOfSeries_.end()) {
            return std::nullopt;
        }
        Kept newest = std::move(kept->second);
        newestOfSeries_.erase(kept);
        return Give(newest.Order, std::move(newest.Value));
    }

  private:
    struct Kept {
        uint64_t Order;
        Shot Value;
    };

    std::optional<Shot> Give(uint64_t order, Shot shot) {
        if (order <= newestGiven_) {
            return std::nullopt;  // a shot taken later is on the clipboard already
        }
        newestGiven_ = order;
        return std::optional<Shot>(std::move(shot));
    }

    uint64_t newestGiven_ = 0;
    std::map<uint32_t, Kept> newestOfSeries_;
};
