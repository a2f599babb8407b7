#include <bit>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/screen_pass.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace depth_split_test {

constexpr uint32_t kHigh = 0x500000;
constexpr uint32_t kLow = 0x500004;
constexpr uint32_t kGuard = 0x500008;

// Scales chosen so every product is exact: n = value x 65536, parts x 0.5, result n / 65536.
class DepthSplitTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::SplitFixedPointScale, 65536.0f);
    stf32(guest_data::PadPressureScale, 0.5f);
    stf32(guest_data::SplitUnitScale, 1.0f / 65536.0f);
    stf32(guest_data::FloatTwoPow32, 4294967296.0f);
    stf32(guest_data::FloatOne, 1.0f);
    st32(kHigh, 0xAAAAAAAA);
    st32(kLow, 0xBBBBBBBB);
    st32(kGuard, 0xCCCCCCCC);
  }
};

TEST_F(DepthSplitTest, SplitsIntoHighPartAndLowByte) {
  struct Case {
    float value, high, low;
    double result;
  };
  const Case cases[] = {
      {0.75f, 96.0f, 0.0f, 0.75},                       // n = 0xC000
      {0.3f, 38.0f, 102.0f, 19660.0 / 65536.0},         // n = 0x4CCC, truncated
      {1.0f, 128.0f, 0.0f, 1.0},                        // n = 0x10000
      {-0.25f, 8388576.0f, 0.0f, 65535.75},             // n = 0xFFFFC000, read unsigned
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_std(SplitToBytePair, k.value, kHigh, kLow), 12);
    EXPECT_EQ(c.g_fpu_top, (top - 1) & 7);  // one value left
    EXPECT_EQ(ldf32(kHigh), k.high);
    EXPECT_EQ(ldf32(kLow), k.low);
    EXPECT_EQ(c.fpop(), k.result);
    EXPECT_EQ(ld32(kGuard), 0xCCCCCCCCu);
  }
}

// n = value x the fixed-point scale rounds as the precision control says before it is truncated;
// the parts are stored as f32 and the result is left on the stack as the control word leaves it.
// Value 0x3F59196B (0.8480441), scale 1e7, byte scale 1/255, unit scale 1/16777215: n is 8480440
// at 53 bits and 8480441 at 24. Worked out with exact fractions rounded to 53 or 24 bits.
TEST_F(DepthSplitTest, TheFixedPointValueFollowsThePrecisionControl) {
  stf32(guest_data::SplitFixedPointScale, 1e7f);
  stf32(guest_data::PadPressureScale, 1.0f / 255.0f);
  stf32(guest_data::SplitUnitScale, 1.0f / 16777215.0f);
  struct Case {
    uint16_t cw;
    uint32_t high, low;
    double result;
  };
  for (const Case& k : {Case{0x037F, 0x4301E7E8u, 0x3F38B8B9u, 0x1.02cd72059ae00p-1},
                        Case{0x007F, 0x4301E7E8u, 0x3F39B9BAu, 0x1.02cd74p-1}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_std(SplitToBytePair, std::bit_cast<float>(0x3F59196Bu), kHigh, kLow), 12);
    EXPECT_EQ(ld32(kHigh), k.high) << k.cw;
    EXPECT_EQ(ld32(kLow), k.low) << k.cw;
    EXPECT_EQ(c.fpop(), k.result) << k.cw;
  }
}

// A negative n read as unsigned is 2^32 - 129 (0xFFFFFF7F): at 24 bits the load rounds it to
// 2^32 - 256 before the unit scale 1.5 multiplies it, so the result is 1.5 x (2^32 - 256), where
// 53 bits keep 1.5 x (2^32 - 129). Worked out with exact fractions rounded to 53 or 24 bits.
TEST_F(DepthSplitTest, TheUnsignedResultFollowsThePrecisionControl) {
  stf32(guest_data::SplitFixedPointScale, 1.0f);
  stf32(guest_data::SplitUnitScale, 1.5f);
  struct Case {
    uint16_t cw;
    double result;
  };
  for (const Case& k : {Case{0x037F, 0x1.7fffff3e8p+32}, Case{0x007F, 0x1.7ffffep+32}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_std(SplitToBytePair, -129.5f, kHigh, kLow), 12);
    EXPECT_EQ(ldf32(kHigh), 8388607.5f) << k.cw;  // 0xFFFFFF x 0.5
    EXPECT_EQ(ldf32(kLow), 63.5f) << k.cw;        // 0x7F x 0.5
    EXPECT_EQ(c.fpop(), k.result) << k.cw;
  }
}

TEST_F(DepthSplitTest, ClampSplitClampsAndStoresBothParts) {
  struct Case {
    float value, high, low;
  };
  const Case cases[] = {
      {-0.5f, 0.0f, 0.0f},    // below 0: the parts of 0
      {2.0f, 128.0f, 0.0f},   // above 1: the parts of 1
      {0.3f, 38.0f, 102.0f},  // inside: as it is
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_std(ClampSplitToBytePair, k.value, 0x11u, kHigh, 0x22u, kLow, 0x33u), 24);
    EXPECT_EQ(c.g_fpu_top, top);
    EXPECT_EQ(ldf32(kHigh), k.high);
    EXPECT_EQ(ldf32(kLow), k.low);
  }
}

TEST_F(DepthSplitTest, FetchBackBufferKeepsItWithoutAReference) {
  constexpr uint32_t kPass = 0x510000;
  constexpr uint32_t kSurface = 0x80123000;
  auto& get = fake(guest_addr::Gfx_GetBackBuffer, "Gfx_GetBackBuffer").pops(4).returns(kSurface);
  auto& release = fake(guest_addr::Gfx_Release, "Gfx_Release").pops(4).returns(3);
  EXPECT_EQ(call_this(ScreenPass_FetchBackBuffer, kPass), 0);
  EXPECT_EQ(c.g_eax, kSurface);
  EXPECT_EQ(ld32(kPass + ScreenPassObject::kBackBuffer), kSurface);
  ASSERT_EQ(get.calls().size(), 1u);
  EXPECT_EQ(get.calls()[0].args[0], 0u);
  ASSERT_EQ(release.calls().size(), 1u);
  EXPECT_EQ(release.calls()[0].args[0], kSurface);
  ASSERT_EQ(call_log().size(), 2u);
  EXPECT_EQ(call_log()[0], "Gfx_GetBackBuffer");
  EXPECT_EQ(call_log()[1], "Gfx_Release");
}

}  // namespace depth_split_test

namespace depth_texture_test {

constexpr uint32_t kPass = 0x510000;
constexpr uint32_t kSurface = 0x520000;

class DepthTextureTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSurface + 4, 0x03A00000);  // the surface's physical data address
    query_ = &fake(guest_addr::Gfx_GetDepthStencilSurface, "Gfx_GetDepthStencilSurface")
                  .returns(kSurface);
    fill_ = &fake(guest_addr::Xgx_SetTextureHeader, "Xgx_SetTextureHeader").pops(36);
  }
  FakeGuestFunction* query_ = nullptr;
  FakeGuestFunction* fill_ = nullptr;
};

TEST_F(DepthTextureTest, FirstCallFillsTheHeaderOverTheDepthSurface) {
  EXPECT_EQ(call_this(ScreenPass_MakeDepthTexture, kPass), 0);
  ASSERT_EQ(fill_->calls().size(), 1u);
  const uint32_t want[9] = {640, 480, 1, 0, 0x3F, 0, kPass + 0x40, 0x03A00000, 2560};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(fill_->calls()[0].args[i], want[i]);
  // the ninth argument lies past the eight recorded words
  EXPECT_EQ(ld32(fill_->calls()[0].esp + 4 + 32), want[8]);
  EXPECT_EQ(ld32(kPass + ScreenPassObject::kDepthTexture), kPass + 0x40);
  ASSERT_EQ(call_log().size(), 2u);
  EXPECT_EQ(call_log()[0], "Gfx_GetDepthStencilSurface");
}

TEST_F(DepthTextureTest, LaterCallsDoNothing) {
  call_this(ScreenPass_MakeDepthTexture, kPass);
  st32(kSurface + 4, 0x01000000);
  EXPECT_EQ(call_this(ScreenPass_MakeDepthTexture, kPass), 0);
  EXPECT_EQ(query_->calls().size(), 1u);
  EXPECT_EQ(fill_->calls().size(), 1u);
}

TEST_F(DepthTextureTest, NoDepthSurfaceLeavesItForTheNextCall) {
  query_->returns(0);
  EXPECT_EQ(call_this(ScreenPass_MakeDepthTexture, kPass), 0);
  EXPECT_EQ(fill_->calls().size(), 0u);
  EXPECT_EQ(ld32(kPass + ScreenPassObject::kDepthTexture), 0u);
  query_->returns(kSurface);
  call_this(ScreenPass_MakeDepthTexture, kPass);
  EXPECT_EQ(fill_->calls().size(), 1u);
}

}  // namespace depth_texture_test
