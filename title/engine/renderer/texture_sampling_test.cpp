/*
 * Checks the setters that change stage-0 wrapping and filtering, then the clipping of one
 * rectangle to another. Each sampling state lives in two places, the front end's shadow and the
 * library's own word, and the fixture seeds them with different values so a test can tell which
 * was written. The setters decide by the shadow alone: a state that differs is written to both
 * places and marks stage 0 dirty, while an equal one is skipped. The clipping tests share only the
 * guest memory and use their own scratch addresses.
 */
#include "title/engine/renderer/texture_sampling.h"

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/default_blend.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace texture_sampling_test {

// Guest address of state k in the shadow, one 32-bit word per state, so k = 5 lies 20 bytes past
// the start of the stage states.
uint32_t shadow(uint32_t k) {
  return guest_data::RenderStateShadow + RenderStateShadow::kStageStates + 4 * k;
}
uint32_t library(uint32_t k) { return guest_data::Gfx_TextureStageStates + 4 * k; }

class TextureSamplingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t k = 0; k < 8; ++k) {
      // 0x77 and 0x88 are values no setter here writes, so a word still holding one was left
      // alone.
      st32(shadow(k), 0x77);
      st32(library(k), 0x88);
    }
    // A bit other than stage 0's, so the tests can see that the setters add to the dirty flags:
    // 0x40 becomes 0x41.
    st32(guest_data::Gfx_DirtyFlags, 0x40);
  }
};

TEST_F(TextureSamplingTest, WrapSetterWritesUAndVOnlyWhenChanged) {
  struct Case {
    uint32_t arg, value;
  };
  // Only the low byte of the argument counts: 0xFF01 acts as 1 and gives wrap (1), 0x100 acts as 0
  // and gives clamp (3).
  for (const Case& k : {Case{1, 1}, Case{0xFF01, 1}, Case{0, 3}, Case{0x100, 3}}) {
    SCOPED_TRACE(k.arg);
    // Seeded again for each case, since the second case asks for the value the first one left and
    // would otherwise write nothing.
    st32(shadow(0), 0x77);
    st32(shadow(1), 0x77);
    st32(guest_data::Gfx_DirtyFlags, 0x40);
    EXPECT_EQ(call_std(Renderer_SetTextureWrap, k.arg), 4);
    EXPECT_EQ(ld32(shadow(0)), k.value);
    EXPECT_EQ(ld32(shadow(1)), k.value);
    EXPECT_EQ(ld32(library(0)), k.value);
    EXPECT_EQ(ld32(library(1)), k.value);
    EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0x41u);
    // The filter states must not move with the addressing states.
    EXPECT_EQ(ld32(shadow(3)), 0x77u);
    // The same again writes nothing, even where the library's word differs.
    st32(library(0), 0x99);
    st32(guest_data::Gfx_DirtyFlags, 0x40);
    EXPECT_EQ(call_std(Renderer_SetTextureWrap, k.arg), 4);
    EXPECT_EQ(ld32(library(0)), 0x99u);
    EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0x40u);
  }
}

TEST_F(TextureSamplingTest, FilterSetterWritesTheThreeFilters) {
  EXPECT_EQ(call_std(Renderer_SetTextureFilter, 1u), 4);
  for (uint32_t k : {3u, 4u, 5u}) {
    EXPECT_EQ(ld32(shadow(k)), 2u);
    EXPECT_EQ(ld32(library(k)), 2u);
  }
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0x41u);
  EXPECT_EQ(ld32(shadow(0)), 0x77u);
  // State 2 lies between the addressing and filter states and belongs to neither setter.
  EXPECT_EQ(ld32(library(2)), 0x88u);
  // Low byte 0: point filtering.
  EXPECT_EQ(call_std(Renderer_SetTextureFilter, 0x200u), 4);
  for (uint32_t k : {3u, 4u, 5u}) EXPECT_EQ(ld32(library(k)), 1u);
  // Unchanged: nothing written.
  st32(guest_data::Gfx_DirtyFlags, 0);
  // The shadow still holds 1 from the call before, so this differing library word must survive.
  st32(library(5), 0x99);
  EXPECT_EQ(call_std(Renderer_SetTextureFilter, 0u), 4);
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0u);
  EXPECT_EQ(ld32(library(5)), 0x99u);
}

TEST_F(TextureSamplingTest, OnlyTheMipFilterChanged) {
  // With the magnification and minification shadows already linear, only state 5 differs; each
  // filter is compared by itself.
  st32(shadow(3), 2);
  st32(shadow(4), 2);
  st32(guest_data::Gfx_DirtyFlags, 0x800);
  EXPECT_EQ(call_std(Renderer_SetTextureFilter, 1u), 4);
  EXPECT_EQ(ld32(library(3)), 0x88u);
  EXPECT_EQ(ld32(library(5)), 2u);
  EXPECT_EQ(ld32(shadow(5)), 2u);
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0x801u);
}

TEST_F(TextureSamplingTest, StoreMipFilterEntryTakesRegisters) {
  // The value arrives in EAX, and ECX | EDX becomes the whole dirty word: 0x4 | 0x10 = 0x14,
  // without the seeded 0x40.
  c.g_eax = 2;
  c.g_ecx = 0x4;
  c.g_edx = 0x10;
  EXPECT_EQ(call_std(Renderer_StoreMipFilter, 0xABCu), 4);
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0x14u);
  EXPECT_EQ(ld32(shadow(5)), 2u);
  EXPECT_EQ(ld32(library(5)), 2u);
}

constexpr uint32_t kOut = 0x500000;
constexpr uint32_t kRect = 0x500010;
constexpr uint32_t kBounds = 0x500020;

// Stores position and size, not edges; negative numbers keep their two's complement bits.
void put_rect(uint32_t at, int32_t x, int32_t y, int32_t w, int32_t h) {
  st32(at + ViewRect::kX, static_cast<uint32_t>(x));
  st32(at + ViewRect::kY, static_cast<uint32_t>(y));
  st32(at + ViewRect::kWidth, static_cast<uint32_t>(w));
  st32(at + ViewRect::kHeight, static_cast<uint32_t>(h));
}

TEST_F(TextureSamplingTest, ClipRectangles) {
  struct Case {
    int32_t r[4], want[4];
  };
  // bounds: x 10..110, y 20..70
  const Case cases[] = {
      {{30, 30, 20, 10}, {30, 30, 20, 10}},    // inside
      {{0, 0, 500, 500}, {10, 20, 100, 50}},   // contains bounds: bounds
      {{200, 30, 5, 5}, {110, 30, 0, 5}},      // wholly right
      {{30, 100, 5, 5}, {30, 70, 5, 0}},       // wholly below
      {{-50, -50, 100, 100}, {10, 20, 40, 30}},  // over the top-left corner
      {{60, 30, -30, 10}, {60, 30, -30, 10}},  // negative width stays negative
      {{5, 30, -30, 10}, {10, 30, 0, 10}},     // negative width, both edges clamped
  };
  // The corner case traced: x runs from -50 to 50, and clamped to 10..110 that is 10..50, width
  // 40; y becomes 20..50, height 30. In the last case the edges 5 and -25 both clamp to 10, so the
  // width is 0.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.r[0]);
    put_rect(kBounds, 10, 20, 100, 50);
    put_rect(kRect, k.r[0], k.r[1], k.r[2], k.r[3]);
    // Nothing is popped by the callee, and EAX returns the output address.
    EXPECT_EQ(call_std(Rect_ClipTo, kOut, kRect, kBounds), 0);
    EXPECT_EQ(c.g_eax, kOut);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lds32(kOut + 4 * i), k.want[i]);
  }
}

// The output may be either input, so the inputs must be read before the result overwrites them.
TEST_F(TextureSamplingTest, ClipIntoItsOwnInputs) {
  put_rect(kBounds, 10, 20, 100, 50);
  put_rect(kRect, 0, 0, 500, 500);
  call_std(Rect_ClipTo, kRect, kRect, kBounds);
  EXPECT_EQ(lds32(kRect + ViewRect::kWidth), 100);
  EXPECT_EQ(lds32(kRect + ViewRect::kHeight), 50);
  put_rect(kRect, 30, 30, 20, 10);
  call_std(Rect_ClipTo, kBounds, kRect, kBounds);
  EXPECT_EQ(lds32(kBounds + ViewRect::kX), 30);
  EXPECT_EQ(lds32(kBounds + ViewRect::kY), 30);
  EXPECT_EQ(lds32(kBounds + ViewRect::kWidth), 20);
  EXPECT_EQ(lds32(kBounds + ViewRect::kHeight), 10);
}

}  // namespace texture_sampling_test
