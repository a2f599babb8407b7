// Character B's ledge probe: a wall ahead within reach, a top above it low enough to grab with a
// face that allows it, a wall face square to the heading and free space above the edge. On success
// the facing towards the wall, the edge point and the hang point are left for state 12.
#include <array>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/character_b_states/character_b_states.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/platform.h"

namespace {

namespace L = CharacterBLedgeAhead;
using V4 = std::array<float, 4>;

V4 load4(uint32_t a) {
  GuestVec4 g{a};
  return {g.get(0), g.get(1), g.get(2), g.get(3)};
}
void store4(uint32_t a, const V4& v) {
  GuestVec4 g{a};
  for (uint32_t i = 0; i < 4; ++i) g.set(i, v[i]);
}

// The active character's position, read afresh at each use.
V4 position() { return load4(ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition); }

// The hit fraction of a cast from start along delta (both placed in guest locals).
double cast(GuestContext& c, uint32_t ret_site, const V4& start, const V4& delta) {
  // The guest function takes addresses, so both vectors are copied into guest memory first. Its
  // result comes back on the x87 stack and must be popped exactly once, or the stack stays out of
  // step for later x87 code.
  GuestLocal s(c, Vec4::kSize, 4);
  GuestLocal d(c, Vec4::kSize, 4);
  store4(s.addr(), start);
  store4(d.addr(), delta);
  c.icall_std(ret_site, guest_addr::Character_FindScenePointForPosition, s.addr(), d.addr());
  return c.fpop();
}

// (k, 1, k) x a with k = 0.0 from the title, normalised when long enough; w as the caller gives
// it for the unnormalised case.
V4 perpendicular(GuestContext& c, const V4& a, float w_plain) {
  // With k at 0 this is (a.z, 0, -a.x), a level vector at right angles to a. For a = (0, 0, -3) it
  // gives (-3, 0, 0), then (-1, 0, 0) once normalised. The products with k are still carried out,
  // so each rounding step stays in place.
  double k = ldf32(guest_data::FloatZero);
  double one = ldf32(guest_data::FloatOne);
  V4 e = {static_cast<float>(c.fprec(a[2] - c.fprec(k * a[1]))),
          static_cast<float>(c.fprec(c.fprec(k * a[0]) - c.fprec(k * a[2]))),
          static_cast<float>(c.fprec(c.fprec(k * a[1]) - a[0])), w_plain};
  double q = c.fprec(c.fprec(c.fprec(static_cast<double>(e[0]) * e[0]) + c.fprec(static_cast<double>(e[1]) * e[1])) +
                     c.fprec(static_cast<double>(e[2]) * e[2]));
  // A NaN fails this comparison, so the square root is skipped and the vector is returned as it
  // is.
  if (q >= k) {
    double len = c.fprec_sqrt(q);
    // A vector that is too short also keeps its length and the caller's w. Only the normalised
    // result has w replaced by 0.
    if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      double s = c.fprec(one / len);
      for (int i = 0; i < 3; ++i) e[i] = static_cast<float>(c.fprec(e[i] * s));
      e[3] = static_cast<float>(c.fprec(k * s));
    }
  }
  return e;
}

// v x RotY(angle) through the title's vector transform.
V4 rotate_y(GuestContext& c, uint32_t ret_site, const V4& v, float angle) {
  // Sine and cosine are taken on the x87 and narrowed to float before they enter the matrix. At
  // angle 0 the vector (0, 0, -1) is unchanged; at a quarter turn it becomes (-1, 0, 0), apart
  // from rounding.
  c.fpush(angle);
  x87_op_fsin(c);
  float s = static_cast<float>(c.fpop());
  c.fpush(angle);
  x87_op_fcos(c);
  float co = static_cast<float>(c.fpop());
  GuestLocal m(c, Matrix4::kSize, 4);
  GuestLocal in(c, Vec4::kSize, 4);
  GuestLocal out(c, Vec4::kSize, 4);
  // Only six elements are written below, so the rest must be zeroed first.
  guest_fill32(m.addr(), 0, Matrix4::kSize / 4);
  stf32(m.addr() + Matrix4::element(0, 0), co);
  stf32(m.addr() + Matrix4::element(0, 2), -s);
  stf32(m.addr() + Matrix4::element(1, 1), 1.0f);
  stf32(m.addr() + Matrix4::element(2, 0), s);
  stf32(m.addr() + Matrix4::element(2, 2), co);
  stf32(m.addr() + Matrix4::element(3, 3), 1.0f);
  store4(in.addr(), v);
  c.icall_std(ret_site, guest_addr::Xgx_VectorTransform, out.addr(), in.addr(), m.addr());
  return load4(out.addr());
}

V4 scaled(GuestContext& c, double k, const V4& v) {
  V4 r;
  for (int i = 0; i < 4; ++i) r[i] = static_cast<float>(c.fprec(k * v[i]));
  return r;
}

// Runs the checks in order and gives up at the first that fails. The facing and the points are
// written before the last checks are done, so the stored fields describe a ledge only when the
// result is true.
bool probe(GuestContext& c, const GuestSite& site, uint32_t self) {
  const double one = ldf32(guest_data::FloatOne);
  const double reach = ldf32(guest_data::Float_31BE38);
  const double top_up = ldf32(guest_data::Float_31C9E8);
  const double side = ldf32(guest_data::FloatHundredth);
  if (ldf32(self + L::kGate) < one) return false;

  // The wall ahead.
  V4 p = position();
  V4 p0 = p;
  p0[1] = static_cast<float>(c.fprec(c.fprec(p[1] + static_cast<double>(ldf32(guest_data::Float_308ED4))) -
                                     ldf32(guest_data::Float_2F0AF0)));
  GuestLocal heading(c, Vec4::kSize, 4);
  c.icall_this(site(1), guest_addr::Character_GetHeadingNegZAxis, self, heading.addr());
  V4 v = load4(heading.addr());
  // The cast runs along the heading scaled by reach, so the fraction it returns times reach is the
  // distance to the wall. With a reach of 4, a fraction of 0.25 is a distance of 1.
  V4 a = scaled(c, reach, v);
  float d1 = static_cast<float>(c.fprec_mul(reach, cast(c, site(2), p0, a)));
  // Walls nearer than the first bound or farther than the second are refused; a distance equal to
  // either bound is accepted.
  if (d1 < ldf32(guest_data::FloatSixTenths)) return false;
  if (d1 > ldf32(guest_data::Float_30B1D8)) return false;

  // The top above it.
  {
    GuestLocal again(c, Vec4::kSize, 4);
    c.icall_this(site(3), guest_addr::Character_GetHeadingNegZAxis, self, again.addr());
    v = load4(again.addr());
  }
  V4 b = scaled(c, ldf32(guest_data::FloatOneAndHalf), v);
  p = position();
  V4 q;
  for (int i = 0; i < 4; ++i) q[i] = static_cast<float>(c.fprec(static_cast<double>(p[i]) + b[i]));
  // The downward segment starts ahead of the character and top_up above its position, which is why
  // the height below is measured from top_up.
  q[1] = static_cast<float>(c.fprec(q[1] + top_up));
  GuestLocal record(c, L::kQuerySize, 4);
  GuestLocal start(c, Vec4::kSize, 4);
  GuestLocal down(c, Vec4::kSize, 4);
  store4(start.addr(), q);
  store4(down.addr(), {0.0f, L::kDownY, 0.0f, 0.0f});
  st32(record + SegmentQuery::kHitPart, 0);
  c.icall_this(site(4), guest_addr::Segment_Set, record.addr(), start.addr(), down.addr(), 0u, 0u, 0u, 0u);
  // Both queries work on the same record, so the limit and the hit part are read only after the
  // second has run.
  c.icall_this(site(5), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, record.addr(), 0u);
  c.icall_this(site(6), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, record.addr());
  double t2 = ldf32(record + SegmentQuery::kLimit);
  // Turns the fraction down the segment into a height above the character's position. Fraction 0
  // gives top_up and fraction 1 gives 0; with a top_up of 2, a fraction of 0.25 gives 1.5.
  float h = static_cast<float>(c.fprec(top_up - c.fprec(top_up * t2)));
  if (h < ldf32(guest_data::Float_2FD954)) return false;
  if (h > reach) return false;

  // The face flags are looked at only when the record reports a result. One flag refuses the face
  // outright; the other accepts it only when the character's link side is not zero.
  if (ld8(record + SegmentQuery::kResult) != 0) {
    c.icall_this(site(7), guest_addr::EntryRef_GetU16At6, record + SegmentQuery::kHitPartRef);
    if ((c.g_eax & L::kFaceNoGrab) != 0) return false;
    c.icall_this(site(8), guest_addr::EntryRef_GetU16At6, record + SegmentQuery::kHitPartRef);
    if ((c.g_eax & L::kFaceLinkedOnly) != 0) {
      c.icall_this(site(9), guest_addr::Character_GetLinkSide, self);
      if (c.g_eax == 0) return false;
    }
  }

  // The wall's face, from a second cast beside the first.
  V4 e = perpendicular(c, a, ldf32(guest_data::FloatZero));
  V4 p1;
  // The second start point lies side away across the heading and is also raised by side. The cast
  // direction stays the same, so the two distances can be compared.
  for (int i = 0; i < 4; ++i) p1[i] = static_cast<float>(c.fprec(p0[i] + c.fprec(side * e[i])));
  p1[1] = static_cast<float>(c.fprec(p1[1] + side));
  double d2 = c.fprec_mul(reach, cast(c, site(10), p1, a));
  double delta = c.fprec(d2 - d1);
  // The offset across and the largest difference in distance are the same number, so an upright
  // wall turned more than 45 degrees from square is refused.
  if (std::fabs(delta) > side) return false;
  // The push order matters: fpatan divides the value pushed first by the one pushed last, so this
  // is the angle of delta over the constant.
  c.fpush(delta);
  c.fpush(ldf64(guest_data::Double_31BE30));
  x87_op_fpatan(c);
  double wall = c.fpop();
  float yaw = ldf32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kYaw);
  // Equal distances give an angle of 0 and leave the character's own yaw as the facing.
  stf32(self + L::kFacingYaw, static_cast<float>(c.fprec_sub(yaw, wall)));

  // The edge and the hang point below it.
  p = position();
  V4 w;
  // The edge point is the position moved d1 along the heading and then raised by h. It starts from
  // the position and not from the raised p0, because h is measured from there.
  for (int i = 0; i < 4; ++i) w[i] = static_cast<float>(c.fprec(p[i] + c.fprec(static_cast<double>(d1) * v[i])));
  w[1] = static_cast<float>(c.fprec(static_cast<double>(w[1]) + h));
  V4 o = rotate_y(c, site(11), {0.0f, L::kHangUp, L::kHangBack, 0.0f}, ldf32(self + L::kFacingYaw));
  // The turned offset is added in x and z but subtracted in y, so a positive kHangUp puts the hang
  // point below the edge.
  V4 g = {static_cast<float>(c.fprec(static_cast<double>(w[0]) + o[0])),
          static_cast<float>(c.fprec(static_cast<double>(w[1]) - o[1])),
          static_cast<float>(c.fprec(static_cast<double>(w[2]) + o[2])),
          static_cast<float>(c.fprec(static_cast<double>(w[3]) + o[3]))};
  p = position();
  V4 go;
  for (int i = 0; i < 4; ++i) go[i] = static_cast<float>(c.fprec(static_cast<double>(g[i]) - p[i]));
  // The hang point is kept twice, relative to the position just read and as an absolute point.
  store4(self + L::kHangOffset, go);
  store4(self + L::kHangPoint, g);
  store4(self + L::kEdgePoint, w);

  // Free space above the edge on both sides.
  V4 s = {g[0], static_cast<float>(c.fprec(static_cast<double>(w[1]) + ldf32(guest_data::Float_2F0AA4))), g[2], g[3]};
  // The direction of the new facing: (0, 0, -1) at yaw 0. The clearance casts use it instead of
  // the heading, so they run square to the wall.
  V4 n = rotate_y(c, site(12), {0.0f, 0.0f, -1.0f, 0.0f}, ldf32(self + L::kFacingYaw));
  V4 an = scaled(c, reach, n);
  V4 en = perpendicular(c, an, 0.0f);
  V4 s1;
  for (int i = 0; i < 4; ++i) s1[i] = static_cast<float>(c.fprec(static_cast<double>(s[i]) + en[i]));
  double clear_min = ldf32(guest_data::FloatThree);
  // Each cast must travel at least clear_min before it hits something. One blocked side is enough
  // to refuse the ledge.
  if (c.fprec_mul(reach, cast(c, site(13), s1, an)) < clear_min) return false;
  V4 s2;
  for (int i = 0; i < 4; ++i) {
    // Taking 2 x en from the first start point gives the mirrored one, s - en. It is worked out
    // from s1, so it carries the rounding of that point.
    s2[i] = static_cast<float>(c.fprec(static_cast<double>(s1[i]) - c.fprec(2.0 * en[i])));
  }
  if (c.fprec_mul(reach, cast(c, site(14), s2, an)) < clear_min) return false;
  return true;
}

}  // namespace

// thiscall, no stack arguments; AL = a ledge ahead can be grabbed (its points are stored).
GUEST_FUNCTION(0x10B850, CharacterB_ProbeLedgeAhead) {
  uint32_t self = c.g_ecx;
  bool found = probe(c, site, self);
  // Only the low byte of eax is set, so a caller must test al and not the whole register.
  c.set_al(found ? 1 : 0);
  c.ret(0);
}
