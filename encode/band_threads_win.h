#pragma once
// Runs the bands of one image on threads of their own at below-normal priority, as encoder
// jobs run, the first band on the calling thread.

#include "encode/band_runner.h"

class BandThreads : public BandRunner {
  public:
    void Run(size_t count, const std::function<void(size_t)>& task) override;
};
