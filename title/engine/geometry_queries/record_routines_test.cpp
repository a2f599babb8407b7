#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/geometry_queries/record_routines.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_geometry_queries.h"

namespace record_routines_test {

constexpr uint32_t kTable = 0x500000;
constexpr uint32_t kHistogram = 0x501000;
constexpr uint32_t kList = 0x502000;

class RecordRoutinesTest : public FakeTitleHeapTest {};

// Slot 2 holds the offset 12: the item lies 12 bytes after the slot; slot 1 is missing.
TEST_F(RecordRoutinesTest, OffsetTableItems) {
  put_words(kTable, {3, 0x40, 0, 12});
  uint32_t slot2 = kTable + ItemOffsetTable::kSlots + 8;
  put_words(slot2 + 12, {0xCAFEF00Du, 0x1234});
  c.g_esi = 0x11;
  c.g_edx = 0x22;
  EXPECT_EQ(call_this(ItemOffsetTable_GetWord, kTable, 2u), 4);
  EXPECT_EQ(c.g_eax, 0xCAFEF00Du);
  EXPECT_EQ(c.g_ecx, 12u);
  EXPECT_EQ(c.g_esi, 0x11u);
  EXPECT_EQ(c.g_edx, 0x22u);
  EXPECT_EQ(call_this(ItemOffsetTable_GetPayload, kTable, 2u), 4);
  EXPECT_EQ(c.g_eax, slot2 + 16);
  EXPECT_EQ(c.g_ecx, 12u);
  // A missing item: the payload of a null item is 4; its word reads as 0.
  EXPECT_EQ(call_this(ItemOffsetTable_GetPayload, kTable, 1u), 4);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(c.g_ecx, 0u);
  put_words(0, {0xBADBAD});
  EXPECT_EQ(call_this(ItemOffsetTable_GetWord, kTable, 1u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(c.g_ecx, 0u);
}

// Three bounds: two buckets, a 12-byte copy of the bounds, an 8-byte counts array, then the
// reset; the disabled byte is left alone.
TEST_F(RecordRoutinesTest, HistogramCopiesTheBoundsAndResets) {
  put_words(kList, {0, 100, 0xFFFFFFF0u, SampleHistogram::kListEnd, 77});
  st8(kHistogram + SampleHistogram::kDisabled, 1);
  auto& reset = fake(guest_addr::SampleHistogram_Reset, "SampleHistogram_Reset");
  EXPECT_EQ(call_this(SampleHistogram_ctor, kHistogram, kList), 4);
  EXPECT_EQ(c.g_eax, kHistogram);
  EXPECT_EQ(ld16(kHistogram + SampleHistogram::kBucketCount), 2u);
  uint32_t bounds = ld32(kHistogram + SampleHistogram::kBounds);
  uint32_t counts = ld32(kHistogram + SampleHistogram::kCounts);
  ASSERT_TRUE(heap_.live(bounds));
  ASSERT_TRUE(heap_.live(counts));
  EXPECT_EQ(heap_.size(bounds), 12u);
  EXPECT_EQ(heap_.size(counts), 8u);
  EXPECT_EQ(ld32(bounds), 0u);
  EXPECT_EQ(ld32(bounds + 4), 100u);
  EXPECT_EQ(ld32(bounds + 8), 0xFFFFFFF0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "MemAlloc", "SampleHistogram_Reset"}));
  ASSERT_EQ(reset.calls().size(), 1u);
  EXPECT_EQ(reset.calls()[0].ecx, kHistogram);
  EXPECT_EQ(reset.calls()[0].ret, guest_addr::SampleHistogram_ctor + 3);
  EXPECT_EQ(alloc_->calls()[0].ret, guest_addr::SampleHistogram_ctor + 1);
  EXPECT_EQ(ld8(kHistogram + SampleHistogram::kDisabled), 1u);
}

// A failed bounds allocation stores 0 and copies nothing (the title would write over address 0).
TEST_F(RecordRoutinesTest, HistogramWithAFailedAllocationWritesNothingAtZero) {
  put_words(kList, {5, 6, SampleHistogram::kListEnd});
  put_words(0, {0xA1, 0xA2});
  int n = 0;
  fake(guest_addr::MemAlloc, "MemAlloc").does([&](GuestContext& g, const FakeCall& k) {
    g.g_eax = n++ == 0 ? 0 : heap_.alloc(k.args[0]);
  });
  fake(guest_addr::SampleHistogram_Reset, "SampleHistogram_Reset");
  call_this(SampleHistogram_ctor, kHistogram, kList);
  EXPECT_EQ(ld32(kHistogram + SampleHistogram::kBounds), 0u);
  EXPECT_EQ(ld32(0), 0xA1u);
  EXPECT_EQ(ld32(4), 0xA2u);
  uint32_t counts = ld32(kHistogram + SampleHistogram::kCounts);
  ASSERT_TRUE(heap_.live(counts));
  EXPECT_EQ(heap_.size(counts), 4u);
  heap_.free(counts);
}

// Flags 0 rewrite only the virtual table; flags with bit 0 free the object; EAX = the object.
TEST_F(RecordRoutinesTest, TickCounterDeletingDtor) {
  expect_deleting_dtor(
      TickCounter_DeletingDtor, guest_addr::MemFree,
      [&] {
        uint32_t p = heap_.alloc(24);
        st32(p, 0x1234);
        return p;
      },
      [&](uint32_t p, uint32_t flags) {
        if ((flags & 1) == 0) {
          EXPECT_EQ(ld32(p), guest_data::FrameClock_vtable);
          heap_.free(p);
        }
      });
}

}  // namespace record_routines_test
