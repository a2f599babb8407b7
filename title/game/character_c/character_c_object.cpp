// Character C's creation, construction and deactivation.
#include "runtime/core/guest.h"
#include "title/game/character_c/character_c.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_global_setup.h"

GUEST_FUNCTION(0x118210, CharacterC_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_Construct, self);
  st32(self, guest_data::CharacterC_vtable);
  c.icall_this(site(2), guest_addr::InterfaceMemberA_Construct, self + CharacterC::kPointQuery);
  guest_fill32(self + CharacterCObject::kParamRecord, 0, CharacterCObject::kParamZeroWords);
  stf32(self + CharacterCObject::kParamColourRed, 0.5f);
  stf32(self + CharacterCObject::kParamColourGreen, 0.5f);
  stf32(self + CharacterCObject::kParamColourBlue, 0.5f);
  stf32(self + CharacterCObject::kParam5156, 1.0f);
  stf32(self + CharacterCObject::kParam5160, 0.5f);
  st32(self + CharacterCObject::kParam5168, 0);
  st32(self + CharacterCObject::kParam5164, 0x3DA3D70Au);  // 0.08
  st32(self + CharacterCObject::kParam5172, 0);
  c.g_eax = self;
  c.ret(0);
}

// A 5,176-byte block with character C constructed in it, or 0.
GUEST_FUNCTION(0x1184D0, CharacterC_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CharacterC::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) c.call_this(site(2), CharacterC_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

// Releases the resources, leaves the active-character globals empty and takes the character's
// emitter out of the camera owner's effect set; EAX = 2.
GUEST_FUNCTION(0x1126E0, CharacterC_Deactivate) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_ReleaseResources, self);
  st32(guest_data::ActiveCharacter, 0);
  st32(guest_data::ActiveCharacterSceneObject, 0);
  c.icall_cdecl(site(2), guest_addr::FindEmitterByOwnerAndKey, ld32(self + CharacterC::kSceneObject),
                CharacterCObject::kEmitterKey);
  uint32_t emitter = c.g_eax;
  // Without a camera owner there is no effect set and no flag word to change: both steps are
  // skipped instead of writing through a null owner.
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  if (owner != 0) {
    if (emitter != 0) {
      c.icall_this(site(3), guest_addr::Object_EnsureSub216, owner);
      c.vcall(site(4), c.g_eax, CharacterCObject::kSlotRemoveEmitter, emitter);
    }
    owner = ld32(guest_data::CameraOwnerPtr);
    st32(owner + CharacterCObject::kOwnerFlags116,
         ld32(owner + CharacterCObject::kOwnerFlags116) & ~CharacterCObject::kOwnerFlagBit3);
  }
  c.g_eax = CharacterCObject::kDone;
  c.ret(0);
}
