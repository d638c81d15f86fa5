// Save-folder preparation in a real folder: the reserved prefix and its lock file, the numbering
// scan through the platform's enumeration, the clean-up after programs that died while writing,
// folders longer than MAX_PATH, and the failures that reach the user as a notice.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/capture_worker_win.h"
#include "framework/thread_win.h"
#include "settings/settings.h"
#include "shots/shot_file_win.h"
#include "shots/shot_format.h"
#include "shots/stale_shot_files_win.h"
#include "tests/win/engine_test_frame_win.h"
#include "tests/win/import_hook_win.h"
#include "tests/win/test_app_win.h"
#include "tray/messages.h"

extern "C" decltype(&::CreateFileW) __imp_CreateFileW;

namespace {

using namespace engine_test;

// Clean-ups as they would run this long after the files were last touched.
constexpr uint64_t AN_HOUR_TICKS = 3600ULL * 10000000ULL;
// Seconds values covered by files made before a preparation: the preparation takes the prefix
// of the moment it runs, which these tests cannot fix, only bracket.
constexpr uint64_t CANDIDATE_SECONDS = 20;

std::wstring PrefixFor(uint64_t seconds) {
    return L"mlo-" + std::to_wstring(seconds) + L"-";
}

// Makes a folder the process's current folder for the life of the object.
class CurrentFolder {
  public:
    explicit CurrentFolder(const std::wstring& folder) {
        wchar_t previous[MAX_PATH + 1] = {};
        ::GetCurrentDirectoryW(MAX_PATH + 1, previous);
        previous_ = previous;
        ::SetCurrentDirectoryW(folder.c_str());
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;
    ~CurrentFolder() { ::SetCurrentDirectoryW(previous_.c_str()); }

  private:
    std::wstring previous_;
};

class SaveFolderTest : public EngineTest {
  protected:
    SaveFolderTest() : EngineTest(1) {}

    std::vector<WPARAM> Notices() {
        std::vector<WPARAM> codes;
        for (const Posted& posted : TakePosted(frame->Handle())) {
            EXPECT_EQ(posted.message, WM_APP_NOTICE) << "nothing but notices is posted here";
            EXPECT_EQ(posted.lParam, 0);
            codes.push_back(posted.wParam);
        }
        return codes;
    }

    // The prefix the last preparation reserved, by its seconds.
    uint64_t ReservedSeconds() {
        const std::optional<uint64_t> seconds = PrefixSeconds(frame->FilePrefix);
        EXPECT_TRUE(seconds.has_value()) << "not a prefix: " << frame->FilePrefix.size();
        return seconds.value_or(0);
    }
};

TEST_F(SaveFolderTest, NumberingGoesOnAfterTheHighestShotOfThePrefix) {
    enum Kind { FILE, FOLDER, HIDDEN_FILE };
    struct Entry {
        std::wstring afterPrefix;
        Kind kind;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        int next;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 0},
        {"png and jpg", {{L"00000005.png", FILE}, {L"00000012.jpg", FILE}}, 13},
        {"names that do not count",
         {{L"00000005.png", FILE},
          {L"123.png", FILE},
          {L"000000099.png", FILE},
          {L"0000009x.png", FILE},
          {L"99999999x.png", FILE}},
         6},
        {"a folder counts", {{L"00000005.png", FILE}, {L"00000020", FOLDER}}, 21},
        {"a hidden file counts", {{L"00000030.png", HIDDEN_FILE}, {L"00000002.jpg", FILE}}, 31},
        {"cut at the first dot", {{L"00000003.png.bak", FILE}, {L"00000001.png", FILE}}, 4},
    };

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::wstring folder = scratch / (L"case" + std::to_wstring(i));
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
        // Another second's shots never count.
        ASSERT_TRUE(MakeFile(JoinPath(folder, L"mlo-1000-00000077.png")));
        const uint64_t first = NowUnixSeconds();
        for (uint64_t s = first; s < first + CANDIDATE_SECONDS; ++s) {
            for (const Entry& entry : c.entries) {
                const std::wstring path = JoinPath(folder, PrefixFor(s) + entry.afterPrefix);
                if (entry.kind == FOLDER) {
                    ASSERT_TRUE(::CreateDirectoryW(path.c_str(), nullptr));
                } else {
                    ASSERT_TRUE(MakeFile(path, entry.kind == HIDDEN_FILE ? FILE_ATTRIBUTE_HIDDEN
                                                                         : FILE_ATTRIBUTE_NORMAL));
                }
            }
        }

        UseFolder(folder);
        ASSERT_TRUE(frame->PrepareSaveFolder()) << c.name;
        const uint64_t reserved = ReservedSeconds();
        ASSERT_GE(reserved, first) << c.name;
        ASSERT_LT(reserved, first + CANDIDATE_SECONDS) << c.name << ": the preparation was slow";

        EXPECT_EQ(frame->ShotSequence.load(), c.next - 1) << c.name;
        EXPECT_EQ(frame->NextShotName(FORMAT_PNG).Path,
                  folder + L"\\" + PrefixFor(reserved) + EightDigits(c.next) + L".png")
            << c.name;
        EXPECT_EQ(frame->NextShotName(FORMAT_JPEG).Path,
                  folder + L"\\" + PrefixFor(reserved) + EightDigits(c.next + 1) + L".jpg")
            << c.name;
        EXPECT_EQ(frame->PreparedFolder, folder);
        EXPECT_EQ(frame->FolderPrepared, 1);
    }
    EXPECT_TRUE(Notices().empty());
}

TEST_F(SaveFolderTest, ExistingLockFilesMoveThePrefixOn) {
    // As another running instance sharing the folder leaves them.
    const uint64_t first = NowUnixSeconds();
    constexpr uint64_t TAKEN = 4;
    for (uint64_t s = first; s < first + TAKEN; ++s) {
        ASSERT_TRUE(MakeFile(scratch / (PrefixFor(s) + L".tmp")));
    }

    ASSERT_TRUE(frame->PrepareSaveFolder());
    EXPECT_EQ(frame->FilePrefix, PrefixFor(first + TAKEN));
    EXPECT_TRUE(frame->LockFile && frame->LockFile->IsValid());
    EXPECT_TRUE(PathExists(scratch / (PrefixFor(first + TAKEN) + L".tmp")));
    for (uint64_t s = first; s < first + TAKEN; ++s) {
        EXPECT_TRUE(PathExists(scratch / (PrefixFor(s) + L".tmp"))) << "others' locks stay";
    }
    EXPECT_EQ(frame->ShotSequence.load(), -1);
}

TEST_F(SaveFolderTest, TwoFramesSharingAFolderNeverShareAPrefix) {
    ASSERT_TRUE(frame->PrepareSaveFolder());
    auto other = std::make_unique<TestFrame>();
    ASSERT_TRUE(other->CreateWindowOnly());
    ASSERT_TRUE(other->PrepareSaveFolder());

    EXPECT_NE(other->FilePrefix, frame->FilePrefix);
    EXPECT_GT(PrefixSeconds(other->FilePrefix).value_or(0), ReservedSeconds());
    EXPECT_TRUE(PathExists(scratch / (frame->FilePrefix + L".tmp")));
    EXPECT_TRUE(PathExists(scratch / (other->FilePrefix + L".tmp")));
    other.reset();
}

TEST_F(SaveFolderTest, NoFreePrefixAmongAHundredFailsAndPublishesNothing) {
    // A folder prepared before, whose prefix, folder and numbering the worker may still read.
    const std::wstring earlier = scratch / L"earlier";
    UseFolder(earlier);
    ASSERT_TRUE(frame->PrepareSaveFolder());
    frame->NextShotName(FORMAT_PNG);
    const std::wstring earlierPrefix = frame->FilePrefix;

    const std::wstring full = scratch / L"full";
    ASSERT_TRUE(::CreateDirectoryW(full.c_str(), nullptr));
    const uint64_t first = NowUnixSeconds();
    constexpr uint64_t TAKEN = 150;  // a hundred tries from any moment in the next 50 seconds
    for (uint64_t s = first; s < first + TAKEN; ++s) {
        ASSERT_TRUE(MakeFile(JoinPath(full, PrefixFor(s) + L".tmp")));
    }

    UseFolder(full);
    EXPECT_FALSE(frame->PrepareSaveFolder());
    EXPECT_EQ(frame->FolderPrepared, 0);
    EXPECT_EQ(NamesIn(full).size(), TAKEN) << "no lock file of its own";
    EXPECT_EQ(Notices(), std::vector<WPARAM>{NOTICE_SAVE_FAILED});
    // None of the prefixes tried was reserved; the worker must not name a file with one.
    EXPECT_EQ(frame->FilePrefix, earlierPrefix);
    EXPECT_EQ(frame->PreparedFolder, earlier);
    EXPECT_EQ(frame->ShotSequence.load(), 0);
    // And the earlier prefix, which the worker still numbers shots with, is reserved still.
    EXPECT_TRUE(PathExists(JoinPath(earlier, earlierPrefix + L".tmp")));
}

TEST_F(SaveFolderTest, ARelativeFolderIsRefusedAndNothingIsMadeAnywhere) {
    // The current folder and drive that a relative folder would land in.
    const std::wstring working = scratch / L"working";
    ASSERT_TRUE(::CreateDirectoryW(working.c_str(), nullptr));
    CurrentFolder current(working);
    const std::wstring drive = working.substr(0, 2);
    ASSERT_EQ(drive[1], L':');
    const std::wstring name = L"mirelo-relative-" + std::to_wstring(::GetCurrentProcessId());
    ASSERT_FALSE(PathExists(drive + L"\\" + name));

    const std::wstring cases[] = {L".",           L"..",        name,         L".\\" + name,
                                  L"..\\" + name, L"\\" + name, drive + name, drive};
    for (const std::wstring& folder : cases) {
        UseFolder(folder);
        EXPECT_FALSE(frame->PrepareSaveFolder()) << folder;
        EXPECT_EQ(frame->FolderPrepared, 0) << folder;
        EXPECT_EQ(Notices(), std::vector<WPARAM>{NOTICE_SAVE_FAILED}) << folder;
        EXPECT_EQ(App().SaveDirectory, folder) << "the setting is kept as it is";
        EXPECT_TRUE(NamesIn(working).empty()) << folder;
        EXPECT_EQ(NamesIn(scratch.Path()), std::vector<std::wstring>{L"working"}) << folder;
        EXPECT_FALSE(PathExists(drive + L"\\" + name)) << folder;
    }
}

TEST_F(SaveFolderTest, AFolderThatWentAwayIsMadeAgainWithANewPrefixAndLock) {
    const std::wstring folder = scratch / L"shots";
    UseFolder(folder);
    ASSERT_TRUE(frame->PrepareSaveFolder());
    const std::wstring oldPrefix = frame->FilePrefix;
    const uint64_t oldSeconds = ReservedSeconds();
    frame->NextShotName(FORMAT_PNG);
    frame->NextShotName(FORMAT_PNG);
    // The next prefix is taken from a later second, so that it differs from the old one.
    ASSERT_TRUE(WaitFor([&] { return NowUnixSeconds() > oldSeconds; }));

    // Taken away, as the user may move or delete it, with the old lock file inside.
    const std::wstring moved = scratch / L"moved";
    ASSERT_TRUE(::MoveFileW(folder.c_str(), moved.c_str()));
    ASSERT_FALSE(PathExists(folder));

    ASSERT_TRUE(frame->PrepareSaveFolder());
    EXPECT_TRUE(IsFolder(folder));
    EXPECT_NE(frame->FilePrefix, oldPrefix);
    EXPECT_EQ(NamesIn(folder), std::vector<std::wstring>{frame->FilePrefix + L".tmp"});
    EXPECT_TRUE(frame->LockFile && frame->LockFile->IsValid());
    EXPECT_EQ(frame->NextShotName(FORMAT_PNG).Path,
              JoinPath(folder, frame->FilePrefix + L"00000000.png"))
        << "numbering starts from what the new folder holds";
    EXPECT_TRUE(Notices().empty());
}

TEST_F(SaveFolderTest, AFolderThatCannotBeMadeFailsWithTheNotice) {
    const std::wstring file = scratch / L"not-a-folder.png";
    ASSERT_TRUE(MakeFile(file));
    const std::wstring cases[] = {file, JoinPath(file, L"below"), L""};

    for (const std::wstring& folder : cases) {
        UseFolder(scratch.Path());
        ASSERT_TRUE(frame->PrepareSaveFolder());
        ASSERT_EQ(frame->FolderPrepared, 1);

        UseFolder(folder);
        EXPECT_FALSE(frame->PrepareSaveFolder());
        EXPECT_EQ(frame->FolderPrepared, 0);
        EXPECT_EQ(Notices(), std::vector<WPARAM>{NOTICE_SAVE_FAILED});
        EXPECT_FALSE(IsFolder(folder));
    }
}

TEST_F(SaveFolderTest, AMissingFolderIsMadeWithAllItsParents) {
    const std::wstring folder = scratch / L"one\\two\\three";
    UseFolder(folder);

    ASSERT_TRUE(frame->PrepareSaveFolder());
    EXPECT_TRUE(IsFolder(folder));
    EXPECT_TRUE(PathExists(JoinPath(folder, frame->FilePrefix + L".tmp")));
    EXPECT_EQ(frame->PreparedFolder, folder);
    EXPECT_EQ(frame->ShotSequence.load(), -1);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(SaveFolderTest, APreparedFolderIsOnlyCheckedAgain) {
    ASSERT_TRUE(frame->PrepareSaveFolder());
    const std::wstring prefix = frame->FilePrefix;
    const HANDLE lock = frame->LockFile->Get();
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(frame->NextShotName(FORMAT_PNG).Path,
                  scratch / (prefix + EightDigits(n) + L".png"));
    }

    ASSERT_TRUE(frame->PrepareSaveFolder());
    EXPECT_EQ(frame->FilePrefix, prefix);
    EXPECT_EQ(frame->LockFile->Get(), lock);
    EXPECT_EQ(frame->NextShotName(FORMAT_PNG).Path, scratch / (prefix + EightDigits(3) + L".png"))
        << "the numbering is not reset";
}

TEST_F(SaveFolderTest, ANewFolderTakesANewPrefixAndDropsTheOldLock) {
    ASSERT_TRUE(frame->PrepareSaveFolder());
    const std::wstring oldLock = scratch / (frame->FilePrefix + L".tmp");
    const uint64_t oldSeconds = ReservedSeconds();
    ASSERT_TRUE(PathExists(oldLock));
    frame->NextShotName(FORMAT_PNG);
    frame->NextShotName(FORMAT_PNG);

    // The new folder holds a lock of someone else for the old prefix and the next seconds,
    // and shots numbered up to 41 for every prefix that can be free.
    const std::wstring folder = scratch / L"other";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    constexpr uint64_t TAKEN = 3;
    for (uint64_t s = oldSeconds; s < oldSeconds + TAKEN; ++s) {
        ASSERT_TRUE(MakeFile(JoinPath(folder, PrefixFor(s) + L".tmp")));
    }
    for (uint64_t s = oldSeconds + TAKEN; s < oldSeconds + TAKEN + CANDIDATE_SECONDS; ++s) {
        ASSERT_TRUE(MakeFile(JoinPath(folder, PrefixFor(s) + L"00000041.png")));
    }

    UseFolder(folder);
    ASSERT_TRUE(frame->PrepareSaveFolder());
    EXPECT_FALSE(PathExists(oldLock));
    EXPECT_NE(frame->FilePrefix, PrefixFor(oldSeconds));
    const uint64_t reserved = ReservedSeconds();
    ASSERT_LT(reserved, oldSeconds + TAKEN + CANDIDATE_SECONDS) << "the preparation was slow";
    EXPECT_TRUE(PathExists(JoinPath(folder, frame->FilePrefix + L".tmp")));
    EXPECT_EQ(frame->PreparedFolder, folder);
    EXPECT_EQ(frame->NextShotName(FORMAT_PNG).Path,
              folder + L"\\" + frame->FilePrefix + EightDigits(42) + L".png");
}

// The frame's capture worker, running for the life of the object; it is stopped, and every
// encoder it started has ended, before the frame goes.
class RunningWorker {
  public:
    explicit RunningWorker(CMainFrame& frame) : frame_(frame) {
        StartCaptureWorker(frame_);
        started_ = frame_.CaptureThreadEnded.load() == 0;
    }
    RunningWorker(const RunningWorker&) = delete;
    RunningWorker& operator=(const RunningWorker&) = delete;
    ~RunningWorker() {
        ::SetEvent(frame_.QuitEvent.Get());
        EXPECT_TRUE(WaitFor([this] { return frame_.CaptureThreadEnded.load() != 0; }));
        EXPECT_TRUE(WaitFor([this] { return frame_.RunningEncoders.load() == 0; }));
    }
    bool Started() const { return started_; }

  private:
    CMainFrame& frame_;
    bool started_ = false;
};

TEST_F(SaveFolderTest, AFolderChangedAndChangedBackWhileAShotWaitsGivesNoNumberTwice) {
    {
        CMireloApp& app = App();
        fw::ScopeLock lock(app.SettingsLock);
        app.ScreenShotRange = RANGE_DESKTOP;
        app.SSFormat = FORMAT_PNG;
        app.CopyToClipboard = 0;
    }
    const std::wstring folder = scratch / L"a";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    // Another instance's locks on the coming seconds: both preparations of the folder then find
    // the same first free prefix, however the clock moves on between them.
    const uint64_t first = NowUnixSeconds();
    for (uint64_t s = first; s < first + CANDIDATE_SECONDS; ++s) {
        ASSERT_TRUE(MakeFile(JoinPath(folder, PrefixFor(s) + L".tmp")));
    }
    UseFolder(folder);
    ASSERT_TRUE(frame->PrepareSaveFolder());
    const std::wstring firstPrefix = frame->FilePrefix;

    // The only encoder slot is busy, as with a long shot still being written: the worker names
    // the next shot and waits with it.
    ASSERT_EQ(::WaitForSingleObject(frame->EncoderSemaphore.Get(), 0), WAIT_OBJECT_0);
    RunningWorker worker(*frame);
    ASSERT_TRUE(worker.Started());
    ::SetEvent(frame->CaptureRequestEvent.Get());
    ASSERT_TRUE(WaitFor([this] { return frame->ShotSequence.load() == 0; }));

    // The user picks another folder and comes back to this one.
    UseFolder(scratch / L"b");
    ASSERT_TRUE(frame->PrepareSaveFolder());
    UseFolder(folder);
    ASSERT_TRUE(frame->PrepareSaveFolder());

    std::vector<Posted> reports;
    auto reported = [&](size_t count) {
        return WaitFor([&] {
            for (const Posted& posted : TakePosted(frame->Handle())) {
                reports.push_back(posted);
            }
            return reports.size() >= count && frame->RunningEncoders.load() == 0;
        });
    };
    ::ReleaseSemaphore(frame->EncoderSemaphore.Get(), 1, nullptr);
    ASSERT_TRUE(reported(1)) << "the waiting shot was never written";
    ::SetEvent(frame->CaptureRequestEvent.Get());
    ASSERT_TRUE(reported(2)) << "the next shot was never written";

    std::vector<std::wstring> shots;
    for (const std::wstring& name : NamesIn(folder)) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, L".png") == 0) {
            shots.push_back(name);
        }
    }
    EXPECT_EQ(shots.size(), 2u) << "one name was given out twice";
    EXPECT_NE(std::find(shots.begin(), shots.end(), firstPrefix + L"00000000.png"), shots.end())
        << "the waiting shot is not under the number it was given";
    ASSERT_EQ(reports.size(), 2u);
    for (const Posted& posted : reports) {
        EXPECT_EQ(posted.message, WM_SHOT_SAVED) << "a shot failed: notice " << posted.wParam;
    }
}

TEST_F(SaveFolderTest, ATrailingBackslashIsNotDoubled) {
    const std::wstring folder = scratch.Path() + L"\\";
    UseFolder(folder);

    ASSERT_TRUE(frame->PrepareSaveFolder());
    EXPECT_EQ(frame->PreparedFolder, folder);
    EXPECT_TRUE(PathExists(scratch / (frame->FilePrefix + L".tmp")));
    EXPECT_EQ(frame->NextShotName(FORMAT_JPEG).Path, folder + frame->FilePrefix + L"00000000.jpg");
}

TEST_F(SaveFolderTest, TheLockFileIsHiddenWhileHeldAndGoesWithTheFrame) {
    ASSERT_TRUE(frame->PrepareSaveFolder());
    const std::wstring lock = scratch / (frame->FilePrefix + L".tmp");
    const DWORD attributes = ::GetFileAttributesW(lock.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);

    frame.reset();
    EXPECT_FALSE(PathExists(lock));
    EXPECT_TRUE(NamesIn(scratch.Path()).empty());
}

// A lock file as a program holds it that this machine cannot see: one of another Wine prefix, or
// of another machine on a share. Its open is shared with everyone, so that a look for deletion
// gets in; only its locked byte shows that it is held.
class UnseenHolder {
  public:
    explicit UnseenHolder(const std::wstring& lockPath)
        : file_(::CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr)) {
        OVERLAPPED at{};
        locked_ =
            file_ && ::LockFileEx(file_.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                                  0, 1, 0, &at);
    }
    bool Holds() const { return locked_; }

  private:
    fw::UniqueFile file_;
    bool locked_ = false;
};

// Counts the folder enumerations of the program while it lives.
class Enumerations {
  public:
    Enumerations() { instance_ = this; }
    Enumerations(const Enumerations&) = delete;
    Enumerations& operator=(const Enumerations&) = delete;
    ~Enumerations() { instance_ = nullptr; }
    int Count() const { return count_.load(); }

  private:
    static HANDLE WINAPI Find(LPCWSTR pattern, LPWIN32_FIND_DATAW entry) {
        instance_->count_.fetch_add(1);
        return instance_->hook_.Original()(pattern, entry);
    }
    static inline Enumerations* instance_ = nullptr;
    std::atomic<int> count_{0};
    ImportHook<decltype(__imp_FindFirstFileW)> hook_{__imp_FindFirstFileW, &Find};
};

TEST_F(SaveFolderTest, LeftoversGoOnlyWhenNothingHoldsThemAndNothingHasTouchedThemForAWhile) {
    // Another instance sharing the folder, which holds its prefix while it writes.
    auto other = std::make_unique<TestFrame>();
    ASSERT_TRUE(other->CreateWindowOnly());
    ASSERT_TRUE(other->PrepareSaveFolder());
    const std::wstring held = other->FilePrefix;
    const std::wstring heldShot = held + L"00000000.png.tmp";
    ASSERT_TRUE(MakeFile(scratch / heldShot, FILE_ATTRIBUTE_HIDDEN));
    // A holder this machine cannot see, with a shot of its own.
    const std::wstring unseen = PrefixFor(1003);
    UnseenHolder unseenHolder(scratch / (unseen + L".tmp"));
    ASSERT_TRUE(unseenHolder.Holds());
    ASSERT_TRUE(MakeFile(scratch / (unseen + L"00000000.png.tmp"), FILE_ATTRIBUTE_HIDDEN));
    // A lock that nobody holds, whose shot is still open for writing, shared with nobody.
    const std::wstring writing = PrefixFor(1004);
    ASSERT_TRUE(MakeFile(scratch / (writing + L".tmp"), FILE_ATTRIBUTE_HIDDEN));
    fw::UniqueFile writer(::CreateFileW((scratch / (writing + L"00000001.png.tmp")).c_str(),
                                        GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_HIDDEN, nullptr));
    ASSERT_TRUE(writer.IsValid());
    // What is not one of the program's temporary files stays, whatever its prefix; folders
    // among them.
    const std::vector<std::wstring> others = {
        PrefixFor(1000) + L"00000002.png",       PrefixFor(1000) + L"00000001.png.tmp.bak",
        PrefixFor(1000) + L"0000001.png.tmp",    L"notes.tmp",
        PrefixFor(1000) + L"00000005.jpg.tmp.d", PrefixFor(1000) + L"-.tmp",
    };
    for (const std::wstring& name : others) {
        ASSERT_TRUE(MakeFile(scratch / name));
    }
    const std::vector<std::wstring> folders = {PrefixFor(1000) + L"00000006.png.tmp",
                                               PrefixFor(1005) + L".tmp"};
    for (const std::wstring& name : folders) {
        ASSERT_TRUE(::CreateDirectoryW((scratch / name).c_str(), nullptr));
    }
    // Left by programs that were killed, one of them JPEG, and by one whose lock a crash of
    // the whole system left behind.
    const std::wstring crashed = PrefixFor(1002);
    const std::vector<std::wstring> stale = {
        PrefixFor(1000) + L"00000003.png.tmp",
        PrefixFor(1001) + L"00000004.jpg.tmp",
        crashed + L".tmp",
        crashed + L"00000000.png.tmp",
    };
    for (const std::wstring& name : stale) {
        ASSERT_TRUE(MakeFile(scratch / name, FILE_ATTRIBUTE_HIDDEN));
    }
    std::vector<std::wstring> all = NamesIn(scratch.Path());

    // Just written, every one of them may still be on its way: nothing goes.
    RemoveStaleShotFiles(scratch.Path(), NowTicks());
    EXPECT_EQ(NamesIn(scratch.Path()), all);

    // The same files an hour later: what nothing holds goes, locks with their shots.
    RemoveStaleShotFiles(scratch.Path(), NowTicks() + AN_HOUR_TICKS);
    std::vector<std::wstring> expected;
    for (const std::wstring& name : all) {
        if (std::find(stale.begin(), stale.end(), name) == stale.end()) {
            expected.push_back(name);
        }
    }
    EXPECT_EQ(NamesIn(scratch.Path()), expected);
    EXPECT_EQ(expected.size(), all.size() - stale.size());
    other.reset();
}

TEST_F(SaveFolderTest, APreparationLeavesWhatWasWrittenLastAndNumbersPastIt) {
    // Left a moment ago by programs that were killed, one for every second this preparation may
    // reserve, and their locks, as a crash of the whole system leaves them: any of them may
    // also be the shot in flight of a program whose open files this machine cannot see.
    std::vector<std::wstring> left;
    const uint64_t first = NowUnixSeconds();
    for (uint64_t s = first; s < first + CANDIDATE_SECONDS; ++s) {
        left.push_back(PrefixFor(s) + L"00000009.png.tmp");
    }
    left.push_back(PrefixFor(1002) + L".tmp");
    left.push_back(PrefixFor(1002) + L"00000000.jpg.tmp");
    for (const std::wstring& name : left) {
        ASSERT_TRUE(MakeFile(scratch / name, FILE_ATTRIBUTE_HIDDEN));
    }

    ASSERT_TRUE(frame->PrepareSaveFolder());
    ASSERT_LT(ReservedSeconds(), first + CANDIDATE_SECONDS) << "the preparation was slow";
    std::vector<std::wstring> expected = left;
    expected.push_back(frame->FilePrefix + L".tmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(scratch.Path()), expected);
    // The leftover of its own second counts, so that no new shot is named as it is.
    EXPECT_EQ(frame->ShotSequence.load(), 9);

    // Only a full preparation looks: a hotkey press on a prepared folder adds no search of it.
    Enumerations enumerations;
    ASSERT_TRUE(frame->PrepareSaveFolder());
    EXPECT_EQ(enumerations.Count(), 0);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(SaveFolderTest, AFolderLongerThanMaxPathIsMadeUnderItsWholeNameAndServesEveryCall) {
    for (const size_t length : {size_t{MAX_PATH} - 30, size_t{MAX_PATH} + 40, size_t{1000}}) {
        SCOPED_TRACE(testing::Message() << length << " characters");
        const std::wstring top = scratch / (L"long" + std::to_wstring(length));
        std::wstring folder = top;
        std::vector<std::wstring> levels;
        while (folder.size() < length) {
            const std::wstring name =
                L"保存先" + std::wstring(std::min<size_t>(60, length - folder.size()), L'x');
            folder += L"\\" + name;
            levels.push_back(name);
        }
        UseFolder(folder);
        ASSERT_TRUE(frame->PrepareSaveFolder());

        // Every level under its whole name, and nothing else beside it.
        std::wstring parent = L"\\\\?\\" + top;
        for (size_t i = 0; i + 1 < levels.size(); ++i) {
            EXPECT_EQ(NamesIn(parent), std::vector<std::wstring>{levels[i]});
            parent += L"\\" + levels[i];
        }
        const std::wstring place = L"\\\\?\\" + folder;
        EXPECT_TRUE(IsFolder(place));
        EXPECT_EQ(NamesIn(place), std::vector<std::wstring>{frame->FilePrefix + L".tmp"});

        // The lock and the numbering scan work there: another instance passes the prefix over
        // and numbers on after the shots of its own.
        const uint64_t now = NowUnixSeconds();
        for (uint64_t s = now; s < now + CANDIDATE_SECONDS; ++s) {
            if (PrefixFor(s) != frame->FilePrefix) {
                ASSERT_TRUE(MakeFile(JoinPath(place, PrefixFor(s) + L"00000041.png")));
            }
        }
        auto other = std::make_unique<TestFrame>();
        ASSERT_TRUE(other->CreateWindowOnly());
        ASSERT_TRUE(other->PrepareSaveFolder());
        EXPECT_NE(other->FilePrefix, frame->FilePrefix);
        EXPECT_EQ(other->NextShotName(FORMAT_PNG).Path,
                  JoinPath(folder, other->FilePrefix + EightDigits(42) + L".png"));

        // And the clean-up.
        const std::wstring leftover = PrefixFor(1000) + L"00000003.png.tmp";
        ASSERT_TRUE(MakeFile(JoinPath(place, leftover), FILE_ATTRIBUTE_HIDDEN));
        RemoveStaleShotFiles(folder, NowTicks() + AN_HOUR_TICKS);
        EXPECT_FALSE(PathExists(JoinPath(place, leftover)));
        EXPECT_TRUE(PathExists(JoinPath(place, frame->FilePrefix + L".tmp")));
        other.reset();
    }
    EXPECT_TRUE(Notices().empty());
}

// The long-path form is handed to the file system character for character, so a name in it
// that no folder can have is refused before the folders above it are made.
TEST_F(SaveFolderTest, ALongFormFolderThatCannotBeMadeAsWrittenLeavesNothingBehind) {
    const std::wstring longForm = L"\\\\?\\" + scratch.Path();
    struct Case {
        std::wstring afterScratch;
        bool made;
    };
    const Case cases[] = {
        {L"\\a\\b\\q/x", false},  // a slash is no separator there, and no name holds it
        {L"\\a\\b\\q:x", false},  // a colon would name a stream of b
        {L"\\a\\b\\q*", false},
        {L"\\a\\b\\q\x0007", false},
        {L"\\a\\b\\..\\x", false},  // "." and ".." are taken as names, which no folder has
        {L"\\a\\.\\x", false},
        {L"\\a\\\\b\\x", false},  // nor the empty name between two backslashes
        {L"\\a\\b\\x", true},
        {L"\\a\\b\\dots...", true},  // the form keeps trailing dots as they are
    };
    for (const Case& c : cases) {
        const std::wstring folder = longForm + c.afterScratch;
        UseFolder(folder);
        if (c.made) {
            ASSERT_TRUE(frame->PrepareSaveFolder()) << c.afterScratch;
            EXPECT_TRUE(Notices().empty()) << c.afterScratch;
            EXPECT_EQ(NamesIn(folder), std::vector<std::wstring>{frame->FilePrefix + L".tmp"})
                << c.afterScratch;
        } else {
            EXPECT_FALSE(frame->PrepareSaveFolder()) << c.afterScratch;
            EXPECT_EQ(Notices(), std::vector<WPARAM>{NOTICE_SAVE_FAILED}) << c.afterScratch;
            EXPECT_TRUE(NamesIn(scratch.Path()).empty()) << c.afterScratch;
        }
        frame.reset();  // its lock goes before the folders do
        RemoveTree(longForm + L"\\a");
        frame = std::make_unique<TestFrame>();
        ASSERT_TRUE(frame->CreateWindowOnly());
    }
}

TEST_F(SaveFolderTest, AFolderTooLongForTheProgramsNamesIsRefusedBeforeAnythingIsMade) {
    std::wstring folder = scratch.Path();
    while (folder.size() < 32767 - 30) {
        folder += L"\\" + std::wstring(std::min<size_t>(200, 32767 - 30 - folder.size()), L'y');
    }
    UseFolder(folder);
    EXPECT_FALSE(frame->PrepareSaveFolder());
    EXPECT_EQ(frame->FolderPrepared, 0);
    EXPECT_EQ(Notices(), std::vector<WPARAM>{NOTICE_SAVE_FAILED});
    EXPECT_TRUE(NamesIn(scratch.Path()).empty());
}

}  // namespace

namespace {

// What lies in a save folder under one of the program's names.
using namespace std::string_literals;
const std::string PNG_START = "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"s;
const std::string JPEG_START = "\xFF\xD8\xFF\xE0\0\x10JFIF"s;
const std::string TEXT = "another program's notes\r\n"s;
// More than one read of the clean-up takes.
const std::string ZEROS(200000, '\0');

std::string BytesOf(const std::wstring& path) {
    std::string bytes;
    fw::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    char chunk[256];
    DWORD read = 0;
    while (file && ::ReadFile(file.Get(), chunk, sizeof(chunk), &read, nullptr) && read > 0) {
        bytes.append(chunk, read);
    }
    return bytes;
}

bool MakeFileHolding(const std::wstring& path, const std::string& bytes, DWORD attributes) {
    fw::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr));
    DWORD written = 0;
    return file &&
           (bytes.empty() || (::WriteFile(file.Get(), bytes.data(),
                                          static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                              written == bytes.size()));
}

}  // namespace

TEST_F(SaveFolderTest, TheCleanUpRemovesOnlyFilesWhoseContentTheProgramWrote) {
    struct Case {
        const char* what;
        std::wstring name;  // each in a prefix of its own, so that no lock judges another's shot
        std::string bytes;
        DWORD attributes;
        bool goes;
    };
    const DWORD hidden = FILE_ATTRIBUTE_HIDDEN;
    const Case cases[] = {
        {"PNG shot, empty", PrefixFor(1000) + L"00000001.png.tmp", "", hidden, true},
        {"PNG shot, signed", PrefixFor(1001) + L"00000001.png.tmp", PNG_START, hidden, true},
        {"PNG shot, cut in its signature", PrefixFor(1002) + L"00000001.png.tmp",
         PNG_START.substr(0, 3), hidden, true},
        {"PNG shot, text", PrefixFor(1003) + L"00000001.png.tmp", TEXT, hidden, false},
        {"PNG shot, text, not hidden", PrefixFor(1004) + L"00000001.png.tmp", TEXT, 0, false},
        {"PNG shot, JPEG inside", PrefixFor(1005) + L"00000001.png.tmp", JPEG_START, hidden, false},
        {"nine digits, signed", PrefixFor(1600) + L"000000001.png.tmp", PNG_START, hidden, true},
        {"nine digits, text", PrefixFor(1601) + L"000000001.png.tmp", TEXT, hidden, false},
        {"JPEG shot, signed", PrefixFor(3000) + L"00000001.jpg.tmp", JPEG_START, hidden, true},
        {"JPEG shot, text", PrefixFor(3001) + L"00000001.jpg.tmp", TEXT, hidden, false},
        {"JPEG shot, PNG inside", PrefixFor(3002) + L"00000001.jpg.tmp", PNG_START, hidden, false},
        // A power loss can keep a file's length and lose what was written into it.
        {"PNG shot, zeros", PrefixFor(3100) + L"00000001.png.tmp", ZEROS, hidden, true},
        {"JPEG shot, zeros", PrefixFor(3101) + L"00000001.jpg.tmp", ZEROS, hidden, true},
        {"PNG shot, signed, then zeros", PrefixFor(3102) + L"00000001.png.tmp", PNG_START + ZEROS,
         hidden, true},
        {"PNG shot, zeros, then text", PrefixFor(3103) + L"00000001.png.tmp", ZEROS + TEXT, hidden,
         false},
        {"lock, empty and hidden", PrefixFor(2000) + L".tmp", "", hidden, true},
        {"lock, text", PrefixFor(2001) + L".tmp", TEXT, hidden, false},
        {"lock, empty, not hidden", PrefixFor(2002) + L".tmp", "", 0, false},
        {"lock, PNG inside", PrefixFor(2003) + L".tmp", PNG_START, hidden, false},
        {"lock, empty, read-only", PrefixFor(2004) + L".tmp", "", hidden | FILE_ATTRIBUTE_READONLY,
         false},
        // Another program's file under a lock's name reserves its prefix as a held lock does:
        // the shot beside it stays, though it looks like one of the program's.
        {"lock, text, with a shot", PrefixFor(2005) + L".tmp", TEXT, hidden, false},
        {"the shot beside it", PrefixFor(2005) + L"00000001.png.tmp", PNG_START, hidden, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(MakeFileHolding(scratch / c.name, c.bytes, c.attributes)) << c.what;
    }

    RemoveStaleShotFiles(scratch.Path(), NowTicks() + AN_HOUR_TICKS);
    for (const Case& c : cases) {
        const std::wstring path = scratch / c.name;
        EXPECT_EQ(!PathExists(path), c.goes) << c.what;
        if (!c.goes) {
            EXPECT_EQ(BytesOf(path), c.bytes) << c.what;
        }
    }
    // Read-only files are made writable again, or the scratch folder could not go.
    for (const Case& c : cases) {
        ::SetFileAttributesW((scratch / c.name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

namespace {

// A folder on a share that does not store the hidden attribute: every file made in it loses
// the attribute, the program's lock files among them.
class FolderWithoutHiddenAttribute {
  public:
    explicit FolderWithoutHiddenAttribute(std::wstring folder) : folder_(std::move(folder)) {
        instance_ = this;
    }
    FolderWithoutHiddenAttribute(const FolderWithoutHiddenAttribute&) = delete;
    FolderWithoutHiddenAttribute& operator=(const FolderWithoutHiddenAttribute&) = delete;
    ~FolderWithoutHiddenAttribute() { instance_ = nullptr; }

  private:
    static HANDLE WINAPI Create(LPCWSTR path, DWORD access, DWORD share,
                                LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                HANDLE model) {
        if (std::wstring_view(path).find(instance_->folder_) != std::wstring_view::npos) {
            flags &= ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN);
        }
        return instance_->hook_.Original()(path, access, share, security, disposition, flags,
                                           model);
    }
    static inline FolderWithoutHiddenAttribute* instance_ = nullptr;
    const std::wstring folder_;
    ImportHook<decltype(&::CreateFileW)> hook_{__imp_CreateFileW, &Create};
};

}  // namespace

// Where the hidden attribute cannot be kept, the program's own lock files lack it: a lock that
// a crash left there goes with its shot, as a hidden one does elsewhere, and the probe that
// finds this out leaves nothing behind. Where the attribute is kept, a lock without it is
// another program's file and keeps its prefix's shot.
TEST_F(SaveFolderTest, LocksWithoutTheHiddenAttributeAreTheProgramsOwnOnlyWhereItCannotBeKept) {
    const std::wstring keeps = scratch / L"keeps";
    const std::wstring drops = scratch / L"drops";
    ASSERT_TRUE(::CreateDirectoryW(keeps.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(drops.c_str(), nullptr));
    FolderWithoutHiddenAttribute share(drops);
    // This program holds its prefix in the share: its lock there has lost the attribute too.
    UseFolder(drops);
    ASSERT_TRUE(frame->PrepareSaveFolder());
    const std::wstring held = JoinPath(drops, frame->FilePrefix + L".tmp");
    const DWORD heldAttributes = ::GetFileAttributesW(held.c_str());
    ASSERT_NE(heldAttributes, INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(heldAttributes & FILE_ATTRIBUTE_HIDDEN, 0u) << "the share keeps the attribute";

    struct Case {
        const char* what;
        std::wstring lock;
        std::string bytes;
        DWORD attributes;
        bool goesWhereDropped;
    };
    const Case cases[] = {
        {"left by a crash", PrefixFor(2100) + L".tmp", "", 0, true},
        {"text", PrefixFor(2101) + L".tmp", TEXT, 0, false},
        {"read-only", PrefixFor(2102) + L".tmp", "", FILE_ATTRIBUTE_READONLY, false},
    };
    for (const std::wstring& folder : {keeps, drops}) {
        for (const Case& c : cases) {
            ASSERT_TRUE(MakeFileHolding(JoinPath(folder, c.lock), c.bytes, c.attributes));
            ASSERT_TRUE(MakeFileHolding(
                JoinPath(folder, c.lock.substr(0, c.lock.size() - 4) + L"00000000.png.tmp"),
                PNG_START, FILE_ATTRIBUTE_HIDDEN));
        }
    }
    const std::vector<std::wstring> before = NamesIn(drops);

    for (const std::wstring& folder : {keeps, drops}) {
        RemoveStaleShotFiles(folder, NowTicks() + AN_HOUR_TICKS);
    }
    for (const std::wstring& folder : {keeps, drops}) {
        for (const Case& c : cases) {
            const bool goes = folder == drops && c.goesWhereDropped;
            const std::wstring shot = c.lock.substr(0, c.lock.size() - 4) + L"00000000.png.tmp";
            EXPECT_EQ(PathExists(JoinPath(folder, c.lock)), !goes) << c.what;
            EXPECT_EQ(PathExists(JoinPath(folder, shot)), !goes) << c.what << ", its shot";
        }
    }
    EXPECT_TRUE(PathExists(held)) << "the held lock went";
    std::vector<std::wstring> left;
    for (const std::wstring& name : before) {
        if (name.find(PrefixFor(2100)) != 0) {
            left.push_back(name);
        }
    }
    EXPECT_EQ(NamesIn(drops), left) << "the probe left something behind";
    for (const std::wstring& folder : {keeps, drops}) {
        ::SetFileAttributesW(JoinPath(folder, cases[2].lock).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// The folder is made, locked and written into under one reading of its name, the one the
// platform gives a plain path; a name that cannot be made as written is refused before any
// folder is made.
TEST_F(SaveFolderTest, AFolderWithTrailingDotsOrSpacesIsMadeLockedAndWrittenInOneForm) {
    struct Case {
        std::wstring typed;
        std::wstring made;  // empty: refused
    };
    const Case cases[] = {
        {L"dots...", L"dots"},
        {L"spaces   ", L"spaces"},
        {L"mixed . .", L"mixed"},
        {L"upper..\\lower  ", L"upper\\lower"},
        {L"slashes/./a/../b.", L"slashes\\b"},
        {L"gone\\...", L""},
        {L"gone\\   ", L""},
        {L"device\\CON", L""},
        {L"stream\\a:b", L""},
    };
    for (const Case& c : cases) {
        UseFolder(scratch / c.typed);
        if (c.made.empty()) {
            EXPECT_FALSE(frame->PrepareSaveFolder()) << c.typed;
            EXPECT_EQ(Notices(), std::vector<WPARAM>{NOTICE_SAVE_FAILED}) << c.typed;
            EXPECT_TRUE(NamesIn(scratch.Path()).empty()) << c.typed;
            continue;
        }
        ASSERT_TRUE(frame->PrepareSaveFolder()) << c.typed;
        EXPECT_TRUE(Notices().empty()) << c.typed;
        const std::wstring made = scratch / c.made;
        EXPECT_TRUE(PathExists(JoinPath(made, frame->FilePrefix + L".tmp"))) << c.typed;

        const std::wstring shotPath = frame->NextShotName(FORMAT_PNG).Path;
        ShotFile shot(shotPath);
        ASSERT_TRUE(shot.IsOpen()) << c.typed;
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        ASSERT_TRUE(shot.Commit(now)) << c.typed;
        const std::wstring shotName = shotPath.substr(shotPath.rfind(L'\\') + 1);
        EXPECT_EQ(NamesIn(made), (std::vector<std::wstring>{frame->FilePrefix + L".tmp", shotName}))
            << c.typed;

        // Nothing else was made beside it: one folder for the one text.
        frame.reset();
        const std::wstring top = c.made.substr(0, c.made.find(L'\\'));
        EXPECT_EQ(NamesIn(scratch.Path()), std::vector<std::wstring>{top}) << c.typed;
        RemoveTree(scratch / top);
        frame = std::make_unique<TestFrame>();
        ASSERT_TRUE(frame->CreateWindowOnly());
    }
}
