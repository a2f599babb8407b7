/*
 * Turns the text of a bindings file into input codes and tuning values, and codes back into names
 * for display. The file loader offers each key first to the binding parser and, if no binding has
 * that name, to the setting parser; both change the caller's MkbBindings in place. Each binding
 * holds a short list of codes that fills from the front and ends at 0. The constant tables are the
 * only shared data, so the functions keep no state between calls.
 */
#include "runtime/input/mkb_bindings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/host_file.h"
#include "runtime/core/settings.h"

namespace {

// Indexed by MkbBinding, so the order must match the enum and the rows of kDefaultInputs. The
// names are also the keys matched in the bindings file.
const char* const kBindingNames[kMkbBindingCount] = {
    "A",
    "B",
    "X",
    "Y",
    "Black",
    "White",
    "LeftTrigger",
    "RightTrigger",
    "Start",
    "Back",
    "LeftStickClick",
    "RightStickClick",
    "DpadUp",
    "DpadDown",
    "DpadLeft",
    "DpadRight",
    "MoveForward",
    "MoveBack",
    "MoveLeft",
    "MoveRight",
    "CameraUp",
    "CameraDown",
    "CameraLeft",
    "CameraRight",
};

// One row per MkbBinding value, in enum order. Slots left out are zero, which ends the list: Y
// fills three of its four.
const int kDefaultInputs[kMkbBindingCount][kMkbInputsPerBinding] = {
    {0x20},                               // A: Space
    {'E'},                                // B
    {'R'},                                // X
    {0x103, kMkbWheelUp, kMkbWheelDown},  // Y: Mouse3, WheelUp, WheelDown
    {'F', 0x105},                         // Black: F, Mouse5
    {'Q', 0x104},                         // White: Q, Mouse4
    {0x102},                              // LeftTrigger: Mouse2
    {0x101},                              // RightTrigger: Mouse1
    {0x0D, 0x1B},                         // Start: Enter, Esc
    {0x09},                               // Back: Tab
    {0xA0},                               // LeftStickClick: LShift
    {0xA2},                               // RightStickClick: LCtrl
    {0x26},                               // DpadUp: Up
    {0x28},                               // DpadDown: Down
    {0x25},                               // DpadLeft: Left
    {0x27},                               // DpadRight: Right
    {'W'},
    {'S'},
    {'A'},
    {'D'},  // movement
    {},
    {},
    {},
    {},  // camera: none
};

// Named inputs; the first name of a code is the one shown for it.
struct NamedInput {
  const char* name;
  int code;
};
// Both directions search from the top, so of two names for one code the preferred one must come
// first: 0x1B is shown as "Esc", though "Escape" is read too.
const NamedInput kNamedInputs[] = {
    {"Space", 0x20},      {"Enter", 0x0D},     {"Esc", 0x1B},      {"Escape", 0x1B},
    {"Tab", 0x09},        {"Backspace", 0x08}, {"CapsLock", 0x14}, {"Shift", 0x10},
    {"LShift", 0xA0},     {"RShift", 0xA1},    {"Ctrl", 0x11},     {"LCtrl", 0xA2},
    {"RCtrl", 0xA3},      {"Alt", 0x12},       {"LAlt", 0xA4},     {"RAlt", 0xA5},
    {"Up", 0x26},         {"Down", 0x28},      {"Left", 0x25},     {"Right", 0x27},
    {"Insert", 0x2D},     {"Delete", 0x2E},    {"Home", 0x24},     {"End", 0x23},
    {"PageUp", 0x21},     {"PageDown", 0x22},  {"Mouse1", 0x101},  {"Mouse2", 0x102},
    {"Mouse3", 0x103},    {"Mouse4", 0x104},   {"Mouse5", 0x105},  {"WheelUp", 0x110},
    {"WheelDown", 0x111},
};

bool same_nocase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  }
  // Equal only if both strings ended together: "Esc" against "Escape" stops at a null and an 'a',
  // which differ.
  return *a == *b;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

const char* mkb_binding_name(int binding) {
  return binding >= 0 && binding < kMkbBindingCount ? kBindingNames[binding] : nullptr;
}

int mkb_input_code(const char* name) {
  if (name == nullptr || name[0] == '\0') return -1;
  // Virtual key codes of letters and digits equal their uppercase ASCII values, so "a" gives 0x41.
  // A lone "F" is settled here and never reaches the function key test.
  if (name[1] == '\0') {
    const int c = std::toupper(static_cast<unsigned char>(name[0]));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  }
  if ((name[0] == 'F' || name[0] == 'f') && name[1] >= '0' && name[1] <= '9') {
    const int n = std::atoi(name + 1);
    // F1 is 0x70, so "F12" gives 0x6F + 12 = 0x7B. "F13" falls through to the table, matches
    // nothing and ends as -1.
    if (n >= 1 && n <= 12) return 0x6F + n;
  }
  // The exact length keeps "Num10" from being read as Num1.
  if (std::strlen(name) == 4 && std::tolower(static_cast<unsigned char>(name[0])) == 'n' &&
      std::tolower(static_cast<unsigned char>(name[1])) == 'u' &&
      std::tolower(static_cast<unsigned char>(name[2])) == 'm' && name[3] >= '0' &&
      name[3] <= '9') {
    return 0x60 + (name[3] - '0');
  }
  for (const NamedInput& n : kNamedInputs) {
    if (same_nocase(n.name, name)) return n.code;
  }
  return -1;
}

const char* mkb_input_name(int code) {
  // Letters and digits name themselves; the function and number-pad keys are numbered.
  static const char* const kFunctionKeys[12] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                "F7", "F8", "F9", "F10", "F11", "F12"};
  static const char* const kNumberPad[10] = {"Num0", "Num1", "Num2", "Num3", "Num4",
                                             "Num5", "Num6", "Num7", "Num8", "Num9"};
  // Every entry takes two bytes, the character and its null, so an even offset points at a
  // complete string. 'C' is entry 12, at offset 24; the last entry ends with the literal's own
  // null.
  static const char kAlphanumerics[] = "0\0" "1\0" "2\0" "3\0" "4\0" "5\0" "6\0" "7\0" "8\0" "9\0"
                                       "A\0" "B\0" "C\0" "D\0" "E\0" "F\0" "G\0" "H\0" "I\0" "J\0"
                                       "K\0" "L\0" "M\0" "N\0" "O\0" "P\0" "Q\0" "R\0" "S\0" "T\0"
                                       "U\0" "V\0" "W\0" "X\0" "Y\0" "Z";
  if (code >= '0' && code <= '9') return kAlphanumerics + 2 * (code - '0');
  if (code >= 'A' && code <= 'Z') return kAlphanumerics + 2 * (10 + code - 'A');
  if (code >= 0x70 && code <= 0x7B) return kFunctionKeys[code - 0x70];
  if (code >= 0x60 && code <= 0x69) return kNumberPad[code - 0x60];
  for (const NamedInput& n : kNamedInputs) {
    if (n.code == code) return n.name;
  }
  return nullptr;
}

MkbBindings mkb_bindings_defaults() {
  MkbBindings b;
  // Copies the whole table, so both arrays must keep the same element type and dimensions. The
  // settings keep their member initializers.
  std::memcpy(b.inputs, kDefaultInputs, sizeof b.inputs);
  return b;
}

bool mkb_binding_line(MkbBindings& bindings, const char* key, const char* value) {
  int binding = -1;
  for (int i = 0; i < kMkbBindingCount; ++i) {
    if (same_nocase(kBindingNames[i], key)) binding = i;
  }
  if (binding < 0) return false;
  int* inputs = bindings.inputs[binding];
  // The line replaces the earlier list instead of adding to it, so a key with an empty value
  // leaves the binding without inputs.
  for (int i = 0; i < kMkbInputsPerBinding; ++i) inputs[i] = 0;
  int placed = 0;
  const char* p = value;
  // Commas, spaces and tabs all separate names. Reading stops once the slots are full: "1,2 3, 4,
  // 5" keeps the first four.
  while (*p != '\0' && placed < kMkbInputsPerBinding) {
    while (*p == ',' || blank(*p)) ++p;
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && *p != ',' && !blank(*p)) ++p;
    const std::string token(start, static_cast<size_t>(p - start));
    const int code = mkb_input_code(token.c_str());
    // A skipped name uses no slot, because a 0 or -1 in the list would end or corrupt it: "Num10,
    // F13, E" puts E in the first slot.
    if (code <= 0) {
      std::fprintf(stderr, "  [MKB] mkb.ini: unknown input \"%s\" for %s\n", token.c_str(),
                   kBindingNames[binding]);
      continue;
    }
    inputs[placed++] = code;
  }
  return true;
}

bool mkb_setting(MkbBindings& bindings, const char* key, const char* value) {
  MkbSettings& s = bindings.settings;
  if (std::strcmp(key, "sens") == 0) {
    const double v = std::strtod(value, nullptr);
    // Text without a number reads as 0 and is refused here, as is NaN, since it fails both
    // comparisons.
    if (v > 0 && v < kMkbSensLimit) s.sens = v;
  } else if (std::strcmp(key, "dz") == 0) {
    const double v = std::strtod(value, nullptr);
    if (v >= 0 && v < 0.9) s.dz = v;
  } else if (std::strcmp(key, "acc") == 0) {
    const double v = std::strtod(value, nullptr);
    if (v > 0 && v < 10) s.acc = v;
  } else if (std::strcmp(key, "full") == 0) {
    // Base 0 accepts C notation: "0x10" is 16 and "012" is octal 10.
    const long v = std::strtol(value, nullptr, 0);
    if (v >= 1 && v <= 999) s.full = v;
  } else if (std::strcmp(key, "invert_y") == 0) {
    // Only the leading integer counts: "3" and "-1" turn the flag on, "0.5" reads as 0 and turns
    // it off.
    s.invert_y = std::atoi(value) != 0 ? 1 : 0;
  } else if (std::strcmp(key, "swap_sticks") == 0) {
    s.swap_sticks = std::atoi(value) != 0 ? 1 : 0;
  } else {
    return false;
  }
  return true;
}

void mkb_bindings_load_file(MkbBindings& bindings, const char* path) {
  // Read whole and in binary: in text mode the Windows C runtime would end the file at a byte
  // 0x1A. The launcher's settings dialog reads the file with this same function.
  std::string content;
  if (host_file_read(path, &content) == HostFileRead::kMissing) return;
  // Pieces apply in turn, and a refused setting leaves the earlier one: 3.0 followed by 500 for
  // sens stays 3.0.
  ini_for_each_piece(content, [&bindings](IniPiece& piece) {
    char* key = nullptr;
    char* value = nullptr;
    if (!ini_piece_entry(IniGrammar::kBindings, piece.text, &key, &value)) return;
    // Bindings must be tried before the cut below, which would shorten their list to its first
    // name.
    if (mkb_binding_line(bindings, key, value)) return;
    // A setting is a single word, so "2.5 ; faster" becomes "2.5".
    char* cut = value;
    while (*cut != '\0' && !blank(*cut)) ++cut;
    *cut = '\0';
    // An empty value would read as 0, which dz and the two flags accept, so it is dropped here.
    if (value[0] != '\0') mkb_setting(bindings, key, value);
  });
}

const char* mkb_binding_first_name(const MkbBindings& bindings, int binding) {
  if (binding < 0 || binding >= kMkbBindingCount) return nullptr;
  // Lists fill from the front, so a 0 in the first slot means the binding has no input.
  const int code = bindings.inputs[binding][0];
  return code != 0 ? mkb_input_name(code) : nullptr;
}
