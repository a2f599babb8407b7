// The point-list query record: a path over a point-list asset, found by typed ID on every call;
// entry access with wrapping or clamping, path lengths, the segment at a distance, the current
// point, stepping by whole points, the distance to the end and the Catmull-Rom point of four.
#include "runtime/core/guest.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/camera_modes/point_list_path.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

namespace {

double plq_zero() { return ldf32(guest_data::FloatZero); }

// The asset of the record's list `id` when it is usable: a count above 0 and an entry table. A
// list without points or without a table is treated as missing: the title would loop for ever
// wrapping an index over 0 points, or read entries from address 0.
uint32_t plq_find(GuestContext& c, uint32_t call_site, uint32_t id) {
  c.icall_this(call_site, guest_addr::AssetManager_Find, guest_data::AssetManager, id);
  uint32_t asset = c.g_eax;
  if (asset == 0) return 0;
  if (lds32(asset + PointListAsset::kCount) <= 0 || ld32(asset + PointListAsset::kTableOffset) == 0) return 0;
  return asset;
}

uint32_t plq_table(uint32_t asset) { return guest_self_relative(asset + PointListAsset::kTableOffset); }

}  // namespace

// The straight-line length between the points at a and b (x, y, z), or the zero constant when the
// squared length is below it.
double point_list_segment_length(GuestContext& c, uint32_t a, uint32_t b) {
  double dx = c.fprec(static_cast<double>(ldf32(a + PointEntry::kX)) - ldf32(b + PointEntry::kX));
  double dy = c.fprec(static_cast<double>(ldf32(a + PointEntry::kY)) - ldf32(b + PointEntry::kY));
  double dz = c.fprec(static_cast<double>(ldf32(a + PointEntry::kZ)) - ldf32(b + PointEntry::kZ));
  double s = c.fprec(c.fprec(c.fprec(dx * dx) + c.fprec(dy * dy)) + c.fprec(dz * dz));
  double e = plq_zero();
  return s < e ? e : c.fprec_sqrt(s);
}

// (id, index, outIndex*) -> EAX = the entry, the index wrapped (looping record) or clamped into
// the list and stored through outIndex; 0 for a missing list.
GUEST_FUNCTION(0x1478E0, PointListQuery_GetEntry) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  int32_t i = static_cast<int32_t>(c.arg(1));
  uint32_t out_index = c.arg(2);
  uint32_t asset = plq_find(c, site(1), id);
  if (asset == 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  int32_t count = lds32(asset + PointListAsset::kCount);
  if ((ld8(self + InterfaceMemberA::kFlags) & InterfaceMemberA::kFlagLoop) != 0) {
    i %= count;
    if (i < 0) i += count;
  } else {
    if (i < 0) i = 0;
    if (i >= count) i = count - 1;
  }
  st32(out_index, static_cast<uint32_t>(i));
  c.g_eax = plq_table(asset) + PointEntry::kSize * static_cast<uint32_t>(i);
  c.ret(12);
}

// (id, n) -> ST0 = the path length from point 0 to point n (n = 0: the last point, closed when
// the record loops).
GUEST_FUNCTION(0x147790, PointListQuery_LengthToPoint) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  int32_t n = static_cast<int32_t>(c.arg(1));
  uint32_t asset = plq_find(c, site(1), id);
  if (asset == 0) {
    c.fpush(plq_zero());
    c.ret(8);
    return;
  }
  int32_t count = lds32(asset + PointListAsset::kCount);
  int32_t last = count - 1;
  if (n == 0) n = last;
  int32_t m = n > last ? last : n;
  uint32_t table = plq_table(asset);
  // The running sum stays on the x87 stack; only the caller stores it.
  double sum = plq_zero();
  for (int32_t i = 0; i < m; ++i) {
    uint32_t a = table + PointEntry::kSize * static_cast<uint32_t>(i);
    sum = c.fprec(sum + point_list_segment_length(c, a, a + PointEntry::kSize));
  }
  if (n == last && count > 0 && (ld8(self + InterfaceMemberA::kFlags) & InterfaceMemberA::kFlagLoop) != 0) {
    sum = c.fprec(sum + point_list_segment_length(c, table, table + PointEntry::kSize * static_cast<uint32_t>(last)));
  }
  c.fpush(sum);
  c.ret(8);
}

// (id, distance, outStart*) -> EAX = the segment holding the distance reduced modulo the path
// length (stored at +12), *outStart = the path length at its start point; -1 for a missing list.
GUEST_FUNCTION(0x147A90, PointListQuery_SegmentAtDistance) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  float distance = c.arg_f32(1);
  uint32_t out_start = c.arg(2);
  c.call_this(site(1), PointListQuery_LengthToPoint, self, id, 0u);
  double total = c.fpop();
  c.fpush(distance);
  c.fpush(total);
  c.icall(site(2), guest_addr::Crt_fmod);
  stf32(self + InterfaceMemberA::kDistance, static_cast<float>(c.fpop()));
  uint32_t asset = plq_find(c, site(3), id);
  if (asset == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(12);
    return;
  }
  double d = ldf32(self + InterfaceMemberA::kDistance);
  int32_t last = lds32(asset + PointListAsset::kCount) - 1;
  float acc = 0.0f;
  uint32_t k = 0;
  GuestLocal scratch(c, 4, 4);
  for (int32_t i = 0; i < last; ++i) {
    c.call_this(site(4), PointListQuery_GetEntry, self, id, static_cast<uint32_t>(i), scratch.addr());
    uint32_t a = c.g_eax;
    c.call_this(site(5), PointListQuery_GetEntry, self, id, static_cast<uint32_t>(i + 1), scratch.addr());
    uint32_t b = c.g_eax;
    double len = point_list_segment_length(c, a, b);
    if (d >= acc && d < c.fprec(acc + len)) {
      stf32(out_start, acc);
      scratch.release();
      c.g_eax = static_cast<uint32_t>(i);
      c.ret(12);
      return;
    }
    acc = static_cast<float>(c.fprec(acc + len));
    ++k;
  }
  stf32(out_start, acc);
  scratch.release();
  c.g_eax = k;
  c.ret(12);
}

// (id, id2, distance, flags) -> EAX = the current segment, -1 for a missing list.
GUEST_FUNCTION(0x149810, PointListQuery_Init) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  st32(self + InterfaceMemberA::kId, id);
  st32(self + InterfaceMemberA::kId2, c.arg(1));
  st32(self + InterfaceMemberA::kDistance, c.arg(2));
  st32(self + InterfaceMemberA::kFlags, c.arg(3));
  c.call_this(site(1), PointListQuery_SegmentAtDistance, self, id, ldf32(self + InterfaceMemberA::kDistance),
               self + InterfaceMemberA::kStartLength);
  st32(self + InterfaceMemberA::kIndex, c.g_eax);
  c.ret(16);
}

// (out*, unused) -> AL = 1 with out = the current point (w = 0), 0 for a missing list.
GUEST_FUNCTION(0x147960, PointListQuery_GetCurrentPoint) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  GuestLocal scratch(c, 4, 4);
  c.call_this(site(1), PointListQuery_GetEntry, self, ld32(self + InterfaceMemberA::kId),
              ld32(self + InterfaceMemberA::kIndex), scratch.addr());
  uint32_t e = c.g_eax;
  scratch.release();
  if (e == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  guest_copy(out, e + PointEntry::kX, 3 * 4);
  stf32(out + Vec4::kW, 0.0f);
  c.set_al(1);
  c.ret(8);
}

// (unused) -> AL = 1 when the index moved on by one (never past the last point).
GUEST_FUNCTION(0x147140, PointListQuery_Advance) {
  uint32_t self = c.g_ecx;
  uint32_t asset = plq_find(c, site(1), ld32(self + InterfaceMemberA::kId));
  int32_t index = lds32(self + InterfaceMemberA::kIndex);
  if (asset != 0 && index < lds32(asset + PointListAsset::kCount) - 1) {
    st32(self + InterfaceMemberA::kIndex, static_cast<uint32_t>(index + 1));
    c.set_al(1);
  } else {
    c.set_al(0);
  }
  c.ret(4);
}

// (pos*) -> ST0 = the distance from pos to the last point once the index is there; the
// sentinel before, the zero constant for a missing list.
GUEST_FUNCTION(0x1479A0, PointListQuery_DistanceToEnd) {
  uint32_t self = c.g_ecx;
  uint32_t pos = c.arg(0);
  uint32_t asset = plq_find(c, site(1), ld32(self + InterfaceMemberA::kId));
  if (asset == 0) {
    c.fpush(plq_zero());
    c.ret(4);
    return;
  }
  int32_t index = lds32(self + InterfaceMemberA::kIndex);
  if (index != lds32(asset + PointListAsset::kCount) - 1) {
    c.fpush(ldf32(guest_data::LargeDistanceSentinel));
    c.ret(4);
    return;
  }
  GuestLocal scratch(c, 4, 4);
  c.call_this(site(2), PointListQuery_GetEntry, self, ld32(self + InterfaceMemberA::kId),
              static_cast<uint32_t>(index), scratch.addr());
  uint32_t e = c.g_eax;
  scratch.release();
  c.fpush(point_list_segment_length(c, pos, e));
  c.ret(4);
}

// cdecl (out*, t, p0*, p1*, p2*, p3*): x, y and z of the Catmull-Rom point from p1 (t = 0).
GUEST_FUNCTION(0x147170, CatmullRomPoint) {
  uint32_t out = c.arg(0);
  double t = c.arg_f32(1);
  uint32_t p0 = c.arg(2), p1 = c.arg(3), p2 = c.arg(4), p3 = c.arg(5);
  double k1 = ldf32(guest_data::Float_2F7760), k2 = ldf32(guest_data::FloatOneAndHalf);
  double k3 = ldf32(guest_data::FloatHalf), k4 = ldf32(guest_data::Float_2FD954);
  for (uint32_t off : {Vec4::kX, Vec4::kY, Vec4::kZ}) {
    double v0 = ldf32(p0 + off), v1 = ldf32(p1 + off), v2 = ldf32(p2 + off), v3 = ldf32(p3 + off);
    double a = c.fprec(c.fprec(k3 * v3) + c.fprec(c.fprec(c.fprec(k1 * v0) + c.fprec(k2 * v1)) - c.fprec(k2 * v2)));
    double b = c.fprec(c.fprec(c.fprec(v2 + v2) + c.fprec(v0 - c.fprec(k4 * v1))) - c.fprec(k3 * v3));
    double cc = c.fprec(c.fprec(k3 * v2) + c.fprec(k1 * v0));
    double r = c.fprec(v1 + c.fprec(t * c.fprec(cc + c.fprec(t * c.fprec(b + c.fprec(t * a))))));
    stf32(out + off, static_cast<float>(r));
  }
  c.ret(0);
}
