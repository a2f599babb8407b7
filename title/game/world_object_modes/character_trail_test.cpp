#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/speed_test_support.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_f_states.h"

namespace character_trail_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;
constexpr uint32_t kCharScene = 0x530000;

class CharacterTrailTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);             // K1
    stf32(guest_data::BaseOverFrameRate, 0.5f);    // frame time
    stf32(guest_data::Float_30B7E0, 2.0f);         // K2
    stf32(guest_data::FloatQuarter, 1.0f);         // K3
    stf32(guest_data::FloatOneAndHalf, 3.0f);      // K4
    stf32(guest_data::Float_3150C4, 2.0f);         // K5
    stf32(guest_data::Float_2F61A0, 0.5f);         // K6
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(kChar + 4, kCharScene);
    st32(kChar + 1352, 3);
    put_floats(kCharScene + 200, {0.0f, 0.0f, 10.0f, 1.0f});
    put_floats(kObj + 3080, {0.0f, 0.0f, 9.0f, 1.0f});
    moved_ = &fake(guest_addr::Character_DistanceToPoint2164, "moved").returns_st0(0.5);  // v = 2
    cone_ = &fake(guest_addr::PointInCameraViewCone, "cone").does(
        [this](GuestContext& g, const FakeCall&) { g.set_al(in_view_ ? 1 : 0); });
    pop_ = &fake(guest_addr::ThirteenModeObject_PopWaypoint, "pop");
    push_ = &fake(guest_addr::ThirteenModeObject_PushWaypoint, "push").pops(4).does(
        [this](GuestContext& g, const FakeCall&) { g.set_al(push_ok_ ? 1 : 0); });
    setpos_ = &fake(guest_addr::SceneObject_SetPosition, "setpos").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { placed_ = floats_at(k.args[0], 4); });
    turn_c_ = &fake(guest_addr::ThirteenModeObject_TurnAndMoveTowardsC, "turnC").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          flown_ = floats_at(k.args[0], 4);
          g.fpush(remaining_);
        });
    turn_a_ = &fake(guest_addr::ThirteenModeObject_TurnAndMoveTowardsA, "turnA").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          flown_ = floats_at(k.args[0], 4);
          g.fpush(99.0);
        });
    fake(guest_addr::ActiveCharacterKindValue, "kind").returns_st0(0.75);
    clamp_ = &fake(guest_addr::ClampToClearLineFromActiveCharacter, "clamp").does(
        [this](GuestContext& g, const FakeCall& k) {
          put_floats(k.args[4], {4.0f, 4.0f, 4.0f, 4.0f});
          g.set_al(blocked_ ? 1 : 0);
        });
  }
  double follow() {
    EXPECT_EQ(call_this(ThirteenModeObject_FollowCharacterTrail, kObj), 0);
    return c.fpop();
  }
  void set_waypoints(uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) put_floats(kObj + 1456 + 16 * k, {static_cast<float>(k), 0.0f, 5.0f, 0.0f});
    st32(kObj + 3056, n);
  }
  bool in_view_ = true, push_ok_ = true, blocked_ = false;
  double remaining_ = 3.0;
  std::vector<float> placed_, flown_;
  FakeGuestFunction *moved_, *cone_, *pop_, *push_, *setpos_, *turn_c_, *turn_a_, *clamp_;
};

TEST_F(CharacterTrailTest, ANearCharacterMovesNothing) {
  put_floats(kCharScene + 200, {0.0f, 1.0f, 1.0f, 1.0f});
  EXPECT_FLOAT_EQ(follow(), std::sqrt(2.0f));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"moved"}));
  put_floats(kCharScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(follow(), 0.0);
}

// D and the squared distance stay on the x87 stack and the root is stored as the distance.
// Expected bits from a model of the steps with exact fractions, each x87 step rounded to 53 or 24
// bits as the control word says and the distance to f32 (D here is exact in floats).
TEST_F(CharacterTrailTest, TheNearDistanceKeepsTheSumOfSquares) {
  put_floats(kCharScene + 200, {-0.07f, -0.25f, -0.72f, 1.0f});
  put_floats(kScene + 200, {0.73f, -0.99f, 0.01f, 0.0f});
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.4fca26p+0f}, {0x007F, 0x1.4fca28p+0f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    EXPECT_EQ(follow(), static_cast<double>(want));
  }
  EXPECT_EQ(turn_c_->count() + turn_a_->count(), 0u);
}

// The offset D is not stored: with the character at (0x1.0f21dep+0, 0x1.d3ac96p+0, 0) and the
// object at (-679, -226, 0) the same model gives the distance 0x1.669a76p+9 at 53 bits (D stored:
// 0x1.669a74p+9, as at 24 bits).
TEST_F(CharacterTrailTest, TheDistanceKeepsTheOffset) {
  stf32(guest_data::Float_3150C4, 10000.0f);
  put_floats(kCharScene + 200, {0x1.0f21dep+0f, 0x1.d3ac96p+0f, 0.0f, 1.0f});
  put_floats(kScene + 200, {-679.0f, -226.0f, 0.0f, 0.0f});
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.669a76p+9f}, {0x007F, 0x1.669a74p+9f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    EXPECT_EQ(follow(), static_cast<double>(want));
  }
}

TEST_F(CharacterTrailTest, EmptyListAndAClearLineFliesAtTheCharacter) {
  remaining_ = 7.5;
  EXPECT_EQ(follow(), 7.5);
  EXPECT_EQ(flown_, (std::vector<float>{0.0f, 1.0f, 10.0f, 1.0f}));
  EXPECT_EQ(turn_c_->call(0).arg_f32(1), 2.0f);  // 0.5 x (1 / 0.5) x 2
  EXPECT_EQ(clamp_->call(0).arg_f32(5), 0.0001f);
  EXPECT_EQ(clamp_->call(0).arg_f32(6), 0.5f);
  EXPECT_EQ(push_->count(), 0u);
}

TEST_F(CharacterTrailTest, EmptyListAndABlockedLinePushesTheCharacter) {
  blocked_ = true;
  st32(kChar + 1352, 2);
  EXPECT_EQ(follow(), 10.0);
  EXPECT_EQ(clamp_->call(0).arg_f32(6), 3.0f);
  EXPECT_EQ(push_->call(0).args[0], kObj + 3080);
  EXPECT_EQ(flown_, (std::vector<float>{0.0f, 1.0f, 9.0f, 1.0f}));
}

// The speed is a float local of the routine: v = 0.123456789 x (1 / 0.3) x 1.7 is stored as the
// speed before the state factor 1.3 takes it, and the product is stored again. Expected bits
// worked out with exact fractions rounded to float64 or float32 per step (v x 1.3 from the
// unrounded v would give 0x3F68D2B2 at 0x037F).
TEST_F(CharacterTrailTest, WatchedStateSpeedIsStoredBeforeItsFactor) {
  stf32(guest_data::BaseOverFrameRate, 0.3f);
  stf32(guest_data::Float_30B7E0, 1.7f);
  stf32(guest_data::FloatOneAndHalf, 1.3f);
  stf32(guest_data::FloatQuarter, 0.5f);  // below v: no floor
  st32(kChar + 1352, 7);
  st32(kChar + 2028, 17);
  moved_->returns_st0(0.123456789);
  auto [wide, single] = speed_testing::argument_at_both_precisions(c, *turn_c_, 1, [&] { follow(); });
  EXPECT_EQ(bits(wide), 0x3F68D2B3u);
  EXPECT_EQ(bits(single), 0x3F68D2B3u);
}

TEST_F(CharacterTrailTest, SpeedFloorAndTheWatchedStates) {
  moved_->returns_st0(0.25);  // v = 1 = K3: the floor
  follow();
  EXPECT_EQ(turn_c_->call(0).arg_f32(1), 0.25f);
  st32(kChar + 1352, 7);
  st32(kChar + 2028, 17);
  follow();
  EXPECT_EQ(turn_c_->call(1).arg_f32(1), 0.75f);
}

TEST_F(CharacterTrailTest, AlongTheWaypoints) {
  set_waypoints(3);
  remaining_ = 0.25;  // the oldest is reached
  EXPECT_EQ(follow(), 10.0);
  EXPECT_EQ(flown_, (std::vector<float>{0.0f, 1.0f, 5.0f, 0.0f}));
  EXPECT_EQ(pop_->count(), 1u);
  EXPECT_EQ(setpos_->count(), 0u);
  EXPECT_EQ(clamp_->call(0).arg_f32(0), 2.0f);  // the newest waypoint, lifted
  EXPECT_EQ(clamp_->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(push_->count(), 0u);
}

TEST_F(CharacterTrailTest, OutOfViewTheObjectJumpsToTheOldestWaypoint) {
  set_waypoints(2);
  in_view_ = false;
  follow();
  EXPECT_EQ(cone_->count(), 2u);
  EXPECT_EQ(placed_, (std::vector<float>{0.0f, 0.0f, 5.0f, 0.0f}));
  EXPECT_EQ(pop_->count(), 1u);
}

TEST_F(CharacterTrailTest, AFullListMakesRoomForTheCharacter) {
  set_waypoints(100);
  blocked_ = true;
  push_ok_ = false;
  follow();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"moved", "cone", "turnC", "kind", "clamp", "push",
                                                  "setpos", "pop", "push"}));
  EXPECT_EQ(placed_, (std::vector<float>{4.0f, 4.0f, 4.0f, 4.0f}));
}

}  // namespace character_trail_test
