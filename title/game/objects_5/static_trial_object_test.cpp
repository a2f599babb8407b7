/*
 * Runs the static trial's constructor, creator, getters and overrides against fakes of the base
 * routines and checks the raw offsets they write. The fakes for the base constructor and the link
 * reset look at guest state while the call is in progress, because the order of the vtable write
 * and the exception states cannot be seen afterwards.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace static_trial_object_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScreen = 0x510000;

class StaticTrialTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // A clock other than zero tells the timer's stamp apart from its cleared remaining time: the
    // pair at +336 must read 0 and 3.
    put_floats(guest_data::GameClock, {3.0f});
    st32(guest_data::GameStateInGameScreen, kScreen);
  }
  int32_t eh_state(GuestContext& g) { return static_cast<int32_t>(ld32(ld32(g.g_fs_base) + 8)); }
};

// The base constructor runs in state -1, when there is nothing to undo yet, and the link reset in
// state 0, when the base part exists. The reset must already find the final vtable, so the vtable
// is captured inside the fake.
TEST_F(StaticTrialTest, ConstructTheStaticInstance) {
  std::vector<int32_t> states;
  std::vector<uint32_t> vtables;
  auto& ctor = fake(guest_addr::SmallObject_ctor, "Ctor").does([&](GuestContext& g, const FakeCall&) {
    states.push_back(eh_state(g));
  });
  auto& reset = fake(guest_addr::SmallObject_ResetLink, "ResetLink").does([&](GuestContext& g, const FakeCall&) {
    states.push_back(eh_state(g));
    vtables.push_back(ld32(g.g_ecx));
  });
  uint32_t self = guest_data::StaticTrialObjectInstance;
  uint32_t fs0 = ld32(c.g_fs_base);
  // The key goes to +220, 2 and 11 to +140 and +144, and the second key to +224. The result 16 is
  // the size of the four popped arguments.
  EXPECT_EQ(call_this(StaticTrialObject_Construct, self, 0x010000C9u, 2u, 11u, 0u), 16);
  EXPECT_EQ(c.g_eax, self);
  EXPECT_EQ(ctor.call(0).ecx, self);
  EXPECT_EQ(reset.call(0).ecx, self);
  EXPECT_EQ(states, (std::vector<int32_t>{-1, 0}));
  EXPECT_EQ(vtables, (std::vector<uint32_t>{guest_data::StaticTrialObject_vtable}));
  EXPECT_EQ(ld32(self + 220), 0x010000C9u);
  EXPECT_EQ(ld32(self + 140), 2u);
  EXPECT_EQ(ld32(self + 144), 11u);
  EXPECT_EQ(ld32(self + 224), 0u);
  EXPECT_EQ(floats_at(self + 336, 2), (std::vector<float>{0.0f, 3.0f}));
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
}

// Unlike the constructor, Create takes no keys and does not reset the link, so +220 keeps its
// zero.
TEST_F(StaticTrialTest, Create) {
  fake(guest_addr::SmallObject_ctor, "Ctor");
  auto& reset = fake(guest_addr::SmallObject_ResetLink, "ResetLink");
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_std(StaticTrialObject_Create), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.call(0).args[0], 428u);
  EXPECT_EQ(ld32(kObj), guest_data::StaticTrialObject_vtable);
  EXPECT_EQ(ld32(kObj + 220), 0u);
  EXPECT_EQ(reset.count(), 0u);
  // A failed allocation skips the base set-up and the vtable write and returns 0. The frame must
  // be unlinked on this path too, which the final check covers for both runs.
  alloc.returns(0);
  EXPECT_EQ(call_std(StaticTrialObject_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
}

// The first two getters load words from the record, while GetRecord returns the address at +32
// without reading it.
TEST_F(StaticTrialTest, GettersAndEnter) {
  st32(guest_data::StaticTrialScreenRecord + 24, 0xA1);
  st32(guest_data::StaticTrialScreenRecord + 28, 0xB2);
  EXPECT_EQ(call_this(StaticTrialObject_GetValueA, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xA1u);
  EXPECT_EQ(call_this(StaticTrialObject_GetValueB, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xB2u);
  EXPECT_EQ(call_this(StaticTrialObject_GetRecord, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::StaticTrialScreenRecord + 32);
  auto& texts = fake(guest_addr::SmallObject_ResetTextIds, "Texts");
  EXPECT_EQ(call_this(StaticTrialObject_Enter, kObj), 0);
  EXPECT_EQ(texts.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 352), 0x280001B8u);
  EXPECT_EQ(ld32(kObj + 356), 0x280001B9u);
  EXPECT_EQ(ld32(kObj + 360), 0x28000753u);
  EXPECT_EQ(ld32(kObj + 396), 4u);
  EXPECT_EQ(ld32(kObj + 196), 500u);
}

// Both overrides end in a jump and not a call, so the base routine sees the caller's own return
// address and its EAX, here 0x32, reaches the caller unchanged.
TEST_F(StaticTrialTest, PauseAndSyncContinueInTheBase) {
  auto& pause = fake(guest_addr::GameState_Pause, "Pause").pops(4);
  auto& clear = fake(guest_addr::SmallObject_ClearFlagOnGlobalObject, "Clear");
  EXPECT_EQ(call_this(StaticTrialObject_Pause, kObj), 0);
  EXPECT_EQ(clear.call(0).ret, kTestReturn);  // continues in the shared deselect
  EXPECT_EQ(pause.call(0).ecx, guest_data::GameState);
  EXPECT_EQ(pause.call(0).args[0], 0u);
  EXPECT_EQ(clear.call(0).ecx, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Pause", "Clear"}));
  auto& sync = fake(guest_addr::SmallObject_SyncKeyPair, "Sync").returns(0x32);
  EXPECT_EQ(call_this(StaticTrialObject_Sync, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x32u);
  EXPECT_EQ(sync.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kScreen + 692), guest_data::StaticTrialScreenRecord);
  EXPECT_EQ(ld32(kScreen + 696), 1u);
}

}  // namespace static_trial_object_test
