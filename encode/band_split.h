#pragma once
// What the PNG and the JPEG writer do alike with their bands: the cut of an image into bands,
// their run on a band runner, and the one answer to a failure of memory anywhere on the way.

#include <cstddef>
#include <functional>
#include <vector>

#include "encode/band_runner.h"

// Units [First, End) of an image: rows for PNG, rows of blocks for JPEG.
struct BandSpan {
    int First = 0;
    int End = 0;
};

// `total` units cut into `bands` spans in order, as even as can be: one span when fewer are
// asked, one unit each when more. None when there are no units.
std::vector<BandSpan> SplitIntoBands(int total, int bands);

// Runs work(0) … work(count - 1) on the runner and answers whether every band's work answered
// true. A band may run on a thread of its own, which nothing may leave by an exception: a
// band whose work throws (no memory for its buffers) has failed.
bool RunBands(size_t count, BandRunner& runner, const std::function<bool(size_t)>& work);

// What write() answers, or false when it throws: no memory for the bands of a huge image, or a
// sink that threw. A writer fails by its answer alone.
template <class Write>
bool FalseOnException(Write&& write) noexcept {
    try {
        return write();
    } catch (...) {
        return false;
    }
}
