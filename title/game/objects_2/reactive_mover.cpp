// The reactive mover's set-up, its forced release, message handler and move-sound stop, its detach
// step, and the two zone routines of the move state: the test for having left the zone disc and
// the step that rolls an object over the disc's edge and lets it fall.
#include "title/game/objects_2/reactive_mover.h"

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

namespace R = ReactiveMoverObject;

// Sixteen 4-byte floats, the room for a 4 by 4 matrix.
constexpr uint32_t kMatrixSize = 64;
constexpr uint32_t kSlotDescriptor = 0;

// Any state but release (4) and finished (5) goes to release.
void enter_release(uint32_t self) {
  // One unsigned comparison covers both states: 4 gives 0 and 5 gives 1, which stay, while 3 wraps
  // to 0xFFFFFFFF and 6 gives 2, which both change.
  if (ld32(self + R::kState) - R::kStateRelease > 1) st32(self + R::kState, R::kStateRelease);
}

// Stops the object's sounds while its move sound still plays.
void stop_move_sound(GuestContext& c, uint32_t ret_test, uint32_t ret_stop, uint32_t self) {
  // The move sound only decides whether to act; the stop then takes the whole list. If other
  // sounds play without it, they are left alone.
  c.icall_this(ret_test, guest_addr::SoundList_IsIdActive, self + R::kSounds, R::kMoveSound);
  if (c.al() != 0) c.icall_this(ret_stop, guest_addr::Sound_StopList, self + R::kSounds);
}

// The disc's game object behind the zone control object z (0 when z is not one, or has none).
uint32_t zone_disc(GuestContext& c, GuestSite& site, uint32_t first, uint32_t z) {
  // Uses three call sites in a row from first, so a caller's next own site is first + 3.
  if (z == 0) return 0;
  c.vcall(site(first), z, kSlotDescriptor);
  // Checks the class through its descriptor chain before using the object as a zone control, so
  // derived classes pass and unrelated objects give 0.
  if (!class_chain_contains(c.g_eax, guest_data::ZoneControlSmallObject_TypeDescriptor)) return 0;
  c.icall_this(site(first + 1), guest_addr::SmallObject_CallMember240WithId, z, R::kZoneMemberKey,
               Objects2::kAnySecondKey, 0xFFFFFFFFu);
  // The id comes from the call just above, still in EAX, so nothing may run between the two.
  c.icall_this(site(first + 2), guest_addr::SmallObject_CallMember240, z, c.g_eax);
  uint32_t node = c.g_eax;
  if (node == 0) return 0;
  return ld32(node + ZoneMemberNode::kGameObject);
}

void model_position(GuestContext& c, uint32_t ret, uint32_t object, uint32_t out) {
  c.icall_this(ret, guest_addr::Object_GetModelPosition, object, out);
}

}  // namespace

// EAX = 2.
GUEST_FUNCTION(0x4D690, ReactiveMover_Setup) {
  uint32_t self = c.g_ecx;
  guest_fill32(self + R::kDirection, 0, 4);
  st32(self + R::kSpeed, 0);
  st32(self + R::kState, 0);
  // The alarm takes its time from the tuning record and is stamped with the current clock, so that
  // time before the set-up is not counted against it. The elapsed-time clock below is stamped for
  // the same reason.
  st32(self + R::kAlarm + CountdownTimer::kRemaining, ld32(guest_data::ZoneTuningRecord + ZoneTuning::kAlarmTime));
  st32(self + R::kAlarm + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(self + R::kBlinkBelow, R::kBlinkStartBits);
  st8(self + R::kBlinking, 0);
  st32(self + R::kElapsed, 0);
  st32(self + R::kLastClock, ld32(guest_data::GameClock));
  guest_fill32(self + R::kRollAxis, 0, 4);
  st8(self + R::kZoneMode, 0);
  st8(self + R::kRolling, 0);
  guest_fill32(self + R::kSounds, 0, 2);
  // Copies the threshold written earlier in this routine, so it has to come after that store.
  st32(self + R::kBlinkAt, ld32(self + R::kBlinkBelow));
  st8(self + R::kBlinkOn, 0);
  st32(self + R::kBlinkInterval, R::kBlinkIntervalBits);
  st32(self + R::kContactKind, 0);
  // Goes through the object's table, so a derived class can answer it; by then all the fields
  // above hold their start values.
  c.vcall(site(1), self, Objects2::kSlotSetFlags37, R::kSetupFlags, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = the state before.
GUEST_FUNCTION(0x4D380, ReactiveMover_EnterState4) {
  uint32_t self = c.g_ecx;
  // Read before the change, so the caller learns which state was left. For states 4 and 5 it is
  // also the state that remains.
  c.g_eax = ld32(self + R::kState);
  enter_release(self);
  c.ret(0);
}

GUEST_FUNCTION(0x4D3A0, ReactiveMover_StopMoveSound) {
  stop_move_sound(c, site(1), site(2), c.g_ecx);
  c.ret(0);
}

// EAX = 2.
GUEST_FUNCTION(0x4D770, ReactiveMover_Detach) {
  uint32_t self = c.g_ecx;
  stop_move_sound(c, site(1), site(2), self);
  // The sounds are stopped first, while the object is still linked in its group.
  c.icall_this(site(3), guest_addr::ListNode_Unlink, self + GameObject::kGroupLink);
  c.g_eax = 2;
  c.ret(0);
}

// (message, parameter), pops 8: message 2 releases the object.
GUEST_FUNCTION(0x4D7B0, ReactiveMover_OnMessage) {
  uint32_t self = c.g_ecx;
  // Other messages, and any message in states 4 or 5, change nothing. The parameter is not read,
  // but both arguments are removed from the stack.
  if (ld32(self + R::kState) - R::kStateRelease > 1 && c.arg(0) == R::kMessageRelease) {
    st32(self + R::kState, R::kStateRelease);
  }
  c.ret(8);
}

// AL = 1 when an object not lying on the disc has left the circle of the zone at the character.
GUEST_FUNCTION(0x4DB70, ReactiveMover_HasLeftZone) {
  uint32_t self = c.g_ecx;
  auto answer = [&](uint8_t v) {
    c.set_al(v);
    c.ret(0);
  };
  if (ld8(self + R::kZoneMode) != 0) return answer(0);
  c.icall_cdecl(site(1), guest_addr::FindSmallObjectAtCharacter, 0u);
  // A missing zone object, one of another class, or one without a disc all come back as 0 and
  // count as "not left".
  uint32_t disc = zone_disc(c, site, 2, c.g_eax);
  if (disc == 0) return answer(0);
  GuestLocal a(c, Vec4::kSize);
  GuestLocal b(c, Vec4::kSize);
  model_position(c, site(5), self, a.addr());
  double r = ldf32(disc + ZoneDisc::kRadius);
  model_position(c, site(6), disc, b.addr());
  c.icall_cdecl(site(7), guest_addr::DistanceSquaredXZ, a.addr(), b.addr());
  double d2 = c.fpop();
  double rr = c.fprec_mul(r, r);
  // Squared values are compared, which saves a root, and the edge itself counts as outside: with
  // radius 3 a squared distance of exactly 9 answers 1.
  uint8_t left = rr <= d2 ? 1 : 0;
  // Both locals are given back in reverse order before the answer returns to the caller.
  b.release();
  a.release();
  answer(left);
}

// Works in two stages for objects in zone mode 1. First it looks for the frame in which the object
// crosses the disc's edge, sets the roll axis from the outward direction and marks the object as
// rolling. Then, in that frame and the later ones, it turns the object and lowers it. Nothing here
// clears the rolling mark, so crossing is needed only once, but the disc must still be found each
// time or the whole step is skipped.
GUEST_FUNCTION(0x4D7E0, ReactiveMover_ZoneEdgeStep) {
  uint32_t self = c.g_ecx;
  if (ld8(self + R::kZoneMode) != 1) return c.ret(0);
  c.icall_this(site(1), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, R::kZoneKey, 0u);
  uint32_t disc = zone_disc(c, site, 2, c.g_eax);
  if (disc == 0) return c.ret(0);
  GuestLocal a(c, Vec4::kSize);
  GuestLocal b(c, Vec4::kSize);
  model_position(c, site(5), self, a.addr());
  double r = ldf32(disc + ZoneDisc::kRadius);
  model_position(c, site(6), disc, b.addr());
  double rr = c.fprec_mul(r, r);
  // Measures the previous position in X and Z only, so height plays no part in the crossing.
  double ex = c.fprec_sub(ldf32(self + R::kPrevPosition + Vec4::kX), ldf32(b + Vec4::kX));
  double ez = c.fprec_sub(ldf32(self + R::kPrevPosition + Vec4::kZ), ldf32(b + Vec4::kZ));
  double s = c.fprec_add(c.fprec_mul(ex, ex), c.fprec_mul(ez, ez));
  if (s < rr) {
    model_position(c, site(7), disc, b.addr());
    c.icall_cdecl(site(8), guest_addr::DistanceSquaredXZ, a.addr(), b.addr());
    double now = c.fpop();
    // Inside before and on or past the edge now. With radius 5, moving from 4.9 to 5.0 takes the
    // square from 24.01 to 25 and counts as the crossing.
    if (now >= rr) {
      model_position(c, site(9), disc, b.addr());
      double dx = c.fprec_sub(ldf32(a + Vec4::kX), ldf32(b + Vec4::kX));
      double dz = c.fprec_sub(ldf32(a + Vec4::kZ), ldf32(b + Vec4::kZ));
      double dw = c.fprec_sub(ldf32(a + Vec4::kW), ldf32(b + Vec4::kW));
      double q = c.fprec_add(c.fprec_mul(dz, dz), c.fprec_mul(dw, dw));
      q = c.fprec_add(c.fprec_mul(dx, dx), q);
      double k0 = ldf32(guest_data::FloatZero);
      // Without a direction to normalise the axis stays as it was; the object still rolls.
      if (!(q < k0)) {
        double len = c.fprec_sqrt(q);
        // Keeps the division below away from a length at or near zero.
        if (len > ldf32(guest_data::NormaliseMinLength)) {
          double inv = c.fprec_div(ldf32(guest_data::FloatOne), len);
          double nx = static_cast<float>(c.fprec_mul(dx, inv));
          double ny = static_cast<float>(c.fprec_mul(k0, inv));
          double nz = static_cast<float>(c.fprec_mul(dz, inv));
          uint32_t axis = self + R::kRollAxis;
          // With k0 at zero this is the up axis crossed with the outward direction, giving (nz, 0,
          // -nx), a level axis at right angles to the movement. Outward along X, (1, 0, 0), gives
          // (0, 0, -1); outward along Z gives (1, 0, 0).
          stf32(axis + Vec4::kX, static_cast<float>(c.fprec_sub(nz, c.fprec_mul(k0, ny))));
          stf32(axis + Vec4::kY, static_cast<float>(c.fprec_sub(c.fprec_mul(k0, nx), c.fprec_mul(k0, nz))));
          stf32(axis + Vec4::kZ, static_cast<float>(c.fprec_sub(c.fprec_mul(k0, ny), nx)));
          // The fourth component carries the roll angle, so the axis and angle go to the matrix
          // routine below as one vector.
          st32(axis + Vec4::kW, R::kRollAngleBits);
        }
      }
      st8(self + R::kRolling, 1);
    }
  }
  if (ld8(self + R::kRolling) == 1) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    GuestLocal rot(c, Vec4::kSize);
    GuestLocal m(c, kMatrixSize);
    GuestLocal turn(c, kMatrixSize);
    GuestLocal p(c, kMatrixSize);
    GuestLocal euler(c, Vec4::kSize);
    GuestVec4{rot.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kRotation});
    c.icall_this(site(10), guest_addr::BuildRotationMatrix, m.addr(), rot.addr(), R::kRotationMode);
    c.icall_this(site(11), guest_addr::Matrix4_FromAxisAngle, turn.addr(), self + R::kRollAxis);
    // The current orientation is the first operand and the turn the second. Matrix products do not
    // commute, so swapping them would roll the object about a different axis.
    c.icall_std(site(12), guest_addr::Xgx_MatrixMultiply, p.addr(), m.addr(), turn.addr());
    c.icall_this(site(13), guest_addr::RotationToEuler, p.addr(), euler.addr(), R::kEulerOrder);
    // The product is turned back into angles because the scene object keeps its rotation in that
    // form; the next frame starts from them, so the turns add up.
    c.icall_this(site(14), guest_addr::SceneObject_SetVector216, scene, euler.addr());
    st8(scene + SceneObjectApi::kWorldValid, 0);
    uint32_t y_at = scene + SceneObjectApi::kPosition + Vec4::kY;
    // Repeats the last frame's change in height and subtracts a constant times the elapsed time,
    // so the fall gathers speed. From 10.2 to 10.0 with a product of 0.05 gives -0.25.
    double fall = c.fprec_sub(c.fprec_sub(ldf32(a + Vec4::kY), ldf32(self + R::kPrevPosition + Vec4::kY)),
                              c.fprec_mul(ldf32(guest_data::Float_2FE65C), ldf32(self + R::kElapsed)));
    float y = static_cast<float>(c.fprec_add(ldf32(y_at), fall));
    stf32(y_at, y);
    // Once below the height limit the object is handed to release; if it is already in state 4 or
    // 5 the call leaves it there.
    if (static_cast<double>(y) < ldf32(guest_data::Float_2FE658)) {
      c.icall_this(site(15), guest_addr::ReactiveMover_EnterState4, self);
    }
    // The five locals go back in the reverse of the order they were taken, before the outer two.
    euler.release();
    p.release();
    turn.release();
    m.release();
    rot.release();
  }
  b.release();
  a.release();
  c.ret(0);
}
