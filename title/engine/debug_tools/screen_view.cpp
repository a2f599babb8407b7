// The screen view's transform update.
#include "title/engine/debug_tools/screen_view.h"

#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/debug_tools/view_params.h"
#include "title/engine/renderer/screen_pass.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/platform.h"

namespace {

struct SvVec {
  float x, y, z, w;
};

SvVec sv_load(uint32_t a) {
  return {ldf32(a + Vec4::kX), ldf32(a + Vec4::kY), ldf32(a + Vec4::kZ), ldf32(a + Vec4::kW)};
}

// All four components count, so a difference of two points adds nothing through w only while both
// have the same w.
float sv_dot4(const SvVec& a, const SvVec& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// The square root on the x87 unit narrowed to a float; 0 for a negative or NaN sum.
float sv_length_of(GuestContext& c, float sum) {
  // Written as a negated test because NaN fails every comparison; sum < 0 would let it through.
  // The 0 returned then counts as too short for the axis fallbacks.
  if (!(sum >= 0.0f)) return 0.0f;
  c.fpush(static_cast<double>(sum));
  x87_op_fsqrt(c);
  return static_cast<float>(c.fpop());
}

SvVec sv_scale(const SvVec& v, float k) { return {v.x * k, v.y * k, v.z * k, v.w * k}; }

// e - k x v, component by component.
SvVec sv_minus_scaled(const SvVec& e, float k, const SvVec& v) {
  // With k = e . v and v of unit length this removes the part of e along v: e = (0, 1, 0), v = (0,
  // 0.6, 0.8), k = 0.6 gives (0, 0.64, -0.48).
  return {e.x - k * v.x, e.y - k * v.y, e.z - k * v.z, e.w - k * v.w};
}

// Also writes a lone four-float vector, as row 0 of a matrix at its address.
void sv_store_row(uint32_t m, uint32_t row, float a, float b, float c2, float d) {
  stf32(m + Matrix4::element(row, 0), a);
  stf32(m + Matrix4::element(row, 1), b);
  stf32(m + Matrix4::element(row, 2), c2);
  stf32(m + Matrix4::element(row, 3), d);
}

// Indices count from 1, as in matrix notation: sv_p(p, 3, 4) reads element(2, 3).
float sv_p(uint32_t m, uint32_t i, uint32_t j) { return ldf32(m + Matrix4::element(i - 1, j - 1)); }

}  // namespace

// The viewport constants of the vertex programs: (K, K, K, K), the half height as the scales with
// the depth factor, and the viewport's centre plus the pixel bias; loaded 168, 58, 59.
GUEST_FUNCTION(0x1E01E0, ScreenView_LoadViewportConstants) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ViewParams_GetViewport, self);
  const uint32_t vp = c.g_eax;
  const float x = ldf32(vp + Vec4::kX);
  const float y = ldf32(vp + Vec4::kY);
  const float w = ldf32(vp + Vec4::kZ);
  const float h = ldf32(vp + Vec4::kW);
  const float k = ldf32(guest_data::FloatOne);
  const float half = ldf32(guest_data::FloatHalf);
  const float l = ldf32(guest_data::DepthRangeFactor);
  const float bias = ldf32(guest_data::PixelCentreOffset);
  {
    // The three vectors live in guest memory because the constant call takes a guest address; the
    // block keeps them allocated until the last call returns.
    GuestLocal consts(c, 3 * Vec4::kSize, 4);
    const uint32_t c168 = consts.addr();
    const uint32_t c58 = c168 + Vec4::kSize;
    const uint32_t c59 = c58 + Vec4::kSize;
    sv_store_row(c168, 0, k, k, k, k);
    // The height sets both scales, since the width's share is already in the projection's x scale.
    // A height of 480 gives 240 and -240; the minus sign turns y downwards.
    sv_store_row(c58, 0, half * h, -(half * h), l, k);
    sv_store_row(c59, 0, x + w * half + bias, y + h * half + bias, 0.0f, 0.0f);
    const uint32_t regs[3] = {ScreenViewConstants::kUnitRegister,
                              ScreenViewConstants::kScaleRegister,
                              ScreenViewConstants::kOffsetRegister};
    const uint32_t data[3] = {c168, c58, c59};
    for (uint32_t i = 0; i < 3; ++i) {
      // Register number and data address travel in ecx and edx, which a callee may overwrite, so
      // both are set again for each call.
      c.g_ecx = regs[i];
      c.g_edx = data[i];
      c.icall(site(2 + i), guest_addr::Gfx_SetVertexShaderConstant4);
    }
  }
  c.ret(0);
}

// Scales the projection by s = L x (K / far) (a diagonal matrix times P), sets the depth clip
// range and keeps s with the two depth values of the scaled projection.
GUEST_FUNCTION(0x1E0310, ScreenView_FinishProjection) {
  const uint32_t self = c.g_ecx;
  const uint32_t p = self + ScreenView::kProjection;
  const float k = ldf32(guest_data::FloatOne);
  const float l = ldf32(guest_data::DepthRangeFactor);
  const float n = ldf32(self + ViewParams::kNear);
  const float f = ldf32(self + ViewParams::kFar);
  // With L = 2, K = 1 and far = 101, s is 2 / 101, about 0.0198. The grouping fixes the float
  // rounding, so rearranging it can change the last bit.
  const float s = l * (k / f);
  {
    GuestLocal d(c, Matrix4::kSize, 4);
    guest_fill(d.addr(), 0, Matrix4::kSize);
    for (uint32_t i = 0; i < 4; ++i) stf32(d + Matrix4::element(i, i), s);
    // The product overwrites p, so a caller that needs the unscaled projection must copy it first.
    c.icall_std(site(1), guest_addr::Xgx_MatrixMultiply, p, d.addr(), p);
  }
  stf32(guest_data::ProjectionDepthValues + ProjectionDepthValues::kScale, s);
  const float p33 = sv_p(p, 3, 3);
  const float p34 = sv_p(p, 3, 4);
  const float p43 = sv_p(p, 4, 3);
  const float p44 = sv_p(p, 4, 4);
  // Both values come from the scaled entries. For near 1 and far 101 they reduce to near x s and
  // far x s: az = s, bz = 101 s. The divisor p33 - p34 is proportional to near, so near must not
  // be 0.
  const float az = p44 - p34 * (p43 / p33);
  const float bz = p44 + p34 * ((p44 - p43) / (p33 - p34));
  float far_clip;
  const uint32_t far_bits = ScreenViewConstants::kFarClipBits;
  // Copies the bit pattern; a numeric conversion would give a value above 1.2 billion instead.
  std::memcpy(&far_clip, &far_bits, sizeof far_clip);
  c.icall_std(site(2), guest_addr::Gfx_SetDepthClipPlanes, l * (n * (k / f)), far_clip,
              ScreenViewConstants::kClipMode);
  stf32(guest_data::ProjectionDepthValues + ProjectionDepthValues::kNearDepth, k + az);
  stf32(guest_data::ProjectionDepthValues + ProjectionDepthValues::kFarDepth, bz - k);
  c.ret(0);
}

// The whole update: view and orientation from the look-at, the projection and its scaled copy,
// the screen matrix, the symmetric-depth projection with its transformed unit vector, then the
// renderer is told. An up vector that no fallback makes usable ends the update after the eye and
// the view direction have been written.
GUEST_FUNCTION(0x1E0460, ScreenView_UpdateTransforms) {
  const uint32_t self = c.g_ecx;
  const uint32_t renderer = ld32(guest_data::RendererObject);
  if ((ld32(self + ViewParams::kDebugFlags) & ViewParams::kDebugLookAt) != 0) {
    c.icall_cdecl(site(1), guest_addr::Debug_Printf, self,
                  guest_data::ScreenView_UpdateTransformsFormat);
  }
  const float k = ldf32(guest_data::FloatOne);
  const float half = ldf32(guest_data::FloatHalf);

  // Cotangent of half the field of view.
  c.icall_this(site(2), guest_addr::Item_GetFloat24, self);
  // The field of view is in ST0 after the call. The product stays on the x87 stack at the control
  // word's precision; narrowing it to a float here could change the cotangent's last bit.
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(half));
  x87_op_fsincos(c);  // ST0 = cos, ST1 = sin
  // The pops must follow stack order, cosine before sine, and both are needed to leave the stack
  // balanced.
  const double cosine = c.fpop();
  const double sine = c.fpop();
  const float cot = static_cast<float>(c.fprec_div(cosine, sine));
  const float ys = cot;

  float aspect =
      ld8(self + ScreenView::kAspectCorrection) != 0 ? ldf32(guest_data::FloatThreeQuarters) : k;
  if (ld8(guest_data::WidescreenFlag) != 0) aspect = ldf32(guest_data::FloatThreeQuarters) * aspect;
  const float screen_w =
      static_cast<float>(ld16(renderer + Renderer::kConfig + Renderer::kConfigScreenWidth));
  const float screen_h =
      static_cast<float>(ld16(renderer + Renderer::kConfig + Renderer::kConfigScreenHeight));
  // On a 640 x 480 screen with aspect 1 and a 90 degree field, cot is 1 and xs is 4 / 3.
  const float xs = cot * (aspect * (screen_w / screen_h));

  c.icall_this(site(3), guest_addr::ViewParams_GetViewport, self);
  const float h1 = ldf32(c.g_eax + Vec4::kW);
  c.icall_this(site(4), guest_addr::ViewParams_GetViewport, self);
  const float h2 = ldf32(c.g_eax + Vec4::kW);

  // The view direction: eye - target, normalised when long enough.
  const SvVec eye = sv_load(self + ViewParams::kEye);
  const SvVec target = sv_load(self + ViewParams::kTarget);
  SvVec d{eye.x - target.x, eye.y - target.y, eye.z - target.z, eye.w - target.w};
  // Only x, y and z count here, unlike the forward axis below, whose length includes w.
  const float s2 = d.x * d.x + d.y * d.y + d.z * d.z;
  if (s2 >= 0.0f) {
    const float len = sv_length_of(c, s2);
    // A shorter vector is stored as it is, so an eye on its target yields a zero direction.
    if (len > ldf32(guest_data::NormaliseMinLength)) {
      const float scale = k / len;
      d.x = d.x * scale;
      d.y = d.y * scale;
      d.z = d.z * scale;
    }
  }
  d.w = 0.0f;
  guest_copy(renderer + Renderer::kClearedFloats, self + ViewParams::kEye, Vec4::kSize);
  const uint32_t dir = renderer + ScreenViewOutputs::kRendererViewDirection;
  sv_store_row(dir, 0, d.x, d.y, d.z, 0.0f);
  guest_copy(guest_data::ScreenPassObject + ScreenViewOutputs::kScreenPassEye,
             self + ViewParams::kEye, ScreenViewOutputs::kEyeTargetBytes);
  guest_copy(guest_data::ScreenPassObject + ScreenViewOutputs::kScreenPassTarget,
             self + ViewParams::kTarget, ScreenViewOutputs::kEyeTargetBytes);

  // Forward axis.
  const float e2 = ldf32(guest_data::ClothStickMotionSq);
  SvVec fwd{target.x - eye.x, target.y - eye.y, target.z - eye.z, target.w - eye.w};
  float l = sv_length_of(c, sv_dot4(fwd, fwd));
  // l becomes K together with the replacement axis, so the division below leaves +Z at unit
  // length.
  if (l < e2) {
    fwd = {0.0f, 0.0f, k, 0.0f};
    l = k;
  }
  const SvVec fn = sv_scale(fwd, k / l);

  // Up axis, with its two fallbacks.
  const SvVec up = sv_load(self + ViewParams::kUp);
  // Takes out the part of up along fn, so the given up vector need not be perpendicular or of unit
  // length.
  SvVec u = sv_minus_scaled(up, sv_dot4(up, fn), fn);
  float ul = sv_length_of(c, sv_dot4(u, u));
  if (ul < e2) {
    // The dot product of +Y with fn is just fn.y, hence the factor; the +Z attempt uses fn.z
    // likewise.
    u = sv_minus_scaled(SvVec{0.0f, k, 0.0f, 0.0f}, fn.y, fn);
    ul = sv_length_of(c, sv_dot4(u, u));
    if (ul < e2) {
      u = sv_minus_scaled(SvVec{0.0f, 0.0f, k, 0.0f}, fn.z, fn);
      ul = sv_length_of(c, sv_dot4(u, u));
      // A unit fn cannot lie along both Y and Z, so this takes an unusually large threshold or a
      // NaN. The matrices and dirty bytes keep their earlier contents.
      if (ul < e2) {
        c.ret(0);
        return;
      }
    }
  }
  const SvVec un = sv_scale(u, k / ul);
  // The cross product un x fn. Both are perpendicular unit vectors, so r needs no normalising; un
  // = +Y and fn = +Z give +X.
  const SvVec r{un.y * fn.z - un.z * fn.y, fn.x * un.z - un.x * fn.z, un.x * fn.y - fn.x * un.y,
                0.0f};

  const uint32_t v = guest_data::ViewMatrix;
  sv_store_row(v, 0, r.x, un.x, fn.x, 0.0f);
  sv_store_row(v, 1, r.y, un.y, fn.y, 0.0f);
  sv_store_row(v, 2, r.z, un.z, fn.z, 0.0f);
  // The axes fill the columns above, and this row moves the eye to the origin: eye (0, 0, -10)
  // with fn = +Z gives 10 in z.
  sv_store_row(v, 3, -sv_dot4(r, eye), -sv_dot4(un, eye), -sv_dot4(fn, eye), k);
  const uint32_t o = guest_data::OrientationMatrix;
  sv_store_row(o, 0, r.x, r.y, r.z, 0.0f);
  sv_store_row(o, 1, un.x, un.y, un.z, 0.0f);
  sv_store_row(o, 2, fn.x, fn.y, fn.z, 0.0f);
  sv_store_row(o, 3, 0.0f, 0.0f, 0.0f, k);
  st8(guest_data::RendererStateBytes + ScreenViewOutputs::kViewDirty, 1);

  const float sx =
      ldf32(self + ScreenView::kOffsetX) + ldf32(self + ViewParams::kViewport + Vec4::kX);
  const float sy =
      ldf32(self + ScreenView::kOffsetY) + ldf32(self + ViewParams::kViewport + Vec4::kY);

  // The projection.
  const float n = ldf32(self + ViewParams::kNear);
  const float f = ldf32(self + ViewParams::kFar);
  const float d0 = ldf32(self + ViewParams::kDepthMin);
  const float d1 = ldf32(self + ViewParams::kDepthMax);
  // Near and far must differ. For 1 and 101, inv is 0.01 and q is 1.01; after division by z, depth
  // q - q x n / z is 0 at near and 1 at far.
  const float inv = k / (f - n);
  const float q = inv * f;
  const uint32_t p = self + ScreenView::kProjection;
  sv_store_row(p, 0, xs, 0.0f, 0.0f, 0.0f);
  sv_store_row(p, 1, 0.0f, ys, 0.0f, 0.0f);
  sv_store_row(p, 2, 0.0f, 0.0f, q, k);
  sv_store_row(p, 3, 0.0f, 0.0f, -(q * n), 0.0f);
  // In the screen matrix depth is z0 + z1 / z, which gives d1 at near and d0 at far. With range 0
  // to 1: -0.01 + 1.01 = 1 at near, and 0 at far.
  const float z0 = inv * (f * d0 - n * d1);
  const float z1 = n * (q * (d1 - d0));
  // Must come before ScreenView_FinishProjection, which scales p in place; the renderer's copy
  // stays unscaled, while the one in ProjectionMatrix is taken afterwards.
  guest_copy(renderer + Renderer::kBaseMatrix, p, Matrix4::kSize);

  c.call_this(site(5), ScreenView_FinishProjection, self);
  c.call_this(site(6), ScreenView_LoadViewportConstants, self);
  guest_copy(guest_data::ProjectionMatrix, p, Matrix4::kSize);

  // The screen matrix: view space straight to pixels.
  const uint32_t sm = guest_data::AuxMatrixB;
  sv_store_row(sm, 0, xs * (half * h1), 0.0f, 0.0f, 0.0f);
  sv_store_row(sm, 1, 0.0f, -(ys * (half * h2)), 0.0f, 0.0f);
  // The offsets sit in the z row, so the later division by z turns them into a constant pixel
  // shift.
  sv_store_row(sm, 2, sx, sy, z0, k);
  sv_store_row(sm, 3, 0.0f, 0.0f, z1, 0.0f);
  st8(guest_data::RendererStateBytes + ScreenViewOutputs::kScreenDirty, 1);

  // The symmetric-depth projection.
  c.icall_this(site(7), guest_addr::ViewParams_GetViewport, self);
  const float vw = ldf32(c.g_eax + Vec4::kZ);
  const float vh = ldf32(c.g_eax + Vec4::kW);
  const uint32_t m2 = guest_data::AuxMatrixA;
  // vh / vw cancels the screen ratio inside xs when the viewport has the screen's proportions: 4 /
  // 3 x 480 / 640 = 1.
  sv_store_row(m2, 0, xs * (vh / vw), 0.0f, 0.0f, 0.0f);
  sv_store_row(m2, 1, 0.0f, ys, 0.0f, 0.0f);
  // Depth runs from -1 to 1: for near 1 and far 101 the terms are 1.02 and -2.02, giving -1 at
  // near and 1 at far.
  sv_store_row(m2, 2, 0.0f, 0.0f, (n + f) / (f - n), k);
  sv_store_row(m2, 3, 0.0f, 0.0f, -((ldf32(guest_data::FloatTwo) * (f * n)) / (f - n)), 0.0f);
  st8(guest_data::RendererStateBytes + ScreenViewOutputs::kSymmetricDirty, 1);
  {
    GuestLocal vec(c, 2 * Vec4::kSize, 4);
    const uint32_t in = vec.addr();
    const uint32_t out = in + Vec4::kSize;
    // A vector of ones sums each column of m2, so the example view yields (1, 1, -1, 1).
    sv_store_row(in, 0, k, k, k, k);
    c.icall_std(site(8), guest_addr::Xgx_VectorTransform, out, in, m2);
    guest_copy(guest_data::CullRadiusScale, out, Vec4::kSize);
  }
  // Comes last, so the renderer is called with the matrices and their dirty bytes already in
  // place.
  c.vcall(site(9), renderer, ScreenViewOutputs::kRendererNotifySlot);
  c.ret(0);
}
