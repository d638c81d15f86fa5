#pragma once
// One image on its way from a producer (the capture worker, the region overlay's result) to an
// encoder thread, which owns the job and deletes it.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "capture/bmdc_win.h"
#include "capture/saved_shot_ticket_win.h"
#include "shots/save_folder_win.h"
#include "shots/shot_format.h"

class ShotEngine;

struct EncodeJob {
    ShotEngine* Owner = nullptr;  // whose EncoderSemaphore and RunningEncoders the job releases
    FILETIME CaptureTime{};
    int32_t Format = FORMAT_PNG;  // FORMAT_JPEG, or PNG for every other value
    std::wstring Path;
    // The prefix Path was numbered under, kept reserved until the job is deleted.
    PrefixHold PrefixLock;
    ImagePtr Image;
    int32_t Beep = 0;
    // Set when the saved shot goes on to the clipboard or the saved notice; the job then
    // reports it, for the clipboard with its pixels and, for a PNG, its bytes.
    std::optional<SavedShotTicket> Ticket;
};

// Hands a job that holds one unit of Owner's EncoderSemaphore to a new encoder thread at
// below-normal priority, counted in RunningEncoders. When the thread cannot start, the unit
// is given back, the count undone, the job deleted and the save-failed notice posted.
void StartEncodeJob(EncodeJob* job);

// One encoder job's thread; the parameter is an EncodeJob that the thread owns and deletes.
unsigned EncodeThreadProc(void* job);
