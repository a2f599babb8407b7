// The view's frame: the begin step that prepares the view's area of the render target, and the
// render step that runs the list passes, the offscreen-target passes, the screen effects, the
// capture and the immediate-mode queues in one fixed order.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/memory.h"
#include "title/engine/core/renderer_base.h"
#include "title/engine/renderer/texture_projector.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/view_base.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_float_classes_a.h"

namespace {

constexpr uint32_t kAlphaAlways = 0x207;
constexpr uint32_t kAlphaGreater = 0x204;
constexpr uint32_t kBlendZero = 0;
// The mask holds one byte for each channel with alpha in the top one, so this value leaves red,
// green and blue untouched.
constexpr uint32_t kMaskAlphaOnly = 0x01000000;
constexpr uint32_t kMaskAll = 0x01010101;
constexpr uint32_t kClearColourTarget = 0xF0;
constexpr uint32_t kClearDepthStencil = 0x3;
// Clear colours with an alpha from 128 up are cleared outright; 127 and below are drawn as a
// filled box instead.
constexpr uint8_t kOpaqueAlpha = 128;
constexpr uint32_t kEffectFlagExtra = 0x20;  // effectFlags: the depth view and list 12
constexpr uint32_t kFramePhase = 0;
// The lists of the frame's passes.
constexpr uint32_t kPriorityList = 0;
// These numbers index the view's nineteen render lists through view_render_list.
constexpr uint32_t kSortedList = 1;
constexpr uint32_t kOwnTargetSortedList = 3;
// This list is drawn twice in a frame, once ahead of the offscreen-target passes and once after
// the effect set.
constexpr uint32_t kPostEffectList = 8;
constexpr uint32_t kLateSortedList = 9;
constexpr uint32_t kPriorityListB = 10;
constexpr uint32_t kPriorityListC = 11;
constexpr uint32_t kExtraList = 12;
constexpr uint32_t kSortedListB = 13;
// The mode goes along with the list to the priority pass; list 0 is drawn with mode 0.
constexpr uint8_t kPriorityModeB = 3;
constexpr uint8_t kPriorityModeC = 4;
// The screen quads: 640 x 480 texel extent, the effect colour {255, 128, 128, 128} and the depth
// view's flags.
constexpr uint32_t kScreenWidth = 640;
constexpr uint32_t kScreenHeight = 480;
constexpr uint32_t kEffectColour = 0x808080FF;
constexpr uint32_t kDepthViewFlags = 130;
constexpr uint32_t kTextureChainCount = 5;


// Colour bytes {red, green, blue, alpha} as alpha << 24 | red << 16 | green << 8 | blue.
uint32_t argb(uint32_t rgba) {
  // The stored bytes {0x10, 0x20, 0x30, 0xFF} load as the word 0xFF302010 and come out as
  // 0xFF102030: red and blue change places, green and alpha stay.
  const uint32_t r = rgba & 0xFF, g = (rgba >> 8) & 0xFF, b = (rgba >> 16) & 0xFF, a = rgba >> 24;
  return a << 24 | r << 16 | g << 8 | b;
}

// The state `k` and the `method` must belong together, as each caller below passes them.
void render_state(GuestContext& c, uint32_t ret, uint32_t k, uint32_t method, uint32_t v) {
  shadow_set_method(c, ret, k, method, v);
}

// One quad over the view's clipped rectangle sampling `texture`.
void screen_quad(GuestContext& c, uint32_t ret, uint32_t view, uint32_t texture, uint32_t flags,
                 uint32_t parameter) {
  // The rectangle is stored as signed integers and submitted as floats. The texel extent stays 640
  // x 480 whatever the size of the view.
  const uint32_t clip = view + TextConsole::kClipRect;
  const float x = static_cast<float>(lds32(clip + ViewRect::kX));
  const float y = static_cast<float>(lds32(clip + ViewRect::kY));
  const float w = static_cast<float>(lds32(clip + ViewRect::kWidth));
  const float h = static_cast<float>(lds32(clip + ViewRect::kHeight));
  c.icall_cdecl(ret, guest_addr::RenderSubmit, texture, x, y, w, h, flags, parameter,
                kScreenWidth, kScreenHeight, 0u, 0u, kEffectColour);
}

// The result is taken from EAX at once, since the next guest call may overwrite it.
uint32_t back_buffer(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::ScreenPass_FetchBackBuffer, guest_data::ScreenPassObject);
  return c.g_eax;
}

// The word is a float in guest memory but is returned as its raw bits, which pass unconverted into
// the quad's parameter. Word 13, for example, is at 240 + 4 * 13 = 292 in the view; valid words
// are 0 to 15.
uint32_t post_effect(uint32_t view, uint32_t word) {
  return ld32(view + ConsoleWindow::kPostEffect + 4 * word);
}

}  // namespace

// this = view: the scissor at the view, then by its flags a clear (or a translucent fill) of its
// area, its alpha cleared, depth and stencil cleared and a one-pixel frame around it; colour
// writes end on red, green and blue.
GUEST_UNPLACED(ArrayHost_BeginFrame) {
  const uint32_t self = c.g_ecx;
  const uint32_t renderer = ld32(guest_data::RendererObject);
  const uint32_t view_rect = self + TextConsole::kViewRect;
  const uint32_t clip_rect = self + TextConsole::kClipRect;
  const uint32_t flags = ld32(self + TextConsole::kViewFlags);
  const int32_t width = lds32(view_rect + ViewRect::kWidth);
  const int32_t height = lds32(view_rect + ViewRect::kHeight);
  // Whatever wants the texture chain has to set its bit after this point, because
  // DrawScreenEffects tests the flags at the end of the same frame.
  st32(self + ArrayHost::kFrameFlags, 0);
  // The viewport comes before the clears, which are given no rectangle of their own.
  c.icall_this(site(1), guest_addr::Renderer_SetViewport, renderer, view_rect, clip_rect);
  if ((flags & ConsoleWindow::kClearArea) != 0) {
    const uint32_t colour = ld32(self + ConsoleWindow::kClearColour);
    // Alpha is the top byte of the stored colour. The clear needs the colour reordered by argb,
    // while the fill takes it as stored.
    if ((colour >> 24) >= kOpaqueAlpha) {
      c.ucall_std(site(2), guest_unplaced::Gfx_Clear, 0u, 0u, kClearColourTarget, argb(colour),
                  0.0f, 0u);
    } else {
      c.vcall(site(3), self, ConsoleWindow::kSlotFillRect, colour, 0, 0, width + 1, height + 1);
    }
  }
  // Zeroes the alpha channel by drawing a box of colour 0 with only alpha writes open, so the
  // colours just cleared survive.
  if ((flags & ConsoleWindow::kClearAlpha) != 0) {
    render_state(c, site(4), RenderState::kColourMask, RenderState::kColourMaskMethod,
                 kMaskAlphaOnly);
    // The box has alpha 0, which a "greater" test could reject, so the test is opened for it.
    render_state(c, site(5), RenderState::kAlphaFunc, RenderState::kAlphaFuncMethod, kAlphaAlways);
    // With a destination factor of zero nothing of the old alpha is kept: 0 from the box plus old
    // x 0 gives 0.
    render_state(c, site(6), GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination,
                 kBlendZero);
    c.vcall(site(7), self, ConsoleWindow::kSlotFillRect, 0u, 0, 0, width + 1, height + 1);
    // Alpha blending and the alpha test are set to fixed values, not to saved ones, so a caller's
    // different state does not outlive this branch.
    render_state(c, site(8), GfxRenderState::kBlendSource, Nv2aState::kBlendSource,
                 ViewBlend::kSourceAlpha);
    render_state(c, site(9), GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination,
                 ViewBlend::kOneMinusSourceAlpha);
    render_state(c, site(10), RenderState::kAlphaFunc, RenderState::kAlphaFuncMethod,
                 kAlphaGreater);
  }
  // Runs whether or not alpha was cleared. It ends the alpha-only mask and keeps the list passes
  // from writing alpha until RenderFrame opens all channels again.
  render_state(c, site(11), RenderState::kColourMask, RenderState::kColourMaskMethod,
               RenderState::kColourMaskRgb);
  if ((flags & ConsoleWindow::kClearDepth) != 0) {
    c.ucall_std(site(12), guest_unplaced::Gfx_Clear, 0u, 0u, kClearDepthStencil, 0u, 1.0f, 0u);
  }
  if ((flags & ConsoleWindow::kFrameOutline) != 0) {
    GuestLocal grown(c, ViewRect::kSize);
    GuestLocal screen(c, ViewRect::kSize);
    GuestLocal clipped(c, ViewRect::kSize);
    // The outline lies outside the view, so the viewport is grown by a pixel on each side: a view
    // at (10, 20) of 100 x 50 becomes (9, 19) of 102 x 52. At x = 0 the subtraction wraps to the
    // bits of -1, which is right for a signed field.
    st32(grown + ViewRect::kX, ld32(view_rect + ViewRect::kX) - 1);
    st32(grown + ViewRect::kY, ld32(view_rect + ViewRect::kY) - 1);
    st32(grown + ViewRect::kWidth, static_cast<uint32_t>(width + 2));
    st32(grown + ViewRect::kHeight, static_cast<uint32_t>(height + 2));
    st32(screen + ViewRect::kX, 0);
    st32(screen + ViewRect::kY, 0);
    st32(screen + ViewRect::kWidth, ld16(renderer + RendererBase::kWidth));
    st32(screen + ViewRect::kHeight, ld16(renderer + RendererBase::kHeight));
    // The grown rectangle can reach past the renderer's screen when the view touches its edge, so
    // the part used for clipping is cut to the screen.
    c.icall_cdecl(site(13), guest_addr::Rect_ClipTo, clipped.addr(), grown.addr(), screen.addr());
    c.icall_this(site(14), guest_addr::Renderer_SetViewport, renderer, grown.addr(),
                 clipped.addr());
    // The view counts as focused when the renderer's cached item is this very view.
    const bool focused = ld32(renderer + RendererBase::kCachedItemA) == self;
    const uint32_t colour =
        ld32(self + (focused ? ConsoleWindow::kFocusFrameColour : ConsoleWindow::kFrameColour));
    // From (-1, -1) to (width, height) is the ring just outside the view's pixels, which run from
    // 0 to width - 1 and from 0 to height - 1.
    c.vcall(site(15), self, ConsoleWindow::kSlotDrawRectOutline, colour, -1, -1, width, height);
    // The view's own rectangles go back in place, or later drawing would use the grown area.
    c.icall_this(site(16), guest_addr::Renderer_SetViewport, renderer, view_rect, clip_rect);
  }
  c.ret(0);
}

// this = view: the frame's passes in their fixed order. The view's scene hook, which the frame
// runs between the effect set and the second pass of list 8, is a virtual operation whose place
// in the view's table is not known; it is not called here.
GUEST_FUNCTION(0x1BC380, ArrayHost_RenderFrame) {
  const uint32_t self = c.g_ecx;
  const uint32_t renderer = ld32(guest_data::RendererObject);
  const uint32_t clip = self + TextConsole::kClipRect;
  // Read once, so the two steps that depend on kEffectFlagExtra, one early and one late in the
  // frame, always agree.
  const uint32_t effect_flags = ld32(self + ConsoleWindow::kEffectFlags);
  c.icall_this(site(1), guest_addr::Object_EnsureSub212, self);
  const uint32_t particles = c.g_eax;
  // A particle set that could not be made is not drawn (the title would draw through 0).
  if (particles != 0) c.icall_this(site(2), guest_addr::EffectRegistry_Draw, particles, kFramePhase);
  if ((effect_flags & kEffectFlagExtra) != 0) {
    c.ucall_this(site(3), guest_unplaced::ArrayHost_DrawSortedList, self,
                 view_render_list(self, kExtraList));
    c.icall_this(site(4), guest_addr::Renderer_DrawScreenPass, guest_data::ScreenPassObject, 0u,
                 ld32(clip + ViewRect::kWidth), ld32(clip + ViewRect::kHeight), 0u, 0.0f);
  }
  c.ucall_this(site(5), guest_unplaced::ArrayHost_DrawSortedList, self,
               view_render_list(self, kPostEffectList));
  // Both offscreen passes run regardless of each other's result. Each answers in AL, which has to
  // be read before the next call replaces it.
  c.ucall_this(site(6), guest_unplaced::ArrayHost_DrawListToOwnTarget, self);
  const bool own_list = c.al() != 0;
  c.ucall_this(site(7), guest_unplaced::ArrayHost_DrawSortedListToOwnTarget, self,
               view_render_list(self, kOwnTargetSortedList));
  const bool own_sorted = c.al() != 0;
  // The default texture goes into the projector only when both passes answered 0; if either
  // answered non-zero, the word is left alone.
  if (!own_list && !own_sorted) {
    c.icall_this(site(8), guest_addr::Renderer_DefaultTextureA, renderer);
    st32(guest_data::TextureProjector + TextureProjector::kSampledOwnTexture, c.g_eax);
  }
  c.ucall_this(site(9), guest_unplaced::ArrayHost_DrawBlendedListToSharedTarget, self);
  const bool shared = c.al() != 0;
  // The same rule holds for the shared target, with its own default texture and its own projector
  // word.
  if (!shared) {
    c.ucall_this(site(10), guest_unplaced::Renderer_DefaultTextureB, renderer);
    st32(guest_data::TextureProjector + TextureProjector::kSampledSharedTexture, c.g_eax);
  }
  // A pass that worked on another target may have moved the viewport, so the view's rectangles are
  // set again before the main lists. With all three answers 0 the call is skipped.
  if (own_list || own_sorted || shared) {
    c.icall_this(site(11), guest_addr::Renderer_SetViewport, renderer,
                 self + TextConsole::kViewRect, clip);
  }
  c.ucall_this(site(12), guest_unplaced::ArrayHost_DrawSortedList, self,
               view_render_list(self, kSortedList));
  c.ucall_this(site(13), guest_unplaced::ArrayHost_DrawSortedList, self,
               view_render_list(self, kSortedListB));
  c.ucall_this(site(14), guest_unplaced::ArrayHost_DrawList, self);
  c.ucall_this(site(15), guest_unplaced::PrimitiveQueue_Draw,
               guest_data::GlobalPrimitiveQueue);
  c.ucall_this(site(16), guest_unplaced::ArrayHost_DrawPriorityList, self,
               view_render_list(self, kPriorityList), 0u);
  // The effect set is only read here and not created, unlike the particle set at the start, so a
  // view without effects allocates nothing.
  const uint32_t effects = ld32(self + TextConsole::kEffectSet);
  if (effects != 0) c.icall_this(site(17), guest_addr::EffectSet_Draw, effects);
  c.ucall_this(site(18), guest_unplaced::ArrayHost_DrawSortedList, self,
               view_render_list(self, kPostEffectList));
  c.ucall_this(site(19), guest_unplaced::ArrayHost_DrawPriorityList, self,
               view_render_list(self, kPriorityListB), static_cast<uint32_t>(kPriorityModeB));
  c.ucall_this(site(20), guest_unplaced::LineBuffer_Draw,
               unplaced_datum(guest_unplaced_data::DebugLineBuffer));
  c.ucall_this(site(21), guest_unplaced::Console_DrawOverlay, self);
  if ((effect_flags & kEffectFlagExtra) != 0) {
    c.icall_this(site(22), guest_addr::ScreenPass_MakeDepthTexture, guest_data::ScreenPassObject);
    // The back buffer is fetched while the arguments are worked out, so that call comes after the
    // depth texture is made and before the quad is submitted.
    screen_quad(c, site(24), self, back_buffer(c, site(23)), kDepthViewFlags, 0u);
  }
  c.ucall_this(site(25), guest_unplaced::ArrayHost_DrawListAfterCapture, self);
  c.ucall_this(site(26), guest_unplaced::ArrayHost_DrawSortedList, self,
               view_render_list(self, kLateSortedList));
  c.ucall_this(site(27), guest_unplaced::ArrayHost_DrawPriorityList, self,
               view_render_list(self, kPriorityListC), static_cast<uint32_t>(kPriorityModeC));
  // BeginFrame left alpha writes closed; from here on the screen effects can write all four
  // channels.
  render_state(c, site(28), RenderState::kColourMask, RenderState::kColourMaskMethod, kMaskAll);
  // The effects follow every list pass and precede the capture, so a captured picture includes
  // them.
  c.call_this(site(29), ArrayHost_DrawScreenEffects, self);
  if (ld8(self + TextConsole::kCaptureRequested) != 0) {
    // The capture target's texture: the target's first word (the target's layout is not known
    // from the image).
    const uint32_t target = ld32(self + TextConsole::kCaptureTarget);
    // Without a target the capture is still called, with texture 0, and the request is used up all
    // the same.
    const uint32_t texture = target != 0 ? ld32(target) : 0;
    c.icall_this(site(30), guest_addr::Renderer_CaptureScreenRect, guest_data::ScreenPassObject,
                 texture, ld32(clip + ViewRect::kX), ld32(clip + ViewRect::kY),
                 ld32(clip + ViewRect::kWidth), ld32(clip + ViewRect::kHeight));
    // A request serves one frame; a new capture needs the byte set again.
    st8(self + TextConsole::kCaptureRequested, 0);
  }
  // The grid is drawn after the capture and therefore does not appear in it.
  if ((ld32(self + TextConsole::kViewFlags) & ConsoleWindow::kShowsGrid) != 0) {
    c.ucall_this(site(31), guest_unplaced::TextConsole_DrawGrid, self);
  }
  c.ret(0);
}

// this = view: the screen effects its effectFlags select, each one quad over the view's clipped
// rectangle, in a fixed order; frameFlags bit 0 first prepares the texture chain.
GUEST_UNPLACED(ArrayHost_DrawScreenEffects) {
  const uint32_t self = c.g_ecx;
  // The order of the tests below decides the drawing order, not the bit values: 0x04, 0x08, 0x01,
  // 0x40, 0x80, then 0x02. A value of 0x05 draws the 0x04 quad before the 0x01 quad. Bit 0x20
  // selects nothing here; RenderFrame handles it.
  const uint32_t effects = ld32(self + ConsoleWindow::kEffectFlags) & 0xFF;
  const uint32_t screen = guest_data::ScreenPassObject;
  if ((ld32(self + ArrayHost::kFrameFlags) & ArrayHost::kFrameFlagChain) != 0) {
    c.icall_this(site(1), guest_addr::Renderer_DrawGlowPasses, screen, kTextureChainCount);
  }
  if ((effects & 0x04) != 0) {
    // The textures and the depth texture are prepared before the passes run, and the back buffer
    // is fetched only after them.
    c.icall_this(site(2), guest_addr::Renderer_EnsureScaledTextures, screen);
    c.icall_this(site(3), guest_addr::ScreenPass_MakeDepthTexture, screen);
    c.icall_this(site(4), guest_addr::View_RunScreenPasses, screen);
    screen_quad(c, site(6), self, back_buffer(c, site(5)), 0x22, 0u);
  }
  if ((effects & 0x08) != 0) {
    c.icall_this(site(7), guest_addr::Renderer_EnsureFeedbackTexture, screen);
    screen_quad(c, site(8), self, ld32(screen + ScreenPass::kBlankTexture), 0x42,
                post_effect(self, 2));
  }
  if ((effects & 0x01) != 0) {
    // This is the address of the slot holding the texture, not the texture itself. The ensure call
    // receives the address, so the slot is loaded afresh afterwards.
    const uint32_t capture = screen + ScreenPass::kCaptureTexture;
    c.icall_std(site(9), guest_addr::Renderer_EnsureBlackTexture, ScreenPass::kCaptureSize,
                capture, 0u);
    c.icall_this(site(10), guest_addr::Renderer_DrawScreenPass, screen, ld32(capture),
                 ScreenPass::kCaptureSize, ScreenPass::kCaptureSize, 1u, 3u);
    // The slot may still be 0 after the ensure call, and then no quad is drawn. The parameter is
    // post-effect word 0.
    if (ld32(capture) != 0) screen_quad(c, site(11), self, ld32(capture), 0x10, post_effect(self, 0));
  }
  // Each of these two quads fetches the back buffer for itself, so the 0x80 fetch comes after the
  // 0x40 quad has been submitted.
  if ((effects & 0x40) != 0) screen_quad(c, site(13), self, back_buffer(c, site(12)), 0x102, 0u);
  if ((effects & 0x80) != 0) screen_quad(c, site(15), self, back_buffer(c, site(14)), 0x202, 0u);
  if ((effects & 0x02) != 0) {
    c.icall_this(site(16), guest_addr::Renderer_EnsureNoiseTexture, screen);
    const uint32_t noise = ld32(screen + ScreenPass::kNoiseTexture);
    // The noise quad comes last, over the other effects, and is left out when there is no texture.
    // Its parameter is post-effect word 13.
    if (noise != 0) screen_quad(c, site(17), self, noise, 0x0C, post_effect(self, 13));
  }
  c.ret(0);
}
