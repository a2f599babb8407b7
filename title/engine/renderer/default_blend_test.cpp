/*
 * Checks that setting the default blend writes just the states whose shadow word differs. The
 * tests fill the shadow, run the function on it, then look at the pushed methods, the library's
 * copies and its dirty flags.
 */
#include "title/engine/renderer/default_blend.h"

#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace default_blend_test {

constexpr uint32_t kShadow = guest_data::RenderStateShadow;

// The offsets are written out as numbers, so a changed layout constant makes these tests fail.
uint32_t render_state(uint32_t n) { return kShadow + 16 + 4 * n; }
uint32_t stage0(uint32_t word) { return kShadow + 680 + 4 * word; }

class DefaultBlendTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The method word and its value travel in ecx and edx, so the fake records registers, in call
    // order.
    fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod")
        .does([this](GuestContext& g, const FakeCall&) { pushed_.emplace_back(g.g_ecx, g.g_edx); });
  }
  // Fills the seven shadow words the function compares; the library's copies are left alone.
  void all_default() {
    st32(render_state(59), 1);
    st32(render_state(60), 1);
    st32(render_state(62), 0x302);
    st32(render_state(63), 0x303);
    st32(stage0(16), 4);
    st32(stage0(12), 5);
    st32(render_state(103), 0);
  }
  std::vector<std::pair<uint32_t, uint32_t>> pushed_;
};

TEST_F(DefaultBlendTest, FromAnotherStateEverythingIsWrittenInOrder) {
  // The default of state 103 is 0, so it needs another value here or its write would be skipped.
  st32(render_state(103), 7);
  st32(stage0(16), 9);
  st32(stage0(12), 9);
  EXPECT_EQ(call_this(RenderStateShadow_SetDefaultBlend, kShadow), 0);
  EXPECT_EQ(
      pushed_,
      (std::vector<std::pair<uint32_t, uint32_t>>{
          {0x00040304u, 1u}, {0x00040300u, 1u}, {0x00040344u, 0x302u}, {0x00040348u, 0x303u}}));
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * 59), 1u);
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * 60), 1u);
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * 62), 0x302u);
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * 63), 0x303u);
  EXPECT_EQ(ld32(guest_data::Gfx_TextureStageStates + 4 * 16), 4u);
  EXPECT_EQ(ld32(guest_data::Gfx_TextureStageStates + 4 * 12), 5u);
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * 103), 0u);
  // The deferred states push no method; they OR their dirty bits together into this word.
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0x3800u);
  EXPECT_EQ(ld32(render_state(63)), 0x303u);
  EXPECT_EQ(ld32(stage0(16)), 4u);
  EXPECT_EQ(ld32(render_state(103)), 0u);
}

TEST_F(DefaultBlendTest, AtTheDefaultsNothingIsWritten) {
  all_default();
  // The library's copy disagrees with the shadow on purpose: it keeps 0xAB because the shadow
  // alone decides.
  st32(guest_data::Gfx_RenderStates + 4 * 59, 0xAB);
  call_this(RenderStateShadow_SetDefaultBlend, kShadow);
  EXPECT_TRUE(pushed_.empty());
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0u);
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * 59), 0xABu);
}

TEST_F(DefaultBlendTest, OnlyTheDestinationFactorDifferent) {
  all_default();
  st32(render_state(63), 1);
  call_this(RenderStateShadow_SetDefaultBlend, kShadow);
  EXPECT_EQ(pushed_, (std::vector<std::pair<uint32_t, uint32_t>>{{0x00040348u, 0x303u}}));
  // A state with its own method leaves the dirty flags untouched.
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0u);
}

}  // namespace default_blend_test
