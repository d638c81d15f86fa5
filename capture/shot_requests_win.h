#pragma once
// The requests for a shot on their way to the capture worker, and the continuous series each
// belongs to. Requests made before the worker takes them collapse into one, as they always did;
// the newest of them tells whether the shot belongs to a series.

#include <windows.h>

#include <cstdint>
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

    // The next shot is a press's (a single press, the first shot of a series): its copy is not
    // made before the GetTickCount64 time `notBefore`, when the program's own notice is off the
    // screen, and the worker tells the frame once it is made (WM_SCREEN_COPIED). Called before
    // the request, on the UI thread.
    void Press(uint64_t notBefore);

    // Asks for one shot, of the running series if there is one.
    void Request();

    struct Taken {
        // The series of the request, null for a single shot.
        std::shared_ptr<ShotSeries> Series;
        // Whether a press asked for it, and from when it may be copied.
        bool Pressed = false;
        uint64_t CopyNotBefore = 0;
    };
    // The worker, woken by the event: the request it serves now. An event that was set
    // directly, without Request, is a single shot too.
    Taken Take();

  private:
    const fw::UniqueKernelHandle& wake_;
    fw::Mutex lock_;
    std::shared_ptr<ShotSeries> running_;
    std::shared_ptr<ShotSeries> requested_;
    bool pressed_ = false;
    uint64_t copyNotBefore_ = 0;
};

// The longest the worker holds a copy back for a press, whatever time it was handed.
constexpr uint64_t LONGEST_COPY_HOLD_MILLISECONDS = 1000;
