/*
 * Exercises slot allocation and freeing, then the create and release functions built on them, over
 * a fake heap and the pool record at its fixed guest address. SetUp empties that record and sets
 * three slots per chunk, so a few calls fill or empty a chunk. The tests read the chunk table and
 * free stacks directly, because the order in which slots come back is part of what they check. The
 * last ones replace constructors and destructors with fakes to see which is called and with what.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/scene_base/rate_node.h"
#include "title/engine/scene_base/rate_node_pool.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace rate_node_pool_test {

constexpr uint32_t kPool = guest_data::RateNodePool;
constexpr uint32_t kN = 3;  // slots per chunk

class RateNodePoolTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // Constructing a bare node copies its starting rate from this guest word.
    put_floats(guest_data::FloatOne, {1.0f});
    // Capacity 0, step 2, count 0, null table, then the slots per chunk.
    put_words(kPool, {0, 2, 0, 0, kN});
  }
  uint32_t alloc() {
    EXPECT_EQ(call_this(RateNodePool_Alloc, kPool), 0);
    return c.g_eax;
  }
  void free_slot(uint32_t slot) { EXPECT_EQ(call_this(RateNodePool_Free, kPool, slot), 4); }
  uint32_t count() const { return ld32(kPool + RateNodePool::kCount); }
  // The table pointer is read afresh each time, since growth can move the table; an index names a
  // different chunk after an earlier entry is removed.
  uint32_t entry(uint32_t i, uint32_t field) const {
    return ld32(ld32(kPool + RateNodePool::kTable) + 8 * i + field);
  }
  uint32_t chunk(uint32_t i) const { return entry(i, RateNodePool::kEntryChunk); }
};

TEST_F(RateNodePoolTest, FirstAllocationAddsAChunkAndHandsOutItsLastSlot) {
  uint32_t s = alloc();
  ASSERT_EQ(count(), 1u);
  uint32_t ch = chunk(0);
  // Each slot costs 396 bytes plus a 2-byte stack index, so three need 1194.
  EXPECT_EQ(heap_.size(ch), 3u * 398u);
  EXPECT_EQ(heap_.size(ld32(kPool + RateNodePool::kTable)), 16u) << "capacity 0 + step 2";
  EXPECT_EQ(ld32(kPool + RateNodePool::kCapacity), 2u);
  // The last slot is handed out at once and never pushed, leaving indices 0 and 1 on the stack;
  // popping from the top gives slot 1, then slot 0.
  EXPECT_EQ(entry(0, RateNodePool::kEntryFree), 2u);
  EXPECT_EQ(ld16(ch + 3 * 396), 0u);
  EXPECT_EQ(ld16(ch + 3 * 396 + 2), 1u);
  EXPECT_EQ(s, ch + 2 * 396);
  EXPECT_EQ(alloc(), ch + 396);
  EXPECT_EQ(alloc(), ch);
  uint32_t fourth = alloc();
  EXPECT_EQ(fourth, chunk(1) + 2 * 396) << "a second chunk";
  EXPECT_EQ(realloc_->count(), 1u) << "room for two entries already";
  // These two empty the second chunk, so only the next call needs a third entry: 2 + 2 = 4.
  alloc();
  alloc();
  alloc();  // a third chunk: the table grows to 4 entries
  EXPECT_EQ(count(), 3u);
  EXPECT_EQ(ld32(kPool + RateNodePool::kCapacity), 4u);
}

TEST_F(RateNodePoolTest, AllocationPrefersTheLastChunkWithAFreeSlot) {
  std::vector<uint32_t> slots;
  for (int i = 0; i < 6; ++i) slots.push_back(alloc());  // two full chunks
  free_slot(chunk(0) + 396);
  free_slot(chunk(1) + 0);
  // The search runs from the last entry down, so chunk 1 wins although chunk 0's slot was freed
  // earlier.
  EXPECT_EQ(alloc(), chunk(1));
  EXPECT_EQ(alloc(), chunk(0) + 396);
  EXPECT_EQ(count(), 2u);
}

TEST_F(RateNodePoolTest, AWhollyFreeChunkIsReleasedAndTheTableCloses) {
  for (int i = 0; i < 9; ++i) alloc();  // three full chunks
  // Addresses are kept now because the entries shift once a chunk is released.
  uint32_t first = chunk(0), second = chunk(1), third = chunk(2);
  free_slot(first + 2 * 396);
  free_slot(first);
  EXPECT_EQ(entry(0, RateNodePool::kEntryFree), 2u);
  EXPECT_EQ(ld16(first + 3 * 396), 2u) << "pushed in free order";
  EXPECT_EQ(ld16(first + 3 * 396 + 2), 0u);
  // The third free brings the count to 3, the whole chunk: it goes to MemFree and the two later
  // entries move down 8 bytes each, free counts included.
  free_slot(first + 396);
  EXPECT_FALSE(heap_.live(first));
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(chunk(0), second);
  EXPECT_EQ(chunk(1), third);
  EXPECT_EQ(entry(0, RateNodePool::kEntryFree), 0u);
}

// The title stores the reallocated table and the new chunk without a test; the pool here keeps
// its state and answers 0 instead of writing near guest address 0.
TEST_F(RateNodePoolTest, FailedAllocationsAddNothing) {
  // Table growth fails first, before the capacity or table is stored.
  realloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(alloc(), 0u);
  EXPECT_EQ(ld32(kPool + RateNodePool::kCapacity), 0u);
  EXPECT_EQ(ld32(kPool + RateNodePool::kTable), 0u);
  EXPECT_EQ(count(), 0u);
  // With realloc working again, the call gets past the table and fails at the chunk; the grown
  // table stays but the count does not rise.
  realloc_->does([this](GuestContext& g, const FakeCall& k) { g.g_eax = heap_.realloc(k.args[0], k.args[1]); });
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  put_words(0, {0xEEEEEEEEu});
  EXPECT_EQ(alloc(), 0u);
  EXPECT_EQ(count(), 0u);
  EXPECT_EQ(ld32(0), 0xEEEEEEEEu);
  // CreateForId then has no memory: nothing constructed, nothing marked.
  st8(256, 0xEE);
  // The byte at 256 is where the pooled flag of a node at address 0 would lie. ID -1 has class
  // 127, and 127 - 2 is beyond the 26 table classes, so the bare case is taken without the tables.
  EXPECT_EQ(call_std(RateNode_CreateForId, 0xFFFFFFFFu, 0u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld8(256), 0xEEu);
}

TEST_F(RateNodePoolTest, BareNodeInPoolMemoryIsReleasedInPlace) {
  // Release destroys through slot 0, so the bare node's table needs a real deleting destructor
  // there.
  put_vtable(guest_data::RateNode_vtable, {guest_addr::RateNode_DeletingDtor});
  uint32_t other = alloc();  // keeps the chunk in use
  EXPECT_EQ(call_std(RateNode_CreateForId, 0xFFFFFFFFu, 0u), 0) << "cdecl";
  uint32_t n = c.g_eax;
  // The earlier allocation took slot 2, so slot 1 is on top of the stack.
  EXPECT_EQ(n, chunk(0) + 396);
  EXPECT_EQ(ld32(n), guest_data::RateNode_vtable);
  EXPECT_EQ(ldf32(n + RateNode::kRate), 1.0f);
  EXPECT_EQ(ld8(n + RateNode::kPooled), 1u);
  EXPECT_EQ(ld32(n + SceneNode::kId36), 0xFFFFFFFFu);
  clear_calls();
  EXPECT_EQ(call_std(RateNode_Release, n), 0);
  // Release must clear the flag before the destructor runs, which stops on a node still marked
  // pooled.
  EXPECT_EQ(ld8(n + RateNode::kPooled), 0u);
  EXPECT_EQ(ld32(n), guest_data::TreeNode_vtable) << "destroyed in place";
  // Flags 0 keep the destructor from calling MemFree, and with one slot still taken the chunk is
  // not released either.
  EXPECT_TRUE(call_log().empty()) << "destroyed without freeing";
  EXPECT_EQ(entry(0, RateNodePool::kEntryFree), 2u) << "the slot is back";
  free_slot(other);
  EXPECT_EQ(count(), 0u);
}

TEST_F(RateNodePoolTest, ReleaseOfAnUnpooledObjectDeletesIt) {
  constexpr uint32_t kObject = 0x500000;
  constexpr uint32_t kVtable = 0x5F0000;
  put_vtable(kVtable, {0x120100});
  auto& del = fake(0x120100, "slot 0").pops(4);
  put_object(kObject, kVtable);
  EXPECT_EQ(call_std(RateNode_Release, kObject), 0);
  ASSERT_EQ(del.count(), 1u);
  // Bit 0 of the flags asks the destructor to free the object as well.
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(count(), 0u);
  EXPECT_EQ(ld32(kPool + RateNodePool::kTable), 0u);
}

TEST_F(RateNodePoolTest, ClassFieldChoosesTheConstructorThroughTheTables) {
  const std::vector<uint32_t> cases = {RateNodeCreateCase::kModelItem, RateNodeCreateCase::kAnimatedModel,
                                       RateNodeCreateCase::kMeshItem, RateNodeCreateCase::kEffectHost,
                                       RateNodeCreateCase::kSoundNode, RateNodeCreateCase::kLightNode,
                                       RateNodeCreateCase::kBare};
  for (uint32_t i = 0; i < 7; ++i) st32(guest_data::RateNode_CreateForId_JumpTable + 4 * i, cases[i]);
  struct Case {
    uint32_t cls;
    uint8_t index;
    uint32_t ctor;
  };
  constexpr uint32_t kMemory = 0x500000;
  for (const Case& k : std::vector<Case>{{2, 0, guest_addr::ModelItem_Construct},
                                         {3, 1, guest_addr::AnimatedModel_ctor},
                                         {10, 2, guest_addr::MeshItem_ctor},
                                         {27, 3, guest_addr::EffectHostNode_ctor},
                                         {12, 4, guest_addr::SoundNode_Construct},
                                         {13, 5, guest_addr::LightNode_ctor}}) {
    // The byte table starts at class 2: class 27 uses byte 25, the last of 26.
    st8(guest_data::RateNode_CreateForId_CaseIndex + k.cls - 2, k.index);
    auto& ctor = fake(k.ctor, "ctor");
    st8(kMemory + RateNode::kPooled, 0);
    // Only bits 24 to 30 choose the constructor; class 10 gives 0x0A000044, and the low 0x44 plays
    // no part.
    EXPECT_EQ(call_std(RateNode_CreateForId, (k.cls << 24) | 0x44u, kMemory), 0);
    EXPECT_EQ(c.g_eax, kMemory) << k.cls;
    ASSERT_EQ(ctor.count(), 1u) << k.cls;
    EXPECT_EQ(ctor.call(0).ecx, kMemory);
    // The faked constructor writes nothing here, so the 1 comes from CreateForId after
    // construction.
    EXPECT_EQ(ld8(kMemory + RateNode::kPooled), 1u);
  }
  EXPECT_EQ(alloc_->count(), 0u) << "the caller's memory";
  // A table word that is none of the cases: the routine continues there.
  st32(guest_data::RateNode_CreateForId_JumpTable + 4 * 6, 0x120200);
  // Class 6 reads byte 4, which now leads to the replaced seventh table word.
  st8(guest_data::RateNode_CreateForId_CaseIndex + 4, 6);
  auto& other = fake(0x120200, "elsewhere").returns(0x99);
  call_std(RateNode_CreateForId, 0x06000001u, kMemory);
  ASSERT_EQ(other.count(), 1u);
  // It is entered by a jump, so it sees the test's own return address and its EAX is the final
  // result.
  EXPECT_EQ(other.call(0).ret, kTestReturn);
  EXPECT_EQ(c.g_eax, 0x99u);
}

}  // namespace rate_node_pool_test
