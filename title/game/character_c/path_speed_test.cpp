/*
 * Runs CharacterC_UpdatePathSpeed on a character laid out in guest memory, with the engine
 * functions it calls replaced by fakes. The fixture fills the constants, the gauge and the
 * character's fields; a test then picks the pressed and held actions and calls run(), which
 * returns the speed. The gauge fake writes its argument back to the global, so the function's
 * later reads see the refill, and successive runs in one test go on from the gauge and mode left
 * by the one before. The results are read from guest memory and from the calls the fakes recorded.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace path_speed_test {

// Guest addresses far enough apart that the character's fields, which reach past offset 5000, do
// not run into the scene object or the flag bytes.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kFlags = 0x520000;  // flagA here, flagB one byte on

// Holds the fakes and the impulses they saw. Tests change single values after SetUp, so the
// defaults have to suit a plain frame with dt 1.
class PathSpeedTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The constants and starting values are exactly representable in binary, which lets the tests
    // compare results with EXPECT_EQ instead of a tolerance.
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::GaugeRefillRate, 1.0f);
    stf32(guest_data::Float_2F3888, 2.0f);
    stf32(guest_data::Float_2FABC0, 0.5f);
    stf32(guest_data::Float_3090C0, 3.0f);
    stf32(guest_data::FloatThreeTenths, 0.75f);
    stf32(guest_data::Float_2F0AA0, 0.25f);
    stf32(guest_data::Float_31C098, 0.125f);
    stf64(guest_data::LinkedModelFloatSnap, 0.0625);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    st32(kChar + 4, kScene);
    // The path direction. Its w is not zero, so an impulse that left out the fourth component
    // would be noticed.
    put_floats(kChar + 4864, {1, 2, 0, -1});
    stf32(kChar + 1712, 0.5f);
    // Not zero beforehand, so a test can see that the function clears the field. The flag bytes
    // below start at 0xFF for the same reason.
    stf32(kChar + 1844, 9.0f);
    // Refills to 6, which is above one and above two drains (4), so both presses and holds are
    // open by default.
    stf32(guest_data::ProgressGauge, 5.0f);
    st8(kFlags, 0xFF);
    st8(kFlags + 1, 0xFF);
    // Stores the value without clamping it and pushes a float, which the function pops after each
    // gauge write; without the push the x87 stack would not balance.
    gauge_ = &fake(guest_addr::GameProgress_SetClampedFloat72, "Gauge").pops(4).does(
        [](GuestContext& g, const FakeCall& k) {
          stf32(guest_data::ProgressGauge, k.arg_f32(0));
          g.fpush(k.arg_f32(0));
        });
    press(std::vector<uint32_t>{});
    hold(std::vector<uint32_t>{});
    // The vector lies in a guest local of the function, so its floats are copied during the call
    // and not looked up by address afterwards.
    accum_ = &fake(guest_addr::Character_AddFrameScaledVecToAccumB, "Accum").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { impulses_.push_back(floats_at(k.args[0], 4)); });
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    sound_ = &fake(guest_addr::Sound_StartAtObject, "Sound");
    anim_ = &fake(guest_addr::Character_RequestAnimation, "Anim").pops(4);
    // Pushes the float that the function pops but does not move the drive. Hold tests therefore
    // check the arguments, not the field at 1712.
    move_ = &fake(guest_addr::MoveFloatTowards, "Move").does([](GuestContext& g, const FakeCall&) { g.fpush(0.0); });
  }
  // Replaces the answer for new presses. The list is captured by value because the fake outlives
  // this call, and the action number is the first stack argument, self being in ecx.
  void press(std::vector<uint32_t> actions) {
    fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).does([actions](GuestContext& g, const FakeCall& k) {
      uint32_t on = 0;
      for (uint32_t a : actions) on |= a == k.args[0];
      g.g_eax = on;
    });
  }
  void hold(std::vector<uint32_t> actions) {
    fake(guest_addr::Character_IsActionHeld, "Held").pops(4).does([actions](GuestContext& g, const FakeCall& k) {
      uint32_t on = 0;
      for (uint32_t a : actions) on |= a == k.args[0];
      g.g_eax = on;
    });
  }
  // Checks that 8 argument bytes are popped, then takes the speed off the x87 stack. After that
  // the stack must be empty, which some tests check through g_fpu_top.
  float run() {
    EXPECT_EQ(call_this(CharacterC_UpdatePathSpeed, kChar, kFlags, kFlags + 1), 8);
    return static_cast<float>(c.fpop());
  }
  FakeGuestFunction* gauge_;
  FakeGuestFunction* accum_;
  FakeGuestFunction* consume_;
  FakeGuestFunction* sound_;
  FakeGuestFunction* anim_;
  FakeGuestFunction* move_;
  std::vector<std::vector<float>> impulses_;
};

// The refill gives 5 + 1 x 1 = 6, and the drive goes from 0.5 to 0.625, one step of 0.125 towards
// one.
TEST_F(PathSpeedTest, WithoutInputTheGaugeRefillsAndTheBaseSpeedEasesTheDrive) {
  EXPECT_EQ(run(), 0.5f);
  EXPECT_EQ(c.g_fpu_top, 0u);
  EXPECT_EQ(gauge_->calls()[0].ecx, guest_data::GameProgressRecord);
  EXPECT_EQ(gauge_->calls()[0].arg_f32(0), 6.0f);
  EXPECT_EQ(ld8(kFlags), 0u);
  EXPECT_EQ(ld8(kFlags + 1), 0u);
  EXPECT_EQ(ld32(kChar + 1844), 0u);
  EXPECT_EQ(ldf32(kChar + 1712), 0.625f);
  EXPECT_EQ(ld32(kChar + 5028), 0u);
}

// The gain is the base 0.5 doubled, so the impulse equals the path direction itself.
TEST_F(PathSpeedTest, APressOf8GivesAnImpulseAndHoldsAtOnce) {
  press({8});
  hold({8});
  EXPECT_EQ(run(), 0.75f);
  EXPECT_EQ(impulses_, (std::vector<std::vector<float>>{{1, 2, 0, -1}}));
  EXPECT_EQ(consume_->calls()[0].args[0], 8u);
  EXPECT_EQ(sound_->calls()[0].args[0], 0x1AF00098u);
  EXPECT_EQ(sound_->calls()[0].args[1], kScene);
  EXPECT_EQ(ld32(kChar + 5028), 1u);
  EXPECT_EQ(ld8(kFlags), 1u);
  EXPECT_EQ(ld8(kFlags + 1), 0u);
  ASSERT_EQ(gauge_->calls().size(), 2u);
  EXPECT_EQ(gauge_->calls()[1].arg_f32(0), 3.0f);  // drained from the gauge before the refill
  EXPECT_EQ(anim_->calls()[0].args[0], 0x090001A8u);
  EXPECT_EQ(move_->calls()[0].args[0], kChar + 1712);
  EXPECT_EQ(move_->calls()[0].arg_f32(1), 0.0f);
  EXPECT_EQ(move_->calls()[0].args[2], 0x3D4CCCCDu);
  EXPECT_EQ(c.g_fpu_top, 0u);
}

// The second impulse is three times the direction, undoubled. One sound and no animation request
// show that the boost's press was handled while its hold was not.
TEST_F(PathSpeedTest, BothPressesAddBothImpulsesAndHold7) {
  press({8, 7});
  hold({8, 7});
  EXPECT_EQ(run(), 0.25f);
  EXPECT_EQ(impulses_, (std::vector<std::vector<float>>{{1, 2, 0, -1}, {3, 6, 0, -3}}));
  EXPECT_EQ(sound_->calls().size(), 1u);
  EXPECT_EQ(ld32(kChar + 5028), 2u);
  EXPECT_EQ(ld8(kFlags), 0u);
  EXPECT_EQ(ld8(kFlags + 1), 1u);
  EXPECT_EQ(move_->calls()[0].arg_f32(1), 1.0f);
  EXPECT_EQ(move_->calls()[0].args[2], 0x3C75C28Fu);
  EXPECT_TRUE(anim_->calls().empty());
}

TEST_F(PathSpeedTest, AHeldModeGoesOnUntilItsActionIsLetGo) {
  // The mode is stored directly, with no press, so the first run shows a hold that goes on from an
  // earlier call.
  st32(kChar + 5028, 1);
  hold({8});
  EXPECT_EQ(run(), 0.75f);
  EXPECT_EQ(ld32(kChar + 5028), 1u);
  hold({7});
  EXPECT_EQ(run(), 0.5f);
  EXPECT_EQ(ld32(kChar + 5028), 0u);
}

TEST_F(PathSpeedTest, RefillAndDrainKeepTheirProductsAtBothControlWords) {
  // The refill g0 + rate x dt and the drain g0 - drain rate x dt are each one x87 chain up to the
  // setter's float argument. Worked out in python, each x87 step rounded to 53 or to 24 bits.
  stf32(guest_data::BaseOverFrameRate, 0x1.6c2060p-6f);
  stf32(guest_data::GaugeRefillRate, 0x1.dab29cp-1f);
  stf32(guest_data::Float_2F3888, 0x1.dafc70p+0f);
  hold({8});
  // The expected setter arguments as raw float bits. Between the two control words each result
  // differs by one in the last place, which is what the rounding of each step decides.
  struct Case {
    uint16_t cw;
    uint32_t refilled, drained;
  };
  for (const Case& k : {Case{0x037F, 0x4089D43B, 0x4087D9A1}, Case{0x007F, 0x4089D43C, 0x4087D9A2}}) {
    c.g_fpu_cw = k.cw;
    // Each pass starts again from the same mode and gauge, and with no recorded calls, because the
    // run before drained the gauge and the checks use call indexes 0 and 1.
    gauge_->clear();
    st32(kChar + 5028, 1);
    stf32(guest_data::ProgressGauge, 0x1.1256dep+2f);
    run();
    ASSERT_EQ(gauge_->calls().size(), 2u);
    EXPECT_EQ(gauge_->calls()[0].args[0], k.refilled) << std::hex << k.cw;
    EXPECT_EQ(gauge_->calls()[1].args[0], k.drained) << std::hex << k.cw;
  }
}

TEST_F(PathSpeedTest, GaugeEdges) {
  // Exactly one after the refill: presses are not looked at.
  press({8});
  stf32(guest_data::ProgressGauge, 0.0f);
  // With the gauge at 0 + 1 = 1 and a drain of 0.5, both strict comparisons meet equal values: 1 >
  // 1 fails for presses and 0.5 + 0.5 < 1 fails for the hold.
  stf32(guest_data::Float_2F3888, 0.5f);  // two drains equal to the gauge: no hold either
  st32(kChar + 5028, 1);
  hold({8});
  EXPECT_EQ(run(), 0.5f);
  EXPECT_TRUE(impulses_.empty());
  EXPECT_EQ(ld32(kChar + 5028), 0u);
  // A refill reaching the top is passed as 10.0.
  for (float g : {9.0f, 9.5f}) {
    gauge_->clear();
    stf32(guest_data::ProgressGauge, g);
    run();
    EXPECT_EQ(gauge_->calls()[0].arg_f32(0), 10.0f) << g;
  }
}

TEST_F(PathSpeedTest, TheDriveSnapsNearOneAndStepsOtherwise) {
  struct Case {
    float from, to;
  };
  // 0.95 and 1.03125 lie within 0.0625 of one and land on it from either side; 1.5 and 0 are
  // farther off and move by 0.125.
  for (const Case& k : {Case{0.95f, 1.0f}, Case{1.5f, 1.375f}, Case{0.0f, 0.125f}, Case{1.03125f, 1.0f}}) {
    stf32(kChar + 1712, k.from);
    run();
    EXPECT_EQ(ldf32(kChar + 1712), k.to) << k.from;
  }
}

}  // namespace path_speed_test
