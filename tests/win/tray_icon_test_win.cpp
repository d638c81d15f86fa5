// The tray icon of a real main frame: re-adding after the taskbar came back, the saved-file
// flash and the error icon, seen through the shell and the frame's small icon. The frame runs
// on a thread of its own, so that a frame that blocks (a message box, endless retries) shows
// as a failed test instead of a hung one.

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <thread>

#include "app/mirelo_app_win.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"
#include "tray/notify_icon_data_win.h"

namespace {

// Long enough for any handler of the frame, short against the ten seconds of retries.
constexpr UINT CALL_TIMEOUT_MS = 5000;
constexpr int FLASH_POLLS = 300;
constexpr DWORD FLASH_POLL_PAUSE_MS = 10;
constexpr int STUCK_WAIT_ROUNDS = 300;
constexpr DWORD STUCK_WAIT_PAUSE_MS = 100;

// The frame and its message loop on their own thread.
class FrameThread {
  public:
    FrameThread() {
        thread_ = std::thread([this] { Run(); });
        while (state_.load() == 0) {
            ::Sleep(1);
        }
    }
    FrameThread(const FrameThread&) = delete;
    FrameThread& operator=(const FrameThread&) = delete;
    ~FrameThread() {
        if (window_ != nullptr) {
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
        thread_.join();
    }

    HWND Window() const { return window_; }
    CMainFrame* Frame() const { return frame_; }

    // Sends to the frame and fails instead of waiting for ever; false when it did not answer.
    bool Call(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result = nullptr) {
        DWORD_PTR answer = 0;
        if (::SendMessageTimeoutW(window_, message, wParam, lParam, SMTO_NORMAL, CALL_TIMEOUT_MS,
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

    // A dialog window that the frame's thread opened, such as a message box.
    HWND OpenDialog() const {
        HWND found = nullptr;
        ::EnumThreadWindows(
            threadId_,
            [](HWND window, LPARAM param) -> BOOL {
                wchar_t name[16] = {};
                ::GetClassNameW(window, name, 16);
                if (::IsWindowVisible(window) && lstrcmpW(name, L"#32770") == 0) {
                    *reinterpret_cast<HWND*>(param) = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }

  private:
    void Run() {
        threadId_ = ::GetCurrentThreadId();
        auto* frame = new CMainFrame;
        if (!frame->LoadFrame()) {
            delete frame;
            state_.store(2);
            return;
        }
        frame_ = frame;
        window_ = frame->Handle();
        state_.store(1);
        MSG message{};
        // The frame deletes itself after its window is gone; the loop ends with it.
        while (::IsWindow(window_) && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }

    void DismissMessageBoxes() {
        for (HWND box = OpenDialog(); box != nullptr; box = OpenDialog()) {
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            ::Sleep(50);
        }
    }

    std::thread thread_;
    std::atomic<int> state_{0};
    DWORD threadId_ = 0;
    CMainFrame* frame_ = nullptr;
    HWND window_ = nullptr;
    bool stuck_ = false;
};

// Whether the shell holds the frame's icon: only an existing icon can be modified.
bool IconInTray(HWND window) {
    NOTIFYICONDATAW data = NewNotifyIconData(window);
    return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void RemoveIconAsTheShellWould(HWND window) {
    NOTIFYICONDATAW data = NewNotifyIconData(window);
    ::Shell_NotifyIconW(NIM_DELETE, &data);
}

template <class Done>
bool PollUntil(Done done) {
    for (int i = 0; i < FLASH_POLLS; ++i) {
        if (done()) {
            return true;
        }
        ::Sleep(FLASH_POLL_PAUSE_MS);
    }
    return done();
}

class TrayIconTest : public testing::Test {
  protected:
    void SetUp() override {
        CMireloApp& app = App();
        app.HotKeyName = L"Ctrl + Alt + Shift + F7";
        // A combination nothing else in the prefix holds; a failed registration would open the
        // settings dialog.
        app.HotKeyModifier = MOD_CONTROL | MOD_ALT | MOD_SHIFT;
        app.HotKeyVKey = VK_F7;
        app.ShowBalloonOnStartup = 0;
        app.EncoderThreads = 1;
        app.ScreenShotRange = RANGE_DESKTOP;
        app.Continuous = 0;
        app.SetRangeOnNextHotKey = 0;
        taskbarCreated_ = ::RegisterWindowMessageW(L"TaskbarCreated");
    }

    UINT taskbarCreated_ = 0;
};

}  // namespace

TEST_F(TrayIconTest, TaskbarCreatedAddsTheIconAgain) {
    FrameThread frame;
    ASSERT_NE(frame.Window(), nullptr);
    ASSERT_EQ(frame.Frame()->HotKeyRegistered, 1);
    ASSERT_TRUE(IconInTray(frame.Window())) << "the frame adds its icon when it is created";

    RemoveIconAsTheShellWould(frame.Window());
    ASSERT_FALSE(IconInTray(frame.Window()));

    LRESULT result = -1;
    ASSERT_TRUE(frame.Call(taskbarCreated_, 0, 0, &result));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(IconInTray(frame.Window()));
    EXPECT_EQ(frame.OpenDialog(), nullptr);
}

TEST_F(TrayIconTest, TaskbarCreatedWhileTheIconIsThereNeitherRetriesNorComplains) {
    FrameThread frame;
    ASSERT_NE(frame.Window(), nullptr);
    ASSERT_TRUE(IconInTray(frame.Window()));

    LRESULT result = -1;
    EXPECT_TRUE(frame.Call(taskbarCreated_, 0, 0, &result)) << "the frame stopped answering";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(frame.OpenDialog(), nullptr) << "a message box about the taskbar opened";
    EXPECT_TRUE(IconInTray(frame.Window()));
}

TEST_F(TrayIconTest, SavedFileFlashesTheIconAndComesBack) {
    FrameThread frame;
    ASSERT_NE(frame.Window(), nullptr);
    HICON normal = frame.SmallIcon();
    ASSERT_NE(normal, nullptr);

    LRESULT result = 0;
    ASSERT_TRUE(frame.Call(WM_SHOT_SAVED, 0, 0, &result));
    EXPECT_EQ(result, 1);
    HICON saved = frame.SmallIcon();
    EXPECT_NE(saved, nullptr);
    EXPECT_NE(saved, normal);

    // A second file during the flash keeps the saved picture.
    ASSERT_TRUE(frame.Call(WM_SHOT_SAVED, 0, 0));
    EXPECT_EQ(frame.SmallIcon(), saved);

    // The timer brings back the very same handle: one loaded icon per picture.
    EXPECT_TRUE(PollUntil([&] { return frame.SmallIcon() == normal; }));
    EXPECT_TRUE(IconInTray(frame.Window()));
}

TEST_F(TrayIconTest, ErrorIconWinsOverTheFlash) {
    FrameThread frame;
    ASSERT_NE(frame.Window(), nullptr);
    HICON normal = frame.SmallIcon();
    ASSERT_TRUE(frame.Call(WM_SHOT_SAVED, 0, 0));
    HICON saved = frame.SmallIcon();

    // As after a failed registration of a new hotkey; the next refresh shows it.
    frame.Frame()->HotKeyRegistered = 0;
    ASSERT_TRUE(frame.Call(WM_SHOT_SAVED, 0, 0));
    HICON error = frame.SmallIcon();
    EXPECT_NE(error, nullptr);
    EXPECT_NE(error, normal);
    EXPECT_NE(error, saved);

    // When the flash ends the error stays.
    // Each call passes through the frame's thread, so the flag read after it is current.
    EXPECT_TRUE(
        PollUntil([&] { return frame.Call(WM_NULL, 0, 0) && frame.Frame()->SavedIconShown == 0; }));
    EXPECT_EQ(frame.SmallIcon(), error);
    frame.Frame()->HotKeyRegistered = 1;  // so that the frame unregisters its hotkey
}

TEST_F(TrayIconTest, EveryNoticeCodeIsAnswered) {
    FrameThread frame;
    ASSERT_NE(frame.Window(), nullptr);
    for (WPARAM code : {0, 1, 2, 3, 4, 5, 100}) {
        LRESULT result = 0;
        ASSERT_TRUE(frame.Call(WM_APP_NOTICE, code, 0, &result)) << "code " << code;
        EXPECT_EQ(result, 1) << "code " << code;
    }
    EXPECT_TRUE(IconInTray(frame.Window()));
}
