// Modes 9 and 10: the companion flies to a given point and faces a second one, or along a point
// list to its last point, on command of the object-property code.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_a_states_3.h"

namespace {

// Passed in place of a computed speed that is not above the guest's FloatQuarter. Threshold and
// floor are separate values: changing the guest float moves the test, not this result.
constexpr float kM910LeastSpeed = 0.25f;
constexpr int32_t kM910Arrived = 1;
constexpr uint32_t kM910NoList = 0xFFFFFFFFu;
constexpr uint32_t kM910PointFlag = 1;
// Kept as bit patterns so that the float arguments are exact whatever the compiler does with
// decimal literals.
constexpr uint32_t kM910TurnRateBits = 0x3DCCCCCD;  // 0.1
constexpr uint32_t kM910TurnStepBits = 0x3DA0D97C;  // pi / 40
constexpr float kM910EndLimit = 0.125f;

float m910_f32(double v) { return static_cast<float>(v); }

// Stores the mode before calling SetMode, and does nothing if the mode is already set, so the
// entry code is not run twice. The caller passes its own call site as ret.
void m910_enter_mode3(GuestContext& c, uint32_t ret, uint32_t self) {
  if (lds32(self + ThirteenModeObject::kMode) == ThirteenModeObject::kModeFollow) return;
  st32(self + ThirteenModeObject::kMode, static_cast<uint32_t>(ThirteenModeObject::kModeFollow));
  c.icall_this(ret, guest_addr::ThirteenModeObject_SetMode, self, ThirteenModeObject::kArgEnter);
}

}  // namespace

// thiscall (arg), pops 4. The speed comes from the active character's latest move, for every arg.
GUEST_FUNCTION(0x09CED0, ThirteenModeObject_Mode9) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  // Made before the argument is examined, so the call happens for entry and unknown arguments too.
  // Its result waits in ST0 for the pop below.
  c.icall_this(site(1), guest_addr::Character_DistanceToPoint2164, ld32(guest_data::ActiveCharacter));
  // The speed is compared as the x87 holds it and stored as a float argument.
  double v = c.fprec_mul(c.fpop(), static_cast<double>(ldf32(guest_data::Float_3090D0)));
  // With a factor of 2.0 and a threshold of 1.0, a move of 0.25 gives v = 0.5 and so speed 0.25,
  // while a move of 1.0 gives 2.0, which is used as it is.
  float speed = static_cast<double>(ldf32(guest_data::FloatQuarter)) >= v ? kM910LeastSpeed : m910_f32(v);
  if (arg == ThirteenModeObject::kArgEnter) {
    st32(self + ThirteenModeObject::kStep, 0);
  } else if (arg == ThirteenModeObject::kArgStep) {
    // Once arrived, the step value stays until the next entry resets it, so the flight does not
    // resume if the object drifts away.
    if (lds32(self + ThirteenModeObject::kStep) == kM910Arrived) {
      c.icall_this(site(2), guest_addr::ThirteenModeObject_TurnAndMoveTowardsB, self,
                   self + ThirteenModeObject::kTargetPoint, self + ThirteenModeObject::kAimPoint, speed);
      // The returned value is not needed, but must leave the x87 stack to keep it balanced.
      c.fpop();
    } else {
      c.icall_this(site(3), guest_addr::ThirteenModeObject_TurnAndMoveTowardsA, self,
                   self + ThirteenModeObject::kTargetPoint, speed);
      double left = c.fpop();
      // Only records the arrival; turning to the aim point starts with the next step call.
      if (left < static_cast<double>(ldf32(guest_data::FloatTenth))) {
        st32(self + ThirteenModeObject::kStep, static_cast<uint32_t>(kM910Arrived));
      }
    }
  }
  c.ret(4);
}

// thiscall (arg), pops 4: along the point list of +3060; falls back to mode 3 when it cannot be used.
GUEST_FUNCTION(0x09CF90, ThirteenModeObject_Mode10) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  // The query state lives inside the object and is set up on entry, so a step relies on an entry
  // having run before it.
  uint32_t query = self + ThirteenModeObject::kPointQuery;
  if (arg == ThirteenModeObject::kArgEnter) {
    c.icall_this(site(1), guest_addr::PointListQuery_Init, query,
                 ld32(self + ThirteenModeObject::kPointListId), 0u, 0u, 0u);
    bool ok = false;
    if (c.g_eax != kM910NoList) {
      // The point goes to a temporary first, so a failed fetch leaves the old target untouched.
      GuestLocal point(c, 16, 4);
      c.icall_this(site(2), guest_addr::PointListQuery_GetCurrentPoint, query, point.addr(),
                   kM910PointFlag);
      if (c.al() != 0) {
        GuestVec4{self + ThirteenModeObject::kTargetPoint}.copy_from(GuestVec4{point.addr()});
        st32(self + ThirteenModeObject::kStep, 0);
        ok = true;
      }
    }
    if (!ok) m910_enter_mode3(c, site(3), self);
    c.ret(4);
    return;
  }
  // After the last point a step does nothing, not even turning.
  if (arg != ThirteenModeObject::kArgStep ||
      lds32(self + ThirteenModeObject::kStep) == kM910Arrived) {
    c.ret(4);
    return;
  }
  uint32_t scene = ld32(self + ThirteenModeObject::kSceneObject);
  GuestVec4 p{scene + SceneObjectApi::kPosition};
  GuestVec4 t{self + ThirteenModeObject::kTargetPoint};
  double d[4];  // d = P - target is not stored
  for (uint32_t i = 0; i < 4; ++i) d[i] = c.fprec_sub(p.get(i), t.get(i));
  // FPATAN takes y from ST1 and x from ST0, so x difference first, then z. d runs from the target
  // to the object: for a target 10 ahead on z, d is (0, 0, -10) and the heading is pi, not 0.
  c.fpush(d[0]);
  c.fpush(d[2]);
  x87_op_fpatan(c);
  float heading = m910_f32(c.fpop());
  c.icall_cdecl(site(4), guest_addr::ApproachAngle, ldf32(scene + SceneObjectApi::kYaw), heading,
                std::bit_cast<float>(kM910TurnRateBits), std::bit_cast<float>(kM910TurnStepBits));
  stf32(scene + SceneObjectApi::kYaw, m910_f32(c.fpop()));
  // The yaw was written straight into the scene object, so its valid flag has to be cleared by
  // hand.
  st8(scene + SceneObjectApi::kWorldValid, 0);
  double k0 = ldf32(guest_data::FloatZero);
  // The order y, z, x matters, because each sum is rounded to the precision in the control word.
  double q = c.fprec_mul(d[1], d[1]);
  q = c.fprec_add(q, c.fprec_mul(d[2], d[2]));
  q = c.fprec_add(q, c.fprec_mul(d[0], d[0]));
  // The negated test also sends a NaN to K0 instead of into the square root.
  double dist = !(q >= k0) ? k0 : c.fprec_sqrt(q);
  if (dist < static_cast<double>(ldf32(guest_data::Float_315088))) {
    c.icall_this(site(5), guest_addr::PointListQuery_Advance, query, kM910PointFlag);
    // There is no return here: the step goes on to fetch a point and move once more before the
    // arrived value stops later calls.
    if (c.al() == 0) st32(self + ThirteenModeObject::kStep, static_cast<uint32_t>(kM910Arrived));
    // Writes over the target in place, so the move below already heads for the new point. On
    // failure the move is skipped altogether.
    c.icall_this(site(6), guest_addr::PointListQuery_GetCurrentPoint, query,
                 self + ThirteenModeObject::kTargetPoint, kM910PointFlag);
    if (c.al() == 0) {
      m910_enter_mode3(c, site(7), self);
      c.ret(4);
      return;
    }
  }
  {
    // The position is read again through the object's scene pointer, after the calls above, and
    // handed over as a copy in guest memory.
    GuestLocal here(c, 16, 4);
    GuestVec4{here.addr()}.copy_from(
        GuestVec4{ld32(self + ThirteenModeObject::kSceneObject) + SceneObjectApi::kPosition});
    c.icall_this(site(8), guest_addr::PointListQuery_DistanceToEnd, query, here.addr());
  }
  double r = c.fpop();
  float eighth = ldf32(guest_data::FloatEighth);
  // With factors 0.5 and 0.125, a remaining distance of 1.5 gives 0.09375, which slows the
  // approach; from 2.0 upwards the result reaches 0.125 and the fixed limit applies.
  double v = c.fprec(c.fprec_mul(r, static_cast<double>(ldf32(guest_data::FloatHalf))) *
                     static_cast<double>(eighth));
  float limit = eighth <= v ? kM910EndLimit : m910_f32(v);
  c.icall_this(site(9), guest_addr::ThirteenModeObject_TurnAndMoveTowardsC, self,
               self + ThirteenModeObject::kTargetPoint, limit);
  c.fpop();
  c.ret(4);
}
