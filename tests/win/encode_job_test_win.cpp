// Encoder jobs and the capture worker writing real files: the 24-bit PNG and JPEG they produce
// (exactly the pixels, and close to them), the capture time on the file, the reports posted to the
// frame, the clean-up after a failed save, and a name that is taken already.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/bmdc_win.h"
#include "capture/capture_sources_win.h"
#include "capture/capture_target_pool_win.h"
#include "capture/capture_worker_win.h"
#include "capture/encode_job_win.h"
#include "capture/saved_shot_ticket_win.h"
#include "capture/saved_shot_win.h"
#include "capture/shot_series_win.h"
#include "encode/image_encoding_win.h"
#include "framework/gdiplus_win.h"
#include "framework/thread_win.h"
#include "settings/settings.h"
#include "tests/support/psnr.h"
#include "tests/win/engine_test_frame_win.h"
#include "tests/win/gdiplus_environment_win.h"
#include "tests/win/import_hook_win.h"
#include "tests/win/test_app_win.h"
#include "tests/win/test_images_win.h"
#include "tray/messages.h"

namespace {

using namespace engine_test;
using namespace test_images;

// The vertical split falls at 32, a multiple of the 16-pixel blocks that JPEG uses at 4:2:0, so no
// block mixes the two colours. Decode samples 16 pixels away from the split, in the middle of each
// half.
constexpr int IMAGE_WIDTH = 64;
constexpr int IMAGE_HEIGHT = 48;
// The halves differ most in red and blue, so swapped channels show even within the JPEG tolerance:
// the left half's red would read 40 instead of 200, which is 160 off where 24 are allowed.
constexpr COLORREF LEFT_COLOUR = RGB(200, 30, 40);
constexpr COLORREF RIGHT_COLOUR = RGB(20, 60, 220);
// JPEG is lossy; the middle of a flat half comes back close to its colour.
constexpr int JPEG_TOLERANCE = 24;
// JPEG's own limit is 65535; libjpeg's 65500.
constexpr int JPEG_MOST_PIXELS_ACROSS = 65500;
// Quality 75 at 4:2:0 keeps a smooth picture within a level or two of every byte and the
// brightness of noise within a few levels: decoded by GDI+, 43 dB for the gradient below and
// 28 dB for the noise. The bounds leave room for other decoders' rounding, and lie well above
// what the faults of handing over the rows give: red and blue swapped 5 to 14 dB, noise one
// pixel or one row off 8 to 13 dB. At 4:2:0 the colour of noise is kept only on average, so
// there the brightness is compared.
constexpr double JPEG_SMOOTH_BOUND_DB = 36;
constexpr double JPEG_NOISE_BOUND_DB = 24;

// Which header reader a test uses on the file. It is kept apart from the format value handed to
// the job, because a value that names no format has to come out as PNG too.
enum class Kind { PNG, JPEG };

// SetUp takes a zero CLSID from FindImageEncoder to mean that no such encoder was found, and stops
// the test there.
bool IsZero(const CLSID& clsid) {
    static const CLSID zero{};
    return ::IsEqualGUID(clsid, zero) != 0;
}

// Left half one colour, right half another, so that a skipped or shifted copy shows.
ImagePtr TwoColourImage() {
    // The caller has to check for null: a bitmap that can't be created gives no image at all, not
    // an empty one.
    auto image = std::make_shared<CBMDC>();
    if (!image->Create(IMAGE_WIDTH, IMAGE_HEIGHT)) {
        return nullptr;
    }
    // FillRect leaves out the right and bottom edges of a rectangle, so both halves can name
    // column 32 without overlapping or leaving a gap.
    const RECT left{0, 0, IMAGE_WIDTH / 2, IMAGE_HEIGHT};
    const RECT right{IMAGE_WIDTH / 2, 0, IMAGE_WIDTH, IMAGE_HEIGHT};
    HBRUSH leftBrush = ::CreateSolidBrush(LEFT_COLOUR);
    HBRUSH rightBrush = ::CreateSolidBrush(RIGHT_COLOUR);
    ::FillRect(image->MemoryDC, &left, leftBrush);
    ::FillRect(image->MemoryDC, &right, rightBrush);
    ::DeleteObject(leftBrush);
    ::DeleteObject(rightBrush);
    return image;
}

// Reads count bytes from at, highest first, as PNG and JPEG store their numbers: 01 40 gives 1 *
// 256 + 64 = 320. The caller checks beforehand that the bytes are there. More than four bytes
// would push the first ones out of the 32 bits.
uint32_t BigEndian(const std::vector<unsigned char>& bytes, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        value = (value << 8) | bytes[at + i];
    }
    return value;
}

// What the file's own header says about its pixels.
struct HeaderFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerSample = 0;
    uint32_t channels = 0;  // PNG: from the colour type; JPEG: the frame's component count
};

// Reads fixed offsets, which works because IHDR has to be the first chunk. The 33 bytes asked for
// are the signature (8), the chunk's length (4) and type (4), its data (13) and its checksum (4),
// so the data starts at 16. Neither the length nor the checksum is verified. Anything else than a
// PNG start gives nullopt.
std::optional<HeaderFacts> PngHeader(const std::vector<unsigned char>& bytes) {
    static const unsigned char SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 33 ||
        !std::equal(std::begin(SIGNATURE), std::end(SIGNATURE), bytes.begin()) ||
        std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR") {
        return std::nullopt;
    }
    HeaderFacts facts;
    facts.width = BigEndian(bytes, 16, 4);
    facts.height = BigEndian(bytes, 20, 4);
    facts.bitsPerSample = bytes[24];
    // A file with alpha gives 4 or 2 here, so a test that expects 3 channels also proves that no
    // alpha was written.
    switch (bytes[25]) {  // colour type
        // Grey alone.
        case 0:
            facts.channels = 1;
            break;
        case 2:
            facts.channels = 3;
            break;
        // Grey with alpha.
        case 4:
            facts.channels = 2;
            break;
        case 6:
            facts.channels = 4;
            break;
        default:
            facts.channels = 0;  // palette: no channels of its own
    }
    return facts;
}

// Walks the segments after the start marker FF D8 until it meets the frame header, which holds the
// size and the component count. Since the frame header comes before the compressed data, the walk
// needn't understand that data. Returns nullopt for bytes that aren't JPEG, or that end or lose
// their marker structure before a complete frame header.
std::optional<HeaderFacts> JpegHeader(const std::vector<unsigned char>& bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        return std::nullopt;
    }
    size_t at = 2;
    // Four bytes have to be left: FF, the marker, and the two bytes of the length.
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        const unsigned char marker = bytes[at + 1];
        const size_t length = BigEndian(bytes, at + 2, 2);
        // C0 to CF are the frame headers of the various coding methods, except three codes in that
        // range: C4 holds Huffman tables, C8 is reserved and CC holds arithmetic coding
        // conditions. Reading one of those as a frame would give nonsense for a size.
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // Offsets from the FF: precision at 4, height at 5, width at 7, component count at 9.
        // Hence the ten bytes that have to be there. Height comes before width, the other way
        // round than in PNG.
        if (startOfFrame && at + 10 <= bytes.size()) {
            HeaderFacts facts;
            facts.bitsPerSample = bytes[at + 4];
            facts.height = BigEndian(bytes, at + 5, 2);
            facts.width = BigEndian(bytes, at + 7, 2);
            facts.channels = bytes[at + 9];
            return facts;
        }
        // The length counts its own two bytes but not the marker's two. A segment at 2 with length
        // 16 is thus followed by one at 20. Even a length of 0 moves on by two, so the loop ends
        // on damaged files as well.
        at += 2 + length;
    }
    return std::nullopt;
}

// Compares channel by channel because the two types order their bytes differently: COLORREF has
// red in the lowest byte, ARGB has blue there. With a tolerance of 24, a red of 180 still passes
// for 200 and one of 175 fails. A tolerance of 0 asks for the exact colour. Alpha is ignored.
bool Near(COLORREF expected, Gdiplus::ARGB actual, int tolerance) {
    const int red = static_cast<int>((actual >> 16) & 0xFF);
    const int green = static_cast<int>((actual >> 8) & 0xFF);
    const int blue = static_cast<int>(actual & 0xFF);
    // The subtraction is done in int, so a channel below the expected one gives a negative
    // difference and doesn't wrap round to a huge one.
    return std::abs(red - GetRValue(expected)) <= tolerance &&
           std::abs(green - GetGValue(expected)) <= tolerance &&
           std::abs(blue - GetBValue(expected)) <= tolerance;
}

// The file as GDI+ reads it back.
struct Decoded {
    Gdiplus::PixelFormat format = 0;
    UINT width = 0;
    UINT height = 0;
    Gdiplus::ARGB left = 0;
    Gdiplus::ARGB right = 0;
};

// Needs GDI+ to be running. Returns nullopt when GDI+ can't open the file as an image. Opening the
// file may change its last-access time, so tests that check the times read them before they call
// this.
std::optional<Decoded> Decode(const std::wstring& path) {
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (gdip::GdipCreateBitmapFromFile(path.c_str(), &bitmap) != Gdiplus::Ok) {
        return std::nullopt;
    }
    Decoded decoded;
    gdip::GdipGetImagePixelFormat(bitmap, &decoded.format);
    gdip::GdipGetImageWidth(bitmap, &decoded.width);
    gdip::GdipGetImageHeight(bitmap, &decoded.height);
    // The points are (16, 24) and (48, 24), the centres of the two halves. They suit only a
    // picture of the size that TwoColourImage draws.
    gdip::GdipBitmapGetPixel(bitmap, IMAGE_WIDTH / 4, IMAGE_HEIGHT / 2, &decoded.left);
    gdip::GdipBitmapGetPixel(bitmap, IMAGE_WIDTH * 3 / 4, IMAGE_HEIGHT / 2, &decoded.right);
    gdip::GdipDisposeImage(bitmap);  // GDI+ keeps the file open until then
    return decoded;
}

// The file's pixels as GDI+ decodes them.
FILETIME KnownPastTime() {
    // The third field is the day of the week, which SystemTimeToFileTime ignores; the 4 after it
    // is the day of the month. The time lies well in the past, so a file that merely kept the
    // moment of its writing can't pass for one that was stamped.
    const SYSTEMTIME time{2021, 3, 4, 4, 5, 6, 7, 890};
    FILETIME fileTime{};
    ::SystemTimeToFileTime(&time, &fileTime);
    return fileTime;
}

// Gives each test a frame whose encoder semaphore has ENCODER_THREADS units, and an empty scratch
// folder. A test either hands jobs over itself, by NewJob, Hand and Reports in that order, or
// starts the capture worker and raises its requests. The frame is shared with the encoder threads
// and the worker, so TearDown has to see both finished before the base class takes it apart.
class EncodeJobTest : public EngineTest {
  protected:
    // Also the number of free units that FreeEncoderUnits has to find whenever no job is running.
    static constexpr int ENCODER_THREADS = 2;

    EncodeJobTest() : EngineTest(ENCODER_THREADS) {}

    // Sets every option that the tests here depend on, so that none is left to a default. Without
    // the check round the base class's SetUp, a failure there would only end that function and
    // this one would go on with a frame that may not exist.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EngineTest::SetUp());
        {
            // The worker reads the settings on its own thread, so they are changed under their
            // lock, here and in the tests. The block lets the lock go before the encoders are
            // looked up.
            CMireloApp& app = App();
            fw::ScopeLock lock(app.SettingsLock);
            app.ScreenShotRange = RANGE_DESKTOP;
            app.SSFormat = FORMAT_PNG;
            app.BeepOnSuccess = 1;
            app.Continuous = 0;
            app.NoBeepOnContinuous = 0;
            app.CopyToClipboard = 0;
        }
        frame->PngEncoderClsid = FindImageEncoder(L"image/png");
        frame->JpegEncoderClsid = FindImageEncoder(L"image/jpeg");
        ASSERT_FALSE(IsZero(frame->PngEncoderClsid));
        ASSERT_FALSE(IsZero(frame->JpegEncoderClsid));
    }

    // The order matters. The worker may still start a job on its way out, so a count of zero
    // running encoders means something only once the worker has ended. Jobs point to the frame, so
    // none may be left when the base class cleans up.
    void TearDown() override {
        ::SetEvent(frame->QuitEvent.Get());
        // Without a worker nothing would ever set the flag that is waited for here.
        if (workerStarted) {
            EXPECT_TRUE(WaitFor([this] { return frame->CaptureThreadEnded.load() != 0; }));
        }
        EXPECT_TRUE(WaitFor([this] { return frame->RunningEncoders.load() == 0; }));
        EngineTest::TearDown();
    }

    // Builds a job that isn't meant for the clipboard: its Ticket stays unset unless the test
    // fills it in. The result is a bare pointer that goes to Hand, after which the job belongs to
    // the encoder side and the test must not touch it.
    EncodeJob* NewJob(const std::wstring& path, int32_t format, ImagePtr image) {
        auto* job = new EncodeJob();
        // A plain pointer that doesn't keep the frame alive, which is why TearDown waits for the
        // jobs to end.
        job->Owner = frame.get();
        job->CaptureTime = KnownPastTime();
        job->Format = format;
        job->Path = path;
        job->Image = std::move(image);
        job->Beep = 1;
        return job;
    }

    // As a producer does: one unit of the semaphore goes with the job.
    void Hand(EncodeJob* job) {
        // With a timeout of 0 a missing unit fails the test at once and doesn't hang it. The job
        // gives the unit back when it ends, so a test that waits in Reports after each Hand finds
        // one free again.
        ASSERT_EQ(::WaitForSingleObject(frame->EncoderSemaphore.Get(), 0), WAIT_OBJECT_0);
        StartEncodeJob(job);
    }

    // Waits for every job to end; what they posted comes before their end.
    std::vector<Posted> Reports() {
        EXPECT_TRUE(WaitFor([this] { return frame->RunningEncoders.load() == 0; }));
        return TakePosted(frame->Handle());
    }

    // Free units of the semaphore, counted by taking them and giving them back.
    int FreeEncoderUnits() {
        // Counts by taking units until none is left: with two free, two waits succeed, the third
        // times out, and both are released again. For that moment the units are really gone, so
        // this is called while no job is about to start.
        int free = 0;
        // Stops at one more than MAX_ENCODER_THREADS, so a semaphore with too many units gives a
        // wrong count that a test can see.
        while (free <= MAX_ENCODER_THREADS &&
               ::WaitForSingleObject(frame->EncoderSemaphore.Get(), 0) == WAIT_OBJECT_0) {
            ++free;
        }
        // ReleaseSemaphore refuses a count of 0.
        if (free > 0) {
            ::ReleaseSemaphore(frame->EncoderSemaphore.Get(), free, nullptr);
        }
        return free;
    }

    // The flag for TearDown is set only after the check, so a worker that never started isn't
    // waited for. The assertion ends this helper alone; the test that called it goes on.
    void StartWorker() {
        StartCaptureWorker(*frame);
        ASSERT_EQ(frame->CaptureThreadEnded.load(), 0) << "the worker did not start";
        workerStarted = true;
    }

    // Tells TearDown whether there is a worker whose end it has to wait for.
    bool workerStarted = false;
};

// Runs each format through the whole path from job to file, then checks the report, the slot, the
// file's attributes and times, its raw header and finally its decoded pixels. Nothing is deleted
// between the cases, so each also shows that the earlier shots are left alone.
TEST_F(EncodeJobTest, WritesATwentyFourBitFileStampedWithTheCaptureTime) {
    struct Case {
        Kind kind;
        const wchar_t* name;
        int32_t format;
        int tolerance;
    };
    const Case cases[] = {
        {Kind::PNG, L"shot.png", FORMAT_PNG, 0},
        {Kind::JPEG, L"shot.jpg", FORMAT_JPEG, JPEG_TOLERANCE},
        // A format value of no format, as a hand-edited setting may give: PNG, like its name.
        {Kind::PNG, L"other.png", 7, 0},
    };
    // Names of the files saved so far. They are sorted after each addition because the comparison
    // with the folder's list depends on order.
    std::vector<std::wstring> written;
    for (const Case& c : cases) {
        const std::wstring path = scratch / c.name;
        ImagePtr image = TwoColourImage();
        ASSERT_TRUE(image);
        // Watches the image without keeping it alive. The test's own reference moves into the job,
        // so the image can outlive the job only if the encoder side holds on to it.
        std::weak_ptr<CBMDC> watched = image;
        Hand(NewJob(path, c.format, std::move(image)));

        const std::vector<Posted> reports = Reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, WM_SHOT_SAVED);
        // The message itself carries nothing. What a shot has for the clipboard travels through
        // the frame's SavedShotQueue.
        EXPECT_EQ(reports[0].wParam, 0u);
        EXPECT_EQ(reports[0].lParam, 0);
        EXPECT_TRUE(watched.expired()) << "the job let its image go";
        EXPECT_EQ(FreeEncoderUnits(), ENCODER_THREADS);

        // Read before anything opens the file, which may move its last-access time. Wine keeps
        // no creation time and reads it back as the last-write time.
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN, 0u) << "written hidden, shown";
        written.push_back(c.name);
        std::sort(written.begin(), written.end());
        EXPECT_EQ(NamesIn(scratch.Path()), written) << "nothing but the shots";
        const uint64_t captured = Ticks(KnownPastTime());
        EXPECT_EQ(Ticks(data.ftLastWriteTime), captured);
        EXPECT_EQ(Ticks(data.ftLastAccessTime), captured);
        EXPECT_EQ(Ticks(data.ftCreationTime), captured);

        // The header is read from the raw bytes and not through GDI+, so what it says doesn't
        // depend on how a decoder chooses to present the picture.
        const std::vector<unsigned char> bytes = ReadBytes(path);
        const std::optional<HeaderFacts> header =
            c.kind == Kind::PNG ? PngHeader(bytes) : JpegHeader(bytes);
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->width, static_cast<uint32_t>(IMAGE_WIDTH));
        EXPECT_EQ(header->height, static_cast<uint32_t>(IMAGE_HEIGHT));
        EXPECT_EQ(header->bitsPerSample, 8u);
        EXPECT_EQ(header->channels, 3u) << "three 8-bit channels, no alpha";

        const std::optional<Decoded> decoded = Decode(path);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->format, PixelFormat24bppRGB);
        EXPECT_TRUE(Near(LEFT_COLOUR, decoded->left, c.tolerance)) << std::hex << decoded->left;
        EXPECT_TRUE(Near(RIGHT_COLOUR, decoded->right, c.tolerance)) << std::hex << decoded->right;
    }
}

// PNG loses nothing, so the decoded bytes have to equal the image's own. Noise makes neighbouring
// pixels and rows differ, so a shift by one shows. The odd widths matter too: 61 pixels take 183
// bytes, which isn't a multiple of 4, so mistakes with row padding show as well.
TEST_F(EncodeJobTest, APngShotHoldsExactlyThePixelsOfItsImage) {
    struct Case {
        const char* name;
        ImagePtr image;
    };
    const Case cases[] = {
        {"noise, 61 x 37", NoiseImage(61, 37)},
        {"the screen", CaptureDesktop()},
        // In the buffer that the screen's pixels were in, which is kept for the next image.
        {"noise, 59 x 41, after the screen", NoiseImage(59, 41)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.image && c.image->MemoryDC != nullptr) << c.name;
        const UINT width = static_cast<UINT>(c.image->Width);
        const UINT height = static_cast<UINT>(c.image->Height);
        const BgrPixels expected = PixelsOf(*c.image);
        // Three bytes a pixel with no padding between the rows: 61 x 37 gives 6771 bytes. This
        // guards the comparison below against an expected picture that is itself incomplete.
        ASSERT_EQ(expected.size(), size_t{3} * width * height) << c.name;
        const std::wstring path = scratch / L"exact.png";
        // The image is shared with the job and not moved, since the table of cases keeps its own
        // reference.
        Hand(NewJob(path, FORMAT_PNG, c.image));

        const std::vector<Posted> reports = Reports();
        ASSERT_EQ(reports.size(), 1u) << c.name;
        EXPECT_EQ(reports[0].message, WM_SHOT_SAVED) << c.name;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ(Ticks(data.ftLastWriteTime), Ticks(KnownPastTime())) << c.name;
        EXPECT_EQ(Ticks(data.ftLastAccessTime), Ticks(KnownPastTime())) << c.name;

        const std::optional<BgrPixels> decoded = DecodePixels(path, width, height);
        ASSERT_TRUE(decoded.has_value()) << c.name;
        EXPECT_TRUE(*decoded == expected) << c.name;
        // Each case uses the same name, and a save doesn't replace a file that is there, so the
        // next case would fail if this one stayed.
        ASSERT_TRUE(::DeleteFileW(path.c_str()));
    }
}

// The brightness of each pixel of blue, green, red bytes, by JFIF's formula.
std::vector<unsigned char> Luma(const BgrPixels& bgr) {
    std::vector<unsigned char> luma;
    // The condition leaves out an incomplete pixel at the end, and an empty input gives an empty
    // result.
    for (size_t i = 0; i + 2 < bgr.size(); i += 3) {
        // The weights follow the byte order blue, green, red and add up to 1, so white stays 255,
        // while pure blue of 255 gives 29.07 and is stored as 29.
        const double y = 0.114 * bgr[i] + 0.587 * bgr[i + 1] + 0.299 * bgr[i + 2];
        // std::clamp needs its three arguments to be of one type. std::lround returns long, hence
        // the bounds with an L.
        luma.push_back(static_cast<unsigned char>(std::clamp(std::lround(y), 0L, 255L)));
    }
    return luma;
}

// Light falling smoothly across the picture, as on a photograph's sky.
ImagePtr GradientImage(int width, int height) {
    auto image = std::make_shared<CBMDC>();
    if (!image->Create(width, height)) {
        return nullptr;
    }
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each channel stays within a byte, so packing them can't spill into the next one: red
            // runs from 40 to at most 189, green from 70 to at most 189, and blue from 220 down to
            // no less than 121, because x + y is always smaller than width + height.
            const auto r = static_cast<uint32_t>(40 + x * 150 / width);
            const auto g = static_cast<uint32_t>(70 + y * 120 / height);
            const auto b = static_cast<uint32_t>(220 - (x + y) * 100 / (width + height));
            // As a little-endian word this lies in memory as blue, green, red and an unused byte,
            // the layout of a 32-bit DIB.
            pixels.push_back((r << 16) | (g << 8) | b);
        }
    }
    const BITMAPINFO format = TopDown32(width, height);
    ::SetDIBits(image->MemoryDC, image->Bitmap, 0, height, pixels.data(), &format, DIB_RGB_COLORS);
    return image;
}

// JPEG changes the pixels, so closeness is measured over the whole picture and held against a
// bound for its kind. The times, the report and the absence of leftover files are checked as
// strictly as for PNG.
TEST_F(EncodeJobTest, AJpegShotDecodesCloseToItsImageAndCarriesTheCaptureTime) {
    // Bgr compares every byte; Luma compares brightness alone, for noise whose colour the format
    // doesn't keep pixel by pixel.
    enum class Compared { Bgr, Luma };
    struct Case {
        const char* name;
        ImagePtr image;
        Compared compared;
        double bound;
        bool gdiplusEncoderFound;
    };
    const Case cases[] = {
        {"gradient, 61 x 37", GradientImage(61, 37), Compared::Bgr, JPEG_SMOOTH_BOUND_DB, true},
        {"noise, 61 x 37", NoiseImage(61, 37), Compared::Luma, JPEG_NOISE_BOUND_DB, true},
        // Tall enough for bands side by side.
        {"gradient, 320 x 300", GradientImage(320, 300), Compared::Bgr, JPEG_SMOOTH_BOUND_DB, true},
        // GDI+ no longer writes any shot: without its JPEG encoder the frame writes JPEG all
        // the same.
        {"gradient, GDI+ without a JPEG encoder", GradientImage(61, 37), Compared::Bgr,
         JPEG_SMOOTH_BOUND_DB, false},
    };
    // Kept so that the case that clears the frame's encoder can be undone, both for a later case
    // and at the end of the test.
    const CLSID found = frame->JpegEncoderClsid;
    for (const Case& c : cases) {
        ASSERT_TRUE(c.image && c.image->MemoryDC != nullptr) << c.name;
        frame->JpegEncoderClsid = c.gdiplusEncoderFound ? found : CLSID{};
        const UINT width = static_cast<UINT>(c.image->Width);
        const UINT height = static_cast<UINT>(c.image->Height);
        const BgrPixels expected = PixelsOf(*c.image);
        ASSERT_EQ(expected.size(), size_t{3} * width * height) << c.name;
        const std::wstring path = scratch / L"close.jpg";
        Hand(NewJob(path, FORMAT_JPEG, c.image));

        const std::vector<Posted> reports = Reports();
        ASSERT_EQ(reports.size(), 1u) << c.name;
        EXPECT_EQ(reports[0].message, WM_SHOT_SAVED) << c.name;
        EXPECT_EQ(NamesIn(scratch.Path()), std::vector<std::wstring>{L"close.jpg"}) << c.name;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ(Ticks(data.ftLastWriteTime), Ticks(KnownPastTime())) << c.name;
        EXPECT_EQ(Ticks(data.ftLastAccessTime), Ticks(KnownPastTime())) << c.name;
        EXPECT_EQ(Ticks(data.ftCreationTime), Ticks(KnownPastTime())) << c.name;

        const std::optional<BgrPixels> decoded = DecodePixels(path, width, height);
        ASSERT_TRUE(decoded.has_value()) << c.name;
        // The measure compares the two pictures byte by byte, so their sizes have to agree first.
        ASSERT_EQ(decoded->size(), expected.size()) << c.name;
        // Higher means closer. By the usual formula for 8-bit samples, 36 dB is a mean squared
        // error of about 16, or some 4 levels off on average, and 24 dB one of about 259, or some
        // 16 levels.
        const double psnr = c.compared == Compared::Bgr ? Psnr(expected, *decoded)
                                                        : Psnr(Luma(expected), Luma(*decoded));
        EXPECT_GE(psnr, c.bound) << c.name;
        ASSERT_TRUE(::DeleteFileW(path.c_str()));
    }
    frame->JpegEncoderClsid = found;
}

// Refuses every thread the program asks for, as a system out of threads or memory does.
class NoThreads {
  public:
    NoThreads() = default;
    NoThreads(const NoThreads&) = delete;
    NoThreads& operator=(const NoThreads&) = delete;

  private:
    static HANDLE WINAPI Refuse(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID,
                                DWORD, LPDWORD) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        // CreateThread reports failure by a null handle, with the reason in the thread's last
        // error, so the caller sees what a real refusal would look like.
        return nullptr;
    }
    // Calls to CreateThread go through this import pointer, so redirecting it is enough to refuse
    // them. The refusal lasts as long as this object, so keep it in as narrow a scope as the test
    // allows.
    ImportHook<decltype(__imp_CreateThread)> hook_{__imp_CreateThread, &Refuse};
};

// With no thread to run on, the job still has to end properly: one failure notice, its unit back
// in the semaphore, no longer counted as running, and no file. If it stayed counted, Reports would
// wait in vain.
TEST_F(EncodeJobTest, AJobWhoseThreadCannotStartTellsOfItAndGivesItsSlotBack) {
    const std::wstring path = scratch / L"unstarted.png";
    {
        // The block keeps the refusal to the one call that tries to start the thread. Waiting for
        // the reports happens after thread creation works again.
        NoThreads refused;
        Hand(NewJob(path, FORMAT_PNG, TwoColourImage()));
    }
    const std::vector<Posted> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, static_cast<UINT>(WM_APP_NOTICE));
    EXPECT_EQ(reports[0].wParam, static_cast<WPARAM>(NOTICE_SAVE_FAILED));
    EXPECT_EQ(FreeEncoderUnits(), ENCODER_THREADS);
    EXPECT_TRUE(NamesIn(scratch.Path()).empty());
}

// Failures at different stages have to look the same from outside: one notice, no shot, no
// temporary file and no lost unit. The stages are a folder that isn't there, an image without
// pixels, and a picture that the encoder itself turns down.
TEST_F(EncodeJobTest, AFailedSaveReportsAndLeavesNoFile) {
    // The table names the picture and the loop makes it, so each job gets an image of its own that
    // can be moved into it.
    enum class Picture { TwoColours, Empty, TooWideForJpeg };
    struct Case {
        const char* name;
        std::wstring path;
        int32_t format;
        Picture picture;
    };
    const Case cases[] = {
        {"missing folder", scratch / L"gone\\shot.png", FORMAT_PNG, Picture::TwoColours},
        {"missing folder, jpeg", scratch / L"gone\\shot.jpg", FORMAT_JPEG, Picture::TwoColours},
        {"empty image", scratch / L"empty.png", FORMAT_PNG, Picture::Empty},
        {"empty image, jpeg", scratch / L"empty.jpg", FORMAT_JPEG, Picture::Empty},
        // The JPEG library refuses it once the temporary file is there, by its own error path.
        {"too wide for jpeg", scratch / L"wide.jpg", FORMAT_JPEG, Picture::TooWideForJpeg},
    };
    for (const Case& c : cases) {
        ImagePtr image;
        switch (c.picture) {
            case Picture::TwoColours:
                image = TwoColourImage();
                break;
            case Picture::Empty:
                // Create is never called, so the image object exists but has no bitmap. This is
                // also the form in which a failed capture reaches the encoder.
                image = std::make_shared<CBMDC>();
                break;
            case Picture::TooWideForJpeg:
                image = std::make_shared<CBMDC>();
                // 65501 pixels across is still within the format's own limit, but one more than
                // the library accepts. Two rows keep the bitmap small, about half a megabyte at 4
                // bytes a pixel.
                ASSERT_TRUE(image->Create(JPEG_MOST_PIXELS_ACROSS + 1, 2));
                break;
        }
        ASSERT_TRUE(image) << c.name;
        Hand(NewJob(c.path, c.format, std::move(image)));

        const std::vector<Posted> reports = Reports();
        ASSERT_EQ(reports.size(), 1u) << c.name;
        EXPECT_EQ(reports[0].message, WM_APP_NOTICE) << c.name;
        EXPECT_EQ(reports[0].wParam, static_cast<WPARAM>(NOTICE_SAVE_FAILED)) << c.name;
        EXPECT_EQ(reports[0].lParam, 0) << c.name;
        EXPECT_FALSE(PathExists(c.path)) << c.name;
        // Looks at the whole folder, so a temporary file under another name would show, and so
        // would a missing folder that was created along the way.
        EXPECT_TRUE(NamesIn(scratch.Path()).empty()) << c.name;
        EXPECT_EQ(FreeEncoderUnits(), ENCODER_THREADS) << c.name;
    }
}

TEST_F(EncodeJobTest, AShotNeverReplacesWhatIsAlreadyThereUnderItsName) {
    // Put there by another program between the numbering and the end of the writing.
    static const char OTHERS[] = "someone else's bytes";
    struct Case {
        const char* name;
        const wchar_t* file;
        int32_t format;
        bool folder;
    };
    const Case cases[] = {
        {"a file, png", L"taken.png", FORMAT_PNG, false},
        {"a file, jpeg", L"taken.jpg", FORMAT_JPEG, false},
        {"a folder", L"folder.png", FORMAT_PNG, true},
    };
    for (const Case& c : cases) {
        const std::wstring path = scratch / c.file;
        if (c.folder) {
            ASSERT_TRUE(::CreateDirectoryW(path.c_str(), nullptr));
        } else {
            // The stream is a temporary, so the file is written and closed by the end of this
            // statement, before the job starts.
            std::ofstream(path.c_str(), std::ios::binary) << OTHERS;
        }
        Hand(NewJob(path, c.format, TwoColourImage()));

        const std::vector<Posted> reports = Reports();
        ASSERT_EQ(reports.size(), 1u) << c.name;
        EXPECT_EQ(reports[0].message, WM_APP_NOTICE) << c.name;
        EXPECT_EQ(reports[0].wParam, static_cast<WPARAM>(NOTICE_SAVE_FAILED)) << c.name;
        if (c.folder) {
            EXPECT_TRUE(IsFolder(path)) << c.name;
        } else {
            const std::vector<unsigned char> bytes = ReadBytes(path);
            // Equal content shows that the file was neither replaced nor cut short. The comparison
            // stops at the terminating zero of OTHERS, which the stream didn't write either.
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), OTHERS) << c.name;
        }
        EXPECT_EQ(NamesIn(scratch.Path()), std::vector<std::wstring>{c.file})
            << c.name << ": its temporary file is gone";
        EXPECT_EQ(FreeEncoderUnits(), ENCODER_THREADS) << c.name;
        // Between them the two calls clear the name whether it was a folder or a file, so the next
        // case's list of names holds nothing from this one.
        RemoveTree(path);
        ::DeleteFileW(path.c_str());
    }
}

// Here the shots come from the worker itself: the test changes the settings, sets the request
// event and looks for a file with the next number. The prefix is read after PrepareSaveFolder and
// before the worker starts.
TEST_F(EncodeJobTest, TheWorkerSavesOneShotPerRequestInTheChosenFormat) {
    ASSERT_TRUE(frame->PrepareSaveFolder());
    const std::wstring prefix = frame->FilePrefix;
    StartWorker();

    struct Case {
        int32_t format;
        // The size check is the same for each range: a request raised by the event gives the whole
        // virtual screen, even when the setting is to ask each time.
        int32_t range;
        Kind kind;
        const wchar_t* extension;
    };
    const Case cases[] = {
        {FORMAT_JPEG, RANGE_DESKTOP, Kind::JPEG, L".jpg"},
        {FORMAT_PNG, RANGE_ASK_EACH_TIME, Kind::PNG, L".png"},
        {7, RANGE_DESKTOP, Kind::PNG, L".png"},
    };
    int number = 0;
    for (const Case& c : cases) {
        {
            // The settings are in place and the lock released before the request is raised, so the
            // worker finds the values of this case.
            CMireloApp& app = App();
            fw::ScopeLock lock(app.SettingsLock);
            app.SSFormat = c.format;
            app.ScreenShotRange = c.range;
        }
        ::SetEvent(frame->CaptureRequestEvent.Get());
        std::vector<Posted> reports;
        ASSERT_TRUE(WaitFor([&] {
            // TakePosted removes what it returns, so the messages have to be gathered across the
            // repeated calls.
            for (const Posted& posted : TakePosted(frame->Handle())) {
                reports.push_back(posted);
            }
            return !reports.empty();
        })) << "format "
            << c.format;
        // The report is posted before the job ends. Waiting for the end as well means that the
        // next case starts with no encoder running.
        ASSERT_TRUE(WaitFor([this] { return frame->RunningEncoders.load() == 0; }));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, WM_SHOT_SAVED) << "format " << c.format;

        // Names carry eight digits. Seven zeros and one digit serve for the numbers 0 to 2 used
        // here, so the last shot ends in 00000002.png; a tenth case would need real padding.
        const std::wstring path =
            scratch / (prefix + L"0000000" + std::to_wstring(number) + c.extension);
        const std::vector<unsigned char> bytes = ReadBytes(path);
        const std::optional<HeaderFacts> header =
            c.kind == Kind::PNG ? PngHeader(bytes) : JpegHeader(bytes);
        ASSERT_TRUE(header.has_value()) << "format " << c.format;
        EXPECT_EQ(header->width, static_cast<uint32_t>(::GetSystemMetrics(SM_CXVIRTUALSCREEN)));
        EXPECT_EQ(header->height, static_cast<uint32_t>(::GetSystemMetrics(SM_CYVIRTUALSCREEN)));
        EXPECT_EQ(header->channels, 3u);
        ++number;
    }
    // The counter holds the last number given out, not the next: after three shots it is 2.
    EXPECT_EQ(frame->ShotSequence.load(), number - 1);
    EXPECT_EQ(NamesIn(scratch.Path()).size(), static_cast<size_t>(number) + 1) << "and the lock";

    ::SetEvent(frame->QuitEvent.Get());
    EXPECT_TRUE(WaitFor([this] { return frame->CaptureThreadEnded.load() != 0; }));
}

// A job with a ticket leaves its pixels in SavedShotQueue, and for PNG the file's bytes too, so
// that the clipboard needn't encode the picture again. A job without one is only counted there,
// and a failed save posts the notice alone.
TEST_F(EncodeJobTest, ShotsForTheClipboardReportTheirPixelsAndTheFilesBytes) {
    struct Case {
        const char* name;
        const wchar_t* file;
        int32_t format;
        bool ticket;
        bool saved;
        bool png;
    };
    const Case cases[] = {
        {"png", L"a.png", FORMAT_PNG, true, true, true},
        {"jpeg", L"b.jpg", FORMAT_JPEG, true, true, false},
        {"png, not for the clipboard", L"c.png", FORMAT_PNG, false, true, false},
        {"failed save", L"gone\\d.png", FORMAT_PNG, true, false, false},
    };
    for (const Case& c : cases) {
        const std::wstring path = scratch / c.file;
        const ImagePtr image = NoiseImage(29, 13);
        const BgrPixels expected = PixelsOf(*image);
        EncodeJob* job = NewJob(path, c.format, image);
        if (c.ticket) {
            // The null is for a shot that belongs to no series, which the tag shows below as
            // NO_SERIES.
            job->Ticket = SavedShotTicketFor(*frame, nullptr, 1, 0);
        }
        // Copied before the job is handed over. From then on an encoder thread owns the job and
        // may already have deleted it.
        const ShotTag tag = job->Ticket ? job->Ticket->Tag : ShotTag{};
        Hand(job);

        const std::vector<Posted> reports = Reports();
        ASSERT_EQ(reports.size(), 1u) << c.name;
        if (!c.saved) {
            EXPECT_EQ(reports[0].message, WM_APP_NOTICE) << c.name;
            EXPECT_EQ(reports[0].lParam, 0) << c.name;
            continue;
        }
        EXPECT_EQ(reports[0].message, WM_SHOT_SAVED) << c.name;
        SavedShots::Taken taken = frame->SavedShotQueue.Take();
        // Files counts each saved shot, with or without a ticket, while Shots holds only those
        // meant for the clipboard. That is why the case without a ticket has a count of 1 and no
        // shot.
        EXPECT_EQ(taken.Files, 1u) << c.name;
        ASSERT_LE(taken.Shots.size(), 1u) << c.name;
        const std::unique_ptr<SavedShot> shot =
            taken.Shots.empty() ? nullptr : std::move(taken.Shots.front());
        if (!c.ticket) {
            EXPECT_EQ(shot, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(shot, nullptr) << c.name;
        EXPECT_EQ(shot->Tag.Order, tag.Order) << c.name;
        EXPECT_EQ(shot->Tag.Series, NO_SERIES) << c.name;
        const PixelRows rows = shot->Pixels.Rows();
        ASSERT_EQ(rows.Width, 29) << c.name;
        ASSERT_EQ(rows.Height, 13) << c.name;
        BgrPixels reported;
        for (int y = 0; y < rows.Height; ++y) {
            for (int x = 0; x < rows.Width; ++x) {
                // Each pixel has four bytes, of which the first three are blue, green and red; the
                // fourth is dropped to match PixelsOf. Rows are stepped by the stride and not by
                // the width: with a stride of 116, pixel 2 of row 1 lies at 116 + 8 = 124.
                const uint8_t* pixel = rows.Top + y * rows.Stride + x * 4;
                reported.insert(reported.end(), pixel, pixel + 3);
            }
        }
        EXPECT_TRUE(reported == expected) << c.name;
        if (c.png) {
            EXPECT_TRUE(shot->PngBytes == ReadBytes(path)) << c.name;
        } else {
            EXPECT_TRUE(shot->PngBytes.empty()) << c.name;
        }
    }
}

// For a single shot the setting decides whether it goes to the clipboard. For a shot of a series
// the series decides, whatever the setting has become since, so two cases set them against each
// other.
TEST_F(EncodeJobTest, TheWorkerTagsEachShotForTheClipboardAsItsRequestAsks) {
    ASSERT_TRUE(frame->PrepareSaveFolder());
    StartWorker();
    struct Case {
        const char* name;
        int32_t setting;
        int series;  // 0: a single shot; else the series is for the clipboard when it is 1
        bool expectShot;
        uint32_t expectSeries;
    };
    const Case cases[] = {
        {"single shot, setting off", 0, 0, false, NO_SERIES},
        {"single shot, setting on", 1, 0, true, NO_SERIES},
        {"series for the clipboard, setting off since", 0, 1, true, 5},
        {"series not for the clipboard, setting on since", 1, 2, false, NO_SERIES},
    };
    // Carried from case to case, as the order has to grow over the whole session and not within
    // one series. Cases without a shot leave it as it is.
    uint64_t lastOrder = 0;
    for (const Case& c : cases) {
        {
            CMireloApp& app = App();
            fw::ScopeLock lock(app.SettingsLock);
            app.CopyToClipboard = c.setting;
        }
        if (c.series != 0) {
            frame->Requests.BeginSeries(
                std::make_shared<ShotSeries>(frame->Handle(), 5, c.series == 1, false),
                RANGE_DESKTOP);
            // The request is made while the series is open, so its shot belongs to the series even
            // though the series is ended right afterwards.
            frame->Requests.RequestForSeries();
        } else {
            frame->Requests.Request(RANGE_DESKTOP);
        }
        frame->Requests.EndSeries();
        std::vector<Posted> reports;
        // The end of a series is reported when its last job has ended.
        const size_t expected = c.series == 1 ? 2 : 1;
        ASSERT_TRUE(WaitFor([&] {
            for (const Posted& posted : TakePosted(frame->Handle())) {
                reports.push_back(posted);
            }
            return reports.size() >= expected && frame->RunningEncoders.load() == 0;
        })) << c.name;
        // A message may arrive between the last look at the queue and the moment the running count
        // reached zero. This picks up such a latecomer, so that one message too many is noticed.
        for (const Posted& posted : TakePosted(frame->Handle())) {
            reports.push_back(posted);
        }
        ASSERT_EQ(reports.size(), expected) << c.name;
        EXPECT_EQ(reports[0].message, WM_SHOT_SAVED) << c.name;
        SavedShots::Taken taken = frame->SavedShotQueue.Take();
        EXPECT_EQ(taken.Files, 1u) << c.name;
        ASSERT_LE(taken.Shots.size(), 1u) << c.name;
        const std::unique_ptr<SavedShot> shot =
            taken.Shots.empty() ? nullptr : std::move(taken.Shots.front());
        EXPECT_EQ(shot != nullptr, c.expectShot) << c.name;
        if (shot) {
            EXPECT_EQ(shot->Tag.Series, c.expectSeries) << c.name;
            EXPECT_GT(shot->Tag.Order, lastOrder) << c.name << ": orders only grow";
            lastOrder = shot->Tag.Order;
            EXPECT_EQ(shot->Pixels.Rows().Width, ::GetSystemMetrics(SM_CXVIRTUALSCREEN)) << c.name;
            if (c.series == 0) {
                EXPECT_FALSE(shot->PngBytes.empty()) << c.name;
                EXPECT_FALSE(shot->PngInFile) << c.name;
            } else {
                // Only the series' newest goes on the clipboard, when the series has ended: its
                // bytes are read from its file then, and none of them is kept meanwhile.
                EXPECT_TRUE(shot->PngBytes.empty()) << c.name;
                EXPECT_TRUE(shot->PngInFile) << c.name;
                EXPECT_FALSE(ReadBytes(shot->Path).empty()) << c.name << ": the file it names";
            }
        }
        // The order of the two matters: the shot is reported first and the end of its series after
        // it, with the series' number in wParam.
        if (expected == 2) {
            EXPECT_EQ(reports[1].message, static_cast<UINT>(WM_SERIES_ENDED)) << c.name;
            EXPECT_EQ(reports[1].wParam, 5u) << c.name;
        }
    }
    ::SetEvent(frame->QuitEvent.Get());
    EXPECT_TRUE(WaitFor([this] { return frame->CaptureThreadEnded.load() != 0; }));
}

// Where the pixels of a shot for the clipboard lie: the target it was captured into.
const uint8_t* TargetOf(const SavedShot& shot) {
    return shot.Pixels.Rows().Top;
}

// A saved shot shares the memory it was captured into, so the worker must not draw there while
// someone holds the shot. The test uses up the targets, sees the worker wait, frees one, and at
// last quits during another wait.
TEST_F(EncodeJobTest, TheWorkerNeverCapturesIntoATargetThatAShotStillHolds) {
    ASSERT_TRUE(frame->PrepareSaveFolder());
    {
        CMireloApp& app = App();
        fw::ScopeLock lock(app.SettingsLock);
        app.CopyToClipboard = 1;
    }
    StartWorker();
    // One request at a time, each reported shot kept as the clipboard keeps a series' newest.
    auto shoot = [this]() -> std::unique_ptr<SavedShot> {
        ::SetEvent(frame->CaptureRequestEvent.Get());
        std::unique_ptr<SavedShot> shot;
        EXPECT_TRUE(WaitFor([&] {
            for (const Posted& posted : TakePosted(frame->Handle())) {
                EXPECT_EQ(posted.message, WM_SHOT_SAVED);
                for (std::unique_ptr<SavedShot>& saved : frame->SavedShotQueue.Take().Shots) {
                    shot = std::move(saved);
                }
            }
            return shot != nullptr;
        }));
        return shot;
    };
    // One target per encoder and one for the capture in hand: all three held, all different.
    const size_t limit = ENCODER_THREADS + 1;
    std::vector<std::unique_ptr<SavedShot>> held;
    for (size_t i = 0; i < limit; ++i) {
        held.push_back(shoot());
        ASSERT_NE(held.back(), nullptr) << "shot " << i;
        for (size_t j = 0; j < i; ++j) {
            EXPECT_NE(TargetOf(*held[j]), TargetOf(*held[i])) << "shots " << j << " and " << i;
        }
    }
    const std::vector<unsigned char> firstFile =
        ReadBytes(scratch / (frame->FilePrefix + L"00000000.png"));
    // The first shot still has its own file's bytes after two more captures.
    EXPECT_TRUE(held[0]->PngBytes == firstFile);

    // The next request waits for a target, and saves nothing meanwhile.
    ::SetEvent(frame->CaptureRequestEvent.Get());
    // Shows that the worker has really reached the wait. Without this, the silence checked next
    // might only mean that it hadn't begun yet.
    ASSERT_TRUE(WaitFor([this] { return frame->CaptureTargets.Waiting(); }));
    EXPECT_TRUE(TakePosted(frame->Handle()).empty());
    // Still 2, so a shot gets its number only once it has a target, and one that never gets a
    // target leaves no gap in the numbering.
    EXPECT_EQ(frame->ShotSequence.load(), static_cast<int32_t>(limit) - 1);

    // Once the second shot is let go, its target takes the waiting capture.
    const uint8_t* freed = TargetOf(*held[1]);
    held[1].reset();
    std::unique_ptr<SavedShot> next;
    ASSERT_TRUE(WaitFor([&] {
        for (const Posted& posted : TakePosted(frame->Handle())) {
            EXPECT_EQ(posted.message, WM_SHOT_SAVED);
            for (std::unique_ptr<SavedShot>& saved : frame->SavedShotQueue.Take().Shots) {
                next = std::move(saved);
            }
        }
        return next != nullptr;
    }));
    EXPECT_EQ(TargetOf(*next), freed);
    EXPECT_EQ(frame->ShotSequence.load(), static_cast<int32_t>(limit));

    // Quitting while the worker waits for a target drops that shot.
    held[1] = std::move(next);
    ::SetEvent(frame->CaptureRequestEvent.Get());
    // The three targets are held again, so the worker has to wait. Quit is set only once it does,
    // so that the wait itself is what gets interrupted.
    ASSERT_TRUE(WaitFor([this] { return frame->CaptureTargets.Waiting(); }));
    ::SetEvent(frame->QuitEvent.Get());
    ASSERT_TRUE(WaitFor([this] { return frame->CaptureThreadEnded.load() != 0; }));
    EXPECT_TRUE(WaitFor([this] { return frame->RunningEncoders.load() == 0; }));
    EXPECT_TRUE(TakePosted(frame->Handle()).empty());
    EXPECT_EQ(frame->ShotSequence.load(), static_cast<int32_t>(limit));
}

// Uses a pool of its own on the test's thread, with a maker that can be told to fail. A failed
// target has to travel the normal way through a job to the notice, and must neither disturb the
// shot in flight nor count as a target in use.
TEST_F(EncodeJobTest, ATargetThatCannotBeMadeFailsItsCaptureWithTheNoticeAndNothingElse) {
    bool fail = false;
    // Room for two, so the second capture asks the maker for a new target and doesn't wait for the
    // one in flight.
    CaptureTargetPool pool(2, [&fail](TargetSize size) -> std::unique_ptr<CBMDC> {
        return fail ? nullptr : CaptureTargetPool::MakeTarget(size);
    });
    const ImageSource kept = [&](int width, int height) {
        return pool.Take(width, height, frame->QuitEvent.Get());
    };
    // A shot in flight holds the one target there is.
    ImagePtr inFlight = CaptureDesktop(nullptr, kept);
    ASSERT_TRUE(inFlight && inFlight->Bitmap != nullptr);
    // Noted now, since the image is moved into a job before the comparison at the end.
    const HBITMAP target = inFlight->Bitmap;
    const std::vector<unsigned char> before = PixelsOf(*inFlight);

    fail = true;
    ImagePtr failed = CaptureDesktop(nullptr, kept);
    ASSERT_NE(failed, nullptr) << "a failed target is a failed capture, not a missing one";
    // An image without a bitmap stands for the failure, so the job reports it as it does an empty
    // image.
    EXPECT_EQ(failed->Bitmap, nullptr);
    Hand(NewJob(scratch / L"failed.png", FORMAT_PNG, std::move(failed)));
    std::vector<Posted> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, WM_APP_NOTICE);
    EXPECT_EQ(reports[0].wParam, static_cast<WPARAM>(NOTICE_SAVE_FAILED));
    EXPECT_TRUE(NamesIn(scratch.Path()).empty());
    EXPECT_EQ(pool.InUse(), 1u);
    EXPECT_TRUE(PixelsOf(*inFlight) == before) << "the shot in flight keeps its pixels";

    // The shot in flight is saved all the same, and its target serves the next capture.
    Hand(NewJob(scratch / L"kept.png", FORMAT_PNG, std::move(inFlight)));
    reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, WM_SHOT_SAVED);
    // The job released its image when it ended, and the target went back to the pool and was not
    // destroyed.
    EXPECT_EQ(pool.Kept(), 1u);
    // The maker still fails at this point, so this capture can succeed only by using the kept
    // target again.
    ImagePtr again = CaptureDesktop(nullptr, kept);
    ASSERT_TRUE(again && again->Bitmap != nullptr);
    EXPECT_EQ(again->Bitmap, target);
}

// Covers the one wait that nothing can end but quitting. The worker has to give the shot up and
// finish, without a message and without a file, although the shot already had its number.
TEST_F(EncodeJobTest, QuitWhileNoEncoderSlotCanComeFreeDropsTheShot) {
    ASSERT_TRUE(frame->PrepareSaveFolder());
    // Every unit taken and no encoder running to give one back, as with no encoder at all: the
    // shot that waits for a unit at the end can never have one. (One that waits for a running
    // encoder is written: frame_lifecycle_test_win.cpp.)
    for (int i = 0; i < ENCODER_THREADS; ++i) {
        ASSERT_EQ(::WaitForSingleObject(frame->EncoderSemaphore.Get(), 0), WAIT_OBJECT_0);
    }
    StartWorker();
    ::SetEvent(frame->CaptureRequestEvent.Get());
    // The number is taken when the job is made, before the wait for a unit.
    ASSERT_TRUE(WaitFor([this] { return frame->ShotSequence.load() == 0; }));

    ::SetEvent(frame->QuitEvent.Get());
    ASSERT_TRUE(WaitFor([this] { return frame->CaptureThreadEnded.load() != 0; }));
    EXPECT_EQ(frame->RunningEncoders.load(), 0);
    EXPECT_TRUE(TakePosted(frame->Handle()).empty());
    // What is left is the lock file that PrepareSaveFolder made; neither the shot nor a temporary
    // file of it is there.
    EXPECT_EQ(NamesIn(scratch.Path()), std::vector<std::wstring>{frame->FilePrefix + L".tmp"});
    ::ReleaseSemaphore(frame->EncoderSemaphore.Get(), ENCODER_THREADS, nullptr);
}

}  // namespace
