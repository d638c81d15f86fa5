#pragma once
// Where an encoder puts the bytes of a file: a file on disk in the program, memory in the tests
// and the measurements.

#include <cstddef>
#include <cstdint>
#include <vector>

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // False when the bytes could not all be taken; the file is then incomplete.
    virtual bool Write(const uint8_t* data, size_t size) = 0;
};

// Keeps everything written, in order.
class MemorySink : public ByteSink {
  public:
    bool Write(const uint8_t* data, size_t size) override {
        Bytes.insert(Bytes.end(), data, data + size);
        return true;
    }

    std::vector<uint8_t> Bytes;
};
