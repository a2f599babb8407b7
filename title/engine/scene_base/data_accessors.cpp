// Small readers of the title's data records: choosing a tagged variant, a resource object's box
// and entry data, and one packed optional slot.
#include "title/engine/scene_base/data_accessors.h"

#include <bit>

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"

// (ppData): the requested variant of the data's tagged block, else the highest lower tag that is
// present and accepted; the pointer at ppData becomes that variant's data. AL = 1 chosen (or
// selection off), 0 none.
GUEST_FUNCTION(0x1EA050, TagSelector_Resolve) {
  uint32_t self = c.g_ecx;
  uint32_t pp = c.arg(0);
  uint32_t flags = ld32(self + TagSelector::kFlags);
  if ((flags & TagSelector::kOff) != 0) {
    c.set_al(1);
    c.ret(4);
    return;
  }
  uint32_t n = ld32(self + TagSelector::kTag);
  uint32_t block = ld32(pp) + TagSelector::kTaggedBlock;
  uint32_t mask = ld8(block);
  bool found = false;
  uint32_t tag = 0;
  if (((mask >> (n & 31)) & 1) != 0) {
    found = true;
    tag = n;
  } else if (n != 0) {
    // k from n - 1 down: k qualifies when tag k mod 32 is present and accepted. The first such k
    // is found block by block of 32 rather than one by one (n may be any word).
    auto qualifies = [&](uint32_t j) {
      return j < 31 && ((mask >> j) & 1) != 0 && ((flags >> (j + 1)) & 1) != 0;
    };
    uint32_t top = n - 1;
    uint32_t base = top & ~31u;
    for (int32_t j = static_cast<int32_t>(top & 31); j >= 0 && !found; --j) {
      if (qualifies(static_cast<uint32_t>(j))) {
        found = true;
        tag = base + static_cast<uint32_t>(j);
      }
    }
    if (!found && base != 0) {
      for (int32_t j = 31; j >= 0 && !found; --j) {
        if (qualifies(static_cast<uint32_t>(j))) {
          found = true;
          tag = base - 32 + static_cast<uint32_t>(j);
        }
      }
    }
  }
  if (!found) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  c.icall_this(site(1), guest_addr::TaggedBlock_Find, block, tag);
  st32(pp, c.g_eax);
  c.set_al(1);
  c.ret(4);
}

// (outBox, unused): {min x, y, z, 0.0; max x, y, z, 0.0}. EAX = outBox.
GUEST_FUNCTION(0x1EB690, ResourceObj_GetBounds) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t box[8];
  for (uint32_t k = 0; k < 3; ++k) {
    box[k] = ld32(self + ResourceObj::kBoxMin + 4 * k);
    box[4 + k] = ld32(self + ResourceObj::kBoxMax + 4 * k);
  }
  box[3] = 0;
  box[7] = 0;
  for (uint32_t k = 0; k < 8; ++k) st32(out + 4 * k, box[k]);
  c.g_eax = out;
  c.ret(8);
}

// (index): EAX = the data of entry index (its self-relative first word), 0 when the word is 0;
// ECX = that word. No bounds check.
GUEST_FUNCTION(0x1EB740, ResourceObj_GetEntryData) {
  uint32_t self = c.g_ecx;
  uint32_t entry = self + ResourceObj::kEntries + ResourceObj::kEntrySize * c.arg(0);
  uint32_t offset = ld32(entry);
  c.g_eax = offset != 0 ? entry + offset : 0;
  c.g_ecx = offset;
  c.ret(4);
}

// (slot): EAX = the slot's value (element p of the value array, p the present slots below it), or
// 0 when the slot is absent. The count follows the title's shifts (modulo 32) for any slot.
GUEST_FUNCTION(0x1EC050, PackedSlots_GetValue) {
  uint32_t self = c.g_ecx;
  int32_t slot = static_cast<int32_t>(c.arg(0));
  uint32_t header_at = self + PackedSlots::kHeader;
  uint32_t h = ld32(header_at);
  int32_t offset = static_cast<int32_t>(h) >> PackedSlots::kOffsetShift;
  uint32_t array = offset != 0 ? header_at + static_cast<uint32_t>(offset) : 0;
  uint32_t mask = h & PackedSlots::kMaskBits;
  if ((mask & (1u << (static_cast<uint32_t>(slot) & 31))) == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t p = 0;
  if (slot > 0) {
    uint32_t count = static_cast<uint32_t>(slot);
    p = (count >> 5) * static_cast<uint32_t>(std::popcount(mask)) +
        static_cast<uint32_t>(std::popcount(mask & ((1u << (count & 31)) - 1)));
  }
  c.g_eax = ld32(array + 4 * p);
  c.ret(4);
}
