// The creators of the piece-holding entity classes and of two plain entity classes, the
// destructor of SinglePieceEntity and four type-descriptor getters.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/game_object.h"
#include "title/game/world_entities_4/token.h"
#include "title/game/world_entities_4/token_entities.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

// MemAlloc, the GameObject base and the class's virtual table; 0 when memory is short. The
// compiler's exception frame around the construction is left out: no document gives its handler.
uint32_t entity_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) return 0;
  c.icall_this(site(2), guest_addr::GameObject_Construct, block);
  st32(block, vtable);
  return block;
}

}  // namespace

GUEST_FUNCTION(0x17B580, PlainEntityA_Create) {
  c.g_eax = entity_create(c, site, GameObject::kSize, guest_data::PlainEntityA_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x17B5F0, SinglePieceEntity_Create) {
  uint32_t obj = entity_create(c, site, SinglePieceEntity::kSize, guest_data::SinglePieceEntity_vtable);
  if (obj != 0) {
    st32(obj + SinglePieceEntity::kListHead, 0);
    st32(obj + SinglePieceEntity::kListTail, 0);
    c.icall_this(site(3), guest_addr::Piece_Construct, obj + SinglePieceEntity::kPiece);
  }
  c.g_eax = obj;
  c.ret(0);
}

GUEST_FUNCTION(0x17B680, SinglePieceEntity_CreateThunk) { SinglePieceEntity_Create(); }

GUEST_FUNCTION(0x17B690, PointListPieceEntity_Create) {
  uint32_t obj = entity_create(c, site, PointListPieceEntity::kSize, guest_data::PointListPieceEntity_vtable);
  if (obj != 0) {
    st32(obj + PointListPieceEntity::kListHead, 0);
    st32(obj + PointListPieceEntity::kListTail, 0);
  }
  c.g_eax = obj;
  c.ret(0);
}

GUEST_FUNCTION(0x17B710, PointListPieceEntity_CreateThunk) { PointListPieceEntity_Create(); }

GUEST_FUNCTION(0x17B720, PoolPieceEntity_Create) {
  uint32_t obj = entity_create(c, site, PoolPieceEntity::kSize, guest_data::PoolPieceEntity_vtable);
  if (obj != 0) {
    st32(obj + PoolPieceEntity::kListHead, 0);
    st32(obj + PoolPieceEntity::kListTail, 0);
  }
  c.g_eax = obj;
  c.ret(0);
}

GUEST_FUNCTION(0x17B7A0, PoolPieceEntity_CreateThunk) { PoolPieceEntity_Create(); }

GUEST_FUNCTION(0x17B7B0, PlainEntityE_Create) {
  c.g_eax = entity_create(c, site, GameObject::kSize, guest_data::PlainEntityE_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x17B820, PlainEntityE_CreateThunk) { PlainEntityE_Create(); }

// Releases the embedded piece's items, then the GameObject base (its own vtable is not stored
// first). The exception frame is left out: no document gives its handler.
GUEST_FUNCTION(0x17B4F0, SinglePieceEntity_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t item = ld32(self + SinglePieceEntity::kMainItem);
  if (item != 0) {
    c.vcall(site(1), item, Piece::kSlotDeletingDtor, 1u);
    st32(self + SinglePieceEntity::kMainItem, 0);
  }
  item = ld32(self + SinglePieceEntity::kMarkerItem);
  if (item != 0) {
    c.vcall(site(2), item, Piece::kSlotDeletingDtor, 1u);
    st32(self + SinglePieceEntity::kMarkerItem, 0);
  }
  c.icall_this(site(3), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x17B4D0, SinglePieceEntity_DeletingDestructor) {
  deleting_dtor(c, site, SinglePieceEntity_Destruct);
}

GUEST_FUNCTION(0x17B4B0, GetTypeDescriptor32A680) {
  c.g_eax = guest_data::TypeDescriptor32A680;
  c.ret(0);
}

GUEST_FUNCTION(0x17B4C0, GetTypeDescriptor32A690) {
  c.g_eax = guest_data::TypeDescriptor32A690;
  c.ret(0);
}

GUEST_FUNCTION(0x17B570, GetTypeDescriptor32A6D0) {
  c.g_eax = guest_data::TypeDescriptor32A6D0;
  c.ret(0);
}

GUEST_FUNCTION(0x17B8A0, GetTypeDescriptor32B1AC) {
  c.g_eax = guest_data::TypeDescriptor32B1AC;
  c.ret(0);
}
