#include "tray/shot_clipboard_win.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "encode/dib_writer.h"
#include "framework/unique_handle_win.h"
#include "shots/image_signatures.h"

static_assert(sizeof(BITMAPINFOHEADER) == DIB_HEADER_BYTES);

namespace {

// The name under which programs offer and look for PNG on the clipboard; Wine hands it to X as
// image/png.
constexpr wchar_t PNG_FORMAT_NAME[] = L"PNG";

// A movable block of `size` bytes, filled by `fill`; empty when there is no memory for it.
template <class Fill>
fw::UniqueGlobal GlobalBlock(size_t size, Fill fill) {
    fw::UniqueGlobal block(::GlobalAlloc(GMEM_MOVEABLE, size));
    if (!block) {
        return block;
    }
    void* bytes = ::GlobalLock(block.Get());
    if (bytes == nullptr) {
        return fw::UniqueGlobal();
    }
    fill(static_cast<uint8_t*>(bytes));
    ::GlobalUnlock(block.Get());
    return block;
}

// A movable block with the whole of a PNG file, read straight into it; empty when the file
// cannot be read whole, or no longer holds a PNG (another program changed it meanwhile): the
// picture then goes on the clipboard without its file.
fw::UniqueGlobal FileBlock(const std::wstring& path) {
    fw::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.Get(), &size) ||
        size.QuadPart < static_cast<LONGLONG>(PNG_SIGNATURE.size()) || size.QuadPart > MAXDWORD) {
        return fw::UniqueGlobal();
    }
    const DWORD length = static_cast<DWORD>(size.QuadPart);
    bool whole = false;
    fw::UniqueGlobal block = GlobalBlock(length, [&](uint8_t* bytes) {
        DWORD read = 0;
        whole = ::ReadFile(file.Get(), bytes, length, &read, nullptr) && read == length &&
                std::equal(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end(), bytes);
    });
    return whole ? std::move(block) : fw::UniqueGlobal();
}

}  // namespace

ShotClipboard::ShotClipboard() : pngFormat_(::RegisterClipboardFormatW(PNG_FORMAT_NAME)) {}

bool ShotClipboard::Prepare(const SavedShot& shot) {
    Drop();
    const PixelRows pixels = shot.Pixels.Rows();
    const size_t dibSize = PackedDibSize(pixels.Width, pixels.Height);
    if (dibSize == 0 || pixels.Top == nullptr) {
        return false;
    }
    fw::UniqueGlobal dib =
        GlobalBlock(dibSize, [&](uint8_t* bytes) { WritePackedDib(pixels, bytes); });
    if (!dib) {
        return false;
    }
    if (pngFormat_ != 0) {
        if (!shot.PngBytes.empty()) {
            png_ = GlobalBlock(shot.PngBytes.size(), [&](uint8_t* bytes) {
                std::memcpy(bytes, shot.PngBytes.data(), shot.PngBytes.size());
            });
        } else if (shot.PngInFile) {
            png_ = FileBlock(shot.Path);
        }
    }
    dib_ = std::move(dib);
    return true;
}

void ShotClipboard::Drop() {
    png_.Reset();
    dib_.Reset();
}

ShotClipboard::Outcome ShotClipboard::TryPut(HWND owner) {
    if (!dib_) {
        return Outcome::Failed;
    }
    if (!::OpenClipboard(owner)) {
        return Outcome::Busy;
    }
    Outcome outcome = Outcome::Failed;
    // Emptied by the frame's window, which so becomes the clipboard's owner.
    if (::EmptyClipboard()) {
        // The file first: a program that takes the first format it knows takes the PNG.
        bool placed = true;
        if (png_) {
            placed = ::SetClipboardData(pngFormat_, png_.Get()) != nullptr;
            if (placed) {
                png_.Release();
            }
        }
        if (::SetClipboardData(CF_DIB, dib_.Get()) != nullptr) {
            dib_.Release();
        } else {
            placed = false;
        }
        if (placed) {
            outcome = Outcome::Copied;
        } else {
            // Part of a shot is not the shot the notice says was not copied: a paste would give
            // the file's PNG in one program and nothing, or the clipboard's old picture, in
            // another.
            ::EmptyClipboard();
        }
    }
    ::CloseClipboard();
    Drop();  // what the clipboard did not take
    return outcome;
}
