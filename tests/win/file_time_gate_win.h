#pragma once
// Holds every encoder job of the program at the first step of its commit, the stamping of the
// capture time, until the gate opens: jobs whose files are written whole and not yet under
// their names, for as long as a test likes.

#include <windows.h>

#include <atomic>

#include "framework/unique_handle_win.h"
#include "tests/win/import_hook_win.h"

class FileTimeGate {
  public:
    FileTimeGate() { instance_ = this; }
    FileTimeGate(const FileTimeGate&) = delete;
    FileTimeGate& operator=(const FileTimeGate&) = delete;
    ~FileTimeGate() {
        Open();
        instance_ = nullptr;
    }
    void Open() { ::SetEvent(open_.Get()); }
    int Waiting() const { return waiting_.load(); }

  private:
    static BOOL WINAPI Stamp(HANDLE file, const FILETIME* created, const FILETIME* accessed,
                             const FILETIME* written) {
        FileTimeGate* self = instance_;
        self->waiting_.fetch_add(1);
        ::WaitForSingleObject(self->open_.Get(), INFINITE);
        return self->hook_.Original()(file, created, accessed, written);
    }

    static inline FileTimeGate* instance_ = nullptr;
    fw::UniqueKernelHandle open_{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<int> waiting_{0};
    ImportHook<decltype(__imp_SetFileTime)> hook_{__imp_SetFileTime, &Stamp};
};
