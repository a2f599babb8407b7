#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/engine_sound.h"

namespace push_wheel_test {

constexpr uint32_t kObj = 0x530000, kScene = 0x532000, kNode = 0x533000;
constexpr uint32_t kTarget = 0x536000, kTargetVtable = 0x535000, kFeedback = 0x537000, kCharScene = 0x538000;
constexpr uint32_t kSlotComplete = 0x560100;

uint32_t child_at(uint32_t s) { return 0x540000 + 0x1000 * s; }
uint32_t linked_at(uint32_t s) { return 0x550000 + 0x1000 * s; }
uint32_t linked_scene(uint32_t s) { return 0x558000 + 0x100 * s; }

class PushWheelTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kTargetVtable + 4 * 121, kSlotComplete);
    st32(kTarget, kTargetVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    st32(kObj + 1024, 0x44000078u);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalfPi, 1.5707964f);
    stf32(guest_data::FloatMinusHalfPi, -1.5707964f);
    stf32(guest_data::PushWheelPushGainWide, 0.4f);
    stf32(guest_data::WheelSpeedDecay, 0.2f);
    stf32(guest_data::PushWheelPushLossNarrow, 0.1f);
    stf32(guest_data::PushWheelPushLossWide, 0.3f);
    stf32(guest_data::NormaliseMinLength, 0.05f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::PushWheelSettleStepLimit, -0.25f);
    stf32(guest_data::Float_2F8EA8, 1.0f);
    stf32(guest_data::PushWheelCompletionSpeed, 2.0f);
    stf32(guest_data::PanLeftSectorStart, 100.0f);
    stf32(guest_data::Float_2F8EA0, 10.0f);
    stf32(guest_data::FrameRateF, 30.0f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    stf32(guest_data::GameClock, 12.0f);
    st32(guest_data::GameStateInGameScreen, kFeedback);
    for (uint32_t s = 0; s < 5; ++s) {
      st32(child_at(s) + 188, linked_at(s));
      st32(linked_at(s) + 4, linked_scene(s));
    }
    fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = (children_ >> k.args[0]) & 1 ? child_at(k.args[0]) : 0; });
    fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(kTarget);
    fake(guest_addr::TestProgressFlag, "Test").pops(8).does(
        [](GuestContext& g, const FakeCall& k) { st32(k.args[1], 0); g.set_al(1); });
    set_ = &fake(guest_addr::SetProgressFlag, "Set").pops(4);
    fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
    complete_ = &fake(kSlotComplete, "Complete").pops(4);
    loop_ = &fake(guest_addr::RotatorBase_UpdateLoopSound, "Loop").pops(8);
  }
  void update() {
    ASSERT_EQ(call_this(PushWheel_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  float speed() { return ldf32(kObj + 1048); }
  uint32_t children_ = 0x1F;
  FakeGuestFunction *set_, *complete_, *loop_;
};

TEST_F(PushWheelTest, PushesBySideAddUpAndCarryTheOthers) {
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  children_ = 0x01;
  st32(linked_at(0) + 956, 0x2000);
  // d = wheel - pusher; a = atan2(d.x, d.y).
  struct Case {
    float px, py, after;
  } cases[] = {{-1.0f, 0.001f, 1.4f}, {-1.0f, -5.0f, 1.2f}, {1.0f, -5.0f, 0.9f}, {1.0f, 5.0f, 0.7f}};
  for (const Case& k : cases) {
    stf32(kObj + 1048, 1.0f);
    put_floats(linked_scene(0) + 200, {k.px, k.py, 0.0f, 0.0f});
    update();
    EXPECT_NEAR(speed(), k.after, 1e-6) << k.px << " " << k.py;
  }
  // Two pushers on the same side add up; a third, not pushing, is only carried.
  children_ = 0x07;
  st32(linked_at(1) + 956, 0x2000);
  put_floats(linked_scene(0) + 200, {-1.0f, -5.0f, 0.0f, 0.0f});
  put_floats(linked_scene(1) + 200, {-1.0f, -5.0f, 0.0f, 0.0f});
  st32(linked_at(2) + 956, 0);
  put_floats(child_at(2) + 4, {3.0f, 4.0f, 5.0f});
  put_floats(linked_scene(2) + 200, {1.0f, 1.0f, 1.0f, 1.0f});
  stf32(kObj + 1048, 0.0f);
  put_floats(kScene + 216, {0.0f, 0.0f, 0.0f, 0.0f});  // at rest: the carry is a plain offset
  update();
  EXPECT_NEAR(speed(), 0.4f, 1e-6);
  EXPECT_EQ(floats_at(linked_at(2) + 1176, 4), (std::vector<float>{2.0f, 3.0f, 4.0f, -1.0f}));
}

// The push offset d is not stored before its arc tangent is compared with the wide-push bound.
// With the wheel at (1, 1) and the pusher at x = -3 x 2^-26, d.x = 1 + 3 x 2^-26 is no float: at
// 53 bits a = pi/4 + 2.235e-8 reaches the bound float(pi/4) = pi/4 + 2.186e-8 and the wide gain
// (0.4) is added; rounded to 24 bits (or stored) d.x is 1 and a = pi/4 takes the decay (0.2).
// Beyond the float range, d = (3 x 2^127, 2^127) gives atan 3, below the bound 1.4; stored, d.x
// would be infinite and a = pi/2 above it.
TEST_F(PushWheelTest, ThePushOffsetIsKeptForItsAngle) {
  children_ = 0x01;
  st32(linked_at(0) + 956, 0x2000);
  struct Case {
    uint16_t cw;
    float bound, wx, wy, px;
    float after;
  } cases[] = {{0x037F, 0.7853982f, 1.0f, 1.0f, -0x3p-26f, 1.4f},
               {0x007F, 0.7853982f, 1.0f, 1.0f, -0x3p-26f, 1.2f},
               {0x037F, 1.4f, 0x3p126f, 0x1p127f, -0x3p126f, 1.2f},
               {0x007F, 1.4f, 0x3p126f, 0x1p127f, -0x3p126f, 1.2f}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(guest_data::FloatHalfPi, k.bound);
    stf32(kObj + 1048, 1.0f);
    put_floats(kScene + 200, {k.wx, k.wy, 0.0f, 0.0f});
    put_floats(linked_scene(0) + 200, {k.px, 0.0f, 0.0f, 0.0f});
    update();
    EXPECT_EQ(speed(), k.after) << std::hex << k.cw << " " << k.wx;
  }
}

TEST_F(PushWheelTest, FrictionClampsAtZeroAndTheIdleTimerRefreshes) {
  children_ = 0;
  stf32(kObj + 1048, 0.02f);
  stf32(kObj + 1060, 1.0f);
  update();
  EXPECT_EQ(speed(), 0.0f);
  EXPECT_EQ(ldf32(kObj + 1060), 0.0f);  // 1 - 1: rolls back in this same update when above the notch
  stf32(kObj + 1048, 1.0f);
  update();
  EXPECT_EQ(ldf32(kObj + 1060), 60.0f);
}

TEST_F(PushWheelTest, RollBackToTheNotch) {
  children_ = 0;
  stf32(kObj + 1048, 0.0f);
  stf32(kObj + 1060, 0.0f);
  stf32(kObj + 1056, 1.0f);
  stf32(kScene + 216, 1.125f);
  update();
  EXPECT_EQ(ldf32(kScene + 216), 1.0f);  // step -0.125, not below the limit
  stf32(kScene + 216, 1.5f);
  update();
  EXPECT_NEAR(ldf32(kScene + 216), 1.497f, 1e-6);  // step -0.5 below the limit: -0.003
  stf32(kScene + 216, 2.0f);
  stf32(kObj + 1048, 0.5f);
  update();
  EXPECT_EQ(ldf32(kObj + 1056), 2.0f);  // one notch passed
}

TEST_F(PushWheelTest, CompletionHoldsTheSpeedAndTurnsTheChildren) {
  children_ = 0x18;
  stf32(kObj + 1048, 2.05f);
  stf32(kNode + 52, 3.0f);
  update();
  EXPECT_EQ(set_->calls()[0].args[0], 0x44000078u);
  EXPECT_EQ(complete_->calls()[0].args[0], bits(3.0f));
  EXPECT_EQ(ld32(kObj + 1052) & 1, 1u);
  EXPECT_EQ(speed(), 0.012f);
  EXPECT_EQ(ldf32(linked_scene(3) + 216), 0.012f);
  EXPECT_EQ(ldf32(linked_scene(4) + 216), -0.012f);
  EXPECT_EQ(loop_->calls().back().args[0], bits(0.012f));
  EXPECT_EQ(loop_->calls().back().args[1], bits(0.012f));
  // Without child 3 nothing completes.
  children_ = 0x10;
  st32(kObj + 1052, 0);
  stf32(kObj + 1048, 5.0f);
  update();
  EXPECT_EQ(set_->calls().size(), 1u);
}

TEST_F(PushWheelTest, FeedbackNearAndFar) {
  children_ = 0;
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  stf32(kObj + 1048, 1.05f);
  update();
  EXPECT_EQ(ld8(kFeedback + 580), 1u);
  EXPECT_NEAR(ldf32(kFeedback + 572), 10.0f, 1e-5);
  put_floats(kCharScene + 200, {50.0f, 0.0f, 0.0f, 0.0f});
  update();
  EXPECT_EQ(ld8(kFeedback + 580), 0u);
  EXPECT_EQ(ld8(kFeedback + 581), 1u);
}

// Bit-exact cases at both precision controls; the expected values were worked out apart from the
// code with exact fractions rounded once per x87 step (53 bits at 0x037F, 24 at 0x007F) and to a
// float at each store.

// The carry offset (P + u') - L keeps P + u' on the x87 stack: P = (0.1, 0.2, 0.3), the child's
// point (3.3, 4.7, 100.1), no rotation, L = (1.7, 0.9, 0.013).
TEST_F(PushWheelTest, CarryOffsetKeepsTheTargetUnrounded) {
  children_ = 0x01;
  st32(linked_at(0) + 956, 0);
  put_floats(child_at(0) + 4, {3.3f, 4.7f, 100.1f});
  put_floats(linked_scene(0) + 200, {1.7f, 0.9f, 0.013f, 0.0f});
  put_floats(kScene + 216, {0.0f, 0.0f, 0.0f, 0.0f});
  struct Case {
    uint32_t cw, offset[4];
  };
  for (Case k : {Case{0x037F, {0x3FCCCCCDu, 0x40733333u, 0x42C82C8Bu, 0u}},
                 Case{0x007F, {0x3FCCCCCCu, 0x40733332u, 0x42C82C8Bu, 0u}}}) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {0.1f, 0.2f, 0.3f, 0.0f});
    update();
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(linked_at(0) + 1176 + 4 * i), k.offset[i]) << std::hex << k.cw << " " << i;
  }
}

// The settle step notch - pitch = 0.008 - 0.2162 is -0.20819999370723963 on the x87 stack at
// 0x037F, below the limit -0.20819999277591705 (the float it rounds to): the roll-back -0.003 is
// taken. At 0x007F the step is the limit itself and the wheel settles onto the notch.
TEST_F(PushWheelTest, SettleStepIsComparedUnrounded) {
  children_ = 0;
  stf32(guest_data::PushWheelSettleStepLimit, -0.20819999277591705f);
  struct Case {
    uint32_t cw, speed, pitch;
  };
  for (Case k : {Case{0x037F, 0xBB449BA6u, 0x3E5A5119u}, Case{0x007F, 0xBE553261u, 0x3C031270u}}) {
    c.g_fpu_cw = k.cw;
    stf32(kObj + 1048, 0.0f);
    stf32(kObj + 1060, 0.0f);
    stf32(kObj + 1056, 0.008f);
    stf32(kScene + 216, 0.2162f);
    update();
    EXPECT_EQ(ld32(kObj + 1048), k.speed) << std::hex << k.cw;
    EXPECT_EQ(ld32(kScene + 216), k.pitch) << std::hex << k.cw;
  }
}

}  // namespace push_wheel_test
