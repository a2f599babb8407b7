/*
 * Tests a link node on simulated guest memory: building it, resolving package keys to objects,
 * claiming a progress entry, and taking and dropping holds on its owner through events. The
 * fixture gives the node an owner and two objects whose virtual slots are fakes, so a test can
 * tell which slot ran on which object. The events pass state on through the node's words at 204 to
 * 216, two object pointers followed by a count for each. Linking fills them, unholding counts
 * down, and releasing clears the pointers but leaves the counts.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace character_g_link_node_test {

constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kA = 0x520000;
constexpr uint32_t kB = 0x521000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kEntry = 0x540000;
constexpr uint32_t kFn = 0x600000;

class LinkNodeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kNode + 168, kOwner);
    put_object(kA, kVtable);
    put_object(kB, kVtable);
    // Each slot gets its own address, kFn plus the slot number, because a fake is keyed by
    // address. Slots 25 and 26 answer 0 by default, so a test must opt in to the answer that leads
    // to slot 27.
    for (uint32_t s : {25u, 26u, 27u, 32u}) st32(kVtable + 4 * s, kFn + s);
    slot25 = &fake(kFn + 25, "Slot25").returns(0);
    slot26 = &fake(kFn + 26, "Slot26").returns(0);
    slot27 = &fake(kFn + 27, "Slot27");
    slot32 = &fake(kFn + 32, "Slot32");
  }
  // The result is the number of stack bytes the handler removes, not its answer: two word
  // arguments make 8, where functions ending in ret(0) give 0.
  int event(uint32_t code, uint32_t arg) { return call_this(SmallObjectLinkNode_HandleEvent, kNode, code, arg); }
  FakeGuestFunction *slot25, *slot26, *slot27, *slot32;
};

TEST_F(LinkNodeTest, ConstructAndCreate) {
  fake(guest_addr::ModelQuery_Construct, "Model");
  fake(guest_addr::ResourceNode_Init, "Init");
  // The 20 bytes cover the five words at 200 to 216. The 0xCD fill proves that the constructor
  // writes them itself instead of relying on zeroed memory.
  guest_fill(kNode + 200, 0xCD, 20);
  EXPECT_EQ(call_this(SmallObjectLinkNode_Construct, kNode), 0);
  EXPECT_EQ(c.g_eax, kNode);
  EXPECT_EQ(ld32(kNode), guest_data::SmallObjectLinkNode_vtable);
  EXPECT_EQ(ld32(kNode + 200), 0xFFFFFFFFu);
  for (uint32_t at : {204u, 208u, 212u, 216u}) EXPECT_EQ(ld32(kNode + at), 0u);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
  EXPECT_EQ(call_std(SmallObjectLinkNode_Create), 0);
  EXPECT_EQ(c.g_eax, 0x580000u);
  // 220 is the last word's offset, 216, plus its 4 bytes, so a field added to the node must raise
  // this size too.
  EXPECT_EQ(alloc.calls()[0].args[0], 220u);
  EXPECT_EQ(ld32(0x580000), guest_data::SmallObjectLinkNode_vtable);
  // A failed allocation must answer null without running the constructor on address 0.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(call_std(SmallObjectLinkNode_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(LinkNodeTest, FindSmallObjectForPackage) {
  auto& table = fake(guest_addr::SortedKeyTable_Find, "Table").returns(1);
  auto& find = fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(kA);
  struct Case { uint32_t key, variant; bool looked_up; uint32_t variant_used; };
  // A key needs type byte 0x01 and non-zero low bits, or there is no lookup. A variant that is not
  // type 0x05 or has no low bits is passed as 0 and the lookup still runs. The last row shows that
  // the top bit is ignored when types are compared but is kept in the values handed on.
  const Case cases[] = {
      {0x01000005, 0x05000002, true, 0x05000002}, {0x01000005, 0x05000000, true, 0},
      {0x01000005, 0x06000002, true, 0},          {0x01000000, 0x05000002, false, 0},
      {0x02000005, 0x05000002, false, 0},         {0x81000005, 0x85000002, true, 0x85000002},
  };
  for (const Case& k : cases) {
    clear_calls();
    EXPECT_EQ(call_std(FindSmallObjectForPackage, k.key, k.variant), 0);
    EXPECT_EQ(c.g_eax, k.looked_up ? kA : 0u) << std::hex << k.key;
    ASSERT_EQ(find.calls().size(), k.looked_up ? 1u : 0u);
    if (k.looked_up) {
      EXPECT_EQ(find.calls()[0].ecx, guest_data::SmallObjectRegistry);
      EXPECT_EQ(find.calls()[0].args[0], k.key);
      EXPECT_EQ(find.calls()[0].args[1], k.variant_used);
      EXPECT_EQ(table.calls().back().args[0], k.key);
    }
  }
  clear_calls();
  // A key of the right form that the table does not know must stop before the registry search.
  fake(guest_addr::SortedKeyTable_Find, "Table").returns(0);
  EXPECT_EQ(call_std(FindSmallObjectForPackage, 0x01000005u, 0x05000002u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(find.calls().empty());
}

TEST_F(LinkNodeTest, RegisterProgress) {
  // 0xFFFFFFFF means no entry exists yet for the pair of owner word 200 and node halfword 158,
  // which sends the node down the append path.
  auto& find = fake(guest_addr::GameProgress_FindEntryIndex, "FindEntry").pops(8).returns(0xFFFFFFFF);
  auto& add = fake(guest_addr::GameProgress_AppendEntryFor, "AddEntry").pops(4).returns(3);
  fake(guest_addr::ArrayElement32, "Element").pops(4).returns(kEntry);
  st32(kOwner + 200, 6);
  st16(kNode + 158, 9);
  st32(kNode + 52, 0x4A00000B);
  st32(kNode + 56, 0x77);
  // All low bits are set beforehand, so the expected 0xFE shows that bit 0 alone is cleared.
  st32(kEntry + 20, 0xFF);
  st32(kNode + 212, 4);
  EXPECT_EQ(call_this(SmallObjectLinkNode_RegisterProgress, kNode), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(find.calls()[0].ecx, guest_data::GameProgress);
  EXPECT_EQ(find.calls()[0].args[0], 6u);
  EXPECT_EQ(find.calls()[0].args[1], 9u);
  EXPECT_EQ(add.calls()[0].args[0], kNode);
  EXPECT_EQ(ld32(kNode + 200), 3u);
  EXPECT_EQ(ld32(kEntry + 16), 1u);
  EXPECT_EQ(ld32(kEntry + 20), 0xFEu);
  EXPECT_EQ(ld32(kEntry + 24), 0x4A00000Bu);
  EXPECT_EQ(ld32(kEntry + 28), 0x77u);
  EXPECT_EQ(ld32(kNode + 212), 0u);

  // An existing entry is kept and not rewritten; other IDs get none.
  fake(guest_addr::GameProgress_FindEntryIndex, "FindEntry").pops(8).returns(2);
  // Zeroing the word the first call filled makes a rewrite of the existing entry visible.
  st32(kEntry + 24, 0);
  EXPECT_EQ(call_this(SmallObjectLinkNode_RegisterProgress, kNode), 0);
  EXPECT_EQ(ld32(kNode + 200), 2u);
  EXPECT_EQ(add.calls().size(), 1u);
  EXPECT_EQ(ld32(kEntry + 24), 0u);
  st32(kNode + 52, 0x4A000001);
  EXPECT_EQ(call_this(SmallObjectLinkNode_RegisterProgress, kNode), 0);
  EXPECT_EQ(ld32(kNode + 200), 0xFFFFFFFFu);
}

TEST_F(LinkNodeTest, LinkEventTakesHolds) {
  // Two key and variant pairs lie back to back from 64, one for each object the node can link.
  put_words(kNode + 64, {0x01000001, 0x05000001, 0x01000002, 0x05000002});
  fake(guest_addr::SmallObject_FindStartNode, "Start").returns(kNode);
  fake(guest_addr::FindSmallObjectForPackage, "ForPackage").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 0x01000001 ? kA : kB;
  });
  // Answering 1 for kA and 0 for kB runs both outcomes in one event: kA is linked and counted, kB
  // is looked at and left out.
  auto& state4 = fake(guest_addr::TaskNode_IsState4WithField92, "State4").does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx == kA ? 1 : 0; });
  auto& add = fake(guest_addr::GameState_AddToTransition, "Transition").pops(4);
  auto& hold = fake(guest_addr::SmallObject_AddHold, "Hold");
  EXPECT_EQ(event(1, 5), 8);
  EXPECT_EQ(state4.calls().size(), 2u);
  EXPECT_EQ(slot32->calls().size(), 1u);
  // 0xC is bits 2 and 3, set on the linked object.
  EXPECT_EQ(ld32(kA + 148), 0xCu);
  EXPECT_EQ(ld32(kA + 204), kOwner);
  EXPECT_EQ(add.calls()[0].ecx, guest_data::GameState);
  EXPECT_EQ(add.calls()[0].args[0], kA);
  EXPECT_EQ(hold.calls()[0].ecx, kOwner);
  EXPECT_EQ(ld32(kNode + 204), kA);
  EXPECT_EQ(ld32(kNode + 212), 1u);
  EXPECT_EQ(ld32(kNode + 208), 0u) << "not in task state 4";
  EXPECT_EQ(ld32(kNode + 216), 0u);

  // Blocked: an active character, the owner's bit 3, or another entry node.
  for (int i = 0; i < 3; ++i) {
    // Each pass turns on one blocking condition and resets the other two, so no hold can be
    // credited to the wrong one.
    clear_calls();
    st32(guest_data::ActiveCharacter, i == 0 ? 0x1234 : 0);
    st32(kOwner + 148, i == 1 ? 8 : 0);
    fake(guest_addr::SmallObject_FindStartNode, "Start").returns(i == 2 ? 0x999u : kNode);
    EXPECT_EQ(event(1, 5), 8);
    EXPECT_TRUE(hold.calls().empty()) << i;
  }
}

TEST_F(LinkNodeTest, UnholdAndRelease) {
  auto& release = fake(guest_addr::SmallObject_RemoveHold, "Unhold");
  // The first object has two holds and the second none. One unhold therefore takes 2 to 1, leaves
  // 0 at 0 instead of wrapping, and calls the owner once.
  put_words(kNode + 204, {kA, kB, 2, 0});
  fake(kFn + 26, "Slot26").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx == kA ? 1 : 0; });
  EXPECT_EQ(event(1, 10), 8);
  EXPECT_EQ(ld32(kNode + 212), 1u);
  EXPECT_EQ(ld32(kNode + 216), 0u);
  EXPECT_EQ(release.calls().size(), 1u);
  EXPECT_EQ(release.calls()[0].ecx, kOwner);

  // Release: slot 26, else 25; slot 27 when either answered; the counters stay.
  clear_calls();
  fake(kFn + 26, "Slot26").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx == kA ? 1 : 0; });
  auto& s25 = fake(kFn + 25, "Slot25").returns(0);
  auto& s27 = fake(kFn + 27, "Slot27");
  EXPECT_EQ(event(0, 0), 8);
  // kA answers slot 26, so slot 25 is skipped and slot 27 follows. kB answers neither, so it gets
  // no slot 27.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot26", "Slot27", "Slot26", "Slot25"}));
  EXPECT_EQ(s25.calls()[0].ecx, kB);
  EXPECT_EQ(s27.calls()[0].ecx, kA);
  EXPECT_EQ(ld32(kNode + 204), 0u);
  EXPECT_EQ(ld32(kNode + 208), 0u);
  EXPECT_EQ(ld32(kNode + 212), 1u);

  // An unhold after the release finds no object: nothing is called.
  clear_calls();
  // The count is still 1 here, so it is the cleared pointer that stops the unhold.
  EXPECT_EQ(event(1, 10), 8);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kNode + 212), 1u);
  // Event code 2 is ignored even with argument 5, which links under code 1.
  EXPECT_EQ(event(2, 5), 8);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace character_g_link_node_test
