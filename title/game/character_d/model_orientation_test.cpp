#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace model_orientation_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kBody = 0x520000;
constexpr uint32_t kPart2 = 0x521000;
constexpr uint32_t kPart3 = 0x522000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kModelVtable = 0x531000;
constexpr uint32_t kFn = 0x600000;

float as_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

class ModelOrientationTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kChar + 4884, kBody);
    st32(kChar + 4888, kPart2);
    st32(kChar + 4892, kPart3);
    st32(kChar + 4908, kModel);
    put_object(kModel, kModelVtable);
    st32(kModelVtable + 4 * 16, kFn + 0x16);
    put_floats(kModel + 104, {1.0f, 2.0f, 3.0f, 4.0f});
    put_floats(kModel + 136, {0.0f, 1.0f, 0.0f, 0.0f});
    put_floats(kModel + 168, {0.1f, 0.2f, 0.3f, 0.9f});
    put_floats(guest_data::Float_31C098, {0.2f});
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::NormaliseMinLength, {0.000001f});
    put_floats(guest_data::FloatThousandth, {0.001f});
    put_floats(guest_data::Float_2F1A40, {2.0f});
    put_floats(guest_data::Float_31D7D4, {0.99f});
    put_floats(guest_data::Float_2F61A0, {0.5f});
    put_floats(guest_data::Float_2F0AA4, {1.0f});
    put_floats(guest_data::Float_2FABC0, {0.3f});
    put_floats(guest_data::Float_2FC2A8, {2.0f});
    put_floats(guest_data::FloatQuarterPi, {0.75f});
    put_floats(guest_data::BaseOverFrameRate, {0.5f});
    velocity_ = &fake(kFn + 0x16, "GetVelocity").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      for (int i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, v_[i]);
      g.g_eax = k.args[0];
    });
    flags_ = &fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(0);
    fake(guest_addr::RollingBody_GetOrientation, "GetOrientation").pops(4).does(
        [](GuestContext& g, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(kModel + 168 + 4 * i));
          g.g_eax = k.args[0];
        });
    set216_ = &fake(guest_addr::SceneObject_SetVector216, "SetVector216").pops(4).does(
        [](GuestContext&, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) st32(k.ecx + 216 + 4 * i, ld32(k.args[0] + 4 * i));
          st8(k.ecx + 126, 0);
        });
    basis_ = &fake(guest_addr::Matrix_BasisFromPoints, "Basis").pops(16).does(
        [this](GuestContext&, const FakeCall& k) {
          basis_from_ = floats_at(k.args[0], 4);
          basis_to_ = floats_at(k.args[1], 4);
          basis_up_ = floats_at(k.args[2], 4);
          basis_fallback_ = floats_at(k.args[3], 4);
        });
    euler_ = &fake(guest_addr::RotationToEuler, "ToEuler").pops(8).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0], 1.0f);
      stf32(k.args[0] + 4, 2.0f);
      stf32(k.args[0] + 8, 3.0f);
      stf32(k.args[0] + 12, 0.0f);
    });
    fake(guest_addr::WrapAngle, "WrapAngle").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(as_float(k.args[0]))); });
  }
  float v_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  std::vector<float> basis_from_, basis_to_, basis_up_, basis_fallback_;
  FakeGuestFunction* velocity_ = nullptr;
  FakeGuestFunction* flags_ = nullptr;
  FakeGuestFunction* set216_ = nullptr;
  FakeGuestFunction* basis_ = nullptr;
  FakeGuestFunction* euler_ = nullptr;
};

TEST_F(ModelOrientationTest, GateAndMissingBody) {
  flags_->returns(1);
  st32(kChar + 4968, 1);
  EXPECT_EQ(call_this(CharacterD_UpdateModelOrientation, kChar), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GetVelocity", "TestFlags"}));
  EXPECT_EQ(flags_->call(0).args[0], 3u);
  st32(kChar + 4968, 0);  // outside mode 1 the flags do not stop it
  call_this(CharacterD_UpdateModelOrientation, kChar);
  EXPECT_EQ(set216_->calls().size(), 1u);
  st32(kChar + 4884, 0);
  size_t mark = call_log().size();
  put_floats(kScene + 200, {9.0f});
  call_this(CharacterD_UpdateModelOrientation, kChar);
  EXPECT_EQ(call_log().size(), mark + 2);
  EXPECT_EQ(ldf32(kScene + 200), 9.0f);
}

TEST_F(ModelOrientationTest, IdleFrameSetsThePartsAndPlacesTheScene) {
  put_floats(kPart2 + 216, {0.2f, 0.5f, -0.2f, 7.0f});
  put_floats(kPart3 + 216, {0.4f, 0.25f, 0.6f, 8.0f});
  st8(kBody + 126, 1);
  EXPECT_EQ(call_this(CharacterD_UpdateModelOrientation, kChar), 0);
  EXPECT_EQ(ld8(kBody + 124), 3u);
  EXPECT_EQ(ld8(kBody + 128), 0u);
  EXPECT_EQ(floats_at(kBody + 216, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.9f}));
  for (uint32_t p : {kPart2, kPart3}) {
    EXPECT_EQ(ld8(p + 124), 3u);
    EXPECT_EQ(ld8(p + 128), 5u);
  }
  EXPECT_EQ(basis_->calls().size(), 0u);
  // d = 0; the tilts halve the angles of part 2 (f x 1.0 x (0 - angle)); part 3 gets the same steps.
  EXPECT_EQ(floats_at(kPart2 + 216, 4), (std::vector<float>{0.1f, 0.5f, -0.1f, 7.0f}));
  std::vector<float> p3 = floats_at(kPart3 + 216, 4);
  EXPECT_FLOAT_EQ(p3[0], 0.3f);
  EXPECT_EQ(p3[1], 0.25f);
  EXPECT_FLOAT_EQ(p3[2], 0.7f);
  EXPECT_EQ(p3[3], 8.0f);
  EXPECT_EQ(ldf32(kChar + 4992), 0.25f);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

TEST_F(ModelOrientationTest, TravelTurnsTheHeading) {
  v_[2] = -2.0f;  // moving along -z: atan2(-0, 1) = 0
  put_floats(kPart3 + 216, {0.0f, 0.25f, 0.0f, 0.0f});
  put_floats(kPart2 + 216, {0.0f, 0.5f, 0.0f, 0.0f});
  call_this(CharacterD_UpdateModelOrientation, kChar);
  // d = 0 - 0.25; dh = 0.5 x (2 x d) = -0.25.
  EXPECT_EQ(ldf32(kPart3 + 220), 0.0f);
  EXPECT_EQ(ldf32(kPart2 + 220), 0.25f);
  EXPECT_EQ(ldf32(kChar + 4992), 0.0f);
}

TEST_F(ModelOrientationTest, StickTurnsWhenSlow) {
  put_floats(kChar + 1704, {0.5f});
  put_floats(kChar + 1708, {0.4f});
  put_floats(kPart3 + 216, {0.0f, 0.25f, 0.0f, 0.0f});
  call_this(CharacterD_UpdateModelOrientation, kChar);
  // h = 0.5 + 0 (no camera); d = 0.5 - 0.25; dh = 0.25.
  EXPECT_EQ(ldf32(kChar + 4992), 0.5f);
}

TEST_F(ModelOrientationTest, SuspendedKeepsTheAngles) {
  st32(kChar + 1356, 0x10);
  v_[2] = -2.0f;
  put_floats(kPart3 + 216, {0.1f, 0.25f, 0.3f, 0.0f});
  call_this(CharacterD_UpdateModelOrientation, kChar);
  EXPECT_EQ(floats_at(kPart3 + 216, 3), (std::vector<float>{0.1f, 0.25f, 0.3f}));
  EXPECT_EQ(ldf32(kChar + 4992), 0.25f);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

TEST_F(ModelOrientationTest, LookFrameInMode1) {
  st32(kChar + 4968, 1);
  st32(kChar + 1356, 0x10);  // keep steps 7 and 8 out of the way
  v_[0] = 4.0f;              // unit velocity (1, 0, 0, 0)
  put_floats(kPart3 + 216, {0.5f, 1.0f, 2.0f, 6.0f});
  call_this(CharacterD_UpdateModelOrientation, kChar);
  ASSERT_EQ(basis_->calls().size(), 1u);
  // A = (2, 0, 0, 0); from B' = P + A; to P.
  EXPECT_EQ(basis_from_, (std::vector<float>{3.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(basis_to_, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(basis_up_, (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(basis_fallback_, (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(euler_->call(0).args[1], 5u);
  // E' = R + 0.5 x (E - R) for (0.5, 1, 2) towards (1, 2, 3); the fourth value is E's.
  EXPECT_EQ(floats_at(kPart3 + 216, 4), (std::vector<float>{0.75f, 1.5f, 2.5f, 0.0f}));
  EXPECT_EQ(floats_at(kPart2 + 216, 4), (std::vector<float>{0.75f, 1.5f, 2.5f, 0.0f}));
  EXPECT_EQ(ldf32(kChar + 4992), 1.5f);
}

TEST_F(ModelOrientationTest, LookFrameSkippedWhenSlowOrAlongTheUpVector) {
  st32(kChar + 4968, 1);
  put_floats(guest_data::NormaliseMinLength, {0.01f});  // short velocities stay as they are
  v_[0] = 0.0009f;  // every component inside the bound
  call_this(CharacterD_UpdateModelOrientation, kChar);
  EXPECT_EQ(basis_->calls().size(), 0u);
  v_[0] = 0.0f;
  v_[1] = 3.0f;  // straight up: |dot| = 1
  call_this(CharacterD_UpdateModelOrientation, kChar);
  EXPECT_EQ(basis_->calls().size(), 0u);
  v_[1] = 0.0f;
  v_[0] = -0.001f;  // the bound itself counts as moving
  call_this(CharacterD_UpdateModelOrientation, kChar);
  EXPECT_EQ(basis_->calls().size(), 1u);
}

}  // namespace model_orientation_test
