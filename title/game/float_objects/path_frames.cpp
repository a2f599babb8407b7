// The sixteen path frames of the linked node set and of the zigzag path object: the smooth path
// through the points sampled at even distances, each sample a frame that faces the next sample,
// rolled by a constant, in the space of the owner's matrix.
#include "title/game/float_objects/float_objects_shared.h"

namespace {

constexpr uint32_t kFramePointSize = 16;
constexpr uint32_t kFramePointLength = 12;

// points[i].w = |points[i + 1] - points[i]| for i < n - 1; answers the sum of the lengths.
double frames_measure(GuestContext& c, uint32_t points, int32_t n) {
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  double total = zero;
  for (int32_t i = 0; i + 1 < n; ++i) {
    uint32_t p = points + kFramePointSize * static_cast<uint32_t>(i);
    double d[3];
    for (uint32_t k = 0; k < 3; ++k)
      d[k] = c.fprec(static_cast<double>(ldf32(p + kFramePointSize + 4 * k)) - static_cast<double>(ldf32(p + 4 * k)));
    double q = c.fprec(c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[1] * d[1])) + c.fprec(d[2] * d[2]));
    float len = static_cast<float>(q >= zero ? x87_step::fsqrt(c, q) : zero);
    stf32(p + kFramePointLength, len);
    total = c.fprec(total + static_cast<double>(len));
  }
  return total;
}

// Frame out = (Q x T(current)) x g: Q turns by the yaw and pitch towards next and rolls by the
// constant (sr, cr); T places at current. Calls at site(n) .. site(n + 2).
void frames_one(GuestContext& c, GuestSite site, uint32_t n, uint32_t cur, uint32_t next, double sr, double cr,
                uint32_t g, uint32_t out, uint32_t q, uint32_t t, uint32_t u) {
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  double one = static_cast<double>(ldf32(guest_data::FloatOne));
  double d[3];
  for (uint32_t k = 0; k < 3; ++k)
    d[k] = static_cast<float>(c.fprec(static_cast<double>(ldf32(next + 4 * k)) - static_cast<double>(ldf32(cur + 4 * k))));
  double len2 = c.fprec(c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[1] * d[1])) + c.fprec(d[2] * d[2]));
  if (len2 >= zero) {
    double l = x87_step::fsqrt(c, len2);
    if (l > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
      double f = c.fprec_div(one, l);
      for (double& e : d) e = static_cast<float>(c.fprec_mul(e, f));
    }
  }
  double yaw =
      c.fprec_add(x87_step::fpatan(c, d[0], d[2]), static_cast<double>(ldf32(guest_data::FloatPi)));
  double p = d[1];
  if (p > one) {
    p = 1.0;
  } else if (p < static_cast<double>(ldf32(guest_data::FloatMinusOne))) {
    p = -1.0;
  }
  c.fpush(p);
  c.icall(site(n), guest_addr::Crt_asin);
  double pitch = c.fpop();
  double sy = x87_step::fsin(c, yaw), cy = x87_step::fcos(c, yaw);
  double sp = x87_step::fsin(c, pitch), cp = x87_step::fcos(c, pitch);
  auto m = [&](double a, double b) { return c.fprec_mul(a, b); };
  guest_fill32(q, 0, 16);
  stf32(q + Matrix4::element(0, 0), static_cast<float>(c.fprec(m(cr, cy) + m(m(sr, sy), sp))));
  stf32(q + Matrix4::element(0, 1), static_cast<float>(m(sr, cp)));
  stf32(q + Matrix4::element(0, 2), static_cast<float>(c.fprec(m(m(sr, cy), sp) - m(cr, sy))));
  stf32(q + Matrix4::element(1, 0), static_cast<float>(c.fprec(m(m(cr, sy), sp) - m(sr, cy))));
  stf32(q + Matrix4::element(1, 1), static_cast<float>(m(cr, cp)));
  stf32(q + Matrix4::element(1, 2), static_cast<float>(c.fprec(m(m(cr, cy), sp) + m(sr, sy))));
  stf32(q + Matrix4::element(2, 0), static_cast<float>(m(sy, cp)));
  stf32(q + Matrix4::element(2, 1), static_cast<float>(-sp));
  stf32(q + Matrix4::element(2, 2), static_cast<float>(m(cy, cp)));
  stf32(q + Matrix4::element(3, 3), 1.0f);
  guest_fill32(t, 0, 16);
  for (uint32_t i = 0; i < 3; ++i) stf32(t + Matrix4::element(i, i), 1.0f);
  st32(t + Matrix4::kTranslation + Vec4::kX, ld32(cur + Vec4::kX));
  st32(t + Matrix4::kTranslation + Vec4::kY, ld32(cur + Vec4::kY));
  st32(t + Matrix4::kTranslation + Vec4::kZ, ld32(cur + Vec4::kZ));
  stf32(t + Matrix4::kTranslation + Vec4::kW, 1.0f);
  c.icall_std(site(n + 1), guest_addr::Xgx_MatrixMultiply, u, q, t);
  c.icall_std(site(n + 2), guest_addr::Xgx_MatrixMultiply, out, u, g);
}

// Sine and cosine of the roll constant, rounded to single precision.
void frames_roll(GuestContext& c, double& sr, double& cr) {
  double r = ldf64(guest_data::Double_2F8958);
  sr = static_cast<float>(x87_step::fsin(c, r));
  cr = static_cast<float>(x87_step::fcos(c, r));
}

// The point at distance s along the path into out.
void frames_at(GuestContext& c, uint32_t ret, uint32_t out, uint32_t points, int32_t n, float s) {
  c.icall_cdecl(ret, guest_addr::PathPoints_PointAtDistance, out, points, static_cast<uint32_t>(n), s);
}

}  // namespace

// (points, n, step slot): the set's sixteen frames at +356, relative to the model group as it
// was at the start (+1380); the step, a sixteenth-based share of the path's length, goes through
// the slot. Frame 15 faces the last point. With no point at all the first one stands in for the last.
GUEST_FUNCTION(0x0E66B0, LinkedNodeSet_BuildPathFrames) {
  uint32_t self = c.g_ecx;
  uint32_t points = c.arg(0);
  int32_t n = static_cast<int32_t>(c.arg(1));
  uint32_t slot = c.arg_addr(2);
  {
    GuestLocal g(c, Matrix4::kSize);
    GuestLocal q(c, Matrix4::kSize);
    GuestLocal t(c, Matrix4::kSize);
    GuestLocal u(c, Matrix4::kSize);
    GuestLocal cur(c, Vec4::kSize);
    GuestLocal nxt(c, Vec4::kSize);
    guest_copy(g.addr(), self + LinkedNodeSet::kGroupInverse, Matrix4::kSize);
    double total = frames_measure(c, points, n);
    stf32(slot, static_cast<float>(c.fprec(total * static_cast<double>(ldf32(guest_data::Float_315084)))));
    float step = ldf32(slot);
    float s = 0.0f;
    frames_at(c, site(1), cur.addr(), points, n, 0.0f);
    double sr, cr;
    frames_roll(c, sr, cr);
    uint32_t last = points + kFramePointSize * static_cast<uint32_t>(n > 0 ? n - 1 : 0);
    for (uint32_t k = 0; k < LinkedNodeSet::kFrameCount; ++k) {
      uint32_t next = last;
      if (k + 1 < LinkedNodeSet::kFrameCount) {
        frames_at(c, site(2), nxt.addr(), points, n, static_cast<float>(c.fprec(static_cast<double>(s) + step)));
        next = nxt.addr();
      }
      frames_one(c, site, 3, cur.addr(), next, sr, cr, g.addr(), self + LinkedNodeSet::kFrames + Matrix4::kSize * k,
                 q.addr(), t.addr(), u.addr());
      s = static_cast<float>(c.fprec(static_cast<double>(s) + step));
      guest_copy(cur.addr(), next, Vec4::kSize);
    }
  }
  c.ret(12);
}

// (points, n, step): the zigzag object's sixteen frames at +1628, in the object's own space, the
// samples step apart from point 0.
GUEST_FUNCTION(0x0E8120, ZigzagPathObject_BuildPathFrames) {
  uint32_t self = c.g_ecx;
  uint32_t points = c.arg(0);
  int32_t n = static_cast<int32_t>(c.arg(1));
  float step = c.arg_f32(2);
  {
    GuestLocal m(c, Matrix4::kSize);
    GuestLocal g(c, Matrix4::kSize);
    GuestLocal q(c, Matrix4::kSize);
    GuestLocal t(c, Matrix4::kSize);
    GuestLocal u(c, Matrix4::kSize);
    GuestLocal cur(c, Vec4::kSize);
    GuestLocal nxt(c, Vec4::kSize);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    double ap = ldf32(scene + SceneObjectApi::kRotation + Vec4::kX);
    double ay = ldf32(scene + SceneObjectApi::kRotation + Vec4::kY);
    double ar = ldf32(scene + SceneObjectApi::kRotation + Vec4::kZ);
    double sp = x87_step::fsin(c, ap), cp = static_cast<float>(x87_step::fcos(c, ap));
    double sy = x87_step::fsin(c, ay), cy = static_cast<float>(x87_step::fcos(c, ay));
    double sr = x87_step::fsin(c, ar), cr = static_cast<float>(x87_step::fcos(c, ar));
    auto mul = [&](double a, double b) { return c.fprec_mul(a, b); };
    guest_fill32(m.addr(), 0, 16);
    stf32(m.addr() + Matrix4::element(0, 0), static_cast<float>(c.fprec(mul(cr, cy) + mul(mul(sr, sy), sp))));
    stf32(m.addr() + Matrix4::element(0, 1), static_cast<float>(mul(sr, cp)));
    stf32(m.addr() + Matrix4::element(0, 2), static_cast<float>(c.fprec(mul(mul(sr, cy), sp) - mul(cr, sy))));
    stf32(m.addr() + Matrix4::element(1, 0), static_cast<float>(c.fprec(mul(mul(cr, sy), sp) - mul(sr, cy))));
    stf32(m.addr() + Matrix4::element(1, 1), static_cast<float>(mul(cr, cp)));
    stf32(m.addr() + Matrix4::element(1, 2), static_cast<float>(c.fprec(mul(mul(cr, cy), sp) + mul(sr, sy))));
    stf32(m.addr() + Matrix4::element(2, 0), static_cast<float>(mul(sy, cp)));
    stf32(m.addr() + Matrix4::element(2, 1), static_cast<float>(-sp));
    stf32(m.addr() + Matrix4::element(2, 2), static_cast<float>(mul(cy, cp)));
    st32(m.addr() + Matrix4::kTranslation + Vec4::kX, ld32(scene + SceneObjectApi::kPosition + Vec4::kX));
    st32(m.addr() + Matrix4::kTranslation + Vec4::kY, ld32(scene + SceneObjectApi::kPosition + Vec4::kY));
    st32(m.addr() + Matrix4::kTranslation + Vec4::kZ, ld32(scene + SceneObjectApi::kPosition + Vec4::kZ));
    stf32(m.addr() + Matrix4::kTranslation + Vec4::kW, 1.0f);
    c.icall_this(site(1), guest_addr::Matrix4_Inverse, m.addr(), g.addr());
    frames_measure(c, points, n);
    float s = 0.0f;
    frames_at(c, site(2), cur.addr(), points, n, 0.0f);
    double rs, rc;
    frames_roll(c, rs, rc);
    for (uint32_t k = 0; k < LinkedNodeSet::kFrameCount; ++k) {
      s = static_cast<float>(c.fprec(static_cast<double>(s) + static_cast<double>(step)));
      frames_at(c, site(3), nxt.addr(), points, n, s);
      frames_one(c, site, 4, cur.addr(), nxt.addr(), rs, rc, g.addr(), self + ZigzagPathObject::kFrames + Matrix4::kSize * k,
                 q.addr(), t.addr(), u.addr());
      guest_copy(cur.addr(), nxt.addr(), Vec4::kSize);
    }
  }
  c.ret(12);
}
