// Ribbon strip drawing: the two triangles of one segment, the curved band facing the camera and
// the parabolic arc, handed to the view with the strip's render record.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/listeners/ribbon_strip.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"

namespace {

// The camera position the band faces (Camera +644).
constexpr uint32_t kCameraPosition = 644;

// The view's drawing slots.
constexpr uint32_t kViewSlotMode = 34;
constexpr uint32_t kViewSlotRecord = 36;
constexpr uint32_t kViewSlotTriangle = 37;
constexpr uint32_t kViewMode = 2;
constexpr uint16_t kRenderLevel = 0x7FFF;

// u runs along the segment, 0 at the near end Q and 1 at the far end P; v runs across it, 0 on the
// minus side and 1 on the plus side.
void ribbon_vertex(uint32_t vertex, const float pos[4], float u, float v, uint32_t colour) {
  GuestVec4{vertex + RibbonVertex::kPosition}.store({pos[0], pos[1], pos[2], pos[3]});
  stf32(vertex + RibbonVertex::kU, u);
  stf32(vertex + RibbonVertex::kV, v);
  st32(vertex + RibbonVertex::kColour, colour);
}

// The render parameters both draws apply before handing the record to the view.
void ribbon_render_params(uint32_t rec) {
  // The strip's own colour is written into each vertex, so the one here stays at 1 in all four
  // components.
  GuestVec4{rec + RenderParams::kColour}.store({1.0f, 1.0f, 1.0f, 1.0f});
  st32(rec + RenderParams::kColourSource, 0);
  st32(rec + RenderParams::kWord20, 0);
  st16(rec + RenderParams::kFlags, 0);
  st8(rec + RenderParams::kPriority, 0);
  st8(rec + RenderParams::kByte27, 0);
  st16(rec + RenderParams::kLevel, kRenderLevel);
  st16(rec + RenderParams::kLayer0FrameA, 0);
  st16(rec + RenderParams::kLayer0FrameB, 0);
  st16(rec + RenderParams::kLayer1FrameA, 0);
  st16(rec + RenderParams::kLayer1FrameB, 0);
  st8(rec + RenderParams::kLayer0Blend, 0);
  st8(rec + RenderParams::kLayer1Blend, 0);
}

// Applies the render parameters and hands mode and record to the view.
void ribbon_begin(GuestContext& c, GuestSite site, int n, uint32_t view, uint32_t strip) {
  {
    // The inner block gives the local's guest stack back before the calls to the view.
    GuestLocal rec(c, RenderParams::kSize, 4);
    ribbon_render_params(rec.addr());
    c.icall_cdecl(site(n), guest_addr::RenderParams_ApplyGlobal, rec.addr());
  }
  // Uses the site numbers n to n + 2, so a caller must keep all three free; mode is set before the
  // record is handed over.
  c.vcall(site(n + 1), view, kViewSlotMode, kViewMode);
  c.vcall(site(n + 2), view, kViewSlotRecord, ld32(strip + RibbonStrip::kRecord));
}

// Hands each present triangle of the strip to the view.
void ribbon_submit(GuestContext& c, GuestSite site, int n, uint32_t view, uint32_t strip) {
  // Relies on the flags and vertices the latest BuildSegment left. The next segment reuses the
  // same two blocks, so each one must be submitted before another is built.
  uint32_t pair = strip + RibbonStrip::kTriangles;
  if (ld8(pair + TrianglePair::kPresentA) != 0) {
    c.vcall(site(n), view, kViewSlotTriangle, static_cast<uint32_t>(ld8(pair + TrianglePair::kCountA)),
            ld32(pair + TrianglePair::kBlockA));
  }
  if (ld8(pair + TrianglePair::kPresentB) != 0) {
    c.vcall(site(n + 1), view, kViewSlotTriangle, static_cast<uint32_t>(ld8(pair + TrianglePair::kCountB)),
            ld32(pair + TrianglePair::kBlockB));
  }
}

double ribbon_sq(GuestContext& c, double x) { return c.fprec_mul(x, x); }

}  // namespace

// (P far, Q near, D width, drop first, drop second), removes 20.
GUEST_FUNCTION(0x14DA00, RibbonStrip_BuildSegment) {
  uint32_t self = c.g_ecx;
  GuestVec4 p{c.arg(0)};
  GuestVec4 q{c.arg(1)};
  GuestVec4 d{c.arg(2)};
  bool drop_first = static_cast<uint8_t>(c.arg(3)) != 0;
  bool drop_second = static_cast<uint8_t>(c.arg(4)) != 0;
  double span = ldf32(guest_data::FloatHalf);
  float q_minus[4], p_minus[4], p_plus[4], q_plus[4], p_at[4], q_at[4];
  // The half-width h stays on the x87 stack; only the corners are stored.
  for (uint32_t k = 0; k < 4; ++k) {
    // D is the full width as a vector, and half of it goes to each side. With D = (0, 2, 0) and Q
    // at y = 5 the near corners lie at y = 4 and y = 6.
    double h = c.fprec_mul(span, d.get(k));
    q_minus[k] = static_cast<float>(c.fprec_sub(q.get(k), h));
    p_minus[k] = static_cast<float>(c.fprec_sub(p.get(k), h));
    p_plus[k] = static_cast<float>(c.fprec_add(p.get(k), h));
    q_plus[k] = static_cast<float>(c.fprec_add(q.get(k), h));
    p_at[k] = p.get(k);
    q_at[k] = q.get(k);
  }
  uint32_t flags = ld32(self + RibbonStrip::kFlags);
  uint32_t pair = self + RibbonStrip::kTriangles;
  // A request to drop a triangle counts only if the strip has the matching taper flag; otherwise
  // the segment keeps both and stays a full quad.
  if (!(flags & RibbonStrip::kTaperFirst)) drop_first = false;
  if (!(flags & RibbonStrip::kTaperLast)) drop_second = false;
  // Presence is stored before the blocks are looked at, so the null checks below can still
  // withdraw a triangle.
  st8(pair + TrianglePair::kPresentA, drop_first ? 0 : 1);
  st8(pair + TrianglePair::kPresentB, drop_second ? 0 : 1);
  uint32_t colour = ld32(self + RibbonStrip::kColour);
  // A block the heap could not supply is not written and its triangle not drawn.
  uint32_t a = ld32(pair + TrianglePair::kBlockA);
  if (a == 0) st8(pair + TrianglePair::kPresentA, 0);
  // Triangle A is Q minus, P minus, P plus, and B is P plus, Q plus, Q minus. They share the
  // diagonal from Q minus to P plus and together fill the quad.
  if (!drop_first && a != 0) {
    if (drop_second) {
      // With B gone, A's near corner moves to the centre of the band, v = 0.5, so the segment
      // comes to a point at Q.
      ribbon_vertex(a, q_at, 0.0f, 0.5f, colour);
    } else {
      ribbon_vertex(a, q_minus, 0.0f, 0.0f, colour);
    }
    ribbon_vertex(a + RibbonVertex::kSize, p_minus, 1.0f, 0.0f, colour);
    ribbon_vertex(a + 2 * RibbonVertex::kSize, p_plus, 1.0f, 1.0f, colour);
  }
  uint32_t b = ld32(pair + TrianglePair::kBlockB);
  if (b == 0) st8(pair + TrianglePair::kPresentB, 0);
  if (!drop_second && b != 0) {
    if (drop_first) {
      // The mirror case: without A, B comes to a point at the centre of P.
      ribbon_vertex(b, p_at, 1.0f, 0.5f, colour);
    } else {
      ribbon_vertex(b, p_plus, 1.0f, 1.0f, colour);
    }
    ribbon_vertex(b + RibbonVertex::kSize, q_plus, 0.0f, 1.0f, colour);
    ribbon_vertex(b + 2 * RibbonVertex::kSize, q_minus, 0.0f, 0.0f, colour);
  }
  c.ret(20);
}

// Virtual slot 3 of RibbonStrip: the band along the quadratic curve through the control point,
// its width across the line of sight. EAX = 0 without a view or a current camera, else 1.
GUEST_FUNCTION(0x14E030, RibbonStrip_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t view = ld32(guest_data::CameraOwnerPtr);
  // The camera is read only through a view that exists; either one being null ends the draw before
  // anything is computed.
  uint32_t camera = view == 0 ? 0 : ld32(view + CameraOwner::kCurrent);
  if (view == 0 || camera == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  double floor = ldf32(guest_data::FloatZero);
  double unit = ldf32(guest_data::FloatOne);
  double norm_min = ldf32(guest_data::NormaliseMinLength);
  {
    // These vectors live in guest memory because the virtual calls and BuildSegment take their
    // addresses.
    GuestLocal locals(c, 5 * Vec4::kSize, 4);
    GuestVec4 cp{locals.addr()};
    GuestVec4 e{locals.addr() + Vec4::kSize};
    GuestVec4 p{locals.addr() + 2 * Vec4::kSize};
    GuestVec4 q{locals.addr() + 3 * Vec4::kSize};
    GuestVec4 side{locals.addr() + 4 * Vec4::kSize};
    GuestVec4 s{self + RibbonStrip::kStart};
    GuestVec4 e0{self + RibbonStrip::kEnd};
    float d[4];
    for (uint32_t k = 0; k < 4; ++k) d[k] = static_cast<float>(c.fprec(static_cast<double>(e0.get(k)) - s.get(k)));
    double sum = c.fprec(c.fprec(ribbon_sq(c, d[0]) + ribbon_sq(c, d[1])) + ribbon_sq(c, d[2]));
    // A sum that fails the comparison, such as NaN, gives length 0 instead of reaching the square
    // root.
    float len = sum >= floor ? static_cast<float>(c.fprec(std::sqrt(sum))) : 0.0f;
    // The control point and the curve's end come from the strip's own virtual slots, so a class
    // can bend or shorten the band by overriding them. The curve ends at e, not at the stored end
    // e0.
    c.vcall(site(1), self, RibbonStrip::kSlotControlPoint, s.addr, e0.addr, cp.addr);
    c.vcall(site(2), self, RibbonStrip::kSlotEndPoint, e.addr, len);
    // Rounding up keeps every segment within the set length: 10 with segments of 4 gives 2.5, so n
    // = 3 and the step is 1/3. A length of 0 gives n = 0 and the loop draws nothing.
    double segments = std::ceil(c.fprec(static_cast<double>(len) / ldf32(self + RibbonStrip::kSegmentLength)));
    int32_t n = sse_cvt_to_int32(segments, 0, true);
    float step = static_cast<float>(c.fprec_div(unit, static_cast<double>(n)));

    // Facing: the width across the line from the camera.
    GuestVec4 cam{camera + kCameraPosition};
    // e, its normalisation and the cross product stay on the x87 stack until the side vector is
    // stored; d lives across the two calls above and is the frame's.
    double ev[4];
    // The line of sight is taken once, from the camera to the strip's start, so all segments share
    // one side vector.
    for (uint32_t k = 0; k < 4; ++k) ev[k] = c.fprec_sub(s.get(k), cam.get(k));
    double es = c.fprec_add(c.fprec_add(c.fprec_add(ribbon_sq(c, ev[0]), ribbon_sq(c, ev[1])), ribbon_sq(c, ev[2])),
                            ribbon_sq(c, ev[3]));
    if (es >= floor) {
      double l = c.fprec_sqrt(es);
      if (l > norm_min) {
        double k = c.fprec_div(unit, l);
        // w counts towards the length but is not scaled, since the cross product uses only x, y
        // and z.
        for (int i = 0; i < 3; ++i) ev[i] = c.fprec_mul(ev[i], k);
      }
    }
    // The cross product of the sight line and the strip's direction is at right angles to both.
    // Sight (0, 0, 1) and direction (4, 0, 0) give (0, 4, 0), which normalises to (0, 1, 0).
    // Looking straight along the strip gives zero and a band without width.
    double sv[4] = {c.fprec_sub(c.fprec_mul(ev[1], d[2]), c.fprec_mul(ev[2], d[1])),
                    c.fprec_sub(c.fprec_mul(ev[2], d[0]), c.fprec_mul(ev[0], d[2])),
                    c.fprec_sub(c.fprec_mul(ev[0], d[1]), c.fprec_mul(ev[1], d[0])), 0.0};
    double ss = c.fprec_add(c.fprec_add(ribbon_sq(c, sv[0]), ribbon_sq(c, sv[1])), ribbon_sq(c, sv[2]));
    if (ss >= floor) {
      double ls = c.fprec_sqrt(ss);
      if (ls > norm_min) {
        double k = c.fprec_div(unit, ls);
        for (double& x : sv) x = c.fprec_mul(x, k);
      }
    }
    double width = ldf32(self + RibbonStrip::kWidth);
    for (uint32_t k = 0; k < 4; ++k) side.set(k, static_cast<float>(c.fprec_mul(sv[k], width)));

    // Without a render record nothing is drawn, yet the result is still 1.
    if (ld32(self + RibbonStrip::kRecord) != 0) {
      ribbon_begin(c, site, 3, view, self);
      q.copy_from(s);
      uint32_t mods = self + RibbonStrip::kSegmentModifiers;
      for (int32_t i = 1; i <= n; ++i) {
        int32_t index = i - 1;
        // s and t stay on the x87 stack into the curve's weights.
        double sp = c.fprec_sub(unit, c.fprec_mul(static_cast<double>(step), i));
        double t = c.fprec_sub(unit, sp);
        // The weights (1 - t)², 2t(1 - t) and t² add up to 1. Halfway along, t = 0.5, they are
        // 0.25, 0.5 and 0.25; at t = 1 only e counts.
        double s2 = c.fprec_mul(sp, sp);
        double ts2 = c.fprec_mul(c.fprec_add(t, t), sp);
        double t2 = c.fprec_mul(t, t);
        for (uint32_t k = 0; k < 3; ++k) {
          double v = c.fprec_add(c.fprec_mul(s2, s.get(k)), c.fprec_mul(ts2, cp.get(k)));
          p.set(k, static_cast<float>(c.fprec_add(v, c.fprec_mul(t2, e.get(k)))));
        }
        // w is carried over from the start point unchanged and takes no part in the curve.
        st32(p.at(3), ld32(s.at(3)));
        // The count and the data pointer are read again on each turn, after the previous modifier
        // has run.
        for (int32_t m = 0; m < lds32(mods + ObjectPtrArray::kCount); ++m) {
          uint32_t modifier = ld32(ld32(mods + ObjectPtrArray::kData) + 4 * static_cast<uint32_t>(m));
          // A null element is passed over, as the release does.
          if (modifier == 0) continue;
          // Modifiers get the addresses of both ends, so they must run before the triangles are
          // built from them.
          c.vcall(site(6), modifier, RibbonStrip::kSlotModifySegment, p.addr, q.addr,
                  static_cast<uint32_t>(n), static_cast<uint32_t>(index));
        }
        c.call_this(site(7), RibbonStrip_BuildSegment, self, p.addr, q.addr, side.addr,
                    index == 0 ? 1u : 0u, index == n - 1 ? 1u : 0u);
        ribbon_submit(c, site, 8, view, self);
        // Copies P after the modifiers, so the next segment starts where this one ended and the
        // band has no gap.
        q.copy_from(p);
      }
    }
  }
  c.g_eax = 1;
  c.ret(0);
}

// Virtual slot 3 of ArcRibbonStrip: the band along the parabolic arc from the start to the end
// point, its width across the arc's horizontal heading. EAX = 0 without a view, else 1.
GUEST_FUNCTION(0x14E5E0, ArcRibbonStrip_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t view = ld32(guest_data::CameraOwnerPtr);
  // No camera is needed here, because the width follows the arc's heading and not the line of
  // sight.
  if (view == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  double floor = ldf32(guest_data::FloatZero);
  double unit = ldf32(guest_data::FloatOne);
  GuestVec4 s{self + RibbonStrip::kStart};
  GuestVec4 e{self + RibbonStrip::kEnd};
  // The differences and the horizontal direction H stay on the x87 stack; the side vector and the
  // step velocity, which the sample loop reads across its calls, are the frame's floats.
  double dx = c.fprec_sub(e.get(0), s.get(0));
  double dy = c.fprec_sub(e.get(1), s.get(1));
  double dz = c.fprec_sub(e.get(2), s.get(2));
  double h[4] = {dx, 0.0, dz, 0.0};
  double hh = c.fprec_add(ribbon_sq(c, dx), ribbon_sq(c, dz));
  // When start and end lie above one another there is no heading to normalise, and h keeps its raw
  // differences.
  if (hh >= floor) {
    double l = c.fprec_sqrt(hh);
    if (l > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
      double k = c.fprec_div(unit, l);
      h[0] = c.fprec_mul(dx, k);
      h[1] = c.fprec_mul(floor, k);
      h[2] = c.fprec_mul(dz, k);
      h[3] = c.fprec_mul(floor, k);
    }
  }
  // The angle is that of h[0] over h[2], so the push order matters. Adding a quarter turn makes
  // the sine and cosine the horizontal vector across the heading: for a heading along +x the angle
  // becomes pi and the side is (0, 0, -width).
  c.fpush(h[0]);
  c.fpush(h[2]);
  x87_op_fpatan(c);
  double theta = c.fprec_add(static_cast<double>(ldf32(guest_data::FloatHalfPi)), c.fpop());
  c.fpush(theta);
  x87_op_fsin(c);
  double sin_t = c.fpop();
  c.fpush(theta);
  x87_op_fcos(c);
  double cos_t = c.fpop();
  double w = ldf32(self + RibbonStrip::kWidth);
  float side[4] = {
      static_cast<float>(c.fprec_mul(w, sin_t)), static_cast<float>(c.fprec(w * floor)),
      static_cast<float>(c.fprec_mul(w, cos_t)), static_cast<float>(c.fprec(w * floor))};

  double g = ldf32(self + ArcRibbonStrip::kGravity);
  // r is the climb from the start to the top: the apex height is counted from the end point, so dy
  // is added. With gravity 10, apex 3 and dy = 2, r = 5 and the upward speed is the root of 2 x 10
  // x 5, which is 10.
  double r = c.fprec_add(ldf32(self + ArcRibbonStrip::kApex), dy);
  double two_gr = c.fprec(c.fprec(2.0 * g) * r);
  double vy = (r >= floor && two_gr >= floor) ? c.fprec(std::sqrt(two_gr)) : 0.0;
  double a = c.fprec(static_cast<double>(ldf32(guest_data::Float_2F7760)) * g);
  double t1 = 0.0, t2 = 0.0;
  // t1 and t2 are the roots of a t² + vy t - dy = 0, the times at which the height has changed by
  // dy. If a is 0 the division is skipped, both stay 0 and the time check below returns.
  if (a != floor) {
    double disc = c.fprec_sub(ribbon_sq(c, vy),
                              c.fprec_mul(c.fprec(static_cast<double>(ldf32(guest_data::FloatFour)) * a), -dy));
    double q = disc >= floor ? c.fprec(std::sqrt(disc)) : floor;
    double two_a = c.fprec(2.0 * a);
    t1 = c.fprec(c.fprec(q - vy) / two_a);
    t2 = c.fprec(c.fprec(-vy - q) / two_a);
  }
  // The later root is taken as the flight time.
  double tt = t1 < t2 ? t2 : t1;
  // Also keeps the division by tt below away from zero; nothing is drawn, but the result is still
  // 1.
  if (tt < static_cast<double>(ldf32(guest_data::FloatThousandth))) {
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  int32_t samples = sse_cvt_to_int32(c.fprec(tt * ldf32(guest_data::Float_2F0790)), 0, true);
  double dh = c.fprec_add(ribbon_sq(c, dx), ribbon_sq(c, dz));
  dh = dh >= floor ? c.fprec(std::sqrt(dh)) : floor;
  // The horizontal speed that covers the whole distance in exactly the flight time.
  double vh = c.fprec(dh / tt);
  double k_step = ldf32(guest_data::Float_2F0A98);
  // Horizontal movement per sample, not per second, so the loop only multiplies it by the sample
  // number.
  float v[4] = {static_cast<float>(c.fprec_mul(c.fprec(k_step * vh), h[0])), static_cast<float>(c.fprec_mul(k_step, h[1])),
                static_cast<float>(c.fprec_mul(c.fprec(k_step * vh), h[2])), static_cast<float>(c.fprec_mul(k_step, h[3]))};
  int32_t segments = lds32(self + ArcRibbonStrip::kSegments);
  int32_t stride = 1;
  if (segments > 0) {
    // Thins the samples to roughly the wanted number of segments: 60 samples for 7 segments give a
    // stride of 8. More segments than samples would give 0 and an endless loop, hence the minimum
    // of 1. A count of 0 or less uses each sample.
    stride = samples / segments;
    if (stride < 1) stride = 1;
  }
  if (ld32(self + RibbonStrip::kRecord) != 0) {
    ribbon_begin(c, site, 1, view, self);
    {
      GuestLocal locals(c, 3 * Vec4::kSize, 4);
      GuestVec4 p{locals.addr()};
      GuestVec4 q{locals.addr() + Vec4::kSize};
      GuestVec4 sd{locals.addr() + 2 * Vec4::kSize};
      sd.store({side[0], side[1], side[2], side[3]});
      q.copy_from(s);
      double drop = ldf32(guest_data::Float_2F6B4C);
      for (int32_t k = 0; k < samples - 1; k += stride) {
        double kf = static_cast<double>(static_cast<uint32_t>(k));
        p.set(0,
              static_cast<float>(c.fprec(static_cast<double>(s.get(0)) + c.fprec_mul(kf, v[0]))));
        p.set(2,
              static_cast<float>(c.fprec(static_cast<double>(s.get(2)) + c.fprec_mul(kf, v[2]))));
        p.set(3,
              static_cast<float>(c.fprec(static_cast<double>(s.get(3)) + c.fprec_mul(kf, v[3]))));
        // The speed term loses an amount proportional to kf and is then multiplied by kf, so the
        // height follows a parabola in the sample number.
        double fall =
            c.fprec_mul(c.fprec(k_step * c.fprec(vy - c.fprec(c.fprec_mul(kf, drop) * g))), kf);
        p.set(1, static_cast<float>(c.fprec(
                     c.fprec(static_cast<double>(s.get(1)) + c.fprec_mul(kf, v[1])) + fall)));
        // No triangle is dropped, so the arc keeps its full width at both ends whatever the taper
        // flags say.
        c.call_this(site(4), RibbonStrip_BuildSegment, self, p.addr, q.addr, sd.addr, 0u, 0u);
        ribbon_submit(c, site, 5, view, self);
        q.copy_from(p);
      }
      // The last piece goes to the stored end point itself, so sampling and rounding cannot leave
      // the band short. With too few samples for the loop it is the only piece, straight from
      // start to end.
      c.call_this(site(7), RibbonStrip_BuildSegment, self, e.addr, q.addr, sd.addr, 0u, 0u);
      ribbon_submit(c, site, 8, view, self);
    }
  }
  c.g_eax = 1;
  c.ret(0);
}
