// How an encoder job's finished file reaches its shot name, in a real folder: renamed through
// its own handle, which nobody else can use to hold or delete it meanwhile; a rename that is
// refused tried again for a while, and where renaming an open file is not supported, made by
// name, the closed file kept from another instance's clean-up by the hold on its prefix that
// the job keeps to its end; a foreign file under the temporary name left alone; a save folder
// longer than MAX_PATH. Every job is handed on as the capture worker hands it, with a hold on
// the prefix it was named under.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/bmdc_win.h"
#include "capture/encode_job_win.h"
#include "shots/shot_file_win.h"
#include "shots/stale_shot_files_win.h"
#include "tests/win/engine_test_frame_win.h"
#include "tests/win/file_time_gate_win.h"
#include "tests/win/import_hook_win.h"
#include "tests/win/test_app_win.h"
#include "tray/messages.h"

namespace {

using namespace engine_test;

constexpr int ENCODERS = 2;
// Clean-ups as they would run this long after the files were last touched, when their age no
// longer keeps them.
constexpr uint64_t AN_HOUR_TICKS = 3600ULL * 10000000ULL;
// Refusals that stop after this many tries.
constexpr int PASSING_REFUSALS = 3;
constexpr int FOREVER = std::numeric_limits<int>::max();

FILETIME CaptureTime() {
    const SYSTEMTIME time{2021, 7, 0, 8, 9, 10, 11, 120};
    FILETIME fileTime{};
    ::SystemTimeToFileTime(&time, &fileTime);
    return fileTime;
}

// Stripes, so that a shot of other pixels or a cut one differs from the reference.
ImagePtr StripedImage() {
    auto image = std::make_shared<CBMDC>();
    if (!image->Create(64, 48)) {
        return nullptr;
    }
    for (int x = 0; x < 64; x += 8) {
        const RECT stripe{x, 0, x + 4, 48};
        HBRUSH brush = ::CreateSolidBrush(RGB(x * 4, 255 - x * 4, 90));
        ::FillRect(image->MemoryDC, &stripe, brush);
        ::DeleteObject(brush);
    }
    return image;
}

std::vector<unsigned char> ReadAll(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    fw::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    unsigned char chunk[4096];
    DWORD read = 0;
    while (file && ::ReadFile(file.Get(), chunk, sizeof(chunk), &read, nullptr) && read > 0) {
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    return bytes;
}

// Answers the renames through a handle with an error, as a file system or a filter on it does
// while some other program holds the file, for a number of tries; every other call passes.
class RenameRefusal {
  public:
    RenameRefusal(DWORD error, int refusals) : error_(error), refusalsLeft_(refusals) {
        instance_ = this;
    }
    RenameRefusal(const RenameRefusal&) = delete;
    RenameRefusal& operator=(const RenameRefusal&) = delete;
    ~RenameRefusal() { instance_ = nullptr; }

    int Tries() const { return tries_.load(); }

  private:
    static BOOL WINAPI Set(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
        RenameRefusal* self = instance_;
        if (kind == FileRenameInfo) {
            self->tries_.fetch_add(1);
            if (self->refusalsLeft_.load() > 0) {
                if (self->refusalsLeft_.load() != FOREVER) {
                    self->refusalsLeft_.fetch_sub(1);
                }
                ::SetLastError(self->error_);
                return FALSE;
            }
        }
        return self->hook_.Original()(file, kind, info, size);
    }

    static inline RenameRefusal* instance_ = nullptr;
    const DWORD error_;
    std::atomic<int> refusalsLeft_;
    std::atomic<int> tries_{0};
    ImportHook<decltype(__imp_SetFileInformationByHandle)> hook_{__imp_SetFileInformationByHandle,
                                                                 &Set};
};

// Refuses what a file system or redirector may refuse at the end of a shot's commit: the time
// stamp, the attributes through the handle and by name, the rename of an open file, and the
// close of the shot's handle (a delayed write that failed on a share), only for the handle
// that was renamed; every other call passes.
class CommitRefusals {
  public:
    struct Refused {
        bool Stamp = false;
        bool AttributesThroughHandle = false;
        bool AttributesByName = false;
        bool OpenRename = false;
        bool Close = false;
    };
    explicit CommitRefusals(Refused refused) : refused_(refused) {}
    CommitRefusals(const CommitRefusals&) = delete;
    CommitRefusals& operator=(const CommitRefusals&) = delete;

    int FailedCloses() const { return failedCloses_.load(); }

  private:
    static BOOL WINAPI Stamp(HANDLE file, const FILETIME* created, const FILETIME* accessed,
                             const FILETIME* written) {
        CommitRefusals* self = instance_;
        if (self->refused_.Stamp) {
            ::SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return self->stamp_.Original()(file, created, accessed, written);
    }
    static BOOL WINAPI Set(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
        CommitRefusals* self = instance_;
        if (kind == FileBasicInfo && self->refused_.AttributesThroughHandle) {
            ::SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (kind == FileRenameInfo) {
            self->renamed_.store(file);
            if (self->refused_.OpenRename) {
                ::SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
        }
        return self->set_.Original()(file, kind, info, size);
    }
    static BOOL WINAPI SetAttributes(LPCWSTR path, DWORD attributes) {
        CommitRefusals* self = instance_;
        if (self->refused_.AttributesByName) {
            ::SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return self->attributes_.Original()(path, attributes);
    }
    static BOOL WINAPI Close(HANDLE handle) {
        CommitRefusals* self = instance_;
        const BOOL closed = self->close_.Original()(handle);
        HANDLE renamed = handle;
        if (self->refused_.Close && handle != nullptr &&
            self->renamed_.compare_exchange_strong(renamed, nullptr)) {
            self->failedCloses_.fetch_add(1);
            ::SetLastError(ERROR_NETNAME_DELETED);
            return FALSE;  // closed all the same, as a failed delayed write leaves the handle
        }
        return closed;
    }

    // Known to the hooks from before the first is put in until after the last is taken out,
    // as any thread of the process may call them meanwhile.
    class Known {
      public:
        explicit Known(CommitRefusals* self) { instance_ = self; }
        Known(const Known&) = delete;
        Known& operator=(const Known&) = delete;
        ~Known() { instance_ = nullptr; }
    };

    static inline CommitRefusals* instance_ = nullptr;
    const Refused refused_;
    const Known known_{this};
    std::atomic<HANDLE> renamed_{nullptr};
    std::atomic<int> failedCloses_{0};
    ImportHook<decltype(__imp_SetFileTime)> stamp_{__imp_SetFileTime, &Stamp};
    ImportHook<decltype(__imp_SetFileInformationByHandle)> set_{__imp_SetFileInformationByHandle,
                                                                &Set};
    ImportHook<decltype(__imp_SetFileAttributesW)> attributes_{__imp_SetFileAttributesW,
                                                               &SetAttributes};
    ImportHook<decltype(__imp_CloseHandle)> close_{__imp_CloseHandle, &Close};
};

// The retry span's clock, for every thread but the test's own: its time moves only when such a
// thread pauses, by the pause it asks for, so that the tries of a span can be counted however
// loaded the machine is.
class RetryClock {
  public:
    RetryClock() { instance_ = this; }
    RetryClock(const RetryClock&) = delete;
    RetryClock& operator=(const RetryClock&) = delete;
    ~RetryClock() { instance_ = nullptr; }

    ULONGLONG Slept() const { return now_.load() - START; }
    DWORD LastPause() const { return lastPause_.load(); }

  private:
    static ULONGLONG WINAPI Now() {
        RetryClock* self = instance_;
        if (::GetCurrentThreadId() == self->testThread_) {
            return self->ticks_.Original()();
        }
        return self->now_.load();
    }
    static void WINAPI Pause(DWORD milliseconds) {
        RetryClock* self = instance_;
        if (::GetCurrentThreadId() == self->testThread_) {
            self->sleep_.Original()(milliseconds);
            return;
        }
        self->lastPause_.store(milliseconds);
        self->now_.fetch_add(milliseconds);
    }

    static constexpr ULONGLONG START = 1000000;
    static inline RetryClock* instance_ = nullptr;
    const DWORD testThread_ = ::GetCurrentThreadId();
    std::atomic<ULONGLONG> now_{START};
    std::atomic<DWORD> lastPause_{0};
    ImportHook<decltype(__imp_GetTickCount64)> ticks_{__imp_GetTickCount64, &Now};
    ImportHook<decltype(__imp_Sleep)> sleep_{__imp_Sleep, &Pause};
};

// Holds every rename by name of the program until the gate opens, right before the call: a
// finished file that its job has closed and not yet put under its shot name.
class MoveGate {
  public:
    MoveGate() { instance_ = this; }
    MoveGate(const MoveGate&) = delete;
    MoveGate& operator=(const MoveGate&) = delete;
    ~MoveGate() {
        Open();
        instance_ = nullptr;
    }
    void Open() { ::SetEvent(open_.Get()); }
    int Waiting() const { return waiting_.load(); }

  private:
    static BOOL WINAPI Move(LPCWSTR from, LPCWSTR to, DWORD flags) {
        MoveGate* self = instance_;
        self->waiting_.fetch_add(1);
        ::WaitForSingleObject(self->open_.Get(), INFINITE);
        return self->hook_.Original()(from, to, flags);
    }

    static inline MoveGate* instance_ = nullptr;
    fw::UniqueKernelHandle open_{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<int> waiting_{0};
    ImportHook<decltype(__imp_MoveFileExW)> hook_{__imp_MoveFileExW, &Move};
};

class ShotCommitTest : public EngineTest {
  protected:
    ShotCommitTest() : EngineTest(ENCODERS) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EngineTest::SetUp());
        // Every job is named under a prefix that the frame holds.
        ASSERT_TRUE(frame->PrepareSaveFolder());
        // What a shot of the image is when nothing stands in its way.
        Hand(scratch / L"reference.png");
        ASSERT_EQ(Reports(), std::vector<UINT>{WM_SHOT_SAVED});
        reference = ReadAll(scratch / L"reference.png");
        ASSERT_FALSE(reference.empty());
        ASSERT_TRUE(::DeleteFileW((scratch / L"reference.png").c_str()));
    }
    void TearDown() override {
        EXPECT_TRUE(WaitFor([this] { return frame->RunningEncoders.load() == 0; }));
        EngineTest::TearDown();
    }

    // A PNG job as the capture worker hands it on: with its unit of the semaphore, and the hold
    // on the prefix its shot was named under, which keeps the prefix's lock file until the job
    // is done.
    void Hand(ShotName shot) {
        ASSERT_TRUE(shot.Prefix) << "a shot named under no prefix";
        HandJob(*frame, {.Path = shot.Path,
                         .Prefix = std::move(shot.Prefix),
                         .Image = StripedImage(),
                         .Format = FORMAT_PNG,
                         .CaptureTime = CaptureTime()});
    }
    // A job for a file of a name of the test's own, under the prefix the frame holds now.
    void Hand(const std::wstring& path) { Hand(ShotName{path, frame->LockFile}); }

    // What the jobs posted, once every one has ended; the only notice they give is the failed
    // save.
    std::vector<UINT> Reports() {
        EXPECT_TRUE(WaitFor([this] { return frame->RunningEncoders.load() == 0; }));
        std::vector<UINT> messages;
        for (const Posted& posted : TakePosted(frame->Handle())) {
            if (posted.message == WM_APP_NOTICE) {
                EXPECT_EQ(posted.wParam, static_cast<WPARAM>(NOTICE_SAVE_FAILED));
            }
            messages.push_back(posted.message);
        }
        return messages;
    }

    std::vector<unsigned char> reference;
};

TEST_F(ShotCommitTest, AFinishedShotCanBeNeitherHeldNorDeletedUnderItsTemporaryName) {
    const std::wstring shot = scratch / L"held.png";
    const std::wstring temporary = shot + L".tmp";
    fw::UniqueFile looker;
    {
        FileTimeGate gate;
        Hand(shot);
        ASSERT_TRUE(WaitFor([&] { return gate.Waiting() == 1; }));

        // As a viewer, a scanner or a sync client opens each new file: all are refused.
        struct Open {
            const char* name;
            DWORD access;
            DWORD share;
        };
        const Open refused[] = {
            {"read, sharing read", GENERIC_READ, FILE_SHARE_READ},
            {"read, sharing all", GENERIC_READ,
             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
            {"delete", DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
        };
        for (const Open& open : refused) {
            fw::UniqueFile other(::CreateFileW(temporary.c_str(), open.access, open.share, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            const DWORD error = ::GetLastError();
            EXPECT_FALSE(other.IsValid()) << open.name;
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << open.name;
        }
        EXPECT_FALSE(::DeleteFileW(temporary.c_str()));
        // One that only looks at the attributes gets in, sharing reading only, and keeps the
        // file open through the rename.
        looker.Reset(::CreateFileW(temporary.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_TRUE(looker.IsValid());
    }
    EXPECT_EQ(Reports(), std::vector<UINT>{WM_SHOT_SAVED});
    EXPECT_TRUE(ReadAll(shot) == reference);
    EXPECT_FALSE(PathExists(temporary));
}

TEST_F(ShotCommitTest, ARenameRefusedForAWhileIsTriedAgainAndNeverOverAnotherFile) {
    static const char OTHERS[] = "another program's file";
    struct Case {
        const char* name;
        DWORD error;
        int refusals;
        bool nameTaken;
        bool saved;
        int fewestTries;
        int mostTries;
        bool wholeSpan;  // tried again until the retry span was over
    };
    // A try at the start and one after each pause of the span.
    constexpr int SPAN_TRIES = ShotFile::RENAME_RETRY_MS / ShotFile::RENAME_RETRY_PAUSE_MS + 1;
    // Held for far more tries than the span has, and then let go: a program that tries on for
    // longer, or without its pauses, saves the shot in the end, and the case ends either way.
    constexpr int HELD_FAR_PAST_THE_SPAN = 10 * SPAN_TRIES;
    const Case cases[] = {
        {"held for a moment", ERROR_SHARING_VIOLATION, PASSING_REFUSALS, false, true,
         PASSING_REFUSALS + 1, PASSING_REFUSALS + 1, false},
        {"denied for a moment", ERROR_ACCESS_DENIED, PASSING_REFUSALS, false, true,
         PASSING_REFUSALS + 1, PASSING_REFUSALS + 1, false},
        // Tried again for the whole span, a try every few milliseconds, then given up.
        {"held past the retries", ERROR_SHARING_VIOLATION, HELD_FAR_PAST_THE_SPAN, false, false, 10,
         SPAN_TRIES, true},
        {"the name taken", ERROR_SUCCESS, 0, true, false, 1, 1, false},
        // Where an open file cannot be renamed: closed, then renamed by its name.
        {"not supported", ERROR_INVALID_PARAMETER, FOREVER, false, true, 1, 1, false},
        {"not supported, the name taken", ERROR_INVALID_PARAMETER, FOREVER, true, false, 1, 1,
         false},
    };
    for (const Case& c : cases) {
        const std::wstring shot = scratch / L"retried.png";
        if (c.nameTaken) {
            fw::UniqueFile other(::CreateFileW(shot.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
            DWORD written = 0;
            ASSERT_TRUE(::WriteFile(other.Get(), OTHERS, sizeof(OTHERS), &written, nullptr));
        }
        int tries = 0;
        ULONGLONG slept = 0;
        DWORD lastPause = 0;
        {
            RetryClock clock;
            RenameRefusal refusal(c.error, c.refusals);
            Hand(shot);
            EXPECT_EQ(Reports(), std::vector<UINT>{c.saved ? WM_SHOT_SAVED : UINT{WM_APP_NOTICE}})
                << c.name;
            tries = refusal.Tries();
            slept = clock.Slept();
            lastPause = clock.LastPause();
        }
        EXPECT_GE(tries, c.fewestTries) << c.name;
        EXPECT_LE(tries, c.mostTries) << c.name;
        if (c.wholeSpan) {
            // Given up at the first look past the span, not before and not later.
            EXPECT_GE(slept, ShotFile::RENAME_RETRY_MS) << c.name;
            EXPECT_LT(slept - lastPause, ShotFile::RENAME_RETRY_MS) << c.name;
        } else {
            EXPECT_EQ(slept, (tries - 1) * ULONGLONG{ShotFile::RENAME_RETRY_PAUSE_MS}) << c.name;
        }
        const std::vector<unsigned char> bytes = ReadAll(shot);
        if (c.saved) {
            EXPECT_TRUE(bytes == reference) << c.name;
        } else if (c.nameTaken) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(OTHERS, sizeof(OTHERS)))
                << c.name;
        }
        EXPECT_EQ(PathExists(shot), c.saved || c.nameTaken) << c.name;
        EXPECT_FALSE(PathExists(shot + L".tmp")) << c.name << ": the temporary file is left";
        ::DeleteFileW(shot.c_str());
    }
}

TEST_F(ShotCommitTest, RefusedStampsCostNoShotAndAFailedCloseIsAFailedSave) {
    using Refused = CommitRefusals::Refused;
    enum class Outcome {
        Saved,          // the shot under its name, visible
        SavedHidden,    // the shot under its name, its hidden attribute kept
        FailedKept,     // the notice, the shot whole under its name
        FailedRemoved,  // the notice, nothing under the shot name
    };
    struct Case {
        const char* name;
        Refused refused;
        Outcome outcome;
        bool stamped;
    };
    const Case cases[] = {
        {"nothing refused", {}, Outcome::Saved, true},
        {"the time stamp", {.Stamp = true}, Outcome::Saved, false},
        {"the attributes through the handle",
         {.AttributesThroughHandle = true},
         Outcome::Saved,
         true},
        {"the attributes every way and the stamp",
         {.Stamp = true, .AttributesThroughHandle = true, .AttributesByName = true},
         Outcome::SavedHidden,
         false},
        {"the attributes through the handle, renamed by name",
         {.AttributesThroughHandle = true, .OpenRename = true},
         Outcome::Saved,
         true},
        // A delayed write that fails on a network share shows when the file is closed.
        {"the close after the rename", {.Close = true}, Outcome::FailedKept, true},
        {"the close before a rename by name",
         {.OpenRename = true, .Close = true},
         Outcome::FailedRemoved,
         true},
    };
    const FILETIME captured = CaptureTime();
    for (const Case& c : cases) {
        const std::wstring shot = scratch / L"refused.png";
        const bool saved = c.outcome == Outcome::Saved || c.outcome == Outcome::SavedHidden;
        const bool kept = c.outcome != Outcome::FailedRemoved;
        {
            CommitRefusals refusals(c.refused);
            Hand(shot);
            EXPECT_EQ(Reports(), std::vector<UINT>{saved ? WM_SHOT_SAVED : UINT{WM_APP_NOTICE}})
                << c.name;
            EXPECT_EQ(refusals.FailedCloses(), c.refused.Close ? 1 : 0) << c.name;
        }
        EXPECT_EQ(PathExists(shot), kept) << c.name;
        EXPECT_FALSE(PathExists(shot + L".tmp")) << c.name << ": the temporary file is left";
        if (kept) {
            EXPECT_TRUE(ReadAll(shot) == reference) << c.name;
            const DWORD attributes = ::GetFileAttributesW(shot.c_str());
            EXPECT_EQ((attributes & FILE_ATTRIBUTE_HIDDEN) != 0, c.outcome == Outcome::SavedHidden)
                << c.name;
            WIN32_FILE_ATTRIBUTE_DATA data{};
            ASSERT_TRUE(::GetFileAttributesExW(shot.c_str(), GetFileExInfoStandard, &data));
            EXPECT_EQ(::CompareFileTime(&data.ftLastWriteTime, &captured) == 0, c.stamped)
                << c.name;
            ::SetFileAttributesW(shot.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(shot.c_str());
        }
    }
}

TEST_F(ShotCommitTest, AnotherInstancesCleanUpDuringACommitCannotDeleteTheShot) {
    struct Case {
        const char* name;
        // Where an open file cannot be renamed, the finished file is closed and then renamed by
        // its name: for that moment no handle of it keeps it from a clean-up.
        bool closedBeforeItsRename;
    };
    const Case cases[] = {
        {"still open, before its stamp", false},
        {"closed, before its rename by name", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring folder = scratch / (c.closedBeforeItsRename ? L"closed" : L"open");
        UseFolder(folder);
        ASSERT_TRUE(frame->PrepareSaveFolder());
        const std::optional<uint64_t> seconds = PrefixSeconds(frame->FilePrefix);
        ASSERT_TRUE(seconds.has_value());
        const std::wstring lock = JoinPath(folder, frame->FilePrefix + L".tmp");
        ShotName name = frame->NextShotName(FORMAT_PNG);
        const std::wstring shot = name.Path;
        const std::wstring temporary = shot + L".tmp";
        {
            std::optional<FileTimeGate> beforeStamp;
            std::optional<RenameRefusal> unsupported;
            std::optional<MoveGate> beforeRename;
            if (c.closedBeforeItsRename) {
                unsupported.emplace(ERROR_INVALID_PARAMETER, FOREVER);
                beforeRename.emplace();
            } else {
                beforeStamp.emplace();
            }
            Hand(std::move(name));
            ASSERT_TRUE(WaitFor([&] {
                return (beforeStamp ? beforeStamp->Waiting() : beforeRename->Waiting()) == 1;
            }));

            // The program itself moves on to another folder while the job still finishes: the
            // job's hold keeps the prefix's lock file in this one. Then another instance comes to
            // this folder, from a later second, so that it cannot take the same prefix.
            UseFolder(scratch / L"elsewhere");
            ASSERT_TRUE(frame->PrepareSaveFolder());
            EXPECT_TRUE(PathExists(lock)) << "the lock went before the job was done";
            ASSERT_TRUE(WaitFor([&] { return NowUnixSeconds() > *seconds; }));
            UseFolder(folder);
            auto other = std::make_unique<TestFrame>();
            ASSERT_TRUE(other->CreateWindowOnly());
            ASSERT_TRUE(other->PrepareSaveFolder());
            EXPECT_NE(other->FilePrefix, frame->FilePrefix);
            EXPECT_TRUE(PathExists(temporary)) << "deleted by the other's preparation";
            // The program's own way back to this folder, and more clean-ups: now, and an hour
            // later, when the file's age no longer keeps it but its held prefix does.
            ASSERT_TRUE(frame->PrepareSaveFolder());
            EXPECT_TRUE(PathExists(temporary)) << "deleted by the program's own return";
            RemoveStaleShotFiles(folder, NowTicks());
            EXPECT_TRUE(PathExists(temporary)) << "deleted by a clean-up";
            RemoveStaleShotFiles(folder, NowTicks() + AN_HOUR_TICKS);
            EXPECT_TRUE(PathExists(temporary)) << "deleted by a clean-up an hour later";
            other.reset();
            // The job ends before its calls lose their hooks.
            beforeStamp ? beforeStamp->Open() : beforeRename->Open();
            EXPECT_EQ(Reports(), std::vector<UINT>{WM_SHOT_SAVED});
        }
        EXPECT_TRUE(ReadAll(shot) == reference);
        EXPECT_FALSE(PathExists(temporary));
        // The hold went with the job, and the lock with it: the frame names shots under its new
        // prefix here.
        EXPECT_FALSE(PathExists(lock)) << "the lock outlived its last shot";
    }
}

TEST_F(ShotCommitTest, AFileThatHasTheTemporaryNameAlreadyIsLeftAsItIs) {
    static const char OTHERS[] = "made by someone else";
    const std::wstring shot = scratch / L"taken.png";
    const std::wstring temporary = shot + L".tmp";
    {
        fw::UniqueFile other(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(other.Get(), OTHERS, sizeof(OTHERS), &written, nullptr));
    }
    Hand(shot);
    EXPECT_EQ(Reports(), std::vector<UINT>{WM_APP_NOTICE});
    const std::vector<unsigned char> bytes = ReadAll(temporary);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(OTHERS, sizeof(OTHERS)));
    EXPECT_FALSE(PathExists(shot));
}

TEST_F(ShotCommitTest, AShotReachesItsNameInAFolderLongerThanMaxPath) {
    std::wstring folder = scratch / L"long";
    for (int level = 0; folder.size() <= MAX_PATH + 40; ++level) {
        folder += L"\\階層" + std::to_wstring(level) + L"-" + std::wstring(40, L'x');
    }
    UseFolder(folder);
    ASSERT_TRUE(frame->PrepareSaveFolder());
    const std::wstring shots[] = {frame->NextShotName(FORMAT_PNG).Path,
                                  frame->NextShotName(FORMAT_PNG).Path};
    for (const std::wstring& shot : shots) {
        ASSERT_GT(shot.size(), static_cast<size_t>(MAX_PATH));
        Hand(shot);
    }
    EXPECT_EQ(Reports(), (std::vector<UINT>{WM_SHOT_SAVED, WM_SHOT_SAVED}));
    const std::wstring longForm = L"\\\\?\\" + folder;
    for (const std::wstring& shot : shots) {
        EXPECT_TRUE(ReadAll(L"\\\\?\\" + shot) == reference);
    }
    EXPECT_EQ(NamesIn(longForm).size(), 3u) << "two shots and the lock, nothing else";
}

}  // namespace
