/*
 * Runs the glow routine against fakes of the graphics calls and checks what it asks of them. SetUp
 * places a 640 x 480 renderer and a console colour in guest memory and installs fakes that append
 * to one shared event log and to separate lists of creations, submits and blurs. The tests then
 * compare call order through the log and argument values through the lists. They cover a full
 * five-level chain, a repeated call that finds its textures already made, and a run in which no
 * texture can be created.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/blur.h"
#include "title/engine/renderer/glow.h"
#include "title/engine/renderer/screen_pass.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"

namespace glow_test {

constexpr uint32_t kPass = guest_data::ScreenPassObject;
constexpr uint32_t kRenderer = 0x510000;
constexpr uint32_t kConsole = 0x512000;
constexpr uint32_t kColour = 0x520000;
constexpr uint32_t kDepth = 0x521000;
constexpr uint32_t kBack = 0x522000;
constexpr uint32_t kTextures = 0x600000;  // texture n made is kTextures + n * 0x1000
constexpr uint32_t kTexels = 0x700000;

// The twelve argument words of one RenderSubmit call, kept raw because some are integers and some
// floats. f() copies the bits of a word into a float, with no numeric conversion.
struct Submit {
  uint32_t a[12];
  float f(int i) const {
    float v;
    std::memcpy(&v, &a[i], 4);
    return v;
  }
};

// Upper-case digits without a prefix, so surface 0x520000 shows up in the expected logs as 520000.
std::string hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", v);
  return b;
}

class GlowTest : public GuestTest {
 protected:
  std::vector<std::string> ev;
  std::vector<Submit> submits;
  std::vector<std::vector<uint32_t>> creates;
  std::vector<std::vector<uint32_t>> blurs;
  // Numbers the textures in order of creation, which is what lets tex(n) predict their addresses.
  uint32_t made = 0;

  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    st16(kRenderer + RendererScreen::kWidth, 640);
    st16(kRenderer + RendererScreen::kHeight, 480);
    st32(guest_data::CurrentConsole, kConsole);
    // The top byte is 12, not FF, so the test can see that the routine replaces it.
    st32(kConsole + GlowPass::kConsoleColour, 0x12345678u);
    fake(guest_addr::Gfx_PushMethod, "Push").does([this](GuestContext& g, const FakeCall&) {
      // The header and value are read from registers, as the routine passes them; 40300=0 is one
      // such entry.
      ev.push_back(hex(g.g_ecx) + "=" + hex(g.g_edx));
    });
    fake(guest_addr::Renderer_CreateTexture, "Create")
        .does([this](GuestContext& g, const FakeCall& k) {
          creates.push_back(
              {k.args[0], k.args[1], k.args[2], k.args[3], k.args[4], k.args[5], k.args[6]});
          // The seventh argument is the address of the member to fill. Storing a nonzero texture
          // there is what makes the creation count as a success. Creations go to their own list
          // and leave no entry in the event log.
          st32(k.args[6], kTextures + 0x1000 * made++);
          g.g_eax = 0;
        });
    fake(guest_addr::Gfx_LockTextureRect, "Lock")
        .pops(20)
        .does([](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(k.args[4], 0xA0u);
          // Every texture gets the same texel memory, so each clear writes over the one before.
          st32(k.args[2] + TextureLock::kTexels, kTexels);
          g.g_eax = 0;
        });
    fake(guest_addr::Gfx_GetDepthStencilSurface, "Depth")
        .returns(kDepth)
        .does([this](GuestContext&, const FakeCall&) { ev.push_back("Depth"); });
    fake(guest_addr::Gfx_GetRenderTarget, "Target")
        .returns(kColour)
        .does([this](GuestContext&, const FakeCall&) { ev.push_back("Target"); });
    fake(guest_addr::Gfx_GetBackBuffer, "Back")
        .pops(4)
        .returns(kBack)
        .does([this](GuestContext&, const FakeCall&) { ev.push_back("Back"); });
    fake(guest_addr::Gfx_GetSurfaceLevel, "Level")
        .pops(8)
        .does([this](GuestContext& g, const FakeCall& k) {
          ev.push_back("Level" + hex(k.args[0]));
          // The surface address is the texture's plus 0x800, which keeps the two apart in the log:
          // a release of the surface cannot pass for one of the texture.
          g.g_eax = k.args[0] + 0x800;
        });
    fake(guest_addr::Renderer_SetRenderTarget, "SetTarget")
        .pops(8)
        .returns(1)
        .does([this](GuestContext&, const FakeCall& k) {
          // The exclamation mark is added when ECX is not the renderer, so a wrong object makes
          // the log comparison fail.
          ev.push_back("SetTarget" + hex(k.args[0]) + "," + hex(k.args[1]) +
                       (k.ecx == kRenderer ? "" : "!"));
        });
    fake(guest_addr::Gfx_Release, "Release").pops(4).does([this](GuestContext&, const FakeCall& k) {
      ev.push_back("Release" + hex(k.args[0]));
    });
    fake(guest_addr::RenderSubmit, "Submit").does([this](GuestContext&, const FakeCall& k) {
      Submit s;
      // The arguments are read straight from the guest stack, starting 4 bytes up to pass over the
      // return address.
      for (int i = 0; i < 12; ++i) s.a[i] = ld32(k.esp + 4 + 4 * i);
      submits.push_back(s);
      ev.push_back("Submit" + hex(s.a[0]));
    });
    fake(guest_addr::Renderer_BlurTexture, "Blur")
        .pops(16)
        .does([this](GuestContext&, const FakeCall& k) {
          EXPECT_EQ(k.ecx, kPass);
          blurs.push_back({k.args[0], k.args[1], k.args[2], k.args[3]});
          ev.push_back("Blur");
        });
  }
  std::string log() const {
    std::string s;
    // Each event ends with a space, so the expected strings need a trailing one too.
    for (const auto& e : ev) s += e + " ";
    return s;
  }
  uint32_t tex(uint32_t n) const { return kTextures + 0x1000 * n; }
};

TEST_F(GlowTest, FiveLevelsAtFullScreen) {
  uint32_t shadow = guest_data::RenderStateShadow + 0x10;
  // Nonzero shadow words make both states count as on, so each must be pushed once and its word
  // cleared.
  st32(shadow + 4 * 60, 1);
  st32(shadow + 4 * 61, 1);
  uint32_t esp0 = c.g_esp;
  // The 4 is the size of the count argument, which the routine removes itself.
  EXPECT_EQ(call_this(Renderer_DrawGlowPasses, kPass, 5u), 4);
  EXPECT_EQ(c.g_esp, esp0);
  EXPECT_EQ(ld32(shadow + 4 * 60), 0u);
  EXPECT_EQ(ld32(shadow + 4 * 61), 0u);
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * 61), 0u);
  // Textures: levels, then the sum, then the reduced screen.
  const uint32_t sizes[7][2] = {{160, 120}, {80, 60},   {40, 30},  {20, 15},
                                {10, 7},    {320, 240}, {160, 120}};
  // Five levels, the sum and the reduced screen. A wrong count stops the test here, before the
  // list is indexed.
  ASSERT_EQ(creates.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(creates[i][0], sizes[i][0]);
    EXPECT_EQ(creates[i][1], sizes[i][1]);
    EXPECT_EQ(creates[i][2], 1u);
    EXPECT_EQ(creates[i][3], 1u);
    EXPECT_EQ(creates[i][4], 0x12u);
    EXPECT_EQ(creates[i][5], 0u);
  }
  EXPECT_EQ(creates[5][6], kPass + 0xBC);
  EXPECT_EQ(creates[6][6], kPass + 0xB8);
  EXPECT_EQ(ld32(kTexels + (160 * 120 - 1) * 4), 0xFF000000u);  // the reduced screen, cleared
  // Creation order gives the numbers: levels are 0 to 4, the sum is 5 and the reduced screen is 6.
  uint32_t reduced = tex(6), sum = tex(5);
  // Compares everything up to the first blur, so the order of saving the targets, reducing and
  // releasing is fixed as well.
  EXPECT_EQ(log().substr(0, log().find("Blur")),
            "40300=0 40340=0 Depth Target Back Level" + hex(reduced) + " SetTarget" +
                hex(reduced + 0x800) + ",0 Submit" + hex(kBack) + " Release" +
                hex(reduced + 0x800) + " Release" + hex(kBack) + " ");
  EXPECT_EQ(ld32(kPass + ScreenPassObject::kBackBuffer), kBack);
  std::vector<std::vector<uint32_t>> want_blurs = {{reduced, tex(0), 2, 2},
                                                   {tex(0), tex(1), 2, 3},
                                                   {tex(1), tex(2), 3, 4},
                                                   {tex(2), tex(3), 4, 5},
                                                   {tex(3), tex(4), 5, 6}};
  EXPECT_EQ(blurs, want_blurs);
  // One reduction, five levels into the sum and one final draw.
  ASSERT_EQ(submits.size(), 7u);
  const Submit& r = submits[0];
  EXPECT_EQ(r.f(3), 160.0f);
  EXPECT_EQ(r.f(4), 120.0f);
  EXPECT_EQ(r.a[5], 0x402u);
  EXPECT_EQ(r.a[7], 640u);
  EXPECT_EQ(r.a[8], 480u);
  EXPECT_EQ(r.a[11], 0x808080FFu);
  for (int i = 0; i < 5; ++i) {
    const Submit& s = submits[1 + i];
    EXPECT_EQ(s.a[0], tex(i));
    EXPECT_EQ(s.f(3), 320.0f);
    EXPECT_EQ(s.f(4), 240.0f);
    // Only the first level lacks the additive bit: 0x802, then 0x802 | 0x10 = 0x812.
    EXPECT_EQ(s.a[5], i == 0 ? 0x802u : 0x812u);
    EXPECT_EQ(s.f(6), 0.5f);
    EXPECT_EQ(s.a[7], sizes[i][0]);
    EXPECT_EQ(s.a[8], sizes[i][1]);
  }
  const Submit& last = submits[6];
  EXPECT_EQ(last.a[0], sum);
  EXPECT_EQ(last.f(3), 640.0f);
  EXPECT_EQ(last.f(4), 480.0f);
  // 0x802 with the additive bit 0x10 and the colour argument bit 0x1000.
  EXPECT_EQ(last.a[5], 0x1812u);
  EXPECT_EQ(last.a[7], 320u);
  EXPECT_EQ(last.a[8], 240u);
  EXPECT_EQ(last.a[11], 0xFF345678u);
  // Starts at the last blur, so the string covers the summing, the restored targets and the final
  // releases.
  std::string tail = log().substr(log().rfind("Blur"));
  EXPECT_EQ(tail, "Blur Level" + hex(sum) + " SetTarget" + hex(sum + 0x800) + ",0 Submit" +
                      hex(tex(0)) + " Submit" + hex(tex(1)) + " Submit" + hex(tex(2)) + " Submit" +
                      hex(tex(3)) + " Submit" + hex(tex(4)) + " Release" + hex(sum + 0x800) +
                      " SetTarget520000,521000 Submit" + hex(sum) +
                      " Release521000 Release520000 ");
}

TEST_F(GlowTest, SecondCallMakesNothingAndOneLevelSumsOnce) {
  call_this(Renderer_DrawGlowPasses, kPass, 1u);
  // One level, the sum and the reduced screen.
  EXPECT_EQ(creates.size(), 3u);
  // The records are emptied so that what follows describes the second call alone.
  creates.clear();
  submits.clear();
  blurs.clear();
  ev.clear();
  call_this(Renderer_DrawGlowPasses, kPass, 1u);
  EXPECT_TRUE(creates.empty());
  EXPECT_EQ(log().substr(0, 6), "Depth ");  // shadow words already 0: nothing pushed
  EXPECT_EQ(blurs.size(), 1u);
  ASSERT_EQ(submits.size(), 3u);
  EXPECT_EQ(submits[1].a[5], 0x802u);
  // The final draw is additive although the single level was drawn without that bit.
  EXPECT_EQ(submits[2].a[5], 0x1812u);
}

// A texture that could not be made is neither asked for its level nor drawn into.
TEST_F(GlowTest, FailedCreationsSkipTheirDrawsAndReleases) {
  // Replaces the fake from SetUp with one that leaves the member at 0, as a failed creation does.
  fake(guest_addr::Renderer_CreateTexture, "Create").does([](GuestContext& g, const FakeCall&) {
    g.g_eax = 0;
  });
  call_this(Renderer_DrawGlowPasses, kPass, 2u);
  // The final submit still takes place, with 0 as its texture, and the saved targets are still
  // bound and released.
  EXPECT_EQ(log(), "Depth Target Back Release" + hex(kBack) +
                       " SetTarget520000,521000 Submit0 Release521000 Release520000 ");
  EXPECT_EQ(submits.back().a[5], 0x1812u);
}

}  // namespace glow_test
