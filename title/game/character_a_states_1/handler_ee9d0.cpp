// Character A's handler EE9D0: standing on the spot with the stick turning the heading, left by
// actions 0, 1 and 3, the stick, the linked entries, objects to select or drifting away from
// the anchor point.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_objects_3.h"

namespace {

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

constexpr uint32_t kEe9d0EventMark = 0x400;
constexpr uint32_t kEe9d0EventId = 0x1600001E;
constexpr uint32_t kEe9d0Anim = 0x0900001F;
constexpr uint32_t kEe9d0AnimFalling = 0x0900003F;

// Used on entry for the states one and two back in the history.
bool is_17_18_29(uint32_t s) { return s == 17 || s == 18 || s == 29; }

// The +4840 exit: state 49 while action 1 is held, else 48.
void ee9d0_exit_4840(GuestContext& c, uint32_t ret_held, uint32_t ret_set, uint32_t self) {
  // The held answer is read from al while the arguments of the next call are built, so no other
  // call may come between the two.
  c.icall_this(ret_held, guest_addr::Character_IsActionHeld, self, 1u);
  c.icall_this(ret_set, guest_addr::Character_SetBehaviourState, self, c.al() != 0 ? 49u : 48u,
               0u, 0u);
}

// Phase 1. The +4840 test comes first, so that exit leaves the event bits and the event id
// untouched. The exits after it, state 17 included, happen with the event already marked and the
// effect already requested.
void ee9d0_enter(GuestContext& c, GuestSite site, uint32_t self, uint32_t param) {
  auto al = [&] { return c.al() != 0; };
  c.icall_this(site(1), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (al()) {
    ee9d0_exit_4840(c, site(2), site(3), self);
    return;
  }
  // The mark is ORed in so that bits already set survive: 0x1 becomes 0x401.
  st32(self + CA::kEventBits, ld32(self + CA::kEventBits) | kEe9d0EventMark);
  st32(self + CA::kLastEventId, kEe9d0EventId);
  c.icall_this(site(4), guest_addr::Character_SpawnEffectAndSound, self, 1.0f, 0u);
  c.icall_this(site(5), guest_addr::Character_IsAction1Active, self, 0u);
  if (al()) {
    c.icall_this(site(6), guest_addr::Character_GetStateHistory, self, 1u);
    // Each history answer comes back in eax, so the first has to be copied before the second
    // lookup replaces it.
    uint32_t q1 = c.g_eax;
    c.icall_this(site(7), guest_addr::Character_GetStateHistory, self, 2u);
    uint32_t q2 = c.g_eax;
    // One match is enough: 18 one back and 5 two back goes to 17, while 5 and 16 carries on to the
    // stick tests.
    if (is_17_18_29(q1) || is_17_18_29(q2)) {
      c.icall_this(site(8), guest_addr::Character_SetBehaviourState, self, 17u, 0u, 0u);
      return;
    }
  }
  // A nonzero answer from either stick test ends the entry before the animation restart, and no
  // state is set here.
  c.icall_this(site(9), guest_addr::CharacterA_TestStickMoved, self, 1u);
  if (al()) return;
  c.icall_this(site(10), guest_addr::CharacterA_TryStopOnStickRelease, self);
  if (al()) return;
  uint32_t anim = kEe9d0Anim;
  // The falling animation needs a nonzero param and a vertical speed strictly below the limit.
  // With constants 2 and 0.5 the limit is -1: a speed of -5 picks it, while -1 keeps the standing
  // one, as does NaN because the comparison is false.
  if (param != 0) {
    double limit = -c.fprec(static_cast<double>(ldf32(guest_data::Float_2F1A24)) *
                            ldf32(guest_data::BaseOverFrameRate));
    double v = ldf32(character_a_motion_record(self) + MR::kVerticalSpeed);
    if (v < limit) anim = kEe9d0AnimFalling;
  }
  c.icall_this(site(11), guest_addr::Character_RestartAnimation, self, anim);
}

// Phase 0, a priority list: the first test that fires returns and the later ones are not asked, so
// moving a test changes which exit wins. The heading, +1720 and model flag calls come before every
// exit and so run on each step.
void ee9d0_step(GuestContext& c, GuestSite site, uint32_t self) {
  auto al = [&] { return c.al() != 0; };
  auto set_state = [&](uint32_t n, uint32_t state) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
  };
  c.icall_this(site(20), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.03141593f,
               0.2094395f);
  c.icall_this(site(21), guest_addr::Character_SetWord1720, self, 0.1f, 0u);
  c.icall_this(site(22), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  c.icall_this(site(23), guest_addr::CharacterA_SelectEntry040001A2, self, 1u);
  // The whole of eax is compared, not just al, and only 1 leaves; an answer of 2 goes on with the
  // step.
  if (c.g_eax == 1) {
    set_state(24, 26);
    return;
  }
  c.icall_this(site(25), guest_addr::CharacterA_UpdateLinkedEntries, self);
  c.icall_this(site(26), guest_addr::Character_ReturnToDefaultState, self);
  if (al()) return;
  c.icall_this(site(27), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (al()) return;
  c.icall_this(site(28), guest_addr::CharacterA_TestStickMoved, self, 1u);
  if (al()) return;
  c.icall_this(site(29), guest_addr::Character_CheckState5Trigger, self, 10u);
  if (al()) return;
  // Motion condition 22 only gates the action 0 test; when it fails the step goes on to action 1.
  c.icall_this(site(30), guest_addr::Character_TestMotionCondition, self, 22u);
  if (al()) {
    c.icall_this(site(31), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
    if (al()) return;
  }
  c.icall_this(site(32), guest_addr::Character_IsAction1Active, self, 1u);
  if (al()) {
    set_state(33, 29);
    return;
  }
  c.icall_this(site(34), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (al()) {
    ee9d0_exit_4840(c, site(35), site(36), self);
    return;
  }
  // Asked before the plain action 3 test, so when both would fire state 55 wins over 65.
  c.icall_this(site(37), guest_addr::CharacterA_FindKeyedObjectOnAction3, self, 0u, 3.0f);
  if (al()) {
    set_state(38, 55);
    return;
  }
  c.icall_this(site(39), guest_addr::CharacterA_WasAction3PressedWithAbility8000, self);
  if (al()) {
    set_state(40, 65);
    return;
  }
  // A zero answer ends the step here, so the offset is then neither fetched nor tested.
  c.icall_this(site(41), guest_addr::Character_TestModelFlags1Not8, self, 0u);
  if (!al()) return;
  bool drifted;
  {
    // The inner block ends the local before the state switch below; only the flag outlives it.
    GuestLocal d(c, Vec4::kSize);
    c.icall_this(site(42), guest_addr::Character_GetOffsetPosition, self, d.addr());
    double x = ldf32(d + Vec4::kX), y = ldf32(d + Vec4::kY), z = ldf32(d + Vec4::kZ);
    double sum = c.fprec(c.fprec(c.fprec(x * x) + c.fprec(y * y)) + c.fprec(z * z));
    // The limit applies to the squared length, so no root is taken. With a limit of 0.25, an
    // offset of (0, 0.5, 0.25) sums to 0.3125 and leaves, while (0, 0, 0.5) gives exactly 0.25 and
    // stays.
    drifted = sum > ldf32(guest_data::FloatHundredth);
  }
  if (drifted) set_state(43, 16);
}

}  // namespace

// Thiscall (phase, param), pops 8; the leave does nothing.
GUEST_FUNCTION(0xEE9D0, CharacterA_HandlerEE9D0) {
  // Read before any call, since the calls made later load ecx with their own object.
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    ee9d0_enter(c, site, self, c.arg(1));
  } else if (phase == 0) {
    ee9d0_step(c, site, self);
  }
  c.ret(8);
}
