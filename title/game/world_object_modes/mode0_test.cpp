/*
 * Runs single steps of ThirteenModeObject_Mode0 on guest memory, with the guest functions it calls
 * replaced by recorded fakes. The fixture writes a complete starting state and keeps pointers to
 * the fakes that tests adjust or inspect. A test changes a few words, calls step(), and then
 * checks the memory and the arguments the fakes received. The points live on the guest stack
 * during a step, so the movement fake copies them while it runs. Several tests set the word at
 * 1204 to 5, which keeps the search part from running while movement is checked.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/speed_test_support.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace mode0_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;
constexpr uint32_t kCharScene = 0x530000;
constexpr uint32_t kSummoned = 0x540000;
constexpr uint32_t kTarget = 0x550000;

class Mode0Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-4f);
    stf32(guest_data::Float_3090D0, 2.0f);  // KU
    // The limit is 1.0 here while the least speed is 0.25, so the tests can tell the value that is
    // compared from the value that is passed on.
    stf32(guest_data::FloatQuarter, 1.0f);  // KQ
    st32(kObj + 4, kScene);
    st32(kObj + 1188, 0);
    // A timer of 40 cannot run out within the few steps of a test, so the spot index stays put
    // unless a test lowers the timer.
    st32(kObj + 1196, 40);
    put_floats(kScene + 200, {5.0f, 6.0f, 7.0f, 8.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(kChar + 1352, 1);
    // The character stands at (10, 0, 0, 1) and the default spot at (13, 0, 4, 1). The difference
    // is (3, 0, 4) with length 5, which the expected values below build on.
    put_floats(kCharScene + 200, {10.0f, 0.0f, 0.0f, 1.0f});
    stf32(kCharScene + 220, 0.5f);
    // The even frame selects the measuring branch once an object is found, and it keeps the search
    // off. Tests of the other branch store an odd number.
    st32(guest_data::SteppedFrameCount, 2);
    fake(guest_addr::ThirteenModeObject_SettleIdleAnimation, "settle").pops(4);
    rand_ = &fake(guest_addr::Random_Int, "rand").returns(7);
    // The spot is copied from spot_at_ when the call happens, so a test can change the array
    // between two steps.
    spot_ = &fake(guest_addr::ComputeSpotAroundActiveCharacter, "spot").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, spot_at_[i]);
          g.g_eax = k.args[0];
        });
    // Writes a fixed vector and does no turning. The second point is therefore known, and the turn
    // itself is checked only through the recorded arguments.
    rotate_ = &fake(guest_addr::RotateVectorAboutY, "rotate").does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0], {-1.0f, 1.0f, -2.0f, 0.0f});
      g.g_eax = k.args[0];
    });
    keys_ = &fake(guest_addr::AssetManager_FindObjectByKeys, "keys").pops(16).returns(0);
    // Scales all four components, w included, and reports a blocked line whenever the scale is not
    // 1. Changing clamp_scale_ thus switches between a free and a blocked line.
    clamp_ = &fake(guest_addr::ClampToClearLineFromActiveCharacter, "clamp").does(
        [this](GuestContext& g, const FakeCall& k) {
          for (int i = 0; i < 4; ++i) stf32(k.args[4] + 4 * i, k.arg_f32(i) * clamp_scale_);
          g.set_al(clamp_scale_ != 1.0f ? 1 : 0);
        });
    fake(guest_addr::ActiveCharacterKindValue, "kind").returns_st0(0.75);
    fake(guest_addr::Character_DistanceToPoint2164, "moved").returns_st0(0.25);
    // The addresses are valid only during the call, so both points are copied here. The pushed 3.0
    // is the result that the step must pop.
    move_ = &fake(guest_addr::ThirteenModeObject_MoveAroundCharacter, "move").pops(12).does(
        [this](GuestContext& g, const FakeCall& k) {
          chase_ = floats_at(k.args[0], 4);
          second_ = floats_at(k.args[1], 4);
          g.fpush(3.0);
        });
    nearest_ = &fake(guest_addr::FindNearestTargetInCameraView, "nearest").returns(0);
    search_ = &fake(guest_addr::ThirteenModeObject_SearchPointInView, "search").returns(0);
    enter_ = &fake(guest_addr::ThirteenModeObject_SetMode, "enter").pops(4);
  }
  // Argument 0 runs one step and 1 enters the mode. The result is compared with 4, the argument
  // bytes the function pops.
  int step(uint32_t arg = 0) { return call_this(ThirteenModeObject_Mode0, kObj, arg); }
  float clamp_scale_ = 1.0f;
  float spot_at_[4] = {13.0f, 0.0f, 4.0f, 1.0f};  // 5 from the character
  std::vector<float> chase_, second_;
  FakeGuestFunction *rand_, *spot_, *rotate_, *keys_, *clamp_, *move_, *nearest_, *search_, *enter_;
};

TEST_F(Mode0Test, EnterSetsTheCountdownsAndOtherArgumentsNothing) {
  EXPECT_EQ(step(1), 4);
  EXPECT_EQ(ld32(kObj + 1204), 30u);
  EXPECT_EQ(ldf32(kObj + 3076), 4.0f);
  EXPECT_EQ(ld32(kObj + 1196), 170u);  // 50 + 60 (7 mod 5)
  EXPECT_EQ(rand_->call(0).ecx, guest_data::GameRandomSeed);
  clear_calls();
  // Argument 2 is neither enter nor step, so the function returns before its first call and the
  // log stays empty.
  EXPECT_EQ(step(2), 4);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(Mode0Test, TheSpotIndexIsRedrawnWhenTheTimerRunsOutOnTheIdleEvent) {
  st32(kObj + 1200, 0xF0);
  // A timer of 1 reaches 0 in this very step, so the redraw happens without waiting for another
  // one.
  st32(kObj + 1196, 1);
  st32(kObj + 588, 0x16000004);
  rand_->returns(0xFFFFFFFD);  // & 7 = 5; 4294967293 mod 5 = 3 (unsigned)
  st32(kObj + 1204, 5);
  step();
  EXPECT_EQ(ld32(kObj + 1200), 0xF5u);
  // The remainder 3 gives 50 + 60 x 3 = 230.
  EXPECT_EQ(ld32(kObj + 1196), 230u);
  // The spot function receives the new index in the same step that drew it.
  EXPECT_EQ(spot_->call(0).args[1], 5u);
  // Without the event the timer stays at 0 and the index stays.
  st32(kObj + 1196, 0);
  st32(kObj + 588, 0);
  rand_->clear();
  step();
  EXPECT_EQ(rand_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 1196), 0u);
}

TEST_F(Mode0Test, WithoutASummonedObjectTheSpotIsClampedWithTheKindHeight) {
  st32(kObj + 1204, 5);
  struct Case { uint32_t kind; float h; };
  // Kinds 2 and 4 have heights of their own, and 8 covers the fallback for other kinds. The record
  // is cleared each round so that call 0 belongs to the current kind.
  for (Case k : {Case{2, 3.0f}, Case{4, 1.5f}, Case{8, 0.5f}}) {
    clamp_->clear();
    st32(kChar + 1352, k.kind);
    step();
    ASSERT_EQ(clamp_->count(), 1u);
    EXPECT_EQ(clamp_->call(0).arg_f32(5), 0.5f);
    EXPECT_EQ(clamp_->call(0).arg_f32(6), k.h);
    EXPECT_EQ(clamp_->call(0).args[7], 0u);
  }
  // The clamp scale is 1, so the chase point is the spot unchanged.
  EXPECT_EQ(chase_, (std::vector<float>{13.0f, 0.0f, 4.0f, 1.0f}));
  EXPECT_EQ(second_, (std::vector<float>{9.0f, 1.0f, -2.0f, 1.0f}));  // A + R
  EXPECT_EQ(rotate_->call(0).arg_f32(1), 0.0f);
  EXPECT_EQ(rotate_->call(0).arg_f32(2), 1.0f);
  EXPECT_EQ(rotate_->call(0).arg_f32(3), -10.0f);
  EXPECT_EQ(rotate_->call(0).arg_f32(4), 0.0f);
  EXPECT_EQ(rotate_->call(0).arg_f32(5), 0.5f);
  EXPECT_EQ(move_->call(0).arg_f32(2), 0.25f);  // u = 2 x 0.25 = 0.5, not above KQ
}

TEST_F(Mode0Test, SpeedFollowsTheCharactersLastMove) {
  st32(kObj + 1204, 5);
  fake(guest_addr::Character_DistanceToPoint2164, "moved").returns_st0(1.0);
  step();
  EXPECT_EQ(move_->call(0).arg_f32(2), 2.0f);
  // Exactly at the limit the least speed still applies, which separates a greater-or-equal compare
  // from a plain greater one.
  fake(guest_addr::Character_DistanceToPoint2164, "moved").returns_st0(0.5);  // u = 1 = KQ
  step();
  EXPECT_EQ(move_->call(1).arg_f32(2), 0.25f);
}

TEST_F(Mode0Test, EvenFramesMeasureTheClearLength) {
  keys_->returns(kSummoned);
  st32(kObj + 1204, 5);
  // The clamp reports a free line, so the large stand-by length is stored and not the measured 5.
  step();
  EXPECT_EQ(ldf32(kObj + 3076), 10000.0f);
  EXPECT_EQ(clamp_->call(0).arg_f32(6), 0.75f);
  clamp_scale_ = 0.5f;  // blocked: V = S / 2 = (6.5, 0, 2, 0.5), 3.5 x and 2 z from A
  step();
  EXPECT_NEAR(ldf32(kObj + 3076), std::sqrt(3.5 * 3.5 + 4.0), 1e-5);
}

TEST_F(Mode0Test, OddFramesPlaceThePointAtTheStoredLength) {
  keys_->returns(kSummoned);
  st32(kObj + 1204, 5);
  st32(guest_data::SteppedFrameCount, 3);
  stf32(kObj + 3076, 2.5f);
  step();
  // On odd frames the clamp must not run at all; the point comes from the stored length alone.
  EXPECT_EQ(clamp_->count(), 0u);
  // D = (3, 0, 4, 0), n = (0.6, 0, 0.8, 0): V = A + 2.5 n.
  EXPECT_FLOAT_EQ(chase_[0], 11.5f);
  EXPECT_FLOAT_EQ(chase_[2], 2.0f);
  EXPECT_EQ(chase_[3], 1.0f);
  // With a reach far above the distance 5, the distance wins and the point lands on the spot
  // itself.
  stf32(kObj + 3076, 10000.0f);
  step();
  EXPECT_FLOAT_EQ(chase_[0], 13.0f);
  EXPECT_FLOAT_EQ(chase_[2], 4.0f);
}

// D = S - A (needed after the object lookup) and V are stored; the distance |D|, the direction n,
// the reciprocal of D's normalisation, the blocked line's offset e = V - A and its sum of squares
// stay on the x87 stack. Expected bits from a model of the steps with exact fractions, each x87
// step rounded to 53 or 24 bits as the control word says and every stored value to f32; with n and
// e stored as well the 0x037F row would be (-0x1.9999a6p-2, ...) and 0x1.6c1a22p+1.
TEST_F(Mode0Test, OddFramesKeepTheDistanceAndEvenFramesTheSumOfSquares) {
  keys_->returns(kSummoned);
  st32(kObj + 1204, 5);
  struct Case {
    uint16_t cw;
    std::vector<float> chase;  // odd frame: A + |D| n
    float reach;               // even frame, blocked at S / 2
  };
  const Case cases[] = {
      {0x037F, {-0x1.9999ap-2f, -0x1.4a3d7p+1f, -0x1.3ae148p+1f, 1.0f}, 0x1.6c1a2p+1f},
      {0x007F, {-0x1.9999ap-2f, -0x1.4a3d7p+1f, -0x1.3ae148p+1f, 1.0f}, 0x1.6c1a2p+1f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    // The two control words differ only in the precision bits 8 and 9. Both rows expect the same
    // floats, so the stored results must not depend on that setting here.
    c.g_fpu_cw = k.cw;
    put_floats(kCharScene + 200, {-2.65f, 0.04f, -2.78f, 1.0f});
    const float odd_spot[4] = {-0.4f, -2.58f, -2.46f, 1.0f};
    std::copy(odd_spot, odd_spot + 4, spot_at_);
    st32(guest_data::SteppedFrameCount, 3);
    // The large reach makes the distance the smaller length, so this row checks the unrounded
    // distance multiplied by the direction.
    stf32(kObj + 3076, 10000.0f);
    clamp_scale_ = 1.0f;
    step();
    EXPECT_EQ(chase_, k.chase);
    put_floats(kCharScene + 200, {1.97f, -2.03f, -2.86f, 1.0f});
    const float even_spot[4] = {2.71f, 0.17f, -2.12f, 1.0f};
    std::copy(even_spot, even_spot + 4, spot_at_);
    st32(guest_data::SteppedFrameCount, 2);
    clamp_scale_ = 0.5f;
    step();
    EXPECT_EQ(ldf32(kObj + 3076), k.reach);
  }
}

TEST_F(Mode0Test, TargetSearchAfterTheCountdownOnOddFrames) {
  st32(guest_data::SteppedFrameCount, 3);
  st32(kObj + 1204, 2);
  step();  // 2 -> 1: no search
  EXPECT_EQ(search_->count(), 0u);
  step();  // reaches 0: the search runs in this very step
  EXPECT_EQ(search_->count(), 1u);
  st32(guest_data::SteppedFrameCount, 4);
  // The countdown is already 0 and stays there, so only the even frame number holds the search
  // back.
  step();
  EXPECT_EQ(search_->count(), 1u);  // even frame
  st32(guest_data::SteppedFrameCount, 5);
  // The frame is odd again, which leaves the hidden flag as the one reason not to search.
  st32(kObj + 1232, 1);
  step();
  EXPECT_EQ(search_->count(), 1u);  // hidden
}

TEST_F(Mode0Test, ATargetInViewStartsTheChase) {
  st32(guest_data::SteppedFrameCount, 3);
  st32(kObj + 1408, 7);
  // 128 is the largest value that still allows the target search.
  st32(guest_data::ProgressClampedValue, 128);
  st32(kTarget + 8, 0x42);
  st32(kTarget + 952, 0x1);
  nearest_->returns(kTarget);
  step();
  EXPECT_EQ(nearest_->call(0).arg_f32(0), 5.0f);
  EXPECT_EQ(nearest_->call(0).arg_f32(4), 15.0f);
  EXPECT_EQ(ld32(kObj + 1408), 1u);
  EXPECT_EQ(ld32(kObj + 1452), 0x42u);
  // The mark is added to the bit already there: 0x1 becomes 0x5.
  EXPECT_EQ(ld32(kTarget + 952), 0x5u);
  EXPECT_EQ(ld32(kObj + 1188), 6u);
  EXPECT_EQ(enter_->count(), 1u);
  // Taking a target ends the step, so the point search must not run as well.
  EXPECT_EQ(search_->count(), 0u);
}

TEST_F(Mode0Test, OtherwiseTheOfferedPointLeadsToMode5) {
  st32(guest_data::SteppedFrameCount, 3);
  struct Case { uint32_t progress; int32_t state; size_t nearest_calls; };
  // The first case is over the progress limit, the second has a search state other than 7 or 8,
  // and the third does search but finds nothing. All three must end in the point search and mode
  // 5.
  for (Case k : {Case{129, 7, 0}, Case{100, 6, 0}, Case{100, 8, 1}}) {
    nearest_->clear();
    // Resetting the mode makes each round prove its own change; otherwise the 5 left by the round
    // before would satisfy the check.
    st32(kObj + 1188, 0);
    st32(guest_data::ProgressClampedValue, k.progress);
    st32(kObj + 1408, static_cast<uint32_t>(k.state));
    search_->returns(kTarget);
    step();
    EXPECT_EQ(nearest_->count(), k.nearest_calls);
    EXPECT_EQ(ld32(kObj + 1188), 5u);
  }
}

// The speed is compared as the x87 holds it and stored as the float argument after the choice:
// u = 2 x (0.5 + 2^-31) lies above KQ = 1 at 53 bits and is the speed, 1.0 once stored; at 24
// bits the product is 1.0 itself and the floor applies.
TEST_F(Mode0Test, SpeedJustAboveTheFloorAtEachPrecision) {
  fake(guest_addr::Character_DistanceToPoint2164, "moved").returns_st0(0x1.00000001p-1);
  EXPECT_EQ(speed_testing::argument_at_both_precisions(c, *move_, 2,
                                                       [&] {
                                                         // Restored inside the lambda, because each step
                                                         // lowers the countdown and every run should start
                                                         // alike.
                                                         st32(kObj + 1204, 5);
                                                         step();
                                                       }),
            std::make_pair(1.0f, 0.25f));
}

}  // namespace mode0_test
