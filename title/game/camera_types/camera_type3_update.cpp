// Camera type 3 per frame: field-of-view smoothing, the approach step until the eye reaches the
// goal (then the hold step), or an immediate placement on the goal after a mode-1 creation.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_step_1.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

using camera_vec::Vec;

// Widening a float to double is exact, so a constant read this way adds no rounding of its own to
// the arithmetic.
double t3u_const(uint32_t addr) { return ldf32(addr); }

// y² + z² + x², in that order.
double t3u_length_sq(const GuestContext& c, const camera_vec::Kept& v) {
  // The order of the sum is part of the result: each product and sum is rounded at the current x87
  // precision, so adding x² earlier could change the last bit and tip a compare against a limit.
  return c.fprec_add(c.fprec_add(c.fprec_mul(v[1], v[1]), c.fprec_mul(v[2], v[2])),
                     c.fprec_mul(v[0], v[0]));
}

}  // namespace

// Sets the viewport and refreshes the goal, then branches on the carry-over flag: clear runs one
// hold or approach step, set places the camera. Both ways return 2 in eax.
GUEST_FUNCTION(0x13EDD0, CameraType3_Update) {
  uint32_t self = c.g_ecx;
  uint32_t flags_at = self + Camera::kFlags;
  uint32_t obj = ld32(self + Camera::kTarget);
  // The stepping path clears the first-frame flag at its end, so later frames keep this position.
  // The placement path leaves the flag set, and the next update records again.
  if ((ld32(flags_at) & CameraType3::kFlagFirstFrame) != 0 && obj != 0) {
    GuestVec4{self + CameraType3::kLastPosition}.copy_from(GuestVec4{obj + CameraTarget::kPosition});
  }
  uint32_t tuning = ld32(self + Camera::kTuning);
  c.icall_this(site(1), guest_addr::Item_GetFloat24, tuning);
  double r = c.fpop();
  double k0 = t3u_const(guest_data::FloatZero);
  // Moves a fraction of the way from the current angle r to the wanted one. With r 1, a wanted
  // angle of 3 and a factor of 0.5 the step is 1; a limit of 0.1 cuts it to 0.1 and 1.1 is passed
  // on.
  double x = c.fprec(c.fprec_sub(ldf32(self + Camera::kViewAngle), r) *
                     t3u_const(guest_data::Float_2F0AA4));
  double limit = t3u_const(guest_data::Float_318244);
  // The magnitude is tested against one limit, but a negative step is replaced by a constant of
  // its own.
  if (std::fabs(x) > limit) x = x < k0 ? t3u_const(guest_data::Float_31BA0C) : limit;
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  c.icall_this(site(2), guest_addr::View_SetViewportFromIntRect, tuning,
               owner + CameraTuning::kOwnerMarker, static_cast<float>(c.fprec_add(r, x)));
  uint32_t pair = owner + CameraTuning::kOwnerPair;
  if ((ld8(tuning + CameraTuning::kDebugFlags) & CameraTuning::kPrintPair) != 0) {
    c.icall_cdecl(site(3), guest_addr::Float_Identity, ldf32(pair + WordPair::kSecond));
    double second = c.fpop();
    c.icall_cdecl(site(4), guest_addr::Float_Identity, ldf32(pair + WordPair::kFirst));
    double first = c.fpop();
    c.icall_cdecl(site(5), guest_addr::Debug_Printf, tuning, guest_data::TextDebugCentreFormat, first, second);
  }
  // Copied as raw words, so the floats keep their exact bits.
  st32(tuning + CameraTuning::kPair + WordPair::kFirst, ld32(pair + WordPair::kFirst));
  st32(tuning + CameraTuning::kPair + WordPair::kSecond, ld32(pair + WordPair::kSecond));

  Vec g{};
  {
    GuestLocal goal(c, Vec4::kSize, 4);
    c.icall_this(site(6), guest_addr::CameraType3_ComputeGoal, self, goal.addr());
    g = camera_vec::load(goal.addr());
  }
  if ((ld32(flags_at) & Camera::kFlagCarryOver) == 0) {
    if (ld32(self + CameraType3::kSubMode) == CameraType3::kSubModeHold) {
      c.icall_this(site(7), guest_addr::CameraType3_HoldStep, self);
    } else {
      // The step runs first and the eye is loaded after it, so arrival is judged on the position
      // this frame ends with.
      c.icall_this(site(8), guest_addr::CameraType3_ApproachStep, self);
      Vec eye = camera_vec::load(self + Camera::kEye);
      // D = G - eye and E = eye - look-at are not stored.
      double q = t3u_length_sq(c, camera_vec::diff(c, g, eye));
      uint32_t ch = ld32(guest_data::ActiveCharacter);
      if (q < t3u_const(guest_data::Float_2FABC4) && ch != 0 &&
          ld32(ch + CameraCharacter::kKind) == CameraType3::kNearViewKind) {
        // The viewport was already set above, so this angle first acts as the smoothing target of
        // the next update.
        st32(self + Camera::kViewAngle, CameraType3::kNearViewBits);
      }
      // Both limits are squared distances, which saves a root. Being exactly at the limit does not
      // count as arrival.
      if (q < t3u_const(guest_data::Float_31EDC4)) {
        st32(self + CameraType3::kSubMode, CameraType3::kSubModeHold);
        camera_vec::Kept e = camera_vec::diff(c, eye, camera_vec::load(self + Camera::kLookAt));
        double s = t3u_length_sq(c, e);
        double len = s < k0 ? k0 : c.fprec_sqrt(s);
        c.icall_cdecl(site(9), guest_addr::ClampedArcSin, static_cast<float>(c.fprec(e[1] / len)));
        // The sign is turned: an eye above the look-at gives a negative pitch. For e = (0, 3, 4)
        // the length is 5 and the pitch is -asin 0.6.
        stf32(self + CameraType3::kPitch, static_cast<float>(-c.fpop()));
        float yaw = static_cast<float>(x87_step::fpatan(c, e[0], e[2]));
        // Target yaw and heading get the same value, so the hold step starts with no turn
        // outstanding.
        stf32(self + CameraType3::kTargetYaw, yaw);
        stf32(self + Camera::kHeading, yaw);
      }
    }
    // The word is read again here, so flag changes made by the calls above are kept.
    st32(flags_at, ld32(flags_at) & ~CameraType3::kFlagFirstFrame);
    c.icall_this(site(10), guest_addr::CameraViewMaths, self);
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  // Placed at once: the eye on the goal, looking along the turned look offset.
  Vec p{};
  {
    GuestLocal turned(c, Vec4::kSize, 4);
    Vec off = camera_vec::load(self + CameraType3::kLookOffset);
    uint32_t ang = obj + CameraAttachedNode::kAngles;
    c.icall_cdecl(site(11), guest_addr::RotateVector, turned.addr(), off[0], off[1], off[2], off[3],
                  ldf32(ang + Vec4::kX), ldf32(ang + Vec4::kY), ldf32(ang + Vec4::kZ), ldf32(ang + Vec4::kW),
                  CameraType3::kRotationMode);
    p = camera_vec::load(turned.addr());
  }
  Vec look = camera_vec::add(c, g, p);
  // With goal (1, 2, 3) and turned offset (0.5, 0.25, -1) the look-at is (1.5, 2.25, 2). Eye and
  // eye goal, like look-at and centre, are stored equal, so nothing is left to catch up.
  camera_vec::store(self + Camera::kLookAt, look);
  camera_vec::store(self + Camera::kEye, g);
  camera_vec::store(self + Camera::kEyeGoal, g);
  camera_vec::store(self + Camera::kCentre, look);
  // Clearing this flag makes the placement happen once; the next update takes the stepping path.
  st32(flags_at, ld32(flags_at) & ~Camera::kFlagCarryOver);
  st32(self + Camera::kHeading, ld32(obj + CameraTarget::kYaw));
  c.icall_this(site(12), guest_addr::Camera_DebugPrintVectors, self, self + Camera::kLookAt, self + Camera::kEye,
               self + Camera::kTypeVector);
  c.g_eax = 2;
  c.ret(0);
}
