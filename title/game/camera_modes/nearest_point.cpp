// The place where a point-list path comes closest to a position: the nearest point of the list,
// refined along the Catmull-Rom curve around it and projected onto the chords beside the best
// curve point, with its path distance, optionally committed into the query record.
#include <bit>

#include "runtime/core/guest.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/camera_modes/point_list_path.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace {

using camera_vec::Vec;

constexpr uint32_t kNearestFarthestBits = 0x7F7FFFFF;
constexpr uint32_t kNearestIterations = 12;
constexpr uint32_t kNearestPoints = 5;  // P[n - 2] .. P[n + 2]

uint32_t nearest_entry(GuestContext& c, uint32_t call_site, uint32_t self, int32_t index, uint32_t out_index) {
  c.icall_this(call_site, guest_addr::PointListQuery_GetEntry, self, ld32(self + InterfaceMemberA::kId),
               static_cast<uint32_t>(index), out_index);
  return c.g_eax;
}

// |a - b|^2 over x, y, z: the differences are not stored.
double nearest_dist_sq(GuestContext& c, const Vec& a, const Vec& b) {
  return camera_vec::length_sq(c, camera_vec::diff(c, a, b));
}

// The curve around point n at parameter s: the segment from n onwards for s not below E, else the
// one ending at n with s + U. `pts` holds P[n - 2] .. P[n + 2], 16 bytes apart.
Vec nearest_curve(GuestContext& c, uint32_t call_site, uint32_t pts, uint32_t out, float s) {
  float e = ldf32(guest_data::FloatZero);
  uint32_t first = pts + Vec4::kSize;  // P[n - 1]
  float param = s;
  if (s < e) {
    first = pts;
    param = static_cast<float>(c.fprec(static_cast<double>(s) + ldf32(guest_data::FloatOne)));
  }
  c.icall_cdecl(call_site, guest_addr::CatmullRomPoint, out, param, first, first + Vec4::kSize,
                first + 2 * Vec4::kSize, first + 3 * Vec4::kSize);
  Vec v = camera_vec::load(out);
  v[3] = 0.0f;
  return v;
}

}  // namespace

// (out*, n, iterations, pos*, lo, hi, outT*) -> EAX = out: the point of the curve around point n
// nearest to pos, found by halving steps within [lo, hi] and a projection onto the chords beside
// it; *outT its parameter. Entries the list cannot supply count as the origin.
GUEST_FUNCTION(0x148580, PointListQuery_RefineNearest) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  int32_t n = static_cast<int32_t>(c.arg(1));
  uint32_t iterations = c.arg(2), pos_addr = c.arg(3);
  float lo = c.arg_f32(4), hi = c.arg_f32(5);
  uint32_t out_t = c.arg(6);
  Vec pos = camera_vec::load(pos_addr);
  GuestLocal pts(c, kNearestPoints * Vec4::kSize, 4), scratch(c, 4, 4), cp(c, Vec4::kSize, 4), cm(c, Vec4::kSize, 4),
      cc(c, Vec4::kSize, 4), r1(c, Vec4::kSize, 4), r2(c, Vec4::kSize, 4), u(c, 8, 4);
  guest_fill32(pts.addr(), 0, kNearestPoints * 4);
  for (uint32_t k = 0; k < kNearestPoints; ++k) {
    uint32_t e = nearest_entry(c, site(1 + k), self, n - 2 + static_cast<int32_t>(k), scratch.addr());
    if (e != 0) guest_copy(pts + Vec4::kSize * k, e + PointEntry::kX, 3 * 4);
  }
  float t = 0.0f, step = 1.0f;
  double f = ldf32(guest_data::FloatHalf);
  auto bounds = [&](float& t_plus, float& t_minus) {
    t_plus = static_cast<float>(c.fprec(static_cast<double>(t) + step));
    if (!(t_plus < hi)) t_plus = hi;
    t_minus = static_cast<float>(c.fprec(static_cast<double>(t) - step));
    if (!(t_minus > lo)) t_minus = lo;
  };
  for (uint32_t it = 0; it < iterations; ++it) {
    step = static_cast<float>(c.fprec(step * f));
    float t_plus, t_minus;
    bounds(t_plus, t_minus);
    Vec p_plus = nearest_curve(c, site(6), pts.addr(), cp.addr(), t_plus);
    Vec p_minus = nearest_curve(c, site(7), pts.addr(), cm.addr(), t_minus);
    Vec p_cur = nearest_curve(c, site(8), pts.addr(), cc.addr(), t);
    double d_minus = nearest_dist_sq(c, pos, p_minus);
    double d_cur = nearest_dist_sq(c, pos, p_cur);
    double d_plus = nearest_dist_sq(c, pos, p_plus);
    if (d_cur > d_minus) {
      t = d_plus > d_minus ? t_minus : t_plus;
    } else if (d_cur >= d_plus) {
      t = t_plus;
    }
  }
  float t_plus, t_minus;
  bounds(t_plus, t_minus);
  nearest_curve(c, site(9), pts.addr(), cp.addr(), t_plus);
  nearest_curve(c, site(10), pts.addr(), cm.addr(), t_minus);
  nearest_curve(c, site(11), pts.addr(), cc.addr(), t);
  for (uint32_t v : {cp.addr(), cm.addr(), cc.addr()}) stf32(v + Vec4::kW, 0.0f);
  c.icall_cdecl(site(12), guest_addr::LargeVectorRoutineB, r1.addr(), cc.addr(), cm.addr(), pos_addr,
                u.addr() + WordPair::kFirst);
  c.icall_cdecl(site(13), guest_addr::LargeVectorRoutineB, r2.addr(), cc.addr(), cp.addr(), pos_addr,
                u.addr() + WordPair::kSecond);
  Vec v1 = camera_vec::load(r1.addr()), v2 = camera_vec::load(r2.addr());
  Vec result = v2;
  double along = ldf32(u.addr() + WordPair::kSecond);
  if (nearest_dist_sq(c, pos, v1) < nearest_dist_sq(c, pos, v2)) {
    result = v1;
    along = -static_cast<double>(ldf32(u.addr() + WordPair::kFirst));
  }
  if (out_t != 0) stf32(out_t, static_cast<float>(c.fprec(t + c.fprec(step * along))));
  u.release();
  r2.release();
  r1.release();
  cc.release();
  cm.release();
  cp.release();
  scratch.release();
  pts.release();
  camera_vec::store(out, result);
  c.g_eax = out;
  c.ret(28);
}

// (pos*, out*, three unread words, outDistance* or 0, commit) -> AL = 1 with out = the nearest
// place on the path, AL = 0 (EAX = 0) for a missing list or one without points.
GUEST_FUNCTION(0x149860, PointListQuery_FindNearest) {
  uint32_t self = c.g_ecx;
  uint32_t pos_addr = c.arg(0), out = c.arg(1), out_distance = c.arg(5), commit = c.arg(6);
  c.icall_this(site(1), guest_addr::AssetManager_Find, guest_data::AssetManager, ld32(self + InterfaceMemberA::kId));
  uint32_t asset = c.g_eax;
  int32_t count = asset != 0 ? lds32(asset + PointListAsset::kCount) : 0;
  if (asset == 0 || count <= 0) {
    c.g_eax = 0;
    c.ret(28);
    return;
  }
  Vec pos = camera_vec::load(pos_addr);
  float best = std::bit_cast<float>(kNearestFarthestBits);
  int32_t nearest = 0;
  float length_at_nearest = 0.0f, path_length = 0.0f;
  GuestLocal scratch(c, 4, 4), previous(c, 4, 4), result(c, Vec4::kSize, 4), t_local(c, 4, 4);
  st32(scratch.addr(), 0);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t p = nearest_entry(c, site(2), self, i, scratch.addr());
    if (p == 0) continue;
    Vec pv{ldf32(p + PointEntry::kX), ldf32(p + PointEntry::kY), ldf32(p + PointEntry::kZ), 0.0f};
    double d2 = nearest_dist_sq(c, pos, pv);
    if (d2 < best) {
      best = static_cast<float>(d2);
      nearest = i;
      length_at_nearest = path_length;
    }
    if (out_distance != 0) {
      uint32_t q = nearest_entry(c, site(3), self, i + 1, scratch.addr());
      if (q != 0)
        path_length =
            static_cast<float>(c.fprec_add(path_length, point_list_segment_length(c, p, q)));
    }
  }
  bool pass_ends = (ld8(self + InterfaceMemberA::kFlags) & InterfaceMemberA::kFlagPassEnds) != 0;
  float lo = -1.0f, hi = 1.0f;
  if (nearest == 0 && !pass_ends) lo = 0.0f;
  if (nearest == count - 1 && !pass_ends) hi = 0.0f;
  c.call_this(site(4), PointListQuery_RefineNearest, self, result.addr(), static_cast<uint32_t>(nearest),
              kNearestIterations, pos_addr, lo, hi, t_local.addr());
  if (out_distance != 0) {
    float t = ldf32(t_local.addr());
    float distance = 0.0f;
    uint32_t a = nearest_entry(c, site(5), self, nearest, scratch.addr());
    uint32_t b = nearest_entry(c, site(6), self, nearest + 1, scratch.addr());
    int32_t segment = nearest;
    if (t < ldf32(guest_data::FloatZero)) {
      b = nearest_entry(c, site(7), self, nearest - 1, previous.addr());
      t = static_cast<float>(c.fprec(static_cast<double>(t) + ldf32(guest_data::FloatOne)));
      segment = lds32(previous.addr());
    }
    if (a != 0 && b != 0) {
      distance = static_cast<float>(
          c.fprec(length_at_nearest + c.fprec_mul(t, point_list_segment_length(c, a, b))));
      stf32(out_distance, distance);
    }
    if (commit != 0) {
      stf32(self + InterfaceMemberA::kDistance, distance);
      st32(self + InterfaceMemberA::kIndex, static_cast<uint32_t>(segment));
      stf32(self + InterfaceMemberA::kStartLength, length_at_nearest);
      stf32(self + InterfaceMemberA::kFraction, t);
    }
  }
  Vec r = camera_vec::load(result.addr());
  t_local.release();
  result.release();
  previous.release();
  scratch.release();
  camera_vec::store(out, r);
  c.set_al(1);
  c.ret(28);
}
