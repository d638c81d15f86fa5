#include "encode/band_threads_win.h"

#include <windows.h>

#include <vector>

#include "framework/unique_handle_win.h"

namespace {

struct BandStart {
    const std::function<void(size_t)>* Task = nullptr;
    size_t Index = 0;
};

DWORD WINAPI BandEntry(void* parameter) {
    const auto* start = static_cast<const BandStart*>(parameter);
    (*start->Task)(start->Index);
    return 0;
}

// Waits for every thread that was started, however Run is left: the tasks write into the
// caller's image and bands, which go once Run has returned.
class StartedThreads {
  public:
    explicit StartedThreads(std::vector<fw::UniqueKernelHandle>& threads) : threads_(threads) {}
    StartedThreads(const StartedThreads&) = delete;
    StartedThreads& operator=(const StartedThreads&) = delete;
    ~StartedThreads() {
        for (const fw::UniqueKernelHandle& thread : threads_) {
            if (thread) {
                ::WaitForSingleObject(thread.Get(), INFINITE);
            }
        }
    }

  private:
    std::vector<fw::UniqueKernelHandle>& threads_;
};

}  // namespace

void BandThreads::Run(size_t count, const std::function<void(size_t)>& task) {
    if (count == 0) {
        return;
    }
    // Everything is allocated before the first thread starts, so that nothing can throw while
    // a band is being deflated elsewhere.
    std::vector<BandStart> starts(count);
    std::vector<fw::UniqueKernelHandle> threads(count);
    std::vector<size_t> here;
    here.reserve(count);
    here.push_back(0);
    const StartedThreads joined(threads);
    for (size_t i = 1; i < count; ++i) {
        starts[i] = {&task, i};
        // Started running, not suspended: a thread that could not be resumed would be waited
        // for in vain. Its priority follows a moment later.
        threads[i].Reset(::CreateThread(nullptr, 0, BandEntry, &starts[i], 0, nullptr));
        if (!threads[i]) {
            here.push_back(i);  // no thread to be had: the band is deflated here instead
            continue;
        }
        ::SetThreadPriority(threads[i].Get(), THREAD_PRIORITY_BELOW_NORMAL);
    }
    for (const size_t i : here) {
        task(i);
    }
}
