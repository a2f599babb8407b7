// The host seam of the timer thread and the vblank: the host tick count, the multimedia timer
// resolution and the handle-based waitable timers (timers_win32.cpp; timers_posix.cpp gives the
// same answers where the host has them).
#pragma once

#include <cstdint>

// The host's 64-bit tick count in milliseconds.
uint64_t timers_os_tick_ms();
// Raises the host timer resolution (timeBeginPeriod, looked up at run time); false when the host
// has no such call.
bool timers_os_time_begin_period(uint32_t ms);
// An unnamed manual-reset waitable timer, or 0 with the host error.
uint64_t timers_os_waitable_create(uint32_t* error);
// Cancels a waitable timer; false when the handle names none.
bool timers_os_waitable_cancel(uint64_t timer);
