// Character G's momentum state, in which it travels on its own velocity, rolling with the speed
// about a point above the model origin, the model record's spawn-point read it uses, and the
// impulse state that pushes the character along the model's own motion.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_character_d.h"

namespace {

// Marks the places where a wider intermediate is rounded to 32 bits. Moving such a rounding can
// change the last bits of a result.
float momentum_f32(double v) { return static_cast<float>(v); }

// Held outside guest memory, so it can be damped and rescaled freely until momentum_store writes
// it back.
struct MomentumVec {
  float v[4];
};

// Each product and sum goes through c.fprec, with x and y added before z. Regrouping the sum could
// round differently.
double momentum_square_sum(GuestContext& c, float x, float y, float z) {
  return c.fprec(c.fprec(c.fprec(static_cast<double>(x) * x) + c.fprec(static_cast<double>(y) * y)) +
                 c.fprec(static_cast<double>(z) * z));
}

// (x, y, z) with the zero constant as fourth component, normalised when it is long enough
// (squared length at least the zero constant, length above the title's minimum), then scaled by
// f. The normalised components stay on the x87 stack; only the scaled ones are stored.
MomentumVec momentum_rescale(GuestContext& c, float x, float y, float z, double f) {
  double zero = ldf32(guest_data::FloatZero);
  double r[4] = {x, y, z, zero};
  double s = momentum_square_sum(c, x, y, z);
  // When either test fails, the components are scaled by f without being normalised, so a zero
  // vector stays zero. Otherwise f becomes the new length: (3, 0, 4) with f = 0.25 has s = 25, l =
  // 5 and k = 0.2, and ends as (0.15, 0, 0.2).
  if (s >= zero) {
    double l = c.fprec_sqrt(s);
    if (l > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      double k = c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), l);
      for (double& e : r) e = c.fprec_mul(e, k);
    }
  }
  MomentumVec out;
  for (int i = 0; i < 4; ++i) out.v[i] = momentum_f32(c.fprec_mul(r[i], f));
  return out;
}

// Writes the fourth component as well, so the target needs room for four floats.
void momentum_store(uint32_t at, const MomentumVec& v) {
  GuestVec4 g{at};
  for (int i = 0; i < 4; ++i) g.set(i, v.v[i]);
}

// The length of (x, y, z) as the x87 leaves it, or `small` when its square is below the zero
// constant or not a number.
double momentum_length(GuestContext& c, GuestVec4 v, double small) {
  double s = momentum_square_sum(c, v.get(0), v.get(1), v.get(2));
  // The comparison is negated on purpose of the NaN case: a NaN sum fails it and returns the
  // fallback too.
  if (!(s >= ldf32(guest_data::FloatZero))) return small;
  return c.fprec_sqrt(s);
}

// The callee leaves its result on the x87 stack, and the pop both fetches it and keeps that stack
// balanced.
double momentum_wrap(GuestContext& c, uint32_t ret, float a) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, a);
  return c.fpop();
}

void momentum_spawn(GuestContext& c, uint32_t ret, uint32_t effect, GuestVec4 p) {
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, CharacterGMomentum::kEffectType, effect, p.get(0), p.get(1),
                p.get(2), p.get(3), 0.0f, 0.0f, 0.0f, 0.0f, 0u, 1.0f);
}

// Strength is fixed and callers choose the duration. The pad index is a single byte, widened to a
// full argument.
void momentum_rumble(GuestContext& c, uint32_t ret, uint32_t frames) {
  c.icall_this(ret, guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
               static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), CharacterGMomentum::kRumbleStrength, frames);
}

void momentum_enter(GuestContext& c, const GuestSite& site, uint32_t self) {
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  c.icall_this(site(20), guest_addr::Character_RestartAnimation, self, CharacterGMomentum::kAnimEnter);
  stf32(self + CharacterGHandlers::kTimer, CharacterGMomentum::kTimerStart);
  GuestVec4 v{self + CharacterGHandlers::kVelocity};
  // A is kept as a float: the turn of a slow velocity lies between it and its use.
  float a = momentum_f32(momentum_length(c, v, ldf32(guest_data::FloatZero)));
  // The length was taken before y is zeroed, so vertical speed turns into horizontal speed. With
  // 0.25 as the quarter constant, (0.06, 0.08, 0) has length 0.1 and becomes (0.1, 0, 0), while a
  // length of 0.25 or more is replaced by the cap.
  if (ldf32(guest_data::FloatQuarter) <= a) a = CharacterGMomentum::kEntrySpeedCap;
  v.set(1, 0.0f);
  // The test takes x and the zeroed y, not x and z.
  double xy = c.fprec(c.fprec(static_cast<double>(v.get(0)) * v.get(0)) + c.fprec(static_cast<double>(v.get(1)) * v.get(1)));
  if (xy < ldf32(guest_data::FloatTenThousandth)) {
    // The turned vector replaces v, after which the length saved in a is all that remains of the
    // old speed.
    c.icall_cdecl(site(21), guest_addr::RotateVectorAboutY, v.at(0), 0.0f, 0.5f, -1.0f, 0.0f,
                  ldf32(scene + CharacterGScene::kYaw));
  }
  momentum_store(v.at(0), momentum_rescale(c, v.get(0), v.get(1), v.get(2), a));
  // The displacement is added on entry as well, so the character already moves before its first
  // step.
  c.icall_this(site(22), guest_addr::Character_AddFrameScaledVecToAccumB, self, v.at(0));
}

void momentum_step(GuestContext& c, const GuestSite& site, uint32_t self) {
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  uint32_t record = ld32(scene + SceneObject::kLinkB);
  auto ask = [&](uint32_t n, uint32_t fn, auto... args) {
    c.icall_this(site(n), fn, self, args...);
    return c.al() != 0;
  };
  auto set_state = [&](uint32_t n, uint32_t state) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
  };
  // Done ahead of the exits below, so the bit is cleared even in a step that leaves the state.
  st32(self + CharacterG::kControlFlags, ld32(self + CharacterG::kControlFlags) & ~1u);
  // The default-state call comes before the queued one here, the reverse of the main state's
  // order. A hit in any of the three ends the step before the timer or velocity is touched.
  if (ask(1, guest_addr::Character_ReturnToDefaultState)) return;
  if (ask(2, guest_addr::Character_ApplyQueuedBehaviourState)) return;
  if (ask(3, guest_addr::Character_CheckState5Trigger, CharacterGMomentum::kState5Height)) return;

  GuestLocal start(c, Vec4::kSize, 4);
  GuestVec4 rot{scene + CharacterGScene::kOrientation};
  // Keeps the orientation from before the roll, which the pivot correction further down needs
  // along with the new one.
  GuestVec4{start.addr()}.copy_from(rot);
  momentum_rumble(c, site(4), CharacterGMomentum::kMomentumRumbleFrames);
  uint32_t timer = self + CharacterGHandlers::kTimer;
  // Counts down by the same amount per step. The state ends once the timer is below zero; at
  // exactly zero it goes on.
  stf32(timer, momentum_f32(c.fprec(static_cast<double>(ldf32(timer)) - ldf32(guest_data::BaseOverFrameRate))));
  if (ask(5, guest_addr::Character_TestMotionCondition, 0u)) {
    GuestLocal p(c, Vec4::kSize, 4);
    c.call_this(site(6), ModelRecord_GetVector304, record, p.addr());
    momentum_spawn(c, site(7), CharacterGMomentum::kEffectMomentum, GuestVec4{p.addr()});
  }

  uint32_t at = self + CharacterGHandlers::kVelocity;
  GuestVec4 stored{at};
  // Works on a copy, so the exits below leave the stored velocity undamped.
  MomentumVec v{{stored.get(0), stored.get(1), stored.get(2), stored.get(3)}};
  // len is needed across the calls below: kept as a float.
  float len = momentum_f32(momentum_length(c, stored, 0.0));
  double slow = ldf32(guest_data::FloatTenth);
  uint32_t anim = ld32(scene + CharacterGScene::kAnimationId);
  bool window_test = true;
  if (anim == CharacterGMomentum::kAnimEnter) {
    if (len < slow) {
      c.icall_this(site(8), guest_addr::Character_RequestAnimation, self, CharacterGMomentum::kAnimSlow);
    } else {
      window_test = false;
    }
  } else if (anim == CharacterGMomentum::kAnimSlow) {
    if ((ld32(self + CharacterG::kEventBits) & 1u) != 0) {
      c.icall_this(site(9), guest_addr::Character_RestartAnimation, self, CharacterGMomentum::kAnimEnd);
    }
  }
  if (window_test && len < slow) {
    double a = momentum_wrap(c, site(10), rot.get(0));
    // The slow exit waits for the wrapped angle to lie strictly between zero and a quarter of pi,
    // about 0.785: 0.5 passes, while 1.0 or a negative angle keeps the character rolling.
    if (a < ldf32(guest_data::FloatQuarterPi) && a > ldf32(guest_data::FloatZero)) {
      return set_state(11, CharacterGMomentum::kStateSlowed);
    }
  }
  // These two limits end the state whatever the angle is.
  if (len < ldf32(guest_data::Float_2F0AA4) || ldf32(timer) < ldf32(guest_data::FloatZero)) {
    return set_state(12, CharacterGMomentum::kStateSlowed);
  }
  if (len > ldf32(guest_data::Float_3150BC)) {
    double damping = ldf32(guest_data::Float_319064);
    for (float& e : v.v) e = momentum_f32(c.fprec(e * damping));
  }
  float top = ldf32(guest_data::FloatQuarter);
  // Tests the length from before the damping. A vector of length 0.3 is damped and then rescaled
  // to the 0.25 limit, so above that limit the damping does not show in the speed.
  if (len > top) v = momentum_rescale(c, v.v[0], v.v[1], v.v[2], top);
  // Stored before the next call, which gets the address and not the local copy.
  momentum_store(at, v);
  c.icall_this(site(13), guest_addr::Character_AddFrameScaledVecToAccumB, self, at);

  // Roll with the speed, and shift the displacement so that the model point 0.75 above the
  // origin stays where it was.
  float rolled = momentum_f32(c.fprec(static_cast<double>(rot.get(0)) -
                                      c.fprec(static_cast<double>(ldf32(guest_data::Float_31EDC0)) * len)));
  rot.set(0, momentum_f32(momentum_wrap(c, site(14), rolled)));
  // Cleared after the orientation is written, so that a transform worked out from the old angles
  // does not count as current.
  st8(scene + CharacterGScene::kTransformValid, 0);
  {
    GuestLocal out(c, Vec4::kSize, 4);
    // Takes the new angles by value and the old ones by address. The resulting offset is added to
    // the displacement, not to a position directly.
    c.icall_cdecl(site(15), guest_addr::CharacterA_RotatedOffsetDelta, out.addr(), rot.get(0), rot.get(1), rot.get(2),
                  rot.get(3), start.addr(), 0.0f, CharacterGMomentum::kPivotHeight, 0.0f, 0.0f);
    GuestVec4 o{out.addr()};
    GuestVec4 acc{self + CharacterG::kAccumB};
    for (int i = 0; i < 4; ++i) acc.set(i, momentum_f32(c.fprec(static_cast<double>(acc.get(i)) + o.get(i))));
  }

  // Turn the heading towards the direction of travel.
  c.fpush(static_cast<double>(-v.v[0]));
  c.fpush(static_cast<double>(-v.v[2]));
  // Takes the arctangent of the value pushed first over the one pushed second, that is atan2(-x,
  // -z). Travel along negative z gives a target of 0, and travel along negative x gives half of
  // pi.
  x87_op_fpatan(c);
  float target = momentum_f32(c.fpop());
  c.icall_std(site(16), guest_addr::TurnAngleTowardsByMode, ldf32(scene + CharacterGScene::kYaw), target,
              CharacterGMomentum::kTurnRate, CharacterGMomentum::kTurnLimit, 0u);
  float turned = momentum_f32(c.fpop());
  // The turn can leave the usual angle range, so the heading is wrapped before it is stored.
  stf32(scene + CharacterGScene::kYaw, momentum_f32(momentum_wrap(c, site(17), turned)));
  st8(scene + CharacterGScene::kTransformValid, 0);

  c.icall_this(site(18), guest_addr::SceneObject_GetFirstAttachment, scene);
  uint32_t item = c.g_eax;
  // There may be no attachment, in which case nothing is eased.
  if (item != 0) {
    GuestLocal iv(c, Vec4::kSize, 4);
    GuestVec4 w{iv.addr()};
    w.copy_from(GuestVec4{item + CharacterGScene::kOrientation});
    double back = momentum_wrap(c, site(19), -w.get(1));
    // Moves the attachment's second angle a tenth of the way back to zero per step, so 1.0 becomes
    // 0.9. The multiplier is the same tenth constant that served as the slow-speed limit.
    w.set(1, momentum_f32(c.fprec(static_cast<double>(w.get(1)) + c.fprec_mul(slow, back))));
    c.icall_this(site(23), guest_addr::SceneObject_SetVector216, item, iv.addr());
  }
  c.icall_this(site(24), guest_addr::CharacterG_Step1301F0, self, 1.0f, CharacterGMomentum::kHeldSpawn, 0u);
  // Tested last, so the step's movement and turn are already applied when the state changes. The
  // first test wins if both answer yes.
  if (ask(25, guest_addr::CharacterG_TestModelFlagBit5Or6, 0u)) return set_state(26, CharacterGMomentum::kStateBit5Or6);
  if (ask(27, guest_addr::CharacterG_TestModelFlagBit5, 0u)) set_state(28, CharacterGMomentum::kStateBit5);
}

void impulse_enter(GuestContext& c, const GuestSite& site, uint32_t self) {
  uint32_t record = ld32(ld32(self + CharacterG::kSceneObject) + SceneObject::kLinkB);
  c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, CharacterGMomentum::kAnimImpulse);
  GuestVec4 v{self + CharacterGHandlers::kVelocity};
  // Has to read the vertical speed before the line below zeroes it.
  stf32(record + CharacterGScene::kMotionFloat124,
        momentum_f32(c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0790)) * v.get(1))));
  v.set(1, 0.0f);
  // L and B stay on the x87 stack into the rescale.
  double l = momentum_length(c, v, ldf32(guest_data::FloatZero));
  // With y gone this is the horizontal speed. At or above the limit constant it is replaced by the
  // cap, below it the speed is kept.
  double b = ldf32(guest_data::Float_2F61A0) <= l ? static_cast<double>(CharacterGMomentum::kImpulseSpeedCap) : l;
  momentum_store(self + CharacterGHandlers::kImpulse,
                 momentum_rescale(c, ldf32(record + CharacterGHandlers::kMotionX), 0.0f,
                                  ldf32(record + CharacterGHandlers::kMotionZ), b));
  momentum_spawn(c, site(2), CharacterGMomentum::kEffectImpulse, GuestVec4{record + CharacterGHandlers::kMotionPoint});
  momentum_rumble(c, site(3), CharacterGMomentum::kImpulseRumbleFrames);
  // Clears the word whose bit 0 the step sets on its event, so an earlier stay in the state cannot
  // end this one.
  st32(self + CharacterGHandlers::kWord1776, 0);
}

void impulse_step(GuestContext& c, const GuestSite& site, uint32_t self) {
  auto ask = [&](uint32_t n, uint32_t fn, auto... args) {
    c.icall_this(site(n), fn, self, args...);
    return c.al() != 0;
  };
  auto set_state = [&](uint32_t n, uint32_t state) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
  };
  uint32_t at = self + CharacterGHandlers::kImpulse;
  // Adds the impulse before damping it, so the first step uses it at full strength. It also runs
  // ahead of the exits, so a step that leaves the state still moves the character.
  c.icall_this(site(4), guest_addr::Character_AddFrameScaledVecToAccumB, self, at);
  double damping = ldf32(guest_data::Float_30E270);
  GuestVec4 u{at};
  for (int i = 0; i < 4; ++i) u.set(i, momentum_f32(c.fprec(static_cast<double>(u.get(i)) * damping)));
  if (ask(5, guest_addr::Character_ReturnToDefaultState)) return;
  if (ask(6, guest_addr::Character_ApplyQueuedBehaviourState)) return;
  if ((ld32(self + CharacterG::kEventBits) & 1u) != 0) {
    c.icall_this(site(7), guest_addr::Character_RestartAnimation, self, CharacterGMomentum::kAnimEnd);
  }
  // Read again: a restart clears the event bits.
  if ((ld32(self + CharacterG::kEventBits) & CharacterGMomentum::kEvent2) != 0) {
    // Keeps the event in a word of its own, which the transition tests below look at after the
    // motion condition.
    st32(self + CharacterGHandlers::kWord1776, ld32(self + CharacterGHandlers::kWord1776) | 1u);
  }
  // Comes before the event test, so the slowed state wins when both hold in one step.
  if (ask(8, guest_addr::Character_TestMotionCondition, 0u)) return set_state(9, CharacterGMomentum::kStateSlowed);
  if ((ld32(self + CharacterGHandlers::kWord1776) & 1u) != 0) return set_state(10, CharacterGMomentum::kStateEvent);
  if (ask(11, guest_addr::CharacterG_TestModelFlagBit5Or6, 0u)) return set_state(12, CharacterGMomentum::kStateBit5Or6);
  if (ask(13, guest_addr::CharacterG_TestModelFlagBit5, 0u)) set_state(14, CharacterGMomentum::kStateBit5);
}

}  // namespace

// (out), pops 4; EAX = out.
GUEST_FUNCTION(0x12FC30, ModelRecord_GetVector304) {
  // The caller supplies the four-float target, and its address is returned in EAX as well.
  uint32_t out = c.arg(0);
  GuestVec4{out}.copy_from(GuestVec4{c.g_ecx + CharacterGHandlers::kMotionPoint});
  c.g_eax = out;
  c.ret(4);
}

// (phase, param), pops 8.
GUEST_FUNCTION(0x132200, CharacterG_StateHandler132200) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == CharacterG::kPhaseStep) {
    momentum_step(c, site, self);
  } else if (phase == CharacterG::kPhaseEnter) {
    momentum_enter(c, site, self);
  } else if (phase == CharacterG::kPhaseLeave) {
    // Calls with 0.0 and 1 on the way out the same function that the step calls with 1.0.
    c.icall_this(site(29), guest_addr::CharacterG_Step1301F0, self, 0.0f, 1u, 0u);
  }
  c.ret(8);
}

// (phase, param), pops 8. Leaving the state does nothing.
GUEST_FUNCTION(0x132A10, CharacterG_StateHandler132A10) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // The param is not read, but its four bytes are still popped. A phase other than step or enter
  // changes nothing.
  if (phase == CharacterG::kPhaseStep) {
    impulse_step(c, site, self);
  } else if (phase == CharacterG::kPhaseEnter) {
    impulse_enter(c, site, self);
  }
  c.ret(8);
}
