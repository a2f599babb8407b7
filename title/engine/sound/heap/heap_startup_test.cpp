/*
 * Runs Heap_StaticStartUp and the two RenderRecord fillers on guest memory, with fakes standing in
 * for the routines the start-up calls. The first test checks the order and arguments of those
 * calls and the bases, table and default heap left behind. The other two fill a record with 0xAB
 * beforehand, so that bytes a filler leaves alone keep that value and show up in the byte-by-byte
 * comparison.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/platform.h"

namespace heap_startup_test {

constexpr uint32_t kRecord = 0x500000;

class HeapStartUpTest : public GuestTest {};

TEST_F(HeapStartUpTest, BuildsHeapsZeroAndOneAndMakesZeroTheDefault) {
  st32(guest_data::HeapRegionSize0, 0x1000000);
  st32(guest_data::HeapRegionSize1, 0x800000);
  // The nines make the zeros expected in entries 2 and 3 meaningful: the fake Heap_Init writes
  // just entries 0 and 1, so the start-up itself has to clear the rest.
  put_words(guest_data::HeapTable, {9, 9, 9, 9});
  std::vector<uint32_t> printed;
  // The three words are copied out during the call, because the record is a local of the start-up
  // and its stack space is free once that returns.
  fake(guest_addr::EmptyFunction, "EmptyFunction").does([&](GuestContext&, const FakeCall& k) {
    printed = {ld32(k.args[0]), ld32(k.args[0] + 4), ld32(k.args[0] + 8)};
  });
  // The base depends on the size asked for, so a mix-up of the two regions would show in the
  // Heap_Init arguments and the stored bases.
  auto& alloc = fake(guest_addr::Xapi_AllocatePhysicalMemory, "Alloc").pops(16).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 0x1000000 ? 0x2000000u : 0x3000000u; });
  auto& init = fake(guest_addr::Heap_Init, "HeapInit").pops(16).does(
      [](GuestContext&, const FakeCall& k) {
        // Heap_Init enters the record in the table at its number.
        st32(guest_data::HeapTable + 4 * k.args[2], k.ecx);
      });
  uint32_t esp = c.g_esp;
  EXPECT_EQ(call_std(Heap_StaticStartUp), 0);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EmptyFunction", "Alloc", "HeapInit", "Alloc",
                                                  "HeapInit"}));
  EXPECT_EQ(printed, (std::vector<uint32_t>{0x4000000, 0x1000000, 0x800000}));
  EXPECT_EQ(std::vector<uint32_t>(alloc.call(0).args, alloc.call(0).args + 4),
            (std::vector<uint32_t>{0x1000000, 0xFFFFFFFF, 0, 4}));
  EXPECT_EQ(alloc.call(1).args[0], 0x800000u);
  EXPECT_EQ(init.call(0).ecx, guest_data::HeapSlot0);
  EXPECT_EQ(std::vector<uint32_t>(init.call(0).args, init.call(0).args + 4),
            (std::vector<uint32_t>{0x2000000, 0x1000000, 0, guest_data::TextHeapName0}));
  EXPECT_EQ(init.call(1).ecx, guest_data::HeapSlot1);
  EXPECT_EQ(std::vector<uint32_t>(init.call(1).args, init.call(1).args + 4),
            (std::vector<uint32_t>{0x3000000, 0x800000, 1, guest_data::TextHeapName1}));
  EXPECT_EQ(ld32(guest_data::HeapRegionBase0), 0x2000000u);
  EXPECT_EQ(ld32(guest_data::HeapRegionBase1), 0x3000000u);
  EXPECT_EQ(ld32(guest_data::HeapTable + 0), guest_data::HeapSlot0);
  EXPECT_EQ(ld32(guest_data::HeapTable + 4), guest_data::HeapSlot1);
  EXPECT_EQ(ld32(guest_data::HeapTable + 8), 0u);
  EXPECT_EQ(ld32(guest_data::HeapTable + 12), 0u);
  EXPECT_EQ(ld32(guest_data::HeapDefault), guest_data::HeapSlot0);
}

TEST_F(HeapStartUpTest, FillWithFlagsLeavesBytesTwentyToTwentyThree) {
  guest_fill(kRecord, 0xAB, 28);
  // Oversized values show the narrowing: 0x10001 is stored as the u16 1, and 0x1FF leaves 0xFF in
  // byte 19. The 24 is six stack arguments of four bytes.
  EXPECT_EQ(call_this(RenderRecord_FillWithFlags, kRecord, 0x10001u, 0x2u, 0x1FFu, 0x4u, 0x5u,
                      0x6u),
            24);
  const uint8_t want[28] = {1, 0, 2, 0, 1, 0, 4, 0, 5, 0, 6, 0, 1, 1, 1, 0, 0, 0, 1, 0xFF,
                            0xAB, 0xAB, 0xAB, 0xAB, 0, 0, 0, 0};
  for (uint32_t i = 0; i < 28; ++i) EXPECT_EQ(ld8(kRecord + i), want[i]) << i;
}

TEST_F(HeapStartUpTest, FillLeavesBytesEightToEleven) {
  guest_fill(kRecord, 0xAB, 28);
  // 0x15566 keeps its low half, stored low byte first as 0x66, 0x55 at byte 16, while 0x99 and
  // 0xAA each take a whole word.
  EXPECT_EQ(call_this(RenderRecord_Fill, kRecord, 0x11223344u, 0x15566u, 0x7788u, 0x99u, 0xAAu),
            20);
  const uint8_t want[28] = {0, 0, 0, 0, 0, 0, 0, 0, 0xAB, 0xAB, 0xAB, 0xAB, 0x44, 0x33,
                            0x22, 0x11, 0x66, 0x55, 0x88, 0x77, 0x99, 0, 0, 0, 0xAA, 0, 0, 0};
  for (uint32_t i = 0; i < 28; ++i) EXPECT_EQ(ld8(kRecord + i), want[i]) << i;
}

}  // namespace heap_startup_test
