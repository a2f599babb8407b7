/*
 * Runs the render-state shadow and the renderer operations built on it against fake library entry
 * points, and checks what reaches the library and what is left in guest memory. The fixture plants
 * the constants, target size and texture words the operations read, and its fakes record pushed
 * methods, loaded registers and the last scissor rectangle. A test sets up guest memory, calls an
 * operation, then compares those recordings, the call log and both copies of the states. Calling
 * an operation answers the bytes it pops, so 0, 4 or 8 is checked with the call. Recordings pile
 * up within a test, so one that repeats an operation must count the total or clear them first.
 */
#include "title/engine/renderer_front/render_state.h"

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_renderer.h"

namespace render_state_test {

// Scratch guest addresses for the renderer and the two rectangles; the rectangles take 16 bytes
// each and lie 0x100 apart, so they do not overlap.
constexpr uint32_t kRenderer = 0x520000;
constexpr uint32_t kRect = 0x540000;
constexpr uint32_t kScissor = 0x540100;

using Log = std::vector<std::string>;

// A method header with one data word.
constexpr uint32_t hdr(uint32_t method) { return (1u << 18) | method; }

// One pushed method as the library's writer receives it. The equality operator lets whole
// sequences be compared, order included.
struct Method {
  uint32_t header;
  uint32_t value;
  bool operator==(const Method& o) const { return header == o.header && value == o.value; }
};

// Holds the fakes and their recordings. Tests rely on the shadow starting at zero wherever they do
// not write it themselves.
class RenderStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Header and value arrive in ECX and EDX, so the fake reads registers and pops nothing.
    push_ = &fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod")
                 .does([this](GuestContext& g, const FakeCall&) {
                   methods_.push_back({g.g_ecx, g.g_edx});
                 });
    // The fake must pop its two stdcall words, or the guest stack would be out of step after the
    // call.
    texture_ = &fake(guest_addr::Gfx_SetTexture, "Gfx_SetTexture").pops(8);
    // The four floats are copied during the call, because EDX points to a stack record that lasts
    // only until the register load returns.
    constants_ = &fake(guest_addr::Gfx_SetVertexShaderConstant4, "Constant4")
                      .does([this](GuestContext& g, const FakeCall&) {
                        std::vector<float> v(4);
                        for (uint32_t i = 0; i < 4; ++i) v[i] = ldf32(g.g_edx + 4 * i);
                        registers_.push_back({g.g_ecx, v});
                      });
    // The third argument is the address of a stack rectangle, so its four words are read here,
    // while it still exists. Each call replaces the last rectangle.
    scissors_ = &fake(guest_addr::Gfx_SetScissors, "Gfx_SetScissors")
                     .pops(12)
                     .does([this](GuestContext&, const FakeCall& k) {
                       scissor_ = {ld32(k.args[2]), ld32(k.args[2] + 4), ld32(k.args[2] + 8),
                                   ld32(k.args[2] + 12)};
                     });
    // These values and the usual sums made from them are exact in a float, so expected constants
    // can be compared without a tolerance.
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::PixelCentreOffset, 0.53125f);
    stf32(guest_data::DepthRangeFactor, 16777215.0f);
    st32(kRenderer + Renderer::kTargetWidth, 640);
    st32(kRenderer + Renderer::kTargetHeight, 480);
    // Three different words, so a result shows which texture field was read.
    st32(kRenderer + Renderer::kFontTexture, 0xF0F0);
    st32(kRenderer + Renderer::kWhiteTexture, 0xFFFF);
    st32(kRenderer + Renderer::kBlackTexture, 0x0B0B);
  }

  // A vertex-program register number and the four floats loaded into it.
  struct Register {
    uint32_t reg;
    std::vector<float> v;
  };

  FakeGuestFunction* push_ = nullptr;
  FakeGuestFunction* texture_ = nullptr;
  FakeGuestFunction* constants_ = nullptr;
  FakeGuestFunction* scissors_ = nullptr;
  std::vector<Method> methods_;
  std::vector<Register> registers_;
  std::vector<uint32_t> scissor_;
};

// --- the shadow rule and the default textures ---------------------------------------------------

TEST_F(RenderStateTest, DefaultTexturesSendTheColourMaskOnlyWhenItDiffers) {
  // The shadow's mask word is still 0 here and differs from the wanted mask, so exactly one method
  // goes out.
  EXPECT_EQ(call_this(Renderer_DefaultTextureA, kRenderer), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFu);
  ASSERT_EQ(methods_.size(), 1u);
  // The header is the one-word count, 1 << 18 = 0x40000, joined with method 0x358.
  EXPECT_EQ(methods_[0], (Method{0x00040358, 0x00010101}));
  EXPECT_EQ(ld32(shadow_render_state(67)), 0x00010101u);
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * 67), 0x00010101u);
  // Already set: nothing sent, both copies left as they are.
  st32(guest_data::Gfx_RenderStates + 4 * 67, 0x1234);
  EXPECT_EQ(call_this(Renderer_DefaultTextureB, kRenderer), 0);
  EXPECT_EQ(c.g_eax, 0x0B0Bu);
  EXPECT_EQ(methods_.size(), 1u);
  // The marker survives because the comparison looks at the shadow alone: a library copy that has
  // drifted is neither noticed nor rewritten.
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * 67), 0x1234u);
}

TEST_F(RenderStateTest, TheShadowLiesWhereTheLibrarysNeighboursReadIt) {
  // The captured device comes first, then the stage-0 texture, the word that other parts of the
  // engine read as the shadow's first; render state 60 (alpha test) and 67 (colour mask) and the
  // stage-0 states lie where other parts of the engine read them.
  EXPECT_EQ(guest_data::RenderStateShadowDevice + 4, guest_data::RenderStateShadow);
  EXPECT_EQ(shadow_stage_texture(0), guest_data::RenderStateShadow);
  EXPECT_EQ(shadow_render_state(60), guest_data::RenderStateShadowAlphaTest);
  EXPECT_EQ(shadow_render_state(67), guest_data::RenderStateShadowColourMask);
  EXPECT_EQ(shadow_render_state(143), guest_data::RenderStateShadowDepthMode);
  // The 166 render-state words start at 0x10 and end at 0x10 + 4 x 166 = 0x2A8, where the stage
  // states begin.
  EXPECT_EQ(shadow_stage_state(0, 0), shadow_render_state(166));
}

TEST_F(RenderStateTest, CaptureCopiesTheLibrarysStatesButNotTheStageTextures) {
  // Each source word gets its own value, so a copy shifted by a word or a stage would show.
  for (uint32_t k = 0; k < 166; ++k) st32(guest_data::Gfx_RenderStates + 4 * k, 0x1000 + k);
  for (uint32_t s = 0; s < 4; ++s)
    for (uint32_t t = 0; t < 32; ++t) st32(library_stage_state(s, t), 0x2000 + 32 * s + t);
  // Markers in the places the capture must leave alone; the library's word 31 holds another value,
  // so copying one word too many would overwrite 0xEE.
  for (uint32_t s = 0; s < 4; ++s) {
    st32(shadow_stage_texture(s), 0x77 + s);
    st32(shadow_stage_state(s, 31), 0xEE);
  }
  EXPECT_EQ(call_std(RenderStateShadow_Capture, 0xDE71CEu), 4);
  EXPECT_EQ(ld32(guest_data::RenderStateShadowDevice), 0xDE71CEu);
  for (uint32_t k = 0; k < 166; ++k) EXPECT_EQ(ld32(shadow_render_state(k)), 0x1000 + k) << k;
  for (uint32_t s = 0; s < 4; ++s) {
    for (uint32_t t = 0; t < 31; ++t)
      EXPECT_EQ(ld32(shadow_stage_state(s, t)), 0x2000 + 32 * s + t);
    EXPECT_EQ(ld32(shadow_stage_state(s, 31)), 0xEEu) << "word 31 is never copied";
    EXPECT_EQ(ld32(shadow_stage_texture(s)), 0x77 + s);
  }
  // The capture only copies memory; it makes no library call.
  EXPECT_TRUE(call_log().empty());
}

TEST_F(RenderStateTest, BuiltInTexturesAreBoundAtStageZeroOnlyWhenTheyDiffer) {
  call_this(Renderer_BindFontTexture, kRenderer);
  call_this(Renderer_BindFontTexture, kRenderer);
  call_this(Renderer_BindWhiteTexture, kRenderer);
  // Three binds give two calls: the repeated font bind matches the shadow and stops there.
  ASSERT_EQ(texture_->count(), 2u);
  EXPECT_EQ(texture_->call(0).args[0], 0u);
  EXPECT_EQ(texture_->call(0).args[1], 0xF0F0u);
  EXPECT_EQ(texture_->call(1).args[1], 0xFFFFu);
  EXPECT_EQ(ld32(shadow_stage_texture(0)), 0xFFFFu);
}

// --- the view rectangle -------------------------------------------------------------------------

TEST_F(RenderStateTest, ViewportLoadsTheConstantsFromTheHeightAndScissorsTheView) {
  put_words(kRect, {10, 20, 300, 200});
  // Cleared first, so that AL = 1 can only come from the operation.
  c.g_eax = 0;
  EXPECT_EQ(call_this(Renderer_SetViewport, kRenderer, kRect, 0u), 8);
  EXPECT_EQ(c.al(), 1);
  ASSERT_EQ(registers_.size(), 3u);
  EXPECT_EQ(registers_[0].reg, 168u);
  EXPECT_EQ(registers_[0].v, (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(registers_[1].reg, 58u);
  EXPECT_EQ(registers_[1].v, (std::vector<float>{100, -100, 16777215.0f, 1}));  // h x 0.5, twice
  EXPECT_EQ(registers_[2].reg, 59u);
  // x: 10 + 300 x 0.5 + 0.53125 = 160.53125; y: 20 + 200 x 0.5 + 0.53125 = 120.53125.
  EXPECT_EQ(registers_[2].v, (std::vector<float>{160.53125f, 120.53125f, 0, 0}));
  // The view serves as the scissor, turned from sizes into edges: 10 + 300 = 310 and 20 + 200 =
  // 220.
  EXPECT_EQ(scissor_, (std::vector<uint32_t>{10, 20, 310, 220}));
  EXPECT_EQ(scissors_->call(0).args[0], 1u);
  EXPECT_EQ(scissors_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kRect + 8), 300u);  // the rectangle given is not changed
}

// x + w x HalfConstant + PixelCentreOffset keeps its inner sum on the x87 stack until the
// constant is stored. Rectangle {10, 20, 641, 333}, HalfConstant 0.45, offset 0.3: x's constant
// is 0x43956000 at 53 bits and 0x43955FFF at 24. Worked out with exact fractions rounded to 53 or
// 24 bits at each step.
TEST_F(RenderStateTest, ViewportOffsetKeepsItsInnerSumUnrounded) {
  // Neither 0.45 nor 0.3 is exact in binary, so the precision of the intermediate sums can reach
  // the stored result.
  stf32(guest_data::FloatHalf, 0.45f);
  stf32(guest_data::PixelCentreOffset, 0.3f);
  put_words(kRect, {10, 20, 641, 333});
  struct Case {
    uint16_t cw;
    uint32_t x;
  };
  // The control words differ only in bits 8 and 9, the x87 precision-control field, which is 0 for
  // 24-bit results in 0x007F. The exact sum is near 10 + 641 x 0.45 + 0.3 = 298.75, and the two
  // expected x words are neighbouring floats around it.
  for (const Case& k : {Case{0x037F, 0x43956000u}, Case{0x007F, 0x43955FFFu}}) {
    c.g_fpu_cw = k.cw;
    // Without this the second round would find six registers and the indices below would read the
    // first round's values.
    registers_.clear();
    call_this(Renderer_SetViewport, kRenderer, kRect, 0u);
    ASSERT_EQ(registers_.size(), 3u);
    std::vector<uint32_t> r58, r59;
    // Compared as bit patterns, since the difference looked for is a single unit in the last
    // place.
    for (float v : registers_[1].v) r58.push_back(bits(v));
    for (float v : registers_[2].v) r59.push_back(bits(v));
    EXPECT_EQ(r58, (std::vector<uint32_t>{0x4315D999u, 0xC315D999u, bits(16777215.0f), bits(1.0f)}))
        << k.cw;
    // Only x depends on the control word; y and the scale come out the same in both rounds.
    EXPECT_EQ(r59, (std::vector<uint32_t>{k.x, 0x432A2666u, 0, 0})) << k.cw;
  }
}

TEST_F(RenderStateTest, AGivenScissorRectangleLoadsNoConstantsAndIsClamped) {
  struct Case {
    int32_t x, y, w, h;
    std::vector<uint32_t> want;  // {left, top, right, bottom}
  };
  // Position is clamped before size, and size then uses the clamped position. From {700, 500, 20,
  // 20} x becomes 639, and as 639 + 20 passes 640 the width becomes 1. A negative position moves
  // to 0 with the size kept, so {-5, -7, 100, 50} still ends at 100 and 50.
  const Case cases[] = {
      {0, 0, 640, 480, {0, 0, 640, 480}},         {-5, -7, 100, 50, {0, 0, 100, 50}},
      {10, 10, 0, -3, {10, 10, 11, 11}},         // width and height at least 1
      {700, 500, 20, 20, {639, 479, 640, 480}},  // right of the target: the last column
      {600, 400, 100, 100, {600, 400, 640, 480}},
  };
  // A view unlike any expected result, so using it in place of the given scissor would show.
  put_words(kRect, {1, 2, 3, 4});
  for (const Case& k : cases) {
    put_words(kScissor, {static_cast<uint32_t>(k.x), static_cast<uint32_t>(k.y),
                         static_cast<uint32_t>(k.w), static_cast<uint32_t>(k.h)});
    EXPECT_EQ(call_this(Renderer_SetViewport, kRenderer, kRect, kScissor), 8);
    EXPECT_EQ(scissor_, k.want) << k.x << "," << k.y;
  }
  // Checked after all the cases: a given scissor rectangle never reaches the register loads.
  EXPECT_TRUE(registers_.empty());
}

TEST_F(RenderStateTest, RenderTargetTakesTheSurfaceSizeAsTheView) {
  FakeGuestFunction& bind = fake(guest_addr::Gfx_SetRenderTarget, "Gfx_SetRenderTarget").pops(8);
  fake(guest_addr::Gfx_GetSurfaceDesc, "Gfx_GetSurfaceDesc")
      .pops(8)
      .does([](GuestContext&, const FakeCall& k) {
        // Width and height go at bytes 20 and 24 of the description, where the operation reads
        // them.
        st32(k.args[1] + 20, 256);
        st32(k.args[1] + 24, 128);
      });
  // Old nonzero values, so the zero origin below proves that it was written.
  put_words(kRenderer + Renderer::kTargetRect, {5, 6, 7, 8});
  c.g_eax = 0;
  EXPECT_EQ(call_this(Renderer_SetRenderTarget, kRenderer, 0xC010u, 0xD0u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(bind.call(0).args[0], 0xC010u);
  EXPECT_EQ(bind.call(0).args[1], 0xD0u);
  // The size must be stored before the view is applied, because the scissor is clamped to the
  // stored target size.
  EXPECT_EQ(call_log(), (Log{"Gfx_SetRenderTarget", "Gfx_GetSurfaceDesc", "Constant4", "Constant4",
                             "Constant4", "Gfx_SetScissors"}));
  EXPECT_EQ(ld32(kRenderer + Renderer::kTargetRect), 0u);
  EXPECT_EQ(ld32(kRenderer + Renderer::kTargetRect + 4), 0u);
  EXPECT_EQ(ld32(kRenderer + Renderer::kTargetWidth), 256u);
  EXPECT_EQ(ld32(kRenderer + Renderer::kTargetHeight), 128u);
  EXPECT_EQ(scissor_, (std::vector<uint32_t>{0, 0, 256, 128}));
  // The first scale component is half the new height, 128 x 0.5 = 64.
  EXPECT_EQ(registers_[1].v[0], 64.0f);
}

// --- releasing the bindings ---------------------------------------------------------------------

TEST_F(RenderStateTest, ReleaseUnbindsStreamsBoundTexturesAndAlwaysThePalettes) {
  fake_unplaced(guest_unplaced::Gfx_BlockUntilIdle);
  FakeGuestFunction& indices = fake(guest_addr::Gfx_SetIndices, "Gfx_SetIndices").pops(8);
  FakeGuestFunction& streams =
      fake(guest_addr::Gfx_SetStreamSource, "Gfx_SetStreamSource").pops(12);
  FakeGuestFunction& palette = fake(guest_addr::Gfx_SetPalette, "Gfx_SetPalette").pops(8);
  // Stage 1 alone of the released stages holds a texture, so stages 0 and 2 must cause no call.
  st32(shadow_stage_texture(1), 0xAAAA);
  st32(shadow_stage_texture(3), 0xBBBB);  // stage 3 is not released
  call_this(Renderer_ReleaseBindings, kRenderer);
  Log want = {"Gfx_BlockUntilIdle", "Gfx_SetIndices"};
  for (int i = 0; i < 10; ++i) want.push_back("Gfx_SetStreamSource");
  want.push_back("Gfx_SetTexture");
  for (int i = 0; i < 3; ++i) want.push_back("Gfx_SetPalette");
  // The whole sequence is compared, which fixes the wait for the GPU ahead of every unbinding.
  EXPECT_EQ(call_log(), want);
  EXPECT_EQ(indices.call(0).args[0], 0u);
  for (uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(streams.call(i).args[0], i);
    EXPECT_EQ(streams.call(i).args[1], 0u);
  }
  EXPECT_EQ(texture_->call(0).args[0], 1u);
  EXPECT_EQ(texture_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(shadow_stage_texture(1)), 0u);
  EXPECT_EQ(ld32(shadow_stage_texture(3)), 0xBBBBu);
  // Palettes have no check against the shadow, so all three stages are cleared whatever was bound.
  for (uint32_t s = 0; s < 3; ++s) EXPECT_EQ(palette.call(s).args[0], s);
}

// --- the default state --------------------------------------------------------------------------

TEST_F(RenderStateTest, DefaultStatesFromZeroSendWhatDiffersAndASecondRunSendsNothing) {
  FakeGuestFunction& zmode = fake(guest_addr::Gfx_SetZEnable, "Gfx_SetZEnable").pops(4);
  FakeGuestFunction& control = fake_unplaced(guest_unplaced::Gfx_SetControlState).pops(4);
  FakeGuestFunction& occlusion = fake_unplaced(guest_unplaced::Gfx_SetOcclusionCull).pops(4);
  FakeGuestFunction& border = fake_unplaced(guest_unplaced::Gfx_SetTextureBorderColor).pops(8);
  // Two nonzero starting words, so that the run has a texture to unbind and a fog state to change;
  // what already equals its default would send nothing.
  st32(shadow_stage_texture(1), 0x1111);
  st32(shadow_render_state(GfxRenderState::kFogEnable), 1);
  call_this(Renderer_SetDefaultStates, kRenderer);
  // From an all-zero shadow: the methods whose value is not 0, in step order, each once (the
  // repeated blend states of the later step send nothing); dither stays 0.
  const std::vector<Method> want = {
      {hdr(0x35C), 1},     {hdr(0x354), 0x203},     {hdr(0x300), 1},      {hdr(0x33C), 0x204},
      {hdr(0x340), 1},     {hdr(0x304), 1},         {hdr(0x350), 0x8006}, {hdr(0x344), 0x302},
      {hdr(0x348), 0x303}, {hdr(0x34C), 0xFFFFFFFF}};
  // Order matters as well as content, since the vectors are compared element by element.
  EXPECT_EQ(methods_, want);
  EXPECT_EQ(zmode.call(0).args[0], 2u);
  EXPECT_EQ(control.call(0).args[0], 1u);
  EXPECT_EQ(occlusion.call(0).args[0], 1u);
  ASSERT_EQ(border.count(), 1u);  // stage 2's border colour 0 is already there
  EXPECT_EQ(border.call(0).args[0], 1u);
  EXPECT_EQ(border.call(0).args[1], 0xFFFFFFFFu);
  ASSERT_EQ(texture_->count(), 1u);  // stage 1 unbound; stage 2 had none
  EXPECT_EQ(texture_->call(0).args[0], 1u);
  // Dirty bits: fog (it was 1), the combiners, stages 0, 1 and 2.
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0x2000u | 0x800 | 1 | 2 | 4);
  EXPECT_EQ(ld32(shadow_stage_state(0, GfxStageState::kColourOperation)), 5u);
  EXPECT_EQ(ld32(library_stage_state(1, StageState::kAddressU)), 4u);
  // The fake does not write the library's copy, so the 0 left here shows that the shadow path
  // stores only its own word for states set by a routine.
  EXPECT_EQ(ld32(guest_data::Gfx_RenderStates + 4 * RenderState::kDepthMode), 0u)
      << "the library routine keeps its own copy";
  EXPECT_EQ(ld32(shadow_render_state(RenderState::kDepthMode)), 2u);

  // The shadow is deliberately kept while the recordings and dirty bits are cleared, so anything
  // seen below comes from the second run alone.
  clear_calls();
  methods_.clear();
  st32(guest_data::Gfx_DirtyFlags, 0);
  call_this(Renderer_SetDefaultStates, kRenderer);
  EXPECT_TRUE(call_log().empty());
  // A deferred or stage state written again would set a bit here without any library call, which
  // the empty log could not reveal.
  EXPECT_EQ(ld32(guest_data::Gfx_DirtyFlags), 0u);
}

}  // namespace render_state_test
