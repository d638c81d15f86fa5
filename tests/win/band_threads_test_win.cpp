// The PNG writer on its band threads when threads cannot be had: a band whose thread does not
// start is deflated on the calling thread, the file is the same, and whatever fails on the way,
// no band thread is still running once the write has returned.

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "encode/band_runner.h"
#include "encode/band_threads_win.h"
#include "encode/byte_sink.h"
#include "encode/png_writer.h"
#include "tests/win/allocation_faults_win.h"
#include "tests/win/import_hook_win.h"

namespace {

constexpr int WIDTH = 600;
constexpr int HEIGHT = 800;
constexpr int BANDS = 6;
// Every allocation of a write on the calling thread is among the first this many.
constexpr long MOST_ALLOCATIONS = 400;

struct Picture {
    std::vector<uint8_t> bytes;
    PixelRows rows;
};

// Noise deflates slowly, so that band threads are still at work while the calling thread goes
// on.
Picture Noise() {
    Picture picture;
    picture.bytes.resize(static_cast<size_t>(WIDTH) * HEIGHT * 4);
    uint32_t state = 2463534242u;
    for (uint8_t& byte : picture.bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<uint8_t>(state);
    }
    picture.rows = {picture.bytes.data(), WIDTH * 4, WIDTH, HEIGHT};
    return picture;
}

// Starts band threads through the real CreateThread, or refuses to as a system out of threads
// does, by a pattern over the calls; counts the threads that run at any moment.
class ThreadStarts {
  public:
    // Refuses call n (counted from 0) when bit n % 32 of the pattern is set.
    explicit ThreadStarts(uint32_t refusals) : refusals_(refusals) { instance_ = this; }
    ThreadStarts(const ThreadStarts&) = delete;
    ThreadStarts& operator=(const ThreadStarts&) = delete;
    ~ThreadStarts() { instance_ = nullptr; }

    int Running() const { return running_.load(); }
    int Started() const { return started_.load(); }

  private:
    // One per thread ever started, so that starting one allocates nothing.
    struct Slot {
        LPTHREAD_START_ROUTINE routine = nullptr;
        void* parameter = nullptr;
    };

    static DWORD WINAPI Counted(void* raw) {
        const Slot* slot = static_cast<const Slot*>(raw);
        const DWORD result = slot->routine(slot->parameter);
        instance_->running_.fetch_sub(1);
        return result;
    }

    static HANDLE WINAPI Create(LPSECURITY_ATTRIBUTES security, SIZE_T stack,
                                LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD flags,
                                LPDWORD id) {
        ThreadStarts* self = instance_;
        const int call = self->calls_.fetch_add(1);
        if (((self->refusals_ >> (call % 32)) & 1u) != 0 ||
            static_cast<size_t>(self->started_.load()) == self->slots_.size()) {
            ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        Slot& slot = self->slots_[static_cast<size_t>(self->started_.fetch_add(1))];
        slot = {routine, parameter};
        self->running_.fetch_add(1);
        const HANDLE thread = self->hook_.Original()(security, stack, &Counted, &slot, flags, id);
        if (thread == nullptr) {
            self->running_.fetch_sub(1);
        }
        return thread;
    }

    static inline ThreadStarts* instance_ = nullptr;
    const uint32_t refusals_;
    std::atomic<int> calls_{0};
    std::atomic<int> started_{0};
    std::atomic<int> running_{0};
    std::array<Slot, 4096> slots_{};
    ImportHook<decltype(__imp_CreateThread)> hook_{__imp_CreateThread, &Create};
};

std::vector<uint8_t> SerialFile(const PixelRows& rows) {
    SerialBandRunner serial;
    MemorySink sink;
    EXPECT_TRUE(WritePng(rows, BANDS, serial, sink));
    return sink.Bytes;
}

TEST(BandThreads, ABandWhoseThreadCannotStartIsDeflatedHereAndTheFileIsTheSame) {
    const Picture picture = Noise();
    const std::vector<uint8_t> expected = SerialFile(picture.rows);
    ASSERT_FALSE(expected.empty());
    struct Case {
        const char* name;
        uint32_t refusals;
        int started;
    };
    const Case cases[] = {
        {"every thread starts", 0u, BANDS - 1},
        {"no thread starts", ~0u, 0},
        {"every other one", 0x55555555u, (BANDS - 1) / 2},
        {"the first", 1u, BANDS - 2},
        {"the last", 1u << (BANDS - 2), BANDS - 2},
    };
    for (const Case& c : cases) {
        ThreadStarts starts(c.refusals);
        BandThreads threads;
        MemorySink sink;
        EXPECT_TRUE(WritePng(picture.rows, BANDS, threads, sink)) << c.name;
        EXPECT_EQ(starts.Running(), 0) << c.name << ": a band thread outlived the write";
        EXPECT_EQ(starts.Started(), c.started) << c.name;
        EXPECT_TRUE(sink.Bytes == expected) << c.name;
    }
}

TEST(BandThreads, NoFailureOfTheCallingThreadLeavesABandThreadWritingAfterTheWrite) {
    // Every allocation of the write on the calling thread fails in turn, while some band
    // threads start and others do not: the write is the whole file or fails, and it returns
    // only once every band thread it started has ended.
    const Picture picture = Noise();
    const std::vector<uint8_t> expected = SerialFile(picture.rows);
    int failedWrites = 0;
    bool cutShort = true;
    for (long allowed = 0; cutShort && allowed < MOST_ALLOCATIONS; ++allowed) {
        for (const uint32_t refusals : {0x55555555u, 0xAAAAAAAAu}) {
            ThreadStarts starts(refusals);
            BandThreads threads;
            MemorySink sink;
            allocation_faults::FailAfter(allowed);
            const bool written = WritePng(picture.rows, BANDS, threads, sink);
            const int running = starts.Running();
            cutShort = allocation_faults::Stop();
            ASSERT_EQ(running, 0) << allowed << " allocations allowed";
            if (written) {
                ASSERT_TRUE(sink.Bytes == expected) << allowed << " allocations allowed";
            } else {
                ++failedWrites;
            }
        }
    }
    EXPECT_FALSE(cutShort) << "every write met a failure";
    EXPECT_GT(failedWrites, 0) << "no failure reached the write: the sweep tested nothing";
}

}  // namespace
