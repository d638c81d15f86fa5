#pragma once
// The bytes an encoder makes of one band before they go to the sink: a buffer that grows and
// whose unused part is never touched, so that room reserved for the worst case costs no memory
// until it is written.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class OutputBuffer {
  public:
    // At least `capacity` bytes of room in all; what is written stays. May throw bad_alloc.
    void Reserve(size_t capacity) {
        if (capacity > capacity_) {
            auto bigger = std::make_unique_for_overwrite<uint8_t[]>(capacity);
            if (size_ > 0) {
                std::memcpy(bigger.get(), data_.get(), size_);
            }
            data_ = std::move(bigger);
            capacity_ = capacity;
        }
    }
    uint8_t* End() { return data_.get() + size_; }
    size_t Room() const { return capacity_ - size_; }
    // Counts bytes written at End as part of the buffer; false, counting none, when they would
    // lie past its room.
    bool Grow(size_t added) {
        if (added > Room()) {
            return false;
        }
        size_ += added;
        return true;
    }
    // Puts the bytes at the end, with more room first when they need it.
    void Append(const uint8_t* bytes, size_t count) {
        if (count > Room()) {
            Reserve(size_ + count);
        }
        std::memcpy(End(), bytes, count);
        size_ += count;
    }
    uint8_t* Data() { return data_.get(); }
    const uint8_t* Data() const { return data_.get(); }
    size_t Size() const { return size_; }
    size_t Capacity() const { return capacity_; }

  private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};
