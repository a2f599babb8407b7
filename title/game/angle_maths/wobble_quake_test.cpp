#include <cmath>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace wobble_quake_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;

class WobbleQuakeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    guest_fill32(kVtable, 0, 130);
    st32(kVtable + 4 * 124, 0x5F0000);
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    stf32(guest_data::FloatTwoPow32, 4294967296.0f);
    stf32(guest_data::Float_2F0AA4, std::ldexp(1.0f, -31));
    stf32(guest_data::Float_2F3880, 2.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2F61A0, 3.0f);
    stf32(guest_data::FloatTenth, 0.25f);
    stf32(guest_data::FloatThousandth, 0.5f);
    stf32(guest_data::PortalFadeScale, 2.0f);
    stf32(guest_data::Float_2F387C, 4.0f);
  }
};

TEST_F(WobbleQuakeTest, WobbleFollowsTheFrameCount) {
  std::vector<float> turn;
  auto& add = fake(guest_addr::SceneObject_AddVector216, "AddVector216").pops(4).does(
      [&](GuestContext& g, const FakeCall& k) {
        EXPECT_EQ(g.g_ecx, kScene);
        for (uint32_t i = 0; i < 4; ++i) turn.push_back(ldf32(k.args[0] + 4 * i));
      });
  auto& after = fake(0x5F0000, "slot124");
  stf32(kObject + 1108, 9.0f);
  st32(guest_data::FrameCounter, 0);
  EXPECT_EQ(call_this(WobblingObject_Step, kObject), 0);
  // s = 0: a = 0, c1 = 1; the thousandth (0.5) x cos 0.
  EXPECT_EQ(ldf32(kObject + 1096), 0.0f);
  EXPECT_EQ(ldf32(kObject + 1100), 0.25f);
  EXPECT_EQ(ldf32(kObject + 1104), 0.5f);
  EXPECT_EQ(ldf32(kObject + 1108), 0.0f);
  EXPECT_EQ(turn, (std::vector<float>{0.0f, 0.0f, 0.5f, 0.0f}));
  EXPECT_EQ(after.count(), 1u);
  EXPECT_EQ(add.count(), 1u);
  // Past 2^31 the count keeps growing unsigned: 0x80000000 x 2^-31 = 1.0.
  turn.clear();
  st32(guest_data::FrameCounter, 0x80000000u);
  EXPECT_EQ(call_this(WobblingObject_Step, kObject), 0);
  EXPECT_NEAR(ldf32(kObject + 1096), 2.0 * std::sin(1.0), 1e-6);
  EXPECT_NEAR(ldf32(kObject + 1100), 3.0 * std::sin(1.0) + 0.25 * std::cos(0.5), 1e-6);
  EXPECT_NEAR(ldf32(kObject + 1104), 0.5 * std::cos(2.0), 1e-6);
  EXPECT_NEAR(turn[0], 4.0 * std::sin(1.0), 1e-6);
  EXPECT_NEAR(turn[2], 0.5 * std::cos(0.5), 1e-6);
}

// The wobble bit for bit, with every argument of the sine and cosine below pi/4: s = 0.0123 x n
// stays unrounded for the sine and as a float for the two cosines, and y1 is the sum of two
// unrounded products. Worked out with exact fractions, each product and the sum rounded to 53 or
// 24 bits, the sine and cosine the C library's, the stores rounded to float.
TEST_F(WobbleQuakeTest, WobbleBitExact) {
  std::vector<float> turn;
  fake(guest_addr::SceneObject_AddVector216, "AddVector216").pops(4).does([&](GuestContext&, const FakeCall& k) {
    turn = floats_at(k.args[0], 4);
  });
  fake(0x5F0000, "slot124");
  stf32(guest_data::Float_2F0AA4, 0.0123f);
  stf32(guest_data::Float_2F3880, 1.3f);
  stf32(guest_data::Float_2F61A0, 0.7f);
  stf32(guest_data::FloatTenth, 0.1f);
  stf32(guest_data::FloatThousandth, 0.001f);
  stf32(guest_data::PortalFadeScale, 1.7f);
  stf32(guest_data::Float_2F387C, 0.37f);
  struct Case {
    uint16_t cw;
    uint32_t counter;
    std::vector<uint32_t> out;  // sway +1096, lift +1100, heave +1104, then the turn's x and z
  };
  const Case cases[] = {
      {0x037F, 24, {0x3EC1A4D0u, 0x3E9AE9BDu, 0x3A65D246u, 0x3DDC74BEu, 0x3A81A597u}},
      {0x007F, 24, {0x3EC1A4D0u, 0x3E9AE9BCu, 0x3A65D246u, 0x3DDC74BEu, 0x3A81A597u}},
      {0x037F, 25, {0x3EC97632u, 0x3E9F134Eu, 0x3A632271u, 0x3DE55B3Du, 0x3A81869Eu}},
      {0x007F, 25, {0x3EC97633u, 0x3E9F134Eu, 0x3A632271u, 0x3DE55B3Eu, 0x3A81869Eu}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(guest_data::FrameCounter, k.counter);
    call_this(WobblingObject_Step, kObject);
    std::vector<uint32_t> got;
    for (float f : floats_at(kObject + 1096, 3)) got.push_back(bits(f));
    got.push_back(bits(turn[0]));
    got.push_back(bits(turn[2]));
    EXPECT_EQ(got, k.out) << k.cw << " " << k.counter;
  }
}

// The frame count 0x80000081 is the unsigned 2^31 + 129, loaded as 2^31 + 256 at 24 bits. Times
// the rate 3 x 2^40, s passes 2^63, where the sine leaves its operand as it is, so the sway
// (amplitude 1) is s as stored: 3 x 2^40 x (2^31 + 129) rounded to float at 0x037F, the 24-bit
// product of 3 x 2^40 and 2^31 + 256 at 0x007F, worked out exactly.
TEST_F(WobbleQuakeTest, WobbleOfATopBitFrameCount) {
  fake(guest_addr::SceneObject_AddVector216, "AddVector216").pops(4);
  fake(0x5F0000, "slot124");
  stf32(guest_data::Float_2F0AA4, 3298534883328.0f);
  stf32(guest_data::Float_2F3880, 1.0f);
  st32(guest_data::FrameCounter, 0x80000081u);
  for (const auto& [cw, sway] :
       {std::pair<uint16_t, uint32_t>{0x037F, 0x63C00001u}, {0x007F, 0x63C00002u}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(WobblingObject_Step, kObject), 0);
    EXPECT_EQ(ld32(kObject + 1096), sway) << cw;
  }
}

TEST_F(WobbleQuakeTest, QuakeStartsTheCameraEffectAndTheRumble) {
  const uint32_t kOwner = 0x520000, kCamera = 0x521000, kRes = 0x522000;
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  st32(guest_data::PadManagerObject, 0x530000);
  st8(guest_data::ActivePadIndex, 1);
  stf32(guest_data::Float_2F61A8, 2.0f);
  stf32(guest_data::FloatTwenty, 20.0f);
  stf32(guest_data::Float_2F61A4, 50.0f);
  stf32(guest_data::GameClock, 7.5f);
  st32(kObject + 16, kRes);
  put_words(kRes + 36, {0x55});
  put_floats(kRes + 52, {0.5f, 3.0f});
  put_floats(kObject + 1020, {9.0f, 9.0f});
  auto& effect = fake(guest_addr::Camera_StartTimedEffect, "Effect").pops(16);
  auto& rumble = fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
  EXPECT_EQ(call_this(QuakeTrigger_Fire, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObject + 952), 0x55u);
  EXPECT_EQ(ldf32(kObject + 1028), 0.5f);
  EXPECT_EQ(ldf32(kObject + 1032), 7.5f);
  ASSERT_EQ(effect.count(), 1u);
  EXPECT_EQ(effect.call(0).ecx, kCamera);
  EXPECT_EQ(effect.call(0).arg_f32(0), 0.15f);
  EXPECT_EQ(effect.call(0).arg_f32(1), 6.0f);   // 2 x 3
  EXPECT_EQ(effect.call(0).arg_f32(2), 10.0f);  // 20 x 0.5
  EXPECT_EQ(effect.call(0).arg_f32(3), 3.1415927f);
  EXPECT_EQ(rumble.call(0).ecx, 0x530000u);
  EXPECT_EQ(rumble.call(0).args[0], 1u);
  EXPECT_EQ(rumble.call(0).args[1], 255u);  // 300 capped
  EXPECT_EQ(rumble.call(0).args[2], 20u);
  // Zeros keep the fields; a negative duration gives the low byte of a negative strength; no
  // camera owner: no effect.
  put_floats(kRes + 52, {0.0f, 0.0f});
  st32(guest_data::CameraOwnerPtr, 0);
  stf32(kObject + 1024, -3.0f);
  EXPECT_EQ(call_this(QuakeTrigger_Fire, kObject), 0);
  EXPECT_EQ(ldf32(kObject + 1020), 0.5f);
  EXPECT_EQ(effect.count(), 1u);
  EXPECT_EQ(rumble.call(1).args[1], static_cast<uint32_t>(-300) & 0xFFu);
  st32(kObject + 4, 0);
  EXPECT_EQ(call_this(QuakeTrigger_Fire, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

// The rumble's product is truncated from the x87 stack: with the duration 0.35, k = 2 x 0.35 is
// the float 0.7 (0.699999988...), and 50 k is 34.9999994 at 53 bits (strength 34) but rounds to 35
// at 24 bits (worked out with exact fractions).
TEST_F(WobbleQuakeTest, QuakeRumbleTruncatesTheUnroundedProduct) {
  st32(guest_data::CameraOwnerPtr, 0);
  st32(guest_data::PadManagerObject, 0x530000);
  stf32(guest_data::Float_2F61A8, 2.0f);
  stf32(guest_data::Float_2F61A4, 50.0f);
  st32(kObject + 16, 0);
  put_floats(kObject + 1020, {1.0f, 0.35f});
  auto& rumble = fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
  struct Case {
    uint16_t cw;
    uint32_t strength;
  } cases[] = {{0x037F, 34}, {0x007F, 35}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(QuakeTrigger_Fire, kObject), 0);
    EXPECT_EQ(rumble.calls().back().args[1], k.strength) << k.cw;
  }
}

}  // namespace wobble_quake_test
