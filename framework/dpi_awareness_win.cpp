#include "framework/dpi_awareness_win.h"

#include "framework/gdi_scope_win.h"

namespace fw {
namespace {

// The DPI_AWARENESS_CONTEXT values, which are pseudo handles.
const HANDLE PER_MONITOR_AWARE_V2_CONTEXT = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
const HANDLE PER_MONITOR_AWARE_CONTEXT = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));
// MDT_EFFECTIVE_DPI of GetDpiForMonitor.
constexpr int EFFECTIVE_DPI = 0;

using SetThreadContextFunction = HANDLE(WINAPI*)(HANDLE);
using GetThreadContextFunction = HANDLE(WINAPI*)();
using AwarenessOfContextFunction = int(WINAPI*)(HANDLE);
using DpiForWindowFunction = UINT(WINAPI*)(HWND);
using DpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

template <class Function>
Function LookUp(HMODULE module, const char* name) {
    if (module == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

HMODULE User32() {
    return ::GetModuleHandleW(L"user32.dll");
}

// shcore.dll is not loaded by the program otherwise; it stays loaded once it was (it is one of
// Windows' own and small), so the function found in it stays valid. Only the system folder is
// searched, never the program's or the current folder. Windows 7 has neither the DLL nor, before
// its 2011 loader update, the flag: either way there is no module and the fallbacks answer.
HMODULE Shcore() {
    static const HMODULE module =
        ::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module;
}

}  // namespace

PerMonitorDpiScope::PerMonitorDpiScope() {
    const auto setContext =
        LookUp<SetThreadContextFunction>(User32(), "SetThreadDpiAwarenessContext");
    if (setContext == nullptr) {
        return;
    }
    previous_ = setContext(PER_MONITOR_AWARE_V2_CONTEXT);
    if (previous_ == nullptr) {
        previous_ = setContext(PER_MONITOR_AWARE_CONTEXT);
    }
}

PerMonitorDpiScope::~PerMonitorDpiScope() {
    if (previous_ == nullptr) {
        return;
    }
    const auto setContext =
        LookUp<SetThreadContextFunction>(User32(), "SetThreadDpiAwarenessContext");
    if (setContext != nullptr) {
        setContext(previous_);
    }
}

DpiAwareness ThreadDpiAwareness() {
    const auto getContext =
        LookUp<GetThreadContextFunction>(User32(), "GetThreadDpiAwarenessContext");
    const auto awarenessOf =
        LookUp<AwarenessOfContextFunction>(User32(), "GetAwarenessFromDpiAwarenessContext");
    if (getContext == nullptr || awarenessOf == nullptr) {
        return DpiAwareness::Unknown;
    }
    switch (awarenessOf(getContext())) {
        case 0:
            return DpiAwareness::Unaware;
        case 1:
            return DpiAwareness::SystemAware;
        case 2:
            return DpiAwareness::PerMonitorAware;
        default:
            return DpiAwareness::Unknown;
    }
}

int MonitorDpi(HMONITOR monitor, HWND window) {
    if (monitor != nullptr) {
        const auto forMonitor = LookUp<DpiForMonitorFunction>(Shcore(), "GetDpiForMonitor");
        UINT dpiX = 0;
        UINT dpiY = 0;
        if (forMonitor != nullptr && SUCCEEDED(forMonitor(monitor, EFFECTIVE_DPI, &dpiX, &dpiY)) &&
            dpiY != 0) {
            return static_cast<int>(dpiY);
        }
    }
    if (window != nullptr) {
        const auto forWindow = LookUp<DpiForWindowFunction>(User32(), "GetDpiForWindow");
        const UINT dpi = forWindow != nullptr ? forWindow(window) : 0;
        if (dpi != 0) {
            return static_cast<int>(dpi);
        }
    }
    ClientDc screen(nullptr);
    return ::GetDeviceCaps(screen.Get(), LOGPIXELSY);
}

}  // namespace fw
