// Pointer arrays (index of a value, unique append) and the point-over-triangle test on the XZ
// plane.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"

namespace {

// The triangle's three vertices, 16 bytes apart.
constexpr uint32_t kVertexStride = 16;

}  // namespace

// (array, value): EAX = the first index holding value, or -1.
GUEST_FUNCTION(0x2502E0, PtrArray_IndexOf) {
  uint32_t array = c.arg(0), value = c.arg(1);
  int32_t n = lds32(array + PtrArray::kCount);
  uint32_t entries = ld32(array + PtrArray::kEntries);
  int32_t found = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (ld32(entries + 4 * static_cast<uint32_t>(i)) == value) {
      found = i;
      break;
    }
  }
  c.g_eax = static_cast<uint32_t>(found);
  c.ret(0);
}

// (array, value): EAX = the index of value when present; else value appended and EAX = the count
// before minus one.
GUEST_FUNCTION(0x250310, PtrArray_AddUnique) {
  uint32_t array = c.arg(0), value = c.arg(1);
  int32_t old_count = lds32(array + PtrArray::kCount);
  uint32_t entries = ld32(array + PtrArray::kEntries);
  for (int32_t i = 0; i < lds32(array + PtrArray::kCount); ++i) {
    if (ld32(entries + 4 * static_cast<uint32_t>(i)) == value) {
      c.g_eax = static_cast<uint32_t>(i);
      c.ret(0);
      return;
    }
  }
  int32_t need = old_count + 1;
  int32_t capacity = lds32(array + PtrArray::kCapacity);
  if (capacity < need) {
    int32_t step = lds32(array + PtrArray::kGrowBy);
    int32_t grown = capacity + step;
    // A growth step of 0 or less would never reach the count: take the count itself then.
    if (step <= 0 && grown < need) grown = need;
    while (need > 0 && grown < need) grown += step;
    c.icall_cdecl(site(1), guest_addr::MemRealloc, entries, static_cast<uint32_t>(grown) * 4u);
    if (c.g_eax == 0) {
      // The heap could not grow the block: the array stays as it was and nothing is stored.
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
    st32(array + PtrArray::kEntries, c.g_eax);
    st32(array + PtrArray::kCapacity, static_cast<uint32_t>(grown));
  }
  uint32_t count = ld32(array + PtrArray::kCount);
  st32(ld32(array + PtrArray::kEntries) + 4 * count, value);
  st32(array + PtrArray::kCount, count + 1);
  c.g_eax = static_cast<uint32_t>(old_count - 1);
  c.ret(0);
}

// (point, vertices): AL = 1 when the point's XZ projection lies inside the triangle's.
GUEST_FUNCTION(0x2507E0, Point_InTriangleXZ) {
  uint32_t p = c.g_ecx;
  uint32_t v = c.arg(0);
  float dx[3], dz[3];
  for (uint32_t i = 0; i < 3; ++i) {
    dx[i] = ldf32(v + kVertexStride * i + Vec4::kX) - ldf32(p + Vec4::kX);
    dz[i] = ldf32(v + kVertexStride * i + Vec4::kZ) - ldf32(p + Vec4::kZ);
  }
  auto outside = [](const float d[3]) {
    float lo = d[0], hi = d[0];
    for (int i = 1; i < 3; ++i) {
      if (d[i] < lo) lo = d[i];
      if (d[i] > hi) hi = d[i];
    }
    return lo > 0.0f || hi < 0.0f;
  };
  if (outside(dx) || outside(dz)) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t count = 0;
  for (int e = 0; e < 3; ++e) {
    int a = e, b = (e + 1) % 3;
    bool straddles = (dz[a] < 0.0f) != (dz[b] < 0.0f);
    if (!straddles) continue;
    if (dx[a] >= 0.0f && dx[b] >= 0.0f) {
      ++count;
      continue;
    }
    if (dx[a] < 0.0f && dx[b] < 0.0f) continue;
    float d = dz[b] - dz[a];
    if (d == 0.0f) continue;
    float xc = dx[a] - ((dx[b] - dx[a]) / d) * dz[a];
    if (xc > 0.0f) ++count;
  }
  c.g_eax = count & 1u;
  c.ret(4);
}
