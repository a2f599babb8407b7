// Mode 3: the companion circles the active character on a ring, trailing behind it while the pad
// is idle and heading for its spot while the player uses the pad.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// Trail leads to Wait, and Wait to GoToSpot when the count runs out; a pad in use jumps to
// GoToSpot from any step. No case leads back to Trail, which is set again only by the enter
// argument.
constexpr int32_t kMode3Trail = 0;
constexpr int32_t kMode3Wait = 1;
constexpr int32_t kMode3GoToSpot = 2;
constexpr uint32_t kMode3WaitFrames = 120;
// Keeps the low three bits as the spot number, 0 to 7: 0x1D gives 5.
constexpr uint32_t kMode3SpotMask = 7;
constexpr float kMode3ClampMargin = 0.5f;

// Marks the places where a value is stored as a 32-bit float. Adding or dropping one of these
// roundings changes the last bits of the result.
float mode3_f32(double v) { return static_cast<float>(v); }

// atan2(a, b) on the x87: FPATAN with a in ST1 and b in ST0, both as the x87 holds them.
double mode3_atan2(GuestContext& c, double a, double b) {
  // FPATAN replaces its two operands with one result, so the single pop below leaves the x87 stack
  // as it was found.
  c.fpush(a);
  c.fpush(b);
  x87_op_fpatan(c);
  return c.fpop();
}

// The angle goes in as a float, but the result comes back on the x87 stack and stays a double, so
// callers choose where to round it. It must be popped even if unused.
double mode3_wrap(GuestContext& c, uint32_t ret, float a) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, a);
  return c.fpop();
}

// The ring move towards angle theta at height h above the character: the x and z of the clamped
// ring point at once, the facing and the height eased by k.
void mode3_ring_move(GuestContext& c, GuestSite site, uint32_t n, uint32_t self, float theta,
                     float h) {
  double k = ldf32(guest_data::FloatTenth);
  double radius = ldf32(guest_data::Float_30B7E0);
  GuestVec4 q{ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition};
  // FSINCOS leaves the cosine on top of the sine, so the first pop is the cosine. Swapping the
  // pops would mirror the ring.
  c.fpush(theta);
  x87_op_fsincos(c);
  double cos_t = c.fpop();
  double sin_t = c.fpop();
  GuestLocal point(c, 16, 4);
  GuestVec4 np{point.addr()};
  // Sine goes with x and cosine with z, matching the atan2(dx, dz) bearings used by the caller.
  // With radius 2, the character at the origin and theta pi/2, the point is (2, h, 0).
  np.set(0, mode3_f32(c.fprec(static_cast<double>(q.get(0)) + c.fprec_mul(radius, sin_t))));
  np.set(1, mode3_f32(c.fprec(static_cast<double>(q.get(1)) + h)));
  np.set(2, mode3_f32(c.fprec(static_cast<double>(q.get(2)) + c.fprec_mul(radius, cos_t))));
  // Copied as a raw word, so its bits pass through without a float conversion.
  st32(np.at(3), ld32(q.at(3)));
  c.icall_cdecl(site(n), guest_addr::ActiveCharacterKindValue);
  float height = mode3_f32(c.fpop());
  // The point goes in by value and also by address. The result is written at that address, which
  // np views, so the np reads further down see the clamped point.
  c.icall_cdecl(site(n + 1), guest_addr::ClampToClearLineFromActiveCharacter, np.get(0), np.get(1),
                np.get(2), np.get(3), point.addr(), kMode3ClampMargin, height);
  uint32_t scene = ld32(self + ThirteenModeObject::kSceneObject);
  GuestVec4 rot{scene + SceneObjectApi::kRotation};
  float yaw = rot.get(1);
  // Wrapping the difference before scaling keeps the turn from going the long way round. With yaw
  // 0, theta 0.75 pi and k 0.5, the new yaw is 0.375 pi.
  double turn = mode3_wrap(c, site(n + 2), mode3_f32(c.fprec(static_cast<double>(theta) - yaw)));
  float new_yaw = mode3_f32(c.fprec(static_cast<double>(yaw) + c.fprec_mul(k, turn)));
  {
    // The setter takes a whole vector, so the three words that do not change are copied along with
    // the new yaw.
    GuestLocal v(c, 16, 4);
    GuestVec4 nv{v.addr()};
    st32(nv.at(0), ld32(rot.at(0)));
    nv.set(1, new_yaw);
    st32(nv.at(2), ld32(rot.at(2)));
    st32(nv.at(3), ld32(rot.at(3)));
    c.icall_this(site(n + 3), guest_addr::SceneObject_SetVector216, scene, v.addr());
  }
  // Loaded again after the call rather than reused, so the writes below go to whatever scene
  // object the companion has now.
  scene = ld32(self + ThirteenModeObject::kSceneObject);
  GuestVec4 pos{scene + SceneObjectApi::kPosition};
  // Only the height is eased: from 1 towards 1.5 with k 0.5 it becomes 1.25, while x and z take
  // the clamped point in full.
  float y = pos.get(1);
  pos.set(1, mode3_f32(c.fprec(static_cast<double>(y) +
                               c.fprec(k * c.fprec(static_cast<double>(np.get(1)) - y)))));
  st32(pos.at(0), ld32(np.at(0)));
  st32(pos.at(2), ld32(np.at(2)));
  pos.set(3, 0.0f);
  // The position was written directly, not through a setter, so the world-valid byte has to be
  // cleared here.
  st8(scene + SceneObjectApi::kWorldValid, 0);
}

}  // namespace

// thiscall (arg), pops 4: 1 = enter (step 0), 0 = one step, anything else nothing.
GUEST_FUNCTION(0x0A0130, ThirteenModeObject_Mode3) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  if (arg == ThirteenModeObject::kArgEnter) {
    // Entering resets the step but leaves the wait counter alone; Trail loads it before Wait needs
    // it.
    st32(self + ThirteenModeObject::kStep, kMode3Trail);
    c.ret(4);
    return;
  }
  if (arg != ThirteenModeObject::kArgStep) {
    c.ret(4);
    return;
  }
  c.icall_this(site(1), guest_addr::ThirteenModeObject_SettleIdleAnimation, self, 0u);
  c.icall_cdecl(site(2), guest_addr::ActivePadIsIdle);
  // This runs before the switch, so a pad in use overrides a trail or wait in the same call.
  if (c.al() == 0) st32(self + ThirteenModeObject::kStep, kMode3GoToSpot);
  double k = ldf32(guest_data::FloatTenth);
  GuestVec4 q{ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition};
  GuestVec4 o{ld32(self + ThirteenModeObject::kSceneObject) + SceneObjectApi::kPosition};
  // Bearing from the character to the companion, 0 along +z. The differences keep x87 precision
  // and only the angle is rounded to float. A companion at (2, 1, 0) from a character at the
  // origin gives pi/2.
  float a0 = mode3_f32(mode3_atan2(c, c.fprec(static_cast<double>(o.get(0)) - q.get(0)),
                                   c.fprec(static_cast<double>(o.get(2)) - q.get(2))));
  switch (lds32(self + ThirteenModeObject::kStep)) {
    case kMode3Trail: {
      float q_yaw = ldf32(ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kYaw);
      // The turn still needed to reach the point behind the character, which is its yaw plus pi.
      // With yaw 0 and a0 pi/2 that is pi/2, and k 0.5 makes theta 0.75 pi.
      float behind = mode3_f32(c.fprec(c.fprec(static_cast<double>(q_yaw) +
                                               ldf32(guest_data::FloatPi)) - a0));
      double w = mode3_wrap(c, site(3), behind);
      float theta = mode3_f32(c.fprec(static_cast<double>(a0) + c.fprec_mul(k, w)));
      // The ring move uses four site numbers from the one passed in, here 4 to 7, so the next call
      // is 8; below, 11 to 14 are followed by 15. An extra call inside it would shift these.
      mode3_ring_move(c, site, 4, self, theta, ldf32(guest_data::FloatOneAndHalf));
      float yaw = ldf32(ld32(self + ThirteenModeObject::kSceneObject) + SceneObjectApi::kYaw);
      double off = mode3_wrap(c, site(8), mode3_f32(c.fprec(static_cast<double>(yaw) - theta)));
      // Compares the yaw just eased with theta, so the wait begins once the companion's facing has
      // caught up with its ring angle.
      if (std::fabs(off) < static_cast<double>(ldf32(guest_data::FloatHundredth))) {
        st32(self + ThirteenModeObject::kStep, kMode3Wait);
        st32(self + ThirteenModeObject::kCounter, kMode3WaitFrames);
      }
      break;
    }
    case kMode3Wait: {
      uint32_t left = ld32(self + ThirteenModeObject::kCounter);
      // A count of 0 is left alone; decrementing it would wrap to 0xFFFFFFFF. When 1 becomes 0 the
      // step changes, and movement starts with the next call.
      if (left != 0) {
        st32(self + ThirteenModeObject::kCounter, left - 1);
        if (left - 1 == 0) st32(self + ThirteenModeObject::kStep, kMode3GoToSpot);
      }
      break;
    }
    case kMode3GoToSpot: {
      float b;
      {
        // The bearing is worked out inside this block because s refers to the local through the
        // returned address, and the local ends with the block.
        GuestLocal spot(c, 16, 4);
        c.icall_this(site(9), guest_addr::ComputeSpotAroundActiveCharacter, self, spot.addr(),
                     ld32(self + ThirteenModeObject::kSpotBits) & kMode3SpotMask);
        GuestVec4 s{c.g_eax};
        b = mode3_f32(mode3_atan2(c, c.fprec(static_cast<double>(s.get(0)) - q.get(0)),
                                  c.fprec(static_cast<double>(s.get(2)) - q.get(2))));
      }
      double w = mode3_wrap(c, site(10), mode3_f32(c.fprec(static_cast<double>(b) - a0)));
      float theta = mode3_f32(c.fprec(static_cast<double>(a0) + c.fprec_mul(k, w)));
      // Same move as when trailing, but at the height in FloatOne instead of FloatOneAndHalf.
      mode3_ring_move(c, site, 11, self, theta, ldf32(guest_data::FloatOne));
      // Arrival at the spot asks for mode 3 unless the object is in it; from here it never is.
      double off = mode3_wrap(c, site(15), mode3_f32(c.fprec(static_cast<double>(b) - theta)));
      if (std::fabs(off) < static_cast<double>(ldf32(guest_data::FloatHundredth)) &&
          lds32(self + ThirteenModeObject::kMode) != ThirteenModeObject::kModeFollow) {
        st32(self + ThirteenModeObject::kMode, ThirteenModeObject::kModeFollow);
        c.icall_this(site(16), guest_addr::ThirteenModeObject_SetMode, self,
                     ThirteenModeObject::kArgEnter);
      }
      break;
    }
    default:
      break;
  }
  c.ret(4);
}
