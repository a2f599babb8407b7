// Flat drawing and rectangle helpers of the game's screens: fills and frames on a target screen
// object, gradient frames of one-pixel rings, the per-channel colour blend, rectangles placed by
// percentages of the display, and handing quads to a target.
#include "title/game/scene_setters/screen_drawing.h"

#include "runtime/core/guest.h"
#include "title/game/scene_setters/screen_owner.h"
#include "title/game/scene_setters/text_renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

GUEST_FUNCTION(0x1C720, ScreenObject_FillRect) {
  c.icall_cdecl(site(1), guest_addr::ScreenQuad_DrawFill, c.g_ecx, c.arg(0), c.arg(1));
  c.ret(8);
}

GUEST_FUNCTION(0x1C740, ScreenObject_DrawRectFrame) {
  c.icall_cdecl(site(1), guest_addr::ScreenQuad_DrawFrame, c.g_ecx, c.arg(0), c.arg(1), c.arg(2),
                c.arg(3));
  c.ret(16);
}

// (out, a, b, t), cdecl -> out: each byte a + (b - a) x t, the product truncated toward zero,
// the sum taken modulo 256.
GUEST_FUNCTION(0x1C760, Colour_Lerp) {
  uint32_t out = c.arg(0);
  uint32_t a = c.arg(1), b = c.arg(2);
  float t = c.arg_f32(3);
  uint32_t result = 0;
  for (uint32_t k = 0; k < 4; ++k) {
    int32_t ak = static_cast<int32_t>((a >> (8 * k)) & 0xFFu);
    int32_t bk = static_cast<int32_t>((b >> (8 * k)) & 0xFFu);
    c.fpush(static_cast<double>(bk - ak));
    c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(t));
    c.icall(site(1), guest_addr::Crt_ftol);
    uint32_t byte = static_cast<uint32_t>(ak + static_cast<int32_t>(c.g_eax)) & 0xFFu;
    result |= byte << (8 * k);
  }
  st32(out, result);
  c.g_eax = out;
  c.ret(0);
}

// (centre x %, centre y %, width %, height %) of the display size, 32-bit signed arithmetic with
// divisions truncating toward zero.
GUEST_FUNCTION(0x1C800, Rect_FromScreenPercent) {
  uint32_t rect = c.g_ecx;
  uint32_t renderer = ld32(guest_data::RendererObject);
  int32_t display_w = ld16(renderer + RendererDisplay::kWidth);
  int32_t display_h = ld16(renderer + RendererDisplay::kHeight);
  int32_t cx = static_cast<int32_t>(c.arg(0)), cy = static_cast<int32_t>(c.arg(1));
  int32_t w = static_cast<int32_t>(c.arg(2)), h = static_cast<int32_t>(c.arg(3));
  int32_t width = static_cast<int32_t>(static_cast<uint32_t>(w) * static_cast<uint32_t>(display_w)) /
                  RendererDisplay::kPercent;
  int32_t height = static_cast<int32_t>(static_cast<uint32_t>(h) * static_cast<uint32_t>(display_h)) /
                   RendererDisplay::kPercent;
  int32_t x = static_cast<int32_t>(static_cast<uint32_t>(cx) * static_cast<uint32_t>(display_w)) /
                  RendererDisplay::kPercent -
              width / 2;
  int32_t y = static_cast<int32_t>(static_cast<uint32_t>(cy) * static_cast<uint32_t>(display_h)) /
                  RendererDisplay::kPercent -
              height / 2;
  st32(rect + TextRect::kX, static_cast<uint32_t>(x));
  st32(rect + TextRect::kY, static_cast<uint32_t>(y));
  st32(rect + TextRect::kWidth, static_cast<uint32_t>(width));
  st32(rect + TextRect::kHeight, static_cast<uint32_t>(height));
  c.ret(16);
}

namespace {

struct RingStep {
  int32_t x, y, w, h;
};

// How the rectangle moves between rings: outward for a negative count, else inward, kept against
// the edges whose strips the side strips take over.
RingStep gradient_ring_step(int32_t n, uint32_t edges) {
  if (n < 0) return {-1, -1, 2, 2};
  if ((edges & FrameEdges::kSidesTakeOver) == 0) return {1, 1, -2, -2};
  if ((edges & FrameEdges::kRight) == 0) return {1, 1, -1, -2};
  if ((edges & FrameEdges::kLeft) == 0) return {0, 1, -1, -2};
  if ((edges & FrameEdges::kTop) == 0) return {1, 0, -2, -1};
  if ((edges & FrameEdges::kBottom) == 0) return {1, 1, -2, -1};
  return {0, 0, 0, 0};
}

}  // namespace

// (x, y, width, height, colour from, colour to, steps, edges): |steps| one-pixel rings whose
// colour runs from the first colour toward the second.
GUEST_FUNCTION(0x1D760, ScreenObject_DrawGradientFrame) {
  uint32_t target = c.g_ecx;
  int32_t x = static_cast<int32_t>(c.arg(0)), y = static_cast<int32_t>(c.arg(1));
  int32_t w = static_cast<int32_t>(c.arg(2)), h = static_cast<int32_t>(c.arg(3));
  uint32_t from = c.arg(4), to = c.arg(5);
  int32_t n = static_cast<int32_t>(c.arg(6));
  uint32_t edges = c.arg(7);
  int32_t m = n < 0 ? -n : n;
  if (m != 0) {
    float step = static_cast<float>(
        c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), static_cast<double>(m)));
    RingStep move = gradient_ring_step(n, edges);
    GuestLocal rect(c, TextRect::kSize);
    GuestLocal colour(c, 4);
    for (int32_t i = 0; i < m; ++i) {
      float t = static_cast<float>(c.fprec_mul(static_cast<double>(i), static_cast<double>(step)));
      c.call_cdecl(site(1), Colour_Lerp, colour.addr(), from, to, t);
      st32(rect + TextRect::kX, static_cast<uint32_t>(x));
      st32(rect + TextRect::kY, static_cast<uint32_t>(y));
      st32(rect + TextRect::kWidth, static_cast<uint32_t>(w));
      st32(rect + TextRect::kHeight, static_cast<uint32_t>(h));
      c.icall_cdecl(site(2), guest_addr::ScreenQuad_DrawFrame, target, rect.addr(),
                    ld32(colour.addr()), 1u, edges);
      x += move.x;
      y += move.y;
      w += move.w;
      h += move.h;
    }
  }
  c.ret(32);
}

// (source) -> this: the four words copied.
GUEST_FUNCTION(0x1D970, Rect_Copy) {
  guest_copy(c.g_ecx, c.arg(0), TextRect::kSize);
  c.g_eax = c.g_ecx;
  c.ret(4);
}

// (target) -> the target's slot 43 result for this quad.
GUEST_FUNCTION(0x1D900, ScreenQuad_Submit) {
  uint32_t quad = c.g_ecx;
  c.vcall(site(1), c.arg(0), ScreenOwner::kSlotDrawQuad, quad);
  c.ret(4);
}

// (target): the quad's sprite bound (none without a package), then the quad drawn.
GUEST_FUNCTION(0x1D920, SpriteQuad_Draw) {
  uint32_t quad = c.g_ecx;
  uint32_t target = c.arg(0);
  uint32_t package = ld32(quad + SpriteQuad::kPackage);
  if (package == 0) {
    c.vcall(site(1), target, ScreenOwner::kSlotBindSprite, 0u, 0u, 0u);
  } else {
    c.icall_this(site(2), guest_addr::SceneObject_QueryPackageEntry, target, package,
                 ld32(quad + SpriteQuad::kImage), 0u, 0u);
  }
  c.vcall(site(3), target, ScreenOwner::kSlotDrawQuad, quad + SpriteQuad::kQuad);
  c.ret(4);
}
