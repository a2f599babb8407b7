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
