#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace channel_panners_test {

namespace a = guest_addr;
namespace d = guest_data;

constexpr uint32_t kChannel = 0x600000;

// Title floats chosen so that every result is exact: a circle of 128 angle units (90 degrees =
// 32), sectors 32 wide, and a front slope of 1/64 that tells the two assignments at the 32
// boundary apart.
class PannerTest : public GuestTest {
 protected:
  // The float nearest 64 / pi whose product with a right angle rounds to exactly 32.
  static float angle_scale() {
    float up = static_cast<float>(64.0 / std::numbers::pi);
    float down = up;
    for (int i = 0; i < 64; ++i) {
      if (static_cast<float>(std::atan2(1.0, 0.0) * up) == 32.0f) return up;
      if (static_cast<float>(std::atan2(1.0, 0.0) * down) == 32.0f) return down;
      up = std::nextafter(up, 100.0f);
      down = std::nextafter(down, 0.0f);
    }
    return up;
  }
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(d::FloatOne, {1.0f});
    put_floats(d::FloatHalf, {0.5f});
    put_floats(d::FloatZero, {0.0f});
    put_floats(d::Float_2F7760, {0.5f});    // rear attenuation
    put_floats(d::FloatSixTenths, {0.5f});  // two-ring scale
    put_floats(d::PanAngleScale, {angle_scale()});
    put_floats(d::Float_2F775C, {128.0f});  // wrap amount
    put_floats(d::Float_2F0790, {32.0f});   // A1
    put_floats(d::Float_2F0A98, {1.0f / 64});
    put_floats(d::PanSideSectorWidth, {32.0f});
    put_floats(d::PanSideSectorSlope, {1.0f / 32});
    put_floats(d::PanRearSectorStart, {64.0f});
    put_floats(d::PanRearSectorWidth, {32.0f});
    put_floats(d::PanRearSectorSlope, {1.0f / 32});
    put_floats(d::PanLeftSectorStart, {80.0f});
    put_floats(d::PanCentreSectorStart, {200.0f});
    put_floats(d::Float_2F0AF0, {0.25f});
    put_floats(d::Float_2F61A0, {0.125f});
    put_floats(d::Float_2F0AA4, {0.75f});
    put_floats(d::PanDefaultGain, {0.375f});
    // Modes: single 0 -> case 0, 1 -> case 1; stereo 0..3 -> cases 0..3; surround 0..4 -> 0..4;
    // the tables' own lengths (2, 4 and 5 words) end where the byte tables begin.
    for (uint32_t m = 0; m < 70; ++m) {
      st8(d::SoundChannel_PanSingle_ByteTable + m, m < 2 ? m : 1);
      st8(d::SoundChannel_PanStereo_ByteTable + m, m < 4 ? m : 3);
      st8(d::SoundChannel_PanSurround_ByteTable + m, m < 5 ? m : 4);
    }
    put_words(d::SoundChannel_PanSingle_JumpTable,
              {a::SoundChannel_PanSingle_Entry2622A9, a::SoundChannel_PanSingle_Entry2622D7});
    put_words(d::SoundChannel_PanStereo_JumpTable,
              {a::SoundChannel_PanStereo_Entry26235D, a::SoundChannel_PanStereo_Entry262388,
               a::SoundChannel_PanStereo_Entry2623E8, a::SoundChannel_PanStereo_Entry2623FB});
    put_words(d::SoundChannel_PanSurround_JumpTable,
              {a::SoundChannel_PanSurround_Entry262AC0, a::SoundChannel_PanSurround_Entry262B0F,
               a::SoundChannel_PanSurround_Entry262B9C, a::SoundChannel_PanSurround_Entry262DEF,
               a::SoundChannel_PanSurround_Entry262E24});
  }
  void place(uint32_t mode, float p, float q) {
    st32(kChannel + SoundChannel::kMode, mode);
    stf32(kChannel + SoundChannel::kSideCosine, p);
    stf32(kChannel + SoundChannel::kFrontCosine, q);
    put_floats(kChannel + SoundChannel::kGains, {-9, -9, -9, -9, -9, -9});
  }
  std::vector<float> gains() const { return floats_at(kChannel + SoundChannel::kGains, 6); }
};

TEST_F(PannerTest, SingleAttenuatesBehindTheListenerOrTakesFullScale) {
  struct Case {
    uint32_t mode;
    float q, want;
  };
  const Case cases[] = {
      {0, -1.0f, 1.5f}, {0, -0.5f, 1.25f}, {0, 0.0f, 1.0f},           {0, 0.5f, 1.0f},
      {1, -1.0f, 1.0f}, {70, -1.0f, 1.0f}, {0xFFFFFFFF, -1.0f, 1.0f},
  };
  for (const Case& k : cases) {
    place(k.mode, 0.25f, k.q);
    EXPECT_EQ(call_this(SoundChannel_PanSingle, kChannel), 0);
    EXPECT_EQ(gains(), (std::vector<float>{-9, -9, -9, -9, k.want, -9})) << k.mode << " " << k.q;
  }
}

// C0 - C1 x q with the product kept on the x87 stack: C1 = 0.34f, q = 0xBDC745B2 (-0.0973),
// worked out with exact fractions, gives 0x3F843C0B from the double steps and 0x3F843C0A from the
// 24-bit ones.
TEST_F(PannerTest, SingleBitForBitAtEachPrecision) {
  put_floats(d::Float_2F7760, {0.34f});
  const std::pair<uint32_t, uint32_t> cases[] = {{0x037F, 0x3F843C0B}, {0x007F, 0x3F843C0A}};
  for (const auto& [cw, gain] : cases) {
    c.g_fpu_cw = cw;
    place(0, 0.0f, 0.0f);
    st32(kChannel + SoundChannel::kFrontCosine, 0xBDC745B2);
    EXPECT_EQ(call_this(SoundChannel_PanSingle, kChannel), 0);
    EXPECT_EQ(ld32(kChannel + SoundChannel::kGainOut4), gain) << std::hex << cw;
  }
}

TEST_F(PannerTest, StereoSplitsBySideAndScalesBehind) {
  struct Case {
    uint32_t mode;
    float p, q, left, right;
  };
  const Case cases[] = {
      {0, 0.5f, -1.0f, 0.25f, 0.75f},  // no rear scaling in this case
      {0, -1.0f, 0.0f, 1.0f, 0.0f},   {1, 0.5f, -1.0f, 0.375f, 1.125f},  // both times 1.5
      {1, 0.5f, 0.0f, 0.25f, 0.75f},  // ahead or beside: unscaled
      {1, 0.5f, 0.5f, 0.25f, 0.75f},  {2, 0.5f, -1.0f, 1.0f, 1.0f},
      {3, 0.5f, -1.0f, 0.5f, 0.5f},   {70, 0.5f, -1.0f, 0.5f, 0.5f},
  };
  for (const Case& k : cases) {
    place(k.mode, k.p, k.q);
    EXPECT_EQ(call_this(SoundChannel_PanStereo, kChannel), 0);
    EXPECT_EQ(gains(), (std::vector<float>{k.left, k.right, -9, -9, -9, -9}))
        << k.mode << " " << k.p << " " << k.q;
  }
}

// The split and the rear scaling stay on the x87 stack until both gains are stored. p = 0.171,
// q = -0.547, rear factor 0.34, worked out with exact fractions: the left and right gains differ by
// one float between the double steps (0x037F) and the 24-bit steps (0x007F).
TEST_F(PannerTest, StereoBitForBitAtEachPrecision) {
  put_floats(d::Float_2F7760, {0.34f});
  struct Case {
    uint32_t cw, left, right;
  };
  const Case cases[] = {{0x037F, 0x3EFBB184, 0x3F31C3A1}, {0x007F, 0x3EFBB183, 0x3F31C3A0}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    place(1, 0.171f, -0.547f);
    EXPECT_EQ(call_this(SoundChannel_PanStereo, kChannel), 0);
    EXPECT_EQ(ld32(kChannel + SoundChannel::kGainOut0), k.left) << k.cw;
    EXPECT_EQ(ld32(kChannel + SoundChannel::kGainOut1), k.right) << k.cw;
  }
}

TEST_F(PannerTest, SurroundFixedCases) {
  struct Case {
    uint32_t mode;
    float p;
    std::vector<float> want;
  };
  const Case cases[] = {
      {0, -0.25f, {0.25f, 0.0f, 0.0f, 0.0f, 0.75f, -9}},  // front only
      {0, 0.5f, {0.0f, 0.5f, 0.0f, 0.0f, 0.5f, -9}},
      {1, 0.5f, {0.0f, 0.25f, 0.125f, 0.375f, 0.25f, -9}},  // front and rear, scale 0.5
      {1, -1.0f, {0.5f, 0.0f, 0.5f, 0.0f, 0.0f, -9}},
      {3, 0.5f, {0.25f, 0.25f, 0.125f, 0.125f, 0.75f, -9}},     // ambient
      {4, 0.5f, {0.375f, 0.375f, 0.375f, 0.375f, 0.375f, -9}},  // default
      {70, 0.5f, {0.375f, 0.375f, 0.375f, 0.375f, 0.375f, -9}},
  };
  for (const Case& k : cases) {
    place(k.mode, k.p, -1.0f);
    EXPECT_EQ(call_this(SoundChannel_PanSurround, kChannel), 0);
    EXPECT_EQ(gains(), k.want) << k.mode << " " << k.p;
  }
}

TEST_F(PannerTest, SurroundAllRoundCrossFadesByAngle) {
  ASSERT_EQ(static_cast<float>(std::atan2(1.0, 0.0) * angle_scale()), 32.0f)
      << "the test's angle scale puts 90 degrees at 32";
  struct Case {
    float p, q;
    std::vector<float> want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0.0f, 0.0f, {0, 0, 0, 0, 1, -9}},      // straight ahead by definition: all on +108
      {1.0f, 0.0f, {0, 1, 0, 0, 0.5f, -9}},   // 32, a boundary: +96 from [32, 64] wins
      {-1.0f, 0.0f, {0.5f, 0, 1, 0, 0, -9}},  // -32 wraps to 96: +100 from the rear sector wins
      {nan, 1.0f, {0, 0, 0, 0, 0, -9}},       // no sector holds a NaN angle
  };
  for (const Case& k : cases) {
    place(2, k.p, k.q);
    EXPECT_EQ(call_this(SoundChannel_PanSurround, kChannel), 0);
    EXPECT_EQ(gains(), k.want) << k.p << " " << k.q;
  }
  // Inside a sector: p = q gives 45 degrees = 16 units, in [0, 32]: +96 = 16/64, +108 = 1 - 16/64.
  place(2, 0.5f, 0.5f);
  EXPECT_EQ(call_this(SoundChannel_PanSurround, kChannel), 0);
  EXPECT_NEAR(gains()[1], 0.25f, 1e-6f);
  EXPECT_NEAR(gains()[4], 0.75f, 1e-6f);
  EXPECT_EQ(gains()[0], 0.0f);
}

// The angle is stored as a float; in its sector [0, A1] the fade 1 - A2 x t keeps the product on
// the x87 stack until the store. With A2 = 0.03f and the fixture's angle scale 0x41A2F984,
// p = 0x3DCB0136 and q = 0.8f give the angle 0x4020BA14 (atan2 from the C library, the product
// rounded once, then to a float), +96 = A2 x angle = 0x3D9A4C3C at both words, and +108 =
// 0x3F6CB679 from the unrounded product, 0x3F6CB678 with each step rounded to 24 bits. p = q =
// 0.5 with the fixture's slope 1/64 lands on 16 exactly. Worked out with exact fractions.
TEST_F(PannerTest, SurroundAllRoundBitForBitAtEachPrecision) {
  ASSERT_EQ(bits(angle_scale()), 0x41A2F984u);
  struct Case {
    uint32_t cw, p, q, slope, out1, out4;
  };
  const Case cases[] = {
      {0x037F, 0x3DCB0136, 0x3F4CCCCD, 0x3CF5C28F, 0x3D9A4C3C, 0x3F6CB679},
      {0x007F, 0x3DCB0136, 0x3F4CCCCD, 0x3CF5C28F, 0x3D9A4C3C, 0x3F6CB678},
      {0x037F, 0x3F000000, 0x3F000000, 0x3C800000, 0x3E800000, 0x3F400000},
      {0x007F, 0x3F000000, 0x3F000000, 0x3C800000, 0x3E800000, 0x3F400000},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(d::Float_2F0A98, k.slope);
    place(2, 0.0f, 0.0f);
    st32(kChannel + SoundChannel::kSideCosine, k.p);
    st32(kChannel + SoundChannel::kFrontCosine, k.q);
    EXPECT_EQ(call_this(SoundChannel_PanSurround, kChannel), 0);
    EXPECT_EQ(ld32(kChannel + SoundChannel::kGainOut1), k.out1) << std::hex << k.cw << " " << k.p;
    EXPECT_EQ(ld32(kChannel + SoundChannel::kGainOut4), k.out4) << std::hex << k.cw << " " << k.p;
    for (uint32_t field :
         {SoundChannel::kGainOut0, SoundChannel::kGainOut2, SoundChannel::kGainOut3})
      EXPECT_EQ(ld32(kChannel + field), 0u) << std::hex << k.cw << " " << k.p;
  }
}

// Front and rear: K x (C0 + p) stays on the x87 stack for both rear gains. p = 0.7f, C2 = 0.6f,
// worked out with exact fractions: +100 and +104 differ between the double steps and the 24-bit
// ones, the front gains do not.
TEST_F(PannerTest, SurroundFrontAndRearBitForBitAtEachPrecision) {
  put_floats(d::FloatSixTenths, {0.6f});
  struct Case {
    uint32_t cw;
    std::vector<uint32_t> gains;  // +92 .. +108
  };
  const Case cases[] = {
      {0x037F, {0, 0x3ED70A3E, 0x3DB851EC, 0x3F028F5C, 0x3E3851EC}},
      {0x007F, {0, 0x3ED70A3E, 0x3DB851EA, 0x3F028F5D, 0x3E3851EC}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    place(1, 0.7f, -1.0f);
    EXPECT_EQ(call_this(SoundChannel_PanSurround, kChannel), 0);
    std::vector<uint32_t> got;
    for (float g : floats_at(kChannel + SoundChannel::kGainOut0, 5)) got.push_back(bits(g));
    EXPECT_EQ(got, k.gains) << std::hex << k.cw;
  }
}

TEST_F(PannerTest, ATableWordOutsideTheCasesContinuesThere) {
  auto& other = fake(0x130000, "Other");
  st32(d::SoundChannel_PanSingle_JumpTable + 4, 0x130000);
  st32(d::SoundChannel_PanStereo_JumpTable + 4, 0x130000);
  st32(d::SoundChannel_PanSurround_JumpTable + 4, 0x130000);
  place(1, 0.0f, 0.0f);
  EXPECT_EQ(call_this(SoundChannel_PanSingle, kChannel), 0);
  EXPECT_EQ(call_this(SoundChannel_PanStereo, kChannel), 0);
  EXPECT_EQ(call_this(SoundChannel_PanSurround, kChannel), 0);
  ASSERT_EQ(other.count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(other.call(i).ecx, kChannel);
  EXPECT_EQ(gains(), (std::vector<float>{-9, -9, -9, -9, -9, -9}));
}

}  // namespace channel_panners_test
