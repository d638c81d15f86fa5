#include "shots/leftover_content.h"

#include <algorithm>
#include <span>

#include "shots/image_signatures.h"
#include "shots/shot_format.h"
#include "shots/shot_names.h"

static_assert(PNG_SIGNATURE.size() <= LEFTOVER_BYTES_LOOKED_AT &&
              JPEG_SIGNATURE.size() <= LEFTOVER_BYTES_LOOKED_AT);
// A file that begins with a zero is no signed start of either format.
static_assert(PNG_SIGNATURE[0] != 0 && JPEG_SIGNATURE[0] != 0);

namespace {

std::span<const uint8_t> SignatureOf(int32_t format) {
    return IsJpegFormat(format) ? std::span<const uint8_t>(JPEG_SIGNATURE)
                                : std::span<const uint8_t>(PNG_SIGNATURE);
}

}  // namespace

int32_t FormatOfTemporaryShotName(const std::wstring& name) {
    for (const int32_t format : {FORMAT_PNG, FORMAT_JPEG}) {
        if (name.ends_with(std::wstring(ShotExtension(format)) + TEMPORARY_FILE_EXTENSION)) {
            return format;
        }
    }
    return -1;
}

LeftoverJudge::LeftoverJudge(int32_t format)
    : format_(format),
      reading_(format == FORMAT_PNG || format == FORMAT_JPEG ? Reading::Signature
                                                             : Reading::Others) {}

bool LeftoverJudge::Take(const uint8_t* bytes, size_t size) {
    if (reading_ == Reading::Signature && size > 0 && taken_ == 0 && bytes[0] == 0) {
        reading_ = Reading::Zeros;
    }
    if (reading_ == Reading::Signature) {
        const std::span<const uint8_t> signature = SignatureOf(format_);
        const size_t compared = std::min(size, signature.size() - taken_);
        if (!std::equal(bytes, bytes + compared, signature.begin() + taken_)) {
            reading_ = Reading::Others;
        } else {
            taken_ += compared;
            if (taken_ == signature.size()) {
                reading_ = Reading::Programs;
            }
        }
    } else if (reading_ == Reading::Zeros) {
        if (!std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; })) {
            reading_ = Reading::Others;
        }
        taken_ += size;
    }
    return reading_ == Reading::Signature || reading_ == Reading::Zeros;
}

bool LeftoverJudge::WrittenByTheProgram() const {
    // A file that ended inside the signature, or among its zeros, is the program's too.
    return reading_ != Reading::Others;
}

bool LooksWrittenByTheProgram(int32_t format, const uint8_t* bytes, size_t size) {
    LeftoverJudge judge(format);
    judge.Take(bytes, size);
    return judge.WrittenByTheProgram();
}
