// Opening a save folder in the shell, also one longer than MAX_PATH: what the shell is handed
// must name that very folder, whatever form it takes.

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/unique_handle_win.h"
#include "shots/long_path.h"
#include "tests/win/engine_test_frame_win.h"
#include "tests/win/import_hook_win.h"
#include "tray/open_folder_win.h"

namespace {

// Longer than a plain path may be.
constexpr size_t LONG_FOLDER_CHARACTERS = 300;

// Stands in for the shell: records the folder each call of ShellExecuteExW names, as a path
// read back from the item id list or as the file given, and opens nothing. Under Wine the
// parse of a folder past MAX_PATH into an item id list now fails, now works: either way is
// taken.
class ShellRecorder {
  public:
    ShellRecorder() { instance_ = this; }
    ShellRecorder(const ShellRecorder&) = delete;
    ShellRecorder& operator=(const ShellRecorder&) = delete;
    ~ShellRecorder() { instance_ = nullptr; }
    struct Target {
        std::wstring Path;
        bool ItemIdList = false;
    };
    const std::vector<Target>& Targets() const { return targets_; }

  private:
    static BOOL WINAPI Execute(SHELLEXECUTEINFOW* info) {
        Target target;
        target.ItemIdList = (info->fMask & SEE_MASK_IDLIST) != 0;
        if (target.ItemIdList && info->lpIDList != nullptr) {
            std::wstring path(32768, L'\0');
            if (::SHGetPathFromIDListEx(static_cast<PCIDLIST_ABSOLUTE>(info->lpIDList), path.data(),
                                        static_cast<DWORD>(path.size()), GPFIDL_DEFAULT)) {
                target.Path = path.c_str();
            }
        } else if (info->lpFile != nullptr) {
            target.Path = info->lpFile;
        }
        instance_->targets_.push_back(target);
        info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
        return TRUE;
    }
    static inline ShellRecorder* instance_ = nullptr;
    std::vector<Target> targets_;
    ImportHook<decltype(__imp_ShellExecuteExW)> hook_{__imp_ShellExecuteExW, &Execute};
};

// The volume and index of a folder: the same for every path that names it.
std::optional<std::pair<DWORD, ULONGLONG>> FolderIdentity(const std::wstring& path) {
    fw::UniqueFile folder(::CreateFileW(FileSystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr));
    BY_HANDLE_FILE_INFORMATION facts{};
    if (!folder || !::GetFileInformationByHandle(folder.Get(), &facts)) {
        return std::nullopt;
    }
    return std::pair{facts.dwVolumeSerialNumber,
                     (static_cast<ULONGLONG>(facts.nFileIndexHigh) << 32) | facts.nFileIndexLow};
}

}  // namespace

TEST(OpenFolder, TheShellIsHandedTheFolderItselfShortOrLongerThanMaxPath) {
    engine_test::ScratchFolder scratch;
    ASSERT_FALSE(scratch.Path().empty());
    std::wstring longFolder = scratch / L"長い保存先";
    while (longFolder.size() < LONG_FOLDER_CHARACTERS) {
        longFolder += L"\\" + std::wstring(40, L'x');
    }
    const std::wstring folders[] = {scratch / L"短い", longFolder};
    for (const std::wstring& folder : folders) {
        const std::wstring place = FileSystemPath(folder);
        for (const std::wstring& part : FoldersBelowRoot(place)) {
            ::CreateDirectoryW(part.c_str(), nullptr);
        }
        const auto identity = FolderIdentity(place);
        ASSERT_TRUE(identity.has_value()) << folder.size();

        ShellRecorder shell;
        EXPECT_TRUE(OpenFolderInShell(place)) << folder.size();
        ASSERT_EQ(shell.Targets().size(), 1u) << folder.size();
        const ShellRecorder::Target& target = shell.Targets().front();
        // A path handed as it is must be a plain one, which every path call of the shell takes;
        // an item id list carries names of any length.
        if (!target.ItemIdList) {
            EXPECT_LT(target.Path.size(), static_cast<size_t>(MAX_PATH)) << folder.size();
        }
        EXPECT_EQ(FolderIdentity(target.Path), identity) << folder.size();
    }
    engine_test::RemoveTree(FileSystemPath(scratch / L"長い保存先"));
}
