// The per-kind resource and sound-bank tables of the characters, the sound-bank switch, the effect
// emitters game objects attach through the camera owner's effect set, and the slot-124 hooks.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_global_setup.h"

namespace {

inline constexpr uint32_t kKinds = 8;
inline constexpr uint32_t kNoSoundBank = 0xFFFFFFFFu;
inline constexpr uint32_t kSwitchResult = 2;
inline constexpr uint32_t kEmitterSegments = 4;
inline constexpr uint32_t kEffectSetRemoveSlot = 2;
inline constexpr uint32_t kSlot124 = 124;
inline constexpr uint32_t kSlot124Arg = 60;

// Emitter fields the character base writes.
inline constexpr uint32_t kEmitterEffectSet = 80;
inline constexpr uint32_t kEmitterTag = 160;

struct KindBody {
  uint32_t entry;
  uint32_t value;
};

const KindBody kSoundBankBodies[] = {
    {guest_addr::GetCharacterSoundBankId_EntryC1A21, 0x1AE00025u},
    {guest_addr::GetCharacterSoundBankId_EntryC1A27, 0x1AE00026u},
    {guest_addr::GetCharacterSoundBankId_EntryC1A2D, 0x1AE00027u},
    {guest_addr::GetCharacterSoundBankId_EntryC1A33, 0x1AE0002Au},
};

const KindBody kResourceListBodies[] = {
    {guest_addr::GetCharacterResourceIdList_EntryC1A81, guest_data::CharacterResourceIds_349894},
    {guest_addr::GetCharacterResourceIdList_EntryC1A87, guest_data::CharacterResourceIds_349884},
    {guest_addr::GetCharacterResourceIdList_EntryC1A8D, guest_data::CharacterResourceIds_349878},
    {guest_addr::GetCharacterResourceIdList_EntryC1A93, guest_data::CharacterResourceIds_349868},
    {guest_addr::GetCharacterResourceIdList_EntryC1A99, guest_data::CharacterResourceIds_349858},
    {guest_addr::GetCharacterResourceIdList_EntryC1A9F, guest_data::CharacterResourceIds_34984C},
};

// The per-kind switch: the jump-table entry of kind 1..8 names the body whose value answers. A
// kind outside 1..8 stops the title in its assertion loop: reported, and the program ends. Answers
// false for a table word that names none of the bodies (target set).
template <size_t N>
bool kind_table_value(uint32_t table, const KindBody (&bodies)[N], uint32_t kind, const char* what,
                      uint32_t routine, uint32_t& value, uint32_t& target) {
  value = 0;
  uint32_t index = kind - 1;
  if (index >= kKinds) title_precondition_stop(what, routine);
  target = ld32(table + 4 * index);
  for (const KindBody& b : bodies) {
    if (b.entry == target) {
      value = b.value;
      return true;
    }
  }
  return false;
}

uint32_t effect_set(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::Object_EnsureSub216, ld32(guest_data::CameraOwnerPtr));
  return c.g_eax;
}

}  // namespace

GUEST_FUNCTION(0x0C18A0, FindEmitterByOwnerAndKey) {
  uint32_t owner = c.arg(0);
  uint32_t tag = c.arg(1);
  uint32_t set = effect_set(c, site(1));
  c.icall_this(site(2), guest_addr::EffectSet_FindByOwnerAndKey, set, tag, owner);
  c.ret(0);
}

// EAX = a new emitter of typeId for owner, set up from the key's table entry and tagged, or 0.
GUEST_FUNCTION(0x0C1810, SpawnEmitterByKey) {
  uint32_t key = c.arg(0);
  uint32_t type_id = c.arg(1);
  uint32_t owner = c.arg(2);
  uint32_t tag = c.arg(3);
  uint32_t count = c.arg(6);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, key);
  uint32_t found = c.g_eax;
  if (found == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  uint32_t set = effect_set(c, site(2));
  c.icall_this(site(3), guest_addr::EffectSet_AddEmitter, set, type_id);
  uint32_t emitter = c.g_eax;
  if (emitter == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(4), guest_addr::Emitter_Setup, emitter, found, type_id, owner, 0u, 0u, 1u, count);
  if (c.al() != 0) {
    st32(emitter + kEmitterEffectSet, effect_set(c, site(5)));
    c.icall_this(site(6), guest_addr::SegmentCount_Set, emitter, kEmitterSegments);
    st32(emitter + kEmitterTag, tag);
    c.g_eax = emitter;
  } else {
    c.vcall(site(7), set, kEffectSetRemoveSlot, emitter);
    c.g_eax = 0;
  }
  c.ret(0);
}

// Virtual slot 124 with (0, 60); AL = 1.
GUEST_FUNCTION(0x0C18C0, Character_InvokeSlot124) {
  c.vcall(site(1), c.g_ecx, kSlot124, 0u, kSlot124Arg);
  c.set_al(1);
  c.ret(4);
}

// Sets or clears bit 0 of the attachments, then tells slot 124 (1, 1) or (0, 0).
GUEST_FUNCTION(0x0C19D0, Character_SetAttachmentBit0AndNotify) {
  uint32_t self = c.g_ecx;
  uint32_t on = c.arg(0);
  c.icall_this(site(1), guest_addr::GameObject_SetAttachmentsActive, self, on);
  uint32_t v = (on & 0xFF) != 0 ? 1u : 0u;
  c.vcall(site(2), self, kSlot124, v, v);
  c.ret(4);
}

// EAX = the sound bank of a character kind.
GUEST_FUNCTION(0x0C1A10, GetCharacterSoundBankId) {
  uint32_t value, target;
  if (!kind_table_value(guest_data::GetCharacterSoundBankId_JumpTable, kSoundBankBodies, c.arg(0),
                        "GetCharacterSoundBankId: character kind outside 1..8", site.entry, value, target)) {
    c.ijump(target);
    return;
  }
  c.g_eax = value;
  c.ret(0);
}

// EAX = the 0-terminated resource ID list of a character kind.
GUEST_FUNCTION(0x0C1A70, GetCharacterResourceIdList) {
  uint32_t value, target;
  if (!kind_table_value(guest_data::GetCharacterResourceIdList_JumpTable, kResourceListBodies, c.arg(0),
                        "GetCharacterResourceIdList: character kind outside 1..8", site.entry, value, target)) {
    c.ijump(target);
    return;
  }
  c.g_eax = value;
  c.ret(0);
}

// The kind's resource list in place of the stack argument, and on to the reference manager's poll.
GUEST_FUNCTION(0x0C1AD0, AreCharacterResourcesReady) {
  c.call_cdecl(site(1), GetCharacterResourceIdList, ld32(c.g_ecx));
  st32(c.arg_addr(0), c.g_eax);
  c.g_ecx = guest_data::AssetRefManager;
  c.ijump(guest_addr::AssetRefManager_Query, 4);
}

// Switches the sound bank to the character's kind when it differs; EAX = 2.
GUEST_FUNCTION(0x0C1B90, Character_SwitchSoundBank) {
  uint32_t self = c.g_ecx;
  st32(guest_data::CharacterResourceHolder, 0);
  c.call_cdecl(site(1), GetCharacterSoundBankId, ld32(self + CharacterObject::kKind));
  uint32_t id = c.g_eax;
  uint32_t current = ld32(guest_data::CurrentSoundBankId);
  if (id != current) {
    if (current != kNoSoundBank) c.icall_cdecl(site(2), guest_addr::Sound_PostCmd4, current);
    st32(guest_data::CurrentSoundBankId, id);
    c.icall_cdecl(site(3), guest_addr::Sound_RequestBank, id);
  }
  c.g_eax = kSwitchResult;
  c.ret(0);
}
