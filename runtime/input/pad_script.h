// Scripted pad input: a timed script of button steps (RECOMP_PAD_SCRIPT), a live file whose
// appended lines run as soon as possible (RECOMP_PAD_LIVE) and a periodic synthetic press
// (RECOMP_PAD_PRESS), laid over every input report the emulated gamepad builds. The clock is the
// tick count of pad_host_ops(); everything runs on the controller thread.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Lays the active steps of this pad over a 20-byte report (loads the script on first use and
// polls the live file).
void pad_script_apply(int pad, uint8_t* report);
// The synthetic digital mask for this moment (0 when none).
uint8_t pad_press_mask();

// The steps below, for tests.
void pad_script_load();
void pad_script_parse(const char* text);
void pad_script_compact(uint32_t now);
void pad_live_poll(uint32_t now);
// Digital, analog and stick bits of one button name of the given length; false for an unknown one.
bool pad_script_button(const char* name, size_t length, uint8_t* digital, uint8_t* analog,
                       uint8_t* stick);
int pad_script_step_count();
const PadScriptStep* pad_script_steps();
// Forgets the script, the live file and the press (tests).
void pad_script_reset();
