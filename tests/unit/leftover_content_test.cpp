// The clean-up of a save folder removes a temporary file only when its content shows that the
// program's writer can have left it; these tests hold the judgement and the writers to each
// other.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "encode/band_runner.h"
#include "encode/byte_sink.h"
#include "encode/jpeg_writer.h"
#include "encode/png_writer.h"
#include "shots/leftover_content.h"
#include "shots/shot_format.h"
#include "tests/unit/test_images.h"

namespace {

// The file as far as it got: the writes in the order they came, as a kill would leave it after
// any of them.
class RecordingSink : public ByteSink {
  public:
    bool Write(const uint8_t* data, size_t size) override {
        Writes.emplace_back(data, data + size);
        return true;
    }
    std::vector<std::vector<uint8_t>> Writes;
};

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) {
        bytes.push_back(static_cast<uint8_t>(v));
    }
    return bytes;
}

}  // namespace

TEST(LeftoverContent, AnEmptyFileTheFormatsSignatureOrZerosAloneAreTheProgramsOwn) {
    const std::vector<uint8_t> png = Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    const std::vector<uint8_t> jpeg = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F'});
    std::vector<uint8_t> pngThenZeros = png;
    pngThenZeros.resize(4096);
    const std::vector<uint8_t> zeros(100000, 0);
    std::vector<uint8_t> zerosThenData = zeros;
    zerosThenData.back() = 1;
    std::vector<uint8_t> zerosThenPng(64, 0);
    zerosThenPng.insert(zerosThenPng.end(), png.begin(), png.end());
    struct Case {
        const char* what;
        int32_t format;
        std::vector<uint8_t> bytes;  // the whole file
        bool own;
    };
    const Case cases[] = {
        {"empty PNG", FORMAT_PNG, {}, true},
        {"empty JPEG", FORMAT_JPEG, {}, true},
        {"PNG signature", FORMAT_PNG, png, true},
        {"JPEG start", FORMAT_JPEG, jpeg, true},
        {"PNG cut in its signature", FORMAT_PNG, Bytes({0x89, 'P', 'N'}), true},
        {"JPEG cut in its marker", FORMAT_JPEG, Bytes({0xFF}), true},
        // A power loss that kept the file's length and lost its writes, wholly or in part.
        {"PNG, its writes after the first lost", FORMAT_PNG, pngThenZeros, true},
        {"PNG, every write lost", FORMAT_PNG, zeros, true},
        {"JPEG, every write lost", FORMAT_JPEG, zeros, true},
        {"one zero byte", FORMAT_PNG, Bytes({0}), true},
        {"zeros, then a byte that is not", FORMAT_PNG, zerosThenData, false},
        {"zeros, then a signature", FORMAT_PNG, zerosThenPng, false},
        {"text under a PNG name", FORMAT_PNG, Bytes({'h', 'e', 'l', 'l', 'o', '\n'}), false},
        {"text under a JPEG name", FORMAT_JPEG, Bytes({'h', 'e', 'l', 'l', 'o', '\n'}), false},
        {"PNG under a JPEG name", FORMAT_JPEG, png, false},
        {"JPEG under a PNG name", FORMAT_PNG, jpeg, false},
        {"PNG with a wrong last byte", FORMAT_PNG,
         Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\r'}), false},
        {"no format", -1, {}, false},
        {"no format, zeros", -1, Bytes({0, 0}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LooksWrittenByTheProgram(c.format, c.bytes.data(), c.bytes.size()), c.own)
            << c.what;
        // Read in pieces as the clean-up reads a file, the judgement is the same, and it asks
        // for no more once it is made.
        for (const size_t piece : {size_t{1}, size_t{3}, LEFTOVER_BYTES_LOOKED_AT, size_t{4096}}) {
            LeftoverJudge judge(c.format);
            size_t at = 0;
            bool more = true;
            while (more && at < c.bytes.size()) {
                const size_t size = std::min(piece, c.bytes.size() - at);
                more = judge.Take(c.bytes.data() + at, size);
                at += size;
            }
            EXPECT_EQ(judge.WrittenByTheProgram(), c.own) << c.what << " in pieces of " << piece;
            if (c.bytes.size() > 2 * LEFTOVER_BYTES_LOOKED_AT && c.bytes.front() != 0) {
                EXPECT_LT(at, LEFTOVER_BYTES_LOOKED_AT + piece)
                    << c.what << ": read on past its signature";
            }
        }
    }
}

TEST(LeftoverContent, TheFormatIsReadFromTheExtensionBeforeTmp) {
    struct Case {
        std::wstring name;
        int32_t format;
    };
    const Case cases[] = {
        {L"mlo-1000-00000001.png.tmp", FORMAT_PNG},
        {L"mlo-1000-00000001.jpg.tmp", FORMAT_JPEG},
        {L"mlo-1000-.tmp", -1},
        {L"mlo-1000-00000001.png", -1},
        {L"mlo-1000-00000001.bmp.tmp", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatOfTemporaryShotName(c.name), c.format);
    }
}

// A writer killed after any of its writes leaves what it wrote so far; the first write of each
// must therefore begin with the signature the clean-up looks for, and nothing may come first.
TEST(LeftoverContent, EveryWriterBeginsItsFirstWriteWithItsSignature) {
    const test_images::TestImage image = test_images::Noise("noise", 64, 48, 7);
    for (const int bands : {1, 3}) {
        SerialBandRunner runner;
        RecordingSink png;
        ASSERT_TRUE(WritePng(image.Rows(), bands, runner, png));
        RecordingSink jpeg;
        ASSERT_TRUE(WriteJpeg(image.Rows(), bands, runner, jpeg));
        for (const auto& [format, sink] :
             {std::pair{FORMAT_PNG, &png}, std::pair{FORMAT_JPEG, &jpeg}}) {
            ASSERT_FALSE(sink->Writes.empty());
            const std::vector<uint8_t>& first = sink->Writes.front();
            ASSERT_GE(first.size(), LEFTOVER_BYTES_LOOKED_AT);
            EXPECT_TRUE(LooksWrittenByTheProgram(format, first.data(), LEFTOVER_BYTES_LOOKED_AT))
                << format << " in " << bands << " bands";
            // Cut after any number of its first bytes, the file is still the program's.
            for (size_t cut = 0; cut <= LEFTOVER_BYTES_LOOKED_AT; ++cut) {
                EXPECT_TRUE(LooksWrittenByTheProgram(format, first.data(), cut)) << cut;
            }
        }
    }
}
