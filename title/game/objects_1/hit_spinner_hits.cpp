// The hit spinner's hit handler (hitter filter, facing test, hit timer, scoring) and its looping
// sound, whose level follows the spin speed or ramps with the hit timer.
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_character_f_states.h"

namespace {

double hit_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

// Gives the bits of a float unchanged, for guest calls that take their float arguments as 32-bit
// words.
uint32_t hit_f_word(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

}  // namespace

// Filters the hitter first, then sets the target speed, scores, restarts the timer and marks the
// state. A rejected hit returns before any of the spinner's fields change. Each exit returns 0 and
// pops the one argument.
GUEST_FUNCTION(0x3E0C0, HitSpinner_OnHit) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(0);
  uint32_t kind = ld32(other + HitSpinnerHit::kOtherKind);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  c.g_eax = 0;
  if ((kind & ld32(self + HitSpinner::kHitterMask)) == 0) {
    c.ret(4);
    return;
  }
  uint32_t so = ld32(self + RegisteredObject::kSceneObject);
  if ((kind & HitSpinnerHit::kFacingKind) != 0) {
    uint32_t ch = ld32(guest_data::ActiveCharacterSceneObject);
    uint32_t heading = ld32(so + SceneNode::kRotation + Vec4::kY);
    c.icall_cdecl(site(1), guest_addr::AngleDifference, heading, ld32(ch + SceneNode::kRotation + Vec4::kY));
    // The angle helper leaves its result on the x87 stack, so it has to be popped before the next
    // x87 work.
    double a1 = c.fpop();
    float dx = static_cast<float>(c.fprec(hit_f(so + SceneNode::kPosition + Vec4::kX) -
                                          hit_f(ch + SceneNode::kPosition + Vec4::kX)));
    float dz = static_cast<float>(c.fprec(hit_f(so + SceneNode::kPosition + Vec4::kZ) -
                                          hit_f(ch + SceneNode::kPosition + Vec4::kZ)));
    // The arctangent divides the value pushed first by the one pushed last, so this is atan2(dx,
    // dz), the direction from the character to the object measured from +Z. A character at z = -2
    // facing an object at the origin gives atan2(0, 2) = 0.
    c.fpush(dx);
    c.fpush(dz);
    x87_op_fpatan(c);
    float dir = static_cast<float>(c.fpop());
    c.icall_cdecl(site(2), guest_addr::AngleDifference, heading, hit_f_word(dir));
    double a2 = c.fpop();
    // Rejects the hit when the two headings are too close or when the direction strays too far
    // from the object's heading. With bounds of 0.5 and 1.0, a heading difference of 0.25 is
    // refused, while 2.0 passes if the direction is within 1.0. A NaN fails both comparisons and
    // so is accepted.
    if (std::fabs(a1) < hit_f(guest_data::Float_2F8E90) || std::fabs(a2) > hit_f(guest_data::Float_2F776C)) {
      c.g_eax = 0;
      c.ret(4);
      return;
    }
  }
  st32(self + HitSpinner::kTargetSpeed, ld32(self + HitSpinner::kConfiguredSpeed));
  // Must come before the restart below: the result tells whether time from an earlier hit is still
  // left, and in that case the flag and the sound are skipped.
  c.icall_this(site(3), guest_addr::CountdownTimer_TickRunning, self + HitSpinner::kTimer);
  if (c.al() == 0 && (kind & HitSpinnerHit::kScoringKinds) != 0) {
    c.icall_this(site(4), guest_addr::SetProgressFlag, guest_data::ProgressFlags, HitSpinnerHit::kProgressFlag);
    c.icall_cdecl(site(5), guest_addr::Sound_StartAtObject, HitSpinnerHit::kScoreSound, so);
  }
  // The target was just copied from the configured speed, so this asks whether that speed is zero.
  // Such a spinner gets its time from the hit itself; otherwise HitSpinner_FrameUpdate fills the
  // timer from the spin.
  if (hit_f(self + HitSpinner::kTargetSpeed) == hit_f(guest_data::FloatZero)) {
    st32(self + HitSpinner::kTimer + CountdownTimer::kRemaining, ld32(self + HitSpinner::kHitPeriod));
    st32(self + HitSpinner::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  if ((ld8(node + LevelPlacement::kFlags) & HitSpinnerHit::kSavedFromPlacement) != 0) {
    // Bit 0 stops the target's decay in HitSpinner_FrameUpdate and keeps the progress flag from
    // being cleared there.
    st32(self + HitSpinner::kState, ld32(self + HitSpinner::kState) | 1);
  }
  c.g_eax = 0;
  c.ret(4);
}

GUEST_FUNCTION(0x3E270, HitSpinner_UpdateLoopSound) {
  uint32_t self = c.g_ecx;
  if (ld32(self + HitSpinner::kLoopSoundId) == HitSpinner::kNoSound || ld32(guest_data::SoundQueueObject) == 0) {
    c.ret(0);
    return;
  }
  double zero = hit_f(guest_data::FloatZero);
  uint32_t list = self + HitSpinner::kSounds;
  double configured = hit_f(self + HitSpinner::kConfiguredSpeed);
  // A nearly still spinner is silenced, and the cleared flag lets a later call start the sound
  // again. With a configured speed of zero the level follows the timer, so a low speed is no
  // reason to stop.
  if (std::fabs(hit_f(self + HitSpinner::kSpeed)) < hit_f(guest_data::FloatThousandth) && !(configured == zero)) {
    c.icall_this(site(1), guest_addr::SoundList_Stop, list, 1u);
    st8(self + HitSpinner::kSoundStarted, 0);
    c.ret(0);
    return;
  }
  uint32_t position = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  {
    // The calls need a guest address for the zero vector, so it lives in guest memory until the
    // block ends, after the last call that uses it.
    GuestLocal zero_vec(c, Vec4::kSize);
    guest_fill32(zero_vec.addr(), 0, 4);
    if (ld8(self + HitSpinner::kSoundStarted) == 0) {
      c.icall_this(site(2), guest_addr::SoundQueue_StartOnList2, list, ld32(self + HitSpinner::kLoopSoundId),
                   position, zero_vec.addr(), 0.0f, 0.0f, HitSpinnerHit::kSoundPriority, 0.0f);
      st8(self + HitSpinner::kSoundStarted, 1);
    }
    uint32_t level_at = self + HitSpinner::kSoundLevel;
    if (configured == zero) {
      double step = c.fprec(hit_f(guest_data::FloatTenth) * hit_f(guest_data::BaseOverFrameRate));
      c.icall_this(site(3), guest_addr::CountdownTimer_TickRunning, self + HitSpinner::kTimer);
      // The new level is compared with its bound as the x87 stack holds it, then stored.
      if (c.al() != 0) {
        double level = c.fprec(hit_f(level_at) + step);
        // The negated test sends a NaN to full level as well as a sum past the bound: 95 plus a
        // step of 10 becomes 100. The lower bound below works the same way towards zero.
        if (!(level <= hit_f(guest_data::FloatHundred))) level = HitSpinnerHit::kLevelFull;
        stf32(level_at, static_cast<float>(level));
      } else {
        double level = c.fprec(hit_f(level_at) - step);
        if (!(level >= zero)) level = 0.0;
        stf32(level_at, static_cast<float>(level));
      }
    } else {
      // Speed as a percentage of the configured speed: 1 of 4 gives 1 x (100 / 4) = 25. The
      // quotient is rounded before the multiplication, so regrouping could change the stored bits.
      // Negative results become 0, a NaN is stored as it is, and there is no upper bound here, so
      // 6 of 4 gives 150.
      double v = c.fprec(hit_f(self + HitSpinner::kSpeed) * c.fprec(hit_f(guest_data::FloatHundred) / configured));
      stf32(level_at, (v > zero || std::isnan(v)) ? static_cast<float>(v) : 0.0f);
    }
    c.icall_this(site(4), guest_addr::SoundList_SendCmd30, list, position, zero_vec.addr());
  }
  // The conversion takes its operand from the x87 stack, drops the fraction and leaves the integer
  // in EAX for the next call.
  c.fpush(x87_load_f32(self + HitSpinner::kSoundLevel));
  c.icall(site(5), guest_addr::Crt_ftol);
  c.icall_this(site(6), guest_addr::SoundList_SetValueAll, list, c.g_eax);
  c.ret(0);
}
