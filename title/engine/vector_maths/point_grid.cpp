// PointGrid, the base class of the effect emitters: construction, destruction and class query,
// the emitter factory, and the operations game code calls on emitters (segment count, one point
// of the current row, the changed mark).
#include "title/engine/vector_maths/point_grid.h"

#include "runtime/core/guest.h"

namespace {

constexpr uint32_t kMemAlloc = 0x1B7D20;
constexpr uint32_t kMemFree = 0x1B7D90;
constexpr uint32_t kEffectNodeCtor = 0x2576B0;
constexpr uint32_t kEffectNodeDtor = 0x257550;
constexpr uint32_t kEmitterCtor = 0x25E280;

}  // namespace

// No this; EAX = a new 208-byte emitter or 0. On success it continues into the emitter's
// constructor, which returns to this routine's caller.
GUEST_FUNCTION(0x205E80, Emitter_Create) {
  c.icall_cdecl(0x205E81, kMemAlloc, kEmitterSize, 0u);
  if (c.g_eax == 0) {
    c.ret(0);
    return;
  }
  c.g_ecx = c.g_eax;
  c.ijump(kEmitterCtor);
}

GUEST_FUNCTION(0x205EC0, PointGrid_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(0x205EC1, kEffectNodeCtor, self);
  st32(self + kGridCells, 0);
  st32(self + kGridArray132, 0);
  st32(self + kGridArray124, 0);
  st32(self + kGridBlock, 0);
  st32(self, kPointGridVtable);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x205EF0, PointGrid_GetClass) {
  c.g_eax = kPointGridClass;
  c.ret(0);
}

// Frees the point block, then continues into the effect node's destructor.
GUEST_FUNCTION(0x205F00, PointGrid_dtor) {
  uint32_t self = c.g_ecx;
  uint32_t block = ld32(self + kGridBlock);
  st32(self, kPointGridVtable);
  if (block != 0) {
    c.icall_cdecl(0x205F01, kMemFree, block);
    st32(self + kGridBlock, 0);
  }
  c.g_ecx = self;
  c.ijump(kEffectNodeDtor);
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
    uint32_t rows = ld32(self + kGridRows);
    uint32_t product = n * rows;
    while (product >= 180) {
      --n;
      product -= rows;
      if (n == 1) break;
    }
  }
  st32(self + kGridSegments, n);
  c.g_eax = n;
  c.ret(4);
}

// (point, column); pops 8. Copies the point into the current row's cell unless the grid is locked
// or has no cells; AL = the lock byte when it is set.
GUEST_FUNCTION(0x205F80, PointGrid_SetPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t index = c.arg(1);
  uint8_t lock = ld8(self + kGridLock);
  if (lock != 0) {
    c.set_al(lock);
    c.ret(8);
    return;
  }
  uint32_t cells = ld32(self + kGridCells);
  if (cells != 0) {
    uint32_t cell = cells + 16 * (ld32(self + kGridCurrentRow) * ld32(self + kGridColumns) + index);
    st32(cell, ld32(point));
    for (uint32_t k = 1; k < 4; ++k) {
      uint32_t bits = ld32(point + 4 * k);  // MOVSS: a bit-exact copy
      c.g_xmm[4 + k] = xmm_zero();          // XMM5..7 keep y, z, w
      c.g_xmm[4 + k].u32[0] = bits;
      st32(cell + 4 * k, bits);
    }
    st8(self + kGridWritten, 1);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x205FE0, PointGrid_SetChanged) {
  st8(c.g_ecx + kGridChanged, 1);
  c.ret(0);
}
