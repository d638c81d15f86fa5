#pragma once
// What an encoder job carries when its saved shot goes on to the clipboard, to the saved notice
// or to both: where the shot stands among the others, and its series, which stays open until
// the job has reported.

#include <cstdint>
#include <memory>
#include <optional>

#include "capture/shot_series_win.h"
#include "capture/shot_tag.h"

class ShotEngine;

struct SavedShotTicket {
    ShotTag Tag;
    std::shared_ptr<ShotSeries> Series;
    bool Copy = false;    // the shot goes to the clipboard
    bool Notice = false;  // a notice names the saved file (a series': when it ends)
};

// The ticket of a shot being made now, or nothing when it neither goes to the clipboard nor
// has its saved notice. A shot of a series goes when its series is for the clipboard (or for
// the notice), a single shot when the setting (copied with the other settings of the shot) is
// on. Any thread that makes a job.
std::optional<SavedShotTicket> SavedShotTicketFor(ShotEngine& engine,
                                                  std::shared_ptr<ShotSeries> series,
                                                  int32_t copyToClipboard,
                                                  int32_t showBalloonOnSave);
