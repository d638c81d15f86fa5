#pragma once
// The balloons the program asked the shell for, as far as the program can know where they are:
// which of them may be on the screen now (a capture takes them down first, so that no picture
// shows one), and what a click on the one shown does.
//
// The shell says little, and only in the tray callback, which names no balloon: it shows a
// balloon (NIN_BALLOONSHOW), ends one that timed out or was hidden (NIN_BALLOONTIMEOUT,
// NIN_BALLOONHIDE) or that the user clicked (NIN_BALLOONUSERCLICK). Windows 10 and 11 turn
// balloons into toasts and queue them: each one asked for is shown in its turn and ends in
// its turn, so the ends are matched to the balloons in the order they were shown, and the end
// of an older balloon that comes after a newer one was shown leaves the newer one's action be.
// A shell that tells nothing (Wine) shows a balloon a moment after it was asked for and takes
// it away after some seconds: a balloon it never reported shown counts as on the screen for
// that long, and a click goes to the newest one.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

// A balloon that the shell never reported shown counts as possibly on the screen this long
// after it was asked for: Wine shows one 2 s after it was asked for and keeps it 10 s; Windows
// shows one for the message duration of the accessibility settings, 5 s by default, with a
// second of fading in and five of fading out.
constexpr uint64_t UNREPORTED_NOTICE_LIFE_MILLISECONDS = 15000;
// A balloon reported shown whose end never came counts as gone after this: the shell keeps
// no balloon longer than 30 s (Windows' and Wine's upper limit), and a queued toast waits its
// turn before that.
constexpr uint64_t SHOWN_NOTICE_LIFE_MILLISECONDS = 60000;

enum class NoticeClick { Nothing, ShowFileInFolder, OpenSettings };

// What a click on a balloon does, and the saved file it concerns.
struct NoticeAction {
    NoticeClick Click = NoticeClick::Nothing;
    std::wstring Path;

    friend bool operator==(const NoticeAction&, const NoticeAction&) = default;
};

class NoticeLedger {
  public:
    // The program asked the shell for a balloon; a failure notice is marked as such.
    void Asked(NoticeAction action, bool failure, uint64_t nowMilliseconds);

    // NIN_BALLOONSHOW: the oldest balloon not yet shown is on the screen now.
    void ShellShowed(uint64_t nowMilliseconds);
    // NIN_BALLOONTIMEOUT, NIN_BALLOONHIDE: the oldest balloon on the screen went.
    void ShellEnded();
    // NIN_BALLOONUSERCLICK: what the click does. It goes to the newest balloon on the screen,
    // or, where the shell reports no balloon shown, to the newest one asked for; that balloon
    // goes with the click.
    NoticeAction Clicked();
    // The program took its balloon off the screen: every balloon asked for so far is gone, and
    // an end the shell reports for one of them afterwards concerns none that is left.
    void TakenDown();

    // Whether a balloon of the program's may be on the screen now.
    bool MaybeOnScreen(uint64_t nowMilliseconds) const;
    // Whether a failure notice may still be on the screen, asked for less than keptMilliseconds
    // ago and not reported gone.
    bool FailureShown(uint64_t nowMilliseconds, uint64_t keptMilliseconds) const;

  private:
    struct Notice {
        NoticeAction Action;
        bool Failure = false;
        uint64_t AskedAt = 0;
        bool Shown = false;
        uint64_t ShownAt = 0;
    };
    bool MaybeOnScreen(const Notice& notice, uint64_t nowMilliseconds) const;

    // Oldest first. The shell keeps only a few balloons of one icon; the oldest go first.
    std::deque<Notice> notices_;
};

// How many balloons the ledger follows at most.
constexpr size_t NOTICE_LEDGER_SIZE = 16;
