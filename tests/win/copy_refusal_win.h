#pragma once
// A screen that refuses to be copied, as Windows' refuses while the secure desktop is up or the
// session is locked, for the tests of the captures that must then fail.

#include <windows.h>

#include <atomic>
#include <climits>

#include "tests/win/import_hook_win.h"

// Refuses the copies that BitBlt is asked to make from the screen (a display DC, not a memory
// DC) whose source lies at or right of `from`, as a screen refuses them; every other copy goes
// through. With `all`, copies between memory DCs are refused too.
class CopyRefusal {
  public:
    explicit CopyRefusal(int from = INT_MIN, bool all = false) : from_(from), all_(all) {
        original_ = hook_.Original();
        instance_ = this;
    }
    CopyRefusal(const CopyRefusal&) = delete;
    CopyRefusal& operator=(const CopyRefusal&) = delete;
    ~CopyRefusal() { instance_ = nullptr; }

    int Refused() const { return refused_.load(); }

  private:
    static BOOL WINAPI Copy(HDC target, int x, int y, int width, int height, HDC source,
                            int sourceX, int sourceY, DWORD operation) {
        CopyRefusal* self = instance_;
        const bool fromScreen = source != nullptr && ::GetObjectType(source) == OBJ_DC;
        if (self != nullptr && (self->all_ || (fromScreen && sourceX >= self->from_))) {
            self->refused_.fetch_add(1);
            ::SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // Also once the hook is going: a copy on another thread may still come through it.
        return original_(target, x, y, width, height, source, sourceX, sourceY, operation);
    }

    static inline CopyRefusal* instance_ = nullptr;
    static inline decltype(__imp_BitBlt) original_ = nullptr;
    int from_;
    bool all_;
    std::atomic<int> refused_{0};
    ImportHook<decltype(__imp_BitBlt)> hook_{__imp_BitBlt, &Copy};
};
