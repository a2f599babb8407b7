/*
 * Runs the two node-table operations on a fake small object: placing the character at a looked-up
 * node, and loading nodes that match two keys under a budget. The lookups are faked, so each test
 * decides which node is found and in what load state. The first fixture provides the object,
 * character and default point; LoadNodesTest builds on it with a small table of nodes whose
 * indices can be recovered from their addresses.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"

namespace node_operations_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kNode = 0x510000;
constexpr uint32_t kOut = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharVtable = 0x531000;
constexpr uint32_t kPlace = 0x600000;

class NodeOperationsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar, kCharVtable);
    st32(kCharVtable + 4 * 143, kPlace);
    st32(guest_data::ActiveCharacter, kChar);
    // The index at +200 is expected to end up in GameProgressAreaIndex, whether or not a node is
    // found.
    st32(kObj + 200, 17);
    st32(guest_data::LastSpawnedCharacterKind, 0x66);
    put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
    // Returning ECX + 240 makes the member's address predictable, so the test can confirm that it
    // becomes the object of the FindKind3 call.
    fake(guest_addr::SmallObject_GetMember240, "GetMember240").does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx + 240; });
    record_ = &fake(guest_addr::SmallObject_SetRecordWords, "SetRecordWords").pops(8);
    // Two four-float points by value make 32 bytes, which the slot itself removes.
    place_ = &fake(kPlace, "Place").pops(32);
  }
  FakeGuestFunction* record_ = nullptr;
  FakeGuestFunction* place_ = nullptr;
};

TEST_F(NodeOperationsTest, PlacesTheCharacterAtTheFoundNode) {
  auto& find = fake(guest_addr::NodeTable_FindKind3, "FindKind3").pops(4).returns(kNode);
  // The fourth value, 9.0, lands at node + 16, the word that holds the load state. It must not
  // leak out: both the placement call and the output point need 0 as their fourth component.
  put_floats(kNode + 4, {1.0f, 2.0f, 3.0f, 9.0f});
  put_floats(kNode + 132, {4.0f, 5.0f, 6.0f});
  EXPECT_EQ(call_this(SmallObject_PlaceCharacterAtNode, kObj, 0x42u, kOut), 8);
  EXPECT_EQ(find.call(0).ecx, kObj + 240);
  EXPECT_EQ(find.call(0).args[0], 0x42u);
  ASSERT_EQ(place_->calls().size(), 1u);
  EXPECT_EQ(place_->call(0).ecx, kChar);
  std::vector<uint32_t> want = {bits(1.0f), bits(2.0f), bits(3.0f), 0, bits(4.0f), bits(5.0f), bits(6.0f), 0};
  EXPECT_EQ(std::vector<uint32_t>(place_->call(0).args, place_->call(0).args + 8), want);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 17u);
  EXPECT_EQ(record_->call(0).ecx, kObj);
  EXPECT_EQ(record_->call(0).args[0], 0x42u);
  EXPECT_EQ(record_->call(0).args[1], 0x66u);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"GetMember240", "FindKind3", "Place", "SetRecordWords"}));
}

TEST_F(NodeOperationsTest, WithoutANodeTheDefaultPointIsHandedBackAndTheKeyStillRecorded) {
  // A lookup result of 0 means no node. The character is then left alone and the output receives
  // all four components of the default point, including w = 1.
  fake(guest_addr::NodeTable_FindKind3, "FindKind3").pops(4).returns(0);
  EXPECT_EQ(call_this(SmallObject_PlaceCharacterAtNode, kObj, 0xFFFFFFFFu, kOut), 8);
  EXPECT_TRUE(place_->calls().empty());
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 17u);
  EXPECT_EQ(record_->call(0).args[0], 0xFFFFFFFFu);
}

// Nodes 0x700000 + 0x100 i of the indices; their load states from `states`.
class LoadNodesTest : public NodeOperationsTest {
 protected:
  // Builds the table and its fakes anew. FindNext hands out the index after the previous one and
  // 0xFFFFFFFF at the end, so every node counts as a match.
  void nodes(std::vector<uint32_t> states) {
    for (size_t i = 0; i < states.size(); ++i) st32(0x700000 + 0x100 * i + 16, states[i]);
    size_t n = states.size();
    find_ = &fake(guest_addr::SmallObject_CallMember240WithId, "FindNext").pops(12).does(
        [n](GuestContext& g, const FakeCall& k) {
          // Unsigned addition wraps 0xFFFFFFFF to 0, so the initial "no index" value starts the
          // walk at the first node.
          uint32_t next = k.args[2] + 1;  // -1 + 1 = 0
          g.g_eax = next < n ? next : 0xFFFFFFFFu;
        });
    fake(guest_addr::SmallObject_CallMember240, "Get").pops(4).does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = 0x700000 + 0x100 * k.args[0]; });
    load_ = &fake(guest_addr::ResourceNode_Load, "Load").pops(4);
  }
  // Turns node addresses back into indices, in load order: 0x700300 gives 3.
  std::vector<uint32_t> loaded() const {
    std::vector<uint32_t> v;
    for (const auto& k : load_->calls()) v.push_back((k.ecx - 0x700000) / 0x100);
    return v;
  }
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* load_ = nullptr;
};

TEST_F(LoadNodesTest, LoadsNotLoadedNodesWhileTheBudgetLasts) {
  struct Case {
    int32_t budget;
    // A budget of n allows n + 1 loads, since the loop continues while the count is at least 0.
    // With budget 1, node 0 brings it to 0, nodes 1 and 2 cost nothing, and node 3 brings it to -1
    // and ends the walk.
    std::vector<uint32_t> want;
  } cases[] = {{-3, {0}}, {0, {0}}, {1, {0, 3}}, {5, {0, 3, 5}}};
  for (const Case& k : cases) {
    // States 1 and 4 are loadable, which makes nodes 0, 3 and 5 the candidates.
    nodes({1, 2, 3, 4, 0, 1});
    EXPECT_EQ(call_this(SmallObject_LoadNodesByKeys, kObj, 0x41000001u, 0xFFFFFFFFu, static_cast<uint32_t>(k.budget)),
              12);
    EXPECT_EQ(loaded(), k.want) << k.budget;
    EXPECT_EQ(find_->call(0).args[0], 0x41000001u);
    EXPECT_EQ(find_->call(0).args[1], 0xFFFFFFFFu);
    EXPECT_EQ(find_->call(0).args[2], 0xFFFFFFFFu);
    for (const auto& l : load_->calls()) EXPECT_EQ(l.args[0], 0u);
  }
}

TEST_F(LoadNodesTest, NegativeBudgetStillConsidersTheFirstMatch) {
  nodes({4});
  call_this(SmallObject_LoadNodesByKeys, kObj, 1u, 2u, static_cast<uint32_t>(-1));
  EXPECT_EQ(loaded(), (std::vector<uint32_t>{0}));
  // The load takes the budget from -1 to -2, so the loop ends without asking for a second match.
  EXPECT_EQ(find_->calls().size(), 1u);
}

}  // namespace node_operations_test
