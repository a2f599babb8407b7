// Resource and control IDs of the launcher (shared by the resource script and the code).
#pragma once

#define IDI_LAUNCHER 1

#define IDD_SETTINGS 100
#define IDD_INSTALL 101

// Settings dialog.
#define IDC_MODE 1001
#define IDC_WINDOW_SIZE 1002
#define IDC_SHARPNESS 1003
#define IDC_WIDESCREEN 1004
#define IDC_VSYNC 1005
#define IDC_KEYBOARD_MOUSE 1006
#define IDC_KEY_BINDINGS 1007
#define IDC_SAVES_FOLDER 1008
#define IDC_SAVE 1009
#define IDC_DEFAULTS 1010
#define IDC_WINDOW_SIZE_LABEL 1011
#define IDC_SENSITIVITY 1012
#define IDC_SENSITIVITY_LABEL 1013
#define IDC_SENSITIVITY_VALUE 1014
#define IDC_INVERT_Y 1015
#define IDC_SKIP_INTROS 1016
#define IDC_GAME_STATUS 1023
#define IDC_INSTALL 1022
#define IDC_LANGUAGE 1024
#define IDC_LANGUAGE_LABEL 1025
#define IDC_GAME_GROUP 1026

// Progress dialog.
#define IDC_INSTALL_STATUS 1020
#define IDC_INSTALL_PROGRESS 1021
