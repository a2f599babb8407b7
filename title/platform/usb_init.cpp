// Stand-in for the USB stack's start-up. The gamepad routines read the host's pad feed, which
// needs no set-up, so nothing is kept of the device classes.
#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

// (class count, classes {device type, maximum devices}), stdcall: returns at once.
GUEST_UNPLACED(Usb_InitDevices) { c.ret(8); }
