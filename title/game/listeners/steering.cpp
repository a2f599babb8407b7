// Steering around obstacle circles: push the object out of the circles it overlaps, find the
// circle nearest to it that blocks the straight way to the target, and write a detour point on
// each side of that circle.
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/listeners/path_follower_points.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"

namespace {

// The 36-byte radius record the linked object fills; its +32 is the object's radius.
constexpr uint32_t kRadiusRecordSize = 36;
constexpr uint32_t kRadiusRecordRadius = 32;
// The bit pattern of the largest finite float. The search for the nearest crossing starts from it,
// so the first crossing at an ordinary distance replaces it.
constexpr uint32_t kLargestFloatBits = 0x7F7FFFFFu;

// SteerOutput: four points of four floats.
constexpr uint32_t kSecondSide = 0;
// The loop that writes the sides fills this slot before the one at +0. Both are filled whenever AL
// is 1, while the two slots after them are filled only when the order flag is set as well.
constexpr uint32_t kFirstSide = 16;
constexpr uint32_t kNearer = 32;
constexpr uint32_t kFarther = 48;

// The product is rounded as the guest's FPU control word asks, so results can differ in the last
// bit between control words.
double steer_sq(GuestContext& c, double x) { return c.fprec_mul(x, x); }

double steer_sin(GuestContext& c, double a) {
  c.fpush(a);
  x87_op_fsin(c);
  return c.fpop();
}

double steer_cos(GuestContext& c, double a) {
  c.fpush(a);
  x87_op_fcos(c);
  return c.fpop();
}

// fpatan divides the second stack entry by the top one, so y has to be pushed before x. It leaves
// one value, which the single pop takes off.
double steer_atan2(GuestContext& c, double y, double x) {
  c.fpush(y);
  c.fpush(x);
  x87_op_fpatan(c);
  return c.fpop();
}

// The root of a sum of squares, the title's zero when the sum is below it or not a number.
double steer_root(GuestContext& c, double sum, double zero) {
  return sum >= zero ? c.fprec(std::sqrt(sum)) : zero;
}

}  // namespace

// (scene object, target, output, order flag), removes 16: AL = 1 when detour points were written.
GUEST_FUNCTION(0x152000, PathAsset_SteerQuery) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  GuestVec4 target{c.arg(1)};
  uint32_t out = c.arg(2);
  uint8_t order = static_cast<uint8_t>(c.arg(3));
  uint8_t result = 0;
  {
    // One block holds the radius record followed by six vectors. Its scope closes before c.ret, so
    // the GuestLocal is gone by the time the arguments are popped.
    GuestLocal locals(c, kRadiusRecordSize + 6 * Vec4::kSize, 4);
    uint32_t radius_record = locals.addr();
    GuestVec4 p{locals.addr() + kRadiusRecordSize};
    GuestVec4 q{p.addr + Vec4::kSize};
    GuestVec4 m{p.addr + 2 * Vec4::kSize};
    GuestVec4 best_m{p.addr + 3 * Vec4::kSize};
    GuestVec4 hit{p.addr + 4 * Vec4::kSize};
    GuestVec4 w{p.addr + 5 * Vec4::kSize};
    p.copy_from(GuestVec4{object + SceneNode::kPosition});
    uint32_t id = ld32(self + AssetRefB::kCircleListId);
    uint32_t asset = 0;
    if (id != 0) {
      // The no-asset id skips the lookup and leaves asset at 0. The stored id is then cleared just
      // as after a failed lookup, so the next call goes straight past both.
      if (id != AssetRefCache::kNoAssetId) {
        c.icall_this(site(1), guest_addr::AssetManager_Find, guest_data::AssetManager, id);
        asset = c.g_eax;
      }
      if (asset == 0) st32(self + AssetRefB::kCircleListId, 0);
    }
    bool linked = false;
    if (asset != 0) {
      // AL tells whether the record was filled. Without a radius no phase runs, and the object
      // stays where it is.
      c.icall_cdecl(site(2), guest_addr::InvokeLinked324Slot75, radius_record, object);
      linked = c.al() != 0;
    }
    if (linked) {
      double zero = ldf32(guest_data::FloatZero);
      double unit = ldf32(guest_data::FloatOne);
      double r_obj = ldf32(radius_record + kRadiusRecordRadius);
      int32_t n = path_asset_count(asset);

      // Phase 1: out of every circle the object overlaps, the rim included.
      for (int32_t i = 0; i < n; ++i) {
        uint32_t e = path_asset_entry(asset, i);
        // The entry's kY holds the circle's radius, not a height. Adding the object's own radius
        // lets the object be treated as a point from here on.
        float r = static_cast<float>(c.fprec(r_obj + ldf32(e + PointEntry::kY)));
        float dx = static_cast<float>(c.fprec(static_cast<double>(p.get(0)) - ldf32(e + PointEntry::kX)));
        float dz = static_cast<float>(c.fprec(static_cast<double>(p.get(2)) - ldf32(e + PointEntry::kZ)));
        double d2 = c.fprec(steer_sq(c, dz) + steer_sq(c, dx));
        // Written as a negated test so that a sum that is not a number is skipped too.
        if (!(d2 >= zero)) continue;
        float len = static_cast<float>(c.fprec(std::sqrt(d2)));
        // At the exact centre there is no direction to push in and the division below would be by
        // zero, so the object is left there.
        if (len == zero) continue;
        if (!(len <= r)) continue;
        double s = c.fprec(unit / len);
        float ux = static_cast<float>(c.fprec(s * dx));
        float uz = static_cast<float>(c.fprec(s * dz));
        // The push reaches a thousandth past the rim. With a circle of radius 2, an object of
        // radius 1 and a distance of 1, r is 3 and t is 2.001, which takes x from 1 to 3.001.
        double t = c.fprec(c.fprec(static_cast<double>(ldf32(guest_data::FloatThousandth)) + r) - len);
        p.set(0, static_cast<float>(c.fprec(static_cast<double>(p.get(0)) + c.fprec(t * ux))));
        p.set(2, static_cast<float>(c.fprec(static_cast<double>(p.get(2)) + c.fprec(t * uz))));
        // Circles are handled in one pass in list order, each tested against P as the earlier
        // pushes left it. The world flag is cleared with each move and stays as it was when
        // nothing is pushed.
        GuestVec4{object + SceneNode::kPosition}.copy_from(p);
        st8(object + SceneNode::kWorldValid, 0);
      }

      // Phase 2: the segment from P to Q, r_obj beyond the target.
      double dx = c.fprec(static_cast<double>(target.get(0)) - p.get(0));
      float dz = static_cast<float>(c.fprec(static_cast<double>(target.get(2)) - p.get(2)));
      double l2 = c.fprec(steer_sq(c, dz) + steer_sq(c, dx));
      if (l2 >= zero) {
        double l = c.fprec(std::sqrt(l2));
        // When P is almost on the target the difference is left unscaled, which avoids dividing by
        // a tiny length. Q then lies practically at the target.
        if (l > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
          double k = c.fprec(unit / l);
          dx = c.fprec(dx * k);
          dz = static_cast<float>(c.fprec(dz * k));
        }
      }
      // The y and w of Q come from the target unchanged. With P at z = -10, the target at z = 10
      // and an object radius of 1, Q gets z = 11.
      float d[4] = {static_cast<float>(c.fprec(dx * r_obj)), 0.0f, static_cast<float>(c.fprec(dz * r_obj)), 0.0f};
      for (uint32_t k = 0; k < 4; ++k) {
        q.set(k, static_cast<float>(c.fprec(static_cast<double>(target.get(k)) + d[k])));
      }
      if (n > 0) {
        float best;
        uint32_t largest = kLargestFloatBits;
        std::memcpy(&best, &largest, sizeof best);
        float rho = 0.0f;
        for (int32_t i = 0; i < n; ++i) {
          uint32_t e = path_asset_entry(asset, i);
          // The entry is copied as x, radius, z, so the y of M carries the radius. The w is set to
          // 0 and later ends up in the detour points.
          GuestVec3{m.addr}.copy_from(GuestVec3{e});
          stf32(m.at(3), 0.0f);
          float radius = ldf32(e + PointEntry::kY);
          // The circle's own radius is passed here, without the object's. The wider sum is used
          // for the push-out and for placing the detour points.
          c.icall_cdecl(site(3), guest_addr::LargeVectorRoutineA, p.addr, q.addr, m.addr, radius, hit.addr);
          if (c.al() != 0) {
            double d2 = c.fprec(steer_sq(c, c.fprec(static_cast<double>(p.get(2)) - hit.get(2))) +
                                steer_sq(c, c.fprec(static_cast<double>(p.get(0)) - hit.get(0))));
            // Squared distances are enough for comparing. From P at z = -10, a crossing at z = -6
            // gives 16 and beats one at z = 4, which gives 196.
            if (d2 < best) {
              best = static_cast<float>(d2);
              best_m.copy_from(m);
              rho = radius;
            }
          }
        }
        // rho is still 0 when nothing crossed, and also when the nearest circle has radius 0.
        // Either way the output stays untouched and AL is 0. The test also keeps the division by
        // rho + rho below from being by zero.
        if (rho != zero) {
          // Phase 3: the detour points on either side of the blocking circle.
          double side = ldf32(guest_data::FloatHalfPi);
          // The angle from the centre to P, with x as the first argument, so sine goes with x and
          // cosine with z below. P at (0, -10) and a centre at the origin give pi.
          float theta = static_cast<float>(steer_atan2(c, c.fprec(static_cast<double>(p.get(0)) - best_m.get(0)),
                                                       c.fprec(static_cast<double>(p.get(2)) - best_m.get(2))));
          float r2 = static_cast<float>(c.fprec(static_cast<double>(rho) + r_obj));
          float phi = 0.0f;
          double a = c.fprec(side + theta);
          // W is the rim point a quarter turn from theta. With theta = pi and rho = 2, a is 3 pi /
          // 2, its sine is -1, and W lands at x = 2, z close to 0.
          w.set(0, static_cast<float>(c.fprec(static_cast<double>(best_m.get(0)) -
                                              c.fprec_mul(rho, steer_sin(c, a)))));
          w.set(1, rho);
          w.set(2, static_cast<float>(c.fprec(static_cast<double>(best_m.get(2)) -
                                              c.fprec_mul(rho, steer_cos(c, a)))));
          w.set(3, 0.0f);
          // This overwrites hit, which is fine because phase 2 hands on just the centre and the
          // radius. On a miss phi stays 0.
          c.icall_cdecl(site(4), guest_addr::LargeVectorRoutineA, p.addr, w.addr, best_m.addr, rho, hit.addr);
          if (c.al() != 0) {
            double dd = steer_root(c, c.fprec(steer_sq(c, c.fprec(static_cast<double>(w.get(0)) - hit.get(0))) +
                                              steer_sq(c, c.fprec(static_cast<double>(w.get(2)) - hit.get(2)))), zero);
            double ee = steer_root(c, c.fprec(steer_sq(c, c.fprec(static_cast<double>(p.get(0)) - hit.get(0))) +
                                              steer_sq(c, c.fprec(static_cast<double>(p.get(2)) - hit.get(2)))), zero);
            // Mathematically this is half of dd, but the separate roundings are kept. With rho 2,
            // P (0, -10), W (2, 0) and a hit at (1, -4), dd is about 4.12 and ee about 6.08, so
            // phi is pi + atan2(2.06, 8.14), about 3.39.
            double v = c.fprec(rho * c.fprec(dd / c.fprec(static_cast<double>(rho) + rho)));
            double across = c.fprec(ee + c.fprec(static_cast<double>(ldf32(guest_data::FloatHalf)) * dd));
            phi = static_cast<float>(c.fprec_add(static_cast<double>(ldf32(guest_data::FloatPi)),
                                                 steer_atan2(c, v, across)));
          }
          // The two turns are equal and opposite about theta. With phi = 0, theta = pi, r2 = 3 and
          // the centre at the origin, psi is pi / 2 and then 3 pi / 2, giving x = -3 for the first
          // side and x = 3 for the second.
          for (int k = 0; k < 2; ++k) {
            double turn = k == 0 ? c.fprec(static_cast<double>(phi) - side) : c.fprec(side - phi);
            float psi = static_cast<float>(c.fprec(static_cast<double>(theta) + turn));
            GuestVec4 point{out + (k == 0 ? kFirstSide : kSecondSide)};
            point.set(0, static_cast<float>(c.fprec(static_cast<double>(best_m.get(0)) -
                                                    c.fprec_mul(r2, steer_sin(c, psi)))));
            st32(point.at(1), ld32(target.at(1)));
            point.set(2, static_cast<float>(c.fprec(static_cast<double>(best_m.get(2)) -
                                                    c.fprec_mul(r2, steer_cos(c, psi)))));
            st32(point.at(3), ld32(best_m.at(3)));
          }
          if (order != 0) {
            GuestVec4 first{out + kFirstSide};
            GuestVec4 second{out + kSecondSide};
            double da = c.fprec(steer_sq(c, c.fprec(static_cast<double>(target.get(2)) - first.get(2))) +
                                steer_sq(c, c.fprec(static_cast<double>(target.get(0)) - first.get(0))));
            double db = c.fprec(steer_sq(c, c.fprec(static_cast<double>(target.get(0)) - second.get(0))) +
                                steer_sq(c, c.fprec(static_cast<double>(target.get(2)) - second.get(2))));
            // The comparison is strict, so with equal distances the first side counts as the
            // nearer one.
            bool second_nearer = da > db;
            GuestVec4{out + kNearer}.copy_from(second_nearer ? second : first);
            GuestVec4{out + kFarther}.copy_from(second_nearer ? first : second);
          }
          result = 1;
        }
      }
    }
  }
  c.set_al(result);
  c.ret(16);
}
