// The hit spinner's per-frame update: speed easing toward the target, target decay, the hit timer
// kept filled by the spinning, the spin itself, the report to listeners or attachments, the
// progress flag held while active and the model entry shown.
//
// Frame of the update (shared with the second entry, which resumes at the report): [ESP] the
// progress-flag state word read at the start, [ESP + 4] the caller's ESI; ESI holds the object.
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"

namespace {

double spin_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

// The timer tick written inline in the update.
void spin_tick(GuestContext& c, uint32_t timer) {
  double zero = spin_f(guest_data::FloatZero);
  uint32_t remaining = timer + CountdownTimer::kRemaining;
  // A timer at zero is stopped, and neither of its words is touched.
  if (!(spin_f(remaining) == zero)) {
    // Takes off the clock time since the last tick: 3 left, stamped at 20, becomes 2 at clock 21.
    // A second tick at the same clock takes off nothing, so repeated ticks in one frame do no
    // harm.
    double elapsed = c.fprec(spin_f(guest_data::GameClock) - spin_f(timer + CountdownTimer::kLastClock));
    stf32(remaining, static_cast<float>(c.fprec(spin_f(remaining) - elapsed)));
    // Negated so that a NaN ends as zero along with overshoots.
    if (!(spin_f(remaining) > zero)) stf32(remaining, 0.0f);
    st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
}

// The stamp is set together with the time, or the next tick would also take off the time that
// passed before the start.
void spin_start(uint32_t timer, uint32_t remaining_word) {
  st32(timer + CountdownTimer::kRemaining, remaining_word);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

uint32_t spin_word(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

}  // namespace

// Steps from the report on, with the frame described above.
GUEST_FUNCTION(0x420A6, HitSpinner_FrameUpdate_Entry420A6) {
  uint32_t self = c.g_esi;
  // The progress flag's state before this update, compared below with the timer to find a change.
  uint32_t active = ld32(c.g_esp);
  uint32_t timer = self + HitSpinner::kTimer;
  spin_tick(c, timer);
  uint32_t message = spin_f(timer + CountdownTimer::kRemaining) == spin_f(guest_data::FloatZero)
                         ? HitSpinnerReport::kInactive
                         : HitSpinnerReport::kActive;
  // The override forces the active message on a stopped timer, but needs both the placement bit
  // and the object's own byte.
  if ((ld32(self + HitSpinner::kPlacementFlags) & HitSpinnerReport::kOverrideEnabled) != 0 &&
      ld8(self + HitSpinner::kOverride) != 0) {
    message = HitSpinnerReport::kActive;
  }
  // One state bit picks the kind of report: mask listeners hear of a changed message, while
  // attachments get a record on each update, changed or not.
  if ((ld32(self + HitSpinner::kState) & HitSpinner::kStateByMask) != 0) {
    if (message != ld32(self + HitSpinner::kLastMessage)) {
      c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                   message, 0u);
    }
  } else {
    c.icall_std(site(2), guest_addr::SmallRecord28_Create, HitSpinnerReport::kPairCapacity);
    uint32_t record = c.g_eax;
    // Without a record the attachments are not told, but the steps after the report still run.
    if (record != 0) {
      float scaled = 0.0f;
      double period = spin_f(self + HitSpinner::kHitPeriod);
      // The share of the period still left: 0.5 of a period of 2 gives 0.5 x (1 / 2) = 0.25. A
      // zero period skips the division and leaves 0.
      if (!(period == spin_f(guest_data::FloatZero))) {
        c.icall_this(site(3), guest_addr::CountdownTimer_UpdateB, timer);
        double left = c.fpop();
        scaled =
            static_cast<float>(c.fprec_mul(left, c.fprec(spin_f(guest_data::FloatOne) / period)));
      }
      // Both values go in under the same key, so their order tells them apart: the share first,
      // then the remaining time.
      c.icall_this(site(4), guest_addr::PairArray_Append, record, spin_word(scaled), HitSpinnerReport::kPairKey);
      c.icall_this(site(5), guest_addr::CountdownTimer_UpdateB, timer);
      float left = static_cast<float>(c.fpop());
      c.icall_this(site(6), guest_addr::PairArray_Append, record, spin_word(left), HitSpinnerReport::kPairKey);
      c.icall_this(site(7), guest_addr::ListenerRegistry_NotifyAllAttachments, guest_data::ListenerRegistry, self,
                   record, message);
      // The record lives just for the notification: it is destroyed and then its memory freed, in
      // that order.
      c.icall_this(site(8), guest_addr::SmallRecord28_dtor, record);
      c.icall_cdecl(site(9), guest_addr::MemFree, record);
    }
  }
  // Stored after the comparison above and in both kinds of report, so a later switch to mask
  // reporting compares with the latest message.
  st32(self + HitSpinner::kLastMessage, message);
  uint32_t flag = ld32(self + HitSpinner::kProgressFlag);
  c.icall_this(site(10), guest_addr::CountdownTimer_TickRunning, timer);
  bool running = c.al() != 0;
  // Calls the flag functions on a change alone: set when the timer runs and the flag was clear,
  // cleared when the timer has stopped and the flag was set. State bit 0 keeps a flag that is
  // already set.
  if (running && active == 0) {
    c.icall_this(site(11), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
  } else if (!running && active != 0 && (ld32(self + HitSpinner::kState) & 1) == 0) {
    c.icall_this(site(12), guest_addr::ClearProgressFlag, guest_data::ProgressFlags, flag);
  }
  // Asked again because the flag calls in between may have changed AL.
  c.icall_this(site(13), guest_addr::CountdownTimer_TickRunning, timer);
  uint32_t model = c.al() != 0 ? ld32(self + HitSpinner::kActiveModelId) : ld32(self + HitSpinner::kIdleModelId);
  c.icall_this(site(14), guest_addr::HitSpinner_SetModelId, self, model);
  c.icall_this(site(15), guest_addr::HitSpinner_UpdateLoopSound, self);
  // Undoes the two pushes of the main entry: the state word is dropped, ESI restored, and the
  // return address is then on top.
  c.g_esp += 4;  // the state word
  c.g_esi = c.pop();
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x41EA0, HitSpinner_FrameUpdate) {
  uint32_t self = c.g_ecx;
  // ESI first and the state word over it, the layout the second entry unwinds. The flag test
  // writes its answer through the address of that word.
  c.push(c.g_esi);
  c.push(0);  // the progress-flag state word
  uint32_t active_at = c.g_esp;
  c.icall_this(site(1), guest_addr::TestProgressFlag, guest_data::ProgressFlags,
               ld32(self + HitSpinner::kProgressFlag), active_at);
  double zero = spin_f(guest_data::FloatZero);
  uint32_t speed_at = self + HitSpinner::kSpeed;
  uint32_t target_at = self + HitSpinner::kTargetSpeed;
  double speed = spin_f(speed_at), target = spin_f(target_at);
  // A NaN in either value counts as rising and picks the divisor ten.
  bool rising = target >= speed || std::isnan(target) || std::isnan(speed);
  double divisor = spin_f(rising ? guest_data::FloatTen : guest_data::FloatFifty);
  double k = c.fprec(spin_f(guest_data::FloatOne) / divisor);
  // Moves the speed by a fraction of the gap: from 0 towards 10 a tenth gives 1, from 10 towards 0
  // a fiftieth gives 9.8. Each step is rounded in turn, so regrouping could change the result. The
  // target used is the one from before the decay below.
  stf32(speed_at, static_cast<float>(c.fprec(speed + c.fprec(k * c.fprec(target - speed)))));
  if ((ld32(self + HitSpinner::kState) & 1) == 0) {
    double t = c.fprec(spin_f(target_at) -
                       c.fprec(spin_f(guest_data::FloatThousandth) * spin_f(guest_data::BaseOverFrameRate)));
    // The decay stops at zero, and a NaN becomes zero too.
    stf32(target_at, t > zero ? static_cast<float>(t) : 0.0f);
  }
  double configured = spin_f(self + HitSpinner::kConfiguredSpeed);
  float x = ldf32(guest_data::FloatZero);
  if (!(configured == zero)) {
    // The time this spin is worth, in proportion to the configured speed: a period of 2 at speed 1
    // of 4 gives 2 x 1 x (1 / 4) = 0.5. A configured speed of zero leaves x at zero and avoids the
    // division.
    x = static_cast<float>(c.fprec(c.fprec(spin_f(self + HitSpinner::kHitPeriod) * spin_f(speed_at)) *
                                   c.fprec(spin_f(guest_data::FloatOne) / configured)));
  }
  uint32_t timer = self + HitSpinner::kTimer;
  // Uses the stored speed and the decayed target, so a spinner slowing down adds no time. The
  // timer is ticked first and restarted just when x exceeds what is left, so this step cannot
  // shorten it.
  if (spin_f(target_at) >= spin_f(speed_at)) {
    spin_tick(c, timer);
    if (static_cast<double>(x) > spin_f(timer + CountdownTimer::kRemaining)) spin_start(timer, spin_word(x));
  }
  // With no configured speed the spin yields no time, so the saved state refills the whole period
  // on each update and the timer does not run out.
  if ((ld32(self + HitSpinner::kState) & 1) != 0 && configured == zero) {
    spin_start(timer, ld32(self + HitSpinner::kHitPeriod));
  }
  double v = spin_f(speed_at);
  uint32_t spin = ld32(self + HitSpinner::kSpinFlags);
  // Turns the local copy alone; the stored speed keeps its sign for the easing and the timer.
  if ((spin & HitSpinner::kReversed) != 0) v = c.fprec(v * spin_f(guest_data::FloatMinusOne));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Bit n of the spin flags turns rotation component n, so 0x2 spins about Y. The world flag is
  // cleared when a rotation was changed.
  for (uint32_t axis = 0; axis < HitSpinnerReport::kSpinAxes; ++axis) {
    if ((spin & (1u << axis)) == 0) continue;
    uint32_t at = scene + SceneNode::kRotation + 4 * axis;
    stf32(at, static_cast<float>(c.fprec(spin_f(at) + v)));
    st8(scene + SceneNode::kWorldValid, 0);
  }
  c.g_esi = self;
  // Ends this function as well: the second entry takes the object from ESI, unwinds the frame and
  // returns to the caller.
  HitSpinner_FrameUpdate_Entry420A6();
}
