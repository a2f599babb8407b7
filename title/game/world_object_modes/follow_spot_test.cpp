#include <algorithm>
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
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace follow_spot_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kChar = 0x510000;
constexpr uint32_t kCharScene = 0x520000;

class FollowSpotTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTen, 2.0f);       // S1
    stf32(guest_data::Float_30C754, 3.0f);   // S2
    stf32(guest_data::FloatOne, 1.0f);       // H
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-4f);
    stf32(guest_data::Float_3090D0, 2.0f);   // V
    stf32(guest_data::FloatQuarter, 1.0f);   // Vmin
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(kChar + 1352, 1);
    put_floats(kCharScene + 200, {10.0f, 0.0f, 20.0f, 1.0f});
    stf32(kCharScene + 220, 0.0f);  // yaw 0: a = 0, b = 3: Q = (10, 1, 23, 1)
    spot_ = &fake(guest_addr::ComputeSpotAroundActiveCharacter, "spot").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, spot_at_[i]);
          g.g_eax = k.args[0];
        });
    keys_ = &fake(guest_addr::AssetManager_FindObjectByKeys, "keys").pops(16).returns(0);
    clamp_ = &fake(guest_addr::ClampToClearLineFromActiveCharacter, "clamp").does(
        [this](GuestContext& g, const FakeCall& k) {
          put_floats(k.args[4], {11.5f, 1.0f, 25.0f, 1.0f});  // 2.5 from Q
          g.set_al(blocked_ ? 1 : 0);
        });
    fake(guest_addr::Character_DistanceToPoint2164, "moved").returns_st0(1.0);
    move_ = &fake(guest_addr::ThirteenModeObject_MoveAroundCharacter, "move").pops(12).does(
        [this](GuestContext& g, const FakeCall& k) {
          target_ = floats_at(k.args[0], 4);
          anchor_ = floats_at(k.args[1], 4);
          g.fpush(7.0);
        });
  }
  double follow() {
    EXPECT_EQ(call_this(ThirteenModeObject_FollowSpotNearCharacter, kObj), 0);
    return c.fpop();
  }
  bool blocked_ = false;
  float spot_at_[4] = {13.0f, 1.0f, 27.0f, 1.0f};  // 5 from Q
  std::vector<float> target_, anchor_;
  FakeGuestFunction *spot_, *keys_, *clamp_, *move_;
};

TEST_F(FollowSpotTest, WithoutTheSummonedObjectEveryFrameClamps) {
  st32(kObj + 1200, 0xF3);
  stf32(kObj + 3076, 1.25f);
  EXPECT_EQ(follow(), 0.0);
  EXPECT_EQ(spot_->call(0).args[1], 3u);
  EXPECT_EQ(anchor_, (std::vector<float>{10.0f, 1.0f, 23.0f, 1.0f}));
  EXPECT_EQ(target_, (std::vector<float>{11.5f, 1.0f, 25.0f, 1.0f}));
  EXPECT_EQ(clamp_->call(0).arg_f32(5), 0.5f);
  EXPECT_EQ(clamp_->call(0).arg_f32(6), 0.5f);
  EXPECT_EQ(ldf32(kObj + 3076), 1.25f);
  EXPECT_EQ(move_->call(0).arg_f32(2), 2.0f);
}

TEST_F(FollowSpotTest, EvenFramesStoreTheReach) {
  keys_->returns(0x600000);
  st32(guest_data::SteppedFrameCount, 2);
  follow();
  EXPECT_EQ(ldf32(kObj + 3076), 10000.0f);
  blocked_ = true;
  follow();
  EXPECT_EQ(ldf32(kObj + 3076), 2.5f);
}

TEST_F(FollowSpotTest, OddFramesCapTheReachWithoutAQuery) {
  keys_->returns(0x600000);
  st32(guest_data::SteppedFrameCount, 3);
  stf32(kObj + 3076, 2.5f);
  follow();
  EXPECT_EQ(clamp_->count(), 0u);
  EXPECT_EQ(target_, (std::vector<float>{11.5f, 1.0f, 25.0f, 1.0f}));  // Q + 2.5 (0.6, 0, 0.8)
  stf32(kObj + 3076, 10000.0f);
  follow();
  EXPECT_EQ(target_, (std::vector<float>{13.0f, 1.0f, 27.0f, 1.0f}));
}

TEST_F(FollowSpotTest, KindHeightsAndTheSpeedFloor) {
  st32(kChar + 1352, 2);
  fake(guest_addr::Character_DistanceToPoint2164, "moved").returns_st0(0.5);  // r = 1 = Vmin
  follow();
  EXPECT_EQ(clamp_->call(0).arg_f32(6), 3.0f);
  EXPECT_EQ(move_->call(0).arg_f32(2), 0.25f);
  st32(kChar + 1352, 4);
  follow();
  EXPECT_EQ(clamp_->call(1).arg_f32(6), 1.5f);
}

// The speed is compared as the x87 holds it and stored as the float argument after the choice:
// r = 2 x (0.5 + 2^-31) lies above Vmin = 1 at 53 bits and is the speed, 1.0 once stored; at 24
// bits the product is 1.0 itself and the floor applies.
TEST_F(FollowSpotTest, SpeedJustAboveTheFloorAtEachPrecision) {
  fake(guest_addr::Character_DistanceToPoint2164, "moved").returns_st0(0x1.00000001p-1);
  EXPECT_EQ(speed_testing::argument_at_both_precisions(c, *move_, 2, [&] { follow(); }),
            std::make_pair(1.0f, 0.25f));
}

// The anchor's offsets come from the unrounded sine and cosine; the length of D, the reciprocal of
// its normalisation, the direction n and the blocked line's offset and sum of squares stay on the
// x87 stack; Q, D, T and the reach are stored (n stored as well would give the 0x037F target
// (-0x1.47ae0ep-3, -0x1.d70a32p-2, 0x1.851eccp-3)). Expected bits from a model of the steps with exact fractions (sine and cosine
// of the yaw as the correctly rounded doubles, the yaw being below pi/4), each x87 step rounded to
// 53 or 24 bits as the control word says and every stored value to f32.
TEST_F(FollowSpotTest, AnchorLengthAndReachKeepTheirIntermediates) {
  stf32(guest_data::FloatTen, 2.7f);      // S1
  stf32(guest_data::Float_30C754, 1.7f);  // S2
  put_floats(kCharScene + 200, {0.06f, 0.9f, 0.31f, 1.0f});
  stf32(kCharScene + 220, 0.43f);
  const float spot[4] = {-0.16f, -0.46f, 0.19f, 1.0f};
  std::copy(spot, spot + 4, spot_at_);
  keys_->returns(0x600000);
  blocked_ = true;
  struct Case {
    uint16_t cw;
    std::vector<float> anchor, target;
  };
  const Case cases[] = {
      {0x037F, {-0x1.10c7f6p+0f, 0x1.e66666p+0f, 0x1.daf12p+0f, 1.0f},
       {-0x1.47ae10p-3f, -0x1.d70a38p-2f, 0x1.851ec0p-3f, 1.0f}},
      {0x007F, {-0x1.10c7f8p+0f, 0x1.e66666p+0f, 0x1.daf12p+0f, 1.0f},
       {-0x1.47ae08p-3f, -0x1.d70a38p-2f, 0x1.851ecp-3f, 1.0f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    st32(guest_data::SteppedFrameCount, 1);  // odd: T = Q + L n
    stf32(kObj + 3076, 10000.0f);
    follow();
    EXPECT_EQ(anchor_, k.anchor);
    EXPECT_EQ(target_, k.target);
    st32(guest_data::SteppedFrameCount, 2);  // even and blocked: the reach to the clamped point
    follow();
    EXPECT_EQ(ldf32(kObj + 3076), 0x1.a59e4cp+4f);
  }
}

// The blocked line's offset E = T - Q is not stored either: with the same anchor and the clamp's
// point below, the same model gives the reach 0x1.caff9cp+4 at 53 bits (E stored:
// 0x1.caff9ep+4, as at 24 bits).
TEST_F(FollowSpotTest, TheBlockedLinesOffsetIsKept) {
  stf32(guest_data::FloatTen, 2.7f);
  stf32(guest_data::Float_30C754, 1.7f);
  put_floats(kCharScene + 200, {0.06f, 0.9f, 0.31f, 1.0f});
  stf32(kCharScene + 220, 0.43f);
  keys_->returns(0x600000);
  clamp_->does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[4], {0x1.a3cf18p+4f, 0x1.f2eaep-2f, 0x1.51638ap+3f, 1.0f});
    g.set_al(1);
  });
  for (const auto& [cw, want] : {std::pair<uint16_t, float>{0x037F, 0x1.caff9cp+4f}, {0x007F, 0x1.caff9ep+4f}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    st32(guest_data::SteppedFrameCount, 2);
    follow();
    EXPECT_EQ(ldf32(kObj + 3076), want);
  }
}

}  // namespace follow_spot_test
