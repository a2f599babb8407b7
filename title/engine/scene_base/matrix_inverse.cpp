// Transpose and inverses of the title's 4x4 matrices: the general cofactor inverse, the inverse of
// the 3x3 part that keeps the fourth row, and the inverse of a rigid matrix. Each builds its
// result apart and writes it after every source read, so the destination may be the source; each
// ends with a string move that leaves ECX = 0.
#include <array>
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

using MatrixWords = std::array<uint32_t, 16>;

MatrixWords matrix_words(uint32_t m) {
  MatrixWords w;
  for (uint32_t k = 0; k < 16; ++k) w[k] = ld32(m + 4 * k);
  return w;
}

float word_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

uint32_t float_word(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// The result into the destination, EAX = destination, ECX = 0 (the closing string move), pops 4.
void matrix_finish(GuestContext& c, uint32_t dst, const MatrixWords& r) {
  for (uint32_t k = 0; k < 16; ++k) st32(dst + 4 * k, r[k]);
  c.g_ecx = 0;
  c.g_eax = dst;
  c.ret(4);
}

}  // namespace

// (destination); pops 4; EAX = destination: destination = transpose of this, bits unchanged.
GUEST_FUNCTION(0x1E2E40, Matrix4_Transpose) {
  uint32_t dst = c.arg(0);
  MatrixWords m = matrix_words(c.g_ecx);
  MatrixWords r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) r[4 * row + col] = m[4 * col + row];
  }
  matrix_finish(c, dst, r);
}

// (destination); pops 4; EAX = destination: the cofactors over the determinant, in SSE single
// precision with the title's grouping (K1 times the inverse; no test of the determinant).
GUEST_FUNCTION(0x1E2F10, Matrix4_Inverse) {
  uint32_t dst = c.arg(0);
  MatrixWords w = matrix_words(c.g_ecx);
  float m[16];
  for (int k = 0; k < 16; ++k) m[k] = word_float(w[k]);
  // P = T1 + (T2 + T3) and N = T4 + (T5 + T6), each term (a b) c.
  auto t = [&](int a, int b, int e) { return (m[a] * m[b]) * m[e]; };
  auto sum3 = [](float t1, float t2, float t3) { return t1 + (t2 + t3); };
  float cf[16];
  cf[0] = sum3(t(10, 15, 5), t(7, 14, 9), t(6, 11, 13)) - sum3(t(11, 14, 5), t(6, 15, 9), t(7, 10, 13));
  cf[1] = sum3(t(11, 14, 1), t(2, 15, 9), t(3, 10, 13)) - sum3(t(10, 15, 1), t(3, 14, 9), t(2, 11, 13));
  cf[2] = sum3(t(6, 15, 1), t(3, 14, 5), t(2, 7, 13)) - sum3(t(7, 14, 1), t(2, 15, 5), t(3, 6, 13));
  cf[3] = sum3(t(7, 10, 1), t(2, 11, 5), t(3, 6, 9)) - sum3(t(6, 11, 1), t(3, 10, 5), t(2, 7, 9));
  cf[4] = sum3(t(11, 14, 4), t(6, 15, 8), t(7, 10, 12)) - sum3(t(10, 15, 4), t(7, 14, 8), t(6, 11, 12));
  cf[5] = sum3(t(10, 15, 0), t(3, 14, 8), t(2, 11, 12)) - sum3(t(11, 14, 0), t(2, 15, 8), t(3, 10, 12));
  cf[6] = sum3(t(7, 14, 0), t(2, 15, 4), t(3, 6, 12)) - sum3(t(6, 15, 0), t(3, 14, 4), t(2, 7, 12));
  cf[7] = sum3(t(6, 11, 0), t(3, 10, 4), t(2, 7, 8)) - sum3(t(2, 11, 4), t(3, 6, 8), t(7, 10, 0));
  cf[8] = sum3(t(4, 9, 15), t(8, 13, 7), t(5, 12, 11)) - sum3(t(4, 13, 11), t(9, 12, 7), t(5, 8, 15));
  cf[9] = sum3(t(1, 8, 15), t(0, 13, 11), t(9, 12, 3)) - sum3(t(0, 9, 15), t(8, 13, 3), t(1, 12, 11));
  cf[10] = sum3(t(0, 5, 15), t(4, 13, 3), t(1, 12, 7)) - sum3(t(1, 4, 15), t(0, 13, 7), t(5, 12, 3));
  cf[11] = sum3(t(1, 4, 11), t(0, 9, 7), t(5, 8, 3)) - sum3(t(0, 5, 11), t(1, 8, 7), t(4, 9, 3));
  cf[12] = sum3(t(4, 13, 10), t(9, 12, 6), t(5, 8, 14)) - sum3(t(5, 12, 10), t(8, 13, 6), t(4, 9, 14));
  cf[13] = sum3(t(1, 12, 10), t(8, 13, 2), t(0, 9, 14)) - sum3(t(0, 13, 10), t(1, 8, 14), t(9, 12, 2));
  cf[14] = sum3(t(1, 4, 14), t(0, 13, 6), t(5, 12, 2)) - sum3(t(0, 5, 14), t(4, 13, 2), t(1, 12, 6));
  cf[15] = sum3(t(0, 5, 10), t(1, 8, 6), t(4, 9, 2)) - sum3(t(1, 4, 10), t(0, 9, 6), t(5, 8, 2));
  float det = cf[1] * m[4] + (cf[2] * m[8] + (cf[3] * m[12] + cf[0] * m[0]));
  float r = ldf32(guest_data::FloatOne) / det;
  MatrixWords out;
  for (int k = 0; k < 16; ++k) out[k] = float_word(cf[k] * r);
  matrix_finish(c, dst, out);
}

// (destination); pops 4; EAX = destination: the inverse of the 3x3 part, or its transpose when
// the determinant's magnitude is within the tolerance of K1; the fourth row is copied.
GUEST_FUNCTION(0x1E3B00, Matrix4_Inverse3x3) {
  uint32_t dst = c.arg(0);
  MatrixWords w = matrix_words(c.g_ecx);
  float m[16];
  for (int k = 0; k < 16; ++k) m[k] = word_float(w[k]);
  const float one = ldf32(guest_data::FloatOne);
  // The determinant on the x87, each product and difference under the precision control.
  auto x = [&](int a, int b) { return c.fprec_mul(m[a], m[b]); };
  double c0 = c.fprec(x(5, 10) - x(6, 9));
  double c1 = c.fprec(x(4, 10) - x(6, 8));
  double c2 = c.fprec(x(4, 9) - x(5, 8));
  double d0 = c.fprec(c.fprec(static_cast<double>(m[0]) * c0) - c.fprec(static_cast<double>(m[1]) * c1));
  float det = static_cast<float>(c.fprec(c.fprec(static_cast<double>(m[2]) * c2) + d0));
  double e = std::fabs(c.fprec(std::fabs(static_cast<double>(det)) - static_cast<double>(one)));
  MatrixWords out;
  if (e <= static_cast<double>(ldf32(guest_data::Inverse3x3Tolerance))) {
    out = {w[0], w[4], w[8], 0, w[1], w[5], w[9], 0, w[2], w[6], w[10], 0, w[12], w[13], w[14], w[15]};
  } else {
    float r = one / det;
    float k0 = ldf32(guest_data::FloatZero);
    out[0] = float_word(r * ((m[5] * m[10]) - (m[6] * m[9])));
    out[1] = float_word(r * (0.0f - ((m[1] * m[10]) - (m[9] * m[2]))));
    out[2] = float_word(r * ((m[1] * m[6]) - (m[5] * m[2])));
    out[3] = float_word(k0 * r);
    out[4] = float_word(r * (0.0f - ((m[4] * m[10]) - (m[6] * m[8]))));
    out[5] = float_word(r * ((m[10] * m[0]) - (m[8] * m[2])));
    out[6] = float_word(r * (0.0f - ((m[0] * m[6]) - (m[4] * m[2]))));
    out[7] = float_word(k0 * r);
    out[8] = float_word(r * ((m[4] * m[9]) - (m[5] * m[8])));
    out[9] = float_word(r * (0.0f - ((m[0] * m[9]) - (m[1] * m[8]))));
    out[10] = float_word(r * ((m[5] * m[0]) - (m[1] * m[4])));
    out[11] = float_word(k0 * r);
    for (int k = 12; k < 16; ++k) out[k] = w[k];
  }
  matrix_finish(c, dst, out);
}

// (destination); pops 4; EAX = destination: the transposed rotation and the back-rotated,
// negated translation (accumulated from a zero register), K1 in element 15.
GUEST_FUNCTION(0x1E3DD0, Matrix4_InverseRigid) {
  uint32_t dst = c.arg(0);
  MatrixWords w = matrix_words(c.g_ecx);
  float m[16];
  for (int k = 0; k < 16; ++k) m[k] = word_float(w[k]);
  float t12 = ((0.0f - m[0] * m[12]) - m[13] * m[1]) - m[2] * m[14];
  float t13 = ((0.0f - m[4] * m[12]) - m[13] * m[5]) - m[6] * m[14];
  float t14 = ((0.0f - m[8] * m[12]) - m[13] * m[9]) - m[10] * m[14];
  MatrixWords out = {w[0], w[4], w[8], 0,
                     w[1], w[5], w[9], 0,
                     w[2], w[6], w[10], 0,
                     float_word(t12), float_word(t13), float_word(t14), ld32(guest_data::FloatOne)};
  matrix_finish(c, dst, out);
}
