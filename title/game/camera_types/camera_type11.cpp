// Camera type 11, the orbiting camera: its set-up, the point it looks at, the hand-over from the
// previous camera and the pad step that turns the sticks into zoom and turn values.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Widened to double, so the sums below are worked in double and narrowed only where a result is
// stored.
double t11_const(uint32_t addr) { return ldf32(addr); }

}  // namespace

GUEST_FUNCTION(0x137370, CameraType11_SetUp) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ReturnTrue, self);
  // Only AL is tested. On a zero answer no field is touched, and EAX is 2 either way.
  if (c.al() != 0) {
    stf32(self + Camera::kHeading, 0.0f);
    st32(self + Camera::kPolar, CameraType11::kPolarBits);
    // With no target, CameraType11_Update returns early, so the camera stands still until a target
    // is set.
    st32(self + Camera::kTarget, 0);
    st32(self + Camera::kFlags, 0);
    st32(self + Camera::kViewAngle, CameraType11::kViewAngleBits);
    stf32(self + Camera::kDistance, CameraType11::kDistance);
    stf32(self + Camera::kParam576, CameraType11::kDistance);
    guest_fill32(self + CameraType11::kOrbitEye, 0, 4);
    // Eight words cover two vectors in one fill, which relies on the look-at lying directly behind
    // the eye.
    guest_fill32(self + Camera::kEye, 0, 8);  // eye and look-at
    GuestVec4{self + Camera::kTypeVector}.store({0.0f, 1.0f, 0.0f, 0.0f});
    guest_fill32(self + Camera::kTargetOffset, 0, 4);
    st32(self + CameraType11::kFollowDeadZone, 0);
    st32(self + CameraType11::kBlendSteps, 0);
    st32(self + CameraType11::kPullIn, 0);
    st32(self + Camera::kEffectState, 0);
    guest_fill32(self + Camera::kTargetOffset, 0, 4);
    uint32_t scene = ld32(self + Camera::kSceneObject);
    if (scene != 0) st32(scene + CameraTarget::kMode384, 1);
    // The resting rates are written first and then copied to the live ones, which
    // CameraType11_LookStep reads as divisors: a larger value makes the camera follow more slowly.
    uint32_t rest = self + CameraType11::kFollowRatesRest;
    st32(rest + Vec4::kW, 0);
    stf32(rest + Vec4::kX, CameraType11::kFollowRate);
    stf32(rest + Vec4::kY, CameraType11::kFollowRate);
    stf32(rest + Vec4::kZ, CameraType11::kFollowRate);
    GuestVec4{self + CameraType11::kFollowRates}.copy_from(GuestVec4{rest});
  }
  c.g_eax = 2;
  c.ret(0);
}

// (out): the target's attachment point, raised-position offset remembered; without it the raised
// position plus the remembered offset, which decays; without a target the look-at. EAX = out.
GUEST_FUNCTION(0x1374D0, CameraType11_GetTargetPoint) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  // Cleared on each call, so it is non-zero only after the fallback below has run.
  // CameraType11_ResolveEye adds it to the height it probes from.
  st32(self + CameraType11::kLookHeight, 0);
  uint32_t target = ld32(self + Camera::kTarget);
  if (target == 0) {
    GuestVec4{out}.copy_from(GuestVec4{self + Camera::kLookAt});
  } else {
    GuestLocal q(c, CameraAttachedNode::kQueryRecordSize, 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, target, CameraType11::kAttachmentQuery,
                 q.addr(), CameraType11::kAttachmentKind, 0u);
    double raise = t11_const(guest_data::FloatOneAndHalf);
    uint32_t pos = target + CameraTarget::kPosition;
    uint32_t off = self + Camera::kTargetOffset;
    if (c.g_eax != 0) {
      uint32_t qa = q.addr();
      // The offset is the attachment point minus the raised position, so the fallback can rebuild
      // the same point. With a raise of 1.5, position y 20 and attachment y 22 the offset is 0.5;
      // if the attachment is lost next time, 20 + 1.5 + 0.5 gives 22 again and the look-at does
      // not jump.
      stf32(off + Vec4::kX, static_cast<float>(c.fprec(static_cast<double>(ldf32(qa + Vec4::kX)) - ldf32(pos + Vec4::kX))));
      double ty = c.fprec(ldf32(pos + Vec4::kY) + raise);
      stf32(off + Vec4::kY, static_cast<float>(c.fprec(ldf32(qa + Vec4::kY) - ty)));
      stf32(off + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(ldf32(qa + Vec4::kZ)) - ldf32(pos + Vec4::kZ))));
      stf32(off + Vec4::kW, static_cast<float>(c.fprec(static_cast<double>(ldf32(qa + Vec4::kW)) - ldf32(pos + Vec4::kW))));
      GuestVec4{out}.copy_from(GuestVec4{qa});
    } else {
      float px = ldf32(pos + Vec4::kX), py = ldf32(pos + Vec4::kY);
      float pz = ldf32(pos + Vec4::kZ), pw = ldf32(pos + Vec4::kW);
      // The title reads the active character's fields unchecked; without one there is nothing to
      // read and the target's own height stands.
      uint32_t ch = ld32(guest_data::ActiveCharacter);
      // In this state the character's floor height replaces the target's own y, while x, z and w
      // still come from the target.
      if (ch != 0 && ld32(ch + CameraCharacter::kKind) == CameraCharacter::kKindFloor &&
          (ld8(ch + CameraCharacter::kStateBits) & CameraCharacter::kStateFloor) != 0) {
        py = ldf32(ch + CameraCharacter::kFloorY);
      }
      st32(self + CameraType11::kLookHeight, CameraType11::kFallbackHeightBits);
      stf32(out + Vec4::kX, static_cast<float>(c.fprec(px + static_cast<double>(ldf32(off + Vec4::kX)))));
      double ry = c.fprec(py + raise);
      stf32(out + Vec4::kY, static_cast<float>(c.fprec(ry + ldf32(off + Vec4::kY))));
      stf32(out + Vec4::kZ, static_cast<float>(c.fprec(pz + static_cast<double>(ldf32(off + Vec4::kZ)))));
      stf32(out + Vec4::kW, static_cast<float>(c.fprec(pw + static_cast<double>(ldf32(off + Vec4::kW)))));
      // The offset shrinks after it has been used, so the first call without an attachment still
      // applies it in full. It shrinks once per call, not per unit of time, so an extra call in a
      // frame would speed up the decay.
      double decay = t11_const(guest_data::Float_2F3018);
      for (uint32_t i = 0; i < 4; ++i) {
        uint32_t a = off + 4 * i;
        stf32(a, static_cast<float>(c.fprec(ldf32(a) * decay)));
      }
    }
  }
  c.g_eax = out;
  c.ret(4);
}

// (previous): the base hand-over, then the orbit eye a little behind the eye along the view line
// and the target offset taken from the previous camera's look-at.
GUEST_FUNCTION(0x137C60, CameraType11_TakeOverView) {
  uint32_t self = c.g_ecx;
  uint32_t previous = c.arg(0);
  // The base runs first because the eye and look-at used below are read from the camera after it.
  c.icall_this(site(1), guest_addr::Camera_TakeOverFrom, self, previous);
  uint32_t eye = self + Camera::kEye, look = self + Camera::kLookAt;
  double zero = t11_const(guest_data::FloatZero);
  float d[4];
  for (uint32_t i = 0; i < 3; ++i) d[i] = static_cast<float>(c.fprec(static_cast<double>(ldf32(look + 4 * i)) - ldf32(eye + 4 * i)));
  d[3] = static_cast<float>(zero);
  double sum = c.fprec(c.fprec(c.fprec(static_cast<double>(d[0]) * d[0]) + c.fprec(static_cast<double>(d[1]) * d[1])) +
                       c.fprec(static_cast<double>(d[2]) * d[2]));
  double len = sum < zero ? zero : c.fprec_sqrt(sum);
  // Taken from the true length before the direction is normalised. CameraType11_Update later
  // places the eye at the orbit distance less this same constant, so an orbit eye at len + k
  // brings the eye back to len and the hand-over shows no jump.
  double along = c.fprec(len + t11_const(guest_data::Float_2F61A0));
  // A line too short to normalise is left as it is, which avoids dividing by a length near zero;
  // the orbit eye then lands almost on the look-at.
  if (len > t11_const(guest_data::NormaliseMinLength_2F03A0)) {
    double s = c.fprec(t11_const(guest_data::FloatOne) / len);
    for (float& v : d) v = static_cast<float>(c.fprec(v * s));
  }
  uint32_t orbit = self + CameraType11::kOrbitEye;
  // For an eye at z 0, a look-at at z 10 and the constant k, d is 1 along z, along is 10 + k and
  // the orbit eye's z is 10 - (10 + k) = -k, just behind the eye. d[3] is zero, so w is the
  // look-at's.
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(orbit + 4 * i, static_cast<float>(c.fprec(static_cast<double>(ldf32(look + 4 * i)) - c.fprec(d[i] * along))));
  }
  // The title hands a missing previous camera on to the offset getter, which reads its fields;
  // without one the target offset is left as it is.
  if (previous != 0) {
    GuestLocal r(c, Vec4::kSize, 4);
    c.icall_this(site(2), guest_addr::Camera_TargetOffset, previous, r.addr());
    uint32_t off = self + Camera::kTargetOffset;
    uint32_t ra = r.addr();
    st32(off + Vec4::kX, ld32(ra + Vec4::kX));
    // The raise is taken off here because the fallback in CameraType11_GetTargetPoint adds it
    // again. The other three components are moved as raw words.
    stf32(off + Vec4::kY, static_cast<float>(c.fprec(ldf32(ra + Vec4::kY) - t11_const(guest_data::FloatOneAndHalf))));
    st32(off + Vec4::kZ, ld32(ra + Vec4::kZ));
    st32(off + Vec4::kW, ld32(ra + Vec4::kW));
  }
  c.ret(4);
}

// (zoom, turn): the pad's idle state and count, the two inputs scaled by the frame time and the
// orbit distance kept between its limits. With input switched off the distance eases back to
// its lower limit and zoom and turn are not written.
GUEST_FUNCTION(0x1397B0, CameraType11_PadInputStep) {
  uint32_t self = c.g_ecx;
  uint32_t zoom_out = c.arg(0), turn_out = c.arg(1);
  uint32_t dist = self + Camera::kDistance;
  uint32_t flags_at = self + Camera::kFlags;
  double upper = t11_const(guest_data::FloatTenth);
  // Neither output is written on this path, so the caller must set both beforehand, as
  // CameraType11_Update does with zeros.
  if ((ld32(flags_at) & CameraType11::kFlagsNoInput) != 0) {
    double e = c.fprec(c.fprec(t11_const(guest_data::Float_2F1A44) - ldf32(dist)) * t11_const(guest_data::Float_2F61A0));
    // The step is a share of the remaining gap with a cap, so a large gap closes at a steady pace
    // and a small one slows down near the limit. Each direction has its own cap constant.
    if (std::fabs(e) > upper) e = e < 0.0 ? t11_const(guest_data::Float_318B88) : upper;
    stf32(dist, static_cast<float>(c.fprec(ldf32(dist) + e)));
    c.ret(8);
    return;
  }
  // The idle bit is built afresh on each call, while the long-idle and button bits last from one
  // call to the next.
  st32(flags_at, ld32(flags_at) & ~CameraType11::kFlagIdle);
  c.icall(site(1), guest_addr::ActivePadIsIdle);
  if (c.al() != 0) st32(flags_at, ld32(flags_at) | CameraType11::kFlagIdle);
  if ((ld32(flags_at) & CameraType11::kFlagIdle) != 0) {
    int32_t n = lds32(self + CameraType11::kIdleCount) + 1;
    st32(self + CameraType11::kIdleCount, static_cast<uint32_t>(n));
    // The count must pass the limit, so the flag comes on the call after kIdleLimit idle ones in a
    // row. The count then restarts, but the flag stays until the pad is used or
    // CameraType11_Update has finished its turn.
    if (n > CameraType11::kIdleLimit) {
      st32(flags_at, ld32(flags_at) | CameraType11::kFlagLongIdle);
      st32(self + CameraType11::kIdleCount, 0);
    }
  } else {
    // Using the pad cancels a running automatic turn. The button bit is set again below while the
    // button is down, and because the idle branch does not clear it, it can outlast the press
    // until the turn is done.
    st32(flags_at, ld32(flags_at) & ~(CameraType11::kFlagLongIdle | CameraType11::kFlagButton));
    st32(self + CameraType11::kIdleCount, 0);
  }
  uint32_t port = ld8(guest_data::ActivePadIndex);
  uint32_t pad = ld32(guest_data::PadManagerObject);
  double frame = ldf32(guest_data::BaseOverFrameRate);
  // Sticks lie a port stride apart for each port, the button words further down only four bytes
  // apart.
  double zoom = c.fprec(c.fprec(upper * frame) * ldf32(pad + CameraPad::kStickB + CameraPad::kPortStride * port));
  stf32(zoom_out, static_cast<float>(zoom));
  double turn = c.fprec(c.fprec(t11_const(guest_data::Float_2EE920) * frame) *
                        ldf32(pad + CameraPad::kStickA + CameraPad::kPortStride * port));
  stf32(turn_out, static_cast<float>(turn));
  if ((ld32(pad + CameraPad::kButtons + 4 * port) & CameraType11::kPadButton) != 0) {
    st32(flags_at, ld32(flags_at) | CameraType11::kFlagButton);
  }
  // Read back from the output, so the test works on the value as rounded to a float. With no zoom
  // input the distance goes straight to its resting value; CameraType11_Update does the easing
  // towards it.
  double z = ldf32(zoom_out);
  if (std::fabs(z) <= t11_const(guest_data::FloatTenThousandth)) {
    stf32(dist, CameraType11::kDistance);
  } else {
    stf32(dist, static_cast<float>(c.fprec(ldf32(dist) + z)));
  }
  // Passing ten returns to the resting distance, not to ten: 9.95 plus a zoom of 0.1 gives 10.05,
  // which is replaced by kDistance.
  if (ldf32(dist) > t11_const(guest_data::FloatTen)) stf32(dist, CameraType11::kDistance);
  if (ldf32(dist) < t11_const(guest_data::Float_2F1A44)) stf32(dist, CameraType11::kNearDistance);
  c.ret(8);
}
