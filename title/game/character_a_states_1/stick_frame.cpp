// The delayed stick of the active character in the frame of a heading, and the dead-zone test of
// the active pad's first stick.
#include "runtime/core/guest.h"
#include "runtime/core/guest_x87_ops.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"

namespace {

// x87 sine and cosine of an angle, as FSIN and FCOS leave them.
double stick_sin(GuestContext& c, double a) {
  c.fpush(a);
  x87_op_fsin(c);
  return c.fpop();
}

double stick_cos(GuestContext& c, double a) {
  c.fpush(a);
  x87_op_fcos(c);
  return c.fpop();
}

}  // namespace

// Cdecl (out1, out2, heading); plain return. out1 = the world stick vector in the frame of the
// heading turned by a half turn, out2 = its across part laid back into world space.
GUEST_FUNCTION(0xF2A70, CharacterA_StickInHeadingFrame) {
  uint32_t out1 = c.arg(0);
  uint32_t out2 = c.arg(1);
  double heading = c.arg_f32(2);
  double a, m;
  {
    GuestLocal angle(c, 4, 4);
    GuestLocal magnitude(c, 4, 4);
    c.icall_this(site(1), guest_addr::Character_GetDelayedStick, ld32(guest_data::ActiveCharacter),
                 angle.addr(), magnitude.addr());
    a = ldf32(angle.addr());
    m = ldf32(magnitude.addr());
  }
  // The callers always run with a current camera; without one the camera's angle counts as 0
  // rather than being read through a null pointer.
  double cam_angle = 0.0;
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t camera = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  if (camera != 0) cam_angle = ldf32(camera + CameraModeState::kAngle);
  double k0 = ldf32(guest_data::FloatZero);
  double t = c.fprec(cam_angle + a);
  double st = stick_sin(c, t), ct = stick_cos(c, t);
  double x1 = c.fprec(c.fprec_mul(k0, ct) + c.fprec_mul(-m, st));
  double z1 = c.fprec(c.fprec_mul(-m, ct) - c.fprec_mul(k0, st));
  c.icall_cdecl(site(2), guest_addr::WrapAngle,
                static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatPi)) + heading)));
  double u = -c.fpop();
  st32(out1 + Vec4::kY, 0);
  st32(out1 + Vec4::kW, 0);
  double su = stick_sin(c, u), cu = stick_cos(c, u);
  double x = c.fprec(c.fprec_mul(x1, cu) + c.fprec_mul(z1, su));
  double z = c.fprec(c.fprec_mul(z1, cu) - c.fprec_mul(x1, su));
  stf32(out1 + Vec4::kX, static_cast<float>(x));
  stf32(out1 + Vec4::kZ, static_cast<float>(z));
  st32(out2 + Vec4::kY, 0);
  st32(out2 + Vec4::kW, 0);
  double sh = stick_sin(c, heading), ch = stick_cos(c, heading);
  stf32(out2 + Vec4::kX, static_cast<float>(c.fprec(c.fprec_mul(k0, sh) + c.fprec_mul(x, ch))));
  stf32(out2 + Vec4::kZ, static_cast<float>(c.fprec(c.fprec_mul(k0, ch) - c.fprec_mul(x, sh))));
  c.ret(0);
}

// No arguments; AL = 1 while the active pad's first stick rests inside the dead zone.
GUEST_FUNCTION(0xF2F10, ActivePadStickInDeadZone) {
  uint32_t rec = ld32(guest_data::PadManagerObject) + PadManagerBase::kAnalog +
                 PadManagerBase::kAnalogStride * ld8(guest_data::ActivePadIndex);
  double x = ldf32(rec + PadAnalogRecord::kLeftX);
  double y = ldf32(rec + PadAnalogRecord::kLeftY);
  double q = c.fprec(c.fprec(-x * -x) + c.fprec(y * y));
  bool rest;
  if (!(q >= static_cast<double>(ldf32(guest_data::FloatZero)))) {
    rest = true;
  } else {
    rest = c.fprec_sqrt(q) < static_cast<double>(ldf32(guest_data::Float_2F7758));
  }
  c.set_al(rest ? 1 : 0);
  c.ret(0);
}
