#include "shots/leftover_content.h"

#include <algorithm>
#include <span>

#include "shots/image_signatures.h"
#include "shots/shot_format.h"
#include "shots/shot_names.h"

static_assert(PNG_SIGNATURE.size() <= LEFTOVER_BYTES_LOOKED_AT &&
              JPEG_SIGNATURE.size() <= LEFTOVER_BYTES_LOOKED_AT);

int32_t FormatOfTemporaryShotName(const std::wstring& name) {
    for (const int32_t format : {FORMAT_PNG, FORMAT_JPEG}) {
        if (name.ends_with(std::wstring(ShotExtension(format)) + TEMPORARY_FILE_EXTENSION)) {
            return format;
        }
    }
    return -1;
}

bool LooksWrittenByTheProgram(int32_t format, const uint8_t* first, size_t size) {
    if (format != FORMAT_PNG && format != FORMAT_JPEG) {
        return false;
    }
    const std::span<const uint8_t> signature = IsJpegFormat(format)
                                                   ? std::span<const uint8_t>(JPEG_SIGNATURE)
                                                   : std::span<const uint8_t>(PNG_SIGNATURE);
    const size_t compared = std::min(size, signature.size());
    return std::equal(first, first + compared, signature.begin());
}
