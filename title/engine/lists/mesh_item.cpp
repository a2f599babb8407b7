// The mesh item's construction and destruction.
#include "title/engine/lists/mesh_item.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/lists/lists.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

// RateNode base, vtable, no level arrays, detail range 0..3, view distance 0, no effects.
GUEST_FUNCTION(0x1F98B0, MeshItem_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RateNode_ctor, self);
  st32(self + MeshItem::kVtable, guest_data::MeshItem_vtable);
  guest_fill32(self + MeshItem::kLevelArrays, 0u, MeshItem::kLevels * 2);
  st8(self + MeshItem::kLowestLevel, 0);
  st8(self + MeshItem::kHighestLevel, MeshItem::kTopLevel);
  stf32(self + MeshItem::kViewDistance, 0.0f);
  st32(self + MeshItem::kEffects + List::kHead, 0);
  st32(self + MeshItem::kEffects + List::kTail, 0);
  c.g_eax = self;
  c.ret(0);
}

// A mesh item on the title heap, or 0.
GUEST_FUNCTION(0x1F9AB0, MeshItem_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, MeshItem::kSize, 0u);
  if (c.g_eax != 0) c.call_this(site(2), MeshItem_ctor, c.g_eax);
  c.ret(0);
}

// The destructor body (also run by derived classes): effects released before the level arrays,
// the reference reset, the effects and (now empty) arrays released again, then the base.
GUEST_FUNCTION(0x1F8D80, MeshItem_DestroyMembers) {
  uint32_t self = c.g_ecx;
  st32(self + MeshItem::kVtable, guest_data::MeshItem_vtable);
  c.icall_this(site(1), guest_addr::EffectList_ReleaseAll, self + MeshItem::kEffects);
  c.icall_this(site(2), guest_addr::Array104_ClearFour, self + MeshItem::kLevelArrays);
  st32(self + MeshItem::kPackage, 0);
  st32(self + MeshItem::kTypedId, 0);
  st32(self + MeshItem::kGeneration, 0xFFFFFFFFu);
  c.icall_this(site(3), guest_addr::EffectList_ReleaseIfAny, self + MeshItem::kEffects);
  uint32_t n = 4;
  for (uint32_t k = MeshItem::kLevels; k-- > 0;)
    c.icall_this(site(n++), guest_addr::Array104_ClearAlias,
                 self + MeshItem::kLevelArrays + MeshItem::kLevelArraySize * k);
  c.icall_this(site(8), guest_addr::RateNode_dtor, self);
  c.ret(0);
}

GUEST_FUNCTION(0x1F9920, MeshItem_DeletingDestructor) {
  deleting_dtor(c, site, MeshItem_DestroyMembers);
}
