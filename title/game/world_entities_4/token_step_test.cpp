#include <cmath>
#include <utility>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_4.h"

namespace piece_step_test {

constexpr uint32_t kPiece = 0x500000;
constexpr uint32_t kPiece2 = 0x500100;
constexpr uint32_t kItem = 0x510000;
constexpr uint32_t kLinked = 0x520000;
constexpr uint32_t kLinkedScene = 0x530000;

class StepTest : public GuestTest {
 protected:
  FakeGuestFunction* record_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
  FakeGuestFunction* fall_ = nullptr;
  FakeGuestFunction* grow_ = nullptr;
  FakeGuestFunction* vec_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::FloatSixTenths, 0.6f);
    stf32(guest_data::Float_2FCE58, 1.0f);
    stf32(guest_data::Float_2FD964, 1.0f);
    stf32(guest_data::Float_32ABE4, 0.0f);
    stf32(guest_data::Float_2F61A8, 0.5f);
    stf32(guest_data::Float_2F0AA4, 0.5f);
    put_floats(guest_data::DefaultOrientation, {0, 0, 0, 1});
    const uint32_t base = guest_addr::Piece_Step;
    put_words(guest_data::Piece_Step_JumpTable, {base + 0x24C, base + 0x4FC, base + 0x586, base + 0x5D6, base + 0x6CB});
    record_ = &fake(guest_addr::TrailPoints_Record, "Record");
    sound_ = &fake(guest_addr::Sound_StartAtPoint, "Sound").returns(1);
    fall_ = &fake(guest_addr::Piece_FallStep, "Fall").pops(8).returns(0);
    grow_ = &fake(guest_addr::Piece_UpdateGrowAndMarker, "Grow").pops(8);
    vec_ = &fake(guest_addr::StepVectorTowards, "StepVector").returns_st0(5.0);
    put_floats(guest_data::RecordPool + 9628, {7, 8, 9, 1});
    stf32(guest_data::RecordPool + 9652, 2.0f);
    stf32(guest_data::RecordPool + 9656, 3.0f);
    stf32(guest_data::RecordPool + 9620, 0.7f);
    st32(guest_data::GameStateFrameCounter, 10);
    st32(kPiece + 8, kItem);
    put_floats(kItem + 232, {1, 1, 1, 0});
    put_floats(kPiece + 64, {1, 2, 3, 5});
    put_floats(kPiece + 148, {1.0f, 2.0f});  // g, k
    st8(kPiece + 139, 0xFF);
  }
  uint32_t step(uint32_t piece = kPiece) {
    EXPECT_EQ(call_this(Piece_Step, piece), 0);
    return c.g_eax;
  }
};

TEST_F(StepTest, WaitingPieceCountsDownThenSpawns) {
  auto& spawn = fake(guest_addr::Piece_Spawn, "Spawn").returns(2);
  st8(kPiece + 138, 0);
  st16(kPiece + 140, 3);
  for (uint16_t left : {2, 1, 0}) {
    EXPECT_EQ(step(), 0u);
    EXPECT_EQ(ld16(kPiece + 140), left);
  }
  EXPECT_TRUE(spawn.calls().empty());
  EXPECT_EQ(step(), 2u);
  EXPECT_EQ(spawn.calls().size(), 1u);
  EXPECT_TRUE(record_->calls().empty());
  EXPECT_EQ(floats_at(kPiece + 64, 4), (std::vector<float>{1, 2, 3, 5}));  // not written back
}

TEST_F(StepTest, SharedRefreshRunsOncePerFrame) {
  st8(kPiece + 138, 9);  // no case: only the frame of the step
  st8(kPiece2 + 138, 9);
  st8(kPiece + 137, 1);
  st32(guest_data::PieceStepLandings, 3);
  st32(guest_data::CurrentThirteenModeObject, kLinked);
  st32(kLinked + 4, kLinkedScene);
  put_floats(kLinkedScene + 200, {4, 5, 6, 1});
  put_floats(guest_data::PieceStepCharacterPoint, {9, 9, 9, 9});
  EXPECT_EQ(step(), 0u);
  EXPECT_EQ(ld32(guest_data::PieceStepGuard), 3u);
  EXPECT_EQ(record_->calls().size(), 1u);
  EXPECT_EQ(ld32(guest_data::PieceStepStamp), 10u);
  EXPECT_EQ(ld32(guest_data::PieceStepLandings), 0u);
  EXPECT_EQ(ld8(guest_data::PieceStepLinkedPresent), 1u);
  EXPECT_EQ(floats_at(guest_data::PieceStepLinkedPoint, 4), (std::vector<float>{4, 5, 6, 1}));
  EXPECT_EQ(floats_at(kPiece + 80, 4), (std::vector<float>{7, 8, 9, 1}));  // taker 1: the character point
  EXPECT_EQ(floats_at(kPiece + 64, 4), (std::vector<float>{1, 2, 3, 1}));  // w forced to 1
  // The second piece of the frame uses the stored values.
  st32(kLinked + 1188, 7);
  st8(kPiece2 + 137, 3);  // taker 3 counts as 2
  step(kPiece2);
  EXPECT_EQ(record_->calls().size(), 1u);
  EXPECT_EQ(floats_at(kPiece2 + 80, 4), (std::vector<float>{4, 5, 6, 1}));
  // The next frame refreshes: the linked object in mode 7 drops its pieces.
  st32(guest_data::GameStateFrameCounter, 11);
  auto& ground = fake(guest_addr::FindGroundBelowPoint, "Ground");
  st8(kPiece2 + 138, 4);
  stf32(kPiece2 + 120, 5.0f);
  step(kPiece2);
  EXPECT_EQ(record_->calls().size(), 2u);
  EXPECT_EQ(ground.call(0).args[4], kPiece2 + 80);
  EXPECT_EQ(ld8(kPiece2 + 137), 0u);
  EXPECT_EQ(ld8(kPiece2 + 138), 2u);
  EXPECT_EQ(ldf32(kPiece2 + 120), 0.0f);
  EXPECT_EQ(fall_->calls().size(), 1u);  // the flight ran in the same step
}

TEST_F(StepTest, LaunchWithoutHorizontalOffsetRests) {
  st8(kPiece + 138, 1);
  put_floats(kPiece + 80, {1, 0, 3, 1});
  put_floats(kPiece + 112, {1, 1, 1, 1});
  step();
  EXPECT_EQ(ld8(kPiece + 138), 4u);
  EXPECT_EQ(floats_at(kPiece + 112, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld8(kPiece + 142) & 0x40, 0x40);
}

TEST_F(StepTest, LaunchArcEstimatedAndSimulated) {
  // D = 5, k = 2, g = 1: u = sqrt(20), tUp = u. Estimated (tUp >= 1): E = h = 0.
  put_floats(kPiece + 64, {0, 0, 0, 1});
  put_floats(kPiece + 80, {3, 0, 4, 1});
  st8(kPiece + 138, 1);
  step();
  double u = std::sqrt(20.0);
  EXPECT_EQ(ld8(kPiece + 138), 2u);
  EXPECT_NEAR(ldf32(kPiece + 124), u, 1e-5);
  EXPECT_NEAR(ldf32(kPiece + 120), 5 / (2 * u), 1e-5);
  EXPECT_NEAR(ldf32(kPiece + 112), 3 / (2 * u), 1e-5);
  EXPECT_NEAR(ldf32(kPiece + 116), 4 / (2 * u), 1e-5);
  EXPECT_EQ(floats_at(kPiece + 64, 3), (std::vector<float>{0, 0, 0}));  // no move
  // Simulated: launch 2 above the goal; one frame brings h to 2 - u < 0: E = 1.
  stf32(guest_data::Float_2FD964, 100.0f);
  put_floats(kPiece + 64, {0, 2, 0, 1});
  st8(kPiece + 138, 1);
  step();
  EXPECT_NEAR(ldf32(kPiece + 120), 5 / (1 + 2 * u), 1e-5);
}

// The simulated fall runs until the piece has fallen through its height or reached its fall-speed
// limit, however many frames that takes: from 10^7 above the goal with gravity 10^-4 and limit
// 40 (D = 5, rise time 2 x 10^5), the limit comes after 2 x 10^5 frames and the rest of the
// height takes 10^5 more: E about 3 x 10^5, speed 5 / (E + 4 x 10^5). Worked out apart, each
// step rounded to 53 or 24 bits.
TEST_F(StepTest, LaunchSimulatesTheWholeFall) {
  stf32(guest_data::Float_2FD964, 1e9f);
  for (auto [cw, speed] :
       {std::pair<uint16_t, uint32_t>{0x037F, 0x36EFACA7u}, {0x007F, 0x36EF8888u}}) {
    SCOPED_TRACE(testing::Message() << "cw " << cw);
    c.g_fpu_cw = cw;
    put_floats(kPiece + 64, {0, 1e7f, 0, 1});
    put_floats(kPiece + 80, {3, 0, 4, 1});
    put_floats(kPiece + 148, {1e-4f, 40.0f});
    st8(kPiece + 138, 1);
    step();
    EXPECT_EQ(ld8(kPiece + 138), 2u);
    EXPECT_EQ(bits(ldf32(kPiece + 120)), speed);
    EXPECT_NEAR(ldf32(kPiece + 120), 5.0 / 7e5, 1e-8);
  }
}

// A fall that can never end stops where that shows, the frames counted so far its time: with a
// gravity below zero the speed rises, and once it no longer falls (after 15 frames from -14.14)
// the height never falls again; with a gravity too small to change the speed, from a height
// that a frame's fall does not change, nothing moves from the first frame on.
TEST_F(StepTest, LaunchFallThatCannotEndStops) {
  struct Case {
    float gravity, start_y, bound;
    uint32_t speed;
  };
  const Case cases[] = {
      {-1.0f, 1000.0f, 100.0f, 0xBEC0B588u},  // 5 / (15 - 2 x 14.142135)
      {1e-30f, 1e30f, 1e38f, 0},
  };
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << "cw " << cw << " gravity " << k.gravity);
      c.g_fpu_cw = cw;
      stf32(guest_data::Float_2FD964, k.bound);
      put_floats(kPiece + 64, {0, k.start_y, 0, 1});
      put_floats(kPiece + 80, {3, 0, 4, 1});
      put_floats(kPiece + 148, {k.gravity, 20.0f});
      st8(kPiece + 138, 1);
      step();
      EXPECT_EQ(ld8(kPiece + 138), 2u);
      if (k.speed != 0) {
        EXPECT_EQ(bits(ldf32(kPiece + 120)), k.speed);
      }
    }
  }
}

// A gravity below 2^-24 of the speed leaves the speed as it is at 0x007F, while the height still
// falls by a frame's fall: the simulated fall goes on until the height is through (1001 frames
// from 11,800 above the goal with g = 1.3e-7, k = 19.7 and the velocity factor 0.9), as it does
// at 0x037F, where the speed still changes. Speed, velocity x, velocity z and hop speed worked out
// with exact fractions from the arc's formulas, each step rounded to 53 or 24 bits, the stores to
// float.
TEST_F(StepTest, LaunchFallWithAHeldSpeedGoesOnWhileTheHeightFalls) {
  stf32(guest_data::Float_2FD964, 1e9f);
  stf32(guest_data::Float_2FCE58, 0.9f);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // +120, +112, +116, +124
  };
  const Case cases[] = {
      {0x037F, {0x32B9BCAEu, 0x325D84D7u, 0x32951969u, 0x4151B514u}},
      {0x007F, {0x32B9BCADu, 0x325D84D6u, 0x32951968u, 0x4151B514u}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "cw " << k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kPiece + 64, {0.3f, 11800.3f, -0.2f, 1});
    put_floats(kPiece + 80, {2.9f, 0.4f, 3.3f, 1});
    put_floats(kPiece + 148, {1.3e-7f, 19.7f});
    st8(kPiece + 138, 1);
    step();
    EXPECT_EQ(ld8(kPiece + 138), 2u);
    EXPECT_EQ((std::vector<uint32_t>{bits(ldf32(kPiece + 120)), bits(ldf32(kPiece + 112)),
                                     bits(ldf32(kPiece + 116)), bits(ldf32(kPiece + 124))}),
              k.out);
  }
}

// The launch keeps dx and dz unrounded (the hop speed goes on from its store as a float): from
// (0.3, 1.7, -0.2) towards (2.9, 0.4, 3.3) with g = 0.37 and k = 1.9, the speed, velocity x,
// velocity z and hop speed, with the fall time estimated (rise-time bound 0.5) and simulated
// (bound 100). Worked out with exact fractions from the arc's formulas, each step rounded to 53
// or 24 bits, the stores to float; float differences give velocity z 0x3E0C766E (estimated) at
// 0x037F.
TEST_F(StepTest, LaunchArcKeepsItsDifferencesUnrounded) {
  struct Case {
    uint16_t cw;
    float bound;
    std::vector<uint32_t> out;  // +120, +112, +116, +124
  };
  const Case cases[] = {
      {0x037F, 0.5f, {0x3E2EFA66u, 0x3DD0AFF4u, 0x3E0C766Du, 0x408240BCu}},
      {0x007F, 0.5f, {0x3E2EFA66u, 0x3DD0AFF4u, 0x3E0C766Du, 0x408240BCu}},
      {0x037F, 100.0f, {0x3E421936u, 0x3DE77DBEu, 0x3E1BCFB5u, 0x408240BCu}},
      {0x007F, 100.0f, {0x3E421936u, 0x3DE77DBDu, 0x3E1BCFB5u, 0x408240BCu}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "cw " << k.cw << " bound " << k.bound);
    c.g_fpu_cw = k.cw;
    stf32(guest_data::Float_2FD964, k.bound);
    put_floats(kPiece + 64, {0.3f, 1.7f, -0.2f, 1});
    put_floats(kPiece + 80, {2.9f, 0.4f, 3.3f, 1});
    put_floats(kPiece + 148, {0.37f, 1.9f});
    st8(kPiece + 138, 1);
    step();
    EXPECT_EQ(ld8(kPiece + 138), 2u);
    EXPECT_EQ((std::vector<uint32_t>{bits(ldf32(kPiece + 120)), bits(ldf32(kPiece + 112)), bits(ldf32(kPiece + 116)),
                                     bits(ldf32(kPiece + 124))}),
              k.out);
  }
}

// The ballistic arc bit for bit: from (0.3, 1.7, -0.2) towards (2.9, 0.4, 3.3) with the speed
// factor 0.1 and the gravity term 0.013, the frame count, vertical velocity and velocities x, z.
// Worked out with exact fractions, each step rounded to 53 or 24 bits, the difference vector and
// the stores to float.
TEST_F(StepTest, BallisticLaunchBitExact) {
  stf32(guest_data::FloatTenth, 0.1f);
  stf32(guest_data::Float_32ABE4, 0.013f);
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    put_floats(kPiece + 64, {0.3f, 1.7f, -0.2f, 1});
    put_floats(kPiece + 80, {2.9f, 0.4f, 3.3f, 1});
    st8(kPiece + 143, 0x08);
    st8(kPiece + 138, 1);
    step();
    EXPECT_EQ((std::vector<uint32_t>{bits(ldf32(kPiece + 108)), bits(ldf32(kPiece + 124)), bits(ldf32(kPiece + 112)),
                                     bits(ldf32(kPiece + 116))}),
              (std::vector<uint32_t>{0x41A70BB8u, 0xBEAADBBFu, 0x3DFF02A6u, 0x3E2BA43Eu}))
        << cw;
  }
}

TEST_F(StepTest, BallisticLaunch) {
  put_floats(kPiece + 64, {0, 0, 0, 1});
  put_floats(kPiece + 80, {4, 1, 3, 1});
  st8(kPiece + 143, 0x08);
  st8(kPiece + 138, 1);
  step();
  double a = 0.1 * std::sqrt(5.0), n = 5 / a;
  EXPECT_NEAR(ldf32(kPiece + 108), n, 1e-3);
  EXPECT_NEAR(ldf32(kPiece + 124), 1 / n, 1e-6);
  EXPECT_NEAR(ldf32(kPiece + 112), a * 0.8, 1e-6);
  EXPECT_NEAR(ldf32(kPiece + 116), a * 0.6, 1e-6);
}

TEST_F(StepTest, LandingsBounceAndOnlyFourSounds) {
  fall_->returns(1);
  put_floats(kPiece + 80, {1, -4, 3, 7});
  for (int i = 0; i < 5; ++i) {
    st8(kPiece + 138, 2);
    stf32(kPiece + 124, -2.0f);
    st8(kPiece + 142, 0x10);
    step();
    EXPECT_EQ(ld8(kPiece + 138), 3u);
  }
  EXPECT_EQ(sound_->calls().size(), 4u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00023u);
  EXPECT_EQ(ldf32(kPiece + 124), 1.0f);
  EXPECT_EQ(ld8(kPiece + 142), 0u);
  EXPECT_EQ(ldf32(kPiece + 68), -4.0f);
  EXPECT_EQ(grow_->call(0).args[0], 1u);
  // The bounce lands on the goal point and rests.
  step();
  EXPECT_EQ(ld8(kPiece + 138), 4u);
  EXPECT_EQ(floats_at(kPiece + 64, 4), (std::vector<float>{1, -4, 3, 1}));
  EXPECT_EQ(ld8(kPiece + 142) & 0x40, 0x40);
  EXPECT_EQ(grow_->calls().back().args[0], 0u);
}

TEST_F(StepTest, RestSpinsThenStartsHoming) {
  auto& spin = fake(guest_addr::Piece_Spin, "Spin");
  auto& mark = fake(guest_addr::Piece_MarkItemsScaled, "Mark");
  fake(guest_addr::DistanceXZ, "DistXZ").returns_st0(8.0);  // 0.5 x 8 = 4, clamped to 3
  st8(kPiece + 138, 4);
  step();
  EXPECT_EQ(spin.calls().size(), 1u);
  EXPECT_EQ(ld8(kPiece + 138), 4u);
  st8(kPiece + 137, 1);
  st8(kPiece + 142, 0x40);
  put_floats(kPiece + 96, {9, 9, 9, 9});
  step();
  EXPECT_EQ(ld8(kPiece + 138), 5u);
  EXPECT_EQ(ldf32(kPiece + 124), static_cast<float>(std::sqrt(12.0)));  // 2 x (2 x 3)
  EXPECT_EQ(ldf32(kPiece + 120), 0.0f);
  EXPECT_EQ(mark.calls().size(), 1u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00022u);
  EXPECT_EQ(floats_at(kPiece + 96, 4), (std::vector<float>{0, 0, 0, 1}));
  // Without flag 0x40 no hop.
  st8(kPiece + 138, 4);
  st8(kPiece + 142, 0);
  step();
  EXPECT_EQ(ldf32(kPiece + 124), 0.0f);
}

TEST_F(StepTest, HomingCollectsWithinTheRadius) {
  auto& credit = fake(guest_addr::Piece_CreditValue, "Credit").returns(5);
  auto& shrink = fake(guest_addr::Piece_ShrinkAndMoveMarker, "Shrink").pops(8);
  fake(guest_addr::Piece_QueryGoalSegment, "Query").pops(8).returns(0);
  st32(guest_data::CurrentThirteenModeObject, kLinked);
  st32(kLinked + 4, kLinkedScene);
  st8(kPiece + 137, 1);
  st8(kPiece + 138, 5);
  stf32(kPiece + 120, 1.0f);
  vec_->returns_st0(0.7);  // exactly the character radius
  EXPECT_EQ(step(), 1u);
  EXPECT_EQ(credit.calls().size(), 1u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00020u);
  // Speed eased halfway towards the reach 2: 1.5.
  EXPECT_EQ(vec_->call(0).arg_f32(2), 1.5f);
  EXPECT_EQ(vec_->call(0).args[1], kPiece + 80);
  step();  // a second collection in the frame: no sound
  EXPECT_EQ(sound_->calls().size(), 1u);
  st8(kPiece + 137, 2);  // the linked object's radius 0.6
  EXPECT_EQ(step(), 0u);
  EXPECT_EQ(shrink.call(0).arg_f32(0), 0.7f);
}

TEST_F(StepTest, HomingFollowsTheTrailWhenBlocked) {
  auto& query = fake(guest_addr::Piece_QueryGoalSegment, "Query").pops(8).returns(1);
  auto& shrink = fake(guest_addr::Piece_ShrinkAndMoveMarker, "Shrink").pops(8);
  fake(guest_addr::DistanceSquared3D, "Dist2").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(std::fabs(ldf32(k.args[1]) - 2.0f));  // trail point x against 2
  });
  for (int i = 0; i < 3; ++i) put_floats(guest_data::CharacterTrail + 16 * i, {float(i + 1), 0, 0, 0});
  st32(guest_data::CharacterTrail + 320, 3);
  st8(kPiece + 137, 1);
  st8(kPiece + 138, 5);
  st8(kPiece + 136, 0);  // frame 10 even: the query runs
  stf32(kPiece + 120, 2.0f);
  vec_->returns_st0(-1.0);
  step();
  EXPECT_EQ(query.calls().size(), 1u);
  // Nearest point 1 (x = 2), reached: on to point 2.
  EXPECT_EQ(vec_->call(0).args[1], guest_data::CharacterTrail + 16);
  EXPECT_EQ(ld8(kPiece + 139), 2u);
  EXPECT_EQ(shrink.call(0).args[0], 0x7F7FFFFFu);  // no collection while following
  // An odd index skips the query and keeps following; the index stops at the newest point.
  st8(kPiece + 136, 1);
  step();
  EXPECT_EQ(query.calls().size(), 1u);
  EXPECT_EQ(vec_->call(1).args[1], guest_data::CharacterTrail + 32);
  EXPECT_EQ(ld8(kPiece + 139), 2u);
  // A growing piece (scale not 1) flies straight and forgets the trail.
  stf32(kItem + 232, 0.5f);
  step();
  EXPECT_EQ(vec_->call(2).args[1], kPiece + 80);
  EXPECT_EQ(ld8(kPiece + 139), 0xFFu);
}

}  // namespace piece_step_test
