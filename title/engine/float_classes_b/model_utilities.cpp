// Small routines beside the animation tracks, reached through function pointers and virtual
// tables of the title image.
#include "title/engine/float_classes_b/model_utilities.h"

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/float_classes_b/anim_clip.h"
#include "title/engine/float_classes_b/model_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"

// Applies the record; a node applied for a model point whose record asks for it is bound to the
// owner's point of that ID (when the owner is an animated model).
GUEST_FUNCTION(0x2143C0, ModelItem_ApplyRecordAndBindPoint) {
  uint32_t item = c.arg(0);
  uint32_t record = c.arg(1);
  uint32_t value = c.arg(2);
  uint32_t entry = c.arg(3);
  c.icall_this(site(1), guest_addr::ModelItem_ApplyRecordByKind, item, value, record, entry);
  uint32_t node = c.g_eax;
  if (node == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  uint32_t id = ld32(entry + AppliedRecord::kEntryId);
  uint32_t owner = ld32(item + BindPoint::kItemOwner);
  if ((id & TypedId::kClassMask) == AppliedRecord::kPointClass &&
      ld8(record + AppliedRecord::kBindPoint) == AppliedRecord::kBind && owner != 0) {
    c.vcall(site(2), owner, BindPoint::kOwnerSlotDescriptor);
    if (class_chain_contains(c.g_eax, guest_data::AnimatedModel_ClassDescriptor)) {
      c.icall_this(site(3), guest_addr::AnimatedModel_FindRecord72, owner, id, 0u);
      uint32_t point = c.g_eax;
      if (point != 0) {
        st32(node + BindPoint::kNodeExtraMatrix, point + BindPoint::kPointMatrix);
        st8(node + BindPoint::kNodeTransformFlags, ld8(node + BindPoint::kNodeTransformFlags) | BindPoint::kTransformFlags);
      }
    }
  }
  c.g_eax = 1;
  c.ret(0);
}

GUEST_FUNCTION(0x2199B0, AnimClip_GetTag3Vector) {
  uint32_t clip = c.g_ecx;
  uint32_t out = c.arg(0);
  c.icall_this(site(1), guest_addr::TaggedBlock_Find, clip + AnimClip::kTags,
               static_cast<uint32_t>(AnimClip::kTagVector));
  uint32_t data = c.g_eax;
  if (data != 0)
    guest_copy(out, data, Vec4::kSize);
  else
    guest_fill32(out, 0, 4);
  c.g_eax = out;
  c.ret(4);
}

// The n-th 64-byte matrix record when its presence bit is set.
GUEST_FUNCTION(0x2198D0, Object_GetMatrixRecord) {
  uint32_t self = c.g_ecx;
  int32_t n = static_cast<int32_t>(c.arg(0));
  uint32_t word = ld32(self + ModelInstance::kPresence + 4 * static_cast<uint32_t>(n / 32));
  bool present = ((word >> (static_cast<uint32_t>(n % 32) & 31)) & 1u) != 0;
  c.g_eax = present ? ld32(self + ModelInstance::kElementMatrices) + Matrix4::kSize * static_cast<uint32_t>(n) : 0;
  c.ret(4);
}

// Frees every chunk of 32 items of the table (count at +14, chunk words from +144); the two
// arguments are not read.
GUEST_FUNCTION(0x219960, ChunkTable_FreeChunks) {
  uint32_t self = c.g_ecx;
  uint32_t chunks = (ld16(self + AnimClip::kFrameCount) + AnimClip::kFramesPerChunk - 1) / AnimClip::kFramesPerChunk;
  for (uint32_t k = 0; k < chunks; ++k) {
    uint32_t slot = self + AnimClip::kChunks + 4 * k;
    if (ld32(slot) != 0) {
      c.icall_cdecl(site(1), guest_addr::MemFree, ld32(slot));
      st32(slot, 0);
    }
  }
  c.ret(8);
}

GUEST_FUNCTION(0x2199A0, Object_GetMember64) {
  c.g_eax = c.g_ecx + Member64Object::kMember;
  c.ret(0);
}

GUEST_FUNCTION(0x2199F0, LoadedRecord_Init) {
  uint32_t self = c.g_ecx;
  uint32_t root = c.arg(0);
  uint32_t header = c.arg(1);
  if ((self & (LoadedRecord::kAlignment - 1)) != 0)
    title_precondition_stop("LoadedRecord_Init: record not 16-byte aligned", site.entry);
  st32(self + LoadedRecord::kRootPackage, ld32(root + LoadedRecord::kRootOwnPackage));
  st32(guest_data::LoadedRecordHeaderWord, ld16(header + LoadedRecord::kHeaderFlags) & LoadedRecord::kFlagsMask);
  st32(self + LoadedRecord::kData, ld32(header + LoadedRecord::kHeaderData) - (self + LoadedRecord::kData));
  st32(self + LoadedRecord::kHeaderWord, ld32(header + LoadedRecord::kHeaderWord24));
  c.g_eax = ld32(self + LoadedRecord::kData);
  c.ret(8);
}
