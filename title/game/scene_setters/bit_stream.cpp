// The bit stream of the save data: bit copies between byte areas, the cursor-driven transfers that
// one serialise routine uses to both save and load, the pool allocator and the grid and array
// views beside it.
#include "title/game/scene_setters/bit_stream.h"

#include <bit>

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_scene_setters.h"

namespace {

uint32_t bit_stream_top_cursor(uint32_t stream) {
  int32_t top = lds32(stream + BitStream::kTopIndex);
  return stream + BitStream::kCursors + static_cast<uint32_t>(top) * BitStreamCursor::kSize;
}

// Bit position p lies in byte p / 8 (an arithmetic shift of the signed position) at bit p % 8.
uint32_t bit_stream_byte(uint32_t base, int32_t pos) { return base + static_cast<uint32_t>(pos >> 3); }
int bit_stream_bit(int32_t pos) { return pos & 7; }

}  // namespace

// this = the source bytes; (count, destination, source bit, destination bit), pops 16. The
// destination bits are gathered in a byte that starts at 0 and is stored whole, so the bits of
// the first and last destination bytes outside the copied range come out 0. A count of 0 (or
// below) copies nothing.
GUEST_FUNCTION(0x1DBC0, BitStream_ReadBits) {
  uint32_t base = c.g_ecx;
  int32_t count = static_cast<int32_t>(c.arg(0));
  uint32_t dst = c.arg(1);
  int32_t src_pos = static_cast<int32_t>(c.arg(2));
  int32_t dst_pos = static_cast<int32_t>(c.arg(3));
  uint32_t s = bit_stream_byte(base, src_pos);
  int sb = bit_stream_bit(src_pos);
  uint32_t d = bit_stream_byte(dst, dst_pos);
  int db = bit_stream_bit(dst_pos);
  uint8_t gathered = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t bit = (ld8(s) >> sb) & 1u;
    gathered = static_cast<uint8_t>(gathered | (bit << db));
    if (++sb == 8) {
      sb = 0;
      ++s;
    }
    if (++db == 8) {
      st8(d, gathered);
      gathered = 0;
      db = 0;
      ++d;
    }
  }
  if (count > 0 && db != 0) st8(d, gathered);
  c.ret(16);
}

// this = the destination bytes; (count, source, destination bit, source bit), pops 16. Read,
// modify, write: the bits outside the copied range keep their values.
GUEST_FUNCTION(0x1DC40, BitStream_WriteBits) {
  uint32_t base = c.g_ecx;
  int32_t count = static_cast<int32_t>(c.arg(0));
  uint32_t src = c.arg(1);
  int32_t dst_pos = static_cast<int32_t>(c.arg(2));
  int32_t src_pos = static_cast<int32_t>(c.arg(3));
  if (count > 0) {
    uint32_t d = bit_stream_byte(base, dst_pos);
    int db = bit_stream_bit(dst_pos);
    uint32_t s = bit_stream_byte(src, src_pos);
    int sb = bit_stream_bit(src_pos);
    uint8_t byte = ld8(d);
    for (int32_t i = 0; i < count; ++i) {
      uint8_t mask = static_cast<uint8_t>(1u << db);
      if ((ld8(s) >> sb) & 1u) {
        byte = static_cast<uint8_t>(byte | mask);
      } else {
        byte = static_cast<uint8_t>(byte & ~mask);
      }
      if (++sb == 8) {
        sb = 0;
        ++s;
      }
      if (++db == 8) {
        st8(d, byte);
        db = 0;
        ++d;
        if (i + 1 < count) byte = ld8(d);
      }
    }
    if (db != 0) st8(d, byte);
  }
  c.ret(16);
}

// this = the stream; (cursor, count, buffer, buffer bit), pops 16. Moves count bits between the
// buffer and the stream at the cursor's position by its mode and advances the position.
GUEST_FUNCTION(0x1DCE0, BitStream_TransferFixed) {
  uint32_t stream = c.g_ecx;
  uint32_t cursor = c.arg(0);
  uint32_t count = c.arg(1);
  uint32_t buffer = c.arg(2);
  uint32_t buffer_bit = c.arg(3);
  uint32_t pos = ld32(cursor + BitStreamCursor::kPosition);
  switch (lds32(cursor + BitStreamCursor::kMode)) {
    case BitStreamCursor::kModeRead:
      c.call_this(site(1), BitStream_ReadBits, stream, count, buffer, pos, buffer_bit);
      break;
    case BitStreamCursor::kModeWrite:
      c.call_this(site(2), BitStream_WriteBits, stream, count, buffer, pos, buffer_bit);
      break;
    case BitStreamCursor::kModeMeasure:
      break;
    default:
      title_precondition_stop("BitStream_TransferFixed: cursor mode not read, write or measure",
                              site.entry);
  }
  st32(cursor + BitStreamCursor::kPosition, ld32(cursor + BitStreamCursor::kPosition) + count);
  c.ret(16);
}

// this = the stream; (cursor, mask, value), pops 12. The masked bits of the 32-bit value travel
// from the highest masked bit down: written packed into the low bits of a word, read back from a
// word preset to all ones. Bits of the value outside the mask are never changed.
GUEST_FUNCTION(0x1DD50, BitStream_TransferMasked) {
  uint32_t stream = c.g_ecx;
  uint32_t cursor = c.arg(0);
  uint32_t mask = c.arg(1);
  uint32_t value = c.arg(2);
  uint32_t count = static_cast<uint32_t>(std::popcount(mask));
  uint32_t pos = ld32(cursor + BitStreamCursor::kPosition);
  {
    GuestLocal packed(c, 4);
    switch (lds32(cursor + BitStreamCursor::kMode)) {
      case BitStreamCursor::kModeWrite: {
        uint32_t v = ld32(value);
        uint32_t word = 0;
        for (uint32_t i = 0; i < 32; ++i) {
          if ((mask >> i) & 1u) word = (word << 1) | ((v >> i) & 1u);
        }
        st32(packed.addr(), word);
        c.call_this(site(1), BitStream_WriteBits, stream, count, packed.addr(), pos, 0u);
        break;
      }
      case BitStreamCursor::kModeRead: {
        st32(packed.addr(), 0xFFFFFFFFu);
        c.call_this(site(2), BitStream_ReadBits, stream, count, packed.addr(), pos, 0u);
        uint32_t word = ld32(packed.addr());
        uint32_t v = ld32(value);
        uint32_t next = 0;
        for (int i = 31; i >= 0; --i) {
          if (!((mask >> i) & 1u)) continue;
          uint32_t bit = (word >> next++) & 1u;
          v = (v & ~(1u << i)) | (bit << i);
        }
        st32(value, v);
        break;
      }
      case BitStreamCursor::kModeMeasure:
        break;
      default:
        title_precondition_stop("BitStream_TransferMasked: cursor mode not read, write or measure",
                                site.entry);
    }
  }
  st32(cursor + BitStreamCursor::kPosition, ld32(cursor + BitStreamCursor::kPosition) + count);
  c.ret(12);
}

// The fixed-width serialisers: the value's bytes in memory order on the top cursor, each byte
// from its least significant bit.
GUEST_FUNCTION(0x1DF10, BitStream_Serialize8) {
  uint32_t stream = c.g_ecx;
  c.call_this(site(1), BitStream_TransferFixed, stream, bit_stream_top_cursor(stream), 8u, c.arg(0),
              0u);
  c.ret(4);
}

GUEST_FUNCTION(0x1DF40, BitStream_Serialize16) {
  uint32_t stream = c.g_ecx;
  c.call_this(site(1), BitStream_TransferFixed, stream, bit_stream_top_cursor(stream), 16u,
              c.arg(0), 0u);
  c.ret(4);
}

GUEST_FUNCTION(0x1DFE0, BitStream_Serialize32) {
  uint32_t stream = c.g_ecx;
  c.call_this(site(1), BitStream_TransferFixed, stream, bit_stream_top_cursor(stream), 32u,
              c.arg(0), 0u);
  c.ret(4);
}

// Through a 16-byte local block, copied in and back out: an in-place 128-bit transfer.
GUEST_FUNCTION(0x1E010, BitStream_Serialize128) {
  uint32_t stream = c.g_ecx;
  uint32_t value = c.arg(0);
  {
    GuestLocal block(c, 16);
    guest_copy(block.addr(), value, 16);
    c.call_this(site(1), BitStream_TransferFixed, stream, bit_stream_top_cursor(stream), 128u,
                block.addr(), 0u);
    guest_copy(value, block.addr(), 16);
  }
  c.ret(4);
}

// (mask, value): the masked transfer on the top cursor.
GUEST_FUNCTION(0x1DFB0, BitStream_SerializeBits) {
  uint32_t stream = c.g_ecx;
  c.call_this(site(1), BitStream_TransferMasked, stream, bit_stream_top_cursor(stream), c.arg(0),
              c.arg(1));
  c.ret(8);
}

// (mask, 16-bit value): the value zero-extended into a word, the low 16 bits of the mask, and the
// low half stored back.
GUEST_FUNCTION(0x1DF70, BitStream_SerializeBits16) {
  uint32_t stream = c.g_ecx;
  uint32_t mask = c.arg(0) & 0xFFFFu;
  uint32_t value = c.arg(1);
  {
    GuestLocal word(c, 4);
    st32(word.addr(), ld16(value));
    c.call_this(site(1), BitStream_TransferMasked, stream, bit_stream_top_cursor(stream), mask,
                word.addr());
    st16(value, static_cast<uint16_t>(ld32(word.addr())));
  }
  c.ret(8);
}

namespace {

// A new top cursor over [start, start + length) with the presence bit transferred at its start.
// The stack has room for 32 records: a deeper push would write past the end of the stream object
// (into the game progress that holds it), so it stops the title like its other violated limits.
void bit_stream_push(GuestContext& c, GuestSite site, uint32_t stream, uint32_t start,
                     uint32_t length, int32_t mode) {
  int32_t top = lds32(stream + BitStream::kTopIndex) + 1;
  if (top >= static_cast<int32_t>(BitStream::kMaxCursors)) {
    title_precondition_stop("BitStream push: more than 32 nested cursors", site.entry);
  }
  st32(stream + BitStream::kTopIndex, static_cast<uint32_t>(top));
  uint32_t rec = bit_stream_top_cursor(stream);
  st32(rec + BitStreamCursor::kStart, start);
  st32(rec + BitStreamCursor::kPosition, start);
  st32(rec + BitStreamCursor::kEnd, start + length);
  st32(rec + BitStreamCursor::kMode, static_cast<uint32_t>(mode));
  if (mode == BitStreamCursor::kModeWrite) st32(rec + BitStreamCursor::kPresence, 1);
  c.call_this(site(1), BitStream_TransferMasked, stream, rec, 1u, rec + BitStreamCursor::kPresence);
}

}  // namespace

GUEST_FUNCTION(0x1E190, BitStream_PushWrite) {
  bit_stream_push(c, site, c.g_ecx, c.arg(0), c.arg(1), BitStreamCursor::kModeWrite);
  c.ret(8);
}

GUEST_FUNCTION(0x1E220, BitStream_PushRead) {
  bit_stream_push(c, site, c.g_ecx, c.arg(0), c.arg(1), BitStreamCursor::kModeRead);
  c.ret(8);
}

// The top record reads empty (its presence word kept) and the record below becomes the top.
GUEST_FUNCTION(0x1DAE0, BitStream_PopCursor) {
  uint32_t stream = c.g_ecx;
  uint32_t rec = bit_stream_top_cursor(stream);
  st32(rec + BitStreamCursor::kStart, BitStreamCursor::kEmptyPosition);
  st32(rec + BitStreamCursor::kPosition, BitStreamCursor::kEmptyPosition);
  st32(rec + BitStreamCursor::kEnd, BitStreamCursor::kEmptyPosition);
  st32(rec + BitStreamCursor::kMode, static_cast<uint32_t>(BitStreamCursor::kModeNone));
  st32(stream + BitStream::kTopIndex, ld32(stream + BitStream::kTopIndex) - 1);
  c.ret(0);
}

// (start, count): zero bits written from a zero word, 32 at a time while more than 32 remain, then
// the last 1 to 32.
GUEST_FUNCTION(0x1E0F0, BitStream_ClearBits) {
  uint32_t stream = c.g_ecx;
  int32_t pos = static_cast<int32_t>(c.arg(0));
  int32_t count = static_cast<int32_t>(c.arg(1));
  if (count != 0) {
    GuestLocal zero(c, 4);
    st32(zero.addr(), 0);
    while (count > 32) {
      c.call_this(site(1), BitStream_WriteBits, stream, 32u, zero.addr(),
                  static_cast<uint32_t>(pos), 0u);
      pos += 32;
      count -= 32;
    }
    c.call_this(site(2), BitStream_WriteBits, stream, static_cast<uint32_t>(count), zero.addr(),
                static_cast<uint32_t>(pos), 0u);
  }
  c.ret(8);
}

// (count) -> EAX = the start of a cleared range of the pool. The range must end below the pool's
// limit.
GUEST_FUNCTION(0x1E150, BitStream_AllocBits) {
  uint32_t stream = c.g_ecx;
  int32_t count = static_cast<int32_t>(c.arg(0));
  int32_t p = lds32(stream + BitStream::kAllocPosition);
  if (p + count >= BitStream::kPoolLimit) {
    title_precondition_stop("BitStream_AllocBits: the bit pool is exhausted", site.entry);
  }
  c.call_this(site(1), BitStream_ClearBits, stream, static_cast<uint32_t>(p),
              static_cast<uint32_t>(count));
  st32(stream + BitStream::kAllocPosition, static_cast<uint32_t>(p + count));
  c.g_eax = static_cast<uint32_t>(p);
  c.ret(4);
}

// this = the grid; (rows, columns, pool) -> EAX = the base of rows x columns cleared bits reserved
// from the pool. The grid's pool word is the owner's to set.
GUEST_FUNCTION(0x1E2A0, BitGrid_Allocate) {
  uint32_t grid = c.g_ecx;
  int32_t rows = static_cast<int32_t>(c.arg(0));
  int32_t columns = static_cast<int32_t>(c.arg(1));
  uint32_t pool = c.arg(2);
  int32_t size = static_cast<int32_t>(static_cast<uint32_t>(rows) * static_cast<uint32_t>(columns));
  int32_t p = lds32(pool + BitStream::kAllocPosition);
  if (p + size >= BitStream::kPoolLimit) {
    title_precondition_stop("BitGrid_Allocate: the bit pool is exhausted", site.entry);
  }
  c.call_this(site(1), BitStream_ClearBits, pool, static_cast<uint32_t>(p),
              static_cast<uint32_t>(size));
  st32(pool + BitStream::kAllocPosition, ld32(pool + BitStream::kAllocPosition) +
                                             static_cast<uint32_t>(size));
  st32(grid + BitGrid::kBase, static_cast<uint32_t>(p));
  st32(grid + BitGrid::kColumns, static_cast<uint32_t>(columns));
  st32(grid + BitGrid::kRows, static_cast<uint32_t>(rows));
  c.g_eax = static_cast<uint32_t>(p);
  c.ret(12);
}

namespace {

uint32_t bit_grid_position(uint32_t grid, uint32_t row, uint32_t column) {
  return ld32(grid + BitGrid::kBase) + row * ld32(grid + BitGrid::kColumns) + column;
}

}  // namespace

// (row, column) -> EAX = the bit, 0 or 1; row and column unchecked.
GUEST_FUNCTION(0x1E080, BitGrid_GetBit) {
  uint32_t grid = c.g_ecx;
  uint32_t pos = bit_grid_position(grid, c.arg(0), c.arg(1));
  uint32_t bit;
  {
    GuestLocal byte(c, 4);
    st8(byte.addr(), 0);
    c.call_this(site(1), BitStream_ReadBits, ld32(grid + BitGrid::kPool), 1u, byte.addr(), pos,
                0u);
    bit = ld8(byte.addr());
  }
  c.g_eax = bit;
  c.ret(8);
}

// (row, column): sets that bit.
GUEST_FUNCTION(0x1E0C0, BitGrid_SetBit) {
  uint32_t grid = c.g_ecx;
  uint32_t pos = bit_grid_position(grid, c.arg(0), c.arg(1));
  {
    GuestLocal byte(c, 4);
    st8(byte.addr(), 1);
    c.call_this(site(1), BitStream_WriteBits, ld32(grid + BitGrid::kPool), 1u, byte.addr(), pos,
                0u);
  }
  c.ret(8);
}

// this = the array; (count, width): a fresh zeroed block of (count x width + 7) / 8 bytes in place
// of the old one. When the allocation fails the array is left empty (all four fields 0).
GUEST_FUNCTION(0x1DB40, BitArray_Allocate) {
  uint32_t array = c.g_ecx;
  int32_t count = static_cast<int32_t>(c.arg(0));
  int32_t width = static_cast<int32_t>(c.arg(1));
  uint32_t old = ld32(array + BitArray::kData);
  if (old != 0) c.icall_cdecl(site(1), guest_addr::MemFree, old);
  guest_fill32(array, 0, BitArray::kSize / 4);
  int32_t bytes =
      static_cast<int32_t>(static_cast<uint32_t>(count) * static_cast<uint32_t>(width) + 7u) / 8;
  c.icall_cdecl(site(2), guest_addr::MemAlloc, static_cast<uint32_t>(bytes), BitArray::kAllocFlags);
  uint32_t block = c.g_eax;
  st32(array + BitArray::kData, block);
  if (block != 0) {
    st32(array + BitArray::kWidth, static_cast<uint32_t>(width));
    st32(array + BitArray::kCount, static_cast<uint32_t>(count));
    st32(array + BitArray::kBytes, static_cast<uint32_t>(bytes));
    if (bytes > 0) guest_fill(block, 0, static_cast<uint32_t>(bytes));
  }
  c.ret(8);
}
