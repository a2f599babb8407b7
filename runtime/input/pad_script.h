// Scripted pad input: a timed script of button steps (RECOMP_PAD_SCRIPT), a live file whose
// appended lines run as soon as possible (RECOMP_PAD_LIVE) and a periodic synthetic press
// (RECOMP_PAD_PRESS), laid over every input report the emulated gamepad builds. The clock is the
// tick count of pad_host_ops(); everything runs on the controller thread. The USB device holds one
// record of it (its settings read from the switches with the device's, once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PadScriptStep {
  uint32_t start;     // ms on the script clock
  uint32_t duration;  // ms; 150 when the entry gives none
  uint8_t digital;    // bits ORed into report byte 2
  uint8_t analog;     // bit k sets report byte 4 + k to 255
  uint8_t pad;        // 0-3
  uint8_t stick;      // stick direction bits
  uint32_t announced;
};
static_assert(sizeof(PadScriptStep) == 16, "script steps are 16 bytes");

inline constexpr int kPadScriptMaxSteps = 256;

// The switches' texts: the script (or "@file"), the live file, the press ("mask[,period[,hold]]").
struct PadScriptConfig {
  std::string script;
  std::string live_path;
  std::string press;
};
PadScriptConfig pad_script_config_from_switches();

struct PadScript {
  PadScriptConfig config;
  PadScriptStep steps[kPadScriptMaxSteps] = {};
  int count = -1;  // -1: not loaded yet
  bool clock_started = false;
  uint64_t clock_base = 0;
  bool live_announced = false;
  long live_offset = 0;
  std::string live_line;
  bool live_polled = false;
  uint32_t live_last = 0;
  uint32_t busy_until[4] = {};
  int press_state = -1;  // -1 not decided, 0 none, 1 pressing
  uint8_t press_mask = 0;
  uint32_t press_period = 2000, press_hold = 250;
  uint64_t press_start = 0;
};

// Lays the active steps of this pad over a 20-byte report (loads the script on first use and
// polls the live file).
void pad_script_apply(PadScript& script, int pad, uint8_t* report);
// The synthetic digital mask for this moment (0 when none).
uint8_t pad_press_mask(PadScript& script);

// The steps below, for tests.
void pad_script_load(PadScript& script);
void pad_script_parse(PadScript& script, const char* text);
void pad_script_compact(PadScript& script, uint32_t now);
void pad_live_poll(PadScript& script, uint32_t now);
// Digital, analog and stick bits of one button name of the given length; false for an unknown one.
bool pad_script_button(const char* name, size_t length, uint8_t* digital, uint8_t* analog,
                       uint8_t* stick);
