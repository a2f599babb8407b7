/*
 * Drives the pad orbit update on a camera, pad, tuning record and scene objects laid out in guest
 * memory, and compares the stored angles, distance, look-at point and eye. The fixture's constants
 * are simple binary fractions, so most expected values can be worked out by hand; one test swaps
 * in awkward ones to pin the rounding under two FPU control words. The update changes heading,
 * polar angle and distance in place, so tests that run it repeatedly put back the fields they rely
 * on.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"

namespace pad_orbit_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kTuning = 0x510000;
constexpr uint32_t kPad = 0x520000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kCharScene = 0x540000;
// A port other than 0 makes the per-port offsets count: buttons are read at pad + 8 and the sticks
// at pad + 204.
constexpr uint32_t kPort = 1;

// Holds the common scene and collects the doubles passed to the debug print.
class PadOrbitTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The values are chosen for exact arithmetic, not to match the constants' names: the distance
    // step is 0.5 here.
    put_floats(guest_data::FloatTenth, {0.5f});
    put_floats(guest_data::Float_320A64, {0.25f});
    put_floats(guest_data::Float_311A64, {0.125f});
    put_floats(guest_data::Float_320A60, {0.0625f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    st8(guest_data::ActivePadIndex, kPort);
    st32(guest_data::PadManagerObject, kPad);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + CameraTarget::kPosition, {1, 2, 3, 4});
    st32(kCam + Camera::kTuning, kTuning);
    st32(kCam + Camera::kSceneObject, kScene);
    // Starts at 1 so that the update's clearing of the byte can be seen.
    st8(kScene + CameraTarget::kTransformCurrent, 1);
    put_floats(kCam + Camera::kHeading, {0.0f, 0.0f, 4.0f});  // heading, polar, distance
    put_floats(kPad + 140 + 64 * kPort, {2.0f, 4.0f});
    // Leaves its result on the x87 stack, where the print helper pops it.
    fake(guest_addr::Float_Identity, "Widen").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    print_ = &fake(guest_addr::Debug_Printf, "Printf").does([this](GuestContext&, const FakeCall& k) {
      std::vector<double> d;
      // The doubles start 12 bytes above esp, after the return address and two 4-byte arguments,
      // and must be read during the call while the stack still holds them.
      for (uint32_t i = 0; i < 4; ++i) d.push_back(ldf64(k.esp + 12 + 8 * i));
      printed_.push_back(d);
    });
  }
  // Runs one update and checks that it pops no arguments and answers 2.
  void update() {
    EXPECT_EQ(call_this(Camera_UpdatePadOrbit, kCam), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  FakeGuestFunction* print_ = nullptr;
  // One entry of four doubles for each print call, in call order.
  std::vector<std::vector<double>> printed_;
};

// Checks that a held button changes the distance and leaves the angles alone although the stick is
// deflected, and that the stick turns the view when no button is held.
TEST_F(PadOrbitTest, ButtonsMoveTheDistanceAndTheStickTurns) {
  struct Row {
    uint32_t buttons;
    float heading, polar, distance;
  };
  // Bit 22 moves nearer and wins over bit 20, which moves farther. With no button, heading is 0 -
  // 0.25 x 2 = -0.5 and polar is 0.125 x 4 = 0.5.
  for (Row r : {Row{1u << 22, 0, 0, 3.5f}, Row{(1u << 22) | (1u << 20), 0, 0, 3.5f}, Row{1u << 20, 0, 0, 4.5f},
                Row{0, -0.5f, 0.5f, 4.0f}}) {
    // The last row's result would otherwise be the starting point of this one.
    put_floats(kCam + Camera::kHeading, {0.0f, 0.0f, 4.0f});
    st32(kPad + 4 + 4 * kPort, r.buttons);
    update();
    EXPECT_EQ(floats_at(kCam + Camera::kHeading, 3), (std::vector<float>{r.heading, r.polar, r.distance}));
  }
}

// The orbit bit for bit, with both angles below pi/4: the stick (0.4948, -0.6788) turns heading
// 0.0003 and polar 0.4731 by the rates 0.2227 and 0.239 (stored); the height 1.5 + 1.5 (1 - 0.0772
// r) keeps its steps on the x87 stack, and r x sine x sine (and r x cosine) round once each from
// the unrounded sines before the sums with the look-at point. Distance 3.6513, character at
// (0.1026, -0.0977, 0.8577). Worked out with exact fractions, each step rounded to 53 or 24 bits,
// the sine and cosine the C library's and the stores rounded to float: heading, polar, look-at y,
// eye x, y, z.
TEST_F(PadOrbitTest, OrbitBitExact) {
  put_floats(guest_data::Float_320A64, {0.2227f});
  put_floats(guest_data::Float_311A64, {0.239f});
  put_floats(guest_data::Float_320A60, {0.0772f});
  put_floats(kPad + 140 + 64 * kPort, {0.4948f, -0.6788f});
  put_floats(kCharScene + CameraTarget::kPosition, {0.1026f, -0.0977f, 0.8577f, 1});
  st32(kPad + 4 + 4 * kPort, 0);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;
  };
  // The two control words differ in the last bits of each value except eye y, which comes out the
  // same in both.
  const Case cases[] = {{0x037F, {0xBDE10F09u, 0x3E9F29EFu, 0x401EAFCBu, 0xBCA2ED74u, 0x40BE95A7u, 0x3FFBE217u}},
                        {0x007F, {0xBDE10F0Au, 0x3E9F29F0u, 0x401EAFCAu, 0xBCA2ED7Cu, 0x40BE95A7u, 0x3FFBE218u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Stored again for each case, since the update before it has already turned both angles.
    put_floats(kCam + Camera::kHeading, {0.0003f, 0.4731f, 3.6513f});
    update();
    std::vector<uint32_t> got;
    // Compared as bit patterns, because a difference of one unit in the last place would be lost
    // in a tolerance.
    for (float f : floats_at(kCam + Camera::kHeading, 2)) got.push_back(bits(f));
    got.push_back(bits(ldf32(kCam + Camera::kLookAt + 4)));
    for (float f : floats_at(kCam + Camera::kEye, 3)) got.push_back(bits(f));
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

// Recomputes the eye from the sphere formula and checks that the tuning record and the scene
// object receive the same point.
TEST_F(PadOrbitTest, EyeSitsOnTheSphereAroundTheRaisedCharacter) {
  st32(kPad + 4 + 4 * kPort, 1u << 20);  // distance 4.5, angles 0: straight above
  put_floats(kCam + Camera::kHeading, {0.3f, 1.2f, 4.0f});
  update();
  // h = 1.5 + 1.5 (1 - 0.0625 * 4.5) = 2.578125
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{1, 4.578125f, 3, 4}));
  // The angles keep their stored values because the farther button suppresses the stick; they are
  // floats widened to double, as the update reads them.
  double r = 4.5, h = 0.3f, p = 1.2f;
  auto eye = floats_at(kCam + Camera::kEye, 4);
  EXPECT_FLOAT_EQ(eye[0], static_cast<float>(1 + r * std::sin(h) * std::sin(p)));
  EXPECT_FLOAT_EQ(eye[1], static_cast<float>(4.578125 + r * std::cos(p)));
  EXPECT_FLOAT_EQ(eye[2], static_cast<float>(3 + r * std::cos(h) * std::sin(p)));
  // The w of the character's position passes through the look-at point to the eye unchanged.
  EXPECT_EQ(eye[3], 4.0f);
  EXPECT_EQ(floats_at(kTuning + CameraTuning::kEye, 4), eye);
  EXPECT_EQ(floats_at(kTuning + CameraTuning::kLookAt, 4), floats_at(kCam + Camera::kLookAt, 4));
  EXPECT_EQ(floats_at(kScene + CameraTarget::kPosition, 4), eye);
  EXPECT_EQ(ld8(kScene + CameraTarget::kTransformCurrent), 0u);
  EXPECT_TRUE(call_log().empty());  // no debug flags: no prints
}

// With no character to copy from, two updates raise the same look-at point twice, from 1 to 1 + 2
// x 2.671875 = 6.34375.
TEST_F(PadOrbitTest, WithoutCharacterTheHeightAccumulates) {
  st32(guest_data::ActiveCharacterSceneObject, 0);
  st32(kPad + 4 + 4 * kPort, 1u << 22);  // distance 3.5: h = 1.5 + 1.5 (1 - 0.21875) = 2.671875
  put_floats(kCam + Camera::kLookAt, {0, 1, 0, 0});
  update();
  // Puts the distance back to 4 so that the second update also steps to 3.5 and adds the same
  // height.
  put_floats(kCam + Camera::kDistance, {4.0f});
  update();
  EXPECT_FLOAT_EQ(ldf32(kCam + Camera::kLookAt + 4), 1 + 2.671875f * 2);
}

// Checks that each debug bit controls its own print, and that the look-at is printed before the
// eye.
TEST_F(PadOrbitTest, DebugFlagsPrintTheLookAtAndTheEye) {
  st8(kTuning + CameraTuning::kDebugFlags, 3);
  update();
  ASSERT_EQ(print_->count(), 2u);
  const FakeCall& look = print_->call(0);
  EXPECT_EQ(look.args[0], kTuning);
  EXPECT_EQ(look.args[1], guest_data::TextDebugTargetFormat);
  // Read after the update: the look-at is printed once it has been raised and the eye once its
  // offsets are in, so the stored values must equal the printed ones.
  auto want_look = floats_at(kCam + Camera::kLookAt, 4);
  auto want_eye = floats_at(kCam + Camera::kEye, 4);
  EXPECT_EQ(printed_[0], std::vector<double>(want_look.begin(), want_look.end()));
  EXPECT_EQ(print_->call(1).args[1], guest_data::TextDebugEyeFormat);
  EXPECT_EQ(printed_[1], std::vector<double>(want_eye.begin(), want_eye.end()));
  // With just bit 0 set the eye print remains, so bit 1 is the one that prints the look-at.
  st8(kTuning + CameraTuning::kDebugFlags, 1);
  print_->clear();
  update();
  ASSERT_EQ(print_->count(), 1u);
  EXPECT_EQ(print_->call(0).args[1], guest_data::TextDebugEyeFormat);
}

}  // namespace pad_orbit_test
