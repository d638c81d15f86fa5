#pragma once
// An encoder's bytes into a file that is open for writing; the file stays the caller's.

#include <windows.h>

#include "encode/byte_sink.h"

class FileSink : public ByteSink {
  public:
    explicit FileSink(HANDLE file) : file_(file) {}
    bool Write(const uint8_t* data, size_t size) override;

  private:
    HANDLE file_;
};
