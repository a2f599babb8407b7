#include <cmath>
#include <numbers>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_8.h"

namespace shared_distances_test {

constexpr uint32_t kA = 0x500000;
constexpr uint32_t kB = 0x500100;
constexpr uint32_t kOut = 0x500200;
constexpr uint32_t kCharScene = 0x510000;

class SharedDistancesTest : public GuestTest {
 protected:
  // Values pushed on the x87 stack since TOP was `top`.
  int pushed_since(uint32_t top) const { return static_cast<int>((top - c.g_fpu_top) & 7); }
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
  }
  double distance(GuestFn fn) {
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_std(fn, kA, kB), 0);
    EXPECT_EQ(pushed_since(top), 1);
    return c.fpop();
  }
};

TEST_F(SharedDistancesTest, DistancesOfWorkedPoints) {
  put_floats(kA, {1.0f, 2.0f, 3.0f, 99.0f});
  put_floats(kB, {4.0f, 6.0f, 3.0f, -99.0f});  // 3, 4, 0: 25 and 5; in x/z 3, 0: 9 and 3
  EXPECT_EQ(distance(DistanceSquared3D), 25.0);
  EXPECT_EQ(distance(Distance3D), 5.0);
  EXPECT_EQ(distance(DistanceSquaredXZ), 9.0);
  EXPECT_EQ(distance(DistanceXZ), 3.0);
}

TEST_F(SharedDistancesTest, RootsFallBackToTheBound) {
  put_floats(kA, {1.0f, 2.0f, 3.0f});
  put_floats(kB, {1.0f, 2.0f, 3.0f});
  EXPECT_EQ(distance(Distance3D), 0.0);
  stf32(guest_data::FloatZero, 0.5f);  // below the bound: the bound
  EXPECT_EQ(distance(Distance3D), 0.5);
  EXPECT_EQ(distance(DistanceXZ), 0.5);
  put_floats(kA, {std::nanf(""), 2.0f, 3.0f});
  EXPECT_EQ(distance(Distance3D), 0.5);
  EXPECT_EQ(distance(DistanceXZ), 0.5);
}

// dz^2 + dy^2 first, then dx^2: the order shows at single precision.
TEST_F(SharedDistancesTest, SquaredDistanceRoundsEachStep) {
  put_floats(kA, {1.0f, 0.0f, 0.0f});
  put_floats(kB, {0.0f, 0.0f, 1e-4f});
  c.g_fpu_cw = 0x007F;
  double got = distance(DistanceSquared3D);
  float q = 1e-4f * 1e-4f;
  EXPECT_EQ(got, static_cast<double>(1.0f + q));  // 1 + 1e-8 rounds to 1 in single precision
  EXPECT_EQ(got, 1.0);
  c.g_fpu_cw = 0x037F;
  got = distance(DistanceSquared3D);
  EXPECT_NE(got, 1.0);
}

TEST_F(SharedDistancesTest, FromTheActiveCharacter) {
  stf32(guest_data::LargeDistanceSentinel, 1e30f);
  EXPECT_EQ(call_std(DistanceSquaredFromActiveCharacter, kA, 2.0f), 0);
  EXPECT_EQ(c.fpop(), static_cast<double>(1e30f));
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {1.0f, 1.0f, 1.0f, 1.0f});
  put_floats(kA, {4.0f, 7.0f, 5.0f});  // dx 3, dy 7 - (2 + 1) = 4, dz 4: 9 + 16 + 16
  EXPECT_EQ(call_std(DistanceSquaredFromActiveCharacter, kA, 2.0f), 0);
  EXPECT_EQ(c.fpop(), 41.0);
  // The x difference is rounded to single precision before it is squared.
  put_floats(kCharScene + 200, {0.1f, 0.0f, 0.0f});
  put_floats(kA, {16777216.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_std(DistanceSquaredFromActiveCharacter, kA, 0.0f), 0);
  float dx = static_cast<float>(16777216.0 - static_cast<double>(0.1f));
  EXPECT_EQ(c.fpop(), static_cast<double>(dx) * dx);
}

TEST_F(SharedDistancesTest, RotateVectorAboutY) {
  struct Case { float angle, x, z, want_x, want_z; };
  const Case cases[] = {
      {0.0f, 3.0f, 4.0f, 3.0f, 4.0f},
      {std::numbers::pi_v<float> / 2, 3.0f, 4.0f, 4.0f, -3.0f},
      {std::numbers::pi_v<float>, 3.0f, 4.0f, -3.0f, -4.0f},
  };
  for (const Case& k : cases) {
    uint32_t top = c.g_fpu_top;
    put_words(kOut, {0, 0, 0, 0});
    EXPECT_EQ(call_std(RotateVectorAboutY, kOut, k.x, 0x7FC01234u, k.z, 0xFFFFFFFFu, k.angle), 0);
    EXPECT_EQ(c.g_eax, kOut);
    EXPECT_EQ(pushed_since(top), 0);
    EXPECT_NEAR(ldf32(kOut), k.want_x, 1e-6);
    EXPECT_NEAR(ldf32(kOut + 8), k.want_z, 1e-6);
    EXPECT_EQ(ld32(kOut + 4), 0x7FC01234u);
    EXPECT_EQ(ld32(kOut + 12), 0xFFFFFFFFu);
  }
}

// The turn bit for bit, below pi/4 (so that the sine and cosine are the C library's): each product
// of a coordinate and the unrounded sine or cosine rounds once, the sum and the difference once
// more: angle -0.7595, (x, z) = (2.0248, -1.4439). Worked out with exact fractions, each step
// rounded to 53 or 24 bits and the stores to float.
TEST_F(SharedDistancesTest, RotateVectorAboutYBitExact) {
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  } cases[] = {{0x037F, 0x401D9A82u, 0x3EB1B7EBu}, {0x007F, 0x401D9A83u, 0x3EB1B7ECu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_std(RotateVectorAboutY, kOut, 2.0248f, 0u, -1.4439f, 0u, -0.7595f), 0);
    EXPECT_EQ(bits(ldf32(kOut)), k.x) << k.cw;
    EXPECT_EQ(bits(ldf32(kOut + 8)), k.z) << k.cw;
  }
}

}  // namespace shared_distances_test
