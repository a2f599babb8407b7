/*
 * Exercises the set-up and state-entry functions of a family of game entities by running them on a
 * guest object in guest memory, with their callees replaced by recording fakes. One fixture serves
 * the set-ups, which write tuning floats and then create helpers according to the object's mode.
 * The other serves the state entries, which run virtual slots in a fixed order and pick one by
 * mode. A test seeds fields, calls the function through call_this, then checks guest memory, g_eax
 * and the call log. Tests that reuse one object for several cases clear the log between them.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_5.h"

namespace family_setup_test {

using namespace family_fixture;

constexpr uint32_t kAssetId = 0x0B000123;
constexpr uint32_t kHandleId = 0x0B000456;

class FamilySetUpTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    // pops gives the bytes of arguments the callee removes from the guest stack: 16 covers the
    // four words checked below, 8 covers two and 4 covers one.
    attach_ = &fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
    handle_ = &fake(guest_addr::GameObject_EnsureAreaRecord1176, "Handle").pops(8);
    follower_ = &fake(guest_addr::GameObject_CreatePathFollower1172, "Follower").pops(8);
    asset_ = &fake(guest_addr::GameObject_CreateAssetRef1168, "Asset").pops(4);
    // The clock gets a distinctive value because the timed set-ups copy it into the second float
    // of their timer pair, after the 5.0.
    stf32(guest_data::GameClock, 12.5f);
    st32(kSelf + EntityFamilyE::kAssetId, kAssetId);
    st32(kSelf + EntityFamilyE::kHandleId, kHandleId);
  }
  FakeGuestFunction *attach_, *handle_, *follower_, *asset_;
};

TEST_F(FamilySetUpTest, TimedBSetUpWritesTimerTuningAndAttachment) {
  // The two nines are there so that the later zero checks prove a store took place, not merely
  // that memory began as zero.
  st32(kSelf + TimedAnimatedObjectB::kExtraWord, 9);
  st32(kSelf + EntityFamilyE::kMotion1364, 9);
  // This is bit 12 of the options word. With it set, the call is expected to put 2 in +976; the
  // next test leaves it unset and expects the old word to survive.
  st32(kSelf + EntityFamilyE::kOptions, 0x1000);
  EXPECT_EQ(call_this(TimedAnimatedObjectB_SetUp, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kSelf + TimedAnimatedObjectB::kTimer, 2), (std::vector<float>{5.0f, 12.5f}));
  EXPECT_EQ(ld32(kSelf + TimedAnimatedObjectB::kExtraWord), 0u);
  EXPECT_EQ(ldf32(kSelf + 1356), 8.0f);
  EXPECT_EQ(ldf32(kSelf + 1368), 18.0f);
  EXPECT_EQ(ldf32(kSelf + 1400), 26.0f);
  EXPECT_EQ(ldf32(kSelf + 1376), 6.0f);
  EXPECT_EQ(ldf32(kSelf + 1380), 3.0f);
  EXPECT_EQ(ld32(kSelf + 1364), 0u);
  EXPECT_EQ(ld32(kSelf + 1320), 0x44000170u);
  EXPECT_EQ(ld32(kSelf + 976), 2u);
  // 0x40400000 is the bit pattern of 3.0f, compared here as a raw word.
  EXPECT_EQ(ld32(kSelf + 564), 0x40400000u);
  ASSERT_EQ(attach_->count(), 1u);
  EXPECT_EQ(attach_->call(0).ecx, kSelf);
  EXPECT_EQ(std::vector<uint32_t>(attach_->call(0).args, attach_->call(0).args + 4),
            (std::vector<uint32_t>{0, 0, 0x0200005F, 0x0100000D}));
  EXPECT_EQ(handle_->count() + follower_->count() + asset_->count(), 0u);  // mode 0
}

TEST_F(FamilySetUpTest, Word976KeptWithoutBit12) {
  st32(kSelf + 976, 7);
  call_this(EntityE1_SetUp, kSelf);
  EXPECT_EQ(ld32(kSelf + 976), 7u);
  // 0x3EB851EC is 0.36f. Comparing bits pins the exact float, with no rounding allowance.
  EXPECT_EQ(bits(ldf32(kSelf + 1264)), 0x3EB851ECu);
  EXPECT_EQ(ldf32(kSelf + 1268), 7.0f);
  EXPECT_EQ(ld32(kSelf + 1320), 0u);
}

// The mode alone does not decide the outcome. Mode 5 makes EntityE1_SetUp create a follower, while
// EntityFamilyE_SetUpTimedA answers the same mode with an asset reference. The attachment and the
// handle come first in both outcomes.
TEST_F(FamilySetUpTest, ModeChoosesFollowerOrAssetReference) {
  struct Case {
    GuestFn fn;
    uint32_t mode;
    bool follower;
  } cases[] = {
      {TimedAnimatedObjectB_SetUp, 4, true},  {TimedAnimatedObjectB_SetUp, 7, true},
      {EntityE1_SetUp, 5, true},              {TimedAnimatedObjectB_SetUp, 8, false},
      {EntityE1_SetUp, 3, false},             {EntityFamilyE_SetUpTimedA, 5, false},
  };
  for (const Case& k : cases) {
    // The fakes keep their records across passes, so without this the count of one and the exact
    // logs below would fail from the second case on.
    clear_calls();
    st32(kSelf + EntityFamilyE::kMode, k.mode);
    call_this(k.fn, kSelf);
    EXPECT_EQ(c.g_eax, 2u);
    // ASSERT stops the test here because the next lines index call(0), which needs a recorded
    // call.
    ASSERT_EQ(handle_->count(), 1u) << k.mode;
    EXPECT_EQ(handle_->call(0).args[0], kHandleId);
    EXPECT_EQ(handle_->call(0).args[1], 0u);
    if (k.follower) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Handle", "Follower"}));
      // Both outcomes consume the same asset ID; the follower takes an additional argument of 2.
      EXPECT_EQ(follower_->call(0).args[0], kAssetId);
      EXPECT_EQ(follower_->call(0).args[1], 2u);
    } else {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Handle", "Asset"}));
      EXPECT_EQ(asset_->call(0).args[0], kAssetId);
    }
  }
}

// The timer pair sits at +1504 here. The word at +564, which the B set-up fills with 3.0f, is
// expected to stay zero, and the seeded 7 at +976 must survive.
TEST_F(FamilySetUpTest, TimedASetUpUsesItsOwnTimerAndTuning) {
  st32(kSelf + 976, 7);
  EXPECT_EQ(call_this(EntityFamilyE_SetUpTimedA, kSelf), 0);
  EXPECT_EQ(floats_at(kSelf + 1504, 2), (std::vector<float>{5.0f, 12.5f}));
  EXPECT_EQ(ld32(kSelf + 1512), 0u);
  EXPECT_EQ(floats_at(kSelf + 1356, 1)[0], 16.0f);
  EXPECT_EQ(ldf32(kSelf + 1368), 36.0f);
  EXPECT_EQ(ldf32(kSelf + 1400), 50.0f);
  EXPECT_EQ(ldf32(kSelf + 1376), 4.5f);
  EXPECT_EQ(ldf32(kSelf + 1408), 10.0f);
  EXPECT_EQ(ldf32(kSelf + 1332), 4.0f);
  EXPECT_EQ(ldf32(kSelf + 1220), 2.0f);
  EXPECT_EQ(ldf32(kSelf + 1328), 8.0f);
  EXPECT_EQ(ld32(kSelf + 564), 0u);
  EXPECT_EQ(ld32(kSelf + 976), 7u);
}

TEST_F(FamilySetUpTest, ModeTableSetUpFollowsTheTitlesTables) {
  // Two targets: 0 the follower body, 1 the handle body; modes 1..11 alternate.
  st32(guest_data::EntityFamilyE_SetUpByModeTable_JumpTable, guest_addr::EntityFamilyE_SetUpByModeTable + 0x30);
  st32(guest_data::EntityFamilyE_SetUpByModeTable_JumpTable + 4, guest_addr::EntityFamilyE_SetUpByModeTable + 0x4E);
  // The byte table is indexed by mode - 1. Mode 2 reads byte 1, which holds 1 and selects the
  // handle body; mode 11 reads byte 10, which holds 0 and selects the follower body. Modes 0 and
  // 12 fall outside the eleven entries and reach neither.
  for (uint32_t i = 0; i < 11; ++i) st8(guest_data::EntityFamilyE_SetUpByModeTable_CaseIndex + i, i & 1);
  struct Case {
    uint32_t mode;
    const char* call;  // nullptr: attachment only
  } cases[] = {{0, nullptr}, {12, nullptr}, {1, "Follower"}, {2, "Handle"}, {11, "Follower"}};
  for (const Case& k : cases) {
    clear_calls();
    // The path bits are restored on each pass because a follower case changes them, which would
    // spoil the unchanged check of a later case.
    st8(kSelf + EntityFamilyE::kPathBits, 0x01);
    st32(kSelf + EntityFamilyE::kMode, k.mode);
    EXPECT_EQ(call_this(EntityFamilyE_SetUpByModeTable, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    std::vector<std::string> want{"Attach"};
    if (k.call) want.push_back(k.call);
    EXPECT_EQ(call_log(), want) << k.mode;
    if (k.call && std::string(k.call) == "Follower") {
      // This set-up gives the follower the handle ID and 0, where the mode-driven set-ups above
      // give it the asset ID and 2.
      EXPECT_EQ(follower_->call(0).args[0], kHandleId);
      EXPECT_EQ(follower_->call(0).args[1], 0u);
      // The follower body raises bits 4 and 5 and keeps the rest: 0x01 | 0x30 = 0x31.
      EXPECT_EQ(ld8(kSelf + EntityFamilyE::kPathBits), 0x31u);
    } else {
      EXPECT_EQ(ld8(kSelf + EntityFamilyE::kPathBits), 0x01u);
    }
  }
}

// Prepares what both state-entry functions need: stubs for the virtual slots they call and jump
// tables in guest memory that lead to their case bodies.
class FamilyEntryTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    ref_ = &slot(33, 4);
    enter_ = &fake(guest_addr::GameObjectP_EnterState2, "Enter").returns(2);
    axes_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    for (uint32_t n : {40u, 122u, 123u, 124u, 125u, 173u, 175u}) slot(n);
    st32(guest_data::TimedAnimatedObjectB_EnterState2_JumpTable, guest_addr::TimedAnimatedObjectB_EnterState2 + 0x87);
    st32(guest_data::TimedAnimatedObjectB_EnterState2_JumpTable + 4,
         guest_addr::TimedAnimatedObjectB_EnterState2 + 0x93);
    st32(guest_data::TimedAnimatedObjectB_EnterState2_JumpTable + 8,
         guest_addr::TimedAnimatedObjectB_EnterState2 + 0x9F);
    const uint32_t d[4] = {0x5F, 0x6B, 0x77, 0x83};
    for (uint32_t i = 0; i < 4; ++i)
      st32(guest_data::EntityFamilyE_EnterState2D_JumpTable + 4 * i, guest_addr::EntityFamilyE_EnterState2D + d[i]);
    // Twelve modes share four targets through this byte table, so the hook is slot 122 + mode % 4.
    // Mode 10 reads 2 and lands on slot 124.
    for (uint32_t i = 0; i < 12; ++i) st8(guest_data::EntityFamilyE_EnterState2D_CaseIndex + i, i % 4);
    // The event and the flag start nonzero so that a successful entry can be seen clearing them
    // and a failed one can be seen keeping the event.
    st32(kSelf + EntityFamilyE::kEventId, 0x16000017);
    st8(kSelf + EntityFamilyE::kFlag1488, 1);
  }
  FakeGuestFunction *ref_, *enter_, *axes_;
};

TEST_F(FamilyEntryTest, TimedBEntryRunsHooksAndClearsTheEvent) {
  st32(kSelf + EntityFamilyE::kTargetPointer, kSelf + 740);
  slot(175).returns(1);
  // Slot 40 changes the state while the entry is still running. The expected result of 9 therefore
  // shows that the return value is loaded after the last hook.
  slot(40).does([](GuestContext&, const FakeCall&) { st32(kSelf + EntityFamilyE::kState, 9); });
  st32(kSelf + EntityFamilyE::kMode, 1);
  EXPECT_EQ(call_this(TimedAnimatedObjectB_EnterState2, kSelf), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "Enter", "slot175", "slot173", "Axes", "slot123", "slot40"}));
  EXPECT_EQ(c.g_eax, 9u);  // read after the hooks
  EXPECT_EQ(axes_->call(0).args[0], kSelf + 1020);
  EXPECT_EQ(ld32(kSelf + EntityFamilyE::kEventId), 0u);
  EXPECT_EQ(ld8(kSelf + EntityFamilyE::kFlag1488), 0u);
}

// Covers three ways to miss slot 173: no target stored, a target with bit 9 of the start flags
// set, and a slot 175 that answers 0. In the first two, slot 175 is not even asked.
TEST_F(FamilyEntryTest, TimedBStartHooksNeedTargetAndBitClear) {
  st32(kSelf + EntityFamilyE::kMode, 8);
  call_this(TimedAnimatedObjectB_EnterState2, kSelf);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "Enter", "Axes", "slot124", "slot40"}));
  clear_calls();
  st32(kSelf + EntityFamilyE::kTargetPointer, kSelf + 740);
  st16(kSelf + EntityFamilyE::kStartFlags, 0x200);
  st32(kSelf + EntityFamilyE::kMode, 2);
  call_this(TimedAnimatedObjectB_EnterState2, kSelf);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "Enter", "Axes", "slot125", "slot40"}));
  clear_calls();
  slot(175).returns(0);
  st16(kSelf + EntityFamilyE::kStartFlags, 0);
  st32(kSelf + EntityFamilyE::kMode, 0);
  call_this(TimedAnimatedObjectB_EnterState2, kSelf);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "Enter", "slot175", "Axes", "slot122", "slot40"}));
}

// Without a model the entry gives up before the camera axes. The event outlives the first
// function's run, so the second can be checked without seeding it again.
TEST_F(FamilyEntryTest, NoModelReturnsMinusOneAndKeepsTheEvent) {
  for (GuestFn fn : {TimedAnimatedObjectB_EnterState2, EntityFamilyE_EnterState2D}) {
    clear_calls();
    no_model();
    EXPECT_EQ(call_this(fn, kSelf), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(ld32(kSelf + EntityFamilyE::kState), 2u);
    EXPECT_EQ(ld32(kSelf + EntityFamilyE::kEventId), 0x16000017u);
    EXPECT_EQ(axes_->count(), 0u);
  }
}

TEST_F(FamilyEntryTest, EntryDUsesTheTwoLevelTableAndNoStartHooks) {
  // The target and a willing slot 175 would trigger the start hooks in the B entry; here they show
  // that the D entry does not consult them.
  st32(kSelf + EntityFamilyE::kTargetPointer, kSelf + 740);
  slot(175).returns(1);
  const struct {
    uint32_t mode;
    const char* hook;
  } cases[] = {{0, "slot122"}, {5, "slot123"}, {10, "slot124"}, {11, "slot125"}, {12, nullptr}};
  for (const auto& k : cases) {
    clear_calls();
    st32(kSelf + EntityFamilyE::kMode, k.mode);
    EXPECT_EQ(call_this(EntityFamilyE_EnterState2D, kSelf), 0);
    // Mode 12 lies past the byte table, so no hook is added and slot 40 directly follows the axes.
    std::vector<std::string> want{"slot33", "Enter", "Axes"};
    if (k.hook) want.push_back(k.hook);
    want.push_back("slot40");
    EXPECT_EQ(call_log(), want) << k.mode;
    EXPECT_EQ(c.g_eax, 2u);
  }
}

}  // namespace family_setup_test
