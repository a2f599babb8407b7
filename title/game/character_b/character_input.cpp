// The small routines every character's state handlers share: the queued state, action presses,
// character B's special-action and motion tests, the model-item signal and the weight selector.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_b/character_b.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/engine_float_classes_a.h"

namespace {

// Character_WasActionPressed(action) as 0 or 1.
bool character_action_pressed(GuestContext& c, uint32_t ret, uint32_t self, uint32_t action) {
  c.icall_this(ret, guest_addr::Character_WasActionPressed, self, action);
  return c.al() != 0;
}

bool character_action_held(GuestContext& c, uint32_t ret, uint32_t self, uint32_t action) {
  c.icall_this(ret, guest_addr::Character_IsActionHeld, self, action);
  return c.al() != 0;
}

// The signed 16-bit counter that gates action 8.
bool character_counter_f_positive() {
  return lds16(guest_data::GameProgressRecord + GameProgressRecord::kCounterF) > 0;
}

}  // namespace

// A queued state waiting (bit 0 of +1636) is entered forced; the word is cleared either way.
GUEST_FUNCTION(0x101D90, Character_ApplyQueuedBehaviourState) {
  uint32_t self = c.g_ecx;
  bool waiting = (ld8(self + CharacterB::kQueuedStateFlag) & 1u) != 0;
  if (waiting) {
    c.icall_this(site(1), guest_addr::Character_SetBehaviourState, self,
                 ld32(self + CharacterB::kQueuedState), 1u, 0u);
  }
  st32(self + CharacterB::kQueuedStateFlag, 0);
  c.set_al(waiting ? 1 : 0);
  c.ret(0);
}

// Sets the progress record's clamped value to its upper bound and flags the small object at the
// active character.
GUEST_FUNCTION(0x101DD0, Character_ResetBoundedCounter) {
  c.icall_this(site(1), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord,
               10000u);
  c.icall_this(site(2), guest_addr::FlagSmallObjectAtCharacter, guest_data::GameProgressRecord);
  c.ret(0);
}

GUEST_FUNCTION(0x1031B0, Character_WasAction4Pressed) {
  c.set_al(character_action_pressed(c, site(1), c.g_ecx, CharacterB::kAction4) ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x1031C0, Character_WasAction1Pressed) {
  c.set_al(character_action_pressed(c, site(1), c.g_ecx, CharacterB::kAction1) ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x1031D0, Character_WasAction3Pressed) {
  c.set_al(character_action_pressed(c, site(1), c.g_ecx, CharacterB::kAction3) ? 1 : 0);
  c.ret(0);
}

// A press of action 1 is taken (consumed) and reported.
GUEST_FUNCTION(0x1031E0, Character_TakeAction1Press) {
  uint32_t self = c.g_ecx;
  bool pressed = character_action_pressed(c, site(1), self, CharacterB::kAction1);
  if (pressed) c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, CharacterB::kAction1);
  c.set_al(pressed ? 1 : 0);
  c.ret(0);
}

// The handler of the states without work: (code, param) released.
GUEST_FUNCTION(0x103200, Character_EmptyStateHandler) { c.ret(8); }

// AL = 1 when the motion record's contact vector is valid and its dot product with the
// character's motion vector is below the limit.
GUEST_FUNCTION(0x103210, CharacterB_TestMotionDotBelow) {
  uint32_t self = c.g_ecx;
  float limit = c.arg_f32(0);
  uint32_t record = ld32(ld32(self + CharacterB::kSceneObject) + SceneObject::kLinkB);
  bool below = false;
  if ((ld8(record + CharacterBMotionRecord::kFlags10) & CharacterBMotionRecord::kFlagContact) != 0) {
    GuestVec3 v{record + CharacterBMotionRecord::kContactVector};
    GuestVec3 m{self + CharacterB::kMotionVector};
    double d = c.fprec(static_cast<double>(m.get(0)) * v.get(0));
    double p1 = c.fprec(static_cast<double>(m.get(1)) * v.get(1));
    d = c.fprec(d + p1);
    double p2 = c.fprec(static_cast<double>(m.get(2)) * v.get(2));
    d = c.fprec(d + p2);
    below = d < static_cast<double>(limit);
  }
  c.set_al(below ? 1 : 0);
  c.ret(4);
}

// The smaller of the two weights, when it is above the title's zero; else 0.0. ST0.
GUEST_FUNCTION(0x102490, Character_GetMinWeightAboveLimit) {
  uint32_t self = c.g_ecx;
  float a = ldf32(self + CharacterB::kWeightA);
  float b = ldf32(self + CharacterB::kWeightB);
  float m = a < b ? a : b;
  float limit = ldf32(guest_data::FloatZero);
  bool above = !(m <= limit);  // unordered counts as above
  c.fpush(above ? static_cast<double>(m) : 0.0);
  c.ret(0);
}

// Mode 0: a press of action 4 (mask bit 0) or of action 8 (mask bit 1, while the progress
// counter is positive), recording which in +4856. Mode 1: the same actions held. Other modes:
// false.
GUEST_FUNCTION(0x105790, CharacterB_TestAction4Or8) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  uint32_t mask = c.arg(1);
  bool result = false;
  if (mode == 0) {
    if ((mask & 1u) != 0 && character_action_pressed(c, site(1), self, CharacterB::kAction4)) {
      st32(self + CharacterB::kSpecialAction, 1);
      result = true;
    } else if ((mask & 2u) != 0 &&
               character_action_pressed(c, site(2), self, CharacterB::kAction8) &&
               character_counter_f_positive()) {
      st32(self + CharacterB::kSpecialAction, 2);
      result = true;
    }
  } else if (mode == 1) {
    if ((mask & 1u) != 0 && character_action_held(c, site(3), self, CharacterB::kAction4)) {
      result = true;
    } else if ((mask & 2u) != 0 && character_action_held(c, site(4), self, CharacterB::kAction8) &&
               character_counter_f_positive()) {
      result = true;
    }
  }
  c.set_al(result ? 1 : 0);
  c.ret(8);
}

// Sends (0x02000096, value) to the model item (the scene object's first attachment) and sets the
// low flags of the item's member at +260 when it has one.
GUEST_FUNCTION(0x105960, CharacterB_SignalModelItem) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  uint32_t head = ld32(ld32(self + CharacterB::kSceneObject) + SceneObject::kAttachHead);
  if (head != 0) {
    uint32_t item = head - CharacterBModelItem::kListNode;
    c.vcall(site(1), item, CharacterBModelItem::kSlotSignal, CharacterBModelItem::kSignalCode, value);
    uint32_t member = ld32(item + CharacterBModelItem::kMember260);
    if (member != 0) c.icall_this(site(2), guest_addr::Object_SetLowFlags13, member);
  }
  c.ret(4);
}
