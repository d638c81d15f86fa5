#include "capture/bmdc_win.h"

#include "framework/unique_handle_win.h"

CBMDC::~CBMDC() {
    Release();
}

bool CBMDC::Create(int width, int height) {
    Release();
    // The display's information context is the reference for a bitmap in the screen's own
    // format, so that copies from the screen need no conversion.
    fw::UniqueCreatedDc display(::CreateICW(L"DISPLAY", nullptr, nullptr, nullptr));
    Bitmap = ::CreateCompatibleBitmap(display.Get(), width, height);
    if (Bitmap != nullptr) {
        Width = width;
        Height = height;
        MemoryDC = ::CreateCompatibleDC(display.Get());
        if (MemoryDC != nullptr) {
            PreviousBitmap = ::SelectObject(MemoryDC, Bitmap);
        }
    }
    return Bitmap != nullptr && MemoryDC != nullptr;
}

void CBMDC::Release() {
    if (Bitmap != nullptr) {
        if (MemoryDC != nullptr) {
            ::SelectObject(MemoryDC, PreviousBitmap);
            ::DeleteDC(MemoryDC);
        }
        ::DeleteObject(Bitmap);
    }
    Bitmap = nullptr;
    MemoryDC = nullptr;
    PreviousBitmap = nullptr;
    Width = 0;
    Height = 0;
}
