/*
 * Runs a view's guest frame functions against faked callees and checks the call order, the
 * arguments and the hardware methods pushed. Each test writes the view's flags, colours and
 * rectangles into guest memory, calls one function, then compares the call log and the recorded
 * arguments. The fixtures build on each other: the first fakes the drawing calls for beginning a
 * frame, the second adds the passes of a whole frame, and the third adds the texture helpers of
 * the screen effects. A test changes return values or view fields before the call, since the fakes
 * answer while it runs.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/memory.h"
#include "title/engine/core/renderer_base.h"
#include "title/engine/renderer/texture_projector.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/view_base.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace view_frame_test {

// Made-up guest addresses for the objects the tests build, set apart so that their fields do not
// overlap. kScreen is different: it is the program's own screen-pass object, which the tested code
// reaches by itself.
constexpr uint32_t kView = 0x600000;
constexpr uint32_t kTable = 0x580000;
constexpr uint32_t kRenderer = 0x520000;
constexpr uint32_t kParticles = 0x610000;
constexpr uint32_t kEffects = 0x620000;
constexpr uint32_t kTarget = 0x630000;
constexpr uint32_t kScreen = guest_data::ScreenPassObject;
using Log = std::vector<std::string>;

class ViewFrameTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The global holds a pointer, so the tested code finds kRenderer through it. The size set here
    // comes back as the {0, 0, 640, 480} bounds in the outline test.
    st32(guest_data::RendererObject, kRenderer);
    st16(kRenderer + RendererBase::kWidth, 640);
    st16(kRenderer + RendererBase::kHeight, 480);
    put_object(kView, kTable);
    // The view reaches these two through its function table, so the fakes are installed in 4-byte
    // slots as well as at an address. Each pops 20 bytes, which is five arguments.
    fill_ = &fake(0x590000, "FillRect").pops(20);
    outline_ = &fake(0x590100, "DrawRectOutline").pops(20);
    st32(kTable + 4 * ConsoleWindow::kSlotFillRect, 0x590000);
    st32(kTable + 4 * ConsoleWindow::kSlotDrawRectOutline, 0x590100);
    viewport_ = &fake(guest_addr::Renderer_SetViewport, "SetViewport").pops(8);
    clear_ = &fake_unplaced(guest_unplaced::Gfx_Clear).pops(24);
    // Keeps the low 16 bits of ecx as the method and edx as its value, so any upper bits of ecx do
    // not take part in the comparison.
    fake(guest_addr::Gfx_PushMethod, "Push").does([this](GuestContext& g, const FakeCall&) {
      pushed_.emplace_back(g.g_ecx & 0xFFFF, g.g_edx);
    });
    // Rectangles are x, y, width, height. View and clip start out equal; a test that must tell
    // them apart changes one.
    put_words(kView + TextConsole::kViewRect, {100, 50, 200, 150});
    put_words(kView + TextConsole::kClipRect, {100, 50, 200, 150});
    // Every render state starts apart from the values the frame writes.
    for (uint32_t k : {RenderState::kColourMask, RenderState::kAlphaFunc,
                       GfxRenderState::kBlendSource, GfxRenderState::kBlendDestination}) {
      // A push that is skipped because the shadow already holds the value would shorten the
      // expected lists, so the shadows start at a value that no test expects to be written.
      st32(shadow_render_state(k), 0xEEEE);
    }
  }
  FakeGuestFunction* fill_ = nullptr;
  FakeGuestFunction* outline_ = nullptr;
  FakeGuestFunction* viewport_ = nullptr;
  FakeGuestFunction* clear_ = nullptr;
  // Pushes in the order made. The fixture does not empty it between calls, so a test that compares
  // it makes a single call.
  std::vector<std::pair<uint32_t, uint32_t>> pushed_;
};

// The alpha byte picks the path: 0x80 goes to Gfx_Clear and 0x7F to FillRect, so the two halves
// sit on either side of the limit.
TEST_F(ViewFrameTest, BeginClearsOpaqueColourByHardwareAndTranslucentByFill) {
  st32(kView + TextConsole::kViewFlags, ConsoleWindow::kClearArea);
  // Starts nonzero so that the zero read back shows that beginning a frame resets the flags.
  st32(kView + ArrayHost::kFrameFlags, 0xFF);
  put_words(kView + ConsoleWindow::kClearColour, {0x80332211});  // {0x11, 0x22, 0x33, 128}
  EXPECT_EQ(call_this(ArrayHost_BeginFrame, kView), 0);
  EXPECT_EQ(ld32(kView + ArrayHost::kFrameFlags), 0u);
  // The hardware clear takes the colour with its first and third bytes exchanged: the stored word
  // 0x80332211 arrives as 0x80112233.
  ASSERT_EQ(clear_->count(), 1u);
  EXPECT_EQ(std::vector<uint32_t>(clear_->call(0).args, clear_->call(0).args + 6),
            (std::vector<uint32_t>{0, 0, 0xF0, 0x80112233, 0, 0}));
  EXPECT_EQ(fill_->count(), 0u);
  // The viewport call gets the addresses of the view's own two rectangles, not their values.
  EXPECT_EQ(viewport_->call(0).args[0], kView + TextConsole::kViewRect);
  EXPECT_EQ(viewport_->call(0).args[1], kView + TextConsole::kClipRect);
  EXPECT_EQ(viewport_->call(0).ecx, kRenderer);

  clear_calls();
  put_words(kView + ConsoleWindow::kClearColour, {0x7F332211});
  call_this(ArrayHost_BeginFrame, kView);
  EXPECT_EQ(clear_->count(), 0u);
  ASSERT_EQ(fill_->count(), 1u);
  EXPECT_EQ(fill_->call(0).ecx, kView);
  // The fill takes the colour word as stored, without the exchange. Its extent is one more than
  // the view's size each way: 200 by 150 becomes 201 by 151, starting at 0, 0 within the view.
  EXPECT_EQ(std::vector<uint32_t>(fill_->call(0).args, fill_->call(0).args + 5),
            (std::vector<uint32_t>{0x7F332211, 0, 0, 201, 151}));
}

TEST_F(ViewFrameTest, BeginClearsAlphaAfterTheColourAndEndsWritingColourOnly) {
  st32(kView + TextConsole::kViewFlags, ConsoleWindow::kClearArea | ConsoleWindow::kClearAlpha |
                                            ConsoleWindow::kClearDepth);
  put_words(kView + ConsoleWindow::kClearColour, {0xFF000000});
  call_this(ArrayHost_BeginFrame, kView);
  // The alpha fill has to follow the colour clear, which would otherwise overwrite it. Three
  // pushes set up the fill and four follow it, and the depth clear comes last.
  EXPECT_EQ(call_log(), (Log{"SetViewport", "Gfx_Clear", "Push", "Push", "Push", "FillRect", "Push",
                             "Push", "Push", "Push", "Gfx_Clear"}));
  // The first and last pushes go to the same method with opposite masks: 0x01000000 sets just the
  // top byte for the alpha fill, and 0x00010101 sets just the lower three, so later drawing leaves
  // alpha alone.
  EXPECT_EQ(pushed_, (std::vector<std::pair<uint32_t, uint32_t>>{{0x358, 0x01000000},
                                                                  {0x33C, 0x207},
                                                                  {0x348, 0},
                                                                  {0x344, 0x302},
                                                                  {0x348, 0x303},
                                                                  {0x33C, 0x204},
                                                                  {0x358, 0x00010101}}));
  EXPECT_EQ(std::vector<uint32_t>(fill_->call(0).args, fill_->call(0).args + 5),
            (std::vector<uint32_t>{0, 0, 0, 201, 151}));
  // The second clear is the depth one. 0x3F800000 is the bit pattern of 1.0f.
  EXPECT_EQ(std::vector<uint32_t>(clear_->call(1).args, clear_->call(1).args + 6),
            (std::vector<uint32_t>{0, 0, 3, 0, 0x3F800000, 0}));
}

TEST_F(ViewFrameTest, BeginFramesTheViewOnePixelOutsideInTheFocusColourWhenActive) {
  st32(kView + TextConsole::kViewFlags, ConsoleWindow::kFrameOutline);
  // With x at 0 the grown rectangle starts at -1, off the screen, which gives the clip something
  // to cut.
  put_words(kView + TextConsole::kViewRect, {0, 50, 200, 150});
  put_words(kView + ConsoleWindow::kFrameColour, {0x11, 0x22});
  std::vector<uint32_t> grown, clipped;
  // Records the grown rectangle and the bounds during the call, then writes the clipped result
  // through the first argument. Cutting {-1, 49, 202, 152} at x = 0 keeps the right edge at 201,
  // so the width becomes 201.
  fake(guest_addr::Rect_ClipTo, "Rect_ClipTo").does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) grown.push_back(ld32(k.args[1] + 4 * i));
    for (uint32_t i = 0; i < 4; ++i) clipped.push_back(ld32(k.args[2] + 4 * i));
    put_words(k.args[0], {0, 49, 201, 152});
  });
  // The first round has no active item and the second names this view, which should switch the
  // outline from the first frame colour, 0x11, to the second, 0x22.
  for (uint32_t active : {0u, kView}) {
    st32(kRenderer + RendererBase::kCachedItemA, active);
    grown.clear();
    clipped.clear();
    // The first round leaves its own value in the shadow. It is set back so that the second round
    // makes the same push and the same log fits both.
    st32(shadow_render_state(RenderState::kColourMask), 0xEEEE);
    clear_calls();
    call_this(ArrayHost_BeginFrame, kView);
    // One pixel is added on each side: x and y drop by 1, width and height grow by 2. 0xFFFFFFFF
    // is -1 as an unsigned word.
    EXPECT_EQ(grown, (std::vector<uint32_t>{0xFFFFFFFF, 49, 202, 152}));
    EXPECT_EQ(clipped, (std::vector<uint32_t>{0, 0, 640, 480})) << "the screen";
    EXPECT_EQ(call_log(), (Log{"SetViewport", "Push", "Rect_ClipTo", "SetViewport",
                               "DrawRectOutline", "SetViewport"}));
    EXPECT_EQ(ld32(viewport_->call(1).args[1] + 4), 49u) << "the clipped rectangle";
    // The viewport is widened just for the outline; the last call puts the view's own rectangle
    // back.
    EXPECT_EQ(viewport_->call(2).args[0], kView + TextConsole::kViewRect);
    // Coordinates are relative to the view: -1, -1 and 200, 150 lie one pixel outside a 200 by 150
    // area, whose last pixel is 199, 149.
    EXPECT_EQ(std::vector<uint32_t>(outline_->call(0).args, outline_->call(0).args + 5),
              (std::vector<uint32_t>{active == kView ? 0x22u : 0x11u, 0xFFFFFFFF, 0xFFFFFFFF, 200,
                                     150}));
  }
}

// Fakes the passes a whole frame calls, so a test sees their order and arguments without any
// drawing. The pointers kept are for the fakes whose arguments or results the tests use.
class RenderFrameTest : public ViewFrameTest {
 protected:
  void SetUp() override {
    ViewFrameTest::SetUp();
    st32(kView + TextConsole::kParticleSet, kParticles);
    fake(guest_addr::EffectRegistry_Draw, "EffectRegistry_Draw").pops(4);
    effect_draw_ = &fake(guest_addr::EffectSet_Draw, "EffectSet_Draw");
    sorted_ = &fake_unplaced(guest_unplaced::ArrayHost_DrawSortedList).pops(4);
    own_ = &fake_unplaced(guest_unplaced::ArrayHost_DrawListToOwnTarget);
    own_sorted_ = &fake_unplaced(guest_unplaced::ArrayHost_DrawSortedListToOwnTarget).pops(4);
    shared_ = &fake_unplaced(guest_unplaced::ArrayHost_DrawBlendedListToSharedTarget);
    priority_ = &fake_unplaced(guest_unplaced::ArrayHost_DrawPriorityList).pops(8);
    queue_draw_ = &fake_unplaced(guest_unplaced::PrimitiveQueue_Draw);
    // These matter just for their place in the call log, so no pointer is kept.
    for (const char* name : {guest_unplaced::ArrayHost_DrawList, guest_unplaced::LineBuffer_Draw,
                             guest_unplaced::Console_DrawOverlay,
                             guest_unplaced::ArrayHost_DrawListAfterCapture,
                             guest_unplaced::TextConsole_DrawGrid}) {
      fake_unplaced(name);
    }
    // Different values for the two default textures, so that the projector fields show which one
    // each received.
    fake(guest_addr::Renderer_DefaultTextureA, "DefaultTextureA").returns(0xA0A0);
    fake_unplaced(guest_unplaced::Renderer_DefaultTextureB).returns(0xB0B0);
    fake(guest_addr::Renderer_DrawScreenPass, "ScreenPass").pops(20);
    fake(guest_addr::ScreenPass_MakeDepthTexture, "MakeDepthTexture");
    fake(guest_addr::ScreenPass_FetchBackBuffer, "BackBuffer").returns(0xBB00);
    submit_ = &fake(guest_addr::RenderSubmit, "RenderSubmit");
    capture_ = &fake(guest_addr::Renderer_CaptureScreenRect, "CaptureRect").pops(20);
  }
  uint32_t list(uint32_t n) const { return view_render_list(kView, n); }
  // Turns the first argument of each call back into a list number. Lists lie 16 bytes apart, so
  // list(0) + 128 gives 8. It fits only fakes whose first argument is a list address.
  std::vector<uint32_t> lists_of(const FakeGuestFunction& f) const {
    std::vector<uint32_t> out;
    for (const FakeCall& k : f.calls()) out.push_back((k.args[0] - list(0)) / 16);
    return out;
  }
  FakeGuestFunction* sorted_ = nullptr;
  FakeGuestFunction* own_ = nullptr;
  FakeGuestFunction* own_sorted_ = nullptr;
  FakeGuestFunction* shared_ = nullptr;
  FakeGuestFunction* priority_ = nullptr;
  FakeGuestFunction* submit_ = nullptr;
  FakeGuestFunction* capture_ = nullptr;
  FakeGuestFunction* effect_draw_ = nullptr;
  FakeGuestFunction* queue_draw_ = nullptr;
};

// When the target passes all return 0, nothing was drawn for the projector to sample, so the frame
// asks for both default textures and stores them.
TEST_F(RenderFrameTest, PlainFrameRunsThePassesInOrderWithDefaultProjectorTextures) {
  own_->returns(0);
  own_sorted_->returns(0);
  shared_->returns(0);
  EXPECT_EQ(call_this(ArrayHost_RenderFrame, kView), 0);
  EXPECT_EQ(call_log(),
            (Log{"EffectRegistry_Draw", "ArrayHost_DrawSortedList", "ArrayHost_DrawListToOwnTarget",
                 "ArrayHost_DrawSortedListToOwnTarget", "DefaultTextureA",
                 "ArrayHost_DrawBlendedListToSharedTarget", "Renderer_DefaultTextureB",
                 "ArrayHost_DrawSortedList", "ArrayHost_DrawSortedList", "ArrayHost_DrawList",
                 "PrimitiveQueue_Draw", "ArrayHost_DrawPriorityList", "ArrayHost_DrawSortedList",
                 "ArrayHost_DrawPriorityList", "LineBuffer_Draw", "Console_DrawOverlay",
                 "ArrayHost_DrawListAfterCapture", "ArrayHost_DrawSortedList",
                 "ArrayHost_DrawPriorityList", "Push"}));
  // List 8 is drawn twice, once before the target passes and once late in the frame, so its repeat
  // is expected.
  EXPECT_EQ(lists_of(*sorted_), (std::vector<uint32_t>{8, 1, 13, 8, 9}));
  EXPECT_EQ(lists_of(*own_sorted_), (std::vector<uint32_t>{3}));
  EXPECT_EQ(lists_of(*priority_), (std::vector<uint32_t>{0, 10, 11}));
  EXPECT_EQ(priority_->call(0).args[1], 0u);
  EXPECT_EQ(priority_->call(1).args[1], 3u);
  EXPECT_EQ(priority_->call(2).args[1], 4u);
  // The one push of the frame sets all four mask bytes, so alpha is writable again afterwards.
  EXPECT_EQ(pushed_, (std::vector<std::pair<uint32_t, uint32_t>>{{0x358, 0x01010101}}));
  EXPECT_EQ(ld32(guest_data::TextureProjector + TextureProjector::kSampledOwnTexture), 0xA0A0u);
  EXPECT_EQ(ld32(guest_data::TextureProjector + TextureProjector::kSampledSharedTexture), 0xB0B0u);
  EXPECT_EQ(viewport_->count(), 0u) << "the scissor is not set again";
}

TEST_F(RenderFrameTest, ExtraEffectCaptureAndGridAddTheirSteps) {
  own_->returns(0);
  // A nonzero result from one of the two own-target passes is enough to drop the first default
  // texture, even though the other returns 0. The shared pass returning 1 drops the second.
  own_sorted_->returns(1);
  shared_->returns(1);
  st32(kView + ConsoleWindow::kEffectFlags, 0x20);
  st32(kView + TextConsole::kEffectSet, kEffects);
  st32(kView + TextConsole::kViewFlags, ConsoleWindow::kShowsGrid);
  st8(kView + TextConsole::kCaptureRequested, 1);
  st32(kView + TextConsole::kCaptureTarget, kTarget);
  // The capture is handed the first word of the target object, not the object's address.
  st32(kTarget, 0x7E7E);
  // Differs from the view rectangle, so the quad and the capture below show that they use the clip
  // rectangle.
  put_words(kView + TextConsole::kClipRect, {10, 20, 300, 200});
  uint32_t colour = 0;
  // Reads the twelfth argument from the guest stack: esp points at the return address, arguments
  // start 4 bytes above it, and 44 / 4 is index 11. It is read during the call, before the stack
  // can be reused.
  submit_->does([&](GuestContext&, const FakeCall& k) { colour = ld32(k.esp + 4 + 44); });
  // Reached at its address, as the view's table holds it.
  EXPECT_EQ(icall_this(guest_addr::ArrayHost_RenderFrame, kView), 0);
  EXPECT_EQ(call_log(),
            (Log{"EffectRegistry_Draw", "ArrayHost_DrawSortedList", "ScreenPass",
                 "ArrayHost_DrawSortedList", "ArrayHost_DrawListToOwnTarget",
                 "ArrayHost_DrawSortedListToOwnTarget", "ArrayHost_DrawBlendedListToSharedTarget",
                 "SetViewport", "ArrayHost_DrawSortedList", "ArrayHost_DrawSortedList",
                 "ArrayHost_DrawList", "PrimitiveQueue_Draw", "ArrayHost_DrawPriorityList",
                 "EffectSet_Draw", "ArrayHost_DrawSortedList", "ArrayHost_DrawPriorityList",
                 "LineBuffer_Draw", "Console_DrawOverlay", "MakeDepthTexture", "BackBuffer",
                 "RenderSubmit", "ArrayHost_DrawListAfterCapture", "ArrayHost_DrawSortedList",
                 "ArrayHost_DrawPriorityList", "Push", "CaptureRect", "TextConsole_DrawGrid"}));
  EXPECT_EQ(lists_of(*sorted_), (std::vector<uint32_t>{12, 8, 1, 13, 8, 9}));
  EXPECT_EQ(std::vector<uint32_t>(submit_->call(0).args, submit_->call(0).args + 8),
            (std::vector<uint32_t>{0xBB00, bits(10.0f), bits(20.0f), bits(300.0f), bits(200.0f),
                                   130, 0, 640}));
  EXPECT_EQ(colour, 0x808080FFu) << "bytes 255, 128, 128, 128";
  EXPECT_EQ(effect_draw_->call(0).ecx, kEffects);  // the effect set the view keeps at +216
  EXPECT_EQ(queue_draw_->call(0).ecx, guest_data::GlobalPrimitiveQueue);
  const FakeCall& capture = capture_->call(0);
  EXPECT_EQ(capture.ecx, kScreen);
  EXPECT_EQ(std::vector<uint32_t>(capture.args, capture.args + 5),
            (std::vector<uint32_t>{0x7E7E, 10, 20, 300, 200}));
  EXPECT_EQ(ld8(kView + TextConsole::kCaptureRequested), 0u) << "one-shot";
}

class ScreenEffectsTest : public RenderFrameTest {
 protected:
  void SetUp() override {
    RenderFrameTest::SetUp();
    chain_ = &fake(guest_addr::Renderer_DrawGlowPasses, "Renderer_DrawGlowPasses").pops(4);
    filter_ = &fake(guest_addr::View_RunScreenPasses, "View_RunScreenPasses");
    fake(guest_addr::Renderer_EnsureScaledTextures, "EnsureScaled");
    // The Ensure fakes store a texture in the field the tested code reads next, so each quad's
    // texture shows where it came from.
    fake(guest_addr::Renderer_EnsureFeedbackTexture, "EnsureFeedback").does(
        [](GuestContext&, const FakeCall&) { st32(kScreen + 0x8C, 0x8C8C); });
    // The value is read from the member when the call comes, so a test can still set it to 0 after
    // SetUp.
    fake(guest_addr::Renderer_EnsureNoiseTexture, "EnsureNoise").does(
        [this](GuestContext&, const FakeCall&) { st32(kScreen + 0x24, noise_); });
    // This helper is given the address of the slot to fill as its second argument, instead of
    // using a fixed field.
    fake(guest_addr::Renderer_EnsureBlackTexture, "EnsureBlack").pops(12).does(
        [this](GuestContext&, const FakeCall& k) { st32(k.args[1], capture_texture_); });
    // Each of the 16 parameters holds its own index, so a quad carrying 2.0 took parameter 2 and
    // one carrying 13.0 took parameter 13.
    for (uint32_t k = 0; k < 16; ++k) put_floats(kView + ConsoleWindow::kPostEffect + 4 * k, {float(k)});
  }
  // (texture, flags, parameter) of every quad.
  std::vector<std::vector<uint32_t>> quads() const {
    std::vector<std::vector<uint32_t>> out;
    for (const FakeCall& k : submit_->calls()) out.push_back({k.args[0], k.args[5], k.args[6]});
    return out;
  }
  uint32_t noise_ = 0x2424;
  uint32_t capture_texture_ = 0x1C1C;
  FakeGuestFunction* chain_ = nullptr;
  FakeGuestFunction* filter_ = nullptr;
};

TEST_F(ScreenEffectsTest, NothingWithoutEffects) {
  st32(kView + ConsoleWindow::kEffectFlags, 0x30);  // bits 4 and 5 select nothing here
  call_this(ArrayHost_DrawScreenEffects, kView);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ScreenEffectsTest, EachBitDrawsItsQuadInTheFixedOrder) {
  st32(kView + ConsoleWindow::kEffectFlags, 0x1FF);  // only the low byte counts
  st32(kView + ArrayHost::kFrameFlags, 1);
  call_this(ArrayHost_DrawScreenEffects, kView);
  // The back buffer is fetched again before each quad that samples it, three times in all, while
  // the other three quads use textures from the Ensure calls.
  EXPECT_EQ(call_log(),
            (Log{"Renderer_DrawGlowPasses", "EnsureScaled", "MakeDepthTexture",
                 "View_RunScreenPasses", "BackBuffer", "RenderSubmit", "EnsureFeedback",
                 "RenderSubmit", "EnsureBlack", "ScreenPass", "RenderSubmit", "BackBuffer",
                 "RenderSubmit", "BackBuffer", "RenderSubmit", "EnsureNoise", "RenderSubmit"}));
  EXPECT_EQ(quads(), (std::vector<std::vector<uint32_t>>{{0xBB00, 0x22, 0},
                                                          {0x8C8C, 0x42, bits(2.0f)},
                                                          {0x1C1C, 0x10, bits(0.0f)},
                                                          {0xBB00, 0x102, 0},
                                                          {0xBB00, 0x202, 0},
                                                          {0x2424, 0x0C, bits(13.0f)}}));
  // The texture chain (five levels) and the filter capture run on the screen-pass object.
  EXPECT_EQ(chain_->call(0).ecx, guest_data::ScreenPassObject);
  EXPECT_EQ(chain_->call(0).args[0], 5u);
  EXPECT_EQ(filter_->call(0).ecx, guest_data::ScreenPassObject);
}

TEST_F(ScreenEffectsTest, CaptureAndNoiseQuadsNeedTheirTextures) {
  st32(kView + ConsoleWindow::kEffectFlags, 0x03);
  // A texture of 0 stands for one that could not be made. The helpers still run, but the quads
  // that would sample them must not be submitted.
  capture_texture_ = 0;
  noise_ = 0;
  // Faked again with the same 20 bytes popped, to get a handle for reading its arguments.
  auto& pass = fake(guest_addr::Renderer_DrawScreenPass, "ScreenPass").pops(20);
  call_this(ArrayHost_DrawScreenEffects, kView);
  EXPECT_EQ(submit_->count(), 0u);
  EXPECT_EQ(std::vector<uint32_t>(pass.call(0).args, pass.call(0).args + 5),
            (std::vector<uint32_t>{0, 256, 256, 1, 3}));
}

}  // namespace view_frame_test
