#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/float_words.h"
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
  // 0.4f + (-0.1f) rounds to 0.3f; 0.6f + 0.1f rounds to one unit above 0.7f.
  EXPECT_EQ(bits(p3[0]), 0x3E99999Au);
  EXPECT_EQ(bits(p3[2]), 0x3F333334u);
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

TEST_F(ModelOrientationTest, TheLookEaseTheTurnAndTheTiltsKeepTheirX87Steps) {
  // Mode 1, moving and steering by the travel: the vectors are stored as floats; the normalisation's
  // squared length, root and factor, each ease product, the heading step's two products, the tilt
  // targets' products with the unrounded cosine and sine, and the tilt steps' products stay on the
  // x87 stack until the angles are stored (the wrap's arguments are floats). Rounding one of those
  // changes the bits at 53 bits in at least one of the two inputs. Expected bits from a python model
  // of the steps (exact fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each
  // store; the arctangent, sine and cosine from the C library, the stick angles below pi/4; the wrap
  // is the fixture's identity).
  put_floats(guest_data::Float_2F1A40, {2.3f});
  put_floats(guest_data::Float_2F61A0, {0.37f});
  put_floats(guest_data::Float_2F0AA4, {0.83f});
  put_floats(guest_data::Float_2FC2A8, {1.7f});
  put_floats(guest_data::BaseOverFrameRate, {0.37f});
  put_floats(guest_data::FloatQuarterPi, {0.7853982f});
  st32(kChar + 4968, 1);
  std::vector<float> euler;
  euler_->does([&](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {euler[0], euler[1], euler[2], 0.0f}); });
  struct Input {
    std::vector<float> v, p, q, e, r;
    float m, angle;
  };
  const Input inputs[] = {
      {{1.48f, -0.53f, 0.59f, 0.73f}, {-0.26f, -1.32f, -1.37f, 2.77f}, {-0.26f, 0.95f, 0.2f, 0.0f},
       {-0.04f, -0.22f, -0.37f}, {-0.43f, -0.26f, 0.34f}, 0.52f, -0.55f},
      {{1.19f, -0.28f, -1.08f, -1.2f}, {-2.57f, -1.51f, -2.51f, 1.23f}, {-0.22f, 0.95f, -0.04f, 0.0f},
       {0.22f, -0.08f, -0.29f}, {-0.07f, -0.06f, 0.11f}, 0.71f, -0.26f},
  };
  struct Case {
    int input;
    uint32_t cw;
    std::vector<uint32_t> from, angles;
  };
  const Case cases[] = {
      {0, 0x037F, {0x3FCCB176, 0xBFFE2E1E, 0xBF20FC0F, 0x406BF826}, {0xBDBA7147, 0xBFA8A74C, 0x3DF3F3E6}},
      {0, 0x007F, {0x3FCCB176, 0xBFFE2E1E, 0xBF20FC10, 0x406BF826}, {0xBDBA7146, 0xBFA8A74C, 0x3DF3F3E4}},
      {1, 0x037F, {0xBF9BF5DA, 0xBFE9FC5D, 0xC06F24DF, 0xBE081B78}, {0x3E43EE3D, 0xBF0CAA8B, 0x3C90F43D}},
      {1, 0x007F, {0xBF9BF5DA, 0xBFE9FC5D, 0xC06F24DF, 0xBE081B70}, {0x3E43EE3C, 0xBF0CAA8B, 0x3C90F442}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.input << " " << k.cw);
    const Input& in = inputs[k.input];
    c.g_fpu_cw = k.cw;
    for (int i = 0; i < 4; ++i) v_[i] = in.v[i];
    put_floats(kModel + 104, {in.p[0], in.p[1], in.p[2], in.p[3]});
    put_floats(kModel + 136, {in.q[0], in.q[1], in.q[2], in.q[3]});
    euler = in.e;
    put_floats(kPart3 + 216, {in.r[0], in.r[1], in.r[2], 8.0f});
    put_floats(kPart2 + 216, {9.0f, 9.0f, 9.0f, 7.0f});
    put_floats(kChar + 1704, {in.angle, in.m});
    call_this(CharacterD_UpdateModelOrientation, kChar);
    EXPECT_EQ(float_words(basis_from_), k.from);
    EXPECT_EQ(words_at(kPart3 + 216, 3), k.angles);
    EXPECT_EQ(words_at(kPart2 + 216, 3), k.angles);  // the same steps from the eased angles
    EXPECT_EQ(ldf32(kPart3 + 228), 0.0f);  // the fourth Euler value
    EXPECT_EQ(ld32(kChar + 4992), k.angles[1]);
  }
}

}  // namespace model_orientation_test
