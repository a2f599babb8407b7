/*
 * Checks object construction and destruction, root-node lookup, mask intersection and the resizing
 * of 48-byte record arrays against guest memory. Calls to other guest routines go to fakes that
 * record receiver, arguments and return address, so a test can prove which branch ran. A recorded
 * return address equals the calling routine's address plus its call-site number. Most tests share
 * a fake heap that tracks live blocks and their sizes; the array tests add a fake grow routine on
 * top of it.
 */
#include "title/engine/lists/engine_object.h"

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

namespace engine_object_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kNode = 0x500100;
constexpr uint32_t kRoot = 0x500200;
constexpr uint32_t kMask = 0x500300;
constexpr uint32_t kOtherMask = 0x500320;
constexpr uint32_t kArray = 0x500400;

class EngineObjectTest : public FakeTitleHeapTest {};
// Has no fake heap, so its test can install a MemAlloc that fails.
class EngineObjectNoHeapTest : public GuestTest {};

TEST_F(EngineObjectTest, ConstructAndDestructInstallTheBaseVtable) {
  // Nonzero starting words make both stores visible, including the zero written to the node.
  put_words(kObj, {0x1111, 0x2222});
  EXPECT_EQ(call_this(EngineObject_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::EngineObject_vtable);
  EXPECT_EQ(ld32(kObj + EngineObject::kNode), 0u);

  put_words(kObj, {0x1111, kNode});
  EXPECT_EQ(call_this(EngineObject_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::EngineObject_vtable);
  EXPECT_EQ(ld32(kObj + EngineObject::kNode), kNode);  // nothing released
  EXPECT_EQ(free_->count(), 0u);
}

TEST_F(EngineObjectTest, ConstantMethodsPopTheirArguments) {
  c.g_eax = 0x99;
  // The arguments are never read, but the callee still has to remove them: two words are 8 bytes,
  // three are 12.
  EXPECT_EQ(call_this(Method_Return5, kObj, 1u, 2u), 8);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(call_this(Method_Return0, kObj, 1u, 2u, 3u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(CompactBase_ClassDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::CompactBase_TypeDescriptor);
}

TEST_F(EngineObjectTest, RootNodeFollowsTheSceneNodeOrAnswersZero) {
  // The fake is installed before the case without a node, so its count of 0 proves that the call
  // was skipped.
  auto& get_root = fake(guest_addr::SceneNode_GetRoot, "SceneNode_GetRoot").returns(kRoot);
  put_words(kObj, {guest_data::EngineObject_vtable, 0});
  // A stale EAX shows that the zero answer is written rather than left over.
  c.g_eax = 0x1234;
  EXPECT_EQ(call_this(EngineObject_GetRootNode, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(get_root.count(), 0u);

  st32(kObj + EngineObject::kNode, kNode);
  call_this(EngineObject_GetRootNode, kObj);
  EXPECT_EQ(c.g_eax, kRoot);
  ASSERT_EQ(get_root.count(), 1u);
  EXPECT_EQ(get_root.call(0).ecx, kNode);
  // The + 1 is the site number passed with the call in the routine.
  EXPECT_EQ(get_root.call(0).ret, guest_addr::EngineObject_GetRootNode + 1);
}

TEST_F(EngineObjectTest, CompactBaseLeavesWordFourToTheDerivedClass) {
  put_words(kObj, {0xAAAA, 0xBBBB, 0xCCCC});
  EXPECT_EQ(call_this(CompactBase_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::CompactBase_vtable);
  EXPECT_EQ(ld32(kObj + 4), 0xBBBBu);
  EXPECT_EQ(ld32(kObj + 8), 0u);
}

TEST_F(EngineObjectTest, CompactBaseNewAndDeletingDestructor) {
  EXPECT_EQ(call_std(CompactBase_New), 0);
  uint32_t obj = c.g_eax;
  // Stops the test here on failure, since the checks below read through obj.
  ASSERT_NE(obj, 0u);
  EXPECT_EQ(heap_.size(obj), 12u);
  EXPECT_EQ(ld32(obj), guest_data::CompactBase_vtable);
  EXPECT_EQ(ld32(obj + 4), 0x51515151u);  // as the heap left it
  EXPECT_EQ(ld32(obj + 8), 0u);
  EXPECT_EQ(alloc_->call(0).ret, guest_addr::CompactBase_New + 1);

  // Flags 0: the vtable again, no free.
  st32(obj, 0x7777);
  // The one flags argument accounts for the 4 bytes popped. The vtable word was overwritten just
  // before, so finding it restored proves that the destructor body ran.
  EXPECT_EQ(call_this(CompactBase_DeletingDestructor, obj, 0u), 4);
  EXPECT_EQ(c.g_eax, obj);
  EXPECT_EQ(ld32(obj), guest_data::CompactBase_vtable);
  EXPECT_TRUE(heap_.live(obj));
  // Flags 1: freed.
  EXPECT_EQ(call_this(CompactBase_DeletingDestructor, obj, 1u), 4);
  // EAX still holds the object's address after the free; it is an answer to compare, not memory to
  // read.
  EXPECT_EQ(c.g_eax, obj);
  EXPECT_FALSE(heap_.live(obj));
}

TEST_F(EngineObjectNoHeapTest, CompactBaseNewAnswersZeroWithoutABlock) {
  // With address 0 returned, the routine must skip its vtable and +8 stores and pass the 0 on.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_std(CompactBase_New);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(EngineObjectTest, BitMaskAndWordByWord) {
  // The words cover partial overlap, an all-ones operand, a lost top bit and an all-zero operand;
  // for example 0xFFFF0000 & 0x0FF00FF0 = 0x0FF00000.
  put_words(kMask, {0xFFFF0000, 0x12345678, 0x80000001, 0xFFFFFFFF});
  put_words(kOtherMask, {0x0FF00FF0, 0xFFFFFFFF, 0x00000001, 0});
  EXPECT_EQ(call_this(BitMask128_And, kMask, kOtherMask), 4);
  EXPECT_EQ(c.g_eax, kMask);
  for (uint32_t n = 0; n < 4; ++n)
    EXPECT_EQ(ld32(kMask + 4 * n), (std::vector<uint32_t>{0x0FF00000, 0x12345678, 1, 0}[n]));
  // With itself: unchanged.
  call_this(BitMask128_And, kMask, kMask);
  // When both operands are the same mask, each word is read before it is stored, so the earlier
  // results survive.
  EXPECT_EQ(ld32(kMask + 4), 0x12345678u);
  EXPECT_EQ(ld32(kMask), 0x0FF00000u);
}

// Array48_SetCount over the heap, with the grow step of the scene-object base as a fake that
// does what that routine does.
class Array48Test : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    // The base fixture goes first because the grow fake below works on its heap.
    FakeTitleHeapTest::SetUp();
    grow_ = &fake(guest_addr::Array48_Grow, "Array48_Grow")
                 .pops(4)
                 .does([this](GuestContext&, const FakeCall& k) {
                   // Count, capacity and step are handled as signed, matching the signed compares
                   // in Array48_SetCount.
                   int32_t needed = static_cast<int32_t>(k.args[0]);
                   int32_t cap = lds32(k.ecx + Array48::kCapacity);
                   int32_t step = lds32(k.ecx + Array48::kStep);
                   // The step is added once unconditionally, then repeated until the need is met.
                   // A test whose request exceeds the capacity must therefore supply a positive
                   // step, or the loop would not end.
                   cap += step;
                   while (needed > 0 && cap < needed) cap += step;
                   uint32_t data = heap_.realloc(ld32(k.ecx + Array48::kData),
                                                 static_cast<uint32_t>(cap) * 48);
                   st32(k.ecx + Array48::kCapacity, static_cast<uint32_t>(cap));
                   st32(k.ecx + Array48::kData, data);
                 });
  }
  // An array of capacity elements with count in use.
  uint32_t make(int32_t capacity, int32_t grow_by, int32_t count) {
    // A capacity of 0 gets no block and a data word of 0.
    uint32_t data = capacity > 0 ? heap_.alloc(static_cast<uint32_t>(capacity) * 48) : 0;
    // The words are laid out as capacity, step, count, data.
    put_words(kArray, {static_cast<uint32_t>(capacity), static_cast<uint32_t>(grow_by),
                       static_cast<uint32_t>(count), data});
    return data;
  }
  FakeGuestFunction* grow_ = nullptr;
};

TEST_F(Array48Test, CountZeroFreesAndClears) {
  uint32_t data = make(4, 2, 3);
  // 0xFFFFFFFF is the value that leaves the step alone; any other first argument replaces it.
  EXPECT_EQ(call_this(Array48_SetCount, kArray, 0xFFFFFFFFu, 0u), 8);
  EXPECT_FALSE(heap_.live(data));
  EXPECT_EQ(free_->call(0).ret, guest_addr::Array48_SetCount + 1);
  EXPECT_EQ(ld32(kArray + Array48::kCapacity), 0u);
  EXPECT_EQ(ld32(kArray + Array48::kStep), 2u);  // -1 keeps the step
  EXPECT_EQ(ld32(kArray + Array48::kCount), 0u);
  EXPECT_EQ(ld32(kArray + Array48::kData), 0u);

  // Without data: only the three words, no free.
  put_words(kArray, {5, 2, 7, 0});
  // The step is stored before the count is examined, so 3 takes effect even though the array is
  // being emptied.
  call_this(Array48_SetCount, kArray, 3u, 0u);
  // Still 1 from the first half of the test.
  EXPECT_EQ(free_->count(), 1u);
  EXPECT_EQ(ld32(kArray + Array48::kCapacity), 0u);
  EXPECT_EQ(ld32(kArray + Array48::kStep), 3u);
  EXPECT_EQ(ld32(kArray + Array48::kCount), 0u);
}

TEST_F(Array48Test, RisingCountAtOrAboveCapacityGrowsByTheStep) {
  // Capacity 4 is not above 9 and the old count 2 is below it, which selects the grow branch.
  make(4, 3, 2);
  call_this(Array48_SetCount, kArray, 0xFFFFFFFFu, 9u);
  ASSERT_EQ(grow_->count(), 1u);
  EXPECT_EQ(grow_->call(0).ecx, kArray);
  EXPECT_EQ(grow_->call(0).args[0], 9u);
  EXPECT_EQ(grow_->call(0).ret, guest_addr::Array48_SetCount + 2);
  EXPECT_EQ(ld32(kArray + Array48::kCapacity), 10u);  // 4 + 3 + 3
  EXPECT_EQ(ld32(kArray + Array48::kCount), 9u);
  // Ten records of 48 bytes.
  EXPECT_EQ(heap_.size(ld32(kArray + Array48::kData)), 480u);
  EXPECT_EQ(realloc_->count(), 0u);  // only through the grow step
}

TEST_F(Array48Test, CountAtCapacityNotAboveTheOldCountReallocatesExactly) {
  // Reaching the exact reallocation takes a new count that is at least the capacity but no higher
  // than the old count: here 4 against capacity 4 and old count 6.
  uint32_t old = make(4, 3, 6);  // count above capacity (as a caller may leave it)
  call_this(Array48_SetCount, kArray, 0xFFFFFFFFu, 4u);
  EXPECT_EQ(grow_->count(), 0u);
  ASSERT_EQ(realloc_->count(), 1u);
  EXPECT_EQ(realloc_->call(0).args[0], old);
  // Four records of 48 bytes, with no rounding up to the step of 3.
  EXPECT_EQ(realloc_->call(0).args[1], 192u);
  EXPECT_EQ(realloc_->call(0).ret, guest_addr::Array48_SetCount + 3);
  EXPECT_EQ(heap_.size(ld32(kArray + Array48::kData)), 192u);
  EXPECT_EQ(ld32(kArray + Array48::kCapacity), 4u);
  EXPECT_EQ(ld32(kArray + Array48::kCount), 4u);
}

TEST_F(Array48Test, CountBelowCapacityNeverShrinks) {
  // Capacity 8 is above the requested 2, so just the step and count words change; the five dropped
  // records stay in the block.
  uint32_t data = make(8, 3, 7);
  call_this(Array48_SetCount, kArray, 5u, 2u);
  // One sum covers all three fakes: it is zero just when none of them was called.
  EXPECT_EQ(grow_->count() + realloc_->count() + free_->count(), 0u);
  EXPECT_EQ(ld32(kArray + Array48::kData), data);
  EXPECT_EQ(ld32(kArray + Array48::kCapacity), 8u);
  EXPECT_EQ(ld32(kArray + Array48::kStep), 5u);
  EXPECT_EQ(ld32(kArray + Array48::kCount), 2u);
}

}  // namespace engine_object_test
