// The static start-up of the title's first two heaps (run by a dynamic initialiser before the
// title's main routine) and two fillers of the renderer's 28-byte records.
#include "title/engine/sound/heap/heap_startup.h"

#include "runtime/core/guest.h"
#include "title/engine/core/heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/platform.h"

namespace {

// The system library's physical allocation: any address, default alignment, read-write.
namespace HeapStartUp {
inline constexpr uint32_t kAnyAddress = 0xFFFFFFFF;
inline constexpr uint32_t kReadWrite = 4;
inline constexpr uint32_t kTraceLimit = 0x4000000;  // first word of the printed record
}  // namespace HeapStartUp

}  // namespace

// Heaps 0 and 1 on blocks of the system library's physical memory; heap 0 becomes the default.
GUEST_FUNCTION(0x25F760, Heap_StaticStartUp) {
  uint32_t size0 = ld32(guest_data::HeapRegionSize0);
  uint32_t size1 = ld32(guest_data::HeapRegionSize1);
  {
    GuestLocal sizes(c, HeapSizeRecord::kSize);
    st32(sizes.addr() + HeapSizeRecord::kFirstWord, HeapStartUp::kTraceLimit);
    st32(sizes.addr() + HeapSizeRecord::kHeap0Size, size0);
    st32(sizes.addr() + HeapSizeRecord::kHeap1Size, size1);
    c.icall_cdecl(site(1), guest_addr::EmptyFunction, sizes.addr());
  }
  guest_fill32(guest_data::HeapTable, 0, Heap::kSlotCount);
  c.icall_std(site(2), guest_addr::Xapi_AllocatePhysicalMemory, size0, HeapStartUp::kAnyAddress,
              0u, HeapStartUp::kReadWrite);
  uint32_t block0 = c.g_eax;
  st32(guest_data::HeapRegionBase0, block0);
  c.icall_this(site(3), guest_addr::Heap_Init, guest_data::HeapSlot0, block0,
               ld32(guest_data::HeapRegionSize0), 0u, guest_data::TextHeapName0);
  size1 = ld32(guest_data::HeapRegionSize1);
  c.icall_std(site(4), guest_addr::Xapi_AllocatePhysicalMemory, size1, HeapStartUp::kAnyAddress,
              0u, HeapStartUp::kReadWrite);
  uint32_t block1 = c.g_eax;
  st32(guest_data::HeapRegionBase1, block1);
  c.icall_this(site(5), guest_addr::Heap_Init, guest_data::HeapSlot1, block1,
               ld32(guest_data::HeapRegionSize1), 1u, guest_data::TextHeapName1);
  st32(guest_data::HeapDefault, ld32(guest_data::HeapTable));
  c.ret(0);
}

// (a, b, c, d, e, f): bytes +20..+23 are not written.
GUEST_FUNCTION(0x25FCE0, RenderRecord_FillWithFlags) {
  uint32_t r = c.g_ecx;
  st16(r + RenderRecord::kA, static_cast<uint16_t>(c.arg(0)));
  st16(r + RenderRecord::kB, static_cast<uint16_t>(c.arg(1)));
  st16(r + RenderRecord::kOne, 1);
  st16(r + RenderRecord::kC, static_cast<uint16_t>(c.arg(3)));
  st16(r + RenderRecord::kD, static_cast<uint16_t>(c.arg(4)));
  st16(r + RenderRecord::kE, static_cast<uint16_t>(c.arg(5)));
  const uint8_t flags[6] = {1, 1, 1, 0, 0, 0};
  for (uint32_t i = 0; i < 6; ++i) st8(r + RenderRecord::kFlags + i, flags[i]);
  st8(r + RenderRecord::kOneByte, 1);
  st8(r + RenderRecord::kLowByte, static_cast<uint8_t>(c.arg(2)));
  st32(r + RenderRecord::kLast, 0);
  c.ret(24);
}

// (a, b, c, d, e): bytes +8..+11 are not written.
GUEST_FUNCTION(0x25FD40, RenderRecord_Fill) {
  uint32_t r = c.g_ecx;
  st32(r + RenderRecord::kA, 0);
  st16(r + RenderRecord::kOne, 0);
  st16(r + RenderRecord::kC, 0);
  st32(r + RenderRecord::kWord12, c.arg(0));
  st16(r + RenderRecord::kHalf16, static_cast<uint16_t>(c.arg(1)));
  st16(r + RenderRecord::kHalf18, static_cast<uint16_t>(c.arg(2)));
  st32(r + RenderRecord::kWord20, c.arg(3));
  st32(r + RenderRecord::kLast, c.arg(4));
  c.ret(20);
}
