// The sequence object's lighting: one light whose direction follows the view (or the object a
// type-8 camera follows) and whose colour is sampled from the ground below a probe point and
// graded, with fixed greys for two records.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/class_factories/sequence_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

namespace {

namespace SequenceLight {
inline constexpr float kAbove = 2.0f;
inline constexpr float kBelow = 20.0f;
inline constexpr uint32_t kGreyRecord = 0x01000108u;
inline constexpr uint32_t kPaleRecord = 0x010000F4u;
inline constexpr uint32_t kPaleAnimation = 0x04000197u;
inline constexpr uint32_t kPaleBits = 0x3F333333u;  // 0.7
}  // namespace SequenceLight

// The probe point, the forward vector, the sampled colour and the graded colour.
namespace LightFrame {
inline constexpr uint32_t kProbe = 0;
inline constexpr uint32_t kForward = 16;
inline constexpr uint32_t kUnit = 32;
inline constexpr uint32_t kColour = 48;
inline constexpr uint32_t kGraded = 64;
inline constexpr uint32_t kSize = 80;
}  // namespace LightFrame

double lf(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// (x, y, z) and w scaled by N / |xyz| when |xyz|^2 = (x x + z z) + y y is not below Z and |xyz| is
// above E; left as they are otherwise. The components as the x87 holds them.
void normalise_xyzw(GuestContext& c, double v[4]) {
  double l2 = c.fprec_add(c.fprec_add(c.fprec_mul(v[0], v[0]), c.fprec_mul(v[2], v[2])), c.fprec_mul(v[1], v[1]));
  c.fcom(l2, lf(guest_data::FloatZero));
  if (c.g_fpu_cmp == -1 || c.g_fpu_cmp == 2) return;
  double len = c.fprec_sqrt(l2);
  c.fcom(len, lf(guest_data::NormaliseMinLength_2F03A0));
  if (c.g_fpu_cmp != 1) return;
  double inv = c.fprec_div(lf(guest_data::FloatOne), len);
  for (int i = 0; i < 4; ++i) v[i] = c.fprec_mul(v[i], inv);
}

}  // namespace

GUEST_FUNCTION(0xAD5F0, SequenceObject_UpdateLighting) {
  uint32_t self = c.g_ecx;
  uint32_t block = c.arg(0);
  if (ld8(self + SequenceObject::kLightingPending) == 0) return c.ret(4);
  GuestLocal frame(c, LightFrame::kSize);
  uint32_t f = frame.addr();
  uint32_t probe = f + LightFrame::kProbe;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestVec4{probe}.copy_from(GuestVec4{scene + SceneFields::kPosition});
  float u[4] = {0.0f, -3.0f, -2.0f, 0.0f};

  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t camera = owner != 0 ? ld32(owner + SequenceView::kOwnerCamera) : 0;
  if (camera != 0) {
    GuestVec4{probe}.copy_from(GuestVec4{camera + SequenceView::kCameraEye});
    c.icall_this(site(1), guest_addr::Camera_GetViewDirection, camera);
    uint32_t m = c.g_eax;
    for (uint32_t i = 0; i < 4; ++i) u[i] = ldf32(m + 4 * i);
    uint32_t target = ld32(camera + SequenceView::kCameraFollowed);
    if (ld32(camera + SequenceView::kCameraType) == SequenceView::kType8 && target != 0) {
      st8(self + SequenceObject::kLightingPending, 0);
      uint32_t unit = f + LightFrame::kUnit;
      uint32_t forward = f + LightFrame::kForward;
      stf32(unit + Vec4::kX, 0.0f);
      stf32(unit + Vec4::kY, 0.0f);
      stf32(unit + Vec4::kZ, 1.0f);
      stf32(unit + Vec4::kW, 0.0f);
      c.icall_std(site(2), guest_addr::Xgx_VectorTransform, forward, unit, target + SequenceView::kFollowedMatrix);
      // A, R, W and H stay on the x87 stack; U and the probe point are the stored vectors.
      uint32_t t = target + SequenceView::kFollowedTranslation;
      double r[4];
      for (uint32_t i = 0; i < 3; ++i) {
        double a = c.fprec_add(lf(t + 4 * i), lf(forward + 4 * i));
        r[i] = c.fprec_sub(a, lf(t + 4 * i));
      }
      r[3] = 0.0;
      normalise_xyzw(c, r);
      const double zero = lf(guest_data::FloatZero);
      double w[4] = {r[0], -c.fprec_sub(r[1], lf(guest_data::FloatHalf)), r[2], zero};
      normalise_xyzw(c, w);
      u[0] = static_cast<float>(w[0]);
      u[1] = static_cast<float>(w[1]);
      u[2] = static_cast<float>(w[2]);
      double h[4] = {w[0], 0.0, w[2], zero};
      normalise_xyzw(c, h);
      const double s = lf(guest_data::Float_31668C);
      for (uint32_t i = 0; i < 3; ++i) stf32(probe + 4 * i, static_cast<float>(c.fprec_add(lf(t + 4 * i), c.fprec_mul(s, h[i]))));
      stf32(probe + Vec4::kW, static_cast<float>(c.fprec_mul(s, h[3])));
    }
  }

  uint32_t colour = f + LightFrame::kColour;
  c.icall_cdecl(site(3), guest_addr::SampleGroundColour, colour, probe, SequenceLight::kAbove, SequenceLight::kBelow);
  c.icall_this(site(4), guest_addr::ColourGrade_Apply, guest_data::SharedColourGrade, f + LightFrame::kGraded, colour);
  uint32_t graded = c.g_eax;
  uint32_t v[3] = {ld32(graded + Vec4::kX), ld32(graded + Vec4::kY), ld32(graded + Vec4::kZ)};
  uint32_t record = ld32(self + SequenceObject::kRecordId);
  if (record == SequenceLight::kGreyRecord) {
    for (uint32_t& x : v) x = 0x3F000000u;  // 0.5
  } else if (record == SequenceLight::kPaleRecord && ld32(self + SequenceObject::kAnimationId) == SequenceLight::kPaleAnimation) {
    for (uint32_t& x : v) x = SequenceLight::kPaleBits;
  }
  st32(self + SequenceObject::kLightColour, v[0]);
  st32(self + SequenceObject::kLightGreen, v[1]);
  st32(self + SequenceObject::kLightBlue, v[2]);
  stf32(self + SequenceObject::kLightLevel, 0.0f);
  c.vcall(site(5), self, SequenceObject::kSlotSetLight, block, 0u, u[0], u[1], u[2], v[0], v[1], v[2]);
  c.icall_this(site(6), guest_addr::RegisteredObject_SetValue492, self, self + SequenceObject::kLighting);
  frame.release();
  c.ret(4);
}
