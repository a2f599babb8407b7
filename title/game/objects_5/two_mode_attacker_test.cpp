/*
 * Drives the two-mode attacker's update, its mode-0 step and its hit handling over hand-laid guest
 * memory, with fakes behind the vtable slots and the routines they call. The helpers step() and
 * hit() empty the call records first, so call(0) in a test is the first call of the latest run.
 * Memory is not reset between runs: marks, timers, hit counts and the state word carry over, and
 * several checks rely on what the previous run left.
 */
#include <bit>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace two_mode_attacker_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVt = 0x5D0000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kCharScene = 0x531000;
constexpr uint32_t kHit = 0x540000;

class TwoModeAttackerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    // Slots 34, 35, 48 and 121 get code addresses of their own, so each virtual call lands in a
    // separate fake.
    st32(kVt + 34 * 4, 0x5D1000);
    st32(kVt + 35 * 4, 0x5D1004);
    st32(kVt + 48 * 4, 0x5D1008);
    st32(kVt + 121 * 4, 0x5D100C);
    // Turn and Appear leave a value on the FPU stack, which the code under test has to pop.
    turn_ = &fake(0x5D1000, "Turn").pops(4).returns_st0(0.5);
    fake(0x5D1004, "Appear").returns_st0(0.5);
    accept_ = &fake(0x5D1008, "Accept").pops(4).returns(1);
    aim_ = &fake(0x5D100C, "Aim").pops(16);
    st32(kObj + 4, kScene);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + 200, {4.0f, 5.0f, 6.0f, 1.0f});
    // Two squared reaches side by side: 9 for coming out at +1036 and 4 for attacking at +1040.
    // The different values show which field was passed.
    put_floats(kObj + 1036, {9.0f, 4.0f});
    stf32(guest_data::GameClock, 7.0f);
    // Two hits left: one to count, one to defeat.
    st32(kObj + 1064, 2);
    reach_ = &fake(guest_addr::Object_CharacterWithinRadius, "Reach").pops(4).returns(1);
    anim_ = &fake(guest_addr::RequestAnimationEx, "Anim").pops(12);
    gmask_ = &fake(guest_addr::Object_SetModelGroupMask, "ModelMask").pops(4);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    mode_ = &fake(guest_addr::GameObject_SetModeAndStep, "Mode").pops(4);
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
    marker_ = &fake(guest_addr::SpawnTypedObjectAtObject, "Marker");
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    fake(guest_addr::GameObject_LeaveFlaggedList, "Leave");
    clear_ = &fake(guest_addr::Object_SpawnAtFirstAttachment, "ClearMark");
  }
  uint32_t step(uint32_t anim, uint32_t event) {
    clear_calls();
    st32(kObj + 964, anim);
    st32(kObj + 588, event);
    // An unpopped float answer would shift the FPU top, so comparing it before and after catches a
    // missing pop.
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_this(TwoModeAttacker_StepMode0, kObj), 0);
    EXPECT_EQ(c.g_fpu_top, top);
    return c.g_eax;
  }
  void hit(uint32_t f) {
    clear_calls();
    st32(kHit + 64, f);
    // The single stack argument, the hit record, is removed by the callee, hence 4 bytes.
    EXPECT_EQ(call_this(TwoModeAttacker_OnHit, kObj, kHit), 4);
    EXPECT_EQ(c.g_eax, 1u);
  }
  FakeGuestFunction *turn_, *accept_, *aim_, *reach_, *anim_, *gmask_, *flags_, *mode_, *timer_, *marker_, *mask_,
      *clear_;
};

TEST_F(TwoModeAttackerTest, UpdateRunsTheModeStep) {
  auto& axes = fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
  auto& one = fake(guest_addr::TwoModeAttacker_StepMode1, "Step1").returns(0x55);
  st32(kObj + 944, 0x99);
  struct Case {
    uint32_t mode, state;
  };
  // Out of reach, the waiting animation does nothing, so the mode-0 case returns a plain 2.
  reach_->returns(0);
  // The order matters. Mode 2 runs no step and must keep the 0x99 written above, while mode 7 must
  // keep the 2 that the mode-0 case before it stored.
  for (const Case& k : {Case{2, 0x99}, Case{1, 0x55}, Case{0, 2}, Case{7, 2}}) {
    st32(kObj + 1072, k.mode);
    st32(kObj + 964, 0x09000002);
    EXPECT_EQ(call_this(TwoModeAttacker_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, k.state) << k.mode;
    EXPECT_EQ(ld32(kObj + 944), k.state);
  }
  EXPECT_EQ(axes.call(0).args[0], kObj + 1076);
  EXPECT_EQ(one.count(), 1u);
}

TEST_F(TwoModeAttackerTest, ComesOutThenStandsAndAttacks) {
  EXPECT_EQ(step(0x09000002, 0x16000004), 2u);
  EXPECT_EQ(std::bit_cast<float>(reach_->call(0).args[0]), 9.0f);
  // The appear call comes before the animation request, and the model mask is set last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Reach", "Appear", "Anim", "ModelMask"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x09000117u);
  EXPECT_EQ(gmask_->call(0).args[0], 0x41u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(step(0x09000117, 0x16000004), 2u);
  EXPECT_EQ(anim_->call(0).args[0], 0x0900002Au);
  EXPECT_EQ(flags_->call(0).args[0], 63u);
  EXPECT_EQ(mode_->call(0).args[0], 0u);
  EXPECT_EQ(step(0x0900002A, 0), 2u);
  EXPECT_EQ(std::bit_cast<float>(turn_->call(0).args[0]), 0.1f);
  EXPECT_EQ(timer_->call(0).ecx, kObj + 1044);
  EXPECT_EQ(std::bit_cast<float>(reach_->call(0).args[0]), 4.0f);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000027u);
  // The attack timer holds 4 seconds, stamped with the fixture's clock of 7.
  EXPECT_EQ(floats_at(kObj + 1044, 2), (std::vector<float>{4.0f, 7.0f}));
  timer_->returns(0);
  EXPECT_EQ(step(0x0900002A, 0), 2u);
  // While the timer still runs, the reach is not even asked.
  EXPECT_EQ(reach_->count(), 0u);
  EXPECT_EQ(anim_->count(), 0u);
  EXPECT_EQ(step(0x09000027, 0x16000008), 2u);
  // The aim receives the character's position, all four components by value.
  EXPECT_EQ(std::vector<float>({aim_->call(0).arg_f32(0), aim_->call(0).arg_f32(1), aim_->call(0).arg_f32(2),
                                aim_->call(0).arg_f32(3)}),
            (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f}));
  EXPECT_EQ(step(0x09000027, 0x16000004), 2u);
  EXPECT_EQ(anim_->call(0).args[0], 0x0900002Au);
  EXPECT_EQ(step(0x09000028, 0x16000004), 2u);
  EXPECT_EQ(anim_->call(0).args[0], 0x0900002Au);
  EXPECT_EQ(step(0x09000073, 0x16000004), 0xFFFFFFFFu);
  EXPECT_EQ(marker_->call(0).args[0], 0x0400006Au);
  EXPECT_EQ(marker_->call(0).args[1], kScene);
  // The defeat returns early, so its event stays in place, unlike in the steps before.
  EXPECT_EQ(ld32(kObj + 588), 0x16000004u);
}

TEST_F(TwoModeAttackerTest, HitsRemoveTheMarkThenCount) {
  // Bit 0 is the held mark, bit 1 the cooldown.
  st8(kObj + 560, 0x1);
  hit(0x1);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Accept", "Anim", "ClearMark"}));
  EXPECT_EQ(accept_->call(0).args[0], kHit);
  EXPECT_EQ(ld8(kObj + 560), 0x3u);  // the fake leaves bit 0; bit 1 is set
  EXPECT_EQ(floats_at(kObj + 1052, 2), (std::vector<float>{1.0f, 7.0f}));
  // Drops the held bit by hand, so that the next hits meet the cooldown alone.
  st8(kObj + 560, 0x2);
  timer_->returns(0);
  hit(0x1);
  EXPECT_EQ(ld8(kObj + 560), 0x2u);
  EXPECT_EQ(anim_->count(), 0u);
  timer_->returns(1);
  // With the timer out, a single hit both clears the cooldown bit and counts, taking the hits left
  // from 2 to 1.
  hit(0x1);
  EXPECT_EQ(ld8(kObj + 560), 0x0u);
  EXPECT_EQ(ld32(kObj + 1064), 1u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000028u);
  // The counted hit asks for a restart of the animation; this is the last argument of the request.
  EXPECT_EQ(anim_->call(0).args[2], 1u);
  EXPECT_EQ(floats_at(kObj + 1052, 2), (std::vector<float>{0.5f, 7.0f}));
  hit(0x1);
  // The defeating hit does not subtract, so the count stays at 1.
  EXPECT_EQ(ld32(kObj + 1064), 1u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000073u);
  EXPECT_EQ(mask_->call(0).args[1], 0u);
  EXPECT_EQ(call_log().back(), "Leave");
  accept_->returns(0);
  st8(kObj + 560, 0x1);
  // A refused hit stops after the first call, even though its 0x800 flag would defeat and a mark
  // is held.
  hit(0x800);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Accept"}));
  accept_->returns(1);
  st8(kObj + 560, 0);
  st32(kObj + 1064, 0);
  hit(0x1);
  // Only a count of exactly 1 defeats; from 0 the subtraction wraps to 0xFFFFFFFF.
  EXPECT_EQ(ld32(kObj + 1064), 0xFFFFFFFFu);
  // The flag defeats regardless of the count, which is left unchanged.
  hit(0x200);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000073u);
  EXPECT_EQ(ld32(kObj + 1064), 0xFFFFFFFFu);
}

}  // namespace two_mode_attacker_test
