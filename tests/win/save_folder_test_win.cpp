// Save-folder preparation in a real folder: the reserved prefix and its lock file, the numbering
// scan through the platform's enumeration, the clean-up after programs that died while writing,
// and the failures that reach the user as a notice.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/mirelo_app_win.h"
#include "app/settings.h"
#include "tests/win/engine_test_frame_win.h"
#include "tray/messages.h"

namespace {

using namespace engine_test;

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

class SaveFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.Path().empty());
        App().EncoderThreads = 1;
        UseFolder(scratch.Path());
        frame = std::make_unique<TestFrame>();
        ASSERT_TRUE(frame->CreateWindowOnly());
    }
    void TearDown() override {
        frame.reset();  // closes the lock file before the folder goes
    }

    static void UseFolder(const std::wstring& folder) {
        CMireloApp& app = App();
        fw::ScopeLock lock(app.SettingsLock);
        app.SaveDirectory = folder;
    }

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

    ScratchFolder scratch;
    std::unique_ptr<TestFrame> frame;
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
        EXPECT_EQ(frame->NextShotPath(FORMAT_PNG),
                  folder + L"\\" + PrefixFor(reserved) + EightDigits(c.next) + L".png")
            << c.name;
        EXPECT_EQ(frame->NextShotPath(FORMAT_JPEG),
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
    EXPECT_TRUE(frame->LockFile.IsValid());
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
    frame->NextShotPath(FORMAT_PNG);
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
    EXPECT_FALSE(frame->LockFile.IsValid());
    EXPECT_EQ(NamesIn(full).size(), TAKEN) << "no lock file of its own";
    EXPECT_EQ(Notices(), std::vector<WPARAM>{NOTICE_SAVE_FAILED});
    // None of the prefixes tried was reserved; the worker must not name a file with one.
    EXPECT_EQ(frame->FilePrefix, earlierPrefix);
    EXPECT_EQ(frame->PreparedFolder, earlier);
    EXPECT_EQ(frame->ShotSequence.load(), 0);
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
    frame->NextShotPath(FORMAT_PNG);
    frame->NextShotPath(FORMAT_PNG);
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
    EXPECT_TRUE(frame->LockFile.IsValid());
    EXPECT_EQ(frame->NextShotPath(FORMAT_PNG),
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
    const HANDLE lock = frame->LockFile.Get();
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(frame->NextShotPath(FORMAT_PNG), scratch / (prefix + EightDigits(n) + L".png"));
    }

    ASSERT_TRUE(frame->PrepareSaveFolder());
    EXPECT_EQ(frame->FilePrefix, prefix);
    EXPECT_EQ(frame->LockFile.Get(), lock);
    EXPECT_EQ(frame->NextShotPath(FORMAT_PNG), scratch / (prefix + EightDigits(3) + L".png"))
        << "the numbering is not reset";
}

TEST_F(SaveFolderTest, ANewFolderTakesANewPrefixAndDropsTheOldLock) {
    ASSERT_TRUE(frame->PrepareSaveFolder());
    const std::wstring oldLock = scratch / (frame->FilePrefix + L".tmp");
    const uint64_t oldSeconds = ReservedSeconds();
    ASSERT_TRUE(PathExists(oldLock));
    frame->NextShotPath(FORMAT_PNG);
    frame->NextShotPath(FORMAT_PNG);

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
    EXPECT_EQ(frame->NextShotPath(FORMAT_PNG),
              folder + L"\\" + frame->FilePrefix + EightDigits(42) + L".png");
}

TEST_F(SaveFolderTest, ATrailingBackslashIsNotDoubled) {
    const std::wstring folder = scratch.Path() + L"\\";
    UseFolder(folder);

    ASSERT_TRUE(frame->PrepareSaveFolder());
    EXPECT_EQ(frame->PreparedFolder, folder);
    EXPECT_TRUE(PathExists(scratch / (frame->FilePrefix + L".tmp")));
    EXPECT_EQ(frame->NextShotPath(FORMAT_JPEG), folder + frame->FilePrefix + L"00000000.jpg");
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

TEST_F(SaveFolderTest, TemporaryShotFilesGoWhenNoRunningProgramHoldsTheirPrefix) {
    // Another instance sharing the folder, which holds its prefix while it writes.
    auto other = std::make_unique<TestFrame>();
    ASSERT_TRUE(other->CreateWindowOnly());
    ASSERT_TRUE(other->PrepareSaveFolder());
    const std::wstring held = other->FilePrefix;
    const std::wstring heldShot = held + L"00000000.png.tmp";
    ASSERT_TRUE(MakeFile(scratch / heldShot, FILE_ATTRIBUTE_HIDDEN));
    // A lock file that nobody holds, as a crash of the whole system leaves it.
    const std::wstring crashed = PrefixFor(1002);
    ASSERT_TRUE(MakeFile(scratch / (crashed + L".tmp"), FILE_ATTRIBUTE_HIDDEN));
    // What is not a temporary shot file stays, whatever its prefix; a folder among them.
    const std::vector<std::wstring> others = {
        PrefixFor(1000) + L"00000002.png",       PrefixFor(1000) + L"00000001.png.tmp.bak",
        PrefixFor(1000) + L"0000001.png.tmp",    L"notes.tmp",
        PrefixFor(1000) + L"00000005.jpg.tmp.d",
    };
    for (const std::wstring& name : others) {
        ASSERT_TRUE(MakeFile(scratch / name));
    }
    const std::wstring folderLikeAShot = PrefixFor(1000) + L"00000006.png.tmp";
    ASSERT_TRUE(::CreateDirectoryW((scratch / folderLikeAShot).c_str(), nullptr));

    // Left by programs that were killed: one long ago, one that wrote JPEG, one whose lock a
    // crash left, and one for every second this preparation may reserve, whose leftovers must
    // not pass for its own.
    std::vector<std::wstring> stale = {
        PrefixFor(1000) + L"00000003.png.tmp",
        PrefixFor(1001) + L"00000004.jpg.tmp",
        crashed + L"00000000.png.tmp",
    };
    const uint64_t first = NowUnixSeconds();
    for (uint64_t s = first; s < first + CANDIDATE_SECONDS; ++s) {
        if (PrefixFor(s) != held) {
            stale.push_back(PrefixFor(s) + L"00000009.png.tmp");
        }
    }
    for (const std::wstring& name : stale) {
        ASSERT_TRUE(MakeFile(scratch / name, FILE_ATTRIBUTE_HIDDEN));
    }

    ASSERT_TRUE(frame->PrepareSaveFolder());
    ASSERT_LT(ReservedSeconds(), first + CANDIDATE_SECONDS) << "the preparation was slow";
    EXPECT_EQ(frame->ShotSequence.load(), -1) << "no leftover counts for the new prefix";

    std::vector<std::wstring> expected = others;
    expected.insert(expected.end(), {held + L".tmp", heldShot, crashed + L".tmp", folderLikeAShot,
                                     frame->FilePrefix + L".tmp"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(scratch.Path()), expected);

    // Only a full preparation looks: a hotkey press on a prepared folder adds no search of it.
    ASSERT_TRUE(MakeFile(scratch / stale[0], FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(frame->PrepareSaveFolder());
    EXPECT_TRUE(PathExists(scratch / stale[0]));
    EXPECT_TRUE(Notices().empty());
    other.reset();
}

}  // namespace
