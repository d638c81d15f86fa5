// A small Windows program that the end-to-end tests start beside Mirelo in the same desktop:
//
//   e2e_helper.exe hotkey MARKER
//       takes the hotkey Ctrl + Shift + F12 for itself, as another program might;
//   e2e_helper.exe window LEFT TOP WIDTH HEIGHT MARKER
//       shows a borderless window filled with pure magenta at that place and makes it the
//       foreground window;
//   e2e_helper.exe noise LEFT TOP WIDTH HEIGHT MARKER
//       the same with random pixels, a picture that takes the image encoders long to write;
//   e2e_helper.exe hidden MARKER
//       makes a window that is never shown the foreground window, so that no visible window
//       is active (the virtual desktop itself counts as an active, visible window).
//
// Once set up it writes one line to the file MARKER ("registered", "failed <error>",
// "shown <left> <top> <right> <bottom>", "foreground hidden" or "foreground other") and then
// runs until it is ended.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr wchar_t CLASS_NAME[] = L"MireloE2eHelper";
constexpr COLORREF FILL_COLOUR = RGB(255, 0, 255);

// The picture of the noise window, made once; null for the plain magenta window.
HBITMAP noiseBitmap = nullptr;

HBITMAP MakeNoise(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        return nullptr;
    }
    auto* pixel = static_cast<unsigned*>(bits);
    unsigned state = 2463534242u;
    for (long i = 0; i < static_cast<long>(width) * height; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        pixel[i] = state & 0x00FFFFFFu;
    }
    return bitmap;
}

LRESULT CALLBACK HelperProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window, &paint);
        HBRUSH brush = ::CreateSolidBrush(FILL_COLOUR);
        RECT client;
        ::GetClientRect(window, &client);
        if (noiseBitmap != nullptr) {
            HDC source = ::CreateCompatibleDC(dc);
            HGDIOBJ old = ::SelectObject(source, noiseBitmap);
            ::BitBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
            ::SelectObject(source, old);
            ::DeleteDC(source);
        } else {
            ::FillRect(dc, &client, brush);
        }
        ::DeleteObject(brush);
        ::EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void WriteMarker(const wchar_t* path, const char* text) {
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    ::WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    ::CloseHandle(file);
}

int RunLoop() {
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}

HWND CreateHelperWindow(DWORD style, DWORD exStyle, int x, int y, int width, int height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = HelperProcedure;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.lpszClassName = CLASS_NAME;
    ::RegisterClassW(&wc);
    return ::CreateWindowExW(exStyle, CLASS_NAME, L"Mirelo test helper", style, x, y, width, height,
                             nullptr, nullptr, wc.hInstance, nullptr);
}

int TakeHotKey(const wchar_t* marker) {
    HWND window = CreateHelperWindow(WS_OVERLAPPED, 0, 0, 0, 10, 10);
    char line[64];
    if (::RegisterHotKey(window, 1, MOD_CONTROL | MOD_SHIFT, VK_F12)) {
        std::snprintf(line, sizeof(line), "registered\n");
    } else {
        std::snprintf(line, sizeof(line), "failed %lu\n", ::GetLastError());
    }
    WriteMarker(marker, line);
    return RunLoop();
}

int ShowWindowAt(int left, int top, int width, int height, const wchar_t* marker) {
    HWND window = CreateHelperWindow(WS_POPUP, 0, left, top, width, height);
    ::ShowWindow(window, SW_SHOW);
    ::UpdateWindow(window);
    ::SetForegroundWindow(window);
    RECT rect;
    ::GetWindowRect(window, &rect);
    char line[96];
    std::snprintf(line, sizeof(line), "shown %ld %ld %ld %ld\n", rect.left, rect.top, rect.right,
                  rect.bottom);
    WriteMarker(marker, line);
    return RunLoop();
}

int TakeForegroundHidden(const wchar_t* marker) {
    HWND window = CreateHelperWindow(WS_OVERLAPPED, 0, 0, 0, 100, 100);
    ::SetForegroundWindow(window);
    bool hidden = ::GetForegroundWindow() == window && !::IsWindowVisible(window);
    WriteMarker(marker, hidden ? "foreground hidden\n" : "foreground other\n");
    return RunLoop();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (args == nullptr) {
        return 2;
    }
    if (count == 3 && ::lstrcmpW(args[1], L"hotkey") == 0) {
        return TakeHotKey(args[2]);
    }
    if (count == 3 && ::lstrcmpW(args[1], L"hidden") == 0) {
        return TakeForegroundHidden(args[2]);
    }
    if (count == 7 && ::lstrcmpW(args[1], L"noise") == 0) {
        noiseBitmap = MakeNoise(_wtoi(args[4]), _wtoi(args[5]));
        return ShowWindowAt(_wtoi(args[2]), _wtoi(args[3]), _wtoi(args[4]), _wtoi(args[5]),
                            args[6]);
    }
    if (count == 7 && ::lstrcmpW(args[1], L"window") == 0) {
        return ShowWindowAt(_wtoi(args[2]), _wtoi(args[3]), _wtoi(args[4]), _wtoi(args[5]),
                            args[6]);
    }
    return 2;
}
