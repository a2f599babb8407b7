// Character A's mode sub-objects and its linked-entry record: the active sub-object follows the
// mode word, and the entry that plays on the model item follows what that sub-object reports.
#include "runtime/core/guest.h"
#include "title/game/character_a/character_a.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace {

constexpr uint32_t kEntryA2 = 0x040001A2;
constexpr uint32_t kEntryAC = 0x040001AC;
constexpr uint32_t kEntryAD = 0x040001AD;
constexpr uint32_t kProgressFlag176 = 0x44000176;

// The float arguments as the guest pushes them.
constexpr uint32_t kFade02 = 0x3E4CCCCD;     // 0.2
constexpr uint32_t kWeight08 = 0x3F4CCCCD;   // 0.8
constexpr uint32_t kTime01 = 0x3DCCCCCD;     // 0.1
constexpr uint32_t kTime005 = 0x3D4CCCCD;    // 0.05
constexpr uint32_t kWeight10 = 0x3F800000;   // 1.0
constexpr uint32_t kZero = 0;

// Virtual slots of a mode sub-object.
constexpr uint32_t kSlotAction = 0;
constexpr uint32_t kSlotSelect = 1;
constexpr uint32_t kSlotHeld = 2;
constexpr uint32_t kSlotQuery3 = 3;
constexpr uint32_t kSlotQuery4 = 4;

// The sub-object of a mode word: 2, 4 and 8 have their own; any other value the default one.
uint32_t mode_sub_object(uint32_t self, uint32_t mode) {
  if (mode == 2) return self + CharacterA::kMode2;
  if (mode == 4) return self + CharacterA::kMode4;
  if (mode == 8) return self + CharacterA::kModeLarge;
  return self + CharacterA::kModeDefault;
}

uint32_t active_sub_object(uint32_t self) {
  return mode_sub_object(self, ld32(guest_data::GameProgressRecord));
}

// The scene object's first attachment (the model item), or 0.
uint32_t model_item(uint32_t self) {
  uint32_t head = ld32(ld32(self + CharacterA::kSceneObject) + CharacterScene::kAttachHead);
  return head != 0 ? head - CharacterScene::kAttachNode : 0;
}

uint32_t slot_target(uint32_t obj, uint32_t slot) { return ld32(ld32(obj) + 4 * slot); }

}  // namespace

// No arguments; EAX = the active mode sub-object.
GUEST_FUNCTION(0xF5FE0, CharacterA_GetModeSubObject) {
  c.g_eax = active_sub_object(c.g_ecx);
  c.ret(0);
}

// (arg, mode): mode -1 means the mode word; continues in slot 0 of that mode's sub-object with
// (arg, 0), which returns to our caller and pops the two words.
GUEST_FUNCTION(0xF6010, CharacterA_ModeSubObjectSlot0) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(1);
  if (mode == 0xFFFFFFFFu) mode = ld32(guest_data::GameProgressRecord);
  uint32_t sub = mode_sub_object(self, mode);
  st32(c.arg_addr(1), 0);
  c.g_ecx = sub;
  c.ijump(slot_target(sub, kSlotAction), 8);
}

// (flag): continues in slot 3 of the active sub-object with the caller's word.
GUEST_FUNCTION(0xF6080, CharacterA_ModeSubObjectSlot3) {
  uint32_t sub = active_sub_object(c.g_ecx);
  c.g_ecx = sub;
  c.ijump(slot_target(sub, kSlotQuery3), 4);
}

// No arguments: slot 0 of the active sub-object with (2, 0), then whatever plays fades out.
GUEST_FUNCTION(0xF60C0, CharacterA_ModeSlot0AndFadeEntry) {
  uint32_t self = c.g_ecx;
  uint32_t att = model_item(self);
  c.vcall(site(1), active_sub_object(self), kSlotAction, 2u, 0u);
  c.icall_this(site(2), guest_addr::LinkedEntry_Stop, self + CharacterA::kLinkedEntry, att,
               kFade02, 0u, 0u);
  c.ret(0);
}

// (arg): fades 0x040001AC unless 0x040001AD plays, sets progress flag 0x44000176 and returns
// what slot 1 of the active sub-object answers for (arg, 0).
GUEST_FUNCTION(0xF6140, CharacterA_SelectEntry040001AC) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  uint32_t rec = self + CharacterA::kLinkedEntry;
  uint32_t att = model_item(self);
  c.icall_this(site(1), guest_addr::LinkedEntry_CurrentId, rec, att);
  if (c.g_eax != kEntryAD) {
    c.icall_this(site(2), guest_addr::LinkedEntry_Stop, rec, att, kFade02, 0u, kEntryAC);
  }
  c.icall_this(site(3), guest_addr::SetProgressFlag, guest_data::ProgressFlags, kProgressFlag176);
  c.vcall(site(4), active_sub_object(self), kSlotSelect, arg, 0u);
  c.ret(4);
}

// (play): EAX = 1 when the held query starts (entry 0x040001A2 started when play is set), 2 while
// the sub-object still holds, 0 otherwise (the entry faded).
GUEST_FUNCTION(0xF6380, CharacterA_SelectEntry040001A2) {
  uint32_t self = c.g_ecx;
  uint32_t play = c.arg(0);
  uint32_t rec = self + CharacterA::kLinkedEntry;
  uint32_t sub = active_sub_object(self);
  uint32_t att = model_item(self);
  auto fade = [&](uint32_t s) {
    c.icall_this(s, guest_addr::LinkedEntry_Stop, rec, att, kFade02, 0u, kEntryA2);
  };
  c.vcall(site(1), active_sub_object(self), kSlotQuery4, 1u);
  if (c.al() != 0) {
    c.vcall(site(2), sub, kSlotAction, 1u, 0u);
    c.icall_this(site(3), guest_addr::Character_SetFlag1504OrController, self, 0u, 1u);
    if (play != 0) {
      c.icall_this(site(4), guest_addr::LinkedEntry_Start, rec, att, kEntryA2, kZero, kWeight08,
                   kTime01, 1u);
    }
    c.g_eax = 1;
    c.ret(4);
    return;
  }
  c.vcall(site(5), active_sub_object(self), kSlotQuery4, 2u);
  if (c.al() != 0) {
    c.vcall(site(6), sub, kSlotAction, 0u, 0u);
    c.vcall(site(7), sub, kSlotHeld);
    if (c.al() == 0) fade(site(8));
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  c.vcall(site(9), sub, kSlotHeld);
  if (c.al() != 0) {
    c.icall_this(site(10), guest_addr::Character_SetFlag1504OrController, self, 0u, 1u);
    c.g_eax = 2;
    c.ret(4);
    return;
  }
  fade(site(11));
  c.g_eax = 0;
  c.ret(4);
}

// No arguments; EAX = 0. Keeps the linked entries in step with the active sub-object.
GUEST_FUNCTION(0xF64E0, CharacterA_UpdateLinkedEntries) {
  uint32_t self = c.g_ecx;
  uint32_t rec = self + CharacterA::kLinkedEntry;
  uint32_t att = model_item(self);
  c.icall_this(site(1), guest_addr::LinkedEntry_CurrentId, rec, att);
  if (c.g_eax != kEntryAD) {
    c.call_this(site(2), CharacterA_SelectEntry040001A2, self, 1u);
  }
  c.icall_this(site(3), guest_addr::LinkedEntry_CurrentId, rec, att);
  if (c.g_eax == kEntryA2) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.vcall(site(4), active_sub_object(self), kSlotQuery3, 1u);
  if (c.al() != 0) {
    c.icall_this(site(5), guest_addr::LinkedEntry_Start, rec, att, kEntryAC, kZero, kWeight10,
                 kTime005, 1u);
  }
  c.vcall(site(6), active_sub_object(self), kSlotQuery3, 0u);
  if (c.al() != 0) {
    c.icall_this(site(7), guest_addr::LinkedEntry_Start, rec, att, kEntryAD, kZero, kWeight10,
                 kTime01, 16u);
    c.call_this(site(8), CharacterA_SelectEntry040001AC, self, 0u);
  }
  c.g_eax = 0;
  c.ret(0);
}
