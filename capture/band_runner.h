#pragma once
// Runs the bands of one image, each a task of its own, possibly side by side.

#include <cstddef>
#include <functional>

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
