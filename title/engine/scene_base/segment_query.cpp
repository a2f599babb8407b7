// Segment queries: setting one up, its end point at the current limit and the boxes that bound it
// in world and local coordinates, the hit object; and filling a point probe.
#include "title/engine/scene_base/segment_query.h"

#include <bit>

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

namespace {

// The box of origin and end point, component by component: the maximum takes the origin when it
// is not below the end, the minimum takes it when the end is not below it (a NaN takes the end).
void segment_bounds(uint32_t origin, const float end[4], uint32_t min, uint32_t max) {
  uint32_t lo[4], hi[4];
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t o_bits = ld32(origin + 4 * k);
    float o = ldf32(origin + 4 * k);
    uint32_t e_bits = std::bit_cast<uint32_t>(end[k]);
    hi[k] = o >= end[k] ? o_bits : e_bits;
    lo[k] = end[k] >= o ? o_bits : e_bits;
  }
  for (uint32_t k = 0; k < 4; ++k) st32(min + 4 * k, lo[k]);
  for (uint32_t k = 0; k < 4; ++k) st32(max + 4 * k, hi[k]);
}

}  // namespace

// (out): out = origin + delta x t over four components. EAX = out.
GUEST_FUNCTION(0x1E8D80, Segment_GetEndPoint) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  float t = ldf32(self + SegmentQuery::kLimit);
  float e[4];
  for (uint32_t k = 0; k < 4; ++k)
    e[k] = ldf32(self + SegmentQuery::kOrigin + 4 * k) + ldf32(self + SegmentQuery::kDelta + 4 * k) * t;
  for (uint32_t k = 0; k < 4; ++k) stf32(out + 4 * k, e[k]);
  c.g_eax = out;
  c.ret(4);
}

// (object): the hit object; the hit part's entry reference is bound to it.
GUEST_FUNCTION(0x1E8D60, Segment_SetHitObject) {
  uint32_t self = c.g_ecx;
  st32(self + SegmentQuery::kHitObject, c.arg(0));
  c.icall_this(site(1), guest_addr::EntryRef_Refresh, self + SegmentQuery::kHitPartRef);
  c.ret(4);
}

// (point, bound0, bound1, word2, word3): the probe's request; slots 0 and 1 start at bound0, 2 and
// 3 at bound1, with their two result words cleared. EAX = 0.
GUEST_FUNCTION(0x1E8CC0, PointProbe_Init) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t w[4];
  for (uint32_t k = 0; k < 4; ++k) w[k] = ld32(point + 4 * k);
  for (uint32_t k = 0; k < 4; ++k) st32(self + PointProbe::kPoint + 4 * k, w[k]);
  st32(self + PointProbe::kBound0, c.arg(1));
  st32(self + PointProbe::kBound1, c.arg(2));
  st32(self + PointProbe::kWord2, c.arg(3));
  st32(self + PointProbe::kWord3, c.arg(4));
  st8(self + PointProbe::kStatus, 0);
  for (uint32_t k = 0; k < PointProbe::kSlotCount; ++k) {
    uint32_t slot = self + PointProbe::kSlots + k * PointProbe::kSlotSize;
    uint32_t bound = k < 2 ? PointProbe::kBound0 : PointProbe::kBound1;
    st32(slot + PointProbe::kSlotValue, ld32(self + bound));
    st32(slot + PointProbe::kSlotWord60, 0);
    st32(slot + PointProbe::kSlotWord52, 0);
  }
  c.g_eax = 0;
  c.ret(20);
}

// (origin, delta, four option words): the segment from the origin along the delta with the full
// limit, nothing hit, then its world box.
GUEST_FUNCTION(0x1EAB40, Segment_Set) {
  uint32_t self = c.g_ecx;
  for (uint32_t v = 0; v < 2; ++v) {
    uint32_t src = c.arg(v);
    uint32_t w[4];
    for (uint32_t k = 0; k < 4; ++k) w[k] = ld32(src + 4 * k);
    for (uint32_t k = 0; k < 4; ++k) st32(self + SegmentQuery::kOrigin + 16 * v + 4 * k, w[k]);
  }
  for (uint32_t k = 0; k < SegmentQuery::kOptionCount; ++k)
    st32(self + SegmentQuery::kOptions + 4 * k, c.arg(2 + k));
  st32(self + SegmentQuery::kHitObject, 0);
  st8(self + SegmentQuery::kResult, 0);
  st8(self + SegmentQuery::kOptionFlag, 0);
  st32(self + SegmentQuery::kLimit, ld32(guest_data::FloatOne));
  c.call_this(site(1), Segment_UpdateWorldBounds, self);
  c.ret(24);
}

// The world box of the origin and the end point at the current limit.
GUEST_FUNCTION(0x1EA250, Segment_UpdateWorldBounds) {
  uint32_t self = c.g_ecx;
  float e[4];
  {
    GuestLocal end(c, 16, 4);
    c.call_this(site(1), Segment_GetEndPoint, self, end.addr());
    for (uint32_t k = 0; k < 4; ++k) e[k] = ldf32(end + 4 * k);
  }
  segment_bounds(self + SegmentQuery::kOrigin, e, self + SegmentQuery::kWorldMin,
                 self + SegmentQuery::kWorldMax);
  c.ret(0);
}

// The local box of the local origin and the local end point (delta x t) + origin.
GUEST_FUNCTION(0x1EA430, Segment_UpdateLocalBounds) {
  uint32_t self = c.g_ecx;
  float t = ldf32(self + SegmentQuery::kLimit);
  float e[4];
  for (uint32_t k = 0; k < 4; ++k)
    e[k] = ldf32(self + SegmentQuery::kLocalDelta + 4 * k) * t +
           ldf32(self + SegmentQuery::kLocalOrigin + 4 * k);
  segment_bounds(self + SegmentQuery::kLocalOrigin, e, self + SegmentQuery::kLocalMin,
                 self + SegmentQuery::kLocalMax);
  c.ret(0);
}
