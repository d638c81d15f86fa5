#pragma once
// Bytes on their way into a sink, with a copy of them kept in memory: the clipboard gets exactly
// the bytes of the file.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "encode/byte_sink.h"

class CopyingSink : public ByteSink {
  public:
    // `copy` receives every byte that reaches `next`; null keeps no copy.
    CopyingSink(ByteSink& next, std::vector<uint8_t>* copy) : next_(next), copy_(copy) {}

    bool Write(const uint8_t* data, size_t size) override {
        const bool written = next_.Write(data, size);
        if (copy_ != nullptr) {
            if (!written) {
                copy_->clear();  // a file cut short has no copy either
                copy_ = nullptr;
            } else {
                // The copy is a help beside the file: when memory runs short there is none,
                // and the file is written all the same.
                try {
                    copy_->insert(copy_->end(), data, data + size);
                } catch (const std::bad_alloc&) {
                    copy_->clear();
                    copy_->shrink_to_fit();
                    copy_ = nullptr;
                }
            }
        }
        return written;
    }

  private:
    ByteSink& next_;
    std::vector<uint8_t>* copy_;
};
