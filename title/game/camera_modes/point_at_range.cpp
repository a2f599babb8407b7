// The point of a path at a range from a position: the first place where a segment's line meets
// the sphere of that radius, else the path's point nearest to the position.
#include "runtime/core/guest.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace {

using camera_vec::Vec;

constexpr uint32_t kRangeFarthestBits = 0x7F7FFFFF;

// The length of a - b over x, y and z summed as y, z, then x; the zero constant for a short one.
// The difference is not stored.
double range_length(GuestContext& c, const Vec& a, const Vec& b) {
  camera_vec::Kept d = camera_vec::diff(c, a, b);
  double s = c.fprec_add(c.fprec_add(c.fprec_mul(d[1], d[1]), c.fprec_mul(d[2], d[2])),
                         c.fprec_mul(d[0], d[0]));
  double e = ldf32(guest_data::FloatZero);
  return s < e ? e : c.fprec_sqrt(s);
}

uint32_t range_entry(GuestContext& c, uint32_t call_site, uint32_t self, uint32_t id, int32_t index, uint32_t scratch) {
  c.icall_this(call_site, guest_addr::PointListQuery_GetEntry, self, id, static_cast<uint32_t>(index), scratch);
  return c.g_eax;
}

}  // namespace

// (io*, pos*, unused): io.x is the radius on entry and the point on return. AL = 1 for a point on
// a segment line crossing the sphere, 0 for the path's start point or its nearest point. When no
// segment could be examined, io is left as it was.
GUEST_FUNCTION(0x147BD0, PointListQuery_FindPointAtRange) {
  uint32_t self = c.g_ecx;
  uint32_t io = c.arg(0), pos_addr = c.arg(1);
  uint32_t id = ld32(self + InterfaceMemberA::kId);
  Vec pos = camera_vec::load(pos_addr);
  float best = std::bit_cast<float>(kRangeFarthestBits);
  bool have_best = false;
  Vec best_point{};
  c.icall_this(site(1), guest_addr::AssetManager_Find, guest_data::AssetManager, id);
  uint32_t asset = c.g_eax;
  int32_t last = asset != 0 ? lds32(asset + PointListAsset::kCount) - 1 : 0;
  GuestLocal scratch(c, 4, 4), va(c, Vec4::kSize, 4), vb(c, Vec4::kSize, 4), vd(c, Vec4::kSize, 4),
      vq(c, Vec4::kSize, 4), vt(c, 8, 4);
  int result = -1;
  Vec found{};
  bool flagged = (ld32(self + InterfaceMemberA::kFlags) << 4) != 0;
  for (int32_t i = 0; asset != 0 && i < last;) {
    int32_t seg = i;
    uint32_t a = range_entry(c, site(2), self, id, i, scratch.addr());
    ++i;
    uint32_t b = range_entry(c, site(3), self, id, i, scratch.addr());
    if (flagged) {
      seg = last;
      a = range_entry(c, site(4), self, id, last, scratch.addr());
      b = range_entry(c, site(5), self, id, last - 1, scratch.addr());
    }
    if (a == 0 || b == 0) continue;
    Vec pa{ldf32(a + Vec4::kX), ldf32(a + Vec4::kY), ldf32(a + Vec4::kZ), 0.0f};
    Vec pb{ldf32(b + Vec4::kX), ldf32(b + Vec4::kY), ldf32(b + Vec4::kZ), 0.0f};
    Vec d = camera_vec::sub(c, pb, pa);
    d[3] = 0.0f;
    camera_vec::store(va.addr(), pa);
    camera_vec::store(vb.addr(), pb);
    camera_vec::store(vd.addr(), d);
    c.icall_cdecl(site(6), guest_addr::VectorRoutineC, vq.addr(), va.addr(), vb.addr(), pos_addr);
    Vec q = camera_vec::load(vq.addr());
    double dist = range_length(c, pos, q);
    if (dist < best) {
      best = static_cast<float>(dist);
      best_point = q;
      have_best = true;
    }
    float r = ldf32(io + Vec4::kX);
    c.icall_cdecl(site(7), guest_addr::SegmentSphere_Intersect, pos_addr, r, va.addr(), vd.addr(), vt.addr());
    if (c.al() == 0) continue;
    double t1 = ldf32(vt.addr() + WordPair::kFirst), t2 = ldf32(vt.addr() + WordPair::kSecond);
    double lo = ldf32(guest_data::FloatThousandth), hi = ldf32(guest_data::FloatOne);
    bool ok1 = t1 > lo && t1 < hi;
    bool ok2 = t2 > lo && t2 < hi;
    if (seg == 0 && range_length(c, pos, pa) < r) {
      found = {pa[0], pa[1], pa[2], 0.0f};
      result = 0;
      break;
    }
    double t = !ok1 ? t2 : !ok2 ? t1 : (t1 <= t2 ? t1 : t2);
    for (size_t k = 0; k < 4; ++k) found[k] = static_cast<float>(c.fprec(pa[k] + c.fprec(t * d[k])));
    result = 1;
    break;
  }
  vt.release();
  vq.release();
  vd.release();
  vb.release();
  va.release();
  scratch.release();
  if (result >= 0) {
    camera_vec::store(io, found);
    c.set_al(static_cast<uint8_t>(result));
  } else {
    if (have_best) camera_vec::store(io, best_point);
    c.set_al(0);
  }
  c.ret(12);
}
