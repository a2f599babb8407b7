// The renderer's derived matrices, recomputed only from changed sources, and the visibility tests
// of an oriented box and of a sphere against the clip volume of a matrix.
#include "title/engine/renderer_front/transforms.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace {

// out = a x b through the library's product, built in a local matrix and then copied, so that a
// source may be the destination.
void multiply_into(GuestContext& c, uint32_t ret, uint32_t out, uint32_t a, uint32_t b) {
  GuestLocal local(c, TransformMatrices::kMatrixSize);
  c.icall_std(ret, guest_addr::Xgx_MatrixMultiply, local.addr(), a, b);
  guest_copy(out, local.addr(), TransformMatrices::kMatrixSize);
}

bool transform_dirty(uint32_t i) { return ld8(guest_data::RendererStateBytes + i) != 0; }

// The clip bits of one transformed point (x, y, z) against |w|: 2 left, 1 right, 8 below,
// 4 above, 0x20 near, 0x10 far; a NaN sets none.
uint32_t clip_outcode(float x, float y, float z, float w) {
  const float a = std::fabs(w);
  uint32_t code = 0;
  if (x < -a) {
    code |= 2;
  } else if (x > a) {
    code |= 1;
  }
  if (y < -a) {
    code |= 8;
  } else if (y > a) {
    code |= 4;
  }
  if (z < -a) {
    code |= 0x20;
  } else if (z > a) {
    code |= 0x10;
  }
  return code;
}

}  // namespace

// The renderer's transform update: the products whose sources changed, then the flags cleared.
GUEST_UNPLACED(Renderer_UpdateTransforms) {
  namespace TM = TransformMatrices;
  const uint32_t self = c.g_ecx;
  const bool projection = transform_dirty(TM::kDirtyProjection);
  const bool aux_a = transform_dirty(TM::kDirtyAuxA);
  const bool view = transform_dirty(TM::kDirtyView);
  const bool world = transform_dirty(TM::kDirtyWorld);
  if (world || view || aux_a) {
    GuestLocal view_aux(c, TM::kMatrixSize);
    c.icall_std(site(1), guest_addr::Xgx_MatrixMultiply, view_aux.addr(), guest_data::ViewMatrix,
                guest_data::AuxMatrixA);
    multiply_into(c, site(2), guest_data::WorldViewAuxA, guest_data::WorldMatrix, view_aux.addr());
  }
  if (projection || view) {
    multiply_into(c, site(3), guest_data::ViewAuxB, guest_data::ViewMatrix, guest_data::AuxMatrixB);
  }
  if (projection || world) {
    multiply_into(c, site(4), guest_data::WorldViewAuxB, guest_data::WorldMatrix,
                  guest_data::ViewAuxB);
  }
  if (projection || view) {
    multiply_into(c, site(5), self + Renderer::kViewProjection, guest_data::ViewMatrix,
                  guest_data::ProjectionMatrix);
  }
  st8(guest_data::RendererStateBytes + TM::kDirtyAuxA, 0);
  st8(unplaced_datum(guest_unplaced_data::TransformDirtyExtra), 0);
  st8(guest_data::RendererStateBytes + TM::kDirtyView, 0);
  st8(guest_data::RendererStateBytes + TM::kDirtyProjection, 0);
  st8(guest_data::RendererStateBytes + TM::kDirtyWorld, 0);
  c.ret(0);
}

// cdecl (box, matrix): the eight corners through the matrix; EAX = -1 all inside, 0 all outside
// one plane, 1 crossing.
GUEST_FUNCTION(0x1D1040, Box_TransformCornersCull) {
  const uint32_t box = c.arg(0);
  const uint32_t matrix = c.arg(1);
  const float unit = ldf32(guest_data::FloatOne);
  uint32_t near_codes = 0;  // the corners at the minimum z, one byte each
  uint32_t far_codes = 0;   // those at the maximum z
  {
    GuestLocal point(c, 16);
    GuestLocal out(c, 16);
    uint32_t n = 0;
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t x_from = (k & 1) != 0 ? CullBox::kMax : CullBox::kMin;
      const uint32_t y_from = (k & 2) != 0 ? CullBox::kMax : CullBox::kMin;
      for (uint32_t z_from : {CullBox::kMin, CullBox::kMax}) {
        st32(point + Vec4::kX, ld32(box + x_from + Vec4::kX));
        st32(point + Vec4::kY, ld32(box + y_from + Vec4::kY));
        st32(point + Vec4::kZ, ld32(box + z_from + Vec4::kZ));
        stf32(point + Vec4::kW, unit);
        c.icall_std(site(++n), guest_addr::Xgx_VectorTransform, out.addr(), point.addr(), matrix);
        const uint32_t code = clip_outcode(ldf32(out + Vec4::kX), ldf32(out + Vec4::kY),
                                           ldf32(out + Vec4::kZ), ldf32(out + Vec4::kW));
        if (z_from == CullBox::kMin) {
          near_codes |= code << (8 * k);
        } else {
          far_codes |= code << (8 * k);
        }
      }
    }
  }
  int32_t answer = CullResult::kCrossing;
  if (near_codes == 0 && far_codes == 0) {
    answer = CullResult::kInside;
  } else {
    for (int b = 5; b >= 0; --b) {
      const uint32_t m = 0x20202020u >> (5 - b);
      if ((near_codes & m) == m && (far_codes & m) == m) {
        answer = CullResult::kOutside;
        break;
      }
    }
  }
  c.g_eax = static_cast<uint32_t>(answer);
  c.ret(0);
}

// cdecl (sphere, matrix): the centre through the matrix, the radius scaled per axis; EAX = 0
// outside (in depth only before the near plane), -1 centre inside the side planes, else 1.
GUEST_FUNCTION(0x1D1250, Sphere_TransformCull) {
  const uint32_t sphere = c.arg(0);
  const uint32_t matrix = c.arg(1);
  float x, y, z, w;
  {
    GuestLocal point(c, 16);
    GuestLocal out(c, 16);
    guest_copy(point.addr(), sphere + CullSphere::kCentre, 12);
    stf32(point + Vec4::kW, ldf32(guest_data::FloatOne));
    c.icall_std(site(1), guest_addr::Xgx_VectorTransform, out.addr(), point.addr(), matrix);
    x = ldf32(out + Vec4::kX);
    y = ldf32(out + Vec4::kY);
    z = ldf32(out + Vec4::kZ);
    w = ldf32(out + Vec4::kW);
  }
  // The radius, its three scaled forms and the sums tested stay on the x87 stack.
  const float a = std::fabs(w);
  double r = ldf32(sphere + CullSphere::kRadius);
  if (a < r) r = c.fprec(r * ldf32(unplaced_datum(guest_unplaced_data::SphereCloseScale)));
  const uint32_t scale = guest_data::CullRadiusScale;
  const double sx = c.fprec(ldf32(scale + Vec4::kX) * r);
  const double sy = c.fprec(ldf32(scale + Vec4::kY) * r);
  const double sz = c.fprec(ldf32(scale + Vec4::kZ) * r);
  int32_t answer;
  if (c.fprec(z + sz) < 0.0 || c.fprec(x + sx) < -a || c.fprec(x - sx) > a ||
      c.fprec(y + sy) < -a || c.fprec(y - sy) > a) {
    answer = CullResult::kOutside;
  } else if (-a <= x && x <= a && -a <= y && y <= a) {
    answer = CullResult::kInside;
  } else {
    answer = CullResult::kCrossing;
  }
  c.g_eax = static_cast<uint32_t>(answer);
  c.ret(0);
}
