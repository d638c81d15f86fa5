// A small Windows program that the end-to-end tests start beside Mirelo in the same desktop:
//
//   e2e_helper.exe hotkey [MODIFIERS KEY] MARKER
//       takes the hotkey Ctrl + Shift + F12 for itself, as another program might, or the one
//       of these RegisterHotKey modifier flags and virtual-key code (decimal numbers);
//   e2e_helper.exe window LEFT TOP WIDTH HEIGHT MARKER
//       shows a borderless window filled with pure magenta at that place and makes it the
//       foreground window;
//   e2e_helper.exe noise LEFT TOP WIDTH HEIGHT MARKER
//       the same with random pixels, a picture that takes the image encoders long to write and
//       in which no two places look alike; windows of other places or sizes show other pixels;
//   e2e_helper.exe maximized LEFT TOP WIDTH HEIGHT MARKER
//       the noise window maximised, with its frame at that place: as a maximised window whose
//       borders overhang its monitor;
//   e2e_helper.exe hidden MARKER
//       makes a window that is never shown the foreground window, so that no visible window
//       is active (the virtual desktop itself counts as an active, visible window);
//   e2e_helper.exe trayicon MARKER
//       puts an icon into the notification area. Wine's virtual desktop shows its taskbar, and
//       takes it out of the work area, only once there is something to show in it;
//   e2e_helper.exe hold FILE [FILE...] MARKER
//       opens each file for reading and lets others only read it, as a virus scanner or an
//       indexer may hold a program file: while held it can be neither replaced nor deleted.
//
// Once set up it writes one line to the file MARKER ("registered", "failed <error>",
// "shown <left> <top> <right> <bottom>" (with " maximized" for a maximised window),
// "foreground hidden", "foreground other",
// "icon added" or "held") and then
// runs until it is ended. These modes write their line and end:
//
//   e2e_helper.exe workarea MARKER
//       "workarea <left> <top> <right> <bottom> taskbar <left> <top> <right> <bottom>": the
//       work area of the monitor under the mouse and the taskbar's window ("taskbar none"
//       while there is none);
//   e2e_helper.exe dpi MARKER
//       "dpi <LOGPIXELSY>": the system DPI that a program started now is given;
//   e2e_helper.exe monitors MARKER
//       one line "monitor <left> <top> <right> <bottom> work <left> <top> <right> <bottom>"
//       for each display monitor as a program started now sees it, the primary one first,
//       then "virtual <left> <top> <width> <height>" and "end";
//   e2e_helper.exe run MARKER PROGRAM [ARGUMENT...]
//       runs the program in this desktop and waits for its end: "ended <exit code>", or
//       "failed <error>" when it cannot be started;
//   e2e_helper.exe unresponsive CLASS MARKER
//       waits until a top-level window of that class exists and has stopped answering
//       messages (its thread is busy, for instance in a shutdown wait): "unresponsive";
//   e2e_helper.exe texts TITLE MARKER
//       the texts of the visible windows inside the visible top-level window of that title
//       (trailing blanks of titles ignored), in UTF-8, one window a line with its line breaks
//       written as \n and, for check boxes and radio buttons, a tab and "checked" or
//       "unchecked"; then the line "end"; "none" when there is no such window;
//   e2e_helper.exe boxes TITLE MARKER
//       the visible windows of the dialogs placed inside the visible top-level window of that
//       title (a wizard's pages), one a line: its class, its rectangle "<left> <top> <right>
//       <bottom>", its dialog's client rectangle, both in screen coordinates, and its text as
//       texts writes it, separated by tabs; then "end"; "none" when there is no such window;
//   e2e_helper.exe icongroup FILE MARKER
//       "first icon group <name>": the first icon group resource of the program file, the one
//       the shell shows as the file's icon 0; "no icon group", or "failed <error>" when the file
//       cannot be opened.
//
// And this one writes "reading" once it has looked at the folder for the first time, then
// runs until it is ended:
//
//   e2e_helper.exe reader FOLDER HOLD_MS LOG MARKER
//       opens every new file of the folder whose name begins with "mlo-" (lock files left out)
//       the moment it can, for reading and sharing reading only, as an indexer or a sync
//       client does, keeps it open HOLD_MS milliseconds, and adds "opened NAME" to the file
//       LOG. A file that cannot be opened yet is tried again and again until it opens or its
//       name is gone.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>

namespace {

constexpr wchar_t CLASS_NAME[] = L"MireloE2eHelper";
constexpr COLORREF FILL_COLOUR = RGB(255, 0, 255);

// The picture of the noise window, made once; null for the plain magenta window.
HBITMAP noiseBitmap = nullptr;

// Every window's noise starts from its own place and size.
unsigned NoiseSeed(int left, int top, int width, int height) {
    unsigned seed = 2463534242u;
    for (int value : {left, top, width, height}) {
        seed = (seed ^ static_cast<unsigned>(value)) * 16777619u;
    }
    return seed != 0 ? seed : 1;
}

HBITMAP MakeNoise(int width, int height, unsigned seed) {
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
    unsigned state = seed;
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

int TakeHotKey(UINT modifiers, UINT key, const wchar_t* marker) {
    HWND window = CreateHelperWindow(WS_OVERLAPPED, 0, 0, 0, 10, 10);
    char line[64];
    if (::RegisterHotKey(window, 1, modifiers, key)) {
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

int ShowMaximizedNoise(int left, int top, int width, int height, const wchar_t* marker) {
    HWND window = CreateHelperWindow(WS_POPUP, 0, left, top, width, height);
    ::ShowWindow(window, SW_MAXIMIZE);
    // Back to the given frame, maximised all the same: a maximised window's frame reaches past
    // its monitor where its borders overhang onto the neighbours and the task bar.
    ::SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    noiseBitmap = MakeNoise(width, height, NoiseSeed(left, top, width, height));
    ::InvalidateRect(window, nullptr, FALSE);
    ::UpdateWindow(window);
    ::SetForegroundWindow(window);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::DispatchMessageW(&message);
    }
    RECT rect;
    ::GetWindowRect(window, &rect);
    char line[96];
    std::snprintf(line, sizeof(line), "shown %ld %ld %ld %ld%s\n", rect.left, rect.top, rect.right,
                  rect.bottom, ::IsZoomed(window) ? " maximized" : "");
    WriteMarker(marker, line);
    return RunLoop();
}

BOOL CALLBACK DescribeMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM lines) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoW(monitor, &info);
    char line[160];
    std::snprintf(line, sizeof(line), "monitor %ld %ld %ld %ld work %ld %ld %ld %ld\n",
                  info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right,
                  info.rcMonitor.bottom, info.rcWork.left, info.rcWork.top, info.rcWork.right,
                  info.rcWork.bottom);
    auto* text = reinterpret_cast<std::string*>(lines);
    // The primary monitor, the one at the origin, leads.
    if (info.dwFlags & MONITORINFOF_PRIMARY) {
        text->insert(0, line);
    } else {
        text->append(line);
    }
    return TRUE;
}

int ReportMonitors(const wchar_t* marker) {
    std::string lines;
    ::EnumDisplayMonitors(nullptr, nullptr, DescribeMonitor, reinterpret_cast<LPARAM>(&lines));
    char line[96];
    std::snprintf(line, sizeof(line), "virtual %d %d %d %d\nend\n",
                  ::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                  ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
    lines += line;
    WriteMarker(marker, lines.c_str());
    return 0;
}

int TakeForegroundHidden(const wchar_t* marker) {
    HWND window = CreateHelperWindow(WS_OVERLAPPED, 0, 0, 0, 100, 100);
    ::SetForegroundWindow(window);
    bool hidden = ::GetForegroundWindow() == window && !::IsWindowVisible(window);
    WriteMarker(marker, hidden ? "foreground hidden\n" : "foreground other\n");
    return RunLoop();
}

int AddTrayIcon(const wchar_t* marker) {
    HWND window = CreateHelperWindow(WS_OVERLAPPED, 0, 0, 0, 10, 10);
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = 1;
    data.uFlags = NIF_ICON | NIF_TIP;
    data.hIcon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    ::lstrcpynW(data.szTip, L"Mirelo test helper", ARRAYSIZE(data.szTip));
    WriteMarker(marker, ::Shell_NotifyIconW(NIM_ADD, &data) ? "icon added\n" : "icon failed\n");
    return RunLoop();
}

int HoldFiles(wchar_t** paths, int count, const wchar_t* marker) {
    for (int i = 0; i < count; ++i) {
        HANDLE file = ::CreateFileW(paths[i], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            char line[64];
            std::snprintf(line, sizeof(line), "failed %lu\n", ::GetLastError());
            WriteMarker(marker, line);
            return 1;
        }
    }
    WriteMarker(marker, "held\n");
    // Held until the process is ended.
    for (;;) {
        ::Sleep(INFINITE);
    }
}

int ReportDpi(const wchar_t* marker) {
    HDC screen = ::GetDC(nullptr);
    char line[32];
    std::snprintf(line, sizeof(line), "dpi %d\n", ::GetDeviceCaps(screen, LOGPIXELSY));
    ::ReleaseDC(nullptr, screen);
    WriteMarker(marker, line);
    return 0;
}

int ReportWorkArea(const wchar_t* marker) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoW(::MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &info);
    char taskbar[64] = "none";
    HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    RECT bar{};
    if (tray != nullptr && ::IsWindowVisible(tray) && ::GetWindowRect(tray, &bar)) {
        std::snprintf(taskbar, sizeof(taskbar), "%ld %ld %ld %ld", bar.left, bar.top, bar.right,
                      bar.bottom);
    }
    char line[160];
    std::snprintf(line, sizeof(line), "workarea %ld %ld %ld %ld taskbar %s\n", info.rcWork.left,
                  info.rcWork.top, info.rcWork.right, info.rcWork.bottom, taskbar);
    WriteMarker(marker, line);
    return 0;
}

int RunAndWait(const wchar_t* marker, wchar_t** command, int count) {
    std::wstring line;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            line += L' ';
        }
        const bool quote = std::wcschr(command[i], L' ') != nullptr || command[i][0] == L'\0';
        line += quote ? L"\"" + std::wstring(command[i]) + L"\"" : std::wstring(command[i]);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    char text[64];
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        std::snprintf(text, sizeof(text), "failed %lu\n", ::GetLastError());
        WriteMarker(marker, text);
        return 1;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    std::snprintf(text, sizeof(text), "ended %lu\n", code);
    WriteMarker(marker, text);
    return 0;
}

int WaitUntilUnresponsive(const wchar_t* windowClass, const wchar_t* marker) {
    // Far longer than a thread that runs its message loop ever keeps a message waiting.
    constexpr UINT ANSWER_MILLISECONDS = 2000;
    for (;;) {
        HWND window = ::FindWindowW(windowClass, nullptr);
        DWORD_PTR result = 0;
        if (window != nullptr &&
            ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, ANSWER_MILLISECONDS,
                                  &result) == 0 &&
            ::IsWindow(window)) {
            WriteMarker(marker, "unresponsive\n");
            return 0;
        }
        ::Sleep(50);
    }
}

std::string Utf8(const std::wstring& text) {
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(),
                          length, nullptr, nullptr);
    return out;
}

std::wstring TrimmedRight(std::wstring text) {
    text.erase(text.find_last_not_of(L' ') + 1);
    return text;
}

// The text of a window of another process: WM_GETTEXT is passed across processes, and controls
// such as edit boxes keep their text where only that message reaches it.
std::wstring TextOf(HWND window) {
    constexpr UINT ANSWER_MILLISECONDS = 5000;
    DWORD_PTR length = 0;
    if (::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, ANSWER_MILLISECONDS,
                              &length) == 0) {
        return {};
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                          SMTO_NORMAL, ANSWER_MILLISECONDS, &copied);
    text.resize(copied);
    return text;
}

struct WindowSearch {
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK FindByTitle(HWND window, LPARAM search) {
    auto* wanted = reinterpret_cast<WindowSearch*>(search);
    if (::IsWindowVisible(window) && TrimmedRight(TextOf(window)) == wanted->title) {
        wanted->found = window;
        return FALSE;
    }
    return TRUE;
}

// A window's text in UTF-8 on one line, its line breaks written as \n.
std::string OneLine(const std::wstring& text) {
    std::string line;
    for (char c : Utf8(text)) {
        if (c == '\n') {
            line += "\\n";
        } else if (c != '\r') {
            line += c;
        }
    }
    return line;
}

BOOL CALLBACK CollectText(HWND window, LPARAM lines) {
    if (!::IsWindowVisible(window)) {
        return TRUE;
    }
    std::wstring text = TextOf(window);
    if (text.empty()) {
        return TRUE;
    }
    std::string line = OneLine(text);
    wchar_t className[32] = {};
    ::GetClassNameW(window, className, ARRAYSIZE(className));
    const LONG_PTR kind = ::GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
    if (::lstrcmpiW(className, L"Button") == 0 &&
        (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE ||
         kind == BS_AUTO3STATE || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON)) {
        DWORD_PTR state = 0;
        ::SendMessageTimeoutW(window, BM_GETCHECK, 0, 0, SMTO_NORMAL, 5000, &state);
        line += state == BST_CHECKED ? "\tchecked" : "\tunchecked";
    }
    *reinterpret_cast<std::string*>(lines) += line + "\n";
    return TRUE;
}

// The lines that `collect` adds for each window inside the visible top-level window of that
// title, then "end"; "none" when there is no such window.
int ReportChildren(const wchar_t* title, const wchar_t* marker, WNDENUMPROC collect) {
    WindowSearch search{TrimmedRight(title)};
    ::EnumWindows(FindByTitle, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) {
        WriteMarker(marker, "none\n");
        return 1;
    }
    std::string lines;
    ::EnumChildWindows(search.found, collect, reinterpret_cast<LPARAM>(&lines));
    lines += "end\n";
    WriteMarker(marker, lines.c_str());
    return 0;
}

std::string RectText(const RECT& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
           " " + std::to_string(r.bottom);
}

BOOL CALLBACK CollectBoxes(HWND window, LPARAM lines) {
    // The top-level window's own decorations (a wizard's header band and its lines) are left
    // out: only the dialogs placed inside it, a wizard's pages, and what they hold.
    HWND parent = ::GetParent(window);
    RECT own{};
    RECT room{};
    if (!::IsWindowVisible(window) || parent == nullptr ||
        parent == ::GetAncestor(window, GA_ROOT) || !::GetWindowRect(window, &own) ||
        !::GetClientRect(parent, &room)) {
        return TRUE;
    }
    ::MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&room), 2);
    wchar_t className[32] = {};
    ::GetClassNameW(window, className, ARRAYSIZE(className));
    *reinterpret_cast<std::string*>(lines) += Utf8(className) + "\t" + RectText(own) + "\t" +
                                              RectText(room) + "\t" + OneLine(TextOf(window)) +
                                              "\n";
    return TRUE;
}

BOOL CALLBACK KeepFirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR first) {
    *reinterpret_cast<std::wstring*>(first) =
        IS_INTRESOURCE(name) ? std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : name;
    return FALSE;
}

int ReportFirstIconGroup(const wchar_t* path, const wchar_t* marker) {
    HMODULE file =
        ::LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    char line[160];
    if (file == nullptr) {
        std::snprintf(line, sizeof(line), "failed %lu\n", ::GetLastError());
        WriteMarker(marker, line);
        return 1;
    }
    std::wstring first;
    ::EnumResourceNamesW(file, RT_GROUP_ICON, KeepFirstName, reinterpret_cast<LONG_PTR>(&first));
    ::FreeLibrary(file);
    const std::string text =
        first.empty() ? std::string("no icon group\n") : "first icon group " + Utf8(first) + "\n";
    WriteMarker(marker, text.c_str());
    return 0;
}

// The names in the folder that begin with "mlo-", lock files ("...-.tmp") left out.
std::set<std::wstring> ShotLikeNames(const std::wstring& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW entry{};
    HANDLE find = ::FindFirstFileW((folder + L"\\mlo-*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring name = entry.cFileName;
        const bool lock = name.size() >= 5 && name.compare(name.size() - 5, 5, L"-.tmp") == 0;
        if (!lock && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.insert(name);
        }
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    return names;
}

int ReadEveryNewFile(const wchar_t* folder, DWORD holdMs, const wchar_t* log,
                     const wchar_t* marker) {
    // The folder is listed this often while files wait to be opened; those are tried between
    // one listing and the next as fast as the machine allows, so that one is caught the moment
    // it can be opened, as a reader woken by the file system's notices would be.
    constexpr ULONGLONG LISTING_MS = 2;
    std::set<std::wstring> seen;     // every name met, opened or not
    std::set<std::wstring> pending;  // met, not opened yet, still there
    ULONGLONG listed = 0;
    bool reported = false;
    for (;;) {
        if (pending.empty() || ::GetTickCount64() - listed >= LISTING_MS) {
            for (const std::wstring& name : ShotLikeNames(folder)) {
                if (seen.insert(name).second) {
                    pending.insert(name);
                }
            }
            listed = ::GetTickCount64();
        }
        if (!reported) {
            WriteMarker(marker, "reading\n");
            reported = true;
        }
        for (auto it = pending.begin(); it != pending.end();) {
            const std::wstring path = std::wstring(folder) + L"\\" + *it;
            HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            const DWORD error = ::GetLastError();
            if (file != INVALID_HANDLE_VALUE) {
                ::Sleep(holdMs);
                ::CloseHandle(file);
                FILE* out = _wfopen(log, L"a");
                if (out != nullptr) {
                    std::fprintf(out, "opened %ls\n", it->c_str());
                    std::fclose(out);
                }
                it = pending.erase(it);
            } else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
                it = pending.erase(it);
            } else {
                ++it;  // held by its writer: tried again at once
            }
        }
        if (pending.empty()) {
            ::Sleep(1);
        }
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (args == nullptr) {
        return 2;
    }
    if (count == 3 && ::lstrcmpW(args[1], L"hotkey") == 0) {
        return TakeHotKey(MOD_CONTROL | MOD_SHIFT, VK_F12, args[2]);
    }
    if (count == 5 && ::lstrcmpW(args[1], L"hotkey") == 0) {
        return TakeHotKey(static_cast<UINT>(_wtoi(args[2])), static_cast<UINT>(_wtoi(args[3])),
                          args[4]);
    }
    if (count == 3 && ::lstrcmpW(args[1], L"hidden") == 0) {
        return TakeForegroundHidden(args[2]);
    }
    if (count == 3 && ::lstrcmpW(args[1], L"trayicon") == 0) {
        return AddTrayIcon(args[2]);
    }
    if (count == 3 && ::lstrcmpW(args[1], L"dpi") == 0) {
        return ReportDpi(args[2]);
    }
    if (count == 3 && ::lstrcmpW(args[1], L"workarea") == 0) {
        return ReportWorkArea(args[2]);
    }
    if (count == 3 && ::lstrcmpW(args[1], L"monitors") == 0) {
        return ReportMonitors(args[2]);
    }
    if (count >= 4 && ::lstrcmpW(args[1], L"hold") == 0) {
        return HoldFiles(args + 2, count - 3, args[count - 1]);
    }
    if (count >= 4 && ::lstrcmpW(args[1], L"run") == 0) {
        return RunAndWait(args[2], args + 3, count - 3);
    }
    if (count == 4 && ::lstrcmpW(args[1], L"unresponsive") == 0) {
        return WaitUntilUnresponsive(args[2], args[3]);
    }
    if (count == 4 && ::lstrcmpW(args[1], L"texts") == 0) {
        return ReportChildren(args[2], args[3], CollectText);
    }
    if (count == 4 && ::lstrcmpW(args[1], L"boxes") == 0) {
        return ReportChildren(args[2], args[3], CollectBoxes);
    }
    if (count == 4 && ::lstrcmpW(args[1], L"icongroup") == 0) {
        return ReportFirstIconGroup(args[2], args[3]);
    }
    if (count == 6 && ::lstrcmpW(args[1], L"reader") == 0) {
        return ReadEveryNewFile(args[2], static_cast<DWORD>(_wtoi(args[3])), args[4], args[5]);
    }
    if (count == 7 && ::lstrcmpW(args[1], L"noise") == 0) {
        noiseBitmap =
            MakeNoise(_wtoi(args[4]), _wtoi(args[5]),
                      NoiseSeed(_wtoi(args[2]), _wtoi(args[3]), _wtoi(args[4]), _wtoi(args[5])));
        return ShowWindowAt(_wtoi(args[2]), _wtoi(args[3]), _wtoi(args[4]), _wtoi(args[5]),
                            args[6]);
    }
    if (count == 7 && ::lstrcmpW(args[1], L"maximized") == 0) {
        return ShowMaximizedNoise(_wtoi(args[2]), _wtoi(args[3]), _wtoi(args[4]), _wtoi(args[5]),
                                  args[6]);
    }
    if (count == 7 && ::lstrcmpW(args[1], L"window") == 0) {
        return ShowWindowAt(_wtoi(args[2]), _wtoi(args[3]), _wtoi(args[4]), _wtoi(args[5]),
                            args[6]);
    }
    return 2;
}
