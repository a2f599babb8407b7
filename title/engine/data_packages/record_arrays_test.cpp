/*
 * Checks the growth of the 64- and 60-byte record arrays, the lookups in a package's ID tables,
 * and two renderer functions: the sweep of marked items and the composing of the world matrix. The
 * array and table tests run on a fake heap and on tables written into guest memory. The renderer
 * tests replace the list, delete and matrix functions with fakes. The fake Remove really unlinks
 * its node, so the list left behind by a sweep can be checked as well as the calls.
 */
#include "title/engine/data_packages/data_package_testing.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace record_arrays_test {

constexpr uint32_t kArray = 0x3200000;
constexpr uint32_t kDp = 0x3300000;
constexpr uint32_t kEntries = 0x3302000;

class RecordArraysTest : public DataPackageFixture {};

TEST_F(RecordArraysTest, GrowthBySteps) {
  struct Case {
    int32_t capacity, step, needed, want;
  };
  // Capacity rises by whole steps until it covers the need: 16 passes 32 and stops at 48 for a
  // need of 40. A need of 0 or less still adds one step, 16 to 32. With a step of 0 the capacity
  // becomes the need itself, 12.
  const Case cases[] = {{0, 16, 1, 16}, {16, 16, 40, 48}, {16, 16, 0, 32}, {16, 16, -3, 32},
                        {10, 0, 12, 12}};
  for (GuestFn grow : {Array64_Grow, Array60_Grow}) {
    uint32_t size = grow == Array64_Grow ? 64 : 60;
    for (const Case& k : cases) {
      // The old block carries a marker word that must still be there after the reallocation, even
      // if the data has moved.
      uint32_t old = heap_.alloc(8);
      st32(old, 0xC0DE);
      // The array's words in order: capacity, step, count, data. The count of 7 is a marker that
      // growth must leave alone.
      put_words(kArray, {static_cast<uint32_t>(k.capacity), static_cast<uint32_t>(k.step), 7, old});
      EXPECT_EQ(call_this(grow, kArray, static_cast<uint32_t>(k.needed)), 4);
      EXPECT_EQ(lds32(kArray + GrowArray::kCapacity), k.want);
      EXPECT_EQ(ld32(kArray + 8), 7u);  // count untouched
      uint32_t data = ld32(kArray + GrowArray::kData);
      EXPECT_EQ(heap_.size(data), static_cast<uint32_t>(k.want) * size);
      EXPECT_EQ(ld32(data), 0xC0DEu);  // kept
      heap_.free(data);
    }
  }
}

struct FindCase {
  GuestFn find;
  uint32_t table;
  uint32_t size;
};

TEST_F(RecordArraysTest, FindDataAnswersTheRecordWord) {
  const FindCase cases[] = {{DataPackage_FindData196, 196, 28}, {DataPackage_FindData156, 156, 16},
                            {DataPackage_FindData164, 164, 16}};
  for (const FindCase& k : cases) {
    // Two records, size bytes apart. ID 0x0A000005 is record 1, so its answer is the word at
    // kEntries + size + 12.
    put_table(kDp, k.table, kEntries, k.size, {0x0A000001, 0x0A000005});
    st32(kEntries + k.size + 12, 0x4545);
    st32(kEntries + 12, 0x4444);
    EXPECT_EQ(call_this(k.find, kDp, 0x0A000005u), 4);
    EXPECT_EQ(c.g_eax, 0x4545u);
    call_this(k.find, kDp, 0u);  // a plain index
    EXPECT_EQ(c.g_eax, 0x4444u);
    // This ID lies between the two present ones, so a search that settled for a neighbour would
    // answer a nonzero word.
    call_this(k.find, kDp, 0x0A000003u);
    EXPECT_EQ(c.g_eax, 0u);
    st32(kDp + k.table + 4, 0);  // no records: 0
    call_this(k.find, kDp, 0u);
    EXPECT_EQ(c.g_eax, 0u);
  }
}

TEST_F(RecordArraysTest, Entry20ByIndex) {
  put_table(kDp, 140, kEntries, 20, {1, 2, 3});
  EXPECT_EQ(call_this(IdTable_Entry20, kDp + 140, 0u), 4);
  EXPECT_EQ(c.g_eax, kEntries);
  // Nine records of 20 bytes are 180, past the three that were written: the function computes an
  // address and does not look at the count.
  call_this(IdTable_Entry20, kDp + 140, 9u);  // not bounded
  EXPECT_EQ(c.g_eax, kEntries + 180);
  // Clearing the word at +4 of the descriptor makes the base 0, so index 3 answers 3 * 20 = 60.
  st32(kDp + 144, 0);
  call_this(IdTable_Entry20, kDp + 140, 3u);
  EXPECT_EQ(c.g_eax, 60u);
}

// --- renderer ---------------------------------------------------------------------------------

constexpr uint32_t kRenderer = 0x3400000;
constexpr uint32_t kItems = 0x3410000;  // items 0x100 apart, node at +4
constexpr uint32_t kVtable = 0x3420000;
constexpr uint32_t kDelete = 0x3430000;

class RendererSweepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Delete is the second slot, byte offset 4, and pops one argument, which the sweep test
    // expects to be 1.
    put_vtable(kVtable, {0, kDelete});
    delete_ = &fake(kDelete, "Delete").pops(4);
    // Records the call without visiting any node, so no item is updated during these tests.
    for_each_ = &fake(guest_addr::List_ForEach, "ForEach").pops(8);
    remove_ = &fake(guest_addr::List_Remove, "Remove").pops(4).does([](GuestContext& g, const FakeCall& k) {
      // Unlink the node from the renderer's list.
      uint32_t node = k.args[0];
      // A node is {previous, next} and the list {head, tail}. Both links are read first because
      // the node's own words are zeroed below; a sweep that reads a link from a node after
      // removing it gets 0.
      uint32_t prev = ld32(node), next = ld32(node + 4);
      if (ld32(k.ecx) == node) st32(k.ecx, next);
      if (ld32(k.ecx + 4) == node) st32(k.ecx + 4, prev);
      if (prev != 0) st32(prev + 4, next);
      if (next != 0) st32(next, prev);
      st32(node, 0);
      st32(node + 4, 0);
      g.g_eax = node;
    });
  }
  uint32_t item(uint32_t i) const { return kItems + 0x100 * i; }
  // A list of n items with the given flags.
  void put_items(std::initializer_list<uint32_t> flags) {
    uint32_t n = static_cast<uint32_t>(flags.size());
    uint32_t i = 0;
    for (uint32_t f : flags) {
      put_object(item(i), kVtable);
      // Links point at the node inside an item, 4 bytes in, not at the item's start. Delete, in
      // contrast, expects the item's own address.
      uint32_t node = item(i) + 4;
      st32(node, i == 0 ? 0 : item(i - 1) + 4);
      st32(node + 4, i + 1 == n ? 0 : item(i + 1) + 4);
      st32(item(i) + 112, f);
      ++i;
    }
    st32(kRenderer + 28, n == 0 ? 0 : item(0) + 4);
    st32(kRenderer + 32, n == 0 ? 0 : item(n - 1) + 4);
  }
  FakeGuestFunction *delete_, *for_each_, *remove_;
};

TEST_F(RendererSweepTest, EmptyListRunsAndDeletesNothing) {
  put_items({});
  EXPECT_EQ(call_this(Renderer_SweepItems, kRenderer), 0);
  EXPECT_EQ(for_each_->count() + remove_->count() + delete_->count(), 0u);
}

TEST_F(RendererSweepTest, MarkedItemsAreDeletedFromTheTail) {
  // Bit 0x10000 marks an item; 0x18000 holds it along with another bit. Items 1, 2 and 4 go, in
  // the order 4, 2, 1, and items 0 and 3 stay.
  put_items({0, 0x18000, 0x10000, 0, 0x10000});
  call_this(Renderer_SweepItems, kRenderer);
  ASSERT_EQ(for_each_->count(), 1u);
  EXPECT_EQ(for_each_->call(0).ecx, item(0) + 4);
  EXPECT_EQ(for_each_->call(0).args[0], guest_addr::Window_UpdateNode);
  EXPECT_EQ(for_each_->call(0).args[1], 0u);
  ASSERT_EQ(delete_->count(), 3u);
  EXPECT_EQ(delete_->call(0).ecx, item(4));
  EXPECT_EQ(delete_->call(1).ecx, item(2));
  EXPECT_EQ(delete_->call(2).ecx, item(1));
  EXPECT_EQ(delete_->call(0).args[0], 1u);
  EXPECT_EQ(remove_->call(0).ecx, kRenderer + 28);
  EXPECT_EQ(ld32(kRenderer + 28), item(0) + 4);
  EXPECT_EQ(ld32(kRenderer + 32), item(3) + 4);
  // Item 0's next link is at +8, its node at +4 plus 4. It now skips the two removed items and
  // reaches item 3.
  EXPECT_EQ(ld32(item(0) + 8), item(3) + 4);
}

TEST_F(RendererSweepTest, WorldMatrixIsComposedWithTheBaseMatrix) {
  auto& multiply = fake(guest_addr::Xgx_MatrixMultiply, "Multiply").pops(12).does(
      [](GuestContext& g, const FakeCall& k) {
        // out[i] = 2 a[i] + b[i]: enough to see both factors and their order.
        for (uint32_t i = 0; i < 16; ++i) {
          stf32(k.args[0] + 4 * i, ldf32(k.args[1] + 4 * i) * 2.0f + ldf32(k.args[2] + 4 * i));
        }
        g.g_eax = k.args[0];
      });
  // Distinct factors expose their order: element 3 becomes 2 * 3 + 100 = 106, while swapped
  // factors would give 2 * 100 + 3 = 203.
  for (uint32_t i = 0; i < 16; ++i) {
    stf32(guest_data::WorldMatrix + 4 * i, static_cast<float>(i));
    stf32(guest_data::DrawBaseMatrix + 4 * i, 100.0f);
  }
  uint32_t esp = c.g_esp;
  c.call_cdecl(kTestReturn, Renderer_SetWorldMatrix, guest_data::WorldMatrix);
  EXPECT_EQ(c.g_esp, esp);
  ASSERT_EQ(multiply.count(), 1u);
  EXPECT_EQ(multiply.call(0).args[1], guest_data::WorldMatrix);
  EXPECT_EQ(multiply.call(0).args[2], guest_data::DrawBaseMatrix);
  EXPECT_NE(multiply.call(0).args[0], guest_data::WorldMatrix);  // a local, not the global
  // The product has to be copied back from the local into the global matrix, and the dirty byte
  // set to 1.
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ldf32(guest_data::WorldMatrix + 4 * i), 2.0f * i + 100.0f);
  EXPECT_EQ(ld8(guest_data::DrawMatrixDirty), 1u);
}

}  // namespace record_arrays_test
