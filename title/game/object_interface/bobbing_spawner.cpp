// The bobbing spawner: a game object that bobs about its start height, counts a random delay
// down, answers events by the animation it shows and spawns a configured entity in front of it
// or at one of its model's points; and the game-progress gate its family shares.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

constexpr uint32_t kBobVariant = 0x03000030;
constexpr uint32_t kBobModelType = 0x010000BE;
// These ids, with 0x09000198 below, are the states of the object: the update picks its behaviour
// from the current animation and changes state by requesting another.
constexpr uint32_t kBobAnimIdle = 0x09000117;
constexpr uint32_t kBobAnimWait = 0x0900013B;
constexpr uint32_t kBobAnimHold = 0x09000197;
constexpr uint32_t kBobAnim198 = 0x09000198;
// The step event moves the object on to its next state, while the spawn event releases the entity.
// They are compared with the same event word, so one update handles at most one of them.
constexpr uint32_t kBobEventStep = 0x16000004;
constexpr uint32_t kBobEventSpawn = 0x1600002E;
constexpr uint32_t kBobSlotFirstRun = 35;
constexpr uint32_t kBobSlotEnter198Test = 48;
constexpr uint32_t kBobGroupMask = 65;
constexpr uint32_t kBobFlagsMask = 63;
constexpr uint32_t kBobQueryFlagsAll = 0xFFFF;
constexpr uint16_t kBobSpawnValueDefault = 10;
// Floats that travel as plain argument or record words are kept as their bit patterns, so no
// conversion can alter them.
constexpr uint32_t kBobRateBits = 0x42700000u;  // 60.0
constexpr uint32_t kBobOneBits = 0x3F800000u;
// Covers the ids from 0x09000117 to 0x09000198 inclusive: 0x198 - 0x117 + 1 = 130.
constexpr uint32_t kBobCases = 130;
// The case bodies of the update's dispatch, by their offsets from its entry.
constexpr uint32_t kBobBodyFinishOrWait = 0x132;
constexpr uint32_t kBobBodyGate = 0x1B2;
constexpr uint32_t kBobBodySpawn = 0x202;
constexpr uint32_t kBobBodyEnd = 0x38D;
constexpr uint32_t kBobBodyNothing = 0x3A1;
constexpr uint32_t kBobSpawnPointId = 0x1000001B;
constexpr uint32_t kBobSpawnQueryFlags = 16;
constexpr uint32_t kBobSpawnFlags = 0x10323;
constexpr uint32_t kBobSpawnVariant = 0x0200009D;
constexpr uint32_t kBobSpawnTypeB = 0x01000040;
constexpr uint32_t kBobSpawnType = 0x04000068;
constexpr uint32_t kBobSpawnDistanceBits = 0x43480000u;  // 200.0
constexpr uint32_t kBobSpawnFloat68Bits = 0x3DA3D70Au;   // 0.08
constexpr uint32_t kBobBroadcastMessage = 0x020000BA;
constexpr uint32_t kBobQueryRecordSize = 64;

// Widens a stored float to the double used for x87 arithmetic; the callers round after each
// operation.
double bob_c(uint32_t a) { return static_cast<double>(ldf32(a)); }

}  // namespace

// EAX = 2, or -1 when no model could be attached.
GUEST_FUNCTION(0x74B80, BobbingSpawner_Setup) {
  uint32_t self = c.g_ecx;
  // The model comes first because the later steps need it. On failure the function leaves before
  // it writes any field itself.
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kBobVariant, kBobModelType, 0u,
               0u, 1u);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::AnimatedModel_SetChannelPruning, item, 0u, 6u, 1u);
  c.icall_this(site(3), guest_addr::RateNode_SetRate, item, kBobRateBits);
  // Zero makes the first update move the object to its home position and run the first-run method.
  st32(self + BobbingSpawner::kStarted, 0);
  c.icall_this(site(4), guest_addr::Object_SaveModelTransform, self);
  c.icall_this(site(5), guest_addr::GameObject_SetLinkedWordBits, self, 3u);
  st32(self + GameObject::kQueryFlags, kBobQueryFlagsAll);
  // BobbingSpawner_Update copies this 16-bit value into each spawn record, so a change made after
  // setup affects later spawns.
  st16(self + BobbingSpawner::kSpawnValue, kBobSpawnValueDefault);
  stf32(self + BobbingSpawner::kWavePhase, 0.0f);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The group mask is skipped when there is no scene object; the rest of the setup still runs.
  if (scene != 0) {
    c.icall_this(site(6), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 kBobGroupMask);
  }
  c.icall_this(site(7), guest_addr::GameObject_SetFlags, self, kBobFlagsMask);
  c.icall_this(site(8), guest_addr::GameObject_RequestAnimation, self, kBobAnimIdle);
  // The phase is stored before its address is passed on, so model entry 0 is bound to a field that
  // already holds 0.
  stf32(self + BobbingSpawner::kPhase, 0.0f);
  c.icall_this(site(9), guest_addr::GameObject_SetModelEntryValue, self,
               self + BobbingSpawner::kPhase, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// AL = 1 while the countdown is above the limit.
GUEST_FUNCTION(0x74790, BobbingSpawner_CountdownRunning) {
  uint32_t self = c.g_ecx;
  // The comparison is strict, so a countdown equal to the limit counts as finished. The limit is
  // read from a global whose name has nothing to do with this use.
  c.set_al(ldf32(self + BobbingSpawner::kCountdown) > ldf32(guest_data::WindClothMeshWindY) ? 1 : 0);
  c.ret(0);
}

// (unused): AL = 1 unless the current animation is 0x09000198.
GUEST_FUNCTION(0x747B0, BobbingSpawner_NotInAnimation198) {
  // The argument is never read, but it is still popped so that the caller's stack stays balanced.
  c.set_al(ld32(c.g_ecx + GameObject::kCurrentAnimation) != kBobAnim198 ? 1 : 0);
  c.ret(4);
}

// (animationId, phase): a phase above the limit is replaced by a random one; the animation, and
// model entry 0 bound to the phase.
GUEST_FUNCTION(0x74830, BobbingSpawner_RequestAnimationWithPhase) {
  uint32_t self = c.g_ecx;
  uint32_t animation = c.arg(0);
  float phase = c.arg_f32(1);
  // A phase equal to the limit is kept; only a larger one asks for a random start.
  if (phase > ldf32(guest_data::Float_30D778)) {
    c.icall_this(site(1), guest_addr::Random_Float, guest_data::GameRandomSeed);
    // The random number comes back on the x87 stack and has to be popped, or each call would leave
    // one entry behind.
    phase = static_cast<float>(c.fpop());
  }
  c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, animation);
  // Written after the animation request and before the binding, so the entry is bound to the new
  // phase and not the previous one.
  stf32(self + BobbingSpawner::kPhase, phase);
  c.icall_this(site(3), guest_addr::GameObject_SetModelEntryValue, self,
               self + BobbingSpawner::kPhase, 0u);
  c.ret(8);
}

// The countdown = a random share of one span plus a base.
GUEST_FUNCTION(0x74880, BobbingSpawner_RandomiseCountdown) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Random_Float, guest_data::GameRandomSeed);
  // The random value is scaled and offset in place on the x87 stack, with the precision rounding
  // after each step, and becomes a float only when stored. The base is added last, so it is the
  // countdown obtained from a random value of 0.
  c.st(0) = c.fprec_mul(c.st(0), bob_c(guest_data::Float_2F0A9C));
  c.st(0) = c.fprec_add(c.st(0), bob_c(guest_data::BodyImpulseLimit));
  stf32(self + BobbingSpawner::kCountdown, static_cast<float>(c.fpop()));
  c.ret(0);
}

// (value): EAX = 1; when slot 48 agrees, animation 0x09000198 from phase 0.
GUEST_FUNCTION(0x748B0, BobbingSpawner_EnterAnimation198) {
  uint32_t self = c.g_ecx;
  // The decision belongs to a virtual method, so a derived class can refuse the animation. A
  // refusal leaves the animation and phase untouched, and because EAX is 1 either way the caller
  // cannot tell from the result.
  c.vcall(site(1), self, kBobSlotEnter198Test, c.arg(0));
  if (c.al() != 0) {
    c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, kBobAnim198);
    stf32(self + BobbingSpawner::kPhase, 0.0f);
    c.icall_this(site(3), guest_addr::GameObject_SetModelEntryValue, self,
                 self + BobbingSpawner::kPhase, 0u);
  }
  c.g_eax = 1;
  c.ret(4);
}

// (out): the object's shape with its first two extents widened; EAX = 1, or 0 without a shape.
GUEST_FUNCTION(0x74900, BobbingSpawner_GetShapeScaled) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  c.icall_this(site(1), guest_addr::GameObject_GetShape, self, out);
  // Only AL carries the answer of the shape call. On failure the scaling is skipped, so out holds
  // no more than that call left there.
  if (c.al() == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  // Both extents are multiplied by the same factor in the caller's record; its other fields pass
  // through unchanged.
  for (uint32_t field : {AttachPointRecord::kExtents, AttachPointRecord::kExtentY}) {
    stf32(out + field, static_cast<float>(c.fprec(static_cast<double>(ldf32(out + field)) *
                                                  bob_c(guest_data::Float_30B1D8))));
  }
  c.g_eax = 1;
  c.ret(4);
}

// AL = 1 while the progress counter is 0, or the registered progress owner is not closed.
GUEST_FUNCTION(0x74800, TestGameProgressGate) {
  // A zero counter opens the gate without looking for an owner.
  if (ld32(guest_data::ProgressClampedValue) == 0) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::SmallObject_GetRegistered, guest_data::GameProgress);
  uint32_t owner = c.g_eax;
  // With a nonzero counter, a missing owner closes the gate, just as an owner in the closed state
  // does.
  if (owner == 0) {
    c.set_al(0);
  } else {
    c.set_al(ld32(owner + ProgressOwner::kState) == ProgressOwner::kStateClosed ? 0 : 1);
  }
  c.ret(0);
}

// The per-frame update. EAX = +944: 2 while the object lives on, -1 when it has finished.
GUEST_FUNCTION(0x74C40, BobbingSpawner_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Runs once per setup. The started flag is set before the virtual call, and the world matrix is
  // marked stale because the position was written directly.
  if (ld32(self + BobbingSpawner::kStarted) == 0) {
    GuestVec4{scene + SceneObjectApi::kPosition}.copy_from(GuestVec4{self + GameObject::kHomePosition});
    st8(scene + SceneObjectApi::kWorldValid, 0);
    st32(self + BobbingSpawner::kStarted, 1);
    c.vcall(site(1), self, kBobSlotFirstRun);
  }
  // Read after the first-run method, so an animation requested there can already count. The
  // dispatch below uses this copy, so a state requested in a case body is acted on from the next
  // update.
  uint32_t animation = ld32(self + GameObject::kCurrentAnimation);
  // In any other animation the height and the wave phase are both left alone, so the bobbing later
  // resumes from the same phase.
  if (animation == kBobAnimIdle || animation == kBobAnimWait || animation == kBobAnimHold) {
    // The height is worked out from the home position each time, not from the current height, so
    // rounding errors do not build up. It uses the phase from before this update's step.
    c.fpush(static_cast<double>(ldf32(self + BobbingSpawner::kWavePhase)));
    x87_op_fsin(c);
    c.st(0) = c.fprec_mul(c.st(0), bob_c(guest_data::Float_2F0AA4));
    c.st(0) = c.fprec_add(c.st(0), bob_c(self + GameObject::kHomePosition + Vec4::kY));
    st8(scene + SceneObjectApi::kWorldValid, 0);
    stf32(scene + SceneObjectApi::kPosition + Vec4::kY, static_cast<float>(c.fpop()));
    // The advanced phase is tested and wrapped as the x87 holds it, rounded where it is stored.
    double phase = c.fprec(bob_c(self + BobbingSpawner::kWavePhase) + bob_c(guest_data::FloatTenth));
    // One subtraction is enough because the phase was within the range before a single small step
    // was added.
    if (phase > bob_c(guest_data::FloatTwoPi)) phase = c.fprec(phase - bob_c(guest_data::FloatTwoPi));
    stf32(self + BobbingSpawner::kWavePhase, static_cast<float>(phase));
  }
  // The object is assumed to live on; a case body that ends it overwrites this with -1.
  st32(self + GameObject::kLifeWord, 2);
  uint32_t event = ld32(self + GameObject::kEventId);
  bool stepped = event == kBobEventStep;
  st8(self + BobbingSpawner::kEventFlag, stepped ? 1 : 0);
  // Counts down only while above zero. The last step may take the value slightly below zero, where
  // it then stays until it is set again.
  if (ldf32(self + BobbingSpawner::kCountdown) > ldf32(guest_data::FloatZero)) {
    stf32(self + BobbingSpawner::kCountdown,
          static_cast<float>(c.fprec(bob_c(self + BobbingSpawner::kCountdown) -
                                     bob_c(guest_data::TickOverFrameRate))));
  }
  // The subtraction is unsigned, so an id below 0x09000117 wraps to a huge index and one
  // comparison rejects both ends. The animation 0x0900013B gives index 36 and 0x09000198 gives
  // 129, the last one.
  uint32_t index = animation - kBobAnimIdle;
  if (index < kBobCases) {
    // Two steps: a byte table maps the index to a case number, and the jump table maps that to an
    // address. The switch compares the address as an offset from this function's entry.
    uint32_t j = ld8(guest_data::BobbingSpawner_Update_CaseIndex + index);
    uint32_t target = ld32(guest_data::BobbingSpawner_Update_JumpTable + 4 * j);
    switch (target - site.entry) {
      case kBobBodyFinishOrWait:
        if (stepped) {
          // Phase 0 starts the waiting animation with a fresh countdown. A phase other than 0 ends
          // the object instead.
          if (ldf32(self + BobbingSpawner::kPhase) == ldf32(guest_data::FloatZero)) {
            c.call_this(site(2), BobbingSpawner_RandomiseCountdown, self);
            c.call_this(site(3), BobbingSpawner_RequestAnimationWithPhase, self, kBobAnimWait, 0u);
          } else {
            st32(self + GameObject::kLifeWord, 0xFFFFFFFFu);
            c.icall_std(site(4), guest_addr::ListNode_FirstPayload, self + GameObject::kGroupLink);
            uint32_t head = c.g_eax;
            if (head != 0) {
              c.vcall(site(5), head, GameObject::kSlotTypeDescriptor);
              // The member count exists only in spawner objects, so the class of the group's head
              // is checked before the count is lowered. Without that check another kind of head
              // would have an unrelated word changed.
              if (class_chain_contains(c.g_eax, guest_data::ModelSpawner_TypeDescriptor)) {
                st32(head + ModelSpawnerCounters::kMembers,
                     ld32(head + ModelSpawnerCounters::kMembers) - 1);
              }
            }
          }
        }
        break;
      case kBobBodyGate:
        if (stepped) {
          // An open gate sends the object back to idle at phase 1. With the gate closed it goes to
          // the hold animation, but only once the countdown has run out; until then the step event
          // changes nothing.
          c.call_cdecl(site(6), TestGameProgressGate);
          if (c.al() == 1) {
            c.call_this(site(7), BobbingSpawner_RequestAnimationWithPhase, self, kBobAnimIdle, kBobOneBits);
          } else {
            c.call_this(site(8), BobbingSpawner_CountdownRunning, self);
            if (c.al() != 1) {
              c.call_this(site(9), BobbingSpawner_RequestAnimationWithPhase, self, kBobAnimHold,
                          kBobOneBits);
            }
          }
        }
        break;
      case kBobBodySpawn:
        // The query record and the spawn record are needed only in this branch, so they take guest
        // stack space just here.
        if (event == kBobEventSpawn) {
          GuestLocal record(c, kBobQueryRecordSize);
          GuestLocal spawn(c, SpawnConfigRecord::kSize);
          c.icall_this(site(10), guest_addr::SceneObject_QueryAttachments, scene, kBobSpawnPointId,
                       record.addr(), kBobSpawnQueryFlags, 0u);
          // When the model has the attachment point, the first vector of the query record is used
          // directly and no offset is applied.
          if (c.g_eax != 0) {
            GuestVec4{spawn + SpawnConfigRecord::kPoint}.copy_from(GuestVec4{record.addr()});
          } else {
            // The fallback point lies k units from the object along its yaw: x - k sin(yaw), z - k
            // cos(yaw). A yaw of 0 moves it by -k along Z only. Y is raised by a constant and W is
            // copied unchanged.
            double yaw = bob_c(scene + SceneObjectApi::kYaw);
            double k = bob_c(guest_data::Float_2FD954);
            c.fpush(yaw);
            x87_op_fsin(c);
            double sx = c.fpop();
            c.fpush(yaw);
            x87_op_fcos(c);
            double cz = c.fpop();
            uint32_t p = spawn + SpawnConfigRecord::kPoint;
            stf32(p + Vec4::kX,
                  static_cast<float>(c.fprec(bob_c(scene + SceneObjectApi::kPosition + Vec4::kX) -
                                             c.fprec_mul(k, sx))));
            stf32(p + Vec4::kZ,
                  static_cast<float>(c.fprec(bob_c(scene + SceneObjectApi::kPosition + Vec4::kZ) -
                                             c.fprec_mul(k, cz))));
            stf32(p + Vec4::kY, static_cast<float>(c.fprec(
                                   bob_c(scene + SceneObjectApi::kPosition + Vec4::kY) +
                                   bob_c(guest_data::FloatOneAndHalf))));
            st32(p + Vec4::kW, ld32(scene + SceneObjectApi::kPosition + Vec4::kW));
          }
          st32(spawn + SpawnConfigRecord::kSceneObject, scene);
          st32(spawn + SpawnConfigRecord::kDistance, kBobSpawnDistanceBits);
          // The second point is taken from the camera owner at this moment, whichever way the
          // first point was found.
          GuestVec4{spawn + SpawnConfigRecord::kSecondPoint}.copy_from(
              GuestVec4{ld32(guest_data::CameraOwnerPtr) + CameraOwnerSpawnPoint::kWords});
          st32(spawn + SpawnConfigRecord::kModelType, kBobModelType);
          st32(spawn + SpawnConfigRecord::kVariant, kBobSpawnVariant);
          st32(spawn + SpawnConfigRecord::kTypeB, kBobSpawnTypeB);
          st32(spawn + SpawnConfigRecord::kSpawnType, kBobSpawnType);
          st16(spawn + SpawnConfigRecord::kValue16, ld16(self + BobbingSpawner::kSpawnValue));
          st32(spawn + SpawnConfigRecord::kFloat68, kBobSpawnFloat68Bits);
          // The entity is spawned before the message goes out. The new countdown comes last and
          // makes the gate state wait again before it can choose the hold animation.
          c.icall_cdecl(site(11), guest_addr::SpawnConfiguredEntity, spawn.addr(), kBobSpawnFlags);
          c.icall_this(site(12), guest_addr::SceneObject_BroadcastSlot19, scene, kBobBroadcastMessage, 0u);
          c.call_this(site(13), BobbingSpawner_RandomiseCountdown, self);
        }
        if (stepped) {
          c.call_this(site(14), BobbingSpawner_RequestAnimationWithPhase, self, kBobAnimIdle, kBobOneBits);
        }
        break;
      case kBobBodyEnd:
        // Ends the object without lowering the spawner's member count, unlike the finishing case
        // above.
        if (stepped) st32(self + GameObject::kLifeWord, 0xFFFFFFFFu);
        break;
      case kBobBodyNothing:
        break;
      default:
        // An address that matches no listed body is jumped to directly. The function then returns
        // at once, so the event reset and the result below are skipped on this path.
        c.ijump(target);
        return;
    }
  }
  // Clearing the event makes sure it is handled once; otherwise the next update would step or
  // spawn again.
  st32(self + GameObject::kEventId, 0);
  // Read back from the object because a case body may have replaced the 2 with -1.
  c.g_eax = ld32(self + GameObject::kLifeWord);
  c.ret(0);
}
