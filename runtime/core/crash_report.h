// Fault reporting: the access-violation handler, the crash report and the stack dump.
//
// access_violation_handler is the first vectored exception handler (start-up adds it in front of
// every other); it offers each access violation to the emulated devices and describes on standard
// error every one that no device takes. crash_report_filter is the process's top-level
// unhandled-exception filter: it writes "crash.txt" beside the program once, tells the user where
// it is and lets the process end with the exception's code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/host_path.h"

struct _EXCEPTION_POINTERS;

// Version text written into the report.
inline constexpr const char* kCrashReportVersion = "1.1.1";
// Size of the message box text buffer, terminator included: 420 characters in UTF-8, which hold
// the text with the report's path whatever characters it has.
inline constexpr size_t kCrashBoxTextSize = 3 * 420;

// Vectored handler: continue execution (-1) when a device carried out the access, else continue
// the search (0) so that the fault reaches crash_report_filter.
long access_violation_handler(struct _EXCEPTION_POINTERS* ep);

// Top-level filter: writes the report once and answers "execute handler" (1), which ends the
// process with the exception's code. A thread that faults while another one is writing the report
// waits for it instead of ending the process under it.
long crash_report_filter(struct _EXCEPTION_POINTERS* ep);

// Prints to standard error the symbol of a host instruction address, the return addresses on this
// thread's guest stack and, when there are none, the recent indirect-call targets and raw stack
// words. Reads only guest words that lie in a mapped window.
void crash_dump_stacks(uint64_t host_ip);

// The message box text for the report path: that the report was saved there, or that it could
// not be saved. Cut to the buffer's size; returns out.
char* crash_box_text(char* out, size_t capacity, const char* path, bool saved);
