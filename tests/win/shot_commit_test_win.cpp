// How an encoder job's finished file reaches its shot name, in a real folder: renamed through
// its own handle, which nobody else can use to hold or delete it meanwhile; a rename that is
// refused tried again for a while, and where renaming an open file is not supported, made by
// name; a foreign file under the temporary name left alone; a save folder longer than MAX_PATH.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/mirelo_app_win.h"
#include "capture/bmdc_win.h"
#include "capture/encode_job_win.h"
#include "shots/shot_file_win.h"
#include "shots/stale_shot_files_win.h"
#include "tests/win/engine_test_frame_win.h"
#include "tests/win/file_time_gate_win.h"
#include "tests/win/import_hook_win.h"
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

class ShotCommitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.Path().empty());
        CMireloApp& app = App();
        {
            fw::ScopeLock lock(app.SettingsLock);
            app.EncoderThreads = ENCODERS;
            app.SaveDirectory = scratch.Path();
        }
        frame = std::make_unique<TestFrame>();
        ASSERT_TRUE(frame->CreateWindowOnly());
        // What a shot of the image is when nothing stands in its way.
        Hand(scratch / L"reference.png");
        ASSERT_EQ(Reports(), std::vector<UINT>{WM_SHOT_SAVED});
        reference = ReadAll(scratch / L"reference.png");
        ASSERT_FALSE(reference.empty());
        ASSERT_TRUE(::DeleteFileW((scratch / L"reference.png").c_str()));
    }
    void TearDown() override {
        EXPECT_TRUE(WaitFor([this] { return frame->RunningEncoders.load() == 0; }));
        frame.reset();
    }

    static void UseFolder(const std::wstring& folder) {
        CMireloApp& app = App();
        fw::ScopeLock lock(app.SettingsLock);
        app.SaveDirectory = folder;
    }

    // A PNG job as the capture worker hands it on, with its unit of the semaphore.
    void Hand(const std::wstring& path) {
        ASSERT_EQ(::WaitForSingleObject(frame->EncoderSemaphore.Get(), 0), WAIT_OBJECT_0);
        auto* job = new EncodeJob();
        job->Owner = frame.get();
        job->CaptureTime = CaptureTime();
        job->EncoderClsid = &frame->PngEncoderClsid;
        job->Path = path;
        job->Image = StripedImage();
        StartEncodeJob(job);
    }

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

    ScratchFolder scratch;
    std::unique_ptr<TestFrame> frame;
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
    };
    const Case cases[] = {
        {"held for a moment", ERROR_SHARING_VIOLATION, PASSING_REFUSALS, false, true,
         PASSING_REFUSALS + 1, PASSING_REFUSALS + 1},
        {"denied for a moment", ERROR_ACCESS_DENIED, PASSING_REFUSALS, false, true,
         PASSING_REFUSALS + 1, PASSING_REFUSALS + 1},
        // Tried again for the whole span, a try every few milliseconds, then given up.
        {"held past the retries", ERROR_SHARING_VIOLATION, FOREVER, false, false, 10, FOREVER},
        {"the name taken", ERROR_SUCCESS, 0, true, false, 1, 1},
        // Where an open file cannot be renamed: closed, then renamed by its name.
        {"not supported", ERROR_INVALID_PARAMETER, FOREVER, false, true, 1, 1},
        {"not supported, the name taken", ERROR_INVALID_PARAMETER, FOREVER, true, false, 1, 1},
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
        {
            RenameRefusal refusal(c.error, c.refusals);
            Hand(shot);
            EXPECT_EQ(Reports(), std::vector<UINT>{c.saved ? WM_SHOT_SAVED : UINT{WM_APP_NOTICE}})
                << c.name;
            tries = refusal.Tries();
        }
        EXPECT_GE(tries, c.fewestTries) << c.name;
        EXPECT_LE(tries, c.mostTries) << c.name;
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

TEST_F(ShotCommitTest, AnotherInstancesCleanUpDuringACommitCannotDeleteTheShot) {
    const std::wstring folder = scratch / L"shared";
    UseFolder(folder);
    ASSERT_TRUE(frame->PrepareSaveFolder());
    const std::optional<uint64_t> seconds = PrefixSeconds(frame->FilePrefix);
    ASSERT_TRUE(seconds.has_value());
    const std::wstring shot = frame->NextShotName(FORMAT_PNG).Path;
    const std::wstring temporary = shot + L".tmp";
    {
        FileTimeGate gate;
        Hand(shot);
        ASSERT_TRUE(WaitFor([&] { return gate.Waiting() == 1; }));

        // The program itself moves on to another folder, which lets its lock in this one go
        // while the job still finishes; then another instance comes to this folder, from a
        // later second, so that it cannot take the same prefix.
        UseFolder(scratch / L"elsewhere");
        ASSERT_TRUE(frame->PrepareSaveFolder());
        ASSERT_TRUE(WaitFor([&] { return NowUnixSeconds() > *seconds; }));
        UseFolder(folder);
        auto other = std::make_unique<TestFrame>();
        ASSERT_TRUE(other->CreateWindowOnly());
        ASSERT_TRUE(other->PrepareSaveFolder());
        EXPECT_NE(other->FilePrefix, frame->FilePrefix);
        EXPECT_TRUE(PathExists(temporary)) << "deleted by the other's preparation";
        // The program's own way back to this folder, and a clean-up long after, when the file's
        // age no longer keeps it.
        ASSERT_TRUE(frame->PrepareSaveFolder());
        EXPECT_TRUE(PathExists(temporary)) << "deleted by the program's own return";
        RemoveStaleShotFiles(folder, NowTicks() + AN_HOUR_TICKS);
        EXPECT_TRUE(PathExists(temporary)) << "deleted by a clean-up an hour later";
        other.reset();
    }
    EXPECT_EQ(Reports(), std::vector<UINT>{WM_SHOT_SAVED});
    EXPECT_TRUE(ReadAll(shot) == reference);
    EXPECT_FALSE(PathExists(temporary));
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
