/*
 * Creates, releases and deletes block-set arrays on a fake heap, and computes the bounds of a
 * small mesh written by hand. The array tests put heap blocks into chosen entries, destroy the
 * array and read the call log, which shows both the order of release and who frees what. The
 * holder address is shared, so each creation overwrites the pointer and count of the previous one.
 * The mesh test gives the skipped vertices large coordinates, so that taking one by mistake would
 * show in the box.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/large_routine_driver/mesh_queries.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_vector_maths.h"

namespace block_sets_test {

constexpr uint32_t kHolder = 0x500000;
constexpr uint32_t kObjVt = 0x560000;
constexpr uint32_t kObjDelete = 0x570000;

class BlockSetsTest : public FakeTitleHeapTest {};

TEST_F(BlockSetsTest, CreateAndDestroyFromTheLastEntry) {
  EXPECT_EQ(call_this(BlockSetArray_Create, kHolder, 3u), 4);
  uint32_t first = ld32(kHolder + BlockSetArray::kEntries);
  EXPECT_EQ(heap_.size(first - 4), 3 * 28u + 4u);
  EXPECT_EQ(ld32(first - 4), 3u);
  EXPECT_EQ(ld32(kHolder + BlockSetArray::kCount), 3u);
  EXPECT_EQ(ld32(first), 0x51515151u);  // the owner's part stays as the heap left it
  for (uint32_t off : {12u, 16u, 20u, 24u}) EXPECT_EQ(ld32(first + 28 + off), 0u);
  // Entry 0 owns an object array, entry 2 two blocks; entry 1 an empty object array.
  uint32_t objects = heap_.alloc(4 + 8);
  st32(objects, 2);
  put_object(objects + 4, kObjVt);
  put_vtable(kObjVt, {kObjDelete});
  // This fake only records the call, so the object block is still live after the destruction and
  // the test frees it itself.
  auto& del = fake(kObjDelete, "ObjectsDelete").pops(4);
  st32(first + BlockSetEntry::kObjects, objects + 4);
  uint32_t empty = heap_.alloc(4);
  st32(empty, 0);
  st32(first + 28 + BlockSetEntry::kObjects, empty + 4);
  uint32_t a = heap_.alloc(8), b = heap_.alloc(8);
  st32(first + 56 + BlockSetEntry::kBlockA, a);
  st32(first + 56 + BlockSetEntry::kBlockB, b);
  clear_calls();
  EXPECT_EQ(call_this(BlockSetArray_Destroy, kHolder), 0);
  // From the last entry: blocks A and B of entry 2, the empty object block of entry 1, the object
  // array of entry 0 through its own slot 0, and finally the array's block.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemFree", "MemFree", "MemFree", "ObjectsDelete", "MemFree"}));
  EXPECT_EQ(free_->call(0).args[0], a);
  EXPECT_EQ(free_->call(2).args[0], empty);
  EXPECT_EQ(del.call(0).ecx, objects + 4);
  EXPECT_EQ(del.call(0).args[0], 3u);
  EXPECT_EQ(free_->call(3).args[0], first - 4);
  EXPECT_EQ(ld32(kHolder), 0u);
  EXPECT_EQ(ld32(kHolder + 4), 0u);
  heap_.free(objects);
  clear_calls();
  // The first call cleared the entries pointer, so a second one finds nothing to do.
  call_this(BlockSetArray_Destroy, kHolder);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(BlockSetsTest, EmptyArrayFailureAndTheSingleForm) {
  call_this(BlockSetArray_Create, kHolder, 0u);
  uint32_t first = ld32(kHolder);
  // An array of no entries still gets a block, just the count word, which must be freed like any
  // other.
  EXPECT_EQ(heap_.size(first - 4), 4u);
  call_this(BlockSetArray_Destroy, kHolder);
  EXPECT_FALSE(heap_.live(first - 4));
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_this(BlockSetArray_Create, kHolder, 5u);
  EXPECT_EQ(ld32(kHolder), 0u);
  // A failed creation leaves a null pointer beside the requested count, and the destruction below
  // does not reset that count.
  EXPECT_EQ(ld32(kHolder + 4), 5u);
  call_this(BlockSetArray_Destroy, kHolder);
  EXPECT_EQ(ld32(kHolder + 4), 5u);
  uint32_t entry = heap_.alloc(28);
  uint32_t a = heap_.alloc(8);
  // The words are the object array, block A, the word at 20 and block B. The 7 must survive, as
  // the release clears only the pointers it owns.
  put_words(entry + BlockSetEntry::kObjects, {0, a, 7, 0});
  call_this(BlockSetEntry_Release, entry);
  EXPECT_FALSE(heap_.live(a));
  EXPECT_EQ(ld32(entry + BlockSetEntry::kBlockA), 0u);
  EXPECT_EQ(ld32(entry + BlockSetEntry::kWord20), 7u);
  call_this(BlockSetEntry_Release, entry);  // again: nothing
  // The single form: the entry released, freed on bit 0, EAX = the entry.
  for (uint32_t flags : {0u, 1u}) {
    uint32_t e = heap_.alloc(28);
    uint32_t blk = heap_.alloc(8);
    put_words(e + BlockSetEntry::kObjects, {0, 0, 0, blk});
    EXPECT_EQ(call_this(BlockSetEntry_VecDelete, e, flags), 4);
    EXPECT_EQ(c.g_eax, e);
    EXPECT_FALSE(heap_.live(blk));
    EXPECT_EQ(heap_.live(e), flags == 0);
  }
}

TEST_F(BlockSetsTest, MeshBoundsOverChainsAndFans) {
  stf32(guest_data::EmptyBoxMinimum, 1e30f);
  stf32(guest_data::EmptyBoxMaximum, -1e30f);
  uint32_t mesh = 0x510000, chains = 0x510100, fans = 0x511000, box = 0x512000;
  // The header holds two pairs of count and offset. Each offset counts from its own field, hence
  // mesh + 4 and mesh + 12.
  put_words(mesh, {1, chains - (mesh + 4), 2, fans - (mesh + 12), 0});
  st8(chains, 0);
  put_floats(chains + 4, {1.0f, 2.0f, 3.0f});
  st8(fans, 5);  // adds V0, V1, V2
  // The vertices start one unit after the header. The last two, with x = 100 and y = -100, lie
  // beyond the first 5 - 2 = 3 and must not widen the box.
  put_floats(fans + 16, {0.0f, 5.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 9.0f, 0.0f,
                         100.0f, 0.0f, 0.0f, 0.0f, -100.0f, 0.0f, 0.0f, 0.0f});
  // The next fan follows the header unit and five vertex units.
  uint32_t fan2 = fans + 16 * 6;
  st8(fan2, 2);  // adds nothing
  put_floats(fan2 + 16, {50.0f, 50.0f, 50.0f, 0.0f, 50.0f, 50.0f, 50.0f, 0.0f});
  EXPECT_EQ(call_this(PointBlock_ComputeBounds, mesh, box), 4);
  // The upper x of 1 comes from the chain's point, while the lower x and the upper y and z come
  // from the first fan.
  EXPECT_EQ(floats_at(box, 8), (std::vector<float>{-1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 5.0f, 9.0f, 0.0f}));
  // Nothing: the empty box.
  put_words(mesh, {0, 0, 0, 0});
  call_this(PointBlock_ComputeBounds, mesh, box);
  EXPECT_EQ(floats_at(box, 8), (std::vector<float>{1e30f, 1e30f, 1e30f, 0.0f, -1e30f, -1e30f, -1e30f, 0.0f}));
}

}  // namespace block_sets_test
