#include "runtime/core/testing/guest_test.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

void TintRamp_GetFactor();
void TintRamp_ModulateChannel();
void TintRamp_ModulateColour();
void TintRamp_GetColour();
void ScreenObject_GetTintColour();

namespace tint_ramp_test {

constexpr uint32_t kTint = 0x500000;
constexpr uint32_t kParentTint = 0x500100;
constexpr uint32_t kGrandTint = 0x500200;
constexpr uint32_t kObj = 0x510000;
constexpr uint32_t kOut = 0x520000;

class TintRampTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::AlphaScale, 128.0f);
  }
  // A tint as a new screen object has it, with the value and parent given.
  void put_tint(uint32_t tint, float value, uint32_t parent = 0) {
    put_floats(tint, {value, 0.0f});
    put_words(tint + TintRamp::kCounter, {0, parent});
    put_floats(tint + TintRamp::kTargets, {1.0f, 1.0f, 1.0f, 0.0f});
  }
  uint32_t modulate(uint32_t tint, uint32_t colour) {
    st32(kOut, 0xDEADBEEF);
    EXPECT_EQ(call_this(TintRamp_ModulateColour, tint, kOut, colour), 8);
    EXPECT_EQ(c.g_eax, kOut);
    return ld32(kOut);
  }
};

TEST_F(TintRampTest, FactorBlendsTowardsTheTargetAndFollowsTheParentChain) {
  put_tint(kTint, 0.5f, kParentTint);
  put_tint(kParentTint, 0.5f, kGrandTint);
  put_tint(kGrandTint, 0.5f);
  stf32(kTint + TintRamp::kTargets, 0.0f);
  stf32(kParentTint + TintRamp::kTargets, 0.0f);
  stf32(kGrandTint + TintRamp::kTargets, 0.0f);
  struct Case {
    uint32_t channel;
    float want;
  };
  // Channel 0: 0.5 at each level; channel 3 (target 0): the same; channel 1 (target 1): 1.
  const Case cases[] = {{0, 0.125f}, {1, 1.0f}, {3, 0.125f}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(TintRamp_GetFactor, kTint, k.channel), 4);
    EXPECT_EQ(c.fpop(), k.want) << k.channel;
  }
}

// Own factor (0.1 - 1) x 0.37 + 1 rounded to a float, times the parent's (0.3 - 1) x 0.7 + 1:
// the product is returned on the x87 stack as it stands, a double at 0x037F and 24 bits at
// 0x007F (worked out apart with exact fractions, each step rounded once by the control word).
TEST_F(TintRampTest, ChainedFactorAtBothPrecisions) {
  put_tint(kTint, 0.37f, kParentTint);
  put_tint(kParentTint, 0.7f);
  stf32(kTint + TintRamp::kTargets, 0.1f);
  stf32(kParentTint + TintRamp::kTargets, 0.3f);
  const struct {
    uint16_t cw;
    uint64_t factor;
  } cases[] = {{0x037F, 0x3FD5C5585B170500}, {0x007F, 0x3FD5C55860000000}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(TintRamp_GetFactor, kTint, 0u), 4);
    EXPECT_EQ(std::bit_cast<uint64_t>(c.fpop()), k.factor);
  }
}

TEST_F(TintRampTest, ModulateColourAppliesEachChannelFactor) {
  put_tint(kTint, 0.0f);
  EXPECT_EQ(modulate(kTint, 0x80C01F05u), 0x80C01F05u);  // a new object changes nothing
  put_tint(kTint, 1.0f);
  EXPECT_EQ(modulate(kTint, 0xFFC01F05u), 0x00C01F05u);  // channel 3 faded out

  // Value 0.5 towards target 0 under a parent factor of 0.5: 0.25, so 128 becomes 32.
  put_tint(kTint, 0.5f, kParentTint);
  put_tint(kParentTint, 0.5f);
  stf32(kTint + TintRamp::kTargets, 0.0f);
  stf32(kParentTint + TintRamp::kTargets, 0.0f);
  EXPECT_EQ(modulate(kTint, 0x00000080u) & 0xFFu, 32u);
}

TEST_F(TintRampTest, ModulateChannelTruncatesAndClampsToAByte) {
  struct Case {
    float target;
    uint32_t byte;
    uint32_t want;
  };
  const Case cases[] = {
      {1.0f, 200, 200},   // factor 1
      {3.0f, 200, 255},   // 600 held at 255
      {-1.0f, 200, 0},    // a negative factor gives 0
      {0.5f, 0x1FF, 127}, // only the low byte counts; 255 * 0.5 = 127.5 truncated
  };
  for (const Case& k : cases) {
    put_tint(kTint, 1.0f);
    stf32(kTint + TintRamp::kTargets + 4, k.target);
    EXPECT_EQ(call_this(TintRamp_ModulateChannel, kTint, 1u, k.byte, 128.0f), 12);
    EXPECT_EQ(c.g_eax, k.want) << k.target;
  }
}

TEST_F(TintRampTest, GetColourScalesEachFactor) {
  put_tint(kTint, 0.0f);
  EXPECT_EQ(call_this(TintRamp_GetColour, kTint, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(ld32(kOut), 0x80808080u);
  put_tint(kTint, 1.0f);
  stf32(kTint + TintRamp::kTargets, 3.0f);   // 384 held at 255
  stf32(kTint + TintRamp::kTargets + 4, 0.5f);
  EXPECT_EQ(call_this(TintRamp_GetColour, kTint, kOut), 4);
  EXPECT_EQ(ld32(kOut), 0x008040FFu);
}

TEST_F(TintRampTest, ScreenObjectTintColourAnswersOne) {
  put_tint(kObj + ScreenRecord::kTint, 1.0f);
  st32(kOut, 0);
  EXPECT_EQ(call_this(ScreenObject_GetTintColour, kObj, kOut), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kOut), 0x00808080u);
}

}  // namespace tint_ramp_test
