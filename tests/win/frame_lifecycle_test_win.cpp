// The main frame's start and end, on a real frame with its own threads: an end of the session
// that finishes every file and the program's exit work before it answers, one that is called
// off, and a creation that fails or throws at any point without leaving a frame that cannot be
// closed.

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/encode_job_win.h"
#include "framework/gdiplus_win.h"
#include "tests/win/allocation_faults_win.h"
#include "tests/win/engine_test_frame_win.h"
#include "tests/win/file_time_gate_win.h"
#include "tests/win/frame_settings_win.h"
#include "tests/win/frame_thread_win.h"
#include "tests/win/gdiplus_session_win.h"
#include "tests/win/test_app_win.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"
#include "tray/notify_icon_data_win.h"

namespace {

using frame_test::FrameThread;
using frame_test::HotKeyTaken;

constexpr wchar_t TEST_COMPANY[] = L"MireloTestFrameLifecycle";
constexpr wchar_t TEST_COMPANY_KEY[] = L"Software\\MireloTestFrameLifecycle";
constexpr int ENCODERS = 3;
// Every point of a creation is reached long before this many allocations.
constexpr long MAX_CREATION_ALLOCATIONS = 2000;
// An end of the session that waits for the files has no time limit; the test gives it this.
constexpr UINT END_SESSION_TIMEOUT_MS = 60000;

bool KeyExists(const std::wstring& path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(key);
    return true;
}

bool IsSignalled(HANDLE event) {
    return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

// Whether the shell holds the frame's icon: only an existing icon can be modified.
bool IconInTray(HWND window) {
    NOTIFYICONDATAW data = NewNotifyIconData(window);
    return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool IsZero(const CLSID& clsid) {
    static const CLSID zero{};
    return ::IsEqualGUID(clsid, zero) != 0;
}

FILETIME CaptureTime() {
    const SYSTEMTIME time{2022, 5, 0, 6, 7, 8, 9, 100};
    FILETIME fileTime{};
    ::SystemTimeToFileTime(&time, &fileTime);
    return fileTime;
}

bool IsWholeJpeg(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::vector<unsigned char> bytes(::GetFileSize(file, nullptr));
    DWORD read = 0;
    const bool ok =
        ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
        read == bytes.size();
    ::CloseHandle(file);
    return ok && bytes.size() > 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 &&
           bytes[bytes.size() - 2] == 0xFF && bytes[bytes.size() - 1] == 0xD9;
}

class FrameLifecycleTest : public frame_test::FrameTest {
  protected:
    FrameLifecycleTest() : FrameTest(ENCODERS) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
        ASSERT_TRUE(gdiplus.Started());
        CMireloApp& app = App();
        app.SSFormat = FORMAT_JPEG;
        app.DeleteSettingsAtExit = 1;
        app.SetRegistryKey(TEST_COMPANY);
        app.Profile().WriteProfileInt(L"Settings", L"ScreenShotRange", 0);
        ASSERT_TRUE(KeyExists(SettingsKey()));
        ASSERT_FALSE(scratch.Path().empty());
    }
    void TearDown() override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, TEST_COMPANY_KEY);
        FrameTest::TearDown();
    }

    static std::wstring SettingsKey() {
        return std::wstring(TEST_COMPANY_KEY) + L"\\" + App().Title() + L"\\Settings";
    }

    // A job as the capture worker hands it on, holding one unit of the encoder semaphore.
    void HandJob(CMainFrame& frame, const std::wstring& path) {
        auto image = std::make_shared<CBMDC>();
        ASSERT_TRUE(image->Create(64, 48));
        engine_test::HandJob(frame, {.Path = path,
                                     .Image = std::move(image),
                                     .Format = FORMAT_JPEG,
                                     .CaptureTime = CaptureTime()});
    }

    GdiplusSession gdiplus;
    engine_test::ScratchFolder scratch;
};

}  // namespace

TEST_F(FrameLifecycleTest, EndOfSessionFinishesEveryFileAndTheExitWorkBeforeItAnswers) {
    FileTimeGate gate;  // outlives the frame's encoder jobs
    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    CMainFrame& mainFrame = *frame.Frame();
    ASSERT_FALSE(IsZero(mainFrame.JpegEncoderClsid));

    LRESULT query = FALSE;
    ASSERT_TRUE(frame.Call(WM_QUERYENDSESSION, 0, 0, &query));
    EXPECT_EQ(query, TRUE) << "the frame keeps the session from ending";

    std::vector<std::wstring> paths;
    for (int i = 0; i < ENCODERS; ++i) {
        paths.push_back(scratch / (L"shot" + std::to_wstring(i) + L".jpg"));
        HandJob(mainFrame, paths.back());
    }
    ASSERT_TRUE(
        frame_test::WaitFor([&] { return gate.Waiting() == ENCODERS; }, frame_test::END_TIMEOUT_MS))
        << "the jobs did not reach the last step of their files";

    std::atomic<bool> answered{false};
    bool delivered = false;
    std::thread session([&] {
        delivered = frame.Call(WM_ENDSESSION, TRUE, 0, nullptr, END_SESSION_TIMEOUT_MS);
        answered.store(true);
    });
    // The handler has begun the shutdown; with every job held it cannot have answered, and the
    // settings must still be there, since the exit work comes after the files.
    const bool quitting = frame_test::WaitFor(
        [&] { return IsSignalled(mainFrame.QuitEvent.Get()); }, frame_test::END_TIMEOUT_MS);
    EXPECT_TRUE(quitting);
    EXPECT_FALSE(answered.load()) << "answered while files were still being written";
    EXPECT_TRUE(KeyExists(SettingsKey()));

    gate.Open();
    session.join();
    ASSERT_TRUE(delivered);
    // Whole, and stamped: the jobs went past their last step before the answer. (The frame
    // may be gone already; only what is outside it is looked at.)
    for (const std::wstring& path : paths) {
        EXPECT_TRUE(IsWholeJpeg(path)) << path;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ(engine_test::Ticks(data.ftLastWriteTime), engine_test::Ticks(CaptureTime()));
    }
    EXPECT_FALSE(KeyExists(std::wstring(TEST_COMPANY_KEY))) << "the settings were not deleted";
    EXPECT_FALSE(IconInTray(frame.Window()));
    EXPECT_FALSE(HotKeyTaken());
    // Nothing is left to keep the program: it closes its window by itself.
    EXPECT_TRUE(frame.WaitUntilEnded());
}

TEST_F(FrameLifecycleTest, ExitWithAShotWaitingForAnEncoderWritesIt) {
    {
        CMireloApp& app = App();
        app.EncoderThreads = 1;
        app.SSFormat = FORMAT_PNG;
        app.SaveDirectory = scratch.Path();
        app.ScreenShotRange = RANGE_DESKTOP;
        app.Continuous = 0;
        app.ShowBalloonOnSave = 0;
        app.CopyToClipboard = 0;
    }
    FileTimeGate gate;  // outlives the frame's encoder jobs
    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    CMainFrame& mainFrame = *frame.Frame();

    // The one encoder holds the first shot; the second has its image and waits for the encoder.
    ASSERT_TRUE(frame.Call(WM_HOTKEY, HOTKEY_ID, 0));
    ASSERT_TRUE(
        frame_test::WaitFor([&] { return gate.Waiting() == 1; }, frame_test::END_TIMEOUT_MS));
    const int32_t first = mainFrame.ShotSequence.load();
    ASSERT_TRUE(frame.Call(WM_HOTKEY, HOTKEY_ID, 0));
    ASSERT_TRUE(frame_test::WaitFor(
        [&] {
            return mainFrame.ShotSequence.load() == first + 1 &&
                   mainFrame.CaptureTargets.InUse() == 1;
        },
        frame_test::END_TIMEOUT_MS))
        << "the second shot was not captured";
    const std::wstring prefix = mainFrame.FilePrefix;

    ASSERT_TRUE(::PostMessageW(frame.Window(), WM_CLOSE, 0, 0));
    ASSERT_TRUE(frame_test::WaitFor([&] { return IsSignalled(mainFrame.QuitEvent.Get()); },
                                    frame_test::END_TIMEOUT_MS));
    gate.Open();
    ASSERT_TRUE(frame.WaitUntilEnded());
    for (const int32_t number : {first, first + 1}) {
        const std::wstring name = prefix + engine_test::EightDigits(number) + L".png";
        EXPECT_TRUE(engine_test::PathExists(scratch / name)) << "lost at exit: " << number;
    }
}

TEST_F(FrameLifecycleTest, AnEndOfSessionThatIsCalledOffChangesNothing) {
    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    CMainFrame& mainFrame = *frame.Frame();

    LRESULT query = FALSE;
    ASSERT_TRUE(frame.Call(WM_QUERYENDSESSION, 0, 0, &query));
    EXPECT_EQ(query, TRUE);
    LRESULT result = -1;
    ASSERT_TRUE(frame.Call(WM_ENDSESSION, FALSE, 0, &result));
    EXPECT_EQ(result, 0);

    EXPECT_FALSE(IsSignalled(mainFrame.QuitEvent.Get()));
    EXPECT_EQ(mainFrame.CaptureThreadEnded.load(), 0) << "the capture worker ended";
    EXPECT_TRUE(KeyExists(SettingsKey()));
    EXPECT_TRUE(IconInTray(frame.Window()));
    EXPECT_TRUE(HotKeyTaken());
}

TEST_F(FrameLifecycleTest, AnEncoderListThatCannotBeHadMeansNoEncoderAndTheFrameStillCloses) {
    UINT count = 0;
    UINT size = 0;
    ASSERT_EQ(gdip::GdipGetImageEncodersSize(&count, &size), Gdiplus::Ok);
    ASSERT_GT(size, 0u);
    bool failed = false;
    FrameThread frame([&](CMainFrame& created) {
        allocation_faults::FailSize(size);
        const bool ok = created.LoadFrame();
        failed = allocation_faults::Stop();
        return ok;
    });
    ASSERT_TRUE(failed) << "the lookup did not ask for the list";
    ASSERT_TRUE(frame.Created());
    CMainFrame& mainFrame = *frame.Frame();
    EXPECT_TRUE(IsZero(mainFrame.PngEncoderClsid));
    EXPECT_TRUE(IsZero(mainFrame.JpegEncoderClsid));
    // The rest of the start-up went on.
    EXPECT_EQ(mainFrame.CaptureThreadEnded.load(), 0);
    EXPECT_TRUE(IconInTray(frame.Window()));
    EXPECT_TRUE(HotKeyTaken());

    ASSERT_TRUE(::PostMessageW(frame.Window(), WM_CLOSE, 0, 0));
    EXPECT_TRUE(frame.WaitUntilEnded()) << "closing hangs";
}

TEST_F(FrameLifecycleTest, ACreationCutShortAtAnyAllocationEndsAndLeavesNothingThatHangs) {
    // Allocation after allocation of the creation fails in turn, until one creation needs
    // fewer than are allowed. Some failures only leave a part out (a thread that cannot
    // start); others end the creation. Either way the frame can be closed, or is gone.
    long allowed = 0;
    bool cutShort = true;
    int endedCreations = 0;
    for (; cutShort && allowed < MAX_CREATION_ALLOCATIONS; ++allowed) {
        SCOPED_TRACE(testing::Message() << allowed << " allocations allowed");
        bool created = false;
        {
            FrameThread frame([&](CMainFrame& made) {
                allocation_faults::FailAfter(allowed);
                created = made.LoadFrame();
                cutShort = allocation_faults::Stop();
                return created;
            });
            if (!created) {
                ++endedCreations;
                EXPECT_EQ(MainFrame(), nullptr) << "a failed frame was left behind";
                EXPECT_FALSE(HotKeyTaken()) << "a failed frame kept the hotkey";
            } else {
                // A frame that was created is whole but for a thread that could not start.
                EXPECT_TRUE(HotKeyTaken());
                EXPECT_TRUE(IconInTray(frame.Window()));
                ASSERT_TRUE(::PostMessageW(frame.Window(), WM_CLOSE, 0, 0));
                EXPECT_TRUE(frame.WaitUntilEnded()) << "closing hangs";
            }
        }
        ASSERT_FALSE(HasFailure());
    }
    EXPECT_FALSE(cutShort) << "every creation met a failure";
    EXPECT_GT(endedCreations, 0) << "no failure ended a creation: the sweep tested nothing";
}
