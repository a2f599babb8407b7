#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

namespace view_maths_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kTuning = 0x510000;
constexpr uint32_t kPoint = 0x520000;

constexpr float kC1 = 0.001f, kC4 = 0.6f, kC6 = 0.25f, kC7 = 1.5f, kC8 = -0.5f, kC10 = 0.5f;
constexpr double kC5 = 0.1;

class ViewMathsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatZero, {kC1});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {1e-6f});
    put_floats(guest_data::FloatSixTenths, {kC4});
    stf64(guest_data::Double_2F8958, kC5);
    put_floats(guest_data::FloatPi, {kC6});
    put_floats(guest_data::Float_320A6C, {kC7});
    put_floats(guest_data::Float_3090D0, {kC8});
    put_floats(guest_data::FloatMinusOne, {-1.0f});
    put_floats(guest_data::FloatHalf, {kC10});
    put_floats(guest_data::Float_2F0DA4, {1.0f});
    st32(kCam + Camera::kTuning, kTuning);
    get_ = &fake(guest_addr::Item_GetFloat24, "GetFloat24").returns_st0(2.0);
    fake(guest_addr::ClampedArcSin, "ArcSin").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::asin(std::fmax(-1.0, std::fmin(1.0, k.arg_f32(0)))));
    });
  }
  FakeGuestFunction* get_ = nullptr;
};

TEST_F(ViewMathsTest, WithoutTuningRecordNothingIsComputed) {
  st32(kCam + Camera::kTuning, 0);
  guest_fill(kCam + Camera::kViewValid, 0, 1);
  guest_fill(kCam + Camera::kViewDirection, 0x3C, 96);
  EXPECT_EQ(call_this(CameraViewMaths, kCam), 0);
  EXPECT_EQ(ld32(kCam + Camera::kViewDirection), 0x3C3C3C3Cu);
  EXPECT_EQ(call_this(Camera_GetViewDirection, kCam), 0);
  EXPECT_EQ(c.g_eax, kCam + 804);  // the view direction at +804
  EXPECT_EQ(ld8(kCam + Camera::kViewValid), 0u);
  EXPECT_EQ(call_this(Camera_UpdateDerivedView, kCam, 0xFFFFFFF0u, 0.5f), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ViewMathsTest, BlockFollowsTheYawPitchRollFrame) {
  put_floats(kTuning + CameraTuning::kEye, {1, 2, 3, 0});
  put_floats(kTuning + CameraTuning::kLookAt, {4, 6, 3, 0});
  EXPECT_EQ(call_this(CameraViewMaths, kCam), 0);
  EXPECT_EQ(ld8(kCam + Camera::kViewValid), 1u);
  // Direction (0.6, 0.8, 0): pitch asin 0.8, heading atan2(0.6, 0) + C6, roll C5.
  double p = std::asin(0.8f), y = std::atan2(0.6f, 0.0f) + kC6, r = kC5;
  double sp = std::sin(p), cp = std::cos(p), sy = std::sin(y), cy = std::cos(y), sr = std::sin(r), cr = std::cos(r);
  double m[3][3] = {{cy * cr + sp * sr * sy, cp * sr, sp * sr * cy - sy * cr},
                    {cr * sp * sy - cy * sr, cp * cr, sy * sr + cr * sp * cy},
                    {sy * cp, -sp, cy * cp}};
  double f = 2.0 * kC4;
  struct Plane {
    uint32_t off;
    double v[3];
  };
  double a1 = f * kC7, a2 = f * kC8, a3 = -f, a4 = f;
  Plane planes[4] = {
      {Camera::kPlane1, {kC1 * std::sin(a1) - std::cos(a1), 0, kC1 * std::cos(a1) + std::sin(a1)}},
      {Camera::kPlane2, {std::cos(a2) + kC1 * std::sin(a2), 0, kC1 * std::cos(a2) - std::sin(a2)}},
      {Camera::kPlane3, {0, std::cos(a3) - kC1 * std::sin(a3), std::sin(a3) + kC1 * std::cos(a3)}},
      {Camera::kPlane4, {0, -std::cos(a4) - kC1 * std::sin(a4), kC1 * std::cos(a4) - std::sin(a4)}},
  };
  for (const Plane& pl : planes) {
    auto got = floats_at(kCam + pl.off, 4);
    for (int j = 0; j < 3; ++j) {
      double want = pl.v[0] * m[0][j] + pl.v[1] * m[1][j] + pl.v[2] * m[2][j];
      EXPECT_NEAR(got[static_cast<size_t>(j)], want, 2e-6) << pl.off << " " << j;
    }
    EXPECT_EQ(got[3], 0.0f);
  }
  // The direction after its final adjustment: (0.6, -(0.8 - 0.5), 0) normalised, w = C1 k.
  double len = std::sqrt(0.36 + 0.09);
  auto d = floats_at(kCam + Camera::kViewDirection, 4);
  EXPECT_NEAR(d[0], 0.6 / len, 1e-6);
  EXPECT_NEAR(d[1], -0.3 / len, 1e-6);
  EXPECT_EQ(d[2], 0.0f);
  EXPECT_NEAR(d[3], kC1 / len, 1e-9);
}

// The view block bit for bit, with every angle below pi/4 (so that the sines and cosines are the
// C library's): eye (1.4488, -2.2589, -2.6154), look-at point (-0.5215, 1.9513, 2.5533), the
// view angle 0.3 answered as a double. The direction's differences stay on the x87 stack through
// its normalisation, which is stored (differences rounded to floats change eleven of the words at
// 0x037F, the second to 0x3DA2B197); each product of two
// unrounded sines or cosines rounds once, the sums once more, before the matrix is stored; the
// planes' vectors likewise; the final direction is normalised again. Worked out with exact
// fractions, each step rounded to 53 or 24 bits and the stores to float: the matrix's upper nine
// elements, the two non-zero components of each plane's vector, the final direction.
TEST_F(ViewMathsTest, BlockBitExact) {
  get_->returns_st0(0.3);
  std::vector<uint32_t> matrix, planes;
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([&](GuestContext&, const FakeCall& k) {
    matrix.clear();
    for (uint32_t r = 0; r < 3; ++r) {
      for (uint32_t i = 0; i < 3; ++i) matrix.push_back(ld32(k.args[2] + 16 * r + 4 * i));
    }
    bool x_plane = ld32(k.args[1] + 4) == 0;
    planes.push_back(ld32(k.args[1] + (x_plane ? 0 : 4)));
    planes.push_back(ld32(k.args[1] + 8));
  });
  put_floats(kTuning + CameraTuning::kEye, {1.4488f, -2.2589f, -2.6154f, 0});
  put_floats(kTuning + CameraTuning::kLookAt, {-0.5215f, 1.9513f, 2.5533f, 0});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;
  };
  const Case cases[] = {
      {0x037F, {0x3F7B4C5Eu, 0x3DA2B196u, 0x3E319C22u, 0xBE2BE0E5u, 0x3F4AB054u, 0x3F165B16u, 0xBDB9B11Fu,
                0xBF1B0C1Eu, 0x3F4A6135u, 0xBF76A835u, 0x3E890F59u, 0x3F7EF0DEu, 0x3DBA1C6Au, 0x3F7BE8EAu,
                0xBE36519Fu, 0xBF7BE8EAu, 0xBE36519Fu, 0xBEB4C928u, 0xBE06C7A0u, 0x3F6D20D1u, 0x3AA34958u}},
      {0x007F, {0x3F7B4C5Eu, 0x3DA2B196u, 0x3E319C20u, 0xBE2BE0E4u, 0x3F4AB054u, 0x3F165B16u, 0xBDB9B11Du,
                0xBF1B0C1Eu, 0x3F4A6135u, 0xBF76A835u, 0x3E890F59u, 0x3F7EF0DEu, 0x3DBA1C6Au, 0x3F7BE8EAu,
                0xBE36519Fu, 0xBF7BE8EAu, 0xBE36519Fu, 0xBEB4C928u, 0xBE06C7A0u, 0x3F6D20D2u, 0x3AA34958u}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    planes.clear();
    EXPECT_EQ(call_this(CameraViewMaths, kCam), 0);
    std::vector<uint32_t> got = matrix;
    got.insert(got.end(), planes.begin(), planes.end());
    for (uint32_t i = 0; i < 4; ++i) got.push_back(ld32(kCam + Camera::kViewDirection + 4 * i));
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

TEST_F(ViewMathsTest, CoincidentEyeAndLookAtKeepTheZeroDirection) {
  put_floats(kTuning + CameraTuning::kEye, {1, 2, 3, 0});
  put_floats(kTuning + CameraTuning::kLookAt, {1, 2, 3, 0});
  call_this(CameraViewMaths, kCam);
  EXPECT_EQ(ld8(kCam + Camera::kViewValid), 1u);
  // y becomes -(0 - 0.5) = 0.5, whose square 0.25 normalises it to 1; w = C1 k.
  auto d = floats_at(kCam + Camera::kViewDirection, 4);
  EXPECT_EQ(d[0], 0.0f);
  EXPECT_EQ(d[1], 1.0f);
  EXPECT_EQ(d[2], 0.0f);
  EXPECT_FLOAT_EQ(d[3], kC1 * 2.0f);
}

TEST_F(ViewMathsTest, GetViewDirectionComputesOnlyWhileInvalid) {
  put_floats(kTuning + CameraTuning::kLookAt, {0, 0, 1, 0});
  st8(kCam + Camera::kViewValid, 0);
  call_this(Camera_GetViewDirection, kCam);
  EXPECT_EQ(c.g_eax, kCam + 804);
  EXPECT_EQ(get_->count(), 1u);
  put_floats(kTuning + CameraTuning::kLookAt, {5, 0, 1, 0});
  call_this(Camera_GetViewDirection, kCam);
  EXPECT_EQ(get_->count(), 1u);
}

TEST_F(ViewMathsTest, PointInViewTests) {
  st8(kCam + Camera::kViewValid, 1);
  put_floats(kTuning + CameraTuning::kEye, {10, 0, 0, 0});
  // Planes: x >= 0, y >= 0, z >= 0, w-weighted.
  put_floats(kCam + Camera::kPlane1, {1, 0, 0, 0});
  put_floats(kCam + Camera::kPlane2, {0, 1, 0, 0});
  put_floats(kCam + Camera::kPlane3, {0, 0, 1, 0});
  put_floats(kCam + Camera::kPlane4, {0, 0, 0, 1});
  float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    std::vector<float> p;
    uint8_t want;
  };
  for (const Row& r : {Row{{12, 3, 4, 1}, 1}, Row{{8, 3, 4, 1}, 0}, Row{{12, -3, 4, 1}, 0}, Row{{12, 3, -4, 1}, 0},
                       Row{{12, 3, 4, -1}, 0}, Row{{10.5f, -0.5f, -0.5f, -5}, 1} /* near the eye */,
                       Row{{12, nan, 4, 1}, 1} /* NaN passes its planes */}) {
    for (uint32_t i = 0; i < 4; ++i) stf32(kPoint + 4 * i, r.p[i]);
    for (float unused : {0.5f, -7.0f}) {
      EXPECT_EQ(call_this(Camera_UpdateDerivedView, kCam, kPoint, unused), 8);
      EXPECT_EQ(c.al(), r.want) << r.p[0] << " " << r.p[1] << " " << r.p[2] << " " << r.p[3];
    }
  }
  EXPECT_EQ(get_->count(), 0u);
}

// d = p - E is not stored: the eye at z 2^-25 and the point at z 1 are 1 - 2^-25 apart, inside
// the near sphere C11 = 1 at 0x037F (in view); rounded to 24 bits the distance is 1 (a tie, to
// even), not inside, and the plane facing away rejects the point at 0x007F.
TEST_F(ViewMathsTest, TheNearSphereTakesTheDifferenceUnstored) {
  st8(kCam + Camera::kViewValid, 1);
  put_floats(kTuning + CameraTuning::kEye, {0, 0, 0x1.0p-25f, 0});
  put_floats(kCam + Camera::kPlane1, {0, 0, -1, 0});
  put_floats(kPoint, {0, 0, 1, 0});
  struct Case {
    uint16_t cw;
    uint8_t in;
  };
  for (const Case& k : {Case{0x037F, 1}, Case{0x007F, 0}}) {
    c.g_fpu_cw = k.cw;
    call_this(Camera_UpdateDerivedView, kCam, kPoint, 0.5f);
    EXPECT_EQ(c.al(), k.in) << std::hex << k.cw;
  }
}

TEST_F(ViewMathsTest, PointTestComputesTheBlockFirstWhenInvalid) {
  st8(kCam + Camera::kViewValid, 0);
  put_floats(kTuning + CameraTuning::kLookAt, {0, 0, 1, 0});
  put_floats(kPoint, {0, 0, 0.5f, 0});
  call_this(Camera_UpdateDerivedView, kCam, kPoint, 0.5f);
  EXPECT_EQ(get_->count(), 1u);
  EXPECT_EQ(c.al(), 1u);  // within the near sphere
}

}  // namespace view_maths_test
