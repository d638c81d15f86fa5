#pragma once
// The requests for a shot on their way to the capture worker, and the continuous series each
// belongs to. Requests made before the worker takes them collapse into one, as they always did;
// the newest of them tells whether the shot belongs to a series.

#include <windows.h>

#include <memory>

#include "capture/shot_series_win.h"
#include "framework/sync_win.h"
#include "framework/unique_handle_win.h"

class ShotRequests {
  public:
    // `wake` is the auto-reset event the worker waits for; it may be created after this object.
    explicit ShotRequests(const fw::UniqueKernelHandle& wake) : wake_(wake) {}
    ShotRequests(const ShotRequests&) = delete;
    ShotRequests& operator=(const ShotRequests&) = delete;

    // The requests from now on belong to the series (UI thread, before the held-key thread
    // starts), until EndSeries (the held-key thread, once the hotkey is let go).
    void BeginSeries(std::shared_ptr<ShotSeries> series);
    void EndSeries();

    // Asks for one shot, of the running series if there is one.
    void Request();

    // The worker, woken by the event: the series of the request it serves now, null for a
    // single shot. An event that was set directly, without Request, is a single shot too.
    std::shared_ptr<ShotSeries> Take();

  private:
    const fw::UniqueKernelHandle& wake_;
    fw::Mutex lock_;
    std::shared_ptr<ShotSeries> running_;
    std::shared_ptr<ShotSeries> requested_;
};
