/*
 * Runs construction, chaining and the matrix rebuild of model instances in guest memory, with the
 * title routines they call replaced by fakes that record their calls. Blocks come from the fake
 * heap, so a test can also ask for the size of an instance and the number still live. The chaining
 * tests build their chain from freshly constructed instances, while the rebuild tests write just
 * the fields the rebuild reads at a fixed address. Offsets are plain numbers, so changing a header
 * constant makes the checks of that field fail.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/float_classes_b/model_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"

namespace model_instance_test {

// The addresses at which the fakes are registered; guest code reaches them through the virtual
// table and the callback field.
constexpr uint32_t kDeleteFn = 0x120000;    // the deleting destructor in the virtual table
constexpr uint32_t kCallbackFn = 0x120010;  // a rebuild callback
constexpr uint32_t kReference = 0x500000;

// The constructor reads the float one and the frame counter from guest data, so both must be
// stored before make() runs.
class ModelInstanceTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    st32(guest_data::ModelFrameCounter, 500);
    // The fake base constructor writes nothing to the instance, so every value found there later
    // comes from ModelInstance_ctor or from the heap block itself.
    base_ = &fake(guest_addr::CompactBase_Construct, "CompactBase_Construct").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.ecx;
    });
    // Slot 0 stays empty because the shown code calls slot 1 alone, the deleting destructor.
    put_vtable(guest_data::ModelInstance_vtable, {0, kDeleteFn});
  }
  // The call helpers answer the argument bytes the routine pops, 0 here because it takes none. The
  // instance, or 0 when allocation fails, is left in EAX.
  uint32_t make() {
    EXPECT_EQ(call_std(ModelInstance_New), 0);
    return c.g_eax;
  }
  FakeGuestFunction* base_ = nullptr;
};

TEST_F(ModelInstanceTest, AFreshInstance) {
  uint32_t m = make();
  ASSERT_NE(m, 0u);
  EXPECT_EQ(heap_.size(m), 332u);
  ASSERT_EQ(base_->count(), 1u);
  EXPECT_EQ(base_->call(0).ecx, m);
  EXPECT_EQ(ld32(m), guest_data::ModelInstance_vtable);
  struct Word {
    uint32_t offset;
    uint32_t width;
    uint32_t value;
  };
  // The constructor does not write +64 and +296, so 0x51515151 is what the fake heap left in the
  // block. The word at +20 covers the four pass-slot bytes, each 3, and 0x3F800000 is 1.0f. The
  // pointer for slot 3 lies at 148 + 4 * 3 = 160 and leads to the record embedded at +164.
  const Word words[] = {
      {8, 4, 0},          {12, 1, 0},         {13, 1, 0},         {14, 1, 0},        {15, 1, 0},
      {16, 1, 0},         {17, 1, 1},         {18, 1, 0},         {19, 1, 10},       {20, 4, 0x03030303u},
      {24, 4, 0},         {28, 4, 0xFFFFFFFFu}, {32, 4, 0xFFFFFFFFu}, {36, 4, 0},     {40, 4, 0},
      {44, 4, 0},         {48, 4, 0},         {52, 4, 0},         {56, 4, 0},        {60, 4, 0},
      {64, 4, 0x51515151u}, {68, 4, 0},       {72, 4, 0},         {76, 4, 3},        {80, 4, 0},
      {148, 4, 0},        {152, 4, 0},        {156, 4, 0},        {160, 4, m + 164}, {252, 4, 0x3F800000u},
      {256, 4, 0x3F800000u}, {260, 4, 0x3F800000u}, {264, 4, 0x3F800000u}, {268, 4, 0}, {272, 4, 0},
      {276, 2, 0},        {278, 1, 0},        {279, 1, 0},        {280, 2, 0x7FFF},  {284, 4, 0},
      {288, 4, 0},        {292, 1, 0},        {293, 1, 0},        {296, 4, 0x51515151u}, {300, 4, 0},
      {304, 4, 8},        {308, 4, 0},        {312, 4, 0},        {316, 4, 0},       {328, 4, 0},
  };
  for (const Word& w : words) {
    // Each field is read at its own width, so bytes of a neighbouring field cannot enter the
    // comparison.
    uint32_t got = w.width == 1 ? ld8(m + w.offset) : w.width == 2 ? ld16(m + w.offset) : ld32(m + w.offset);
    EXPECT_EQ(got, w.value) << "+" << w.offset;
  }
  for (uint32_t n = 0; n < 4; ++n) {
    // Four 16-byte references fill +84 to +147, right up to the slot record pointers at +148.
    uint32_t ref = m + 84 + 16 * n;
    EXPECT_EQ(ld32(ref), 0u);
    EXPECT_EQ(ld32(ref + 4), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(ref + 8), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(ref + 12), 0u);
  }
  // Slot 3's record: zero but its two generations (-1) and the frame stamp (counter - 1).
  for (uint32_t i = 0; i < 22; ++i) {
    // The 22 words make up the 88-byte record. The references start at +44 and +60 with the
    // generation 8 bytes in, which gives words 52 / 4 = 13 and 68 / 4 = 17; the stamp at +80 is
    // word 20, 500 - 1 = 499. Unlike the slot references above, these two have ID 0.
    uint32_t want = (i == 13 || i == 17) ? 0xFFFFFFFFu : i == 20 ? 499u : 0u;
    EXPECT_EQ(ld32(m + 164 + 4 * i), want) << "slot record word " << i;
  }
}

TEST_F(ModelInstanceTest, NewAnswersZeroWhenTheHeapIsFull) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(make(), 0u);
  // No base construction means the constructor was not run on the null block.
  EXPECT_EQ(base_->count(), 0u);
}

// Three instances linked by hand through +72, so an append has to walk to the third whichever one
// it starts from.
class AppendChainedTest : public ModelInstanceTest {
 protected:
  void SetUp() override {
    ModelInstanceTest::SetUp();
    head_ = make();
    second_ = make();
    third_ = make();
    st32(head_ + 72, second_);
    st32(second_ + 72, third_);
    init_ = &fake(guest_addr::ModelRig_InitShared, "InitChained").pops(8).returns(1);
    // As with a deleting destructor, bit 0 of the flag decides whether the block is freed, so the
    // live count shows whether the caller passed it.
    delete_ = &fake(kDeleteFn, "DeletingDtor").pops(4).does([this](GuestContext&, const FakeCall& k) {
      if (k.args[0] & 1) heap_.free(k.ecx);
    });
  }
  uint32_t head_ = 0, second_ = 0, third_ = 0;
  FakeGuestFunction* init_ = nullptr;
  FakeGuestFunction* delete_ = nullptr;
};

TEST_F(AppendChainedTest, LinksTheNewInstanceBehindTheLast) {
  // 4 is the single stack argument, popped by the routine itself.
  EXPECT_EQ(call_this(ModelInstance_AppendChained, head_, kReference), 4);
  uint32_t made = c.g_eax;
  ASSERT_NE(made, 0u);
  EXPECT_EQ(ld32(third_ + 72), made);
  EXPECT_EQ(ld32(made), guest_data::ModelInstance_vtable);
  ASSERT_EQ(init_->count(), 1u);
  EXPECT_EQ(init_->call(0).ecx, made);
  EXPECT_EQ(init_->call(0).args[0], kReference);
  // The element records are shared from the instance directly in front of the new one, not from
  // the head the call was made on.
  EXPECT_EQ(init_->call(0).args[1], third_);
  EXPECT_EQ(delete_->count(), 0u);
}

TEST_F(AppendChainedTest, AFailedInitialisationDestroysTheNewInstance) {
  // The upper bytes are set on purpose: a test of the whole of EAX would take this for success.
  init_->returns(0xFFFFFF00u);  // AL = 0
  EXPECT_EQ(call_this(ModelInstance_AppendChained, second_, kReference), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(third_ + 72), 0u);
  ASSERT_EQ(delete_->count(), 1u);
  EXPECT_EQ(delete_->call(0).args[0], 1u);
  // The three instances of the fixture remain; the fourth was unlinked and its block given back.
  EXPECT_EQ(heap_.live_count(), 3);
}

// The null result is still stored in the last link, which was 0 already, so the chain keeps its
// three members.
TEST_F(AppendChainedTest, AnAllocationFailureLeavesTheChain) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_this(ModelInstance_AppendChained, head_, kReference);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(third_ + 72), 0u);
  EXPECT_EQ(init_->count(), 0u);
}

// The presence words start non-zero so that clearing them shows, and the start element and matrix
// pointers differ so that swapped arguments would be noticed.
class RebuildTest : public GuestTest {
 protected:
  static constexpr uint32_t kSelf = 0x500000;
  static constexpr uint32_t kBlock = 0x510000;
  void SetUp() override {
    GuestTest::SetUp();
    alloc_ = &fake(guest_addr::ScratchStack_Alloc, "ScratchStack_Alloc").pops(4).returns(kBlock);
    compute_ = &fake(guest_addr::ModelRig_UpdateNodeMatrices, "ComputeElementMatrices").pops(12);
    free_ = &fake(guest_addr::ScratchStack_Free, "ScratchStack_Free");
    callback_ = &fake(kCallbackFn, "callback");
    put_words(kSelf + 316, {1, 2, 3, 4});
    st32(kSelf + 48, 0x520000);
    st32(kSelf + 56, 0x530000);
  }
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* compute_ = nullptr;
  FakeGuestFunction* free_ = nullptr;
  FakeGuestFunction* callback_ = nullptr;
};

// The log fixes the order: the scratch block is returned before the callback runs, so a callback
// cannot rely on it. The presence words end at zero because the faked computation sets no bits.
TEST_F(RebuildTest, ClearsPresenceRecomputesCallsBackAndMarksValid) {
  st32(kSelf + 8, kCallbackFn);
  EXPECT_EQ(call_this(ModelInstance_RebuildMatrices, kSelf), 0);
  for (uint32_t w = 0; w < 4; ++w) EXPECT_EQ(ld32(kSelf + 316 + 4 * w), 0u);
  EXPECT_EQ(ld8(kSelf + 16), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ScratchStack_Alloc", "ComputeElementMatrices",
                                                  "ScratchStack_Free", "callback"}));
  EXPECT_EQ(alloc_->call(0).args[0], 256u);
  // The fake allocator leaves the mark alone, so the word stored before the call can still be read
  // here.
  EXPECT_EQ(ld32(alloc_->call(0).ecx), 0u);  // the mark starts empty
  EXPECT_EQ(free_->call(0).ecx, alloc_->call(0).ecx);
  EXPECT_EQ(compute_->call(0).ecx, kSelf);
  EXPECT_EQ(compute_->call(0).args[0], 0x520000u);
  EXPECT_EQ(compute_->call(0).args[1], 0x530000u);
  EXPECT_EQ(compute_->call(0).args[2], kBlock);
  EXPECT_EQ(callback_->call(0).args[0], 1u);
  EXPECT_EQ(callback_->call(0).args[1], kSelf);
}

// No callback is stored at +8 here. The mark is released even when no block was obtained, and with
// the presence words at zero Object_GetMatrixRecord answers 0 for the elements.
TEST_F(RebuildTest, WithoutCallbackOrScratchBlock) {
  alloc_->returns(0);
  call_this(ModelInstance_RebuildMatrices, kSelf);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ScratchStack_Alloc", "ScratchStack_Free"}));
  EXPECT_EQ(ld32(kSelf + 316), 0u);
  EXPECT_EQ(ld8(kSelf + 16), 1u);
  // Called directly, the helper pops its two stack arguments, 8 bytes.
  EXPECT_EQ(call_this(ModelInstance_ComputeMatricesScratch, kSelf, 1u, 2u), 8);
}

}  // namespace model_instance_test
