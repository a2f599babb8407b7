// The launched object's update: ballistic flight with a spin until it lands on its floor, a wait
// after which it lobs itself at a near character, the explosion, and the blink of its last
// moments.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/platform.h"

namespace {

namespace Launched = LaunchedObjectFields;

// The four case bodies the state switch's jump table names.
constexpr uint32_t kLaunchedFlyingBody = guest_addr::LaunchedObject_Update + 0x93;
// The update reads its target from the jump table in guest memory and compares it with these
// addresses, so the offsets must match the table's entries.
constexpr uint32_t kLaunchedWaitingBody = guest_addr::LaunchedObject_Update + 0x2F2;
constexpr uint32_t kLaunchedExplodingBody = guest_addr::LaunchedObject_Update + 0x71F;
constexpr uint32_t kLaunchedFinishedBody = guest_addr::LaunchedObject_Update + 0x875;

// Loads the full wait and stamps it with the current clock. Used on landing and whenever the wait
// ends with no character in range.
void launched_restart_wait(uint32_t self) {
  st32(self + Launched::kWaitTimer + CountdownTimer::kRemaining, ld32(self + Launched::kWaitTime));
  st32(self + Launched::kWaitTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// Flight; answers the y the scene position was left at.
float launched_fly(GuestContext& c, GuestSite site, uint32_t self, uint32_t scene, GuestVec4 p) {
  double frame = ldf32(guest_data::BaseOverFrameRate);
  GuestVec4 vel{self + Launched::kVelocity};
  // Gravity is taken off before the move, so the new speed already counts for this frame. With a
  // frame factor of 2 and a pull of 0.01, an upward speed of 0.10 falls to 0.08 and y rises by
  // 0.16.
  vel.set(1, static_cast<float>(c.fprec_sub(vel.get(1), c.fprec_mul(ldf32(guest_data::FloatHundredth), frame))));
  float n[4];
  for (int i = 0; i < 4; ++i) n[i] = static_cast<float>(c.fprec_add(p.get(i), c.fprec_mul(vel.get(i), frame)));
  {
    // Adds one step of spin: the current angles become a matrix, which is multiplied by the turn's
    // matrix and changed back to angles in the same rotation order.
    GuestLocal m(c, Launched::kMatrixSize), r(c, Launched::kMatrixSize), e(c, 16);
    c.icall_this(site(2), guest_addr::BuildRotationMatrix, m.addr(), scene + Launched::kSceneRotation,
                 Launched::kRotationOrder);
    c.icall_this(site(3), guest_addr::Matrix4_FromAxisAngle, r.addr(), self + Launched::kTurn);
    c.icall_std(site(4), guest_addr::Xgx_MatrixMultiply, m.addr(), m.addr(), r.addr());
    c.icall_this(site(5), guest_addr::RotationToEuler, m.addr(), e.addr(), Launched::kRotationOrder);
    c.icall_this(site(6), guest_addr::SceneObject_SetVector216, scene, e.addr());
  }
  // Landing is tested only while falling. A lob starts from the floor with upward speed, so it is
  // not caught again at once.
  if (vel.get(1) < ldf32(guest_data::FloatZero)) {
    // The floor is compared as the x87 stack holds the sum; it is rounded when it becomes N.y.
    double floor = c.fprec_add(ldf32(self + Launched::kFloorOffset), ldf32(guest_data::MarkerHeight));
    if (n[1] < floor) {
      // Landing stops the motion and puts y on the floor before the position is written below, so
      // the object is not left sunk in it.
      guest_fill32(vel.addr, 0, 4);
      n[1] = static_cast<float>(floor);
      c.icall_cdecl(site(7), guest_addr::Sound_StartAtObject, Launched::kSoundLanding, scene);
      st32(self + Launched::kState, Launched::kStateWaiting);
      launched_restart_wait(self);
    }
  }
  c.icall_this(site(8), guest_addr::Object_SetModelPosition, self, n[0], n[1], n[2], n[3]);
  c.vcall(site(9), self, Launched::kSlotAfterFlight, Launched::kAfterFlightArg);
  // A nonzero answer ends the spin and the motion but leaves the state alone. If that is still
  // flying, gravity builds up speed again from zero on the next update.
  if (c.al() != 0) {
    GuestLocal zero(c, 16);
    guest_fill32(zero.addr(), 0, 4);
    c.icall_this(site(10), guest_addr::AxisAngle_FromEuler, self + Launched::kTurn, zero.addr(), Launched::kRotationOrder);
    guest_fill32(vel.addr, 0, 4);
  }
  return n[1];
}

void launched_wait(GuestContext& c, GuestSite site, uint32_t self, GuestVec4 p) {
  // With the blink flag set the object stays where it landed and never lobs itself.
  if ((ld8(self + Launched::kParams) & Launched::kFlagBlink) != 0) return;
  c.icall_this(site(11), guest_addr::CountdownTimer_TickRunning, self + Launched::kWaitTimer);
  // Nonzero means that the wait is still running.
  if (c.al() != 0) return;
  c.icall_cdecl(site(12), guest_addr::DistanceSquaredFromActiveCharacter, p.addr, 0.0f);
  double d2 = c.fpop();
  // Written as a negated less-than, so a distance exactly at the limit, or one that is not a
  // number, also counts as out of range and starts a new wait.
  if (!(d2 < ldf32(self + Launched::kLobRangeSq))) {
    launched_restart_wait(self);
    return;
  }
  GuestLocal q(c, 16), d(c, 16), m(c, Launched::kMatrixSize), out(c, 16);
  c.icall_this(site(13), guest_addr::Object_GetModelPosition, ld32(guest_data::ActiveCharacter), q.addr());
  GuestVec4 qv{q.addr()}, dv{d.addr()}, ov{out.addr()};
  for (int i = 0; i < 4; ++i) dv.set(i, static_cast<float>(c.fprec_sub(qv.get(i), p.get(i))));
  double spread = ldf32(self + Launched::kSpread);
  double a = 0.0;
  if (!(spread == ldf32(guest_data::FloatZero))) {
    c.icall_this(site(14), guest_addr::Random_Float, guest_data::GameRandomSeed);
    double r = c.fpop();
    // Turns the draw into an angle around zero: a spread of 0.4 and a draw of 0.25 give 0.2 - 0.1
    // = 0.1, and draws of 0 and 1 give 0.2 and -0.2. A zero spread takes no draw, so the shared
    // random seed is not used.
    a = c.fprec_sub(c.fprec_mul(ldf32(guest_data::FloatHalf), spread), c.fprec_mul(r, spread));
  }
  c.fpush(a);
  x87_op_fcos(c);
  float cs = static_cast<float>(c.fpop());
  c.fpush(a);
  x87_op_fsin(c);
  float sn = static_cast<float>(c.fpop());
  GuestMat4 mat{m.addr()};
  // Builds a rotation about the y axis, which swings the aim sideways while leaving the height and
  // w parts of the offset unchanged.
  guest_fill32(m.addr(), 0, 16);
  mat.set(0, 0, cs);
  mat.set(0, 2, -sn);
  mat.set(1, 1, 1.0f);
  mat.set(2, 0, sn);
  mat.set(2, 2, cs);
  mat.set(3, 3, 1.0f);
  c.icall_std(site(15), guest_addr::Xgx_VectorTransform, out.addr(), d.addr(), m.addr());
  double one = ldf32(guest_data::FloatOne);
  double min_len = ldf32(guest_data::NormaliseMinLength);
  double len2 = 0.0;
  // The first length includes the height difference, so a character well above or below leaves
  // shorter x and z parts and gives a steeper lob.
  for (int i = 0; i < 4; ++i) len2 = c.fprec_add(len2, c.fprec_mul(ov.get(i), ov.get(i)));
  if (len2 >= 0.0) {
    double len = c.fprec_sqrt(len2);
    if (len > min_len) {
      double s = c.fprec_div(one, len);
      // Component 1 is skipped because it is set to 1 just below. A length at or under the minimum
      // leaves the vector unscaled, which avoids dividing by zero.
      for (int i : {0, 2, 3}) ov.set(i, static_cast<float>(c.fprec_mul(ov.get(i), s)));
    }
  }
  // Gives the lob its upward part. An offset of (3, 0, 4) becomes (0.6, 1, 0.8), with squared
  // length 2, and the second scaling makes it about (0.424, 0.707, 0.566).
  ov.set(1, 1.0f);
  double l2 = c.fprec_add(c.fprec_add(c.fprec_add(c.fprec_mul(ov.get(0), ov.get(0)), c.fprec_mul(ov.get(2), ov.get(2))),
                                      c.fprec_mul(ov.get(3), ov.get(3))),
                          one);
  if (l2 >= 0.0) {
    double l = c.fprec_sqrt(l2);
    if (l > min_len) {
      double s = c.fprec_div(one, l);
      for (int i : {0, 2, 3}) ov.set(i, static_cast<float>(c.fprec_mul(ov.get(i), s)));
      // This component was exactly 1, so its scaled value is the factor itself.
      ov.set(1, static_cast<float>(s));
    }
  }
  double speed = ldf32(self + Launched::kLobSpeed);
  GuestVec4 vel{self + Launched::kVelocity};
  for (int i = 0; i < 4; ++i) vel.set(i, static_cast<float>(c.fprec_mul(speed, ov.get(i))));
  // The turn is built from the unit direction, not from the velocity, so the lob speed is not part
  // of what is passed.
  c.icall_this(site(16), guest_addr::BuildTurnAxis, self, out.addr());
  st32(self + Launched::kState, Launched::kStateFlying);
}

void launched_explode(GuestContext& c, GuestSite site, uint32_t self, uint32_t scene, GuestVec4 p) {
  uint32_t o = guest_data::DefaultOrientation;
  // Position and orientation are passed as raw words, so the floats reach the callee bit for bit.
  c.icall_cdecl(site(17), guest_addr::CreateTypedObject, ld32(self + Launched::kEffectKey),
                ld32(self + Launched::kEffectType), ld32(p.at(0)), ld32(p.at(1)), ld32(p.at(2)), ld32(p.at(3)),
                ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u,
                Launched::kScaleOneBits);
  c.icall_cdecl(site(18), guest_addr::Sound_StartAtObject, Launched::kSoundExplosion, scene);
  // The state moves on before the strike calls, so the next update finds the object finished and
  // the effect, sound and strike happen once.
  st32(self + Launched::kState, Launched::kStateFinished);
  c.icall_cdecl(site(19), guest_addr::DistanceSquaredFromActiveCharacter, p.addr, 0.0f);
  double d2 = c.fpop();
  if (d2 < ldf32(self + Launched::kHitRangeSq)) {
    uint32_t character = ld32(guest_data::ActiveCharacter);
    GuestVec4 cp{ld32(character + RegisteredObject::kSceneObject) + Launched::kScenePosition};
    uint32_t v[4];
    // The offset runs from the object to the character, and is kept as bits because it is pushed
    // as plain argument words.
    for (int i = 0; i < 4; ++i) v[i] = std::bit_cast<uint32_t>(static_cast<float>(c.fprec_sub(cp.get(i), p.get(i))));
    // Asked of the object itself first, since the answer is one of the arguments of the
    // character's strike call.
    c.vcall(site(20), self, Launched::kSlotStrikeWord);
    uint32_t word = c.g_eax;
    c.vcall(site(21), character, Launched::kSlotStrike, Launched::kStrikeKind, 0u, 1u, ld32(cp.at(0)), ld32(cp.at(1)),
            ld32(cp.at(2)), ld32(cp.at(3)), v[0], v[1], v[2], v[3], Launched::kStrikeForceBits, word, 0u);
  }
}

void launched_blink(GuestContext& c, uint32_t self, uint32_t scene) {
  uint32_t timer = self + Launched::kLifeTimer;
  float zero = ldf32(guest_data::FloatZero);
  float remaining = ldf32(timer + CountdownTimer::kRemaining);
  // A timer already at zero is not counted down again. Otherwise the time since the last stamp is
  // taken off, a result of zero or less is stored as zero, and the clock is stamped anew.
  if (!(remaining == zero)) {
    double elapsed = c.fprec_sub(ldf32(guest_data::GameClock), ldf32(timer + CountdownTimer::kLastClock));
    float left = static_cast<float>(c.fprec_sub(remaining, elapsed));
    stf32(timer + CountdownTimer::kRemaining, left);
    if (left <= zero) st32(timer + CountdownTimer::kRemaining, 0);
    st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  float five = ldf32(guest_data::FloatFive);
  // Nothing blinks until less than five is left on the timer. A timer at zero passes this test
  // too.
  if (!(ldf32(timer + CountdownTimer::kRemaining) < five)) return;
  // A zero step means that blinking has not begun, so this gives the first step. Later updates
  // keep its current sign.
  if (ldf32(self + Launched::kBlinkStep) == zero) st32(self + Launched::kBlinkStep, Launched::kBlinkStepBits);
  float one = ldf32(guest_data::FloatOne);
  float phase = static_cast<float>(c.fprec_add(ldf32(self + Launched::kBlinkPhase), ldf32(self + Launched::kBlinkStep)));
  stf32(self + Launched::kBlinkPhase, phase);
  // Turns the phase round at either end and undoes the step that reached it. With a step of 0.1, a
  // phase of 0.95 goes to 1.05, the step becomes -0.1 and the phase returns to 0.95.
  if (!(phase < one) || !(phase > zero)) {
    float step = -ldf32(self + Launched::kBlinkStep);
    stf32(self + Launched::kBlinkStep, step);
    stf32(self + Launched::kBlinkPhase, static_cast<float>(c.fprec_add(phase, step)));
  }
  // The first attachment item takes the tint; a scene object without items has none to tint.
  uint32_t head = ld32(scene + Launched::kAttachHead);
  if (head == 0) return;
  // The list links point at a node inside the item, so its offset is taken off to reach the item's
  // start.
  uint32_t item = head - Launched::kItemNode;
  st8(item + Launched::kItemFlags, ld8(item + Launched::kItemFlags) | Launched::kItemTinted);
  for (uint32_t k : {Vec4::kY, Vec4::kZ, Vec4::kW}) stf32(item + Launched::kItemTint + k, 1.0f);
  // The first tint component rises with the phase while the others stay at 1: with a factor of
  // five, a phase of 0.5 gives 3.5.
  stf32(item + Launched::kItemTint + Vec4::kX,
        static_cast<float>(c.fprec_add(one, c.fprec_mul(five, ldf32(self + Launched::kBlinkPhase)))));
}

}  // namespace

// Runs the lifetime first, then one state body, then the blink and the floor check. The answer is
// 2 while the object goes on and -1 once the finished state is reached.
GUEST_FUNCTION(0x547C0, LaunchedObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestLocal pl(c, 16);
  GuestVec4 p{pl.addr()};
  // The state bodies work from this copy, so they see the position as it was at the start of the
  // update even after flight has moved the scene object.
  p.copy_from(GuestVec4{scene + Launched::kScenePosition});
  // Used by the floor check at the end unless flight replaces it with the new height.
  float y = p.get(1);
  uint32_t state = ld32(self + Launched::kState);
  // The two last states are left out, so a timer that has run out cannot set off the explosion a
  // second time.
  if ((ld8(self + Launched::kParams) & Launched::kFlagLifetime) != 0 && state != Launched::kStateExploding &&
      state != Launched::kStateFinished) {
    c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + Launched::kLifeTimer);
    if (c.al() == 0) st32(self + Launched::kState, Launched::kStateExploding);
  }
  // Read again because the lifetime may just have ended, in which case the explosion runs in this
  // same update.
  state = ld32(self + Launched::kState);
  if (state < Launched::kStates) {
    uint32_t target = ld32(guest_data::LaunchedObject_Update_JumpTable + 4 * state);
    if (target == kLaunchedFlyingBody) {
      y = launched_fly(c, site, self, scene, p);
    } else if (target == kLaunchedWaitingBody) {
      launched_wait(c, site, self, p);
    } else if (target == kLaunchedExplodingBody) {
      launched_explode(c, site, self, scene, p);
    } else if (target == kLaunchedFinishedBody) {
      // The local takes guest stack space, so it is released before each way out, ahead of the
      // return or the jump.
      pl.release();
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    } else {
      pl.release();
      // A table entry that matches none of the four bodies is followed as a plain jump to wherever
      // it points.
      c.ijump(target, 0);
      return;
    }
  }
  if ((ld8(self + Launched::kParams) & Launched::kFlagBlink) != 0) launched_blink(c, self, scene);
  // The state body may have changed the state. An object that has just exploded must skip the
  // floor check.
  state = ld32(self + Launched::kState);
  if (state != Launched::kStateExploding && state != Launched::kStateFinished) {
    double floor = c.fprec_add(ldf32(self + Launched::kFloorOffset), ldf32(guest_data::MarkerHeight));
    // Equality counts, so an object exactly at floor height also sets the bit and makes the call,
    // on each update that finds it there.
    if (floor <= y) {
      st8(self + Launched::kOptionBits, ld8(self + Launched::kOptionBits) | Launched::kOptionAboveFloor);
      c.vcall(site(22), self, Launched::kSlotAboveFloor);
    }
  }
  pl.release();
  c.g_eax = 2;
  c.ret(0);
}
