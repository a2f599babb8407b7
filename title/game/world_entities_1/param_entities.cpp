// The creators of the three parameter-block entity classes: a GameObject with its own virtual
// table and one ObjectParamBlock member, each with a stub that only jumps to it.
#include "runtime/core/guest.h"
#include "title/game/world_entities_1/param_entities.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

// MemAlloc (size, 0), the GameObject base, the class's virtual table, the member's constructor.
void param_entity_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t vtable, uint32_t member) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::GameObject_Construct, block);
  st32(block, vtable);
  c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + member);
  c.g_eax = block;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x15C9D0, ParamEntity1196_Create) {
  param_entity_create(c, site, ParamEntity::kSize1196, guest_data::ParamEntity1196_vtable, ParamEntity::kBlockAt1020);
}
GUEST_FUNCTION(0x15CA50, ParamEntity1196_CreateThunk) { ParamEntity1196_Create(); }

GUEST_FUNCTION(0x15CA60, ParamEntity1208_Create) {
  param_entity_create(c, site, ParamEntity::kSize1208, guest_data::ParamEntity1208_vtable, ParamEntity::kBlockAt1020);
}
GUEST_FUNCTION(0x15CAE0, ParamEntity1208_CreateThunk) { ParamEntity1208_Create(); }

GUEST_FUNCTION(0x15CAF0, ParamEntity1236_Create) {
  param_entity_create(c, site, ParamEntity::kSize1236, guest_data::ParamEntity1236_vtable, ParamEntity::kBlockAt1092);
}
GUEST_FUNCTION(0x15CB70, ParamEntity1236_CreateThunk) { ParamEntity1236_Create(); }
