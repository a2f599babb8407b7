// Float screen geometry turned into the 16-bit pixel coordinates of the 2-D drawing records:
// a sprite rectangle clipped to a frame, and one segment of a ring.
#include "title/game/gameplay_helpers/screen_quads.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/platform.h"

namespace {

// The runtime's float-to-integer conversion of v (toward zero); the low 16 bits are kept.
uint16_t screen_conv(GuestContext& c, uint32_t ret, double v) {
  // The value is passed on the x87 stack and the integer comes back in eax. A result beyond 16
  // bits wraps: 70000 is stored as 4464.
  c.fpush(v);
  c.icall(ret, guest_addr::Crt_ftol);
  return static_cast<uint16_t>(c.g_eax);
}

// Sign-extends the stored word, so 0xFFFF reads as -1.0 and not as 65535.0.
double s16_value(uint32_t addr) { return static_cast<double>(lds16(addr)); }

}  // namespace

// Fills the record with the unclipped rectangle first, then overwrites it with the clipped one
// unless the sprite lies outside the frame. A rejected sprite returns 1 in eax and leaves the
// full-size values behind; 0 means the record holds the clipped values.
GUEST_FUNCTION(0x1549C0, ScreenSpriteRect_Clip) {
  uint32_t frame = c.arg(0);
  uint32_t out = c.arg(1);
  double left = c.arg_f32(2);
  double right = c.arg_f32(3);
  double top = c.arg_f32(4);
  double bottom = c.arg_f32(5);
  const double one = 1.0;

  // Position comes before size because the size is measured from the stored whole pixel: left 12.5
  // and right 40.7 give x 12, then width 28 from 28.7.
  st16(out + ScreenSpriteRect::kX, screen_conv(c, site(1), left));
  st16(out + ScreenSpriteRect::kY, screen_conv(c, site(2), top));
  double x16 = s16_value(out + ScreenSpriteRect::kX);
  double y16 = s16_value(out + ScreenSpriteRect::kY);
  st16(out + ScreenSpriteRect::kWidth, screen_conv(c, site(3), c.fprec_sub(right, x16)));
  st16(out + ScreenSpriteRect::kHeight, screen_conv(c, site(4), c.fprec_sub(bottom, y16)));
  stf32(out + ScreenSpriteRect::kULeft, 0.0f);
  stf32(out + ScreenSpriteRect::kVTop, 0.0f);
  stf32(out + ScreenSpriteRect::kURight, 1.0f);
  stf32(out + ScreenSpriteRect::kVBottom, 1.0f);

  int32_t fx = lds32(frame + ViewRect::kX);
  int32_t fy = lds32(frame + ViewRect::kY);
  // The frame's left, right and bottom are held as floats; its top is converted where it is
  // compared.
  double l = static_cast<float>(fx);
  // The sum is made unsigned so that an overflowing frame wraps instead of being undefined in C++.
  double r = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(fx) + ld32(frame + ViewRect::kWidth)));
  double t = static_cast<double>(fy);
  double b = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(fy) + ld32(frame + ViewRect::kHeight)));
  // The comparisons are strict, so an edge that just touches the frame passes. A NaN edge compares
  // false and passes too.
  if (right < l || left > r || bottom < t || top > b) {
    c.g_eax = 1;
    c.ret(0);
    return;
  }

  // Texture fractions are shares of the unclipped size. A zero size does not reach the divisions
  // below, because a sprite with equal edges beyond the frame was rejected above.
  double width = c.fprec_sub(right, left);
  if (left < l) {
    // Share of the sprite cut off at the left: a sprite from 0 to 40 with the frame starting at 10
    // gives 0.25.
    stf32(out + ScreenSpriteRect::kULeft, static_cast<float>(c.fprec_div(c.fprec_sub(l, left), width)));
    st16(out + ScreenSpriteRect::kX, static_cast<uint16_t>(fx));
  } else {
    stf32(out + ScreenSpriteRect::kULeft, 0.0f);
    st16(out + ScreenSpriteRect::kX, static_cast<uint16_t>(static_cast<int32_t>(x16)));
  }
  double e = right;
  if (right > r) {
    double k4 = ldf32(guest_data::FloatOne);
    // The quotient is negative: a sprite from 0 to 40 with the frame ending at 30 gives 1 + (30 -
    // 40) / 40 = 0.75.
    stf32(out + ScreenSpriteRect::kURight,
          static_cast<float>(c.fprec_add(k4, c.fprec_div(c.fprec_sub(r, right), width))));
    e = r;
  } else {
    stf32(out + ScreenSpriteRect::kURight, static_cast<float>(one));
  }
  // Uses the final x, so it has to follow the left clip. The edge is converted before the
  // subtraction, unlike in the first pass: edges -1.5 and -0.5 inside the frame give 0 - (-1) = 1,
  // where the first pass stored 0.
  st16(out + ScreenSpriteRect::kWidth,
       static_cast<uint16_t>(screen_conv(c, site(5), e) - ld16(out + ScreenSpriteRect::kX)));

  double height = c.fprec_sub(bottom, top);
  if (top < t) {
    stf32(out + ScreenSpriteRect::kVTop, static_cast<float>(c.fprec_div(c.fprec_sub(t, top), height)));
    st16(out + ScreenSpriteRect::kY, static_cast<uint16_t>(fy));
  } else {
    stf32(out + ScreenSpriteRect::kVTop, 0.0f);
    st16(out + ScreenSpriteRect::kY, static_cast<uint16_t>(static_cast<int32_t>(y16)));
  }
  e = bottom;
  if (bottom > b) {
    double k4 = ldf32(guest_data::FloatOne);
    stf32(out + ScreenSpriteRect::kVBottom,
          static_cast<float>(c.fprec_add(k4, c.fprec_div(c.fprec_sub(b, bottom), height))));
    e = b;
  } else {
    stf32(out + ScreenSpriteRect::kVBottom, static_cast<float>(one));
  }
  // Needs both the clipped bottom in e and the final y, so it closes the vertical clip.
  st16(out + ScreenSpriteRect::kHeight,
       static_cast<uint16_t>(screen_conv(c, site(6), e) - ld16(out + ScreenSpriteRect::kY)));
  c.g_eax = 0;
  c.ret(0);
}

// Corners 0 and 3 lie on angA, 1 and 2 on angB; 0 and 1 at radius rA, 2 and 3 at rB. Each x
// sum goes through a float before its conversion; the y sums are converted as computed.
GUEST_FUNCTION(0x154C30, ScreenQuad_SetRingSegment) {
  uint32_t self = c.g_ecx;
  double cx = static_cast<float>(static_cast<int32_t>(c.arg(0)));
  double cy = static_cast<float>(static_cast<int32_t>(c.arg(1)));
  // The radii arrive with rB ahead of rA.
  double r_b = c.arg_f32(2);
  double r_a = c.arg_f32(3);
  double ang_a = c.arg_f32(4);
  double ang_b = c.arg_f32(5);
  c.fpush(ang_a);
  x87_op_fcos(c);
  double cos_a = c.fpop();
  c.fpush(ang_a);
  x87_op_fsin(c);
  double sin_a = c.fpop();
  c.fpush(ang_b);
  x87_op_fcos(c);
  double cos_b = c.fpop();
  c.fpush(ang_b);
  x87_op_fsin(c);
  double sin_b = c.fpop();
  struct Corner {
    double radius, cosine, sine;
  };
  // Neighbouring corners share a radius or an angle, so the four run round the outline in order.
  const Corner corners[4] = {{r_a, cos_a, sin_a}, {r_a, cos_b, sin_b}, {r_b, cos_b, sin_b}, {r_b, cos_a, sin_a}};
  uint32_t n = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const Corner& k = corners[i];
    uint32_t corner = self + i * CornerQuad::kCornerSize;
    double x = static_cast<float>(c.fprec_add(cx, c.fprec_mul(k.radius, k.cosine)));
    // Position words alone are written; the corner's colour, u and v keep what they held before.
    st16(corner + CornerQuad::kX, screen_conv(c, site(++n), x));
    st16(corner + CornerQuad::kY, screen_conv(c, site(++n), c.fprec_add(cy, c.fprec_mul(k.radius, k.sine))));
  }
  // Pops six stack arguments of 4 bytes; self came in ecx.
  c.ret(24);
}
