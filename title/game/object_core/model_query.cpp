// The model query: construction, creation and the unpacking of a placement record's optional
// words behind its presence mask.
#include "title/game/object_core/model_query.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"

namespace {

// The constructor's stores (+20 is left as it was).
void model_query_init(uint32_t query) {
  st32(query, guest_data::ModelQuery_vtable);
  guest_fill32(query + ModelQuery::kPresence, 0u, 4);  // +4, +8, +12, +16
  guest_fill32(query + ModelQuery::kWords, 0u, ModelQuery::kWordCount);
  // Eight 16-bit indices fill four words, +88 to +103. They start as 0, not kNoChild, so an absent
  // child reads as -1 only once ModelQuery_Fill has run.
  guest_fill32(query + ModelQuery::kChildren, 0u, ModelQuery::kChildCount / 2);
}

}  // namespace

// EAX = this.
GUEST_FUNCTION(0x284D0, ModelQuery_Construct) {
  model_query_init(c.g_ecx);
  c.g_eax = c.g_ecx;
  c.ret(0);
}

GUEST_FUNCTION(0x28510, ModelQuery_Destruct) {
  st32(c.g_ecx, guest_data::ModelQuery_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x28AB0, ModelQuery_DeletingDestructor) {
  deleting_dtor_vtable(c, site, guest_data::ModelQuery_vtable);
}

// EAX = a new query, or 0.
GUEST_FUNCTION(0x28A60, ModelQuery_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ModelQuery::kSize, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips the stores and hands 0 back, so nothing is written through a null
  // block.
  if (block != 0) model_query_init(block);
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x28520, ModelQuery_GetTypeDescriptor) {
  c.g_eax = guest_data::ModelQuery_TypeDescriptor;
  c.ret(0);
}

// (record, data, reader); EAX = the cursor after the reader's two hooks.
GUEST_FUNCTION(0x28B10, ModelQuery_Fill) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t data = c.arg(1);
  uint32_t reader = c.arg(2);
  uint32_t mask = ld32(record + PackedPlacement::kPresence);
  st32(self + ModelQuery::kPresence, mask);
  st32(self + ModelQuery::kFlags, ld32(record + PackedPlacement::kFlags));
  // The cursor moves only for bits that are set, so the packed words must be taken in rising bit
  // order. With bits 0 and 15 set, word 0 comes from record +48, word 15 from +52, and words 1 to
  // 14 become 0.
  uint32_t cursor = record + PackedPlacement::kPacked;
  for (uint32_t i = 0; i < ModelQuery::kWordCount; ++i) {
    uint32_t word = 0;
    if ((mask >> i) & 1) {
      word = ld32(cursor);
      cursor += 4;
    }
    st32(self + ModelQuery::kWords + 4 * i, word);
  }
  for (uint32_t j = 0; j < ModelQuery::kChildCount; ++j) {
    uint16_t child = ModelQuery::kNoChild;
    if ((mask >> (ModelQuery::kFirstChildBit + j)) & 1) {
      // A child takes a whole packed word but keeps only its low half: 0x0001FFFF is stored as
      // 0xFFFF, the same as no child.
      child = static_cast<uint16_t>(ld32(cursor));
      cursor += 4;
    }
    st16(self + ModelQuery::kChildren + 2 * j, child);
  }
  bool has_type_key = ((mask >> ModelQuery::kTypeKeyBit) & 1) != 0;
  if ((mask >> ModelQuery::kTypedIdBit) & 1) {
    st32(self + ModelQuery::kTypedId, ld32(cursor));
    cursor += 4;
    if (has_type_key) {
      st32(self + ModelQuery::kTypeKey, ld32(cursor));
      cursor += 4;
    } else {
      st32(self + ModelQuery::kTypeKey, 0);
    }
  } else {
    st32(self + ModelQuery::kTypedId, 0);
    st32(self + ModelQuery::kTypeKey, 0);
    // Without bit 24 the key is dropped, but its word still has to be stepped over, or word 26
    // would be read from it.
    if (has_type_key) cursor += 4;
  }
  if ((mask >> ModelQuery::kWord26Bit) & 1) {
    st32(self + ModelQuery::kWord26, ld32(cursor));
    cursor += 4;
  } else {
    st32(self + ModelQuery::kWord26, 0);
  }
  // The first hook gets the cursor just past the packed words. Its EAX becomes the second hook's
  // cursor, and the second's EAX stays as this function's result. Both run after the last field is
  // stored.
  c.vcall(site(1), reader, ModelQuery::kSlotReaderFirst, cursor, self, data);
  c.vcall(site(2), reader, ModelQuery::kSlotReaderSecond, c.g_eax, self, data);
  c.ret(12);
}
