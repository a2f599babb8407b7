/*
 * Runs the per-frame renderer routines on simulated guest memory, with the graphics library calls
 * they reach replaced by fakes, and checks the fields they write and the calls they send. The
 * fixture installs the fakes and points the global renderer pointer at a fixed address. Each test
 * then fills renderer fields and globals, calls a routine and compares call counts, arguments and
 * stored words. Data passed by address, such as the ramp, the viewport rectangle and the line
 * vertices, is copied inside the fake while the call runs. Call counts add up within a test until
 * clear_calls starts them afresh.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/engine/core/renderer_base.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_renderer.h"

namespace presentation_test {

// Guest address used as the renderer object. The tests pass it as this, and SetUp also stores it
// in RendererObject, because Renderer_DrawScreenLine takes the renderer for its viewport call from
// there.
constexpr uint32_t kRenderer = 0x520000;
using Log = std::vector<std::string>;

class PresentationTest : public GuestTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, since the stores and fakes below work on the guest context it
    // prepares.
    GuestTest::SetUp();
    // Renderer_PrepareFrame reads the depth value of its debug clear from this guest constant, so
    // the test memory must hold it.
    stf32(guest_data::FloatOne, 1.0f);
    st32(guest_data::RendererObject, kRenderer);
    // The pops values are the argument bytes a stdcall callee removes: 4 for one word, 24 for the
    // six of Gfx_Clear. A wrong value would leave the guest stack pointer off after the call.
    reset_ = &fake_unplaced(guest_unplaced::Gfx_Reset).pops(4).returns(0);
    get_offset_ = &fake_unplaced(guest_unplaced::Gfx_GetScreenSpaceOffset)
                       .pops(8)
                       .does([this](GuestContext&, const FakeCall& k) {
                         // Answers through the two out-pointers, so a test picks the current
                         // offset by setting library_x_ and library_y_. The
                         // Gfx_SetScreenSpaceOffset fake does not change them, so a difference
                         // lasts until the test removes it.
                         stf32(k.args[0], library_x_);
                         stf32(k.args[1], library_y_);
                       });
    set_offset_ = &fake_unplaced(guest_unplaced::Gfx_SetScreenSpaceOffset).pops(8);
    clear_ = &fake_unplaced(guest_unplaced::Gfx_Clear).pops(24);
    swap_ = &fake_unplaced(guest_unplaced::Gfx_Swap).pops(4);
    ramp_ = &fake_unplaced(guest_unplaced::Gfx_SetGammaRamp)
                 .pops(8)
                 .does([this](GuestContext&, const FakeCall& k) {
                   // 768 bytes are three channels of 256 entries. They are copied now because the
                   // routine passes a local record that is gone once it returns.
                   ramp_bytes_.assign(guest_ptr(k.args[1]), guest_ptr(k.args[1]) + 768);
                 });
    fake(guest_addr::Gfx_PushMethod, "PushMethod");
    fake(guest_addr::Gfx_SetTexture, "SetTexture").pops(8);
    zmode_ = &fake(guest_addr::Gfx_SetZEnable, "SetZEnable").pops(4);
    viewport_ = &fake(guest_addr::Renderer_SetViewport, "SetViewport")
                     .pops(8)
                     .does([this](GuestContext&, const FakeCall& k) {
                       // Keeps the four rectangle words followed by the second stack argument; the
                       // renderer itself arrives in ECX.
                       views_.push_back({ld32(k.args[0]), ld32(k.args[0] + 4), ld32(k.args[0] + 8),
                                         ld32(k.args[0] + 12), k.args[1]});
                     });
    program_ = &fake_unplaced(guest_unplaced::VertexProgramSet_SelectSpecial).pops(4);
    draw_ = &fake(guest_addr::Gfx_DrawVerticesUP, "Draw")
                 .pops(16)
                 .does([this](GuestContext&, const FakeCall& k) {
                   std::vector<float> v;
                   // Two vertices of 16 bytes: three position floats, then the colour word at
                   // offset 12. The colour is kept for the first vertex only.
                   for (uint32_t i = 0; i < 2; ++i)
                     for (uint32_t f = 0; f < 3; ++f)
                       v.push_back(ldf32(k.args[2] + 16 * i + 4 * f));
                   lines_.push_back(v);
                   colours_.push_back(ld32(k.args[2] + 12));
                 });
  }
  // Puts the pacing inputs of Renderer_PrepareFrame in place. The target rate is a global, the
  // other four are renderer fields, and last is the target the interval was last worked out for.
  void pacing(uint8_t sync, uint32_t refresh, uint32_t interval, int32_t target, int32_t last) {
    st8(kRenderer + RendererBase::kVblankSync, sync);
    st32(kRenderer + Renderer::kRefreshRate, refresh);
    st32(kRenderer + Renderer::kPresentationInterval, interval);
    st32(unplaced_datum(guest_unplaced_data::TargetFrameRate), static_cast<uint32_t>(target));
    st32(kRenderer + Renderer::kLastTargetRate, static_cast<uint32_t>(last));
  }
  FakeGuestFunction *reset_, *get_offset_, *set_offset_, *clear_, *swap_, *ramp_, *zmode_,
      *viewport_, *program_, *draw_;
  float library_x_ = 0, library_y_ = 0;
  std::vector<uint8_t> ramp_bytes_;
  std::vector<std::vector<uint32_t>> views_;
  std::vector<std::vector<float>> lines_;
  std::vector<uint32_t> colours_;
};

// One row of the pacing table: the inputs for pacing(), then the interval, the reset and the last
// target expected afterwards.
struct PacingCase {
  uint8_t sync;
  uint32_t refresh, interval;
  int32_t target, last;
  uint32_t want_interval;
  bool reset;
  int32_t want_last;
};

TEST_F(PresentationTest, ThePresentationIntervalFollowsPacingAndTheTargetRate) {
  constexpr uint32_t kNow = 0x80000000;
  // A reset follows a changed target even when the interval comes out the same: at 60 Hz a target
  // of 20 after 60 gives interval 1 again, yet the device is reset and 20 is remembered. With
  // pacing 0 or 2 the remembered target is left alone.
  const PacingCase cases[] = {
      {0, 60, 1, 60, 60, kNow, true, 60},  // no vertical-blank pacing: immediate
      {0, 60, kNow, 60, 60, kNow, false, 60}, {1, 60, 1, 60, 60, 1, false, 60},  // nothing changed
      {1, 60, kNow, 60, 60, 1, true, 60},  // immediate before: back to every blank
      {1, 60, 1, 30, 60, 2, true, 30},        {1, 60, 1, 15, 60, 4, true, 15},
      {1, 60, 1, 20, 60, 1, true, 20},  // only 30 and 15 are known at 60 Hz
      {1, 50, 1, 25, 50, 2, true, 25},        {1, 50, 1, 10, 50, 4, true, 10},
      {1, 50, 1, 0, 50, 4, true, 0},          {1, 50, 1, 30, 50, 1, true, 30},
      {2, 60, 1, 30, 60, 1, false, 60},  // any other pacing value changes nothing
  };
  for (const PacingCase& k : cases) {
    pacing(k.sync, k.refresh, k.interval, k.target, k.last);
    clear_calls();
    // Cleared so that the 1 checked below must come from this call and not from the previous row.
    c.g_eax = 0;
    EXPECT_EQ(call_this(Renderer_PrepareFrame, kRenderer), 0);
    EXPECT_EQ(c.g_eax, 1u);
    const std::string what =
        std::to_string(k.sync) + " " + std::to_string(k.refresh) + " " + std::to_string(k.target);
    EXPECT_EQ(ld32(kRenderer + Renderer::kPresentationInterval), k.want_interval) << what;
    EXPECT_EQ(reset_->count(), k.reset ? 1u : 0u) << what;
    EXPECT_EQ(lds32(kRenderer + Renderer::kLastTargetRate), k.want_last) << what;
    if (k.reset) {
      EXPECT_EQ(reset_->call(0).args[0], kRenderer + Renderer::kPresentParams);
    }
  }
}

TEST_F(PresentationTest, TheOffsetIsSentOnlyWhenItDiffersAndNotInAClearedFrame) {
  // Pacing 2 matches neither pacing branch, so no Gfx_Reset mixes with the calls counted here.
  pacing(2, 60, 1, 60, 60);
  stf32(kRenderer + Renderer::kScreenOffsetX, 0.5f);
  stf32(kRenderer + Renderer::kScreenOffsetY, 0.25f);
  library_x_ = 0.5f;
  library_y_ = 0.25f;
  call_this(Renderer_PrepareFrame, kRenderer);
  EXPECT_EQ(set_offset_->count(), 0u);
  // One differing component is enough, and both wanted values are then sent, not just the changed
  // one.
  library_y_ = 0;
  call_this(Renderer_PrepareFrame, kRenderer);
  ASSERT_EQ(set_offset_->count(), 1u);
  EXPECT_EQ(set_offset_->call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(set_offset_->call(0).arg_f32(1), 0.25f);
  library_y_ = 0.25f;
  library_x_ = std::numeric_limits<float>::quiet_NaN();  // a NaN counts as different
  call_this(Renderer_PrepareFrame, kRenderer);
  EXPECT_EQ(set_offset_->count(), 2u);
  // The debug clear: colour and depth in the clear colour, and no offset this frame.
  st8(unplaced_datum(guest_unplaced_data::RendererDebugFlags), 1);
  // The bytes in memory are red 0x10, green 0x20, blue 0x30, alpha 0x40, which the routine
  // reorders to the word 0x40102030.
  put_words(unplaced_datum(guest_unplaced_data::ClearColour), {0x40302010});
  clear_calls();
  call_this(Renderer_PrepareFrame, kRenderer);
  // The log holds the clear alone, so the offset is not even queried in a cleared frame, although
  // library_x_ is still a NaN.
  EXPECT_EQ(call_log(), Log{"Gfx_Clear"});
  const FakeCall& k = clear_->call(0);
  EXPECT_EQ(std::vector<uint32_t>(k.args, k.args + 4),
            (std::vector<uint32_t>{0, 0, 0xF1, 0x40102030}));
  EXPECT_EQ(k.arg_f32(4), 1.0f);
  EXPECT_EQ(k.args[5], 0u);
}

TEST_F(PresentationTest, FinishFramePresentsThenWaitsOnlyForImmediatePresentation) {
  FakeGuestFunction& wait = fake_unplaced(guest_unplaced::Gfx_BlockUntilVerticalBlank);
  st32(kRenderer + Renderer::kPresentationInterval, 1);
  call_this(Renderer_FinishFrame, kRenderer);
  // The overlay runs first but adds nothing to the log, as neither the safe area nor the gamma
  // ramp is asked for.
  EXPECT_EQ(call_log(), Log{"Gfx_Swap"});
  EXPECT_EQ(swap_->call(0).args[0], 0u);
  st32(kRenderer + Renderer::kPresentationInterval, 0x80000000);
  clear_calls();
  call_this(Renderer_FinishFrame, kRenderer);
  EXPECT_EQ(call_log(), (Log{"Gfx_Swap", "Gfx_BlockUntilVerticalBlank"}));
  EXPECT_EQ(wait.count(), 1u);
}

TEST_F(PresentationTest, TheSafeAreaIsOutlinedClockwiseFromTheTopLeft) {
  st8(kRenderer + RendererBase::kShowSafeArea, 1);
  put_words(kRenderer + RendererBase::kSafeLeft, {16, 16, 608, 448});
  st32(guest_data::ScreenOffsetX, 100);
  st32(guest_data::ScreenOffsetY, 10);
  stf32(guest_data::VertexProgramSet + VertexProgramSet::kProjectionNearDepth, 0.25f);
  call_this(Renderer_DrawFrameOverlay, kRenderer);
  // Left is 16 + 100 = 116 and top 16 + 10 = 26. Right and bottom are the last pixels inside: 16 +
  // 608 - 1 + 100 = 723 and 16 + 448 - 1 + 10 = 473. Each line starts where the one before ended.
  const std::vector<std::vector<float>> want = {{116, 26, 0.25f, 723, 26, 0.25f},
                                                {723, 26, 0.25f, 723, 473, 0.25f},
                                                {723, 473, 0.25f, 116, 473, 0.25f},
                                                {116, 473, 0.25f, 116, 26, 0.25f}};
  EXPECT_EQ(lines_, want);
  EXPECT_EQ(colours_, std::vector<uint32_t>(4, 0xFFFFFFFF));
}

TEST_F(PresentationTest, AScreenLineDrawsOverTheWholeViewAndPutsTheDepthModeBack) {
  // Starts non-zero so that the check for 0 below proves the routine unbinds the stage 0 texture.
  st32(shadow_stage_texture(0), 0x70);
  // The depth mode is sent only when it differs from the shadow, so it must start at 2 for both
  // the switch to 0 and the return to 2 to reach the fake.
  st32(shadow_render_state(RenderState::kDepthMode), 2);
  c.push(2u);           // y2
  c.push(0xFFFFFFFBu);  // x2 = -5
  c.push(7u);           // y1
  c.push(3u);           // x1
  c.push(0x80FF4020u);  // red 0x20, green 0x40, blue 0xFF, alpha 0x80
  c.call(kTestReturn, Renderer_DrawScreenLine);
  // The routine is cdecl, so the caller removes the five pushed words.
  c.g_esp += 20;
  EXPECT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0][0], 3.0f);
  EXPECT_EQ(lines_[0][3], -5.0f);
  EXPECT_EQ(colours_[0], 0x802040FFu);
  EXPECT_EQ(views_, (std::vector<std::vector<uint32_t>>{{0, 0, 640, 480, 0}}));
  EXPECT_EQ(viewport_->call(0).ecx, kRenderer);
  EXPECT_EQ(zmode_->count(), 2u);
  EXPECT_EQ(zmode_->call(0).args[0], 0u);
  EXPECT_EQ(zmode_->call(1).args[0], 2u);
  EXPECT_EQ(ld32(shadow_render_state(RenderState::kDepthMode)), 2u);
  EXPECT_EQ(ld32(shadow_stage_texture(0)), 0u);
  EXPECT_EQ(program_->call(0).args[0], 5u);
  EXPECT_EQ(ld32(shadow_stage_state(1, GfxStageState::kColourOperation)), 1u);
  EXPECT_EQ(ld32(shadow_render_state(GfxRenderState::kBlendSource)), 0x302u);
  EXPECT_EQ(std::vector<uint32_t>(draw_->call(0).args, draw_->call(0).args + 4),
            (std::vector<uint32_t>{2, 2, unplaced_datum(guest_unplaced_data::LineVertices), 16}));
}

TEST_F(PresentationTest, TheGammaRampComesFromTheGainsAndTheIdentityIsSentOnceAfter) {
  const uint32_t flags = unplaced_datum(guest_unplaced_data::RendererDebugFlags);
  // Gains for channels 0, 1 and 2. With a gain of 2, entries from 128 up hit the cap of 255; with
  // 0.5, entry 3 gives 1.5 and is stored as 1.
  put_floats(guest_data::RendererScales, {1.0f, 2.0f, 0.5f});
  stf32(unplaced_datum(guest_unplaced_data::GammaMax), 255.0f);
  st8(flags, 2);
  call_this(Renderer_DrawFrameOverlay, kRenderer);
  ASSERT_EQ(ramp_bytes_.size(), 768u);
  for (uint32_t i = 0; i < 256; ++i) {
    EXPECT_EQ(ramp_bytes_[i], i) << i;                                // gain 1: the identity
    EXPECT_EQ(ramp_bytes_[256 + i], i * 2 > 255 ? 255 : i * 2) << i;  // capped at GammaMax
    EXPECT_EQ(ramp_bytes_[512 + i], i / 2) << i;                      // truncated
  }
  EXPECT_EQ(ramp_->call(0).args[0], 0u);
  EXPECT_EQ(ld8(kRenderer + Renderer::kGammaRampActive), 1);
  // With the flag off, the active mark left by the first call triggers one identity ramp and is
  // then cleared, so the third call sends nothing.
  st8(flags, 0);
  call_this(Renderer_DrawFrameOverlay, kRenderer);
  EXPECT_EQ(ramp_->count(), 2u);
  for (uint32_t i = 0; i < 768; ++i) EXPECT_EQ(ramp_bytes_[i], i % 256);
  EXPECT_EQ(ld8(kRenderer + Renderer::kGammaRampActive), 0);
  call_this(Renderer_DrawFrameOverlay, kRenderer);
  EXPECT_EQ(ramp_->count(), 2u);
}

}  // namespace presentation_test
