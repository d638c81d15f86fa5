// The tray icon and menu of a real main frame: re-adding after the taskbar came back, the
// saved-file flash and the error icon, seen through the shell and the frame's small icon; the
// balloon of each notice, as the shell is asked for it; the items of the open menu.

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/win/balloon_recorder_win.h"
#include "tests/win/frame_settings_win.h"
#include "tests/win/frame_thread_win.h"
#include "tests/win/import_hook_win.h"
#include "tests/win/test_app_win.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"
#include "tray/notify_icon_data_win.h"

namespace {

using frame_test::BalloonRecorder;
using frame_test::FrameThread;

// Whether the shell holds the frame's icon: only an existing icon can be modified.
bool IconInTray(HWND window) {
    NOTIFYICONDATAW data = NewNotifyIconData(window);
    return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void RemoveIconAsTheShellWould(HWND window) {
    NOTIFYICONDATAW data = NewNotifyIconData(window);
    ::Shell_NotifyIconW(NIM_DELETE, &data);
}

// The saved-file flash lasts 100 ms; a slow Wine may take much longer to end it.
constexpr DWORD FLASH_END_TIMEOUT_MS = 3000;

struct NoticeBalloon {
    WPARAM code;
    const wchar_t* text;  // null: no balloon
    DWORD icon;
};

// The program's notices, by code.
constexpr NoticeBalloon NOTICE_BALLOONS[] = {
    {0, nullptr, 0},
    {1, L"スクリーンショットを取りたいウィンドウをクリックしてアクティブにしてください。",
     NIIF_ERROR},
    {2, L"画像ファイルに保存できません。セーブフォルダーの設定を確認してください。", NIIF_ERROR},
    {3, L"範囲を設定してください。", NIIF_ERROR},
    {4, L"Mireloはタスクトレイにいます。", NIIF_INFO},
    {5, nullptr, 0},
    {6, L"画像をクリップボードにコピーできませんでした。", NIIF_WARNING},
    {7, nullptr, 0},
    {100, nullptr, 0},
};

const NoticeBalloon& BalloonOf(WPARAM code) {
    for (const NoticeBalloon& balloon : NOTICE_BALLOONS) {
        if (balloon.code == code) {
            return balloon;
        }
    }
    return NOTICE_BALLOONS[0];
}

// The tray menu as the program's texts give it; an id of 0 is a separator.
struct MenuItem {
    UINT id;
    const wchar_t* text;
};
constexpr MenuItem TRAY_MENU[] = {
    {32787, L"デスクトップ全体"},
    {32781, L"マウスカーソル位置のモニター1台"},
    {32788, L"アクティブウィンドウ"},
    {32804, L"その都度範囲を指定"},
    {32805, L"設定された範囲"},
    {0, nullptr},
    {32806, L"範囲を設定する - 今"},
    {32807, L"範囲を設定する - 次にホットキーを押したとき"},
    {0, nullptr},
    {32793, L"連写モード"},
    {32808, L"画像をクリップボードにもコピーする"},
    {0, nullptr},
    {32791, L"画像セーブフォルダーを開く"},
    {0, nullptr},
    {32785, L"設定"},
    {32784, L"終了"},
};

struct ShownItem {
    bool separator;
    UINT id;
    std::wstring text;
};

std::vector<ShownItem> ReadMenu(HMENU menu) {
    std::vector<ShownItem> items;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
        if (!::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) {
            items.push_back({false, 0, L"(unreadable)"});
            continue;
        }
        std::wstring text(info.cch + 1, L'\0');
        info.dwTypeData = text.data();
        info.cch = static_cast<UINT>(text.size());
        ::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        text.resize(info.cch);
        items.push_back({(info.fType & MFT_SEPARATOR) != 0, info.wID, text});
    }
    return items;
}

class TrayIconTest : public frame_test::FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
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
    SavedShots& queue = frame.Frame()->SavedShotQueue;
    queue.Push(nullptr);  // as a job whose shot is not for the clipboard
    ASSERT_TRUE(frame.Call(WM_SHOT_SAVED, 0, 0, &result));
    EXPECT_EQ(result, 1);
    HICON saved = frame.SmallIcon();
    EXPECT_NE(saved, nullptr);
    EXPECT_NE(saved, normal);

    // A second file during the flash keeps the saved picture.
    queue.Push(nullptr);
    ASSERT_TRUE(frame.Call(WM_SHOT_SAVED, 0, 0));
    EXPECT_EQ(frame.SmallIcon(), saved);

    // The timer brings back the very same handle: one loaded icon per picture.
    EXPECT_TRUE(
        frame_test::WaitFor([&] { return frame.SmallIcon() == normal; }, FLASH_END_TIMEOUT_MS));
    EXPECT_TRUE(IconInTray(frame.Window()));
}

TEST_F(TrayIconTest, ErrorIconWinsOverTheFlash) {
    FrameThread frame;
    ASSERT_NE(frame.Window(), nullptr);
    HICON normal = frame.SmallIcon();
    SavedShots& queue = frame.Frame()->SavedShotQueue;
    queue.Push(nullptr);
    ASSERT_TRUE(frame.Call(WM_SHOT_SAVED, 0, 0));
    HICON saved = frame.SmallIcon();

    // As after a failed registration of a new hotkey; the next refresh shows it.
    frame.Frame()->HotKeyRegistered = 0;
    queue.Push(nullptr);
    ASSERT_TRUE(frame.Call(WM_SHOT_SAVED, 0, 0));
    HICON error = frame.SmallIcon();
    EXPECT_NE(error, nullptr);
    EXPECT_NE(error, normal);
    EXPECT_NE(error, saved);

    // When the flash ends the error stays.
    // Each call passes through the frame's thread, so the flag read after it is current.
    EXPECT_TRUE(frame_test::WaitFor(
        [&] { return frame.Call(WM_NULL, 0, 0) && frame.Frame()->SavedIconShown == 0; },
        FLASH_END_TIMEOUT_MS));
    EXPECT_EQ(frame.SmallIcon(), error);
    frame.Frame()->HotKeyRegistered = 1;  // so that the frame unregisters its hotkey
}

TEST_F(TrayIconTest, EachNoticeCodeShowsItsBalloonAndOtherCodesShowNone) {
    BalloonRecorder balloons;  // outlives the frame, which uses it to the end
    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    balloons.Take();

    for (const NoticeBalloon& notice : NOTICE_BALLOONS) {
        SCOPED_TRACE(testing::Message() << "code " << notice.code);
        LRESULT result = 0;
        ASSERT_TRUE(frame.Call(WM_APP_NOTICE, notice.code, 0, &result));
        EXPECT_EQ(result, 1);
        const std::vector<BalloonRecorder::Balloon> shown = balloons.Take();
        if (notice.text == nullptr) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        const BalloonRecorder::Balloon& balloon = shown[0];
        EXPECT_EQ(balloon.message, static_cast<DWORD>(NIM_MODIFY));
        EXPECT_EQ(balloon.size, NOTIFY_ICON_DATA_SIZE);
        EXPECT_EQ(balloon.window, frame.Window());
        EXPECT_EQ(balloon.id, TRAY_ICON_ID);
        EXPECT_EQ(balloon.flags, static_cast<UINT>(NIF_INFO)) << "icon and tooltip stay";
        EXPECT_EQ(balloon.text, notice.text);
        EXPECT_EQ(balloon.title, L"Mirelo");
        EXPECT_EQ(balloon.icon, notice.icon);
        EXPECT_EQ(balloon.timeout, 3u);
    }
    EXPECT_TRUE(IconInTray(frame.Window()));
}

TEST_F(TrayIconTest, SaveFailuresInARowShowOneBalloonOtherNoticesEachTime) {
    BalloonRecorder balloons;
    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    balloons.Take();

    // As a failing series posts them: one after another, far inside the quiet span.
    const WPARAM posted[] = {NOTICE_SAVE_FAILED, NOTICE_SAVE_FAILED, NOTICE_SET_RANGE,
                             NOTICE_SAVE_FAILED, NOTICE_SET_RANGE,   NOTICE_IN_TRAY,
                             NOTICE_SAVE_FAILED};
    for (WPARAM code : posted) {
        ASSERT_TRUE(frame.Call(WM_APP_NOTICE, code, 0));
    }
    std::vector<std::wstring> texts;
    for (const BalloonRecorder::Balloon& balloon : balloons.Take()) {
        texts.push_back(balloon.text);
    }
    const std::vector<std::wstring> expected = {
        BalloonOf(NOTICE_SAVE_FAILED).text, BalloonOf(NOTICE_SET_RANGE).text,
        BalloonOf(NOTICE_SET_RANGE).text, BalloonOf(NOTICE_IN_TRAY).text};
    EXPECT_EQ(texts, expected);
}

TEST_F(TrayIconTest, ClipboardFailuresInARowShowOneBalloonApartFromSaveFailures) {
    BalloonRecorder balloons;
    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    balloons.Take();

    // Shot after shot while another program keeps the clipboard, the disk full besides.
    const WPARAM posted[] = {NOTICE_CLIPBOARD_FAILED, NOTICE_SAVE_FAILED, NOTICE_CLIPBOARD_FAILED,
                             NOTICE_SET_RANGE,        NOTICE_SAVE_FAILED, NOTICE_CLIPBOARD_FAILED};
    for (WPARAM code : posted) {
        ASSERT_TRUE(frame.Call(WM_APP_NOTICE, code, 0));
    }
    std::vector<std::wstring> texts;
    for (const BalloonRecorder::Balloon& balloon : balloons.Take()) {
        texts.push_back(balloon.text);
    }
    const std::vector<std::wstring> expected = {BalloonOf(NOTICE_CLIPBOARD_FAILED).text,
                                                BalloonOf(NOTICE_SAVE_FAILED).text,
                                                BalloonOf(NOTICE_SET_RANGE).text};
    EXPECT_EQ(texts, expected);
}

TEST_F(TrayIconTest, TheOpenMenuHoldsTheProgramsItemsInTheirOrder) {
    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    // Posted: the frame stays in the menu's loop until the menu closes.
    ASSERT_TRUE(::PostMessageW(frame.Window(), WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_RBUTTONUP));
    HWND popup = nullptr;
    ASSERT_TRUE(
        frame_test::WaitFor([&] { return (popup = frame.OpenWindowOfClass(L"#32768")) != nullptr; },
                            frame_test::END_TIMEOUT_MS))
        << "no menu opened";

    DWORD_PTR handle = 0;
    ASSERT_NE(::SendMessageTimeoutW(popup, MN_GETHMENU, 0, 0, SMTO_NORMAL,
                                    frame_test::CALL_TIMEOUT_MS, &handle),
              0);
    const std::vector<ShownItem> shown = ReadMenu(reinterpret_cast<HMENU>(handle));
    ASSERT_EQ(shown.size(), std::size(TRAY_MENU));
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "item " << i);
        if (TRAY_MENU[i].id == 0) {
            EXPECT_TRUE(shown[i].separator);
            continue;
        }
        EXPECT_FALSE(shown[i].separator);
        EXPECT_EQ(shown[i].id, TRAY_MENU[i].id);
        EXPECT_EQ(shown[i].text, TRAY_MENU[i].text);
    }

    // As a click elsewhere would: the menu closes and the frame answers again.
    ASSERT_TRUE(frame.Call(WM_CANCELMODE, 0, 0));
    EXPECT_TRUE(frame_test::WaitFor([&] { return frame.OpenWindowOfClass(L"#32768") == nullptr; },
                                    frame_test::END_TIMEOUT_MS));
    EXPECT_TRUE(frame.Call(WM_NULL, 0, 0));
}
