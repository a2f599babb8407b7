#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"

namespace stick_frame_test {

constexpr uint32_t kActive = 0x500000;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kCamera = 0x568000;
constexpr uint32_t kOut1 = 0x580000;
constexpr uint32_t kOut2 = 0x580100;
constexpr uint32_t kPads = 0x590000;

class StickFrameTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatPi, 3.14159265f);
    st32(guest_data::ActiveCharacter, kActive);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + CameraOwner::kCurrent, kCamera);
    put_words(kOut1, {7, 7, 7, 7});
    put_words(kOut2, {7, 7, 7, 7});
  }
  // The delayed stick (angle, magnitude) and the wrapped angle the fake WrapAngle answers.
  void frame(float angle, float magnitude, float heading, double wrapped) {
    stick_ = &fake(guest_addr::Character_GetDelayedStick, "Stick").pops(8).does(
        [angle, magnitude](GuestContext&, const FakeCall& k) {
          stf32(k.args[0], angle);
          stf32(k.args[1], magnitude);
        });
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").returns_st0(wrapped);
    EXPECT_EQ(call_std(CharacterA_StickInHeadingFrame, kOut1, kOut2, heading), 0);
  }
  FakeGuestFunction *stick_, *wrap_;
};

TEST_F(StickFrameTest, ZeroStickGivesZeroOutputs) {
  frame(1.0f, 0.0f, 0.7f, 1.5);
  EXPECT_EQ(stick_->call(0).ecx, kActive);
  for (uint32_t out : {kOut1, kOut2}) {
    EXPECT_EQ(ldf32(out + Vec4::kX), 0.0f);
    EXPECT_EQ(ld32(out + Vec4::kY), 0u);
    EXPECT_EQ(ldf32(out + Vec4::kZ), 0.0f);
    EXPECT_EQ(ld32(out + Vec4::kW), 0u);
  }
}

TEST_F(StickFrameTest, StickTurnedByCameraThenIntoTheHeadingFrame) {
  stf32(kCamera + CameraModeState::kAngle, 0.25f);
  frame(0.25f, 2.0f, 0.5f, -2.0);
  // WrapAngle gets the half turn plus the heading.
  EXPECT_EQ(wrap_->call(0).arg_f32(0), 3.14159265f + 0.5f);
  // t = 0.5: (x1, z1) = (-2 sin 0.5, -2 cos 0.5); u = 2. In double precision (the default control
  // word) X = x1 cos 2 + z1 sin 2 = -1.19694..., as the formula gives it.
  EXPECT_EQ(bits(ldf32(kOut1 + Vec4::kX)),
            bits(static_cast<float>(-2.0 * std::sin(0.5) * std::cos(2.0) +
                                    -2.0 * std::cos(0.5) * std::sin(2.0))));
  EXPECT_EQ(ld32(kOut1 + Vec4::kY), 0u);
  EXPECT_EQ(ld32(kOut2 + Vec4::kW), 0u);
  // Anchor: straight ahead of a heading of 0 with the half turn wrapped to the double pi: the
  // stick (0, -1) turned by -pi is (sin pi, 1), and the across part of out2 is that same sine.
  stf32(kCamera + CameraModeState::kAngle, 0.0f);
  frame(0.0f, 1.0f, 0.0f, 3.14159265358979);
  EXPECT_EQ(ldf32(kOut1 + Vec4::kZ), 1.0f);
  EXPECT_EQ(ldf32(kOut1 + Vec4::kX), ldf32(kOut2 + Vec4::kX));
}

// The x87's sine and cosine, as FSIN and FCOS leave them.
double fsin_of(GuestContext& g, double v) {
  g.fpush(v);
  x87_op_fsin(g);
  return g.fpop();
}
double fcos_of(GuestContext& g, double v) {
  g.fpush(v);
  x87_op_fcos(g);
  return g.fpop();
}

// Every step of the frame worked out apart from the code at both precisions, each result rounded
// as the control word leaves it; the zero constant K0 takes part in every sum.
TEST_F(StickFrameTest, BitForBitAtEachPrecision) {
  struct Case {
    float camera, angle, magnitude, heading;
    double wrapped;  // what WrapAngle answers for pi + heading
  };
  const Case cases[] = {
      {0.25f, 0.25f, 2.0f, 0.5f, -2.0},
      {1.1f, -0.3f, 0.7f, 2.9f, 0.1},
      {-2.5f, 0.9f, 1.0f, -1.2f, 1.94159265},
  };
  for (uint32_t cw : {0x007Fu, 0x027Fu}) {
    for (const Case& k : cases) {
      c.g_fpu_cw = cw;
      stf32(kCamera + CameraModeState::kAngle, k.camera);
      frame(k.angle, k.magnitude, k.heading, k.wrapped);
      auto r = [cw](double v) { return x87_rounded(cw, v); };
      const double k0 = 0.0, m = k.magnitude, h = k.heading;
      const double t = r(static_cast<double>(k.camera) + k.angle);
      const double st = fsin_of(c, t), ct = fcos_of(c, t);
      const double x1 = r(r(k0 * ct) + r(-m * st));
      const double z1 = r(r(-m * ct) - r(k0 * st));
      const double u = -k.wrapped;
      const double su = fsin_of(c, u), cu = fcos_of(c, u);
      const double x = r(r(x1 * cu) + r(z1 * su));
      const double z = r(r(z1 * cu) - r(x1 * su));
      const double sh = fsin_of(c, h), ch = fcos_of(c, h);
      EXPECT_EQ(bits(ldf32(kOut1 + Vec4::kX)), bits(static_cast<float>(x))) << std::hex << cw;
      EXPECT_EQ(bits(ldf32(kOut1 + Vec4::kZ)), bits(static_cast<float>(z))) << std::hex << cw;
      EXPECT_EQ(bits(ldf32(kOut2 + Vec4::kX)), bits(static_cast<float>(r(r(k0 * sh) + r(x * ch)))))
          << std::hex << cw;
      EXPECT_EQ(bits(ldf32(kOut2 + Vec4::kZ)), bits(static_cast<float>(r(r(k0 * ch) - r(x * sh)))))
          << std::hex << cw;
    }
  }
  // The precision shows: the four words of the outputs differ between the two control words.
  std::vector<uint32_t> words[2];
  for (int i = 0; i < 2; ++i) {
    c.g_fpu_cw = i == 0 ? 0x007Fu : 0x027Fu;
    for (const Case& k : cases) {
      stf32(kCamera + CameraModeState::kAngle, k.camera);
      frame(k.angle, k.magnitude, k.heading, k.wrapped);
      for (uint32_t w : {kOut1 + Vec4::kX, kOut1 + Vec4::kZ, kOut2 + Vec4::kX, kOut2 + Vec4::kZ})
        words[i].push_back(ld32(w));
    }
  }
  EXPECT_NE(words[0], words[1]);
}

TEST_F(StickFrameTest, DeadZone) {
  st32(guest_data::PadManagerObject, kPads);
  st8(guest_data::ActivePadIndex, 2);
  const uint32_t rec = kPads + PadManagerBase::kAnalog + 2 * PadManagerBase::kAnalogStride;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x, y, radius;
    uint8_t rest;
  };
  const Case cases[] = {
      {0.75f, 1.0f, 1.5f, 1},    // d = 1.25
      {0.75f, 1.0f, 1.25f, 0},   // exactly at the radius: deflected
      {-0.75f, 1.0f, 1.0f, 0},
      {nan, 0.0f, 0.5f, 1},    // unordered: resting
      {0.0f, 0.0f, 0.0f, 0},   // d = 0 is not below a zero radius
  };
  for (const Case& k : cases) {
    stf32(rec + PadAnalogRecord::kLeftX, k.x);
    stf32(rec + PadAnalogRecord::kLeftY, k.y);
    stf32(guest_data::Float_2F7758, k.radius);
    c.g_eax = 0xFFFFFF77u;
    EXPECT_EQ(call_std(ActivePadStickInDeadZone), 0);
    EXPECT_EQ(c.al(), k.rest) << k.x << " " << k.radius;
  }
}

}  // namespace stick_frame_test
