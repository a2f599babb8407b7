#include <cmath>
#include <map>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/engine_core.h"

namespace steering_test {

constexpr uint32_t kCircles = 0x608000;
constexpr uint32_t kRec = 0x620000;
constexpr uint32_t kObj = 0x630000;
constexpr uint32_t kTarget = 0x640000;
constexpr uint32_t kOut = 0x650000;
constexpr uint32_t kCircleId = 0x0C000021;
constexpr double kPi = 3.14159265358979323846;

struct Circle {
  float x, r, z;
};

class SteeringTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::NormaliseMinLength, 0.0001f);
    stf32(guest_data::FloatHalfPi, static_cast<float>(kPi / 2));
    stf32(guest_data::FloatPi, static_cast<float>(kPi));
    find_ = &fake(guest_addr::AssetManager_Find, "AssetManager_Find").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == kCircleId && resolves_ ? kCircles : 0;
    });
    radius_ = &fake(guest_addr::InvokeLinked324Slot75, "InvokeLinked324Slot75").returns(1).does(
        [this](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 32, r_obj_); });
    // The segment A..B against the circle (M, r) in x/z: the crossing nearer A inside the
    // segment's box, or 0.
    segment_ = &fake(guest_addr::LargeVectorRoutineA, "LargeVectorRoutineA").does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = 0;
      if (second_answer_ >= 0 && segment_->count() > 0 && calls_before_second_ >= 0 &&
          static_cast<int>(segment_->count()) > calls_before_second_) {
        if (second_answer_ == 1) put_floats(k.args[4], {hit_x_, 0, hit_z_, 0});
        g.g_eax = static_cast<uint32_t>(second_answer_);
        return;
      }
      double ax = ldf32(k.args[0]), az = ldf32(k.args[0] + 8);
      double bx = ldf32(k.args[1]), bz = ldf32(k.args[1] + 8);
      double mx = ldf32(k.args[2]), mz = ldf32(k.args[2] + 8);
      double r = k.arg_f32(3);
      double dx = bx - ax, dz = bz - az;
      double a = dx * dx + dz * dz;
      if (a == 0) return;
      double fx = ax - mx, fz = az - mz;
      double b = 2 * (fx * dx + fz * dz), cc = fx * fx + fz * fz - r * r;
      double disc = b * b - 4 * a * cc;
      if (disc < 0) return;
      for (double t : {(-b - std::sqrt(disc)) / (2 * a), (-b + std::sqrt(disc)) / (2 * a)}) {
        if (t >= 0 && t <= 1) {
          put_floats(k.args[4], {static_cast<float>(ax + t * dx), 0, static_cast<float>(az + t * dz), 0});
          g.g_eax = 1;
          return;
        }
      }
    });
  }
  void circles(const std::vector<Circle>& cs) {
    st32(kCircles + 72, static_cast<uint32_t>(cs.size()));
    st32(kCircles + 76, 0x20);
    for (size_t i = 0; i < cs.size(); ++i) {
      put_floats(kCircles + 76 + 0x20 + 40 * static_cast<uint32_t>(i), {cs[i].x, cs[i].r, cs[i].z});
    }
    put_words(kRec, {0, 0, kCircleId, 0, 0, 0, 0});
  }
  uint8_t steer(std::initializer_list<float> obj, std::initializer_list<float> target, uint32_t order) {
    put_floats(kObj + 200, obj);
    put_floats(kTarget, target);
    EXPECT_EQ(call_this(PathAsset_SteerQuery, kRec, kObj, kTarget, kOut, order), 16);
    return c.al();
  }
  float r_obj_ = 1.0f;
  bool resolves_ = true;
  int second_answer_ = -1;  // >= 0: the call after calls_before_second_ answers this
  int calls_before_second_ = -1;
  float hit_x_ = 0, hit_z_ = 0;
  FakeGuestFunction *find_, *radius_, *segment_;
};

TEST_F(SteeringTest, NoCircleListOrNoRadius) {
  put_words(kRec, {0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(steer({0, 0, 0, 0}, {0, 0, 10, 0}, 1), 0u);
  EXPECT_EQ(radius_->count(), 0u);
  circles({{0, 2, 0}});
  resolves_ = false;
  EXPECT_EQ(steer({0, 0, 0, 0}, {0, 0, 10, 0}, 1), 0u);
  EXPECT_EQ(ld32(kRec + 8), 0u);
  EXPECT_EQ(radius_->count(), 0u);
  resolves_ = true;
  circles({{0, 2, 0}});
  radius_->returns(0);
  st8(kObj + 126, 1);
  EXPECT_EQ(steer({1, 5, 0, 7}, {0, 0, 10, 0}, 1), 0u);
  EXPECT_EQ(floats_at(kObj + 200, 4), (std::vector<float>{1, 5, 0, 7}));
  EXPECT_EQ(ld8(kObj + 126), 1u);
}

TEST_F(SteeringTest, PushesTheObjectOutOfACircle) {
  circles({{0, 2, 0}});
  st8(kObj + 126, 1);
  // Away from the target so that nothing blocks afterwards.
  steer({1, 5, 0, 7}, {20, 0, 0, 0}, 0);
  // R = 3, len 1: x = 1 + ((0.001 + 3) - 1).
  EXPECT_EQ(floats_at(kObj + 200, 4),
            (std::vector<float>{static_cast<float>(1.0 + (static_cast<double>(0.001f) + 3.0 - 1.0)), 5, 0, 7}));
  EXPECT_EQ(ld8(kObj + 126), 0u);
  // On the rim (len = R) it is pushed too; at the centre it is not.
  st8(kObj + 126, 1);
  steer({3, 5, 0, 7}, {20, 0, 0, 0}, 0);
  EXPECT_EQ(ldf32(kObj + 200), static_cast<float>(3.0 + static_cast<double>(0.001f)));
  st8(kObj + 126, 1);
  steer({0, 5, 0, 7}, {0, 0, 20, 0}, 0);
  EXPECT_EQ(floats_at(kObj + 200, 4), (std::vector<float>{0, 5, 0, 7}));
  EXPECT_EQ(ld8(kObj + 126), 1u);
}

TEST_F(SteeringTest, NothingBlocksNothingWritten) {
  circles({{20, 2, 20}, {0, 0, 0}});  // off the way, and a circle of radius 0
  put_floats(kOut, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(steer({0, 0, -10, 0}, {0, 0, 10, 0}, 1), 0u);
  EXPECT_EQ(floats_at(kOut, 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  // Q lies r_obj beyond the target: (0, 0, 11).
  EXPECT_EQ(ldf32(segment_->call(0).args[1] + 8), 11.0f);
  circles({});
  EXPECT_EQ(steer({0, 0, -10, 0}, {0, 0, 10, 0}, 1), 0u);
}

TEST_F(SteeringTest, DetourPointsBesideTheBlockingCircle) {
  circles({{0, 2, 0}});
  calls_before_second_ = 1;
  second_answer_ = 0;  // no crossing in phase 3: phi = 0
  for (float w : {9.0f}) put_floats(kOut + 32, {w, w, w, w, w, w, w, w});
  EXPECT_EQ(steer({0, 0, -10, 0}, {0, 4, 10, 0}, 0), 1u);
  // theta = pi; R2 = 3; first side psi = pi - pi/2, second psi = pi + pi/2.
  std::vector<float> first = floats_at(kOut + 16, 4), second = floats_at(kOut, 4);
  EXPECT_NEAR(first[0], -3.0f, 1e-5);
  EXPECT_NEAR(first[2], 0.0f, 1e-5);
  EXPECT_EQ(first[1], 4.0f);
  EXPECT_EQ(first[3], 0.0f);
  EXPECT_NEAR(second[0], 3.0f, 1e-5);
  EXPECT_NEAR(second[2], 0.0f, 1e-5);
  EXPECT_EQ(second[1], 4.0f);
  // The order flag clear: +32 on untouched.
  EXPECT_EQ(floats_at(kOut + 32, 8), (std::vector<float>(8, 9.0f)));
  // Phase 3's test runs from P to the rim point W = (2, 2, ~0) of the circle.
  ASSERT_EQ(segment_->count(), 2u);
  EXPECT_NEAR(ldf32(segment_->call(1).args[1]), 2.0f, 1e-5);
  EXPECT_EQ(ldf32(segment_->call(1).args[1] + 4), 2.0f);
  EXPECT_EQ(segment_->call(1).arg_f32(3), 2.0f);
}

TEST_F(SteeringTest, OrderFlagPutsTheNearerPointFirst) {
  circles({{0, 2, 0}});
  calls_before_second_ = 1;
  second_answer_ = 0;
  EXPECT_EQ(steer({0, 0, -10, 0}, {0, 0, 10, 0}, 1), 1u);  // a tie: the first side
  EXPECT_EQ(floats_at(kOut + 32, 4), floats_at(kOut + 16, 4));
  EXPECT_EQ(floats_at(kOut + 48, 4), floats_at(kOut, 4));
  segment_->clear();
  EXPECT_EQ(steer({0, 0, -10, 0}, {1, 0, 10, 0}, 1), 1u);  // the second side is nearer
  EXPECT_EQ(floats_at(kOut + 32, 4), floats_at(kOut, 4));
  EXPECT_EQ(floats_at(kOut + 48, 4), floats_at(kOut + 16, 4));
}

TEST_F(SteeringTest, NearestCrossingWins) {
  circles({{0, 1, 5}, {0, 1, -5}, {0, 1, -5}});
  calls_before_second_ = 3;
  second_answer_ = 0;
  EXPECT_EQ(steer({0, 0, -10, 0}, {0, 0, 10, 0}, 0), 1u);
  // The circle at z = -5 (crossing at -6) beats the one at z = 5; R2 = 2.
  std::vector<float> first = floats_at(kOut + 16, 4);
  EXPECT_NEAR(first[0], -2.0f, 1e-5);
  EXPECT_NEAR(first[2], -5.0f, 1e-5);
  EXPECT_EQ(floats_at(segment_->call(3).args[2], 4), (std::vector<float>{0, 1, -5, 0}));  // M*
}

// With a crossing in phase 3 the side angle opens by phi.
TEST_F(SteeringTest, PhaseThreeCrossingOpensTheAngle) {
  circles({{0, 2, 0}});
  calls_before_second_ = 1;
  second_answer_ = 1;
  hit_x_ = 1.0f;
  hit_z_ = -4.0f;
  EXPECT_EQ(steer({0, 0, -10, 0}, {0, 0, 10, 0}, 0), 1u);
  double theta = static_cast<float>(std::atan2(0.0, -10.0));
  double a = static_cast<float>(kPi / 2) + theta;
  double wx = static_cast<float>(0.0 - 2.0 * std::sin(a)), wz = static_cast<float>(0.0 - 2.0 * std::cos(a));
  double d = std::sqrt((wx - 1) * (wx - 1) + (wz + 4) * (wz + 4));
  double e = std::sqrt(1.0 + 36.0);
  double v = 2.0 * (d / 4.0);
  double phi = static_cast<float>(static_cast<float>(kPi) + std::atan2(v, e + 0.5 * d));
  double psi0 = static_cast<float>(theta + (phi - static_cast<float>(kPi / 2)));
  double psi1 = static_cast<float>(theta + (static_cast<float>(kPi / 2) - phi));
  EXPECT_NEAR(ldf32(kOut + 16), -3.0 * std::sin(psi0), 1e-4);
  EXPECT_NEAR(ldf32(kOut + 24), -3.0 * std::cos(psi0), 1e-4);
  EXPECT_NEAR(ldf32(kOut), -3.0 * std::sin(psi1), 1e-4);
  EXPECT_NEAR(ldf32(kOut + 8), -3.0 * std::cos(psi1), 1e-4);
}

// Every step of the push-out and of the way beyond the target as the query stores or keeps it, at
// both control words: push-out from the circle (0.4, 2.3, 0.2) with r_obj 1.3, and Q = T + D for
// P (0.3, -9.7), T (1.1, 10.3) with dx kept and dz stored. Worked out with exact fractions,
// rounding to 53 or 24 bits at each step and to float where the steps store.
TEST_F(SteeringTest, PushOutAndTheWayBeyondTheTargetAreExact) {
  r_obj_ = 1.3f;
  const struct {
    uint16_t cw;
    uint32_t x, z, qx, qz;
  } cases[] = {{0x037F, 0x403C900Bu, 0x402FC33Du, 0x3F937360u, 0x41399558u},
               {0x007F, 0x403C900Au, 0x402FC33Cu, 0x3F937360u, 0x41399559u}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    circles({{0.4f, 2.3f, 0.2f}});
    steer({1.1f, 5, 0.9f, 7}, {20, 0, 0, 0}, 0);
    EXPECT_EQ(ld32(kObj + 200), k.x) << std::hex << k.cw;
    EXPECT_EQ(ld32(kObj + 208), k.z) << std::hex << k.cw;
    circles({{20, 1, 20}});
    segment_->clear();
    steer({0.3f, 0, -9.7f, 0}, {1.1f, 0, 10.3f, 0}, 0);
    ASSERT_EQ(segment_->count(), 1u);
    EXPECT_EQ(ld32(segment_->call(0).args[1]), k.qx) << std::hex << k.cw;
    EXPECT_EQ(ld32(segment_->call(0).args[1] + 8), k.qz) << std::hex << k.cw;
  }
}

}  // namespace steering_test
