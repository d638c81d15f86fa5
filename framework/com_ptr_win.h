/*
 * Both owners free what they hold on destruction, and before Put hands out their address for a new
 * value. Neither can be copied, which would free the same thing twice; ComPtr can be moved,
 * leaving the source null.
 */
#pragma once
// Owner of one COM interface pointer, and of a CoTaskMemAlloc'd string.

#include <objbase.h>

#include <utility>

namespace fw {

template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        // Moving onto itself would otherwise release the object and leave null.
        if (this != &other) {
            Reset();
            ptr_ = std::exchange(other.ptr_, nullptr);
        }
        return *this;
    }
    ~ComPtr() { Reset(); }

    T* Get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

    // For out-parameters of creation functions; releases what was held before.
    T** Put() {
        Reset();
        return &ptr_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    void Reset() {
        if (ptr_ != nullptr) {
            ptr_->Release();
            ptr_ = nullptr;
        }
    }

  private:
    T* ptr_ = nullptr;
};

class CoTaskMemString {
  public:
    CoTaskMemString() = default;
    CoTaskMemString(const CoTaskMemString&) = delete;
    CoTaskMemString& operator=(const CoTaskMemString&) = delete;
    ~CoTaskMemString() { ::CoTaskMemFree(text_); }

    PWSTR Get() const { return text_; }
    PWSTR* Put() {
        ::CoTaskMemFree(text_);
        // Cleared so that a callee that writes nothing leaves null here, not a freed pointer that
        // the destructor would free again.
        text_ = nullptr;
        return &text_;
    }

  private:
    PWSTR text_ = nullptr;
};

}  // namespace fw
