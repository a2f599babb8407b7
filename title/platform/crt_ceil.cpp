// The runtime's ceiling: one double on the stack (the caller removes it), the smallest integral
// value not below it left in ST0.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

GUEST_FUNCTION(0x2746AD, Crt_ceil) {
  c.fpush(std::ceil(ldf64(c.arg_addr(0))));
  c.ret(0);
}
