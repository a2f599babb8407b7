// Stand-in for the C runtime's array constructor iterator that knows the element destructor
// (the form used for arrays of objects with a destructor), linked into the title image.
#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

// (array, element size, element count, constructor, destructor), stdcall, pops 20: the
// constructor runs as a method (this in ECX, no arguments) on each element in increasing address
// order. The destructor would undo the constructed elements should a constructor throw; no
// exception reaches here, so it is not called.
GUEST_FUNCTION(0x274780, Crt_ArrayConstructDestructible) {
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
