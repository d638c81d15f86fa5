/*
 * Decides from the series or the settings whether a shot needs a ticket, then numbers it and ties
 * it to its series.
 */
#include "capture/saved_shot_ticket_win.h"

#include <utility>

#include "capture/shot_engine_win.h"

std::optional<SavedShotTicket> SavedShotTicketFor(ShotEngine& engine,
                                                  std::shared_ptr<ShotSeries> series,
                                                  int32_t copyToClipboard,
                                                  int32_t showBalloonOnSave) {
    const bool copy = series ? series->ForClipboard() : copyToClipboard != 0;
    const bool notice = series ? series->ForSavedNotice() : showBalloonOnSave != 0;
    // Leaving before the counter moves means a shot without a ticket uses up no order number.
    if (!copy && !notice) {
        return std::nullopt;
    }
    SavedShotTicket ticket;
    ticket.Copy = copy;
    ticket.Notice = notice;
    // Taken as the job is made, so the order is that of capture whichever encoder ends first.
    ticket.Tag.Order = engine.ShotOrder.fetch_add(1) + 1;
    // Must come before the move below, which empties `series`; after it every shot would get
    // NO_SERIES.
    ticket.Tag.Series = series ? series->Number() : NO_SERIES;
    ticket.Series = std::move(series);
    return ticket;
}
