#pragma once
// The capture worker's kept targets (capture/target_pool.h has the rules): images handed out
// through shared pointers that give the target back to the pool when the last holder (the
// encoder job, the clipboard's copy of a saved shot) lets it go. The targets' state lives until
// the last image of it is gone, so an image may outlive its pool.

#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>

#include "capture/bmdc_win.h"
#include "capture/target_pool.h"

class CaptureTargetPool {
  public:
    using Maker = std::function<std::unique_ptr<CBMDC>(TargetSize)>;

    // At most `limit` targets; each made by `make`, which gives null when it cannot.
    explicit CaptureTargetPool(size_t limit, Maker make = MakeTarget);
    CaptureTargetPool(const CaptureTargetPool&) = delete;
    CaptureTargetPool& operator=(const CaptureTargetPool&) = delete;

    // A kept target whose picture is the width x height at its top-left, still holding what
    // it held before. While every target is in use it waits for one to come back, as long as
    // `quit` is not set (null then). When a target cannot be made the image has no bitmap, as
    // a new one would have without memory for it: its job fails with the save-failed notice.
    // One thread at a time may wait: the capture worker.
    ImagePtr Take(int width, int height, HANDLE quit);

    size_t InUse() const;
    size_t Kept() const;
    // Whether a Take is waiting for a target now.
    bool Waiting() const;

    // A 32-bit top-down DIB section of that size; null without memory for it.
    static std::unique_ptr<CBMDC> MakeTarget(TargetSize size);

  private:
    struct State;
    std::shared_ptr<State> state_;
};
