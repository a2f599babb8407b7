#include <bit>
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

// Bit-exact cases at both precision controls, worked out apart from the code with exact fractions
// rounded once per x87 step (53 bits at 0x037F, 24 at 0x007F) and to a float at each store.
// A = (0.1, 0.2, 0.3), B = (1.7, 10.3, 0.9), third point (100.3, 10.3, 0.0123).
class HelixMotionExactTest : public HelixMotionTest {
 protected:
  void SetUp() override {
    HelixMotionTest::SetUp();
    put_floats(kAsset + 92, {0.1f, 0.2f, 0.3f});
    put_floats(kAsset + 132, {1.7f, 10.3f, 0.9f});
    put_floats(kAsset + 172, {100.3f, 10.3f, 0.0123f});
    fake(guest_addr::VectorRoutineC, "Nearest").does([](GuestContext& g, const FakeCall& k) {
      put_floats_at(k.args[0], {1.0f, 5.0f, 0.5f, 0.0f});
      g.g_eax = k.args[0];
    });
    stf32(guest_data::BaseOverFrameRate, 0.1f);
    stf32(guest_data::FloatPi, 3.14159274f);
  }
  static void put_floats_at(uint32_t at, std::initializer_list<float> v) {
    uint32_t i = 0;
    for (float f : v) stf32(at + 4 * i++, f);
  }
};

// The climb: step = 1.3 x 0.1 and |D| stay on the x87 stack until f = step / |D| is stored; the
// motion's y is (D.y f) x dist, with dist = |G - P| = |(-0.5, 0, -0.1)|.
TEST_F(HelixMotionExactTest, ClimbStepAndSegmentLengthStayUnrounded) {
  struct Case {
    uint32_t cw, motion_y, fraction;
  };
  for (Case k : {Case{0x037F, 0x3D85DAA3u, 0x3EF44D7Bu}, Case{0x007F, 0x3D85DAA2u, 0x3EF44D7Au}}) {
    c.g_fpu_cw = k.cw;
    put_floats(kCharScene + 200, {1.5f, 5.0f, 0.6f, 0.0f});
    st32(kColumn + 1044, 0);
    std::vector<float> motion;
    step_->does([&](GuestContext&, const FakeCall& f) { motion = floats_at(f.args[0], 4); });
    call_this(HelixColumn_MoveCharacter, kColumn, kCharacter, 1.3f, 0u);
    EXPECT_EQ(c.al(), 1u);
    ASSERT_EQ(motion.size(), 4u) << std::hex << k.cw;
    EXPECT_EQ(bits(motion[1]), k.motion_y) << std::hex << k.cw;
    EXPECT_EQ(bits(ldf32(kColumn + 1024)), k.fraction) << std::hex << k.cw;
  }
}

// The offset G - A' stays on the x87 stack into the fraction +1024 = |G - A'| / |D|: with the
// nearest point G = (0x1.23b072p+0, 0x1.1d60b8p+2, 0x1.059402p-1) it is 0x3EDB610E at both control
// words; a G - A' rounded to floats gives 0x3EDB610F at 0x037F. Worked out with exact fractions.
TEST_F(HelixMotionExactTest, FractionTakesTheOffsetFromTheStartUnrounded) {
  fake(guest_addr::VectorRoutineC, "Nearest").does([](GuestContext& g, const FakeCall& k) {
    put_floats_at(k.args[0], {0x1.23b072p+0f, 0x1.1d60b8p+2f, 0x1.059402p-1f, 0.0f});
    g.g_eax = k.args[0];
  });
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    c.g_fpu_cw = cw;
    put_floats(kCharScene + 200, {1.5f, 5.0f, 0.6f, 0.0f});
    st32(kColumn + 1044, 0);
    call_this(HelixColumn_MoveCharacter, kColumn, kCharacter, 1.3f, 0u);
    EXPECT_EQ(ld32(kColumn + 1024), 0x3EDB610Eu) << std::hex << cw;
  }
}

// Past B: the exit heading atan2(E3.x - B.x, E3.z - B.z) + pi takes the differences unrounded
// (98.6000030040741 and -0.8876999765634537 at 0x037F; the 24-bit 98.60000610351562 and
// -0.8876999616622925 at 0x007F); the deviation 0.5575838394 and its limit x 0.1 stay unrounded
// until the limit becomes the turn: yaw' = 0.7 - turn.
TEST_F(HelixMotionExactTest, ExitHeadingDeviationAndLimitStayUnrounded) {
  struct Case {
    uint32_t cw;
    double dx, dz;
    uint32_t yaw;
  };
  const double pi_f = static_cast<double>(3.14159274f);
  for (Case k : {Case{0x037F, 98.6000030040741, -0.8876999765634537, 0x3F24ED05u},
                 Case{0x007F, 98.60000610351562, -0.8876999616622925, 0x3F24ED05u}}) {
    c.g_fpu_cw = k.cw;
    put_floats(kCharScene + 200, {1.7f, 10.8f, 0.9f, 0.0f});
    stf32(kCharScene + 220, 0.7f);
    st32(kColumn + 1044, 0);
    fake(guest_addr::Random_Float, "Random").returns_st0(0.0);
    fake(guest_addr::ListAsset_GetEntry, "Entry").pops(4).returns(kAsset + 172);
    stf32(guest_data::Float_3157F8, 0.005f);
    int n = 0;
    auto& wrap = fake(guest_addr::WrapAngle, "Wrap").does([&](GuestContext& g, const FakeCall&) {
      g.fpush(n++ == 0 ? 0.5 : 0.5575838394);
    });
    call_this(HelixColumn_MoveCharacter, kColumn, kCharacter, 1.3f, 0u);
    ASSERT_EQ(wrap.count(), 2u);
    double exit = x87_rounded(k.cw, std::atan2(k.dx, k.dz) + pi_f);
    EXPECT_EQ(bits(std::bit_cast<float>(wrap.call(1).args[0])), bits(static_cast<float>(0.7f - exit))) << std::hex << k.cw;
    EXPECT_EQ(bits(ldf32(kCharScene + 220)), k.yaw) << std::hex << k.cw;
  }
}

// GetExitHeading: atan2 of the unrounded differences of the third and second points.
TEST_F(HelixMotionExactTest, ExitHeadingOfThePathTakesTheDifferencesUnrounded) {
  c.g_fpu_cw = 0x037F;
  call_this(HelixColumn_GetExitHeading, kColumn);
  EXPECT_EQ(c.fpop(), std::atan2(98.6000030040741, -0.8876999765634537));
  c.g_fpu_cw = 0x007F;
  call_this(HelixColumn_GetExitHeading, kColumn);
  EXPECT_EQ(c.fpop(), std::atan2(98.60000610351562, -0.8876999616622925));
}

}  // namespace helix_motion_test
