#pragma once
// What the way of a shot shares between the frame's thread and the workers: the capture
// worker's requests and events, the encoder slots and their count, the save folder with its
// prefix and numbering, the order for the clipboard and the queue of saved shots. The main frame
// is one; the capture side knows it only as this, so capture/ needs nothing of the frame's
// folder.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "capture/capture_target_pool_win.h"
#include "capture/saved_shot_win.h"
#include "capture/shot_requests_win.h"
#include "framework/sync_win.h"
#include "framework/unique_handle_win.h"
#include "settings/settings_host_win.h"
#include "shots/save_folder_win.h"

class ShotEngine {
  public:
    explicit ShotEngine(SettingsHost& settings)
        : CaptureTargets(static_cast<size_t>(settings.Values().EncoderThreads) + 1),
          settings_(settings) {}
    ShotEngine(const ShotEngine&) = delete;
    ShotEngine& operator=(const ShotEngine&) = delete;
    virtual ~ShotEngine() = default;

    // The application's settings, which the frame's handlers and workers read and change.
    SettingsHost& SharedSettings() const { return settings_; }
    // The window that the workers report to (capture/frame_messages.h).
    virtual HWND ReportWindow() const = 0;

    // Save folder (capture/shot_destination_win.cpp): true when the folder exists and FilePrefix,
    // LockFile, ShotSequence and PreparedFolder are ready.
    bool PrepareSaveFolder();

    // Names the next shot: takes the next sequence number, joins it with the prepared folder
    // and prefix and hands out a hold on the prefix's lock file, all under NamingLock
    // (capture/shot_destination_win.cpp). The shot's job keeps the hold until its file is
    // written or has failed.
    ShotName NextShotName(int32_t format);

    int32_t FolderPrepared = 0;
    std::wstring PreparedFolder;
    PrefixHold LockFile;
    std::wstring FilePrefix;
    std::atomic<int32_t> ShotSequence{0};
    fw::UniqueKernelHandle QuitEvent;
    fw::UniqueKernelHandle CaptureRequestEvent;
    // What the capture worker is asked for, through CaptureRequestEvent.
    ShotRequests Requests{CaptureRequestEvent};
    // Shots made into jobs so far, for the order in which the clipboard takes them.
    std::atomic<uint64_t> ShotOrder{0};
    // The ended flag starts set, and is cleared just before the thread starts: shutdown waits
    // for it, and a thread that never started must not be waited for.
    std::atomic<int32_t> CaptureThreadEnded{1};
    fw::UniqueKernelHandle EncoderSemaphore;
    // The capture worker's images: one per encoder and one for the capture in hand.
    CaptureTargetPool CaptureTargets;
    std::atomic<int32_t> RunningEncoders{0};
    // The shots whose files the encoder jobs have made whole, until the frame takes them.
    SavedShots SavedShotQueue;
    // Guards PreparedFolder, FilePrefix, LockFile and the reset of ShotSequence against the
    // capture worker naming a file, so that it sees either the old or the new ones, never a
    // mixture.
    fw::Mutex NamingLock;

  private:
    SettingsHost& settings_;
};
