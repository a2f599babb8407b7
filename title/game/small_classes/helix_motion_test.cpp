#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_world_entities_2.h"

namespace helix_motion_test {

constexpr uint32_t kColumn = 0x500000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kAsset = 0x530000;
constexpr uint32_t kCharacter = 0x550000;
constexpr uint32_t kCharScene = 0x560000;

class HelixMotionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kColumn + 16, kNode);
    st32(kNode + 52, 0x0C000001);
    st32(kAsset + 76, 16);
    put_floats(kAsset + 92, {0, 0, 0});
    put_floats(kAsset + 132, {0, 10, 0});
    put_floats(kAsset + 172, {1, 10, 0});
    st32(kCharacter + 4, kCharScene);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.0001f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::Float_315804, 1.0f);
    stf32(guest_data::Float_315800, -1.0f);
    stf32(guest_data::Float_2F7768, 0.01f);
    stf32(guest_data::Float_2FABC0, 100.0f);
    stf32(guest_data::Float_2F3018, 1.0f);
    stf32(guest_data::Float_2F0AA4, 1.0f);
    stf32(guest_data::FloatTenth, 0.1f);
    fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(kAsset);
    fake(guest_addr::VectorRoutineC, "Nearest").does([](GuestContext& g, const FakeCall& k) {
      float y = ldf32(k.args[3] + 4);
      y = y < 0 ? 0 : y > 10 ? 10 : y;
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, i == 1 ? y : 0.0f);
      g.g_eax = k.args[0];
    });
    fake(guest_addr::WrapAngle, "Wrap").returns_st0(0.0);
    fake(guest_addr::RotateVectorAboutY, "Turn").does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, 0);
      g.g_eax = k.args[0];
    });
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, 0);
      g.g_eax = k.args[0];
    });
    step_ = &fake(guest_addr::Character_FrameStepC6F10, "FrameStep").pops(4);
  }
  FakeGuestFunction* step_ = nullptr;
};

TEST_F(HelixMotionTest, BeforeThePlaneThroughANothingHappens) {
  put_floats(kCharScene + 200, {1, -0.5f, 0, 0});
  stf32(kColumn + 1024, 9.0f);
  EXPECT_EQ(call_this(HelixColumn_MoveCharacter, kColumn, kCharacter, 1.0f, 0u), 12);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ldf32(kColumn + 1024), 9.0f);
  EXPECT_EQ(step_->count(), 0u);
}

TEST_F(HelixMotionTest, FinishedColumnReturnsAtOnce) {
  put_floats(kCharScene + 200, {1, 5, 0, 0});
  st32(kColumn + 1044, 3);
  stf32(kColumn + 1024, 9.0f);
  call_this(HelixColumn_MoveCharacter, kColumn, kCharacter, 1.0f, 0u);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ldf32(kColumn + 1024), 9.0f);
  EXPECT_EQ(step_->count(), 0u);
}

TEST_F(HelixMotionTest, CarriesTheCharacterUpTheColumn) {
  put_floats(kCharScene + 200, {1, 5, 0, 0});
  stf32(kCharScene + 220, 0.5f);
  st32(kColumn + 1044, 0);
  std::vector<float> motion;
  step_->does([&](GuestContext&, const FakeCall& k) { motion = floats_at(k.args[0], 4); });
  call_this(HelixColumn_MoveCharacter, kColumn, kCharacter, 1.0f, 0u);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ldf32(kColumn + 1024), 0.5f);
  // The turn is the wrapped value 0: the yaw stays, written back.
  EXPECT_EQ(ldf32(kCharScene + 220), 0.5f);
  ASSERT_EQ(motion.size(), 4u);
  // Climb (0, 10, 0) x 0.05 plus the pull along -x: both scaled by dist = 1.
  EXPECT_NEAR(motion[1], 0.5f, 1e-6);
  EXPECT_LT(motion[0], 0.0f);
  EXPECT_EQ(ld32(kColumn + 1044), 0u);
  // Bit 0 of the flags leaves the yaw alone.
  stf32(kCharScene + 220, 0.7f);
  fake(guest_addr::WrapAngle, "Wrap").returns_st0(5.0);
  call_this(HelixColumn_MoveCharacter, kColumn, kCharacter, 1.0f, 1u);
  EXPECT_EQ(ldf32(kCharScene + 220), 0.7f);
}

TEST_F(HelixMotionTest, BeyondBDrawsTwoRandomsAndSetsBitZero) {
  put_floats(kCharScene + 200, {1, 10.5f, 0, 0});
  auto& random = fake(guest_addr::Random_Float, "Random").returns_st0(0.0);
  fake(guest_addr::ListAsset_GetEntry, "Entry").pops(4).returns(kAsset + 172);
  stf32(guest_data::Float_3157F8, 0.005f);
  call_this(HelixColumn_MoveCharacter, kColumn, kCharacter, 1.0f, 0u);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(random.count(), 2u);
  // a = 0.005 is small and the turn 0: the column marks bit 1 too, and no frame step is made.
  EXPECT_EQ(ld32(kColumn + 1044), 3u);
  EXPECT_EQ(step_->count(), 0u);
}

TEST_F(HelixMotionTest, ExitHeading) {
  EXPECT_EQ(call_this(HelixColumn_GetExitHeading, kColumn), 0);
  EXPECT_EQ(c.fpop(), std::atan2(1.0, 0.0));
  st32(kColumn + 16, 0);
  stf32(guest_data::FloatZero, 0.0f);
  call_this(HelixColumn_GetExitHeading, kColumn);
  EXPECT_EQ(c.fpop(), 0.0);
}

}  // namespace helix_motion_test
