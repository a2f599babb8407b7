// The target-point walks: behaviour states in which the character walks by itself, along the
// points of a point-list asset or to one point beside an object it then turns to face, turning on
// the spot where it must, and hands over to the queued state at the end.
#include "title/game/character_base/character_object.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

inline constexpr uint32_t kPointWalkReasonStep = 0;
inline constexpr uint32_t kPointWalkReasonEnter = 1;
// The sub-phase field is shared by both handlers, but its values are not: 1 ends the point-list
// walk, while in the approach it means tracking the object (kApproachTrack). Only 0, walking,
// agrees.
inline constexpr uint32_t kPhaseWalk = 0;
inline constexpr uint32_t kPhaseDone = 1;
inline constexpr uint32_t kAnimWalk = 0x09000003;
inline constexpr uint32_t kAnimTurn = 0x09000061;
inline constexpr uint32_t kDefaultState = 1;
inline constexpr uint32_t kPointWalkEnterSlot = 134;
inline constexpr uint32_t kNoPoint = 0xFFFFFFFFu;
inline constexpr uint32_t kTurnStartBits = 0x3F000000u;  // 0.5
inline constexpr float kBlendDivisor = 2.0f;
inline constexpr float kBlendLimit = 0.1f;
inline constexpr float kWalkSpeedStep = 0.05f;

double walk_k(uint32_t addr) { return ldf32(addr); }

// The shared state protocol with flags 0 and param 0, written out inline; its two notifications
// take the call sites first and first + 1.
void walk_inline_handover(GuestContext& c, GuestSite site, uint32_t first, uint32_t self, uint32_t state) {
  // The request is recorded even when the character is already in that state; in that case nothing
  // else happens and no notification is sent.
  st32(self + CharacterObject::kRequestedState, state);
  if (ld32(self + CharacterObject::kState) == state) return;
  // The leave notification runs while the state field still holds the old state, and the enter
  // notification only after it holds the new one. Handlers reading the field depend on this order.
  c.vcall(site(first), self, BehaviourState::kNotifySlot, BehaviourState::kNotifyLeave, 0u);
  st32(self + CharacterObject::kState, state);
  c.vcall(site(first + 1), self, BehaviourState::kNotifySlot, BehaviourState::kNotifyEnter, 0u);
  // The history is a ring indexed by masking, which wraps correctly only while the entry count is
  // a power of two.
  uint32_t i = (ld32(self + CharacterObject::kStateHistoryIndex) + 1) & (CharacterObject::kStateHistoryEntries - 1);
  st32(self + CharacterObject::kStateHistoryIndex, i);
  // Reads the state again instead of using the parameter, so a change made during the enter
  // notification is what gets recorded.
  st32(self + CharacterObject::kStateHistory + 4 * i, ld32(self + CharacterObject::kState));
  st32(self + CharacterObject::kStateEntryValue, BehaviourState::kEntryValueBits);
}

struct WalkBearing {
  double d[4];
  double heading;
  double yaw_error;
};

// d = position - target point, heading = atan2(dx, dz), yaw error = WrapAngle(yaw - heading).
WalkBearing walk_bearing(GuestContext& c, uint32_t ret, uint32_t self) {
  WalkBearing b{};
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  for (uint32_t i = 0; i < 4; ++i) {
    b.d[i] = c.fprec(static_cast<double>(ldf32(scene + CharacterScene::kPosition + 4 * i)) -
                     ldf32(self + CharacterObject::kTargetPoint + 4 * i));
  }
  // fpatan takes the value pushed first as the numerator, so x must go before z. Swapping them
  // would mirror the angle.
  c.fpush(b.d[0]);
  c.fpush(b.d[2]);
  x87_op_fpatan(c);
  b.heading = c.fpop();
  float diff = static_cast<float>(
      c.fprec_sub(static_cast<double>(ldf32(scene + CharacterScene::kYaw)), b.heading));
  // The difference is rounded to a float because the callee takes a float argument; the wrapped
  // result comes back on the x87 stack and is popped below.
  c.icall_cdecl(ret, guest_addr::WrapAngle, diff);
  b.yaw_error = c.fpop();
  return b;
}

// Moves the stored yaw towards the heading through ApproachAngle, with both of its rate arguments
// scaled by the frame time. The transform flag is cleared together with the yaw write, as the yaw
// has changed.
void walk_turn(GuestContext& c, uint32_t ret, uint32_t self, double heading) {
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  double dt = ldf32(guest_data::BaseOverFrameRate);
  c.icall_cdecl(ret, guest_addr::ApproachAngle, ldf32(scene + CharacterScene::kYaw), static_cast<float>(heading),
                static_cast<float>(c.fprec(dt * walk_k(guest_data::Float_31824C))),
                static_cast<float>(c.fprec(dt * walk_k(guest_data::Float_318250))));
  stf32(scene + CharacterScene::kYaw, static_cast<float>(c.fpop()));
  st8(scene + CharacterScene::kTransformValid, 0);
}

void walk_blend(GuestContext& c, uint32_t ret, uint32_t self, double yaw_error) {
  double x = -yaw_error;
  if (x > walk_k(guest_data::FloatOne)) {
    x = walk_k(guest_data::FloatOne);
  } else if (x < walk_k(guest_data::FloatMinusOne)) {
    x = walk_k(guest_data::FloatMinusOne);
  }
  uint32_t blend = self + CharacterObject::kTurnBlend;
  c.icall_cdecl(ret, guest_addr::DampedStepTowards, ldf32(blend),
                static_cast<float>(c.fprec_add(walk_k(guest_data::FloatHalf), x)), kBlendDivisor,
                kBlendLimit);
  stf32(blend, static_cast<float>(c.fpop()));
}

// Aims at the smaller of the full speed and full x dist / 2, so the slowdown begins at a distance
// of 2. With full = 0.5, a distance of 1 gives 0.25. The walk speed field moves towards this by at
// most the step given.
void walk_speed(GuestContext& c, uint32_t ret, uint32_t self, double full, double dist, float step) {
  double v = c.fprec(full * c.fprec_mul(dist, walk_k(guest_data::FloatHalf)));
  double s = full <= v ? full : v;
  c.icall_cdecl(ret, guest_addr::MoveFloatTowards, self + CharacterObject::kWalkSpeed, static_cast<float>(s), step);
  // The callee updates the field through its address; its float result is unused but must be
  // popped to keep the x87 stack balanced.
  c.fpop();
}

// Binds model entry 0 to the field and starts it at the value.
void walk_bind(GuestContext& c, uint32_t ret, uint32_t self, uint32_t field, uint32_t bits) {
  c.icall_this(ret, guest_addr::GameObject_SetModelEntryValue, self, self + field, 0u);
  // The value is given as raw float bits, so 0u means 0.0 and kTurnStartBits means 0.5. It is
  // written after the binding call.
  st32(self + field, bits);
}

inline constexpr uint32_t kPointWalkReasonLeave = 2;
inline constexpr uint32_t kApproachTrack = 1;
inline constexpr uint32_t kApproachTurn = 5;
inline constexpr uint32_t kLookWalking = 5;
inline constexpr uint32_t kLookFaced = 3;
inline constexpr uint32_t kLookIdle = 1;
inline constexpr uint32_t kFlagState = 62;
inline constexpr uint32_t kWalkOneBits = 0x3F800000u;      // 1.0
inline constexpr uint32_t kSixtyBits = 0x42700000u;    // 60.0
// Counted down by the frame time value on each step, so a value of 0.5 would allow 1200 steps.
inline constexpr uint32_t kCountdownBits = 0x44160000u;  // 600.0
inline constexpr float kSlowWalk = 0.2f;
inline constexpr float kWalk = 0.5f;

// These kinds differ twice in the approach: they are tested for the switch to state 62, and they
// walk at 0.2 instead of 0.5.
bool walk_flag_kind(uint32_t self) {
  uint32_t kind = ld32(self + CharacterObject::kKind);
  return kind == 1 || kind == 7 || kind == 8;
}

// The same angle as in walk_bearing, but from differences the caller already has, so it can also
// be measured against a point other than the stored target.
double walk_heading(GuestContext& c, const double* d) {
  c.fpush(d[0]);
  c.fpush(d[2]);
  x87_op_fpatan(c);
  return c.fpop();
}

// Look point = the target point, its y raised by raise.
void walk_look(GuestContext& c, uint32_t self, double raise) {
  // The whole vector is copied before y is raised, so repeated calls do not accumulate the raise.
  GuestVec4{self + CharacterObject::kAimPoint}.copy_from(GuestVec4{self + CharacterObject::kTargetPoint});
  uint32_t y = self + CharacterObject::kAimPoint + Vec4::kY;
  stf32(y, static_cast<float>(c.fprec_add(static_cast<double>(ldf32(y)), raise)));
}

double walk_attachment_raise(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Character_QueryAttachmentValue, self);
  return c.fpop();
}

// Goes through the state setter with the queued state read at this moment, unlike
// walk_inline_handover, which performs the protocol itself.
void walk_handover(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, ld32(self + CharacterObject::kQueuedState), 0u, 0u);
}

// The facing step at the end of the approach's walk: turn on the spot until the yaw error is small,
// or hand over at once.
void walk_face(GuestContext& c, GuestSite site, uint32_t self, const double* d) {
  double heading = walk_heading(c, d);
  // Stored before the angle is tested, so if a turn is needed the next step goes straight to
  // tracking the object.
  st32(self + CharacterObject::kSubPhase, kApproachTrack);
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  float diff = static_cast<float>(
      c.fprec_sub(static_cast<double>(ldf32(scene + CharacterScene::kYaw)), heading));
  c.icall_cdecl(site(40), guest_addr::WrapAngle, diff);
  double error = c.fpop();
  // Written as a negated less-than so that a NaN error takes the turning branch instead of handing
  // over.
  if (!(std::fabs(error) < walk_k(guest_data::Float_315090))) {
    c.icall_this(site(41), guest_addr::Character_RequestAnimation, self, kAnimTurn);
    walk_bind(c, site(42), self, CharacterObject::kTurnBlend, kTurnStartBits);
    return;
  }
  walk_handover(c, site(43), self);
}

}  // namespace

// Walks to the target point, turns to face the partner object and hands over; a countdown ends it.
GUEST_FUNCTION(0x0C5C40, Character_ApproachAndFaceStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t reason = c.arg(0);
  // The partner is looked up for every reason, including leave; the result may be 0 and is checked
  // only in the step below.
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CharacterObject::kPartnerSerial), 0u);
  uint32_t object = c.g_eax;
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  double zero = walk_k(guest_data::FloatZero);
  if (reason == kPointWalkReasonLeave) {
    st32(self + CharacterObject::kLookMode, kLookIdle);
    c.ret(8);
    return;
  }
  if (reason == kPointWalkReasonEnter) {
    double d[4];
    for (uint32_t i = 0; i < 4; ++i) {
      d[i] = c.fprec(static_cast<double>(ldf32(scene + CharacterScene::kPosition + 4 * i)) -
                     ldf32(self + CharacterObject::kTargetPoint + 4 * i));
    }
    // Starts in the walking phase; walk_face replaces this with the tracking phase when the
    // character is already close enough.
    st32(self + CharacterObject::kSubPhase, 0);
    double d2 = c.fprec(c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[1] * d[1])) + c.fprec(d[2] * d[2]));
    // Compares squared distances, so the limit of 1 is also a distance of 1. Height counts here,
    // and a NaN distance takes the walking branch.
    if (!(d2 < walk_k(guest_data::FloatOne))) {
      c.icall_this(site(2), guest_addr::Character_RestartAnimation, self, kAnimWalk);
      walk_bind(c, site(3), self, CharacterObject::kWalkSpeed, 0u);
      // In this state the field serves as the time limit of the approach, which the step reads and
      // lowers.
      st32(self + CharacterObject::kMoveRaise, kCountdownBits);
      c.vcall(site(4), self, kPointWalkEnterSlot);
    } else {
      walk_face(c, site, self, d);
    }
    c.ret(8);
    return;
  }
  if (reason != kPointWalkReasonStep) {
    c.ret(8);
    return;
  }
  // These fields are refreshed at the start of each step, before the checks that may leave the
  // state.
  st32(self + CharacterObject::kLastFloat, kWalkOneBits);
  st32(self + CharacterObject::kKeepMinFloat, kWalkOneBits);
  st32(self + CharacterObject::kLookMode, kLookWalking);
  st32(self + CharacterObject::kFloat1828, kSixtyBits);
  if (walk_flag_kind(self)) {
    c.icall_this(site(5), guest_addr::Character_TestFlag4840Floats, self, 0u);
    // The result is only the low byte of eax, so the upper bits have to be masked off. This check
    // comes before the countdown, so state 62 takes precedence over a timeout.
    if ((c.g_eax & 0xFF) != 0) {
      walk_inline_handover(c, site, 6, self, kFlagState);
      c.ret(8);
      return;
    }
  }
  uint32_t countdown = self + CharacterObject::kMoveRaise;
  // Tested before the subtraction: with 0.2 left and a frame value of 0.5 the step still runs and
  // leaves -0.3, and the next one hands over. A NaN countdown also hands over.
  if (!(static_cast<double>(ldf32(countdown)) > zero)) {
    walk_handover(c, site(8), self);
    c.ret(8);
    return;
  }
  double dt = ldf32(guest_data::BaseOverFrameRate);
  stf32(countdown, static_cast<float>(c.fprec(static_cast<double>(ldf32(countdown)) - dt)));
  uint32_t phase = ld32(self + CharacterObject::kSubPhase);
  // Without the object (removed meanwhile) there is nothing to walk to or face: back to state 1.
  if (object == 0 && phase != kApproachTurn) {
    // The turning phase is exempt because it works from the stored target point alone. The other
    // phases read the object's position, so this check has to stay ahead of them.
    c.icall_this(site(9), guest_addr::Character_SetBehaviourState, self, kDefaultState, 0u, 0u);
    c.ret(8);
    return;
  }
  if (phase == kApproachTrack) {
    uint32_t object_pos = ld32(object + RegisteredObject::kSceneObject) + CharacterScene::kPosition;
    // The target is overwritten with the object's current position on each tracking step, so the
    // facing follows an object that moves.
    GuestVec4{self + CharacterObject::kTargetPoint}.copy_from(GuestVec4{object_pos});
    WalkBearing b = walk_bearing(c, site(10), self);
    if (std::fabs(b.yaw_error) < walk_k(guest_data::Float_318244)) {
      st32(self + CharacterObject::kLookMode, kLookFaced);
      walk_handover(c, site(11), self);
    }
    // Also runs on the step that has just handed over, since the branch above does not return.
    walk_blend(c, site(12), self, b.yaw_error);
    GuestLocal value(c, 16, 4);
    c.icall_cdecl(site(13), guest_addr::ObjectValueToVectorY, object, value.addr());
    // The look point is the object's position raised by the y that the object itself reports; the
    // other two phases use the character's attachment value instead.
    walk_look(c, self, ldf32(value + Vec4::kY));
  } else if (phase == kApproachTurn) {
    WalkBearing b = walk_bearing(c, site(14), self);
    // Once the character roughly faces the point it switches to walking, with the walk speed
    // starting at 0 so that it accelerates from rest.
    if (std::fabs(b.yaw_error) < walk_k(guest_data::Float_315CBC)) {
      c.icall_this(site(15), guest_addr::Character_RequestAnimation, self, kAnimWalk);
      st32(self + CharacterObject::kSubPhase, kPhaseWalk);
      walk_bind(c, site(16), self, CharacterObject::kWalkSpeed, 0u);
    }
    walk_blend(c, site(17), self, b.yaw_error);
    walk_look(c, self, walk_attachment_raise(c, site(18), self));
  } else {
    double d[4];
    for (uint32_t i = 0; i < 4; ++i) {
      d[i] = c.fprec(static_cast<double>(ldf32(scene + CharacterScene::kPosition + 4 * i)) -
                     ldf32(self + CharacterObject::kTargetPoint + 4 * i));
    }
    walk_turn(c, site(19), self, walk_heading(c, d));
    // Only x and z count while walking, unlike the test on enter, so a height difference cannot
    // keep the character from arriving.
    double d2 = c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[2] * d[2]));
    // A negative or NaN square is treated as arrival, which also keeps it away from the square
    // root.
    bool arrived = d2 < zero || std::isnan(d2);
    double dist = 0.0;
    if (!arrived) {
      dist = c.fprec_sqrt(d2);
      arrived = dist < walk_k(guest_data::FloatThreeQuarters);
    }
    if (arrived) {
      uint32_t object_pos = ld32(object + RegisteredObject::kSceneObject) + CharacterScene::kPosition;
      double e[4];
      for (uint32_t i = 0; i < 4; ++i) {
        // The target point lies beside the object, so the facing angle is measured from the
        // object's own position, not from the point just reached.
        e[i] = c.fprec(static_cast<double>(ldf32(scene + CharacterScene::kPosition + 4 * i)) - ldf32(object_pos + 4 * i));
      }
      walk_face(c, site, self, e);
    } else {
      // The speed step is scaled by the frame time here, whereas the point-list walk passes a
      // fixed step.
      walk_speed(c, site(20), self, walk_flag_kind(self) ? kSlowWalk : kWalk, dist,
                 static_cast<float>(c.fprec(dt * walk_k(guest_data::FloatTenth))));
      walk_look(c, self, walk_attachment_raise(c, site(21), self));
    }
  }
  c.ret(8);
}

// Walks along the points of a point-list asset (enter: param = the list's typed ID).
GUEST_FUNCTION(0x0C36B0, Character_PointListStateHandlerA) {
  uint32_t self = c.g_ecx;
  uint32_t reason = c.arg(0);
  uint32_t param = c.arg(1);
  uint32_t query = self + CharacterObject::kInterfaceMember;
  if (reason == kPointWalkReasonEnter) {
    c.vcall(site(1), self, kPointWalkEnterSlot);
    // Stored before the list is opened, so the walk ends in state 1 unless the queued state is
    // changed while it runs.
    st32(self + CharacterObject::kQueuedState, kDefaultState);
    c.icall_this(site(2), guest_addr::PointListQuery_Init, query, param, 0u, 0u, 0u);
    // Two things can fail, opening the list and reading its first point; both end in the same
    // handover to state 1.
    bool ok = c.g_eax != kNoPoint;
    if (ok) {
      GuestLocal point(c, 16, 4);
      c.icall_this(site(3), guest_addr::PointListQuery_GetCurrentPoint, query, point.addr(), 1u);
      ok = (c.g_eax & 0xFF) != 0;
      // The point is read into a local and copied only on success, so a failed read leaves the old
      // target point untouched.
      if (ok) GuestVec4{self + CharacterObject::kTargetPoint}.copy_from(GuestVec4{point.addr()});
    }
    if (ok) {
      st32(self + CharacterObject::kSubPhase, kPhaseWalk);
      c.icall_this(site(4), guest_addr::Character_RequestAnimation, self, kAnimWalk);
      walk_bind(c, site(5), self, CharacterObject::kWalkSpeed, 0u);
    } else {
      walk_inline_handover(c, site, 6, self, kDefaultState);
    }
    c.ret(8);
    return;
  }
  if (reason != kPointWalkReasonStep) {
    c.ret(8);
    return;
  }
  uint32_t phase = ld32(self + CharacterObject::kSubPhase);
  // The done phase lasts until the next step, which hands over before any bearing or movement is
  // computed.
  if (phase == kPhaseDone) {
    walk_inline_handover(c, site, 8, self, ld32(self + CharacterObject::kQueuedState));
    c.ret(8);
    return;
  }
  // Any sub-phase other than 0 and 1 is handled as turning on the spot towards the target point,
  // until the error is small enough to start walking.
  if (phase != kPhaseWalk) {
    WalkBearing b = walk_bearing(c, site(10), self);
    if (std::fabs(b.yaw_error) < walk_k(guest_data::Float_315CBC)) {
      c.icall_this(site(11), guest_addr::Character_RequestAnimation, self, kAnimWalk);
      st32(self + CharacterObject::kSubPhase, kPhaseWalk);
      walk_bind(c, site(12), self, CharacterObject::kWalkSpeed, 0u);
    }
    walk_blend(c, site(13), self, b.yaw_error);
    c.ret(8);
    return;
  }
  WalkBearing b = walk_bearing(c, site(14), self);
  walk_turn(c, site(15), self, b.heading);
  // Height is included here, so a point well above or below the character is not reached by
  // passing over or under it.
  double d2 = c.fprec(c.fprec(c.fprec_mul(b.d[0], b.d[0]) + c.fprec_mul(b.d[1], b.d[1])) +
                      c.fprec_mul(b.d[2], b.d[2]));
  double zero = walk_k(guest_data::FloatZero);
  // A negative or NaN square becomes distance 0, which counts as having reached the point.
  double dist = (d2 < zero || std::isnan(d2)) ? zero : c.fprec_sqrt(d2);
  if (dist < walk_k(guest_data::FloatThreeQuarters)) {
    c.icall_this(site(16), guest_addr::PointListQuery_Advance, query, 1u);
    // A zero low byte means the list has no further point. Otherwise the walk goes on in the same
    // step with the point loaded below.
    if ((c.g_eax & 0xFF) == 0) {
      st32(self + CharacterObject::kSubPhase, kPhaseDone);
      // This error was measured before walk_turn changed the yaw in this step. If it is small the
      // handover happens at once; otherwise the turn animation is requested and the next step
      // hands over.
      if (std::fabs(b.yaw_error) < walk_k(guest_data::Float_315090)) {
        c.icall_this(site(17), guest_addr::Character_SetBehaviourState, self, ld32(self + CharacterObject::kQueuedState),
                     0u, 0u);
        c.ret(8);
        return;
      }
      c.icall_this(site(18), guest_addr::Character_RequestAnimation, self, kAnimTurn);
      st32(self + CharacterObject::kSubPhase, kPhaseDone);
      walk_bind(c, site(19), self, CharacterObject::kTurnBlend, kTurnStartBits);
    }
    // Writes straight into the target point, so the following step steers for the new point. If no
    // point can be read, the walk ends with a handover to the queued state.
    c.icall_this(site(20), guest_addr::PointListQuery_GetCurrentPoint, query, self + CharacterObject::kTargetPoint, 1u);
    if ((c.g_eax & 0xFF) == 0) {
      c.icall_this(site(21), guest_addr::Character_SetBehaviourState, self, ld32(self + CharacterObject::kQueuedState),
                   0u, 0u);
      c.ret(8);
      return;
    }
  }
  double to_end;
  {
    GuestLocal pos(c, 16, 4);
    uint32_t scene = ld32(self + CharacterObject::kSceneObject);
    GuestVec4{pos.addr()}.copy_from(GuestVec4{scene + CharacterScene::kPosition});
    // The speed depends on the distance to the end of the list, not to the next point, so the
    // character does not slow down at each point on the way.
    c.icall_this(site(22), guest_addr::PointListQuery_DistanceToEnd, query, pos.addr());
    to_end = c.fpop();
  }
  // Kind 1 has its own full speed; the other kinds use one half.
  double full = ld32(self + CharacterObject::kKind) == 1 ? walk_k(guest_data::Float_2F61A0) : walk_k(guest_data::FloatHalf);
  walk_speed(c, site(23), self, full, to_end, kWalkSpeedStep);
  c.ret(8);
}
