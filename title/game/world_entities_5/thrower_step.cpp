// EntityE14's set-up, turning step, contact handling, projectile launch, per-frame state routine
// (the current animation is the state, the pending animation event the transition) and throw step.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/engine_core.h"

namespace {

constexpr uint32_t kStepModelVariant = 0x03000002;
constexpr uint32_t kStepModelType = 0x01000067;
constexpr uint32_t kStepGroupMask = 0x41;
constexpr uint32_t kStepIdSlots = 4;
constexpr uint32_t kStepStartAnimation = 0x09000004u;
constexpr uint32_t kStepNoKey = 0xFFFFFFFFu;
// The low 24 bits of a tuning key. EntityE14_SetUp treats a key with these bits all zero as having
// no entry to read, the same as kStepNoKey.
constexpr uint32_t kStepKeySerial = 0x00FFFFFF;
constexpr uint32_t kStepFail = 0xFFFFFFFFu;
constexpr uint32_t kStepProjectileKey = 0x410000D2;
constexpr uint32_t kStepAnyKey = 0x41000001;
constexpr uint32_t kStepReleasePoint = 0x10000006;
constexpr uint32_t kStepTurnBit = 4;
// A latch that EntityE14_TurnTowardTarget keeps in the behaviour word between steps: set once a
// turn begins, cleared when the heading is close enough.
constexpr uint32_t kStepTurning = 0x8000;
constexpr uint32_t kStepContactBig = 1u << 19;
// A big contact has to match the contact mask both inside these four bits and outside them before
// it causes a reaction.
constexpr uint32_t kStepHighKinds = 0xF000;
constexpr uint8_t kStepHeld = 0x01;

// Virtual slots.
constexpr uint32_t kStepSlotValue = 32;
constexpr uint32_t kStepSlotTarget = 33;
constexpr uint32_t kStepSlotPeek = 34;
constexpr uint32_t kStepSlotPeekB = 35;
constexpr uint32_t kStepSlot37 = 37;
constexpr uint32_t kStepSlot43 = 43;
constexpr uint32_t kStepSlot53 = 53;
constexpr uint32_t kStepSlot54 = 54;
constexpr uint32_t kStepSlot59 = 59;
constexpr uint32_t kStepSlot71 = 71;
constexpr uint32_t kStepSlotParams = 83;

// The routine's switch: blocks of the title's tables (offsets in the routine).
constexpr uint32_t kStepTableFirst = 0x09000002u;
// The limit is inclusive, so the case table covers 0x09000002 to 0x09000073, which is 114 entries.
constexpr uint32_t kStepTableSpan = 113;
// These offsets count from the start of EntityE14_Update and are compared with a jump-table entry
// minus that address, so they must match the guest table's contents.
constexpr uint32_t kStepBlockIdle = 0xD6;
constexpr uint32_t kStepBlockWatch = 0xEB;
constexpr uint32_t kStepBlockRise = 0x134;
constexpr uint32_t kStepBlockAttack = 0x175;
constexpr uint32_t kStepBlockTouch = 0x251;
constexpr uint32_t kStepBlockBurst = 0x2E6;
constexpr uint32_t kStepBlockNone = 0x3DE;

namespace StepContact {
inline constexpr uint32_t kFlags = 64;
}  // namespace StepContact

namespace StepHit {
inline constexpr uint32_t kMask = 56;
inline constexpr uint32_t kFlags = 68;
inline constexpr uint32_t kSize = 76;
}  // namespace StepHit

uint32_t step_scene(uint32_t self) { return ld32(self + EntityFamilyE::kSceneObject); }

// The touch attack: Object_TouchesActiveCharacter and, on a touch, the hit report with flag 0.
// Sites ret .. ret + 2.
void step_touch_attack(GuestContext& c, uint32_t ret, uint32_t self, uint32_t hit) {
  // The mask and flags are inputs, so they are written on every use; the same record can be reused
  // within a step.
  st32(hit + StepHit::kMask, 0xFFFFFFFFu);
  st32(hit + StepHit::kFlags, 0);
  c.icall_cdecl(ret, guest_addr::Object_TouchesActiveCharacter, step_scene(self), hit);
  if (c.al() == 0) return;
  we5_report_hit(c, ret + 1, self, hit, 0u);
}

// The answer is the low byte of eax only; the upper bits must not be tested.
bool step_query(GuestContext& c, uint32_t ret, uint32_t fn, uint32_t self, uint32_t t) {
  c.icall_this(ret, fn, self, t);
  return c.al() != 0;
}

}  // namespace

GUEST_FUNCTION(0x185CD0, EntityE14_GetDescriptor) {
  c.g_eax = guest_data::EntityE14_TypeDescriptor;
  c.ret(0);
}

// Fails with 0xFFFFFFFF when there is no scene object or the model cannot be attached, and
// otherwise returns 2. The model has to be attached first, because the pruning, rate, id slots and
// tuning package all hang off the pointer it returns.
GUEST_FUNCTION(0x185070, EntityE14_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t scene = step_scene(self);
  if (scene == 0) {
    c.g_eax = kStepFail;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kStepModelVariant, kStepModelType, 1u, 0u, 1u);
  uint32_t model = c.g_eax;
  if (model == 0) {
    c.g_eax = kStepFail;
    c.ret(0);
    return;
  }
  // Channels 0, 1 and 2 take call sites 2, 3 and 4, so a change in the count would run into site 5
  // below.
  for (uint32_t i = 0; i < 3; ++i)
    c.icall_this(site(2 + i), guest_addr::AnimatedModel_SetChannelPruning, model, i, 6u, 1u);
  c.icall_this(site(5), guest_addr::RateNode_SetRate, model, 60.0f);
  c.icall_this(site(6), guest_addr::Object_InitIdSlots, ld32(model + ThrowerModel::kIdSlots), kStepIdSlots);
  c.icall_this(site(7), guest_addr::GameObject_SetControllerParams, self, 1.0f, 1.0f, 0.5f, 1.0f);
  c.icall_this(site(8), guest_addr::GameObject_SetControllerValue120, self, 0.15f);
  // The scene object is loaded again after the calls above, and the group mask is skipped if it is
  // now null.
  scene = step_scene(self);
  if (scene != 0) c.icall_this(site(9), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kStepGroupMask);
  c.vcall(site(10), self, kStepSlotParams, self + EntityE14::kParamBlock);
  c.icall_this(site(11), guest_addr::EntityE14_ReadPlacementParams, self);
  // The key is loaded after slot 83 and the placement read have run, so a value stored by either
  // is the one tested. Keep this order.
  uint32_t key = ld32(self + EntityE14::kTuningKey);
  st32(self + EntityE14::kCurrentAnimation, kStepStartAnimation);
  // 0xFFFFFFFF and 0x13000000 both skip the read, the second because its low 24 bits are zero;
  // 0x13000002 leaves 2 and is read from the model's package.
  if (key != kStepNoKey && (key & kStepKeySerial) != 0)
    c.icall_this(site(12), guest_addr::EntityE14_ReadTuningEntry, self, ld32(model + SpawnModelItem::kPackage));
  c.icall_this(site(13), guest_addr::Object_SaveModelTransform, self);
  c.icall_this(site(14), guest_addr::GameObject_SetFlags, self, 0u);
  c.vcall(site(15), self, kStepSlot37, 0u, 0u);
  c.icall_this(site(16), guest_addr::GameObject_ShrinkScale, self);
  c.icall_this(site(17), guest_addr::RegisteredObject_SetFlag4, self);
  c.g_eax = 2;
  c.ret(0);
}

// Aims at the object's own scene position, then requests the animation and starts it from zero.
// The start value is passed by address, so the field must be written before the last call.
GUEST_FUNCTION(0x1851A0, EntityE14_StartAnimation02) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::EntityE14_AimAtPoint, self, step_scene(self) + SceneObjectApi::kPosition, 0u);
  c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, 0x09000002u);
  stf32(self + EntityE14::kStartValue, 0.0f);
  c.icall_this(site(3), guest_addr::GameObject_SetModelEntryValue, self, self + EntityE14::kStartValue, 0u);
  c.ret(0);
}

// Works in two parts: a yaw turn, made only when the behaviour bit allows it, and an aim at a
// raised copy of the target, made on every call. The argument is the blend factor for the yaw. The
// result is a float on the x87 stack, which the caller has to pop.
GUEST_FUNCTION(0x1851E0, EntityE14_TurnTowardTarget) {
  uint32_t self = c.g_ecx;
  float t = c.arg_f32(0);
  {
    // The enclosing block ends the local's life before c.ret, as EntityE14_Update does with its
    // explicit release calls.
    GuestLocal target(c, Vec4::kSize);
    c.vcall(site(1), self, kStepSlotTarget, target.addr());
    uint32_t scene = step_scene(self);
    if ((ld32(self + EntityE14::kBehaviour) & kStepTurnBit) != 0) {
      uint32_t pos = scene + SceneObjectApi::kPosition;
      // Each intermediate is rounded by fprec to the precision in the control word. Folding these
      // expressions together, or storing the differences as floats, would change the last bits of
      // the heading.
      double dx = c.fprec(static_cast<double>(ldf32(pos + Vec4::kX)) - ldf32(target + Vec4::kX));
      double dz = c.fprec(static_cast<double>(ldf32(pos + Vec4::kZ)) - ldf32(target + Vec4::kZ));
      double s = c.fprec(c.fprec(dz * dz) + c.fprec(dx * dx));
      // This is a squared horizontal distance, so no root is needed. With FloatOne at 1.0,
      // differences of 0.5 and 0.5 give 0.5 and the yaw is left alone; near the target the heading
      // would swing wildly.
      if (s > ldf32(guest_data::FloatOne)) {
        // FPATAN takes the arctangent of st1 over st0, so pushing dx before dz gives atan2(dx,
        // dz), an angle measured from the z axis. Swapping the pushes would measure it from x.
        c.fpush(dx);
        c.fpush(dz);
        x87_op_fpatan(c);
        float y = static_cast<float>(c.fpop());
        float yaw = ldf32(scene + SceneObjectApi::kYaw);
        c.icall_cdecl(site(2), guest_addr::AngleDifference, yaw, y);
        double diff = std::fabs(c.fpop());
        uint32_t bits952 = ld32(self + EntityE14::kBehaviour);
        // Two thresholds stop the object from jittering. With 0.05 and a quarter pi, a difference
        // of 0.5 does not start a turn but does continue one already latched; 1.0 starts one, and
        // 0.04 ends it. The negated test also sends a NaN here, where the yaw stays untouched.
        if (!(diff > ldf32(guest_data::Float_32C324))) {
          st32(self + EntityE14::kBehaviour, bits952 & ~kStepTurning);
        } else if (diff > ldf32(guest_data::FloatQuarterPi) || (bits952 & kStepTurning) != 0) {
          st32(self + EntityE14::kBehaviour, bits952 | kStepTurning);
          c.icall_cdecl(site(3), guest_addr::AngleLerp, yaw, y, t);
          stf32(scene + SceneObjectApi::kYaw, static_cast<float>(c.fpop()));
          // The valid byte is cleared with the yaw write, so that world data worked out from the
          // old yaw is not taken as current.
          st8(scene + SceneObjectApi::kWorldValid, 0);
        }
      }
    }
    // The lift changes the local copy, not the target itself. A height of 1.0 becomes 3.0 when
    // FloatTwo is 2.0.
    stf32(target + Vec4::kY,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(target + Vec4::kY)) + ldf32(guest_data::FloatTwo))));
    c.icall_this(site(4), guest_addr::EntityE14_AimAtPoint, self, target.addr(), 1u);
    c.icall_this(site(5), guest_addr::GameObject_SetControllerValue120, self, 0.15f);
  }
  c.fpush(ldf32(guest_data::FloatZero));
  c.ret(4);
}

// Sorts a contact by the big-contact bit and then by whether the held hook bit is set. The result
// is 2 only for an ordinary contact while not held, and 0 on the other paths, including a big
// contact that does react.
GUEST_FUNCTION(0x1853A0, EntityE14_HandleContact) {
  uint32_t self = c.g_ecx;
  uint32_t f = ld32(c.arg(0) + StepContact::kFlags);
  uint8_t b = ld8(self + EntityFamilyE::kHookFlags);
  uint32_t result = 0;
  if ((f & kStepContactBig) != 0) {
    if ((b & kStepHeld) != 0) {
      if ((f & 0x11) != 0) {
        c.vcall(site(1), self, kStepSlot53);
        // Restarts the countdown at 1.0 from the current game clock. The branch for big contacts
        // while not held consults this same timer, so a recent held contact can delay the next
        // reaction.
        stf32(self + ThrowerModel::kContactTimer + CountdownTimer::kRemaining, 1.0f);
        st32(self + ThrowerModel::kContactTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      }
    } else {
      uint32_t m = ld32(self + EntityE14::kContactMask) & f;
      // With a mask of 0x1001, flags 0x81001 leave 0x1001 and pass. Flags 0x81000 leave 0x1000,
      // which has nothing outside the high kinds, so the contact is ignored and the timer is not
      // updated.
      if ((m & kStepHighKinds) != 0 && (m & ~kStepHighKinds) != 0) {
        c.icall_this(site(2), guest_addr::CountdownTimer_Update, self + ThrowerModel::kContactTimer);
        if (c.al() != 0) c.icall_this(site(3), guest_addr::EntityE14_ReactToContact, self, 1.0f, f);
      }
    }
  } else if ((b & kStepHeld) != 0) {
    if ((f & 0x700) != 0) c.vcall(site(4), self, kStepSlot54);
  } else {
    // An ordinary contact skips both the mask and the timer and reacts with 0.5 in place of 1.0.
    c.icall_this(site(3), guest_addr::EntityE14_ReactToContact, self, 0.5f, f);
    result = 2;
  }
  c.g_eax = result;
  c.ret(4);
}

// Creates the projectile at the thrower's own scene position and hands it the thrower and the
// target pointer. Returns the new object, or 0 if the factory made none, in which case set-up is
// skipped.
GUEST_FUNCTION(0x185BC0, EntityE14_LaunchProjectile) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  uint32_t obj;
  {
    GuestLocal p(c, Vec4::kSize);
    guest_copy(p.addr(), step_scene(self) + SceneObjectApi::kPosition, Vec4::kSize);
    c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kStepProjectileKey, kStepAnyKey,
                 p.addr(), 0.0f, 0.0f);
    obj = c.g_eax;
    if (obj != 0) c.icall_this(site(2), guest_addr::EntityE13_SetUp, obj, self, target);
  }
  c.g_eax = obj;
  c.ret(4);
}

// Without an active character's scene object there is no one to throw at: the release event
// launches nothing (the title would copy a position from the bottom of memory).
GUEST_FUNCTION(0x185DB0, EntityE14_ThrowStep) {
  // Runs the touch attack first, then acts on the pending event: one event moves on to animation
  // 0x0900002A, another launches the projectile. EntityE14_Update clears the event after this
  // returns.
  uint32_t self = c.g_ecx;
  {
    GuestLocal hit(c, StepHit::kSize);
    c.vcall(site(1), self, kStepSlotPeekB);
    // Slot 35 leaves a float on the x87 stack; it is not needed here, but it must be popped to
    // keep the stack balanced.
    c.fpop();
    step_touch_attack(c, site(2), self, hit.addr());  // sites 2 .. 4
  }
  uint32_t e = ld32(self + EntityE14::kEventId);
  if (e == 0x16000017) {
    c.icall_this(site(5), guest_addr::GameObject_RequestAnimation, self, 0x0900002Au);
    stf32(self + EntityE14::kStartValue, 0.0f);
    c.icall_this(site(6), guest_addr::GameObject_SetModelEntryValue, self, self + EntityE14::kStartValue, 0u);
  }
  uint32_t character_scene = ld32(guest_data::ActiveCharacterSceneObject);
  // The event is read from the object again, so a change made by the calls above is seen here.
  if (ld32(self + EntityE14::kEventId) == 0x16000023 && character_scene != 0) {
    GuestLocal p(c, Vec4::kSize);
    GuestLocal q(c, AttachmentPointRecord::kSize);
    // The launch receives this copy of the character's position, not a pointer into its scene
    // object.
    guest_copy(p.addr(), character_scene + SceneObjectApi::kPosition, Vec4::kSize);
    if (we5_query_point(c, site(7), step_scene(self), kStepReleasePoint, q.addr(), AttachmentQuery::kFlagsPlain))
      c.call_this(site(8), EntityE14_LaunchProjectile, self, p.addr());
  }
  c.set_al(0);
  c.ret(0);
}

// Runs the hooks first, then one state chosen by the current animation: a few values are compared
// directly and the range from 0x09000002 goes through the guest's case table. Slot 33 fills the
// target point that the range queries share. Apart from the jump in the default case, every path
// clears the event and returns 2.
GUEST_FUNCTION(0x185F20, EntityE14_Update) {
  uint32_t self = c.g_ecx;
  GuestLocal t(c, Vec4::kSize);
  GuestLocal hit(c, StepHit::kSize);
  uint32_t T = t.addr();
  st32(self + EntityE14::kResult, 2);
  c.vcall(site(1), self, kStepSlotTarget, T);
  c.vcall(site(2), self, kStepSlot43);
  uint8_t hooks = ld8(self + EntityFamilyE::kHookFlags);
  if ((hooks & 0x08) != 0) c.vcall(site(3), self, kStepSlot71);
  bool ended = false;
  // Tried in this order, and the first slot to return non-zero ends the state work. The flags are
  // read again for each entry, since an earlier slot may change them. Slot 71 above cannot end the
  // step.
  const struct {
    uint8_t bit;
    uint32_t slot;
  } early[3] = {{0x01, 58}, {0x10, 60}, {0x04, 61}};
  for (uint32_t h = 0; h < 3 && !ended; ++h) {
    if ((ld8(self + EntityFamilyE::kHookFlags) & early[h].bit) == 0) continue;
    c.vcall(site(4 + h), self, early[h].slot);
    ended = c.al() != 0;
  }
  // Reads the field on each use, because a call made earlier in the same state may have replaced
  // the event.
  auto e = [&] { return ld32(self + EntityE14::kEventId); };
  auto q = [&](uint32_t at, uint32_t fn) { return step_query(c, site(at), fn, self, T); };
  auto call = [&](uint32_t at, uint32_t fn) { c.icall_this(site(at), fn, self); };
  if (!ended) {
    uint32_t a = ld32(self + EntityE14::kCurrentAnimation);
    if (a == 0x09000096u) {
      call(7, guest_addr::EntityE14_AcquireTarget);
      call(8, guest_addr::GameObject_FaceTarget);
      c.fpop();
      if (e() == 0x1600001A) call(9, guest_addr::EntityE14_TriggerTouchingObjects);
      if (e() == 0x16000017) call(10, guest_addr::EntityE14_StartAnimation9D);
    } else if (a - kStepTableFirst <= kStepTableSpan) {
      // A value below the first animation wraps to a huge unsigned number and fails the range test
      // above. Here the byte table turns the animation into a case number, which picks a 4-byte
      // guest address.
      uint32_t pick = ld8(guest_data::EntityE14_Update_CaseIndex + (a - kStepTableFirst));
      uint32_t target = ld32(guest_data::EntityE14_Update_JumpTable + 4 * pick);
      switch (target - guest_addr::EntityE14_Update) {
        case kStepBlockIdle:
          call(11, guest_addr::GameObject_TurnYawTowards692);
          c.fpop();
          c.call_this(site(12), EntityE14_StartAnimation02, self);
          break;
        case kStepBlockWatch:
          // Near starts animation 29. Far but not near does nothing and skips the target search.
          // Outside both, a target that can be acquired starts animation 96.
          if (q(13, guest_addr::EntityE14_IsPointInNearRange)) {
            call(14, guest_addr::EntityE14_StartAnimation29);
          } else if (q(15, guest_addr::EntityE14_IsPointInFarRange)) {
          } else if (call(16, guest_addr::EntityE14_AcquireTarget), c.al() != 0) {
            call(17, guest_addr::EntityE14_StartAnimation96);
          }
          break;
        case kStepBlockRise:
          c.vcall(site(18), self, kStepSlotPeek, 0.1f);
          c.fpop();
          if (e() == 0x16000026) {
            // The answer is not used: animation 2A starts either way.
            q(19, guest_addr::EntityE14_IsPointInFrontRange);
            call(20, guest_addr::EntityE14_StartAnimation2A);
          }
          break;
        case kStepBlockAttack:
          c.vcall(site(18), self, kStepSlotPeek, 0.1f);
          c.fpop();
          step_touch_attack(c, site(21), self, hit.addr());  // sites 21 .. 23
          // The order sets the priority: front range wins over acquiring a target, and both win
          // over the choices tied to event 0x16000001.
          if (q(19, guest_addr::EntityE14_IsPointInFrontRange)) {
            call(24, guest_addr::EntityE14_StartAnimation27);
          } else if (call(16, guest_addr::EntityE14_AcquireTarget), c.al() != 0) {
            call(17, guest_addr::EntityE14_StartAnimation96);
          } else if (e() == 0x16000001) {
            bool close = q(25, guest_addr::EntityE14_IsPointInCloseFrontRange);
            bool run_out = false;
            if (close) {
              // The hold timer is updated only when the point is in close front range at this
              // event. When it runs out, animation D6 starts, the state in which
              // EntityE14_ThrowStep runs.
              c.icall_this(site(26), guest_addr::CountdownTimer_Update, self + EntityE14::kHoldTimer);
              run_out = c.al() != 0;
            }
            if (close && run_out) {
              call(27, guest_addr::EntityE14_StartAnimationD6);
            } else if (!q(13, guest_addr::EntityE14_IsPointInNearRange)) {
              call(28, guest_addr::EntityE14_StartAnimation97);
            }
          }
          break;
        case kStepBlockTouch:
          c.vcall(site(29), self, kStepSlotPeekB);
          c.fpop();
          st32(hit + StepHit::kMask, 0xFFFFFFFFu);
          st32(hit + StepHit::kFlags, 0);
          c.icall_cdecl(site(30), guest_addr::Object_TouchesActiveCharacter, step_scene(self), hit.addr());
          if (c.al() != 0) {
            // Behaviour bit 0 decides how a touch is delivered: slot 32's value goes straight to
            // the active character, or the usual hit report is made. That choice is why
            // step_touch_attack is not used here.
            if ((ld32(self + EntityE14::kBehaviour) & 1) != 0) {
              c.vcall(site(31), self, kStepSlotValue);
              c.icall_this(site(32), guest_addr::Character_InvokeSlot124, ld32(guest_data::ActiveCharacter), c.g_eax);
            } else {
              we5_report_hit(c, site(22), self, hit.addr(), 0u);
            }
          }
          if (e() == 0x16000017) call(20, guest_addr::EntityE14_StartAnimation2A);
          break;
        case kStepBlockBurst: call(33, guest_addr::EntityE14_HandleBurstEvents); break;
        case kStepBlockNone: break;
        default:
          // An address outside the known blocks is continued in the guest. Both locals are
          // released first, in reverse order of creation, so the jump starts from the stack this
          // routine was entered with; the event reset below does not run on this path.
          hit.release();
          t.release();
          c.ijump(target);
          return;
      }
    } else if (a == 0x09000097u) {
      if (e() == 0x16000026) c.call_this(site(12), EntityE14_StartAnimation02, self);
    } else if (a == 0x0900009Du) {
      if (e() == 0x1600001B) call(34, guest_addr::EntityE14_EmitContactEffect);
      if (e() == 0x16000001) call(20, guest_addr::EntityE14_StartAnimation2A);
    } else if (a == 0x090000D6u) {
      c.call_this(site(35), EntityE14_ThrowStep, self);
    } else if (a == 0x09000129u || a == 0x090001C6u) {
      if (e() == 0x16000001) {
        c.icall_this(site(36), guest_addr::GameObject_RestartAnimation, self, 0x0900002Au);
        stf32(self + EntityE14::kStartValue, 0.0f);
        c.icall_this(site(37), guest_addr::GameObject_SetModelEntryValue, self, self + EntityE14::kStartValue, 0u);
      }
    } else if (a == 0x09000186u) {
      c.vcall(site(38), self, kStepSlot59);
    }
  }
  // An event lasts for one step. It is dropped even when a hook ended the step early or the state
  // ignored it.
  st32(self + EntityE14::kEventId, 0);
  hit.release();
  t.release();
  c.g_eax = 2;
  c.ret(0);
}
