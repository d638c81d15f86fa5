; Mirelo's installer and its uninstaller, in Japanese. tools/package.sh builds it with Debian's
; makensis:
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.1.1 -DPROGRAM=build/windows/mirelo.exe \
;            -DICON=build/windows/generated/mirelo.ico \
;            -DSIDE_PICTURE=build/windows/generated/installer_side.bmp \
;            -DOUTFILE=build/dist/Mirelo-1.0.1.1-setup.exe installer/mirelo.nsi
;
; Per user and with the user's own rights: the program goes into %LOCALAPPDATA%\Programs\Mirelo,
; every registry entry under HKEY_CURRENT_USER, and no administrator is asked for.
;
; Command line of the setup program, also for silent installs (/S):
;   /NOAUTOSTART  Mirelo is not started at sign-in (no Run value). Without it a fresh install
;                 starts Mirelo at sign-in, and an update keeps the choice of the installation
;                 it replaces.
;   /D=FOLDER     another folder to install into (NSIS's own; it must come last).
; The uninstaller takes /S as well; it is registered as the quiet uninstall string.
; Silently, both end with 0 when they are done and with 2 when they stopped without changing
; anything; a Mirelo that they had ended by then is started again (docs/guide-ja.md).

!ifndef VERSION
  !error "VERSION is not defined (tools/package.sh defines it)"
!endif
!ifndef PROGRAM
  !error "PROGRAM (the path of mirelo.exe) is not defined"
!endif
!ifndef ICON
  !error "ICON (the path of the program's icon) is not defined"
!endif
!ifndef SIDE_PICTURE
  !error "SIDE_PICTURE (the welcome and finish pages' picture) is not defined"
!endif
!ifndef OUTFILE
  !error "OUTFILE is not defined"
!endif

; The Windows we ship for is 64-bit; a 32-bit setup would not even start under a 64-bit-only Wine.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "WinMessages.nsh"

!define PRODUCT_NAME "Mirelo"
!define PUBLISHER "Tarnwick"
!define PROGRAM_FILE "mirelo.exe"
!define UNINSTALLER_FILE "uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\Mirelo.lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Mirelo"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Mirelo"
; Where the program keeps its settings (the company key and the program's key below it).
!define COMPANY_KEY "Software\Tarnwick"
!define SETTINGS_KEY "Software\Tarnwick\Mirelo"
; The program's hotkey and save folder where its settings hold none.
!define DEFAULT_HOTKEY_NAME "Ctrl + Shift + F12"
!define DEFAULT_SAVE_FOLDER_NAME "Mirelo画像"
; The window class of the program's hidden main frame. WM_CLOSE to it ends the program as its
; exit command does: it waits for the files that are being written, then removes its tray icon.
!define FRAME_CLASS "MireloMainFrame"
!define SYNCHRONIZE 0x00100000
!define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
!define SWP_NOSIZE 0x0001
!define SWP_NOZORDER 0x0004
!define SWP_NOACTIVATE 0x0010
!define DT_WORDBREAK 0x0010
!define DT_CALCRECT 0x0400
!define DT_NOPREFIX 0x0800
!define WAIT_TIMEOUT 258
!define INFINITE -1
!define MOVEFILE_REPLACE_EXISTING 1
!define MOVEFILE_WRITE_THROUGH 8
; sizeof(STARTUPINFOW) and sizeof(PROCESS_INFORMATION) in a 64-bit process.
!define STARTUPINFO_SIZE 104
!define PROCESS_INFORMATION_SIZE 24
; The new program file is written beside the old one and renamed over it, so that a write that
; fails leaves the old program whole, to be started again.
!define NEW_PROGRAM_FILE "mirelo.exe.new"
; Setup and the uninstaller run themselves again with these options to start a Mirelo that they
; had asked to end once it has ended (see RestartEndedProgram). Not meant for users.
!define RESTART_HANDLE_OPTION "/RESTARTAFTER="
!define RESTART_PROGRAM_OPTION "/RESTARTPROGRAM="
; How long one wait for the program's end may take before the user is asked.
!define END_WAIT_MILLISECONDS 30000
!define END_POLL_MILLISECONDS 100
!define END_WAIT_POLLS 300

Name "${PRODUCT_NAME}"
Caption "${PRODUCT_NAME} ${VERSION} セットアップ"
UninstallCaption "${PRODUCT_NAME} ${VERSION} アンインストール"
BrandingText "${PRODUCT_NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Mirelo"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

; 1 once a running Mirelo has been asked to end.
Var EndedRunningProgram
; Where the Mirelo that was asked to end runs from, and a handle of its process that a process
; started by this one inherits; empty and 0 while unknown.
Var EndedProgramPath
Var EndedProgramProcess
; 1 once RestartEndedProgram has done what it could.
Var RestartHandled
; What RestartEndedProgram did, in a sentence for the user.
Var RestartOutcome
; The welcome page's paragraph about a running Mirelo, empty when none runs.
Var RunningProgramNote
; The finish page's hotkey and the words for where the shots go.
Var ShotHotKey
Var ShotFolder

; --- Pages ------------------------------------------------------------------------------------

; Every text of the pages is the installer's own. The stock Japanese of the installer tool reads
; as a translation (half-width katakana, 「フォルダ」 and 「コンピュータ」 next to the program's
; 「フォルダー」, labels that wrap inside a word at the page's width), so the pages' texts are
; set here and the tool's language strings that the pages show are overridden below.

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; Mirelo's own camera on the welcome and finish pages, not the tool's stock picture.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_PICTURE}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${SIDE_PICTURE}"
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "${PRODUCT_NAME} のセットアップを中止しますか？"

!define MUI_WELCOMEPAGE_TITLE "${PRODUCT_NAME} セットアップへようこそ"
; The paragraph about a running Mirelo only when one runs (an update over it): a first install
; has nothing to end.
!define MUI_WELCOMEPAGE_TEXT "${PRODUCT_NAME} ${VERSION} をインストールします。$\r$\n$\r$\nいまサインインしているユーザーだけが使えるように$\r$\nインストールするので、管理者の権限は要りません。$\r$\n$\r$\n$RunningProgramNote続けるには［次へ］をクリックしてください。"
!define MUI_PAGE_CUSTOMFUNCTION_PRE NoteRunningProgram
!insertmacro MUI_PAGE_WELCOME

!define MUI_PAGE_HEADER_TEXT "インストールする項目の選択"
!define MUI_PAGE_HEADER_SUBTEXT "${PRODUCT_NAME} のどの項目をインストールするか選んでください。"
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_COMPONENTSPAGE_TEXT_TOP "インストールする項目にチェックを付けてください。続けるには［次へ］をクリックしてください。"
!define MUI_COMPONENTSPAGE_TEXT_COMPLIST "インストールする項目:"
!define MUI_COMPONENTSPAGE_TEXT_DESCRIPTION_TITLE "説明"
!define MUI_COMPONENTSPAGE_TEXT_DESCRIPTION_INFO "項目にマウスカーソルを合わせると、説明が表示されます。"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FitDescriptionIntoPage
!insertmacro MUI_PAGE_COMPONENTS

!define MUI_PAGE_HEADER_TEXT "インストール先の選択"
!define MUI_PAGE_HEADER_SUBTEXT "${PRODUCT_NAME} をインストールするフォルダーを選んでください。"
!define MUI_DIRECTORYPAGE_TEXT_TOP "${PRODUCT_NAME} を次のフォルダーにインストールします。$\r$\n別のフォルダーにするときは、［参照］をクリックして選んでください。$\r$\n$\r$\nインストールを始めるには［インストール］をクリックしてください。"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "インストール先のフォルダー"
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "インストール中"
!define MUI_PAGE_HEADER_SUBTEXT "${PRODUCT_NAME} をインストールしています。しばらくお待ちください。"
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "インストールの完了"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "${PRODUCT_NAME} のインストールが完了しました。"
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "インストールの中止"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "インストールは完了しませんでした。"
!insertmacro MUI_PAGE_INSTFILES
; The page leaves these two defined (it unsets two other names); the uninstaller's page has its
; own.
!undef MUI_INSTFILESPAGE_ABORTHEADER_TEXT
!undef MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT

!define MUI_FINISHPAGE_TITLE "${PRODUCT_NAME} セットアップの完了"
; Names the hotkey and the save folder that the installed Mirelo uses: the defaults, or the
; user's own after an update (ReadShotSettings).
!define MUI_FINISHPAGE_TEXT "${PRODUCT_NAME} のインストールが完了しました。$\r$\n$\r$\n${PRODUCT_NAME} を起動すると、タスクバーの通知領域（タスクトレイ）に$\r$\nアイコンが表示されます。アイコンが見当たらないときは、$\r$\n通知領域の「^」をクリックしてください。$\r$\n$\r$\n$ShotHotKey を押すと、画面が$ShotFolderに保存されます。$\r$\n$\r$\nスタートメニューの「${PRODUCT_NAME}」からも起動できます。"
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_PAGE_CUSTOMFUNCTION_PRE ReadShotSettings
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FitFinishText
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM_FILE}"
!define MUI_FINISHPAGE_RUN_TEXT "${PRODUCT_NAME} を起動する(&R)"
!define MUI_FINISHPAGE_BUTTON "完了(&F)"
!insertmacro MUI_PAGE_FINISH

!define MUI_PAGE_HEADER_TEXT "${PRODUCT_NAME} のアンインストール"
!define MUI_PAGE_HEADER_SUBTEXT "${PRODUCT_NAME} をこのコンピューターから削除します。"
!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUCT_NAME} をアンインストールします。動いている ${PRODUCT_NAME} は終了させます。$\r$\nレジストリに保存された設定も削除します。撮った画像とその保存フォルダーはそのまま残ります。"
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION "削除するフォルダー:"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.WidenUninstallButton
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE un.RestoreUninstallButton
!insertmacro MUI_UNPAGE_CONFIRM

!define MUI_PAGE_HEADER_TEXT "アンインストール中"
!define MUI_PAGE_HEADER_SUBTEXT "${PRODUCT_NAME} をアンインストールしています。しばらくお待ちください。"
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "アンインストールの完了"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "${PRODUCT_NAME} のアンインストールが完了しました。"
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "アンインストールの中止"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "アンインストールは完了しませんでした。"
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Japanese"

; The installer tool's own strings that the pages, their buttons, the folder dialog, the list of
; details and its messages show.
LangString ^BackBtn ${LANG_JAPANESE} "< 戻る(&B)"
LangString ^NextBtn ${LANG_JAPANESE} "次へ(&N) >"
LangString ^InstallBtn ${LANG_JAPANESE} "インストール(&I)"
LangString ^UninstallBtn ${LANG_JAPANESE} "アンインストール(&U)"
LangString ^CancelBtn ${LANG_JAPANESE} "キャンセル"
LangString ^CloseBtn ${LANG_JAPANESE} "閉じる(&C)"
LangString ^BrowseBtn ${LANG_JAPANESE} "参照(&R)..."
LangString ^ShowDetailsBtn ${LANG_JAPANESE} "詳細を表示(&D)"
LangString ^ClickNext ${LANG_JAPANESE} "続けるには［次へ］をクリックしてください。"
LangString ^ClickInstall ${LANG_JAPANESE} "インストールを始めるには［インストール］をクリックしてください。"
LangString ^ClickUninstall ${LANG_JAPANESE} "アンインストールを始めるには［アンインストール］をクリックしてください。"
LangString ^DirBrowseText ${LANG_JAPANESE} "${PRODUCT_NAME} をインストールするフォルダーを選んでください:"
LangString ^SpaceRequired ${LANG_JAPANESE} "必要なディスク領域: "
LangString ^SpaceAvailable ${LANG_JAPANESE} "空きディスク領域: "
LangString ^Completed ${LANG_JAPANESE} "完了"
LangString ^OutputFolder ${LANG_JAPANESE} "出力先フォルダー: "
LangString ^Extract ${LANG_JAPANESE} "展開: "
LangString ^CreateFolder ${LANG_JAPANESE} "フォルダーの作成: "
LangString ^CreateShortcut ${LANG_JAPANESE} "ショートカットの作成: "
LangString ^CreatedUninstaller ${LANG_JAPANESE} "アンインストーラーの作成: "
LangString ^Delete ${LANG_JAPANESE} "ファイルの削除: "
LangString ^RemoveFolder ${LANG_JAPANESE} "フォルダーの削除: "
LangString ^DeleteOnReboot ${LANG_JAPANESE} "再起動時に削除: "
LangString ^Rename ${LANG_JAPANESE} "名前の変更: "
LangString ^RenameOnReboot ${LANG_JAPANESE} "再起動時に名前を変更: "
LangString ^Skipped ${LANG_JAPANESE} "スキップ: "
LangString ^CantWrite ${LANG_JAPANESE} "書き込めません: "
LangString ^CopyDetails ${LANG_JAPANESE} "詳細をクリップボードにコピー"
LangString ^FileError ${LANG_JAPANESE} "ファイルに書き込めません:$\r$\n$\r$\n$0$\r$\n$\r$\n中止するには［中止］、もう一度試すには［再試行］、このファイルを飛ばして続けるには［無視］をクリックしてください。"
LangString ^FileError_NoIgnore ${LANG_JAPANESE} "ファイルに書き込めません:$\r$\n$\r$\n$0$\r$\n$\r$\nもう一度試すには［再試行］、中止するには［キャンセル］をクリックしてください。"
LangString ^ErrorCreating ${LANG_JAPANESE} "作成できません: "
LangString ^ErrorCreatingShortcut ${LANG_JAPANESE} "ショートカットを作成できません: "
LangString ^ErrorDecompressing ${LANG_JAPANESE} "データを展開できません。セットアップのファイルが壊れている可能性があります。"
LangString ^ErrorWriting ${LANG_JAPANESE} "展開: ファイルに書き込めません: "
LangString ^InvalidOpcode ${LANG_JAPANESE} "セットアップのファイルが壊れています: 無効な命令です。"

; --- What setup and the uninstaller say when they stop after ending Mirelo ----------------------

LangString ProgramNotEndingInstall ${LANG_JAPANESE} "Mirelo が終了しません。$\r$\n$\r$\n画像の書き込みが続いているか、連写のホットキーが押されたままです。ホットキーを離してから［再試行］を押してください。$\r$\n$\r$\n［キャンセル］を押すとインストールを中止します。Mirelo は終了したあとで、もう一度起動します。"
LangString ProgramNotEndingUninstall ${LANG_JAPANESE} "Mirelo が終了しません。$\r$\n$\r$\n画像の書き込みが続いているか、連写のホットキーが押されたままです。ホットキーを離してから［再試行］を押してください。$\r$\n$\r$\n［キャンセル］を押すとアンインストールを中止します。Mirelo は終了したあとで、もう一度起動します。"
LangString InstallStopped ${LANG_JAPANESE} "インストールを中止しました。"
LangString UninstallStopped ${LANG_JAPANESE} "アンインストールを中止しました。"
LangString ProgramNotReplaced ${LANG_JAPANESE} "Mirelo を新しいものに置き換えられませんでした。"
LangString ProgramNotRemoved ${LANG_JAPANESE} "Mirelo を削除できませんでした。"
LangString ProgramRestarted ${LANG_JAPANESE} "Mirelo をもう一度起動しました。"
LangString ProgramRestartsWhenEnded ${LANG_JAPANESE} "Mirelo は終了したあとで、もう一度起動します。"
LangString ProgramNotRestarted ${LANG_JAPANESE} "Mirelo をもう一度起動できませんでした。お手数ですが、ご自分で起動してください。"

; --- Version information of the setup program ---------------------------------------------------

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "${PRODUCT_NAME} セットアップ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "© ${PUBLISHER}"

; --- Ending a running Mirelo ------------------------------------------------------------------

; Asks every running Mirelo of this desktop to end, as its exit command does, and waits until its
; process is gone, so that the program file is free. A program that does not end in time (a
; series whose hotkey is still held, say) leaves the choice to the user; silently, or when the
; user gives up, nothing is changed and the Mirelo that was asked to end is started again
; (RestartEndedProgram). It remembers where that Mirelo runs from before it asks it to end.
!macro END_RUNNING_PROGRAM prefix not_ending stopped
Function ${prefix}EndRunningProgram
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  ${Do}
    FindWindow $0 "${FRAME_CLASS}"
    ${If} $0 == 0
      ${Break}
    ${EndIf}
    DetailPrint "動いている Mirelo を終了しています…"
    System::Call "user32::GetWindowThreadProcessId(p r0, *i .r1) i"
    ; Inheritable: a process that starts the program again once it has ended waits on it.
    System::Call "kernel32::OpenProcess(i ${SYNCHRONIZE}|${PROCESS_QUERY_LIMITED_INFORMATION}, i 1, i r1) p .r2"
    ${If} $2 != 0
    ${AndIf} $EndedProgramPath == ""
      System::Call "kernel32::QueryFullProcessImageNameW(p r2, i 0, w .r3, *i ${NSIS_MAX_STRLEN}) i .r4"
      ${If} $4 != 0
        StrCpy $EndedProgramPath $3
      ${EndIf}
    ${EndIf}
    ${If} $EndedProgramProcess != 0
      System::Call "kernel32::CloseHandle(p $EndedProgramProcess)"
    ${EndIf}
    StrCpy $EndedProgramProcess $2
    System::Call "user32::PostMessageW(p r0, i ${WM_CLOSE}, p 0, p 0) i"
    StrCpy $EndedRunningProgram 1
    ${Do}
      ${If} $2 != 0
        System::Call "kernel32::WaitForSingleObject(p r2, i ${END_WAIT_MILLISECONDS}) i .r3"
      ${Else}
        ; Without a handle of the process, its window going is the sign.
        StrCpy $3 ${WAIT_TIMEOUT}
        ${For} $1 1 ${END_WAIT_POLLS}
          System::Call "user32::IsWindow(p r0) i .r4"
          ${If} $4 == 0
            StrCpy $3 0
            ${Break}
          ${EndIf}
          Sleep ${END_POLL_MILLISECONDS}
        ${Next}
      ${EndIf}
      ${If} $3 != ${WAIT_TIMEOUT}
        ${Break}
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(${not_ending})" /SD IDCANCEL IDRETRY retry
      Call ${prefix}RestartEndedProgram
      Abort "$(${stopped})$RestartOutcome"
      retry:
    ${Loop}
  ${Loop}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend

; After setup or the uninstaller stopped without replacing or removing the program, the user
; gets back the Mirelo that was asked to end, from where it ran: at once when it has ended, or,
; while it is still finishing its files or waiting for its hotkey to be let go, as soon as it
; ends. For that, this program runs itself again with the process handle to inherit; that
; second run waits, starts Mirelo and ends, without a window (RESTART_WHEN_ASKED). Sets
; RestartOutcome to what was done; once only.
!macro RESTART_ENDED_PROGRAM prefix in_place
Function ${prefix}RestartEndedProgram
  ${If} $EndedRunningProgram != 1
  ${OrIf} $RestartHandled == 1
    Return
  ${EndIf}
  StrCpy $RestartHandled 1
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $RestartOutcome "$(ProgramNotRestarted)"
  StrCpy $0 $EndedProgramPath
  ${If} $0 == ""
    ; Where it ran is unknown only without a handle of its process: the installed one.
    StrCpy $0 "$INSTDIR\${PROGRAM_FILE}"
  ${EndIf}
  ${If} $EndedProgramProcess != 0
    System::Call "kernel32::WaitForSingleObject(p $EndedProgramProcess, i 0) i .r1"
  ${Else}
    FindWindow $1 "${FRAME_CLASS}"
    ${If} $1 != 0
      StrCpy $1 ${WAIT_TIMEOUT}
    ${EndIf}
  ${EndIf}
  ${If} $1 == ${WAIT_TIMEOUT}
  ${AndIf} $EndedProgramProcess != 0
    System::Alloc ${STARTUPINFO_SIZE}
    Pop $2
    System::Call "*$2(i ${STARTUPINFO_SIZE})"
    System::Alloc ${PROCESS_INFORMATION_SIZE}
    Pop $3
    StrCpy $4 '"$EXEPATH" ${RESTART_HANDLE_OPTION}$EndedProgramProcess ${RESTART_PROGRAM_OPTION}"$0"${in_place}'
    System::Call "kernel32::CreateProcessW(p 0, w r4, p 0, p 0, i 1, i 0, p 0, p 0, p r2, p r3) i .r1"
    ${If} $1 != 0
      System::Call "*$3(p .r1, p .r4)"
      System::Call "kernel32::CloseHandle(p r1)"
      System::Call "kernel32::CloseHandle(p r4)"
      StrCpy $RestartOutcome "$(ProgramRestartsWhenEnded)"
    ${EndIf}
    System::Free $2
    System::Free $3
  ${ElseIf} $1 != ${WAIT_TIMEOUT}
  ${AndIf} ${FileExists} $0
    ${GetParent} $0 $1
    SetOutPath $1
    ClearErrors
    Exec '"$0"'
    ${IfNot} ${Errors}
      StrCpy $RestartOutcome "$(ProgramRestarted)"
    ${EndIf}
  ${EndIf}
  DetailPrint $RestartOutcome
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend

; The second run of RestartEndedProgram: with its options on the command line ($0), waits for the
; process of the handle it inherited, starts the program and ends.
!macro RESTART_WHEN_ASKED
  ClearErrors
  ${GetOptions} $0 "${RESTART_HANDLE_OPTION}" $1
  ${IfNot} ${Errors}
    ${GetOptions} $0 "${RESTART_PROGRAM_OPTION}" $2
    System::Call "kernel32::WaitForSingleObject(p $1, i ${INFINITE}) i"
    System::Call "kernel32::CloseHandle(p $1)"
    ${GetParent} $2 $3
    SetOutPath $3
    Exec '"$2"'
    SetErrorLevel 0
    Quit
  ${EndIf}
!macroend

!insertmacro RESTART_ENDED_PROGRAM "" ""
; Run in place: a copy in the temporary folder, as the uninstaller otherwise makes of itself,
; would not inherit the handle.
!insertmacro RESTART_ENDED_PROGRAM "un." " _?=$INSTDIR"
!insertmacro END_RUNNING_PROGRAM "" ProgramNotEndingInstall InstallStopped
!insertmacro END_RUNNING_PROGRAM "un." ProgramNotEndingUninstall UninstallStopped

; --- What the setup's pages say -------------------------------------------------------------

Function NoteRunningProgram
  Push $0
  StrCpy $RunningProgramNote ""
  FindWindow $0 "${FRAME_CLASS}"
  ${If} $0 != 0
    StrCpy $RunningProgramNote "いま動いている ${PRODUCT_NAME} は、いったん終了させてから$\r$\n新しいものに置き換えます。書き込み中の画像は$\r$\n最後まで保存されます。$\r$\n$\r$\n"
  ${EndIf}
  Pop $0
FunctionEnd

; The hotkey and the save folder as the program reads them from its settings, which an update
; keeps: the stored values, or the program's defaults where none is stored.
Function ReadShotSettings
  Push $0
  ReadRegStr $ShotHotKey HKCU "${SETTINGS_KEY}\Settings" "HotKeyName"
  ${If} $ShotHotKey == ""
    StrCpy $ShotHotKey "${DEFAULT_HOTKEY_NAME}"
  ${EndIf}
  ReadRegStr $0 HKCU "${SETTINGS_KEY}\Settings" "SaveDirectory"
  ${If} $0 == ""
  ${OrIf} $0 == "$PROFILE\${DEFAULT_SAVE_FOLDER_NAME}"
    StrCpy $ShotFolder "ユーザーフォルダーの$\r$\n「${DEFAULT_SAVE_FOLDER_NAME}」フォルダー"
  ${Else}
    StrCpy $ShotFolder "$\r$\n「$0」"
  ${EndIf}
  Pop $0
FunctionEnd

; At a larger DPI the description box of the components page comes out a few pixels taller than
; the page that holds it, and its bottom border is cut off: the box is made to end inside the
; page.
Function FitDescriptionIntoPage
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  System::Call "*(i 0, i 0, i 0, i 0) p .r0"
  System::Call "user32::GetClientRect(p $mui.ComponentsPage, p r0) i"
  System::Call "*$0(i, i, i, i .r1)"
  System::Call "user32::GetWindowRect(p $mui.ComponentsPage.DescriptionTitle, p r0) i"
  System::Call "user32::MapWindowPoints(p 0, p $mui.ComponentsPage, p r0, i 2) i"
  System::Call "*$0(i .r2, i .r3, i .r4, i .r5)"
  System::Free $0
  ${If} $5 > $1
    IntOp $4 $4 - $2
    IntOp $5 $1 - $3
    System::Call "user32::SetWindowPos(p $mui.ComponentsPage.DescriptionTitle, p 0, i r2, i r3, i r4, i r5, i ${SWP_NOZORDER}|${SWP_NOACTIVATE}) i"
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The finish page's text is given a fixed height, which cuts it off where it needs more lines
; (a longer text, a larger DPI, a save folder of its own on a line): the text is made as tall as
; it needs and the option to start Mirelo moved down below it, in the room that the page has
; there.
Function FitFinishText
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  System::Call "*(i 0, i 0, i 0, i 0) p .r0"
  System::Call "user32::GetWindowRect(p $mui.FinishPage.Text, p r0) i"
  System::Call "user32::MapWindowPoints(p 0, p $mui.FinishPage, p r0, i 2) i"
  System::Call "*$0(i .r1, i .r2, i .r3, i .r4)"
  ; The height that the text needs at the label's width, with the label's font.
  System::Call "user32::GetWindowTextW(p $mui.FinishPage.Text, w .r5, i ${NSIS_MAX_STRLEN}) i"
  SendMessage $mui.FinishPage.Text ${WM_GETFONT} 0 0 $6
  System::Call "user32::GetDC(p $mui.FinishPage.Text) p .r7"
  System::Call "gdi32::SelectObject(p r7, p r6) p .r8"
  IntOp $6 $3 - $1
  System::Call "*$0(i 0, i 0, i r6, i 0)"
  System::Call "user32::DrawTextW(p r7, w r5, i -1, p r0, i ${DT_CALCRECT}|${DT_WORDBREAK}|${DT_NOPREFIX}) i"
  System::Call "*$0(i, i, i, i .r5)"
  System::Call "gdi32::SelectObject(p r7, p r8) p"
  System::Call "user32::ReleaseDC(p $mui.FinishPage.Text, p r7) i"
  ; How much taller it must be: the option goes down as far.
  IntOp $7 $4 - $2
  IntOp $7 $5 - $7
  ${If} $7 > 0
    System::Call "user32::SetWindowPos(p $mui.FinishPage.Text, p 0, i r1, i r2, i r6, i r5, i ${SWP_NOZORDER}|${SWP_NOACTIVATE}) i"
    System::Call "user32::GetWindowRect(p $mui.FinishPage.Run, p r0) i"
    System::Call "user32::MapWindowPoints(p 0, p $mui.FinishPage, p r0, i 2) i"
    System::Call "*$0(i .r1, i .r2, i .r3, i .r4)"
    IntOp $2 $2 + $7
    System::Call "user32::SetWindowPos(p $mui.FinishPage.Run, p 0, i r1, i r2, i 0, i 0, i ${SWP_NOZORDER}|${SWP_NOACTIVATE}|${SWP_NOSIZE}) i"
  ${EndIf}
  System::Free $0
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; --- The uninstaller's confirmation page ----------------------------------------------------

; The page's button has the width of a "< 戻る" or "次へ >" button, too narrow for
; 「アンインストール(U)」 in full-width katakana. It is widened to the left, into the place of the
; back button, which this page does not show, and given back its place when the page is left,
; since the next page shows the back button beside it.
Var UninstallButtonLeft
Var UninstallButtonWidth

; Moves the button (in $0) to left $1 with width $2, keeping its top and height.
!macro PLACE_UNINSTALL_BUTTON
  System::Call "*(i 0, i 0, i 0, i 0) p .r3"
  System::Call "user32::GetWindowRect(p r0, p r3) i"
  System::Call "user32::MapWindowPoints(p 0, p $HWNDPARENT, p r3, i 2) i"
  System::Call "*$3(i, i .r4, i, i .r5)"
  System::Free $3
  IntOp $5 $5 - $4
  System::Call "user32::SetWindowPos(p r0, p 0, i r1, i r4, i r2, i r5, i ${SWP_NOZORDER}|${SWP_NOACTIVATE}) i"
!macroend

Function un.WidenUninstallButton
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  GetDlgItem $0 $HWNDPARENT 1
  System::Call "*(i 0, i 0, i 0, i 0) p .r3"
  System::Call "user32::GetWindowRect(p r0, p r3) i"
  System::Call "user32::MapWindowPoints(p 0, p $HWNDPARENT, p r3, i 2) i"
  System::Call "*$3(i .r1, i, i .r2, i)"
  System::Free $3
  IntOp $2 $2 - $1
  StrCpy $UninstallButtonLeft $1
  StrCpy $UninstallButtonWidth $2
  ; Half as wide again, the right edge kept.
  IntOp $3 $2 / 2
  IntOp $1 $1 - $3
  IntOp $2 $2 + $3
  !insertmacro PLACE_UNINSTALL_BUTTON
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function un.RestoreUninstallButton
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  GetDlgItem $0 $HWNDPARENT 1
  StrCpy $1 $UninstallButtonLeft
  StrCpy $2 $UninstallButtonWidth
  !insertmacro PLACE_UNINSTALL_BUTTON
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; --- Installation -----------------------------------------------------------------------------

Section "Mirelo 本体" SectionProgram
  SectionIn RO
  SetShellVarContext current
  Call EndRunningProgram
  SetOutPath "$INSTDIR"
  Delete "$INSTDIR\${NEW_PROGRAM_FILE}"
  ClearErrors
  File "/oname=${NEW_PROGRAM_FILE}" "${PROGRAM}"
  ${If} ${Errors}
  ${OrIfNot} ${FileExists} "$INSTDIR\${NEW_PROGRAM_FILE}"
    Delete "$INSTDIR\${NEW_PROGRAM_FILE}"
    DetailPrint "$(ProgramNotReplaced)"
    Call RestartEndedProgram
    Abort "$(InstallStopped)$RestartOutcome"
  ${EndIf}
  System::Call "kernel32::MoveFileExW(w '$INSTDIR\${NEW_PROGRAM_FILE}', w '$INSTDIR\${PROGRAM_FILE}', i ${MOVEFILE_REPLACE_EXISTING}|${MOVEFILE_WRITE_THROUGH}) i .r0"
  ${If} $0 == 0
    Delete "$INSTDIR\${NEW_PROGRAM_FILE}"
    DetailPrint "$(ProgramNotReplaced)"
    Call RestartEndedProgram
    Abort "$(InstallStopped)$RestartOutcome"
  ${EndIf}
  WriteUninstaller "$INSTDIR\${UNINSTALLER_FILE}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${PROGRAM_FILE}" "" "$INSTDIR\${PROGRAM_FILE}" 0 \
      SW_SHOWNORMAL "" "タスクトレイからスクリーンショットを撮る"
  ; The option below writes it again when it is chosen.
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_FILE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER_FILE}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER_FILE}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "サインイン時に Mirelo を起動する" SectionAutoStart
  WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${PROGRAM_FILE}"'
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} "Mirelo の本体、スタートメニューのショートカットとアンインストーラーです。"
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionAutoStart} "Windows にサインインするたびに Mirelo を起動します。"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  ${GetParameters} $0
  !insertmacro RESTART_WHEN_ASKED
  StrCpy $EndedRunningProgram 0
  StrCpy $EndedProgramProcess 0
  StrCpy $RestartHandled 0
  ClearErrors
  ${GetOptions} $0 "/NOAUTOSTART" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SectionAutoStart}
  ${Else}
    ; An update keeps the choice made at the installation it replaces.
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "UninstallString"
    ReadRegStr $2 HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${If} $1 != ""
    ${AndIf} $2 == ""
      !insertmacro UnselectSection ${SectionAutoStart}
    ${EndIf}
  ${EndIf}
FunctionEnd

; The finish page offers to start Mirelo. A silent update starts it again when it ended a running
; one, so that the user keeps the tray icon.
Function .onInstSuccess
  ${If} ${Silent}
  ${AndIf} $EndedRunningProgram == 1
    Exec '"$INSTDIR\${PROGRAM_FILE}"'
  ${EndIf}
FunctionEnd

; Whatever made the installation stop (the user's abort of a file that cannot be written among
; it), the Mirelo that was asked to end runs again.
Function .onInstFailed
  Call RestartEndedProgram
FunctionEnd

; --- Uninstallation ---------------------------------------------------------------------------

Section "Uninstall"
  SetShellVarContext current
  Call un.EndRunningProgram
  ; The program first: when it cannot go (another program holds its file), nothing else goes.
  Delete "$INSTDIR\${PROGRAM_FILE}"
  ${If} ${FileExists} "$INSTDIR\${PROGRAM_FILE}"
    DetailPrint "$(ProgramNotRemoved)"
    Call un.RestartEndedProgram
    Abort "$(UninstallStopped)$RestartOutcome"
  ${EndIf}
  ; The stored settings go as with the settings dialog's delete-at-exit box: the program's key,
  ; and the company key when no other program's key is left in it. The shots and the save
  ; folder are the user's and stay.
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "${COMPANY_KEY}"
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\${UNINSTALLER_FILE}"
  ; Only when empty: whatever else the user keeps in the folder stays.
  RMDir "$INSTDIR"
  ; Last, so that an uninstallation that stopped half way can be run again from the entry.
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

Function un.onInit
  ${GetParameters} $0
  !insertmacro RESTART_WHEN_ASKED
  StrCpy $EndedRunningProgram 0
  StrCpy $EndedProgramProcess 0
  StrCpy $RestartHandled 0
FunctionEnd

Function un.onUninstFailed
  Call un.RestartEndedProgram
FunctionEnd
