#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/speed_test_support.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_c.h"

namespace mode6_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kTarget = 0x520000;
constexpr uint32_t kTargetScene = 0x530000;
constexpr uint32_t kCharScene = 0x540000;
constexpr uint32_t kCamera = 0x550000;

class Mode6Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);  // KN
    stf32(guest_data::Float_2F61A0, 0.3f);     // KR
    stf32(guest_data::FloatTenth, 0.25f);      // KA
    stf32(guest_data::FloatFour, 4.0f);        // KC
    stf32(guest_data::Float_2FE094, 2.0f);     // KF
    stf32(guest_data::Float_3150B8, 3.0f);     // KL
    stf32(guest_data::FloatQuarter, 1.0f);
    st32(kObj + 4, kScene);
    st32(kObj + 1188, 6);
    st32(kObj + 1452, 0x77);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
    st32(kTarget + 4, kTargetScene);
    stf32(kTarget + 1212, 1.0f);  // speed 1.5
    put_floats(kTargetScene + 200, {0.0f, 0.0f, 10.0f, 1.0f});
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + 200, {0.0f, 0.0f, -2.0f, 0.0f});
    put_floats(kCamera + 644, {0.0f, 0.0f, 30.0f, 0.0f});  // nearer the chase point than the character
    settle_ = &fake(guest_addr::ThirteenModeObject_SettleIdleAnimation, "settle").pops(4);
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "find").pops(8).returns(kTarget);
    fake(guest_addr::ActiveCharacterKindValue, "kind").returns_st0(0.5);
    clamp_ = &fake(guest_addr::ClampToClearLineFromActiveCharacter, "clamp").does(
        [this](GuestContext& g, const FakeCall& k) {
          for (int i = 0; i < 4; ++i) stf32(k.args[4] + 4 * i, k.arg_f32(i));
          g.set_al(blocked_ ? 1 : 0);
        });
    reset_ = &fake(guest_addr::ThirteenModeObject_ResetWaypoints, "reset").pops(4);
    enter_ = &fake(guest_addr::ThirteenModeObject_SetMode, "enter").pops(4);
    fake(guest_addr::CameraOwner_GetCurrentCamera, "camera").returns(kCamera);
    fake(guest_addr::Camera_GetVector644, "a").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      for (int i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(kCamera + 644 + 4 * i));
      g.g_eax = k.args[0];
    });
    cone_ = &fake(guest_addr::PointInCameraViewCone, "cone").does(
        [this](GuestContext& g, const FakeCall&) { g.set_al(in_cone_ ? 1 : 0); });
    turn_c_ = &fake(guest_addr::ThirteenModeObject_TurnAndMoveTowardsC, "turnC").pops(8).returns_st0(5.0);
    turn_a_ = &fake(guest_addr::ThirteenModeObject_TurnAndMoveTowardsA, "turnA").pops(8).returns_st0(5.0);
    ahead_ = &fake(guest_addr::ThirteenModeObject_CharacterCloseAndAhead, "ahead").pops(12).does(
        [this](GuestContext& g, const FakeCall&) { g.set_al(ahead_answer_ ? 1 : 0); });
    progress_ = &fake(guest_addr::GameProgress_SetClampedInt4, "progress").pops(4);
    sound_ = &fake(guest_addr::Sound_StartAtObject, "sound");
    mark_ = &fake(guest_addr::ThirteenModeObject_MarkState28IfFlagged, "mark");
    anim_ = &fake(guest_addr::ThirteenModeObject_RequestAnimation, "anim").pops(4);
  }
  int step(uint32_t arg = 0) { return call_this(ThirteenModeObject_Mode6, kObj, arg); }
  bool blocked_ = false;
  bool in_cone_ = true;
  bool ahead_answer_ = false;
  FakeGuestFunction *settle_, *find_, *clamp_, *reset_, *enter_, *cone_, *turn_c_, *turn_a_,
      *ahead_, *progress_, *sound_, *mark_, *anim_;
};

TEST_F(Mode6Test, EnterAndOtherArguments) {
  st32(kObj + 1204, 9);
  st32(kObj + 1208, 1);
  EXPECT_EQ(step(1), 4);
  EXPECT_EQ(ld32(kObj + 1204), 0u);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  st32(kObj + 1208, 1);
  EXPECT_EQ(step(2), 4);
  EXPECT_EQ(ld32(kObj + 1208), 1u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(Mode6Test, AMissingTargetReturnsToMode4) {
  find_->returns(0);
  st32(kObj + 3056, 5);
  EXPECT_EQ(step(), 4);
  EXPECT_EQ(ld32(kObj + 3056), 0u);
  EXPECT_EQ(ld32(kObj + 1188), 4u);
  EXPECT_EQ(enter_->count(), 1u);
  EXPECT_EQ(ldf32(kObj + 1248), 0.75f);
  EXPECT_EQ(find_->call(0).args[0], 0x77u);
  st32(kObj + 1452, 0);
  find_->clear();
  step();
  EXPECT_EQ(find_->count(), 0u);
  EXPECT_EQ(enter_->count(), 1u);  // already in mode 4: no second enter
}

TEST_F(Mode6Test, ABlockedLineDropsTheTarget) {
  blocked_ = true;
  st32(kTarget + 952, 0x0F);
  st32(kObj + 1204, 7);
  EXPECT_EQ(step(), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"settle", "find", "kind", "clamp", "reset",
                                                  "enter"}));
  EXPECT_EQ(reset_->call(0).args[0], kObj + 3080);
  EXPECT_EQ(ld32(kTarget + 952), 0x0Bu);
  EXPECT_EQ(ld32(kObj + 1204), 7u);
  EXPECT_EQ(clamp_->call(0).arg_f32(5), 0.0001f);
  EXPECT_EQ(clamp_->call(0).arg_f32(6), 0.5f);
  EXPECT_EQ(clamp_->call(0).args[7], 1u);
}

TEST_F(Mode6Test, ArrivalInTheMainPhase) {
  put_floats(kTargetScene + 200, {0.0f, 0.0f, 0.2f, 1.0f});
  st32(guest_data::ProgressClampedValue, 100);
  EXPECT_EQ(step(), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"settle", "find", "kind", "clamp", "progress",
                                                  "sound", "mark", "enter", "anim"}));
  EXPECT_EQ(progress_->call(0).ecx, guest_data::GameProgressRecord);
  EXPECT_EQ(progress_->call(0).args[0], 132u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00099u);
  EXPECT_EQ(sound_->call(0).args[1], kScene);
  EXPECT_EQ(mark_->call(0).ecx, kTarget);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000136u);
  EXPECT_EQ(ld32(kObj + 1188), 4u);
}

// The distance to the target stays on the x87 stack for the arrival test, and so does the
// difference d = P(target) - P(this). A model of the steps (exact fractions, each x87 step
// rounded to 53 or 24 bits as the control word says, d kept) gives 0.053795899845... at 53 bits,
// below KA, and at 24 bits KA itself. The target at z 10 and the object at z 2^-24 are 10 - 2^-24
// apart, below KA = 10 at 53 bits; rounded to 24 bits the distance is 10, not below.
TEST_F(Mode6Test, TheArrivalTestKeepsTheDistance) {
  turn_c_->returns_st0(50.0);  // a move never ends near enough
  struct Case {
    float ka;
    std::vector<float> target, self;
    uint16_t cw;
    size_t arrivals;
  };
  const std::vector<float> t1 = {-0.158f, -0.238f, -0.062f, 1.0f},
                           s1 = {-0.207f, -0.26f, -0.059f, 0.0f};
  const std::vector<float> t2 = {0.0f, 0.0f, 10.0f, 1.0f}, s2 = {0.0f, 0.0f, 0x1.0p-24f, 0.0f};
  for (const Case& k :
       {Case{0x1.b8b22ep-5f, t1, s1, 0x037F, 1}, Case{0x1.b8b22ep-5f, t1, s1, 0x007F, 0},
        Case{10.0f, t2, s2, 0x037F, 1}, Case{10.0f, t2, s2, 0x007F, 0}}) {
    SCOPED_TRACE(k.cw);
    SCOPED_TRACE(k.ka);
    c.g_fpu_cw = k.cw;
    stf32(guest_data::FloatTenth, k.ka);  // KA
    progress_->clear();
    st32(kObj + 1188, 6);
    st32(kObj + 1204, 0);
    put_floats(kTargetScene + 200, {k.target[0], k.target[1], k.target[2], k.target[3]});
    put_floats(kScene + 200, {k.self[0], k.self[1], k.self[2], k.self[3]});
    step();
    EXPECT_EQ(progress_->count(), k.arrivals);
  }
}

TEST_F(Mode6Test, ExactlyTheArrivalDistanceDoesNotArrive) {
  put_floats(kTargetScene + 200, {0.0f, 0.0f, 0.25f, 1.0f});
  step();
  EXPECT_EQ(progress_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 1204), 2u);  // near for the first time: set to 1 and counted on
}

TEST_F(Mode6Test, TheNearCounterEndsTheMainPhaseWithoutAMove) {
  st32(kObj + 1204, 99);
  step();
  EXPECT_EQ(ld32(kObj + 1204), 100u);
  EXPECT_EQ(ld32(kObj + 1208), 1u);
  EXPECT_EQ(turn_c_->count() + turn_a_->count(), 0u);
}

TEST_F(Mode6Test, InViewTheSpeedFollowsTheLastStep) {
  put_floats(kObj + 3112, {0.0f, 0.0f, -0.25f, 0.0f});  // last step 0.25: speed 0.5 < 1.5
  step();
  ASSERT_EQ(turn_c_->count(), 1u);
  EXPECT_EQ(turn_c_->call(0).arg_f32(1), 0.5f);
  EXPECT_EQ(floats_at(turn_c_->call(0).args[0], 4), (std::vector<float>{0.0f, 0.0f, 10.0f, 1.0f}));
  EXPECT_EQ(progress_->count(), 0u);
  // A long last step: capped at the target's speed; a remaining distance below KA arrives.
  put_floats(kObj + 3112, {0.0f, 0.0f, -5.0f, 0.0f});
  turn_c_->returns_st0(0.125);
  step();
  EXPECT_EQ(turn_c_->call(1).arg_f32(1), 1.5f);
  EXPECT_EQ(progress_->count(), 1u);
  EXPECT_EQ(anim_->count(), 1u);
}

// The two squared distances from the camera and their difference stay on the x87 stack for the
// compare with KC: a model of the steps (exact fractions, each x87 step rounded to 53 or 24 bits as
// the control word says, the differences to f32) gives 43.7893007404... at 53 bits, below KC, and
// KC itself at 24 bits, where the cone is not asked.
TEST_F(Mode6Test, TheCameraDistancesAreKeptForTheViewTest) {
  stf32(guest_data::FloatFour, 0x1.5e507ep+5f);  // KC
  put_floats(kTargetScene + 200, {1.83f, -1.41f, 7.82f, 1.0f});
  put_floats(kCharScene + 200, {1.11f, 2.07f, -0.99f, 0.0f});
  put_floats(kCamera + 644, {-2.44f, 1.8f, 1.83f, 0.0f});
  const std::pair<uint16_t, size_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, asked] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    cone_->clear();
    step();
    EXPECT_EQ(cone_->count(), asked);
  }
}

TEST_F(Mode6Test, FallbackOutsideTheViewOrTooFar) {
  in_cone_ = false;
  step();
  ASSERT_EQ(turn_a_->count(), 1u);
  EXPECT_EQ(turn_a_->call(0).arg_f32(1), 1.5f);
  EXPECT_EQ(ahead_->call(0).args[0], kObj + 3096);
  ahead_answer_ = true;
  step();
  EXPECT_EQ(turn_a_->count(), 1u);  // the character is close and ahead: no move
  // In the cone but the chase point farther from the camera than the character by KC or more.
  in_cone_ = true;
  ahead_answer_ = false;
  cone_->clear();
  put_floats(kCamera + 644, {0.0f, 0.0f, -20.0f, 0.0f});
  step();
  EXPECT_EQ(cone_->count(), 0u);
  EXPECT_EQ(turn_a_->count(), 2u);
  EXPECT_EQ(turn_c_->count(), 0u);
}

TEST_F(Mode6Test, SlowTargetsMoveAtTheLeastSpeed) {
  stf32(kTarget + 1212, 0.2f);  // 0.2 x 1.5 = 0.3 = KR
  in_cone_ = false;
  step();
  EXPECT_EQ(turn_a_->call(0).arg_f32(1), 0.2f);
}

// The target's speed is compared as the x87 holds it and stored after the choice: the float
// 0x3E4CCCCE times 1.5 lies above KR = 0.3f at 53 bits and is the speed, 0.3f once stored; at 24
// bits the product is 0.3f itself and the least speed applies.
TEST_F(Mode6Test, SpeedJustAboveTheLeastAtEachPrecision) {
  st32(kTarget + 1212, 0x3E4CCCCE);
  in_cone_ = false;
  EXPECT_EQ(speed_testing::argument_at_both_precisions(c, *turn_a_, 1, [&] { step(); }),
            std::make_pair(0.3f, 0.2f));
}

TEST_F(Mode6Test, LatePhaseLimitEntersMode4AndStillMoves) {
  st32(kObj + 1208, 1);
  st32(kObj + 1204, 500);
  put_floats(kObj + 3112, {0.0f, 0.0f, -0.1f, 0.0f});
  turn_c_->returns_st0(0.1);
  step();
  EXPECT_EQ(ld32(kObj + 1204), 501u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"settle", "find", "kind", "clamp", "enter",
                                                  "turnC", "progress", "sound", "mark"}));
  EXPECT_NEAR(turn_c_->call(0).arg_f32(1), 0.3f, 1e-6);
  EXPECT_EQ(anim_->count(), 0u);
}

// The last step's length and its product with KF (main phase, x, z, y) or KL (late phase, x, y,
// z) stay on the x87 stack and are stored as the speed. Expected bits from a model of the steps
// with exact fractions, each x87 step rounded to 53 or 24 bits as the control word says, the step
// components and the speed to f32.
TEST_F(Mode6Test, TheLastStepLengthIsKeptIntoTheSpeed) {
  stf32(guest_data::Float_2FE094, 0.7f);  // KF
  stf32(guest_data::Float_3150B8, 1.3f);  // KL
  struct Case {
    uint32_t phase;
    float pos[3], saved[3];
    std::pair<float, float> speed;  // at 0x037F, at 0x007F
  };
  const Case cases[] = {
      {0, {0.91f, 0.9f, -0.89f}, {-0.415f, 0.335f, 0.235f}, {0x1.4785f2p+0f, 0x1.4785f4p+0f}},
      {1, {-0.11f, -0.46f, -0.93f}, {-0.475f, -0.035f, -0.18f}, {0x1.378bc2p+0f, 0x1.378bc4p+0f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.phase);
    EXPECT_EQ(speed_testing::argument_at_both_precisions(c, *turn_c_, 1, [&] {
                st32(kObj + 1208, k.phase);
                for (uint32_t i = 0; i < 3; ++i) {
                  stf32(kScene + 200 + 4 * i, k.pos[i]);
                  stf32(kObj + 3112 + 4 * i, k.saved[i]);
                }
                step();
              }),
              k.speed);
  }
}

TEST_F(Mode6Test, CloseAndAheadTable) {
  stf32(guest_data::FloatQuarter, 4.0f);
  struct Case { float obj_z; float target_z; float z_floor; uint8_t expect; };
  const Case cases[] = {
      {-3.0f, 10.0f, 0.0f, 1},   // 1 away, target beyond the character
      {-3.0f, -10.0f, 0.0f, 0},  // target behind the character
      {-5.0f, 10.0f, 0.0f, 0},   // 3 away: q = 9 > 4
      {-2.0f, 10.0f, 0.0f, 1},   // at the character: dot and q are 0
      {-2.0f, 10.0f, 0.5f, 0},   // the same with a floor above 0
  };
  for (const Case& k : cases) {
    put_floats(kScene + 200, {0.0f, 0.0f, k.obj_z, 0.0f});
    put_floats(0x560000, {0.0f, 0.0f, k.target_z, 0.0f});
    stf32(guest_data::FloatZero, k.z_floor);
    EXPECT_EQ(call_this(ThirteenModeObject_CharacterCloseAndAhead, kObj, 0u, 0x560000u, 1.0f), 12);
    EXPECT_EQ(c.al(), k.expect) << k.obj_z << " " << k.target_z;
  }
}

// The squared distance to the character stays on the x87 stack for the compare: a model of the
// steps (exact fractions, each x87 step rounded to 53 or 24 bits as the control word says, a kept)
// gives 0.98049998384... at 53 bits and 0.98049992322... at 24 bits, and the limit is the float
// between them.
TEST_F(Mode6Test, CloseAndAheadKeepsTheSquaredDistance) {
  stf32(guest_data::FloatQuarter, 0x1.f60418p-1f);
  put_floats(kScene + 200, {-0.6f, -0.11f, -2.78f, 0.0f});
  put_floats(0x560000, {0.0f, 0.0f, 10.0f, 0.0f});
  const std::pair<uint16_t, uint8_t> cases[] = {{0x037F, 0}, {0x007F, 1}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    call_this(ThirteenModeObject_CharacterCloseAndAhead, kObj, 0u, 0x560000u, 1.0f);
    EXPECT_EQ(c.al(), want);
  }
}

// a = Pc - Po is not stored: the character at z -2 and the object at z 2^-24 give a.z =
// -2 - 2^-24, whose square lies above the limit 4 at 0x037F (0); rounded to 24 bits a.z is -2 and
// q = 4 is within the limit at 0x007F (1). The target beyond the character keeps the dot positive.
TEST_F(Mode6Test, CloseAndAheadTakesTheDifferencesUnstored) {
  stf32(guest_data::FloatQuarter, 4.0f);
  put_floats(kScene + 200, {0.0f, 0.0f, 0x1.0p-24f, 0.0f});
  put_floats(0x560000, {0.0f, 0.0f, -10.0f, 0.0f});
  const std::pair<uint16_t, uint8_t> cases[] = {{0x037F, 0}, {0x007F, 1}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    call_this(ThirteenModeObject_CharacterCloseAndAhead, kObj, 0u, 0x560000u, 1.0f);
    EXPECT_EQ(c.al(), want);
  }
}

}  // namespace mode6_test
