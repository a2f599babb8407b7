// WorldEntity331A38_Update: the per-frame step of the aiming creature. After the guard hooks it
// reacts to the animation playing (through the title's two dispatch tables), then turns its yaw
// offset by the turn speed, eases its height offset and pitch and writes them to the scene.
#include "runtime/core/guest.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

namespace A38 = WorldEntity331A38Obj;

// The case bodies of the update, as offsets into it.
constexpr uint32_t kUA38Slot126 = 0xCD;
constexpr uint32_t kUA38Aim = 0xDC;
constexpr uint32_t kUA38Slot161 = 0x11A;
constexpr uint32_t kUA38Slot155 = 0x12A;
constexpr uint32_t kUA38Watch = 0x163;
constexpr uint32_t kUA38Engage = 0x1C9;
constexpr uint32_t kUA38Slot59 = 0x245;
constexpr uint32_t kUA38Event = 0x25D;
constexpr uint32_t kUA38Default = 0x277;
constexpr uint32_t kUA38Motion = 0x290;

// This id lies in the gap between the two table ranges, 0x09000002 to 0x09000073 and 0x09000129 to
// 0x0900020B. Neither table covers it, so the update compares for it directly, and it doubles as
// the divider that picks the table.
constexpr uint32_t kUA38Direct = 0x090000E4u;
constexpr uint32_t kUA38LowBase = 0x09000002u;
constexpr uint32_t kUA38LowLast = 0x71;
constexpr uint32_t kUA38HighBase = 0x09000129u;
constexpr uint32_t kUA38HighLast = 0xE2;

constexpr uint32_t kUA38CharacterMask = 0x203;
constexpr uint8_t kUA38NoGuards = 0x08;  // bit 3 of +956
constexpr uint32_t kUA38SlotHook58 = 58, kUA38SlotHook59 = 59, kUA38SlotHook60 = 60,
                   kUA38SlotHook61 = 61;
constexpr uint32_t kUA38SlotValue = 32, kUA38SlotIdle = 126, kUA38SlotReact = 131,
                   kUA38SlotEnd = 155;
constexpr uint32_t kUA38SlotLook = 161, kUA38SlotEngage = 179, kUA38SlotTest = 184;
constexpr uint32_t kUA38TurnSpeed = 1548;   // f32
constexpr uint32_t kUA38HeightNow = 1516;   // f32
constexpr uint32_t kUA38SavedHeight = 676;  // f32
constexpr float kUA38AimArg = 0.1f;

// Returns the guest address of the case for animation `a`, or 0 when no table covers it. The
// subtraction is unsigned, so an id below the base wraps to a huge index and the single upper
// check rejects both sides: 0x09000001 gives 0xFFFFFFFF, which is above 0x71.
uint32_t ua38_case_address(uint32_t a) {
  if (a > kUA38Direct) {
    uint32_t i = a - kUA38HighBase;
    if (i > kUA38HighLast) return 0;
    return ld32(guest_data::WorldEntity331A38_Update_JumpTableB +
                4 * ld8(guest_data::WorldEntity331A38_Update_CaseIndexB + i));
  }
  uint32_t i = a - kUA38LowBase;
  if (i > kUA38LowLast) return 0;
  // The byte table maps many ids onto a few cases, and its entry picks a 4-byte word that is an
  // absolute address, not an offset.
  return ld32(guest_data::WorldEntity331A38_Update_JumpTable +
              4 * ld8(guest_data::WorldEntity331A38_Update_CaseIndex + i));
}

// Moves the float at `value` one step towards the float at `target` without passing it.
void ua38_ramp(GuestContext& c, uint32_t value, uint32_t target, double step) {
  double v = ldf32(value);
  double t = ldf32(target);
  // With a NaN on either side every comparison here is false, so the value stays as it is.
  if (v == t) return;
  if (v < t) {
    stf32(value, static_cast<float>(c.fprec(v + step)));
    // The clamp copies the target's bits, so later equality tests hold exactly: 0.15 with a step
    // of 0.05 towards 0.17 passes it and becomes 0.17. It also keeps the falling branch below from
    // undoing a rise.
    if (ldf32(value) > ldf32(target)) st32(value, ld32(target));
  }
  if (ldf32(value) > ldf32(target)) {
    stf32(value, static_cast<float>(c.fprec(static_cast<double>(ldf32(value)) - step)));
    if (ldf32(value) < ldf32(target)) st32(value, ld32(target));
  }
}

// +1552 and +1512 cleared: the turn speed target and the height target go back to rest.
void ua38_rest(uint32_t self) {
  st32(self + A38::kTurnRate, 0u);
  st32(self + A38::kHeight, 0u);
}

// WorldEntity331A38_StepAngle(current, target, step) into `field`.
void ua38_step_angle(GuestContext& c, uint32_t ret, uint32_t self, uint32_t field, uint32_t target,
                     uint32_t step) {
  // The callee leaves its float on the x87 stack, and the pop that follows both fetches it and
  // keeps that stack balanced.
  c.icall_this(ret, guest_addr::WorldEntity331A38_StepAngle, self, ldf32(self + field),
               ldf32(self + target), ldf32(self + step));
  stf32(self + field, static_cast<float>(c.fpop()));
}

}  // namespace

GUEST_FUNCTION(0x192D30, WorldEntity331A38_Update) {
  uint32_t self = c.g_ecx;
  // The state is set before any hook runs, and `leave` reads it back at the end, so a value
  // written by a hook or slot during the update is the one returned.
  st32(self + CreatureObj::kState, 2u);
  c.vcall(site(1), self, CreatureObj::kSlotPoint, self + CreatureObj::kTargetPoint);
  uint32_t scene = ld32(self + CreatureObj::kSceneObject);
  // The early exits through here skip the clearing of the event at the bottom, so a blocked frame
  // leaves the event for the next update.
  auto leave = [&]() {
    c.g_eax = ld32(self + CreatureObj::kState);
    c.ret(0);
  };
  if (scene == 0) return leave();
  if ((ld8(self + CreatureObj::kModeBits) & kUA38NoGuards) == 0) {
    c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceData, self, 0u, 0u);
    // The flags are read once, so a hook that changes them does not affect which later hooks run.
    // The order is 58, 60, 61, and the first nonzero low byte ends the update.
    uint8_t hooks = ld8(self + CreatureObj::kBusyFlags);
    if ((hooks & 0x01) != 0) {
      c.vcall(site(3), self, kUA38SlotHook58);
      if ((c.g_eax & 0xFF) != 0) return leave();
    }
    if ((hooks & 0x10) != 0) {
      c.vcall(site(4), self, kUA38SlotHook60);
      if ((c.g_eax & 0xFF) != 0) return leave();
    }
    if ((hooks & 0x04) != 0) {
      c.vcall(site(5), self, kUA38SlotHook61);
      if ((c.g_eax & 0xFF) != 0) return leave();
    }
  }

  uint32_t a = ld32(self + CreatureObj::kCurrentAnimation);
  uint32_t base = guest_addr::WorldEntity331A38_Update;
  uint32_t target = a == kUA38Direct ? base + kUA38Watch : ua38_case_address(a);
  if (target == 0) target = base + kUA38Default;
  auto aim = [&](uint32_t n) {
    c.icall_this(site(n), guest_addr::WorldEntity331A38_AimAtTarget, self, kUA38AimArg);
    c.fpop();
  };
  // Taken before the case bodies make their calls. The engage case reads the field again instead,
  // after its own calls.
  uint32_t event = ld32(self + CreatureObj::kEvent);
  // Table words are absolute, so taking off the update's own address gives the offsets named
  // above.
  switch (target - base) {
    case kUA38Slot126:
      c.vcall(site(6), self, kUA38SlotIdle);
      break;
    case kUA38Aim:
      ua38_rest(self);
      aim(7);
      if (event == CreatureEvent::kAlert) c.vcall(site(8), self, CreatureObj::kSlotAct, 10.0f);
      break;
    case kUA38Slot161:
      c.vcall(site(9), self, kUA38SlotLook, self + CreatureObj::kTargetPoint);
      break;
    case kUA38Slot155:
      ua38_rest(self);
      c.vcall(site(10), self, kUA38SlotEnd);
      break;
    case kUA38Watch: {
      ua38_rest(self);
      aim(11);
      // Written after the aim call so that these targets are the ones the easing below works
      // towards in this frame.
      st32(self + A38::kYaw, 0u);
      stf32(self + A38::kPitch, 0.1f);
      uint32_t p = self + CreatureObj::kTargetPoint;
      // The point goes by value as four raw words, unlike the slots that take its address.
      c.vcall(site(12), self, kUA38SlotTest, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
              ld32(p + Vec4::kZ), ld32(p + Vec4::kW));
      if (c.g_eax != 0) c.vcall(site(13), self, kUA38SlotReact);
      break;
    }
    case kUA38Engage: {
      ua38_rest(self);
      aim(14);
      bool engaged = false;
      // Engaging needs an unflagged character and an animation rate above the threshold. If either
      // fails, or the slot answers 0, the case falls through to the event check.
      if (!creature_character_flagged(c, site(15), kUA38CharacterMask) &&
          ldf32(self + CreatureObj::kAnimRate) > ldf32(guest_data::Float_30039C)) {
        c.vcall(site(16), self, kUA38SlotEngage, self + CreatureObj::kTargetPoint, 1.0f);
        uint32_t mode = c.g_eax;
        if (mode != 0) {
          c.icall_this(site(17), guest_addr::WorldEntity331A38_Activate, self, mode);
          engaged = true;
        }
      }
      // Reached only without an activation. An action event then leads to the act slot only if the
      // target is out of range.
      if (!engaged && ld32(self + CreatureObj::kEvent) == CreatureEvent::kAction) {
        c.icall_this(site(18), guest_addr::WorldEntity331A38_TargetInRange, self);
        if ((c.g_eax & 0xFF) == 0) c.vcall(site(19), self, CreatureObj::kSlotAct, 10.0f);
      }
      break;
    }
    case kUA38Slot59:
      ua38_rest(self);
      c.vcall(site(20), self, kUA38SlotHook59);
      break;
    case kUA38Event:
      ua38_rest(self);
      if (event == CreatureEvent::kAction) c.vcall(site(21), self, CreatureObj::kSlotAct, 10.0f);
      break;
    case kUA38Default:
      c.vcall(site(22), self, kUA38SlotValue);
      c.vcall(site(23), self, CreatureObj::kSlotAct, 10.0f);
      break;
    // Nothing to do for these animations except the shared motion below.
    case kUA38Motion:
      break;
    default:
      // A table word that names none of the cases: the generic indirect jump.
      c.g_ecx = self;
      // The target takes over with `self` in ecx and supplies the return value. The motion code
      // and the event clear below do not run.
      c.ijump(target);
      return;
  }

  // Yaw offset: eased towards its target at rest, else turned by the turn speed and wrapped.
  double zero = ldf32(guest_data::FloatZero);
  // One step size serves both the turn speed and the height.
  double step = ldf32(guest_data::Float_2F0AA4);
  double period = ldf32(guest_data::FloatTwoPi);
  // Both the wanted and the present speed must be zero. After a rest the speed first ramps down to
  // 0, still turning the creature, and only then does the easing take over.
  if (ldf32(self + A38::kTurnRate) == zero && ldf32(self + kUA38TurnSpeed) == zero) {
    ua38_step_angle(c, site(24), self, A38::kYawOffset, A38::kYaw, CreatureObj2::kYawStep);
  } else {
    ua38_ramp(c, self + kUA38TurnSpeed, self + A38::kTurnRate, step);
    double v =
        c.fprec(static_cast<double>(ldf32(self + kUA38TurnSpeed)) + ldf32(self + A38::kYawOffset));
    stf32(self + A38::kYawOffset, static_cast<float>(v));
    // The comparison and the subtraction use the unrounded sum, not the float just stored, and
    // using the stored one would change the low bits. For example 6.2 + 0.17 = 6.37 wraps to about
    // 0.087.
    if (v > period) stf32(self + A38::kYawOffset, static_cast<float>(c.fprec(v - period)));
    // The lower bound is tested on the stored float, and one period is added at most, so a single
    // frame's turn has to stay below a full period.
    if (ldf32(self + A38::kYawOffset) < ldf32(guest_data::Float_3026CC))
      stf32(
          self + A38::kYawOffset,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(self + A38::kYawOffset)) + period)));
  }
  ua38_ramp(c, self + kUA38HeightNow, self + A38::kHeight, step);
  ua38_step_angle(c, site(25), self, A38::kItemPitch, A38::kPitch, CreatureObj2::kPitchStep);

  // The valid byte is cleared with each of the two writes, so a transform computed from the old
  // yaw or height is not taken as current.
  st8(scene + CreatureScene::kTransformValid, 0);
  stf32(scene + CreatureScene::kYaw,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(self + A38::kSavedYaw)) +
                                   ldf32(self + A38::kYawOffset))));
  st8(scene + CreatureScene::kTransformValid, 0);
  stf32(scene + CreatureScene::kPosition + Vec4::kY,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(self + kUA38SavedHeight)) +
                                   ldf32(self + kUA38HeightNow))));

  // The pitch belongs to the third item in the scene's list, and a shorter list skips the write.
  uint32_t first = creature_first_item(ld32(self + CreatureObj::kSceneObject));
  uint32_t second = first != 0 ? creature_next_item(first) : 0;
  uint32_t third = second != 0 ? creature_next_item(second) : 0;
  if (third != 0) {
    GuestLocal v(c, Vec4::kSize, 4);
    // Only x is replaced. The other three components are copied from the item as raw words, so the
    // vector call leaves them unchanged.
    st32(v + Vec4::kX, ld32(self + A38::kItemPitch));
    st32(v + Vec4::kY, ld32(third + CreatureScene::kYaw));
    st32(v + Vec4::kZ, ld32(third + CreatureScene::kRotation + Vec4::kZ));
    st32(v + Vec4::kW, ld32(third + CreatureScene::kRotation + Vec4::kW));
    c.icall_this(site(26), guest_addr::SceneObject_SetVector216, third, v.addr());
  }
  c.icall_this(site(27), guest_addr::WorldEntity331A38_UpdatePointObject, self);
  // The event is used up only by a completed update, after the cases have had their chance to read
  // it.
  st32(self + CreatureObj::kEvent, 0u);
  leave();
}
