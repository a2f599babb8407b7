// The charge slot of character A's mode objects: the hold-to-charge meter on action 8, the effect
// object bound to the character's attachment point, and the queries of the progress counters
// that gate its shots.
#include "title/game/float_objects/float_objects_shared.h"

namespace {

// Toggles the effect bound to the active character's attachment point: bit 0 of the flags
// attaches (type attach), otherwise the effect is retired and a retire effect (type retire) plays.
void charge_slot_toggle(GuestContext& c, GuestSite site, uint32_t attach, uint32_t retire) {
  // Taken before any nested call, because those calls load ECX with their own object.
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  // Without an active character neither path runs, whatever the flags say. All exits pop 8 bytes,
  // although only the first argument is read.
  if (ch == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  // Bit 0 decides first, so kForce matters only when kAttach is clear: flags 3 attaches, just as 1
  // does.
  if ((flags & ChargeSlot::kAttach) == 0) {
    uint32_t o = float_objects_find(c, site(1), ld32(self + ChargeSlot::kEffectId));
    // An unforced retire goes through only if the effect carries kRetirable. Flags 0 on an effect
    // without that bit answers 0 and changes nothing, while flags 2 skips the test.
    if (o == 0 || ((flags & ChargeSlot::kForce) == 0 &&
                   (ld32(o + GameObject::kTargetModeFlags) & SpawnedEffect::kRetirable) == 0)) {
      c.set_al(0);
      c.ret(8);
      return;
    }
    // The old effect goes before its replacement is requested, so a failed spawn does not bring it
    // back. kEffectId keeps the old id.
    float_objects_retire(o);
    uint32_t n = float_objects_spawn(c, site(2), retire, 0, 0);
    if (n != 0) {
      c.icall_this(site(3), guest_addr::SpawnedObject_BindToObjectById, n,
                   ld32(ld32(guest_data::ActiveCharacter) + RegisteredObject::kSerialId), SpawnedEffect::kAttachPoint,
                   0u, 0u);
      // An unbound retire effect is not left behind. This path answers 0 either way.
      if (c.al() == 0) float_objects_retire(n);
    }
    c.set_al(0);
    c.ret(8);
    return;
  }
  // An effect that is still found counts as attached, so repeated attach calls never stack a
  // second one.
  if (float_objects_find(c, site(4), ld32(self + ChargeSlot::kEffectId)) != 0) {
    c.set_al(1);
    c.ret(8);
    return;
  }
  uint32_t n = float_objects_spawn(c, site(5), attach, 0, 0);
  if (n == 0) {
    c.set_al(1);
    c.ret(8);
    return;
  }
  // Read again because the spawn ran guest code in between.
  ch = ld32(guest_data::ActiveCharacter);
  c.icall_this(site(6), guest_addr::SpawnedObject_BindToObjectById, n, ld32(ch + RegisteredObject::kSerialId),
               SpawnedEffect::kAttachPoint, 0u, 0u);
  // The id is stored only after a successful bind. A failed bind therefore leaves the previous
  // kEffectId in place and retires the new object.
  if (c.al() != 0) {
    st32(self + ChargeSlot::kEffectId, ld32(n + RegisteredObject::kSerialId));
    ch = ld32(guest_data::ActiveCharacter);
    if (ld32(ch + CharacterObject::kState) != SpawnedEffect::kAimBehaviourState)
      st32(n + GameObject::kFlags, ld32(n + GameObject::kFlags) | SpawnedEffect::kFresh);
    c.set_al(1);
  } else {
    float_objects_retire(n);
    c.set_al(0);
  }
  c.ret(8);
}

// A counter query: 0 while the counter byte is 0; which = 1 asks for a running charge, which = 0
// for one that ended (or, with either_on_zero, for any charge); end_on_yes ends the charge when
// the answer is 1.
void charge_slot_query(GuestContext& c, uint32_t counter, bool either_on_zero, bool end_on_yes) {
  uint32_t self = c.g_ecx;
  uint32_t which = c.arg(0);
  int32_t state = lds32(self + ChargeSlot::kChargeState);
  bool yes = false;
  // The counter is a signed byte tested against 0, so a negative value such as -2 also passes.
  // Values of which other than 0 and 1 always answer no.
  if (lds8(guest_data::GameProgressRecord + counter) != 0) {
    if (which == 1) {
      yes = state == ChargeSlot::kCharging;
    } else if (which == 0) {
      yes = state == ChargeSlot::kEnded || (either_on_zero && state == ChargeSlot::kCharging);
    }
  }
  // Ending the charge moves kCharging to kEnded at once, without waiting for a release.
  // UpdateCharge then clears it to 0 on its next pass.
  if (yes && end_on_yes) st32(self + ChargeSlot::kChargeState, static_cast<uint32_t>(ChargeSlot::kEnded));
  c.set_al(yes ? 1 : 0);
  c.ret(4);
}

}  // namespace

GUEST_FUNCTION(0x0E1C90, ChargeSlot_AnswerNo) {
  c.set_al(0);
  c.ret(8);
}

// Retires the effect with no retirable test and no retire effect, unlike the toggles. The whole of
// EAX returns the object found, or 0.
GUEST_FUNCTION(0x0E1CA0, ChargeSlot_RetireAttachedEffect) {
  uint32_t o = float_objects_find(c, site(1), ld32(c.g_ecx + ChargeSlot::kEffectId));
  if (o != 0) float_objects_retire(o);
  c.g_eax = o;
  c.ret(0);
}

// The guest calls the active character's action routines without testing it for 0; without an
// active character no action counts as pressed or held here.
GUEST_FUNCTION(0x0E1CC0, ChargeSlot_UpdateCharge) {
  uint32_t self = c.g_ecx;
  double dt = static_cast<double>(ldf32(guest_data::BaseOverFrameRate));
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  // Recomputed on each call, so a lock-out or a missing character leaves it at 0.
  st32(self + ChargeSlot::kActionFlag, 0);
  double lockout = static_cast<double>(ldf32(self + ChargeSlot::kLockout));
  // A lock-out skips the action calls of this first part, but a charge already running is still
  // handled below. With a step of 0.5, 0.25 becomes -0.25, and the next call reads the action
  // again.
  if (lockout > zero) {
    stf32(self + ChargeSlot::kLockout, static_cast<float>(c.fprec(lockout - dt)));
  } else {
    uint32_t ch = ld32(guest_data::ActiveCharacter);
    if (ch != 0) {
      c.icall_this(site(1), guest_addr::Character_WasActionPressed, ch, ChargeSlot::kAction);
      if (c.al() != 0) {
        c.icall_this(site(2), guest_addr::Character_ConsumeAction, ld32(guest_data::ActiveCharacter),
                     ChargeSlot::kAction);
        // A press restarts the meter even in mid-charge. Control then reaches the charging step
        // below in the same call, so a held press at 7.0 ends this call at one step, not at 0.
        stf32(self + ChargeSlot::kChargeTime, 0.0f);
        st32(self + ChargeSlot::kChargeState, static_cast<uint32_t>(ChargeSlot::kCharging));
        st32(self + ChargeSlot::kChargeLimit, ChargeSlot::kChargeSeconds);
        st32(self + ChargeSlot::kActionFlag, 1);
      } else {
        // Holding without a new press sets the action flag but starts no charge.
        c.icall_this(site(3), guest_addr::Character_IsActionHeld, ld32(guest_data::ActiveCharacter),
                     ChargeSlot::kAction);
        if (c.al() != 0) {
          st32(self + ChargeSlot::kActionFlag, 1);
        } else {
          c.icall_this(site(4), guest_addr::Character_ConsumeAction, ld32(guest_data::ActiveCharacter),
                       ChargeSlot::kAction);
        }
      }
    }
  }
  int32_t state = lds32(self + ChargeSlot::kChargeState);
  if (state == 0) {
    c.ret(0);
    return;
  }
  // kEnded lasts from one update to the next, which gives the queries one interval in which to see
  // it.
  if (state == ChargeSlot::kEnded) {
    st32(self + ChargeSlot::kChargeState, 0);
    c.ret(0);
    return;
  }
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  bool held = false;
  if (ch != 0) {
    c.icall_this(site(5), guest_addr::Character_IsActionHeld, ch, ChargeSlot::kAction);
    held = c.al() != 0;
  }
  // Release, or the loss of the active character, ends the charge and keeps the time reached so
  // far.
  if (!held) {
    st32(self + ChargeSlot::kChargeState, static_cast<uint32_t>(ChargeSlot::kEnded));
  } else {
    // The sum is rounded to a float before the limit test, so the value compared is the value
    // stored.
    float t = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + ChargeSlot::kChargeTime)) + dt));
    stf32(self + ChargeSlot::kChargeTime, t);
    double limit = static_cast<double>(ldf32(self + ChargeSlot::kChargeLimit));
    if (static_cast<double>(t) >= limit) {
      // Copies the limit's bits so that the time never stays above it: 19.5 plus a step of 0.5
      // meets 20.0 and ends there.
      st32(self + ChargeSlot::kChargeTime, ld32(self + ChargeSlot::kChargeLimit));
      st32(self + ChargeSlot::kChargeState, static_cast<uint32_t>(ChargeSlot::kEnded));
    }
  }
  c.ret(0);
}

// The first type is spawned on attach, the second on retire; the guest's own first argument
// supplies the flags.
GUEST_FUNCTION(0x0E1E60, ChargeSlot_ToggleEffect0B7) { charge_slot_toggle(c, site, 0x040000B7, 0x040000BD); }

// A nonzero argument clears the timers and charge state but leaves the effect alone. Zero retires
// the effect, leaves the meter alone and answers 0.
GUEST_FUNCTION(0x0E1FE0, ChargeSlot_Reset) {
  uint32_t self = c.g_ecx;
  if (ld32(guest_data::ActiveCharacter) == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  if (c.arg(0) != 0) {
    // An integer 0 has the same bits as 0.0f, so one store form serves the float fields too.
    st32(self + ChargeSlot::kChargeTime, 0);
    st32(self + ChargeSlot::kChargeLimit, 0);
    st32(self + ChargeSlot::kLockout, 0);
    st32(self + ChargeSlot::kChargeState, 0);
    st32(self + ChargeSlot::kActionFlag, 0);
    st32(self + ChargeSlot::kRefreshTimer, 0);
    c.set_al(1);
    c.ret(4);
    return;
  }
  uint32_t o = float_objects_find(c, site(1), ld32(self + ChargeSlot::kEffectId));
  if (o != 0) float_objects_retire(o);
  c.set_al(0);
  c.ret(4);
}

// Looks the object up instead of testing the id, since kEffectId can outlive its effect.
GUEST_FUNCTION(0x0E2030, ChargeSlot_HasAttachedEffect) {
  uint32_t o = float_objects_find(c, site(1), ld32(c.g_ecx + ChargeSlot::kEffectId));
  c.set_al(o != 0 ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x0E2050, ChargeSlot_QueryCounter20) { charge_slot_query(c, GameProgressRecord::kGroupB, false, false); }

GUEST_FUNCTION(0x0E2090, ChargeSlot_ToggleEffect07A) { charge_slot_toggle(c, site, 0x0400007A, 0x0400019C); }

// Asking with which = 0 during a running charge answers 1 and ends that charge.
GUEST_FUNCTION(0x0E2210, ChargeSlot_QueryAndEndCounter24) {
  charge_slot_query(c, GameProgressRecord::kGroupC, true, true);
}

GUEST_FUNCTION(0x0E2250, ChargeSlot_ToggleEffect183) { charge_slot_toggle(c, site, 0x04000183, 0x0400019D); }

GUEST_FUNCTION(0x0E23D0, ChargeSlot_QueryCounter28) { charge_slot_query(c, GameProgressRecord::kGroupD, false, false); }

GUEST_FUNCTION(0x0E27E0, ChargeSlot_QueryAndEndCounter32) {
  charge_slot_query(c, GameProgressRecord::kGroupE, true, true);
}

GUEST_FUNCTION(0x0E30D0, ChargeSlot_Update) {
  uint32_t self = c.g_ecx;
  double t = static_cast<double>(ldf32(self + ChargeSlot::kRefreshTimer));
  if (t > static_cast<double>(ldf32(guest_data::FloatZero))) {
    stf32(self + ChargeSlot::kRefreshTimer,
          static_cast<float>(c.fprec(t - static_cast<double>(ldf32(guest_data::BaseOverFrameRate)))));
  }
  // Called on every update, whether or not the timer has run out. The countdown comes first, so a
  // re-armed timer keeps its full value this time.
  c.vcall(site(1), self, ChargeSlot::kSlotRefresh);
  if (c.al() != 0) st32(self + ChargeSlot::kRefreshTimer, ChargeSlot::kRefreshSeconds);
  // UpdateCharge takes its object from ECX, which the virtual call may have changed. It also
  // performs the return, so there is no c.ret here.
  c.g_ecx = self;
  ChargeSlot_UpdateCharge();  // continues there (a tail jump)
}
