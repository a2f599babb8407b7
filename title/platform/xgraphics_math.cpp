// Stand-ins for the graphics extension library's maths that the title calls: a row vector times a
// 4 x 4 matrix, a direction times its upper 3 x 3, a transpose, the left-handed perspective and
// orthographic projections, and the product of two matrices (row-vector convention: v x M, A x B
// applies A first; element (r, c) at byte 4 x (4r + c)). The transforms and the product sum on the
// x87 stack in index order, each step under the precision control, and store floats; they read
// all their inputs before writing, so the output may be one of them.
#include <array>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

namespace {

// sum over k of a[k] x b[k], in the order of k, as the x87 does it.
double xgx_dot4(const GuestContext& c, const float a[4], const float b[4]) {
  double sum = c.fprec(static_cast<double>(a[0]) * static_cast<double>(b[0]));
  for (int k = 1; k < 4; ++k) {
    double term = c.fprec(static_cast<double>(a[k]) * static_cast<double>(b[k]));
    sum = c.fprec(sum + term);
  }
  return sum;
}

}  // namespace

// (out, v, M): out[j] = v0 M0j + v1 M1j + v2 M2j + v3 M3j over four components. EAX = out.
GUEST_FUNCTION(0x296237, Xgx_VectorTransform) {
  uint32_t out = c.arg(0);
  const std::array<float, 4> v = GuestVec4{c.arg(1)}.load();
  const std::array<float, 16> m = GuestMat4{c.arg(2)}.flat().load();
  std::array<float, 4> r;
  for (int j = 0; j < 4; ++j) {
    float column[4] = {m[j], m[4 + j], m[8 + j], m[12 + j]};
    r[j] = static_cast<float>(xgx_dot4(c, v.data(), column));
  }
  GuestVec4{out}.store(r);
  c.g_eax = out;
  c.ret(12);
}

// (out, a, b): out = a x b, out[i][j] = sum over k of a[i][k] b[k][j]. EAX = out.
GUEST_FUNCTION(0x29657D, Xgx_MatrixMultiply) {
  uint32_t out = c.arg(0);
  const std::array<float, 16> a = GuestMat4{c.arg(1)}.flat().load();
  const std::array<float, 16> b = GuestMat4{c.arg(2)}.flat().load();
  std::array<float, 16> r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float column[4] = {b[j], b[4 + j], b[8 + j], b[12 + j]};
      r[4 * i + j] = static_cast<float>(xgx_dot4(c, &a[4 * i], column));
    }
  }
  GuestMat4{out}.flat().store(r);
  c.g_eax = out;
  c.ret(12);
}

// (out, v, M): the direction v (3 components) times the upper 3 x 3 of M, out[j] = v0 M0j +
// v1 M1j + v2 M2j; the translation row is not used. EAX = out.
GUEST_FUNCTION(0x2961D8, Xgx_Vec3TransformNormal) {
  uint32_t out = c.arg(0);
  GuestVec3 in{c.arg(1)};
  const float v[3] = {in.get(0), in.get(1), in.get(2)};
  const std::array<float, 16> m = GuestMat4{c.arg(2)}.flat().load();
  float r[3];
  for (int j = 0; j < 3; ++j) {
    double sum = c.fprec(static_cast<double>(v[0]) * static_cast<double>(m[j]));
    for (int k = 1; k < 3; ++k)
      sum = c.fprec(sum + c.fprec(static_cast<double>(v[k]) * static_cast<double>(m[4 * k + j])));
    r[j] = static_cast<float>(sum);
  }
  GuestVec3 o{out};
  for (int j = 0; j < 3; ++j) o.set(j, r[j]);
  c.g_eax = out;
  c.ret(12);
}

// (out, M): out = the transpose of M (raw words moved, so NaN payloads stay). EAX = out.
GUEST_FUNCTION(0x2962D0, Xgx_MatrixTranspose) {
  uint32_t out = c.arg(0);
  uint32_t m = c.arg(1);
  uint32_t words[16];
  for (uint32_t k = 0; k < 16; ++k) words[k] = ld32(m + 4 * k);
  for (uint32_t r = 0; r < 4; ++r)
    for (uint32_t col = 0; col < 4; ++col) st32(out + 4 * (4 * r + col), words[4 * col + r]);
  c.g_eax = out;
  c.ret(8);
}

namespace {

void xgx_store_rows(uint32_t out, const std::array<double, 16>& m) {
  std::array<float, 16> r;
  for (int i = 0; i < 16; ++i) r[i] = static_cast<float>(m[i]);
  GuestMat4{out}.flat().store(r);
}

}  // namespace

// (out, vertical field of view, aspect, near, far), stdcall: the left-handed perspective
// projection, y scale = cot(fov / 2), x scale = y scale / aspect, z from near to far into 0..1
// with w = z. EAX = out.
GUEST_UNPLACED(Xgx_MatrixPerspectiveFovLH) {
  uint32_t out = c.arg(0);
  double fov = static_cast<double>(c.arg_f32(1));
  double aspect = static_cast<double>(c.arg_f32(2));
  double zn = static_cast<double>(c.arg_f32(3));
  double zf = static_cast<double>(c.arg_f32(4));
  double y = 1.0 / std::tan(fov / 2.0);
  double q = zf / (zf - zn);
  xgx_store_rows(out, {y / aspect, 0, 0, 0, 0, y, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0});
  c.g_eax = out;
  c.ret(20);
}

// (out, width, height, near, far), stdcall: the left-handed orthographic projection. EAX = out.
GUEST_UNPLACED(Xgx_MatrixOrthoLH) {
  uint32_t out = c.arg(0);
  double w = static_cast<double>(c.arg_f32(1));
  double h = static_cast<double>(c.arg_f32(2));
  double zn = static_cast<double>(c.arg_f32(3));
  double zf = static_cast<double>(c.arg_f32(4));
  xgx_store_rows(
      out, {2.0 / w, 0, 0, 0, 0, 2.0 / h, 0, 0, 0, 0, 1.0 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1});
  c.g_eax = out;
  c.ret(20);
}

// (out, eye, at, up), stdcall: the left-handed view matrix looking from eye towards at: z = the
// unit vector from eye to at, x = the unit vector of up x z, y = z x x; the rows hold the axes'
// x, y and z components and the fourth row -(axis . eye). Computed in double, stored as floats.
// EAX = out.
GUEST_UNPLACED(Xgx_MatrixLookAtLH) {
  uint32_t out = c.arg(0);
  const std::array<float, 3> eye = GuestVec3{c.arg(1)}.load();
  const std::array<float, 3> at = GuestVec3{c.arg(2)}.load();
  const std::array<float, 3> up = GuestVec3{c.arg(3)}.load();
  auto unit = [](std::array<double, 3> v) {
    double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length != 0.0)
      for (double& e : v) e /= length;
    return v;
  };
  auto cross = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                 a[0] * b[1] - a[1] * b[0]};
  };
  auto dot_eye = [&eye](const std::array<double, 3>& a) {
    return a[0] * eye[0] + a[1] * eye[1] + a[2] * eye[2];
  };
  const std::array<double, 3> z =
      unit({double{at[0]} - eye[0], double{at[1]} - eye[1], double{at[2]} - eye[2]});
  const std::array<double, 3> x = unit(cross({up[0], up[1], up[2]}, z));
  const std::array<double, 3> y = cross(z, x);
  xgx_store_rows(out, {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0, -dot_eye(x),
                       -dot_eye(y), -dot_eye(z), 1});
  c.g_eax = out;
  c.ret(16);
}
