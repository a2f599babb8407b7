// Character A's ledge grab: high enough above the ground, a wall ahead within reach, its top
// within a height window, a grabbable and straight face, a corrected hang yaw and point, and two
// clear probes above the ledge; then the ledge hang state 12.
#include <array>
#include <cmath>

#include "runtime/core/guest.h"
#include "runtime/core/guest_vec.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_1/ledge_grab.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

namespace {

namespace LG = CharacterALedge;
namespace SC = CharacterAScene;

constexpr uint32_t kLedgeReachPoint = 0x1000000A;
constexpr uint32_t kLedgeHoldPoint = 0x10000009;
constexpr uint32_t kLedgePointFlags = 0x14;
constexpr uint32_t kLedgeHangAnim = 0x09000049;
constexpr uint32_t kLedgeHangState = 12;
// In this state run() answers true without changing the animation or the state, but the hang data
// is still written.
constexpr uint32_t kLedgeQuietState = 11;
constexpr uint32_t kLedgeForbidden = 0x02;
// A surface with this bit is accepted when Character_GetLinkSide answers non-zero.
constexpr uint32_t kLedgeNeedsLinkSide = 0x80;
constexpr float kLedgeWindowCentre = 0.9f;
constexpr float kLedgeHangHeight = 0.77f;

using Vec = std::array<double, 4>;

// Carries the guest context through one grab attempt. Vectors are held as doubles so that a value
// can keep x87 precision, and f32() marks where it is rounded to a stored float. Moving such a
// rounding can change the last bit of the hang data.
struct Ledge {
  GuestContext& c;
  const GuestSite& site;
  uint32_t self;

  double zero() const { return ldf32(guest_data::FloatZero); }
  Vec load(uint32_t a) const { return {ldf32(a), ldf32(a + Vec4::kY), ldf32(a + Vec4::kZ), ldf32(a + Vec4::kW)}; }
  void store(uint32_t a, const Vec& v) const {
    for (uint32_t i = 0; i < 4; ++i) stf32(a + 4 * i, static_cast<float>(v[i]));
  }
  // Rounded as the stored floats they are.
  Vec f32(const Vec& v) const {
    Vec r;
    for (int i = 0; i < 4; ++i) r[i] = static_cast<float>(v[i]);
    return r;
  }
  Vec add(const Vec& a, const Vec& b) const { return f32(add_x87(a, b)); }
  Vec sub(const Vec& a, const Vec& b) const {
    Vec r;
    for (int i = 0; i < 4; ++i) r[i] = c.fprec_sub(a[i], b[i]);
    return f32(r);
  }
  Vec scale(double k, const Vec& v) const { return f32(scale_x87(k, v)); }
  // The same steps with the results left on the x87 stack, for vectors used inside one formula.
  Vec add_x87(const Vec& a, const Vec& b) const {
    Vec r;
    for (int i = 0; i < 4; ++i) r[i] = c.fprec_add(a[i], b[i]);
    return r;
  }
  Vec scale_x87(double k, const Vec& v) const {
    Vec r;
    for (int i = 0; i < 4; ++i) r[i] = c.fprec_mul(k, v[i]);
    return r;
  }

  // Returns the fraction of delta that was reached, so the caller multiplies by the probe length
  // to get a distance. The result arrives on the x87 stack and must be popped, or repeated calls
  // would fill that stack.
  double cast(uint32_t ret, const Vec& start, const Vec& delta) {
    GuestLocal s(c, Vec4::kSize, 4);
    GuestLocal d(c, Vec4::kSize, 4);
    store(s.addr(), start);
    store(d.addr(), delta);
    c.icall_std(ret, guest_addr::Character_FindScenePointForPosition, s.addr(), d.addr());
    return c.fpop();
  }
  bool model_point(uint32_t ret, uint32_t id) {
    GuestLocal buf(c, Vec4::kSize, 4);
    c.icall_this(ret, guest_addr::Character_GetModelPointById, self, id, kLedgePointFlags, buf.addr());
    return c.al() != 0;
  }
  // cross((Z, 1, Z), d), scaled to unit length when long enough; w is Z, or `w_unscaled` when
  // the vector is left as it is. The result is left on the x87 stack.
  Vec side(const Vec& d, double w_unscaled) {
    // With Z = 0 this is (d.z, 0, -d.x): for d = (0, 0, -2) the raw vector (-2, 0, 0) has length 2
    // and becomes (-1, 0, 0).
    double k = zero();
    Vec n{c.fprec(c.fprec_mul(1.0, d[2]) - c.fprec_mul(k, d[1])),
          c.fprec(c.fprec_mul(k, d[0]) - c.fprec_mul(k, d[2])),
          c.fprec(c.fprec_mul(k, d[1]) - c.fprec_mul(1.0, d[0])), k};
    double len_sq = c.fprec(c.fprec(c.fprec(n[0] * n[0]) + c.fprec(n[1] * n[1])) + c.fprec(n[2] * n[2]));
    if (len_sq >= k) {
      double len = c.fprec_sqrt(len_sq);
      // Shorter vectors skip the division, which would blow up near zero length.
      if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
        double s = c.fprec(ldf32(guest_data::FloatOne) / len);
        return scale_x87(s, n);
      }
    }
    n[3] = w_unscaled;
    return n;
  }
  // v turned about the vertical axis by yaw, through the 4-component transform.
  Vec turned(uint32_t ret, const Vec& v, float yaw) {
    // Sine and cosine are rounded to float before they enter the matrix. At yaw 0 the matrix is
    // the identity.
    c.fpush(yaw);
    x87_op_fcos(c);
    float cs = static_cast<float>(c.fpop());
    c.fpush(yaw);
    x87_op_fsin(c);
    float sn = static_cast<float>(c.fpop());
    GuestLocal m(c, Matrix4::kSize, 4);
    GuestLocal in(c, Vec4::kSize, 4);
    GuestLocal out(c, Vec4::kSize, 4);
    GuestMat4{m.addr()}.flat().store({cs, 0.0f, -sn, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, sn, 0.0f, cs, 0.0f, 0.0f, 0.0f,
                                       0.0f, 1.0f});
    store(in.addr(), v);
    c.icall_std(ret, guest_addr::Xgx_VectorTransform, out.addr(), in.addr(), m.addr());
    return load(out.addr());
  }

  // Rejections up to the hold point lookup leave the character's hang fields alone. The hang yaw,
  // offset and point are written before the clearance probes, so a false answer from those still
  // leaves new hang data behind.
  bool run() {
    uint32_t scene = ld32(self + CharacterAState::kSceneObject);
    double two = ldf32(guest_data::FloatTwo);
    double half = ldf32(guest_data::FloatHalf);
    double y0 = ldf32(scene + SC::kPosition + Vec4::kY);
    // Each recorded height must lie at least two below the character, and exactly two passes. At y
    // 10, a height of 8.5 leaves 1.5 and ends the attempt.
    for (uint32_t field : {LG::kGroundA, LG::kGroundB, LG::kGroundC}) {
      if (c.fprec(y0 - ldf32(self + field)) < two) return false;
    }
    if (!model_point(site(1), kLedgeReachPoint)) return false;
    // This position comes from the active character's scene object, while y0 and the yaw come from
    // self's own.
    Vec p = load(ld32(guest_data::ActiveCharacterSceneObject) + SC::kPosition);
    Vec o1 = p;
    o1[1] = static_cast<float>(c.fprec(c.fprec_add(p[1], ldf32(guest_data::Float_30E270)) - half));
    Vec h;
    {
      GuestLocal hb(c, Vec4::kSize, 4);
      c.icall_this(site(2), guest_addr::Character_GetHeadingNegZAxis, self, hb.addr());
      h = load(hb.addr());
    }
    // s is the probe length, so s times the fraction is a distance: with s = 2, a fraction of 0.5
    // puts the wall at 1.0. Both distance limits are inclusive. A probe that runs its full length
    // of 2 lies past the upper limit of 1.5 and is rejected.
    double s = ldf32(guest_data::Float_31BE38);
    Vec d1 = scale(s, h);
    double t1 = cast(site(3), o1, d1);
    float dist1 = static_cast<float>(c.fprec_mul(s, t1));
    if (dist1 < half || dist1 > ldf32(guest_data::FloatOneAndHalf)) return false;

    // S is formed on the x87 stack and stored before its y is raised.
    Vec start = f32(add_x87(add_x87(p, scale_x87(2.0, h)), scale_x87(half, h)));
    start[1] = static_cast<float>(c.fprec(start[1] + two));
    double t;
    bool hit;
    uint32_t flags_bad = 0;
    {
      GuestLocal rec(c, LG::kQuerySize, 4);
      GuestLocal sv(c, Vec4::kSize, 4);
      GuestLocal ev(c, Vec4::kSize, 4);
      store(sv.addr(), start);
      store(ev.addr(), {0.0, -2.0, 0.0, 0.0});
      st32(rec + SegmentQuery::kHitPart, 0);
      c.icall_this(site(4), guest_addr::Segment_Set, rec.addr(), sv.addr(), ev.addr(), 0u, 0u, 0u, 0u);
      // Both queries work on the same record, so the limit and the result are read after the
      // second one.
      c.icall_this(site(5), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, rec.addr(), 0u);
      c.icall_this(site(6), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, rec.addr());
      t = ldf32(rec + SegmentQuery::kLimit);
      hit = ld8(rec + SegmentQuery::kResult) != 0;
      // A miss is not rejected here. It skips the surface checks, and with the limit still at 1
      // the ledge height is 2 - 2 = 0, which fails the window below.
      if (hit) {
        c.icall_this(site(7), guest_addr::EntryRef_GetU16At6, rec + SegmentQuery::kHitPartRef);
        if ((c.g_eax & kLedgeForbidden) != 0) {
          flags_bad = 1;
        } else {
          c.icall_this(site(8), guest_addr::EntryRef_GetU16At6, rec + SegmentQuery::kHitPartRef);
          if ((c.g_eax & kLedgeNeedsLinkSide) != 0) {
            c.icall_this(site(9), guest_addr::Character_GetLinkSide, self);
            if (c.g_eax == 0) flags_bad = 1;
          }
        }
      }
    }
    if (flags_bad) return false;
    // The segment starts two above the position and drops by 2, so a hit at t = 0.5 means a ledge
    // 1.0 above the position.
    float ledge = static_cast<float>(c.fprec(two - c.fprec(2.0 * t)));
    // The bounds are rounded to float like the ledge height, and equality counts as inside. With
    // half at 0.5 the window is 0.4 to 1.4.
    if (ledge < static_cast<float>(c.fprec(kLedgeWindowCentre - half)) ||
        ledge > static_cast<float>(c.fprec(half + kLedgeWindowCentre))) {
      return false;
    }
    Vec n = side(d1, zero());
    // The second forward probe starts this far beside and above the first. On a wall square to the
    // heading both distances agree and dd is 0; a larger difference than this is rejected in
    // either direction.
    double hund = ldf32(guest_data::FloatHundredth);
    Vec o2 = add(o1, scale_x87(hund, n));  // N stays on the x87 stack for the offset
    o2[1] = static_cast<float>(c.fprec(o2[1] + hund));
    double t2 = cast(site(10), o2, d1);
    float dd = static_cast<float>(c.fprec(c.fprec_mul(s, t2) - dist1));
    if (std::fabs(dd) > hund) return false;
    if (!model_point(site(11), kLedgeHoldPoint)) return false;

    // fpatan divides the value pushed first by the one pushed last, so dd must go first: dd =
    // 0.125 over 1.0 gives atan2(0.125, 1.0).
    c.fpush(dd);
    c.fpush(ldf64(guest_data::Double_31BE30));
    x87_op_fpatan(c);
    float yaw_h = static_cast<float>(c.fprec_sub(ldf32(scene + SC::kYaw), c.fpop()));
    stf32(self + LG::kHangYaw, yaw_h);
    // With the character facing -Z at yaw 0, this offset stands one unit back from the wall; its y
    // is later taken off the ledge top.
    Vec v = turned(site(12), {0.0, kLedgeHangHeight, 1.0, 0.0}, yaw_h);
    Vec l = add_x87(p, scale_x87(dist1, h));  // the wall point is used only inside G's sums
    float top = static_cast<float>(
        c.fprec(c.fprec_add(static_cast<double>(ledge), p[1]) + c.fprec_mul(dist1, h[1])));
    // The y comes from the ledge top, not from the wall point: a ledge 1.0 above y 10 gives 11,
    // less 0.77, so 10.23.
    Vec g = f32({c.fprec_add(l[0], v[0]), c.fprec(top - v[1]), c.fprec_add(l[2], v[2]),
                 c.fprec_add(l[3], v[3])});
    store(self + LG::kHangOffset, sub(g, p));
    store(self + LG::kHangPoint, g);

    // Reading back the stored yaw means that the correction from dd also turns the clearance
    // probes and their side vector.
    Vec f = turned(site(13), {0.0, 0.0, -1.0, 0.0}, ldf32(self + LG::kHangYaw));
    Vec d3 = scale(s, f);
    Vec m = f32(side(d3, 0.0));  // kept in the frame for both clearance probes
    // The height is built from top because the y of g already lies 0.77 below it.
    Vec b{g[0], static_cast<float>(c.fprec(static_cast<double>(top) + ldf32(guest_data::Float_2F0AA4))), g[2], g[3]};
    Vec bm = add(b, m);
    double clear = ldf32(guest_data::FloatThree);
    // A blocked first side ends the attempt before the second cast. The other start is bm less
    // twice m, one side vector beyond the hang point.
    if (c.fprec_mul(s, cast(site(14), bm, d3)) < clear) return false;
    if (c.fprec_mul(s, cast(site(15), sub(bm, scale(2.0, m)), d3)) < clear) return false;
    if (lds32(self + CharacterAState::kBehaviourState) == static_cast<int32_t>(kLedgeQuietState)) return true;
    c.icall_this(site(16), guest_addr::Character_RequestAnimation, self, kLedgeHangAnim);
    c.icall_this(site(17), guest_addr::Character_SetBehaviourState, self, kLedgeHangState, 0u, 0u);
    return true;
  }
};

}  // namespace

// No stack arguments; AL = 1 when the grab was taken (in state 11: found), else 0.
GUEST_FUNCTION(0xEF740, CharacterA_TryLedgeGrab) {
  Ledge ledge{c, site, c.g_ecx};
  bool taken = ledge.run();
  c.set_al(taken ? 1 : 0);
  c.ret(0);
}
