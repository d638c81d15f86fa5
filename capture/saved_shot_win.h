#pragma once
// What the clipboard and the saved notice need of a shot whose file is whole. An encoder job
// posts it with WM_SHOT_SAVED; whoever takes the message owns it.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/image_pixels_win.h"
#include "tray/clipboard_choice.h"

struct SavedShot {
    ShotTag Tag;
    // The captured pixels, as the file holds them.
    ImagePixels Pixels;
    // The bytes of a PNG file, exactly as written; empty for a JPEG, or when memory was short.
    std::vector<uint8_t> PngBytes;
    // The whole path of the file, for the notice that names it.
    std::wstring Path;
    bool ForClipboard = false;  // else Pixels and PngBytes stay empty
    bool ForNotice = false;
};

// Posts WM_SHOT_SAVED to the frame, with the shot as lParam, or 0 when there is none (the shot
// is not for the clipboard). A shot that cannot be posted is freed here.
void PostShotSaved(HWND frame, std::unique_ptr<SavedShot> shot);

// The shot a WM_SHOT_SAVED carries, now owned by the caller; null when it carries none.
std::unique_ptr<SavedShot> TakeSavedShot(LPARAM lParam);
