// A program that imports every DPI function that mirelo.exe must only look up at run time, so
// that the import check can be seen to refuse each of them. It declares the newest Windows as
// its target, which the program itself never does.
#undef _WIN32_WINNT
#undef WINVER
#define _WIN32_WINNT 0x0A00
#define WINVER 0x0A00
#include <windows.h>
#include <shellscalingapi.h>

int main(int argc, char**) {
    // Called only with arguments, which nobody gives: the imports are what counts.
    if (argc > 1) {
        UINT x = 0;
        ::SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        ::GetDpiForWindow(nullptr);
        ::GetDpiForMonitor(nullptr, MDT_EFFECTIVE_DPI, &x, &x);
        ::SetThreadDpiHostingBehavior(DPI_HOSTING_BEHAVIOR_DEFAULT);
        ::SetDialogDpiChangeBehavior(nullptr, DDC_DEFAULT, DDC_DEFAULT);
    }
    return 0;
}
