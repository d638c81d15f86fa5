#pragma once
// Thread start as the program relies on it: the thread is created suspended, gets its priority,
// is resumed, and its handle is closed at once, so the thread owns itself and nobody joins it.

#include <windows.h>

namespace fw {

using ThreadProc = unsigned (*)(void* parameter);

// False when the thread could not be created; the procedure then never runs.
bool BeginThread(ThreadProc proc, void* parameter, int priority);

}  // namespace fw
