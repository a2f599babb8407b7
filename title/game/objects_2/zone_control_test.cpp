/*
 * These tests run guest routines against simulated guest memory: objects sit at fixed addresses,
 * and every routine the code under test calls is replaced by a fake that records its this pointer
 * and arguments. The value call_this returns is the number of stack argument bytes the routine
 * popped, so each check also pins the calling convention. The fixture supplies a fake member table
 * with a search and a lookup, which the node tests share. The other tests cover the key array
 * cached at +296, the tuning record copy, activation, character placement and a flag update.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"

namespace zone_control_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kPackageObject = 0x510000;
constexpr uint32_t kKeys = 0x520000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kNodes = 0x540000;  // node i at + 0x200 i
constexpr uint32_t kChar = 0x550000;
constexpr uint32_t kCharVtable = 0x551000;
// Base for made-up method addresses: a vtable slot's number is added to it, so slot 143 becomes
// 0x60008F and a call through the wrong slot cannot reach the fake.
constexpr uint32_t kFn = 0x600000;

class ZoneControlTest : public GuestTest {
 protected:
  // The object at +120 is the one AddKeyEntry must pass on as this when it asks for the key array.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 120, kPackageObject);
  }
  // Member table of the given nodes (0 = none); matches are the indices in `matching`.
  void members(std::vector<uint32_t> nodes, std::vector<uint32_t> matching) {
    // The fakes below run long after this method has returned and read these lists at each call,
    // so they are kept in the fixture and not in the parameters.
    nodes_ = nodes;
    matching_ = matching;
    // Stands in for the search: given the previous index, it answers the next matching one, or
    // 0xFFFFFFFF at the end. With matches {0, 1, 4}, previous 1 gives 4 and previous 4 ends the
    // search. `matching` must be ascending, since the first larger index wins.
    fake(guest_addr::SmallObject_CallMember240WithId, "Next").pops(12).does([this](GuestContext& g, const FakeCall& call) {
      uint32_t previous = call.args[2];
      g.g_eax = 0xFFFFFFFFu;
      for (uint32_t m : matching_) {
        // 0xFFFFFFFF as the previous index means start from the beginning. It needs its own test
        // because no unsigned index is greater than it.
        if (previous == 0xFFFFFFFFu || m > previous) {
          g.g_eax = m;
          break;
        }
      }
    });
    fake(guest_addr::SmallObject_CallMember240, "Node").pops(4).does([this](GuestContext& g, const FakeCall& call) {
      // at() throws on an index outside the table, so a bad index from the code under test cannot
      // pass as a node.
      g.g_eax = nodes_.at(call.args[0]);
    });
  }
  uint32_t node(uint32_t i) const { return kNodes + 0x200 * i; }
  std::vector<uint32_t> nodes_, matching_;
};

TEST_F(ZoneControlTest, KeyEntryFetchesTheKeyArrayOnce) {
  auto& ensure = fake(guest_addr::SceneObject_EnsureSubObject96, "Ensure").returns(kKeys);
  auto& add = fake(guest_addr::KeyedArray16_AddUnique, "Add").pops(12);
  auto& remove = fake(guest_addr::KeyedArray16_RemoveKey, "Remove").pops(4);
  EXPECT_EQ(call_this(ZoneControl_AddKeyEntry, kSelf), 0);
  EXPECT_EQ(ensure.call(0).ecx, kPackageObject);
  EXPECT_EQ(ld32(kSelf + 296), kKeys);
  EXPECT_EQ(add.call(0).ecx, kKeys);
  EXPECT_EQ(add.call(0).args[0], 0x060000E6u);
  EXPECT_EQ(add.call(0).args[1], 0x010000E5u);
  EXPECT_EQ(add.call(0).args[2], 0x060000E7u);
  EXPECT_EQ(call_this(ZoneControl_RemoveKeyEntry, kSelf), 0);
  // Still one fetch after two routines: the removal works on the pointer that the add stored at
  // +296.
  EXPECT_EQ(ensure.count(), 1u);
  EXPECT_EQ(remove.call(0).ecx, kKeys);
  EXPECT_EQ(remove.call(0).args[0], 0x060000E6u);
}

// A null answer is not taken as a cached array: both routines ask again, and neither goes on to
// call the add or the remove on null.
TEST_F(ZoneControlTest, WithoutAKeyArrayNothingIsAdded) {
  auto& ensure = fake(guest_addr::SceneObject_EnsureSubObject96, "Ensure").returns(0);
  auto& add = fake(guest_addr::KeyedArray16_AddUnique, "Add").pops(12).returns(5);
  auto& remove = fake(guest_addr::KeyedArray16_RemoveKey, "Remove").pops(4);
  c.g_eax = 7;
  EXPECT_EQ(call_this(ZoneControl_AddKeyEntry, kSelf), 0);
  EXPECT_EQ(call_this(ZoneControl_RemoveKeyEntry, kSelf), 0);
  EXPECT_EQ(ensure.count(), 2u);  // asked again each time
  EXPECT_EQ(add.count() + remove.count(), 0u);
}

TEST_F(ZoneControlTest, TuningIsCopiedFromThePackageEntry) {
  // Each of the 60 words gets a different value, so a skipped or shifted word would show up in the
  // comparison.
  for (uint32_t i = 0; i < 60; ++i) st32(kItem + 4 * i, 0x1000 + i);
  // Fills 61 words, one more than the 240-byte record, so that the word at +240 can reveal a copy
  // that runs too far.
  guest_fill32(guest_data::ZoneTuningRecord, 0xEEEEEEEE, 61);
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x560000);
  // The reference is checked inside the fake because its fields matter as they stand at the moment
  // of binding: vtable, then 0, then 0xFFFFFFFF.
  auto& bind = fake(guest_addr::PackageEntryRef_Bind, "Bind").pops(8).does([](GuestContext& g, const FakeCall& call) {
    EXPECT_EQ(ld32(call.ecx), guest_data::PackageEntryRef_vtable);
    EXPECT_EQ(ld32(call.ecx + 4), 0u);
    EXPECT_EQ(ld32(call.ecx + 8), 0xFFFFFFFFu);
    g.g_eax = 1;
  });
  auto& get = fake(guest_addr::PackageEntryRef_GetItem, "Get").pops(4).returns(kItem);
  EXPECT_EQ(icall_std(guest_addr::ZoneControl_LoadTuning), 0);
  EXPECT_EQ(find.call(0).args[0], 0x010000E5u);
  EXPECT_EQ(bind.call(0).args[0], 0x560000u);
  EXPECT_EQ(bind.call(0).args[1], 0x1400002Bu);
  // The item must be read through the same reference that was just bound.
  EXPECT_EQ(get.call(0).ecx, bind.call(0).ecx);
  EXPECT_EQ(get.call(0).args[0], 0u);
  for (uint32_t i = 0; i < 60; ++i) EXPECT_EQ(ld32(guest_data::ZoneTuningRecord + 4 * i), 0x1000 + i) << i;
  EXPECT_EQ(ld32(guest_data::ZoneTuningRecord + 240), 0xEEEEEEEEu);
  // Find is faked without pops, so its caller has to remove the argument itself; any imbalance
  // would leave the stack pointer off its starting value.
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(ZoneControlTest, TuningUnchangedWithoutTheEntryOrItem) {
  guest_fill32(guest_data::ZoneTuningRecord, 0xEEEEEEEE, 60);
  // Two ways to fail: with 0 the binding fails and GetItem must not be called; with 1 the binding
  // works but GetItem answers null. The record stays untouched in both.
  for (uint32_t bound : {0u, 1u}) {
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x560000);
    fake(guest_addr::PackageEntryRef_Bind, "Bind").pops(8).returns(bound);
    auto& get = fake(guest_addr::PackageEntryRef_GetItem, "Get").pops(4).returns(0);
    EXPECT_EQ(icall_std(guest_addr::ZoneControl_LoadTuning), 0);
    EXPECT_EQ(get.count(), bound);
    EXPECT_EQ(ld32(guest_data::ZoneTuningRecord), 0xEEEEEEEEu);
  }
}

TEST_F(ZoneControlTest, ActivateReloadsAndForgetsTheKeyArray) {
  auto& load = fake(guest_addr::ZoneControl_LoadTuning, "Load");
  auto& flags = fake(guest_addr::SetFlags188And92, "Flags").returns(0x99);
  st32(kSelf + 296, kKeys);
  EXPECT_EQ(call_this(ZoneControl_Activate, kSelf), 0);
  EXPECT_EQ(load.count(), 1u);
  EXPECT_EQ(flags.call(0).ecx, kSelf);
  // The result of the flag call, made last, is still in EAX on return.
  EXPECT_EQ(c.g_eax, 0x99u);
  // With the cached pointer cleared, the next AddKeyEntry has to fetch the array again.
  EXPECT_EQ(ld32(kSelf + 296), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Load", "Flags"}));
}

TEST_F(ZoneControlTest, PlaceCharacterAtEntry) {
  constexpr uint32_t kTable = kSelf + 240;
  constexpr uint32_t kEntry = 0x570000;
  st32(guest_data::ActiveCharacter, kChar);
  put_object(kChar, kCharVtable);
  st32(kCharVtable + 4 * 143, kFn + 143);
  // The 32 bytes popped are eight floats passed by value: two vectors of four.
  auto& place = fake(kFn + 143, "Place").pops(32);
  put_floats(kEntry + 4, {1.0f, 2.0f, 3.0f});
  put_floats(kEntry + 132, {0.5f, 0.25f, 0.125f});
  st32(kSelf + 200, 17);
  st32(guest_data::LastSpawnedCharacterKind, 6);
  for (uint32_t found : {kEntry, 0u}) {
    fake(guest_addr::SmallObject_GetMember240, "Member").returns(kTable);
    auto& findk = fake(guest_addr::NodeTable_FindKind3, "Find").pops(4).returns(found);
    auto& words = fake(guest_addr::SmallObject_SetRecordWords, "Words").pops(8);
    // This fake is set up once outside the loop, so the call recorded in the first pass must be
    // dropped before the second.
    place.clear();
    // Reset in each pass, so that finding 17 afterwards proves a new write.
    st32(guest_data::GameProgressAreaIndex, 0);
    EXPECT_EQ(call_this(SmallObject_PlaceCharacterAtEntry, kSelf, 0x33u), 4);
    EXPECT_EQ(findk.call(0).ecx, kTable);
    EXPECT_EQ(findk.call(0).args[0], 0x33u);
    ASSERT_EQ(place.count(), found ? 1u : 0u);
    if (found) {
      // The three floats at +4 and the three at +132 of the entry are each widened with a fourth
      // component of 0.
      const float want[8] = {1.0f, 2.0f, 3.0f, 0.0f, 0.5f, 0.25f, 0.125f, 0.0f};
      for (int i = 0; i < 8; ++i) EXPECT_EQ(place.call(0).arg_f32(i), want[i]) << i;
      EXPECT_EQ(place.call(0).ecx, kChar);
    }
    // The area index from +200 and the record words are written even when no entry was found; only
    // the placing is skipped.
    EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 17u);
    EXPECT_EQ(words.call(0).ecx, kSelf);
    EXPECT_EQ(words.call(0).args[0], 0x33u);
    EXPECT_EQ(words.call(0).args[1], 6u);
  }
}

TEST_F(ZoneControlTest, LoadMatchingNodes) {
  // `loaded` lists node indices in load order and `after` the states left behind. Column 2 is a
  // filler, as that index has no node.
  struct Case { int32_t count; std::vector<uint32_t> states; std::vector<uint32_t> loaded; std::vector<uint32_t> after; };
  // Nodes 0..4 all match (node 2 is 0 in the table); states: 1 idle, 2 loading, 3 loaded, 4 released.
  const Case cases[] = {
      {2, {4, 3, 0, 1, 4}, {0, 3}, {1, 3, 0, 1, 1}},   // every released node is reset first
      {0, {4, 3, 0, 1, 1}, {0}, {1, 3, 0, 1, 1}},      // count 0 still loads the first match
      {0, {3, 4, 0, 1, 1}, {}, {3, 1, 0, 1, 1}},       // ... and stops after it, loaded or not
      {9, {2, 3, 0, 3, 2}, {}, {2, 3, 0, 3, 2}},
      {9, {4, 1, 0, 4, 1}, {0, 1, 3, 4}, {1, 1, 0, 1, 1}},
  };
  for (const Case& k : cases) {
    std::vector<uint32_t> nodes;
    for (uint32_t i = 0; i < 5; ++i) {
      nodes.push_back(i == 2 ? 0 : node(i));
      if (i != 2) st32(node(i) + 16, k.states[i]);
    }
    members(nodes, {0, 1, 2, 3, 4});
    auto& load = fake(guest_addr::ResourceNode_Load, "Load").pops(4);
    EXPECT_EQ(call_this(SmallObject_LoadMatchingNodes, kSelf, 0x41000158u, 0x42000001u, static_cast<uint32_t>(k.count)), 12);
    std::vector<uint32_t> got;
    // Turns the this pointer back into an index: 0x540600 less 0x540000, divided by 0x200, is 3.
    for (const FakeCall& l : load.calls()) got.push_back((l.ecx - kNodes) / 0x200);
    EXPECT_EQ(got, k.loaded) << k.count;
    for (uint32_t i = 0; i < 5; ++i) {
      if (i != 2) {
        // Loaded nodes are still expected at 1, because Load is a fake and the routine itself does
        // not advance the state.
        EXPECT_EQ(ld32(node(i) + 16), k.after[i]) << k.count << " " << i;
      }
    }
  }
}

TEST_F(ZoneControlTest, LoadMatchingNodesPassesKeys) {
  members({node(0)}, {0});
  st32(node(0) + 16, 1);
  // Replaces the search set up by members() with one that ends at once, leaving exactly one call
  // for each pass.
  auto& next = fake(guest_addr::SmallObject_CallMember240WithId, "Next").pops(12).returns(0xFFFFFFFFu);
  EXPECT_EQ(call_this(SmallObject_LoadMatchingNodes, kSelf, 0x41000158u, 0x42000001u, 1u), 12);
  ASSERT_EQ(next.count(), 2u);  // one search per pass, both from the start
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(next.call(i).ecx, kSelf);
    EXPECT_EQ(next.call(i).args[0], 0x41000158u);
    EXPECT_EQ(next.call(i).args[1], 0x42000001u);
    EXPECT_EQ(next.call(i).args[2], 0xFFFFFFFFu);
  }
}

TEST_F(ZoneControlTest, CountActiveNodes) {
  std::vector<uint32_t> nodes;
  // Nodes 1 and 3, in states 2 and 3, make up the expected 2. Node 5 is also in state 3 but lies
  // outside the matches, and index 2 has no node.
  const uint32_t states[6] = {1, 2, 0, 3, 4, 3};
  for (uint32_t i = 0; i < 6; ++i) {
    nodes.push_back(i == 2 ? 0 : node(i));
    if (i != 2) st32(node(i) + 16, states[i]);
  }
  members(nodes, {0, 1, 2, 3, 4});  // node 5 does not match
  EXPECT_EQ(call_this(SmallObject_CountActiveNodes, kSelf, 1u, 2u), 8);
  EXPECT_EQ(c.g_eax, 2u);
  members(nodes, {});
  EXPECT_EQ(call_this(SmallObject_CountActiveNodes, kSelf, 1u, 2u), 8);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ZoneControlTest, ClearAndMark) {
  // The bits already set show that the mark is ORed in: 0x101 becomes 0x111 and nothing else is
  // lost.
  st32(kSelf + 148, 0x101);
  auto& clear = fake(guest_addr::ClearField112, "Clear").returns(1);
  EXPECT_EQ(call_this(SmallObject_ClearAndMark, kSelf), 0);
  EXPECT_EQ(clear.call(0).ecx, kSelf);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kSelf + 148), 0x111u);
}

}  // namespace zone_control_test
