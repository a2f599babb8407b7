/*
 * Checks how the linked timer, path offset and sound-list objects are built, created and
 * destroyed, with the base and member routines faked. The fake base constructor notes the state of
 * the innermost exception record when it runs, which lets the tests see the construction frame
 * from inside. Several fields are filled with junk beforehand, so that one the code fails to set
 * shows up. The head of the exception chain is compared before and after to prove that frames are
 * unlinked.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_5.h"

namespace object_lifecycle_test {

constexpr uint32_t kObj = 0x500000;

class ObjectLifecycleTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::GameClock, {33.0f});
    base_ = &fake(guest_addr::GameObject_Construct, "Base").does([this](GuestContext& g, const FakeCall&) {
      states_.push_back(eh_state(g));
    });
  }
  // The state word of the innermost exception record, or -2 when the chain is empty.
  int32_t eh_state(GuestContext& g) {
    // The chain head sits at the base of the FS segment, and 0 or all ones marks its end. A record
    // holds the link, the handler and then the state word at +8.
    uint32_t frame = ld32(g.g_fs_base);
    if (frame == 0 || frame == 0xFFFFFFFFu) return -2;
    return static_cast<int32_t>(ld32(frame + 8));
  }
  FakeGuestFunction* base_ = nullptr;
  std::vector<int32_t> states_;
};

TEST_F(ObjectLifecycleTest, LinkedTimerConstructors) {
  for (bool b : {false, true}) {
    // Five junk words cover +1036 to +1055, the timer and the node, up to the object's full size
    // of 1056.
    guest_fill32(kObj + 1036, 0xAAAAAAAAu, 5);
    EXPECT_EQ(call_this(b ? LinkedTimerObjectB_Construct : LinkedTimerObject_Construct, kObj), 0);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(ld32(kObj), b ? guest_data::LinkedTimerObjectB_vtable : guest_data::LinkedTimerObject_vtable);
    EXPECT_EQ(floats_at(kObj + 1036, 2), (std::vector<float>{0.0f, 33.0f}));
    EXPECT_EQ(ld32(kObj + 1044), 0u);
    EXPECT_EQ(ld32(kObj + 1048), 0u);
    EXPECT_EQ(ld32(kObj + 1052), kObj);
  }
  // Two constructions give two base calls, so the B variant does not build its base twice.
  EXPECT_EQ(base_->count(), 2u);
}

TEST_F(ObjectLifecycleTest, CreatorsRunUnderTheConstructionFrame) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  fake(guest_addr::PathFollower_Construct, "Follower");
  struct Case {
    GuestFn create;
    uint32_t size;
    uint32_t vtable;
  } cases[] = {
      {LinkedTimerObjectB_CreateStub, 1056, guest_data::LinkedTimerObjectB_vtable},
      {PathOffsetObject_CreateStub, 1128, guest_data::PathOffsetObject_vtable},
      {SoundListObject_CreateStub, 1052, guest_data::SoundListObject_vtable},
  };
  uint32_t fs0 = ld32(c.g_fs_base);
  for (const Case& k : cases) {
    // The previous pass ended with a failing allocation, so the fake is cleared and given its
    // working answer again.
    alloc.clear();
    states_.clear();
    alloc.returns(kObj);
    st32(kObj + 1044, 7);
    st32(kObj + 1048, 7);
    EXPECT_EQ(call_std(k.create), 0);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(alloc.call(0).args[0], k.size);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(ld32(kObj), k.vtable);
    EXPECT_EQ(ld32(c.g_fs_base), fs0);
    ASSERT_FALSE(states_.empty());
    // The state seen depends on the class. The path offset constructor links its own frame, still
    // at -1 when the base runs, while the other two run the base under the creator's frame at 0.
    EXPECT_EQ(states_.back() == -1 || states_.back() == 0, true);
    // The frame is linked before the allocation, so a null block must still come back as 0 with
    // the chain restored.
    alloc.returns(0);
    EXPECT_EQ(call_std(k.create), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld32(c.g_fs_base), fs0);
  }
  // The sound list is empty after its creator.
  EXPECT_EQ(ld32(kObj + 1044), 0u);
  // The 7 planted before the last pass is gone from both links, and the failed allocation that
  // followed left the block alone.
  EXPECT_EQ(ld32(kObj + 1048), 0u);
}

TEST_F(ObjectLifecycleTest, SoundListCreatorStateIsZeroDuringTheConstructor) {
  fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  EXPECT_EQ(call_std(SoundListObject_Create), 0);
  EXPECT_EQ(states_, (std::vector<int32_t>{0}));
}

TEST_F(ObjectLifecycleTest, PathOffsetConstructAndDestruct) {
  std::vector<int32_t> follower_states;
  auto& follower = fake(guest_addr::PathFollower_Construct, "Follower").does(
      [&](GuestContext& g, const FakeCall&) { follower_states.push_back(eh_state(g)); });
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_this(PathOffsetObject_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Base", "Follower"}));
  EXPECT_EQ(follower.call(0).ecx, kObj + 1020);
  // The base runs before state 0 is set and the follower after it; swapping the two would
  // misreport what is already built.
  EXPECT_EQ(states_, (std::vector<int32_t>{-1}));
  EXPECT_EQ(follower_states, (std::vector<int32_t>{0}));
  EXPECT_EQ(ld32(kObj), guest_data::PathOffsetObject_vtable);
  EXPECT_EQ(ld32(kObj + 1100), 0x020000E9u);
  EXPECT_EQ(ld32(kObj + 1104), 0x01000094u);
  EXPECT_EQ(ld32(kObj + 1108), 0x03000056u);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);

  std::vector<int32_t> seen;
  auto& reset = fake(guest_addr::PathFollower_Reset, "Reset").does(
      [&](GuestContext& g, const FakeCall&) { seen.push_back(eh_state(g)); });
  auto& base_dtor = fake(guest_addr::GameObject_Destruct, "BaseDtor").does(
      [&](GuestContext& g, const FakeCall&) { seen.push_back(eh_state(g)); });
  EXPECT_EQ(call_this(PathOffsetObject_Destruct, kObj), 0);
  EXPECT_EQ(reset.call(0).ecx, kObj + 1020);
  EXPECT_EQ(base_dtor.call(0).ecx, kObj);
  // Destruction passes through the states in reverse: 0 while the follower is reset, -1 for the
  // base.
  EXPECT_EQ(seen, (std::vector<int32_t>{0, -1}));
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
}

TEST_F(ObjectLifecycleTest, DeletingDestructors) {
  fake(guest_addr::PathFollower_Reset, "Reset");
  fake(guest_addr::GameObject_Destruct, "BaseDtor");
  fake(guest_addr::StretchSegment_Destruct, "TimerDtor");
  fake(guest_addr::SoundListObject_Destruct, "SoundDtor");
  // The first logged call must be the object's own teardown, ahead of what the helper does to free
  // the memory.
  expect_deleting_dtor(PathOffsetObject_DeletingDestruct, guest_addr::MemFree, kObj, [&](uint32_t, uint32_t) {
    EXPECT_EQ(call_log()[0], "Reset");
  });
  expect_deleting_dtor(LinkedTimerObject_DeletingDestruct, guest_addr::MemFree, kObj, [&](uint32_t, uint32_t) {
    EXPECT_EQ(call_log()[0], "TimerDtor");
  });
  expect_deleting_dtor(SoundListObject_DeletingDestruct, guest_addr::MemFree, kObj, [&](uint32_t, uint32_t) {
    EXPECT_EQ(call_log()[0], "SoundDtor");
  });
}

TEST_F(ObjectLifecycleTest, DestructStubContinuesInTheDestructor) {
  auto& dtor = fake(guest_addr::StretchSegment_Destruct, "TimerDtor");
  EXPECT_EQ(call_this(LinkedTimerObject_DestructStub, kObj), 0);
  ASSERT_EQ(dtor.count(), 1u);
  EXPECT_EQ(dtor.call(0).ecx, kObj);
  // The stub jumps instead of calling, so the destructor sees the test's own return address and
  // returns straight to it.
  EXPECT_EQ(dtor.call(0).ret, kTestReturn);
}

TEST_F(ObjectLifecycleTest, TypeGetters) {
  struct Case {
    GuestFn fn;
    uint32_t want;
  } cases[] = {
      {GetTypeDescriptor_32DF54, guest_data::TypeDescriptor_32DF54},
      {GetTypeDescriptor_32DF74, guest_data::TypeDescriptor_32DF74},
      {GetTypeDescriptor_308C10, guest_data::TypeDescriptor_308C10},
      {GetTypeDescriptor_308C30, guest_data::TypeDescriptor_308C30},
      {GetTypeDescriptor_308C40, guest_data::TypeDescriptor_308C40},
      {GetTypeDescriptor_308C50, guest_data::TypeDescriptor_308C50},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
}

}  // namespace object_lifecycle_test
