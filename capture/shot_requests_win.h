#pragma once
// The requests for a shot on their way to the capture worker, with the range each shot takes
// and the continuous series it belongs to. Requests of one range made before the worker takes
// them collapse into one, as they always did, and the newest of them tells whether the shot
// belongs to a series; requests of different ranges wait side by side, in the order they came,
// so that each press gets a shot of its own range.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "capture/shot_series_win.h"
#include "framework/sync_win.h"
#include "framework/unique_handle_win.h"

struct ShotRequest {
    // The range the shot takes. None for a wake of the worker without a request: that shot
    // takes the range the menu holds when it is taken.
    std::optional<int32_t> Range;
    // The series the shot belongs to; null for a single shot.
    std::shared_ptr<ShotSeries> Series;
    // Whether a press asked for it, and from when it may be copied.
    bool Pressed = false;
    uint64_t CopyNotBefore = 0;
};

class ShotRequests {
  public:
    // `wake` is the auto-reset event the worker waits for; it may be created after this object.
    explicit ShotRequests(const fw::UniqueKernelHandle& wake) : wake_(wake) {}
    ShotRequests(const ShotRequests&) = delete;
    ShotRequests& operator=(const ShotRequests&) = delete;

    // From now on the series' requests (RequestForSeries) are for shots of the range that
    // belong to the series (UI thread, before the held-key thread starts), until EndSeries (the
    // held-key thread, once the hotkey is let go).
    void BeginSeries(std::shared_ptr<ShotSeries> series, int32_t range);
    void EndSeries();

    // The next request is a press's (a single press, the first shot of a series): its copy is
    // not made before the GetTickCount64 time `notBefore`, when the program's own notice is off
    // the screen, and the worker tells the frame once it is made (WM_SCREEN_COPIED). Called
    // before the request, on the UI thread.
    void Press(uint64_t notBefore);

    // Asks for one single shot of the range.
    void Request(int32_t range);
    // Asks for the running series' next shot; nothing once the series has ended.
    void RequestForSeries();

    // The worker, woken by the event: the request it serves now, the oldest one waiting. The
    // event stays set while others wait. An event that was set directly, without a request,
    // is a single shot of no range given.
    ShotRequest Take();

  private:
    // Under lock_: a request for the range takes the place of one that waits for it already,
    // whose series it hands back, to be let go once the lock is released. A press made for it
    // goes with it.
    std::shared_ptr<ShotSeries> Add(int32_t range, std::shared_ptr<ShotSeries> series);

    const fw::UniqueKernelHandle& wake_;
    fw::Mutex lock_;
    std::shared_ptr<ShotSeries> running_;
    int32_t runningRange_ = 0;
    std::vector<ShotRequest> waiting_;
    // A press whose request has not come yet.
    bool pressed_ = false;
    uint64_t copyNotBefore_ = 0;
};

// The longest the worker holds a copy back for a press, whatever time it was handed.
constexpr uint64_t LONGEST_COPY_HOLD_MILLISECONDS = 1000;
