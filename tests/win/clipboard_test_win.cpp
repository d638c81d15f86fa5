// Saved shots on the clipboard, put there by a real main frame on a thread of its own from real
// encoder jobs: what a PNG and a JPEG shot leave there, byte for byte and pixel for pixel; a
// failed save that leaves the clipboard as it was; a clipboard that another window holds open,
// tried again and then given up with a notice, also at once when no retry timer can be set; a
// format that cannot be placed, which leaves the clipboard empty; a continuous series that
// changes the clipboard once, with its last saved shot.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capture/capture_sources_win.h"
#include "capture/encode_job_win.h"
#include "capture/saved_shot_ticket_win.h"
#include "capture/shot_series_win.h"
#include "encode/image_encoding_win.h"
#include "framework/gdiplus_win.h"
#include "overlay/region_choice_win.h"
#include "tests/win/balloon_recorder_win.h"
#include "tests/win/engine_test_frame_win.h"
#include "tests/win/frame_settings_win.h"
#include "tests/win/frame_thread_win.h"
#include "tests/win/gdiplus_session_win.h"
#include "tests/win/import_hook_win.h"
#include "tests/win/test_app_win.h"
#include "tests/win/test_images_win.h"
#include "tray/main_frame_win.h"
#include "tray/messages.h"

namespace {

using engine_test::GIVE_UP_MS;
using engine_test::HandJob;
using engine_test::PathExists;
using engine_test::ScratchFolder;
using engine_test::WaitFor;
using frame_test::BalloonRecorder;
using frame_test::FrameTest;
using frame_test::FrameThread;
using namespace test_images;

constexpr wchar_t CLIPBOARD_FAILED_TEXT[] = L"画像をクリップボードにコピーできませんでした。";
constexpr wchar_t IN_TRAY_TEXT[] = L"Mireloはタスクトレイにいます。";
constexpr wchar_t SAVE_FAILED_TEXT[] =
    L"画像ファイルに保存できません。セーブフォルダーの設定を確認してください。";
constexpr wchar_t SENTINEL[] = L"what the user copied before";

UINT PngFormat() {
    return ::RegisterClipboardFormatW(L"PNG");
}

// A message-only window on the thread that makes it, for a thread of the test that puts
// something on the clipboard or holds it open.
class OwnWindow {
  public:
    OwnWindow()
        : window_(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    nullptr, nullptr)) {}
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    ~OwnWindow() {
        if (window_ != nullptr) {
            ::DestroyWindow(window_);
        }
    }
    HWND Get() const { return window_; }

  private:
    HWND window_;
};

// Puts a text on the clipboard as another program would; false when it could not. Its window
// goes at once: the next write would otherwise send it WM_DESTROYCLIPBOARD and wait for a thread
// that is busy waiting for that write.
bool PutText(const std::wstring& text) {
    OwnWindow owner;
    if (!::OpenClipboard(owner.Get())) {
        return false;
    }
    bool put = false;
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory != nullptr && ::EmptyClipboard()) {
        std::memcpy(::GlobalLock(memory), text.c_str(), bytes);
        ::GlobalUnlock(memory);
        put = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    }
    if (!put && memory != nullptr) {
        ::GlobalFree(memory);
    }
    ::CloseClipboard();
    return put;
}

std::vector<uint8_t> BlockBytes(HANDLE block) {
    std::vector<uint8_t> bytes;
    const void* data = block != nullptr ? ::GlobalLock(block) : nullptr;
    if (data != nullptr) {
        const auto* first = static_cast<const uint8_t*>(data);
        bytes.assign(first, first + ::GlobalSize(block));
        ::GlobalUnlock(block);
    }
    return bytes;
}

struct ClipboardContent {
    DWORD sequence = 0;
    HWND owner = nullptr;
    std::vector<UINT> formats;  // in the order they were put there, the system's own after
    std::optional<std::vector<uint8_t>> png;
    std::optional<std::vector<uint8_t>> dib;
    std::optional<std::wstring> text;
};

// What the clipboard holds; nothing while someone else has it open.
std::optional<ClipboardContent> ReadClipboard() {
    if (!::OpenClipboard(nullptr)) {
        return std::nullopt;
    }
    ClipboardContent content;
    content.sequence = ::GetClipboardSequenceNumber();
    content.owner = ::GetClipboardOwner();
    for (UINT format = ::EnumClipboardFormats(0); format != 0;
         format = ::EnumClipboardFormats(format)) {
        content.formats.push_back(format);
    }
    auto has = [&](UINT format) {
        return std::find(content.formats.begin(), content.formats.end(), format) !=
               content.formats.end();
    };
    if (has(PngFormat())) {
        content.png = BlockBytes(::GetClipboardData(PngFormat()));
    }
    if (has(CF_DIB)) {
        content.dib = BlockBytes(::GetClipboardData(CF_DIB));
    }
    if (has(CF_UNICODETEXT)) {
        const std::vector<uint8_t> bytes = BlockBytes(::GetClipboardData(CF_UNICODETEXT));
        std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
        content.text = std::wstring(text.c_str());
    }
    ::CloseClipboard();
    return content;
}

// The clipboard once it holds something put there after `before`. The program holds it open
// while it writes, so what is read here is the whole of one write.
std::optional<ClipboardContent> WaitForNewClipboard(DWORD before) {
    std::optional<ClipboardContent> content;
    WaitFor([&] {
        if (::GetClipboardSequenceNumber() == before) {
            return false;
        }
        content = ReadClipboard();
        return content.has_value();
    });
    return content;
}

struct Bitmap {
    int width = 0;
    int height = 0;
    BgrPixels pixels;  // top row first
};

// The pixels of a packed bitmap of 24 or 32 bits without compression, either way up.
std::optional<Bitmap> DibPixels(const std::vector<uint8_t>& dib) {
    BITMAPINFOHEADER header{};
    if (dib.size() < sizeof(header)) {
        return std::nullopt;
    }
    std::memcpy(&header, dib.data(), sizeof(header));
    if (header.biSize < sizeof(header) || header.biCompression != BI_RGB ||
        (header.biBitCount != 24 && header.biBitCount != 32) || header.biWidth <= 0) {
        return std::nullopt;
    }
    Bitmap bitmap;
    bitmap.width = header.biWidth;
    bitmap.height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const size_t bytesPerPixel = header.biBitCount / 8;
    const size_t stride = (bitmap.width * bytesPerPixel + 3) / 4 * 4;
    if (dib.size() < header.biSize + stride * bitmap.height) {
        return std::nullopt;
    }
    for (int y = 0; y < bitmap.height; ++y) {
        const int stored = header.biHeight < 0 ? y : bitmap.height - 1 - y;
        const uint8_t* row = dib.data() + header.biSize + stride * stored;
        for (int x = 0; x < bitmap.width; ++x) {
            bitmap.pixels.insert(bitmap.pixels.end(), row + x * bytesPerPixel,
                                 row + x * bytesPerPixel + 3);
        }
    }
    return bitmap;
}

// Another window that holds the clipboard open, on a thread of its own, until it lets go.
class ClipboardHolder {
  public:
    ClipboardHolder() {
        thread_ = std::thread([this] {
            OwnWindow window;
            const bool opened = ::OpenClipboard(window.Get()) != FALSE;
            holds_.store(opened);
            ready_.store(true);
            WaitFor([this] { return letGo_.load(); }, INFINITE);
            if (opened) {
                ::CloseClipboard();
            }
        });
        WaitFor([this] { return ready_.load(); });
    }
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;
    ~ClipboardHolder() {
        LetGo();
        thread_.join();
    }

    bool Holds() const { return holds_.load(); }
    void LetGo() { letGo_.store(true); }

  private:
    std::thread thread_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> holds_{false};
    std::atomic<bool> letGo_{false};
};

// The frame's attempts to open the clipboard, refused and granted, and the ticks of its retry
// timer that it took, with the longest wait it asked of that timer: how long the frame tried,
// counted in ticks, not in the time a loaded machine takes for them. The calls go through.
class ClipboardAttempts {
  public:
    // The ticks are seen by the frame's window procedure, put before the frame's own.
    ClipboardAttempts(DWORD frameThread, HWND frameWindow)
        : frameThread_(frameThread), frameWindow_(frameWindow) {
        instance_ = this;
        frameProcedure_ = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
            frameWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure)));
    }
    ClipboardAttempts(const ClipboardAttempts&) = delete;
    ClipboardAttempts& operator=(const ClipboardAttempts&) = delete;
    ~ClipboardAttempts() {
        ::SetWindowLongPtrW(frameWindow_, GWLP_WNDPROC,
                            reinterpret_cast<LONG_PTR>(frameProcedure_));
        instance_ = nullptr;
    }

    int Refused() const { return refused_.load(); }
    int Granted() const { return granted_.load(); }
    int RetryTicks() const { return retryTicks_.load(); }
    UINT LongestRetryWait() const { return longestRetryWait_.load(); }

  private:
    bool OnFrameThread() const { return ::GetCurrentThreadId() == frameThread_; }

    static BOOL WINAPI Count(HWND owner) {
        ClipboardAttempts* self = instance_;
        const BOOL opened = self->open_.Original()(owner);
        if (self->OnFrameThread()) {
            ++(opened ? self->granted_ : self->refused_);
        }
        return opened;
    }
    static UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
        ClipboardAttempts* self = instance_;
        if (self->OnFrameThread() && id == CLIPBOARD_RETRY_TIMER &&
            elapse > self->longestRetryWait_.load()) {
            self->longestRetryWait_.store(elapse);
        }
        return self->setTimer_.Original()(window, id, elapse, proc);
    }
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        ClipboardAttempts* self = instance_;
        if (message == WM_TIMER && wParam == CLIPBOARD_RETRY_TIMER) {
            self->retryTicks_.fetch_add(1);
        }
        return ::CallWindowProcW(self->frameProcedure_, window, message, wParam, lParam);
    }

    static inline ClipboardAttempts* instance_ = nullptr;
    DWORD frameThread_;
    HWND frameWindow_;
    WNDPROC frameProcedure_ = nullptr;
    std::atomic<int> refused_{0};
    std::atomic<int> granted_{0};
    std::atomic<int> retryTicks_{0};
    std::atomic<UINT> longestRetryWait_{0};
    ImportHook<decltype(__imp_OpenClipboard)> open_{__imp_OpenClipboard, &Count};
    ImportHook<decltype(__imp_SetTimer)> setTimer_{__imp_SetTimer, &SetTimer};
};

// Refuses the frame's placing of one clipboard format; every other call goes through.
class RefusedFormat {
  public:
    explicit RefusedFormat(UINT format) : format_(format) { instance_ = this; }
    RefusedFormat(const RefusedFormat&) = delete;
    RefusedFormat& operator=(const RefusedFormat&) = delete;
    ~RefusedFormat() { instance_ = nullptr; }

    int Refused() const { return refused_.load(); }

  private:
    static HANDLE WINAPI Place(UINT format, HANDLE data) {
        RefusedFormat* self = instance_;
        if (format == self->format_) {
            self->refused_.fetch_add(1);
            return nullptr;
        }
        return self->hook_.Original()(format, data);
    }

    static inline RefusedFormat* instance_ = nullptr;
    UINT format_;
    std::atomic<int> refused_{0};
    ImportHook<decltype(__imp_SetClipboardData)> hook_{__imp_SetClipboardData, &Place};
};

// Refuses the frame's clipboard retry timer; the saved-file flash keeps its own.
class RefusedRetryTimer {
  public:
    RefusedRetryTimer() { instance_ = this; }
    RefusedRetryTimer(const RefusedRetryTimer&) = delete;
    RefusedRetryTimer& operator=(const RefusedRetryTimer&) = delete;
    ~RefusedRetryTimer() { instance_ = nullptr; }

    int Refused() const { return refused_.load(); }

  private:
    static UINT_PTR WINAPI Set(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC proc) {
        RefusedRetryTimer* self = instance_;
        if (id == CLIPBOARD_RETRY_TIMER) {
            self->refused_.fetch_add(1);
            return 0;
        }
        return self->hook_.Original()(window, id, milliseconds, proc);
    }

    static inline RefusedRetryTimer* instance_ = nullptr;
    std::atomic<int> refused_{0};
    ImportHook<decltype(__imp_SetTimer)> hook_{__imp_SetTimer, &Set};
};

class ClipboardTest : public FrameTest {
  protected:
    static constexpr int ENCODER_THREADS = 3;

    ClipboardTest() : FrameTest(ENCODER_THREADS) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
        ASSERT_TRUE(gdiplus.Started());
        App().CopyToClipboard = 1;
        ASSERT_FALSE(scratch.Path().empty());
        ASSERT_TRUE(PutText(SENTINEL));
    }

    // A job as a producer hands it on, with a unit of the encoder semaphore.
    static void Hand(CMainFrame& frame, const std::wstring& path, bool png, ImagePtr image,
                     std::optional<SavedShotTicket> ticket) {
        ASSERT_TRUE(image);
        HandJob(frame,
                {.Path = path,
                 .Image = std::move(image),
                 .Format = png ? FORMAT_PNG : FORMAT_JPEG,
                 .Ticket = std::move(ticket)},
                GIVE_UP_MS);
    }

    static std::optional<SavedShotTicket> SingleShot(CMainFrame& frame) {
        return SavedShotTicketFor(frame, nullptr, 1, 0);
    }

    // Once every job has ended, a notice posted now shows only after the frame has handled all
    // that the jobs posted before it.
    static void WaitUntilTheFrameHasHandledTheJobs(FrameThread& frame, BalloonRecorder& balloons,
                                                   std::vector<std::wstring>& shown) {
        ASSERT_TRUE(WaitFor([&] { return frame.Frame()->RunningEncoders.load() == 0; }));
        ASSERT_TRUE(::PostMessageW(frame.Window(), WM_APP_NOTICE, NOTICE_IN_TRAY, 0));
        ASSERT_TRUE(WaitFor([&] {
            for (const BalloonRecorder::Balloon& balloon : balloons.Take()) {
                shown.push_back(balloon.text);
            }
            return std::find(shown.begin(), shown.end(), IN_TRAY_TEXT) != shown.end();
        }));
    }

    GdiplusSession gdiplus;
    ScratchFolder scratch;
};

}  // namespace

TEST_F(ClipboardTest, EachShotPutsExactlyTheCapturedPixelsAndAPngItsFilesBytes) {
    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    CMainFrame& mainFrame = *frame.Frame();
    struct Case {
        const char* name;
        ImagePtr image;
        bool png;
    };
    // Each replaces the one before: a single shot goes on the clipboard in its turn.
    const Case cases[] = {
        {"png, noise 61 x 37", NoiseImage(61, 37), true},
        {"png, the screen", CaptureDesktop(), true},
        // Not the JPEG's lossy pixels: those that were captured.
        {"jpeg, noise 61 x 37", NoiseImage(61, 37, 777), false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.image);
        const BgrPixels expected = PixelsOf(*c.image);
        const std::wstring path =
            scratch / (L"shot-" + std::to_wstring(++number) + (c.png ? L".png" : L".jpg"));
        const DWORD before = ::GetClipboardSequenceNumber();
        Hand(mainFrame, path, c.png, c.image, SingleShot(mainFrame));

        const std::optional<ClipboardContent> content = WaitForNewClipboard(before);
        ASSERT_TRUE(content.has_value()) << "the clipboard never changed";
        ASSERT_TRUE(PathExists(path));
        EXPECT_EQ(content->owner, frame.Window());
        EXPECT_FALSE(content->text.has_value()) << "what was there before is gone";
        if (c.png) {
            ASSERT_GE(content->formats.size(), 2u);
            EXPECT_EQ(content->formats[0], PngFormat()) << "the file first";
            EXPECT_EQ(content->formats[1], static_cast<UINT>(CF_DIB));
            ASSERT_TRUE(content->png.has_value());
            EXPECT_TRUE(*content->png == ReadBytes(path)) << "the PNG is the file, byte for byte";
        } else {
            ASSERT_GE(content->formats.size(), 1u);
            EXPECT_EQ(content->formats[0], static_cast<UINT>(CF_DIB));
            EXPECT_FALSE(content->png.has_value()) << "a JPEG file is no PNG";
        }

        ASSERT_TRUE(content->dib.has_value());
        const std::optional<Bitmap> bitmap = DibPixels(*content->dib);
        ASSERT_TRUE(bitmap.has_value());
        EXPECT_EQ(bitmap->width, c.image->Width);
        EXPECT_EQ(bitmap->height, c.image->Height);
        EXPECT_TRUE(bitmap->pixels == expected) << "the bitmap holds the captured pixels";
    }
}

TEST_F(ClipboardTest, ARegionShotPutsTheRegionCutFromTheFrozenPicture) {
    App().SaveDirectory = scratch.Path();
    App().SSFormat = FORMAT_PNG;
    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    ASSERT_TRUE(frame.Frame()->PrepareSaveFolder());  // as the hotkey does before the overlay
    const ImagePtr frozen = NoiseImage(80, 60, 4242);
    ASSERT_TRUE(frozen);
    const Rect cut{10, 5, 53, 36};
    auto expectedImage = std::make_shared<CBMDC>();
    ASSERT_TRUE(expectedImage->Create(Width(cut), Height(cut)));
    ::BitBlt(expectedImage->MemoryDC, 0, 0, Width(cut), Height(cut), frozen->MemoryDC, cut.left,
             cut.top, SRCCOPY);

    RegionChoice choice;
    choice.Chosen = 1;
    choice.Image = frozen;
    choice.ScreenRect = cut;
    choice.ImageRect = cut;
    ::GetSystemTimeAsFileTime(&choice.CaptureTime);
    const DWORD before = ::GetClipboardSequenceNumber();
    // As the overlay that the frame opened leaves its choice and reports. The frame's thread
    // waits for messages meanwhile, and the call below passes what was set here on to it.
    frame.Frame()->OpenCoverSlot = std::make_shared<RegionChoiceSlot>(COVER_MODE_SHOOT);
    frame.Frame()->CoverWindowOpen = 1;
    frame.Frame()->OpenCoverSlot->Put(std::move(choice));
    ASSERT_TRUE(frame.Call(WM_REGION_CHOSEN, COVER_MODE_SHOOT, 0));

    const std::optional<ClipboardContent> content = WaitForNewClipboard(before);
    ASSERT_TRUE(content.has_value()) << "the region never came on the clipboard";
    ASSERT_TRUE(content->dib.has_value());
    const std::optional<Bitmap> bitmap = DibPixels(*content->dib);
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_EQ(bitmap->width, Width(cut));
    EXPECT_EQ(bitmap->height, Height(cut));
    EXPECT_TRUE(bitmap->pixels == PixelsOf(*expectedImage));
    EXPECT_TRUE(content->png.has_value());
}

TEST_F(ClipboardTest, AFailedSaveLeavesTheClipboardAsItWas) {
    BalloonRecorder balloons;  // outlives the frame, which uses it to the end
    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    CMainFrame& mainFrame = *frame.Frame();
    const DWORD before = ::GetClipboardSequenceNumber();
    const std::wstring path = scratch / L"gone\\shot.png";
    Hand(mainFrame, path, true, NoiseImage(16, 16), SingleShot(mainFrame));

    std::vector<std::wstring> shown;
    WaitUntilTheFrameHasHandledTheJobs(frame, balloons, shown);
    EXPECT_NE(std::find(shown.begin(), shown.end(), SAVE_FAILED_TEXT), shown.end());
    EXPECT_FALSE(PathExists(path));
    EXPECT_EQ(::GetClipboardSequenceNumber(), before);
    const std::optional<ClipboardContent> content = ReadClipboard();
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->text, std::wstring(SENTINEL));
    EXPECT_FALSE(content->dib.has_value());
}

TEST_F(ClipboardTest, AClipboardHeldOpenIsTriedAgainForAWhileThenANoticeShows) {
    struct Case {
        const char* name;
        int refusalsBeforeLettingGo;  // CLIPBOARD_ATTEMPTS: held until the frame gives up
    };
    const Case cases[] = {
        {"let go after the first refusal", 1},
        {"let go after a few refusals", 4},
        {"held until the frame gives up", CLIPBOARD_ATTEMPTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BalloonRecorder balloons;
        FrameThread frame;
        ASSERT_TRUE(frame.Created());
        CMainFrame& mainFrame = *frame.Frame();
        ClipboardAttempts attempts(frame.ThreadId(), frame.Window());
        ASSERT_TRUE(PutText(SENTINEL));  // in place of the case before's shot
        const DWORD before = ::GetClipboardSequenceNumber();
        std::optional<ClipboardContent> content;
        std::vector<std::wstring> shown;
        const std::wstring path = scratch / (std::to_wstring(c.refusalsBeforeLettingGo) + L".png");
        {
            ClipboardHolder holder;
            ASSERT_TRUE(holder.Holds());
            Hand(mainFrame, path, true, NoiseImage(16, 16), SingleShot(mainFrame));
            ASSERT_TRUE(WaitFor([&] { return attempts.Refused() >= c.refusalsBeforeLettingGo; }));
            if (c.refusalsBeforeLettingGo == CLIPBOARD_ATTEMPTS) {
                // The notice comes after the last attempt.
                ASSERT_TRUE(WaitFor([&] {
                    for (const BalloonRecorder::Balloon& balloon : balloons.Take()) {
                        shown.push_back(balloon.text);
                    }
                    return !shown.empty();
                }));
                EXPECT_EQ(shown, std::vector<std::wstring>{CLIPBOARD_FAILED_TEXT});
            }
        }
        EXPECT_TRUE(PathExists(path)) << "the file is saved either way";
        EXPECT_EQ(attempts.LongestRetryWait(), CLIPBOARD_RETRY_MILLISECONDS)
            << "a tick of the retry timer is a tick of its own length";
        if (c.refusalsBeforeLettingGo == CLIPBOARD_ATTEMPTS) {
            WaitUntilTheFrameHasHandledTheJobs(frame, balloons, shown);
            EXPECT_EQ(attempts.Refused(), CLIPBOARD_ATTEMPTS);
            EXPECT_EQ(attempts.Granted(), 0) << "no attempt after the notice";
            // Each attempt after the first waited for one tick of the retry timer, and the
            // timer stopped with the last: the frame tried for that many ticks and no longer.
            EXPECT_EQ(attempts.RetryTicks(), CLIPBOARD_ATTEMPTS - 1);
            EXPECT_EQ(::GetClipboardSequenceNumber(), before);
            content = ReadClipboard();
            ASSERT_TRUE(content.has_value());
            EXPECT_EQ(content->text, std::wstring(SENTINEL));
        } else {
            content = WaitForNewClipboard(before);
            ASSERT_TRUE(content.has_value()) << "the shot never came on the clipboard";
            EXPECT_EQ(content->owner, frame.Window());
            EXPECT_TRUE(content->png.has_value() && *content->png == ReadBytes(path));
            EXPECT_EQ(attempts.Granted(), 1);
            EXPECT_LT(attempts.Refused(), CLIPBOARD_ATTEMPTS);
            WaitUntilTheFrameHasHandledTheJobs(frame, balloons, shown);
            EXPECT_EQ(attempts.RetryTicks(), attempts.Refused()) << "one tick after each refusal";
            EXPECT_EQ(std::find(shown.begin(), shown.end(), CLIPBOARD_FAILED_TEXT), shown.end());
        }
    }
}

TEST_F(ClipboardTest, AFormatThatCannotBePlacedLeavesTheClipboardEmptyAndShowsTheNotice) {
    struct Case {
        const char* name;
        UINT refused;
        bool png;
    };
    const Case cases[] = {
        {"the bitmap after the PNG", CF_DIB, true},
        {"the PNG, the bitmap placed after it", PngFormat(), true},
        {"the bitmap of a JPEG shot", CF_DIB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BalloonRecorder balloons;
        FrameThread frame;
        ASSERT_TRUE(frame.Created());
        CMainFrame& mainFrame = *frame.Frame();
        ASSERT_TRUE(PutText(SENTINEL));
        const DWORD before = ::GetClipboardSequenceNumber();
        const std::wstring path =
            scratch / (std::to_wstring(c.refused) + (c.png ? L".png" : L".jpg"));
        std::vector<std::wstring> shown;
        {
            RefusedFormat refusal(c.refused);
            Hand(mainFrame, path, c.png, NoiseImage(16, 16), SingleShot(mainFrame));
            WaitUntilTheFrameHasHandledTheJobs(frame, balloons, shown);
            EXPECT_EQ(refusal.Refused(), 1);
        }
        EXPECT_TRUE(PathExists(path)) << "the file is saved either way";
        EXPECT_NE(std::find(shown.begin(), shown.end(), CLIPBOARD_FAILED_TEXT), shown.end());
        EXPECT_NE(::GetClipboardSequenceNumber(), before) << "the clipboard was emptied";
        const std::optional<ClipboardContent> content = ReadClipboard();
        ASSERT_TRUE(content.has_value());
        EXPECT_TRUE(content->formats.empty()) << "part of the shot stayed on the clipboard";
    }
}

TEST_F(ClipboardTest, ARetryTimerThatCannotBeSetShowsTheNoticeAtOnce) {
    BalloonRecorder balloons;
    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    CMainFrame& mainFrame = *frame.Frame();
    ClipboardAttempts attempts(frame.ThreadId(), frame.Window());
    RefusedRetryTimer timer;
    ASSERT_TRUE(PutText(SENTINEL));
    const DWORD before = ::GetClipboardSequenceNumber();
    const std::wstring path = scratch / L"held.png";
    std::vector<std::wstring> shown;
    {
        ClipboardHolder holder;
        ASSERT_TRUE(holder.Holds());
        Hand(mainFrame, path, true, NoiseImage(16, 16), SingleShot(mainFrame));
        // While the clipboard is still held: the notice does not wait for a retry that cannot
        // come.
        ASSERT_TRUE(WaitFor([&] {
            for (const BalloonRecorder::Balloon& balloon : balloons.Take()) {
                shown.push_back(balloon.text);
            }
            return !shown.empty();
        }));
        EXPECT_EQ(shown, std::vector<std::wstring>{CLIPBOARD_FAILED_TEXT});
        EXPECT_EQ(timer.Refused(), 1);
        EXPECT_EQ(attempts.Refused(), 1);
    }
    WaitUntilTheFrameHasHandledTheJobs(frame, balloons, shown);
    ASSERT_TRUE(frame.Call(WM_TIMER, CLIPBOARD_RETRY_TIMER, 0));  // a stray tick tries nothing
    EXPECT_TRUE(PathExists(path));
    EXPECT_EQ(attempts.Refused(), 1);
    EXPECT_EQ(attempts.Granted(), 0) << "nothing waited for the clipboard after the notice";
    EXPECT_EQ(::GetClipboardSequenceNumber(), before);
}

TEST_F(ClipboardTest, ASeriesChangesTheClipboardOnceAtItsEndWithItsLastSavedShot) {
    constexpr int SHOTS = 7;
    struct Case {
        const char* name;
        bool lastFails;
    };
    const Case cases[] = {
        {"every shot saved", false},
        {"the last shot failed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BalloonRecorder balloons;
        FrameThread frame;
        ASSERT_TRUE(frame.Created());
        CMainFrame& mainFrame = *frame.Frame();
        ScratchFolder folder;
        std::vector<std::wstring> shown;

        // One single shot first: how far one write moves the clipboard's sequence number.
        const DWORD start = ::GetClipboardSequenceNumber();
        Hand(mainFrame, folder / L"single.png", true, NoiseImage(20, 10, 1), SingleShot(mainFrame));
        ASSERT_TRUE(WaitForNewClipboard(start).has_value());
        WaitUntilTheFrameHasHandledTheJobs(frame, balloons, shown);
        const DWORD afterOneWrite = ::GetClipboardSequenceNumber();

        // As the capture worker makes the jobs of a series: each holds the series, and the
        // encoders finish in any order.
        auto series = std::make_shared<ShotSeries>(frame.Window(), 41, true, false);
        std::vector<ImagePtr> images;
        std::vector<std::wstring> paths;
        for (int i = 0; i < SHOTS; ++i) {
            images.push_back(NoiseImage(33 + i, 21, 100 + static_cast<uint32_t>(i)));
            const bool fails = c.lastFails && i == SHOTS - 1;
            paths.push_back(folder / ((fails ? L"gone\\" : L"") + std::to_wstring(i) + L".png"));
            Hand(mainFrame, paths.back(), true, images.back(),
                 SavedShotTicketFor(mainFrame, series, 0, 0));
        }
        series.reset();  // the jobs hold it now; the last one to end lets it go
        WaitUntilTheFrameHasHandledTheJobs(frame, balloons, shown);

        const std::optional<ClipboardContent> content = WaitForNewClipboard(afterOneWrite);
        ASSERT_TRUE(content.has_value()) << "the series put nothing on the clipboard";
        EXPECT_EQ(content->sequence - afterOneWrite, afterOneWrite - start)
            << "the series wrote the clipboard more than once";
        const int last = c.lastFails ? SHOTS - 2 : SHOTS - 1;
        ASSERT_TRUE(content->png.has_value());
        EXPECT_TRUE(*content->png == ReadBytes(paths[last]));
        ASSERT_TRUE(content->dib.has_value());
        const std::optional<Bitmap> bitmap = DibPixels(*content->dib);
        ASSERT_TRUE(bitmap.has_value());
        EXPECT_TRUE(bitmap->pixels == PixelsOf(*images[last]));
        EXPECT_EQ(::GetClipboardSequenceNumber(), content->sequence);
    }
}
