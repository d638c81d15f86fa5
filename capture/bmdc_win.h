#pragma once
// An in-memory image: a 32-bit top-down DIB section selected into a memory DC of its own. Its
// pixels are blue, green, red and an unused byte in memory, the very form the encoders take,
// so they read them in place. Every capture yields one through a shared pointer; null means
// nothing was captured.

#include <windows.h>

#include <cstdint>
#include <memory>

#include "encode/pixel_rows.h"

class CBMDC {
  public:
    CBMDC() = default;
    CBMDC(const CBMDC&) = delete;
    CBMDC& operator=(const CBMDC&) = delete;
    virtual ~CBMDC();

    // A new bitmap, black, and a memory DC of that size, replacing any previous ones. True when
    // both exist.
    bool Create(int width, int height);

    // The picture becomes the top-left width x height of the bitmap, which must hold it: a kept
    // capture target serves pictures of any size up to its own.
    void UseTopLeft(int width, int height);

    // The picture's rows, read in place; none without a bitmap. GDI is done with them once the
    // thread that drew called GdiFlush.
    PixelRows Rows() const;
    // The first row's bytes, to write the picture in place, Rows().Stride apart; null without a
    // bitmap. GDI must be done with them (GdiFlush) before they are written again.
    uint8_t* Bits() { return MemoryDC != nullptr ? bits_ : nullptr; }

    HBITMAP Bitmap = nullptr;
    HDC MemoryDC = nullptr;
    HGDIOBJ PreviousBitmap = nullptr;
    // The picture's size, which the bitmap's may exceed.
    int Width = 0;
    int Height = 0;

  private:
    void Release();
    uint8_t* bits_ = nullptr;
    int bitmapWidth_ = 0;
    int bitmapHeight_ = 0;
};

using ImagePtr = std::shared_ptr<CBMDC>;
