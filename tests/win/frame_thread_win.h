#pragma once
// A real main frame, created and run with its message loop on a thread of its own, so that a
// frame that blocks (a message box, endless retries, a shutdown that waits for ever) shows as a
// failed test instead of a hung one.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "tests/win/engine_test_frame_win.h"
#include "tray/main_frame_win.h"

namespace frame_test {

// Long enough for any handler of the frame, short against the ten seconds of tray retries.
inline constexpr UINT CALL_TIMEOUT_MS = 5000;
// Long enough for a frame to end under a slow Wine; one that takes longer hangs.
inline constexpr DWORD END_TIMEOUT_MS = engine_test::GIVE_UP_MS;
inline constexpr int STUCK_WAIT_ROUNDS = 300;
inline constexpr DWORD STUCK_WAIT_PAUSE_MS = 100;

using engine_test::WaitFor;

class FrameThread {
  public:
    // How the frame is created on its thread; by default as the program creates it.
    using Creation = std::function<bool(CMainFrame&)>;

    explicit FrameThread(Creation create = [](CMainFrame& frame) { return frame.LoadFrame(); })
        : create_(std::move(create)) {
        thread_ = std::thread([this] { Run(); });
        if (!WaitFor([this] { return state_.load() != STARTING; }, END_TIMEOUT_MS)) {
            ADD_FAILURE() << "the frame's creation did not return: its shutdown hangs";
        }
    }
    FrameThread(const FrameThread&) = delete;
    FrameThread& operator=(const FrameThread&) = delete;
    ~FrameThread() {
        if (state_.load() == STARTING) {
            thread_.detach();  // hangs in its creation; the process ends it
            return;
        }
        if (state_.load() == RUNNING) {
            if (stuck_) {
                // A frame that stopped answering is retrying and will end in a message box:
                // wait for it and close it, so that the frame is not destroyed from inside its
                // own handler.
                for (int i = 0; i < STUCK_WAIT_ROUNDS && OpenDialog() == nullptr; ++i) {
                    ::Sleep(STUCK_WAIT_PAUSE_MS);
                }
                DismissMessageBoxes();
            }
            ::PostMessageW(window_, WM_CLOSE, 0, 0);
        }
        if (!WaitUntilEnded()) {
            ADD_FAILURE() << "the frame's thread did not end: its shutdown hangs";
            thread_.detach();  // the process ends it; joining would hang the test run
            return;
        }
        thread_.join();
    }

    // False when the creation failed; the frame is gone then.
    bool Created() const { return window_ != nullptr; }
    HWND Window() const { return window_; }
    CMainFrame* Frame() const { return frame_; }
    DWORD ThreadId() const { return threadId_; }

    // The window is gone and the thread has left its message loop.
    bool WaitUntilEnded(DWORD timeoutMs = END_TIMEOUT_MS) {
        return WaitFor([this] { return state_.load() == ENDED; }, timeoutMs);
    }

    // Sends to the frame and fails instead of waiting for ever; false when it did not answer.
    bool Call(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result = nullptr,
              UINT timeoutMs = CALL_TIMEOUT_MS) {
        DWORD_PTR answer = 0;
        if (::SendMessageTimeoutW(window_, message, wParam, lParam, SMTO_NORMAL, timeoutMs,
                                  &answer) == 0) {
            stuck_ = true;
            return false;
        }
        if (result != nullptr) {
            *result = static_cast<LRESULT>(answer);
        }
        return true;
    }

    HICON SmallIcon() {
        LRESULT icon = 0;
        return Call(WM_GETICON, ICON_SMALL, 0, &icon) ? reinterpret_cast<HICON>(icon) : nullptr;
    }

    // A visible window of the given class that the frame's thread opened: "#32770" for a
    // message box, "#32768" for a popup menu.
    HWND OpenWindowOfClass(const wchar_t* className) const {
        struct Search {
            const wchar_t* className;
            HWND found;
        } search{className, nullptr};
        ::EnumThreadWindows(
            threadId_,
            [](HWND window, LPARAM param) -> BOOL {
                auto* s = reinterpret_cast<Search*>(param);
                wchar_t name[16] = {};
                ::GetClassNameW(window, name, 16);
                if (::IsWindowVisible(window) && lstrcmpW(name, s->className) == 0) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    HWND OpenDialog() const { return OpenWindowOfClass(L"#32770"); }

  private:
    enum State { STARTING, RUNNING, ENDED };

    void Run() {
        threadId_ = ::GetCurrentThreadId();
        auto* frame = new CMainFrame(App(), App().StartEvent);
        if (!create_(*frame)) {
            // A frame whose window was made and destroyed again has deleted itself with it;
            // one that never had a window is still here.
            if (MainFrame() == frame) {
                delete frame;
            }
            state_.store(ENDED);
            return;
        }
        frame_ = frame;
        window_ = frame->Handle();
        state_.store(RUNNING);
        MSG message{};
        // The frame deletes itself after its window is gone; the loop ends with it.
        while (::IsWindow(window_) && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        state_.store(ENDED);
    }

    void DismissMessageBoxes() {
        for (HWND box = OpenDialog(); box != nullptr; box = OpenDialog()) {
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            ::Sleep(50);
        }
    }

    Creation create_;
    std::thread thread_;
    std::atomic<State> state_{STARTING};
    DWORD threadId_ = 0;
    CMainFrame* frame_ = nullptr;
    HWND window_ = nullptr;
    bool stuck_ = false;
};

}  // namespace frame_test
