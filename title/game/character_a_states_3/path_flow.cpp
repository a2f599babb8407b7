// The flow that the level's flow paths exert on the active character: the nearest segment of the
// nearest path sharing the caller's mask gives a target (along the path and towards it, fading
// between the inner and outer radius), and character A's smoothed flow vector moves towards it.
#include <cmath>
#include <limits>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/character_base/character_object.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"

namespace {
namespace PF = PathFlowState;
namespace FO = FlowPathObject;
namespace FN = FlowPathNode;
namespace FP = FlowPoint;
namespace PLA = PointListAsset;

constexpr uint32_t kPointXyz = 12;  // the x, y and z of a point

// Works in two stages: search runs once per path object and keeps the closest segment so far in
// the best_ fields, then target turns that segment into a flow vector. Both stages work through
// the same guest records a, b and q, so each must load its segment and call nearest before reading
// q. The best_ fields mean something only once found is true.
struct Flow {
  GuestContext& c;
  const GuestSite& site;
  // a and b hold the segment's ends, p the character's position and q the point that nearest
  // writes.
  uint32_t a, b, p, q;  // 16-byte records on the guest stack
  // A squared distance; target takes its root when it needs the real one.
  float best;
  bool found = false;
  uint32_t best_object = 0, best_list = 0, best_segment = 0;

  // Each r around an operation stands for one x87 rounding at the current precision, and f adds
  // the rounding of a float store. Regrouping the sums or removing an r can change result bits.
  double r(double v) { return c.fprec(v); }
  float f(double v) { return static_cast<float>(c.fprec(v)); }
  double fl(uint32_t at) { return static_cast<double>(ldf32(at)); }

  // The point array of a list, or 0.
  static uint32_t points(uint32_t list) { return guest_self_relative(list + PLA::kTableOffset); }

  // Reads entries i and i + 1, so i must be below the count less one. Only x, y and z are copied,
  // and w is cleared separately.
  void load_segment(uint32_t pts, uint32_t i) {
    guest_copy(a, pts + PointEntry::kSize * i, kPointXyz);
    stf32(a + Vec4::kW, 0.0f);
    guest_copy(b, pts + PointEntry::kSize * (i + 1), kPointXyz);
    stf32(b + Vec4::kW, 0.0f);
  }

  void nearest(uint32_t ret) { c.icall_cdecl(ret, guest_addr::VectorRoutineC, q, a, b, p); }

  double sqrt_of(double v) {
    c.fpush(v);
    x87_op_fsqrt(c);
    return c.fpop();
  }

  // A length from a squared length: its root, or c0 when the sum is below c0 or a NaN.
  double length_or_floor(double sq) {
    double c0 = fl(guest_data::FloatZero);
    // A NaN passes the negated comparison, so it needs its own test to reach the floor.
    if (!(sq < c0) && !std::isnan(sq)) return sqrt_of(sq);
    return c0;
  }

  void search(uint32_t obj, uint32_t mask) {
    uint32_t node = ld32(obj + FO::kNode);
    // One shared bit is enough: mask 6 matches a node mask of 4 but not one of 1.
    if (node == 0 || (mask & ld32(node + FN::kMask)) == 0) return;
    uint32_t id = ld32(node + FN::kPointList);
    if (id == 0) return;
    c.icall_this(site(3), guest_addr::AssetManager_Find, guest_data::AssetManager, id);
    uint32_t list = c.g_eax;
    if (list == 0) return;
    // The count is signed, so an empty list gives -1 and is refused here; a single point has no
    // segment either.
    if (lds32(list + PLA::kCount) - 1 <= 0) return;
    // A list with points but no point array is skipped rather than read at address 0.
    if (points(list) == 0) return;
    for (int32_t i = 0; i < lds32(list + PLA::kCount) - 1; ++i) {
      uint32_t pts = points(list);
      load_segment(pts, static_cast<uint32_t>(i));
      float d[4], bp[4];
      for (uint32_t k = 0; k < 3; ++k) {
        d[k] = f(fl(b + 4 * k) - fl(a + 4 * k));
        bp[k] = f(fl(b + 4 * k) - fl(p + 4 * k));
      }
      d[3] = 0.0f;
      bp[3] = -ldf32(p + Vec4::kW);
      // The sign tells whether the position lies before the segment's end. From x = 0 to 10, a
      // position at 4 gives 10 x 6 = 60 and is measured; one at 12 gives -20 and is left to the
      // next segment.
      double dot = r(r(r(r(static_cast<double>(d[1]) * bp[1]) + r(static_cast<double>(d[2]) * bp[2])) +
                         r(static_cast<double>(d[3]) * bp[3])) +
                     r(static_cast<double>(d[0]) * bp[0]));
      bool last = i == lds32(list + PLA::kCount) - 2;
      // The last segment is measured whatever the sign, so a position past the end of the path
      // still gets a candidate.
      if (!(dot > fl(guest_data::FloatZero)) && !last) continue;
      nearest(site(4));
      float dq[4];
      for (uint32_t k = 0; k < 4; ++k) dq[k] = f(fl(p + 4 * k) - fl(q + 4 * k));
      double d2 = r(r(r(static_cast<double>(dq[0]) * dq[0]) + r(static_cast<double>(dq[1]) * dq[1])) +
                    r(static_cast<double>(dq[2]) * dq[2]));
      // The strict comparison keeps the earlier segment or object on a tie. The fixed limit drops
      // segments that are too far away, even when nothing else was found. The w difference does
      // not enter d2.
      if (d2 < fl(guest_data::Float_2F0DB0) && d2 < best) {
        best = static_cast<float>(d2);
        best_list = list;
        best_segment = static_cast<uint32_t>(i);
        best_object = obj;
        found = true;
      }
    }
  }

  // The target from the nearest segment, into t[4].
  void target(float t[4]) {
    double c0 = fl(guest_data::FloatZero);
    double c1 = fl(guest_data::FloatOne);
    double len_min = fl(guest_data::NormaliseMinLength_2F03A0);
    double scale = fl(guest_data::FloatThousandth);
    double cut = fl(guest_data::FloatHundredth);
    uint32_t pts = points(best_list);
    uint32_t p0 = pts + PointEntry::kSize * best_segment;
    uint32_t p1 = p0 + PointEntry::kSize;
    // search leaves its last loaded segment in a and b, which need not be the best one, so the
    // segment and q are worked out again.
    load_segment(pts, best_segment);
    nearest(site(5));

    // Towards the segment, normalised when long enough.
    float v[4];
    for (uint32_t k = 0; k < 3; ++k) v[k] = f(fl(q + 4 * k) - fl(p + 4 * k));
    v[3] = 0.0f;
    double l2 = r(r(r(static_cast<double>(v[0]) * v[0]) + r(static_cast<double>(v[2]) * v[2])) +
                  r(static_cast<double>(v[1]) * v[1]));
    if (!(l2 < c0) && !std::isnan(l2)) {
      double len = sqrt_of(l2);
      // A position on or almost on the path has no usable direction, so v keeps its tiny length
      // and no division by it takes place. Otherwise (0, 3, 4) has length 5 and becomes (0, 0.6,
      // 0.8).
      if (len > len_min) {
        double inv = r(c.fprec_div(c1, len));
        for (uint32_t k = 0; k < 3; ++k) v[k] = f(inv * v[k]);
        v[3] = f(c0 * inv);
      }
    }

    // Where the nearest point lies along the segment.
    float e[4], fq[4];
    for (uint32_t k = 0; k < 4; ++k) {
      e[k] = f(fl(b + 4 * k) - fl(a + 4 * k));
      fq[k] = f(fl(q + 4 * k) - fl(a + 4 * k));
    }
    double len_e = length_or_floor(r(r(r(static_cast<double>(e[1]) * e[1]) + r(static_cast<double>(e[2]) * e[2])) +
                                     r(static_cast<double>(e[0]) * e[0])));
    double len_f = length_or_floor(r(r(r(static_cast<double>(fq[1]) * fq[1]) + r(static_cast<double>(fq[2]) * fq[2])) +
                                     r(static_cast<double>(fq[0]) * fq[0])));
    // The share of the segment covered up to q: 4 along a length of 10 gives 0.4, the weight
    // between the values of the two end points.
    double tt = r(c.fprec_div(len_f, len_e));
    if (tt > c1) {
      tt = c1;
    } else if (tt < c0) {
      tt = c0;
    }

    auto lerp = [&](double from, double to) {
      return r(c.fprec_add(r(r(c.fprec_sub(to, from)) * tt), from));
    };
    // Speed and pull are 16-bit numbers in thousandths, unlike the radii, which are floats. Ends
    // of 1000 and 2000 with a weight of 0.4 give 1 + 1 x 0.4 = 1.4.
    double s0 = r(static_cast<double>(ld16(p0 + FP::kSpeed)) * scale);
    double pl0 = r(static_cast<double>(ld16(p0 + FP::kPull)) * scale);
    float speed = f(lerp(s0, r(static_cast<double>(ld16(p1 + FP::kSpeed)) * scale)));
    float pull = f(lerp(pl0, r(static_cast<double>(ld16(p1 + FP::kPull)) * scale)));
    float inner = f(lerp(fl(p0 + FP::kInner), fl(p1 + FP::kInner)));
    double outer = lerp(fl(p0 + FP::kOuter), fl(p1 + FP::kOuter));

    uint32_t node = ld32(best_object + FO::kNode);
    if (node != 0) {
      // Each node value replaces the path's own independently, and only when it exceeds the cut,
      // so zero or a negative number leaves the interpolated value in place.
      if (fl(node + FN::kSpeedOverride) > cut) speed = ldf32(node + FN::kSpeedOverride);
      if (fl(node + FN::kPullOverride) > cut) pull = ldf32(node + FN::kPullOverride);
      if (fl(node + FN::kInnerOverride) > cut) inner = ldf32(node + FN::kInnerOverride);
      if (fl(node + FN::kOuterOverride) > cut) outer = fl(node + FN::kOuterOverride);
    }
    // Taken after the overrides, so a replaced radius also changes the width of the fade.
    float width = f(outer - inner);

    // The segment's direction, normalised when long enough.
    float dir[3] = {e[0], e[1], e[2]};
    double dir_w = c0;
    double ld2 = r(r(r(static_cast<double>(e[2]) * e[2]) + r(static_cast<double>(e[1]) * e[1])) +
                   r(static_cast<double>(e[0]) * e[0]));
    if (!(ld2 < c0) && !std::isnan(ld2)) {
      double l = sqrt_of(ld2);
      float l32 = static_cast<float>(l);
      if (l > len_min) {
        // This division uses the length rounded to float, while the one for v uses the unrounded
        // root; merging the two would alter bits.
        double inv = r(c1 / l32);
        for (uint32_t k = 0; k < 3; ++k) dir[k] = f(inv * dir[k]);
        dir_w = r(c0 * inv);
      }
    }
    for (uint32_t k = 0; k < 3; ++k) t[k] = f(static_cast<double>(dir[k]) * speed);
    t[3] = f(dir_w * speed);
    float u[4];
    for (uint32_t k = 0; k < 4; ++k) u[k] = f(static_cast<double>(v[k]) * pull);

    // The fade between the inner and the outer radius.
    double k = c1;
    double dist = sqrt_of(best);
    float dist32 = static_cast<float>(dist);
    // Full strength holds up to the inner radius. With inner 2, outer 6 and a distance of 5, k = 1
    // - 3 / 4 = 0.25, and beyond the outer radius it stops at 0. A width of zero or less skips the
    // fade and its division, leaving k at 1.
    if (dist > inner && width > c0) {
      k = r(c1 - r(r(static_cast<double>(dist32) - inner) / width));
      if (k > c1) {
        k = c1;
      } else if (k < c0) {
        k = c0;
      }
    }
    for (uint32_t j = 0; j < 4; ++j) t[j] = f(k * t[j]);
    // The flag turns round only the part along the path. It has to act before u is added, or the
    // pull would push the character away from the path.
    if ((ld8(best_object + FO::kFlags) & 1) != 0) {
      double flag = fl(guest_data::FloatMinusOne);
      for (uint32_t j = 0; j < 4; ++j) t[j] = f(flag * t[j]);
    }
    for (uint32_t j = 0; j < 3; ++j) u[j] = f(k * u[j]);
    double uw = r(k * u[3]);
    for (uint32_t j = 0; j < 3; ++j) t[j] = f(static_cast<double>(t[j]) + u[j]);
    t[3] = f(static_cast<double>(t[3]) + uw);
  }
};
}  // namespace

// (out, mask); AL = 1 (EAX = out with its low byte 1); pops 8. Character A's smoothed flow
// vector moves a fixed fraction of the way to the target and is copied to out.
GUEST_FUNCTION(0xFCC00, CharacterA_UpdatePathFlow) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t mask = c.arg(1);
  GuestLocal locals(c, 4 * Vec4::kSize, 4);
  // Starting from the largest float lets the first segment within the distance limit become the
  // best.
  Flow flow{c, site, locals + 0, locals + Vec4::kSize, locals + 2 * Vec4::kSize, locals + 3 * Vec4::kSize,
            std::numeric_limits<float>::max()};
  guest_copy(flow.p, ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition, Vec4::kSize);
  // If no path is found the target stays zero, so the smoothed flow dies away gradually instead of
  // stopping at once.
  float target[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, FO::kClassKey,
               FO::kAnyKey, 0u, 0u);
  // obj keeps the current object because the calls inside search overwrite EAX. Passing it to the
  // next lookup continues the walk from there, until a lookup returns 0.
  for (uint32_t obj = c.g_eax; obj != 0; obj = c.g_eax) {
    flow.search(obj, mask);
    c.icall_this(site(2), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, FO::kClassKey,
                 FO::kAnyKey, obj, 0u);
  }
  if (flow.found) flow.target(target);
  double fraction = ldf32(guest_data::Float_31C170);
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t s = self + PF::kSmoothed + 4 * k;
    // With a fraction of 0.25, a smoothed value of 0 and a target of 8, one call gives 2 and the
    // next 3.5. The difference, the step and the sum are each rounded to float. No time step
    // enters, so the pace depends on how often this is called.
    float d = static_cast<float>(c.fprec(static_cast<double>(target[k]) - ldf32(s)));
    d = static_cast<float>(c.fprec(static_cast<double>(d) * fraction));
    stf32(s, static_cast<float>(c.fprec(static_cast<double>(ldf32(s)) + d)));
  }
  guest_copy(out, self + PF::kSmoothed, Vec4::kSize);
  // The guest stack block must be given back before c.ret, which expects the stack pointer to be
  // at the return address.
  locals.release();
  c.g_eax = out;
  c.set_al(1);
  c.ret(8);
}
