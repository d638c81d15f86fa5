#pragma once
// What an encoder job carries when its shot is to go to the clipboard: where the shot stands
// among the others, and its series, which stays open until the job has reported.

#include <cstdint>
#include <memory>
#include <optional>

#include "capture/shot_series_win.h"
#include "capture/shot_tag.h"

class ShotEngine;

struct ClipboardTicket {
    ShotTag Tag;
    std::shared_ptr<ShotSeries> Series;
};

// The ticket of a shot being made now, or nothing when it does not go to the clipboard. A shot
// of a series goes when its series is for the clipboard, a single shot when the setting
// (copied with the other settings of the shot) is on. Any thread that makes a job.
std::optional<ClipboardTicket> ClipboardTicketFor(ShotEngine& engine,
                                                  std::shared_ptr<ShotSeries> series,
                                                  int32_t copyToClipboard);
