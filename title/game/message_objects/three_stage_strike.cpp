// The three-stage object's strike cycle against its three links, carried out by the strike set of
// resource slot 5, and the choice of the nearest or farthest link from the character.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/three_stage_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace {
namespace T = ThreeStageObject;
namespace TS = ThreeStageStrike;

constexpr uint32_t kTargetLinks[] = {T::kLink1, T::kLink2, T::kLink3};

// The nearest (farthest = false) or farthest link on the ground from the character, 0 when a link
// is missing; ties and NaN distances keep the earlier link.
uint32_t three_stage_pick_link(GuestContext& c, uint32_t self, bool farthest) {
  for (uint32_t field : kTargetLinks) {
    if (ld32(self + field) == 0) return 0;
  }
  uint32_t cp = ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
  double floor = ldf32(guest_data::FloatZero);
  uint32_t best = 0;
  double best_distance = 0.0;
  for (uint32_t field : kTargetLinks) {
    uint32_t link = ld32(self + field);
    uint32_t lp = ld32(link + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
    double dx = c.fprec_sub(ldf32(lp + Vec4::kX), ldf32(cp + Vec4::kX));
    double dz = c.fprec_sub(ldf32(lp + Vec4::kZ), ldf32(cp + Vec4::kZ));
    double s = c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dz, dz));
    double distance = s < floor ? floor : c.fprec_sqrt(s);
    if (best == 0 || (farthest ? distance > best_distance : distance < best_distance)) {
      best = link;
      best_distance = distance;
    }
  }
  return best;
}

struct Direction {
  double x, y, z, w;
};

// A direction scaled to unit length, unless it is shorter than the normalising limit; w carries
// the zero constant through the same scale.
Direction three_stage_normalise(GuestContext& c, double x, double y, double z) {
  double k0 = ldf32(guest_data::FloatZero);
  double l2 = c.fprec_add(c.fprec_add(c.fprec_mul(z, z), c.fprec_mul(y, y)), c.fprec_mul(x, x));
  if (!(l2 >= k0)) return {x, y, z, k0};
  double len = c.fprec_sqrt(l2);
  if (!(len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0)))) return {x, y, z, k0};
  double s = c.fprec_div(ldf32(guest_data::FloatOne), len);
  return {c.fprec_mul(x, s), c.fprec_mul(y, s), c.fprec_mul(z, s), c.fprec_mul(k0, s)};
}

// The model position of an object into the local vector; the address it answers is read.
void three_stage_model_position(GuestContext& c, uint32_t ret, uint32_t object, uint32_t local, double out[4]) {
  c.icall_this(ret, guest_addr::Object_GetModelPosition, object, local);
  uint32_t at = c.g_eax;
  for (uint32_t i = 0; i < 4; ++i) out[i] = ldf32(at + 4 * i);
}

void three_stage_strike_tail(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(30), guest_addr::SpinPairHolderObject_SpinPairs, ld32(self + T::kStrikeSet));
  int32_t count = lds32(self + T::kCycleCount) + 1;
  st32(self + T::kCycleCount, static_cast<uint32_t>(count));
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) return;
  c.icall_this(site(31), guest_addr::Character_TestFlags, character, EncounterCharacter::kBusyFlags);
  if (c.g_eax == 0 || lds32(self + T::kCycleCount) >= TS::kFireFrame) return;
  st32(self + T::kCycleCount, static_cast<uint32_t>(TS::kFireFrame));
  c.icall_this(site(32), guest_addr::SpinPairHolderObject_ResetPairSteps, ld32(self + T::kStrikeSet));
}

// The launch at the targeted links, the links driven down, then the common tail.
void three_stage_strike_launch(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(20), guest_addr::SpinPairHolderObject_ArrangePairs, ld32(self + T::kStrikeSet),
               ld32(self + T::kLinkFlags), ld32(self + T::kHits), ld32(self + T::kLink1), ld32(self + T::kLink2),
               ld32(self + T::kLink3));
  c.icall_this(site(21), guest_addr::ThreeStageObject_ResolveLinks, self);
  c.icall_this(site(22), guest_addr::ThreeStageObject_DriveLinkedObjects, self, T::kDriveLevelBits);
  three_stage_strike_tail(c, site, self);
}

// The last two components of the push-away added, then the launch: ST0 goes to z, ST1 to w.
void three_stage_strike_add_zw_and_launch(GuestContext& c, const GuestSite& site, uint32_t self) {
  double z = c.fpop();
  double w = c.fpop();
  stf32(self + T::kAim + Vec4::kZ, static_cast<float>(c.fprec_add(ldf32(self + T::kAim + Vec4::kZ), z)));
  stf32(self + T::kAim + Vec4::kW, static_cast<float>(c.fprec_add(ldf32(self + T::kAim + Vec4::kW), w)));
  three_stage_strike_launch(c, site, self);
}

// The push-away scaled and x, y added; z and w stay on the x87 stack (z on top) for the rest.
void three_stage_strike_scale_push(GuestContext& c, uint32_t self, const Direction& n) {
  double push = ldf32(guest_data::Float_307ECC);
  stf32(self + T::kAim + Vec4::kX, static_cast<float>(c.fprec_add(ldf32(self + T::kAim + Vec4::kX), c.fprec_mul(push, n.x))));
  stf32(self + T::kAim + Vec4::kY, static_cast<float>(c.fprec_add(ldf32(self + T::kAim + Vec4::kY), c.fprec_mul(push, n.y))));
  c.fpush(c.fprec_mul(push, n.w));
  c.fpush(c.fprec_mul(push, n.z));
}
}  // namespace

GUEST_FUNCTION(0xB5720, ThreeStageObject_LinkGeometryA) {
  c.g_eax = three_stage_pick_link(c, c.g_ecx, false);
  c.ret(0);
}

GUEST_FUNCTION(0xB5A40, ThreeStageObject_LinkGeometryB) {
  c.g_eax = three_stage_pick_link(c, c.g_ecx, true);
  c.ret(0);
}

// The entry inside the strike cycle where the push-away direction lies on the x87 stack (x on top,
// then y, z, w): it is scaled, x and y are added to the aim, and the cycle goes on to the launch.
// This is taken to be in ECX, as the cycle has it.
GUEST_FUNCTION(0xB74C4, ThreeStageObject_StrikeCycleEntryB74C4) {
  uint32_t self = c.g_ecx;
  Direction n;
  n.x = c.fpop();
  n.y = c.fpop();
  n.z = c.fpop();
  n.w = c.fpop();
  three_stage_strike_scale_push(c, self, n);
  three_stage_strike_add_zw_and_launch(c, site, self);
  c.ret(0);
}

// The entry inside the strike cycle where the push-away's z and w lie on the x87 stack (z on top).
GUEST_FUNCTION(0xB7134, ThreeStageObject_StrikeCycleEntryB7134) {
  three_stage_strike_add_zw_and_launch(c, site, c.g_ecx);
  c.ret(0);
}

// One frame of the strike cycle: while a link is busy the strikes follow their targets and the
// counter stands; else the counter runs the schedule (launch at 180, scales reset from 660, fire at
// 700 unless the character is busy, end and mode 10 from 702).
GUEST_FUNCTION(0xB6DC0, ThreeStageObject_StepStrikeCycle) {
  uint32_t self = c.g_ecx;
  bool busy = false;
  bool tracking = false;
  for (uint32_t field : kTargetLinks) {
    uint32_t link = ld32(self + field);
    if (link != 0 && ld32(link + ThreeStageLink::kState) != 0) busy = true;
  }
  int32_t count = lds32(self + T::kCycleCount);
  if (busy) {
    for (uint32_t field : kTargetLinks) {
      uint32_t link = ld32(self + field);
      if (link != 0 && lds32(link + ThreeStageLink::kState) == ThreeStageLink::kStateTracking) tracking = true;
    }
    if (tracking && count < TS::kFireFrame) {
      c.icall_this(site(1), guest_addr::SpinPairHolderObject_PlacePairs, ld32(self + T::kStrikeSet));
      return c.ret(0);
    }
    c.icall_this(site(2), guest_addr::ThreeStageObject_AnyLinkInState4, self);
    if (c.al() != 0 && count >= TS::kFireFrame) {
      c.icall_this(site(3), guest_addr::SpinPairHolderObject_PlacePairs, ld32(self + T::kStrikeSet));
    }
    return c.ret(0);
  }

  if (count >= TS::kEndFrame) {
    c.icall_this(site(4), guest_addr::SpinPairHolderObject_ClearPairs, ld32(self + T::kStrikeSet));
    three_stage_switch_mode(c, site(5), site(6), self, T::kModeDescend, guest_addr::ThreeStageObject_EnterMode10);
    three_stage_strike_tail(c, site, self);
    return c.ret(0);
  }
  if (count >= TS::kResetFrom && count < TS::kFireFrame) {
    c.icall_this(site(7), guest_addr::SpinPairHolderObject_ResetPairSteps, ld32(self + T::kStrikeSet));
    st32(self + T::kCycleCount, static_cast<uint32_t>(count + 1));
    return c.ret(0);
  }
  if (count == TS::kFireFrame) {
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (character != 0) {
      c.icall_this(site(8), guest_addr::Character_TestFlags, character, EncounterCharacter::kBusyFlags);
      if (c.g_eax != 0) {
        st32(self + T::kCycleCount, static_cast<uint32_t>(TS::kFireFrame));
        return c.ret(0);
      }
    }
    st32(self + T::kCycleCount, static_cast<uint32_t>(TS::kEndFrame));
    c.icall_this(site(9), guest_addr::ThreeStageObject_ResolveLinks, self);
    c.icall_this(site(10), guest_addr::SpinPairHolderObject_ResetPairSteps, ld32(self + T::kStrikeSet));
    c.icall_this(site(11), guest_addr::ThreeStageObject_DriveLinkedObjects, self, T::kDriveLevelBits);
    three_stage_strike_tail(c, site, self);
    return c.ret(0);
  }
  if (count != TS::kLaunchFrame) {
    three_stage_strike_tail(c, site, self);
    return c.ret(0);
  }

  // The launch frame: strike kind of the stage, the targets and the aim.
  uint32_t kind = ld32(guest_data::ThreeStageObject_StrikeKindTable + TS::kKindRowSize * ld32(self + T::kStage));
  if (kind != TS::kKindSingle && kind != TS::kKindPair) {
    st32(self + T::kLinkFlags, T::kTargetMaskAll);
    three_stage_strike_launch(c, site, self);
    return c.ret(0);
  }
  Direction n{};
  {
    GuestLocal local(c, Vec4::kSize);
    c.call_this(site(12), ThreeStageObject_LinkGeometryA, self);
    uint32_t near = c.g_eax;
    if (kind == TS::kKindSingle) {
      // The draw repeats until it picks a link other than the nearest; with no such link it would
      // never end, so then the targets and the aim stay as they are.
      bool other = false;
      for (uint32_t field : kTargetLinks) other = other || ld32(self + field) != near;
      if (other) {
        static constexpr uint32_t kMasks[] = {T::kTargetMask1, T::kTargetMask2, T::kTargetMask3};
        uint32_t picked = near;
        while (picked == near) {
          c.icall_this(site(13), guest_addr::Random_Int, guest_data::GameRandomSeed);
          uint32_t r = c.g_eax % 3;
          picked = ld32(self + kTargetLinks[r]);
          st32(self + T::kLinkFlags, kMasks[r]);
        }
        double p[4];
        three_stage_model_position(c, site(14), picked, local.addr(), p);
        for (uint32_t i = 0; i < 4; ++i) stf32(self + T::kAim + 4 * i, static_cast<float>(p[i]));
      }
    } else {
      uint32_t first, second, mask;
      if (near == ld32(self + T::kLink3)) {
        first = ld32(self + T::kLink1), second = ld32(self + T::kLink2), mask = TS::kMaskPair12;
      } else if (near == ld32(self + T::kLink2)) {
        first = ld32(self + T::kLink1), second = ld32(self + T::kLink3), mask = TS::kMaskPair13;
      } else {
        first = ld32(self + T::kLink2), second = ld32(self + T::kLink3), mask = TS::kMaskPair23;
      }
      st32(self + T::kLinkFlags, mask);
      double p1[4], p2[4], d[4];
      three_stage_model_position(c, site(15), first, local.addr(), p1);
      three_stage_model_position(c, site(16), second, local.addr(), p2);
      for (uint32_t i = 0; i < 4; ++i) d[i] = c.fprec_sub(p2[i], p1[i]);
      double k0 = ldf32(guest_data::FloatZero);
      double v = c.fprec_add(c.fprec_mul(d[0], d[0]), c.fprec_mul(d[2], d[2]));
      double h = !(v >= k0) ? k0 : c.fprec_sqrt(v);
      Direction u = three_stage_normalise(c, d[0], 0.0, d[2]);
      double reach = c.fprec_mul(ldf32(guest_data::FloatHalf), h);
      three_stage_model_position(c, site(17), first, local.addr(), p1);
      double un[4] = {u.x, u.y, u.z, u.w};
      for (uint32_t i = 0; i < 4; ++i) {
        stf32(self + T::kAim + 4 * i, static_cast<float>(c.fprec_add(p1[i], c.fprec_mul(reach, un[i]))));
      }
    }
    // The push away from link 0.
    double p0[4];
    three_stage_model_position(c, site(18), ld32(self + T::kLink0), local.addr(), p0);
    double dx = c.fprec_sub(ldf32(self + T::kAim + Vec4::kX), p0[0]);
    double dy = c.fprec_sub(ldf32(self + T::kAim + Vec4::kY), p0[1]);
    double dz = c.fprec_sub(ldf32(self + T::kAim + Vec4::kZ), p0[2]);
    n = three_stage_normalise(c, dx, dy, dz);
  }
  three_stage_strike_scale_push(c, self, n);
  three_stage_strike_add_zw_and_launch(c, site, self);
  c.ret(0);
}
