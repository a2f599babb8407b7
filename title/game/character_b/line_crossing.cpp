// Character B's line-crossing check: the character close to a level polyline of type 0x0B000116
// while its reference point lies on the other side has passed across it; the crossing's
// geometry is kept for state 91, which pushes the character back.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_b/character_b.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace {

namespace L = CharacterBLineCrossing;

// Four-component dot product, summed from x to w with every step rounded as the guest does.
double crossing_dot4(GuestContext& c, const float* a, const float* b) {
  double s = c.fprec(static_cast<double>(a[0]) * b[0]);
  for (int i = 1; i < 4; ++i) s = c.fprec(s + c.fprec(static_cast<double>(a[i]) * b[i]));
  return s;
}

// Subtracts at the guest's precision and then rounds to a float, as a value stored to guest memory
// would be.
float crossing_sub(GuestContext& c, float a, float b) { return static_cast<float>(c.fprec(static_cast<double>(a) - b)); }

// Finds the section holding the position, walks the segments of its matching entries and stops at
// the first one crossed. A segment counts when the position is near it and on the positive side of
// its normal while the reference point is on the negative side. On success it fills the fields on
// self before changing state.
bool line_crossing(GuestContext& c, const GuestSite& site, uint32_t self) {
  GuestLocal pl(c, Vec4::kSize, 4);
  GuestLocal code(c, 4, 4);
  GuestLocal al(c, Vec4::kSize, 4);
  GuestLocal bl(c, Vec4::kSize, 4);
  GuestLocal nl(c, Vec4::kSize, 4);
  // The position tested comes from the globally active scene object, while the reference point,
  // the yaw and the stored results belong to self.
  uint32_t active = ld32(guest_data::ActiveCharacterSceneObject);
  GuestVec4 p{pl.addr()};
  p.copy_from(GuestVec4{active + CharacterScene::kPosition});
  c.icall_this(site(1), guest_addr::AssetManager_LocatePoint, guest_data::AssetManager, code.addr(), pl.addr());
  // Only the low 16 bits at the returned address are used as the location.
  uint32_t location = ld16(c.g_eax);
  c.icall_this(site(2), guest_addr::AssetManager_GetSectionHeader, guest_data::AssetManager, location);
  uint32_t section = c.g_eax;
  if (section == 0) return false;
  // The count is signed, so zero and negative values both end the check here.
  int32_t count = lds16(section + L::kSectionCount);
  if (count <= 0) return false;
  uint32_t entries = guest_self_relative(section + L::kSectionEntries);
  const double zero = ldf32(guest_data::FloatZero);
  // Host copy of the position, so later arithmetic does not depend on what the calls in the loop
  // do to the guest local.
  const float pv[4] = {p.get(0), p.get(1), p.get(2), p.get(3)};
  for (int32_t k = 0; k < count; ++k) {
    uint32_t entry = entries + L::kEntrySize * static_cast<uint32_t>(k);
    if (ld32(entry + L::kEntryId) != L::kLineId) continue;
    // A polyline of n nodes has n - 1 segments, so a single node gives none. This bound also keeps
    // b, the node after a, within the list.
    int32_t segments = lds32(entry + L::kEntryNodeCount) - 1;
    if (segments <= 0) continue;
    uint32_t nodes = guest_self_relative(entry + L::kEntryNodes);
    for (int32_t i = 0; i < segments; ++i) {
      uint32_t a = nodes + L::kNodeSize * static_cast<uint32_t>(i);
      uint32_t b = a + L::kNodeSize;
      float d[3];
      // d runs from b back to a. Its direction fixes the sign of the normal, so the order of the
      // nodes decides which side is positive.
      for (uint32_t j = 0; j < 3; ++j) d[j] = crossing_sub(c, ldf32(a + 4 * j), ldf32(b + 4 * j));
      GuestVec4 av{al.addr()}, bv{bl.addr()}, nv{nl.addr()};
      // Three floats are read from each node; the routine is given four-component copies with w
      // set to 0.
      for (uint32_t j = 0; j < 3; ++j) {
        av.set(j, ldf32(a + 4 * j));
        bv.set(j, ldf32(b + 4 * j));
      }
      av.set(3, 0.0f);
      bv.set(3, 0.0f);
      c.icall_cdecl(site(3), guest_addr::VectorRoutineC, nl.addr(), al.addr(), bl.addr(), pl.addr());
      const float nearest[4] = {nv.get(0), nv.get(1), nv.get(2), nv.get(3)};
      float v[4];
      for (int j = 0; j < 4; ++j) v[j] = crossing_sub(c, pv[j], nearest[j]);
      // Squared distance over x, y and z, compared without a square root. The negated test also
      // skips the segment when the sum is a NaN.
      double sq = c.fprec(static_cast<double>(v[0]) * v[0]);
      sq = c.fprec(sq + c.fprec(static_cast<double>(v[1]) * v[1]));
      sq = c.fprec(sq + c.fprec(static_cast<double>(v[2]) * v[2]));
      if (!(sq < ldf32(guest_data::FloatOne))) continue;
      // The up vector (0, 1, 0) crossed with d, the zero products taken with the title's zero.
      const float n[4] = {
          static_cast<float>(c.fprec(d[2] - c.fprec(zero * d[1]))),
          static_cast<float>(c.fprec(c.fprec(zero * d[0]) - c.fprec(zero * d[2]))),
          static_cast<float>(c.fprec(c.fprec(zero * d[1]) - d[0])),
          0.0f};
      // With the title's zero at 0, n is (d.z, 0, -d.x), a horizontal normal. For a = (0, 0, 0)
      // and b = (0, 0, -4), n is (4, 0, 0): a position at x = 0.5 gives 2 and passes, and a
      // reference point at x = -0.5 gives -2, which completes the crossing. A point exactly on the
      // line gives 0 and fails either test, and a passage the opposite way is not reported.
      if (!(crossing_dot4(c, n, v) > zero)) continue;
      // Cleared before the reference point is tested, so a call that returns false may still have
      // reset the index. A stored 0 can therefore also mean the first entry.
      st32(self + L::kEntryIndex, 0);
      GuestVec4 ref{self + CharacterObject::kReferencePoint};
      float w[4];
      for (uint32_t j = 0; j < 4; ++j) w[j] = crossing_sub(c, ref.get(j), nearest[j]);
      if (!(crossing_dot4(c, n, w) < zero)) continue;

      // The crossing: keep its geometry for state 91.
      st32(self + L::kEntryIndex, static_cast<uint32_t>(k));
      GuestVec4 out_n{self + L::kNearest}, out_to{self + L::kToNearest}, out_push{self + L::kPush};
      for (uint32_t j = 0; j < 4; ++j) {
        out_n.set(j, nearest[j]);
        out_to.set(j, crossing_sub(c, nearest[j], pv[j]));
      }
      // The copy is normalised for the push, while n stays unscaled for the angle below, which
      // depends only on the ratio of its components.
      float copy[4] = {n[0], n[1], n[2], n[3]};
      double len2 = c.fprec(static_cast<double>(copy[0]) * copy[0]);
      len2 = c.fprec(len2 + c.fprec(static_cast<double>(copy[1]) * copy[1]));
      len2 = c.fprec(len2 + c.fprec(static_cast<double>(copy[2]) * copy[2]));
      if (len2 >= zero) {  // ordered: a NaN keeps the copy
        c.fpush(len2);
        x87_op_fsqrt(c);
        double len = c.fpop();
        // A normal at or below the minimum length is left unscaled, which avoids dividing by a
        // length near zero.
        if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
          double f = c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), len);
          for (int j = 0; j < 3; ++j) copy[j] = static_cast<float>(c.fprec(copy[j] * f));
        }
      }
      const double scale = ldf32(guest_data::FloatThreeQuarters);
      // The push points against the normal, towards the reference point's side. The normal (4, 0,
      // 0) becomes (1, 0, 0) and gives a push of -0.75 along x.
      for (uint32_t j = 0; j < 4; ++j) out_push.set(j, static_cast<float>(c.fprec(-static_cast<double>(copy[j]) * scale)));
      // The push order matters: fpatan divides the first value pushed by the second, giving the
      // angle of n.x over n.z with the quadrant kept. For (4, 0, 0) that is pi / 2.
      c.fpush(static_cast<double>(n[0]));
      c.fpush(static_cast<double>(n[2]));
      x87_op_fpatan(c);
      double h = c.fpop();
      uint32_t scene = ld32(self + CharacterObject::kSceneObject);
      // Makes the angle relative to the character's yaw, then takes off pi so that the heading
      // faces against the normal. At yaw 0, pi / 2 becomes -pi / 2. Each WrapAngle result is
      // popped before the next call.
      c.icall_cdecl(site(4), guest_addr::WrapAngle,
                    static_cast<float>(c.fprec_sub(h, ldf32(scene + CharacterScene::kYaw))));
      double turned = c.fpop();
      c.icall_cdecl(site(5), guest_addr::WrapAngle,
                    static_cast<float>(c.fprec_sub(turned, ldf32(guest_data::FloatPi))));
      stf32(self + L::kHeading, static_cast<float>(c.fpop()));
      st32(self + L::kWord1752, 0);
      // The state change comes last, once the crossing's fields are all in place, and the return
      // ends the search so that no later segment can overwrite them.
      c.icall_this(site(6), guest_addr::Character_SetBehaviourState, self, L::kState, 0u, 0u);
      return true;
    }
  }
  return false;
}

}  // namespace

// thiscall, no stack arguments; AL = 1 when a crossing was found and state 91 entered.
GUEST_FUNCTION(0x1091E0, CharacterB_CheckLineCrossingToState91) {
  uint32_t self = c.g_ecx;
  bool crossed = line_crossing(c, site, self);
  c.set_al(crossed ? 1 : 0);
  c.ret(0);
}
