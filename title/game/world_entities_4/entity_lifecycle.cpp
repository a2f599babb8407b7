// Destruction, the done flag and its saved state, the pool entity's set-up and the pool's
// forgetting of a destroyed entity.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/token.h"
#include "title/game/world_entities_4/token_entities.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

inline constexpr uint32_t kPieceEntitySetUpGoOn = 2;

// The stream transfer of bit 0 of the flag word +952 (the done flag).
void serialize_done_bit(GuestContext& c, uint32_t ret_stream, uint32_t ret_bits, uint32_t self) {
  // The stream comes back in eax and becomes the object of the next call. The site numbers are
  // parameters because each caller numbers its own call sites.
  c.icall_cdecl(ret_stream, guest_addr::GetBitStream);
  c.icall_this(ret_bits, guest_addr::BitStream_SerializeBits, c.g_eax, PieceEntityBase::kDone,
               self + PieceEntityBase::kDoneFlags);
}

}  // namespace

// The compiler's exception frame around the release is left out: no document gives its handler.
GUEST_FUNCTION(0x1773A0, PointListPieceEntity_Destruct) {
  uint32_t self = c.g_ecx;
  // The class's own table is put back before any release, so a virtual call on the object during
  // teardown resolves to this class.
  st32(self, guest_data::PointListPieceEntity_vtable);
  uint32_t list = self + PointListPieceEntity::kListHead;
  uint32_t node = ld32(list);
  while (node != 0) {
    // Read before the node is unlinked and freed, since its link cannot be relied on after either
    // step.
    uint32_t next = ld32(node + Piece::kNext);
    c.icall_this(site(1), guest_addr::List_Remove, list, node);
    uint32_t item = ld32(node + Piece::kMainItem);
    if (item != 0) {
      c.vcall(site(2), item, Piece::kSlotDeletingDtor, 1u);
      // Clearing the slot after the release leaves no stale item pointer in the piece.
      st32(node + Piece::kMainItem, 0);
    }
    item = ld32(node + Piece::kMarkerItem);
    if (item != 0) {
      c.vcall(site(3), item, Piece::kSlotDeletingDtor, 1u);
      st32(node + Piece::kMarkerItem, 0);
    }
    // Each piece is a separate allocation owned by the list. Its items must be released first,
    // because freeing the node loses the only pointers to them used here.
    c.icall_cdecl(site(4), guest_addr::MemFree, node);
    node = next;
  }
  // The base goes last, once the list that lies in the derived part is empty.
  c.icall_this(site(5), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x178F80, PointListPieceEntity_DeletingDestructor) {
  deleting_dtor(c, site, PointListPieceEntity_Destruct);
}

GUEST_FUNCTION(0x176D20, PieceRenderer_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::PieceRenderer_vtable);
  // The jump passes the object on in ecx. There is no c.ret here, as the function jumped to
  // returns straight to the caller.
  c.g_ecx = self;
  c.ijump(guest_addr::MeshItem_DestroyMembers);
}

GUEST_FUNCTION(0x176D00, PieceRenderer_DeletingDestructor) {
  deleting_dtor(c, site, PieceRenderer_Destruct);
}

// -1 for a finished entity; otherwise the whole flag word is cleared and the object's slot 41
// answers in its place.
GUEST_FUNCTION(0x176D30, WorldEntity_CallSlot41UnlessDone) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + PieceEntityBase::kDoneFlags) & PieceEntityBase::kDone) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // Cleared before the jump, so the slot's body starts with no flags set. A flag word of 3 has the
  // done bit and returns -1 unchanged; a word of 2 is reset to 0 and the body runs.
  st32(self + PieceEntityBase::kDoneFlags, 0);
  c.g_ecx = self;
  // Table entries are 4 bytes wide, so slot 41 is read at +164.
  c.ijump(ld32(ld32(self) + 4 * PieceEntityBase::kSlotUpdateBody));
}

GUEST_FUNCTION(0x177270, WorldEntity_SerializeDoneFlag) {
  uint32_t self = c.g_ecx;
  // An object without a resource node transfers nothing, not even a placeholder bit.
  if (ld32(self + RegisteredObject::kResourceNode) != 0) serialize_done_bit(c, site(1), site(2), self);
  c.ret(0);
}

// The done bit first, then the 32-bit taken mask.
GUEST_FUNCTION(0x177590, PointListPieceEntity_SerializeState) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kResourceNode) != 0) {
    serialize_done_bit(c, site(1), site(2), self);
    // The stream is fetched again because eax was given up to the previous call. The order of the
    // two transfers is part of the saved layout.
    c.icall_cdecl(site(3), guest_addr::GetBitStream);
    c.icall_this(site(4), guest_addr::BitStream_Serialize32, c.g_eax, self + PointListPieceEntity::kTakenMask);
  }
  c.ret(0);
}

// Puts the entity in its idle state with no pieces and no record. The creator writes only the two
// list words, so the record link and the three state bytes get their starting values here.
GUEST_FUNCTION(0x176D80, PoolPieceEntity_Setup) {
  uint32_t self = c.g_ecx;
  st32(self + PoolPieceEntity::kRecord, 0);
  st32(self + PoolPieceEntity::kListHead, 0);
  st32(self + PoolPieceEntity::kListTail, 0);
  st8(self + PoolPieceEntity::kMode, 0);
  st8(self + PoolPieceEntity::kSkipDistance, 0);
  st8(self + PoolPieceEntity::kIdle, 1);
  c.g_eax = kPieceEntitySetUpGoOn;
  c.ret(0);
}

GUEST_FUNCTION(0x176D60, ReturnZeroTwoArgs) {
  c.g_eax = 0;
  // Pops the two unused stack arguments, 8 bytes.
  c.ret(8);
}

GUEST_FUNCTION(0x1772E0, GetTypeDescriptor32A6A0) {
  c.g_eax = guest_data::TypeDescriptor32A6A0;
  c.ret(0);
}

GUEST_FUNCTION(0x177440, GetTypeDescriptor32A6B0) {
  c.g_eax = guest_data::TypeDescriptor32A6B0;
  c.ret(0);
}

// Clears the first record naming the entity; a record that is not parked becomes free.
GUEST_FUNCTION(0x1770D0, RecordPool_DetachEntity) {
  uint32_t pool = c.g_ecx;
  uint32_t entity = c.arg(0);
  // Linear scan in index order that stops at the first match, so a later record naming the same
  // entity keeps its link. The entity must be non-zero, since 0 also matches records that have no
  // owner.
  for (uint32_t i = 0; i < PieceRecordPool::kRecordCount; ++i) {
    uint32_t rec = pool + PieceRecordPool::kRecords + i * PiecePoolRecord::kSize;
    if (ld32(rec + PiecePoolRecord::kEntity) != entity) continue;
    st32(rec + PiecePoolRecord::kEntity, 0);
    // A parked record loses only its owner and keeps its stamp, masks, piece count and state.
    if ((ld8(rec + PiecePoolRecord::kState) & PoolSlotState::kParked) == 0) {
      st32(rec + PiecePoolRecord::kDelayStep, 0);
      st32(rec + PiecePoolRecord::kStamp, PiecePoolRecord::kEmptyStamp);
      // Clears three consecutive words, beginning with the start mask.
      guest_fill(rec + PiecePoolRecord::kStartMask, 0, 12);
      st8(rec + PiecePoolRecord::kPieceCount, 0);
      st8(rec + PiecePoolRecord::kState, PoolSlotState::kFree);
    }
    break;
  }
  c.ret(4);
}
