// The cooldown behaviour object and its variant: creators, set-up, hit handler, second-range test,
// the spawn from an attachment point, the notification override and the per-frame update. The
// creators run inside the compiler's exception frame in the title; no document gives its handler,
// so the frame stays out.
#include "title/game/objects_2/cooldown.h"

#include <limits>

#include "runtime/core/guest.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/path_patrol.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

// Shared by both creators, which differ only in the vtable left at the end. Returns the block, or
// 0 when the allocation fails, in which case no constructor runs.
uint32_t cooldown_create(GuestContext& c, GuestSite site, uint32_t final_vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CooldownObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::BehaviourObject_Construct, block);
    st32(block, guest_data::CooldownObject_vtable);
    // The cooldown starts run out, with its clock stamped from the current game clock, so a new
    // object does not have to wait before its first attack.
    st32(block + CooldownObject::kCooldown + CountdownTimer::kRemaining, 0);
    st32(block + CooldownObject::kCooldown + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    st32(block, final_vtable);
  }
  return block;
}

}  // namespace

GUEST_FUNCTION(0x45690, CooldownObject_Create) {
  c.g_eax = cooldown_create(c, site, guest_data::CooldownObject_vtable);
  c.ret(0);
}

// The variant has the same size, base constructor and cooldown start as the plain object; the last
// vtable store is the whole difference.
GUEST_FUNCTION(0x46430, CooldownObjectVariant_Create) {
  c.g_eax = cooldown_create(c, site, guest_data::CooldownObjectVariant_vtable);
  c.ret(0);
}

GUEST_ENTRY(0x464C0, CooldownObjectVariant_Create_Entry464C0, CooldownObjectVariant_Create);

// EAX = 2, or -1 at the first part missing.
GUEST_FUNCTION(0x457C0, CooldownObject_SetUp) {
  uint32_t self = c.g_ecx;
  // Each failing step returns through here with EAX at -1. Nothing is undone, so whatever earlier
  // steps stored or attached stays.
  auto fail = [&]() {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
  };
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) return fail();
  c.icall_this(site(1), guest_addr::GameObject_AttachAnimatedModel, self, PathPatrolObject::kModelId,
               PathPatrolObject::kModelItemId, 0.0f, 1u);
  if (c.g_eax == 0) return fail();
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record == 0) return fail();
  // The placement flags are added to those already in the object, so bits set earlier survive. The
  // merged word is stored before it is tested.
  uint32_t flags = ld32(self + CooldownObject::kFlagWord) | ld32(record + CooldownRecord::kFlags);
  st32(self + CooldownObject::kFlagWord, flags);
  // Both bits of 0x8080 must be set to fail. Either 0x8000 or 0x0080 alone passes.
  if ((flags & CooldownObject::kBadFlags) == CooldownObject::kBadFlags) return fail();
  double zero = ldf32(guest_data::FloatZero);
  // The range is copied as a raw word and then read as a float, and zero selects the default. A
  // record holding 12 and 7 gives near 12; one holding 0 gives 30.
  st32(self + BehaviourObject::kNearRadius, ld32(record + CooldownRecord::kFirst));
  if (static_cast<double>(ldf32(self + BehaviourObject::kNearRadius)) == zero) stf32(self + BehaviourObject::kNearRadius, 30.0f);
  // Only objects that spawn on a cue take their far range from the record, with 20 in place of
  // zero. The others get 10 whatever the record says, so 12 and 7 yield a far range of 7 with the
  // flag and 10 without it.
  if ((flags & CooldownObject::kSpawnOnCue) != 0) {
    st32(self + BehaviourObject::kFarRadius, ld32(record + CooldownRecord::kSecond));
    if (static_cast<double>(ldf32(self + BehaviourObject::kFarRadius)) == zero) stf32(self + BehaviourObject::kFarRadius, 20.0f);
  } else {
    stf32(self + BehaviourObject::kFarRadius, 10.0f);
  }
  c.icall_this(site(2), guest_addr::GameObject_ShrinkScale, self);
  // The scene is read again after the calls above instead of trusting the earlier value, hence the
  // second test for 0.
  scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  c.icall_this(site(4), guest_addr::GameObject_SetFlags, self, PathPatrolObject::kQueryFlags);
  // This follows GameObject_SetFlags and removes single bits from the query word, so the two must
  // stay in this order if that call touches the same word.
  st32(self + GameObject::kQueryFlags, ld32(self + GameObject::kQueryFlags) & ~PathPatrolObject::kQueryClear);
  c.icall_this(site(5), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, PathPatrolObject::kAttachParam,
               PathPatrolObject::kAttachType);
  st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) | BehaviourObject::kReactsToCharacter);
  // The object leaves set-up in state 9, entered after its ranges, flags and attachment are in
  // place.
  c.icall_this(site(6), guest_addr::BehaviourObject_EnterState9, self, 45.0f, 1u);
  c.g_eax = 2;
  c.ret(0);
}

// (hit record), pops 4; EAX = 1 or 2.
GUEST_FUNCTION(0x45720, CooldownObject_HandleHit) {
  uint32_t self = c.g_ecx;
  uint32_t hit = c.arg(0);
  c.icall_this(site(1), guest_addr::BehaviourObject_CheckTimerOnHit, self, hit);
  // AL carries the answer of whichever call ran last. If the first check is non-zero the second
  // call is skipped, and the test below still sees the first answer, so one test covers both.
  if (c.al() == 0) c.icall_this(site(2), guest_addr::BehaviourObject_StartHitTimers, self, hit);
  if (c.al() != 0) {
    c.g_eax = 1;
    return c.ret(4);
  }
  // The address of the hit word is passed, not its value.
  c.icall_this(site(3), guest_addr::BehaviourObject_RunExitSequence, self, hit + CooldownObject::kHitWord, 0u);
  st32(self + CooldownObject::kFlagWord, ld32(self + CooldownObject::kFlagWord) | CooldownObject::kHit);
  // Drops the two lowest behaviour flags, which are the chase bit and the bit that leads from an
  // attack to state 14. For example 0xF becomes 0xC.
  st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) & ~CooldownObject::kClearOnHit);
  // Bit 19 of the hit word lowers the answer to 1, the same value as for a hit taken up by the
  // timers, but here the exit sequence has already run.
  c.g_eax = (ld32(hit + CooldownObject::kHitWord) & CooldownObject::kHitQuiet) != 0 ? 1u : 2u;
  c.ret(4);
}

// (flat), pops 4; AL = 0 while the cooldown runs, else the shared second-range test.
GUEST_FUNCTION(0x46400, CooldownObject_InRange2) {
  uint32_t self = c.g_ecx;
  uint32_t flat = c.arg(0);
  // The timer is updated by the range query itself, so the order matters: a cooldown still running
  // answers 0 without the range being looked at.
  c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + CooldownObject::kCooldown);
  if (c.al() == 0) {
    c.set_al(0);
    return c.ret(4);
  }
  c.icall_this(site(2), guest_addr::BehaviourObject_IsCharacterInFarRange, self, flat);
  // AL is left as the shared test set it and becomes the answer of this function.
  c.ret(4);
}

// Asks the scene for an attachment point, builds a spawn record from it, aimed at the active
// character, and hands that to SpawnConfiguredEntity. The update calls it on the spawn cue of an
// attack.
GUEST_FUNCTION(0x46300, CooldownObject_SpawnFromAttachment) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // One block holds the 64-byte answer followed by the 88-byte record, 152 bytes in all. It lives
  // in guest memory because the callees take guest addresses, and it must be released on each way
  // out.
  GuestLocal frame(c, CooldownSpawnRecord::kAnswerSize + CooldownSpawnRecord::kSize);
  uint32_t answer = frame.addr();
  uint32_t record = answer + CooldownSpawnRecord::kAnswerSize;
  c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, CooldownSpawnRecord::kQueryKind, answer,
               CooldownSpawnRecord::kQueryFlags, 0u);
  // Without an attachment there is no spawn and no broadcast, and the behaviour flags stay as they
  // were.
  if (c.g_eax == 0) {
    frame.release();
    return c.ret(0);
  }
  st32(record + CooldownSpawnRecord::kScene, scene);
  GuestVec4{record + CooldownSpawnRecord::kPoint}.copy_from(GuestVec4{answer});
  st32(record + CooldownSpawnRecord::kSpeed, CooldownSpawnRecord::kSpeedBits);
  uint32_t cpos = ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
  GuestVec4 target{record + CooldownSpawnRecord::kTarget};
  target.copy_from(GuestVec4{cpos});
  // Only the second component is changed, and only after the copy, which would otherwise overwrite
  // it. With a character height of 2.0 and an offset of 0.5 the target height is 2.5.
  target.set(1, static_cast<float>(c.fprec(static_cast<double>(ldf32(cpos + Vec4::kY)) + ldf32(guest_data::Float_2F0AF0))));
  st32(record + CooldownSpawnRecord::kModelA, CooldownObject::kModelId);
  st32(record + CooldownSpawnRecord::kItem, CooldownObject::kItemId);
  st32(record + CooldownSpawnRecord::kModelB, CooldownObject::kModelId);
  st32(record + CooldownSpawnRecord::kKind, CooldownObject::kSpawnKind);
  st32(record + CooldownSpawnRecord::kFactor, CooldownObject::kFactorBits);
  st32(record + CooldownSpawnRecord::kSpread, CooldownObject::kSpreadBits);
  // The spawned entity's record carries the serial id of this object, not its address.
  st32(record + CooldownSpawnRecord::kOwnerId, ld32(self + RegisteredObject::kSerialId));
  c.icall_cdecl(site(2), guest_addr::SpawnConfiguredEntity, record, CooldownObject::kSpawnFlags);
  c.icall_this(site(3), guest_addr::SceneObject_BroadcastSlot19, scene, CooldownObject::kItemId, 0u);
  // Clearing this bit makes the attack body go to state 11 at the end of the cycle instead of 14,
  // unless the bit is set again before then.
  st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) & ~PathPatrolObject::kNextAttack14);
  frame.release();
  c.ret(0);
}

// Notifies the listeners when flag bit 3 is set, then continues in BehaviourObject_PostPoolRecord.
GUEST_FUNCTION(0x45780, CooldownObject_NotifyAndQueueTarget) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + CooldownObject::kFlagWord) & CooldownObject::kNotify) != 0) {
    c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, 1u, 0u);
  }
  // ECX is set again because the notification call may have changed it. The jump pushes no return
  // address, so the target returns straight to this function's caller.
  c.g_ecx = self;
  c.ijump(guest_addr::BehaviourObject_PostPoolRecord);
}

GUEST_FUNCTION(0x457B0, GetTypeDescriptor_2FB65C) {
  c.g_eax = guest_data::TypeDescriptor2FB65C;
  c.ret(0);
}

// EAX = 2, or the spawn's result in the spawn state. A jump-table word that names none of the
// bodies runs none (as a state above 16 does).
GUEST_FUNCTION(0x464D0, CooldownObject_Update) {
  uint32_t self = c.g_ecx;
  bool to_step4 = false;
  constexpr float kFarthest = std::numeric_limits<float>::max();
  // Both steps run before the state is read, so a state change made by either of them takes effect
  // in this same frame.
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + PathPatrolObject::kCameraAxes);
  c.vcall(site(2), self, PathPatrolObject::kSlotStep43);
  // Evaluated anew at each use, so it sees the event id as it stands at that moment.
  auto on_end = [&]() { return ld32(self + GameObject::kEventId) == PathPatrolObject::kEventCycleEnd; };
  // The return site is passed in because each call in the switch has its own. Both range slots are
  // asked with the argument 1 and answer in AL.
  auto range = [&](uint32_t ret, uint32_t slot) {
    c.vcall(ret, self, slot, 1u);
    return c.al() != 0;
  };
  auto enter9 = [&](uint32_t ret, uint32_t param) {
    c.icall_this(ret, guest_addr::BehaviourObject_EnterState9, self, 45.0f, param);
  };
  auto enter10 = [&](uint32_t ret, float a, uint32_t b) {
    c.icall_this(ret, guest_addr::BehaviourObject_EnterState10, self, a, b);
  };
  auto enter11 = [&](uint32_t ret, float a) {
    c.icall_this(ret, guest_addr::BehaviourObject_EnterState11, self, a, 0u);
  };
  uint32_t state = ld32(self + CooldownObject::kState);
  uint32_t body = 0;
  // The table holds absolute code addresses, and subtracting the entry turns them into the kBody
  // offsets. A word of entry plus 0xEF gives 0xEF, the idle body. A state of 17 or more leaves
  // body at 0, which matches no case.
  if (state < CooldownObject::kStates) body = ld32(guest_data::CooldownObject_Update_JumpTable + 4 * state) - site.entry;
  switch (body) {
    case CooldownObject::kBodyTimed:
      c.icall_this(site(3), guest_addr::BehaviourObject_UpdateTimedState, self);
      // Despite its name, this flag skips only the chase step after the switch; the idle slot
      // still runs.
      to_step4 = true;
      break;
    case CooldownObject::kBodyHit:
      c.icall_this(site(4), guest_addr::BehaviourObject_UpdateHitTimers, self);
      to_step4 = true;
      break;
    case CooldownObject::kBodyRecover:
      if (on_end()) enter11(site(5), kFarthest);
      to_step4 = true;
      break;
    case CooldownObject::kBodyWait:
      if (on_end()) {
        // The return state is read once, so entering state 9 cannot trigger the second test as
        // well. Values other than 9 and 11 enter nothing, and the object stays in its current
        // state.
        uint32_t back = ld32(self + BehaviourObject::kReturnState);
        if (back == 9) enter9(site(6), 0);
        if (back == 11) enter11(site(7), 20.0f);
      }
      break;
    case CooldownObject::kBodyNothing:
      break;
    case CooldownObject::kBodyIdle:
      if (on_end()) {
        if (range(site(8), PathPatrolObject::kSlotRange1)) {
          enter10(site(9), 0.0f, 11);
          // Because the chase bit is set here, the chase step below already runs in the frame in
          // which the character is noticed.
          st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) | PathPatrolObject::kChasing);
        } else {
          enter9(site(10), 0);
          st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) & ~PathPatrolObject::kChasing);
        }
      }
      break;
    case CooldownObject::kBodyLook:
      // The second range is tested on each frame, so an attack can interrupt the cycle. The first
      // range matters only at the cycle end, where it chooses between staying in state 11 and
      // going through state 10.
      if (range(site(11), PathPatrolObject::kSlotRange2)) {
        c.icall_this(site(12), guest_addr::BehaviourObject_EnterState12, self, 0.0f);
      } else if (on_end()) {
        if (range(site(13), PathPatrolObject::kSlotRange1)) {
          enter11(site(14), 20.0f);
        } else {
          enter10(site(15), 1.0f, 9);
        }
      }
      break;
    case CooldownObject::kBodyAttack:
      if (on_end()) {
        // The bit is read at the end of the cycle, so a spawn earlier in the same attack, which
        // clears it, affects the choice.
        if ((ld32(self + BehaviourObject::kFlags) & PathPatrolObject::kNextAttack14) != 0) {
          c.icall_this(site(16), guest_addr::BehaviourObject_EnterState14, self, 0.0f);
        } else {
          enter11(site(17), 20.0f);
        }
        // The cooldown is counted from the end of the attack, not from its start, and both timer
        // words are written so that the count begins at the current clock.
        st32(self + CooldownObject::kCooldown + CountdownTimer::kRemaining, PathPatrolObject::kCooldownBits);
        st32(self + CooldownObject::kCooldown + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        c.icall_this(site(18), guest_addr::SceneObject_BroadcastSlot19, ld32(self + RegisteredObject::kSceneObject),
                     PathPatrolObject::kBroadcastId, 1u);
      } else if ((ld32(self + CooldownObject::kFlagWord) & CooldownObject::kSpawnOnCue) != 0) {
        if (ld32(self + GameObject::kEventId) == PathPatrolObject::kEventSpawnCue) {
          // The event is consumed before the spawn, so the same cue cannot spawn a second time on
          // the next frame.
          st32(self + GameObject::kEventId, 0);
          c.call_this(site(19), CooldownObject_SpawnFromAttachment, self);
        }
      } else {
        // Objects without the spawn flag run their attack slot on each frame of the attack except
        // the one that ends the cycle.
        c.vcall(site(20), self, PathPatrolObject::kSlotAttack);
      }
      break;
    case CooldownObject::kBodyAfterAttack:
      if (on_end()) enter11(site(21), 20.0f);
      break;
    case CooldownObject::kBodyStunned:
      if (on_end()) enter11(site(22), kFarthest);
      break;
    case CooldownObject::kBodySpawn:
      if ((ld8(self + PathPatrolObject::kHitByte) & PathPatrolObject::kHitSpawnHook) != 0) {
        c.vcall(site(23), self, PathPatrolObject::kSlotSpawnHook);
      }
      if (on_end()) {
        c.icall_this(site(24), guest_addr::BehaviourObject_SpawnAtPoint, self, 1u);
        // Leaves at once with the spawn's own EAX, so neither the chase step nor the idle slot
        // runs and the usual 2 is not returned.
        return c.ret(0);
      }
      to_step4 = true;
      break;
    default:
      break;
  }
  if (!to_step4 && (ld32(self + BehaviourObject::kFlags) & PathPatrolObject::kChasing) != 0) {
    c.vcall(site(25), self, PathPatrolObject::kSlotChaseStep, 0.1f);
  }
  c.vcall(site(26), self, PathPatrolObject::kSlotIdle);
  c.g_eax = 2;
  c.ret(0);
}
