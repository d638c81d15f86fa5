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

}  // namespace

void BandThreads::Run(size_t count, const std::function<void(size_t)>& task) {
    if (count == 0) {
        return;
    }
    std::vector<BandStart> starts(count);
    std::vector<fw::UniqueKernelHandle> threads;
    threads.reserve(count);
    std::vector<size_t> here{0};
    for (size_t i = 1; i < count; ++i) {
        starts[i] = {&task, i};
        fw::UniqueKernelHandle thread(
            ::CreateThread(nullptr, 0, BandEntry, &starts[i], CREATE_SUSPENDED, nullptr));
        if (!thread) {
            here.push_back(i);  // no thread to be had: the band is deflated here instead
            continue;
        }
        ::SetThreadPriority(thread.Get(), THREAD_PRIORITY_BELOW_NORMAL);
        ::ResumeThread(thread.Get());
        threads.push_back(std::move(thread));
    }
    for (const size_t i : here) {
        task(i);
    }
    // The tasks refer to the caller's image and bands: every thread must be done before return.
    for (const fw::UniqueKernelHandle& thread : threads) {
        ::WaitForSingleObject(thread.Get(), INFINITE);
    }
}
