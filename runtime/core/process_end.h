// The exit code of the program once it has told the player of a failure.
//
// A failure the program tells (a title stop's box, the back end's fatal exit, a crash report's
// box) is noted with its exit code before it is told; the first one noted is kept. Every end of
// the program after that, also one that would be no failure of its own (the game window closed
// while the box of a stop waits, an output window closed, the title's return to the firmware),
// ends with that code: a failure that was told is never reported as success, however the player
// closes the program.
#pragma once

#include <cstdint>

// Notes a failure told with its exit code (not 0); a later one does not replace the first.
void failure_told(uint32_t exit_code);
// The exit code of an end whose own code is `own`: the told failure's code when one was told,
// else `own`.
uint32_t process_exit_code(uint32_t own);

#ifdef _WIN32
// Ends the process with process_exit_code(own) once both standard streams are flushed; never
// returns. It ends by TerminateProcess of the process itself, which runs neither the C runtime's
// nor the DLLs' exit handlers: under Wine an ExitProcess runs the Unix libraries' handlers too,
// after the process's other threads were ended wherever they were, and the graphics driver's
// handler could wait for good on a lock that one of them held, until the Wine server killed the
// process and its exit code was lost. Callers run what must run before the end themselves.
[[noreturn]] void process_end(uint32_t own);
#endif

// What the host build's end runs; see process_end_portable.
enum class HostEnd {
  kNoHandlers,  // std::_Exit: no exit handler runs, as at process_end
  kHandlers,    // std::exit: the exit handlers run, the sanitizers' checks at exit among them
};

// The end for code that builds for both (the title's exit, the watchdog, a main thread or a device
// thread that cannot start): the summary of the skipped calls is printed (on Windows no exit
// handler prints it), then on Windows the process ends through process_end(own). The host build
// ships nothing and runs its tests under the sanitizers: it keeps the C runtime's end that `host`
// names, with process_exit_code(own) once both standard streams are flushed. Callers run what else
// must run before the end themselves.
[[noreturn]] void process_end_portable(uint32_t own, HostEnd host);
