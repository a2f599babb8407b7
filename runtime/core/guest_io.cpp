/*
 * Holds the single hook table shared by the guest instruction routines.
 */
#include "runtime/core/guest_io.h"

GuestIoHooks guest_io_hooks;
