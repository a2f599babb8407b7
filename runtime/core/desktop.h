// A window that a program cannot do without and that could not be made: why, and its telling
// (both programs: the game's windows and input window, the launcher's settings dialog).
//
// Under Wine the desktop of the display is made by a process of Wine's own, its desktop process
// (explorer.exe /desktop), which the first process that needs the desktop window starts when the
// desktop has none (in a prefix whose server had ended, or whose desktop had closed with its last
// program). Every process needs it as its system library for windows is loaded, before any code
// of the program runs: the process then waits at most 10 s for the desktop process to wait for
// input, and not at all while that process has not yet come as far as its own code; then Wine
// makes a bare desktop window itself, without the display device that the desktop process names
// on its window. A process picks its display driver once, at that first need, from that name: on a
// bare desktop it takes Wine's driver for no display, under which no window with a parent (every
// top-level window) can be made, for as long as the process lives; nor can the windows of any
// other process that comes to that desktop while it lasts (it lasts until the last of them has
// ended, and the desktop process started meanwhile ends at once, finding a desktop window there).
// On a loaded machine the desktop process came that late now and then: the game's windows, its
// input window and the launcher's dialog could not be made (their creation answered with error 0
// or 1400, what one of its steps left as the last error). Nothing that such a process can do makes
// it a window, nor can it wait for the cause to pass: trying the creation again makes nothing.
//
// So a window that cannot be made is told (a line on standard error that names the window and the
// system's error, and a box, whose caption and text go to standard error as well, where one can
// show), with why where the desktop tells it, and the program ends with a failure, so that its
// desktop can go and a new start makes a new one.
#pragma once

#include <string>

// Why a window could not be made, as far as the desktop tells it.
enum class WindowFailureCause {
  kNoDisplay,       // no display can be reached: none is named (Wine's DISPLAY, WAYLAND_DISPLAY),
                    // the desktop's process could put no window of its own on it either, or the
                    // program runs where no window can show (a service's window station)
  kDesktopNotMade,  // the desktop window was made without its desktop process, which had not yet
                    // made it: no window of the program can be made on it
  kOther,           // the system's error alone says why
};
WindowFailureCause window_failure_cause();

// The words of a window's failure: "<what> could not be made (error <n>: <the system's words>)",
// then why, and what to do where the cause tells it. `what` begins with a capital ("The game
// window").
std::string window_failure_text(const char* what, unsigned long error, WindowFailureCause cause);

// Tells a window's failure in a box of that caption, with the cause that window_failure_cause
// finds (the box's caption and text go to standard error as well, message_box.h).
void window_failure_tell(const char* caption, const char* what, unsigned long error);

// The game program's end when a window it cannot do without cannot be made (its own line is out):
// the failure is noted with exit code 1 (process_end.h), told (window_failure_tell, caption
// "Torvale: The Ember Road"), the summary of the skipped calls is printed and the process ends
// with 1. In runtime_core (window_needed_win32.cpp), which the launcher does not link.
[[noreturn]] void window_needed_end(const char* what, unsigned long error);
