// The tray icon at each scale Windows offers: the frame loads its icons at the small-icon size
// of the system DPI, and takes the image drawn for that size, not one stretched from another.
// Wine reads the system DPI once, when a process starts, so each scale is tried in a process of
// its own: the test sets LogPixels, runs this program again for the one disabled test below,
// and puts LogPixels back.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "resources/resource.h"
#include "tests/win/frame_settings_win.h"
#include "tests/win/frame_thread_win.h"

namespace {

using frame_test::FrameThread;

constexpr wchar_t DESKTOP_KEY[] = L"Control Panel\\Desktop";
constexpr wchar_t LOG_PIXELS[] = L"LogPixels";
constexpr wchar_t DPI_VARIABLE[] = L"MIRELO_TEST_SYSTEM_DPI";
constexpr DWORD CHILD_TIMEOUT_MS = 120000;

// The size of a small icon at each scale, as Windows gives it.
constexpr struct {
    int dpi;
    int pixels;
} SCALES[] = {{96, 16},  {120, 20}, {144, 24}, {168, 28},
              {192, 32}, {216, 36}, {240, 40}, {288, 48}};

// LogPixels of the current user, put back as it was when the test ends.
class LogPixelsValue {
  public:
    LogPixelsValue() {
        DWORD size = sizeof(old_);
        had_ = ::RegGetValueW(HKEY_CURRENT_USER, DESKTOP_KEY, LOG_PIXELS, RRF_RT_REG_DWORD, nullptr,
                              &old_, &size) == ERROR_SUCCESS;
    }
    LogPixelsValue(const LogPixelsValue&) = delete;
    LogPixelsValue& operator=(const LogPixelsValue&) = delete;
    ~LogPixelsValue() {
        if (had_) {
            Set(old_);
        } else {
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, DESKTOP_KEY, LOG_PIXELS);
        }
    }
    bool Set(DWORD dpi) {
        return ::RegSetKeyValueW(HKEY_CURRENT_USER, DESKTOP_KEY, LOG_PIXELS, REG_DWORD, &dpi,
                                 sizeof(dpi)) == ERROR_SUCCESS;
    }

  private:
    bool had_ = false;
    DWORD old_ = 0;
};

// Runs this test program for one test and gives its exit code (0: passed), or -1.
int RunOwnTest(const std::wstring& filter) {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring command =
        L"\"" + std::wstring(path) + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + filter;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        return -1;
    }
    ::CloseHandle(process.hThread);
    DWORD code = static_cast<DWORD>(-1);
    if (::WaitForSingleObject(process.hProcess, CHILD_TIMEOUT_MS) == WAIT_OBJECT_0) {
        ::GetExitCodeProcess(process.hProcess, &code);
    } else {
        ::TerminateProcess(process.hProcess, 1);
    }
    ::CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

#pragma pack(push, 2)
struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

std::string_view ResourceBytes(UINT id, const wchar_t* type) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
    HGLOBAL data = info != nullptr ? ::LoadResource(module, info) : nullptr;
    const void* bytes = data != nullptr ? ::LockResource(data) : nullptr;
    return bytes != nullptr
               ? std::string_view(static_cast<const char*>(bytes), ::SizeofResource(module, info))
               : std::string_view();
}

// The pixels (0x00RRGGBB, top row first) of the icon's own image of `size` pixels, read from
// its 24-bit bitmap; empty when the icon has no image of that size.
std::vector<uint32_t> StoredImage(UINT iconId, int size) {
    std::string_view group = ResourceBytes(iconId, RT_GROUP_ICON);
    if (group.size() < 6) {
        return {};
    }
    WORD count = 0;
    std::memcpy(&count, group.data() + 4, sizeof(count));
    for (WORD i = 0; i < count && 6 + (i + 1) * sizeof(GroupEntry) <= group.size(); ++i) {
        GroupEntry entry{};
        std::memcpy(&entry, group.data() + 6 + i * sizeof(GroupEntry), sizeof(entry));
        if (entry.width != size || entry.bitCount != 24) {
            continue;
        }
        std::string_view image = ResourceBytes(entry.id, RT_ICON);
        const size_t stride = (static_cast<size_t>(size) * 3 + 3) / 4 * 4;
        if (image.size() < sizeof(BITMAPINFOHEADER) + stride * size) {
            return {};
        }
        std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
        for (int y = 0; y < size; ++y) {
            const char* row = image.data() + sizeof(BITMAPINFOHEADER) + stride * (size - 1 - y);
            for (int x = 0; x < size; ++x) {
                const auto* p = reinterpret_cast<const uint8_t*>(row + 3 * x);
                pixels[static_cast<size_t>(y) * size + x] = p[2] << 16 | p[1] << 8 | p[0];
            }
        }
        return pixels;
    }
    return {};
}

// The icon drawn at its own size, 0x00RRGGBB, top row first; empty when it cannot be drawn.
std::vector<uint32_t> DrawnAtItsSize(HICON icon, int& size) {
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) {
        return {};
    }
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    if (info.hbmColor != nullptr) {
        ::DeleteObject(info.hbmColor);
    }
    ::DeleteObject(info.hbmMask);
    size = bitmap.bmWidth;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = size;
    format.bmiHeader.biHeight = -size;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP target = ::CreateDIBSection(dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(dc, target);
    std::vector<uint32_t> pixels;
    if (::DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL)) {
        ::GdiFlush();
        const auto* drawn = static_cast<const uint32_t*>(bits);
        pixels.assign(drawn, drawn + static_cast<size_t>(size) * size);
        for (uint32_t& p : pixels) {
            p &= 0x00FFFFFF;
        }
    }
    ::SelectObject(dc, old);
    ::DeleteObject(target);
    ::DeleteDC(dc);
    return pixels;
}

// The child process makes a real frame, as the tray icon's tests do.
class TrayIconScale : public frame_test::FrameTest {};

}  // namespace

TEST_F(TrayIconScale, AtEachSystemDpiTheFrameShowsTheImageDrawnForTheShellsSmallIconSize) {
    LogPixelsValue logPixels;
    for (const auto& scale : SCALES) {
        SCOPED_TRACE(testing::Message() << scale.dpi << " DPI");
        ASSERT_TRUE(logPixels.Set(static_cast<DWORD>(scale.dpi)));
        ::SetEnvironmentVariableW(DPI_VARIABLE, std::to_wstring(scale.dpi).c_str());
        EXPECT_EQ(RunOwnTest(L"TrayIconScale.DISABLED_InThisProcess"), 0)
            << "the test in a process started at " << scale.dpi << " DPI failed (its output is "
            << "above)";
    }
    ::SetEnvironmentVariableW(DPI_VARIABLE, nullptr);
}

// Run by the test above, in a process of its own, with the DPI it set.
TEST_F(TrayIconScale, DISABLED_InThisProcess) {
    const char* wanted = std::getenv("MIRELO_TEST_SYSTEM_DPI");
    ASSERT_NE(wanted, nullptr) << "runs only in a process that the scale test starts";
    const int dpi = std::atoi(wanted);
    int pixels = 0;
    for (const auto& scale : SCALES) {
        pixels = scale.dpi == dpi ? scale.pixels : pixels;
    }
    ASSERT_GT(pixels, 0) << dpi;
    // As the program's manifest declares it.
    ASSERT_TRUE(::SetProcessDPIAware());
    HDC screen = ::GetDC(nullptr);
    const int systemDpi = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    ASSERT_EQ(systemDpi, dpi);
    ASSERT_EQ(::GetSystemMetrics(SM_CXSMICON), pixels) << "the shell's small-icon size";

    FrameThread frame;
    ASSERT_TRUE(frame.Created());
    // The frame hands the shell the same icon as its own small icon.
    HICON icon = frame.SmallIcon();
    ASSERT_NE(icon, nullptr);
    int size = 0;
    std::vector<uint32_t> drawn = DrawnAtItsSize(icon, size);
    EXPECT_EQ(size, pixels);
    std::vector<uint32_t> stored = StoredImage(IDI_TRAY_NORMAL, pixels);
    ASSERT_EQ(stored.size(), static_cast<size_t>(pixels) * pixels) << "no image of that size";
    EXPECT_TRUE(drawn == stored) << "the icon is not the image drawn for " << pixels << " pixels";
}
