#include <cmath>
#include <limits>
#include <numbers>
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
