/*
 * Checks Character C's drift-roll state by laying out a character, its scene object and its motion
 * block in guest memory, calling the state function with a mode, and reading back fields and
 * recorded calls. Mode 1 enters, 0 steps, 2 leaves, and 3 must change nothing. The functions it
 * calls into are replaced by fakes, which supply the wrapped angle and the path point, so results
 * depend on seeded numbers. The step tests set countdown, factor and entry direction by hand
 * instead of entering first.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/float_words.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_c_step.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"

namespace drift_roll_test {

// Guest addresses 0x10000 apart, so the largest character offset used here, 5004, stays well
// inside its own block.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMotion = 0x520000;
constexpr uint32_t kPads = 0x530000;

// Gives the tests linked guest objects, seeded constants and named fakes. The names are what
// call_log() returns, so they serve as the expected call order.
class DriftRollTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The shared constants get short values, mostly powers of two, so that expected results can be
    // compared exactly. Changing one shifts the worked numbers in the tests below.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatHundredth, 0.5f);
    stf32(guest_data::Float_2F0AF0, 0.5f);
    stf32(guest_data::FloatTwoPi, 4.0f);
    stf32(guest_data::FollowEasingFactor, 0.25f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    // The state reaches the scene object through character + 4 and the motion block through scene
    // + 328, so both links must exist before a call.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kMotion);
    put_floats(kScene + 200, {0, 0, 0, 1});
    // The third float lands at scene + 224, the roll angle that the tests read and write.
    put_floats(kScene + 216, {0.5f, 0.25f, 0.0f, 1});
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 3);
    // Subtracting 8 makes a wrap visible in the result: a stored 10 must come back as 2, while an
    // unwrapped angle would stay 10. The answer goes on the x87 stack.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(0)) - 8.0); });
    // pops() gives the argument bytes the callee removes, four per argument, so 12 means three.
    // Wrap and Create have none because their caller cleans the stack; a wrong count would
    // unbalance the guest stack.
    rumble_ = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    create_ = &fake(guest_addr::CreateTypedObject, "Create");
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    restart_ = &fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    // Writes the found point through the second argument and reports success in EAX. Seven
    // arguments make the 28 bytes.
    nearest_ = &fake(guest_addr::PointListQuery_FindNearest, "Nearest").pops(28).does(
        [](GuestContext& g, const FakeCall& k) {
          put_floats(k.args[1], {0, 0, 2, 1});
          g.g_eax = 1;
        });
    // The argument is the address of a vector, so its four floats are copied while the call runs;
    // a later read could find other data there.
    accum_ = &fake(guest_addr::Character_AddFrameScaledVecToAccumB, "Accum").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { pushed_ = floats_at(k.args[0], 4); });
    camera_step_ = &fake(guest_addr::CharacterC_PathCameraStep, "CameraStep").pops(4);
    fake(guest_addr::CharacterC_UpdateCameraOffsetPoint, "AimPoint").pops(4);
  }
  // Writes just the floats given, four bytes apart, so a list of three leaves the fourth word as
  // it was.
  static void put_floats(uint32_t at, std::initializer_list<float> v) {
    uint32_t i = 0;
    for (float f : v) stf32(at + 4 * i++, f);
  }
  FakeGuestFunction* wrap_;
  FakeGuestFunction* rumble_;
  FakeGuestFunction* create_;
  FakeGuestFunction* request_;
  FakeGuestFunction* restart_;
  FakeGuestFunction* entry_;
  FakeGuestFunction* state_;
  FakeGuestFunction* nearest_;
  FakeGuestFunction* accum_;
  FakeGuestFunction* camera_step_;
  std::vector<float> pushed_;
};

TEST_F(DriftRollTest, EnterShakesSpawnsAndCapturesTheMotionDirection) {
  // A motion of length 3 along z must be stored as the unit direction (0, 0, 1, 0).
  put_floats(kMotion + 416, {0, 0, 3});
  stf32(kScene + 224, 10.0f);
  EXPECT_EQ(call_this(CharacterC_DriftRollState, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Rumble", "Create", "Request", "Entry", "Wrap"}));
  EXPECT_EQ(ldf32(kChar + 1772), 0.5f);
  EXPECT_EQ(ldf32(kChar + 1712), 1.0f);
  EXPECT_EQ(ldf32(kChar + 1768), 60.0f);
  EXPECT_EQ(rumble_->calls()[0].ecx, kPads);
  EXPECT_EQ(rumble_->calls()[0].args[0], 3u);
  EXPECT_EQ(rumble_->calls()[0].args[1], 192u);
  EXPECT_EQ(rumble_->calls()[0].args[2], 10u);
  const FakeCall& k = create_->calls()[0];
  EXPECT_EQ(k.args[0], 0x01000012u);
  EXPECT_EQ(k.args[1], 0x0400020Du);
  // Arguments 2 to 5 carry the position and 6 to 9 the orientation, so argument 7 is the seeded
  // orientation y of 0.25.
  EXPECT_EQ(k.args[7], bits(0.25f));
  EXPECT_EQ(request_->calls()[0].args[0], 0x09000008u);
  // The model entry receives the address of the field at 1712, not its value of 1.
  EXPECT_EQ(entry_->calls()[0].args[0], kChar + 1712);
  EXPECT_EQ(floats_at(kChar + 2420, 4), (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(ldf32(kScene + 224), 2.0f);  // wrapped
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
}

// Bit 0x100 of the motion word at + 10 selects the rolled entry: another animation, started by
// restart instead of request, and a cost of 32 taken from the counter at 5004.
TEST_F(DriftRollTest, EnterRolledPaysFromTheCounterAndASlowMotionLeavesNoDirection) {
  st16(kMotion + 10, 0x100);
  // The length is about 0.17, above the 0.001 seeded for normalising, and still too slow to count
  // as a direction. The sevens prove that the old direction is cleared and not left standing.
  put_floats(kMotion + 416, {0.1f, 0.1f, 0.1f});
  put_floats(kChar + 2420, {7, 7, 7, 7});
  // The cost stops at zero: 20 and 32 both give 0, 33 gives 1 and 50 gives 18.
  for (int32_t counter : {20, 50, 32, 33}) {
    st32(kChar + 5004, static_cast<uint32_t>(counter));
    call_this(CharacterC_DriftRollState, kChar, 1u, 0u);
    EXPECT_EQ(lds32(kChar + 5004), counter > 32 ? counter - 32 : 0) << counter;
  }
  EXPECT_EQ(restart_->calls()[0].args[0], 0x09000028u);
  EXPECT_TRUE(request_->calls().empty());
  EXPECT_EQ(ld32(kChar + 1776), 1u);
  EXPECT_EQ(floats_at(kChar + 2420, 4), (std::vector<float>{0, 0, 0, 0}));
}

// With the countdown already at zero, a step hands over to another behaviour state and does not
// look for a path point.
TEST_F(DriftRollTest, ARunOutCountdownPicksTheNextStateByTheCounter) {
  struct Case {
    int32_t counter;
    uint32_t derived;
    uint32_t state;
  };
  // The counter must exceed 64 for state 102, or 32 when derived bit 4 is set. Each pair sits on
  // both sides of its limit: 64 still gives 35, 65 gives 102.
  for (const Case& k : {Case{64, 0, 35}, Case{65, 0, 102}, Case{32, 4, 35}, Case{33, 4, 102}}) {
    state_->clear();
    stf32(kChar + 1768, 0.0f);
    st32(kChar + 5004, static_cast<uint32_t>(k.counter));
    st32(guest_data::ProgressDerivedBits, k.derived);
    EXPECT_EQ(call_this(CharacterC_DriftRollState, kChar, 0u, 0u), 8);
    ASSERT_EQ(state_->calls().size(), 1u);
    EXPECT_EQ(state_->calls()[0].args[0], k.state) << k.counter;
    EXPECT_EQ(ldf32(kChar + 1768), 0.0f);
  }
  EXPECT_TRUE(nearest_->calls().empty());
}

TEST_F(DriftRollTest, AStepDriftsTowardsThePathAndRolls) {
  stf32(kChar + 1768, 10.0f);
  stf32(kChar + 1772, 0.5f);
  put_floats(kChar + 2420, {0, 0, 1, 0});
  // Bit 0 of this event byte is what makes the step request an animation, hence the Request at the
  // head of the log.
  st32(kChar + 1960, 1);
  st32(kMotion + 124, 5);
  EXPECT_EQ(call_this(CharacterC_DriftRollState, kChar, 0u, 0u), 8);
  // Wrap is absent: a step stores the eased roll as it is, while entering and leaving wrap it.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Request", "Nearest", "Accum", "CameraStep", "AimPoint"}));
  // One step takes off the seeded frame amount of 1, so 10 becomes 9.
  EXPECT_EQ(ldf32(kChar + 1768), 9.0f);
  EXPECT_EQ(nearest_->calls()[0].ecx, kChar + 4884);
  EXPECT_EQ(nearest_->calls()[0].args[6], 1u);
  // D = (0, 0, 1); V = D + the entry direction = (0, 0, 2), normalised; M = 0.5 V.
  EXPECT_EQ(pushed_, (std::vector<float>{0, 0, 0.5f, 0}));
  EXPECT_EQ(ldf32(kChar + 1772), 0.25f);
  EXPECT_EQ(ldf32(kScene + 224), 1.0f);  // 0 + 0.25 x (4 - 0)
  EXPECT_EQ(ld8(kMotion + 8) & 1u, 1u);
  EXPECT_EQ(ld32(kMotion + 124), 0u);
  EXPECT_EQ(camera_step_->calls()[0].args[0], 1u);
}

// Runs the same step under two x87 control words and compares raw bits, since the differences are
// too small for a decimal comparison to show clearly.
TEST_F(DriftRollTest, TheDriftAndTheRollKeepTheirX87Steps) {
  // Slanted directions from the origin (so the difference to the path point is exact): both
  // normalisations keep the squared length, the root and the factor on the x87 stack (the vectors
  // are stored), and the roll (2 pi - a) x k + a keeps the difference and the product. Rounding one
  // of those changes the bits at 53 bits. Expected bits from a python model of the steps (exact
  // fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each store).
  stf32(guest_data::FloatTwoPi, 6.2831855f);
  stf32(guest_data::FollowEasingFactor, 0.13f);
  nearest_->does([](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[1], {1.16f, -0.27f, 2.67f, 1});
    g.g_eax = 1;
  });
  struct Case {
    uint32_t cw;
    std::vector<uint32_t> push;
    uint32_t roll;
  };
  // Bits 8 and 9 of the control word choose the x87 precision. They are 00 in 0x007F, which rounds
  // each step to 24 bits; the 0x037F row holds the results for 53-bit steps.
  for (const Case& k : {Case{0x037F, {0x3CDDA3F3, 0xBD194673, 0x3F37F0C7, 0}, 0x3F986FDF},
                        Case{0x007F, {0x3CDDA3EE, 0xBD194672, 0x3F37F0C7, 0}, 0x3F986FE0}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // The step changes the roll, the countdown and the factor, so the inputs are written again for
    // each row; otherwise the second row would start from the first one's results.
    put_floats(kScene + 216, {0.5f, 0.25f, 0.43f, 1});
    put_floats(kChar + 2420, {-0.33f, 0, 0.86f, 0});
    stf32(kChar + 1768, 10.0f);
    stf32(kChar + 1772, 0.72f);
    EXPECT_EQ(call_this(CharacterC_DriftRollState, kChar, 0u, 0u), 8);
    EXPECT_EQ(float_words(pushed_), k.push);
    EXPECT_EQ(ld32(kScene + 224), k.roll);
  }
}

// The countdown still falls from 10 to 9 when no point is found, but the factor at 1772 stays at
// 0.5 and neither the push nor the camera step happens.
TEST_F(DriftRollTest, WithoutAPathPointTheStepStopsAfterTheCountdown) {
  nearest_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  stf32(kChar + 1768, 10.0f);
  stf32(kChar + 1772, 0.5f);
  call_this(CharacterC_DriftRollState, kChar, 0u, 0u);
  EXPECT_EQ(ldf32(kChar + 1768), 9.0f);
  EXPECT_EQ(ldf32(kChar + 1772), 0.5f);
  EXPECT_TRUE(accum_->calls().empty());
  EXPECT_TRUE(camera_step_->calls().empty());
}

// Leaving wraps the roll, 9 - 8 = 1, and sets the countdown to 40. Mode 3 must then leave that 40
// alone and make no call, yet return the same 8.
TEST_F(DriftRollTest, LeaveFoldsTheRollAndOtherModesDoNothing) {
  stf32(kScene + 224, 9.0f);
  call_this(CharacterC_DriftRollState, kChar, 2u, 0u);
  EXPECT_EQ(ldf32(kScene + 224), 1.0f);
  EXPECT_EQ(ldf32(kChar + 1768), 40.0f);
  clear_calls();
  EXPECT_EQ(call_this(CharacterC_DriftRollState, kChar, 3u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(kChar + 1768), 40.0f);
}

}  // namespace drift_roll_test
