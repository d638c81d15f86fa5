#pragma once
// The balloons of the frame tests, taken from the program's calls of the shell.

#include <windows.h>
#include <shellapi.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/win/import_hook_win.h"

namespace frame_test {

// Every balloon the program asks the shell for, in order. The calls still reach the shell.
class BalloonRecorder {
  public:
    struct Balloon {
        DWORD message;
        DWORD size;
        HWND window;
        UINT id;
        UINT flags;
        std::wstring text;
        std::wstring title;
        DWORD icon;
        UINT timeout;
    };

    BalloonRecorder() { instance_ = this; }
    BalloonRecorder(const BalloonRecorder&) = delete;
    BalloonRecorder& operator=(const BalloonRecorder&) = delete;
    ~BalloonRecorder() { instance_ = nullptr; }

    std::vector<Balloon> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(balloons_, {});
    }

  private:
    static BOOL WINAPI Record(DWORD message, PNOTIFYICONDATAW data) {
        BalloonRecorder* self = instance_;
        if (data != nullptr && (data->uFlags & NIF_INFO) != 0) {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->balloons_.push_back({message, data->cbSize, data->hWnd, data->uID, data->uFlags,
                                       data->szInfo, data->szInfoTitle, data->dwInfoFlags,
                                       data->uTimeout});
        }
        return self->hook_.Original()(message, data);
    }

    static inline BalloonRecorder* instance_ = nullptr;
    std::mutex mutex_;
    std::vector<Balloon> balloons_;
    ImportHook<decltype(__imp_Shell_NotifyIconW)> hook_{__imp_Shell_NotifyIconW, &Record};
};

}  // namespace frame_test
