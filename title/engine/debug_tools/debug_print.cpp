#include "title/engine/debug_tools/debug_print.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"

// Debug_Printf(target, format, ...), cdecl. The title formats the text into a 512-byte stack
// buffer and drops it; nothing reads it. The formatter call is left out: the runtime library's
// vsprintf has no bound, so a text of 512 characters or more would write past the buffer into
// the caller's frame, and the text has no reader. The buffer is still reserved so the stack moves
// as the title's does. The name holder is asked whether it is empty, as the title does; the routine
// answers nothing (EAX is left as the title leaves it: that answer, or the target when it has no
// name holder).
GUEST_FUNCTION(0x1DFBB0, Debug_Printf) {
  uint32_t target = c.arg(0);
  uint32_t eax = target;
  {
    GuestLocal text(c, DebugPrint::kBufferSize, 4);
    uint32_t holder = ld32(target + DebugTarget::kNameHolder);
    if (holder != 0) {
      c.icall_this(site(1), guest_addr::RefString_IsEmpty, holder);
      eax = c.g_eax;
    }
  }
  c.g_eax = eax;
  c.ret(0);
}
