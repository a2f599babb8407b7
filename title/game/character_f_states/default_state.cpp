// Character F's default state: the character stands, keeps an idle blend that follows the
// progress record's bounded counter, turns with the stick and leaves for the states the pad and
// the scene ask for; after enough idle cycles without input it plays an idle variation. Beside it
// the handler that only requests the default animation and the action-1 press test.
#include <iterator>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

namespace F = CharacterFStateFields;

constexpr uint32_t kAnimDefault = 0x09000002;
constexpr uint32_t kAnimAfterReturn = 0x090000D2;
// The index is the rank of a case body in the title's idle table, not the random number itself.
// The order must therefore follow the order of the bodies; swapping two entries swaps the
// animations they play.
constexpr uint32_t kIdleAnims[] = {0x090000E1, 0x090000E7, 0x0900012C, 0x0900012D};
// More entries than animations: several entries can lead to the same body, which makes its
// animation come up more often.
constexpr uint32_t kIdleTableEntries = 6;
constexpr uint32_t kReactorKey = 0x4100000E;
constexpr uint32_t kReactorWildcard = 0x42000001;
// The countdown is put back to this on entry and on any frame where the pad is not idle. This
// handler sets and tests the countdown but does not decrement it.
constexpr int32_t kCountdownInUse = 15;
constexpr int32_t kCountdownAfterIdle = 10;
constexpr float kBlendStep = 0.01f;

bool default_al(GuestContext& c) { return c.al() != 0; }

// The third argument is fixed at 0; param goes last, and the camera step's move to state 23 is the
// one caller that passes something other than 0.
void default_set_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state, uint32_t param) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, param);
}

// Takes two consecutive call sites, n for the request and n + 1 for the binding. The binding
// receives the address of the blend field, not its value.
void default_request_and_bind(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t n) {
  c.icall_this(site(n), guest_addr::Character_RequestAnimation, self, kAnimDefault);
  c.icall_this(site(n + 1), guest_addr::GameObject_SetModelEntryValue, self, self + F::kIdleBlend, 0u);
}

// When the model flag test answers yes, the character goes to state 16 and the blend, the facing
// target and the countdown keep their old values.
void default_enter(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(1), guest_addr::Character_TestModelFlags1Not8, self, 0u);
  if (default_al(c)) {
    default_set_state(c, site(2), self, 16, 0);
    return;
  }
  c.icall_this(site(3), guest_addr::Character_RequestAnimation, self, kAnimDefault);
  stf32(self + F::kIdleBlend, 0.0f);
  c.icall_this(site(4), guest_addr::SlotRecord_Clear, self + F::kFacingTarget);
  st32(self + F::kIdleCountdown, kCountdownInUse);
  c.icall_this(site(5), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
}

// Plays the idle variation the title's table picks and lets the reacting object answer it.
void default_idle_variation(GuestContext& c, const GuestSite& site, uint32_t self) {
  // Restarted before anything else, so that the next frame does not find zero again and start
  // another variation over this one.
  st32(self + F::kIdleCountdown, kCountdownAfterIdle);
  c.icall_this(site(30), guest_addr::Random_Int, guest_data::GameRandomSeed);
  // The remainder is unsigned, so a result with the top bit set still gives 0 to 5: 0xFFFFFFFF
  // gives 3.
  uint32_t k = c.g_eax % kIdleTableEntries;
  uint32_t table = guest_data::CharacterF_DefaultStateHandler_JumpTable;
  uint32_t target = ld32(table + 4 * k);
  // Turns the jump target into its place among the distinct bodies by address. With entries A, B,
  // C, D, A, C, a draw of 4 lands on A and gives rank 0.
  int32_t rank = routine_case_rank(table, kIdleTableEntries, site.entry, table, target);
  // A target with no animation in the list is jumped to directly, with the same 8 argument bytes
  // that the normal path pops below.
  if (rank < 0 || rank >= static_cast<int32_t>(std::size(kIdleAnims))) {
    c.ijump(target, 8);
    return;
  }
  c.icall_this(site(31), guest_addr::Character_RequestAnimation, self, kIdleAnims[rank]);
  c.icall_this(site(32), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, kReactorKey,
               kReactorWildcard, 0u, 0u);
  uint32_t obj = c.g_eax;
  // Zero means that no object was found under the keys; the variation then plays without a
  // reaction.
  if (obj != 0) c.icall_this(site(33), guest_addr::ThirteenModeObject_ReactRandomly, obj);
  // The return is made here because the caller reports true and the handler then leaves without
  // its own; a second one would pop the arguments twice.
  c.ret(8);
}

// The per-frame step; false when it ended the call (the caller then returns 8 bytes itself),
// true when the idle variation took over the return.
bool default_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(6), guest_addr::Character_ReturnToDefaultState, self);
  if (default_al(c)) return false;
  c.icall_this(site(7), guest_addr::Character_SetModelFlag, self, 1u, 0u);

  // Loaded as signed, so a counter above the maximum gives a negative difference, which the clamp
  // below turns into 0. With a maximum of 160 and a scale of 0.0125, a counter of 100 gives 60 x
  // 0.0125 = 0.75.
  int32_t spent = GameProgressRecord::kClampedIntMax -
                  lds32(guest_data::GameProgressRecord + GameProgressRecord::kClampedInt);
  double x = c.fprec_mul(static_cast<double>(spent), ldf32(guest_data::Float_30D630));
  double v;
  if (x > ldf32(guest_data::FloatOne)) {
    v = 1.0;
  } else if (x < ldf32(guest_data::FloatZero)) {
    v = 0.0;
  } else {
    v = x;
  }
  c.icall_cdecl(site(8), guest_addr::MoveFloatTowards, self + F::kIdleBlend, static_cast<float>(v), kBlendStep);
  // The blend is passed by address, so the returned float is not used, but it must still come off
  // the floating-point stack to keep it balanced.
  c.fpop();

  c.icall_cdecl(site(9), guest_addr::ActivePadIsIdle);
  // Done before the zero test at the end of the frame, so a touched pad rules out an idle
  // variation in this same frame.
  if (!default_al(c)) st32(self + F::kIdleCountdown, kCountdownInUse);
  c.icall_this(site(10), guest_addr::Character_CameraRelativeStep, self, 0.0f);
  if (default_al(c)) {
    default_set_state(c, site(11), self, 23, 1);
    return false;
  }
  // This animation and hand-over pair serves the step just below; both are read again after the
  // checks.
  uint32_t scene = ld32(self + F::kSceneObject);
  bool hand_over = (ld32(self + F::kEventBits) & CharacterFEventBits::kHandOver) != 0;
  if (ld32(scene + CharacterFStateScene::kAnimationId) == kAnimAfterReturn) {
    // Overrides the blend step made above in the same frame.
    stf32(self + F::kIdleBlend, 0.0f);
    if (hand_over) default_request_and_bind(c, site, self, 12);
  }
  // The last two rates are pi/50 and pi/15, or 3.6 and 12 degrees when read as radians.
  c.icall_this(site(14), guest_addr::CharacterF_SteerWithStick, self, 0.1f, 0.06283186f, 0.20943952f);

  // From here the order is the priority: a yes ends the frame and later checks are not asked. For
  // the first four checks this function sets no state after a yes; from the point test on it
  // requests the state itself.
  c.icall_this(site(15), guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, self);
  if (default_al(c)) return false;
  c.icall_this(site(16), guest_addr::Character_CheckStickToState16, self, 1u);
  if (default_al(c)) return false;
  c.icall_this(site(17), guest_addr::Character_CheckState5Trigger, self, 15u);
  if (default_al(c)) return false;
  c.icall_this(site(18), guest_addr::Character_TryAction0ToState8, self, 1u);
  if (default_al(c)) return false;
  c.icall_this(site(19), guest_addr::Character_TestPoint10000010, self, 1u);
  if (default_al(c)) {
    default_set_state(c, site(20), self, 32, 0);
    return false;
  }
  // The scan ahead sets its state and lets the later checks run in the same frame.
  c.icall_this(site(21), guest_addr::CharacterF_ScanAheadAndTestAction4, self, 0u);
  // There is no return here, so a yes from the scan and then from the launch charge requests 69
  // and then 68 in one frame.
  if (default_al(c)) default_set_state(c, site(22), self, 69, 0);
  // One row: the test to call, the argument it gets, and the state requested when it answers yes.
  struct Check { uint32_t target; uint32_t arg; uint32_t state; };
  const Check checks[] = {
      {guest_addr::CharacterF_TestLaunchCharge, 1, 68},
      {guest_addr::CharacterF_IsAction3Held, 0, 72},
      {guest_addr::CharacterF_Step12AB20, 0, 70},
      {guest_addr::CharacterF_Step12A900, 0, 71},
      {guest_addr::Character_WasActionPressed, 1, 17},
  };
  uint32_t n = 23;
  for (const Check& k : checks) {
    c.icall_this(site(n), k.target, self, k.arg);
    if (default_al(c)) {
      default_set_state(c, site(n + 1), self, k.state, 0);
      return false;
    }
    // A row owns two sites, one for the test and one for the state request, and moves on by two
    // even though the request was not made.
    n += 2;
  }
  scene = ld32(self + F::kSceneObject);
  // If the scene still shows the after-return animation here, the default is requested a second
  // time in this frame. When it already plays the default, nothing is requested.
  if ((ld32(self + F::kEventBits) & CharacterFEventBits::kHandOver) != 0 &&
      ld32(scene + CharacterFStateScene::kAnimationId) != kAnimDefault) {
    default_request_and_bind(c, site, self, 33 + 5);
  }
  // Any value but zero, including one that would be negative as signed, keeps the variation from
  // starting.
  if (ld32(self + F::kIdleCountdown) != 0) return false;
  default_idle_variation(c, site, self);
  return true;
}

}  // namespace

// thiscall (event, param), pops 8: the handler of every state without one of its own.
GUEST_FUNCTION(0x124050, CharacterF_DefaultStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  // Set for any event value, including those that match no branch below and do nothing else.
  st32(self + F::kObjectStateBlock, ld32(self + F::kObjectStateBlock) | 1u);
  if (event == 1) {
    default_enter(c, site, self);
  } else if (event == 2) {
    c.icall_this(site(40), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (event == 0) {
    if (default_frame(c, site, self)) return;
  }
  c.ret(8);
}

// thiscall (event, param), pops 8: requests the default animation on entry, nothing else.
GUEST_FUNCTION(0x123ED0, CharacterF_EnterDefaultAnimationHandler) {
  uint32_t self = c.g_ecx;
  if (c.arg(0) == 1) c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kAnimDefault);
  c.ret(8);
}

// thiscall (unused), pops 4: AL = action 1 was pressed.
GUEST_FUNCTION(0x123EC0, CharacterF_WasAction1Pressed) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_WasActionPressed, self, 1u);
  // Judges the low byte alone and reduces it to 0 or 1: an answer of 5 gives 1, while 0x100 gives
  // 0.
  c.set_al(c.al() != 0 ? 1 : 0);
  c.ret(4);
}
