#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"

namespace stick_checks_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kSamples = 0x520000;   // sample n at kSamples + 28 n
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kCamera = 0x540000;
constexpr float kPi = std::numbers::pi_v<float>;

class StickChecksTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    stf32(guest_data::Float_2EE920, 0.05f);              // stick at rest below this
    stf32(guest_data::SmoothedStickThreshold, 0.2f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_2F8EA8, 1.5f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatThreeTenths, 0.3f);
    stf32(guest_data::FloatPi, kPi);
    stf32(guest_data::FloatTwoPi, 2 * kPi);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(kChar + 1816, 1.0f);
  }
  void fake_services(bool flags) {
    clear_calls();
    fake(guest_addr::Character_TestModelFlags1Not8, "Flags").pops(4).returns(0xABCD00u | flags);
    sample_ = &fake(guest_addr::Character_GetInputSample, "Sample").pops(4).does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = kSamples + 28 * k.args[0]; });
    // Folds into one turn around zero, as the title's angle wrap does.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      double a = k.arg_f32(0);
      while (a > std::numbers::pi) a -= 2 * std::numbers::pi;
      while (a < -std::numbers::pi) a += 2 * std::numbers::pi;
      g.fpush(a);
    });
    state_ = &fake(guest_addr::Character_SetBehaviourState, "State").pops(12).returns(0x7700u);
  }
  void sample(uint32_t n, float angle, float magnitude) {
    stf32(kSamples + 28 * n + 16, angle);
    stf32(kSamples + 28 * n + 20, magnitude);
  }
  FakeGuestFunction* state_ = nullptr;
  FakeGuestFunction* sample_ = nullptr;
  FakeGuestFunction* wrap_ = nullptr;
};

TEST_F(StickChecksTest, StateStepTable) {
  struct Case { bool flags; float delayed, m0, m1, smoothed, x, z, scale, min_speed; bool want; size_t samples; };
  const std::vector<Case> cases = {
      {false, 0.0f, 0.0f, 0.0f, 0.3f, 3, 4, 1, 4.9f, true, 2},
      {false, 0.0f, 0.0f, 0.0f, 0.3f, 3, 4, 1, -4.9f, true, 2},   // squared: the sign is lost
      {false, 0.0f, 0.0f, 0.0f, 0.3f, 3, 4, 1, 5.0f, false, 2},   // 25 < 25 fails
      {false, 0.0f, 0.0f, 0.0f, 0.3f, 3, 4, 2, 7.0f, true, 2},    // scaled: 49 < 50
      {true, 0.0f, 0.0f, 0.0f, 0.3f, 3, 4, 1, 0.0f, false, 0},
      {false, 0.05f, 0.0f, 0.0f, 0.3f, 3, 4, 1, 0.0f, false, 0},  // delayed sample not at rest
      {false, 0.0f, 0.05f, 0.0f, 0.3f, 3, 4, 1, 0.0f, false, 1},
      {false, 0.0f, 0.0f, 0.06f, 0.3f, 3, 4, 1, 0.0f, false, 2},
      {false, 0.0f, 0.0f, 0.0f, 0.2f, 3, 4, 1, 0.0f, false, 2},   // smoothed value not above
      {false, 0.0f, 0.0f, 0.0f, std::nanf(""), 3, 4, 1, 0.0f, false, 2},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    fake_services(k.flags);
    stf32(kChar + 1708, k.delayed);
    sample(0, 0.0f, k.m0);
    sample(1, 0.0f, k.m1);
    stf32(kChar + 1712, k.smoothed);
    stf32(kChar + 2132, k.x);
    stf32(kChar + 2136, 100.0f);   // the height plays no part
    stf32(kChar + 2140, k.z);
    stf32(kChar + 1816, k.scale);
    EXPECT_EQ(call_this(Character_StateStep10D3E0, kChar, k.min_speed), 4) << i;
    EXPECT_EQ(c.al(), k.want ? 1u : 0u) << i;
    std::vector<std::string> log = {"Flags"};
    for (size_t s = 0; s < k.samples; ++s) log.push_back("Sample");
    if (k.want) log.push_back("State");
    EXPECT_EQ(call_log(), log) << i;
    if (k.want) {
      const FakeCall& s = state_->calls()[0];
      EXPECT_EQ(s.ecx, kChar);
      EXPECT_EQ(s.args[0], 23u);
      EXPECT_EQ(s.args[1], 0u);
      EXPECT_EQ(s.args[2], 0u);
    }
  }
}

// The squares, their sum, the scaled sum and minSpeed squared all stay on the x87 stack for the
// compare: at 53 bits minSpeed^2 is below the scaled sum, at 24 bits it is not. Both sides from a
// model of the steps with exact fractions, each rounded to 53 or 24 bits as the control word says.
TEST_F(StickChecksTest, StateStepComparesTheKeptMotion) {
  const std::pair<uint16_t, uint8_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    fake_services(false);
    c.g_fpu_cw = cw;
    stf32(kChar + 1708, 0.0f);
    sample(0, 0.0f, 0.0f);
    sample(1, 0.0f, 0.0f);
    stf32(kChar + 1712, 0.3f);
    stf32(kChar + 2132, 0x1.9c54bcp-1f);
    stf32(kChar + 2140, -0x1.0644cap-2f);
    stf32(kChar + 1816, 0x1.3f3c2ep-1f);
    EXPECT_EQ(call_this(Character_StateStep10D3E0, kChar, 0x1.55a7cep-1f), 4);
    EXPECT_EQ(c.al(), want);
    EXPECT_EQ(state_->calls().size(), want);
  }
}

TEST_F(StickChecksTest, WasAction0PressedPassesAlOn) {
  for (uint32_t answer : {0xABCD01u, 0xABCD00u, 0x12345680u}) {
    clear_calls();
    auto& pressed = fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(answer);
    EXPECT_EQ(call_this(Character_WasAction0Pressed, kChar), 0);
    EXPECT_EQ(c.al(), (answer & 0xFF) != 0 ? 1u : 0u);
    ASSERT_EQ(pressed.calls().size(), 1u);
    EXPECT_EQ(pressed.calls()[0].ecx, kChar);
    EXPECT_EQ(pressed.calls()[0].args[0], 0u);
  }
}

// A stick swept by `step` per sample from this frame's angle 0, the camera turned by `cam`.
struct Sweep {
  const char* name;
  bool flags;
  uint32_t camera_type;
  float m0, cam, yaw, step, min_rate;
  float mags[10];
  bool want;
};

TEST_F(StickChecksTest, CameraRelativeStepTable) {
  const float far = kPi;  // facing opposite the stick
  const std::vector<Sweep> cases = {
      {"sweeps 3.6", false, 1, 1.0f, 0.0f, far, 0.4f, 1.9f, {}, true},
      {"aiming camera", false, 3, 1.0f, 0.0f, far, 0.4f, 1.9f, {}, false},
      {"model flags", true, 1, 1.0f, 0.0f, far, 0.4f, 1.9f, {}, false},
      {"stick too weak", false, 1, 0.1f, 0.0f, far, 0.4f, 1.9f, {}, false},
      {"rate not above", false, 1, 1.0f, 0.0f, far, 0.4f, 2.0f, {}, false},
      {"facing the stick", false, 1, 1.0f, 0.0f, 1.4f, 0.4f, 1.9f, {}, false},
      {"sweep below half turn", false, 1, 1.0f, 0.0f, far, 0.3f, 1.9f, {}, false},
      {"sweep above full turn", false, 1, 1.0f, 0.0f, far, 0.75f, 1.9f, {}, false},
      // first term from the camera-relative heading: |-0.35 - 0.35| + 8 x 0.35 = 3.5
      {"heading opens the sweep", false, 1, 1.0f, -0.35f, -0.35f + far, 0.35f, 1.9f, {}, true},
      // |0.35 - 0.35| + 8 x 0.35 = 2.8
      {"heading closes the sweep", false, 1, 1.0f, 0.35f, 0.35f - far, 0.35f, 1.9f, {}, false},
      // sample 2 at full stick: sin(0.8) - 0.5 = 0.217 off axis
      {"off axis below", false, 1, 1.0f, 0.0f, far, 0.4f, 1.9f, {0, 0.1f, 1.0f}, true},
      // plus sample 3: sin(1.2) - 0.5 = 0.432 more
      {"off axis above", false, 1, 1.0f, 0.0f, far, 0.4f, 1.9f, {0, 0.1f, 1.0f, 1.0f}, false},
      // sample 0 only gives the reference: a full magnitude there adds nothing
      {"sample 0 off no axis", false, 1, 1.0f, 0.0f, far, 0.4f, 1.9f, {1.0f}, true},
  };
  for (const Sweep& k : cases) {
    fake_services(k.flags);
    stf32(kChar + 2092, -1.0f);    // rate = -(-1 / 0.5) = 2
    st32(kCamera + 988, k.camera_type);
    stf32(kCamera + 564, k.cam);
    stf32(kScene + 220, k.yaw);
    sample(0, 0.0f, k.m0);
    for (uint32_t n = 1; n < 10; ++n) sample(n, k.step * n, k.mags[n] != 0 ? k.mags[n] : 0.1f);
    EXPECT_EQ(call_this(Character_CameraRelativeStep, kChar, k.min_rate), 4) << k.name;
    EXPECT_EQ(c.al(), k.want ? 1u : 0u) << k.name;
    EXPECT_TRUE(state_->calls().empty()) << k.name;
  }
}

// Sample 2's off-axis share (magnitude x FSIN of its angle, less 0.5) stays on the x87 stack and
// the running sum is stored; the bound is that sum as it comes out at 24 bits, above the one at
// 53 bits, so only the kept share passes. Both sums from a model of the steps with exact
// fractions, the sine taken from the C library (the angle is below pi/4), each step rounded to 53
// or 24 bits as the control word says and the sum to f32.
TEST_F(StickChecksTest, CameraRelativeStepKeepsTheOffAxisShare) {
  stf32(guest_data::FloatThreeTenths, 0x1.6f122p-3f);
  const std::pair<uint16_t, uint8_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    fake_services(false);
    c.g_fpu_cw = cw;
    stf32(kChar + 2092, -1.0f);    // rate 2
    st32(kCamera + 988, 1);
    stf32(kCamera + 564, 0.0f);
    stf32(kScene + 220, kPi);
    sample(0, 0.0f, 1.0f);
    for (uint32_t n = 1; n < 10; ++n) sample(n, 0.4f * n, 0.1f);
    sample(2, 0x1.81f39cp-1f, 0x1.fc1e44p-1f);   // still between samples 1 and 3: the sweep stays 3.6
    EXPECT_EQ(call_this(Character_CameraRelativeStep, kChar, 1.9f), 4);
    EXPECT_EQ(c.al(), want);
  }
}

TEST_F(StickChecksTest, CameraRelativeStepReadsTenSamplesInOrder) {
  fake_services(false);
  stf32(kChar + 2092, -1.0f);
  st32(kCamera + 988, 1);
  stf32(kScene + 220, kPi);
  sample(0, 0.0f, 1.0f);
  for (uint32_t n = 1; n < 10; ++n) sample(n, 0.4f * n, 0.1f);
  EXPECT_EQ(call_this(Character_CameraRelativeStep, kChar, 0.0f), 4);
  std::vector<uint32_t> order;
  std::vector<float> wraps;
  for (const FakeCall& k : sample_->calls()) order.push_back(k.args[0]);
  for (const FakeCall& k : wrap_->calls()) wraps.push_back(k.arg_f32(0));
  std::vector<std::string> log = {"Sample", "Flags", "Wrap"};
  for (int n = 1; n < 10; ++n) log.insert(log.end(), {"Sample", "Wrap", "Wrap"});
  EXPECT_EQ(call_log(), log);
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  ASSERT_EQ(wraps.size(), 19u);   // the facing test, then two per sample
  EXPECT_FLOAT_EQ(wraps[0], -kPi);
  EXPECT_FLOAT_EQ(wraps[1], -0.4f);  // heading - sample 1
  EXPECT_FLOAT_EQ(wraps[2], -0.4f);  // a0 - sample 1
  EXPECT_FLOAT_EQ(wraps[3], 0.4f - 0.8f);
  EXPECT_FLOAT_EQ(wraps[4], -0.8f);
}

TEST_F(StickChecksTest, CameraRelativeStepWithoutCameraFails) {
  fake_services(false);
  st32(kOwner + 1208, 0);
  stf32(kChar + 2092, -1.0f);
  sample(0, 0.0f, 1.0f);
  c.g_eax = 0xFFFFFFFFu;
  EXPECT_EQ(call_this(Character_CameraRelativeStep, kChar, 0.0f), 4);
  EXPECT_EQ(c.g_eax & 0xFF, 0u);
}

}  // namespace stick_checks_test
