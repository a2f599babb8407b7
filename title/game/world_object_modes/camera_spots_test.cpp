#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/game_world_object_modes.h"

namespace camera_spots_test {

constexpr uint32_t kOwner = 0x500000;
constexpr uint32_t kCamera = 0x510000;
constexpr uint32_t kOut = 0x520000;
constexpr uint32_t kObjA = 0x530000;
constexpr uint32_t kObjB = 0x540000;
constexpr uint32_t kObjC = 0x550000;
constexpr uint32_t kSceneA = 0x560000;
constexpr uint32_t kSceneB = 0x570000;
constexpr uint32_t kSceneC = 0x580000;

class CameraSpotsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-4f);
    stf32(guest_data::FloatOneAndHalf, 4.0f);  // K
    stf32(guest_data::FloatSixTenths, 2.0f);   // H
    stf32(guest_data::Float_315098, 3.0f);     // V
    stf32(guest_data::Float_31509C, 1.0f);
    stf32(guest_data::Float_2F0AF0, -1.0f);
    stf32(guest_data::Float_2F7760, 0.5f);
    stf32(guest_data::FloatHalf, 0.25f);
    stf32(guest_data::Float_2F0AA0, 2.0f);
    stf64(guest_data::ViewConeHalfAngle, 0.5);
    const uint32_t bodies[7] = {0x17, 0x27, 0x31, 0x41, 0x51, 0x61, 0x71};
    for (uint32_t k = 0; k < 7; ++k) {
      st32(guest_data::ComputeSpotInCameraView_JumpTable + 4 * k,
           guest_addr::ComputeSpotInCameraView + bodies[k]);
    }
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    // Looking along +z from the origin.
    put_floats(kCamera + 644, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kCamera + 660, {0.0f, 0.0f, 1.0f, 1.0f});
  }
  std::vector<float> spot(uint32_t slot) {
    EXPECT_EQ(call_this(ComputeSpotInCameraView, 0x1234u, kOut, slot), 8);
    EXPECT_EQ(c.g_eax, kOut);
    return floats_at(kOut, 4);
  }
};

TEST_F(CameraSpotsTest, SpotsInFrontOfTheCamera) {
  // d = (0, 0, 1); side = d x (0, 1, 0) = (-1, 0, 0); up = side x d = (0, 1, 0).
  struct Case { uint32_t slot; float s; float f; };
  const Case cases[] = {{0, 1.0f, 0.8f},   {1, -1.0f, -0.7f}, {2, 1.0f, 0.7f},  {3, -1.0f, -0.6f},
                        {4, 0.5f, 0.6f},   {5, 0.25f, -0.5f}, {6, 0.5f, 0.5f},  {7, 2.0f, -0.8f},
                        {8, 1.0f, 0.8f}};
  for (const Case& k : cases) {
    auto r = spot(k.slot);
    EXPECT_NEAR(r[0], -2.0f * k.s, 1e-6) << k.slot;
    EXPECT_NEAR(r[1], 3.0f * k.f, 1e-6) << k.slot;
    EXPECT_EQ(r[2], 4.0f) << k.slot;
    EXPECT_EQ(r[3], 1.0f) << k.slot;
  }
}

TEST_F(CameraSpotsTest, NoCameraGivesZeroAndAVerticalViewGivesTheForwardPoint) {
  st32(kOwner + 1208, 0);
  put_floats(kOut, {9.0f, 9.0f, 9.0f, 9.0f});
  EXPECT_EQ(spot(3), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  st32(kOwner + 1208, kCamera);
  put_floats(kCamera + 660, {0.0f, 2.0f, 0.0f, 1.0f});  // straight up: side and up are zero
  EXPECT_EQ(spot(0), (std::vector<float>{0.0f, 4.0f, 0.0f, 1.0f}));
}

// d, the forward point, side and up are stored vectors; the squared lengths, lengths and
// reciprocals of their normalisations, a = H s, b = V f and P + a side stay on the x87 stack.
// Expected bits from a model of the steps with exact fractions, each x87 step rounded to 53 or 24
// bits as the control word says and every stored component to f32.
TEST_F(CameraSpotsTest, SpotKeepsTheNormalisationsAndOffsetsOnTheX87Stack) {
  const std::pair<uint16_t, std::vector<float>> cases[] = {
      {0x037F, {-0x1.e3fed4p+0f, 0x1.881dacp+1f, 0x1.ef582ep-7f, 1.0f}},
      {0x007F, {-0x1.e3fed6p+0f, 0x1.881dacp+1f, 0x1.ef594p-7f, 1.0f}},
  };
  put_floats(kCamera + 644, {2.0f, -0.1f, 0.8f, 1.0f});
  put_floats(kCamera + 660, {-2.1f, 0.8f, 2.2f, 1.0f});
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    EXPECT_EQ(spot(0), want);
  }
}

class NearestTargetTest : public CameraSpotsTest {
 protected:
  void SetUp() override {
    CameraSpotsTest::SetUp();
    for (auto [obj, scene] : {std::pair{kObjA, kSceneA}, {kObjB, kSceneB}, {kObjC, kSceneC}}) {
      st32(obj + 4, scene);
      st32(obj + 952, 0x7);
    }
    put_floats(kSceneA + 200, {0.0f, 0.0f, 9.0f, 0.0f});
    put_floats(kSceneB + 200, {0.0f, 0.0f, 6.0f, 0.0f});
    put_floats(kSceneC + 200, {0.0f, 0.0f, 4.0f, 0.0f});
    fake(guest_addr::AssetManager_FindObjectByKeys, "keys").pops(16).does(
        [](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(k.args[0], 0x41000007u);
          g.g_eax = k.args[2] == 0 ? kObjA : k.args[2] == kObjA ? kObjB : k.args[2] == kObjB ? kObjC : 0;
        });
    eligible_ = {kObjA, kObjB};
    states_ = &fake(guest_addr::PathBoundObject_IsInState25To27, "state").does(
        [this](GuestContext& g, const FakeCall& k) {
          g.g_eax = std::find(eligible_.begin(), eligible_.end(), k.ecx) != eligible_.end() ? 1 : 0;
        });
    line_ = &fake(guest_addr::ClampToClearLine, "line").does(
        [this](GuestContext& g, const FakeCall& k) {
          line_args_.clear();
          for (int i = 0; i < 8; ++i) line_args_.push_back(k.arg_f32(i));
          g.set_al(blocked_ ? 1 : 0);
        });
  }
  uint32_t nearest(float radius) {
    EXPECT_EQ(call_std(FindNearestTargetInCameraView, 0.0f, 0.0f, 10.0f, 1.0f, radius), 0);
    return c.g_eax;
  }
  std::vector<uint32_t> eligible_;
  bool blocked_ = false;
  std::vector<float> line_args_;
  FakeGuestFunction *states_, *line_;
};

TEST_F(NearestTargetTest, TheNearestEligibleObjectInViewOnAClearLine) {
  EXPECT_EQ(nearest(5.0f), kObjA);
  EXPECT_EQ(line_args_, (std::vector<float>{0.0f, 0.0f, 9.0f, 0.0f, 0.0f, 0.0f, 10.0f, 1.0f}));
  for (uint32_t obj : {kObjA, kObjB, kObjC}) EXPECT_EQ(ld32(obj + 952), 0x3u);  // marks cleared
}

TEST_F(NearestTargetTest, RadiusConeAndLineRefusals) {
  EXPECT_EQ(nearest(1.0f), 0u);   // 1 x 1 <= 1: not strictly inside
  EXPECT_EQ(nearest(-2.0f), kObjA);
  blocked_ = true;
  EXPECT_EQ(nearest(5.0f), 0u);
  blocked_ = false;
  put_floats(kSceneA + 200, {8.0f, 0.0f, 9.0f, 0.0f});  // out of the cone, nearer than B
  put_floats(kSceneB + 200, {0.0f, 0.0f, 30.0f, 0.0f});
  line_->clear();
  EXPECT_EQ(nearest(20.0f), 0u);
  EXPECT_EQ(line_->count(), 0u);
  eligible_ = {};
  EXPECT_EQ(nearest(20.0f), 0u);
  st32(kOwner + 1208, 0);
  eligible_ = {kObjA, kObjB};
  EXPECT_EQ(nearest(100.0f), 0u);  // no camera: no target
}

// radius * radius is kept on the x87 stack for the compare with the stored best squared distance
// (0x1.68c14cp-1, the model's f32 of the kept sum of squares): the square of this radius lies
// above it by less than half a float step, so it passes at 53 bits and rounds onto it at 24 bits.
// Worked out with exact fractions.
TEST_F(NearestTargetTest, RadiusSquareIsKeptForTheCompare) {
  const std::pair<uint16_t, uint32_t> cases[] = {{0x037F, kObjA}, {0x007F, 0u}};
  put_floats(kSceneA + 200, {-0.39f, 0.25f, 9.3f, 0.0f});
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    EXPECT_EQ(nearest(0x1.adc66ap-1f), want);
  }
}

// The cone test keeps its vectors, both normalisations' lengths and reciprocals and the dot product
// on the x87 stack: with this camera and object a model of the steps (exact fractions, each x87
// step rounded to 53 or 24 bits as the control word says) gives the dot 0.99100534213... at 53 bits
// and 0.99100536108... at 24 bits, and with the vectors stored as floats 0.99100535477... at 53
// bits. The first half angle has its cosine (the correctly rounded double, the angle being below
// pi/4) between the dots at 53 and 24 bits, the second between the kept and the stored one.
TEST_F(NearestTargetTest, TheConeTestKeepsItsVectorsAndTheDot) {
  put_floats(kCamera + 644, {0.3f, -0.2f, 0.1f, 1.0f});
  put_floats(kCamera + 660, {0.9f, 0.4f, 2.1f, 1.0f});
  put_floats(kSceneA + 200, {2.16f, 0.69f, 5.78f, 0.0f});
  eligible_ = {kObjA};
  struct Case {
    double half_angle;
    uint16_t cw;
    uint32_t want;
  } cases[] = {{0.13422487430041397, 0x037F, 0u}, {0.13422487430041397, 0x007F, kObjA},
               {0.13422494509057228, 0x037F, 0u}, {0.13422494509057228, 0x007F, kObjA}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.half_angle << " " << std::hex << k.cw);
    c.g_fpu_cw = k.cw;
    stf64(guest_data::ViewConeHalfAngle, k.half_angle);
    EXPECT_EQ(nearest(20.0f), k.want);
  }
}

// The offsets to the point are not stored before their squares: with the point at x = 2^-25 and
// the objects at -1000 and 1000, A's offset 1000 + 2^-25 and B's -1000 + 2^-25 are no floats and
// B is nearer at 53 bits; rounded to 24 bits (or stored) both are 1000 away and A, met first, stays.
TEST_F(NearestTargetTest, TheOffsetsAreKeptForTheDistance) {
  put_floats(kSceneA + 200, {-1000.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kSceneB + 200, {1000.0f, 0.0f, 0.0f, 0.0f});
  stf64(guest_data::ViewConeHalfAngle, 2.0);  // a cone wide enough for both
  const std::pair<uint16_t, uint32_t> cases[] = {{0x037F, kObjB}, {0x007F, kObjA}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_std(FindNearestTargetInCameraView, 0x1p-25f, 0.0f, 0.0f, 1.0f, 2000.0f), 0);
    EXPECT_EQ(c.g_eax, want);
  }
}

TEST_F(NearestTargetTest, EqualDistancesKeepTheFirst) {
  put_floats(kSceneB + 200, {0.0f, 0.0f, 11.0f, 0.0f});  // 1 from the point, as A
  EXPECT_EQ(nearest(5.0f), kObjA);
}

}  // namespace camera_spots_test
