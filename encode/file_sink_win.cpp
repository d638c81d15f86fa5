#include "encode/file_sink_win.h"

#include <algorithm>

bool FileSink::Write(const uint8_t* data, size_t size) {
    // WriteFile takes at most 4 GiB less one byte at a time.
    constexpr size_t MOST_AT_ONCE = size_t{1} << 30;
    while (size > 0) {
        const DWORD part = static_cast<DWORD>(std::min(size, MOST_AT_ONCE));
        DWORD written = 0;
        if (!::WriteFile(file_, data, part, &written, nullptr) || written != part) {
            return false;
        }
        data += part;
        size -= part;
    }
    return true;
}
