// Character C's response to a pending hit (energy, knock-back, state 34) and the input block that
// sends it back to its start state.
#include <array>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_progress_flags.h"

// Does nothing unless a hit is pending and the hits-held bit is clear. Otherwise it takes the
// energy, stores the knock-back and then enters the hit state, so both values are in place when
// that state is set.
GUEST_FUNCTION(0x110450, CharacterC_TakePendingHit) {
  uint32_t self = c.g_ecx;
  if (ld32(self + CharacterCHit::kPending) == 0 ||
      (ld32(self + CharacterC::kControlFlags) & CharacterCHit::kControlHitsHeld) != 0) {
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::Character_ClearWord1536, self);
  uint32_t energy = ld32(self + CharacterC::kEnergy);
  uint32_t h = ld32(self + CharacterCHit::kStrength);
  // Caps the loss at the energy left, since the unsigned subtraction would wrap: energy 3 and
  // strength 5 leave 0.
  if (h > energy) h = energy;
  st32(self + CharacterC::kEnergy, energy - h);

  // The direction n and its unit form stay on the x87 stack until the knock-back is stored: no
  // step stores n.
  const double k_zero = ldf32(guest_data::FloatZero);
  GuestVec4 dir{self + CharacterCHit::kDirection};
  std::array<double, 4> n = {dir.get(0), dir.get(1), dir.get(2), k_zero};
  auto sq = [&](uint32_t i) { return c.fprec_mul(n[i], n[i]); };
  // The order of the additions, y and z first and then x, decides the rounding and must stay.
  double q = c.fprec_add(sq(0), c.fprec_add(sq(2), sq(1)));
  if (q >= k_zero) {
    double len = c.fprec_sqrt(q);
    // A direction no longer than the minimum is left unscaled, which avoids dividing by a length
    // near zero. For (3, 0, 4) the length is 5 and the unit form about (0.6, 0, 0.8).
    if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      double inv = c.fprec_div(ldf32(guest_data::FloatOne), len);
      for (double& x : n) x = c.fprec_mul(x, inv);
    }
  }
  const double k = ldf32(guest_data::Float_2F61A0);
  GuestVec4 knock{self + CharacterCHit::kKnockBack};
  for (uint32_t i = 0; i < 4; ++i) knock.set(i, static_cast<float>(c.fprec_mul(k, n[i])));
  c.icall_this(site(2), guest_addr::Character_SetBehaviourState, self, CharacterCHit::kHitState, 0u, 0u);
  c.ret(0);
}

// Pops two argument words without reading them. The hits-held bit is dropped after the state
// change, so from then on CharacterC_TakePendingHit can accept a hit again.
GUEST_FUNCTION(0x1105C0, CharacterC_BlockInputAndReturn) {
  uint32_t self = c.g_ecx;
  st32(self + CharacterC::kBehaviourFlags, ld32(self + CharacterC::kBehaviourFlags) & ~CharacterCHit::kBehaviourBit9);
  uint32_t state = (ld8(guest_data::ObjectTableCursorFlags) & CharacterCSetup::kPointStartBit) != 0
                       ? CharacterCSetup::kPointStartState
                       : 1u;
  c.icall_this(site(1), guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
  st32(self + CharacterC::kControlFlags, ld32(self + CharacterC::kControlFlags) & ~CharacterCHit::kControlHitsHeld);
  c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, 0u);
  // Set after the action has been consumed, so that call still runs without this bit being added
  // here.
  st32(self + CharacterC::kControlFlags, ld32(self + CharacterC::kControlFlags) | CharacterCHit::kControlInputBlocked);
  c.icall_this(site(3), guest_addr::Character_SuppressAllActions, self);
  stf32(self + CharacterCHit::kTimer1828, 150.0f);
  c.ret(8);
}
