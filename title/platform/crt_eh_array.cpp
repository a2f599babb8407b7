// The runtime's array constructor iterator of the exception-handling form: (array, element size,
// count, constructor, destructor), stdcall, pops 20. The constructor runs as a method (this in
// ECX, no arguments) on each element in increasing address order; the destructor is what the
// runtime would run on the elements already built if a constructor unwound, which never happens
// here, so it is only carried.
#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

GUEST_FUNCTION(0x274780, Crt_EhArrayConstruct) {
  uint32_t element = c.arg(0);
  uint32_t size = c.arg(1);
  uint32_t count = c.arg(2);
  uint32_t ctor = c.arg(3);
  for (uint32_t i = 0; i < count; ++i) {
    c.icall_this(site(1), ctor, element);
    element += size;
  }
  c.ret(20);
}
