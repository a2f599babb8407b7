/*
 * Checks the steering call against a body laid out by raw byte offsets in guest memory, with the
 * two quaternion helpers replaced by fakes. The fixture fills in the constants, contact normal and
 * parameters, and steer() writes input and velocity before making the call. One fake feeds the
 * current spin in from axis_angle_, the other records the Euler angles it is handed in angles_.
 * The tests then read the acceleration, steering spin and brake fields back from the body.
 */
#include <bit>
#include <cstdint>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace rolling_body_steering_test {

constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kInput = 0x510000;

using V = std::vector<float>;

class SteeringTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    put_floats(kBody + 136, {0, 1, 0, 0});   // contact normal
    // A brake value already in place, so ZeroInput can show that a zero brake leaves it alone and
    // Brake can show 0.4 replacing it.
    stf32(kBody + 220, 0.7f);
    stf32(kBody + 228 + 24, 2.0f);           // steering spin scale r
    stf32(kBody + 228 + 28, 0.5f);           // spin angle limit
    stf32(kBody + 228 + 32, 3.0f);           // steering scale k
    stf32(kBody + 228 + 36, 2.0f);           // speed limit
    // The lambda reads axis_angle_ at call time, so a test can change the current spin between two
    // steer() calls.
    axis_ = &fake(guest_addr::QuatToAxisAngle, "QuatToAxisAngle").pops(4).does([this](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {axis_angle_[0], axis_angle_[1], axis_angle_[2], axis_angle_[3]});
    });
    euler_ = &fake(guest_addr::QuatFromEuler, "QuatFromEuler").pops(8).does([this](GuestContext&, const FakeCall& k) {
      angles_ = floats_at(k.args[0], 4);
      // Deliberately not of unit length: the (0, 0, 0, 1) expected at +200 can only come from the
      // normalisation that follows.
      put_floats(k.ecx, {0, 0, 0, 2});
    });
  }
  void steer(V input, V velocity, float brake = 0.0f) {
    put_floats(kInput, {input[0], input[1], input[2], input[3]});
    put_floats(kBody + 120, {velocity[0], velocity[1], velocity[2], velocity[3]});
    // Guest arguments are 32-bit words, so the float travels as its bit pattern. The expected 8 is
    // the two stack arguments the function pops.
    EXPECT_EQ(call_this(RollingBody_SetSteering, kBody, kInput, std::bit_cast<uint32_t>(brake)), 8);
  }
  // The default angle of 0 is within the 0.5 limit, so the spin cap stays out of tests that don't
  // set it.
  V axis_angle_ = {1, 0, 0, 0};
  V angles_;
  FakeGuestFunction* axis_ = nullptr;
  FakeGuestFunction* euler_ = nullptr;
};

TEST_F(SteeringTest, ZeroInput) {
  steer({0, 0, 0, 0}, {5, 0, 0, 0});
  EXPECT_EQ(floats_at(kBody + 152, 4), (V{0, 0, 0, 0}));
  EXPECT_EQ(angles_, (V{0, 0, 0, 0}));
  EXPECT_EQ(euler_->call(0).ecx, kBody + 200);
  EXPECT_EQ(euler_->call(0).args[1], 4u);
  EXPECT_EQ(floats_at(kBody + 200, 4), (V{0, 0, 0, 1}));  // normalised
  EXPECT_EQ(axis_->call(0).ecx, kBody + 184);
  EXPECT_EQ(ldf32(kBody + 220), 0.7f);
  EXPECT_EQ(ld8(kBody + 344), 0u);
}

TEST_F(SteeringTest, AccelerationCappedAtTheSpeedLimit) {
  steer({1, 0, 0, 0}, {1, 0, 0, 0});  // d = 1 below 2: k v
  EXPECT_EQ(floats_at(kBody + 152, 4), (V{3, 0, 0, 0}));
  steer({1, 0, 0, 0}, {2, 0, 0, 0});  // d = 2 at the limit: e = 0
  EXPECT_EQ(floats_at(kBody + 152, 4), (V{3, 0, 0, 0}));
  // d = 3, so x is 3 * 1 - 3 * (3 * 1) = -6 and y is 0 - 3 * (1 * 1) = -3.
  steer({1, 0, 0, 0}, {3, 1, 0, 0});  // e = 1: k v - k (V e)
  EXPECT_EQ(floats_at(kBody + 152, 4), (V{-6, -3, 0, 0}));
}

TEST_F(SteeringTest, RollsOverTheContactSurface) {
  steer({1, 0, 0, 0}, {0, 0, 0, 0});
  EXPECT_EQ(angles_, (V{0, 0, -2, 0}));  // about -z, r v.x
  // Spinning past the limit about -z: the part that adds to it is removed.
  axis_angle_ = {0, 0, -1, 1.0f};
  steer({1, 0, 0, 0}, {0, 0, 0, 0});
  EXPECT_EQ(angles_, (V{0, 0, 0, 0}));
  // About +z (opposing) it stays.
  axis_angle_ = {0, 0, 1, -1.0f};
  steer({1, 0, 0, 0}, {0, 0, 0, 0});
  EXPECT_EQ(angles_, (V{0, 0, -2, 0}));
  // Within the limit nothing is removed.
  axis_angle_ = {0, 0, -1, 0.25f};
  steer({1, 0, 0, 0}, {0, 0, 0, 0});
  EXPECT_EQ(angles_, (V{0, 0, -2, 0}));
}

TEST_F(SteeringTest, Brake) {
  steer({0, 0, 0, 0}, {0, 0, 0, 0}, 0.4f);
  EXPECT_EQ(ldf32(kBody + 220), 0.4f);
  EXPECT_EQ(ld8(kBody + 344), 1u);
}

}  // namespace rolling_body_steering_test
