#pragma once
// Lets a test stand between the program's code and one Windows function. The test executable
// links the program's code, whose calls of a DLL function all go through one entry of the
// executable's import table; an ImportHook puts the test's function into that entry for the
// time of its life and gives the original back to whoever wants to pass a call on. The
// shipping program has no such seam: this is the test executable's own table.

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

// The import table entries the tests use, as the MinGW import libraries name them.
extern "C" decltype(&::Shell_NotifyIconW) __imp_Shell_NotifyIconW;
extern "C" decltype(&::SetFileTime) __imp_SetFileTime;
extern "C" decltype(&::SetFileInformationByHandle) __imp_SetFileInformationByHandle;
extern "C" decltype(&::SetFileAttributesW) __imp_SetFileAttributesW;
extern "C" decltype(&::CloseHandle) __imp_CloseHandle;
extern "C" decltype(&::CreateThread) __imp_CreateThread;
extern "C" decltype(&::FindFirstFileW) __imp_FindFirstFileW;
extern "C" decltype(&::OpenClipboard) __imp_OpenClipboard;
extern "C" decltype(&::SetClipboardData) __imp_SetClipboardData;
extern "C" decltype(&::MoveFileExW) __imp_MoveFileExW;
extern "C" decltype(&::GetTickCount64) __imp_GetTickCount64;
extern "C" decltype(&::Sleep) __imp_Sleep;
extern "C" decltype(&::SetTimer) __imp_SetTimer;
extern "C" decltype(&::ShellExecuteExW) __imp_ShellExecuteExW;
extern "C" decltype(&::SHOpenFolderAndSelectItems) __imp_SHOpenFolderAndSelectItems;
extern "C" decltype(&::RegisterHotKey) __imp_RegisterHotKey;
extern "C" decltype(&::BitBlt) __imp_BitBlt;
extern "C" decltype(&::EnumDisplayMonitors) __imp_EnumDisplayMonitors;

template <class FunctionPointer>
class ImportHook {
  public:
    ImportHook(FunctionPointer& entry, FunctionPointer replacement)
        : entry_(entry), original_(entry) {
        Write(replacement);
    }
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;
    ~ImportHook() { Write(original_); }

    FunctionPointer Original() const { return original_; }

  private:
    void Write(FunctionPointer value) {
        DWORD protection = 0;
        ::VirtualProtect(&entry_, sizeof(entry_), PAGE_READWRITE, &protection);
        entry_ = value;
        ::VirtualProtect(&entry_, sizeof(entry_), protection, &protection);
    }

    FunctionPointer& entry_;
    FunctionPointer original_;
};
