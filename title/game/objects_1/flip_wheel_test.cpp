/*
 * Drives FlipWheel_Update on hand-laid guest memory holding a wheel, five child slots with linked
 * objects, a completion target and a feedback block. The fakes read the fixture's members when
 * called, so a test steers the next update by changing children_, fire_, flag_set_ or target_.
 * Wheel state carries over between updates within a test, and several checks rely on that. Most
 * constants are round numbers that can be followed by hand; one test instead compares exact bits
 * at two x87 precisions.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace flip_wheel_test {

constexpr uint32_t kObj = 0x530000, kScene = 0x532000, kNode = 0x533000;
constexpr uint32_t kChildVtable = 0x534000, kTargetVtable = 0x535000, kTarget = 0x536000;
constexpr uint32_t kFeedback = 0x537000, kCharScene = 0x538000, kOwner = 0x539000, kCamera = 0x53A000;
constexpr uint32_t kSlotTrigger = 0x560000, kSlotComplete = 0x560100;

uint32_t child_at(uint32_t s) { return 0x540000 + 0x1000 * s; }
uint32_t linked_at(uint32_t s) { return 0x550000 + 0x1000 * s; }
// A stride of 0x100 is enough because the scene fields used here, position at 200 and pitch at
// 216, end by byte 220.
uint32_t linked_scene(uint32_t s) { return 0x558000 + 0x100 * s; }

class FlipWheelTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Entries are 4 bytes wide, so slot 124 lies at byte 496, and slot 121 of the target's table
    // at byte 484.
    st32(kChildVtable + 4 * 124, kSlotTrigger);
    st32(kTargetVtable + 4 * 121, kSlotComplete);
    st32(kTarget, kTargetVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    st32(kObj + 1024, 0x44000077u);
    stf32(guest_data::FloatZero, 0.0f);
    // Not pi, but a value that adds without rounding. The gain of 0.5 and decay of 0.25 are exact
    // in binary too, so results can be compared with plain equality.
    stf32(guest_data::FloatPi, 3.0f);
    stf32(guest_data::FlipWheelSpeedGain, 0.5f);
    stf32(guest_data::WheelSpeedDecay, 0.25f);
    stf32(guest_data::Float_2F7768, 2.0f);
    // Compared with a squared distance, so the character counts as near within 10 units.
    stf32(guest_data::PanLeftSectorStart, 100.0f);
    stf32(guest_data::FloatFifty, 10.0f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    stf32(guest_data::GameClock, 30.0f);
    // The bit that lets triggers start a step; one test clears it to block them.
    st32(guest_data::ProgressDerivedBits, 0x10);
    st32(guest_data::GameStateInGameScreen, kFeedback);
    for (uint32_t s = 0; s < 5; ++s) {
      st32(child_at(s), kChildVtable);
      st32(child_at(s) + 188, linked_at(s));
      st32(linked_at(s) + 4, linked_scene(s));
    }
    // Bit s of children_ says whether slot s has a child: 0x1F gives all five, 0x1E drops slot 0
    // and 0x1B drops slot 2.
    child_ = &fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = (children_ >> k.args[0]) & 1 ? child_at(k.args[0]) : 0; });
    data_ = &fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          // Slot 4 is the completion target and ignores the mask, so a test can change it apart
          // from the children.
          g.g_eax = k.args[0] == 4 ? target_ : ((children_ >> k.args[0]) & 1 ? linked_at(k.args[0]) : 0);
        });
    // The trigger gets the child in ecx, so the fake answers yes when that address belongs to slot
    // fire_.
    trigger_ = &fake(kSlotTrigger, "Trigger").does(
        [this](GuestContext& g, const FakeCall& k) { g.set_al(k.ecx == child_at(fire_) ? 1 : 0); });
    sound_ = &fake(guest_addr::Sound_StartAtObject, "Sound");
    test_ = &fake(guest_addr::TestProgressFlag, "Test").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) { st32(k.args[1], flag_set_); g.set_al(1); });
    set_ = &fake(guest_addr::SetProgressFlag, "Set").pops(4);
    notify_ = &fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
    complete_ = &fake(kSlotComplete, "Complete").pops(4);
    loop_ = &fake(guest_addr::RotatorBase_UpdateLoopSound, "Loop").pops(8);
  }
  // Returns void because ASSERT_EQ may be used only in functions that do.
  void update() {
    ASSERT_EQ(call_this(FlipWheel_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  float speed() { return ldf32(kObj + 1048); }
  uint32_t children_ = 0x1F;
  // Matches none of the five slots, so no trigger answers unless a test picks one.
  uint32_t fire_ = 99;
  uint32_t flag_set_ = 0;
  uint32_t target_ = kTarget;
  FakeGuestFunction *child_, *data_, *trigger_, *sound_, *test_, *set_, *notify_, *complete_, *loop_;
};

TEST_F(FlipWheelTest, TheActiveTriggerStartsAStepAndSwitchesSides) {
  st32(kObj + 1060, 0);
  fire_ = 0;
  stf32(kObj + 1048, 0.0f);
  stf32(kObj + 1056, 0.0f);
  update();
  ASSERT_EQ(sound_->calls().size(), 1u);
  EXPECT_EQ(sound_->calls()[0].args[0], 0x1AF00540u);
  EXPECT_EQ(ldf32(kObj + 1056), 3.0f);
  EXPECT_EQ(ld32(kObj + 1052), 0x3D80ADFDu);
  EXPECT_EQ(ld32(kObj + 1060), 1u);
  EXPECT_EQ(speed(), 0.25f);  // 0.5 gained, 0.25 decayed with child 2 present
  // 0x3D80ADFD read as a float, times a frame factor of 1, added to a pitch of 0.
  EXPECT_NEAR(ldf32(kScene + 216), 0.06283186f, 1e-7);
  // The same trigger again: no longer the active slot.
  update();
  EXPECT_EQ(sound_->calls().size(), 1u);
  // Flips disabled by the derived bits.
  st32(kObj + 1060, 0);
  // Slot 0 is active again and its trigger still answers, so the cleared bit is the one thing that
  // stops the step.
  st32(guest_data::ProgressDerivedBits, 0);
  update();
  EXPECT_EQ(sound_->calls().size(), 1u);
}

TEST_F(FlipWheelTest, CarriedObjectsFollowTheTurnedLayoutPoint) {
  // With no rotation the offset comes back unchanged: 12 - 10 = 2, and 2 + 10 = 12. The w of 2
  // cancels out, which is why 0 is expected in the last place.
  put_floats(kScene + 200, {10.0f, 0.0f, 0.0f, 2.0f});
  put_floats(child_at(0) + 4, {12.0f, 1.0f, 0.0f});
  put_floats(child_at(1) + 4, {10.0f, 0.0f, 3.0f});
  update();
  EXPECT_EQ(floats_at(linked_scene(0) + 200, 4), (std::vector<float>{12.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(linked_scene(1) + 200, 4), (std::vector<float>{10.0f, 0.0f, 3.0f, 0.0f}));
  // A missing linked object at slot 0 ends the loop.
  children_ = 0x1E;
  // Cleared so that a write would show. Slot 1 still has its child and linked object, yet it is
  // not carried.
  put_floats(linked_scene(1) + 200, {0, 0, 0, 0});
  update();
  EXPECT_EQ(floats_at(linked_scene(1) + 200, 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(FlipWheelTest, CompletionCallsTheTargetAndHoldsTheSpeed) {
  // Exactly the threshold in Float_2F7768, which is enough to complete.
  stf32(kObj + 1048, 2.0f);
  // Must not be 0, or the target would not be called; its raw bits are the call's argument.
  stf32(kNode + 52, 7.0f);
  put_floats(kScene + 200, {500.0f, 0.0f, 0.0f, 0.0f});  // far from the character
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  st8(kFeedback + 581, 0);
  update();
  EXPECT_EQ(set_->calls()[0].args[0], 0x44000077u);
  EXPECT_EQ(notify_->calls()[0].args[1], 1u);
  EXPECT_EQ(complete_->calls()[0].args[0], bits(7.0f));
  // The countdown after completion: 2 remaining, stamped with the clock at 30.
  EXPECT_EQ(floats_at(kObj + 1040, 2), (std::vector<float>{2.0f, 30.0f}));
  EXPECT_EQ(ld32(kObj + 1064) & 1, 1u);
  EXPECT_EQ(speed(), 0.02f);
  EXPECT_EQ(ld8(kFeedback + 581), 0u);  // the step was done: feedback left on
  EXPECT_EQ(ldf32(linked_scene(2) + 216), 0.02f);
  // Slots 2 and 3 turn by the held speed in opposite directions.
  EXPECT_EQ(ldf32(linked_scene(3) + 216), -0.02f);
  update();
  // The completed bit stops a second completion, and with no step done this time the distance
  // alone decides the feedback.
  EXPECT_EQ(set_->calls().size(), 1u);
  EXPECT_EQ(ld8(kFeedback + 581), 1u);  // far away: switched off
  EXPECT_EQ(loop_->calls().back().args[0], bits(0.02f));
  EXPECT_EQ(loop_->calls().back().args[1], bits(0.02f));
}

TEST_F(FlipWheelTest, MatrixTurnsAndCountdownKeepTheirStepsAtTheControlWord) {
  // The products of the sines and cosines, the turns' products and the countdown's clock difference
  // stay on the x87 stack until each matrix element, pitch and the remaining time are stored. Bits
  // worked out with exact fractions, each x87 step rounded to 53 or 24 bits and each store to a
  // float; the sines and cosines (all angles below pi/4) from the C library.
  std::vector<uint32_t> m;
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([&](GuestContext&, const FakeCall& k) {
    // Keeps the matrix from the first call after a clear, which is slot 0's; slot 1 is given the
    // same rotation. Twelve words cover three rows, and the fourth is constant.
    if (m.empty()) m = words_at(k.args[2], 12);
  });
  // Wheel and character both stand at the origin, so the near branch runs and the countdown is
  // worked out.
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  stf32(guest_data::BaseOverFrameRate, 0x1.020ee8p-1f);
  stf32(guest_data::WheelSpeedDecay, 0x1.f991bcp-4f);
  stf32(guest_data::GameClock, 0x1.2e5e5ap+5f);
  struct Case {
    // Bits 8 and 9 of the x87 control word choose the precision. Both are clear in 0x007F, which
    // means 24 bits, and the last bits of several expected words differ for it.
    uint16_t cw;
    std::vector<uint32_t> rows;  // three rows of four
    uint32_t pitch, speed, forward, backward, remaining;
  };
  const Case cases[] = {
      {0x037F,
       {0x3F3E95C7, 0xBD3A1BC3, 0xBF2A85D7, 0, 0x3E7D6B28, 0x3F720527, 0x3E5932D1, 0, 0x3F1EBE5A, 0xBEA54039,
        0x3F370E5A, 0},
       0x3EEABF39, 0x3FAC2214, 0xBF27BB1E, 0xBF9E2881, 0x40979C7A},
      {0x007F,
       {0x3F3E95C7, 0xBD3A1BC4, 0xBF2A85D7, 0, 0x3E7D6B28, 0x3F720526, 0x3E5932D2, 0, 0x3F1EBE5A, 0xBEA54039,
        0x3F370E5A, 0},
       0x3EEABF3A, 0x3FAC2214, 0xBF27BB1E, 0xBF9E2880, 0x40979C78},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    m.clear();
    // The update changes the angles, speed and countdown, so they are written afresh for each
    // control word.
    put_floats(kScene + 216, {0x1.b22a7p-2f, 0x1.5674d2p-1f, -0x1.48a1ep-2f});
    stf32(linked_scene(2) + 216, -0x1.553f7cp+0f);
    stf32(linked_scene(3) + 216, -0x1.1d9946p-1f);
    stf32(kObj + 1052, 0x1.185f06p-4f);
    stf32(kObj + 1056, 10.0f);
    // About 1.468, below the completion threshold of 2, so the decay branch runs.
    stf32(kObj + 1048, 0x1.77dd44p+0f);
    // Remaining time and last clock: about 35.348 - (37.796 - 7.186) leaves 4.738.
    put_floats(kObj + 1040, {0x1.1ac938p+5f, 0x1.cbe204p+2f});
    update();
    EXPECT_EQ(m, k.rows) << std::hex << k.cw;
    EXPECT_EQ(ld32(kScene + 216), k.pitch) << std::hex << k.cw;
    EXPECT_EQ(ld32(kObj + 1048), k.speed) << std::hex << k.cw;
    EXPECT_EQ(ld32(linked_scene(2) + 216), k.forward) << std::hex << k.cw;
    EXPECT_EQ(ld32(linked_scene(3) + 216), k.backward) << std::hex << k.cw;
    EXPECT_EQ(ld32(kObj + 1040), k.remaining) << std::hex << k.cw;
  }
}

TEST_F(FlipWheelTest, WithoutChildTwoNoDecayAndSpeedGoesBelowZeroOnce) {
  children_ = 0x1B;  // no slot 2
  // Well above the threshold of 2, yet nothing completes, because that test sits behind the child
  // in slot 2.
  stf32(kObj + 1048, 5.0f);
  update();
  EXPECT_EQ(speed(), 5.0f);
  EXPECT_TRUE(set_->calls().empty());
  children_ = 0x1F;
  stf32(kObj + 1048, 0.1f);
  update();
  EXPECT_EQ(speed(), 0.1f - 0.25f);
  update();
  EXPECT_EQ(speed(), 0.0f);
}

TEST_F(FlipWheelTest, FeedbackNearTheCharacter) {
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  // The squared distance to the character at the origin is 1 + 1 = 2, below the limit of 100.
  put_floats(kScene + 200, {1.0f, 0.0f, 1.0f, 0.0f});
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  // Type 4 is the camera type that lets the on and off bytes be written; type 3 further down does
  // not.
  st32(kCamera + 988, 4);
  stf32(kObj + 1048, 1.25f);
  st32(kObj + 1040, 0);
  update();
  EXPECT_EQ(ld8(kFeedback + 580), 1u);
  EXPECT_EQ(ld8(kFeedback + 581), 0u);
  EXPECT_EQ(ldf32(kFeedback + 572), 10.0f);  // 10 x (1.25 - 0.25)
  st32(kCamera + 988, 3);
  // Neither 0 nor 1, so a write of either value to the on byte would show.
  st8(kFeedback + 580, 9);
  update();
  EXPECT_EQ(ld8(kFeedback + 580), 9u);
  // No camera owner counts as another camera type.
  st32(guest_data::CameraOwnerPtr, 0);
  update();
  EXPECT_EQ(ld8(kFeedback + 580), 9u);
}

}  // namespace flip_wheel_test
