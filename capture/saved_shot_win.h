#pragma once
// What the clipboard and the saved notice need of a shot whose file is whole, and the frame's
// queue of them. An encoder job pushes its saved shot into the queue of the frame that made it
// and posts WM_SHOT_SAVED with nothing in it; the frame takes whatever the queue holds. A
// message that any other program may post so can never hand the frame a pointer.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/image_pixels_win.h"
#include "capture/shot_tag.h"
#include "framework/sync_win.h"

// Counts the saved shots alive, so that a test can see that none is left behind.
class SavedShotCount {
  public:
    SavedShotCount();
    SavedShotCount(const SavedShotCount&);
    SavedShotCount& operator=(const SavedShotCount&) { return *this; }
    ~SavedShotCount();
    static int Live();
};

struct SavedShot {
    ShotTag Tag;
    // The captured pixels, as the file holds them.
    ImagePixels Pixels;
    // The bytes of a PNG file, exactly as written; empty for a JPEG, or when memory was short,
    // and for a shot of a series, whose bytes are read back from its file (PngInFile).
    std::vector<uint8_t> PngBytes;
    // A PNG of a series for the clipboard: only the series' newest goes on it, when the series
    // ends, so no shot keeps a copy of its bytes meanwhile; they are read from Path then.
    bool PngInFile = false;
    // The whole path of the file, for the notice that names it and for PngInFile.
    std::wstring Path;
    bool ForClipboard = false;  // else Pixels and PngBytes stay empty
    bool ForNotice = false;
    SavedShotCount Counted{};
};

// Filled by the encoder threads, emptied by the frame's thread.
class SavedShots {
  public:
    SavedShots() = default;
    SavedShots(const SavedShots&) = delete;
    SavedShots& operator=(const SavedShots&) = delete;

    // A file is whole; `shot` is what the clipboard or the saved notice needs of it, or null
    // when the shot is for neither. A shot that finds no memory in the queue is freed: the file
    // is saved all the same, only the clipboard and the notice go without.
    void Push(std::unique_ptr<SavedShot> shot);

    struct Taken {
        uint32_t Files = 0;                             // files made whole since the last take
        std::vector<std::unique_ptr<SavedShot>> Shots;  // for the clipboard or notice, in order
    };
    Taken Take();

  private:
    fw::Mutex lock_;
    uint32_t files_ = 0;
    std::vector<std::unique_ptr<SavedShot>> shots_;
};

// Pushes the shot into the frame's queue and tells the frame to look.
void PostShotSaved(HWND frame, SavedShots& queue, std::unique_ptr<SavedShot> shot);
