#include <cmath>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_world_object_modes.h"

namespace view_cone_test {

constexpr uint32_t kOwner = 0x500000;
constexpr uint32_t kCamera = 0x510000;

class ViewConeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-4f);
    stf64(guest_data::ViewConeHalfAngle, 0.5);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    put_floats(kCamera + 644, {0.0f, 0.0f, 0.0f, 0.0f});
    put_floats(kCamera + 660, {0.0f, 0.0f, 1.0f, 0.0f});  // the axis runs from A towards B: +z
  }
  uint8_t inside(float x, float y, float z) {
    EXPECT_EQ(call_std(PointInCameraViewCone, x, y, z, 7.0f), 0);
    return c.al();
  }
};

TEST_F(ViewConeTest, PointsAgainstTheCone) {
  EXPECT_EQ(inside(0.0f, 0.0f, 5.0f), 1u);    // on the axis beyond B
  EXPECT_EQ(inside(0.0f, 0.0f, -5.0f), 0u);   // behind the apex
  EXPECT_EQ(inside(5.0f * std::sin(0.45f), 0.0f, 5.0f * std::cos(0.45f)), 1u);
  EXPECT_EQ(inside(0.0f, 5.0f * std::sin(0.55f), 5.0f * std::cos(0.55f)), 0u);
  EXPECT_EQ(inside(std::nanf(""), 0.0f, 5.0f), 0u);
}

TEST_F(ViewConeTest, DotEqualToTheCosineIsOutside) {
  stf64(guest_data::ViewConeHalfAngle, 0.0);  // cos = 1, the axis itself gives dot 1
  EXPECT_EQ(inside(0.0f, 0.0f, 5.0f), 0u);
}

TEST_F(ViewConeTest, AnUnnormalisedVectorCountsAsOutside) {
  // The point at the apex: D stays 0, the dot is 0, below cos 0.5.
  EXPECT_EQ(inside(0.0f, 0.0f, 0.0f), 0u);
  stf64(guest_data::ViewConeHalfAngle, 2.0);  // cos is negative: a zero dot is inside
  EXPECT_EQ(inside(0.0f, 0.0f, 0.0f), 1u);
}

// The two vectors, the squared lengths, lengths and reciprocals of both normalisations and the dot
// product stay on the x87 stack. With this camera and point a model of the steps (exact fractions,
// each x87 step rounded to 53 or 24 bits as the control word says) gives the dot 0.87937344505...
// at 53 bits and 0.87937343120... at 24 bits; the half angle is chosen with its cosine (the
// correctly rounded double, the angle being below pi/4) halfway between them.
TEST_F(ViewConeTest, TheDotIsKeptForTheCompareWithTheCosine) {
  put_floats(kCamera + 644, {0.3f, -0.2f, 0.1f, 0.0f});
  put_floats(kCamera + 660, {0.9f, 0.4f, 2.1f, 0.0f});
  stf64(guest_data::ViewConeHalfAngle, 0.4962516693275529);
  const std::pair<uint16_t, uint8_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    EXPECT_EQ(inside(1.77f, 1.84f, 2.14f), want);
  }
}

// The vectors are not stored: with the normalised vectors stored as floats the dot at 53 bits
// would be 0.87937346093..., inside a cone whose cosine lies halfway between that and the kept
// dot 0.87937344505...; kept, the point is outside at both control words. Beyond the float range
// (the apex 3 x 2^127 from the point, along the axis) D normalises to the axis and the point is
// inside; stored, D would be infinite and the dot NaN.
TEST_F(ViewConeTest, TheVectorsAreKeptForTheDot) {
  put_floats(kCamera + 644, {0.3f, -0.2f, 0.1f, 0.0f});
  put_floats(kCamera + 660, {0.9f, 0.4f, 2.1f, 0.0f});
  stf64(guest_data::ViewConeHalfAngle, 0.4962516381097383);
  for (uint16_t cw : {0x037F, 0x007F}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(inside(1.77f, 1.84f, 2.14f), 0u) << std::hex << cw;
  }
  put_floats(kCamera + 644, {0x3p126f, 0.0f, 0.0f, 0.0f});
  put_floats(kCamera + 660, {0.0f, 0.0f, 0.0f, 0.0f});
  stf64(guest_data::ViewConeHalfAngle, 0.5);
  for (uint16_t cw : {0x037F, 0x007F}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(inside(-0x3p126f, 0.0f, 0.0f), 1u) << std::hex << cw;
  }
}

}  // namespace view_cone_test
