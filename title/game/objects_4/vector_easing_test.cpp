#include <array>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_4.h"

namespace vector_easing_test {

constexpr uint32_t kOut = 0x500000;
constexpr uint32_t kCurrent = 0x500010;
constexpr uint32_t kTarget = 0x500020;

using V4 = std::array<float, 4>;

class VectorEasingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::NormaliseMinLength, {1e-4f});
  }
  V4 ease(const V4& current, const V4& target, float divisor, float max_step, uint32_t out = kOut) {
    put_floats(kCurrent, {current[0], current[1], current[2], current[3]});
    put_floats(kTarget, {target[0], target[1], target[2], target[3]});
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_std(VectorGeometryQueryA, out, kCurrent, kTarget, divisor, max_step), 0);
    EXPECT_EQ(c.g_eax, out);
    EXPECT_EQ(c.g_fpu_top, top);
    return {ldf32(out), ldf32(out + 4), ldf32(out + 8), ldf32(out + 12)};
  }
};

TEST_F(VectorEasingTest, ShortStepsAreTakenWholeAndLongOnesCapped) {
  struct Case {
    V4 current, target;
    float divisor, max_step;
    V4 want;
  };
  const Case cases[] = {
      // A tenth of the way: short enough.
      {{0, 0, 0, 0}, {10, 0, 0, 0}, 10.0f, 5.0f, {1, 0, 0, 0}},
      {{1, 2, 3, 1}, {5, 6, 7, 1}, 4.0f, 10.0f, {2, 3, 4, 1}},
      // (3, 4, 0) has length 5: equal to the cap, so not capped.
      {{0, 0, 0, 0}, {30, 40, 0, 0}, 10.0f, 5.0f, {3, 4, 0, 0}},
      // Length 10 over a cap of 0.5: the unit direction times 0.5.
      {{2, 0, 0, 0}, {102, 0, 0, 0}, 10.0f, 0.5f, {2.5f, 0, 0, 0}},
      // The test reads x, y, z (length 3 > 2.5); the cap normalises over all four (length 5).
      {{0, 0, 0, 0}, {0, 0, 30, 40}, 10.0f, 2.5f, {0, 0, 1.5f, 2.0f}},
      // w alone never triggers the cap.
      {{0, 0, 0, 0}, {0, 0, 0, 400}, 10.0f, 0.5f, {0, 0, 0, 40}},
      // A cap of 0 leaves the vector where it was.
      {{1, 1, 1, 1}, {9, 9, 9, 9}, 2.0f, 0.0f, {1, 1, 1, 1}},
      // Target equal to current.
      {{7, -3, 2, 1}, {7, -3, 2, 1}, 5.0f, 0.1f, {7, -3, 2, 1}},
  };
  for (const Case& k : cases) {
    V4 got = ease(k.current, k.target, k.divisor, k.max_step);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], k.want[i]) << k.divisor << " " << k.max_step << " " << i;
  }
}

TEST_F(VectorEasingTest, CappedLengthIsLeftInTheTargetSlot) {
  uint32_t esp0 = c.g_esp;
  ease({0, 0, 0, 0}, {0, 0, 30, 40}, 10.0f, 2.5f);
  EXPECT_EQ(ldf32(esp0 - 12), 5.0f);  // third of five argument words
  // Uncapped: the slot keeps the pointer.
  ease({0, 0, 0, 0}, {1, 0, 0, 0}, 10.0f, 2.5f);
  EXPECT_EQ(ld32(esp0 - 12), kTarget);
}

TEST_F(VectorEasingTest, OutMayBeCurrentOrTarget) {
  V4 separate = ease({1, 2, 3, 4}, {41, 32, 23, 14}, 3.0f, 0.75f);
  V4 on_current = ease({1, 2, 3, 4}, {41, 32, 23, 14}, 3.0f, 0.75f, kCurrent);
  V4 on_target = ease({1, 2, 3, 4}, {41, 32, 23, 14}, 3.0f, 0.75f, kTarget);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(bits(on_current[i]), bits(separate[i]));
    EXPECT_EQ(bits(on_target[i]), bits(separate[i]));
  }
}

// A zero step under a floor above zero: the length is the floor, the step is kept when the floor
// is not above the cap and capped (direction unchanged, here zero) when it is.
TEST_F(VectorEasingTest, FloorStandsForShortLengths) {
  put_floats(guest_data::FloatZero, {0.25f});
  V4 got = ease({1, 0, 0, 0}, {1, 0, 0, 0}, 4.0f, 0.1f);
  EXPECT_EQ(got, (V4{1, 0, 0, 0}));
}

// One divisor the precision shows in: 1/3 rounded to 24 bits or kept wide before the multiply.
TEST_F(VectorEasingTest, FollowsThePrecisionControl) {
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    c.g_fpu_cw = cw;
    float d = static_cast<float>(x87_rounded(cw, 1.0 - static_cast<double>(0.1f)));
    double k = x87_rounded(cw, 1.0 / 3.0);
    float s = static_cast<float>(x87_rounded(cw, static_cast<double>(d) * k));
    float want = static_cast<float>(x87_rounded(cw, static_cast<double>(0.1f) + s));
    V4 got = ease({0.1f, 0, 0, 0}, {1.0f, 0, 0, 0}, 3.0f, 10.0f);
    EXPECT_EQ(bits(got[0]), bits(want)) << cw;
    EXPECT_NEAR(got[0], 0.4f, 1e-6f);
  }
}

}  // namespace vector_easing_test
