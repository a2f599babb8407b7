/*
 * Runs the record and list functions on hand-laid guest memory and reads the results back at the
 * layout offsets. call_this answers the argument bytes a function pops, hence the comparisons with
 * 0, 4, 8 and 12, while the function's own answer is read from c.g_eax. The list and copy tests
 * fill the source with a base plus the word index, so a word found in a copy tells which source
 * offset it came from. Instance lists grow through a faked MemRealloc and render lists through a
 * fake of the view's growth, and both can be made to fail.
 */
#include "title/engine/renderer/render_record.h"

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"

namespace render_record_test {

// The addresses are 0x1000 bytes apart, more than the 480 bytes of a render record, so source,
// destination and list header do not overlap.
constexpr uint32_t kRecord = 0x600000;
constexpr uint32_t kSource = 0x601000;
constexpr uint32_t kList = 0x602000;

class RenderRecordTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // RenderRecord_Init loads the colour's 1.0 from this guest word instead of using a constant,
    // so the word must be set before the constructor runs.
    stf32(guest_data::FloatOne, 1.0f);
  }
};

TEST_F(RenderRecordTest, InitResetsFogAndParamsAndLeavesTheRest) {
  // A non-zero pattern makes both outcomes visible: a cleared field reads 0 and a field left alone
  // still reads 0xA5.
  guest_fill(kRecord, 0xA5, RenderRecord::kSize);
  EXPECT_EQ(call_this(RenderRecord_Init, kRecord), 0);
  EXPECT_EQ(c.g_eax, kRecord);
  EXPECT_EQ(ld8(kRecord + RenderRecord::kFog + FogSettings::kEnabled), 0u);
  uint32_t p = kRecord + RenderRecord::kParams;
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ldf32(p + 4 * i), 1.0f);
  EXPECT_EQ(ld32(p + 16), 0u);
  EXPECT_EQ(ld32(p + 20), 0u);
  EXPECT_EQ(ld16(p + 24), 0u);
  EXPECT_EQ(ld8(p + 26), 0u);
  EXPECT_EQ(ld8(p + 27), 0u);
  EXPECT_EQ(ld16(p + 28), 0x7FFFu);
  EXPECT_EQ(ld16(p + 30), 0xA5A5u);  // the field the renderer does not use
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld16(p + 32 + 2 * i), 0u);
  EXPECT_EQ(ld8(p + 40), 0u);
  EXPECT_EQ(ld8(p + 41), 0u);
  // The last parameter field written is the byte at 41, so the pattern must survive from 42 on.
  EXPECT_EQ(ld8(p + 42), 0xA5u);
  // Matrices, colours, ranges and lights untouched.
  const uint32_t kept[] = {RenderRecord::kModelMatrix, RenderRecord::kSpareMatrix + 60,
                           RenderRecord::kRangeBias,   RenderRecord::kTintColour,
                           RenderRecord::kLightCount,  RenderRecord::kLights + 12,
                           RenderRecord::kFog};
  // The entry for kFog reads only the fog colour at 332; the enabled byte that the constructor
  // clears lies 20 bytes further on, at 352.
  for (uint32_t at : kept) EXPECT_EQ(ld32(kRecord + at), 0xA5A5A5A5u) << at;
}

TEST_F(RenderRecordTest, CopyTakesEveryFieldIncludingUnusedLights) {
  for (uint32_t i = 0; i < RenderRecord::kSize / 4; ++i) st32(kSource + 4 * i, 0x1000 + i);
  // The count says one light, yet the four pointers checked below must all arrive, because the
  // copy takes the light array as one block without looking at the count.
  st32(kSource + RenderRecord::kLightCount, 1);
  guest_fill(kRecord, 0, RenderRecord::kSize);
  EXPECT_EQ(call_this(RenderRecord_Copy, kRecord, kSource), 4);
  EXPECT_EQ(c.g_eax, kRecord);
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(ld32(kRecord + RenderRecord::kLights + 4 * i), 0x1000u + 116 + i);
  // The last float of the model matrix: 12 + 60 = 72 in both records.
  EXPECT_EQ(ld32(kRecord + RenderRecord::kModelMatrix + 60), ld32(kSource + 72));
  EXPECT_EQ(ld8(kRecord + RenderRecord::kFlipWinding), ld8(kSource + RenderRecord::kFlipWinding));
  EXPECT_EQ(ld32(kRecord + RenderRecord::kParams + 44), ld32(kSource + RenderRecord::kParams + 44));
  EXPECT_EQ(ld32(kRecord + RenderRecord::kLightCount), 1u);
  // Source word 112 is 0x1070, so the byte at 449 holds 0x10 there. Reading 0 in the destination
  // shows that the copy went field by field and not as one block of 480 bytes.
  EXPECT_EQ(ld8(kRecord + RenderRecord::kFlipWinding + 1), 0u);  // padding is no field
}

class InstanceListTest : public RenderRecordTest {
 protected:
  // Writes the list header in layout order: capacity, growth step, count, records. A capacity of 0
  // gets a null record pointer. The 20 source words cover the 80 bytes of an instance record,
  // which has no padding.
  void list(int32_t capacity, int32_t step, int32_t count) {
    uint32_t records = capacity > 0 ? heap_.alloc(static_cast<uint32_t>(capacity) * 80) : 0;
    put_words(kList, {static_cast<uint32_t>(capacity), static_cast<uint32_t>(step),
                      static_cast<uint32_t>(count), records});
    for (uint32_t i = 0; i < 20; ++i) st32(kSource + 4 * i, 0x2000 + i);
  }
};

TEST_F(InstanceListTest, AFullListGrowsByOneStepNotToTheNeededCount) {
  // Needed is 10 + 1 = 11, and one step gives 10 + 4 = 14, so the block asked for is 14 * 80 =
  // 1120 bytes.
  list(10, 4, 10);
  EXPECT_EQ(call_this(InstanceList_AppendCopies, kList, kSource, 1u), 8);
  EXPECT_EQ(c.g_eax, 10u);
  ASSERT_EQ(realloc_->count(), 1u);
  EXPECT_EQ(realloc_->call(0).args[1], 14u * 80);
  EXPECT_EQ(ld32(kList + InstanceList::kCapacity), 14u);
  EXPECT_EQ(ld32(kList + InstanceList::kCount), 11u);
  // The record pointer is read again after the call, since growth stores whatever block MemRealloc
  // answered.
  uint32_t copy = ld32(kList + InstanceList::kRecords) + 10 * 80;
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(ld32(copy + 4 * i), 0x2000u + i) << i;
}

TEST_F(InstanceListTest, SeveralStepsWhenOneIsNotEnough) {
  // Needed is 2 + 6 = 8. The first step reaches 5, the second exactly 8, and the loop stops on
  // equality.
  list(2, 3, 2);
  call_this(InstanceList_AppendCopies, kList, kSource, 6u);
  EXPECT_EQ(ld32(kList + InstanceList::kCapacity), 8u);  // 2 + 3 + 3
  EXPECT_EQ(ld32(kList + InstanceList::kCount), 8u);
}

TEST_F(InstanceListTest, RoomLeftOrNoCopiesNeedNoGrowth) {
  list(4, 4, 1);
  EXPECT_EQ(call_this(InstanceList_AppendCopies, kList, kSource, 0u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kList + InstanceList::kCount), 1u);
  // 1 + 3 = 4 equals the capacity; growth starts only when the needed count exceeds it.
  call_this(InstanceList_AppendCopies, kList, kSource, 3u);
  EXPECT_EQ(ld32(kList + InstanceList::kCount), 4u);
  EXPECT_EQ(realloc_->count(), 0u);
}

TEST_F(InstanceListTest, AListWithoutAGrowthStepGrowsToTheNeededCount) {
  // With a step of 0 the capacity goes straight to 1 + 2 = 3.
  list(1, 0, 1);
  call_this(InstanceList_AppendCopies, kList, kSource, 2u);
  EXPECT_EQ(ld32(kList + InstanceList::kCapacity), 3u);
  EXPECT_EQ(ld32(kList + InstanceList::kCount), 3u);
}

TEST_F(InstanceListTest, NoRoomToGrowAppendsNothing) {
  list(1, 1, 1);
  uint32_t records = ld32(kList + InstanceList::kRecords);
  // MemRealloc answers 0. The function must return before storing the pointer or the capacity, or
  // the list would lose the block it still has.
  realloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(InstanceList_AppendCopies, kList, kSource, 1u);
  // The answer is the old count, just as after a successful append, so only the unchanged count
  // shows that nothing was added.
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kList + InstanceList::kCount), 1u);
  EXPECT_EQ(ld32(kList + InstanceList::kCapacity), 1u);
  EXPECT_EQ(ld32(kList + InstanceList::kRecords), records);
}

// The render list's growth belongs to the view; the fake raises the capacity by whole steps and
// moves the records into a larger block, as the view's growth does.
class RenderListTest : public RenderRecordTest {
 protected:
  void SetUp() override {
    RenderRecordTest::SetUp();
    grow_ = &fake_unplaced(guest_unplaced::RenderList_Grow)
                 .pops(4)
                 .does([this](GuestContext&, const FakeCall& k) {
                   // Returning with the header untouched stands for a failed growth: the real
                   // function answers nothing, so the caller has to compare the capacity again.
                   if (!grow_works_) return;
                   int32_t capacity = lds32(k.ecx + RenderList::kCapacity);
                   // Steps passed to list() must be positive when growth is expected, because the
                   // loop below ends only once the capacity reaches the requested count.
                   int32_t step = lds32(k.ecx + RenderList::kGrowthStep);
                   while (capacity < static_cast<int32_t>(k.args[0])) capacity += step;
                   uint32_t block = heap_.alloc(static_cast<uint32_t>(capacity) * 480);
                   // Only the counted records move to the new block, at 480 bytes each.
                   guest_copy(block, ld32(k.ecx + RenderList::kRecords),
                              ld32(k.ecx + RenderList::kCount) * 480);
                   st32(k.ecx + RenderList::kRecords, block);
                   st32(k.ecx + RenderList::kCapacity, static_cast<uint32_t>(capacity));
                 });
    // 120 words fill the 480 bytes of one render record.
    for (uint32_t i = 0; i < 120; ++i) st32(kSource + 4 * i, 0x5000 + i);
  }
  void list(int32_t capacity, int32_t step, int32_t count) {
    uint32_t records = heap_.alloc(static_cast<uint32_t>(capacity) * 480);
    put_words(kList, {static_cast<uint32_t>(capacity), static_cast<uint32_t>(step),
                      static_cast<uint32_t>(count), records});
  }
  FakeGuestFunction* grow_ = nullptr;
  bool grow_works_ = true;
};

// A full list grows to the needed count first; the new record is an exact copy of the source,
// lights beyond the light count included, and the answer is the old count.
TEST_F(RenderListTest, AFullListGrowsAndTakesAnExactCopy) {
  list(2, 2, 2);
  st32(kSource + RenderRecord::kLightCount, 1);
  EXPECT_EQ(call_this(RenderList_AppendCopies, kList, kSource, 1u), 8);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(grow_->count(), 1u);
  EXPECT_EQ(grow_->call(0).ecx, kList);
  // The growth receives the total needed, 2 + 1 = 3, not the number of records to add.
  EXPECT_EQ(grow_->call(0).args[0], 3u);
  EXPECT_EQ(ld32(kList + RenderList::kCount), 3u);
  // Index 2 is the first free slot, and the records pointer is reloaded because the fake has moved
  // the block.
  uint32_t copy = ld32(kList + RenderList::kRecords) + 2 * 480;
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(ld32(copy + RenderRecord::kLights + 4 * i),
              0x5000u + (RenderRecord::kLights / 4) + i);
  EXPECT_EQ(ld32(copy + RenderRecord::kPose), 0x5000u + RenderRecord::kPose / 4);
  EXPECT_EQ(ld32(copy + RenderRecord::kOwner), 0x5000u);
}

TEST_F(RenderListTest, RoomLeftOrNoCopiesNeedNoGrowth) {
  list(4, 4, 1);
  EXPECT_EQ(call_this(RenderList_AppendCopies, kList, kSource, 0u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kList + RenderList::kCount), 1u);
  EXPECT_EQ(call_this(RenderList_AppendCopies, kList, kSource, 3u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kList + RenderList::kCount), 4u);
  uint32_t records = ld32(kList + RenderList::kRecords);
  // Records 1 to 3 are the new ones. kDrawable is at offset 4, source word 1, hence 0x5001 in
  // each.
  for (uint32_t r = 1; r < 4; ++r)
    EXPECT_EQ(ld32(records + r * 480 + RenderRecord::kDrawable), 0x5001u) << r;
  EXPECT_EQ(grow_->count(), 0u);
}

// A growth that makes no room (the heap is out) leaves the list as it was.
TEST_F(RenderListTest, AGrowthWithoutRoomAppendsNothing) {
  list(1, 1, 1);
  grow_works_ = false;
  call_this(RenderList_AppendCopies, kList, kSource, 1u);
  EXPECT_EQ(c.g_eax, 1u);
  // Growth is tried once; with the capacity still 1 and 2 needed, the append gives up before
  // copying.
  EXPECT_EQ(grow_->count(), 1u);
  EXPECT_EQ(ld32(kList + RenderList::kCount), 1u);
}

// The mesh's capture: one instance record {collector matrix, mesh, instance} made by the record's
// initialiser in a local and appended to the collector's list; the answer is its index.
TEST_F(RenderListTest, CaptureAppendsOneInitialisedInstanceRecord) {
  constexpr uint32_t kMesh = 0x610000, kInstance = 0x611000, kCollector = 0x612000;
  uint32_t records = heap_.alloc(4 * 80);
  // The collector begins with its list, so these four words are the list header (capacity 4, step
  // 4, count 2) and the matrix follows at 16.
  put_words(kCollector, {4, 4, 2, records});
  for (uint32_t i = 0; i < 16; ++i) stf32(kCollector + 16 + 4 * i, static_cast<float>(i + 1));
  // The local record starts as garbage: the init must clear the scalar, flags and count.
  guest_fill(c.g_esp - 0x100, 0xAB, 0x100);
  EXPECT_EQ(call_this(MeshBlock_CaptureInstance, kMesh, kCollector, kInstance), 8);
  // The capture sets no answer of its own; the index comes through EAX from the append, which
  // returns the old count.
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kCollector + InstanceList::kCount), 3u);
  uint32_t added = records + 2 * 80;
  EXPECT_EQ(ld32(added + InstanceRecord::kOwner), kMesh);
  EXPECT_EQ(ld32(added + InstanceRecord::kInstance), kInstance);
  EXPECT_EQ(ldf32(added + InstanceRecord::kMatrix + 60), 16.0f);
  EXPECT_EQ(ldf32(added + InstanceRecord::kScalar), 0.0f);
  EXPECT_EQ(ld16(added + InstanceRecord::kFlagsWord), 0u);
  EXPECT_EQ(ld16(added + InstanceRecord::kSampleCount), 0u);
}

TEST_F(RenderRecordTest, InstanceRecordInitStoresOwnerInstanceAndMatrixAndClearsTheRest) {
  // Hides the namespace's kRecord inside this test.
  constexpr uint32_t kRecord = 0x520000;
  constexpr uint32_t kMatrix = 0x521000;
  // Four bytes beyond the record are filled as well, so that a write past offset 80 would show in
  // the last check.
  guest_fill(kRecord, 0xCD, InstanceRecord::kSize + 4);
  for (uint32_t i = 0; i < 16; ++i) stf32(kMatrix + 4 * i, 0.5f * static_cast<float>(i) - 3.0f);
  // Different patterns for owner and instance would reveal the two being swapped.
  EXPECT_EQ(call_this(InstanceRecord_Init, kRecord, 0x11111111u, 0x22222222u, kMatrix), 12);
  EXPECT_EQ(ld32(kRecord + InstanceRecord::kOwner), 0x11111111u);
  EXPECT_EQ(ld32(kRecord + InstanceRecord::kInstance), 0x22222222u);
  for (uint32_t i = 0; i < 16; ++i)
    EXPECT_EQ(ldf32(kRecord + 4 * i), 0.5f * static_cast<float>(i) - 3.0f) << i;
  EXPECT_EQ(ld32(kRecord + InstanceRecord::kScalar), 0u);
  EXPECT_EQ(ld16(kRecord + InstanceRecord::kFlagsWord), 0u);
  EXPECT_EQ(ld16(kRecord + InstanceRecord::kSampleCount), 0u);
  EXPECT_EQ(ld32(kRecord + InstanceRecord::kSize), 0xCDCDCDCDu);  // nothing past the record
}

}  // namespace render_record_test
