#pragma once
// How many bands an image is encoded in, and the count of band threads at a moment, so that the
// encoder jobs together, PNG and JPEG alike, never run more band threads than the machine has
// cores.

#include <atomic>

// Below this many rows a PNG band's own thread costs more than it saves.
inline constexpr int MIN_BAND_ROWS = 64;
// At 1920 x 1080, 16 bands were at best a few milliseconds faster than 8 under Wine and in
// one run much slower (thread starts); 8 take a 1080p shot well under 25 ms.
inline constexpr int MAX_BANDS = 8;

// Bands for an image of `height` rows when `busy` threads are deflating already: one for each
// core that is free, within the limits above, and always at least the encoder thread's own.
// Bands of fewer than `leastRows` rows are not made.
int BandCount(int cores, int busy, int height, int leastRows = MIN_BAND_ROWS);

// The band threads of every encoder job of the process at a moment. They are counted through
// a BandShare alone, so that every share taken is given back.
class BandBudget {
  public:
    explicit BandBudget(int cores) : cores_(cores) {}
    BandBudget(const BandBudget&) = delete;
    BandBudget& operator=(const BandBudget&) = delete;

    int Busy() const { return busy_.load(); }

  private:
    friend class BandShare;
    // Counts the threads of one image from now on and returns its band count, at least 1, for
    // bands of `leastRows` rows or more.
    int Take(int height, int leastRows);
    // The image's threads have ended.
    void Give(int bands) { busy_.fetch_sub(bands); }

    const int cores_;
    std::atomic<int> busy_{0};
};

// One image's band threads, counted in the budget from the construction of the share to its
// end, however the encoding ends.
class BandShare {
  public:
    BandShare(BandBudget& budget, int height, int leastRows = MIN_BAND_ROWS)
        : budget_(budget), bands_(budget.Take(height, leastRows)) {}
    BandShare(const BandShare&) = delete;
    BandShare& operator=(const BandShare&) = delete;
    ~BandShare() { budget_.Give(bands_); }

    int Bands() const { return bands_; }

  private:
    BandBudget& budget_;
    const int bands_;
};
