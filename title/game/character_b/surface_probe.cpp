// Character B's surface probe: a short segment from a point near the character along its facing;
// a flagged face within the distance window gives the distance along the probe and the turn from
// the heading to the face's normal.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/character_b/character_b.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"

namespace {

namespace SP = CharacterBSurfaceProbe;

// Shifts an offset component by one step when it lies beyond either bound: up beyond the upper
// bound, down below the lower one.
double surface_fold(GuestContext& c, double v) {
  // The bounds are strict, so a value equal to one stays put, and the second test sees the result
  // of the first. With the test's bounds of 3 and -3 and a step of 6, 4 becomes 10 and -3.5
  // becomes -9.5.
  if (v > ldf32(guest_data::ClothStickMotionSq)) v = c.fprec(v + ldf32(guest_data::Float_2F61A0));
  if (v < ldf32(guest_data::Float_31C9D8)) v = c.fprec(v - ldf32(guest_data::Float_2F61A0));
  return v;
}

// Works through ever narrower rejections: the distance window, a missing hit reference, then the
// face flag. A false return can still have changed kDistance, while kFaceYaw is written only on
// success, so callers must test the result before using either field.
bool surface_probe(GuestContext& c, const GuestSite& site, uint32_t self) {
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  GuestVec4 offset{self + SP::kStartOffset};
  double ox = surface_fold(c, offset.get(0));
  double oy = surface_fold(c, offset.get(1));
  double oz = offset.get(2);
  double ow = offset.get(3);
  double yaw = ldf32(scene + CharacterScene::kYaw);
  c.fpush(yaw);
  x87_op_fsin(c);
  double s = c.fpop();
  c.fpush(yaw);
  x87_op_fcos(c);
  double co = c.fpop();
  // Turns the offset about the vertical axis by the scene's yaw; y and w are left out of the turn.
  // At a yaw of pi, x 0.5 and z -1 become -0.5 and 1.
  double rx = c.fprec(c.fprec_mul(ox, co) + c.fprec_mul(oz, s));
  double rz = c.fprec(c.fprec_mul(oz, co) - c.fprec_mul(ox, s));

  GuestLocal start(c, Vec4::kSize, 4);
  GuestLocal facing(c, Vec4::kSize, 4);
  GuestLocal delta(c, Vec4::kSize, 4);
  GuestLocal query(c, CharacterBFloorProbe::kQueryFrame, 4);
  GuestVec4 pos{scene + CharacterScene::kPosition};
  GuestVec4 p{start.addr()};
  p.set(0, static_cast<float>(c.fprec(pos.get(0) + rx)));
  // The constant is added to the position before the folded offset, and each sum is rounded by
  // fprec under the current FPU control word, so regrouping the terms can change the stored bits.
  // In the test, 20 + 1.5 + 0.25 gives 21.75.
  p.set(1, static_cast<float>(c.fprec(c.fprec(static_cast<double>(pos.get(1)) + ldf32(guest_data::FloatOneAndHalf)) + oy)));
  p.set(2, static_cast<float>(c.fprec(pos.get(2) + rz)));
  p.set(3, static_cast<float>(c.fprec(pos.get(3) + ow)));
  c.icall_this(site(1), guest_addr::Character_GetRotatedNegZAxis, self, facing.addr());
  GuestVec4 d{facing.addr()};
  GuestVec4 dv{delta.addr()};
  // The segment is twice the facing vector, which the distance formula below relies on: changing
  // the factor here means changing that formula too.
  for (uint32_t i = 0; i < 4; ++i) dv.set(i, static_cast<float>(c.fprec(static_cast<double>(d.get(i)) * 2.0)));
  st32(query + SegmentQuery::kHitPart, 0);
  // The hit reference is filled only by a hit: it starts empty so a miss is never read as one.
  st32(query + SegmentQuery::kHitPartRef, 0);
  c.icall_this(site(2), guest_addr::Segment_Set, query.addr(), start.addr(), delta.addr(), 0u, 0u, 0u, 0u);
  c.icall_this(site(3), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, query.addr(), 0u);

  const double one = ldf32(guest_data::FloatOne);
  const double zero = ldf32(guest_data::FloatZero);
  double t = ldf32(query + SegmentQuery::kLimit);
  // The limit is a fraction of the doubled facing vector, so 2t is the distance from the start in
  // facing lengths, and one is taken off. A t of 0.625 gives 0.25. Both window ends are accepted.
  double v = c.fprec(c.fprec(t + t) - one);
  if (v < ldf32(guest_data::Float_31C9D4)) return false;
  if (v > ldf32(guest_data::Float_2F1DB8)) return false;
  stf32(self + SP::kDistance, static_cast<float>(v));
  // The limit alone can't show a miss: an untouched t of 1.0 gives v = 1.0, which passes if the
  // window reaches that far. The empty reference settles it before the face is read.
  if (ld32(query + SegmentQuery::kHitPartRef) == 0) return false;
  c.icall_this(site(4), guest_addr::EntryRef_GetU16At6, query + SegmentQuery::kHitPartRef);
  if ((c.g_eax & SP::kFaceFlag) == 0) return false;
  GuestLocal corners(c, SP::kCornersSize, 4);
  GuestLocal words(c, SP::kCornerWordsSize, 4);
  c.icall_this(site(5), guest_addr::EntryRef_GetTriangle, query + SegmentQuery::kHitPartRef, corners.addr(),
               words.addr());
  GuestVec4 v0{corners.addr()}, v1{corners.addr() + Vec4::kSize}, v2{corners.addr() + 2 * Vec4::kSize};
  float e1[4], e2[4];
  for (uint32_t i = 0; i < 4; ++i) {
    e1[i] = static_cast<float>(c.fprec(static_cast<double>(v1.get(i)) - v0.get(i)));
    e2[i] = static_cast<float>(c.fprec(static_cast<double>(v2.get(i)) - v0.get(i)));
  }
  // Cross product of the two edges from corner 0, so the corner order decides which way the normal
  // points. Corners (0,0,0), (0,1,0), (0,0,1) give (1,0,0).
  double nx = c.fprec(c.fprec(static_cast<double>(e1[1]) * e2[2]) - c.fprec(static_cast<double>(e1[2]) * e2[1]));
  double ny = c.fprec(c.fprec(static_cast<double>(e2[0]) * e1[2]) - c.fprec(static_cast<double>(e1[0]) * e2[2]));
  double nz = c.fprec(c.fprec(static_cast<double>(e1[0]) * e2[1]) - c.fprec(static_cast<double>(e2[0]) * e1[1]));
  double q = c.fprec(c.fprec(c.fprec(nx * nx) + c.fprec(nz * nz)) + c.fprec(ny * ny));
  float n[4] = {static_cast<float>(one), 0.0f, static_cast<float>(zero), 0.0f};  // the fallback normal
  if (q >= zero) {  // ordered: a NaN takes the fallback
    c.fpush(q);
    x87_op_fsqrt(c);
    double len = c.fpop();
    // A triangle with no area has q = 0, which passes the test above; this one avoids dividing by
    // zero and leaves the fallback normal in place.
    if (len != zero) {
      double k = c.fprec_div(one, len);
      n[0] = static_cast<float>(c.fprec(nx * k));
      n[1] = static_cast<float>(c.fprec(ny * k));
      n[2] = static_cast<float>(c.fprec(nz * k));
      n[3] = static_cast<float>(c.fprec(zero * k));
    }
  }
  double dot = c.fprec(static_cast<double>(n[2]) * d.get(2));
  dot = c.fprec(dot + c.fprec(static_cast<double>(n[0]) * d.get(0)));
  dot = c.fprec(dot + c.fprec(static_cast<double>(n[1]) * d.get(1)));
  dot = c.fprec(dot + c.fprec(static_cast<double>(n[3]) * d.get(3)));
  // A positive dot product means the normal points the same way as the character's facing, so it
  // is negated to point back at the character. Facing (0,0,1) turns a normal of (0,0,1) into
  // (0,0,-1).
  if (dot > zero) {
    for (float& x : n) x = -x;
  }
  // The arctangent takes its first operand from the deeper stack slot, so x must be pushed before
  // z to get atan2(x, z). A normal of (1,0,0) gives pi/2, and a yaw of 0 then passes -pi/2 to the
  // wrap.
  c.fpush(static_cast<double>(n[0]));
  c.fpush(static_cast<double>(n[2]));
  x87_op_fpatan(c);
  double phi = c.fpop();
  c.icall_cdecl(site(6), guest_addr::WrapAngle,
                static_cast<float>(
                    c.fprec_sub(static_cast<double>(ldf32(scene + CharacterScene::kYaw)), phi)));
  // The wrapped angle comes back on the x87 stack, so this pop both reads the result and keeps the
  // stack balanced.
  stf32(self + SP::kFaceYaw, static_cast<float>(c.fpop()));
  return true;
}

}  // namespace

// thiscall (unused), 4 bytes released; AL = 1 when a flagged face lies within the window.
GUEST_FUNCTION(0x107ED0, CharacterB_ProbeSurfaceAhead) {
  uint32_t self = c.g_ecx;
  bool found = surface_probe(c, site, self);
  c.set_al(found ? 1 : 0);
  c.ret(4);
}
