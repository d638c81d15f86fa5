#pragma once
// The settings mutex with its scope lock.

#include <windows.h>

#include "framework/unique_handle_win.h"

namespace fw {

// An unnamed mutex, created unowned.
class Mutex {
  public:
    Mutex() : handle_(::CreateMutexW(nullptr, FALSE, nullptr)) {}
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() { ::WaitForSingleObject(handle_.Get(), INFINITE); }
    void Unlock() { ::ReleaseMutex(handle_.Get()); }

  private:
    UniqueKernelHandle handle_;
};

// Holds a Mutex from construction to destruction.
class ScopeLock {
  public:
    explicit ScopeLock(Mutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
    ScopeLock(const ScopeLock&) = delete;
    ScopeLock& operator=(const ScopeLock&) = delete;
    ~ScopeLock() { mutex_.Unlock(); }

  private:
    Mutex& mutex_;
};

}  // namespace fw
