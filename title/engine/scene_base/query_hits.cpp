// Query-hit arrays: growth, bulk append, and the node method that runs one query and keeps its hit.
#include "title/engine/scene_base/query_hits.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"

namespace {

constexpr uint32_t kSlotQuery = 12;

// The capacity after growing for `needed` records: at least one step, then steps while below.
int32_t array48_grown(int32_t capacity, int32_t step, int32_t needed) {
  int32_t grown = capacity + step;
  if (needed > 0) {
    while (grown < needed) grown += step;
  }
  return grown;
}

// The records resized to `grown`; false (the array as it was) when the heap has no block. The
// title stores the result untested, which would lose the records and write from address 0 on.
bool array48_resize(GuestContext& c, uint32_t ret, uint32_t self, int32_t grown) {
  c.icall_cdecl(ret, guest_addr::MemRealloc, ld32(self + Array48::kData),
                static_cast<uint32_t>(grown) * Array48::kRecordSize);
  if (c.g_eax == 0) return false;
  st32(self + Array48::kData, c.g_eax);
  st32(self + Array48::kCapacity, static_cast<uint32_t>(grown));
  return true;
}

}  // namespace

// (needed); pops 4.
GUEST_FUNCTION(0x1E7920, Array48_Grow) {
  uint32_t self = c.g_ecx;
  int32_t needed = static_cast<int32_t>(c.arg(0));
  array48_resize(c, site(1), self,
                 array48_grown(lds32(self + Array48::kCapacity), lds32(self + Array48::kStep), needed));
  c.ret(4);
}

// (source, n); pops 8: n records from source behind the last one, growing first when needed.
GUEST_FUNCTION(0x1E7E40, Array48_Append) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  uint32_t n = c.arg(1);
  int32_t old = lds32(self + Array48::kCount);
  int32_t needed = old + static_cast<int32_t>(n);
  int32_t capacity = lds32(self + Array48::kCapacity);
  if (capacity < needed &&
      !array48_resize(c, site(1), self, array48_grown(capacity, lds32(self + Array48::kStep), needed))) {
    c.ret(8);
    return;
  }
  uint32_t data = ld32(self + Array48::kData);
  for (uint32_t i = 0; i < n; ++i) {
    guest_copy(data + Array48::kRecordSize * (static_cast<uint32_t>(old) + i),
               source + Array48::kRecordSize * i, Array48::kRecordSize);
  }
  st32(self + Array48::kCount, static_cast<uint32_t>(needed));
  c.ret(8);
}

// (a, hits, c); pops 12; EAX = the node's slot 12 answer (a, local hit, c, the title's query
// context); a non-zero answer appends the hit.
GUEST_FUNCTION(0x1E8180, SceneNode_CollectQuery) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t hits = c.arg(1);
  uint32_t third = c.arg(2);
  uint32_t answer;
  {
    GuestLocal hit(c, Array48::kRecordSize);
    c.vcall(site(1), self, kSlotQuery, a, hit.addr(), third, guest_data::CollectQueryContext);
    answer = c.g_eax;
    if (answer != 0) c.call_this(site(2), Array48_Append, hits, hit.addr(), 1u);
  }
  c.g_eax = answer;
  c.ret(12);
}
