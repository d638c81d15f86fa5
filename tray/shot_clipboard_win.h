#pragma once
// A saved shot made ready for the clipboard, and put there. Two formats: the registered format
// "PNG" with the bytes of a PNG file, so that programs that take PNG get exactly the file; and
// CF_DIB with the captured pixels, which every program that pastes a picture reads, for a JPEG
// shot as for a PNG one. From CF_DIB the system makes CF_DIBV5 and CF_BITMAP for programs that
// ask for those.

#include <windows.h>

#include "capture/saved_shot_win.h"
#include "framework/unique_handle_win.h"

class ShotClipboard {
  public:
    ShotClipboard();
    ShotClipboard(const ShotClipboard&) = delete;
    ShotClipboard& operator=(const ShotClipboard&) = delete;

    // Makes the formats of the shot, in place of those of a shot still waiting: the PNG from
    // the bytes the shot kept, or for the newest of a series from its file. False when there
    // is no memory even for the bitmap; a PNG's bytes without memory, or a file that cannot be
    // read back whole, are left out.
    bool Prepare(const SavedShot& shot);
    bool IsWaiting() const { return dib_.IsValid(); }
    void Drop();

    enum class Outcome { Copied, Busy, Failed };
    // One attempt: opens the clipboard with `owner` as its owner, empties it and puts the
    // formats on it. Busy while another program holds the clipboard open; the formats then wait
    // for the next attempt. After Copied and Failed nothing waits; Failed leaves the clipboard
    // empty, never with some of the formats on it.
    Outcome TryPut(HWND owner);

  private:
    UINT pngFormat_;
    fw::UniqueGlobal png_;
    fw::UniqueGlobal dib_;
};
