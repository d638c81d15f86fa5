// The saved notice of a real main frame, as the shell is asked for it, and the clicks on
// notices that the tray callback reports (Wine never sends them: the test sends them as the
// shell would). What Explorer is asked to open is taken from the program's call of the shell.

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capture/saved_shot_win.h"
#include "framework/dialog_win.h"
#include "settings/settings.h"
#include "tests/win/balloon_recorder_win.h"
#include "tests/win/engine_test_frame_win.h"
#include "tests/win/frame_settings_win.h"
#include "tests/win/frame_thread_win.h"
#include "tests/win/import_hook_win.h"
#include "tests/win/test_app_win.h"
#include "tray/messages.h"

namespace {

using engine_test::ScratchFolder;
using frame_test::BalloonRecorder;
using frame_test::FrameThread;

constexpr DWORD DIALOG_TIMEOUT_MS = 10000;
constexpr wchar_t SETTINGS_TITLE[] = L"Mirelo　設定";

// Every folder the shell is asked to open, with the items it selects there, as file-system
// paths, read from the program's calls as the shell reads them: SHOpenFolderAndSelectItems with
// children opens the folder and selects them, without children it opens the item's parent and
// selects the item; ShellExecuteExW opens the folder it names and selects nothing. Nothing
// opens: the calls do not reach the shell.
class FolderOpenings {
  public:
    struct Opening {
        std::wstring folder;
        std::vector<std::wstring> selected;
    };

    FolderOpenings() { instance_ = this; }
    FolderOpenings(const FolderOpenings&) = delete;
    FolderOpenings& operator=(const FolderOpenings&) = delete;
    ~FolderOpenings() { instance_ = nullptr; }

    std::vector<Opening> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::move(openings_);
    }

  private:
    static std::wstring PathOf(PCIDLIST_ABSOLUTE items) {
        PWSTR name = nullptr;
        std::wstring path;
        if (SUCCEEDED(::SHGetNameFromIDList(items, SIGDN_FILESYSPATH, &name))) {
            path = name;
            ::CoTaskMemFree(name);
        }
        return path;
    }

    void Record(Opening opening) {
        std::lock_guard<std::mutex> lock(mutex_);
        openings_.push_back(std::move(opening));
    }

    static HRESULT WINAPI OpenAndSelect(PCIDLIST_ABSOLUTE folder, UINT count,
                                        PCUITEMID_CHILD_ARRAY children, DWORD) {
        Opening opening;
        if (count == 0) {
            PIDLIST_ABSOLUTE parent = ::ILClone(folder);
            ::ILRemoveLastID(parent);
            opening.folder = PathOf(parent);
            ::ILFree(parent);
            opening.selected.push_back(PathOf(folder));
        } else {
            opening.folder = PathOf(folder);
            for (UINT i = 0; i < count; ++i) {
                PIDLIST_ABSOLUTE child = ::ILCombine(folder, children[i]);
                opening.selected.push_back(PathOf(child));
                ::ILFree(child);
            }
        }
        instance_->Record(std::move(opening));
        return S_OK;
    }

    static BOOL WINAPI Execute(SHELLEXECUTEINFOW* info) {
        Opening opening;
        if ((info->fMask & SEE_MASK_IDLIST) != 0 && info->lpIDList != nullptr) {
            opening.folder = PathOf(static_cast<PCIDLIST_ABSOLUTE>(info->lpIDList));
        } else if (info->lpFile != nullptr) {
            opening.folder = info->lpFile;
        }
        instance_->Record(std::move(opening));
        info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
        return TRUE;
    }

    static inline FolderOpenings* instance_ = nullptr;
    std::mutex mutex_;
    std::vector<Opening> openings_;
    ImportHook<decltype(__imp_SHOpenFolderAndSelectItems)> select_{__imp_SHOpenFolderAndSelectItems,
                                                                   &OpenAndSelect};
    ImportHook<decltype(__imp_ShellExecuteExW)> execute_{__imp_ShellExecuteExW, &Execute};
};

class SavedNoticeTest : public frame_test::FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        App().ShowBalloonOnSave = 1;
    }

    // Reports a saved file to the frame as an encoder job does for the notice.
    static bool ReportSaved(FrameThread& frame, const std::wstring& path, uint64_t order,
                            uint32_t series = NO_SERIES) {
        auto shot = std::make_unique<SavedShot>();
        shot->Tag = ShotTag{order, series};
        shot->Path = path;
        shot->ForNotice = true;
        frame.Frame()->SavedShotQueue.Push(std::move(shot));
        return frame.Call(WM_SHOT_SAVED, 0, 0);
    }

    static bool ClickBalloon(FrameThread& frame) {
        return frame.Call(WM_TRAY_NOTIFY, TRAY_ICON_ID, NIN_BALLOONUSERCLICK);
    }

    static void WriteFile(const std::wstring& path) {
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ::CloseHandle(file);
    }
};

}  // namespace

TEST_F(SavedNoticeTest, ASavedShotNamesItsFileAndASeriesCountsItsShotsAtItsEnd) {
    BalloonRecorder balloons;
    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    balloons.Take();

    ASSERT_TRUE(ReportSaved(frame, L"C:\\shots\\mlo-1-00000000.png", 1));
    std::vector<BalloonRecorder::Balloon> shown = balloons.Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"保存しました\r\nmlo-1-00000000.png");
    EXPECT_EQ(shown[0].title, L"Mirelo");
    // The program's own shot sound is enough: the shell plays none of its own.
    EXPECT_EQ(shown[0].icon, static_cast<DWORD>(NIIF_INFO | NIIF_NOSOUND));

    // The shots of a series are quiet; its end names the newest of them.
    ASSERT_TRUE(ReportSaved(frame, L"C:\\shots\\mlo-1-00000002.png", 3, 8));
    ASSERT_TRUE(ReportSaved(frame, L"C:\\shots\\mlo-1-00000001.png", 2, 8));
    EXPECT_TRUE(balloons.Take().empty());
    ASSERT_TRUE(frame.Call(WM_SERIES_ENDED, 8, 0));
    shown = balloons.Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"連写で 2 枚保存しました\r\n最後のファイル：mlo-1-00000002.png");
    EXPECT_EQ(shown[0].icon, static_cast<DWORD>(NIIF_INFO | NIIF_NOSOUND));

    // A series that saved one shot is told as a single shot.
    ASSERT_TRUE(ReportSaved(frame, L"C:\\shots\\mlo-1-00000003.png", 4, 9));
    ASSERT_TRUE(frame.Call(WM_SERIES_ENDED, 9, 0));
    shown = balloons.Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"保存しました\r\nmlo-1-00000003.png");

    // A shot that its job did not mark for the notice (the setting was off when it was
    // taken) has none.
    auto plain = std::make_unique<SavedShot>();
    plain->Path = L"C:\\shots\\mlo-1-00000004.png";
    frame.Frame()->SavedShotQueue.Push(std::move(plain));
    ASSERT_TRUE(frame.Call(WM_SHOT_SAVED, 0, 0));
    EXPECT_TRUE(balloons.Take().empty());
}

TEST_F(SavedNoticeTest, AClickOnASavedNoticeShowsTheFileInItsFolderOrTheFolderOrNothing) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.Path().empty());
    const std::wstring folder = scratch / L"保存先";
    const std::wstring file = folder + L"\\mlo-1-00000000.png";

    const struct {
        const char* what;
        bool fileThere;
        bool folderThere;
        const wchar_t* opened;  // null: nothing opens
        std::vector<std::wstring> selected;
    } cases[] = {
        {"the file selected in its folder", true, true, folder.c_str(), {file}},
        {"a file deleted since: the save folder itself, nothing selected",
         false,
         true,
         folder.c_str(),
         {}},
        {"a folder removed since: nothing", false, false, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::CreateDirectoryW(folder.c_str(), nullptr);
        WriteFile(file);
        FolderOpenings openings;
        FrameThread frame;
        ASSERT_TRUE(frame.Created());
        ASSERT_TRUE(ReportSaved(frame, file, 1));
        if (!c.fileThere) {
            ::DeleteFileW(file.c_str());
        }
        if (!c.folderThere) {
            ::RemoveDirectoryW(folder.c_str());
        }
        ASSERT_TRUE(ClickBalloon(frame));
        const std::vector<FolderOpenings::Opening> opened = openings.Take();
        EXPECT_EQ(frame.OpenDialog(), nullptr) << "a message box opened";
        if (c.opened == nullptr) {
            EXPECT_TRUE(opened.empty());
        } else {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].folder, c.opened);
            EXPECT_EQ(opened[0].selected, c.selected);
        }
        // A second click on the same balloon is no click on it: it went with the first.
        ASSERT_TRUE(ClickBalloon(frame));
        EXPECT_TRUE(openings.Take().empty());
        ::DeleteFileW(file.c_str());
    }
}

TEST_F(SavedNoticeTest, EachNoticeKeepsItsClickUntilItIsGoneWhateverOrderTheShellTellsIn) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.Path().empty());
    const std::wstring a = scratch / L"mlo-1-00000000.png";
    const std::wstring b = scratch / L"mlo-1-00000001.png";
    WriteFile(a);
    WriteFile(b);
    // What the shell reports, as the tray callback brings it; A and B are saved notices.
    enum Step { SavedA, SavedB, Show, Timeout, Hide };
    const struct {
        const char* what;
        std::vector<Step> steps;
        const std::wstring* selected;  // what the click then selects; null: nothing opens
    } cases[] = {
        {"an older balloon's end after the newer one's show",
         {SavedA, Show, SavedB, Show, Timeout},
         &b},
        {"the newer one queued behind the older one still shown", {SavedA, Show, SavedB}, &a},
        {"the older one gone, the newer one shown", {SavedA, Show, SavedB, Timeout, Show}, &b},
        {"a shell that reports nothing: the newest", {SavedA, SavedB}, &b},
        {"both gone", {SavedA, Show, SavedB, Show, Timeout, Hide}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FolderOpenings openings;
        FrameThread frame;
        ASSERT_TRUE(frame.Created());
        uint64_t order = 0;
        for (const Step step : c.steps) {
            switch (step) {
                case SavedA:
                    ASSERT_TRUE(ReportSaved(frame, a, ++order));
                    break;
                case SavedB:
                    ASSERT_TRUE(ReportSaved(frame, b, ++order));
                    break;
                case Show:
                    ASSERT_TRUE(frame.Call(WM_TRAY_NOTIFY, TRAY_ICON_ID, NIN_BALLOONSHOW));
                    break;
                case Timeout:
                    ASSERT_TRUE(frame.Call(WM_TRAY_NOTIFY, TRAY_ICON_ID, NIN_BALLOONTIMEOUT));
                    break;
                case Hide:
                    ASSERT_TRUE(frame.Call(WM_TRAY_NOTIFY, TRAY_ICON_ID, NIN_BALLOONHIDE));
                    break;
            }
        }
        ASSERT_TRUE(ClickBalloon(frame));
        const std::vector<FolderOpenings::Opening> opened = openings.Take();
        if (c.selected == nullptr) {
            EXPECT_TRUE(opened.empty());
            continue;
        }
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].folder, scratch.Path());
        EXPECT_EQ(opened[0].selected, std::vector<std::wstring>{*c.selected});
    }
}

TEST_F(SavedNoticeTest, AClickOnTheSaveFailedNoticeOpensTheSettingsAndOnOthersDoesNothing) {
    FolderOpenings openings;
    FrameThread frame;
    ASSERT_TRUE(frame.Created());

    const struct {
        WPARAM code;
        bool opensSettings;
    } cases[] = {{NOTICE_IN_TRAY, false},
                 {NOTICE_CLIPBOARD_FAILED, false},
                 {NOTICE_SET_RANGE, false},
                 {NOTICE_SAVE_FAILED, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "notice " << c.code);
        ASSERT_TRUE(frame.Call(WM_APP_NOTICE, c.code, 0));
        // Posted: the dialog runs inside the frame's handler until it is closed.
        ASSERT_TRUE(
            ::PostMessageW(frame.Window(), WM_TRAY_NOTIFY, TRAY_ICON_ID, NIN_BALLOONUSERCLICK));
        if (!c.opensSettings) {
            // The frame has handled the click once it answers a message sent after it.
            ASSERT_TRUE(frame.Call(WM_NULL, 0, 0));
            EXPECT_EQ(frame.OpenDialog(), nullptr);
            continue;
        }
        HWND dialog = nullptr;
        ASSERT_TRUE(frame_test::WaitFor(
            [&] {
                dialog = frame.OpenDialog();
                return dialog != nullptr;
            },
            DIALOG_TIMEOUT_MS));
        EXPECT_EQ(fw::WindowText(dialog), SETTINGS_TITLE);
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(
            frame_test::WaitFor([&] { return frame.OpenDialog() == nullptr; }, DIALOG_TIMEOUT_MS));
    }
    EXPECT_TRUE(openings.Take().empty());
}
