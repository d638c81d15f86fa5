#pragma once
// The save-folder dialog: the folder is typed or picked, and stored only after it has been
// created and a file could be written into it.

#include <windows.h>

#include <string>

#include "framework/dialog_win.h"
#include "settings/settings_host_win.h"

class CSaveDirectoryDialog : public fw::ModalDialog {
  public:
    // The settings whose save folder it shows and, once proven writable, changes.
    explicit CSaveDirectoryDialog(SettingsHost& settings);
    ~CSaveDirectoryDialog() override;

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int notifyCode) override;

  private:
    void OnBrowse();

    SettingsHost& Host;
    HWND FolderEdit = nullptr;
};

// The shell's folder picker, offered initialFolder as its default folder. True when the user
// chose a file-system folder, which is then put into folder; folder is untouched otherwise.
bool PickFolder(HWND owner, const std::wstring& initialFolder, std::wstring& folder);

// Created and deleted again in a folder to prove that files can be written there.
inline const std::wstring WRITE_TEST_FILE_NAME = L"{5C0B40CA-7518-4BDD-B3BE-50A1C12B3E9F}.tmp";

inline const std::wstring FOLDER_NOT_WRITABLE_MESSAGE =
    L"フォルダに書き込めません。別のフォルダを指定してください。";
