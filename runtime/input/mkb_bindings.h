// Mouse-and-keyboard bindings: the 24 named bindings that map keys, mouse buttons and the wheel to
// the pad, the six tuning settings, the input names of mkb.ini and the key-cap prompts, and the
// loader of the file. Defaults first; then the environment overrides, then mkb.ini (so a setting
// in the file wins over its environment variable). The capture's settings hold them, loaded when
// the capture is made; read-only afterwards.
#pragma once

#include <cstdint>

// Input codes: 1-255 a Windows virtual key, 0x101-0x105 mouse buttons 1-5, the two wheel steps.
inline constexpr int kMkbMouse1 = 0x101;
inline constexpr int kMkbWheelUp = 0x110;
inline constexpr int kMkbWheelDown = 0x111;

inline constexpr int kMkbBindingCount = 24;
inline constexpr int kMkbInputsPerBinding = 4;

enum MkbBinding : int {
  kMkbA,
  kMkbB,
  kMkbX,
  kMkbY,
  kMkbBlack,
  kMkbWhite,
  kMkbLeftTrigger,
  kMkbRightTrigger,
  kMkbStart,
  kMkbBack,
  kMkbLeftStickClick,
  kMkbRightStickClick,
  kMkbDpadUp,
  kMkbDpadDown,
  kMkbDpadLeft,
  kMkbDpadRight,
  kMkbMoveForward,
  kMkbMoveBack,
  kMkbMoveLeft,
  kMkbMoveRight,
  kMkbCameraUp,
  kMkbCameraDown,
  kMkbCameraLeft,
  kMkbCameraRight,
};

// The sensitivities the reader takes: above 0 and below this (the launcher shows none other).
inline constexpr double kMkbSensLimit = 100.0;

struct MkbSettings {
  double sens = 1.0;  // stick curve multiplier
  double dz = 0.18;   // smallest deflection for any motion
  double acc = 1.0;   // curve exponent
  long full = 8;      // mouse counts per 16 ms sample for full deflection
  int invert_y = 0;
  int swap_sticks = 0;
};

// The 24 × 4 input codes (0 ends a binding's list) and the settings.
struct MkbBindings {
  int inputs[kMkbBindingCount][kMkbInputsPerBinding] = {};
  MkbSettings settings;
};

// The binding's name ("A", "LeftTrigger", ..., "CameraRight"); null outside 0..23.
const char* mkb_binding_name(int binding);

// The built-in bindings and settings.
MkbBindings mkb_bindings_defaults();
// The defaults, then the environment overrides, then the file (RECOMP_MKB_INI, else mkb.ini beside
// the program, from mkb_program_path(), whatever its path's length). In mkb.cpp: the launcher
// builds this file in without the input library.
MkbBindings mkb_bindings_from_switches();
// Applies the lines of one bindings file, read whole (a missing file changes nothing). The
// launcher's settings dialog reads the file with it too, so both show the same values.
void mkb_bindings_load_file(MkbBindings& bindings, const char* path);

// One "key = value" line: true when key names a binding (matched without regard to case), which
// then takes the value's inputs (at most four; unknown ones are logged and skipped).
bool mkb_binding_line(MkbBindings& bindings, const char* key, const char* value);
// One setting (key matched exactly): true when key is a setting name; a value outside the
// setting's range leaves it unchanged.
bool mkb_setting(MkbBindings& bindings, const char* key, const char* value);

// The code of an input name (without regard to case), or -1.
int mkb_input_code(const char* name);
// The name of a code (a text that lives as long as the program), or null.
const char* mkb_input_name(int code);
// The name of the binding's first input, or null (none, or binding above 23).
const char* mkb_binding_first_name(const MkbBindings& bindings, int binding);

// The bindings in force: the current capture's (mkb.h), else the defaults.
const MkbBindings& mkb_bindings();

// The program's own path, for the default file (set by the Windows side; empty on other hosts).
const char* mkb_program_path();
