#pragma once
// What the save-folder and encoder tests share: a main frame whose window only receives (its
// own start-up, threads, tray icon and hotkey, does not run), a private folder under the temp
// folder, the hand-over of a job as a producer makes it, the reading of what was posted to the
// frame, and the fixture that puts them together.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/bmdc_win.h"
#include "capture/encode_job_win.h"
#include "capture/saved_shot_ticket_win.h"
#include "framework/sync_win.h"
#include "settings/settings.h"
#include "shots/join_path.h"
#include "shots/shot_format.h"
#include "tests/win/test_app_win.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"

namespace engine_test {

inline constexpr wchar_t FRAME_CLASS[] = L"MireloEngineTestFrame";
// Long enough for any thread of these tests to finish under a slow Wine; a test that reaches it
// has failed anyway.
inline constexpr DWORD GIVE_UP_MS = 30000;
inline constexpr DWORD POLL_MS = 10;

// The real CMainFrame with a message-only window of its own. The window has the frame's
// handle, so whatever the code under test posts to the frame lands in this thread's queue,
// where the test reads it instead of the frame's handlers.
class TestFrame : public CMainFrame {
  public:
    TestFrame() : CMainFrame(App(), App().StartEvent) {}
    bool CreateWindowOnly() {
        RegisterWindowClass(FRAME_CLASS, 0, nullptr, nullptr, nullptr);
        return CreateEx(0, FRAME_CLASS, L"", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr);
    }
    ~TestFrame() override {
        if (Handle() != nullptr) {
            ::DestroyWindow(Handle());
        }
    }

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        return Default(message, wParam, lParam);
    }
    // The test owns the object; it is not deleted with its window.
    void OnFinalMessage() override {}
};

// What a producer (the capture worker, the region overlay's result) puts into an encoder job.
struct JobOrder {
    std::wstring Path;
    // The hold on the prefix the path was named under, which the job keeps to its end.
    PrefixHold Prefix{};
    ImagePtr Image{};
    int32_t Format = FORMAT_PNG;
    // All zero: the moment of the hand-over.
    FILETIME CaptureTime{};
    std::optional<SavedShotTicket> Ticket{};
};

// Makes the job and hands it on as a producer does, with one unit of the engine's encoder
// semaphore, which it waits for up to waitMs.
inline void HandJob(ShotEngine& engine, JobOrder order, DWORD waitMs = 0) {
    ASSERT_EQ(::WaitForSingleObject(engine.EncoderSemaphore.Get(), waitMs), WAIT_OBJECT_0);
    auto* job = new EncodeJob();
    job->Owner = &engine;
    job->CaptureTime = order.CaptureTime;
    if (job->CaptureTime.dwLowDateTime == 0 && job->CaptureTime.dwHighDateTime == 0) {
        ::GetSystemTimeAsFileTime(&job->CaptureTime);
    }
    job->Format = order.Format;
    job->Path = std::move(order.Path);
    job->PrefixLock = std::move(order.Prefix);
    job->Image = std::move(order.Image);
    job->Ticket = std::move(order.Ticket);
    StartEncodeJob(job);
}

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Takes every WM_APP_NOTICE, WM_SHOT_SAVED and WM_SERIES_ENDED waiting for the window, in
// order. A WM_SHOT_SAVED may carry a shot that the caller then owns.
inline std::vector<Posted> TakePosted(HWND window) {
    std::vector<Posted> posted;
    MSG message{};
    while (::PeekMessageW(&message, window, WM_APP_NOTICE, WM_SERIES_ENDED, PM_REMOVE)) {
        posted.push_back({message.message, message.wParam, message.lParam});
    }
    return posted;
}

// Polls until the condition holds; false when it never did.
template <class Condition>
bool WaitFor(Condition condition, DWORD giveUpMs = GIVE_UP_MS) {
    const ULONGLONG start = ::GetTickCount64();
    while (!condition()) {
        if (::GetTickCount64() - start > giveUpMs) {
            return condition();
        }
        ::Sleep(POLL_MS);
    }
    return true;
}

inline bool PathExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// An empty file, closed at once; false when it could not be made.
inline bool MakeFile(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(file);
    return true;
}

inline void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW entry{};
    HANDLE find = ::FindFirstFileW(JoinPath(path, L"*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring child = JoinPath(path, name);
            ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                RemoveTree(child);
            } else {
                ::DeleteFileW(child.c_str());
            }
        } while (::FindNextFileW(find, &entry));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(path.c_str());
}

// A new, empty folder under the temp folder, removed with everything in it at the end.
class ScratchFolder {
  public:
    ScratchFolder() {
        wchar_t temp[MAX_PATH + 1] = {};
        ::GetTempPathW(MAX_PATH + 1, temp);
        for (unsigned i = 0; i < 1000 && path_.empty(); ++i) {
            const std::wstring candidate =
                JoinPath(temp, L"mirelo-engine-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(i));
            if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
                path_ = candidate;
            }
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        if (!path_.empty()) {
            RemoveTree(path_);
        }
    }
    const std::wstring& Path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return JoinPath(path_, name); }

  private:
    std::wstring path_;
};

// The names in a folder in sorted order, "." and ".." left out.
inline std::vector<std::wstring> NamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry{};
    HANDLE find = ::FindFirstFileW(JoinPath(folder, L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(name);
        }
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// A shot number as a file name writes it.
inline std::wstring EightDigits(int number) {
    std::wstring digits = std::to_wstring(number);
    return std::wstring(digits.size() < 8 ? 8 - digits.size() : 0, L'0') + digits;
}

inline uint64_t Ticks(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

inline uint64_t NowTicks() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return Ticks(now);
}

inline uint64_t NowUnixSeconds() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return (Ticks(now) - 116444736000000000ULL) / 10000000ULL;
}

// The seconds of a prefix "mlo-<seconds>-", or nothing when it is not of that form.
inline std::optional<uint64_t> PrefixSeconds(const std::wstring& prefix) {
    const std::wstring head = L"mlo-";
    if (prefix.size() < head.size() + 2 || prefix.compare(0, head.size(), head) != 0 ||
        prefix.back() != L'-') {
        return std::nullopt;
    }
    uint64_t seconds = 0;
    for (size_t i = head.size(); i + 1 < prefix.size(); ++i) {
        if (prefix[i] < L'0' || prefix[i] > L'9') {
            return std::nullopt;
        }
        seconds = seconds * 10 + static_cast<uint64_t>(prefix[i] - L'0');
    }
    return seconds;
}

// A TestFrame with the given number of encoder slots, saving into a scratch folder of its own;
// the frame goes before the folder. A test's own settings go on top, in its SetUp after this one.
class EngineTest : public AppSettingsTest {
  protected:
    explicit EngineTest(int encoderThreads) : encoderThreads_(encoderThreads) {}

    void SetUp() override {
        AppSettingsTest::SetUp();
        ASSERT_FALSE(scratch.Path().empty());
        {
            CMireloApp& app = App();
            fw::ScopeLock lock(app.SettingsLock);
            app.EncoderThreads = encoderThreads_;
            app.SaveDirectory = scratch.Path();
        }
        frame = std::make_unique<TestFrame>();
        ASSERT_TRUE(frame->CreateWindowOnly());
    }
    void TearDown() override {
        frame.reset();  // closes the lock file before the folder goes
        AppSettingsTest::TearDown();
    }

    static void UseFolder(const std::wstring& folder) {
        CMireloApp& app = App();
        fw::ScopeLock lock(app.SettingsLock);
        app.SaveDirectory = folder;
    }

    ScratchFolder scratch;
    std::unique_ptr<TestFrame> frame;

  private:
    int encoderThreads_;
};

}  // namespace engine_test
