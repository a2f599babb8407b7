#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_d.h"

namespace homing_step_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;
constexpr uint32_t kCharScene = 0x530000;
constexpr uint32_t kHoming = 0x540000;
constexpr uint32_t kHomingScene = 0x550000;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kCamera = 0x570000;

class HomingStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::Float_3150C0, -100.0f);  // K7: time-out
    stf32(guest_data::Float_3150BC, 0.25f);    // K8: arrival
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-4f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::Float_2F7768, 1.0f);
    stf32(guest_data::Float_2FABC0, 0.0f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_2F0AA4, 0.05f);
    stf32(guest_data::Float_30C754, -50.0f);  // K15: homing below this timer
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::Float_2F0AA0, 2.0f);
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {0.0f, 0.0f, 20.0f, 0.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 4, kCharScene);
    put_floats(kCharScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    put_floats(guest_data::DefaultOrientation, {0.1f, 0.2f, 0.3f, 0.4f});
    st32(kHoming + 4, kHomingScene);
    st32(kHoming + 8, 0x321);
    put_floats(kHomingScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
    stf32(kHomingScene + 232, 0.3f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    put_floats(kCamera + 644, {0.0f, 0.0f, -10.0f, 0.0f});
    put_floats(kCamera + 660, {0.0f, 0.0f, -9.0f, 0.0f});
    create_ = &fake(guest_addr::CreateTypedObject, "create").returns(kHoming);
    scale_ = &fake(guest_addr::SceneObject_SetScale, "scale").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { scaled_ = floats_at(k.args[0], 4); });
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "find").pops(8).returns(kHoming);
    progress_ = &fake(guest_addr::GameProgress_SetClampedInt4, "progress").pops(4);
    destroy_ = &fake(guest_addr::RegisteredObject_RequestDestroy, "destroy");
    setpos_ = &fake(guest_addr::SceneObject_SetPosition, "setpos").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { moved_ = floats_at(k.args[0], 4); });
    fake(guest_addr::ClampedArcSin, "asin").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::asin(static_cast<double>(k.arg_f32(0))));
    });
    grow_ = &fake(guest_addr::MoveFloatTowards, "grow").does([this](GuestContext& g, const FakeCall& k) {
      grown_from_ = ldf32(k.args[0]);
      g.fpush(0.35);
    });
  }
  uint32_t rec(uint32_t slot) { return kObj + 1296 + 28 * slot; }
  void prepare(uint32_t slot, float timer, uint32_t id) {
    st32(rec(slot), id);
    st32(rec(slot) + 20, 1);
    stf32(rec(slot) + 24, timer);
  }
  int step(uint32_t slot) { return call_this(ThirteenModeObject_StepHomingSlot, kObj, slot); }
  std::vector<float> scaled_, moved_;
  float grown_from_ = 0.0f;
  FakeGuestFunction *create_, *scale_, *find_, *progress_, *destroy_, *setpos_, *grow_;
};

TEST_F(HomingStepTest, InactiveSlotsDoNothing) {
  stf32(rec(1) + 24, 1.0f);
  EXPECT_EQ(step(1), 4);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(rec(1) + 24), 1.0f);
}

TEST_F(HomingStepTest, TheObjectIsCreatedWhenTheDelayRunsOut) {
  prepare(1, 1.0f, 0);
  step(1);
  EXPECT_EQ(ldf32(rec(1) + 24), 0.5f);
  EXPECT_EQ(create_->count(), 0u);
  step(1);
  EXPECT_EQ(ldf32(rec(1) + 24), 0.0f);
  ASSERT_EQ(create_->count(), 1u);
  const FakeCall& k = create_->call(0);
  EXPECT_EQ(k.args[0], 0x01000013u);
  EXPECT_EQ(k.args[1], 0x0300002Bu);
  EXPECT_EQ(k.arg_f32(2), 1.0f);
  EXPECT_EQ(k.arg_f32(3), 3.0f);  // y + K1
  EXPECT_EQ(k.arg_f32(6), 0.1f);
  EXPECT_EQ(ld32(rec(1)), 0x321u);
  EXPECT_EQ(scale_->call(0).ecx, kHomingScene);
  EXPECT_EQ(scaled_, (std::vector<float>{0.0025f, 0.0025f, 0.0025f, 0.0f}));
  prepare(2, 0.25f, 0);
  step(2);
  EXPECT_EQ(create_->call(1).args[1], 0x03000068u);
}

TEST_F(HomingStepTest, AZeroStartDelayNeverCreates) {
  prepare(0, 0.0f, 0);
  find_->returns(0);
  step(0);
  step(0);
  EXPECT_EQ(create_->count(), 0u);
  EXPECT_EQ(find_->count(), 2u);
  EXPECT_EQ(ld32(rec(0) + 20), 1u);
}

TEST_F(HomingStepTest, ArrivalFinishesWithTheIncrement) {
  prepare(0, -1.0f, 0x321);
  put_floats(kHomingScene + 200, {0.0f, 0.0f, 19.75f, 0.0f});
  st32(guest_data::ProgressClampedValue, 128);
  step(0);
  EXPECT_EQ(progress_->call(0).args[0], 160u);
  EXPECT_EQ(destroy_->call(0).ecx, kHoming);
  EXPECT_EQ(ld32(rec(0) + 20), 0u);
  prepare(0, -1.0f, 0x321);
  st32(guest_data::ProgressClampedValue, 129);
  step(0);
  EXPECT_EQ(progress_->count(), 1u);
  EXPECT_EQ(destroy_->count(), 2u);
}

TEST_F(HomingStepTest, FallingBehindTheCameraFinishes) {
  prepare(0, -1.0f, 0x321);
  put_floats(kHomingScene + 200, {0.0f, 0.0f, -11.0f, 0.0f});  // behind the apex
  step(0);
  EXPECT_EQ(destroy_->count(), 1u);
}

TEST_F(HomingStepTest, FlightOnTheStartVelocityTurnsAndGrows) {
  prepare(0, -1.0f, 0x321);
  put_floats(rec(0) + 4, {0.0f, 2.0f, 0.0f, 0.0f});
  step(0);
  EXPECT_EQ(moved_, (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));  // v x dt
  EXPECT_EQ(floats_at(rec(0) + 4, 4), (std::vector<float>{0.0f, 2.0f, 0.0f, 0.0f}));
  EXPECT_NEAR(ldf32(kHomingScene + 216), std::numbers::pi / 2, 1e-6);  // asin of the unit y
  EXPECT_NEAR(ldf32(kHomingScene + 220), std::numbers::pi, 1e-6);      // atan2(0, 0) + pi
  EXPECT_EQ(grow_->call(0).arg_f32(1), 0.4f);
  EXPECT_EQ(grow_->call(0).arg_f32(2), 1.0f);
  EXPECT_EQ(grown_from_, 0.3f);
  EXPECT_EQ(scaled_, (std::vector<float>{0.35f, 0.35f, 0.35f, 0.0f}));
}

TEST_F(HomingStepTest, HomingBlendsTowardsTheCompanion) {
  prepare(0, -60.0f, 0x321);
  put_floats(rec(0) + 4, {0.0f, 2.0f, 0.0f, 0.0f});
  step(0);
  // len 20, L = 10 (not above 10): k = 10; c = 1 (capped): v = N x 10 + 0 x v = (0, 0, 10, 0).
  EXPECT_EQ(floats_at(rec(0) + 4, 4), (std::vector<float>{0.0f, 0.0f, 10.0f, 0.0f}));
  EXPECT_EQ(moved_, (std::vector<float>{0.0f, 0.0f, 5.0f, 0.0f}));
}

// The blend factors L, k and c stay on the x87 stack from the distance to the velocity, and so do
// the offset V and its direction N. Expected bits from a separate model of the step (exact
// fractions rounded to float64 or float32 per operation, float32 at each store); V and N stored
// as floats would give 0x3E861AB6 and 0xBD85EA6C in lanes 1 and 2 at 0x037F.
TEST_F(HomingStepTest, HomingBlendIsBitExactAtBothPrecisions) {
  stf32(guest_data::FloatHalf, 0.37f);
  stf32(guest_data::Float_2F7768, 1.3f);
  stf32(guest_data::Float_2FABC0, 0.21f);
  stf32(guest_data::FloatTenth, 0.11f);
  struct Row {
    uint32_t cw;
    std::vector<uint32_t> want;
  };
  for (const Row& r : {Row{0x037F, {0xBE4D476D, 0x3E861AB5, 0xBD85EA69, 0}},
                       Row{0x007F, {0xBE4D4774, 0x3E861AB6, 0xBD85EA50, 0}}}) {
    SCOPED_TRACE(r.cw);
    c.g_fpu_cw = r.cw;
    prepare(0, -60.0f, 0x321);
    put_floats(kScene + 200, {-3.97f, 7.49f, 4.78f, 0.0f});
    put_floats(kHomingScene + 200, {-1.36f, 1.19f, -1.44f, 0.0f});
    put_floats(rec(0) + 4, {0.47f, -1.49f, -1.99f, 0.0f});
    step(0);
    std::vector<float> v = floats_at(rec(0) + 4, 4);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(bits(v[i]), r.want[i]) << "lane " << i;
  }
}

// V = S - O and the direction N made from it stay on the x87 stack until the velocity is stored:
// with S = (1 + 2^-23, 1 + 2^-23, 1 + 3 x 2^-23) and O = (-4, -4, -5), V = (5 + 2^-23, 5 + 2^-23,
// 6 + 3 x 2^-23) is no float. Expected bits from a separate model of the steps (exact fractions,
// each x87 step rounded to 53 or 24 bits, the stores to float); V rounded to floats would give
// (0x3FB4A492, 0x3EB85D50, 0x3EA5C4ED) at 0x037F.
TEST_F(HomingStepTest, TheOffsetAndItsDirectionStayOnTheX87Stack) {
  constexpr float kUlp = 0x1p-23f;
  struct Row {
    uint16_t cw;
    std::vector<uint32_t> want;
  };
  for (const Row& r : {Row{0x037F, {0x3FB4A493, 0x3EB85D53, 0x3EA5C4EC, 0}},
                       Row{0x007F, {0x3FB4A493, 0x3EB85D56, 0x3EA5C4F0, 0}}}) {
    SCOPED_TRACE(r.cw);
    c.g_fpu_cw = r.cw;
    prepare(0, -60.0f, 0x321);
    put_floats(kScene + 200, {1.0f + kUlp, 1.0f + kUlp, 1.0f + 3 * kUlp, 0.0f});
    put_floats(kHomingScene + 200, {-4.0f, -4.0f, -5.0f, 0.0f});
    put_floats(rec(0) + 4, {0.47f, -1.49f, -1.99f, 0.0f});
    step(0);
    EXPECT_EQ(words_at(rec(0) + 4, 4), r.want);
  }
}

// Beyond the float range: S and O 3 x 2^127 apart. Kept, V normalises to (1, 0, 0) and the capped
// blend gives the velocity (10, 0, 0, 0); a V rounded to a float would be infinite and the velocity
// NaN.
TEST_F(HomingStepTest, AnOffsetBeyondTheFloatRangeStillNormalises) {
  for (uint16_t cw : {0x037F, 0x007F}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    prepare(0, -60.0f, 0x321);
    put_floats(kScene + 200, {0x3p126f, 0.0f, 0.0f, 0.0f});
    put_floats(kHomingScene + 200, {-0x3p126f, 0.0f, 0.0f, 0.0f});
    put_floats(rec(0) + 4, {0.47f, -1.49f, -1.99f, 0.0f});
    step(0);
    EXPECT_EQ(words_at(rec(0) + 4, 4), (std::vector<uint32_t>{0x41200000, 0, 0, 0}));
  }
}

// The camera test's offsets W = B - A and U = O - A are kept as well: with A = (-1, 1, 0, 0),
// B = (0, 2, 0, 0) and the object at x = -2^-26, U.W = (1 - 2^-26) - 1 is below zero at 53 bits
// and the flight ends; at 24 bits (and with U.x rounded to the float 1) it is zero and goes on.
TEST_F(HomingStepTest, TheCameraTestKeepsItsOffsets) {
  struct Row {
    uint16_t cw;
    size_t destroyed;
  };
  for (const Row& r : {Row{0x037F, 1}, Row{0x007F, 0}}) {
    SCOPED_TRACE(r.cw);
    c.g_fpu_cw = r.cw;
    destroy_->clear();
    prepare(0, -1.0f, 0x321);
    put_floats(kCamera + 644, {-1.0f, 1.0f, 0.0f, 0.0f});
    put_floats(kCamera + 660, {0.0f, 2.0f, 0.0f, 0.0f});
    put_floats(kHomingScene + 200, {-0x1p-26f, 0.0f, 0.0f, 0.0f});
    step(0);
    EXPECT_EQ(destroy_->count(), r.destroyed);
  }
}

}  // namespace homing_step_test
