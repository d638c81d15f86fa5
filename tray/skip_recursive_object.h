#pragma once
// Lets a handler's body run only when no other entry of the same handler is under way on the
// call stack (a modal dialog or the tray menu runs a nested message loop that can dispatch the
// same message again). Each guarded handler owns one counter.

#include <atomic>
#include <cstdint>

class CSkipRecursiveObject {
  public:
    explicit CSkipRecursiveObject(std::atomic<int32_t>& counter)
        : Counter(counter), First(Counter.fetch_add(1) + 1 == 1) {}
    CSkipRecursiveObject(const CSkipRecursiveObject&) = delete;
    CSkipRecursiveObject& operator=(const CSkipRecursiveObject&) = delete;
    virtual ~CSkipRecursiveObject() { Counter.fetch_sub(1); }

    bool IsFirst() const { return First; }

  private:
    std::atomic<int32_t>& Counter;
    bool First;
};
