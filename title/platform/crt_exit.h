#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/guest.h"

// The runtime library's exit list: atexit appends the title's exit routines (guest addresses),
// the exit processing runs them from the most recently registered back to the first.

// The routines registered so far, first registered first (for tests and reports).
std::vector<uint32_t> crt_exit_list();
// The exit processing's walk: takes the routines off the list from the most recently registered
// back to the first and calls each (ret: the caller's return address), so a routine registered
// by an exit routine runs next. A null routine is stepped over.
void crt_run_exit_routines(GuestContext& c, uint32_t ret);
// Empties the list (tests).
void crt_exit_list_reset();
