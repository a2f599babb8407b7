// The missing-file report: failed read-only opens are recorded once per path in a fixed table,
// classified (a game file whose folder exists, a game file under a missing folder, other paths,
// existence probes), counted for the watchdog and summed up in one line when the program ends.
// It never changes the result of an open. No Windows header.
#pragma once

#include <cstdint>

// 0 off ("0"), 1 summary (default), 2 list every miss ("all"); RECOMP_MISSING_FILES, read once.
int missing_files_mode();
bool missing_files_list_all();

// A failed open (or, with probe set, a failed existence query) of an Xbox path.
void missing_files_note(const char* path, uint32_t status, uint32_t access, uint32_t disposition,
                        uint32_t options, bool probe);
// True (and one repeat counted) when, in summary mode, the path is already a reported game miss.
bool missing_files_is_repeat(const char* path);
// Game files missing, game files under missing folders, failed opens; any pointer may be null.
void missing_files_counts(uint32_t* high, uint32_t* low, uint32_t* failed_opens);
// Prints the summary, once per process ("exit", "window", "firmware").
void missing_files_report(const char* reason);

// The exit hook the output windows call before they end the program; exit_notify also prints the
// summary of skipped calls (dispatch_report_summary).
void exit_notify_set(void (*hook)(const char* reason));
void exit_notify(const char* reason);

// Lower-case key (at most 159 characters) and its FNV-1a hash.
uint32_t missing_files_key(const char* path, char* key);

// For tests: empties the table, the counters and the once-flags and reads the mode again.
void missing_files_reset_for_test();
// The entry of a path: its class (0 when absent) and count.
int missing_files_entry_class(const char* path, int32_t* count);
