// What the settings dialog computes without touching a window: the lists it offers, the
// automatic render scale, the mouse values and the saves folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kSensitivityMin = 5;   // twentieths
inline constexpr int kSensitivityMax = 80;
inline constexpr int kSensitivityDefault = 20;

// Item data of a window size in combo 1002.
inline constexpr uint32_t window_size_pack(int w, int h) {
  return (uint32_t(w) << 16) | (uint32_t(h) & 0xFFFF);
}

// The render scale that "Auto" gives on a monitor of w x h pixels (1..4).
int render_scale_auto_for(int monitor_w, int monitor_h, bool widescreen);

struct WindowSizeItem {
  int w;
  int h;
  bool current;  // the stored size, appended because it is not among the offered ones
};
inline constexpr int kWindowSizeItemsMax = 11;

// The window sizes offered on a monitor of monitor_w x monitor_h for the stored size w x h, in
// list order; returns how many were written to `out`.
int window_size_list(int monitor_w, int monitor_h, int w, int h,
                     WindowSizeItem out[kWindowSizeItemsMax]);

// "%d × %d" or "%d × %d (current)".
void window_size_text(const WindowSizeItem& item, wchar_t* out, size_t cap);

// "Auto (%dx for this monitor)" for n = 0 (with auto_scale), "%dx – %d×%d%ls" for n = 1..4.
void sharpness_text(int n, int auto_scale, wchar_t* out, size_t cap);

// The trackbar position for the "sens" value of mkb.ini: twentieths, rounded, within 5..80.
int sensitivity_from_mkb(double sens);
// "%.2f" of position / 20.
void sensitivity_text(int position, char* out, size_t cap);
// A sensitivity as the game plays it (which the trackbar may not hold, as 0.1 or 50): with two
// decimals, or with as many more, up to six, as give the number back exactly; else with six,
// rounded, or rounded down where rounding would give a value the game refuses (99.9999999 shows
// 99.999999, not 100); "%g" for one below a millionth.
void sensitivity_value_text(double sens, char* out, size_t cap);

// The saves folder, in UTF-8: the folder that the RECOMP_SAVE_DIR variable (`save_dir`, its value,
// null when unset) names as the game program takes it (save_dir_take, runtime/core/save_dir.h: a
// value too long for the game, or one where no folder can be made, names none); else
// `local_app_data` (null when unset) followed by "\marrowkeep" when it is 1 to 243 characters
// long. Empty when neither gives a folder.
std::string saves_base_dir(const char* save_dir, const char* local_app_data);
