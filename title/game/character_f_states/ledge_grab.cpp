// Character F's ledge grab probe: a wall straight ahead at head height, a ledge top in front of it
// within the height window on a surface that may be grabbed, an even wall face, and room above
// the ledge on both sides of the hang position. On the later paths the facing, the hang offset,
// the hang position and the ledge point are stored for the grabbing states.
#include <array>
#include <cmath>

#include "runtime/core/guest.h"
#include "runtime/core/guest_x87_ops.h"
#include "title/common/layouts.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"

namespace {

namespace F = CharacterFStateFields;
namespace Q = CharacterFProbeQuery;
using LedgeV4 = std::array<float, 4>;

constexpr float kLedgeRayDown = -3.0f;
constexpr float kHangDown = 2.45f;
constexpr float kHangBack = 1.0f;

LedgeV4 ledge_load(uint32_t a) {
  GuestVec4 g{a};
  return {g.get(0), g.get(1), g.get(2), g.get(3)};
}

void ledge_store(uint32_t a, const LedgeV4& v) {
  GuestVec4 g{a};
  for (uint32_t i = 0; i < 4; ++i) g.set(i, v[i]);
}

// The active character's scene position, read afresh at each use.
LedgeV4 ledge_position() {
  return ledge_load(ld32(guest_data::ActiveCharacterSceneObject) + CharacterFStateScene::kPosition);
}

LedgeV4 ledge_scaled(GuestContext& c, double k, const LedgeV4& v) {
  LedgeV4 r;
  for (uint32_t i = 0; i < 4; ++i) r[i] = static_cast<float>(c.fprec(k * v[i]));
  return r;
}

// The hit fraction of a probe from origin along vector.
double ledge_probe(GuestContext& c, uint32_t ret, const LedgeV4& origin, const LedgeV4& vector) {
  GuestLocal o(c, Vec4::kSize, 4);
  GuestLocal v(c, Vec4::kSize, 4);
  ledge_store(o.addr(), origin);
  ledge_store(v.addr(), vector);
  c.icall_std(ret, guest_addr::Character_FindScenePointForPosition, o.addr(), v.addr());
  return c.fpop();
}

LedgeV4 ledge_heading(GuestContext& c, uint32_t ret, uint32_t self) {
  GuestLocal h(c, Vec4::kSize, 4);
  c.icall_this(ret, guest_addr::Character_GetHeadingNegZAxis, self, h.addr());
  return ledge_load(h.addr());
}

// The horizontal side vector of v, scaled to unit length when it is long enough; its fourth
// component is `w` unscaled, Z x f scaled.
LedgeV4 ledge_side(GuestContext& c, const LedgeV4& v, float w) {
  double z = ldf32(guest_data::FloatZero);
  LedgeV4 s = {static_cast<float>(c.fprec(v[2] - c.fprec(z * v[1]))),
               static_cast<float>(c.fprec(c.fprec(z * v[0]) - c.fprec(z * v[2]))),
               static_cast<float>(c.fprec(c.fprec(z * v[1]) - v[0])), w};
  double q = c.fprec(c.fprec(c.fprec(static_cast<double>(s[0]) * s[0]) + c.fprec(static_cast<double>(s[1]) * s[1])) +
                     c.fprec(static_cast<double>(s[2]) * s[2]));
  if (q >= z) {
    double n = c.fprec_sqrt(q);
    if (n > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      double f = c.fprec_div(ldf32(guest_data::FloatOne), n);
      for (uint32_t i = 0; i < 3; ++i) s[i] = static_cast<float>(c.fprec(s[i] * f));
      s[3] = static_cast<float>(c.fprec(z * f));
    }
  }
  return s;
}

// v times the Y rotation by angle (as the x87 holds it), through the graphics library's vector
// transform.
LedgeV4 ledge_rotate_y(GuestContext& c, uint32_t ret, const LedgeV4& v, double angle) {
  c.fpush(angle);
  x87_op_fsin(c);
  float s = static_cast<float>(c.fpop());
  c.fpush(angle);
  x87_op_fcos(c);
  float co = static_cast<float>(c.fpop());
  GuestLocal m(c, Matrix4::kSize, 4);
  GuestLocal in(c, Vec4::kSize, 4);
  GuestLocal out(c, Vec4::kSize, 4);
  guest_fill32(m.addr(), 0, Matrix4::kSize / 4);
  stf32(m + Matrix4::element(0, 0), co);
  stf32(m + Matrix4::element(0, 2), -s);
  stf32(m + Matrix4::element(1, 1), 1.0f);
  stf32(m + Matrix4::element(2, 0), s);
  stf32(m + Matrix4::element(2, 2), co);
  stf32(m + Matrix4::element(3, 3), 1.0f);
  ledge_store(in.addr(), v);
  c.icall_std(ret, guest_addr::Xgx_VectorTransform, out.addr(), in.addr(), m.addr());
  return ledge_load(out.addr());
}

bool ledge_find(GuestContext& c, const GuestSite& site, uint32_t self) {
  if (ldf32(self + F::kLedgeGate) < ldf32(guest_data::FloatOne)) return false;
  const double reach = ldf32(guest_data::Float_31BE38);
  const double k = ldf32(guest_data::FloatThree);

  // Stage 1: the wall at head height.
  LedgeV4 p = ledge_position();
  LedgeV4 o1 = p;
  o1[1] = static_cast<float>(c.fprec(c.fprec(static_cast<double>(ldf32(guest_data::FloatTwo)) + p[1]) -
                                     ldf32(guest_data::Float_2F0AF0)));
  LedgeV4 d = ledge_scaled(c, reach, ledge_heading(c, site(1), self));
  float d1 = static_cast<float>(c.fprec_mul(reach, ledge_probe(c, site(2), o1, d)));
  if (d1 < ldf32(guest_data::FloatSixTenths)) return false;
  if (d1 > ldf32(guest_data::Float_30B1D8)) return false;

  // Stage 2: the ledge top in front of the wall.
  LedgeV4 h = ledge_heading(c, site(3), self);
  LedgeV4 r = ledge_scaled(c, ldf32(guest_data::FloatOneAndHalf), h);
  p = ledge_position();
  LedgeV4 o2;
  for (uint32_t i = 0; i < 4; ++i) o2[i] = static_cast<float>(c.fprec(static_cast<double>(p[i]) + r[i]));
  o2[1] = static_cast<float>(c.fprec(k + o2[1]));
  float height;
  {
    GuestLocal record(c, Q::kSize, 4);
    GuestLocal start(c, Vec4::kSize, 4);
    GuestLocal down(c, Vec4::kSize, 4);
    ledge_store(start.addr(), o2);
    ledge_store(down.addr(), {0.0f, kLedgeRayDown, 0.0f, 0.0f});
    c.icall_this(site(4), guest_addr::Segment_Set, record.addr(), start.addr(), down.addr(), 0u, 0u, 0u, 0u);
    c.icall_this(site(5), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, record.addr(), 0u);
    c.icall_this(site(6), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, record.addr());
    height = static_cast<float>(c.fprec(k - c.fprec(k * ldf32(record + Q::kHitFraction))));
    if (height < ldf32(guest_data::Float_31D838)) return false;
    if (height > ldf32(guest_data::Float_3150C4)) return false;
    if (ld8(record + Q::kHitHasEntry) != 0) {
      c.icall_this(site(7), guest_addr::EntryRef_GetU16At6, record + Q::kHitRef);
      if ((c.g_eax & CharacterFLedgeSurface::kNoGrab) != 0) return false;
      c.icall_this(site(8), guest_addr::EntryRef_GetU16At6, record + Q::kHitRef);
      if ((c.g_eax & CharacterFLedgeSurface::kLinkedOnly) != 0) {
        c.icall_this(site(9), guest_addr::Character_GetLinkSide, self);
        if (c.g_eax == 0) return false;
      }
    }
  }

  // Stage 3: an even wall face, and the facing square to it.
  const double side = ldf32(guest_data::FloatHundredth);
  LedgeV4 s = ledge_side(c, d, ldf32(guest_data::FloatZero));
  LedgeV4 o3;
  for (uint32_t i = 0; i < 4; ++i) o3[i] = static_cast<float>(c.fprec(o1[i] + c.fprec(side * s[i])));
  o3[1] = static_cast<float>(c.fprec(c.fprec(side + o1[1]) + c.fprec(side * s[1])));
  double d3 = c.fprec_mul(reach, ledge_probe(c, site(10), o3, d));
  double delta = c.fprec(d3 - d1);
  if (std::fabs(delta) > side) return false;
  c.fpush(delta);
  c.fpush(ldf64(guest_data::Double_31BE30));
  x87_op_fpatan(c);
  double turn = c.fpop();
  double yaw = ldf32(ld32(self + F::kSceneObject) + CharacterFStateScene::kYaw);
  // The facing is stored, but the hang position turns by the value still on the x87 stack.
  double a = c.fprec_sub(yaw, turn);
  stf32(self + F::kTargetYaw, static_cast<float>(a));

  // Stage 4: the ledge point and the hang position below it.
  LedgeV4 u = ledge_scaled(c, d1, h);
  p = ledge_position();
  LedgeV4 w = {static_cast<float>(c.fprec(static_cast<double>(p[0]) + u[0])),
               static_cast<float>(c.fprec(static_cast<double>(height) + c.fprec(static_cast<double>(p[1]) + u[1]))),
               static_cast<float>(c.fprec(static_cast<double>(p[2]) + u[2])),
               static_cast<float>(c.fprec(static_cast<double>(p[3]) + u[3]))};
  LedgeV4 g = ledge_rotate_y(c, site(11), {0.0f, kHangDown, kHangBack, 0.0f}, a);
  LedgeV4 x = {static_cast<float>(c.fprec(static_cast<double>(w[0]) + g[0])),
               static_cast<float>(c.fprec(static_cast<double>(w[1]) - g[1])),
               static_cast<float>(c.fprec(static_cast<double>(w[2]) + g[2])),
               static_cast<float>(c.fprec(static_cast<double>(w[3]) + g[3]))};
  p = ledge_position();
  LedgeV4 off;
  for (uint32_t i = 0; i < 4; ++i) off[i] = static_cast<float>(c.fprec(static_cast<double>(x[i]) - p[i]));
  ledge_store(self + F::kHangOffset, off);
  ledge_store(self + F::kHangPoint, x);
  ledge_store(self + F::kLedgePoint, w);

  // Stage 5: room above the ledge on both sides.
  LedgeV4 fwd = ledge_rotate_y(c, site(12), {0.0f, 0.0f, -1.0f, 0.0f}, ldf32(self + F::kTargetYaw));
  LedgeV4 dn = ledge_scaled(c, reach, fwd);
  LedgeV4 sn = ledge_side(c, dn, 0.0f);
  LedgeV4 o5 = {x[0], static_cast<float>(c.fprec(static_cast<double>(w[1]) + ldf32(guest_data::Float_2F0AA4))), x[2],
                x[3]};
  for (uint32_t i = 0; i < 4; ++i) o5[i] = static_cast<float>(c.fprec(static_cast<double>(o5[i]) + sn[i]));
  if (c.fprec_mul(reach, ledge_probe(c, site(13), o5, dn)) < k) return false;
  for (uint32_t i = 0; i < 4; ++i) o5[i] = static_cast<float>(c.fprec(o5[i] - c.fprec(2.0 * sn[i])));
  if (c.fprec_mul(reach, ledge_probe(c, site(14), o5, dn)) < k) return false;
  return true;
}

}  // namespace

// thiscall, pops 0: AL = a ledge ahead can be grabbed; its facing and points are stored.
GUEST_FUNCTION(0x127D00, CharacterF_FindLedgeGrab) {
  uint32_t self = c.g_ecx;
  bool found = ledge_find(c, site, self);
  c.set_al(found ? 1 : 0);
  c.ret(0);
}
