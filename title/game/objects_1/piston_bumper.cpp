// The piston bumper: set-up from the placement, the travel between bottom and top with waits,
// the base model item held in place, the travel sounds, and the push of character D on contact.
#include <utility>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_base/character_object.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/engine_core.h"

namespace {

// Widening a float to double is exact, so comparisons made through this helper see the stored
// value unchanged.
double bumper_f(uint32_t at) { return static_cast<double>(ldf32(at)); }
double bumper_zero() { return bumper_f(guest_data::FloatZero); }

// The squared ground distance from the active character to the scene position (x87 result).
double bumper_distance_sq(GuestContext& c, uint32_t ret, uint32_t scene) {
  // The callee leaves its result on the x87 stack. It must be popped exactly once, or later
  // floating-point results would sit at the wrong depth.
  c.icall_cdecl(ret, guest_addr::GroundDistanceSqFromActiveCharacter, scene + SceneNode::kPosition);
  return c.fpop();
}

// The sound of the area the character is in: `area_sound` in the special area, else `other`.
uint32_t bumper_area_sound(uint32_t area, uint32_t area_sound, uint32_t other) {
  return ld32(area + SmallObject::kPackageKey) == PistonBumper::kSoundAreaKey ? area_sound : other;
}

}  // namespace

// Sets defaults, overlays the non-zero placement values, then picks the first state. The state may
// be written up to three times and the last write wins: rising, then a bottom hold, then waiting
// for the character. g_eax is 2 on return.
GUEST_FUNCTION(0x3ADC0, PistonBumper_Setup) {
  uint32_t self = c.g_ecx;
  // These must be cleared before the placement is read, because a zero parameter is skipped below
  // and the field keeps whatever is already there.
  for (uint32_t f : {PistonBumper::kStart, PistonBumper::kBottom, PistonBumper::kBottomWait,
                     PistonBumper::kTopWait, PistonBumper::kRiseSpeed, PistonBumper::kFallSpeed,
                     PistonBumper::kRadius, PistonBumper::kOptions, PistonBumper::kBaseItem,
                     PistonBumper::kPoint, PistonBumper::kPointY, PistonBumper::kPointZ,
                     PistonBumper::kWord1232}) {
    st32(self + f, 0);
  }
  // The top is the one travel value with a non-zero default, so a placement that gives 0 for it
  // gets kDefaultTop and not a top of 0.
  stf32(self + PistonBumper::kTop, PistonBumper::kDefaultTop);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0) {
    st32(self + PistonBumper::kState, PistonBumper::kRising);
    if (rec != 0) {
      c.icall_this(site(1), guest_addr::CreateModelForObject, scene, rec);
      st32(self + PistonBumper::kPoint, ld32(rec + PistonBumper::kRecordPointX));
      st32(self + PistonBumper::kPointZ, ld32(rec + PistonBumper::kRecordPointZ));
      st32(self + PistonBumper::kWord1232, 0);
      st32(self + PistonBumper::kPointY, ld32(rec + PistonBumper::kRecordPointY));
    }
    c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 OwnedTimerObject::kGroupMask);
    if (rec != 0) {
      double zero = bumper_zero();
      // A NaN counts as a value given.
      auto given = [&](uint32_t off) { return !(bumper_f(rec + off) == zero); };
      // The words are copied as raw bits, so no rounding takes place. Zero, including -0.0, means
      // not given, while negative values are taken as they are.
      const std::pair<uint32_t, uint32_t> plain[] = {
          {LevelPlacement::kParam52, PistonBumper::kStart},
          {LevelPlacement::kParam56, PistonBumper::kBottom},
          {LevelPlacement::kParam60, PistonBumper::kTop},
          {LevelPlacement::kParam64, PistonBumper::kRiseSpeed},
          {LevelPlacement::kParam68, PistonBumper::kFallSpeed}};
      for (const auto& [from, to] : plain) {
        if (given(from)) st32(self + to, ld32(rec + from));
      }
      // Waits are scaled by FrameRateF when stored; a record value of 2 with a rate of 30 becomes
      // 60. FrameUpdate later takes BaseOverFrameRate off per call, so the stored number is not in
      // the record's unit.
      const std::pair<uint32_t, uint32_t> waits[] = {
          {LevelPlacement::kParam72, PistonBumper::kBottomWait},
          {LevelPlacement::kParam76, PistonBumper::kTopWait}};
      for (const auto& [from, to] : waits) {
        if (given(from)) {
          stf32(self + to, static_cast<float>(c.fprec(bumper_f(rec + from) *
                                                      bumper_f(guest_data::FrameRateF))));
        }
      }
      if (given(LevelPlacement::kParam80)) {
        st32(self + PistonBumper::kRadius, ld32(rec + LevelPlacement::kParam80));
      }
      // Unlike the values above, the options are copied even when they are zero.
      st32(self + PistonBumper::kOptions, ld32(rec + LevelPlacement::kFlags));
    }
  }
  st32(self + PistonBumper::kOffset, ld32(self + PistonBumper::kStart));
  double zero = bumper_zero();
  // The start is compared with zero and not with kBottom, so a bumper that starts at a non-zero
  // bottom still begins by rising.
  if (bumper_f(self + PistonBumper::kStart) == zero &&
      bumper_f(self + PistonBumper::kBottomWait) > zero) {
    st32(self + PistonBumper::kState, PistonBumper::kBottomHold);
    st32(self + PistonBumper::kWait, ld32(self + PistonBumper::kBottomWait));
  }
  double d2 = bumper_distance_sq(c, site(3), scene);
  double radius = bumper_f(self + PistonBumper::kRadius);
  // A radius of 5 waits only while the squared distance is above 25. FrameUpdate releases at 25 or
  // less, so the two tests meet without a gap. A radius of zero or below turns the waiting off.
  if (d2 > c.fprec(radius * radius) && radius > zero) {
    st32(self + PistonBumper::kState, PistonBumper::kAwaitCharacter);
  }
  if ((ld8(self + PistonBumper::kOptions) & PistonBumper::kOptionBaseItem) != 0) {
    c.icall_cdecl(site(4), guest_addr::CreateModelItem);
    uint32_t item = c.g_eax;
    // Stored even when creation returned null; FrameUpdate tests this field before it moves the
    // item.
    st32(self + PistonBumper::kBaseItem, item);
    if (item != 0) {
      c.icall_this(site(5), guest_addr::ResourceNode_FindTypeRecord, rec);
      // g_eax is still the type record returned by the call just above, so no other guest call may
      // be put between the two.
      c.vcall(site(6), item, PistonBumper::kSlotItemSetup, c.g_eax, PistonBumper::kBaseItemType);
      c.icall_this(site(7), guest_addr::SceneObject_Attach, scene, item);
      // OR keeps the item's other transform flags. The local transform is what lets FrameUpdate
      // place the item relative to the scene it is attached to.
      st8(item + SceneNode::kTransformFlags,
          ld8(item + SceneNode::kTransformFlags) | PistonBumper::kItemLocalTransform);
    }
  }
  c.vcall(site(8), self, LevelObjectSlots::kSlot37, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// Advances one step of the travel, then lets the motion calls move the object and its riders,
// corrects the base item and plays a sound if the state changed. The motion calls run even when
// there is no scene or the state is out of range.
GUEST_FUNCTION(0x3B530, PistonBumper_FrameUpdate) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(3), guest_addr::Object_ClearModelSlotB, self);
  // Kept until the end, where a difference from the new state triggers the travel sound.
  uint32_t old = ld32(self + PistonBumper::kState);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The state is unsigned, so this one comparison rejects values past kAwaitCharacter, which then
  // leave the offset and state as they are.
  if (scene != 0 && old <= PistonBumper::kAwaitCharacter) {
    double dt = bumper_f(guest_data::BaseOverFrameRate);
    double zero = bumper_zero();
    uint32_t y_at = self + PistonBumper::kOffset;
    uint32_t t_at = self + PistonBumper::kWait;
    switch (old) {
      case PistonBumper::kRising: {
        // The product is rounded at the current precision before the sum is, and the float store
        // rounds again. Merging the steps could change the last bit of the offset.
        stf32(y_at, static_cast<float>(c.fprec(bumper_f(y_at) +
                                               c.fprec(bumper_f(self + PistonBumper::kRiseSpeed) * dt))));
        // Written as not-below, so a NaN offset also ends up at the top. With offset 1.5, speed
        // 0.5, dt 2 and top 2, the sum 2.5 is cut back to 2.
        if (!(bumper_f(y_at) < bumper_f(self + PistonBumper::kTop))) {
          // Copying the top's own bits makes the offset exactly equal to it, which the equality
          // test in the waiting state depends on.
          st32(y_at, ld32(self + PistonBumper::kTop));
          if (bumper_f(self + PistonBumper::kTopWait) > zero) {
            st32(t_at, ld32(self + PistonBumper::kTopWait));
            st32(self + PistonBumper::kState, PistonBumper::kTopHold);
          } else {
            st32(self + PistonBumper::kState, PistonBumper::kFalling);
          }
        }
        break;
      }
      case PistonBumper::kFalling: {
        stf32(y_at, static_cast<float>(c.fprec(bumper_f(y_at) -
                                               c.fprec(bumper_f(self + PistonBumper::kFallSpeed) * dt))));
        // The mirror of the rise, except that a NaN offset fails this test and goes on falling.
        if (bumper_f(y_at) <= bumper_f(self + PistonBumper::kBottom)) {
          st32(y_at, ld32(self + PistonBumper::kBottom));
          if (bumper_f(self + PistonBumper::kBottomWait) > zero) {
            st32(t_at, ld32(self + PistonBumper::kBottomWait));
            st32(self + PistonBumper::kState, PistonBumper::kBottomHold);
          } else {
            st32(self + PistonBumper::kState, PistonBumper::kRising);
          }
        }
        break;
      }
      case PistonBumper::kBottomHold:
      case PistonBumper::kTopHold: {
        // The offset does not change during a hold. A wait of 3 with dt 2 goes to 1 and then -1,
        // which ends the hold; the overshoot is not carried into the travel.
        stf32(t_at, static_cast<float>(c.fprec(bumper_f(t_at) - dt)));
        if (bumper_f(t_at) <= zero) {
          st32(self + PistonBumper::kState, old == PistonBumper::kBottomHold ? PistonBumper::kRising
                                                                         : PistonBumper::kFalling);
        }
        break;
      }
      default: {
        double d2 = bumper_distance_sq(c, site(4), scene);
        double radius = bumper_f(self + PistonBumper::kRadius);
        // Inclusive, so a character standing exactly on the radius releases the bumper.
        if (c.fprec(radius * radius) >= d2) {
          c.icall_this(site(5), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry,
                       self, PistonBumper::kNearMessage, 0u);
          // A bumper already at its top can only go down first; from anywhere else it starts by
          // rising.
          bool at_top = bumper_f(y_at) == bumper_f(self + PistonBumper::kTop);
          st32(self + PistonBumper::kState, at_top ? PistonBumper::kFalling : PistonBumper::kRising);
        }
        break;
      }
    }
  }
  c.icall_this(site(6), guest_addr::Object_UpdateMotionRecordLoad, self);
  c.icall_this(site(7), guest_addr::TimedObject_MoveAndCarry, self);
  uint32_t item = ld32(self + PistonBumper::kBaseItem);
  if (item != 0) {
    // The item is attached to the moving scene, so giving it the negated offset cancels the travel
    // and keeps it in place: an offset of 3 in y becomes -3. This comes after the motion calls so
    // that it uses the vector as they leave it.
    for (uint32_t part : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
      stf32(item + SceneNode::kPosition + part, -ldf32(self + PistonBumper::kOffsetVector + part));
    }
    // The position was written directly, so the cached world transform has to be marked stale or
    // the item would go on using the old one.
    st8(item + SceneNode::kWorldValid, 0);
  }
  uint32_t state = ld32(self + PistonBumper::kState);
  // Sounds belong to state changes, not to states, so a long rise starts its sound once. Entering
  // a hold is silent, because neither branch below matches it.
  if (state != old) {
    c.icall_cdecl(site(8), guest_addr::FindSmallObjectAtCharacter, 1u);
    uint32_t area = c.g_eax;
    if ((ld8(self + PistonBumper::kOptions) & PistonBumper::kOptionBaseItem) != 0) {
      double zero = bumper_zero();
      // Zero stands for no sound. It stays zero when the speed for the new direction is not above
      // zero or when no area was found.
      uint32_t sound = 0;
      if (state == PistonBumper::kRising && bumper_f(self + PistonBumper::kRiseSpeed) > zero && area != 0) {
        sound = bumper_area_sound(area, PistonBumper::kRiseSoundArea, PistonBumper::kRiseSoundOther);
      } else if (state == PistonBumper::kFalling &&
                 bumper_f(self + PistonBumper::kFallSpeed) > zero && area != 0) {
        sound = bumper_area_sound(area, PistonBumper::kFallSoundArea, PistonBumper::kFallSoundOther);
      }
      if (sound != 0) {
        c.icall_cdecl(site(9), guest_addr::Sound_StartAtObject, sound,
                      ld32(self + RegisteredObject::kSceneObject));
      }
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

// Registers the other object as a rider, then pushes it if it is the active character and all
// conditions hold. The rider call comes before the checks, so a contact that does not push is
// still registered. Both exits pop the two stack arguments.
GUEST_FUNCTION(0x3B0D0, PistonBumper_OnContact) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(0);
  uint8_t flags = static_cast<uint8_t>(c.arg(1));
  c.icall_this(site(1), guest_addr::Object_AddRider, self, other, 0u);
  double zero = bumper_zero();
  // The bumper pushes while it is above offset zero. One with both speeds zero does not travel, so
  // it pushes at any offset.
  bool pushing = bumper_f(self + PistonBumper::kOffset) > zero ||
                 (bumper_f(self + PistonBumper::kRiseSpeed) == zero &&
                  bumper_f(self + PistonBumper::kFallSpeed) == zero);
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // Order matters: the null test on the character must come before its kind is read. The signed
  // comparison tests bit 7 of the contact flags, so 0x80 passes and 0x7F does not.
  if (other != character || (ld32(rec + LevelPlacement::kFlags) & PistonBumper::kOptionPush) == 0 ||
      static_cast<int8_t>(flags) >= 0 || !pushing || character == 0 ||
      ld32(character + CharacterObject::kKind) != PistonBumper::kPushedKind) {
    c.ret(8);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t q = scene + SceneNode::kPosition;
  double s = bumper_f(rec + PistonBumper::kRecordStrength);
  uint32_t member = ld32(character + PistonBumper::kMotionMember);
  double eps = bumper_f(guest_data::NormaliseMinLength);
  double c1 = bumper_f(guest_data::FloatOne);
  const uint32_t parts[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};
  // |d| summed as y, z, w, x; n, or -1 when the square is negative (NaN compares as not less).
  auto length = [&](const double d[4]) {
    double n2 = c.fprec_mul(d[1], d[1]);
    n2 = c.fprec(n2 + c.fprec_mul(d[2], d[2]));
    n2 = c.fprec(n2 + c.fprec_mul(d[3], d[3]));
    n2 = c.fprec(n2 + c.fprec_mul(d[0], d[0]));
    if (n2 < zero) return -1.0;
    return c.fprec_sqrt(n2);
  };
  {
    // The callees take guest addresses, so the vectors need space on the guest stack, and host
    // arrays would not do.
    GuestLocal v(c, Vec4::kSize);
    GuestLocal u(c, Vec4::kSize);
    // Asks whether target data exists; the pointer itself is fetched by a second call with a last
    // argument of 0. The result is tested before it is used, since without a target the push goes
    // away from the bumper.
    c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
    if (c.g_eax != 0 && (ld32(self + PistonBumper::kOptions) & PistonBumper::kOptionTowardsTarget) != 0) {
      c.icall_this(site(3), guest_addr::RegisteredObject_GetResourceData, self, 0u, 0u);
      uint32_t p = ld32(c.g_eax + PistonBumper::kTargetScene) + SceneNode::kPosition;
      // d = p - q and its normalisation are not stored; v is.
      double d[4];
      for (int i = 0; i < 4; ++i)
        d[i] = c.fprec_sub(bumper_f(p + parts[i]), bumper_f(q + parts[i]));
      double n = length(d);
      // A difference no longer than the minimum keeps its raw size, which avoids dividing by a
      // value near zero.
      if (n >= 0.0 && n > eps) {
        // One rounded reciprocal is multiplied into each part. For d = (4, 0, 0, 0), n is 4, k is
        // 0.25 and the result is (1, 0, 0, 0). Dividing each part by n could round differently.
        double k = c.fprec(c1 / n);
        for (int i = 0; i < 4; ++i) d[i] = c.fprec_mul(d[i], k);
      }
      // Stored as floats because the scaled copy below reads these rounded values and not d. With
      // strength 3, direction (1, 0, 0, 0) and FloatTen at 10, v.x is 3 and u.x is 30.
      for (int i = 0; i < 4; ++i) stf32(v + parts[i], static_cast<float>(c.fprec(s * d[i])));
      c.icall_this(site(4), guest_addr::Record_SetVector120, member, v.addr());
      double k = bumper_f(guest_data::FloatTen);
      for (int i = 0; i < 4; ++i) {
        stf32(u + parts[i], static_cast<float>(c.fprec(k * bumper_f(v + parts[i]))));
      }
      c.vcall(site(5), member, PistonBumper::kSlotPush, u.addr(), 1.0f);
    } else {
      uint32_t cp = ld32(character + RegisteredObject::kSceneObject) + SceneNode::kPosition;
      double d[4];  // not stored either
      for (int i = 0; i < 4; ++i)
        d[i] = c.fprec_sub(bumper_f(cp + parts[i]), bumper_f(q + parts[i]));
      double n = length(d);
      if (n >= 0.0 && n > eps) {
        double k = c.fprec(c1 / n);
        // Index 1 is left out because y is replaced by a fixed lift below. The height difference
        // still counts in the length: (3, 4, 0, 0) has length 5, so x becomes 0.6 and not 1.
        for (int i : {0, 2, 3}) d[i] = c.fprec_mul(d[i], k);
      }
      double h = bumper_f(guest_data::Float_2F61A0);
      stf32(v + Vec4::kX, static_cast<float>(c.fprec(s * d[0])));
      // The lift depends on the strength only, so the character is thrown equally high wherever it
      // touches the bumper.
      stf32(v + Vec4::kY, static_cast<float>(c.fprec(s * h)));
      stf32(v + Vec4::kZ, static_cast<float>(c.fprec(s * d[2])));
      stf32(v + Vec4::kW, static_cast<float>(c.fprec(s * d[3])));
      c.icall_this(site(6), guest_addr::Record_SetVector120, member, v.addr());
      // Here the push gets v itself, whereas the target branch passes the copy scaled by FloatTen.
      c.vcall(site(7), member, PistonBumper::kSlotPush, v.addr(), 1.0f);
      // The countdown needs both the remaining time and the clock it was started at. It is set
      // only in this branch, so a push toward a target does not start it.
      stf32(character + PistonBumper::kPushTimer + CountdownTimer::kRemaining, PistonBumper::kPushTime);
      st32(character + PistonBumper::kPushTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
  }
  c.icall_cdecl(site(8), guest_addr::FindSmallObjectAtCharacter, 1u);
  uint32_t area = c.g_eax;
  // Shared by both kinds of push. The sound needs the base item option and an area, so without
  // either the push is silent.
  if ((ld8(self + PistonBumper::kOptions) & PistonBumper::kOptionBaseItem) != 0 && area != 0) {
    c.icall_cdecl(site(9), guest_addr::Sound_StartAtObject,
                  bumper_area_sound(area, PistonBumper::kPushSoundArea, PistonBumper::kPushSoundOther),
                  scene);
  }
  c.ret(8);
}
