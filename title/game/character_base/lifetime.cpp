// The character object's construction and destruction, and the small set-up helpers of its
// record.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace {

inline constexpr uint32_t kForwarderMember = 260;  // the object's member pointer
inline constexpr uint32_t kForwarderCallback = 8;  // the member's callback word

}  // namespace

// The base constructor: the GameObject base, the character's vtable, the parameter block, the
// state block, the cleared words and vectors, and the two further members. EAX = this.
GUEST_FUNCTION(0x0C8380, Character_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::Character_Construct_Unwind);
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  guest_eh_set_state(eh, 0);
  st32(self, guest_data::CharacterObject_vtable);
  c.icall_this(site(2), guest_addr::ObjectParamBlockEx_Construct, self + CharacterObject::kParamBlock);
  st32(self + CharacterObject::kParamBlock, guest_data::CharacterParamBlock_vtable);
  c.icall_this(site(3), guest_addr::ObjectStateBlock_Init, self + CharacterObject::kStateBlock);
  st32(self + CharacterObject::kWord1528, 0);
  st32(self + CharacterObject::kWord1532, 0);
  st32(self + CharacterObject::kPendingHit, 0);
  for (uint32_t v : {CharacterObject::kVector1540, CharacterObject::kHitDirection}) {
    st32(self + v + Vec4::kW, 0);
    st32(self + v + Vec4::kZ, 0);
    st32(self + v + Vec4::kY, 0);
    st32(self + v + Vec4::kX, 0);
  }
  st32(self + CharacterObject::kWord1572, 0);
  st32(self + CharacterObject::kWord1576, 0);
  c.icall_this(site(4), guest_addr::InterfaceMemberA_Construct, self + CharacterObject::kInterfaceMember);
  c.icall_this(site(5), guest_addr::LinkedNodeSet_Construct, self + CharacterObject::kLinkedNodeSet);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x0C8450, Character_GetTypeDescriptor) {
  c.g_eax = guest_data::CharacterObject_TypeDescriptor;
  c.ret(0);
}

// Stops the character's own sounds, then the GameObject destructor.
GUEST_FUNCTION(0x0C8480, Character_Destruct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + CharacterObject::kSoundList, 0u);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x0C8460, Character_DestructAndFree) { deleting_dtor(c, site, Character_Destruct); }

// Puts the active-character forwarder into the object's member callback; EAX = the member or 0.
GUEST_FUNCTION(0x0CA5E0, InstallActiveCharacterForwarder) {
  uint32_t object = c.arg(0);
  uint32_t member = object == 0 ? 0 : ld32(object + kForwarderMember);
  if (member != 0) st32(member + kForwarderCallback, guest_addr::ThirteenModeBlockCallback);
  c.g_eax = member;
  c.ret(0);
}

GUEST_FUNCTION(0x0CA600, Character_ClearWord1536) {
  st32(c.g_ecx + CharacterObject::kPendingHit, 0);
  c.ret(0);
}

GUEST_FUNCTION(0x0CA610, Character_SetQueryMasks) {
  uint32_t self = c.g_ecx;
  st32(self + CharacterObject::kQueryMode, c.arg(0));
  st32(self + CharacterObject::kQueryMask, c.arg(1));
  c.ret(8);
}
