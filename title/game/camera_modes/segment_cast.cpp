// Segment casts through the world: the free fraction of a segment (passing once through an entry
// that asks for it) and the free distance.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"

namespace {

constexpr uint32_t kCastRecordSize = 196;
constexpr uint32_t kCastPassThrough = 0x10;  // entry flag: the cast goes on past it once

// Segment_Set and the asset manager's two queries on the record, for start and extent in guest
// memory.
void cast_submit(GuestContext& c, const GuestSite& site, uint32_t first_site, uint32_t record, uint32_t start,
                 uint32_t extent) {
  c.icall_this(site(first_site), guest_addr::Segment_Set, record, start, extent, 0u, 0u, 0u, 0u);
  c.icall_this(site(first_site + 1), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager,
               record, 0u);
  c.icall_this(site(first_site + 2), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager,
               record);
}

}  // namespace

// cdecl (A by value, B by value, an unread word) -> ST0 = the free fraction of A + t B.
GUEST_FUNCTION(0x14BC60, Segment_CastFraction) {
  uint32_t a = c.arg_addr(0), b = c.arg_addr(4);
  st32(a + Vec4::kW, 0);
  st32(b + Vec4::kW, 0);
  GuestLocal record(c, kCastRecordSize, 4);
  st32(record + SegmentQuery::kHitPart, 0);
  cast_submit(c, site, 1, record.addr(), a, b);
  double t = ldf32(record + SegmentQuery::kLimit);
  double result = t;
  if (ld8(record + SegmentQuery::kResult) != 0) {
    c.icall_this(site(4), guest_addr::EntryRef_GetU16At6, record + SegmentQuery::kHitPartRef);
    if ((c.g_eax & kCastPassThrough) != 0) {
      double r = c.fprec(ldf32(guest_data::FloatOne) - t);
      double along = c.fprec(ldf32(guest_data::Float_320A68) * t);
      camera_vec::Vec va = camera_vec::load(a), vb = camera_vec::load(b), na{}, nb{};
      for (size_t i = 0; i < 4; ++i) {
        na[i] = static_cast<float>(c.fprec(c.fprec(vb[i] * along) + va[i]));
        nb[i] = static_cast<float>(c.fprec(vb[i] * r));
      }
      GuestLocal start(c, Vec4::kSize, 4), extent(c, Vec4::kSize, 4);
      camera_vec::store(start.addr(), na);
      camera_vec::store(extent.addr(), nb);
      cast_submit(c, site, 5, record.addr(), start.addr(), extent.addr());
      double t2 = ldf32(record + SegmentQuery::kLimit);
      result = c.fprec(t + c.fprec(t2 * r));
    }
  }
  record.release();
  c.fpush(result);
  c.ret(0);
}

// cdecl (A by value, B by value, out, a word passed on) -> ST0 = |B| t (C1 t for a short B);
// *out = the fraction t.
GUEST_FUNCTION(0x14BEC0, Segment_CastDistance) {
  camera_vec::Vec a = camera_vec::load(c.arg_addr(0)), b = camera_vec::load(c.arg_addr(4));
  uint32_t out = c.arg(8), extra = c.arg(9);
  c.icall_cdecl(site(1), guest_addr::Segment_CastFraction, a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3], extra);
  double t = c.fpop();
  stf32(out, static_cast<float>(t));
  double s = c.fprec(c.fprec(c.fprec(static_cast<double>(b[1]) * b[1]) + c.fprec(static_cast<double>(b[2]) * b[2])) +
                     c.fprec(static_cast<double>(b[0]) * b[0]));
  double c1 = ldf32(guest_data::FloatZero);
  double result = !(s >= c1) ? c.fprec_mul(c1, t) : c.fprec_mul(c.fprec_sqrt(s), t);
  c.fpush(result);
  c.ret(0);
}
