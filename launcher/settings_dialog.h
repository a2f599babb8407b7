// The launcher's entry and its settings dialog (resource 100), Windows only.
#pragma once

#include <windows.h>

#include <string>

#include "runtime/core/settings.h"

// Mouse values shown by the dialog: the trackbar's sensitivity in twentieths (5..80), invert (0/1)
// and the sensitivity the game plays at, which the trackbar may not hold (0.1, 50).
struct MouseValues {
  int sensitivity;
  int invert;
  double sens;
};

// The program's GUI entry; returns the exit code.
int launcher_main();
// Shows the settings dialog (resource 100) until the player closes it: 0, or 1 with a line on
// standard error when it cannot be shown (no display).
int settings_dialog_show();

INT_PTR CALLBACK settings_dlg_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The built-in settings, copied before settings_load; Defaults fills the dialog from them.
void settings_defaults_take();

// The mouse values of mkb.ini beside the launcher as the game reads them (its defaults where the
// file gives none); kept, so that Save writes the sensitivity only when the trackbar left it.
MouseValues mouse_values_read();

void settings_dlg_fill(HWND dialog, SettingsKeys settings, MouseValues mouse);
void settings_dlg_save(HWND dialog);
void settings_dlg_update_enabled(HWND dialog);
void sharpness_list_fill(HWND dialog);
void window_size_list_fill(HWND dialog, int width, int height);
void language_row_show(HWND dialog, bool show);
void game_status_update(HWND dialog);
void sensitivity_label_update(HWND dialog);
void saves_folder_open(HWND dialog);
// The folder in which the Saves folder button looks for the saves (UTF-8): the one the game
// program keeps them in, as saves_base_dir (settings_logic.h) reads and judges RECOMP_SAVE_DIR
// (`save_dir`) and LOCALAPPDATA (`local_app_data`), and, where the variable names a folder that is
// not there, as the game's start makes it: the local application data's where the system makes no
// folder there (a read-only volume, no rights), judged by making it and removing it again. Empty
// when neither gives a folder.
std::string saves_folder_judged(const char* save_dir, const char* local_app_data);
int render_scale_auto(HWND dialog, bool widescreen);
void monitor_size(HWND dialog, int* width, int* height);

void combo_add(HWND dialog, int id, const wchar_t* text, LPARAM data);
void combo_select_data(HWND dialog, int id, LPARAM value);
LPARAM combo_selected_data(HWND dialog, int id);
void control_shift_y(HWND dialog, int id, int delta);
