#pragma once
// Runs the bands of one image, each a task of its own, possibly side by side.

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

class BandRunner {
  public:
    virtual ~BandRunner() = default;
    // Calls task(0) … task(count - 1), each exactly once, in any order and on any threads, and
    // returns when all of them have returned.
    virtual void Run(size_t count, const std::function<void(size_t)>& task) = 0;
};

// Every band on the calling thread, one after another.
class SerialBandRunner : public BandRunner {
  public:
    void Run(size_t count, const std::function<void(size_t)>& task) override {
        for (size_t i = 0; i < count; ++i) {
            task(i);
        }
    }
};

// Every band but the first on a thread of its own, the first on the calling thread.
class ThreadBandRunner : public BandRunner {
  public:
    void Run(size_t count, const std::function<void(size_t)>& task) override {
        std::vector<std::thread> threads;
        for (size_t i = 1; i < count; ++i) {
            threads.emplace_back(task, i);
        }
        if (count > 0) {
            task(0);
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
};
