/*
 * Runs the ScreenItemA tree functions and the item draw method on a five-item tree linked by hand
 * in guest memory. The base fixture gives each item a record with a key, initial task flags and
 * child and sibling links; the draw fixture adds fakes for the drawing services. Keys repeat at
 * different depths, so a search or key filter that went too deep would show up as a wrong result.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace item_tree_test {

// The items share one vtable, and each gets its own record in a 0x100-byte step from kRecords.
constexpr uint32_t kVtable = 0x580000;
constexpr uint32_t kTarget = 0x590000;
constexpr uint32_t kCloseSlot = 0x5A0000;
constexpr uint32_t kRecords = 0x5B0000;

// Root R with children A (key 1) and B (key 2); A has A1 (key 2); B has B1 (key 1).
constexpr uint32_t kRoot = 0x500000, kA = 0x501000, kA1 = 0x502000, kB = 0x503000, kB1 = 0x504000;

class ItemTreeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    uint32_t n = 0;
    for (auto [item, key] : {std::pair{kRoot, 9u}, {kA, 1u}, {kA1, 2u}, {kB, 2u}, {kB1, 1u}}) {
      uint32_t rec = kRecords + 0x100 * n++;
      // The key is stored in the record at offset 20 and reached through the item's record pointer
      // at 768, the path the tree functions follow.
      st32(rec + 20, key);
      st32(item + 768, rec);
      st32(item, kVtable);
      // Two unrelated flag bits start set, so the tests can see that hiding and showing change the
      // hidden bit 0x40 alone.
      st32(item + 60, 0x3);
    }
    link(kRoot, {kA, kB});
    link(kA, {kA1});
    link(kB, {kB1});
  }
  // Writes the first child at offset 796 and chains the rest through 804. The list must not be
  // empty, since front() is read without a check.
  void link(uint32_t parent, const std::vector<uint32_t>& children) {
    st32(parent + 796, children.front());
    for (size_t i = 0; i + 1 < children.size(); ++i) st32(children[i] + 804, children[i + 1]);
  }
  bool hidden(uint32_t item) { return (ld32(item + 60) & 0x40u) != 0; }
};

TEST_F(ItemTreeTest, CloseMarksEveryItemParentsFirst) {
  std::vector<uint32_t> order;
  put_vtable(kVtable, {0, 0, 0, 0, kCloseSlot});
  fake(kCloseSlot, "Close").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.args[0], 0u);
    EXPECT_EQ(ld8(k.ecx + 763), 1u);  // marked before its own close runs
    order.push_back(g.g_ecx);
  });
  EXPECT_EQ(call_this(ScreenItemA_CloseTree, kRoot), 0);
  // Each child's subtree is finished before its sibling starts, so A1 closes ahead of B.
  EXPECT_EQ(order, (std::vector<uint32_t>{kRoot, kA, kA1, kB, kB1}));
}

TEST_F(ItemTreeTest, HideAllHidesDescendantsButNotRoot) {
  // Key -1 matches every child; the second argument 0 leaves the root's own flag alone.
  EXPECT_EQ(call_this(ScreenItemA_HideTree, kRoot, 0xFFFFFFFFu, 0u), 8);
  EXPECT_FALSE(hidden(kRoot));
  for (uint32_t item : {kA, kA1, kB, kB1}) EXPECT_TRUE(hidden(item)) << std::hex << item;
  EXPECT_EQ(ld32(kA + 60), 0x43u);  // other flag bits stay
}

TEST_F(ItemTreeTest, HideByKeyTakesMatchingChildSubtreesOnly) {
  // The recursive calls pass key -1 and self flag 1, so the key filters the root's direct children
  // and nothing deeper.
  call_this(ScreenItemA_HideTree, kRoot, 1u, 1u);
  EXPECT_TRUE(hidden(kRoot));
  EXPECT_TRUE(hidden(kA));
  EXPECT_TRUE(hidden(kA1));   // below a matching child, whatever its key
  EXPECT_FALSE(hidden(kB));
  EXPECT_FALSE(hidden(kB1));  // key 1, but under a child that does not match
}

TEST_F(ItemTreeTest, ShowClearsWhatHideSet) {
  for (uint32_t item : {kRoot, kA, kA1, kB, kB1}) st32(item + 60, 0x43);
  // The root stays hidden because its self flag is 0, and A1 stays hidden despite key 2 because
  // its parent A has key 1.
  EXPECT_EQ(call_this(ScreenItemA_ShowTree, kRoot, 2u, 0u), 8);
  EXPECT_TRUE(hidden(kRoot));
  EXPECT_TRUE(hidden(kA));
  EXPECT_TRUE(hidden(kA1));
  EXPECT_FALSE(hidden(kB));
  EXPECT_FALSE(hidden(kB1));
  EXPECT_EQ(ld32(kB + 60), 0x3u);
}

TEST_F(ItemTreeTest, FindChildByKeySearchesDirectChildrenOnly) {
  struct Case {
    uint32_t self, key, want;
  } cases[] = {{kRoot, 1, kA}, {kRoot, 2, kB}, {kRoot, 9, 0}, {kA, 2, kA1}, {kA1, 2, 0}};
  // The root's own key 9 gives 0, since the item itself is not part of the search.
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(ScreenItemA_FindChildByKey, k.self, k.key), 4);
    EXPECT_EQ(c.g_eax, k.want) << std::hex << k.self << " " << k.key;
  }
}

// Adds fakes for the draw services with recognisable results; Refresh returns 0x77, the value the
// draw method must hand back whatever the other calls leave in EAX.
class ItemDrawTest : public ItemTreeTest {
 protected:
  void SetUp() override {
    ItemTreeTest::SetUp();
    content_ = &fake(guest_addr::ScreenObjectA_Draw, "Content").pops(4).returns(5);
    refresh_ = &fake(guest_addr::ScreenObject_Refresh, "Refresh").pops(4).returns(0x77);
    // The tint halves every channel.
    modulate_ = &fake(guest_addr::TintRamp_ModulateColour, "Modulate").pops(8).does(
        [](GuestContext& g, const FakeCall& k) {
          // The mask drops the bit that the shift moves in from the neighbouring channel, so
          // 0x80208020 becomes 0x40104010.
          st32(k.args[0], (k.args[1] >> 1) & 0x7F7F7F7Fu);
          g.g_eax = k.args[0];
        });
    rect_ = &fake(guest_addr::ScreenObject_GetRect, "Rect").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          put_words(k.args[0], {10, 20, 300, 40});
          g.g_eax = k.args[0];
        });
    // The frame call takes eight stack arguments, 32 bytes in all.
    frame_ = &fake(guest_addr::ScreenObject_DrawGradientFrame, "Frame").pops(32);
  }
  FakeGuestFunction* content_;
  FakeGuestFunction* refresh_;
  FakeGuestFunction* modulate_;
  FakeGuestFunction* rect_;
  FakeGuestFunction* frame_;
};

TEST_F(ItemDrawTest, PlainItemDrawsBaseOnly) {
  EXPECT_EQ(call_this(ScreenItem_Draw, kA, kTarget), 4);
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Refresh"}));
  EXPECT_EQ(refresh_->calls()[0].ecx, kA);
  EXPECT_EQ(refresh_->calls()[0].args[0], kTarget);
}

TEST_F(ItemDrawTest, BoundItemDrawsContentFirst) {
  st8(kA + 761, 1);
  call_this(ScreenItem_Draw, kA, kTarget);
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Content", "Refresh"}));
  EXPECT_EQ(content_->calls()[0].ecx, kA);
  EXPECT_EQ(content_->calls()[0].args[0], kTarget);
}

TEST_F(ItemDrawTest, FrameEdgesFollowKeyFlags) {
  // Bit 0x04 of the record's build flags asks for the frame.
  st8(ld32(kA + 768) + 4, 0x04);
  struct Case {
    uint16_t flags;
    uint32_t mask;
  } cases[] = {{0x0, 15}, {0x1, 20}, {0x2, 24}, {0x4, 17}, {0x8, 18}, {0xF, 31}, {0x30, 15}};
  // The low four flag bits add 4, 8, 1 and 2 to a base of 16, so 0xF gives 31. With none of them
  // set the mask is 15, which is why 0x30 also gives 15.
  for (const Case& k : cases) {
    st16(kA + 754, k.flags);
    clear_calls();
    call_this(ScreenItem_Draw, kA, kTarget);
    EXPECT_EQ(c.g_eax, 0x77u);
    ASSERT_EQ(call_log(),
              (std::vector<std::string>{"Refresh", "Modulate", "Modulate", "Rect", "Frame"}));
    EXPECT_EQ(modulate_->calls()[0].ecx, kA + 296);
    EXPECT_EQ(modulate_->calls()[0].args[1], 0x80208020u);  // {32, 128, 32, 128}
    EXPECT_EQ(modulate_->calls()[1].args[1], 0x80000000u);  // {0, 0, 0, 128}
    EXPECT_EQ(rect_->calls()[0].ecx, kA);
    const FakeCall& f = frame_->calls()[0];
    EXPECT_EQ(f.ecx, kTarget);
    // The inner colour is passed before the outer one, although the outer one is tinted first.
    EXPECT_EQ(std::vector<uint32_t>(f.args, f.args + 8),
              (std::vector<uint32_t>{10, 20, 300, 40, 0x40000000u, 0x40104010u, 4, k.mask}))
        << k.flags;
  }
}

}  // namespace item_tree_test
