// Character F's common transition checks, its small predicates and the two approach tests that
// let a press of action 1 start an interaction with a placed object nearby.
#include <array>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"

namespace {

namespace F = CharacterFStateFields;
namespace S = CharacterFStateScene;
namespace A = CharacterFApproachObject;

constexpr uint32_t kKeyedObjectKey = 0x410000FD;
constexpr uint32_t kPathObjectKey = 0x410000FC;
constexpr uint32_t kAction3 = 3;

// Looks at the low byte alone: a guest answer of 0x201 counts as yes, 0x200 as no.
bool checks_al(GuestContext& c) { return c.al() != 0; }

// The square root guarded against small and non-number squares: c0 then.
double checks_guarded_sqrt(GuestContext& c, double q) {
  double c0 = ldf32(guest_data::FloatZero);
  // The negated compare also catches a NaN square, which fails every ordered comparison. The
  // caller's distance test then sees c0 instead of NaN.
  if (!(q >= c0)) return c0;
  return c.fprec_sqrt(q);
}

// Runs the checks in a fixed priority order and stops at the first yes, so one call requests at
// most one state here. The first two checks end the pass without a state being set at this level.
// Each guest call keeps its own site number, whichever branch is taken.
bool checks_common(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t options) {
  auto set_state = [&](uint32_t n, uint32_t state, uint32_t flags) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, flags, 0u);
  };
  c.icall_this(site(1), guest_addr::Character_CheckState5Trigger, self, 15u);
  if (checks_al(c)) return true;
  c.icall_this(site(2), guest_addr::Character_TryAction0ToState8, self, 1u);
  if (checks_al(c)) return true;
  struct Check { uint32_t target; uint32_t arg; uint32_t state; };
  // Order is priority: when the first two rows would both say yes, state 69 is set and the second
  // is never asked.
  const Check first[] = {
      {guest_addr::CharacterF_ScanAheadAndTestAction4, 0, 69},
      {guest_addr::CharacterF_TestLaunchCharge, 1, 68},
      {guest_addr::Character_IsActionHeld, kAction3, 72},
      {guest_addr::CharacterF_Step12AB20, 0, 70},
  };
  // Each row uses two site numbers, n for the check and n + 1 for its state change: 3 and 4 for
  // the first row, 9 and 10 for the last.
  uint32_t n = 3;
  for (const Check& k : first) {
    c.icall_this(site(n), k.target, self, k.arg);
    if (checks_al(c)) {
      set_state(n + 1, k.state, 1);
      return true;
    }
    n += 2;
  }
  // Other option bits are ignored, so 3 acts like 1. The path object check in the table above
  // still runs when this block is skipped.
  if ((options & 1u) == 0) {
    // Must come before the plain action 1 check: both react to the same press, and a press beside
    // a keyed object has to give state 71, not 17.
    c.icall_this(site(11), guest_addr::CharacterF_Step12A900, self, 0u);
    if (checks_al(c)) {
      set_state(12, 71, 1);
      return true;
    }
    c.icall_this(site(13), guest_addr::CharacterF_WasAction1Pressed, self, 0u);
    if (checks_al(c)) {
      set_state(14, 17, 1);
      return true;
    }
  }
  c.icall_this(site(15), guest_addr::Character_TestPoint10000010, self, 1u);
  if (checks_al(c)) {
    set_state(16, 32, 0);
    return true;
  }
  return false;
}

// Character position minus object position, each component rounded by fprec to the guest's FPU
// precision and not narrowed to float. Callers compare sums built from these values, and narrowing
// them could flip a result close to a bound.
std::array<double, 4> checks_offset(GuestContext& c, uint32_t self, uint32_t object) {
  uint32_t a = ld32(self + F::kSceneObject) + S::kPosition;
  uint32_t b = ld32(object + A::kSceneObject) + S::kPosition;
  std::array<double, 4> d;
  for (uint32_t i = 0; i < 4; ++i) d[i] = c.fprec(static_cast<double>(ldf32(a + 4 * i)) - ldf32(b + 4 * i));
  return d;
}

// The linked serial is written on success alone; a rejected press leaves the earlier value in
// place.
bool checks_keyed(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(1), guest_addr::Character_WasActionPressed, self, 1u);
  if (!checks_al(c)) return false;
  c.icall_this(site(2), guest_addr::Character_TakeDelayedStickSample, self);
  if (checks_al(c)) return false;
  c.icall_this(site(3), guest_addr::Character_FindNearestObjectWithKey, self, kKeyedObjectKey, 0u);
  uint32_t object = c.g_eax;
  if (object == 0) return false;
  std::array<double, 4> d = checks_offset(c, self, object);
  // Squares are compared without a root, so the bound is a squared distance. The order of the
  // additions matters because every step rounds.
  double q =
      c.fprec(c.fprec_mul(d[0], d[0]) + c.fprec(c.fprec_mul(d[2], d[2]) + c.fprec_mul(d[1], d[1])));
  // Both bounds are strict. With a squared bound of 4, an offset of (0, 0, 2) gives q = 4 and is
  // refused. The second test limits the height difference separately.
  if (q < ldf32(guest_data::Float_2FC2AC) && std::fabs(d[1]) < ldf32(guest_data::FloatThree)) {
    st32(self + F::kLinkedSerial, ld32(object + A::kSerialId));
    return true;
  }
  return false;
}

// Tests run from the button press to the facing check, and nothing is written to the character
// until all have passed. Unlike the keyed test, this one does not look at the stick.
bool checks_path(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(1), guest_addr::Character_WasActionPressed, self, 1u);
  if (!checks_al(c)) return false;
  c.icall_this(site(2), guest_addr::Character_FindNearestObjectWithKey, self, kPathObjectKey, 0u);
  uint32_t object = c.g_eax;
  if (object == 0) return false;
  std::array<double, 4> h;
  {
    // The guest local lives only in this block, so the heading is copied to h before it goes.
    GuestLocal out(c, Vec4::kSize, 4);
    c.icall_this(site(3), guest_addr::Character_GetHeadingNegZAxis, self, out.addr());
    for (uint32_t i = 0; i < 4; ++i) h[i] = ldf32(out + 4 * i);
  }
  std::array<double, 4> d = checks_offset(c, self, object);
  double len =
      checks_guarded_sqrt(c, c.fprec(c.fprec(c.fprec_mul(d[1], d[1]) + c.fprec_mul(d[2], d[2])) +
                                     c.fprec_mul(d[0], d[0])));
  if (!(len < ldf32(guest_data::FloatFive))) return false;
  uint32_t record = ld32(object + A::kRecord);
  if (record == 0) return false;
  c.icall_this(site(4), guest_addr::AssetManager_Find, guest_data::AssetManager, ld32(record + A::kRecordListId));
  uint32_t asset = c.g_eax;
  // The exact count matters: the loops below read and store that many points, and points has six
  // rows.
  if (asset == 0 || ld32(asset + A::kListCount) != F::kPathPointCount) return false;
  bool backwards = (ld32(record + A::kRecordFlags) & 1u) != 0;
  float points[6][3];
  for (uint32_t k = 0; k < F::kPathPointCount; ++k) {
    // A backwards record swaps the ends: k = 0 reads entry 5 and k = 1 reads entry 4, so the
    // character must then stand at entry 4.
    uint32_t index = backwards ? F::kPathPointCount - 1 - k : k;
    c.icall_this(site(5 + k), guest_addr::ListAsset_GetEntry, asset, index);
    uint32_t entry = c.g_eax;
    for (uint32_t i = 0; i < 3; ++i) points[k][i] = ldf32(entry + 4 * i);
  }
  uint32_t pos = ld32(self + F::kSceneObject) + S::kPosition;
  double e[3];
  // Measured from points[1], the second point in travel order, not from the start of the list.
  for (uint32_t i = 0; i < 3; ++i) e[i] = c.fprec(static_cast<double>(ldf32(pos + 4 * i)) - points[1][i]);
  double l1 = checks_guarded_sqrt(c, c.fprec(c.fprec(c.fprec(e[0] * e[0]) + c.fprec(e[1] * e[1])) + c.fprec(e[2] * e[2])));
  if (!(l1 < ldf32(guest_data::FloatOneAndHalf))) return false;
  double u[3];
  // Points from the third point back to the second, against the direction of travel, which is why
  // the dot product below must be under its bound.
  for (uint32_t i = 0; i < 3; ++i) u[i] = c.fprec(static_cast<double>(points[1][i]) - points[2][i]);
  double c0 = ldf32(guest_data::FloatZero);
  double q = c.fprec(c.fprec(c.fprec(u[2] * u[2]) + c.fprec(u[1] * u[1])) + c.fprec(u[0] * u[0]));
  // Height is replaced by c0, yet q still includes it, so a slope shortens the horizontal part: u
  // = (3, 4, 0) has length 5 and gives x = 0.6. These unscaled values stay when the length is too
  // small to divide by.
  std::array<double, 4> dir = {static_cast<float>(u[0]), c0, static_cast<float>(u[2]), c0};
  if (q >= c0) {
    double l = c.fprec_sqrt(q);
    if (l > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      double k = c.fprec_div(ldf32(guest_data::FloatOne), l);
      dir = {static_cast<float>(c.fprec(u[0] * k)), c0, static_cast<float>(c.fprec(u[2] * k)),
             static_cast<float>(c.fprec(c0 * k))};
    }
  }
  // With points (1, 0, -1) and (2, 0, -2), u is (-1, 0, 1). A heading of (0.707, 0, -0.707),
  // towards the third point, gives a dot of about -1.
  double dot = c.fprec(c.fprec(c.fprec(c.fprec(dir[2] * h[2]) + c.fprec(dir[3] * h[3])) + c.fprec(dir[0] * h[0])) +
                       c.fprec(dir[1] * h[1]));
  if (!(dot < ldf32(guest_data::Float_3090C0))) return false;
  // Stored in travel order, so a reader of these fields need not know about the backwards flag.
  for (uint32_t k = 0; k < F::kPathPointCount; ++k) {
    GuestVec4 p{self + F::kPathPoints + Vec4::kSize * k};
    p.set(0, points[k][0]);
    p.set(1, points[k][1]);
    p.set(2, points[k][2]);
    p.set(3, 0.0f);
  }
  st32(self + F::kLinkedSerial, ld32(object + A::kSerialId));
  return true;
}

}  // namespace

// thiscall (options), pops 4: AL = a state was set; bit 0 of options skips states 71 and 17.
GUEST_FUNCTION(0x12B050, CharacterF_CheckCommonTransitions) {
  uint32_t self = c.g_ecx;
  bool set = checks_common(c, site, self, c.arg(0));
  c.set_al(set ? 1 : 0);
  c.ret(4);
}

// thiscall, pops 0: AL = bit 7 of the model flag byte +10 is set and an overhead surface is found.
GUEST_FUNCTION(0x12A8C0, CharacterF_TestModelFlagBit7AndStep129BD0) {
  uint32_t self = c.g_ecx;
  // Neither pointer is tested for null, so the character must have a scene object with a model
  // before this is called.
  uint32_t model = ld32(ld32(self + F::kSceneObject) + S::kModel);
  uint8_t result = 0;
  // The probe is skipped when the bit is clear: flags 0x7F answer 0 without a call.
  if ((ld8(model + CharacterFStateModel::kContactFlags) & 0x80u) != 0) {
    c.icall_this(site(1), guest_addr::CharacterF_ProbeOverheadSurface, self, 0u);
    result = c.al() != 0 ? 1 : 0;
  }
  c.set_al(result);
  c.ret(0);
}

// thiscall (unused), pops 4: AL = action 3 is held.
GUEST_FUNCTION(0x12A8F0, CharacterF_IsAction3Held) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_IsActionHeld, self, kAction3);
  c.set_al(c.al() != 0 ? 1 : 0);
  // The one stack argument is not read but must still be popped, to match callers that push it.
  c.ret(4);
}

// thiscall (unused), pops 4: AL = action 1 was pressed, the stick at rest, beside an object of
// key 0x410000FD; its serial ID is kept at +1776.
GUEST_FUNCTION(0x12A900, CharacterF_Step12A900) {
  uint32_t self = c.g_ecx;
  bool ok = checks_keyed(c, site, self);
  c.set_al(ok ? 1 : 0);
  c.ret(4);
}

// thiscall (unused), pops 4: AL = action 1 was pressed near an object of key 0x410000FC, at the
// second point of its six-point list and facing along it; the points and the serial are kept.
GUEST_FUNCTION(0x12AB20, CharacterF_Step12AB20) {
  uint32_t self = c.g_ecx;
  bool ok = checks_path(c, site, self);
  c.set_al(ok ? 1 : 0);
  c.ret(4);
}
