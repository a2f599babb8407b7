// Rotation matrices: from a quaternion, from an axis and an angle (through the quaternion of that
// rotation), and from a 16-byte rotation record read according to its rotation mode (quaternion,
// axis and angle, or three angles in one of six axis orders). Row vectors from the left.
#include "title/engine/scene_base/rotation_matrix.h"

#include <array>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The matrix of the quaternion (x, y, z, w) at dst, in the title's grouping and write order.
void quat_matrix_store(uint32_t dst, float x, float y, float z, float w) {
  const float one = ldf32(guest_data::FloatOne);
  const float two = ldf32(guest_data::FloatTwo);
  const float x2 = two * x;
  const float y2 = two * y;
  const float z2 = two * z;
  GuestMat4 m{dst};
  m.flat().set(0, one - (y * y2 + z * z2));
  m.flat().set(1, w * z2 + y2 * x);
  m.flat().set(2, x * z2 - y2 * w);
  m.flat().set(3, 0.0f);
  m.flat().set(4, y2 * x - w * z2);
  m.flat().set(7, 0.0f);
  m.flat().set(5, one - (x2 * x + z * z2));
  m.flat().set(6, y * z2 + x2 * w);
  m.flat().set(8, y2 * w + x * z2);
  m.flat().set(11, 0.0f);
  m.flat().set(9, y * z2 - x2 * w);
  m.flat().set(10, one - (x2 * x + y * y2));
  m.flat().set(12, 0.0f);
  m.flat().set(13, 0.0f);
  m.flat().set(14, 0.0f);
  st32(dst + Matrix4::element(3, 3), ld32(guest_data::FloatOne));
}

// The nine rotation elements of an angle mode, then zeros and K1: the three angles' sines and
// cosines from the x87 (stored as singles; cc is the cosine of c before the store).
struct AngleTrig {
  float sa, ca, sb, cb, sc, cc_single;
  double cc;
};

void angle_matrix_store(uint32_t dst, const std::array<float, 9>& e) {
  GuestMat4 m{dst};
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 3; ++col) m.set(r, col, e[3 * r + col]);
  }
  m.set(0, 3, 0.0f);
  m.set(1, 3, 0.0f);
  m.set(2, 3, 0.0f);
  m.set(3, 0, 0.0f);
  m.set(3, 1, 0.0f);
  m.set(3, 2, 0.0f);
  st32(dst + Matrix4::element(3, 3), ld32(guest_data::FloatOne));
}

}  // namespace

// (quaternion); pops 4; no result (EAX is left holding the quaternion's address). Not
// normalised; every component is read before the first write, so the quaternion may lie in the
// destination.
GUEST_FUNCTION(0x1E3F00, QuatToMatrix) {
  uint32_t dst = c.g_ecx;
  uint32_t q = c.arg(0);
  GuestVec4 v{q};
  quat_matrix_store(dst, v.get(0), v.get(1), v.get(2), v.get(3));
  c.g_eax = q;
  c.ret(4);
}

// (axis-angle record); pops 4: the quaternion (axis sin h, cos h), h = angle x Kh on the x87, as
// a matrix. The axis is not normalised.
GUEST_FUNCTION(0x1E4040, Matrix4_FromAxisAngle) {
  uint32_t dst = c.g_ecx;
  uint32_t rec = c.arg(0);
  GuestVec4 v{rec};
  double h = c.fprec(static_cast<double>(v.get(3)) * static_cast<double>(ldf32(guest_data::FloatHalf)));
  double sh = x87_step::fsin(c, h);
  double ch = x87_step::fcos(c, h);
  float qx = static_cast<float>(c.fprec_mul(static_cast<double>(v.get(0)), sh));
  float qy = static_cast<float>(c.fprec_mul(static_cast<double>(v.get(1)), sh));
  float qz = static_cast<float>(c.fprec_mul(static_cast<double>(v.get(2)), sh));
  float qw = static_cast<float>(ch);
  quat_matrix_store(dst, qx, qy, qz, qw);
  c.ret(4);
}

// (record, mode); pops 8: the rotation matrix of the record read by the mode's low byte. Modes 1
// to 7 go through the title's jump table; 0 and 8 to 255 read a quaternion.
GUEST_FUNCTION(0x1E41E0, BuildRotationMatrix) {
  uint32_t dst = c.g_ecx;
  uint32_t rec = c.arg(0);
  uint32_t k = static_cast<uint32_t>(static_cast<uint8_t>(c.arg(1))) - 1;
  if (k >= BuildRotationMatrixCase::kCount) {
    c.call_this(site(1), QuatToMatrix, dst, rec);
    c.ret(8);
    return;
  }
  uint32_t body = ld32(guest_data::BuildRotationMatrix_JumpTable + 4 * k);
  if (body == BuildRotationMatrixCase::kAxisAngle) {
    c.call_this(site(2), Matrix4_FromAxisAngle, dst, rec);
    c.ret(8);
    return;
  }
  // FMUL rounds once from the exact product: q may be the cosine before its store (53 bits), so
  // rounding to the double first could land on a single-precision midpoint.
  auto x87_single = [&](float p, double q) {
    return static_cast<float>(c.fprec_mul(static_cast<double>(p), q));
  };
  auto angle_trig = [&]() {
    GuestVec4 r{rec};
    AngleTrig t;
    double a = static_cast<double>(r.get(0));
    double b = static_cast<double>(r.get(1));
    double cz = static_cast<double>(r.get(2));
    t.sa = static_cast<float>(x87_step::fsin(c, a));
    t.ca = static_cast<float>(x87_step::fcos(c, a));
    t.sb = static_cast<float>(x87_step::fsin(c, b));
    t.cb = static_cast<float>(x87_step::fcos(c, b));
    t.sc = static_cast<float>(x87_step::fsin(c, cz));
    t.cc = x87_step::fcos(c, cz);
    t.cc_single = static_cast<float>(t.cc);
    return t;
  };
  std::array<float, 9> e;
  switch (body) {
    case BuildRotationMatrixCase::kZYX: {  // Rz(c) Ry(b) Rx(a)
      AngleTrig t = angle_trig();
      float sA = t.sa, cA = t.ca, sB = t.sb, cB = t.cb, sC = t.sc, cC = t.cc_single;
      e = {x87_single(cB, t.cc), cA * sC + sA * (sB * cC), sA * sC - cA * (sB * cC),
           -x87_single(cB, sC), cA * cC - sA * (sB * sC), sA * cC + cA * (sB * sC),
           sB, 0.0f - sA * cB, cA * cB};
      break;
    }
    case BuildRotationMatrixCase::kYZX: {  // Ry(b) Rz(c) Rx(a)
      AngleTrig t = angle_trig();
      float sA = t.sa, cA = t.ca, sB = t.sb, cB = t.cb, sC = t.sc, cC = t.cc_single;
      e = {x87_single(cB, t.cc), sB * sA + cB * (cA * sC), cB * (sA * sC) - sB * cA,
           -sC, x87_single(cA, cC), x87_single(sA, cC),
           sB * cC, sB * (cA * sC) - cB * sA, cB * cA + sB * (sA * sC)};
      break;
    }
    case BuildRotationMatrixCase::kZXY: {  // Rz(c) Rx(a) Ry(b)
      AngleTrig t = angle_trig();
      float sA = t.sa, cA = t.ca, sB = t.sb, cB = t.cb, sC = t.sc, cC = t.cc_single;
      e = {sB * (sA * sC) + cB * cC, x87_single(cA, sC), cB * (sA * sC) - sB * cC,
           sB * (sA * cC) - cB * sC, x87_single(cA, cC), cB * (sA * cC) + sB * sC,
           sB * cA, 0.0f - sA, cB * cA};
      break;
    }
    case BuildRotationMatrixCase::kXZY: {  // Rx(a) Rz(c) Ry(b)
      AngleTrig t = angle_trig();
      float sA = t.sa, cA = t.ca, sB = t.sb, cB = t.cb, sC = t.sc, cC = t.cc_single;
      e = {x87_single(cB, t.cc), sC, -x87_single(sB, cC),
           sB * sA - (cA * sC) * cB, x87_single(cA, cC), (cA * sC) * sB + cB * sA,
           (sA * sC) * cB + sB * cA, 0.0f - sA * cC, cB * cA - (sA * sC) * sB};
      break;
    }
    case BuildRotationMatrixCase::kYXZ: {  // Ry(b) Rx(a) Rz(c)
      AngleTrig t = angle_trig();
      float sA = t.sa, cA = t.ca, sB = t.sb, cB = t.cb, sC = t.sc, cC = t.cc_single;
      e = {cB * cC - (sA * sC) * sB, (sA * cC) * sB + cB * sC, 0.0f - sB * cA,
           -x87_single(cA, sC), x87_single(cA, cC), sA,
           (sA * sC) * cB + sB * cC, sB * sC - (sA * cC) * cB, cB * cA};
      break;
    }
    case BuildRotationMatrixCase::kXYZ: {  // Rx(a) Ry(b) Rz(c)
      AngleTrig t = angle_trig();
      float sA = t.sa, cA = t.ca, sB = t.sb, cB = t.cb, sC = t.sc, cC = t.cc_single;
      e = {x87_single(cB, t.cc), x87_single(cB, sC), -sB,
           (sA * cC) * sB - cA * sC, cA * cC + (sA * sC) * sB, cB * sA,
           sA * sC + (cA * cC) * sB, (cA * sC) * sB - sA * cC, cB * cA};
      break;
    }
    default:
      // Any other table word: the routine continues there, on its entry stack.
      c.ijump(body, 8);
      return;
  }
  angle_matrix_store(dst, e);
  c.ret(8);
}
