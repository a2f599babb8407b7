/*
 * Runs the routines that build, switch, load and step a screen group on a layout set written into
 * guest memory. Allocation, constructors, record binding and tree calls are fakes, while layout
 * and record lookup are not faked, so layout() must write the set in the form those lookups read.
 * Tests fill the set and the group's state first, run a routine, then follow the element array
 * from the group to the created items.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace group_build_test {

constexpr uint32_t kGroup = 0x500000;
constexpr uint32_t kExtra = 0x501000;
constexpr uint32_t kSet = 0x510000;
constexpr uint32_t kHeap = 0x600000;

class GroupBuildTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Jump table: entry j names case body j for j < 15; the two last entries repeat cases 15 and 1.
    for (uint32_t j = 0; j < 17; ++j) {
      uint32_t body = j < 15 ? j : (j == 15 ? 14 : 0);
      // Body addresses rise with the body number, so the rank found by the build routine equals
      // that number: entry 3 points 0x70 past the routine's start and selects index 3 of the
      // creation cases, the 896-byte progress panel.
      st32(guest_data::ScreenItemB_BuildElements_JumpTable + 4 * j,
           guest_addr::ScreenItemB_BuildElements + 0x40 + 0x10 * body);
    }
    next_ = kHeap;
    // Hands out blocks 0x1000 apart, more than the largest item of 1000 bytes, so items do not
    // overlap. Sizes listed in fail_sizes_ get 0; only the key counts, not its bool.
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").does([this](GuestContext& g, const FakeCall& k) {
      if (fail_sizes_.count(k.args[0])) {
        g.g_eax = 0;
        return;
      }
      g.g_eax = next_;
      next_ += 0x1000;
    });
    for (uint32_t ctor : {guest_addr::HudElement_Construct, guest_addr::ProgressPanelItem_Construct,
                          guest_addr::ScreenItemA_Construct, guest_addr::RecordTableItem_Construct,
                          guest_addr::KindSelectorItem_Construct}) {
      // The builder stores what the constructor leaves in EAX, so the fake has to hand its
      // receiver back.
      ctors_[ctor] = &fake(ctor, "ctor").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
    }
    bind_ = &fake(guest_addr::ScreenItemA_BindRecord, "Bind").pops(4);
    add_ = &fake(guest_addr::TaskNode_AddChildAndList, "Add").pops(8);
    add_notify_ = &fake(guest_addr::TaskNode_AddChildNotifyingAndList, "AddNotify").pops(8);
    link_ = &fake(guest_addr::ScreenObject_LinkLayoutToParent, "Link").pops(8);
    st32(kGroup + 392, kExtra);
  }
  // A parent of 0xFF means none, and the value 2 in build_flags puts the item under the group's
  // extra object in the task tree.
  struct Rec {
    uint32_t type;
    uint8_t parent;
    uint8_t build_flags;
  };
  // One layout set with layout `id` holding the records (no tracks).
  void layout(uint32_t id, const std::vector<Rec>& recs) {
    st16(kSet + 6, 1);
    st32(kSet + 12, id);
    st32(kSet + 16, static_cast<uint32_t>(recs.size()));
    for (uint32_t i = 0; i < recs.size(); ++i) {
      uint32_t r = record(i);
      // 14 words clear the whole 56-byte record, so the bytes not set below are 0.
      guest_fill32(r, 0u, 14);
      st8(r + 1, recs[i].parent);
      st8(r + 4, recs[i].build_flags);
      st32(r + 24, recs[i].type);
    }
    st32(kGroup + 352, kSet);
    st32(kGroup + 364, id);
  }
  static uint32_t record(uint32_t i) { return kSet + 20 + 56 * i; }
  uint32_t entry(uint32_t i) { return ld32(ld32(kGroup + 376) + 4 * i); }
  uint32_t next_;
  std::map<uint32_t, bool> fail_sizes_;
  FakeGuestFunction *alloc_, *bind_, *add_, *add_notify_, *link_;
  std::map<uint32_t, FakeGuestFunction*> ctors_;
};

TEST_F(GroupBuildTest, BuildCreatesBindsAttachesAndLinks) {
  // Types count from 0x60000004: 0x60000007 is entry 3, 0x60000013 entry 15, and 0x60000017 would
  // be entry 19 of a table of 17, so it takes the last case.
  layout(0x61000001u, {{0x60000004u, 0xFF, 0},      // case 1
                       {0x60000007u, 0, 0},         // case 4: progress panel
                       {0x60000017u, 0, 2},         // out of range: plain item, under the extra object
                       {0x60000013u, 4, 0},         // entry 15 repeats case 15
                       {0x60000011u, 0xFF, 0}});    // case 14: record table
  st32(kGroup + 88, 1);
  EXPECT_EQ(call_this(ScreenItemB_BuildElements, kGroup), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld8(kGroup + 361), 0u);
  EXPECT_EQ(ld32(kGroup + 380), 5u);
  ASSERT_GE(alloc_->calls().size(), 6u);
  EXPECT_EQ(alloc_->calls()[0].args[0], 20u);
  std::vector<uint32_t> sizes;
  for (size_t i = 1; i < alloc_->calls().size(); ++i) sizes.push_back(alloc_->calls()[i].args[0]);
  EXPECT_EQ(sizes, (std::vector<uint32_t>{912, 896, 816, 816, 820}));
  EXPECT_EQ(ctors_[guest_addr::HudElement_Construct]->calls().size(), 1u);
  EXPECT_EQ(ctors_[guest_addr::ProgressPanelItem_Construct]->calls().size(), 1u);
  EXPECT_EQ(ctors_[guest_addr::ScreenItemA_Construct]->calls().size(), 2u);
  EXPECT_EQ(ctors_[guest_addr::RecordTableItem_Construct]->calls().size(), 1u);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(ld32(entry(i) + 788), kGroup);
    EXPECT_EQ(bind_->calls()[i].ecx, entry(i));
    EXPECT_EQ(bind_->calls()[i].args[0], record(i));
  }
  ASSERT_EQ(add_notify_->calls().size(), 5u);
  EXPECT_TRUE(add_->calls().empty());
  EXPECT_EQ(add_notify_->calls()[0].ecx, kGroup);
  // The flag changes only the task parent; entry 2 is still linked as a layout child of entry 0
  // below.
  EXPECT_EQ(add_notify_->calls()[2].ecx, kExtra);
  EXPECT_EQ(add_notify_->calls()[2].args[0], entry(2));
  EXPECT_EQ(add_notify_->calls()[2].args[1], 0u);

  // Entry 0 has children 1 and 2 in layout order; entry 3 hangs under the later entry 4.
  const uint32_t p = entry(0);
  EXPECT_EQ(ld32(p + 796), entry(1));
  EXPECT_EQ(ld32(p + 800), entry(2));
  EXPECT_EQ(ld32(p + 812), 2u);
  EXPECT_EQ(ld32(entry(1) + 804), entry(2));
  EXPECT_EQ(ld32(entry(2) + 808), entry(1));
  EXPECT_EQ(ld32(entry(1) + 792), p);
  // Entry 3 names a parent with a higher index. This works because links are made in a second
  // pass, when all items exist.
  EXPECT_EQ(ld32(entry(3) + 792), entry(4));
  EXPECT_EQ(ld32(entry(4) + 796), entry(3));
  EXPECT_EQ(ld32(entry(4) + 812), 1u);
  ASSERT_EQ(link_->calls().size(), 3u);
  EXPECT_EQ(link_->calls()[0].ecx, entry(1));
  EXPECT_EQ(link_->calls()[0].args[0], p);
  EXPECT_EQ(link_->calls()[0].args[1], 0u);
}

TEST_F(GroupBuildTest, RunningGroupAddsWithoutNotifying) {
  layout(7, {{0x60000004u, 0xFF, 0}});
  st32(kGroup + 88, 3);
  call_this(ScreenItemB_BuildElements, kGroup);
  EXPECT_EQ(add_->calls().size(), 1u);
  EXPECT_TRUE(add_notify_->calls().empty());
}

// Allocation fails by size: 912 is entry 0, whose slot becomes 0. Entry 1 is still built but stays
// without a parent, and the result is still 1.
TEST_F(GroupBuildTest, FailedElementAllocationLeavesZeroAndGoesOn) {
  layout(7, {{0x60000004u, 0xFF, 0}, {0x60000007u, 0, 0}});
  fail_sizes_[912] = true;
  call_this(ScreenItemB_BuildElements, kGroup);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(entry(0), 0u);
  EXPECT_NE(entry(1), 0u);
  EXPECT_EQ(ld32(entry(1) + 792), 0u);  // its parent does not exist
  EXPECT_TRUE(link_->calls().empty());
}

TEST_F(GroupBuildTest, MissingLayoutOrArray) {
  layout(7, {{0x60000004u, 0xFF, 0}});
  st32(kGroup + 364, 8);
  EXPECT_EQ(call_this(ScreenItemB_BuildElements, kGroup), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(alloc_->calls().empty());
  EXPECT_EQ(ld8(kGroup + 361), 0u);

  st32(kGroup + 364, 7);
  // 4 bytes is the array for one element. The count is stored before that allocation, so it reads
  // 1 although the array is 0, and the building byte is cleared again.
  fail_sizes_[4] = true;
  call_this(ScreenItemB_BuildElements, kGroup);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kGroup + 380), 1u);
  EXPECT_EQ(ld32(kGroup + 376), 0u);
  EXPECT_EQ(ld8(kGroup + 361), 0u);
}

// The array allocation is still made with size 0, and the fake gives it an address, so the build
// counts as done.
TEST_F(GroupBuildTest, EmptyLayoutBuildsNothing) {
  layout(7, {});
  call_this(ScreenItemB_BuildElements, kGroup);
  EXPECT_EQ(c.g_eax, 1u);
  ASSERT_EQ(alloc_->calls().size(), 1u);
  EXPECT_EQ(alloc_->calls()[0].args[0], 0u);
}

class ChangeLayoutTest : public GroupBuildTest {
 protected:
  void SetUp() override {
    GroupBuildTest::SetUp();
    layout(7, {{0x60000004u, 0xFF, 0}});
    // 0xFFFFFFFF means no pending layout; another value would stop the rebuilds tested here.
    st32(kGroup + 368, 0xFFFFFFFFu);
    ready_ = &fake(guest_addr::ScreenItemB_AllElementsReady, "Ready").pops(4).returns(1);
    delete_ = &fake(guest_addr::ScreenItemB_DeleteElements, "Delete");
    free_ = &fake(guest_addr::MemFree, "MemFree");
  }
  FakeGuestFunction *ready_, *delete_, *free_;
};

TEST_F(ChangeLayoutTest, RefusalsAndNoOps) {
  st32(kGroup + 352, 0);
  EXPECT_EQ(call_this(ScreenItemB_ChangeLayout, kGroup, 7u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kGroup + 352, kSet);
  ready_->returns(0xFFFFFF00u);  // AL = 0: elements still active
  clear_calls();
  call_this(ScreenItemB_ChangeLayout, kGroup, 7u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ready"}));
  // Layout 8 differs from the current 7, so readiness is not asked and the pending 9 alone refuses
  // the change.
  st32(kGroup + 368, 9);
  call_this(ScreenItemB_ChangeLayout, kGroup, 8u);
  EXPECT_EQ(c.g_eax, 0u);
}

// Asking for the current layout rebuilds it when all elements are idle. Readiness is asked twice:
// with 0 for the same-id check, then with 1 before deleting.
TEST_F(ChangeLayoutTest, AllIdleDeletesAndRebuilds) {
  call_this(ScreenItemB_ChangeLayout, kGroup, 7u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ready_->calls().size(), 2u);
  EXPECT_EQ(ready_->calls()[0].args[0], 0u);
  EXPECT_EQ(ready_->calls()[1].args[0], 1u);
  EXPECT_EQ(delete_->calls().size(), 1u);
  EXPECT_TRUE(free_->calls().empty());
  EXPECT_EQ(ld32(kGroup + 380), 1u);
}

// Only the pointer array is freed; the busy items are not deleted and stay beside the new ones. A
// different id, 6 against 7, skips the same-id question.
TEST_F(ChangeLayoutTest, BusyElementsLeaveWhileTheNewLayoutIsBuilt) {
  ready_->returns(0);
  st32(kGroup + 376, 0x5F0000);
  st32(kGroup + 380, 3);
  st32(kGroup + 364, 6);
  call_this(ScreenItemB_ChangeLayout, kGroup, 7u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ready_->calls().back().args[0], 1u);
  EXPECT_TRUE(delete_->calls().empty());
  ASSERT_EQ(free_->calls().size(), 1u);
  EXPECT_EQ(free_->calls()[0].args[0], 0x5F0000u);
  EXPECT_EQ(ld32(kGroup + 364), 7u);
  EXPECT_EQ(ld32(kGroup + 380), 1u);
  // An unknown layout: the array was dropped and nothing is built.
  call_this(ScreenItemB_ChangeLayout, kGroup, 9u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(GroupBuildTest, LoadResolvesSetAndBuilds) {
  layout(7, {{0x60000004u, 0xFF, 0}});
  st32(kGroup + 352, 0);
  auto& data = fake(guest_addr::AssetRefManager_GetFileData, "Data").pops(4).returns(kSet);
  st32(kGroup + 356, 0x01000042u);
  EXPECT_EQ(call_this(ScreenItemB_Load, kGroup), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(data.calls()[0].ecx, guest_data::AssetRefManager);
  EXPECT_EQ(data.calls()[0].args[0], 0x01000042u);
  EXPECT_EQ(ld32(kGroup + 352), kSet);
  EXPECT_EQ(ld32(kGroup + 380), 1u);
  EXPECT_EQ(ld32(kGroup + 92), 2u);

  // Without file data the set becomes 0 and nothing is built, yet the node is marked with 2 at
  // offset 92 all the same.
  data.returns(0);
  st32(kGroup + 92, 0);
  st32(kGroup + 380, 0);
  call_this(ScreenItemB_Load, kGroup);
  EXPECT_EQ(ld32(kGroup + 352), 0u);
  EXPECT_EQ(ld32(kGroup + 380), 0u);
  EXPECT_EQ(ld32(kGroup + 92), 2u);
}

TEST_F(ChangeLayoutTest, StepSwitchesToPendingLayoutOnceIdle) {
  auto& ramp = fake(guest_addr::ScreenObject_AdvanceRamp, "Ramp").returns(5);
  st32(kGroup + 364, 6);
  st32(kGroup + 368, 7);
  ready_->returns(0);
  // Step ends by jumping to the ramp routine, so the 5 in EAX is the ramp's answer and the ramp
  // runs even while the switch waits.
  EXPECT_EQ(call_this(ScreenItemB_Step, kGroup), 0);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(ld32(kGroup + 368), 7u);
  ready_->returns(1);
  call_this(ScreenItemB_Step, kGroup);
  EXPECT_EQ(delete_->calls().size(), 1u);
  EXPECT_EQ(ld32(kGroup + 364), 7u);
  EXPECT_EQ(ld32(kGroup + 368), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kGroup + 380), 1u);
  EXPECT_EQ(ramp.calls().size(), 2u);
  // With nothing pending the elements are not asked at all.
  st32(kGroup + 368, 0xFFFFFFFFu);
  size_t asks = ready_->calls().size();
  call_this(ScreenItemB_Step, kGroup);
  EXPECT_EQ(ready_->calls().size(), asks);
}

}  // namespace group_build_test
