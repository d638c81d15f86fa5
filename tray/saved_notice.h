#pragma once
// The notice that names a saved file, and what a click on a notice leads to. A single shot (a
// press of the hotkey, a region) has its notice as soon as its file is whole; a held series has
// one when it is over, with the number of its shots that were saved and the newest one's name,
// so that a series does not restart the shell's wait for a balloon with every shot. A series
// that saved one shot says so as a single shot does. A newer saved notice replaces the one
// shown. A failure notice outranks them: while one may still be on screen no saved notice
// replaces it, and the failure notices keep their own throttle (tray/notice_throttle.h).
//
// A click on a saved notice opens the save folder with its file selected, on the save-failed
// notice the settings dialog, on any other nothing; which balloon a click concerns is the
// ledger's to say (tray/notice_ledger.h).

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tray/clipboard_choice.h"
#include "tray/notice_ledger.h"

// How long a failure notice is kept from being replaced by a saved notice: about as long as
// the shell shows it.
constexpr uint64_t FAILURE_NOTICE_KEPT_MILLISECONDS = 10000;

struct SavedNoticeText {
    int32_t Count = 1;      // shots saved; a single shot is one
    bool Series = false;    // the notice of a held series of more than one saved shot
    std::wstring FileName;  // the newest saved file's name, without its folder
    std::wstring Path;      // its whole path, for the click

    friend bool operator==(const SavedNoticeText&, const SavedNoticeText&) = default;
};

class SavedNotices {
  public:
    // A shot's file is whole. Returns the notice to show now: for a single shot while no
    // failure notice is shown, nothing for a shot of a series (it is counted for the series'
    // notice).
    std::optional<SavedNoticeText> Saved(const ShotTag& tag, const std::wstring& path,
                                         bool failureShown);
    // No shot of the series is left to be saved: its notice, when any of its shots was saved and
    // no failure notice is shown.
    std::optional<SavedNoticeText> SeriesEnded(uint32_t series, bool failureShown);

  private:
    struct SeriesSaved {
        int32_t Count = 0;
        uint64_t NewestOrder = 0;
        std::wstring NewestPath;
    };
    std::map<uint32_t, SeriesSaved> series_;
    uint64_t newestSingleOrder_ = 0;
};

// What a click on the saved notice of this file does.
NoticeAction SavedNoticeClick(const SavedNoticeText& notice);
// What a click on the notice with this code (tray/messages.h) does.
NoticeAction NoticeCodeClick(int32_t code);
// Whether the notice with this code tells of a failure.
bool IsFailureNotice(int32_t code);

// The last part of a path: what follows its last backslash or slash.
std::wstring FileNameOf(const std::wstring& path);
