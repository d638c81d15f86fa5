// The capture path's per-monitor DPI context: the scope that enters and leaves it, the capture
// worker and the overlay under it where the system has the function, and both as before where
// it is missing or refused. The system's functions are taken away or made to refuse through
// the test executable's import of GetProcAddress, which is how the program finds them.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture_sources_win.h"
#include "capture/capture_worker_win.h"
#include "encode/image_encoding_win.h"
#include "framework/dpi_awareness_win.h"
#include "framework/thread_win.h"
#include "framework/window_win.h"
#include "overlay/desktop_cover_wnd_win.h"
#include "settings/settings.h"
#include "tests/win/engine_test_frame_win.h"
#include "tests/win/import_hook_win.h"
#include "tests/win/test_app_win.h"
#include "tray/messages.h"

extern "C" decltype(&::GetProcAddress) __imp_GetProcAddress;
extern "C" decltype(&::EnumDisplayMonitors) __imp_EnumDisplayMonitors;
extern "C" decltype(&::CreateFontIndirectW) __imp_CreateFontIndirectW;

namespace {

using namespace engine_test;

const HANDLE PER_MONITOR_AWARE_V2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
const HANDLE PER_MONITOR_AWARE = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));
constexpr char SET_CONTEXT[] = "SetThreadDpiAwarenessContext";
constexpr wchar_t COVER_CLASS[] = L"MireloDesktopCover";
constexpr wchar_t OWNER_CLASS[] = L"MireloDpiTestOwner";

using SetContextFunction = HANDLE(WINAPI*)(HANDLE);

// What the system does when the program asks for a context.
enum class System { AsItIs, Missing, RefusesSecondVersion, RefusesBoth };

System pretended = System::AsItIs;
FARPROC(WINAPI* realGetProcAddress)(HMODULE, LPCSTR) = nullptr;
SetContextFunction realSetContext = nullptr;
std::vector<INT_PTR> asked;  // the contexts asked for, on the test's thread

bool IsName(LPCSTR name, const char* wanted) {
    // A name below 64 K is an ordinal.
    return reinterpret_cast<UINT_PTR>(name) > 0xFFFF && std::strcmp(name, wanted) == 0;
}

HANDLE WINAPI RefusingSetContext(HANDLE context) {
    asked.push_back(reinterpret_cast<INT_PTR>(context));
    const bool refused =
        pretended == System::RefusesBoth ||
        (pretended == System::RefusesSecondVersion && context == PER_MONITOR_AWARE_V2);
    if (refused) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return realSetContext(context);
}

// The effective DPI that GetDpiForMonitor answers for every monitor; 0 leaves it to the system.
// Wine gives every monitor the system DPI; Windows gives a laptop panel at 150 % beside a
// monitor at 100 % two.
int pretendedMonitorDpi = 0;

HRESULT WINAPI PretendedDpiForMonitor(HMONITOR, int, UINT* dpiX, UINT* dpiY) {
    *dpiX = static_cast<UINT>(pretendedMonitorDpi);
    *dpiY = static_cast<UINT>(pretendedMonitorDpi);
    return S_OK;
}

FARPROC WINAPI PretendingGetProcAddress(HMODULE module, LPCSTR name) {
    const FARPROC found = realGetProcAddress(module, name);
    if (IsName(name, "GetDpiForMonitor") && pretendedMonitorDpi != 0 && found != nullptr) {
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&PretendedDpiForMonitor));
    }
    if (!IsName(name, SET_CONTEXT) || pretended == System::AsItIs) {
        return found;
    }
    if (pretended == System::Missing) {
        return nullptr;
    }
    realSetContext = reinterpret_cast<SetContextFunction>(reinterpret_cast<void*>(found));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RefusingSetContext));
}

// The awareness of the thread each time the capture path enumerates the monitors.
std::atomic<int> enumerations{0};
std::atomic<int> lastEnumerationAwareness{-2};
decltype(&::EnumDisplayMonitors) realEnumDisplayMonitors = nullptr;

BOOL WINAPI RecordingEnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC callback,
                                         LPARAM data) {
    lastEnumerationAwareness.store(static_cast<int>(fw::ThreadDpiAwareness()));
    enumerations.fetch_add(1);
    return realEnumDisplayMonitors(dc, clip, callback, data);
}

fw::DpiAwareness WindowAwareness(HWND window) {
    using WindowContextFunction = HANDLE(WINAPI*)(HWND);
    using AwarenessFunction = int(WINAPI*)(HANDLE);
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    const auto windowContext = reinterpret_cast<WindowContextFunction>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
    const auto awareness = reinterpret_cast<AwarenessFunction>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    if (windowContext == nullptr || awareness == nullptr) {
        return fw::DpiAwareness::Unknown;
    }
    return static_cast<fw::DpiAwareness>(awareness(windowContext(window)));
}

// Windows makes the program system aware by its manifest; Wine 8 leaves every thread of every
// process per-monitor aware. Each thread under test is put where Windows would have it, with
// the system's own function whatever the program is made to find.
HANDLE EnterSystemAware() {
    const auto setContext = reinterpret_cast<SetContextFunction>(reinterpret_cast<void*>(
        realGetProcAddress(::GetModuleHandleW(L"user32.dll"), SET_CONTEXT)));
    return setContext != nullptr ? setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-2)))
                                 : nullptr;
}

void RestoreContext(HANDLE previous) {
    const auto setContext = reinterpret_cast<SetContextFunction>(reinterpret_cast<void*>(
        realGetProcAddress(::GetModuleHandleW(L"user32.dll"), SET_CONTEXT)));
    if (setContext != nullptr && previous != nullptr) {
        setContext(previous);
    }
}

// The capture worker as a system-aware process runs it.
unsigned SystemAwareWorker(void* frame) {
    EnterSystemAware();
    RunCaptureWorker(*static_cast<TestFrame*>(frame));
    return 0;
}

class DpiAwarenessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pretended = System::AsItIs;
        pretendedMonitorDpi = 0;
        asked.clear();
        enumerations.store(0);
        lastEnumerationAwareness.store(-2);
        realGetProcAddress = getProcAddressHook.Original();
        realEnumDisplayMonitors = enumHook.Original();
        threadsOwn = EnterSystemAware();
        ASSERT_EQ(fw::ThreadDpiAwareness(), fw::DpiAwareness::SystemAware);
    }
    void TearDown() override {
        pretended = System::AsItIs;
        pretendedMonitorDpi = 0;
        EXPECT_EQ(fw::ThreadDpiAwareness(), fw::DpiAwareness::SystemAware)
            << "the thread's context came back";
        RestoreContext(threadsOwn);
    }

    HANDLE threadsOwn = nullptr;

    ImportHook<decltype(&::GetProcAddress)> getProcAddressHook{__imp_GetProcAddress,
                                                               &PretendingGetProcAddress};
    ImportHook<decltype(&::EnumDisplayMonitors)> enumHook{__imp_EnumDisplayMonitors,
                                                          &RecordingEnumDisplayMonitors};
};

struct SystemCase {
    const char* name;
    System system;
    bool entered;
    // The first contexts the refusing stand-in was asked for (outer scope, then nested); the
    // ends hand back the system's own handles, whose values are not known here.
    std::vector<INT_PTR> firstAsked;
};

const SystemCase SYSTEMS[] = {
    {"the system as it is", System::AsItIs, true, {}},
    {"no SetThreadDpiAwarenessContext", System::Missing, false, {}},
    {"the second version refused, as Wine 8 does",
     System::RefusesSecondVersion,
     true,
     {-4, -3, -4, -3}},
    {"both versions refused", System::RefusesBoth, false, {-4, -3}},
};

TEST_F(DpiAwarenessTest, AScopeEntersThePerMonitorContextWhereItCanAndRestoresTheThreadsOwn) {
    for (const SystemCase& c : SYSTEMS) {
        pretended = c.system;
        asked.clear();
        {
            const fw::PerMonitorDpiScope scope;
            EXPECT_EQ(scope.Entered(), c.entered) << c.name;
            EXPECT_EQ(fw::ThreadDpiAwareness(),
                      c.entered ? fw::DpiAwareness::PerMonitorAware : fw::DpiAwareness::SystemAware)
                << c.name;
            {
                const fw::PerMonitorDpiScope nested;
                EXPECT_EQ(nested.Entered(), c.entered) << c.name << ", nested";
            }
            EXPECT_EQ(fw::ThreadDpiAwareness(),
                      c.entered ? fw::DpiAwareness::PerMonitorAware : fw::DpiAwareness::SystemAware)
                << c.name << ": the nested scope gave back the outer one's context";
        }
        EXPECT_EQ(fw::ThreadDpiAwareness(), fw::DpiAwareness::SystemAware) << c.name;
        const std::vector<INT_PTR> first(
            asked.begin(), asked.begin() + std::min(asked.size(), c.firstAsked.size()));
        EXPECT_EQ(first, c.firstAsked) << c.name;
    }
}

// The PNG files of a folder, in the order of their names (the worker numbers them on).
std::vector<std::wstring> PngsIn(const std::wstring& folder) {
    std::vector<std::wstring> pngs;
    for (const std::wstring& name : NamesIn(folder)) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, L".png") == 0) {
            pngs.push_back(name);
        }
    }
    return pngs;
}

// Width and height from a PNG file's header chunk; zeros when it cannot be read.
std::pair<uint32_t, uint32_t> PngSize(const std::wstring& path) {
    unsigned char header[24] = {};
    DWORD read = 0;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {0, 0};
    }
    const bool whole =
        ::ReadFile(file, header, sizeof(header), &read, nullptr) && read == sizeof(header);
    ::CloseHandle(file);
    if (!whole) {
        return {0, 0};
    }
    const auto bigEndian = [&](int at) {
        return (static_cast<uint32_t>(header[at]) << 24) | (header[at + 1] << 16) |
               (header[at + 2] << 8) | header[at + 3];
    };
    return {bigEndian(16), bigEndian(20)};
}

// The capture worker as the program starts it, asked for one desktop shot.
TEST_F(DpiAwarenessTest, TheWorkerCapturesPerMonitorAwareWhereItCanAndAsBeforeWhereNot) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.Path().empty());
    {
        CMireloApp& app = App();
        fw::ScopeLock lock(app.SettingsLock);
        app.EncoderThreads = 1;
        app.SaveDirectory = scratch.Path();
        app.ScreenShotRange = RANGE_DESKTOP;
        app.SSFormat = FORMAT_PNG;
        app.CopyToClipboard = 0;
    }
    size_t shotCount = 0;
    for (const SystemCase& c : SYSTEMS) {
        pretended = c.system;
        enumerations.store(0);
        auto frame = std::make_unique<TestFrame>();
        ASSERT_TRUE(frame->CreateWindowOnly());
        frame->PngEncoderClsid = FindImageEncoder(L"image/png");
        ASSERT_TRUE(frame->PrepareSaveFolder());
        frame->CaptureThreadEnded.store(0);
        ASSERT_TRUE(fw::BeginThread(SystemAwareWorker, frame.get(), THREAD_PRIORITY_NORMAL));
        ::SetEvent(frame->CaptureRequestEvent.Get());
        std::vector<Posted> reports;
        ASSERT_TRUE(WaitFor([&] {
            for (const Posted& posted : TakePosted(frame->Handle())) {
                reports.push_back(posted);
            }
            return !reports.empty();
        })) << c.name;
        EXPECT_EQ(reports[0].message, static_cast<UINT>(WM_SHOT_SAVED)) << c.name;
        EXPECT_GT(enumerations.load(), 0) << c.name;
        EXPECT_EQ(lastEnumerationAwareness.load(),
                  static_cast<int>(c.entered ? fw::DpiAwareness::PerMonitorAware
                                             : fw::DpiAwareness::SystemAware))
            << c.name;
        ASSERT_TRUE(WaitFor([&] { return frame->RunningEncoders.load() == 0; })) << c.name;
        // The whole desktop, whichever context it was taken in.
        const std::vector<std::wstring> shots = PngsIn(scratch.Path());
        ASSERT_EQ(shots.size(), ++shotCount) << c.name;
        EXPECT_EQ(PngSize(scratch / shots.back()),
                  (std::pair<uint32_t, uint32_t>(::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                                 ::GetSystemMetrics(SM_CYVIRTUALSCREEN))))
            << c.name;
        ::SetEvent(frame->QuitEvent.Get());
        EXPECT_TRUE(WaitFor([&] { return frame->CaptureThreadEnded.load() != 0; })) << c.name;
        EXPECT_TRUE(WaitFor([&] { return frame->RunningEncoders.load() == 0; })) << c.name;
        for (const Posted& posted : TakePosted(frame->Handle())) {
            reports.push_back(posted);
        }
    }
}

// The check whether the stored preset still shows on a monitor, made before the tray menu
// opens and at the hotkey.
TEST_F(DpiAwarenessTest, ThePresetCheckLooksAtTheMonitorsPerMonitorAwareWhereItCan) {
    for (const SystemCase& c : SYSTEMS) {
        pretended = c.system;
        enumerations.store(0);
        const std::shared_ptr<Rect> visible = VisiblePartOfRect(Rect{10, 20, 110, 70});
        ASSERT_TRUE(visible) << c.name;
        EXPECT_EQ(*visible, (Rect{10, 20, 110, 70})) << c.name;
        EXPECT_GT(enumerations.load(), 0) << c.name;
        EXPECT_EQ(lastEnumerationAwareness.load(),
                  static_cast<int>(c.entered ? fw::DpiAwareness::PerMonitorAware
                                             : fw::DpiAwareness::SystemAware))
            << c.name;
        EXPECT_EQ(fw::ThreadDpiAwareness(), fw::DpiAwareness::SystemAware) << c.name;
    }
}

// A window for the overlay to report to; the report is not looked at here.
class Owner : public fw::Window {
  public:
    bool Create() {
        RegisterWindowClass(OWNER_CLASS, 0, nullptr, nullptr, nullptr);
        return CreateEx(0, OWNER_CLASS, L"", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr);
    }
    ~Owner() override {
        if (Handle() != nullptr) {
            ::DestroyWindow(Handle());
        }
    }
};

TEST_F(DpiAwarenessTest, TheOverlayFreezesAndStandsPerMonitorAwareWhereItCanAndAsBeforeWhereNot) {
    Owner owner;
    ASSERT_TRUE(owner.Create());
    for (const SystemCase& c : SYSTEMS) {
        pretended = c.system;
        enumerations.store(0);
        auto* overlay = new CDesktopCoverWnd(
            owner.Handle(), std::make_shared<RegionChoiceSlot>(COVER_MODE_SHOOT), Rect{});
        ASSERT_TRUE(overlay->Open()) << c.name;
        EXPECT_EQ(fw::ThreadDpiAwareness(), fw::DpiAwareness::SystemAware)
            << c.name << ": the UI thread is system aware again after the opening";
        EXPECT_GT(enumerations.load(), 0) << c.name;
        const auto expected =
            c.entered ? fw::DpiAwareness::PerMonitorAware : fw::DpiAwareness::SystemAware;
        EXPECT_EQ(lastEnumerationAwareness.load(), static_cast<int>(expected))
            << c.name << ": the frozen picture";
        HWND window = ::FindWindowW(COVER_CLASS, nullptr);
        ASSERT_NE(window, nullptr) << c.name;
        EXPECT_EQ(WindowAwareness(window), expected) << c.name;
        RECT placed{};
        ::GetWindowRect(window, &placed);
        EXPECT_EQ(placed.left, ::GetSystemMetrics(SM_XVIRTUALSCREEN)) << c.name;
        EXPECT_EQ(placed.top, ::GetSystemMetrics(SM_YVIRTUALSCREEN)) << c.name;
        EXPECT_EQ(placed.right - placed.left, ::GetSystemMetrics(SM_CXVIRTUALSCREEN)) << c.name;
        EXPECT_EQ(placed.bottom - placed.top, ::GetSystemMetrics(SM_CYVIRTUALSCREEN)) << c.name;
        ::DestroyWindow(window);
    }
}

// A DPI change comes when Windows has moved the window onto one monitor and suggests a
// rectangle there; the overlay goes back over the whole desktop it froze.
TEST_F(DpiAwarenessTest, TheOverlayCoversTheWholeDesktopAgainWhenItsDpiChanges) {
    Owner owner;
    ASSERT_TRUE(owner.Create());
    auto* overlay = new CDesktopCoverWnd(
        owner.Handle(), std::make_shared<RegionChoiceSlot>(COVER_MODE_SHOOT), Rect{});
    ASSERT_TRUE(overlay->Open());
    HWND window = ::FindWindowW(COVER_CLASS, nullptr);
    ASSERT_NE(window, nullptr);
    RECT suggested{10, 20, 310, 220};
    ::SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144),
                   reinterpret_cast<LPARAM>(&suggested));
    RECT placed{};
    ::GetWindowRect(window, &placed);
    EXPECT_EQ(placed.left, ::GetSystemMetrics(SM_XVIRTUALSCREEN));
    EXPECT_EQ(placed.top, ::GetSystemMetrics(SM_YVIRTUALSCREEN));
    EXPECT_EQ(placed.right - placed.left, ::GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(placed.bottom - placed.top, ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
    ::DestroyWindow(window);
}

// The heights of the fonts the overlay makes on this thread, its guide text's and its size
// readout's, while the object lives.
class OverlayFonts {
  public:
    OverlayFonts() { instance_ = this; }
    OverlayFonts(const OverlayFonts&) = delete;
    OverlayFonts& operator=(const OverlayFonts&) = delete;
    ~OverlayFonts() { instance_ = nullptr; }

    void Clear() { heights_.clear(); }
    // The character heights (the LOGFONT heights are negative) of the two fonts made last:
    // the guide text's is the larger.
    std::pair<int, int> GuideAndReadout() const {
        if (heights_.size() < 2) {
            return {0, 0};
        }
        const int a = -heights_[heights_.size() - 2];
        const int b = -heights_.back();
        return {std::max(a, b), std::min(a, b)};
    }
    size_t Count() const { return heights_.size(); }

  private:
    static HFONT WINAPI Create(const LOGFONTW* font) {
        if (::GetCurrentThreadId() == instance_->thread_ &&
            std::wcscmp(font->lfFaceName, L"メイリオ") == 0) {
            instance_->heights_.push_back(font->lfHeight);
        }
        return instance_->hook_.Original()(font);
    }
    static inline OverlayFonts* instance_ = nullptr;
    const DWORD thread_ = ::GetCurrentThreadId();
    std::vector<LONG> heights_;
    ImportHook<decltype(&::CreateFontIndirectW)> hook_{__imp_CreateFontIndirectW, &Create};
};

// Where the monitor's DPI is not the system DPI (a laptop panel at 150 % beside a monitor at
// 100 %), the size readout takes the DPI that the guide text takes, the monitor's, and follows
// it when it changes, so that both read alike.
TEST_F(DpiAwarenessTest, TheOverlaysSizeReadoutTakesTheMonitorsDpiAsItsGuideTextDoes) {
    Owner owner;
    ASSERT_TRUE(owner.Create());
    int systemDpi = 0;
    {
        HDC screen = ::GetDC(nullptr);
        systemDpi = ::GetDeviceCaps(screen, LOGPIXELSY);
        ::ReleaseDC(nullptr, screen);
    }
    ASSERT_GT(systemDpi, 0);
    OverlayFonts fonts;
    std::pair<int, int> atSystemDpi;
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "the monitor at " << scale << " times the system DPI");
        pretendedMonitorDpi = scale == 1 ? 0 : scale * systemDpi;
        fonts.Clear();
        auto* overlay = new CDesktopCoverWnd(
            owner.Handle(), std::make_shared<RegionChoiceSlot>(COVER_MODE_SHOOT), Rect{});
        ASSERT_TRUE(overlay->Open());
        HWND window = ::FindWindowW(COVER_CLASS, nullptr);
        ASSERT_NE(window, nullptr);
        const std::pair<int, int> made = fonts.GuideAndReadout();
        ASSERT_GT(made.second, 0) << "no readout font";
        if (scale == 1) {
            atSystemDpi = made;
        } else {
            // MulDiv rounds each, so twice the size is within a pixel of twice the height.
            EXPECT_NEAR(made.first, 2 * atSystemDpi.first, 1) << "the guide text";
            EXPECT_NEAR(made.second, 2 * atSystemDpi.second, 1) << "the size readout";

            // Moved onto a monitor at three times the system DPI.
            pretendedMonitorDpi = 3 * systemDpi;
            fonts.Clear();
            RECT suggested{0, 0, 300, 200};
            ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(3 * systemDpi, 3 * systemDpi),
                           reinterpret_cast<LPARAM>(&suggested));
            const std::pair<int, int> moved = fonts.GuideAndReadout();
            EXPECT_NEAR(moved.first, 3 * atSystemDpi.first, 2) << "the guide text, moved";
            EXPECT_NEAR(moved.second, 3 * atSystemDpi.second, 2) << "the size readout, moved";
        }
        ::DestroyWindow(window);
    }
}

}  // namespace
