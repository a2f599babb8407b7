// Small virtual methods of game-object classes whose creators live with the neighbouring classes,
// the two area methods of the 0x133 area class, and the heading offset routine.
#include "runtime/core/guest.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Deletes the owned object at `field` through its slot 0 and clears the pointer. EAX = 2.
void neighbour_delete_owned(GuestContext& c, GuestSite site, uint32_t field) {
  // Saved first because the virtual call puts the owned object in ECX.
  uint32_t self = c.g_ecx;
  uint32_t owned = ld32(self + field);
  if (owned != 0) {
    c.vcall(site(1), owned, GameObjectSlots::kDeleteSelf, 1u);
    // Cleared only after the delete returns, so the field still holds the old pointer while the
    // owned object is being destroyed. A second call finds 0 and deletes nothing.
    st32(self + field, 0);
  }
  c.g_eax = 2;
  c.ret(0);
}

}  // namespace

// ECX is not read, so the answer does not depend on which object is asked.
GUEST_FUNCTION(0x42A60, SmallObject133_GetGlobalValue) {
  c.g_eax = ld32(guest_data::SmallObject133_GlobalValue);
  c.ret(0);
}

// The key only picks which global word is read. 0x0500000C reads KeyedValue; 0x0500000B,
// 0x0500000D or 0 read DefaultKeyedValue.
GUEST_FUNCTION(0x42A70, SmallObject133_GetKeyedValue) {
  bool special = ld32(c.g_ecx + SmallObject::kSectionKey) == SmallObject133::kSpecialKey;
  c.g_eax = ld32(special ? guest_data::SmallObject133_KeyedValue
                         : guest_data::SmallObject133_DefaultKeyedValue);
  c.ret(0);
}

GUEST_FUNCTION(0x42AA0, SmallObject133_Activate) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SetProgressFlag, guest_data::ProgressFlags,
               SmallObject133::kProgressFlag);
  // The flag call ran with ProgressFlags in ECX, so the object must be put back before the jump.
  // The base activation then returns straight to this method's caller, and its EAX is the result.
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_Activate23d90);
}

// ECX and the stack pass through untouched, so the base update sees the same object and its EAX
// reaches the caller.
GUEST_FUNCTION(0x42AC0, SmallObject133_Update) { c.ijump(guest_addr::SmallObject_Update23120); }

GUEST_FUNCTION(0x42AD0, GameObject_DeleteOwned1204) {
  neighbour_delete_owned(c, site, HandleModeObject::kOwned1204);
}

// Zeroing +1176 also clears the bit that GameObject_FlagContact1208 tests in its low byte, so
// contacts go unrecorded until that word is set again.
GUEST_FUNCTION(0x42C00, GameObject_DeleteOwned1176) {
  neighbour_delete_owned(c, site, HandleModeObject::kOwned);
}

// A request for mode 0 leaves mode 2 in place; any other mode replaces the word.
GUEST_FUNCTION(0x42B00, GameObject_SetMode1180) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  if (mode != 0) {
    st32(self + HandleModeObject::kMode, mode);
  } else if (ld32(self + HandleModeObject::kMode) != HandleModeObject::kKeptMode) {
    st32(self + HandleModeObject::kMode, 0);
  }
  // Two stack arguments are dropped although only the first is read; callers must push both.
  c.ret(8);
}

// The contact byte is only ever set here, so whoever consumes it has to reset it. EAX is 0 whether
// or not the contact counted.
GUEST_FUNCTION(0x42B30, GameObject_FlagContact1208) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(0);
  // The other object's byte is read only once the own bit 0x02 is set. An own byte of 0xFD fails,
  // since it has every bit but that one.
  if ((ld8(self + HandleModeObject::kOwned) & HandleModeObject::kContactArmed) != 0 &&
      (ld8(other + HandleModeObject::kOtherFlags) & HandleModeObject::kOtherContactBit) != 0) {
    st8(self + HandleModeObject::kContact, 1);
  }
  c.g_eax = 0;
  c.ret(4);
}

// State 0 switches resource children 4 and 5 back on, state 1 children 1 and 6.
GUEST_FUNCTION(0x42B50, GameObject_ReactivateChildrenByState) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, LevelObjectSlots::kSlot41);
  // Read after slot 41 has run, so a state change made by that call decides which children are
  // switched.
  uint32_t state = ld32(self + ChildSwitchObject::kState);
  uint32_t slots[2];
  if (state == 0) {
    slots[0] = 4;
    slots[1] = 5;
  } else if (state == 1) {
    slots[0] = 1;
    slots[1] = 6;
  } else {
    // In any other state the slot 41 call is all that happens.
    c.ret(0);
    return;
  }
  // Site 1 belongs to the slot 41 call. Each child then owns three numbers: 2 to 4 for the first,
  // 5 to 7 for the second.
  uint32_t n = 1;
  for (uint32_t slot : slots) {
    c.icall_this(site(++n), guest_addr::RegisteredObject_GetResourceData, self, slot, 1u);
    if (c.g_eax != 0) {
      // The lookup is made again, and this second answer, not the tested one, becomes the object
      // to reactivate.
      c.icall_this(site(++n), guest_addr::RegisteredObject_GetResourceData, self, slot, 1u);
      c.icall_this(site(++n), guest_addr::RegisteredObject_Reactivate, c.g_eax);
    } else {
      // Skips the numbers of the two calls not made, so the second child starts at site 5 either
      // way.
      n += 2;
    }
  }
  c.ret(0);
}

// The member pointer stays in its field afterwards. EAX is set last, so it is 2 with or without a
// member.
GUEST_FUNCTION(0x42C30, GameObject_ReleaseMember1024) {
  uint32_t member = ld32(c.g_ecx + ChildSwitchObject::kMember);
  if (member != 0) {
    c.icall_this(site(1), guest_addr::EffectHostNode_ReleaseEffectObjects, member);
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x42C50, GameObject_RestartIdle) {
  uint32_t self = c.g_ecx;
  // Reset before the scene check, so the word is 0 even when the answer is -1.
  st32(self + HandleModeObject::kWord1188, 0);
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.vcall(site(1), self, LevelObjectSlots::kSlot37, 0u, 0u);
  c.g_ecx = self;
  // The table is read again after slot 37 returns, and slot 123 supplies the final EAX.
  c.ijump(ld32(ld32(self) + 4 * LevelObjectSlots::kSlot123));
}

// v.x -= dist * sin(angle), v.z -= dist * cos(angle); v.y is left alone. EAX = v.
GUEST_FUNCTION(0x42C80, Vector_SubtractHeadingOffset) {
  uint32_t v = c.arg(0);
  double angle = c.arg_f32(1);
  double dist = c.arg_f32(2);
  c.fpush(angle);
  x87_op_fsin(c);
  c.st(0) = c.fprec_mul(c.st(0), dist);
  stf32(v + Vec4::kX,
        static_cast<float>(c.fprec_sub(static_cast<double>(ldf32(v + Vec4::kX)), c.fpop())));
  // The sine result replaced the first push and was popped by the subtraction, so the angle has to
  // be loaded again for the cosine.
  c.fpush(angle);
  x87_op_fcos(c);
  c.st(0) = c.fprec_mul(c.st(0), dist);
  stf32(v + Vec4::kZ,
        static_cast<float>(c.fprec_sub(static_cast<double>(ldf32(v + Vec4::kZ)), c.fpop())));
  c.g_eax = v;
  c.ret(0);
}

GUEST_FUNCTION(0x42CC0, TimedObject_SetupTimer1176) {
  uint32_t self = c.g_ecx;
  // Defaults go in first; they are what remains when the scene object or the placement record is
  // missing.
  st32(self + OwnedTimerObject::kWord1200, 0);
  st32(self + OwnedTimerObject::kFloat1184, 0);
  st32(self + OwnedTimerObject::kDuration, 0);
  st32(self + OwnedTimerObject::kFloat1192, 0);
  stf32(self + OwnedTimerObject::kScale, 1.0f);
  st32(self + OwnedTimerObject::kPlacementFlags, 0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0 && record != 0) {
    c.icall_this(site(1), guest_addr::CreateModelForObject, scene, record);
    st32(self + OwnedTimerObject::kPlacementFlags, ld32(record + LevelPlacement::kFlags));
    // The placement parameters are copied as raw 32-bit words, so the float bits arrive unchanged.
    st32(self + OwnedTimerObject::kDuration, ld32(record + LevelPlacement::kParam52));
    st32(self + OwnedTimerObject::kFloat1184, ld32(record + LevelPlacement::kParam56));
    st32(self + OwnedTimerObject::kFloat1192, ld32(record + LevelPlacement::kParam60));
  }
  c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               OwnedTimerObject::kGroupMask);
  // Must follow the placement copy: the timer starts from the final duration, for example 3.0 from
  // the record, or 0 without one.
  st32(self + OwnedTimerObject::kTimer + CountdownTimer::kRemaining,
       ld32(self + OwnedTimerObject::kDuration));
  st32(self + OwnedTimerObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.g_eax = 2;
  c.ret(0);
}
