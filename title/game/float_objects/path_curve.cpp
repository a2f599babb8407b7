// A smooth curve through a list of path points: the point at a distance along the list, measured
// with the segment lengths the points carry, evaluated on the uniform cubic through the four points
// around the segment.
#include <cstring>

#include "title/game/float_objects/float_objects_shared.h"

namespace {

// The 16-byte path point: x, y, z and the length of the segment to the next point.
constexpr uint32_t kPathPointSize = 16;
constexpr uint32_t kPathPointLength = 12;
constexpr uint32_t kShortestSegment = 0x3A83126Fu;  // 0.001

float curve_bits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

}  // namespace

// (out, t, p0, p1, p2, p3): the uniform cubic through p1 (t = 0) and p2 (t = 1), component by
// component. The coefficients stay on the x87 stack; every product and sum of the evaluation is
// rounded to single precision. The fourth word is built the same way from the points' fourth
// words.
GUEST_FUNCTION(0x0E2890, CubicPath_Evaluate) {
  uint32_t out = c.arg(0);
  float t = c.arg_f32(1);
  uint32_t p[4] = {c.arg(2), c.arg(3), c.arg(4), c.arg(5)};
  double k1 = ldf32(guest_data::Float_2F7760);
  double k3 = ldf32(guest_data::FloatOneAndHalf);
  double k4 = ldf32(guest_data::Float_2FD954);
  double half = ldf32(guest_data::FloatHalf);
  auto f = [](double v) { return static_cast<float>(v); };
  for (uint32_t i = 0; i < 4; ++i) {
    double v0 = ldf32(p[0] + 4 * i), v1 = ldf32(p[1] + 4 * i), v2 = ldf32(p[2] + 4 * i), v3 = ldf32(p[3] + 4 * i);
    double a = c.fprec(c.fprec(c.fprec(c.fprec(k1 * v0) + c.fprec(k3 * v1)) - c.fprec(k3 * v2)) + c.fprec(half * v3));
    double b = c.fprec(c.fprec(c.fprec(v0 - c.fprec(k4 * v1)) + c.fprec(2.0 * v2)) - c.fprec(half * v3));
    double cc = c.fprec(c.fprec(k1 * v0) + c.fprec(half * v2));
    float r = f(c.fprec(a * t));
    r = f(c.fprec(r + b));
    r = f(c.fprec(static_cast<double>(r) * t));
    r = f(c.fprec(r + cc));
    r = f(c.fprec(static_cast<double>(r) * t));
    r = f(c.fprec(r + v1));
    stf32(out + 4 * i, r);
  }
  c.ret(0);
}

// (out, points, count, distance): EAX = out, the curve's point at the distance; before the start
// (or for an unordered distance) and beyond the end, the last point. The guest reads a point past
// a list of two for the first segment and the point before the list for an empty one; both reads
// stay inside the list here.
GUEST_FUNCTION(0x0E2BB0, PathPoints_PointAtDistance) {
  uint32_t out = c.arg(0);
  uint32_t points = c.arg(1);
  int32_t count = static_cast<int32_t>(c.arg(2));
  float distance = c.arg_f32(3);
  auto point = [&](int32_t i) {
    if (i > count - 1) i = count - 1;
    if (i < 0) i = 0;
    return points + kPathPointSize * static_cast<uint32_t>(i);
  };
  float acc = 0.0f;
  float least = ldf32(guest_data::FloatThousandth);
  for (int32_t i = 1; i < count; ++i) {
    float len = ldf32(point(i - 1) + kPathPointLength);
    if (!(len > least)) len = curve_bits(kShortestSegment);
    if (!(acc <= distance)) break;
    float next = acc + len;
    if (next >= distance) {
      float t = (distance - acc) / len;
      uint32_t q[4];
      if (i == 1) {
        q[0] = point(0), q[1] = point(0), q[2] = point(1), q[3] = point(2);
      } else if (i < count - 1) {
        q[0] = point(i - 2), q[1] = point(i - 1), q[2] = point(i), q[3] = point(i + 1);
      } else {
        q[0] = point(count - 3), q[1] = point(count - 2), q[2] = point(count - 1), q[3] = point(count - 1);
      }
      c.call_cdecl(site(1), CubicPath_Evaluate, out, t, q[0], q[1], q[2], q[3]);
      c.g_eax = out;
      c.ret(0);
      return;
    }
    acc = next;
  }
  guest_copy(out, point(count - 1), kPathPointSize);
  c.g_eax = out;
  c.ret(0);
}
