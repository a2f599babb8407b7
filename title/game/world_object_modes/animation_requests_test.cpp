/*
 * Runs the companion's animation routines on a hand-laid object, scene and item in guest memory,
 * with both outgoing calls faked. Each test sets the state words, makes the call, then checks the
 * recorded calls and the animation word at scene + 376. That word is both input and result, so
 * loops over cases must put it back before each call. The fake select never writes it, so a new
 * value there comes from the routine under test.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_world_object_modes.h"

namespace animation_requests_test {

// The blocks lie 0x10000 apart, so the largest offset used, 1188, stays inside its own block.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;

class AnimationRequestsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    // The list head points at the node 4 bytes into the item, so the routine must subtract 4 to
    // get back to kItem.
    st32(kScene + 316, kItem + 4);
    st32(kScene + 376, 0x09000010);
    // Twelve bytes popped are the three stack arguments: current ID, new ID and message. The item
    // travels in ECX.
    select_ = &fake(guest_addr::ResourceObj_SelectEntry140, "select").pops(12).returns(7);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "entry").pops(8);
  }
  FakeGuestFunction* select_ = nullptr;
  FakeGuestFunction* entry_ = nullptr;
};

TEST_F(AnimationRequestsTest, RequestSwitchesOnlyADifferentId) {
  EXPECT_EQ(call_this(ThirteenModeObject_RequestAnimation, kObj, 0x09000020u), 4);
  ASSERT_EQ(select_->count(), 1u);
  EXPECT_EQ(select_->call(0).ecx, kItem);
  EXPECT_EQ(select_->call(0).args[0], 0x09000010u);
  EXPECT_EQ(select_->call(0).args[1], 0x09000020u);
  EXPECT_EQ(select_->call(0).args[2], 0x09000004u);
  EXPECT_EQ(ld32(kScene + 376), 0x09000020u);
  // The same ID again: nothing.
  EXPECT_EQ(call_this(ThirteenModeObject_RequestAnimation, kObj, 0x09000020u), 4);
  EXPECT_EQ(select_->count(), 1u);
  EXPECT_EQ(ld32(kObj + 960), 0u);  // the game object's animation words are not touched
  EXPECT_EQ(ld32(kObj + 964), 0u);
}

TEST_F(AnimationRequestsTest, RequestWithAnEmptyListPassesNoItem) {
  // A zero head must give item 0, not 0 - 4 = 0xFFFFFFFC, and the select call is still made.
  st32(kScene + 316, 0);
  call_this(ThirteenModeObject_RequestAnimation, kObj, 0x09000020u);
  ASSERT_EQ(select_->count(), 1u);
  EXPECT_EQ(select_->call(0).ecx, 0u);
}

TEST_F(AnimationRequestsTest, SettleCases) {
  struct Case { uint32_t force; uint32_t event; uint32_t expect_anim; size_t selects; };
  const Case cases[] = {
      {0, 0x16000003, 0x09000010, 0},      // not forced, not idle: left as it is
      {0, 0x16000004, 0x09000002, 1},      // the idle event settles through the request
      {1, 0x16000003, 0x09000002, 1},      // forced
      {0x101, 0, 0x09000002, 1},           // only bit 0 of the byte counts
      {0x100, 0x16000003, 0x09000010, 0},  // bit 8 is not part of the byte
  };
  for (const Case& k : cases) {
    select_->clear();
    entry_->clear();
    // A settled case leaves the base animation behind, and without this reset the next one would
    // find nothing to switch.
    st32(kScene + 376, 0x09000010);
    st32(kObj + 588, k.event);
    EXPECT_EQ(call_this(ThirteenModeObject_SettleIdleAnimation, kObj, k.force), 4);
    EXPECT_EQ(ld32(kScene + 376), k.expect_anim) << k.force;
    EXPECT_EQ(select_->count(), k.selects) << k.force;
    ASSERT_EQ(entry_->count(), 1u);
    EXPECT_EQ(entry_->call(0).ecx, kObj);
    EXPECT_EQ(entry_->call(0).args[0], guest_data::MoveSpeedLevel);
    EXPECT_EQ(entry_->call(0).args[1], 0u);
  }
}

TEST_F(AnimationRequestsTest, SettleOnTheBaseAnimationOnlyStoresTheEntry) {
  st32(kScene + 376, 0x09000002);
  // Forced and idle both hold here, yet neither path selects, because the current ID already is
  // the base one.
  st32(kObj + 588, 0x16000004);
  call_this(ThirteenModeObject_SettleIdleAnimation, kObj, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"entry"}));
}

TEST_F(AnimationRequestsTest, RequestInMode3) {
  for (int32_t mode : {3, 0, 4, 12}) {
    select_->clear();
    st32(kScene + 376, 0x09000010);
    st32(kObj + 1188, static_cast<uint32_t>(mode));
    // The low byte starts at 0, so AL = 1 must come from the routine, in the modes that ignore the
    // request too.
    c.g_eax = 0xABCDEF00;
    EXPECT_EQ(call_this(ThirteenModeObject_RequestAnimationInMode3, kObj, 0x09000030u), 4);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(select_->count(), mode == 3 ? 1u : 0u);
    EXPECT_EQ(ld32(kScene + 376), mode == 3 ? 0x09000030u : 0x09000010u);
  }
}

}  // namespace animation_requests_test
