#pragma once
// An in-memory image: a device-compatible bitmap selected into a memory DC of its own. Every
// capture yields one through a shared pointer; null means nothing was captured.

#include <windows.h>

#include <memory>

class CBMDC {
  public:
    CBMDC() = default;
    CBMDC(const CBMDC&) = delete;
    CBMDC& operator=(const CBMDC&) = delete;
    virtual ~CBMDC();

    // A new bitmap and memory DC of that size, compatible with the display, replacing any
    // previous ones. True when both exist.
    bool Create(int width, int height);

    HBITMAP Bitmap = nullptr;
    HDC MemoryDC = nullptr;
    HGDIOBJ PreviousBitmap = nullptr;
    int Width = 0;
    int Height = 0;

  private:
    void Release();
};

using ImagePtr = std::shared_ptr<CBMDC>;
