// The random-range behaviour object: creator, set-up, range choice, approach, height-limited range
// tests, spawn from an attachment point, hit handler and the per-frame update. The creator runs
// inside the compiler's exception frame in the title; no document gives its handler, so the frame
// stays out.
#include "title/game/objects_2/random_range.h"

#include <cmath>
#include <limits>

#include "runtime/core/guest.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/objects_2/cooldown.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/path_patrol.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

// Settles the far radius and records the outcome twice, as the radius itself and as the
// kLongChosen flag that EnterApproach reads back, so the two have to change together. The order of
// the checks is a priority: the always-short bit beats both the always-long bit and force. A
// number is drawn only when none of the three decides, so an object with a fixed range makes no
// draw here.
void random_range_choose(GuestContext& c, uint32_t ret, uint32_t self, uint32_t force) {
  uint32_t flags = ld32(self + RandomRangeObject::kFlagWord);
  bool long_range;
  if ((flags & RandomRangeObject::kAlwaysShort) != 0) {
    long_range = false;
  } else if ((flags & RandomRangeObject::kAlwaysLong) != 0 || force != 0) {
    long_range = true;
  } else {
    c.icall_this(ret, guest_addr::Random_Int, guest_data::GameRandomSeed);
    // An even split on the last two decimal digits: a draw of 149 leaves 49 and gives the long
    // range, while 250 leaves 50 and gives the short one.
    long_range = c.g_eax % 100 < 50;
  }
  // Read after the draw and written back with one bit changed, so the other behaviour flags
  // survive the choice.
  uint32_t bflags = ld32(self + BehaviourObject::kFlags);
  if (long_range) {
    st32(self + BehaviourObject::kFarRadius, RandomRangeObject::kLongBits);
    st32(self + BehaviourObject::kFlags, bflags | RandomRangeObject::kLongChosen);
  } else {
    st32(self + BehaviourObject::kFarRadius, RandomRangeObject::kShortBits);
    st32(self + BehaviourObject::kFlags, bflags & ~RandomRangeObject::kLongChosen);
  }
}

// The range tests answer only while the active character is within the height limit.
void random_range_in_range(GuestContext& c, uint32_t shared_test) {
  uint32_t self = c.g_ecx;
  uint32_t character_scene = ld32(guest_data::ActiveCharacterSceneObject);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Stays false when there is no active character, so both range tests then answer 0 without
  // reaching the shared test.
  bool near_height = false;
  if (character_scene != 0) {
    // The difference is vertical only and the comparison is strict. With a limit of 5.0 and the
    // object at height 10.0, a character at 14.0 or 6.0 passes, while one at exactly 15.0 or 5.0
    // does not.
    double dy = std::fabs(c.fprec(static_cast<double>(ldf32(character_scene + SceneObjectApi::kPosition + Vec4::kY)) -
                                  ldf32(scene + SceneObjectApi::kPosition + Vec4::kY)));
    near_height = dy < static_cast<double>(ldf32(guest_data::FloatFive));
  }
  if (!near_height) {
    // This path answers by itself, so it has to remove the flat argument too.
    c.set_al(0);
    return c.ret(4);
  }
  // A jump rather than a call: the shared test finds the same object in ECX and the caller's flat
  // argument still on the stack, and its answer goes straight back to the caller.
  c.g_ecx = self;
  c.ijump(shared_test, 4);
}

}  // namespace

// Returns the new object in EAX, or 0 when the allocation fails, in which case nothing is
// constructed.
GUEST_FUNCTION(0x45C40, RandomRangeObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, RandomRangeObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::BehaviourObject_Construct, block);
    // Stored after the base constructor has run, so that this class's table is the one that stays
    // in the object's first word.
    st32(block, guest_data::RandomRangeObject_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

// A second address that runs the same creator, so callers of either get the same object.
GUEST_ENTRY(0x45CB0, RandomRangeObject_Create_Entry45CB0, RandomRangeObject_Create);

// EAX = 2, or -1 at the first part missing.
GUEST_FUNCTION(0x45CC0, RandomRangeObject_SetUp) {
  // Each failure leaves at once and undoes nothing: a missing record, for example, is found only
  // after the model has been attached.
  uint32_t self = c.g_ecx;
  auto fail = [&]() {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
  };
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) return fail();
  c.icall_this(site(1), guest_addr::GameObject_AttachAnimatedModel, self, PathPatrolObject::kModelId,
               RandomRangeObject::kModelItemId, 0.0f, 1u);
  if (c.g_eax == 0) return fail();
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record == 0) return fail();
  // The record's flags are added to those already in the object, and the merged word is stored
  // before it is tested. It later fixes the range choice and picks the spawned model.
  uint32_t flags = ld32(self + RandomRangeObject::kFlagWord) | ld32(record + CooldownRecord::kFlags);
  st32(self + RandomRangeObject::kFlagWord, flags);
  // Only both bits together refuse the object; one of them alone passes.
  if ((flags & RandomRangeObject::kBadFlags) == RandomRangeObject::kBadFlags) return fail();
  double zero = ldf32(guest_data::FloatZero);
  // The record's word is copied as raw bits and then tested as a float, so a record value of zero
  // means "use the default": 7.0 here and 55.0 for the near radius below.
  st32(self + RandomRangeObject::kValue1188, ld32(record + CooldownRecord::kFirst));
  if (static_cast<double>(ldf32(self + RandomRangeObject::kValue1188)) == zero) stf32(self + RandomRangeObject::kValue1188, 7.0f);
  st32(self + BehaviourObject::kNearRadius, ld32(record + CooldownRecord::kSecond));
  if (static_cast<double>(ldf32(self + BehaviourObject::kNearRadius)) == zero) stf32(self + BehaviourObject::kNearRadius, 55.0f);
  // The far radius starts at zero and gets its 10.0 or 30.0 from the first range choice; the long
  // flag is cleared below to match.
  st32(self + BehaviourObject::kFarRadius, 0);
  // Fetched again after the model was attached instead of reusing the pointer checked at the top.
  // A null here skips the group mask but does not fail the set-up.
  scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  c.icall_this(site(3), guest_addr::GameObject_SetFlags, self, RandomRangeObject::kQueryFlags);
  c.icall_this(site(4), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, PathPatrolObject::kAttachParam,
               PathPatrolObject::kAttachType);
  // Sets the start flags and drops an old long choice while keeping the rest: 0x801 becomes 0x6805
  // and then 0x6005.
  st32(self + BehaviourObject::kFlags,
       (ld32(self + BehaviourObject::kFlags) | RandomRangeObject::kSetUpFlags) & ~RandomRangeObject::kLongChosen);
  c.icall_this(site(5), guest_addr::BehaviourObject_EnterState9, self, 65.0f, 3u);
  c.g_eax = 2;
  c.ret(0);
}

// (force), pops 4.
GUEST_FUNCTION(0x45DF0, RandomRangeObject_ChooseRange) {
  // Just the low byte of the argument counts as force, as for a byte-sized boolean. Force asks for
  // the long range, but the always-short bit still overrules it.
  random_range_choose(c, site(1), c.g_ecx, c.arg(0) & 0xFFu);
  c.ret(4);
}

// Starts state 12 with the range chosen earlier, then chooses again. The flag has to be read
// before the new choice overwrites it, or the parameter would describe the wrong range. The fresh
// choice is what the next call reads, unless ChooseRange runs in between.
GUEST_FUNCTION(0x45FC0, RandomRangeObject_EnterApproach) {
  uint32_t self = c.g_ecx;
  bool long_range = (ld32(self + BehaviourObject::kFlags) & RandomRangeObject::kLongChosen) != 0;
  c.icall_this(site(1), guest_addr::BehaviourObject_EnterState12, self, long_range ? 0.0f : 1.0f);
  random_range_choose(c, site(2), self, 0);
  c.ret(0);
}

// (flat), pops 4: AL = 0 beyond the height limit, else the shared first-range test.
GUEST_FUNCTION(0x45F60, RandomRangeObject_InRange1) {
  random_range_in_range(c, guest_addr::BehaviourObject_IsCharacterNear);
}

// (flat), pops 4: AL = 0 beyond the height limit, else the shared second-range test.
GUEST_FUNCTION(0x45F90, RandomRangeObject_InRange2) {
  random_range_in_range(c, guest_addr::BehaviourObject_IsCharacterInFarRange);
}

GUEST_FUNCTION(0x45E60, RandomRangeObject_SpawnFromAttachment) {
  uint32_t self = c.g_ecx;
  // One bit picks the model and its factor as a pair: 0x010000AB with 0.3 when clear, 0x010000AF
  // with 0.2 when set.
  bool second = (ld32(self + RandomRangeObject::kFlagWord) & RandomRangeObject::kSecondModel) != 0;
  uint32_t model = second ? RandomRangeObject::kSecondModelItemId : RandomRangeObject::kModelItemId;
  uint32_t factor = second ? RandomRangeObject::kSecondFactorBits : RandomRangeObject::kFactorBits;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // One block of guest stack holds the query's answer first and the spawn record right behind it.
  // It lives only until the release below, so the record is valid just for the duration of the
  // spawn call.
  GuestLocal frame(c, CooldownSpawnRecord::kAnswerSize + CooldownSpawnRecord::kSize);
  uint32_t answer = frame.addr();
  uint32_t record = answer + CooldownSpawnRecord::kAnswerSize;
  c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, CooldownSpawnRecord::kQueryKind, answer,
               CooldownSpawnRecord::kQueryFlags, 0u);
  // A zero result from the query means no spawn, but the frame is still released on the way out.
  if (c.g_eax != 0) {
    st32(record + CooldownSpawnRecord::kScene, scene);
    GuestVec4{record + CooldownSpawnRecord::kPoint}.copy_from(GuestVec4{answer});
    st32(record + CooldownSpawnRecord::kSpeed, CooldownSpawnRecord::kSpeedBits);
    // The target is the active character's position with Y raised by a constant: a height of 2.0
    // and a constant of 1.0 give 3.0. The other components are copied unchanged.
    uint32_t cpos = ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
    GuestVec4 target{record + CooldownSpawnRecord::kTarget};
    target.copy_from(GuestVec4{cpos});
    target.set(1, static_cast<float>(c.fprec(static_cast<double>(ldf32(cpos + Vec4::kY)) + ldf32(guest_data::Float_2F0AF0))));
    st32(record + CooldownSpawnRecord::kModelA, model);
    st32(record + CooldownSpawnRecord::kItem, RandomRangeObject::kSpawnItem);
    st32(record + CooldownSpawnRecord::kModelB, model);
    st32(record + CooldownSpawnRecord::kKind, CooldownObject::kSpawnKind);
    st32(record + CooldownSpawnRecord::kFactor, factor);
    // Stores this object's serial id, not its address, as the owner.
    st32(record + CooldownSpawnRecord::kOwnerId, ld32(self + RegisteredObject::kSerialId));
    c.icall_cdecl(site(2), guest_addr::SpawnConfiguredEntity, record, RandomRangeObject::kSpawnFlags);
  }
  frame.release();
  c.ret(0);
}

// (hit record), pops 4; EAX = 1.
GUEST_FUNCTION(0x462D0, RandomRangeObject_HandleHit) {
  uint32_t self = c.g_ecx;
  uint32_t hit = c.arg(0);
  c.icall_this(site(1), guest_addr::BehaviourObject_CheckTimerOnHit, self, hit);
  // A non-zero answer from the timer check swallows the hit: no exit sequence runs and the chasing
  // flag stays. EAX is 1 either way.
  if (c.al() == 0) {
    // Passes the address of the word inside the hit record, not its value.
    c.icall_this(site(2), guest_addr::BehaviourObject_RunExitSequence, self, hit + CooldownObject::kHitWord, 0u);
    st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) & ~PathPatrolObject::kChasing);
  }
  c.g_eax = 1;
  c.ret(4);
}

// EAX = 2, or the spawn's result in the spawn state. A table entry that names none of the bodies
// runs none (as a state above 16 does).
GUEST_FUNCTION(0x46050, RandomRangeObject_Update) {
  // Runs one frame in two parts. The state selects a body, which mostly waits for an animation
  // event before it changes state; then come the shared closing steps. The two local flags tell
  // the closing part what the body did: to_step4 skips the chase step, and moved adds the linked
  // walk step after it.
  uint32_t self = c.g_ecx;
  bool moved = false;
  bool to_step4 = false;
  constexpr float kFarthest = std::numeric_limits<float>::max();
  auto on_end = [&]() { return ld32(self + GameObject::kEventId) == PathPatrolObject::kEventCycleEnd; };
  auto range = [&](uint32_t ret, uint32_t slot) {
    // Goes through the object's own table with flat = 1, so the height-limited tests apply where
    // the table names them.
    c.vcall(ret, self, slot, 1u);
    return c.al() != 0;
  };
  auto enter11 = [&](uint32_t ret, float a) {
    c.icall_this(ret, guest_addr::BehaviourObject_EnterState11, self, a, 0u);
  };
  auto enter10 = [&](uint32_t ret, float a, uint32_t b) {
    c.icall_this(ret, guest_addr::BehaviourObject_EnterState10, self, a, b);
  };
  uint32_t state = ld32(self + RandomRangeObject::kState);
  uint32_t body = 0;
  // Two lookups: a byte table turns the state into an index, and the jump table turns that into an
  // address, so several states can share one body. Subtracting the entry address gives the offset
  // that the cases are written in. The bound keeps larger states from reading past the byte table;
  // they leave body at 0, which matches no case.
  if (state < RandomRangeObject::kStates) {
    uint32_t index = ld8(guest_data::RandomRangeObject_Update_CaseIndex + state);
    body = ld32(guest_data::RandomRangeObject_Update_JumpTable + 4 * index) - site.entry;
  }
  switch (body) {
    case RandomRangeObject::kBodyTimed:
      c.icall_this(site(1), guest_addr::BehaviourObject_UpdateTimedState, self);
      to_step4 = true;
      break;
    case RandomRangeObject::kBodyWait:
      if (on_end()) {
        // The wait ends in the state stored beforehand. Only 9 and 11 are handled; with another
        // value the object stays in the wait.
        uint32_t back = ld32(self + BehaviourObject::kReturnState);
        if (back == 9) {
          c.icall_this(site(2), guest_addr::BehaviourObject_EnterState9, self, 65.0f, 3u);
        } else if (back == 11) {
          // Forced, so the return to state 11 uses the long range without a draw unless the
          // always-short bit is set.
          c.call_this(site(3), RandomRangeObject_ChooseRange, self, 1u);
          enter11(site(4), 40.0f);
        }
      }
      break;
    case RandomRangeObject::kBodyNothing:
      break;
    case RandomRangeObject::kBodyIdle:
      if (on_end()) {
        // The event is cleared before the tests, so this cycle end is not acted on twice.
        st32(self + GameObject::kEventId, 0);
        if (range(site(5), PathPatrolObject::kSlotRange1)) {
          enter10(site(6), 0.0f, 11);
          st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) | PathPatrolObject::kChasing);
        } else {
          c.icall_this(site(7), guest_addr::BehaviourObject_EnterState9, self, 65.0f, 0u);
          st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) & ~PathPatrolObject::kChasing);
        }
      }
      break;
    case RandomRangeObject::kBodyLook:
      if (on_end()) {
        st32(self + GameObject::kEventId, 0);
        // The second range is tried first, because it leads to the approach; the first range is
        // asked only when that fails, and missing both leads to state 10.
        if (range(site(8), PathPatrolObject::kSlotRange2)) {
          c.call_this(site(9), RandomRangeObject_EnterApproach, self);
        } else if (range(site(10), PathPatrolObject::kSlotRange1)) {
          enter11(site(11), 40.0f);
        } else {
          enter10(site(12), 1.0f, 9);
        }
      }
      break;
    case RandomRangeObject::kBodyAttack:
      // The cue spawns only while the state parameter is zero. With another parameter it falls
      // through to the last branch and the frame is treated as ordinary movement.
      if (static_cast<double>(ldf32(self + BehaviourObject::kStateParam)) == static_cast<double>(ldf32(guest_data::FloatZero)) &&
          ld32(self + GameObject::kEventId) == PathPatrolObject::kEventSpawnCue) {
        // Cleared so that one cue gives one spawn even if the event id would still stand in the
        // next frame.
        st32(self + GameObject::kEventId, 0);
        c.call_this(site(13), RandomRangeObject_SpawnFromAttachment, self);
      } else if (on_end()) {
        if ((ld32(self + BehaviourObject::kFlags) & PathPatrolObject::kNextAttack14) != 0) {
          c.icall_this(site(14), guest_addr::BehaviourObject_EnterState14, self, 0.0f);
        } else {
          enter11(site(15), 40.0f);
        }
      } else {
        // Reached while the animation is still running; moved then asks for the linked walk step
        // below.
        c.icall_this(site(16), guest_addr::GameObject_ApplyModelDeltaFull, self, 2u);
        moved = true;
      }
      break;
    case RandomRangeObject::kBodyAfterAttack:
      if (on_end()) enter11(site(17), 40.0f);
      break;
    case RandomRangeObject::kBodyStunned:
      if (on_end()) enter11(site(18), kFarthest);
      break;
    case RandomRangeObject::kBodySpawn:
      if (on_end()) {
        // Returns at once with the spawn's own result in EAX. The closing steps do not touch the
        // object in this frame.
        c.icall_this(site(19), guest_addr::BehaviourObject_SpawnAtPoint, self, 1u);
        return c.ret(0);
      }
      // Set again in each frame until the cycle ends. This bit is also one of the two that SetUp
      // refuses when they come together.
      st32(self + RandomRangeObject::kFlagWord, ld32(self + RandomRangeObject::kFlagWord) | RandomRangeObject::kSpawning);
      c.icall_this(site(20), guest_addr::GameObject_ApplyModelDeltaFull, self, 2u);
      if ((ld8(self + PathPatrolObject::kHitByte) & PathPatrolObject::kHitSpawnHook) != 0) {
        c.vcall(site(21), self, PathPatrolObject::kSlotSpawnHook);
      }
      to_step4 = true;
      break;
    default:
      break;
  }
  if (!to_step4) {
    // The walk step follows the chase step, and both precede the idle step and the camera axes,
    // which run for every body except the finished spawn.
    c.vcall(site(22), self, PathPatrolObject::kSlotChaseStep, 0.1f);
    if (moved) c.vcall(site(23), self, RandomRangeObject::kSlotWalkLinked, 4u);
  }
  c.vcall(site(24), self, PathPatrolObject::kSlotIdle);
  c.icall_this(site(25), guest_addr::GameObject_ApplyCameraAxes, self, self + PathPatrolObject::kCameraAxes);
  c.g_eax = 2;
  c.ret(0);
}
