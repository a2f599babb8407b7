/*
 * Drives SequenceObject_UpdateLighting against simulated guest memory, with its callees replaced
 * by fakes that log their calls. The fixture builds one object with a scene, a pending flag at
 * +1432 and a vtable, and the sampling and grading fakes feed known colours into the routine. Each
 * test then arranges the camera state or record IDs, makes the call and checks the probe point,
 * the light arguments, the stored colour or the flag. The flag links successive calls: it survives
 * a pass without a followed target and is cleared by a pass with one, after which the routine does
 * nothing.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

namespace sequence_lighting_test {

// The guest addresses lie at least 0x1000 apart, so the largest field offset used here, 1432,
// cannot run into the next block.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kCamera = 0x530000;
constexpr uint32_t kTarget = 0x540000;
constexpr uint32_t kVtable = 0x550000, kSlot85 = 0x551000;
constexpr uint32_t kBlock = 0x560000;

class SequenceLightingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVtable);
    // Vtable entries are 4 bytes wide, so slot 85 is at byte 340; the fake registered at kSlot85
    // catches the virtual call.
    st32(kVtable + 4 * 85, kSlot85);
    st32(kObj + 4, kScene);
    // The position at scene +200 is what the probe must equal when no camera is set.
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    st8(kObj + 1432, 1);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    // This 4.0 is the distance in P = T + 4 H, which the followed-target tests expect.
    stf32(guest_data::Float_31668C, 4.0f);
    // The probe is copied while the call runs, because the pointer may refer to a temporary of the
    // caller. The sampled colour is a flat 0.5, so red 0.25 and blue 0.75 can only come from the
    // grading fake.
    sample_ = &fake(guest_addr::SampleGroundColour, "Sample").does([this](GuestContext&, const FakeCall& k) {
      probe_ = floats_at(k.args[1], 4);
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 0.5f);
    });
    grade_ = &fake(guest_addr::ColourGrade_Apply, "Grade").pops(8).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 3; ++i) stf32(k.args[0] + 4 * i, 0.25f * static_cast<float>(i + 1));
      g.g_eax = k.args[0];
    });
    light_ = &fake(kSlot85, "Light").pops(32);
    bind_ = &fake(guest_addr::RegisteredObject_SetValue492, "Bind").pops(4);
  }
  std::vector<float> probe_;
  FakeGuestFunction *sample_, *grade_, *light_, *bind_;
};

TEST_F(SequenceLightingTest, NothingWhileNotPending) {
  st8(kObj + 1432, 0);
  // call_this yields the number of argument bytes the callee pops, here 4 for the single block
  // pointer, and not EAX.
  EXPECT_EQ(call_this(SequenceObject_UpdateLighting, kObj, kBlock), 4);
  EXPECT_TRUE(call_log().empty());
}

// No camera owner is stored, so the light arguments must be the fixed direction (0, -3, -2).
TEST_F(SequenceLightingTest, WithoutACameraTheDefaultDirectionAndTheOwnPosition) {
  EXPECT_EQ(call_this(SequenceObject_UpdateLighting, kObj, kBlock), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Sample", "Grade", "Light", "Bind"}));
  EXPECT_EQ(probe_, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(sample_->call(0).arg_f32(2), 2.0f);
  EXPECT_EQ(sample_->call(0).arg_f32(3), 20.0f);
  EXPECT_EQ(grade_->call(0).ecx, guest_data::SharedColourGrade);
  const FakeCall& l = light_->call(0);
  EXPECT_EQ(l.args[0], kBlock);
  EXPECT_EQ(l.args[1], 0u);
  EXPECT_EQ(l.arg_f32(2), 0.0f);
  EXPECT_EQ(l.arg_f32(3), -3.0f);
  EXPECT_EQ(l.arg_f32(4), -2.0f);
  EXPECT_EQ(l.arg_f32(5), 0.25f);
  EXPECT_EQ(l.arg_f32(6), 0.5f);
  EXPECT_EQ(l.arg_f32(7), 0.75f);
  // The colour is stored at 1384, which is 100 bytes into the block at 1284 that Bind receives;
  // the fourth word must be 0.
  EXPECT_EQ(floats_at(kObj + 1384, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 0.0f}));
  EXPECT_EQ(bind_->call(0).args[0], kObj + 1284);
  // The flag stays set, so a later call computes the lighting again.
  EXPECT_EQ(ld8(kObj + 1432), 1);
}

TEST_F(SequenceLightingTest, RecordOverridesOfTheColour) {
  struct Case {
    uint32_t record, anim;
    float value;
  };
  // The first record overrides the colour with animation 0, while the second does so for animation
  // 0x04000197 but not for 0x04000198. A value of -1 marks the case that must keep the graded
  // colour. It runs last, so it also shows that the earlier 0.7 is overwritten.
  for (const Case& k : {Case{0x01000108, 0, 0.5f}, Case{0x010000F4, 0x04000197, 0.7f}, Case{0x010000F4, 0x04000198, -1.0f}}) {
    st32(kObj + 1020, k.record);
    st32(kObj + 1024, k.anim);
    EXPECT_EQ(call_this(SequenceObject_UpdateLighting, kObj, kBlock), 4);
    if (k.value > 0) {
      EXPECT_EQ(floats_at(kObj + 1384, 4), (std::vector<float>{k.value, k.value, k.value, 0.0f}));
    } else {
      EXPECT_EQ(floats_at(kObj + 1384, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 0.0f}));
    }
  }
}

TEST_F(SequenceLightingTest, ACameraGivesItsEyeAndViewRow) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  put_floats(kCamera + 644, {7.0f, 8.0f, 9.0f, 1.0f});
  put_floats(kCamera + 804, {0.1f, 0.2f, 0.3f, 0.4f});
  st32(kCamera + 988, 8);  // a type-8 camera following nothing
  // The fake returns a pointer into the camera itself, so the row placed at +804 comes back as the
  // view direction.
  fake(guest_addr::Camera_GetViewDirection, "View").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx + 804; });
  EXPECT_EQ(call_this(SequenceObject_UpdateLighting, kObj, kBlock), 4);
  EXPECT_EQ(probe_, (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
  EXPECT_EQ(light_->call(0).arg_f32(2), 0.1f);
  EXPECT_EQ(light_->call(0).arg_f32(4), 0.3f);
  // Type 8 alone does not finish the lighting; with no followed object at +996 the flag stays set.
  EXPECT_EQ(ld8(kObj + 1432), 1);
}

TEST_F(SequenceLightingTest, AFollowedTargetLightsAlongItsForwardAxisOnce) {
  // The matrix at target +136 has its translation 48 bytes further on, at +184. With T = (10, 0,
  // 20) and H = (0, 0, 1), the probe is (10, 0, 20 + 4).
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  st32(kCamera + 988, 8);
  st32(kCamera + 996, kTarget);
  fake(guest_addr::Camera_GetViewDirection, "View").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx + 804; });
  // identity rotation: the third row (0, 0, 1); translation (10, 0, 20)
  put_floats(kTarget + 136, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 20, 1});
  EXPECT_EQ(call_this(SequenceObject_UpdateLighting, kObj, kBlock), 4);
  EXPECT_EQ(ld8(kObj + 1432), 0);
  // R = (0, 0, 1); W = (0, 0.5, 1) normalised; H = (0, 0, 1); P = T + 4 H
  const float inv = static_cast<float>(1.0 / std::sqrt(1.25));
  // W has length sqrt(1.25), about 1.118, so the direction is roughly (0, 0.447, 0.894).
  EXPECT_FLOAT_EQ(light_->call(0).arg_f32(3), 0.5f * inv);
  EXPECT_FLOAT_EQ(light_->call(0).arg_f32(4), inv);
  EXPECT_EQ(light_->call(0).arg_f32(2), 0.0f);
  EXPECT_EQ(probe_, (std::vector<float>{10.0f, 0.0f, 24.0f, 0.0f}));
  clear_calls();
  EXPECT_EQ(call_this(SequenceObject_UpdateLighting, kObj, kBlock), 4);
  EXPECT_TRUE(call_log().empty());
}

// A = T + F, R = A - T and the normalised W and H stay on the x87 stack; only U and the probe
// point are stored: with the target's forward row (-0.35, -0.7, 0.3) and translation (-17.1, 1.4,
// -5.4) the light direction and the probe are as below (with them rounded to floats at 0x037F
// the direction's x comes out 0xBE940FF3). Worked out with exact fractions, each step rounded to
// 53 or 24 bits and the stores to float.
TEST_F(SequenceLightingTest, FollowedTargetFromUnroundedVectors) {
  // The control words differ only in bits 8 and 9, the x87 precision field, where 00 selects
  // 24-bit results. Expected values are bit patterns because the differences are tiny: the two x
  // directions are 9 units in the last place apart, and the probe's x values just 1.
  const struct {
    uint16_t cw;
    uint32_t u[3], p[4];
  } cases[] = {
      {0x037F, {0xBE940FEAu, 0x3F6CB440u, 0x3E7DD225u}, {0xC1A118A1u, 0x3FB33333u, 0xC032FF56u, 0u}},
      {0x007F, {0xBE940FF3u, 0x3F6CB440u, 0x3E7DD22Cu}, {0xC1A118A2u, 0x3FB33333u, 0xC032FF59u, 0u}},
  };
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  st32(kCamera + 988, 8);
  st32(kCamera + 996, kTarget);
  fake(guest_addr::Camera_GetViewDirection, "View").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx + 804; });
  put_floats(kTarget + 136, {1, 0, 0, 0, 0, 1, 0, 0, -0.35f, -0.7f, 0.3f, 0, -17.1f, 1.4f, -5.4f, 1});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // The previous pass cleared the flag, so it must be set again or the routine would return
    // without calling Light.
    st8(kObj + 1432, 1);
    light_->clear();
    call_this(SequenceObject_UpdateLighting, kObj, kBlock);
    // This has to stop the test on failure, since call(0) below needs a recorded call.
    ASSERT_EQ(light_->count(), 1u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(light_->call(0).args[2 + i], k.u[i]) << std::hex << k.cw << " " << i;
    ASSERT_EQ(probe_.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(bits(probe_[i]), k.p[i]) << std::hex << k.cw << " " << i;
  }
}

}  // namespace sequence_lighting_test
