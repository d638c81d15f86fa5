#include "dialogs/save_directory_dialog_win.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "framework/application_win.h"
#include "framework/com_ptr_win.h"
#include "framework/sync_win.h"
#include "framework/unique_handle_win.h"
#include "resources/resource.h"
#include "settings/settings.h"
#include "shots/full_path.h"
#include "shots/join_path.h"
#include "shots/long_path.h"
#include "shots/save_folder_win.h"

namespace {

// Makes the folder with every missing parent and proves that a file can be written into it,
// as the shots will be: a folder of any length, made under its whole name. A relative text
// would name another place whenever the current folder changes, and the shots would not go
// where the test went: it is refused before anything is made.
bool CanWriteInto(const std::wstring& folder) {
    if (!IsFullPath(folder) || MakeSaveFolder(folder) == SaveFolderState::Unusable) {
        return false;
    }

    std::wstring testPath = JoinPath(FileSystemPath(folder), WRITE_TEST_FILE_NAME);
    fw::UniqueFile testFile(::CreateFileW(testPath.c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!testFile) {
        return false;
    }
    testFile.Reset();
    ::DeleteFileW(testPath.c_str());
    return true;
}

}  // namespace

bool PickFolder(HWND owner, const std::wstring& initialFolder, std::wstring& folder) {
    fw::ComPtr<IFileDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IFileDialog, dialog.PutVoid()))) {
        return false;
    }

    FILEOPENDIALOGOPTIONS options = 0;
    if (SUCCEEDED(dialog->GetOptions(&options))) {
        dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    } else {
        dialog->SetOptions(FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    }

    // A default folder, not a forced one: the picker prefers the folder the system remembers
    // from its last use by this program.
    if (!initialFolder.empty()) {
        std::vector<wchar_t> path(initialFolder.begin(), initialFolder.end());
        path.push_back(L'\0');
        fw::ComPtr<IShellItem> initialItem;
        if (SUCCEEDED(::SHCreateItemFromParsingName(path.data(), nullptr, IID_IShellItem,
                                                    initialItem.PutVoid()))) {
            dialog->SetDefaultFolder(initialItem.Get());
        }
    }

    if (FAILED(dialog->Show(owner))) {
        return false;
    }
    fw::ComPtr<IShellItem> chosen;
    if (FAILED(dialog->GetResult(chosen.Put())) || !chosen) {
        return false;
    }
    fw::CoTaskMemString chosenPath;
    if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, chosenPath.Put())) ||
        chosenPath.Get() == nullptr) {
        return false;
    }
    folder = chosenPath.Get();
    return true;
}

CSaveDirectoryDialog::CSaveDirectoryDialog(SettingsHost& settings)
    : fw::ModalDialog(IDD_SAVE_DIRECTORY), Host(settings) {}

CSaveDirectoryDialog::~CSaveDirectoryDialog() = default;

bool CSaveDirectoryDialog::OnInitDialog() {
    fw::ModalDialog::OnInitDialog();
    FolderEdit = Item(IDC_FOLDER_PATH);
    ::SetWindowTextW(FolderEdit, Host.Values().SaveDirectory.c_str());
    return true;
}

bool CSaveDirectoryDialog::OnCommand(int id, int notifyCode) {
    if (id == IDC_BROWSE_FOLDER && notifyCode == BN_CLICKED) {
        OnBrowse();
        return true;
    }
    return false;
}

void CSaveDirectoryDialog::OnBrowse() {
    // Only shown here; OK decides whether the folder becomes the setting.
    std::wstring current = fw::WindowText(FolderEdit);
    std::wstring chosen;
    if (PickFolder(Handle(), current, chosen)) {
        ::SetWindowTextW(FolderEdit, chosen.c_str());
    }
}

void CSaveDirectoryDialog::OnOK() {
    // Taken exactly as typed: no trimming and no tidying.
    std::wstring folder = fw::WindowText(FolderEdit);
    if (!CanWriteInto(folder)) {
        fw::MessageBox(FOLDER_NOT_WRITABLE_MESSAGE, MB_OK);
        return;
    }

    {
        fw::ScopeLock lock(Host.Lock());
        Host.Values().SaveDirectory = folder;
        Host.Store().WriteProfileString(settings_names::Section, settings_names::SaveDirectory,
                                        folder);
    }
    fw::ModalDialog::OnOK();
}
