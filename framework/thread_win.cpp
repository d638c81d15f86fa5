#include "framework/thread_win.h"

#include <new>

#include "framework/unique_handle_win.h"

namespace fw {
namespace {

struct ThreadStart {
    ThreadProc proc;
    void* parameter;
};

DWORD WINAPI ThreadEntry(void* raw) {
    ThreadStart start = *static_cast<ThreadStart*>(raw);
    delete static_cast<ThreadStart*>(raw);
    return start.proc(start.parameter);
}

}  // namespace

bool BeginThread(ThreadProc proc, void* parameter, int priority) {
    auto* start = new (std::nothrow) ThreadStart{proc, parameter};
    if (start == nullptr) {
        return false;
    }
    UniqueKernelHandle thread(
        ::CreateThread(nullptr, 0, ThreadEntry, start, CREATE_SUSPENDED, nullptr));
    if (!thread) {
        delete start;
        return false;
    }
    ::SetThreadPriority(thread.Get(), priority);
    ::ResumeThread(thread.Get());
    return true;
}

}  // namespace fw
