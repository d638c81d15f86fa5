// The binary resources as the program loads them: the program's icon, the tray icons, the
// region cursor, the shot sound, and the strings, version and manifest the start-up relies on.
// The test executable links the same .rc as mirelo.exe, so its own module carries the same
// resources; which icon the shell shows for the program is read from mirelo.exe itself.

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "resources/resource.h"

namespace {

HINSTANCE Module() {
    return ::GetModuleHandleW(nullptr);
}

std::string_view ResourceBytes(UINT id, const wchar_t* type) {
    HRSRC info = ::FindResourceW(Module(), MAKEINTRESOURCEW(id), type);
    if (info == nullptr) {
        return {};
    }
    HGLOBAL data = ::LoadResource(Module(), info);
    const void* bytes = data != nullptr ? ::LockResource(data) : nullptr;
    if (bytes == nullptr) {
        return {};
    }
    return {static_cast<const char*>(bytes), ::SizeofResource(Module(), info)};
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

constexpr Rgb GREY{128, 128, 128};
constexpr Rgb CYAN{0, 255, 255};
constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb WHITE{255, 255, 255};

bool IsRed(const Rgb& c) {
    return c.r >= 160 && c.g <= 64 && c.b <= 64;
}

// An icon drawn at its size onto a background that no pixel of the icons has, so that a
// transparent pixel would show: as the tray draws the tray icons at 16 x 16, or as the shell
// draws the program's icon at the size it needs.
class DrawnIcon {
  public:
    explicit DrawnIcon(UINT id, int size = 16)
        : DrawnIcon(static_cast<HICON>(::LoadImageW(Module(), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                                    size, size, LR_DEFAULTCOLOR)),
                    size) {}
    // Takes the icon and destroys it.
    DrawnIcon(HICON icon, int size) : size_(size), pixels_(static_cast<size_t>(size) * size) {
        if (icon == nullptr) {
            return;
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = size;
        info.bmiHeader.biHeight = -size;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC dc = ::CreateCompatibleDC(nullptr);
        HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        auto* pixels = static_cast<uint32_t*>(bits);
        for (size_t i = 0; i < pixels_.size(); ++i) {
            pixels[i] = 0x00FF00FF;  // magenta
        }
        loaded_ = ::DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL) != FALSE;
        ::GdiFlush();
        for (size_t i = 0; i < pixels_.size(); ++i) {
            pixels_[i] =
                Rgb{static_cast<int>((pixels[i] >> 16) & 0xFF),
                    static_cast<int>((pixels[i] >> 8) & 0xFF), static_cast<int>(pixels[i] & 0xFF)};
        }
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
        ::DestroyIcon(icon);
    }
    bool Loaded() const { return loaded_; }
    int Size() const { return size_; }
    Rgb At(int x, int y) const { return pixels_[static_cast<size_t>(y) * size_ + x]; }
    bool operator==(const DrawnIcon& other) const {
        return size_ == other.size_ && pixels_ == other.pixels_;
    }

  private:
    bool loaded_ = false;
    int size_ = 0;
    std::vector<Rgb> pixels_;
};

#pragma pack(push, 2)
struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// The entries of an icon group resource, in the order it lists them.
std::vector<GroupEntry> GroupEntries(UINT id) {
    std::string_view group = ResourceBytes(id, RT_GROUP_ICON);
    std::vector<GroupEntry> entries;
    if (group.size() < 6) {
        return entries;
    }
    WORD count = 0;
    std::memcpy(&count, group.data() + 4, sizeof(count));
    for (WORD i = 0; i < count && 6 + (i + 1) * sizeof(GroupEntry) <= group.size(); ++i) {
        GroupEntry entry{};
        std::memcpy(&entry, group.data() + 6 + i * sizeof(GroupEntry), sizeof(entry));
        entries.push_back(entry);
    }
    return entries;
}

// mirelo.exe, which the build puts beside the test program.
std::wstring ProgramPath() {
    wchar_t path[MAX_PATH] = {};
    DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring own(path, length);
    return own.substr(0, own.find_last_of(L"\\/") + 1) + L"mirelo.exe";
}

BOOL CALLBACK KeepFirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    auto* first = reinterpret_cast<std::wstring*>(found);
    *first = IS_INTRESOURCE(name) ? std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : name;
    return FALSE;  // the first is all that is wanted
}

struct IconCase {
    UINT id;
    const char* name;
};
constexpr IconCase TRAY_ICONS[] = {
    {IDI_TRAY_NORMAL, "normal"}, {IDI_TRAY_SAVED, "saved"}, {IDI_TRAY_ERROR, "error"}};

}  // namespace

TEST(TrayIconResources, EachHoldsTheSmallIconSizesOfEveryScaleWithTwentyFourBitColour) {
    // The small-icon sizes at 100 %, 125 %, 150 %, 175 %, 200 %, 225 %, 250 % and 300 %.
    constexpr int SIZES[] = {16, 20, 24, 28, 32, 36, 40, 48};
    for (const IconCase& icon : TRAY_ICONS) {
        SCOPED_TRACE(icon.name);
        std::vector<GroupEntry> entries = GroupEntries(icon.id);
        ASSERT_EQ(entries.size(), std::size(SIZES));
        for (size_t i = 0; i < entries.size(); ++i) {
            const GroupEntry& entry = entries[i];
            const int size = SIZES[i];
            SCOPED_TRACE(testing::Message() << size << " x " << size);
            EXPECT_EQ(entry.width, size);
            EXPECT_EQ(entry.height, size);
            EXPECT_EQ(entry.bitCount, 24);

            std::string_view image = ResourceBytes(entry.id, RT_ICON);
            ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
            BITMAPINFOHEADER header{};
            std::memcpy(&header, image.data(), sizeof(header));
            EXPECT_EQ(header.biWidth, size);
            EXPECT_EQ(header.biHeight, 2 * size);  // colour rows and mask rows
            EXPECT_EQ(header.biBitCount, 24);
            const size_t colourRow = (static_cast<size_t>(size) * 3 + 3) / 4 * 4;
            const size_t maskRow = (static_cast<size_t>(size) + 31) / 32 * 4;
            EXPECT_EQ(image.size(), sizeof(header) + size * (colourRow + maskRow));
        }
    }
}

TEST(TrayIconResources, CameraOnCyanSquareWithGreyBorderOpaqueEverywhere) {
    for (const IconCase& icon : TRAY_ICONS) {
        SCOPED_TRACE(icon.name);
        DrawnIcon drawn(icon.id);
        ASSERT_TRUE(drawn.Loaded());
        int cyan = 0, black = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                Rgb c = drawn.At(x, y);
                EXPECT_NE(c, (Rgb{255, 0, 255})) << "transparent at " << x << "," << y;
                cyan += c == CYAN;
                black += c == BLACK;
            }
        }
        EXPECT_GT(cyan, 16);
        EXPECT_GT(black, 40);  // the camera body
        // The border is closed on all four sides in all three: the error mark sits inside it.
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(drawn.At(i, 0), GREY) << "top " << i;
            EXPECT_EQ(drawn.At(0, i), GREY) << "left " << i;
            EXPECT_EQ(drawn.At(i, 15), GREY) << "bottom " << i;
            EXPECT_EQ(drawn.At(15, i), GREY) << "right " << i;
        }
        // The cyan shows inside the border on every side: the camera does not reach it.
        // (The error mark covers part of the lower right.)
        for (int i = 1; i < 15; ++i) {
            EXPECT_EQ(drawn.At(i, 1), CYAN) << "top " << i;
            EXPECT_EQ(drawn.At(1, i), CYAN) << "left " << i;
            if (icon.id != IDI_TRAY_ERROR) {
                EXPECT_EQ(drawn.At(i, 14), CYAN) << "bottom " << i;
                EXPECT_EQ(drawn.At(14, i), CYAN) << "right " << i;
            }
        }
    }
}

TEST(TrayIconResources, SavedFillsTheLensAndErrorAddsARedDiscWithAWhiteCross) {
    DrawnIcon normal(IDI_TRAY_NORMAL), saved(IDI_TRAY_SAVED), error(IDI_TRAY_ERROR);
    ASSERT_TRUE(normal.Loaded() && saved.Loaded() && error.Loaded());

    int lensFilled = 0, redPixels = 0, crossPixels = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            Rgb n = normal.At(x, y), s = saved.At(x, y), e = error.At(x, y);
            EXPECT_FALSE(IsRed(n)) << x << "," << y;
            // The saved picture differs only where the outlined lens becomes filled white.
            if (s != n) {
                EXPECT_EQ(n, BLACK) << x << "," << y;
                EXPECT_EQ(s, WHITE) << x << "," << y;
                ++lensFilled;
            }
            if (e != n) {
                // The error mark covers only the lower right part of the same camera.
                EXPECT_GE(x, 8) << y;
                EXPECT_GE(y, 8) << x;
            }
            if (IsRed(e)) {
                ++redPixels;
            }
            if (x > 0 && x < 15 && e == WHITE && n != WHITE && IsRed(error.At(x - 1, y)) &&
                IsRed(error.At(x + 1, y))) {
                ++crossPixels;
            }
        }
    }
    EXPECT_GE(lensFilled, 9);  // at least a 3 x 3 inside
    EXPECT_GE(redPixels, 20);
    EXPECT_GE(crossPixels, 2);
    // The middle of the lens: dark in the outlined lens, white in the filled one.
    EXPECT_EQ(normal.At(8, 8), BLACK);
    EXPECT_EQ(saved.At(8, 8), WHITE);
}

TEST(ProgramIconResource, HoldsTheSizesWindowsAsksForAndEachDrawsTheCameraWhole) {
    constexpr int SIZES[] = {16, 20, 24, 32, 40, 48, 64, 256};
    std::vector<GroupEntry> entries = GroupEntries(IDR_MAINFRAME);
    ASSERT_EQ(entries.size(), std::size(SIZES));
    for (size_t i = 0; i < entries.size(); ++i) {
        const int size = SIZES[i];
        SCOPED_TRACE(testing::Message() << size << " x " << size);
        EXPECT_EQ(entries[i].width == 0 ? 256 : entries[i].width, size);
        EXPECT_EQ(entries[i].height == 0 ? 256 : entries[i].height, size);
        EXPECT_EQ(entries[i].bitCount, 32);
        EXPECT_FALSE(ResourceBytes(entries[i].id, RT_ICON).empty());

        DrawnIcon drawn(IDR_MAINFRAME, size);
        ASSERT_TRUE(drawn.Loaded());
        // Opaque, the grey border closed, the camera with its dark lens in the middle and
        // no red error mark.
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                Rgb c = drawn.At(x, y);
                EXPECT_NE(c, (Rgb{255, 0, 255})) << "transparent at " << x << "," << y;
                EXPECT_FALSE(IsRed(c)) << x << "," << y;
                if (x == 0 || y == 0 || x == size - 1 || y == size - 1) {
                    EXPECT_EQ(c, GREY) << "border at " << x << "," << y;
                }
            }
        }
        const int mid = size / 2;
        EXPECT_EQ(drawn.At(mid, mid), BLACK);
        // Cyan just inside the border on all four sides.
        int border = 0;
        while (border < mid && drawn.At(border, mid) == GREY) {
            ++border;
        }
        EXPECT_LE(border, std::max(1, size / 16));
        EXPECT_EQ(drawn.At(mid, border), CYAN);
        EXPECT_EQ(drawn.At(border, mid), CYAN);
        EXPECT_EQ(drawn.At(size - 1 - border, mid), CYAN);
        EXPECT_EQ(drawn.At(mid, size - 1 - border), CYAN);
    }
    // At 16 pixels it is the normal tray icon.
    EXPECT_TRUE(DrawnIcon(IDR_MAINFRAME, 16) == DrawnIcon(IDI_TRAY_NORMAL, 16));
}

TEST(ProgramIconResource, IsTheProgramFilesFirstIconGroupAndItsIconZero) {
    const std::wstring program = ProgramPath();
    HMODULE file = ::LoadLibraryExW(program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(file, nullptr) << "cannot open mirelo.exe beside the test program";
    std::wstring first;
    ::EnumResourceNamesW(file, RT_GROUP_ICON, KeepFirstName, reinterpret_cast<LONG_PTR>(&first));
    ::FreeLibrary(file);
    EXPECT_EQ(first, std::to_wstring(IDR_MAINFRAME));

    // Icon 0 of the file, as the shell takes it for a program, its shortcut and the
    // "DisplayIcon" of its installed-apps entry, is the camera of the frame resource.
    HICON large = nullptr, small = nullptr;
    ::ExtractIconExW(program.c_str(), 0, &large, &small, 1);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(small, nullptr);
    const int largeSize = ::GetSystemMetrics(SM_CXICON);
    const int smallSize = ::GetSystemMetrics(SM_CXSMICON);
    DrawnIcon shellLarge(large, largeSize), shellSmall(small, smallSize);
    ASSERT_TRUE(shellLarge.Loaded() && shellSmall.Loaded());
    EXPECT_TRUE(shellLarge == DrawnIcon(IDR_MAINFRAME, largeSize));
    // The small one may be scaled from another image of the group: the camera without the
    // red error mark.
    int red = 0;
    for (int y = 0; y < smallSize; ++y) {
        for (int x = 0; x < smallSize; ++x) {
            red += IsRed(shellSmall.At(x, y));
        }
    }
    EXPECT_EQ(red, 0);
}

TEST(RegionCursorResource, MonochromeCrosshairWithHotSpotNineNine) {
    HCURSOR cursor = ::LoadCursorW(Module(), MAKEINTRESOURCEW(IDC_REGION_CROSS));
    ASSERT_NE(cursor, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 9u);
    EXPECT_EQ(info.yHotspot, 9u);
    ASSERT_EQ(info.hbmColor, nullptr) << "a monochrome cursor has no colour bitmap";
    ASSERT_NE(info.hbmMask, nullptr);

    BITMAP mask{};
    ASSERT_TRUE(::GetObjectW(info.hbmMask, sizeof(mask), &mask));
    ASSERT_EQ(mask.bmWidth, 32);
    ASSERT_EQ(mask.bmHeight, 64);  // AND rows above XOR rows
    std::vector<BYTE> bits(mask.bmWidthBytes * mask.bmHeight);
    ASSERT_EQ(::GetBitmapBits(info.hbmMask, static_cast<LONG>(bits.size()), bits.data()),
              static_cast<LONG>(bits.size()));
    ::DeleteObject(info.hbmMask);
    auto bit = [&](int x, int y) {
        return (bits[y * mask.bmWidthBytes + x / 8] >> (7 - x % 8)) & 1;
    };
    // AND 0, XOR 0 black; AND 0, XOR 1 white; AND 1, XOR 0 transparent.
    auto kind = [&](int x, int y) {
        int andBit = bit(x, y), xorBit = bit(x, y + 32);
        return andBit ? (xorBit ? 'i' : '.') : (xorBit ? 'w' : 'k');
    };

    const int hx = 9, hy = 9;
    const struct { int dx, dy; } directions[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (auto d : directions) {
        SCOPED_TRACE(testing::Message() << "direction " << d.dx << "," << d.dy);
        for (int r = 2; r <= 8; ++r) {
            EXPECT_EQ(kind(hx + d.dx * r, hy + d.dy * r), 'k') << "arm at " << r;
            // White edging on both sides of the one-pixel arm.
            if (r >= 3) {
                EXPECT_EQ(kind(hx + d.dx * r + d.dy, hy + d.dy * r + d.dx), 'w') << r;
                EXPECT_EQ(kind(hx + d.dx * r - d.dy, hy + d.dy * r - d.dx), 'w') << r;
            }
        }
        EXPECT_EQ(kind(hx + d.dx * 9, hy + d.dy * 9), 'w') << "edge past the tip";
        int bx = hx + d.dx * 10, by = hy + d.dy * 10;
        if (bx >= 0 && by >= 0) {
            EXPECT_EQ(kind(bx, by), '.') << "clear beyond";
        }
    }
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            EXPECT_EQ(kind(hx + dx, hy + dy), '.') << "hole at " << dx << "," << dy;
        }
    }
    // The 5 x 5 frame round the hole, black but for its corners.
    for (int i = -2; i <= 2; ++i) {
        bool corner = i == -2 || i == 2;
        for (auto [x, y] : {std::pair{hx + i, hy - 2}, std::pair{hx + i, hy + 2},
                            std::pair{hx - 2, hy + i}, std::pair{hx + 2, hy + i}}) {
            if (corner) {
                EXPECT_NE(kind(x, y), 'k') << "corner " << x << "," << y;
            } else {
                EXPECT_EQ(kind(x, y), 'k') << "frame " << x << "," << y;
            }
        }
    }
    // Nothing inverts the screen, and nothing is drawn far from the cross.
    int drawnFarAway = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            EXPECT_NE(kind(x, y), 'i') << x << "," << y;
            if (x > 19 || y > 19) {
                drawnFarAway += kind(x, y) != '.';
            }
        }
    }
    EXPECT_EQ(drawnFarAway, 0);
}

TEST(ShotSoundResource, RiffWaveOfStereoSixteenBitPcmWith46664SampleBytes) {
    std::string_view wave = ResourceBytes(IDR_SHOT_SOUND, L"WAVE");
    ASSERT_GE(wave.size(), 44u);
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, wave.data() + at, 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        uint16_t v = 0;
        std::memcpy(&v, wave.data() + at, 2);
        return v;
    };
    ASSERT_EQ(wave.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(4), wave.size() - 8);
    ASSERT_EQ(wave.substr(8, 4), "WAVE");

    // Walk the chunks rather than assume their order.
    size_t at = 12;
    bool haveFormat = false;
    std::string_view samples;
    while (at + 8 <= wave.size()) {
        std::string_view id = wave.substr(at, 4);
        uint32_t size = u32(at + 4);
        ASSERT_LE(at + 8 + size, wave.size()) << id;
        if (id == "fmt ") {
            ASSERT_GE(size, 16u);
            EXPECT_EQ(u16(at + 8), 1);            // PCM
            EXPECT_EQ(u16(at + 10), 2);           // channels
            EXPECT_EQ(u32(at + 12), 44100u);      // samples per second
            EXPECT_EQ(u32(at + 16), 44100u * 4);  // bytes per second
            EXPECT_EQ(u16(at + 20), 4);           // block align
            EXPECT_EQ(u16(at + 22), 16);          // bits per sample
            haveFormat = true;
        } else if (id == "data") {
            samples = wave.substr(at + 8, size);
        }
        at += 8 + size + (size & 1);
    }
    ASSERT_TRUE(haveFormat);
    ASSERT_EQ(samples.size(), 46664u);

    // A click, not silence: loud near the start, quiet at the end.
    auto peak = [&](size_t from, size_t to) {
        int best = 0;
        for (size_t i = from; i + 1 < to; i += 2) {
            int16_t s = 0;
            std::memcpy(&s, samples.data() + i, 2);
            best = std::max(best, std::abs(static_cast<int>(s)));
        }
        return best;
    };
    EXPECT_GT(peak(0, samples.size() / 4), 8000);
    EXPECT_LT(peak(samples.size() - samples.size() / 8, samples.size()), 2000);
}

TEST(StartupResources, StringsVersionAndManifest) {
    const struct {
        UINT id;
        std::wstring_view text;
    } strings[] = {
        {IDS_APP_TITLE, L"Mirelo"},
        {IDR_MAINFRAME, L"Mirelo"},
        {IDS_OLE_INIT_FAILED,
         L"OLE の初期化に失敗しました。OLE ライブラリのバージョンが正しいことを確認してください。"},
    };
    for (const auto& s : strings) {
        const wchar_t* text = nullptr;
        int length = ::LoadStringW(Module(), s.id, reinterpret_cast<wchar_t*>(&text), 0);
        EXPECT_EQ(std::wstring_view(text, length > 0 ? length : 0), s.text) << s.id;
    }

    std::string_view version = ResourceBytes(VS_VERSION_INFO, RT_VERSION);
    const uint32_t signature = 0xFEEF04BD;
    size_t at = version.find(std::string_view(reinterpret_cast<const char*>(&signature), 4));
    ASSERT_NE(at, std::string_view::npos);
    ASSERT_LE(at + sizeof(VS_FIXEDFILEINFO), version.size());
    VS_FIXEDFILEINFO fixed{};
    std::memcpy(&fixed, version.data() + at, sizeof(fixed));
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00010001u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00010001u);

    std::string_view manifest = ResourceBytes(1, RT_MANIFEST);
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string_view::npos);
    EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string_view::npos);
    EXPECT_NE(manifest.find("asInvoker"), std::string_view::npos);
    EXPECT_NE(manifest.find(">true</dpiAware>"), std::string_view::npos);
    // Save folders past MAX_PATH are written and opened through the long-path forms; the
    // declaration lets the system take them in the calls that honour it.
    EXPECT_NE(manifest.find(">true</longPathAware>"), std::string_view::npos);
}
