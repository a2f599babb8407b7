/*
 * Checks the layout box routines on boxes written straight into guest memory. A test fills a box
 * with put_box, adds a surface or morph by hand where needed, then calls the routine through
 * measure, map or integer, which also check how many argument bytes it removes. The pixel extents
 * and scales from SetUp are powers of two, so most expected values are exact and can be compared
 * for equality. The ramp and console calls are replaced by fakes, which lets the tests choose the
 * ramp's outcome and check the order of the console calls.
 */
#include <bit>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

namespace layout_box_test {

// The addresses are arbitrary but far enough apart that no object overlaps the next; a box takes
// 48 bytes.
constexpr uint32_t kBox = 0x500000;
constexpr uint32_t kParent = 0x500100;
constexpr uint32_t kMorph = 0x500200;
constexpr uint32_t kSurface = 0x510000;
constexpr uint32_t kRenderer = 0x520000;
constexpr uint32_t kRect = 0x530000;
constexpr uint32_t kTarget = 0x540000;
constexpr uint32_t kTargetVtable = 0x541000;

// The screen is 512 x 512 pixels and both scales are 1/1024: a virtual unit is half a pixel.
class LayoutBoxTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    st16(kRenderer + ScreenPixelSize::kScreenWidth, 512);
    st16(kRenderer + ScreenPixelSize::kScreenHeight, 512);
    stf32(guest_data::ScreenLayout_ScaleFactorX, 1.0f / 1024);
    stf32(guest_data::ScreenLayout_ScaleFactorY, 1.0f / 1024);
    // Exact reciprocals of the scales, so that Unscale and Unmap return precisely the value that
    // was scaled.
    stf32(guest_data::ScreenLayout_InverseScaleX, 1024.0f);
    stf32(guest_data::ScreenLayout_InverseScaleY, 1024.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::NormaliseMinLength, 0.01f);
  }
  // Writes twelve words in three runs and zeroes what has no parameter, so a surface, morph target
  // or ramp must be set after this call, not before.
  void put_box(uint32_t box, float x, float y, float w, float h, uint32_t flags,
               uint32_t parent = 0) {
    put_words(box, {parent, 0, 0});
    put_floats(box + ScreenBox::kX, {x, y, 0, w, h});
    put_words(box + ScreenBox::kFlags, {flags, 0, 0, 0});
  }
  // For routines without stack arguments: they must pop 0 bytes and leave one value on the x87
  // stack, which is taken off here so that calls in a loop do not pile up.
  float measure(GuestFn fn, uint32_t box) {
    EXPECT_EQ(call_this(fn, box), 0);
    return static_cast<float>(c.fpop());
  }
  // For routines with one float argument, which the callee itself must remove, hence 4 bytes.
  float map(GuestFn fn, uint32_t box, float v) {
    EXPECT_EQ(call_this(fn, box, v), 4);
    return static_cast<float>(c.fpop());
  }
  // For routines that return a whole number in eax and nothing on the x87 stack.
  uint32_t integer(GuestFn fn, uint32_t box) {
    EXPECT_EQ(call_this(fn, box), 0);
    return c.g_eax;
  }
};

TEST_F(LayoutBoxTest, MeasuresOfAScreenBox) {
  struct Case {
    uint32_t flags;
    float width, height, left, top;
  };
  // Flag 1 centres on X, and 3 on both axes. Centred, the left edge is 50 - 100 / 2 = 0 and the
  // top is 30 - 50 / 2 = 5; without the flag the mapped positions 50 and 30 stay.
  const Case cases[] = {{0, 100, 50, 50, 30}, {3, 100, 50, 0, 5}, {1, 100, 50, 0, 30}};
  for (const Case& k : cases) {
    put_box(kBox, 100, 60, 200, 100, k.flags);
    EXPECT_EQ(measure(ScreenLayout_GetWidth, kBox), k.width);
    EXPECT_EQ(measure(ScreenLayout_GetHeight, kBox), k.height);
    EXPECT_EQ(measure(ScreenLayout_GetLeft, kBox), k.left) << k.flags;
    EXPECT_EQ(measure(ScreenLayout_GetTop, kBox), k.top) << k.flags;
  }
}

TEST_F(LayoutBoxTest, ASurfaceGivesItsOwnPixelSize) {
  put_box(kBox, 0, 0, 200, 100, 0);
  st32(kBox + ScreenBox::kSurface, kSurface);
  st16(kSurface + ScreenPixelSize::kSurfaceWidth, 1024);
  st16(kSurface + ScreenPixelSize::kSurfaceHeight, 256);
  // 200 * 1024 / 1024 is 200 and 100 * 256 / 1024 is 25; the screen's 512 pixels would give 100
  // and 50, so a fallback to the screen would show.
  EXPECT_EQ(measure(ScreenLayout_GetWidth, kBox), 200.0f);
  EXPECT_EQ(measure(ScreenLayout_GetHeight, kBox), 25.0f);
}

TEST_F(LayoutBoxTest, ABoxRelativeToItsParentMapsIntoTheParent) {
  put_box(kParent, 200, 100, 400, 200, 0);  // 100..300 x 50..150 pixels
  put_box(kBox, 640, 512, 640, 512, ScreenBox::kRelativeToParent, kParent);
  // The parent is 200 x 100 pixels: 640 * 200 / 1024 is 125, and its left edge of 100 makes 225.
  // On Y, 512 * 100 / 1024 is 50, plus the top edge of 50.
  EXPECT_EQ(map(ScreenLayout_ScaleX, kBox, 640), 125.0f);
  EXPECT_EQ(map(ScreenLayout_MapX, kBox, 640), 225.0f);
  EXPECT_EQ(map(ScreenLayout_MapY, kBox, 512), 100.0f);
  EXPECT_EQ(measure(ScreenLayout_GetWidth, kBox), 125.0f);
  EXPECT_EQ(measure(ScreenLayout_GetLeft, kBox), 225.0f);
  EXPECT_EQ(map(ScreenLayout_UnmapX, kBox, 225), 640.0f);
  EXPECT_EQ(map(ScreenLayout_UnmapY, kBox, 100), 512.0f);
  EXPECT_EQ(map(ScreenLayout_UnscaleX, kBox, 125), 640.0f);
  // Width and height on the surface ignore the parent.
  st32(kBox + ScreenBox::kFlags, ScreenBox::kRelativeToParent | ScreenBox::kWidthOnSurface |
                                     ScreenBox::kHeightOnSurface);
  EXPECT_EQ(measure(ScreenLayout_GetWidth, kBox), 320.0f);
  EXPECT_EQ(measure(ScreenLayout_GetHeight, kBox), 256.0f);
  // Without the parent bit the inverse maps use the screen.
  put_box(kBox, 0, 0, 1, 1, 0, kParent);
  // The parent pointer is set but its flag is not: 100 * 1024 / 512 is 200, with no edge taken
  // off.
  EXPECT_EQ(map(ScreenLayout_UnmapX, kBox, 100), 200.0f);
}

// p x inverse scale stays on the x87 stack for the division by W. Expected bits from a model with
// exact fractions, each step rounded to 53 or 24 bits as the control word says; the product
// rounded to a float first gives 0x3F4BDA5147AE147B at 0x037F.
TEST_F(LayoutBoxTest, UnscaleKeepsTheScaledPoint) {
  st16(kRenderer + ScreenPixelSize::kScreenWidth, 600);
  stf32(guest_data::ScreenLayout_InverseScaleX, 0x1.b33334p+0f);
  put_box(kBox, 0, 0, 1, 1, 0);
  const std::pair<uint16_t, uint64_t> cases[] = {{0x037F, 0x3F4BDA51397B0444u}, {0x007F, 0x3F4BDA5140000000u}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    // Called directly because map narrows the result to a float, which would hide the low bits
    // under test.
    EXPECT_EQ(call_this(ScreenLayout_UnscaleX, kBox, 0x1.333334p-2f), 4);
    EXPECT_EQ(std::bit_cast<uint64_t>(c.fpop()), want);
  }
}

TEST_F(LayoutBoxTest, AnEmptyBoxMeasuresZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 0.001 equals the threshold and the comparison is strict, so it counts as empty; NaN fails
  // every comparison and ends up there too.
  for (float w : {0.0f, 0.001f, -5.0f, nan}) {
    put_box(kBox, 100, 100, w, w, 3);
    EXPECT_EQ(measure(ScreenLayout_GetWidth, kBox), 0.0f) << w;
    EXPECT_EQ(measure(ScreenLayout_GetHeight, kBox), 0.0f) << w;
    EXPECT_EQ(measure(ScreenLayout_GetLeft, kBox), 50.0f) << w;  // no centring term
    // Both edges are the same 50 pixels and round alike, so their difference is zero.
    EXPECT_EQ(integer(ScreenLayout_GetPixelWidth, kBox), 0u);
  }
}

TEST_F(LayoutBoxTest, MorphBlendsTowardsTheTargetAboveTheThreshold) {
  put_box(kMorph, 300, 200, 400, 300, 0);  // 150, 100, 200 x 150 pixels
  struct Case {
    float ramp;
    float width, left, top;
  };
  // At 0.5 each measure lies halfway: width 100 to 200 gives 150, left 50 to 150 gives 100, top 30
  // to 100 gives 65. A ramp equal to the threshold of 0.01 does not blend yet.
  const Case cases[] = {{0.5f, 150, 100, 65}, {0.01f, 100, 50, 30}, {0.0f, 100, 50, 30}};
  for (const Case& k : cases) {
    put_box(kBox, 100, 60, 200, 100, 0);
    st32(kBox + ScreenBox::kMorphTarget, kMorph);
    stf32(kBox + ScreenBox::kMorphValue, k.ramp);
    EXPECT_EQ(measure(ScreenLayout_GetWidth, kBox), k.width) << k.ramp;
    EXPECT_EQ(measure(ScreenLayout_GetLeft, kBox), k.left) << k.ramp;
    EXPECT_EQ(measure(ScreenLayout_GetTop, kBox), k.top) << k.ramp;
  }
}

TEST_F(LayoutBoxTest, WholePixelsRoundHalfUpAndTruncateTowardZero) {
  put_box(kBox, -1.4f, 1, 3, 5, 0);  // x -0.7 px -> 0; y 0.5 px -> 1
  // -0.7 + 0.5 is -0.2, which truncates to 0; a floor would give -1.
  EXPECT_EQ(integer(ScreenLayout_GetPixelX, kBox), 0u);
  EXPECT_EQ(integer(ScreenLayout_GetPixelY, kBox), 1u);
  put_box(kBox, 1, 1, 3, 5, 0);  // 0.5..2.0 -> 1..2; 0.5..3.0 -> 1..3
  // The sizes are 1.5 and 2.5 pixels and would round to 2 and 3 on their own; the difference of
  // the rounded edges gives 1 and 2.
  EXPECT_EQ(integer(ScreenLayout_GetPixelWidth, kBox), 1u);
  EXPECT_EQ(integer(ScreenLayout_GetPixelHeight, kBox), 2u);
}

TEST_F(LayoutBoxTest, PixelRectHasCentredPositionAndEdgeDifferenceSize) {
  struct Case {
    float x, y, w, h;
    uint32_t flags;
    std::vector<uint32_t> want;
  };
  // In the first case the centre lies at 320, 240 pixels and the size is 100 x 50, so the corner
  // is 320 - 50 = 270 and 240 - 25 = 215.
  const Case cases[] = {
      {640, 480, 200, 100, 3, {270, 215, 100, 50}},
      // x -1000 px: -999.5 truncates to -999, sign-extended; the right edge -997.5 gives -997,
      // so the width is 2 although the box is 2.5 pixels wide; y 1.5..4 -> 2..4.
      {-2000, 3, 5, 5, 0, {0xFFFFFC19u, 2, 2, 2}},
  };
  for (const Case& k : cases) {
    put_box(kBox, k.x, k.y, k.w, k.h, k.flags);
    EXPECT_EQ(call_this(ScreenLayout_GetPixelRect, kBox, kRect), 4);
    EXPECT_EQ(c.g_eax, kRect);
    std::vector<uint32_t> got = {ld32(kRect + ViewRect::kX), ld32(kRect + ViewRect::kY),
                                 ld32(kRect + ViewRect::kWidth), ld32(kRect + ViewRect::kHeight)};
    EXPECT_EQ(got, k.want) << k.x;
  }
}

TEST_F(LayoutBoxTest, CopyAndAssignTakeAllTwelveWords) {
  for (uint32_t i = 0; i < 12; ++i) st32(kMorph + 4 * i, 0x100 + i);
  // A guard word directly behind the box, which shows that the copy stops at kSize.
  st32(kBox + ScreenBox::kSize, 0xABCD);
  EXPECT_EQ(call_this(ScreenLayout_Copy, kBox, kMorph), 4);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ld32(kBox + 4 * i), 0x100 + i);
  EXPECT_EQ(ld32(kBox + ScreenBox::kSize), 0xABCDu);
  // Changes one source word so that the check after Assign cannot pass on what Copy left behind.
  st32(kMorph, 0x999);
  EXPECT_EQ(call_this(ScreenLayout_Assign, kBox, kMorph), 4);
  EXPECT_EQ(c.g_eax, kBox);
  EXPECT_EQ(ld32(kBox), 0x999u);
}

TEST_F(LayoutBoxTest, StepMorphBecomesTheTargetWhenTheRampEnds) {
  // 0x100 is nonzero but has a zero low byte, so it must count as not above; only 1 ends the
  // morph.
  for (uint32_t above : {0u, 0x100u, 1u}) {
    put_box(kBox, 1, 2, 3, 4, 0);
    st32(kBox + ScreenBox::kMorphTarget, kMorph);
    put_floats(kBox + ScreenBox::kMorphValue, {1.0f, 0.25f});
    st32(kBox + ScreenBox::kMorphCount, 2);
    put_box(kMorph, 10, 20, 30, 40, 3, 0x4444);
    // Gives the target a morph pointer of its own, which the copy carries into the box; the zero
    // expected below proves that clearing happens after the copy.
    st32(kMorph + ScreenBox::kMorphTarget, 0x5555);
    auto& advance = fake(guest_addr::Ramp_Advance, "Advance");
    auto& is_above = fake(guest_addr::Ramp_IsAbove, "IsAbove").returns(above);
    EXPECT_EQ(call_this(ScreenLayout_StepMorph, kBox), 0);
    EXPECT_EQ(advance.call(0).ecx, kBox + ScreenBox::kMorphRamp);
    EXPECT_EQ(is_above.call(0).ecx, kBox + ScreenBox::kMorphRamp);
    if ((above & 0xFF) != 0) {
      EXPECT_EQ(ld32(kBox), 0x4444u);
      EXPECT_EQ(ld32(kBox + ScreenBox::kMorphTarget), 0u);
      EXPECT_EQ(floats_at(kBox + ScreenBox::kX, 2), (std::vector<float>{10, 20}));
      EXPECT_EQ(ld32(kBox + ScreenBox::kFlags), 3u);
      EXPECT_EQ(ld32(kBox + ScreenBox::kMorphValue), 0u);
      EXPECT_EQ(ld32(kBox + ScreenBox::kMorphStep), 0u);
      EXPECT_EQ(ld32(kBox + ScreenBox::kMorphCount), 0u);
    } else {
      EXPECT_EQ(ld32(kBox + ScreenBox::kMorphTarget), kMorph);
      EXPECT_EQ(ldf32(kBox + ScreenBox::kX), 1.0f);
    }
  }
}

TEST_F(LayoutBoxTest, ApplyToConsoleSizesTheTargetToThePixelRect) {
  put_box(kBox, 640, 480, 200, 100, 3);
  // Slots 0 to 39 share an address other than that of the Slot40 fake, so a call through a wrong
  // slot would not be recorded as Slot40.
  std::vector<uint32_t> slots(41, 0x600000);
  for (uint32_t i = 0; i < slots.size(); ++i) st32(kTargetVtable + 4 * i, slots[i]);
  st32(kTargetVtable + 4 * 40, 0x600400);
  put_object(kTarget, kTargetVtable);
  // The fake fills the remembered rectangle with 9s; the final values can only appear if the
  // routine stores them after this call.
  auto& set_rect = fake(guest_addr::Console_SetRect, "SetRect").pops(4).does(
      [](GuestContext&, const FakeCall&) { for (uint32_t i = 0; i < 4; ++i) st32(kTarget + LayoutConsole::kRememberedRect + 4 * i, 9); });
  // Four words of arguments, x, y, width and height, make the 16 bytes popped.
  auto& slot40 = fake(0x600400, "Slot40").pops(16);
  EXPECT_EQ(call_this(ScreenLayout_ApplyToConsole, kBox, kTarget), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetRect", "Slot40"}));
  EXPECT_EQ(set_rect.call(0).ecx, kTarget);
  EXPECT_EQ(slot40.call(0).ecx, kTarget);
  const uint32_t want[] = {270, 215, 100, 50};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(slot40.call(0).args[i], want[i]);
    EXPECT_EQ(ld32(kTarget + LayoutConsole::kRememberedRect + 4 * i), want[i]);
  }
  // 270 + 100 / 2 is 320 and 215 + 50 / 2 is 240, the point the box was centred on.
  EXPECT_EQ(ldf32(kTarget + LayoutConsole::kCentreX), 320.0f);
  EXPECT_EQ(ldf32(kTarget + LayoutConsole::kCentreY), 240.0f);
}

}  // namespace layout_box_test
