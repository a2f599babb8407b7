/*
 * Runs RigidBody_Integrate on a body laid out in guest memory and compares the record afterwards,
 * largely bit for bit. The fixture plants the constants the step reads, and put_body fills the
 * fields it takes as input; since the step overwrites several of them, put_body must run again
 * before a repeat from the same start. One test checks an ordinary step at two x87 precision
 * settings, the other the edges: zero dt, an impulse exactly at the limit, a zero orientation and
 * a NaN impulse.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_world_entities_2.h"

namespace rigid_body_integrate_test {

constexpr uint32_t kBody = 0x500000;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class RigidBodyIntegrateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The title image's constants as these tests set them: H, L, K2, Ka, Kb, T, U.
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::BodyImpulseLimit, 1.0f);
    stf32(guest_data::FloatQuarter, 0.25f);
    // Ka and Kb differ, so exchanging them in the step would alter the expected orientation.
    stf32(guest_data::Float_2F6B50, -0.5f);
    stf32(guest_data::FloatTwo, 0.25f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    stf32(guest_data::FloatOne, 1.0f);
  }
  void put_vec(uint32_t at, std::vector<float> v) {
    for (size_t i = 0; i < v.size(); ++i) stf32(at + 4 * static_cast<uint32_t>(i), v[i]);
  }
  // Raw words rather than floats, so a last-bit difference or the sign of a zero shows.
  std::vector<uint32_t> words(uint32_t at) {
    return {ld32(at), ld32(at + 4), ld32(at + 8), ld32(at + 12)};
  }
  void put_body() {
    stf32(kBody + RigidBody::kInverseMass, 0.5f);
    stf32(kBody + RigidBody::kVelocityFactor, 0.98f);
    stf32(kBody + RigidBody::kAngularFactor, 0.95f);
    put_vec(kBody + RigidBody::kPosition, {1, 2, 3, 0});
    put_vec(kBody + RigidBody::kVelocity, {0.3f, -1.7f, 2.2f, 0});
    put_vec(kBody + RigidBody::kForce, {0, -9.8f, 0.4f, 0});
    // Length 5 from x, y and z gives m x |J| = 2.5, above the limit of 1, so the step scales by
    // 0.4. The w of 0.5 stays out of the length but is scaled as well.
    put_vec(kBody + RigidBody::kImpulse, {3, 0, 4, 0.5f});
    put_vec(kBody + RigidBody::kInverseInertia, {0.7f, 1.3f, 0.9f, 0});
    put_vec(kBody + RigidBody::kOrientation, {0.1f, 0.2f, 0.3f, 0.927f});
    put_vec(kBody + RigidBody::kAngularVelocity, {0.5f, -1.25f, 2.0f, 0});
    put_vec(kBody + RigidBody::kTorque, {0.2f, 0.1f, -0.3f, 0});
    put_vec(kBody + RigidBody::kAngularImpulse, {0.05f, 0, 0.01f, 0});
  }
};

// Expected words worked out in float32 with a separate script from the step's formulas.
TEST_F(RigidBodyIntegrateTest, OneStepBitExactAtBothPrecisions) {
  // Both control words must give the same words, so the result may not depend on the x87 precision
  // setting.
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    put_body();
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(RigidBody_Integrate, kBody, 0.1f), 4);
    EXPECT_EQ(floats_at(kBody + RigidBody::kPrevPosition, 4), (std::vector<float>{1, 2, 3, 0}));
    EXPECT_EQ(floats_at(kBody + RigidBody::kPrevOrientation, 4),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 0.927f}));
    EXPECT_EQ(words(kBody + RigidBody::kPosition),
              (std::vector<uint32_t>{0x3F83D70Au, 0x3FE71AA0u, 0x404E24DDu, 0u}));
    // For x: 0.5 x (3 x 0.4) + 0.98 x 0.3 = 0.894. For w: 0.5 x (0.5 x 0.4) = 0.1.
    EXPECT_EQ(words(kBody + RigidBody::kVelocity),
              (std::vector<uint32_t>{0x3F64DD30u, 0xC009FBE8u, 0x403E76C9u, 0x3DCCCCCDu}));
    EXPECT_EQ(words(kBody + RigidBody::kOrientation),
              (std::vector<uint32_t>{0x3E2527DFu, 0x3E0E095Cu, 0x3EC1E0C9u, 0x3F6697D2u}));
    EXPECT_EQ(words(kBody + RigidBody::kAngularVelocity),
              (std::vector<uint32_t>{0x3F0624DDu, 0xBF965604u, 0x3FF0E560u, 0u}));
    EXPECT_EQ(floats_at(kBody + RigidBody::kImpulse, 4),
              (std::vector<float>{3, 0, 4, 0.5f}));  // kept
  }
}

// With dt 0 the force and torque terms vanish, leaving the impulses and the velocity factors.
TEST_F(RigidBodyIntegrateTest, ZeroStepAndLimitEdges) {
  put_body();
  put_vec(kBody + RigidBody::kImpulse, {2, 0, 0, 0});      // m x |J| = 1 = L exactly: not scaled
  put_vec(kBody + RigidBody::kOrientation, {0, 0, 0, 0});  // length 0: no renormalisation
  put_vec(kBody + RigidBody::kVelocity, {1, 0, 0, 0});
  call_this(RigidBody_Integrate, kBody, 0.0f);
  EXPECT_EQ(floats_at(kBody + RigidBody::kPosition, 4), (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(ldf32(kBody + RigidBody::kVelocity), 0.5f * 2.0f + 0.98f * 1.0f);
  // Dividing by this zero length would have left NaNs here.
  EXPECT_EQ(floats_at(kBody + RigidBody::kOrientation, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ldf32(kBody + RigidBody::kAngularVelocity), 0.7f * 0.05f + 0.5f * 0.95f);
  // A NaN in the impulse: no scaling, the NaN reaches the velocity.
  put_body();
  put_vec(kBody + RigidBody::kImpulse, {kNaN, 40, 0, 0});
  call_this(RigidBody_Integrate, kBody, 0.0f);
  EXPECT_TRUE(std::isnan(ldf32(kBody + RigidBody::kVelocity)));
  // The lanes are independent, so y stays finite. It takes the whole impulse, 20 - 1.666 = 18.334,
  // although 40 alone would exceed the limit: a NaN length counts as 0.
  EXPECT_EQ(ldf32(kBody + RigidBody::kVelocity + 4), 0.5f * 40.0f + 0.98f * -1.7f);
}

}  // namespace rigid_body_integrate_test
