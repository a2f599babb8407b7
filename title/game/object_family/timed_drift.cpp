// The simplest behaviour routine of the family: an object that drifts for a while, within its
// leash, until it stops, is hit or touches something.
#include "runtime/core/guest.h"
#include "title/game/object_family/behaviour_steps.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_objects_7.h"

using namespace family_steps;

namespace {
constexpr uint32_t kDriftStrikeFlags = 4;
constexpr float kDriftContactRadius = 1.0f;
}  // namespace

GUEST_FUNCTION(0xD5DB0, FamilyObject_StepTimedDrift) {
  uint32_t self = c.g_ecx;
  uint32_t answer = kGoOn;
  if (lds32(self + FamilyObject::kPhase) == FamilyObject::kPhaseBlast) {
    // The launch value is passed as a raw word, since the callee reads that argument as its float
    // radius.
    c.icall_this(site(1), guest_addr::FamilyObject_StrikeInRadius, self, kDriftStrikeFlags, ld32(self + FamilyObject::kLaunchValue));
    answer = kFinished;
  } else if (!within_leash(c, self, ldf32(guest_data::Float_318A4C)) || !run_down(c, self) ||
             hard_impact(self, family_fp::k0())) {
    // The tests above stop at the first that fails, so leaving the leash ends the flight with the
    // remaining time not yet run down.
    answer = fallback(c, site(2), self);
  } else {
    uint32_t record = record_of(self);
    double q;
    {
      GuestLocal v(c, Vec4::kSize, 4);
      c.icall_this(site(3), guest_addr::MotionRecord_GetVector232, record, v.addr());
      double x = ldf32(v + Vec4::kX), y = ldf32(v + Vec4::kY), z = ldf32(v + Vec4::kZ);
      q = family_fp::sq3(c, x, y, z);
    }
    // The squared sum is compared without first being stored as a float. Equality goes on: (1, 0,
    // 0) against a limit of 1 still flies. A slower object falls back without a contact test.
    if (q < ldf32(guest_data::Float_2FABC4)) {
      answer = fallback(c, site(4), self);
    } else {
      c.icall_this(site(5), guest_addr::FamilyObject_FindContact, self, kDriftContactRadius, 0u);
      if (c.al() != 0) answer = fallback(c, site(6), self);
    }
  }
  c.g_eax = answer;
  c.ret(0);
}
