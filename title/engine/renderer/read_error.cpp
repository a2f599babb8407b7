// The read-error flag: set once when a streaming read has failed for good and the game has
// stopped; other threads (the sound worker) poll it and end their work.
#include "runtime/core/guest.h"
#include "title/symbols/engine_renderer.h"

// EAX = ReadErrorShown.
GUEST_FUNCTION(0x227050, ReadError_IsShown) {
  c.g_eax = ld32(guest_data::ReadErrorShown);
  c.ret(0);
}
