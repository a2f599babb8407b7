// Pending hits of the character: offers keep the one of highest priority; taking it rumbles, knocks
// back, changes the behaviour state and, in the states that take it, lowers the clamped value.
#include "title/game/progress_flags/pending_hits.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// True when the character refuses offers: state 15, flags 1/2, or its own refusal.
bool pending_refused(GuestContext& c, GuestSite site, uint32_t self) {
  // The cheapest test comes first; in this state neither guest call is made.
  if (ld32(self + PendingHit::kState) == PendingHit::kNoOfferState) return true;
  c.icall_this(site(1), guest_addr::Character_TestFlags, self, PendingHit::kRefuseFlags);
  if (c.g_eax != 0) return true;
  c.icall_this(site(2), guest_addr::Character_TestStateTable34To77, self, 0u);
  // Only the low byte carries this answer, unlike the flag test above, which uses the whole
  // register.
  return c.al() != 0;
}

}  // namespace

// The record arrives by value on the stack, so all 56 bytes are removed whether or not the offer
// is taken. Priorities compare unsigned and must be strictly greater: an equal offer loses to the
// earlier one, and since an empty record has priority 0, an offer of priority 0 is never stored.
GUEST_FUNCTION(0x0CA670, Character_OfferHit) {
  uint32_t self = c.g_ecx;
  uint32_t offer = c.arg_addr(0);
  if (!pending_refused(c, site, self)) {
    uint32_t record = self + PendingHit::kRecord;
    if (ld32(offer + PendingHitRecord::kPriority) > ld32(record + PendingHitRecord::kPriority)) {
      guest_copy(record, offer, PendingHitRecord::kCopied);
    }
  }
  c.ret(PendingHitRecord::kSize);
}

// Builds the record in place from six arguments under the same priority rule. The word at +44 is
// not written and keeps what an earlier offer left there.
GUEST_FUNCTION(0x0CA740, Character_OfferHitFrom) {
  uint32_t self = c.g_ecx;
  uint32_t amount = c.arg(0);
  uint32_t kind = c.arg(1);
  uint32_t priority = c.arg(2);
  uint32_t source = c.arg(3) + PendingHit::kSourcePosition;
  uint32_t value = c.arg(4);
  uint8_t rumble = static_cast<uint8_t>(c.arg(5));
  if (!pending_refused(c, site, self)) {
    uint32_t record = self + PendingHit::kRecord;
    if (priority > ld32(record + PendingHitRecord::kPriority)) {
      st32(record + PendingHitRecord::kPriority, priority);
      st32(record + PendingHitRecord::kAmount, amount);
      st32(record + PendingHitRecord::kKind, kind);
      guest_copy(record + PendingHitRecord::kSource, source, Vec4::kSize);
      uint32_t pos = ld32(self + PendingHit::kScene) + PendingHit::kScenePosition;
      // Character position minus source position, so the push points away from the source: (10,
      // 20, 30, 1) - (7, 16, 30, 0) = (3, 4, 0, 1).
      for (uint32_t i = 0; i < 4; ++i) {
        stf32(record + PendingHitRecord::kPush + 4 * i,
              static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + 4 * i)) - static_cast<double>(ldf32(source + 4 * i)))));
      }
      st32(record + PendingHitRecord::kValue, value);
      st8(record + PendingHitRecord::kRumble, rumble);
    }
  }
  c.ret(24);
}

GUEST_FUNCTION(0x0CAD20, Character_ApplyPendingHit) {
  uint32_t self = c.g_ecx;
  uint32_t record = self + PendingHit::kRecord;
  if (ld32(record + PendingHitRecord::kPriority) == 0) {
    c.ret(0);
    return;
  }
  // Clearing the priority marks the hit as taken, so a second call returns early. The other fields
  // stay and are still read below.
  st32(record + PendingHitRecord::kPriority, 0);
  float v[4];
  // Copied before any guest call, so nothing those calls do to the record can change the push used
  // here.
  for (uint32_t i = 0; i < 4; ++i) v[i] = ldf32(record + PendingHitRecord::kPush + 4 * i);
  if (ld8(record + PendingHitRecord::kRumble) != 0) {
    c.icall_this(site(1), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), PendingHit::kRumbleStrength, PendingHit::kRumbleTime);
  }
  uint32_t state = PendingHit::kHitState;
  uint32_t kind = ld32(record + PendingHitRecord::kKind);
  uint32_t knock = self + PendingHit::kKnockBack;
  if (kind == PendingHit::kKindMotion) {
    c.icall_this(site(2), guest_addr::Character_TestMotionCondition, self, 0u);
    if (c.al() != 0) state = PendingHit::kMotionState;
  } else if (kind == PendingHit::kKindPlain) {
  } else if (kind == PendingHit::kKindPush) {
    // This kind uses the push unscaled, with its fourth component.
    for (uint32_t i = 0; i < 4; ++i) stf32(knock + 4 * i, v[i]);
  } else {
    auto sq = [&](float a) { return c.fprec_mul(a, a); };
    // Each sum is rounded to the current x87 precision, so the order z, y, x affects the last
    // bits.
    double q = c.fprec(c.fprec(sq(v[2]) + sq(v[1])) + sq(v[0]));
    if (q > static_cast<double>(ldf32(guest_data::FloatThousandth))) {
      // n and its unit form stay on the x87 stack until the knock-back is stored.
      double n[4] = {v[0], v[1], v[2], ldf32(guest_data::FloatZero)};
      if (q >= static_cast<double>(ldf32(guest_data::FloatZero))) {
        double len = c.fprec_sqrt(q);
        // At or below this length the vector is not normalised, and the knock-back becomes half
        // the raw push.
        if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
          double f = c.fprec_div(ldf32(guest_data::FloatOne), len);
          for (double& x : n) x = c.fprec_mul(x, f);
        }
      }
      double recoil = static_cast<double>(ldf32(guest_data::FloatHalf));
      // Push (3, 4, 0) has length 5 and unit form (0.6, 0.8, 0), which gives (0.3, 0.4, 0).
      for (uint32_t i = 0; i < 4; ++i) stf32(knock + 4 * i, static_cast<float>(c.fprec_mul(recoil, n[i])));
    }
  }
  c.icall_this(site(3), guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
  // Read back after the change, so the state the character really ended in decides whether the
  // amount is taken, not the one requested.
  uint32_t s = ld32(self + PendingHit::kState);
  if (s >= PendingHit::kFirstTableState && s <= PendingHit::kLastTableState) {
    // Two steps: the byte at state - 34 picks an entry, and that entry holds the target address.
    // State 40 reads byte 6.
    uint32_t target = ld32(guest_data::Character_ApplyPendingHit_JumpTable +
                           4 * ld8(guest_data::Character_ApplyPendingHit_CaseIndex + (s - PendingHit::kFirstTableState)));
    if (target == PendingHitCase::kTakeAmount) {
      uint32_t a = ld32(record + PendingHitRecord::kAmount);
      uint32_t value = ld32(guest_data::ProgressClampedValue);
      // Capped because the subtraction is unsigned: 50 from 30 leaves 0 instead of wrapping, and
      // 12 from 30 leaves 18.
      if (a > value) a = value;
      c.icall_this(site(4), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord, value - a);
    } else if (target != PendingHitCase::kNothing) {
      c.ijump(target, 0);
      return;
    }
  }
  c.ret(0);
}

// Answers 1 when the clamped value is within the limit, 0 otherwise. The limit is 32, so 32 passes
// and 33 fails; with the low bit set it drops to 0.
GUEST_FUNCTION(0x0CA630, Character_TryEnterState35) {
  uint32_t self = c.g_ecx;
  uint32_t lim = (ld32(guest_data::ProgressDerivedBits) & PendingHit::kLowBit) != 0 ? 0 : PendingHit::kLowLimit;
  if (ld32(guest_data::ProgressClampedValue) > lim) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  // A zero argument only asks: the answer is the same, but the state stays unchanged.
  if (c.arg(0) != 0) c.icall_this(site(1), guest_addr::Character_SetBehaviourState, self, PendingHit::kLowState, 0u, 0u);
  c.set_al(1);
  c.ret(4);
}
