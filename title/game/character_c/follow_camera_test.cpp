/*
 * Drives CharacterC_UpdateCamera on a hand-built character, scene, camera owner and camera in
 * guest memory, with its point query, view setters and view maths replaced by fakes. The fixture
 * picks round constants, so the eased offsets, the goal point behind the character and the vectors
 * handed to the setters can be worked out by hand. The setter fakes store nothing, so the camera's
 * own position stays where a test put it, while the offsets, the third vector and the divisor are
 * written to guest memory and carry over between calls. Two tests switch the x87 control word to
 * pin the rounding.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/float_words.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_world_entities_2.h"

namespace follow_camera_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kCam = 0x530000;
constexpr uint32_t kNewCam = 0x540000;

// By default a type 15 camera stands at x = 10 and the character at the origin. Tests override
// single fields before the call, using raw byte offsets that must match the layout the routine
// reads.
class FollowCameraTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::Float_315084, 0.5f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatHundredth, 0.01f);
    // Read for two purposes: it is the goal the divisor walks to and the distance a pulled goal
    // point keeps from the nearest point. A test that changes it moves both.
    stf32(guest_data::Float_2F7754, 2.0f);
    stf64(guest_data::Double_31BE30, 0.05);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_306484, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatOne, 1.0f);
    // The rate shared by the look offset and the third vector: 0 + 0.25 (8 - 0) = 2 and 0 + 0.25
    // (4 - 0) = 1.
    stf32(guest_data::Float_2F0AA4, 0.25f);
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::CameraFollowDivisor, 2.0f);

    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCam);
    // With type 15 the routine eases this camera; another type sends it down the path that creates
    // a camera and snaps.
    st32(kCam + 988, 15);
    put_floats(kCam + 644, {10, 0, 0, 1});
    put_floats(kCam + 708, {0, 0, 0, 0});
    st32(kChar + 4, kScene);
    put_floats(kScene + 200, {0, 0, 0, 1});
    put_floats(kChar + 4864, {2, 0, 0, 0});   // camera offset goal
    put_floats(kChar + 4916, {0, 0, 0, 0});   // camera offset
    put_floats(kChar + 2308, {0, 0, 0, 0});   // look offset
    put_floats(kChar + 2324, {0, 8, 0, 0});   // its goal
    put_floats(kChar + 4932, {4, 4, 4, 4});   // goal of the third vector
    // Seven argument words make the 28 bytes the query pops. The answer 0 means no point was
    // found, so by default the goal is not pulled.
    nearest_ = &fake(guest_addr::PointListQuery_FindNearest, "Nearest").pops(28).returns(0);
    set_pos_ = &fake(guest_addr::View_SetVectorsFromArgs, "SetPos").pops(16);
    set_target_ = &fake(guest_addr::View_SetVector660FromArgs, "SetTarget").pops(16);
    maths_ = &fake(guest_addr::CameraViewMaths, "Maths");
  }
  // The point the nearest-point query answers.
  void answer_nearest(std::vector<float> n) {
    // The result 1 makes the routine use the point written through the second argument. The lambda
    // holds its own copy of n because it runs after this function has returned.
    nearest_->returns(1).does([n](GuestContext&, const FakeCall& k) {
      for (int i = 0; i < 4; ++i) stf32(k.args[1] + 4 * i, n[i]);
    });
  }
  // The setters take their vector by value, as four floats in consecutive argument words.
  static std::vector<float> vec_arg(const FakeCall& k) {
    return {k.arg_f32(0), k.arg_f32(1), k.arg_f32(2), k.arg_f32(3)};
  }
  FakeGuestFunction* nearest_;
  FakeGuestFunction* set_pos_;
  FakeGuestFunction* set_target_;
  FakeGuestFunction* maths_;
};

TEST_F(FollowCameraTest, WithoutACameraNothingChanges) {
  // Covers both null levels: no owner, then an owner whose camera pointer is null. The offset goal
  // is 2, so an ease that ran anyway would leave 1 in the offset instead of 0.
  for (uint32_t owner : {0u, kOwner}) {
    st32(guest_data::CameraOwnerPtr, owner);
    st32(kOwner + 1208, 0);
    // The 4 is the number of argument bytes the routine pops, not the value it leaves in g_eax.
    EXPECT_EQ(call_this(CharacterC_UpdateCamera, kChar, 0u), 4);
    EXPECT_TRUE(call_log().empty());
    EXPECT_EQ(ldf32(guest_data::CameraFollowDivisor), 2.0f);
    EXPECT_EQ(floats_at(kChar + 4916, 4), (std::vector<float>{0, 0, 0, 0}));
  }
}

TEST_F(FollowCameraTest, EasesTowardsTheGoalBehindTheCharacter) {
  std::vector<float> test_point, up;
  // The query receives pointers to its vectors, so they are copied during the call, while that
  // storage is certain to hold them.
  nearest_->does([&](GuestContext&, const FakeCall& k) {
    test_point = floats_at(k.args[0], 4);
    up = floats_at(k.args[3], 4);
  });
  EXPECT_EQ(call_this(CharacterC_UpdateCamera, kChar, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Nearest", "SetPos", "SetTarget", "Maths"}));
  // e = 0 + 0.5 (2 - 0); P = p - 4 e = (-4, 0, 0, 1); c' = c + (1 / 2)(P - c).
  EXPECT_EQ(floats_at(kChar + 4916, 4), (std::vector<float>{1, 0, 0, 0}));
  EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{0, 2, 0, 0}));
  EXPECT_EQ(vec_arg(set_pos_->calls()[0]), (std::vector<float>{3, 0, 0, 1}));
  // The target is the new camera position plus the eased look offset: (3, 0, 0, 1) + (0, 2, 0, 0).
  EXPECT_EQ(vec_arg(set_target_->calls()[0]), (std::vector<float>{3, 2, 0, 1}));
  EXPECT_EQ(set_pos_->calls()[0].ecx, kCam);
  EXPECT_EQ(set_target_->calls()[0].ecx, kCam);
  EXPECT_EQ(maths_->calls()[0].ecx, kCam);
  EXPECT_EQ(floats_at(kCam + 708, 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(ldf32(guest_data::CameraFollowDivisor), 2.0f);
  const FakeCall& q = nearest_->calls()[0];
  EXPECT_EQ(q.ecx, kChar + 4884);
  EXPECT_EQ(test_point, (std::vector<float>{-4, 0, 0, 1}));
  EXPECT_EQ(up, (std::vector<float>{0, 1, 0, 0}));
  EXPECT_EQ(q.args[4], 0u);
  EXPECT_NE(q.args[5], 0u);
  EXPECT_EQ(q.args[6], 1u);
}

TEST_F(FollowCameraTest, AGoalFarFromTheNearestPointIsPulledOntoItsDistance) {
  // The goal point is (-4, 0, 0, 1), so the gap is 4 along z. The pulled point takes its w from
  // this answer, 0, which is why the camera's w ends halfway between 1 and 0.
  answer_nearest({-4, 0, 4, 0});
  call_this(CharacterC_UpdateCamera, kChar, 0u);
  // n = P - N = (0, 0, -4, 0), length 4: unit (0, 0, -1, 0); P = N + 2 n = (-4, 0, 2, 0).
  EXPECT_EQ(vec_arg(set_pos_->calls()[0]), (std::vector<float>{3, 0, 1, 0.5f}));
  EXPECT_EQ(vec_arg(set_target_->calls()[0]), (std::vector<float>{3, 2, 1, 0.5f}));
}

TEST_F(FollowCameraTest, AGoalNearTheNearestPointStays) {
  // The w of 7 must stay out of the gap: counted, it would add 36 and force a pull.
  answer_nearest({-4, 0, 0.5f, 7});  // squared gap 0.25, not beyond 1.0
  call_this(CharacterC_UpdateCamera, kChar, 0u);
  EXPECT_EQ(vec_arg(set_pos_->calls()[0]), (std::vector<float>{3, 0, 0, 1}));
}

TEST_F(FollowCameraTest, AnotherCameraTypeCreatesTheFollowCameraAndSnaps) {
  st32(kCam + 988, 3);
  st32(kNewCam + 988, 15);
  put_floats(kNewCam + 644, {1, 1, 1, 1});
  put_floats(kNewCam + 708, {5, 6, 7, 8});
  // The fake does nothing but swap the owner's pointer, so the routine has to read the camera from
  // the owner again after this call.
  auto& create = fake(guest_addr::CameraCreateByType, "Create").does(
      [](GuestContext&, const FakeCall&) { st32(kOwner + 1208, kNewCam); });
  put_floats(kChar + 4864, {1, 0, 0, 0});
  EXPECT_EQ(call_this(CharacterC_UpdateCamera, kChar, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Nearest", "SetPos", "SetTarget", "Maths"}));
  const FakeCall& k = create.calls()[0];
  EXPECT_EQ(k.args[0], 15u);
  EXPECT_EQ(k.args[1], 2u);
  EXPECT_EQ(k.args[2], kScene);
  EXPECT_EQ(k.args[3], 0u);
  EXPECT_EQ(k.args[4], 0u);
  EXPECT_EQ(floats_at(kChar + 4916, 4), (std::vector<float>{1, 0, 0, 0}));
  EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{0, 8, 0, 0}));
  EXPECT_EQ(set_pos_->calls()[0].ecx, kNewCam);
  // A snap skips the division: the position is the goal itself, 0 - 4 x 1 = -4, where an ease from
  // x = 1 would give 1 + (-4 - 1) / 2 = -1.5.
  EXPECT_EQ(vec_arg(set_pos_->calls()[0]), (std::vector<float>{-4, 0, 0, 1}));
  EXPECT_EQ(vec_arg(set_target_->calls()[0]), (std::vector<float>{-4, 8, 0, 1}));
  // The snap leaves the third vector alone; its goal of 4s is not applied.
  EXPECT_EQ(floats_at(kNewCam + 708, 4), (std::vector<float>{5, 6, 7, 8}));
}

TEST_F(FollowCameraTest, TheDivisorWalksTowardsItsGoal) {
  struct Case {
    float start;
    float expected;
  };
  // The goal is 2. From 1.98 the gap of 0.02 is larger than one 0.01 step, yet it is closed at
  // once, so the limit for taking the remainder whole is wider than the step.
  const Case cases[] = {
      {1.0f, static_cast<float>(1.0 + static_cast<double>(0.01f))},  // the constant step up
      {3.0f, static_cast<float>(3.0 - static_cast<double>(0.01f))},  // and down
      {1.98f, 2.0f},                                                  // a small remainder is taken whole
      {2.02f, 2.0f},
  };
  for (const Case& k : cases) {
    stf32(guest_data::CameraFollowDivisor, k.start);
    call_this(CharacterC_UpdateCamera, kChar, 0u);
    EXPECT_EQ(ldf32(guest_data::CameraFollowDivisor), k.expected) << k.start;
  }
}

TEST_F(FollowCameraTest, ACameraCloseToTheCharacterResetsTheDivisor) {
  // With offset and offset goal both zero, the goal point falls on the character as well, 0.1 from
  // the camera. The divisor starts at its goal of 2 and would stay there without the reset; the
  // expected bits are those of 1.0.
  put_floats(kChar + 4864, {0, 0, 0, 0});
  put_floats(kCam + 644, {0.1f, 0, 0, 1});
  call_this(CharacterC_UpdateCamera, kChar, 0u);
  EXPECT_EQ(ld32(guest_data::CameraFollowDivisor), 0x3F800000u);
}

TEST_F(FollowCameraTest, KeepHeightKeepsTheCameraHeightButNotTheTargets) {
  // The height is still eased underneath, 6 + (0 - 6) / 2 = 3, and the target adds the look offset
  // of 2 to that, giving 5. The position handed over gets the old 6 back.
  put_floats(kCam + 644, {10, 6, 0, 1});
  call_this(CharacterC_UpdateCamera, kChar, 1u);
  EXPECT_EQ(vec_arg(set_pos_->calls()[0]), (std::vector<float>{3, 6, 0, 1}));
  EXPECT_EQ(vec_arg(set_target_->calls()[0]), (std::vector<float>{3, 5, 0, 1}));
}

TEST_F(FollowCameraTest, ThePositionEaseFollowsThePrecisionControl) {
  // Divisor 3: the camera moves a third of the way from x = 10 to the goal point x = -4.
  stf32(guest_data::Float_2F7754, 3.0f);
  // Equal to its goal, so the divisor does not step and both passes divide by exactly 3.
  stf32(guest_data::CameraFollowDivisor, 3.0f);
  struct Case {
    uint32_t cw;
    uint32_t x_bits;
  };
  // 24-bit: 1/3 -> 0.33333334, x -14 -> -4.666667, + 10 -> 5.333333 (0x40AAAAAA); wide: 5.3333335.
  for (const Case& k : {Case{0x007F, 0x40AAAAAAu}, Case{0x037F, 0x40AAAAABu}}) {
    set_pos_->clear();
    c.g_fpu_cw = k.cw;
    call_this(CharacterC_UpdateCamera, kChar, 0u);
    EXPECT_EQ(set_pos_->calls()[0].args[0], k.x_bits) << k.cw;
    // The call eased these vectors in place. Left alone, the offset would give the second pass a
    // different goal point and its x could not be compared with the first.
    put_floats(kChar + 4916, {0, 0, 0, 0});
    put_floats(kChar + 2308, {0, 0, 0, 0});
    put_floats(kCam + 708, {0, 0, 0, 0});
  }
}

TEST_F(FollowCameraTest, TheEasesAndThePullKeepTheirScalarSteps) {
  // Every vector is stored as floats, every scalar step stays on the x87 stack: each ease's
  // difference and product, the pulled goal's squared lengths, its root and 1 / L, and the factor
  // 1 / g. Rounding any one of those changes the bits at 53 bits. Expected bits from a python model
  // of the steps (exact fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each
  // store); the goal point lies 5.04 from the nearest point, so it is pulled.
  stf32(guest_data::Float_315084, 0.15f);
  // This is also the divisor's goal, so the divisor steps up from 1.63 and the stepped value is
  // used in the same call: the pulled goal has x of about -0.121, and 3.2 + (-0.121 - 3.2) / 1.64
  // is about 1.175.
  stf32(guest_data::Float_2F7754, 2.7f);
  stf32(guest_data::Float_2F0AA4, 0.22f);
  answer_nearest({-2.01f, 1.59f, -1.0f, -2.81f});
  struct Case {
    uint32_t cw;
    std::vector<uint32_t> offset, look, pos, target, third;
  };
  const Case cases[] = {
      {0x037F, {0xBF583127, 0xBD5F3B64, 0x3DFCED91, 0xBF01A9FC}, {0xBF1D7DBF, 0x3E5AB9F5, 0xBDE978D5, 0x3D5AB9F5},
       {0x3F9665FB, 0x3FA06310, 0xBE5529B2, 0xBDC84DF4}, {0x3F0F4E37, 0x3FBBBA4F, 0xBEA4F30E, 0xBD35E1F3},
       {0x3E436113, 0x3E67A0F9, 0x3F0B4396, 0x3DB15B57}},
      {0x007F, {0xBF583127, 0xBD5F3B64, 0x3DFCED92, 0xBF01A9FC}, {0xBF1D7DBF, 0x3E5AB9F6, 0xBDE978D6, 0x3D5AB9F5},
       {0x3F9665FC, 0x3FA06310, 0xBE5529B0, 0xBDC84E00}, {0x3F0F4E39, 0x3FBBBA4F, 0xBEA4F30E, 0xBD35E20B},
       {0x3E436113, 0x3E67A0FA, 0x3F0B4396, 0x3DB15B56}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    set_pos_->clear();
    set_target_->clear();
    // The routine overwrites the divisor, both offsets and the third vector, so the inputs are
    // seeded again to start both control words from the same state.
    stf32(guest_data::CameraFollowDivisor, 1.63f);
    put_floats(kChar + 4916, {-0.99f, -0.2f, 0.2f, -0.67f});
    put_floats(kChar + 4864, {-0.02f, 0.77f, -0.31f, 0.42f});
    put_floats(kScene + 200, {-1.86f, 2.85f, 2.78f, 1.0f});
    put_floats(kChar + 2308, {-0.58f, 0.46f, -0.07f, 0.06f});
    put_floats(kChar + 2324, {-0.74f, -0.66f, -0.27f, 0.03f});
    put_floats(kCam + 644, {3.2f, -0.51f, -1.72f, 4.14f});
    put_floats(kCam + 708, {0.38f, 0.51f, 0.61f, -0.03f});
    put_floats(kChar + 4932, {-0.48f, -0.78f, 0.31f, 0.5f});
    call_this(CharacterC_UpdateCamera, kChar, 0u);
    EXPECT_EQ(words_at(kChar + 4916, 4), k.offset);
    EXPECT_EQ(words_at(kChar + 2308, 4), k.look);
    EXPECT_EQ(float_words(vec_arg(set_pos_->calls()[0])), k.pos);
    EXPECT_EQ(float_words(vec_arg(set_target_->calls()[0])), k.target);
    EXPECT_EQ(words_at(kCam + 708, 4), k.third);
    EXPECT_EQ(ld32(guest_data::CameraFollowDivisor), 0x3FD1EB85u);  // 1.63 + 0.01
  }
}

}  // namespace follow_camera_test
