// The icon files that tools/make_resources.py makes for the program, read back as Windows reads
// them: the ICO directory, each image as a bitmap with its AND mask or as a PNG (decoded by
// libpng), and what each picture shows. The square of every icon must be drawn whole: its grey
// border closed and of one width all round, and the cyan showing inside it on all four sides.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

constexpr Rgb GREY{128, 128, 128};
constexpr Rgb CYAN{0, 255, 255};
constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb WHITE{255, 255, 255};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

bool IsRed(const Rgb& c) {
    return c.r >= 160 && c.g <= 64 && c.b <= 64;
}

struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<Rgb> Pixels;  // top row first
    bool Opaque = true;       // no pixel lets the background through

    const Rgb& At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

struct IconImage {
    int StatedWidth = 0;  // from the directory entry, 0 read as 256
    int StatedHeight = 0;
    int StatedBits = 0;
    bool Png = false;
    int Bits = 0;  // of the bitmap itself; 32 for a PNG
    Picture Image;
};

std::vector<uint8_t> ReadFile(const std::string& name) {
    std::ifstream in(std::string(MIRELO_GENERATED_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint16_t U16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::optional<Picture> DecodePng(const std::vector<uint8_t>& data) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        return std::nullopt;
    }
    Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}, true};
    for (size_t i = 0; i < rgba.size(); i += 4) {
        picture.Pixels.push_back({rgba[i], rgba[i + 1], rgba[i + 2]});
        picture.Opaque = picture.Opaque && rgba[i + 3] == 255;
    }
    return picture;
}

// A device-independent bitmap of 24 or 32 bits, bottom row first, followed by the AND mask;
// its header's height counts both.
std::optional<Picture> DecodeBitmap(const std::vector<uint8_t>& data, int& bits) {
    if (data.size() < 40 || U32(data, 0) != 40) {
        return std::nullopt;
    }
    const int width = static_cast<int>(U32(data, 4));
    const int height = static_cast<int>(U32(data, 8)) / 2;
    bits = U16(data, 14);
    if (U32(data, 16) != 0 || (bits != 24 && bits != 32) || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    const size_t colourStride = (static_cast<size_t>(width) * bits / 8 + 3) / 4 * 4;
    const size_t maskStride = (static_cast<size_t>(width) + 31) / 32 * 4;
    const size_t colourAt = 40;
    const size_t maskAt = colourAt + colourStride * height;
    if (data.size() != maskAt + maskStride * height) {
        return std::nullopt;
    }
    Picture picture{width, height, std::vector<Rgb>(static_cast<size_t>(width) * height), true};
    for (int y = 0; y < height; ++y) {
        const size_t row = static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &data[colourAt + row * colourStride + x * (bits / 8)];
            picture.Pixels[static_cast<size_t>(y) * width + x] = {p[2], p[1], p[0]};
            const bool masked = (data[maskAt + row * maskStride + x / 8] >> (7 - x % 8)) & 1;
            picture.Opaque = picture.Opaque && !masked && (bits == 24 || p[3] == 255);
        }
    }
    return picture;
}

// Fails the calling test (and returns nothing) unless the file is a well-formed icon file.
std::vector<IconImage> ReadIcon(const std::string& name) {
    std::vector<uint8_t> file = ReadFile(name);
    std::vector<IconImage> images;
    EXPECT_GE(file.size(), 6u) << name << " is missing or empty";
    if (file.size() < 6 || U16(file, 0) != 0 || U16(file, 2) != 1) {
        ADD_FAILURE() << name << " has no icon directory";
        return images;
    }
    const int count = U16(file, 4);
    for (int i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * static_cast<size_t>(i);
        if (entry + 16 > file.size()) {
            ADD_FAILURE() << name << ": directory cut short";
            return {};
        }
        IconImage image;
        image.StatedWidth = file[entry] == 0 ? 256 : file[entry];
        image.StatedHeight = file[entry + 1] == 0 ? 256 : file[entry + 1];
        image.StatedBits = U16(file, entry + 6);
        const uint32_t size = U32(file, entry + 8);
        const uint32_t offset = U32(file, entry + 12);
        if (offset + static_cast<uint64_t>(size) > file.size()) {
            ADD_FAILURE() << name << ": image " << i << " lies outside the file";
            return {};
        }
        std::vector<uint8_t> data(file.begin() + offset, file.begin() + offset + size);
        static constexpr std::array<uint8_t, 8> PNG_SIGNATURE{0x89, 'P',  'N',  'G',
                                                              '\r', '\n', 0x1A, '\n'};
        image.Png = data.size() >= 8 && std::memcmp(data.data(), PNG_SIGNATURE.data(), 8) == 0;
        std::optional<Picture> picture;
        if (image.Png) {
            image.Bits = 32;
            picture = DecodePng(data);
        } else {
            picture = DecodeBitmap(data, image.Bits);
        }
        if (!picture) {
            ADD_FAILURE() << name << ": image " << i << " does not decode";
            return {};
        }
        image.Image = *picture;
        images.push_back(image);
    }
    return images;
}

// The width of the grey border, read along the middle row from the left edge.
int BorderWidth(const Picture& p) {
    int width = 0;
    while (width < p.Width / 2 && p.At(width, p.Height / 2) == GREY) {
        ++width;
    }
    return width;
}

// Fails unless the outer `border` rings are grey everywhere and, when asked, the ring just
// inside them is cyan on all four sides.
void ExpectSquareWhole(const Picture& p, int border, bool cyanInside) {
    const int n = p.Width;
    ASSERT_EQ(p.Height, n);
    ASSERT_GE(border, 1);
    int grey = 0, notGrey = 0;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int fromEdge = std::min(std::min(x, y), std::min(n - 1 - x, n - 1 - y));
            if (fromEdge < border) {
                if (p.At(x, y) == GREY) {
                    ++grey;
                } else {
                    ++notGrey;
                    ADD_FAILURE() << "border open at " << x << "," << y << ": " << p.At(x, y);
                }
            }
        }
    }
    EXPECT_EQ(notGrey, 0);
    EXPECT_EQ(grey, n * n - (n - 2 * border) * (n - 2 * border));
    if (!cyanInside) {
        return;
    }
    const int inner = border;          // first pixel inside the border
    const int outer = n - 1 - border;  // last pixel inside the border
    const struct {
        const char* side;
        int x0, y0, dx, dy;
    } sides[] = {{"top", inner, inner, 1, 0},
                 {"bottom", inner, outer, 1, 0},
                 {"left", inner, inner, 0, 1},
                 {"right", outer, inner, 0, 1}};
    for (const auto& s : sides) {
        SCOPED_TRACE(s.side);
        int cyan = 0;
        for (int i = 0; i <= outer - inner; ++i) {
            cyan += p.At(s.x0 + s.dx * i, s.y0 + s.dy * i) == CYAN;
        }
        EXPECT_EQ(cyan, outer - inner + 1) << "the camera touches the border";
    }
}

// The normal camera: the inside of the lens dark, a white ring round it on the middle row,
// the black body beyond the ring and no red anywhere.
void ExpectNormalCamera(const Picture& p) {
    const int n = p.Width, mid = n / 2;
    EXPECT_EQ(p.At(mid, mid), BLACK) << "inside of the lens";
    auto find = [&](int from, int step, auto wanted) {
        for (int x = from; x >= 0 && x < n; x += step) {
            if (wanted(p.At(x, mid))) {
                return x;
            }
        }
        return -1;
    };
    auto white = [](const Rgb& c) { return c == WHITE; };
    auto black = [](const Rgb& c) { return c == BLACK; };
    const int ringLeft = find(mid, -1, white), ringRight = find(mid, 1, white);
    ASSERT_GE(ringLeft, 0) << "no lens ring on the left";
    ASSERT_GE(ringRight, 0) << "no lens ring on the right";
    EXPECT_EQ(mid - ringLeft, ringRight - mid + (n % 2 == 0 ? 1 : 0)) << "lens off centre";
    EXPECT_GE(find(ringLeft, -1, black), 0) << "no body left of the lens";
    EXPECT_GE(find(ringRight, 1, black), 0) << "no body right of the lens";
    int red = 0;
    for (const Rgb& c : p.Pixels) {
        red += IsRed(c);
    }
    EXPECT_EQ(red, 0);
}

constexpr int PROGRAM_ICON_SIZES[] = {16, 20, 24, 32, 40, 48, 64, 256};

}  // namespace

TEST(ProgramIcon, HoldsEverySizeWindowsAsksForEachOpaqueAndAsLargeAsItSays) {
    std::vector<IconImage> images = ReadIcon("mirelo.ico");
    ASSERT_EQ(images.size(), std::size(PROGRAM_ICON_SIZES));
    for (size_t i = 0; i < images.size(); ++i) {
        const IconImage& image = images[i];
        const int size = PROGRAM_ICON_SIZES[i];
        SCOPED_TRACE(testing::Message() << size << " x " << size);
        EXPECT_EQ(image.StatedWidth, size);
        EXPECT_EQ(image.StatedHeight, size);
        EXPECT_EQ(image.Image.Width, size);
        EXPECT_EQ(image.Image.Height, size);
        EXPECT_EQ(image.StatedBits, image.Bits);
        EXPECT_EQ(image.Bits, 32);
        // Windows takes PNG for its large images only.
        EXPECT_EQ(image.Png, size == 256);
        EXPECT_TRUE(image.Image.Opaque);
    }
}

TEST(ProgramIcon, EverySizeShowsTheNormalCameraOnTheWholeSquare) {
    std::vector<IconImage> images = ReadIcon("mirelo.ico");
    ASSERT_EQ(images.size(), std::size(PROGRAM_ICON_SIZES));
    int previousBorder = 0;
    for (const IconImage& image : images) {
        const Picture& p = image.Image;
        SCOPED_TRACE(testing::Message() << p.Width << " x " << p.Height);
        const int border = BorderWidth(p);
        // About a sixteenth of a 16-pixel icon's border, never thinner as the icon grows.
        EXPECT_GE(border, 1);
        EXPECT_LE(border, std::max(1, p.Width / 16));
        EXPECT_GE(border, previousBorder);
        previousBorder = border;
        ExpectSquareWhole(p, border, true);
        ExpectNormalCamera(p);
    }
}

// The small-icon sizes of the scales Windows offers up to 300 %: 100 %, 125 %, 150 %, 175 %,
// 200 %, 225 %, 250 % and 300 %.
constexpr int TRAY_ICON_SIZES[] = {16, 20, 24, 28, 32, 36, 40, 48};

// The grey border at each of those sizes: one pixel, and two from 48 on, where the program's
// icon has two; thinner than the size / 16 pixels of a 16-pixel picture stretched to it.
int TrayBorder(int size) {
    return size >= 48 ? 2 : 1;
}

bool IsLight(const Rgb& c) {
    return c.r >= 192 && c.g >= 192 && c.b >= 192;
}

// Whether red lies a few pixels to one side of (x, y) on its row: an arm of the cross inside
// the red disc, also where the arms are smoothed.
bool RedBeside(const Picture& p, int x, int y, int step) {
    const int reach = p.Width / 8 + 1;
    for (int i = 1; i <= reach; ++i) {
        const int at = x + step * i;
        if (at >= 0 && at < p.Width && IsRed(p.At(at, y))) {
            return true;
        }
    }
    return false;
}

TEST(ProgramIcon, AtSixteenPixelsIsTheNormalTrayIcon) {
    std::vector<IconImage> program = ReadIcon("mirelo.ico");
    std::vector<IconImage> tray = ReadIcon("tray_normal.ico");
    ASSERT_FALSE(program.empty());
    ASSERT_EQ(tray.size(), std::size(TRAY_ICON_SIZES));
    EXPECT_EQ(program[0].Image.Pixels, tray[0].Image.Pixels);
}

// The sizes of a small icon at every scale up to 300 %, each drawn at its size: a border of
// even width all round, which a picture stretched from 16 pixels does not keep (some of its
// rows and columns come out doubled).
TEST(TrayIcons, EachHoldsTheSmallIconSizesOfEveryScaleInTwentyFourBitsOnTheWholeSquare) {
    const struct {
        const char* file;
        bool cyanAllRound;  // the error mark covers part of the lower right
    } icons[] = {{"tray_normal.ico", true}, {"tray_saved.ico", true}, {"tray_error.ico", false}};
    for (const auto& icon : icons) {
        SCOPED_TRACE(icon.file);
        std::vector<IconImage> images = ReadIcon(icon.file);
        ASSERT_EQ(images.size(), std::size(TRAY_ICON_SIZES));
        for (size_t i = 0; i < images.size(); ++i) {
            const IconImage& image = images[i];
            const int size = TRAY_ICON_SIZES[i];
            SCOPED_TRACE(testing::Message() << size << " x " << size);
            EXPECT_EQ(image.StatedWidth, size);
            EXPECT_EQ(image.StatedHeight, size);
            EXPECT_EQ(image.Image.Width, size);
            EXPECT_EQ(image.Image.Height, size);
            EXPECT_FALSE(image.Png);
            EXPECT_EQ(image.Bits, 24);
            EXPECT_EQ(image.StatedBits, 24);
            EXPECT_TRUE(image.Image.Opaque);
            EXPECT_EQ(BorderWidth(image.Image), TrayBorder(size));
            ExpectSquareWhole(image.Image, TrayBorder(size), icon.cyanAllRound);
        }
    }
}

TEST(TrayIcons, AtEverySizeSavedFillsTheLensAndErrorMarksOnlyTheLowerRight) {
    std::vector<IconImage> normal = ReadIcon("tray_normal.ico");
    std::vector<IconImage> saved = ReadIcon("tray_saved.ico");
    std::vector<IconImage> error = ReadIcon("tray_error.ico");
    const size_t count = std::size(TRAY_ICON_SIZES);
    ASSERT_EQ(normal.size(), count);
    ASSERT_EQ(saved.size(), count);
    ASSERT_EQ(error.size(), count);
    for (size_t i = 0; i < count; ++i) {
        const int n = TRAY_ICON_SIZES[i], mid = n / 2;
        SCOPED_TRACE(testing::Message() << n << " x " << n);
        const Picture &plain = normal[i].Image, &filled = saved[i].Image, &marked = error[i].Image;
        ExpectNormalCamera(plain);
        EXPECT_EQ(filled.At(mid, mid), WHITE) << "the saved lens is filled";
        int lens = 0, red = 0, cross = 0;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const Rgb &p = plain.At(x, y), &s = filled.At(x, y), &e = marked.At(x, y);
                // The saved picture differs only inside the lens, the ring's dark inside
                // turned light; away from the middle the ring is the same in both.
                if (s != p) {
                    ++lens;
                    EXPECT_LT(std::abs(x - mid) + std::abs(y - mid), n / 4 + 2) << x << "," << y;
                    EXPECT_GT(s.r + s.g + s.b, p.r + p.g + p.b) << x << "," << y;
                }
                if (e != p) {
                    EXPECT_TRUE(x >= n / 2 && y >= n / 2 && x < n - 1 && y < n - 1)
                        << x << "," << y;
                }
                red += IsRed(e);
                cross += e != p && IsLight(e) && RedBeside(marked, x, y, -1) &&
                         RedBeside(marked, x, y, 1);
            }
        }
        EXPECT_GE(lens, 9);
        EXPECT_GE(red, 20 * n * n / 256);
        EXPECT_GE(cross, 2);
    }
}

// The 16-pixel pictures stay as they were drawn before the larger sizes came: the camera of
// CAMERA pixel for pixel, the saved one with its lens filled, the error mark of ERROR_MARK.
TEST(TrayIcons, AtSixteenPixelsKeepTheirPixelPictures) {
    const char* const CAMERA[] = {
        "gggggggggggggggg", "gccccccccccccccg", "gccccccccccccccg", "gcckkkccccckkccg",
        "gckkkkkkkkkkkkcg", "gckkkkWWWWkkkkcg", "gckkkWiiiiWkkkcg", "gckkkWiiiiWkkkcg",
        "gckkkWiiiiWkkkcg", "gckkkWiiiiWkkkcg", "gckkkkWWWWkkkkcg", "gckkkkkkkkkkkkcg",
        "gccccccccccccccg", "gccccccccccccccg", "gccccccccccccccg", "gggggggggggggggg"};
    const char* const MARK[] = {"..........rrr...", ".........rrrrr..", "........rrwrwrr.",
                                "........rrrwrrr.", "........rrwrwrr.", ".........rrrrr..",
                                "..........rrr..."};
    const struct {
        const char* file;
        Rgb lensInside;
        bool marked;
    } icons[] = {{"tray_normal.ico", BLACK, false},
                 {"tray_saved.ico", WHITE, false},
                 {"tray_error.ico", BLACK, true}};
    for (const auto& icon : icons) {
        SCOPED_TRACE(icon.file);
        std::vector<IconImage> images = ReadIcon(icon.file);
        ASSERT_FALSE(images.empty());
        const Picture& p = images[0].Image;
        ASSERT_EQ(p.Width, 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                char ch = CAMERA[y][x];
                if (icon.marked && y >= 8 && y < 15 && MARK[y - 8][x] != '.') {
                    ch = MARK[y - 8][x];
                }
                const Rgb expected = ch == 'g'   ? GREY
                                     : ch == 'c' ? CYAN
                                     : ch == 'k' ? BLACK
                                     : ch == 'W' ? WHITE
                                     : ch == 'i' ? icon.lensInside
                                     : ch == 'w' ? WHITE
                                                 : Rgb{224, 0, 0};
                EXPECT_EQ(p.At(x, y), expected) << x << "," << y;
            }
        }
    }
}

// The picture of the installer's welcome and finish pages: a bitmap file of the size those pages
// show (164 x 314, 24 bits), the program's camera whole on a light background.
TEST(InstallerPicture, IsTheCameraOnALightBandAtTheSizeOfThePages) {
    const std::vector<uint8_t> file = ReadFile("installer_side.bmp");
    ASSERT_GE(file.size(), 54u);
    ASSERT_EQ(file[0], 'B');
    ASSERT_EQ(file[1], 'M');
    EXPECT_EQ(U32(file, 2), file.size());
    const size_t pixelsAt = U32(file, 10);
    const int width = static_cast<int>(U32(file, 18));
    const int height = static_cast<int>(U32(file, 22));
    EXPECT_EQ(width, 164);
    EXPECT_EQ(height, 314);  // bottom row first
    EXPECT_EQ(U16(file, 28), 24);
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    ASSERT_EQ(file.size(), pixelsAt + stride * height);
    auto at = [&](int x, int y) {
        const uint8_t* p = &file[pixelsAt + stride * (height - 1 - y) + 3 * x];
        return Rgb{p[2], p[1], p[0]};
    };
    // The corners are the light background; the top third holds the camera's square with its
    // grey border, its cyan and the dark lens in its middle.
    for (const auto& corner : {std::pair{0, 0}, std::pair{width - 1, 0}, std::pair{0, height - 1},
                               std::pair{width - 1, height - 1}}) {
        const Rgb c = at(corner.first, corner.second);
        EXPECT_GE(std::min({c.r, c.g, c.b}), 220) << corner.first << "," << corner.second;
    }
    int grey = 0, cyan = 0, black = 0, white = 0;
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = at(x, y);
            grey += c == GREY;
            cyan += c == CYAN;
            black += c == BLACK;
            white += c == WHITE;
        }
    }
    EXPECT_GT(grey, 4 * 100);
    EXPECT_GT(cyan, 1000);
    EXPECT_GT(black, 2000);
    EXPECT_GT(white, 100);  // the lens ring
    int red = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            red += IsRed(at(x, y));
        }
    }
    EXPECT_EQ(red, 0);
}
