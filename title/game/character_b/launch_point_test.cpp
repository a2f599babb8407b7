#include <cmath>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_world_entities_2.h"

namespace launch_point_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kPoint = 0x530000;
constexpr uint32_t kDir = 0x530100;

class LaunchPointTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 316, kModel + 4);
    stf32(guest_data::FloatZero, 0.0f);       // c1
    stf32(guest_data::FloatMinusOne, -1.0f);  // c2
    stf32(guest_data::FloatOne, 1.0f);        // c3
    stf32(guest_data::Float_2F61A0, 2.0f);    // c4
    stf32(guest_data::FloatQuarter, 0.25f);   // c5
  }
  FakeGuestFunction& query(bool found) {
    return fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
        [found](GuestContext& g, const FakeCall& k) {
          if (found) {
            stf32(k.args[1], 1.0f);
            stf32(k.args[1] + 4, 5.0f);
            stf32(k.args[1] + 8, -3.0f);
            st32(k.args[1] + 12, 0x7FC00001u);
          }
          g.g_eax = found ? 1u : 0u;
        });
  }
};

TEST_F(LaunchPointTest, ZeroAnglesGiveTheConstants) {
  auto& q = query(true);
  st32(kDir + 12, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(CharacterB_GetLaunchPointAndDirection, kChar, kPoint, kDir), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(q.calls()[0].ecx, kScene);
  EXPECT_EQ(q.calls()[0].args[0], 0x1000001Bu);
  EXPECT_EQ(q.calls()[0].args[2], 0u);
  EXPECT_EQ(q.calls()[0].args[3], 0u);
  // (c1, c1, -c3, 0): X1 = c1 - 0, Y1 = 0 - c3, dir0 = Y1 x 0 + c1, dir2 = Y1 x 1 - 0.
  EXPECT_EQ(floats_at(kDir, 3), (std::vector<float>{0.0f, 0.0f, -1.0f}));
  EXPECT_EQ(ld32(kDir + 12), 0u);
  // y = (5 - 2) + 0.25; x, z and w raw.
  EXPECT_EQ(floats_at(kPoint, 3), (std::vector<float>{1.0f, 3.25f, -3.0f}));
  EXPECT_EQ(ld32(kPoint + 12), 0x7FC00001u);
}

TEST_F(LaunchPointTest, TheSineIsStoredAndTheCosineKeptInX1Only) {
  // sA rounded to a float before use, cA at full precision in X1 and rounded in Y1: keeping sA,
  // rounding cA in X1 or keeping it in Y1 each changes a component at 53 bits (0x3F2F599D,
  // 0x3F888BE9, 0xBEE11164). Constants c1 to c3 are test values. Expected bits from a python
  // model of the steps (fractions; the host's sine and cosine).
  query(false);
  stf32(guest_data::FloatZero, 0x1.9d6a5cp-1f);
  stf32(guest_data::FloatMinusOne, -0x1.77295cp-1f);
  stf32(guest_data::FloatOne, 0x1.2df68cp-1f);
  stf32(kScene + 216, 0x1.826066p-3f);
  stf32(kModel + 216, 0x1.5c0888p-2f);
  stf32(kScene + 220, 0x1.4cb1e8p-3f);
  stf32(kModel + 220, 0x1.211686p-2f);
  struct Case {
    uint32_t cw, x, y, z;
  };
  for (Case k : {Case{0x037F, 0x3F2F599E, 0x3F888BE8, 0xBEE11165}, Case{0x007F, 0x3F2F599E, 0x3F888BE8, 0xBEE11164}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(CharacterB_GetLaunchPointAndDirection, kChar, kPoint, kDir), 8);
    EXPECT_EQ(ld32(kDir), k.x);
    EXPECT_EQ(ld32(kDir + 4), k.y);
    EXPECT_EQ(ld32(kDir + 8), k.z);
  }
}

TEST_F(LaunchPointTest, AnglesOfSceneAndModelAreSummed) {
  query(false);
  // A = 0.25 + 0.25, B = 1.0 + 0.5 (scene + model).
  stf32(kScene + 216, 0.25f);
  stf32(kModel + 216, 0.25f);
  stf32(kScene + 220, 1.0f);
  stf32(kModel + 220, 0.5f);
  st32(kPoint, 0x12345678);
  EXPECT_EQ(call_this(CharacterB_GetLaunchPointAndDirection, kChar, kPoint, kDir), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kPoint), 0x12345678u);
  // With c1 = 0, c2 = -1, c3 = 1: X1 = sin A, Y1 = -cos A; dir = (Y1 sin B, X1, Y1 cos B).
  double a = 0.5, b = 1.5;
  std::vector<float> d = floats_at(kDir, 4);
  EXPECT_NEAR(d[0], -std::cos(a) * std::sin(b), 1e-6);
  EXPECT_NEAR(d[1], std::sin(a), 1e-6);
  EXPECT_NEAR(d[2], -std::cos(a) * std::cos(b), 1e-6);
  EXPECT_EQ(d[3], 0.0f);
}

TEST_F(LaunchPointTest, NoModelCountsAsZeroAngles) {
  query(false);
  st32(kScene + 316, 0);
  stf32(kScene + 216, 0.0f);
  stf32(kScene + 220, 0.0f);
  EXPECT_EQ(call_this(CharacterB_GetLaunchPointAndDirection, kChar, kPoint, kDir), 8);
  EXPECT_EQ(floats_at(kDir, 4), (std::vector<float>{0.0f, 0.0f, -1.0f, 0.0f}));
}

}  // namespace launch_point_test
