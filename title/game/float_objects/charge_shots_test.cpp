/*
 * Fires the three charge shots in both modes and checks the created object, its start, its motion
 * vector and the side effects. The fixture lays out a slot, a character, a shot and a camera in
 * guest memory and fakes the guest calls; the rotation fakes do real trigonometry, so the expected
 * vectors can be worked out by hand. Fakes that receive vectors by address copy them into the
 * fixture for the tests to compare. Several tests repeat under two FPU control words to show that
 * the results do not depend on the precision.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace charge_shots_test {

constexpr uint32_t kSlot = 0x500000;
constexpr uint32_t kChar = 0x510000;
constexpr uint32_t kScene = 0x511000;
constexpr uint32_t kShot = 0x520000;
constexpr uint32_t kShotScene = 0x521000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCam = 0x541000;

// Float arguments reach the fakes as raw 32-bit words, so they are reinterpreted, not converted.
float fb(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

// Arguments 1 to 4 are the vector by value, 5 is the angle and 0 the output address. At angle 0
// the vector comes back unchanged.
void rot_y(GuestContext&, const FakeCall& k) {
  float x = fb(k.args[1]), y = fb(k.args[2]), z = fb(k.args[3]), w = fb(k.args[4]);
  double a = fb(k.args[5]);
  stf32(k.args[0] + 0, static_cast<float>(x * std::cos(a) + z * std::sin(a)));
  stf32(k.args[0] + 4, y);
  stf32(k.args[0] + 8, static_cast<float>(z * std::cos(a) - x * std::sin(a)));
  stf32(k.args[0] + 12, w);
}

// A positive angle lifts -z and lowers +z: (0, 0, -1) becomes (0, sin a, -cos a). This is why the
// camera path passes a negated pitch.
void rot_x(GuestContext&, const FakeCall& k) {
  float x = fb(k.args[1]), y = fb(k.args[2]), z = fb(k.args[3]), w = fb(k.args[4]);
  double a = fb(k.args[5]);
  stf32(k.args[0] + 0, x);
  stf32(k.args[0] + 4, static_cast<float>(y * std::cos(a) - z * std::sin(a)));
  stf32(k.args[0] + 8, static_cast<float>(z * std::cos(a) + y * std::sin(a)));
  stf32(k.args[0] + 12, w);
}

class ChargeShotsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 4, kScene);
    // A motion scale of 1 leaves the character's movement unchanged in Counter20's product.
    put_floats(kChar + 1816, {1.0f});
    // Yaw is the second angle and is 0; the other angles are non-zero, so reading the wrong one
    // would turn the shot.
    put_floats(kScene + 216, {0.1f, 0.0f, 0.3f, 0.4f});
    st32(kShot + 4, kShotScene);
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatQuarter, {0.25f});
    // These are test values that do not follow the constants' names. With t = 0.5 they give speeds
    // of 2 + 4 x 0.5 = 4 and 1 + 2 x 0.5 = 2, powers of two that multiply without rounding.
    put_floats(guest_data::FloatTenth, {2.0f});
    put_floats(guest_data::Float_31BA04, {4.0f});
    put_floats(guest_data::Float_2FABC0, {1.0f});
    put_floats(guest_data::Float_30E278, {2.0f});
    put_floats(guest_data::FloatQuarterPi, {0.25f});
    put_floats(guest_data::Float_31BA00, {0.5f});
    put_floats(guest_data::FloatMinusQuarterPi, {-0.5f});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {1e-4f});
    put_floats(kSlot + 36, {1.0f, 2.0f});  // t = 0.5
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCam);
    put_floats(kCam + 644, {1.0f, 2.0f, 3.0f, 1.0f});
    // The look-at point is 10 units from the eye, so the view only becomes (0, 0, 1) after
    // normalising.
    put_floats(kCam + 660, {1.0f, 2.0f, 13.0f, 1.0f});  // looking along +z
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
      stf32(k.args[1] + 0, 5.0f);
      stf32(k.args[1] + 4, 6.0f);
      stf32(k.args[1] + 8, 7.0f);
      stf32(k.args[1] + 12, 1.0f);
      g.g_eax = 1;
    });
    // The start position lies in a guest stack local of the shot function, so it is copied while
    // the call is running.
    create_ = &fake(guest_addr::ObjectFactory_Create, "Create").pops(20).does([this](GuestContext& g, const FakeCall& k) {
      start_ = floats_at(k.args[2], 4);
      g.g_eax = kShot;
    });
    fake(guest_addr::RotateVectorAboutY, "RotY").does(rot_y);
    fake(guest_addr::RotateVectorAboutX, "RotX").does(rot_x);
    // The downward -1 tells the kinds apart: Counter20 clamps it to 0, Counter24 keeps it and
    // Counter28 discards it.
    fake(guest_addr::Character_GetOffsetPosition, "Moved").pops(4).does([](GuestContext& g, const FakeCall& k) {
      stf32(k.args[0] + 0, 0.5f);
      stf32(k.args[0] + 4, -1.0f);
      stf32(k.args[0] + 8, 0.25f);
      stf32(k.args[0] + 12, 0.0f);
      g.g_eax = k.args[0];
    });
    motion_ = &fake(guest_addr::Character_SetMotionFromVector, "Motion").pops(4).does([this](GuestContext&, const FakeCall& k) {
      motion_v_ = floats_at(k.args[0], 4);
    });
    model_ = &fake(guest_addr::ObjectModel_SetVector216, "Model").pops(4);
    field_ = &fake(guest_addr::Character_SetMotionField128, "Field").pops(4);
    camfx_ = &fake(guest_addr::Camera_StartTimedEffectMode2, "CamFx").pops(16);
    // The result is pushed on the guest FPU stack because the caller pops it from there.
    fake(guest_addr::ClampedArcSin, "Asin").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::asin(static_cast<double>(fb(k.args[0]))));
    });
    // Each counter starts at 2, so a single spend leaves 1 and a second one would show.
    for (uint32_t off : {20u, 24u, 28u}) st8(guest_data::GameProgressRecord + off, 2);
  }
  std::vector<float> start_, motion_v_;
  FakeGuestFunction* query_ = nullptr;
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* motion_ = nullptr;
  FakeGuestFunction* model_ = nullptr;
  FakeGuestFunction* field_ = nullptr;
  FakeGuestFunction* camfx_ = nullptr;
};

// The control words the shots are checked at: single and double precision.
constexpr uint32_t kControlWords[] = {0x007F, 0x027F};

// The sine and cosine of the shot's lift (pi/5) as the rotation fakes store them: the double
// results rounded to float.
const float kS5 = static_cast<float>(std::sin(static_cast<double>(fb(0x3F20D97Cu))));
const float kC5 = static_cast<float>(std::cos(static_cast<double>(fb(0x3F20D97Cu))));

// The same for any angle.
float stored_sin(double a) { return static_cast<float>(std::sin(a)); }
float stored_cos(double a) { return static_cast<float>(std::cos(a)); }

// Each pass refills the counter and clears the recorded calls, so that calls()[0] belongs to the
// current control word.
TEST_F(ChargeShotsTest, Counter20ModeZeroAddsNoFall) {
  for (uint32_t cw : kControlWords) {
    c.g_fpu_cw = cw;
    st8(guest_data::GameProgressRecord + 20, 2);
    create_->clear();
    model_->clear();
    EXPECT_EQ(call_this(ChargeSlot_FireCounter20, kSlot, 0u, 0u), 8);
    EXPECT_EQ(c.al(), 1);
    EXPECT_EQ(create_->calls()[0].args[0], 0x41000035u);
    EXPECT_EQ(create_->calls()[0].args[1], 0x41000001u);
    EXPECT_EQ(start_, (std::vector<float>{5.0f, 6.0f, 7.0f, 1.0f}));
    // s = 2 + 4 x 0.5 = 4; D = (0, sin, -cos, 0); G.y = -1 becomes 0. 4 D is exact, and the sum
    // with G.z = 0.25 is one rounding to float at either precision.
    EXPECT_EQ(motion_v_[0], 0.5f);
    EXPECT_EQ(bits(motion_v_[1]), bits(4 * kS5)) << std::hex << cw;
    EXPECT_EQ(bits(motion_v_[2]), bits(static_cast<float>(0.25 - 4.0 * kC5))) << std::hex << cw;
    EXPECT_EQ(model_->calls()[0].args[0], kScene + 216);
    // Offset 44 of the slot is the lockout, set to 20 by a launch.
    EXPECT_EQ(floats_at(kSlot + 44, 1)[0], 20.0f);
    EXPECT_EQ(ld8(guest_data::GameProgressRecord + 20), 1u);
    // The timed camera effect belongs to mode 1 only.
    EXPECT_EQ(camfx_->count(), 0u);
  }
}

// With no lift and a yaw of 0 the direction stays (0, 0, -1), so every component is exact and
// plain float comparison is enough.
TEST_F(ChargeShotsTest, Counter24ModeZeroLiftedAtHalfSpeed) {
  call_this(ChargeSlot_FireCounter24, kSlot, 0u, 0u);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(create_->calls()[0].args[0], 0x4100003Du);
  EXPECT_EQ(start_, (std::vector<float>{5.0f, 6.25f, 7.0f, 1.0f}));
  EXPECT_EQ(motion_v_, (std::vector<float>{0.5f, -1.0f, -0.25f, 0.0f}));  // 0.5 (0, 0, -1, 0) + G
  EXPECT_EQ(ld8(guest_data::GameProgressRecord + 24), 1u);
}

TEST_F(ChargeShotsTest, Counter28ModeZeroFlatAndScaled) {
  // The scale, the valid byte and the flag word are preset so that the changes show: W must drop
  // from 1 to 0, the byte must be cleared and bit 0x10 must survive.
  put_floats(kShotScene + 232, {1.0f, 1.0f, 1.0f, 1.0f});
  st8(kShotScene + 126, 1);
  st32(kShot + 1024, 0x10);
  call_this(ChargeSlot_FireCounter28, kSlot, 0u, 0u);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(create_->calls()[0].args[0], 0x41000059u);
  // Its direction is turned before the attachment query.
  EXPECT_EQ(call_log()[0], "RotX");
  // s = 1 + 2 x 0.5 = 2; G's vertical movement is not added.
  EXPECT_EQ(motion_v_[0], 0.5f);
  EXPECT_EQ(bits(motion_v_[1]), bits(2 * kS5));
  EXPECT_EQ(bits(motion_v_[2]), bits(static_cast<float>(0.25 - 2.0 * kC5)));
  EXPECT_EQ(field_->calls()[0].args[0], 0x3F000000u);
  EXPECT_EQ(floats_at(kShotScene + 232, 4), (std::vector<float>{3.0f, 3.0f, 3.0f, 0.0f}));
  EXPECT_EQ(ld8(kShotScene + 126), 0u);
  EXPECT_EQ(ld32(kShot + 1024), 0x11u);
  // This kind never hands the character's rotation to the shot.
  EXPECT_EQ(model_->count(), 0u);
  EXPECT_EQ(ld8(guest_data::GameProgressRecord + 28), 1u);
}

TEST_F(ChargeShotsTest, ModeOneFromTheCamera) {
  // Each row holds the function, its counter's offset, the start's height offset from the eye, the
  // second camera effect argument and the expected speed.
  struct Row { GuestFn fn; uint32_t counter; float oy; uint32_t e; float speed; };
  // Looking along +z: pitch 0, yaw 0. Launch pitch p = 0 + 0.25 for 20 and 28, 0 for 24.
  const Row rows[] = {{ChargeSlot_FireCounter20, 20, -0.5f, 0x3F000000u, 4.0f},
                      {ChargeSlot_FireCounter24, 24, 0.0f, 0x3F800000u, 0.5f},
                      {ChargeSlot_FireCounter28, 28, -0.5f, 0x3F000000u, 2.0f}};
  for (uint32_t cw : kControlWords) {
    for (const auto& r : rows) {
      c.g_fpu_cw = cw;
      // The camera and field fakes are cleared for each row, since their counts are checked per
      // shot.
      camfx_->clear();
      field_->clear();
      st8(guest_data::GameProgressRecord + r.counter, 2);
      EXPECT_EQ(call_this(r.fn, kSlot, 1u, 0u), 8);
      EXPECT_EQ(c.al(), 1);
      // The eye (1, 2, 3) gains the height offset and a quarter unit along +z; Counter20 therefore
      // starts at (1, 1.5, 3.25).
      EXPECT_EQ(start_, (std::vector<float>{1.0f, 2.0f + r.oy, 3.25f, 1.0f}));
      // D = (0, 0, 1, 0) turned up by p (the turn by the yaw of 0 keeps it); speeds are powers of
      // two, so the products are exact.
      float p = r.counter == 24 ? 0.0f : 0.25f;
      EXPECT_EQ(bits(motion_v_[1]), bits(r.speed * stored_sin(p))) << std::hex << cw;
      EXPECT_EQ(bits(motion_v_[2]), bits(r.speed * stored_cos(p))) << std::hex << cw;
      ASSERT_EQ(camfx_->count(), 1u);
      EXPECT_EQ(camfx_->calls()[0].ecx, kCam);
      EXPECT_EQ(camfx_->calls()[0].args[0], 0x3E19999Au);
      EXPECT_EQ(camfx_->calls()[0].args[1], r.e);
      EXPECT_EQ(camfx_->calls()[0].args[2], 0x41A00000u);
      EXPECT_EQ(camfx_->calls()[0].args[3], 0x40490FDBu);
      EXPECT_EQ(field_->count(), 0u);  // no motion-record value from the camera
      EXPECT_EQ(ld8(guest_data::GameProgressRecord + r.counter), 1u);
    }
  }
}

TEST_F(ChargeShotsTest, ModeOnePitchHeldAtTheCeiling) {
  // The view vector is (0, 10, 0), so both arguments of the yaw's arctangent are 0 and the yaw is
  // 0.
  put_floats(kCam + 660, {1.0f, 12.0f, 3.0f, 1.0f});  // straight up: pitch pi/2
  for (uint32_t cw : kControlWords) {
    c.g_fpu_cw = cw;
    st8(guest_data::GameProgressRecord + 20, 2);
    call_this(ChargeSlot_FireCounter20, kSlot, 1u, 0u);
    // pi/2 + 0.25 is held at the ceiling 0.5.
    EXPECT_EQ(bits(motion_v_[1]), bits(4 * stored_sin(0.5))) << std::hex << cw;
    EXPECT_EQ(bits(motion_v_[2]), bits(4 * stored_cos(0.5))) << std::hex << cw;
  }
}

TEST_F(ChargeShotsTest, ChargeFractionClampedToOne) {
  // A time of 5 over a limit of 0 must clamp to a full charge.
  put_floats(kSlot + 36, {5.0f, 0.0f});  // infinite quotient
  for (uint32_t cw : kControlWords) {
    c.g_fpu_cw = cw;
    st8(guest_data::GameProgressRecord + 20, 2);
    call_this(ChargeSlot_FireCounter20, kSlot, 1u, 0u);
    // s = 2 + 4 x 1 = 6: 6 cos(0.25) rounds once to float at either precision.
    EXPECT_EQ(bits(motion_v_[2]), bits(static_cast<float>(6.0 * stored_cos(0.25))))
        << std::hex << cw;
  }
}

// The lambda checks that a refused shot still pops its 8 bytes and answers 0, and that it leaves
// the lockout and the counter alone and starts neither motion nor camera effect.
TEST_F(ChargeShotsTest, NothingLaunchedChangesNothing) {
  auto check = [&](GuestFn fn, uint32_t mode) {
    c.g_eax = 0x100;
    EXPECT_EQ(call_this(fn, kSlot, mode, 0u), 8);
    EXPECT_EQ(c.al(), 0);
    EXPECT_EQ(floats_at(kSlot + 44, 1)[0], 0.0f);
    EXPECT_EQ(ld8(guest_data::GameProgressRecord + 20), 2u);
    EXPECT_EQ(motion_->count(), 0u);
    EXPECT_EQ(camfx_->count(), 0u);
  };
  // Modes other than 0 and 1 match neither branch.
  check(ChargeSlot_FireCounter20, 2);
  check(ChargeSlot_FireCounter20, 0xFFFFFFFFu);
  // A failed creation must be harmless in both modes. Each replaced fake stays in force for the
  // checks after it.
  fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(0);
  check(ChargeSlot_FireCounter20, 0);
  check(ChargeSlot_FireCounter20, 1);
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  check(ChargeSlot_FireCounter20, 0);
  // The owner is still there but has no current camera, so mode 1 stops before it reads an eye
  // position.
  st32(kOwner + 1208, 0);
  check(ChargeSlot_FireCounter20, 1);
}

}  // namespace charge_shots_test
