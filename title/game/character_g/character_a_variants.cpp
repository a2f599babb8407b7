// Two character classes built on character A: the same object with another set-up ID and
// another character kind (7 and 8).
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/character_a/character_a.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"

namespace {

inline constexpr uint32_t kVariantSetupA2 = 0x03000030u;
inline constexpr uint32_t kVariantSetupA3 = 0x03000050u;
inline constexpr uint32_t kVariantKindA2 = 7;
inline constexpr uint32_t kVariantKindA3 = 8;

// Controls, character A's set-up with `setup_id`, then the kind and the controls again; EAX = 2,
// or -1 when character A's set-up did not complete.
void variant_setup(GuestContext& c, const GuestSite& site, uint32_t setup_id, uint32_t kind) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_InitControls, self);
  c.icall_this(site(2), guest_addr::CharacterA_Setup, self, setup_id);
  if (c.g_eax != CharacterG::kDone) {
    c.g_eax = CharacterG::kFailed;
    c.ret(0);
    return;
  }
  st32(self + CharacterG::kKind, kind);
  c.icall_this(site(3), guest_addr::Character_InitControls, self);
  c.ret(0);
}

void variant_create(GuestContext& c, const GuestSite& site, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CharacterA::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::CharacterA_Construct, block);
    st32(block, vtable);
    c.g_eax = block;
  }
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x1343C0, CharacterA2_Setup) { variant_setup(c, site, kVariantSetupA2, kVariantKindA2); }
GUEST_FUNCTION(0x134490, CharacterA3_Setup) { variant_setup(c, site, kVariantSetupA3, kVariantKindA3); }

GUEST_FUNCTION(0x1343F0, CharacterA2_GetDescriptor) {
  c.g_eax = guest_data::CharacterA2_Descriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x1344C0, CharacterA3_GetDescriptor) {
  c.g_eax = guest_data::CharacterA3_Descriptor;
  c.ret(0);
}

// The destructor body of both variants: character A's.
GUEST_FUNCTION(0x134400, CharacterA2_Destruct) {
  c.ijump(guest_addr::CharacterA_Destruct);
}

GUEST_FUNCTION(0x1344D0, CharacterA3_DeletingDestruct) { deleting_dtor(c, site, CharacterA2_Destruct); }

GUEST_FUNCTION(0x134410, CharacterA2_Create) { variant_create(c, site, guest_data::CharacterA2_vtable); }
GUEST_FUNCTION(0x1344F0, CharacterA3_Create) { variant_create(c, site, guest_data::CharacterA3_vtable); }
GUEST_FUNCTION(0x134480, CharacterA2_CreateInstance) { CharacterA2_Create(); }
GUEST_FUNCTION(0x134560, CharacterA3_CreateInstance) { CharacterA3_Create(); }
