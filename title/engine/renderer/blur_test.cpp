/*
 * Runs the two blurs against fakes of the graphics calls and checks what they ask for and in what
 * order. Each fake appends a short text to `ev`, and the submit fake also keeps its argument words
 * in `submits`, so a test compares one joined string for the order and then looks into single
 * draws. SetUp plants the renderer pointer and the factor one half. The depth mode, the screen
 * size and the tap table are set by the tests that depend on them, before the call.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/blur.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"

namespace blur_test {

constexpr uint32_t kRenderer = 0x510000;
constexpr uint32_t kColour = 0x520000;
constexpr uint32_t kDepth = 0x521000;
constexpr uint32_t kSmall = 0x530000;
constexpr uint32_t kLarge = 0x531000;
constexpr uint32_t kSmallLevel = 0x540000;
constexpr uint32_t kLargeLevel = 0x541000;

// The raw argument words of one draw: 0 is the texture, 1 and 2 the position, 3 and 4 the drawn
// extent, 5 the flags, 6 the parameter, 7 and 8 the texel extent and 11 the colour. Floats arrive
// as bits, so `f` copies the word instead of converting its value.
struct Submit {
  uint32_t a[12];
  float f(int i) const {
    float v;
    std::memcpy(&v, &a[i], 4);
    return v;
  }
};

class BlurTest : public GuestTest {
 protected:
  std::vector<std::string> ev;
  std::vector<Submit> submits;
  // Read when the fake runs, so a test can change it after SetUp.
  uint32_t depth_answer = kDepth;

  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    stf32(guest_data::FloatHalf, 0.5f);
    fake(guest_addr::Gfx_GetRenderTarget, "Target").does([this](GuestContext& g, const FakeCall&) {
      ev.push_back("Target");
      g.g_eax = kColour;
    });
    fake(guest_addr::Gfx_GetDepthStencilSurface, "Depth")
        .does([this](GuestContext& g, const FakeCall&) {
          ev.push_back("Depth");
          g.g_eax = depth_answer;
        });
    fake(guest_addr::Gfx_GetSurfaceLevel, "Level")
        .pops(8)
        .does([this](GuestContext& g, const FakeCall& k) {
          ev.push_back("Level" + hex(k.args[0]));
          // Any texture other than the two known ones gets level 0, which is how a test reaches
          // the path without a surface level.
          g.g_eax = k.args[0] == kSmall ? kSmallLevel : k.args[0] == kLarge ? kLargeLevel : 0;
        });
    fake(guest_addr::Renderer_SetRenderTarget, "SetTarget")
        .pops(8)
        .returns(1)
        .does([this](GuestContext&, const FakeCall& k) {
          // A wrong `this` pointer adds "!" to the entry, so comparing the log checks ecx too.
          ev.push_back("SetTarget" + hex(k.args[0]) + "," + hex(k.args[1]) +
                       (k.ecx == kRenderer ? "" : "!"));
        });
    fake(guest_addr::Gfx_SetZEnable, "Z").pops(4).does([this](GuestContext&, const FakeCall& k) {
      ev.push_back("Z" + hex(k.args[0]));
    });
    fake(guest_addr::Gfx_Release, "Release").pops(4).does([this](GuestContext&, const FakeCall& k) {
      ev.push_back("Release" + hex(k.args[0]));
    });
    fake(guest_addr::RenderSubmit, "Submit").does([this](GuestContext&, const FakeCall& k) {
      Submit s;
      // The arguments start at esp + 4, above the return address.
      for (int i = 0; i < 12; ++i) s.a[i] = ld32(k.esp + 4 + 4 * i);
      submits.push_back(s);
      ev.push_back("Submit" + hex(s.a[0]));
    });
  }
  static std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%X", v);
    return b;
  }
  std::string log() const {
    std::string s;
    for (const auto& e : ev) s += e + " ";
    return s;
  }
};

TEST_F(BlurTest, ResampleNoPassesNoCalls) {
  // As signed numbers these are 0, -1 and the lowest int32. All must leave before the loop, which
  // counts down to exactly 0, and still pop the five arguments.
  for (uint32_t passes : {0u, 0xFFFFFFFFu, 0x80000000u}) {
    EXPECT_EQ(call_std(Renderer_BlurByResampling, kSmall, kLarge, 256.0f, passes, 0u), 20);
    EXPECT_TRUE(ev.empty());
  }
}

TEST_F(BlurTest, ResampleAlternatesDownAndUp) {
  st32(guest_data::RenderStateShadowDepthMode, 0);
  EXPECT_EQ(call_std(Renderer_BlurByResampling, kSmall, kLarge, 256.0f, 2u, 0x40u), 20);
  const std::string small_half =
      "Target Depth Level530000 SetTarget540000,0 Z0 Submit531000 Z2 SetTarget520000,521000 "
      "Release540000 Release520000 Release521000 ";
  const std::string large_half =
      "Target Depth Level531000 SetTarget541000,0 Z0 Submit530000 Z2 SetTarget520000,521000 "
      "Release541000 Release520000 Release521000 ";
  // The first draw finds the depth mode off already.
  std::string first = small_half;
  // Each half leaves the mode at 2, so the halves after the first do switch it off and keep their
  // "Z0 ".
  first.erase(first.find("Z0 "), 3);
  EXPECT_EQ(log(), first + large_half + small_half + large_half);
  ASSERT_EQ(submits.size(), 4u);
  // Down draws 256 texels of the large texture 128 wide; up draws those 128 texels back 256 wide.
  const Submit& down = submits[0];
  EXPECT_EQ(down.f(3), 128.0f);
  EXPECT_EQ(down.f(4), 128.0f);
  EXPECT_EQ(down.a[5], 0x40u);
  EXPECT_EQ(down.a[7], 256u);
  EXPECT_EQ(down.a[8], 256u);
  EXPECT_EQ(down.a[11], 0x808080FFu);
  const Submit& up = submits[1];
  EXPECT_EQ(up.f(3), 256.0f);
  EXPECT_EQ(up.a[7], 128u);
  EXPECT_EQ(up.a[8], 128u);
  EXPECT_EQ(up.a[11], 0x808080FFu);
  EXPECT_EQ(ld32(guest_data::RenderStateShadowDepthMode), 2u);
}

TEST_F(BlurTest, ResampleTruncatesTheSize) {
  st32(guest_data::RenderStateShadowDepthMode, 2);
  call_std(Renderer_BlurByResampling, kSmall, kLarge, 100.7f, 1u, 0u);
  // The texel counts are whole numbers, while the drawn width going down stays at the unrounded
  // half of 100.7.
  ASSERT_EQ(submits.size(), 2u);
  EXPECT_EQ(submits[0].a[7], 100u);
  EXPECT_EQ(submits[1].a[7], 50u);  // 50.35 truncated
}

TEST_F(BlurTest, ResampleWithoutSmallTextureOrDepthSurface) {
  depth_answer = 0;
  // With no small texture the first half merely fetches and releases the surfaces. The second
  // still draws, with texture 0, and still makes the restoring call with depth 0.
  st32(guest_data::RenderStateShadowDepthMode, 2);
  call_std(Renderer_BlurByResampling, 0u, kLarge, 256.0f, 1u, 0u);
  // No depth surface: the target is not switched, and 0 is not released.
  EXPECT_EQ(log(),
            "Target Depth Release520000 Target Depth Level531000 Z0 Submit0 Z2 SetTarget520000,0 "
            "Release541000 Release520000 ");
}

TEST_F(BlurTest, TapBlurDrawsEachTapAndKeepsTheTarget) {
  st16(kRenderer + RendererScreen::kWidth, 640);
  st16(kRenderer + RendererScreen::kHeight, 480);
  stf32(guest_data::BlurTapScale, 0.5f);
  stf32(guest_data::Float_2F0D9C, 100.0f);
  // Pairs of x and y. After each draw the next x is compared with the limit of 100: 3 and -5 go
  // on, and 100 stops because it is not below the limit. The 200 is a y and plays no part, so
  // three taps are drawn.
  const float taps[] = {1.0f, -2.0f, 3.0f, 200.0f, -5.0f, 6.0f, 100.0f, 0.0f};
  for (int i = 0; i < 8; ++i) stf32(guest_data::BlurTapTable + 4 * i, taps[i]);
  // The source extent is 640 >> 2 = 160 by 480 >> 2 = 120, the drawn one 640 >> 3 = 80 by 480 >> 3
  // = 60.
  EXPECT_EQ(call_std(Renderer_BlurTexture, kSmall, kLarge, 2u, 35u), 16);  // 35 is 3 modulo 32
  EXPECT_EQ(log(),
            "Level531000 SetTarget541000,0 Submit530000 Submit530000 Submit530000 Release541000 ");
  ASSERT_EQ(submits.size(), 3u);
  const uint32_t flags[] = {0x802, 0x812, 0x812};
  for (int i = 0; i < 3; ++i) {
    const Submit& s = submits[i];
    EXPECT_EQ(s.f(1), taps[2 * i] * 0.5f);
    EXPECT_EQ(s.f(2), taps[2 * i + 1] * 0.5f);
    EXPECT_EQ(s.f(3), 80.0f);
    EXPECT_EQ(s.f(4), 60.0f);
    EXPECT_EQ(s.a[5], flags[i]);
    EXPECT_EQ(s.a[6], 0x3D989375u);
    EXPECT_EQ(s.a[7], 160u);
    EXPECT_EQ(s.a[8], 120u);
    EXPECT_EQ(s.a[11], 0x808080FFu);
  }
}

TEST_F(BlurTest, TapBlurAlwaysDrawsTheFirstTapAndLargeShiftsGiveZero) {
  st16(kRenderer + RendererScreen::kWidth, 640);
  st16(kRenderer + RendererScreen::kHeight, 480);
  stf32(guest_data::Float_2F0D9C, 100.0f);
  // The limit is tested after a draw, so an x of 500 does not stop the first tap; the 100 in the
  // next entry ends the loop.
  stf32(guest_data::BlurTapTable, 500.0f);
  stf32(guest_data::BlurTapTable + 8, 100.0f);
  // A shift of 16 is kept by the mask, and 640 >> 16 is 0.
  call_std(Renderer_BlurTexture, kSmall, kLarge, 16u, 0u);
  ASSERT_EQ(submits.size(), 1u);
  EXPECT_EQ(submits[0].a[5], 0x802u);
  EXPECT_EQ(submits[0].a[7], 0u);
  EXPECT_EQ(submits[0].f(3), 640.0f);
}

TEST_F(BlurTest, TapBlurWithoutADestinationLevelDrawsNothing) {
  // The Level fake does not know this texture and answers 0, so the blur returns before switching
  // the target.
  call_std(Renderer_BlurTexture, kSmall, 0x999000u, 0u, 0u);
  EXPECT_EQ(log(), "Level999000 ");
}

}  // namespace blur_test
