// Riding a point-list query record smoothly: the move along the path by a signed distance,
// keeping segment, start length and fraction consistent, and the step that reads back the
// Catmull-Rom points of one or both point lists.
#include "runtime/core/guest.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/camera_modes/point_list_path.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_camera_modes.h"

namespace {

constexpr uint32_t kStepAtStart = InterfaceMemberA::kStatusStopped | InterfaceMemberA::kStatusAtStart;  // 6
constexpr uint32_t kStepAtEnd = InterfaceMemberA::kStatusStopped | InterfaceMemberA::kStatusAtEnd;      // 10
constexpr uint32_t kStepCurvePoints = 4;

uint32_t step_entry(GuestContext& c, uint32_t call_site, uint32_t self, uint32_t id, int32_t index, uint32_t out) {
  c.icall_this(call_site, guest_addr::PointListQuery_GetEntry, self, id, static_cast<uint32_t>(index), out);
  return c.g_eax;
}

}  // namespace

// (id, step) -> EAX = 0, 6 (stopped at the start) or 10 (stopped at the end). A missing point
// list, or a missing entry on the way, changes nothing and answers 0: the title would read
// through a null entry.
GUEST_FUNCTION(0x1480D0, PointListQuery_MoveByDistance) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  float step = c.arg_f32(1);
  c.icall_this(site(1), guest_addr::AssetManager_Find, guest_data::AssetManager, id);
  uint32_t asset = c.g_eax;
  GuestLocal scratch(c, 4, 4);
  uint32_t ps = 0, pe = 0;
  if (asset != 0) {
    ps = step_entry(c, site(2), self, id, lds32(self + InterfaceMemberA::kIndex), scratch.addr());
    pe = step_entry(c, site(3), self, id, lds32(self + InterfaceMemberA::kIndex) + 1, scratch.addr());
  }
  if (ps == 0 || pe == 0) {
    scratch.release();
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  int32_t count = lds32(asset + PointListAsset::kCount);
  bool loop = (ld8(self + InterfaceMemberA::kFlags) & InterfaceMemberA::kFlagLoop) != 0;
  uint32_t status = 0;
  uint32_t index_addr = self + InterfaceMemberA::kIndex;
  uint32_t start_addr = self + InterfaceMemberA::kStartLength;
  float s_end =
      static_cast<float>(c.fprec_add(ldf32(start_addr), point_list_segment_length(c, ps, pe)));
  float s = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + InterfaceMemberA::kDistance)) + step));
  stf32(self + InterfaceMemberA::kDistance, s);
  bool ok = true;
  // Backwards over the segments before.
  while (s < ldf32(start_addr)) {
    if (lds32(index_addr) == 0 && !loop) {
      st32(self + InterfaceMemberA::kDistance, ld32(start_addr));
      status = kStepAtStart;
      break;
    }
    pe = ps;
    ps = step_entry(c, site(4), self, id, lds32(index_addr) - 1, index_addr);
    if (ps == 0) {
      ok = false;
      break;
    }
    s_end = ldf32(start_addr);
    stf32(start_addr,
          static_cast<float>(c.fprec_sub(ldf32(start_addr), point_list_segment_length(c, pe, ps))));
  }
  // Forwards over the segments after.
  bool at_end = false;
  int32_t last = count - 1;
  while (ok && s > s_end) {
    if (lds32(index_addr) + 1 >= last && !loop) {
      at_end = true;
      break;
    }
    ps = pe;
    step_entry(c, site(5), self, id, lds32(index_addr) + 1, index_addr);
    pe = step_entry(c, site(6), self, id, lds32(index_addr) + 1, scratch.addr());
    if (pe == 0) {
      ok = false;
      break;
    }
    stf32(start_addr, s_end);
    s_end = static_cast<float>(c.fprec_add(s_end, point_list_segment_length(c, pe, ps)));
  }
  scratch.release();
  if (!ok) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  if (at_end) {
    stf32(self + InterfaceMemberA::kDistance, s_end);
    stf32(self + InterfaceMemberA::kFraction, 1.0f);
    c.g_eax = status | kStepAtEnd;
    c.ret(8);
    return;
  }
  // A segment of length 0 would divide by zero; its fraction is taken as 0.
  double start = ldf32(start_addr);
  double span = c.fprec(s_end - start);
  double along = c.fprec(ldf32(self + InterfaceMemberA::kDistance) - start);
  stf32(self + InterfaceMemberA::kFraction, span != 0.0 ? static_cast<float>(c.fprec(along / span)) : 0.0f);
  c.g_eax = status;
  c.ret(8);
}

// (step, outA*, outB*) -> EAX = the move's status; outA the curve point of the first list and,
// when the record names a second list, outB the point of that list (w = 0). An output whose
// entries are missing is left as it was.
GUEST_FUNCTION(0x148380, PointListQuery_Step) {
  uint32_t self = c.g_ecx;
  float step = c.arg_f32(0);
  uint32_t out_a = c.arg(1), out_b = c.arg(2);
  c.call_this(site(1), PointListQuery_MoveByDistance, self, ld32(self + InterfaceMemberA::kId), step);
  uint32_t status = c.g_eax;
  int32_t i = lds32(self + InterfaceMemberA::kIndex);
  GuestLocal pts(c, kStepCurvePoints * Vec4::kSize, 4), tmp(c, Vec4::kSize, 4), scratch(c, 4, 4);
  uint32_t n = 1;
  for (uint32_t which = 0; which < 2; ++which) {
    uint32_t id = ld32(self + (which == 0 ? InterfaceMemberA::kId : InterfaceMemberA::kId2));
    uint32_t out = which == 0 ? out_a : out_b;
    if (which == 1 && id == 0) break;
    bool found = true;
    for (uint32_t k = 0; k < kStepCurvePoints; ++k) {
      uint32_t e = step_entry(c, site(++n), self, id, i - 1 + static_cast<int32_t>(k), scratch.addr());
      if (e == 0) {
        found = false;
        continue;
      }
      guest_copy(pts + Vec4::kSize * k, e + PointEntry::kX, 3 * 4);
    }
    if (!found) continue;
    c.icall_cdecl(site(++n), guest_addr::CatmullRomPoint, tmp.addr(), ldf32(self + InterfaceMemberA::kFraction),
                  pts.addr(), pts + Vec4::kSize, pts + 2 * Vec4::kSize, pts + 3 * Vec4::kSize);
    guest_copy(out, tmp.addr(), 3 * 4);
    stf32(out + Vec4::kW, 0.0f);
  }
  scratch.release();
  tmp.release();
  pts.release();
  c.g_eax = status;
  c.ret(12);
}
