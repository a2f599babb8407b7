// The animation-keyed spawner: a game object of the phased-object family that keeps its current
// animation in +1024 and runs, by that animation, a handler that waits for the step event,
// requests the next animation, turns towards or returns to its start, switches its attachments,
// spawns an entity at one of its model's points, or ends.
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

// Sets the object up in the switched-off state, then on each update uses the current animation to
// look up a handler through two guest tables. The handlers work from shared state: the animation,
// the event flag, the event id, the phase, and a flags word holding the off bit and two request
// bits. A handler that carries on clears the event id and returns 2, while one that ends the
// object returns -1 and leaves the id in place. Setup also arms a one-time transform save, which
// the next update performs before anything else.
constexpr uint32_t kAksModelType = 0x010000BE;
constexpr uint32_t kAksVariantSpecial = 0x03000050;
constexpr uint32_t kAksVariantPlain = 0x0300002E;
constexpr uint32_t kAksSpecialKey = 0x42000059;
constexpr uint32_t kAksMessage = 0x020000BA;
constexpr uint32_t kAksOff = 0x40000000;
constexpr uint32_t kAksRequestBit29 = 0x20000000;
constexpr uint32_t kAksRequestBit28 = 0x10000000;
constexpr uint8_t kAksSaveStart = 0x01;
constexpr uint8_t kAksReturning = 0x02;
// Float constants are kept as bit patterns because they travel to guest calls and guest memory as
// plain 32-bit words.
constexpr uint32_t kAksRateBits = 0x42700000u;     // 60.0
constexpr uint32_t kAksRandomPhase = 0xC47A0000u;  // -1000.0
constexpr uint32_t kAksOne = 0x3F800000u;
constexpr uint32_t kAksTurnRate = 0x3DCCCCCDu;     // 0.1
constexpr uint32_t kAksPointId = 0x1000000E;
constexpr uint32_t kAksQueryFlags = 16;
constexpr uint32_t kAksQueryRecordSize = 64;
constexpr uint32_t kAksSpawnDistance = 0x43480000u;  // 200.0
constexpr uint32_t kAksSpawnFloat68 = 0x3E0F5C29u;   // 0.14
constexpr uint32_t kAksSpawnFloat72 = 0xBE20D97Cu;   // -0.15707964
constexpr uint32_t kAksSpawnVariantSpecial = 0x0200017D;
constexpr uint32_t kAksSpawnVariantPlain = 0x020000D8;
constexpr uint32_t kAksSpawnFlagsSpecial = 0x10F03;
constexpr uint32_t kAksSpawnFlagsPlain = 0x10323;
constexpr uint32_t kAksSpawnTypeB = 0x01000040;
constexpr uint32_t kAksSpawnType = 0x04000068;
constexpr uint16_t kAksSpawnValue = 10;
constexpr uint32_t kAksEndSpawnType = 0x0400006A;
constexpr uint32_t kAksEventOff = 0x1600002E;
constexpr uint32_t kAksEventOn = 0x1600002F;
constexpr uint32_t kAksSlotTurn = 34;
// Lies in neither table range, so the update handles this animation by itself before any lookup.
constexpr uint32_t kAksAnimSplit = 0x09000091;
constexpr uint32_t kAksLowBase = 0x09000002;
// Counted from 0x09000002, 114 cases reach up to and including 0x09000073.
constexpr uint32_t kAksLowCases = 114;
constexpr uint32_t kAksHighBase = 0x090000D3;
// Counted from 0x090000D3, 216 cases reach up to and including 0x090001AA. Animations 0x09000092
// to 0x090000D2 fall between the two ranges and take the default exit.
constexpr uint32_t kAksHighCases = 216;
// The case bodies of the update, by their offsets from its entry.
constexpr uint32_t kAksBodyGateLow = 0x4E;
constexpr uint32_t kAksBodyExitB = 0x9D;
constexpr uint32_t kAksBodyTurnOrC = 0x119;
constexpr uint32_t kAksBodyTurnThen = 0x170;
constexpr uint32_t kAksBodyWaitOff = 0x1C9;
constexpr uint32_t kAksBodyWalkHome = 0x226;
constexpr uint32_t kAksBodySpawnEnd = 0x284;
constexpr uint32_t kAksBodySwitches = 0x2FA;
constexpr uint32_t kAksBodyRequests = 0x361;
constexpr uint32_t kAksBodyGateHigh = 0x3F9;
constexpr uint32_t kAksBodyReturn = 0x4A0;
constexpr uint32_t kAksEnded = 0xFFFFFFFF;
constexpr uint32_t kAksDeltaFlags = 4;

// An object without a keys record counts as plain, so callers need no null check of their own.
bool aks_special(uint32_t self) {
  uint32_t keys = ld32(self + ObjectKeys::kPointer);
  return keys != 0 && ld32(keys + ObjectKeys::kVariant) == kAksSpecialKey;
}

// Changes bit 30 alone. The two request bits share this word and must survive a switch, so
// 0x10000000 becomes 0x50000000 when switched off.
void aks_set_off(uint32_t self, bool off) {
  uint32_t flags = ld32(self + AnimationKeyedSpawner::kFlags);
  st32(self + AnimationKeyedSpawner::kFlags, off ? (flags | kAksOff) : (flags & ~kAksOff));
}

}  // namespace

// EAX = 2, or -1 without a scene object or a model.
GUEST_FUNCTION(0x74940, AnimationKeyedSpawner_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Leaves before anything is attached or requested, so a failed setup has not touched the
  // object's state.
  if (scene == 0) {
    c.g_eax = kAksEnded;
    c.ret(0);
    return;
  }
  uint32_t variant = aks_special(self) ? kAksVariantSpecial : kAksVariantPlain;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, variant, kAksModelType,
               0u, 0u, 1u);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.g_eax = kAksEnded;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::AnimatedModel_SetChannelPruning, item, 0u, 6u, 1u);
  c.icall_this(site(3), guest_addr::RateNode_SetRate, item, kAksRateBits);
  c.icall_this(site(4), guest_addr::Object_RequestAnimationWithPhase, self, 0x090000E0u, 0u, 0u);
  uint32_t p = scene + SceneObjectApi::kPosition;
  // The first target is the object's own current position, copied as raw words.
  c.icall_this(site(5), guest_addr::GameObject_SetTargetPoint, self, ld32(p + Vec4::kX),
               ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW));
  // Arms the transform save for the next update. The OR keeps the other state bits.
  st8(self + GameObject::kBehaviourState, ld8(self + GameObject::kBehaviourState) | kAksSaveStart);
  // The broadcast and the off bit go together, here with 0 for off, so that the attachments and
  // the flag agree from the start.
  c.icall_this(site(6), guest_addr::SceneObject_BroadcastSlot19, scene, kAksMessage, 0u);
  aks_set_off(self, true);
  c.g_eax = 2;
  c.ret(0);
}

// (message): the attachments on, the object no longer switched off.
GUEST_FUNCTION(0x747C0, AnimationKeyedSpawner_SwitchOn) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SceneObject_BroadcastSlot19,
               ld32(self + RegisteredObject::kSceneObject), c.arg(0), 1u);
  aks_set_off(self, false);
  c.ret(4);
}

// (message): the attachments off, the object switched off.
GUEST_FUNCTION(0x747E0, AnimationKeyedSpawner_SwitchOff) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SceneObject_BroadcastSlot19,
               ld32(self + RegisteredObject::kSceneObject), c.arg(0), 0u);
  aks_set_off(self, true);
  c.ret(4);
}

// A configured entity spawned at model point 0x1000000E, when the model has it.
GUEST_FUNCTION(0x74A30, AnimationKeyedSpawner_SpawnAtPoint0E) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    GuestLocal record(c, kAksQueryRecordSize);
    GuestLocal spawn(c, SpawnConfigRecord::kSize);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, kAksPointId,
                 record.addr(), kAksQueryFlags, 0u);
    // The result decides, not the record: on zero the record's contents are ignored and nothing is
    // spawned.
    if (c.g_eax != 0) {
      bool special = aks_special(self);
      st32(spawn + SpawnConfigRecord::kSceneObject, scene);
      // The spawn point is the first vector of the query record, so this copy has to follow the
      // query.
      GuestVec4{spawn + SpawnConfigRecord::kPoint}.copy_from(GuestVec4{record.addr()});
      st32(spawn + SpawnConfigRecord::kDistance, kAksSpawnDistance);
      GuestVec4{spawn + SpawnConfigRecord::kSecondPoint}.copy_from(
          GuestVec4{ld32(guest_data::CameraOwnerPtr) + CameraOwnerSpawnPoint::kWords});
      st32(spawn + SpawnConfigRecord::kModelType, kAksModelType);
      st32(spawn + SpawnConfigRecord::kVariant,
           special ? kAksSpawnVariantSpecial : kAksSpawnVariantPlain);
      st32(spawn + SpawnConfigRecord::kTypeB, kAksSpawnTypeB);
      st32(spawn + SpawnConfigRecord::kSpawnType, kAksSpawnType);
      st16(spawn + SpawnConfigRecord::kValue16, kAksSpawnValue);
      st32(spawn + SpawnConfigRecord::kFloat68, kAksSpawnFloat68);
      if (special) st32(spawn + SpawnConfigRecord::kFloat72, kAksSpawnFloat72);
      c.icall_cdecl(site(2), guest_addr::SpawnConfiguredEntity, spawn.addr(),
                    special ? kAksSpawnFlagsSpecial : kAksSpawnFlagsPlain);
    }
  }
  c.ret(0);
}

// (unused): EAX = 1; the attachments off, switched off, animation 0x09000073.
GUEST_FUNCTION(0x74B40, AnimationKeyedSpawner_SwitchOffWithAnimation73) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SceneObject_BroadcastSlot19,
               ld32(self + RegisteredObject::kSceneObject), kAksMessage, 0u);
  aks_set_off(self, true);
  c.icall_this(site(2), guest_addr::Object_RequestAnimationWithPhase, self, 0x09000073u,
               kAksRandomPhase, 0u);
  c.g_eax = 1;
  // The argument is not read but still has to be popped, hence 4 bytes.
  c.ret(4);
}

// The per-frame update: EAX = 2, or -1 when the object ends.
GUEST_FUNCTION(0x750A0, AnimationKeyedSpawner_Update) {
  uint32_t self = c.g_ecx;
  // Runs once after setup and ahead of the base update, so the transform is saved before that
  // update can act on the object.
  if ((ld8(self + GameObject::kBehaviourState) & kAksSaveStart) != 0) {
    c.icall_this(site(1), guest_addr::Object_SaveModelTransform, self);
    // The mask is 0xFE, so a state of 0x03 becomes 0x02 and the returning bit is kept.
    st8(self + GameObject::kBehaviourState,
        ld8(self + GameObject::kBehaviourState) & static_cast<uint8_t>(~kAksSaveStart));
  }
  c.icall_this(site(2), guest_addr::PhasedObject_BaseUpdate, self);
  // Both values are read after the base update and then held. A request made later in this call
  // therefore cannot change which handler runs or how it sees the flag.
  uint32_t a = ld32(self + AnimationKeyedSpawner::kAnimation);
  bool flag = ld8(self + AnimationKeyedSpawner::kEventFlag) == 1;
  // The first parameter is the call-site number, which differs for each place that requests; a new
  // request needs an unused one. The phase is passed as float bits.
  auto request = [&](uint32_t n, uint32_t animation, uint32_t phase) {
    c.icall_this(site(n), guest_addr::Object_RequestAnimationWithPhase, self, animation, phase, 0u);
  };
  // Clearing the event id here means that an event is acted on in one update and not seen again in
  // the next.
  auto finish = [&]() {
    st32(self + GameObject::kEventId, 0);
    c.g_eax = 2;
    c.ret(0);
  };
  // Leaves the event id as it was, unlike the normal exit.
  auto ended = [&]() {
    c.g_eax = kAksEnded;
    c.ret(0);
  };
  // The shared exits and steps have call sites of their own (3 to 9).
  auto exit_b = [&]() {
    // Keeps the current animation and resets its phase, whereas the other two shared exits request
    // a new animation.
    if (flag) c.icall_this(site(3), guest_addr::Object_SetPhase1028, self, kAksRandomPhase);
    finish();
  };
  auto exit_c = [&]() {
    if (flag) request(4, 0x09000002, 0u);
    finish();
  };
  // Does not test the flag itself. A handler that has to wait for the step must check it before
  // coming here.
  auto exit_e = [&]() {
    request(5, 0x09000125, kAksRandomPhase);
    finish();
  };
  auto gate = [&]() {
    c.icall_cdecl(site(6), guest_addr::TestGameProgressGate);
    return c.al() == 1;
  };
  // Points the target at the home position and sets the returning bit. That bit is what later lets
  // the return handler end the object instead of requesting another animation.
  auto go_home = [&]() {
    uint32_t home = self + GameObject::kHomePosition;
    c.icall_this(site(7), guest_addr::GameObject_SetTargetPoint, self, ld32(home + Vec4::kX),
                 ld32(home + Vec4::kY), ld32(home + Vec4::kZ), ld32(home + Vec4::kW));
    request(8, 0x090000E0, 0u);
    st8(self + GameObject::kBehaviourState, ld8(self + GameObject::kBehaviourState) | kAksReturning);
  };
  auto turn_slot = [&]() { c.vcall(site(9), self, kAksSlotTurn, kAksTurnRate); };
  auto off = [&]() { return (ld32(self + AnimationKeyedSpawner::kFlags) & kAksOff) != 0; };
  // The comparison is strict, so a phase equal to the limit already belongs to the second half.
  auto phase_low = [&]() {
    return ldf32(self + AnimationKeyedSpawner::kPhase) < ldf32(guest_data::FloatHalf);
  };

  if (a == kAksAnimSplit) {
    if (flag) request(13, 0x09000125, kAksRandomPhase);
    finish();
    return;
  }
  uint32_t body;
  if (a < kAksAnimSplit) {
    // Unsigned subtraction lets one comparison guard both ends: 0x09000001 wraps to 0xFFFFFFFF,
    // which is not below 114, and takes the default exit.
    uint32_t index = a - kAksLowBase;
    if (index >= kAksLowCases) {
      exit_b();
      return;
    }
    // The lookup has two stages, a byte per animation giving an entry number and then a word per
    // entry giving the body address, so many animations can share one body.
    uint32_t j = ld8(guest_data::AnimationKeyedSpawner_Update_CaseIndexLow + index);
    body = ld32(guest_data::AnimationKeyedSpawner_Update_JumpTableLow + 4 * j);
  } else {
    // The same wrap covers the gap below this range: 0x090000D2 gives 0xFFFFFFFF. At the top,
    // 0x090001AB gives 216 and is also rejected.
    uint32_t index = a - kAksHighBase;
    if (index >= kAksHighCases) {
      exit_b();
      return;
    }
    uint32_t j = ld8(guest_data::AnimationKeyedSpawner_Update_CaseIndexHigh + index);
    body = ld32(guest_data::AnimationKeyedSpawner_Update_JumpTableHigh + 4 * j);
  }
  uint32_t event = ld32(self + GameObject::kEventId);
  // Table entries are absolute guest addresses; subtracting the entry address turns them into the
  // offsets named above.
  switch (body - site.entry) {
    case kAksBodyGateLow:
      if (gate()) {
        go_home();
        // With the flag set, this sets the phase after the homeward request has been made, so the
        // order of the two calls matters.
        exit_b();
      } else {
        // Made on every update that fails the gate, without waiting for the flag.
        request(14, aks_special(self) ? 0x090001AAu : 0x09000029u,
                aks_special(self) ? kAksRandomPhase : 0u);
        finish();
      }
      return;
    case kAksBodyExitB:
      exit_b();
      return;
    case kAksBodyTurnOrC:
      if (phase_low()) {
        turn_slot();
        if (flag) request(15, 0x0900002A, 0u);
        finish();
      } else {
        exit_c();
      }
      return;
    case kAksBodyTurnThen:
      turn_slot();
      // The key is tested before the off bit, so a special object gets 0x090001AA even while
      // switched off. None of the three requests waits for the flag.
      if (aks_special(self)) {
        request(16, 0x090001AA, kAksRandomPhase);
        finish();
      } else if (off()) {
        exit_e();
      } else {
        request(17, 0x090000D3, kAksRandomPhase);
        finish();
      }
      return;
    case kAksBodyWaitOff:
      if (!flag) {
        finish();
      } else if (off()) {
        exit_e();
      } else {
        request(18, 0x0900002A, kAksRandomPhase);
        finish();
      }
      return;
    case kAksBodyWalkHome:
      c.icall_this(site(27), guest_addr::GameObject_ApplyModelDeltaFull, self, kAksDeltaFlags);
      c.icall_this(site(28), guest_addr::GameObject_DistanceToTarget, self);
      // The movement is applied first, so this is the distance left after this update's step.
      // Reading it also takes the result off the floating-point stack.
      if (c.fpop() < static_cast<double>(ldf32(guest_data::Float_30D77C))) {
        request(19, 0x090000E0, kAksOne);
      } else {
        c.icall_this(site(29), guest_addr::GameObject_TurnTowardsTarget, self, kAksTurnRate);
        // The returned value is not needed, but it must be popped to keep the floating-point stack
        // balanced.
        c.fpop();
      }
      finish();
      return;
    case kAksBodySpawnEnd:
      if (!flag) {
        finish();
      } else {
        c.icall_cdecl(site(30), guest_addr::SpawnTypedObjectAtObject, kAksEndSpawnType,
                      ld32(self + RegisteredObject::kSceneObject), 0u);
        ended();
      }
      return;
    case kAksBodySwitches:
      // Events are handled whether or not the flag is set, so one update can both switch the
      // attachments and request the next animation.
      if (event == kAksEventOff) {
        c.call_this(site(31), AnimationKeyedSpawner_SwitchOff, self, kAksMessage);
        c.call_this(site(32), AnimationKeyedSpawner_SpawnAtPoint0E, self);
      } else if (event == kAksEventOn) {
        c.call_this(site(33), AnimationKeyedSpawner_SwitchOn, self, kAksMessage);
      }
      if (flag) request(20, 0x09000167, kAksRandomPhase);
      finish();
      return;
    case kAksBodyRequests: {
      uint32_t flags = ld32(self + AnimationKeyedSpawner::kFlags);
      // Bit 29 wins over bit 28 and each pass clears one bit. With 0x30000000, the first update
      // requests phase 0 and leaves 0x10000000, and the second requests phase 1.0 and leaves 0.
      if ((flags & kAksRequestBit29) != 0) {
        request(21, kAksAnimSplit, 0u);
        // The word is read again after the request, so a flag change made during that call is not
        // overwritten by the older copy.
        st32(self + AnimationKeyedSpawner::kFlags,
             ld32(self + AnimationKeyedSpawner::kFlags) & ~kAksRequestBit29);
      } else if ((flags & kAksRequestBit28) != 0) {
        request(22, kAksAnimSplit, kAksOne);
        st32(self + AnimationKeyedSpawner::kFlags,
             ld32(self + AnimationKeyedSpawner::kFlags) & ~kAksRequestBit28);
      } else if (flag) {
        if (aks_special(self)) {
          request(23, 0x09000002, 0u);
        } else {
          request(24, 0x09000125, kAksRandomPhase);
        }
      }
      finish();
      return;
    }
    case kAksBodyGateHigh:
      // Once the gate passes, a switch-on event in the same update is dropped: the exit clears it
      // unhandled.
      if (gate()) {
        go_home();
        finish();
      } else {
        if (event == kAksEventOn) {
          c.call_this(site(34), AnimationKeyedSpawner_SwitchOn, self, kAksMessage);
        }
        exit_c();
      }
      return;
    case kAksBodyReturn:
      c.icall_this(site(35), guest_addr::GameObject_ApplyModelDeltaFull, self, kAksDeltaFlags);
      // The first half steers towards the target and may go on to 0x09000011. The second half uses
      // the virtual turn and is where the object can end.
      if (phase_low()) {
        c.icall_this(site(36), guest_addr::GameObject_TurnTowardsTarget, self, kAksTurnRate);
        c.fpop();
        if (flag) request(25, 0x09000011, kAksOne);
        finish();
      } else {
        turn_slot();
        if (!flag) {
          // Set when the object was sent home; without it the cycle continues with 0x0900002A.
          finish();
        } else if ((ld8(self + GameObject::kBehaviourState) & kAksReturning) != 0) {
          ended();
        } else {
          request(26, 0x0900002A, 0u);
          finish();
        }
      }
      return;
    default:
      // A table entry that matches none of the known bodies is followed as a plain guest jump.
      c.ijump(body);
      return;
  }
}
