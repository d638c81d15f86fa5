#pragma once
// Resource, control and command identifiers, shared by the .rc files and the code.

// Strings
#define IDS_OLE_INIT_FAILED 100
#define IDS_APP_TITLE 57344

// Frame, icons, cursor, sound
#define IDR_MAINFRAME 128
#define IDI_TRAY_ERROR 129
#define IDI_TRAY_SAVED 323
#define IDI_TRAY_NORMAL 326
#define IDC_REGION_CROSS 324
#define IDR_SHOT_SOUND 322

// Menu and dialogs
#define IDR_TRAY_MENU 310
#define IDD_SETTING 312
#define IDD_HOTKEY_INPUT 316
#define IDD_SAVE_DIRECTORY 318

// Settings dialog controls
#define IDC_HOTKEY_TEXT 1000
#define IDC_CHANGE_HOTKEY 1001
#define IDC_SAVE_FOLDER 1002
#define IDC_CHANGE_FOLDER 1003
#define IDC_HOTKEY_STATUS 1008
#define IDC_DELETE_SETTINGS 1009
#define IDC_EXIT 1010
#define IDC_BEEP_ON_SUCCESS 1022
#define IDC_HOME_PAGE 1023
#define IDC_VERSION 1024
#define IDC_CONTINUOUS_INTERVAL 1025
#define IDC_NO_BEEP_ON_CONTINUOUS 1026
#define IDC_FORMAT_PNG 1027
#define IDC_FORMAT_JPG 1028
#define IDC_SHOW_BALLOON_ON_STARTUP 1029

// Hotkey input dialog
#define IDC_HOTKEY 1019

// Save-folder dialog
#define IDC_FOLDER_PATH 1020
#define IDC_BROWSE_FOLDER 1021

// Tray menu commands
#define ID_RANGE_CURSOR_MONITOR 32781
#define ID_EXIT 32784
#define ID_SETTINGS 32785
#define ID_RANGE_DESKTOP 32787
#define ID_RANGE_ACTIVE_WINDOW 32788
#define ID_OPEN_SAVE_FOLDER 32791
#define ID_CONTINUOUS 32793
#define ID_RANGE_ASK_EACH_TIME 32804
#define ID_RANGE_PRESET 32805
#define ID_SET_RANGE_NOW 32806
#define ID_SET_RANGE_NEXT_HOTKEY 32807
