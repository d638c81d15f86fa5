#pragma once
// The notice that names a saved file, and what a click on a notice leads to. A single shot (a
// press of the hotkey, a region) has its notice as soon as its file is whole; a held series has
// one when it is over, with the number of its shots that were saved and the newest one's name,
// so that a series does not restart the shell's wait for a balloon with every shot. A newer
// saved notice replaces the one shown. A failure notice outranks them: while one may still be
// on screen no saved notice replaces it, and the failure notices keep their own throttle
// (tray/notice_throttle.h).
//
// The balloon shown last is remembered with what a click on it does: a saved notice opens the
// save folder with its file selected, the save-failed notice the settings dialog, any other
// nothing. The shell tells of the click or of the balloon's end through the tray callback.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tray/clipboard_choice.h"

// How long a failure notice is kept from being replaced by a saved notice: about as long as
// the shell shows it.
constexpr uint64_t FAILURE_NOTICE_KEPT_MILLISECONDS = 10000;

struct SavedNoticeText {
    int32_t Count = 1;      // shots saved; a single shot is one
    bool Series = false;    // the notice of a held series
    std::wstring FileName;  // the newest saved file's name, without its folder
    std::wstring Path;      // its whole path, for the click

    friend bool operator==(const SavedNoticeText&, const SavedNoticeText&) = default;
};

enum class NoticeClick { Nothing, ShowFileInFolder, OpenSettings };

class SavedNotices {
  public:
    // A shot's file is whole. Returns the notice to show now: for a single shot while the
    // setting is on, nothing for a shot of a series (it is counted for the series' notice).
    std::optional<SavedNoticeText> Saved(const ShotTag& tag, const std::wstring& path,
                                         uint64_t nowMilliseconds);
    // No shot of the series is left to be saved: its notice, when any of its shots was saved.
    std::optional<SavedNoticeText> SeriesEnded(uint32_t series, uint64_t nowMilliseconds);

    // A balloon was shown: a saved notice (with its text) or another notice by its code.
    void SavedShown(const SavedNoticeText& notice);
    void NoticeShown(int32_t code, uint64_t nowMilliseconds);
    // The shell's balloon went (timed out, hidden or clicked away).
    void BalloonGone();

    // What a click on the balloon shown last does, and the path it concerns.
    NoticeClick ClickAction() const;
    const std::wstring& ClickedPath() const { return shownPath_; }

  private:
    bool FailureStillShown(uint64_t nowMilliseconds) const;

    struct SeriesSaved {
        int32_t Count = 0;
        uint64_t NewestOrder = 0;
        std::wstring NewestPath;
    };
    std::map<uint32_t, SeriesSaved> series_;
    uint64_t newestSingleOrder_ = 0;
    bool failureShown_ = false;
    uint64_t failureShownAt_ = 0;
    NoticeClick shownAction_ = NoticeClick::Nothing;
    std::wstring shownPath_;
};

// The last part of a path: what follows its last backslash or slash.
std::wstring FileNameOf(const std::wstring& path);
