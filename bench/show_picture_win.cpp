// Shows one BMP file over the whole virtual screen, on top of everything, so that a screen
// capture inside the Wine desktop sees the same fixed content on every run.
//
//   mirelo_show_picture.exe PICTURE.bmp READY_FILE
//
// READY_FILE is created once the picture has been painted; deleting it ends the program. The
// benchmark starts and stops the program through that file, so it never has to look for the
// program's process.

#include <windows.h>
#include <shellapi.h>

#include "framework/gdi_scope_win.h"
#include "framework/unique_handle_win.h"

namespace {

constexpr UINT_PTR WATCH_TIMER = 1;
constexpr UINT WATCH_INTERVAL_MS = 100;
constexpr wchar_t WINDOW_CLASS[] = L"MireloBenchPicture";

struct Picture {
    fw::UniqueBitmap Bitmap;
    fw::UniqueCreatedDc Dc;
    HGDIOBJ Previous = nullptr;
    const wchar_t* ReadyFile = nullptr;
    bool Announced = false;
};

Picture g_picture;

bool ReadyFileExists() {
    return ::GetFileAttributesW(g_picture.ReadyFile) != INVALID_FILE_ATTRIBUTES;
}

void Announce() {
    fw::UniqueFile file(::CreateFileW(g_picture.ReadyFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    g_picture.Announced = true;
}

LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            fw::PaintDc paint(window);
            RECT client{};
            ::GetClientRect(window, &client);
            ::BitBlt(paint.Get(), 0, 0, client.right, client.bottom, g_picture.Dc.Get(), 0, 0,
                     SRCCOPY);
            return 0;
        }
        case WM_TIMER:
            if (!g_picture.Announced) {
                // The first tick comes after the first paint has reached the screen.
                ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0,
                               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                Announce();
            } else if (!ReadyFileExists()) {
                ::DestroyWindow(window);
            }
            return 0;
        case WM_DESTROY:
            ::KillTimer(window, WATCH_TIMER);
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

// A GUI program, so that Wine opens no console window on the desktop for it.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 3) {
        return 2;
    }
    ::SetProcessDPIAware();
    g_picture.ReadyFile = argv[2];
    ::DeleteFileW(g_picture.ReadyFile);

    g_picture.Bitmap.Reset(static_cast<HBITMAP>(
        ::LoadImageW(nullptr, argv[1], IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
    if (!g_picture.Bitmap) {
        return 3;
    }
    g_picture.Dc.Reset(::CreateCompatibleDC(nullptr));
    g_picture.Previous = ::SelectObject(g_picture.Dc.Get(), g_picture.Bitmap.Get());

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = PictureProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = WINDOW_CLASS;
    ::RegisterClassW(&windowClass);

    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    HWND window = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WINDOW_CLASS, L"",
                                    WS_POPUP | WS_VISIBLE, left, top, width, height, nullptr,
                                    nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        return 4;
    }
    ::UpdateWindow(window);
    ::SetTimer(window, WATCH_TIMER, WATCH_INTERVAL_MS, nullptr);

    // argv stays allocated: the ready file's name is read until the end.
    MSG message{};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::SelectObject(g_picture.Dc.Get(), g_picture.Previous);
    return 0;
}
