#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_4.h"

namespace vector_easing_test {

constexpr uint32_t kOut = 0x500000;
constexpr uint32_t kCur = 0x500100;
constexpr uint32_t kTgt = 0x500200;

class VectorEasingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength, 1e-4f);
  }
  std::vector<float> ease(uint32_t out, float divisor, float max_step) {
    uint32_t esp0 = c.g_esp;
    c.push(bits(max_step));
    c.push(bits(divisor));
    c.push(kTgt);
    c.push(kCur);
    c.push(out);
    c.call(kTestReturn, VectorGeometryQueryA);
    EXPECT_EQ(c.g_esp, esp0 - 20);  // cdecl
    c.g_esp = esp0;
    EXPECT_EQ(c.g_eax, out);
    return floats_at(out, 4);
  }
};

TEST_F(VectorEasingTest, ShortStepsMoveAFractionOfTheWay) {
  put_floats(kCur, {1, 2, 3, 4});
  put_floats(kTgt, {11, 2, 3, 4});
  EXPECT_EQ(ease(kOut, 10.0f, 5.0f), (std::vector<float>{2, 2, 3, 4}));
  // Exactly maxStep long: not capped.
  EXPECT_EQ(ease(kOut, 10.0f, 1.0f), (std::vector<float>{2, 2, 3, 4}));
  // Target equal to current: unchanged.
  put_floats(kTgt, {1, 2, 3, 4});
  EXPECT_EQ(ease(kOut, 10.0f, 0.0f), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(VectorEasingTest, LongStepsAreCappedOverFourComponents) {
  // Step (3, 0, 0, 4) / 1: tested length 3 > 1, normalised over four components (length 5).
  put_floats(kCur, {0, 0, 0, 0});
  put_floats(kTgt, {3, 0, 0, 4});
  std::vector<float> r = ease(kOut, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(r[0], 0.6f);
  EXPECT_FLOAT_EQ(r[3], 0.8f);
  EXPECT_EQ(ldf32(kTgt), 3.0f);  // the target itself is not touched
  // maxStep 0: current unchanged.
  EXPECT_EQ(ease(kOut, 1.0f, 0.0f), (std::vector<float>{0, 0, 0, 0}));
  // A step with w only is not capped (three-component test).
  put_floats(kTgt, {0, 0, 0, 40});
  EXPECT_EQ(ease(kOut, 1.0f, 1.0f), (std::vector<float>{0, 0, 0, 40}));
}

TEST_F(VectorEasingTest, OutMayAliasCurrent) {
  put_floats(kCur, {0, 0, 0, 0});
  put_floats(kTgt, {0, 30, 40, 0});
  std::vector<float> apart = ease(kOut, 2.0f, 5.0f);
  EXPECT_FLOAT_EQ(apart[1], 3.0f);
  EXPECT_FLOAT_EQ(apart[2], 4.0f);
  EXPECT_EQ(ease(kCur, 2.0f, 5.0f), apart);
}

}  // namespace vector_easing_test
