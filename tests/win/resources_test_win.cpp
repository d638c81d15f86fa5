// The binary resources as the program loads them: tray icons, the region cursor, the shot
// sound, and the strings, version and manifest the start-up relies on. The test executable
// links the same .rc as mirelo.exe, so its own module carries the same resources.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// The icon as the tray draws it: loaded at 16 x 16 and drawn onto a background that no
// pixel of the icon has, so that a transparent pixel would show.
class DrawnIcon {
  public:
    explicit DrawnIcon(UINT id) {
        HICON icon = static_cast<HICON>(
            ::LoadImageW(Module(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
        if (icon == nullptr) {
            return;
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = 16;
        info.bmiHeader.biHeight = -16;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC dc = ::CreateCompatibleDC(nullptr);
        HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        auto* pixels = static_cast<uint32_t*>(bits);
        for (int i = 0; i < 256; ++i) {
            pixels[i] = 0x00FF00FF;  // magenta
        }
        loaded_ = ::DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL) != FALSE;
        ::GdiFlush();
        for (int i = 0; i < 256; ++i) {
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
    Rgb At(int x, int y) const { return pixels_[y * 16 + x]; }

  private:
    bool loaded_ = false;
    Rgb pixels_[256]{};
};

struct IconCase {
    UINT id;
    const char* name;
};
constexpr IconCase TRAY_ICONS[] = {
    {IDI_TRAY_NORMAL, "normal"}, {IDI_TRAY_SAVED, "saved"}, {IDI_TRAY_ERROR, "error"}};

}  // namespace

TEST(TrayIconResources, EachIsOneSixteenPixelImageWithTwentyFourBitColour) {
#pragma pack(push, 2)
    struct GroupEntry {
        BYTE width, height, colours, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    for (const IconCase& icon : TRAY_ICONS) {
        SCOPED_TRACE(icon.name);
        std::string_view group = ResourceBytes(icon.id, RT_GROUP_ICON);
        ASSERT_EQ(group.size(), 6 + sizeof(GroupEntry));
        WORD count = 0;
        std::memcpy(&count, group.data() + 4, sizeof(count));
        EXPECT_EQ(count, 1);
        GroupEntry entry{};
        std::memcpy(&entry, group.data() + 6, sizeof(entry));
        EXPECT_EQ(entry.width, 16);
        EXPECT_EQ(entry.height, 16);
        EXPECT_EQ(entry.bitCount, 24);

        std::string_view image = ResourceBytes(entry.id, RT_ICON);
        ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header{};
        std::memcpy(&header, image.data(), sizeof(header));
        EXPECT_EQ(header.biWidth, 16);
        EXPECT_EQ(header.biHeight, 32);  // colour rows and mask rows
        EXPECT_EQ(header.biBitCount, 24);
        // 16 rows of 48 colour bytes and 16 rows of 4 mask bytes.
        EXPECT_EQ(image.size(), sizeof(header) + 16 * 48 + 16 * 4);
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
        // The border: the whole top and left edge are grey in all three (the error mark sits
        // in the lower right).
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(drawn.At(i, 0), GREY) << "top " << i;
            EXPECT_EQ(drawn.At(0, i), GREY) << "left " << i;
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
}
