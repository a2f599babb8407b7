// The program's own folder and the process's symbol services.
//
// exe_dir is filled once by start-up, before any other thread runs, and only read afterwards.
#pragma once

#include "runtime/core/host_path.h"

// Holds a folder whose path is as long as a path can be (kHostLongPathUnits), in UTF-8.
inline constexpr int kExeDirCapacity = static_cast<int>(kHostLongPathBytes);

// Folder of the running program, in UTF-8 (host_path.h), of any length: its full path up to the
// last backslash; "." until exe_dir_init has run or when the path cannot be had.
extern char exe_dir[kExeDirCapacity];

// Fills exe_dir from the running program's full path.
void exe_dir_init();

// Prepares the symbol services for this process (undecorated names, symbols loaded on first use,
// the loaded modules taken in at once, the program's own symbols at once), for the crash report
// and the sampling profiler; called before the program's fault handlers are installed. False
// when the services could not be started; symbol lookups then find nothing.
bool symbols_init();

// The symbol services are single-threaded: every lookup holds this lock. Waits up to about two
// seconds; false when it could not be had, or when the calling thread holds it already (a fault
// inside a lookup that the crash report handles on the same thread skips its own lookup rather
// than wait on itself).
bool symbols_lock();
void symbols_unlock();
