#include "encode/band_split.h"

#include <algorithm>
#include <cstdint>
#include <memory>

std::vector<BandSpan> SplitIntoBands(int total, int bands) {
    if (total <= 0) {
        return {};
    }
    const int count = std::clamp(bands, 1, total);
    std::vector<BandSpan> spans(static_cast<size_t>(count));
    // In 64 bits: the total times a band's index passes 2^31 for a tall image.
    for (int i = 0; i < count; ++i) {
        spans[i].First = static_cast<int>(int64_t{total} * i / count);
        spans[i].End = static_cast<int>(int64_t{total} * (i + 1) / count);
    }
    return spans;
}

bool RunBands(size_t count, BandRunner& runner, const std::function<bool(size_t)>& work) {
    // Not a vector<bool>: the bands write their own answers side by side.
    const std::unique_ptr<bool[]> done(new bool[count]());
    runner.Run(count, [&](size_t i) {
        try {
            done[i] = work(i);
        } catch (...) {
            done[i] = false;
        }
    });
    return std::all_of(done.get(), done.get() + count, [](bool ok) { return ok; });
}
