// Ring arcs drawn as a run of quads, one per angular step: plain two-colour arcs and arcs whose
// colours blend from a start pair to an end pair.
#include <array>

#include "runtime/core/guest.h"
#include "title/game/gameplay_helpers/screen_quads.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/platform.h"

namespace {

inline constexpr uint32_t kDrawQuadSlot = 41;

// Texture corners: 0 (0, 0), 1 (1, 0), 2 (1, 1), 3 (0, 1).
void ring_set_uv(uint32_t quad) {
  const float u[4] = {0.0f, 1.0f, 1.0f, 0.0f};
  const float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(quad + i * CornerQuad::kCornerSize + CornerQuad::kU, u[i]);
    stf32(quad + i * CornerQuad::kCornerSize + CornerQuad::kV, v[i]);
  }
}

void ring_set_colour(uint32_t quad, uint32_t corner, uint32_t colour) {
  st32(quad + corner * CornerQuad::kCornerSize + CornerQuad::kColour, colour);
}

// The arc's span folded by the angle modulus.
double ring_span(GuestContext& c, GuestSite site, int n, double start, double end) {
  c.fpush(c.fprec(end - start));
  c.fpush(ldf64(guest_data::DoubleTwoPi));
  c.icall(site(n), guest_addr::Crt_fmod);
  return c.fpop();
}

struct RingArgs {
  uint32_t cx, cy;
  float r_b, r_a, start, end;
};

// The step loop shared by both arcs. A step that does not move the angle forward (a span that
// folds to 0, a non-positive or NaN step, or one lost against the angle's size) would never reach
// the end: such an arc stops drawing instead.
template <typename Colours>
void ring_draw_steps(GuestContext& c, GuestSite site, uint32_t quad, uint32_t target, const RingArgs& r, float step,
                     Colours colours) {
  float a = r.start;
  if (!(a < r.end)) return;
  do {
    colours();
    float next = static_cast<float>(c.fprec(static_cast<double>(a) + step));
    if (!(next > a)) return;
    c.icall_this(site(2), guest_addr::ScreenQuad_SetRingSegment, quad, r.cx, r.cy, r.r_b, r.r_a, a, next);
    c.vcall(site(3), target, kDrawQuadSlot, quad);
    a = next;
  } while (a < r.end);
}

}  // namespace

GUEST_FUNCTION(0x157690, DrawRingArc) {
  RingArgs r{c.arg(0), c.arg(1), c.arg_f32(2), c.arg_f32(3), c.arg_f32(4), c.arg_f32(5)};
  uint32_t colour_b = c.arg(6), colour_a = c.arg(7);
  double segments = c.arg_f32(8);
  uint32_t target = c.arg(9);
  {
    GuestLocal quad(c, CornerQuad::kSize, 4);
    ring_set_colour(quad.addr(), 0, colour_a);
    ring_set_colour(quad.addr(), 1, colour_a);
    ring_set_colour(quad.addr(), 2, colour_b);
    ring_set_colour(quad.addr(), 3, colour_b);
    ring_set_uv(quad.addr());
    double span = ring_span(c, site, 1, r.start, r.end);
    float step = static_cast<float>(c.fprec_div(span, segments));
    ring_draw_steps(c, site, quad.addr(), target, r, step, [] {});
  }
  c.ret(0);
}

GUEST_FUNCTION(0x157790, DrawRingArcGradient) {
  RingArgs r{c.arg(0), c.arg(1), c.arg_f32(2), c.arg_f32(3), c.arg_f32(4), c.arg_f32(5)};
  uint32_t colour_b0 = c.arg(6), colour_a0 = c.arg(7), colour_b1 = c.arg(8), colour_a1 = c.arg(9);
  double segments = c.arg_f32(10);
  uint32_t target = c.arg(11);
  double k0 = ldf32(guest_data::FloatZero);
  double k5 = ldf32(guest_data::FloatColourMax);
  std::array<float, 4> start_b, diff_b, start_a, diff_a;
  for (int k = 0; k < 4; ++k) {
    int32_t b0 = (colour_b0 >> (8 * k)) & 0xFF, b1 = (colour_b1 >> (8 * k)) & 0xFF;
    int32_t a0 = (colour_a0 >> (8 * k)) & 0xFF, a1 = (colour_a1 >> (8 * k)) & 0xFF;
    start_b[k] = static_cast<float>(b0);
    diff_b[k] = static_cast<float>(b1 - b0);
    start_a[k] = static_cast<float>(a0);
    diff_a[k] = static_cast<float>(a1 - a0);
  }
  {
    GuestLocal quad(c, CornerQuad::kSize, 4);
    ring_set_uv(quad.addr());
    double span = ring_span(c, site, 1, r.start, r.end);
    float dt = static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / segments));
    float step = static_cast<float>(c.fprec_mul(static_cast<double>(dt), span));
    float t = static_cast<float>(k0);
    // One blended colour: each byte converted, then clamped to 0..255 by its float value.
    auto blend = [&](const std::array<float, 4>& from, const std::array<float, 4>& diff, float fraction) {
      uint32_t colour = 0;
      for (int k = 0; k < 4; ++k) {
        c.fpush(c.fprec(static_cast<double>(from[k]) + c.fprec(static_cast<double>(diff[k]) * fraction)));
        c.icall(site(4), guest_addr::Crt_ftol);
        double n = static_cast<double>(static_cast<int32_t>(c.g_eax));
        uint32_t byte = n < k0 ? 0u : (n > k5 ? 255u : (c.g_eax & 0xFF));
        colour |= byte << (8 * k);
      }
      return colour;
    };
    ring_draw_steps(c, site, quad.addr(), target, r, step, [&] {
      float t2 = static_cast<float>(c.fprec(static_cast<double>(t) + dt));
      uint32_t b_t2 = blend(start_b, diff_b, t2);
      uint32_t b_t = blend(start_b, diff_b, t);
      uint32_t a_t2 = blend(start_a, diff_a, t2);
      uint32_t a_t = blend(start_a, diff_a, t);
      ring_set_colour(quad.addr(), 0, a_t);
      ring_set_colour(quad.addr(), 1, a_t2);
      ring_set_colour(quad.addr(), 2, b_t2);
      ring_set_colour(quad.addr(), 3, b_t);
      t = t2;
    });
  }
  c.ret(0);
}
