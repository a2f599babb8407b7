/*
 * Runs the NodeTable guest routines on a table, nodes and templates laid out by hand in guest
 * memory. build() links them: the table points at an array of node addresses, and each node at its
 * template, whose first two words are the keys the lookups compare. The tests pass the table in
 * ECX, then check EAX, memory or the calls recorded by fakes, and often the number of argument
 * bytes popped.
 */
#include "title/game/object_core/node_table.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"

namespace node_table_test {

constexpr uint32_t kTable = 0x500000;
constexpr uint32_t kArray = 0x501000;
constexpr uint32_t kNodeBase = 0x510000;  // node i at + 0x200 i
constexpr uint32_t kTemplates = 0x520000;  // template i at + 40 i
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kFn = 0x700000;
constexpr uint32_t kKind3 = 0x41000003u;
constexpr uint32_t kKindA = 0x41000010u;
constexpr uint32_t kVar1 = 0x42000011u, kVar2 = 0x42000022u, kAny42 = 0x42000001u;

uint32_t node(uint32_t i) { return kNodeBase + 0x200 * i; }

class NodeTableTest : public GuestTest {
 protected:
  struct Spec {
    uint32_t key41, key42, word0, state;
  };
  // A spec's word0 goes to node +52, its state to +16 and its template address to +160. The count
  // is written last, from the number of specs. A second call reuses the same addresses, so a test
  // can rebuild its table in place.
  void build(std::initializer_list<Spec> specs) {
    uint32_t i = 0;
    for (const Spec& s : specs) {
      uint32_t t = kTemplates + 40 * i;
      put_words(t, {s.key41, s.key42});
      st32(node(i), kVtable);
      st32(node(i) + 160, t);
      st32(node(i) + 52, s.word0);
      st32(node(i) + 16, s.state);
      st32(kArray + 4 * i, node(i));
      ++i;
    }
    st32(kTable + 24, i);
    st32(kTable + 28, kArray);
    st32(kTable + 32, 0x5F0000);
    st32(kTable + 20, kOwner);
  }
  // Gives the index of the first match past `after`, or 0xFFFFFFFF for none. Passing 0xFFFFFFFF as
  // `after` starts the search at entry 0.
  uint32_t next(uint32_t key41, uint32_t key42, uint32_t after) {
    EXPECT_EQ(call_this(NodeTable_FindNextByKeys, kTable, key41, key42, after), 12);
    return c.g_eax;
  }
};

TEST_F(NodeTableTest, BindAndGetters) {
  // Nonzero filler, so that the zeros expected at +24 to +36 can only come from Bind.
  put_words(kTable + 16, {1, 2, 3, 4, 5, 6});
  st32(guest_data::SmallObjectRegistry + 4 * 3, kOwner);
  EXPECT_EQ(call_this(NodeTable_Bind, kTable, 3u), 4);
  EXPECT_EQ(ld32(kTable + 20), kOwner);
  // Index 3 selects the record at 300, so records are 100 bytes apart. The table keeps the address
  // 92 bytes into it, where the save offset and size are written below (300 + 92 = 392).
  EXPECT_EQ(ld32(kTable + 16), guest_data::SmallObjectRecords + 300 + 92);
  for (uint32_t off : {24u, 28u, 32u, 36u}) EXPECT_EQ(ld32(kTable + off), 0u) << off;
  put_words(guest_data::SmallObjectRecords + 392, {0x1000, 0x80});
  call_this(NodeTable_GetSaveOffset, kTable);
  EXPECT_EQ(c.g_eax, 0x1000u);
  call_this(NodeTable_GetSaveSize, kTable);
  EXPECT_EQ(c.g_eax, 0x80u);
  st32(kOwner + 220, 0xBEEF);
  call_this(NodeTable_GetPackageKey, kTable);
  EXPECT_EQ(c.g_eax, 0xBEEFu);
  build({{kKindA, kVar1, 0, 0}, {kKindA, kVar2, 0, 0}});
  EXPECT_EQ(call_this(NodeTable_Get, kTable, 1u), 4);
  EXPECT_EQ(c.g_eax, node(1));
}

TEST_F(NodeTableTest, FindKind3ByWordZero) {
  build({{kKindA, kVar1, 5, 0}, {kKind3, kVar1, 7, 0}, {kKind3, kVar2, 5, 0}});
  // Value 5 passes over node 0, which has that word but another kind. 0xFFFFFFFF accepts any word
  // and gives the first kind-3 node.
  struct Case {
    uint32_t value, result;
  } cases[] = {{5, node(2)}, {7, node(1)}, {0xFFFFFFFFu, node(1)}, {9, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(NodeTable_FindKind3, kTable, k.value), 4);
    EXPECT_EQ(c.g_eax, k.result) << k.value;
  }
  st32(kTable + 24, 0);
  call_this(NodeTable_FindKind3, kTable, 0xFFFFFFFFu);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(NodeTableTest, FindNextByKeysVisitsEachMatchOnce) {
  // Node 1 has the wildcard as its own variant, yet a search for kVar1 skips it: the wildcard
  // works only in the search key.
  build({{kKindA, kVar1, 0, 0}, {kKindA, kAny42, 0, 0}, {kKind3, kVar1, 0, 0}, {kKindA, kVar1, 0, 0}});
  std::vector<uint32_t> seen;
  for (uint32_t at = next(kKindA, kVar1, 0xFFFFFFFFu); at != 0xFFFFFFFFu; at = next(kKindA, kVar1, at)) {
    seen.push_back(at);
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(next(kKindA, 0xFFFFFFFFu, 0), 1u);   // -1: any variant
  EXPECT_EQ(next(kKindA, kAny42, 1), 3u);
  EXPECT_EQ(next(kKindA, kVar2, 0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(next(kKindA, kVar1, 3), 0xFFFFFFFFu);  // after the last node
  EXPECT_EQ(next(kKind3, kVar1, 2), 0xFFFFFFFFu);  // only the last node is tested after count - 2
  st32(kTable + 24, 0);
  EXPECT_EQ(next(kKindA, kVar1, 0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST_F(NodeTableTest, BroadcastSkipsEmptyEntries) {
  build({{kKindA, kVar1, 0, 0}, {kKindA, kVar1, 0, 0}, {kKindA, kVar1, 0, 0}});
  // A hole inside the count: the broadcast must step over it and still reach node 2.
  st32(kArray + 4, 0);
  st32(kVtable + 4 * 9, kFn);
  auto& slot = fake(kFn, "Slot9").pops(8);
  EXPECT_EQ(call_this(NodeTable_BroadcastSlot9, kTable, 0x11u, 0x22u), 8);
  ASSERT_EQ(slot.calls().size(), 2u);
  EXPECT_EQ(slot.calls()[0].ecx, node(0));
  EXPECT_EQ(slot.calls()[1].ecx, node(2));
  EXPECT_EQ(slot.calls()[1].args[0], 0x11u);
  EXPECT_EQ(slot.calls()[1].args[1], 0x22u);
}

TEST_F(NodeTableTest, SaveAllNeedsTheOwnersWillAndBuiltNodes) {
  st32(kOwner, kVtable);
  st32(kVtable + 4 * 43, kFn + 0x100);
  // After the first row, each row breaks one condition: the owner's answer, the array pointer or
  // the arena word.
  struct Case {
    uint32_t keeps, array, arena;
    size_t saves;
  } cases[] = {{1, kArray, 0x5F0000, 2}, {0, kArray, 0x5F0000, 0}, {1, 0, 0x5F0000, 0}, {1, kArray, 0, 0}};
  for (const Case& k : cases) {
    // Restores the table words that the previous row replaced, so it must come before the two
    // overrides.
    build({{kKindA, kVar1, 0, 0}, {kKindA, kVar1, 0, 0}});
    st32(kTable + 28, k.array);
    st32(kTable + 32, k.arena);
    fake(kFn + 0x100, "Keeps").returns(k.keeps);
    auto& save = fake(guest_addr::ResourceNode_SaveState, "Save");
    EXPECT_EQ(call_this(NodeTable_SaveAll, kTable), 0);
    EXPECT_EQ(save.calls().size(), k.saves);
    if (k.saves == 2) {
      EXPECT_EQ(save.calls()[0].ecx, node(0));
      EXPECT_EQ(save.calls()[1].ecx, node(1));
    }
  }
}

TEST_F(NodeTableTest, UnloadAllTakesLoadingAndLoadedNodes) {
  // The states run from 0 to 4 in node order, which tests both edges of the unloaded range 2 to 3.
  build({{kKindA, kVar1, 0, 0}, {kKindA, kVar1, 0, 1}, {kKindA, kVar1, 0, 2},
         {kKindA, kVar1, 0, 3}, {kKindA, kVar1, 0, 4}});
  auto& unload = fake(guest_addr::ResourceNode_Unload, "Unload").pops(4);
  EXPECT_EQ(call_this(NodeTable_UnloadAll, kTable), 0);
  ASSERT_EQ(unload.calls().size(), 2u);
  EXPECT_EQ(unload.calls()[0].ecx, node(2));
  EXPECT_EQ(unload.calls()[1].ecx, node(3));
  EXPECT_EQ(unload.calls()[0].args[0], 0u);
}

}  // namespace node_table_test
