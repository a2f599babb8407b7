// Helpers of the drawing code: whether a box can be on screen, and the two frame keys and the
// blend weight of an object's key list at a time.
#include "title/engine/scene_base/draw_helpers.h"

#include <algorithm>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/platform.h"

namespace {

// The on-screen test's frame: a corner of the box, then the corner placed by the matrix.
namespace DrawBoxCornerLocals {
inline constexpr uint32_t kCorner = 0;
inline constexpr uint32_t kPlaced = 16;
inline constexpr uint32_t kSize = 32;
}  // namespace DrawBoxCornerLocals

// x87: ST0 = cos(factor x x), rounded as the control word says before the cosine.
void draw_push_cos(GuestContext& c, float factor, double x) {
  c.fpush(static_cast<double>(factor));
  c.st(0) = c.fprec_mul(c.st(0), x);
  x87_op_fcos(c);
}

}  // namespace

// cdecl (rect, box, matrix): EAX = 0 when every corner of the box lies behind the near limit or
// beyond one edge of the rectangle (after the viewport offset), else 0xFFFFFFFF.
GUEST_FUNCTION(0x1EB770, Box_IsOnScreen) {
  uint32_t rect = c.arg(0);
  uint32_t box = c.arg(1);
  uint32_t matrix = c.arg(2);
  float one = ldf32(guest_data::FloatOne);
  float vx = static_cast<float>(lds32(guest_data::ScreenOffsetX));
  float vy = static_cast<float>(lds32(guest_data::ScreenOffsetY));
  uint32_t behind = 0;
  uint32_t edges = 0;
  {
    GuestLocal v(c, DrawBoxCornerLocals::kSize, 4);
    for (uint32_t i = 0; i < 8; ++i) {
      for (uint32_t k = 0; k < 3; ++k) {
        uint32_t from = ((i >> k) & 1) != 0 ? box + 16 : box;
        st32(v + DrawBoxCornerLocals::kCorner + 4 * k, ld32(from + 4 * k));
      }
      stf32(v + DrawBoxCornerLocals::kCorner + Vec4::kW, one);
      c.icall_std(site(1), guest_addr::Xgx_VectorTransform, v + DrawBoxCornerLocals::kPlaced,
                  v + DrawBoxCornerLocals::kCorner, matrix);
      float w = ldf32(v + DrawBoxCornerLocals::kPlaced + Vec4::kW);
      if (w < ldf32(rect + ScreenRect::kNear)) behind |= 1u << i;
      if (!(w <= 0.0f)) {
        float r = one / w;
        float x = ldf32(v + DrawBoxCornerLocals::kPlaced + Vec4::kX) * r - vx;
        float y = ldf32(v + DrawBoxCornerLocals::kPlaced + Vec4::kY) * r - vy;
        if (x < ldf32(rect + ScreenRect::kLeft)) {
          edges |= 1u << i;
        } else if (x > ldf32(rect + ScreenRect::kRight)) {
          edges |= 1u << (i + 8);
        }
        if (y < ldf32(rect + ScreenRect::kTop)) {
          edges |= 1u << (i + 16);
        } else if (y > ldf32(rect + ScreenRect::kBottom)) {
          edges |= 1u << (i + 24);
        }
      }
    }
  }
  bool rejected = behind == 0xFF;
  for (uint32_t b = 0; b < 32; b += 8) rejected = rejected || ((edges >> b) & 0xFF) == 0xFF;
  c.g_eax = rejected ? 0 : 0xFFFFFFFFu;
  c.ret(0);
}

// stdcall (object, time): the object's frame keys at the time (wrapped as its block says, eased
// linearly, at both ends or in every segment) give the two neighbouring keys and a blend weight,
// published in the frame-blend state. Nothing for fewer than two keys.
GUEST_FUNCTION(0x1EB4C0, FrameKeys_SelectBlend) {
  uint32_t object = c.arg(0);
  float time = c.arg_f32(1);
  c.icall_this(site(1), guest_addr::TaggedBlock_Find, object + FrameKeyBlock::kObjectTaggedBlock,
               0u);
  uint32_t keys = c.g_eax;
  if (keys == 0) {
    c.ret(8);
    return;
  }
  int32_t n = lds16(keys + FrameKeyBlock::kCount) - 1;
  if (n <= 0) {
    c.ret(8);
    return;
  }
  float one = ldf32(guest_data::FloatOne);
  float t = time * ldf32(keys + FrameKeyBlock::kRate);
  float nf = static_cast<float>(n);
  int32_t wrap = lds8(keys + FrameKeyBlock::kWrap);
  int8_t ease = static_cast<int8_t>(lds8(keys + FrameKeyBlock::kEase));
  int32_t i;
  float f;
  if (ease == FrameKeyBlock::kEaseEdges && n >= 2) {
    float ext = ldf32(guest_data::FloatTwo);
    float edge = ldf32(guest_data::FloatQuarterPi);
    c.icall_cdecl(site(2), guest_addr::Range_MapValue, 0.0f, nf + ext, wrap, t);
    t = static_cast<float>(c.fpop());
    if (ext > t) {
      i = 0;
      draw_push_cos(c, edge, static_cast<double>(t));
      c.st(0) = c.fprec_sub(static_cast<double>(one), c.st(0));
      f = static_cast<float>(c.fpop());
    } else if (t > nf) {
      i = n - 1;
      draw_push_cos(c, edge, static_cast<double>(t - nf));
      f = static_cast<float>(c.fpop());
    } else {
      float v = t - one;
      i = sse_cvt_to_int32(static_cast<double>(v), c.g_mxcsr, true);
      f = v - static_cast<float>(i);
    }
  } else {
    c.icall_cdecl(site(3), guest_addr::Range_MapValue, 0.0f, nf, wrap, t);
    c.fpush(c.st(0));  // FLD ST0: the conversion pops its copy
    c.icall(site(4), guest_addr::Crt_ftol);
    i = static_cast<int32_t>(c.g_eax);
    c.st(0) = c.fprec_sub(c.st(0), static_cast<double>(i));
    f = static_cast<float>(c.fpop());
    if (ease != FrameKeyBlock::kEaseLinear) {
      draw_push_cos(c, ldf32(guest_data::FloatPi), static_cast<double>(f));
      c.st(0) = c.fprec_sub(c.st(0), static_cast<double>(one));
      c.st(0) = c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2F7760)), c.st(0));
      f = static_cast<float>(c.fpop());
    }
  }
  float ceiling = ldf32(guest_data::RampTopLevel);
  if (f >= ceiling) {
    f = ceiling;
  } else if (0.0f >= f) {
    f = 0.0f;
  }
  int32_t a = std::min(n, i);
  int32_t b = std::min(n, i + 1);
  st16(guest_data::FrameBlendKeyFirst, ld16(keys + FrameKeyBlock::kKeys + 2 * static_cast<uint32_t>(a)));
  st16(guest_data::FrameBlendKeySecond, ld16(keys + FrameKeyBlock::kKeys + 2 * static_cast<uint32_t>(b)));
  uint32_t pending = guest_data::CurrentRenderParamsFlags + FrameBlend::kPendingByte;
  st8(pending, ld8(pending) | FrameBlend::kPending);
  c.fpush(static_cast<double>(ldf32(guest_data::Float_2F61A4)));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(f));
  c.icall(site(5), guest_addr::Crt_ftol);
  st8(guest_data::FrameBlendWeight, static_cast<uint8_t>(c.g_eax));
  c.ret(8);
}
