// PointGrid, the base class of the effect emitters: construction, destruction and class query,
// the emitter factory, and the operations game code calls on emitters (segment count, one point
// of the current row, the changed mark).
#include "title/engine/vector_maths/point_grid.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_vector_maths.h"

// No this; EAX = a new 208-byte emitter or 0. On success it continues into the emitter's
// constructor, which returns to this routine's caller.
GUEST_FUNCTION(0x205E80, Emitter_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PointGrid::kEmitterSize, 0u);
  if (c.g_eax == 0) {
    c.ret(0);
    return;
  }
  c.g_ecx = c.g_eax;
  c.ijump(guest_addr::Emitter_ctor);
}

GUEST_FUNCTION(0x205EC0, PointGrid_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::EffectNode_ctor, self);
  st32(self + PointGrid::kCells, 0);
  st32(self + PointGrid::kOffsets, 0);
  st32(self + PointGrid::kColumnTable, 0);
  st32(self + PointGrid::kBlock, 0);
  st32(self, guest_data::PointGrid_vtable);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x205EF0, PointGrid_GetClass) {
  c.g_eax = guest_data::PointGrid_ClassDescriptor;
  c.ret(0);
}

// Frees the point block, then continues into the effect node's destructor.
GUEST_FUNCTION(0x205F00, PointGrid_dtor) {
  uint32_t self = c.g_ecx;
  uint32_t block = ld32(self + PointGrid::kBlock);
  st32(self, guest_data::PointGrid_vtable);
  if (block != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, block);
    st32(self + PointGrid::kBlock, 0);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::EffectNode_dtor);
}

// (n); pops 4; EAX = the stored count: the largest value from 1 up to min(n, 4) whose product
// with the row count stays below 180.
GUEST_FUNCTION(0x205F30, SegmentCount_Set) {
  uint32_t self = c.g_ecx;
  uint32_t n = c.arg(0);
  if (n <= 1) {
    n = 1;
  } else {
    if (n > 4) n = 4;
    uint32_t rows = ld32(self + PointGrid::kRows);
    uint32_t product = n * rows;
    while (product >= 180) {
      --n;
      product -= rows;
      if (n == 1) break;
    }
  }
  st32(self + PointGrid::kSegments, n);
  c.g_eax = n;
  c.ret(4);
}

// (point, column); pops 8. Copies the point into the current row's cell unless the grid is locked
// or has no cells; AL = the lock byte when it is set.
GUEST_FUNCTION(0x205F80, PointGrid_SetPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t index = c.arg(1);
  uint8_t lock = ld8(self + PointGrid::kLock);
  if (lock != 0) {
    c.set_al(lock);
    c.ret(8);
    return;
  }
  uint32_t cells = ld32(self + PointGrid::kCells);
  if (cells != 0) {
    uint32_t cell =
        cells +
        16 * (ld32(self + PointGrid::kCurrentRow) * ld32(self + PointGrid::kColumns) + index);
    st32(cell, ld32(point));
    for (uint32_t k = 1; k < 4; ++k) {
      uint32_t bits = ld32(point + 4 * k);  // MOVSS: a bit-exact copy
      c.g_xmm[4 + k] = xmm_zero();          // XMM5..7 keep y, z, w
      c.g_xmm[4 + k].u32[0] = bits;
      st32(cell + 4 * k, bits);
    }
    st8(self + PointGrid::kWritten, 1);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x205FE0, PointGrid_SetChanged) {
  st8(c.g_ecx + PointGrid::kChanged, 1);
  c.ret(0);
}
