/*
 * Runs RenderSubmit on guest memory against fakes of the graphics library and checks what it
 * sends, draws and leaves behind. The fixture fills the globals the quad reads, and its fakes
 * append one text per call to a shared event list, so a single string comparison covers both the
 * arguments and their order. Data passed by pointer (vertices, view rectangle, pixel shader
 * constants) is copied while the fake runs and checked afterwards. Tests go through submit(),
 * which clears the event list first; extra fakes and memory values must be in place before it.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/screen_pass.h"
#include "title/engine/renderer/screen_quad.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace screen_quad_test {

// Distinct guest addresses, so that a handle seen in the event text names one object. The capture
// and noise values are also stored in the pass object's fields, and passing either one as the
// texture selects its special case.
constexpr uint32_t kTexture = 0x520000;
constexpr uint32_t kRenderer = 0x510000;
constexpr uint32_t kConsole = 0x530000;
constexpr uint32_t kCapture = 0x540000;
constexpr uint32_t kNoise = 0x541000;
constexpr uint32_t kDepthTex = 0x542000;
constexpr uint32_t kScaled = 0x543000;
constexpr uint32_t kBack = 0x544000;
constexpr uint32_t kPass = guest_data::ScreenPassObject;

// Upper-case digits with no prefix, the form used in the expected event strings.
std::string hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", v);
  return b;
}

// Each stage has 32 words, so state k of stage s lies at 128 * s + 4 * k: stage 1, state 12 is 176
// bytes into the block.
uint32_t stage_shadow(uint32_t s, uint32_t k) {
  return guest_data::RenderStateShadow + RenderStateShadow::kStageStates + 128 * s + 4 * k;
}
// The library's own copy has the same stride but starts directly at stage 0. Tests read both
// copies, because a state written to only one of them would leave the two out of step.
uint32_t stage_lib(uint32_t s, uint32_t k) {
  return guest_data::Gfx_TextureStageStates + 128 * s + 4 * k;
}

class ScreenQuadTest : public GuestTest {
 protected:
  // Calls in the order they happen, for the latest submit only.
  std::vector<std::string> ev;
  // Four vertices of ten words, kept as raw bits because the colour is not a float.
  uint32_t verts[40] = {};
  // x, y, width and height as handed to the viewport call, after rounding and clamping.
  int32_t rect[4] = {};
  // One entry per constant upload, four floats per constant. submit() does not clear it, so index
  // 0 is the first upload of the whole test.
  std::vector<std::vector<float>> ps_constants;

  void SetUp() override {
    GuestTest::SetUp();
    // The colour tests rest on this scale: alpha 0.5 becomes 50, which is 0x32.
    stf32(guest_data::FloatColourMax, 100.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // The plain quad expects depth 0.75, the sum of this 0.25 and the 0.5 base below.
    stf32(guest_data::FloatHundred, 0.25f);
    stf32(guest_data::ScreenQuadDepthBase, 0.5f);
    // Screen size by which the console's capture fractions are multiplied: x 0.5 gives 320, y
    // -0.25 gives -120.
    stf32(guest_data::Float_33624C, 640.0f);
    stf32(guest_data::Float_336244, 480.0f);
    stf32(guest_data::Float_33AC9C, 639.0f);
    stf32(guest_data::Float_33AC98, 479.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    // Turns colour bytes into shader constants, so 0xFF becomes 0.99609375 and not 1.
    stf32(guest_data::PadPressureScale, 1.0f / 256.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    st32(guest_data::RendererObject, kRenderer);
    st32(guest_data::CurrentConsole, kConsole);
    st32(kPass + ScreenPassObject::kFeedbackTexture, kCapture);
    st32(kPass + ScreenPassObject::kNoiseTexture, kNoise);
    st32(kPass + ScreenPassObject::kDepthTexture, kDepthTex);
    st32(kPass + ScreenPassObject::kScaledTextures, kScaled);
    uint32_t set = guest_data::VertexProgramSet;
    st32(set + VertexProgramSet::kSpecialPrograms + 4 * 6, 0x600006);
    st32(set + VertexProgramSet::kSpecialPrograms + 4 * 11, 0x60000B);
    // The flag byte decides how an entry is selected: entry 6 is marked as a program and shows up
    // as Load, entry 11 is not and shows up as Select.
    st8(set + VertexProgramSet::kSpecialIsProgram + 6, 1);
    st8(set + VertexProgramSet::kSpecialIsProgram + 11, 0);
    st32(guest_data::PixelShaderDepthEffect, 0x700034);
    st32(guest_data::PixelShaderBackBufferEffect, 0x700038);
    st32(guest_data::PixelShaderConsoleA, 0x70003C);
    st32(guest_data::PixelShaderConsoleB, 0x700040);
    st32(guest_data::PixelShaderQuad, 0x700044);

    // Both arguments arrive in registers, so nothing is popped. The first is the method with the
    // one-word header 0x40000 added: depth function 0x354 set to always reads "40354=207".
    fake(guest_addr::Gfx_PushMethod, "Push").does([this](GuestContext& g, const FakeCall&) {
      ev.push_back(hex(g.g_ecx) + "=" + hex(g.g_edx));
    });
    fake(guest_addr::Gfx_SetVertexShaderConstant4, "VsConst")
        .does([this](GuestContext& g, const FakeCall&) {
          ev.push_back("VsConst" + std::to_string(g.g_ecx));
        });
    one(guest_addr::Gfx_SetCullMode, "Cull", 4);
    one(guest_addr::Gfx_SetZEnable, "Z", 4);
    one(guest_addr::Gfx_SetControlWord, "Control", 4);
    one(guest_addr::Gfx_SetPixelShader, "PS", 4);
    one(guest_addr::Gfx_SetVertexShader, "Select", 4);
    two(guest_addr::Gfx_SetTexture, "Tex", 8);
    two(guest_addr::Gfx_LoadVertexShader, "Load", 8);
    // Arguments are the first constant, a pointer and a count. The floats are read here because
    // the buffer need not outlive the call.
    fake(guest_addr::Gfx_SetPixelShaderConstant, "PsConst")
        .pops(12)
        .does([this](GuestContext&, const FakeCall& k) {
          ev.push_back("PsConst" + std::to_string(k.args[0]) + "x" + std::to_string(k.args[2]));
          std::vector<float> f;
          for (uint32_t i = 0; i < 4 * k.args[2]; ++i) f.push_back(ldf32(k.args[1] + 4 * i));
          ps_constants.push_back(f);
        });
    // A wrong receiver adds "!" to the text, so an expected string without it also checks the
    // object pointer. The screen pass fake below does the same.
    fake(guest_addr::Renderer_SetViewport, "Viewport")
        .pops(8)
        .returns(1)
        .does([this](GuestContext&, const FakeCall& k) {
          for (int i = 0; i < 4; ++i) rect[i] = static_cast<int32_t>(ld32(k.args[0] + 4 * i));
          ev.push_back("Viewport" + std::to_string(k.args[1]) + (k.ecx == kRenderer ? "" : "!"));
        });
    // The text holds primitive, vertex count and stride; "8,4,40" is one quad of 40-byte vertices.
    // The copy takes 40 words whatever the count says.
    fake(guest_addr::Gfx_DrawVerticesUP, "Draw")
        .pops(16)
        .does([this](GuestContext&, const FakeCall& k) {
          for (int i = 0; i < 40; ++i) verts[i] = ld32(k.args[2] + 4 * i);
          ev.push_back("Draw" + std::to_string(k.args[0]) + "," + std::to_string(k.args[1]) + "," +
                       std::to_string(k.args[3]));
        });
    fake(guest_addr::Renderer_DrawScreenPass, "ScreenPass")
        .pops(20)
        .does([this](GuestContext&, const FakeCall& k) {
          ev.push_back("ScreenPass" + hex(k.args[0]) + "," + std::to_string(k.args[1]) + "," +
                       std::to_string(k.args[2]) + "," + std::to_string(k.args[3]) + "," +
                       std::to_string(k.args[4]) + (k.ecx == kPass ? "" : "!"));
        });
  }
  // Fakes a routine whose first stack argument is logged straight after its name. pops is the
  // number of argument bytes the callee removes, four per argument; a wrong value would shift the
  // caller's stack.
  void one(uint32_t a, const std::string& n, uint32_t pops) {
    fake(a, n).pops(pops).does(
        [this, n](GuestContext&, const FakeCall& k) { ev.push_back(n + hex(k.args[0])); });
  }
  void two(uint32_t a, const std::string& n, uint32_t pops) {
    fake(a, n).pops(pops).does([this, n](GuestContext&, const FakeCall& k) {
      ev.push_back(n + hex(k.args[0]) + "," + hex(k.args[1]));
    });
  }
  // Calls RenderSubmit and returns how far the stack pointer moved, 0 when it is back where it
  // began. The defaults stand for a quad with no alpha, texel size, texture origin or colour
  // argument.
  int submit(uint32_t texture, float x, float y, float w, float h, uint32_t flags,
             float alpha = 0.0f, int32_t tw = 0, int32_t th = 0, float u = 0.0f, float v = 0.0f,
             uint32_t colour = 0) {
    ev.clear();
    uint32_t esp0 = c.g_esp;
    c.call_cdecl(kTestReturn, RenderSubmit, texture, x, y, w, h, flags, alpha,
                 static_cast<uint32_t>(tw), static_cast<uint32_t>(th), u, v, colour);
    int popped = static_cast<int>(c.g_esp - esp0);
    return popped;
  }
  // A space follows each event, the last included, so a search text ending in a space cannot match
  // just the start of a longer event.
  std::string log() const {
    std::string s;
    for (const auto& e : ev) s += e + " ";
    return s;
  }
  // off is a byte offset from SubmitVertex and must be a multiple of four: vertex 2, offset 16 is
  // word 24. The copy reinterprets the bits without converting the number.
  float vf(int vertex, uint32_t off) const {
    float f;
    std::memcpy(&f, &verts[(vertex * 40 + off) / 4], 4);
    return f;
  }
  uint32_t vcolour(int vertex) const { return verts[(vertex * 40 + 12) / 4]; }
};

// Nearly every flag is set here, to show that a null texture returns before any flag is looked at.
TEST_F(ScreenQuadTest, NoTextureTouchesNothing) {
  EXPECT_EQ(submit(0, 1, 2, 3, 4, 0xFFFFu), 0);
  EXPECT_TRUE(ev.empty());
  EXPECT_TRUE(call_log().empty());
}

// Fresh shadow (all 0): only what differs is sent, then the standard 3D state is put back.
TEST_F(ScreenQuadTest, PlainQuadSetsAndRestoresOnlyWhatChanges) {
  // With a zeroed shadow, states wanted as 0 (depth write, cull, depth mode) are not sent before
  // the draw. They appear only in the restore, which gives them other values.
  EXPECT_EQ(submit(kTexture, 10, 20, 100, 50, 0, 0, 0, 0, 0.25f, 0.5f), 0);
  EXPECT_EQ(
      log(),
      "VsConst125 Viewport0 40354=207 40350=8006 40344=302 40348=303 Tex0,520000 Load600006,0 "
      "40304=1 VsConst107 40340=1 Draw8,4,40 Cull901 Z2 PS0 4035C=1 40354=203 40300=1 Tex0,0 PS0 ");
  // Entry 6 stays selected after the draw, which is why a second quad logs no Load.
  EXPECT_EQ(ld32(guest_data::VertexProgramSet + VertexProgramSet::kCurrentSpecial), 6u);
  EXPECT_EQ(ld32(guest_data::LastHandedVertexProgram), 0xFFFFFFFFu);
  EXPECT_EQ((std::vector<int32_t>(rect, rect + 4)), (std::vector<int32_t>{10, 20, 100, 50}));
  // The vertices: corners counter-clockwise from the top left, extent 1 on every set.
  const float xs[4] = {10, 10, 110, 110}, ys[4] = {20, 70, 70, 20};
  const float us[4] = {0.25f, 0.25f, 1.25f, 1.25f}, vs[4] = {0.5f, 1.5f, 1.5f, 0.5f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(vf(i, 0), xs[i]);
    EXPECT_EQ(vf(i, 4), ys[i]);
    EXPECT_EQ(vf(i, 8), 0.75f);
    EXPECT_EQ(vcolour(i), 0xFFFFFFFFu);
    for (uint32_t set : {16u, 24u, 32u}) {
      EXPECT_EQ(vf(i, set), us[i]);
      EXPECT_EQ(vf(i, set + 4), vs[i]);
    }
  }
  // Stage states as restored, mirrored in the library's words, with their dirty bits.
  const uint32_t restored[][3] = {{0, 0, 1},  {0, 1, 1},  {1, 0, 4},  {1, 1, 4},
                                  {2, 0, 4},  {2, 1, 4},  {0, 14, 2}, {0, 12, 5},
                                  {0, 18, 2}, {0, 16, 4}, {1, 12, 1}, {1, 16, 1}};
  for (const auto& r : restored) {
    EXPECT_EQ(ld32(stage_shadow(r[0], r[1])), r[2]) << r[0] << "/" << r[1];
    EXPECT_EQ(ld32(stage_lib(r[0], r[1])), r[2]) << r[0] << "/" << r[1];
  }
  // 0x807 is the combiner bit 0x800 plus the three low bits, matching the three stages written.
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0x807u);
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * 57), 0x203u);
}

// The restore left depth write, cull and depth mode non-zero, so they are now sent as 0 before the
// draw. Blend states and alpha reference are not restored, still match the shadow and are skipped.
// Texture, viewport and vertex constants go out on both submits.
TEST_F(ScreenQuadTest, SecondPlainQuadResendsOnlyTheRestoredStates) {
  submit(kTexture, 10, 20, 100, 50, 0);
  submit(kTexture, 10, 20, 100, 50, 0);
  EXPECT_EQ(log(),
            "VsConst125 Viewport0 40354=207 4035C=0 Cull0 Tex0,520000 VsConst107 Z0 Draw8,4,40 "
            "Cull901 Z2 PS0 4035C=1 40354=203 Tex0,0 PS0 ");
  EXPECT_EQ(ld32(stage_shadow(0, 12)), 5u);
}

// The movie's call: extent from the texel size, clamping on stages 0 to 2 for the draw only, the
// control word on for the draw.
TEST_F(ScreenQuadTest, MovieFlagsTakeTheTexelExtentAndClamp) {
  // Both extent flags are set: the size comes from the 512 by 256 arguments and not from the 640
  // by 480 quad, while bit 0x1 still switches the control word on. The third coordinate set keeps
  // extent 1.
  submit(kTexture, 0, 0, 640, 480, 0x3, 0.0f, 512, 256, 0, 0);
  EXPECT_NE(log().find("Control1 Draw8,4,40 Cull901 Z2 PS0 Control0 "), std::string::npos) << log();
  EXPECT_EQ(vf(2, 16), 512.0f);
  EXPECT_EQ(vf(2, 20), 256.0f);
  EXPECT_EQ(vf(2, 32), 1.0f);
  EXPECT_EQ(vcolour(0), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(stage_shadow(2, 0)), 4u);  // restored after the clamp
  EXPECT_EQ(ld32(guest_data::RenderStateShadow + RenderStateShadow::kRenderStates + 4 * 160), 0u);
}

// Alpha is multiplied by 100, truncated and cut to its low byte: 1.5 gives 150, or 0x96, in each
// grey channel. The colour argument has its red and blue bytes exchanged, so 0x11223344 becomes
// 0x11443322, and it wins over the alpha-black flag when both are set.
TEST_F(ScreenQuadTest, ColourWordByFlags) {
  struct Case {
    uint32_t flags;
    float alpha;
    uint32_t colour;
    uint32_t expected;
  } cases[] = {
      {0x4, 3.007f, 0, 44u << 24},  // 300 truncated, low byte 44
      {0x40, 0.5f, 0, 0x32FFFFFFu},
      {0x10, 1.5f, 0, 0xFF969696u},
      {0x800, 0.5f, 0, 0xFF323232u},
      {0x1000, 0.0f, 0x11223344u, 0x11443322u},
      {0x4 | 0x1000, 1.0f, 0xA0B0C0D0u, 0xA0D0C0B0u},
  };
  for (const Case& k : cases) {
    submit(kTexture, 0, 0, 8, 8, k.flags, k.alpha, 0, 0, 0, 0, k.colour);
    EXPECT_EQ(vcolour(3), k.expected) << std::hex << k.flags;
  }
}

// The blend steps run one after another, so the source factor is sent as source alpha first and
// then as one. The origin flag moves only the view rectangle to 0, 0; the vertices stay at 30, 40.
TEST_F(ScreenQuadTest, AdditiveGreyAtOriginUsesOneOneAndSkipsTheCombinerStates) {
  submit(kTexture, 30, 40, 50, 60, 0x10 | 0x800, 1.0f);
  EXPECT_NE(log().find("40344=302 40348=1 40344=1 "), std::string::npos) << log();
  EXPECT_EQ((std::vector<int32_t>(rect, rect + 4)), (std::vector<int32_t>{0, 0, 50, 60}));
  EXPECT_EQ(ld32(stage_shadow(1, 12)), 0u);  // step skipped
  EXPECT_EQ(ld32(stage_shadow(0, 14)), 2u);  // only by the restore
  EXPECT_EQ(vf(0, 0), 30.0f);
}

// The usual alpha factors are sent first and then replaced by destination colour and zero, so the
// order of the two steps decides the result.
TEST_F(ScreenQuadTest, MultiplicativeOverridesTheBlendFactors) {
  submit(kTexture, 0, 0, 8, 8, 0x2000);
  EXPECT_NE(log().find("40344=302 40348=303 40344=306 40348=0 "), std::string::npos) << log();
}

// The capture texture takes its quad from the console, is kept on the screen for the clip
// rectangle only, and is followed by the screen pass.
TEST_F(ScreenQuadTest, CaptureTextureQuadFromTheConsole) {
  // Texture origin and extent first, then position and size as fractions of the screen. The quad
  // is 480 by 240 at 320, -120, and the position, size and origin passed to submit() are ignored.
  const float console[] = {0.125f, 0.25f, 0.5f, 0.75f, 0.5f, -0.25f, 0.75f, 0.5f};
  for (int i = 0; i < 8; ++i) stf32(kConsole + 256 + 4 * i, console[i]);
  submit(kCapture, 1, 2, 3, 4, 0, 0, 0, 0, 9, 9);
  EXPECT_EQ(vf(0, 0), 320.0f);
  EXPECT_EQ(vf(0, 4), -120.0f);
  EXPECT_EQ(vf(2, 0), 800.0f);
  EXPECT_EQ(vf(2, 4), 120.0f);
  EXPECT_EQ(vf(2, 16), 0.625f);
  EXPECT_EQ(vf(2, 20), 1.0f);
  // The third set starts at the console's u but keeps extent 1: 0.125 + 1.
  EXPECT_EQ(vf(2, 32), 1.125f);
  // The top moves from -120 to 0 with the height still 240, and the width is cut from 480 to 320
  // so that the right edge stops at 640.
  EXPECT_EQ((std::vector<int32_t>(rect, rect + 4)), (std::vector<int32_t>{320, 0, 320, 240}));
  // The screen pass must come after the draw and before the restore.
  EXPECT_NE(log().find("Draw8,4,40 ScreenPass540000,256,256,0,0 Cull901"), std::string::npos)
      << log();
}

// Flag 0x1 alone would give the quad's size, 8 by 8; for the noise texture the console's extent
// replaces it.
TEST_F(ScreenQuadTest, NoiseTextureExtentFromTheConsole) {
  stf32(kConsole + 296, 4.0f);
  stf32(kConsole + 300, 2.0f);
  submit(kNoise, 0, 0, 8, 8, 0x1);
  EXPECT_EQ(vf(2, 16), 4.0f);
  EXPECT_EQ(vf(2, 20), 2.0f);
}

// Ties go to the even neighbour, so 2.5 becomes 2 but 3.5 becomes 4; plain truncation or rounding
// half up would fail one of them.
TEST_F(ScreenQuadTest, ViewRectRoundsToNearestEven) {
  submit(kTexture, 2.5f, 3.5f, 10.5f, 0.4f, 0);
  EXPECT_EQ((std::vector<int32_t>(rect, rect + 4)), (std::vector<int32_t>{2, 4, 10, 0}));
}

TEST_F(ScreenQuadTest, RandomOriginDrawsTwoValues) {
  st32(guest_data::GameRandomSeed, 1);
  std::vector<uint32_t> seeds;
  // The generator takes the seed's address in a register and returns its value on the
  // floating-point stack. The first value becomes u and the second v, in place of the 7, 7 passed
  // in.
  fake(guest_addr::Random_Float, "Random").does([&seeds](GuestContext& g, const FakeCall& k) {
    seeds.push_back(k.ecx);
    static double next = 0.25;
    g.fpush(next);
    next += 0.25;
  });
  submit(kTexture, 0, 0, 8, 8, 0x8, 0, 0, 0, 7, 7);
  EXPECT_EQ(seeds, (std::vector<uint32_t>{guest_data::GameRandomSeed, guest_data::GameRandomSeed}));
  EXPECT_EQ(vf(0, 16), 0.25f);
  EXPECT_EQ(vf(0, 20), 0.5f);
}

TEST_F(ScreenQuadTest, ConsoleShaderLoadsIntensityAndColourConstants) {
  stf32(kConsole + 252, 0.5f);  // raised to 1, times 0.5
  // Without this the shadow would already read 0 and switching the alpha test off would send
  // nothing.
  st32(guest_data::RenderStateShadow + RenderStateShadow::kRenderStates + 4 * 60,
       1u);  // alpha test on
  st32(kConsole + 236, 0x10FF8000u);
  submit(kTexture, 0, 0, 8, 8, 0x100);
  EXPECT_NE(log().find("40304=1 PS70003C 40344=1 40348=0 40304=0 40300=0 PsConst0x2 Select60000B "),
            std::string::npos)
      << log();
  ASSERT_EQ(ps_constants.size(), 1u);
  // The first constant repeats the intensity four times. The second takes the colour's bytes in
  // memory order, lowest first: 00, 80, FF, 10, each divided by 256.
  EXPECT_EQ(ps_constants[0],
            (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.99609375f, 0.0625f}));
  EXPECT_EQ(ld32(guest_data::VertexProgramSet + VertexProgramSet::kCurrentSpecial), 11u);
}

// Path A: the distance clamped and stored back, the point on the line from A to B projected, the
// back buffer on stage 1 and the depth texture on stage 0.
TEST_F(ScreenQuadTest, BackBufferEffectPath) {
  stf32(guest_data::ScreenEffectDistance, 5.0f);
  // Points A and B back to back, three floats each; they differ only in z, by 4.
  const float ab[6] = {1, 2, 3, 1, 2, 7};
  for (int i = 0; i < 6; ++i) stf32(kPass + 4 * i, ab[i]);
  std::vector<float> point;
  // The direction is normalised in place, so both pointers must be equal. The fake has to write
  // the unit z itself, because the projected point is built from it.
  fake(guest_addr::Xgx_Vec3Normalize, "Normalise")
      .pops(8)
      .does([this](GuestContext&, const FakeCall& k) {
        ev.push_back(std::string("Normalise") + (k.args[0] == k.args[1] ? "" : "!"));
        EXPECT_EQ(ldf32(k.args[0] + 8), 4.0f);
        stf32(k.args[0] + 8, 1.0f);
      });
  fake(guest_addr::ClipScale_UpdateFromPoint, "Project")
      .pops(8)
      .does([&](GuestContext&, const FakeCall& k) {
        ev.push_back(k.ecx == kPass ? "Project" : "Project!");
        for (int i = 0; i < 3; ++i) point.push_back(ldf32(k.args[0] + 4 * i));
      });
  fake(guest_addr::ScreenPass_FetchBackBuffer, "Fetch")
      .returns(kBack)
      .does([this](GuestContext&, const FakeCall&) { ev.push_back("Fetch"); });
  submit(kTexture, 0, 0, 8, 8, 0x80);
  EXPECT_EQ(ldf32(guest_data::ScreenEffectDistance), 2.0f);
  // A plus the clamped distance 2 along the unit direction: z is 3 + 2 = 5.
  EXPECT_EQ(point, (std::vector<float>{1, 2, 5}));
  EXPECT_NE(log().find("PS700038 Normalise Project PsConst0x1 Fetch Tex1,544000 Tex0,542000 "),
            std::string::npos)
      << log();
  EXPECT_EQ(ps_constants.at(0), (std::vector<float>{0, 0, 0, 2.0f}));
}

TEST_F(ScreenQuadTest, DepthEffectPathTakesTheHighPart) {
  stf32(kConsole + 244, -3.0f);
  // These two fakes log and write nothing, so the projected depth that the real call would produce
  // is stored by hand below.
  fake(guest_addr::Xgx_Vec3Normalize, "Normalise").pops(8);
  fake(guest_addr::ClipScale_UpdateFromPoint, "Project").pops(8);
  stf32(kPass + ScreenEffectPoints::kProjectedDepth, 0.75f);
  stf32(kPass + ScreenEffectPoints::kDepthSecond, 9.0f);
  fake(guest_addr::ClampSplitToBytePair, "Split")
      .pops(24)
      .does([this](GuestContext&, const FakeCall& k) {
        EXPECT_EQ(k.arg_f32(0), 0.75f);
        EXPECT_EQ(k.arg_f32(1), 9.0f);
        // Two different results are written so that the test can tell which one is used: 0.375
        // must reach the fourth component of the shader constant, and 0.125 must not.
        stf32(k.args[2], 0.375f);
        stf32(k.args[4], 0.125f);
        ev.push_back("Split");
      });
  submit(kTexture, 0, 0, 8, 8, 0x20);
  EXPECT_NE(log().find("PS700034 Split PsConst0x1 Tex1,542000 Tex2,543000 40344=1 Select60000B "),
            std::string::npos)
      << log();
  EXPECT_EQ(ps_constants.at(0), (std::vector<float>{0, 0, 0, 0.375f}));
}

}  // namespace screen_quad_test
