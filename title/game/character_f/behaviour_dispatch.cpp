// Character F's behaviour dispatcher: hands every (event, param) on, as a tail transfer, to the
// handler of the current behaviour state.
#include <array>

#include "runtime/core/guest.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"

namespace {

// The handler each case entry hands over to, by case number.
const std::array<uint32_t, CharacterFDispatch::kHandlerCases> kCharacterFCaseHandlers = {
    guest_addr::CharacterF_StateHandler12B160,            // 0: the transition hub
    guest_addr::CharacterF_StateHandler12B5C0,
    guest_addr::CharacterF_StateHandler12BAB0,
    guest_addr::CharacterF_JumpStateHandler,
    guest_addr::CharacterF_StopStateHandler,
    guest_addr::CharacterF_AirborneStateHandler,          // 5
    guest_addr::CharacterF_LandingStateHandler,
    guest_addr::CharacterF_PassiveAnimationStateHandler,
    guest_addr::CharacterF_AimModeStateHandler,
    guest_addr::CharacterF_SecondJumpStateHandler,
    guest_addr::CharacterF_DriftStateHandlerA,            // 10
    guest_addr::CharacterF_AttachedEffectStateHandler,
    guest_addr::Character_EmptyStateHandler,
    guest_addr::CharacterF_HandoverStateHandler,
    guest_addr::CharacterF_DepletionStateHandler,
    guest_addr::CharacterF_HighJumpStateHandler,          // 15
    guest_addr::CharacterF_CursorEntryOnEventStateHandler,
    guest_addr::Character_ApproachAndFaceStateHandler,    // the shared point-list handler B
    guest_addr::CharacterF_EnterDefaultAnimationHandler,
    guest_addr::Character_PointListStateHandlerA,
    guest_addr::CharacterF_TimedCursorEntryStateHandler,  // 20
    guest_addr::CharacterF_RiseAndLandStateHandler,
    guest_addr::CharacterF_StateHandler129E60,            // the launch combo
    guest_addr::CharacterF_WallContactStateHandler,
    guest_addr::CharacterF_DriftStateHandlerB,
    guest_addr::CharacterF_SlideStateHandler,             // 25
    guest_addr::CharacterF_ChargedLaunchStateHandler,
    guest_addr::CharacterF_FacingLaunchStateHandler,
    guest_addr::CharacterF_StateHandler12BF20,            // flagged sequence B
    guest_addr::CharacterF_StateHandler12C650,            // the burst
    guest_addr::CharacterF_StateHandler12AA00,            // 30: flagged sequence A
    guest_addr::CharacterF_LevelMarkerStateHandler,
    guest_addr::CharacterF_AnimationSequenceStateHandler,
    guest_addr::CharacterF_MomentumJumpStateHandler,
    guest_addr::CharacterF_ScaleRelaxStateHandler,
    guest_addr::Character_CompanionObjectStateHandler,    // 35
    guest_addr::Character_LinkedObjectStateHandler,
    guest_addr::CharacterF_DefaultStateHandler,
};

uint32_t character_f_case_entry(uint32_t number) {
  return guest_addr::CharacterF_BehaviourDispatch + CharacterFDispatch::kFirstCaseOffset +
         number * CharacterFDispatch::kCaseSize;
}

}  // namespace

// thiscall (event, param); 8 bytes released by whichever handler runs.
GUEST_FUNCTION(0x1225E0, CharacterF_BehaviourDispatch) {
  uint32_t self = c.g_ecx;
  // A pending return swallows every event but the leave event, which still reaches the state
  // being left.
  if (ld8(self + CharacterF::kPendingReturn) != 0 && c.arg(0) != CharacterF::kEventLeave) {
    c.ijump(guest_addr::Character_HandlePendingReturn, 8);
    return;
  }
  uint32_t state = ld32(self + CharacterF::kState);
  if (state > CharacterF::kLastState) {
    c.ijump(guest_addr::CharacterF_DefaultStateHandler, 8);
    return;
  }
  uint32_t index = ld8(guest_data::CharacterF_BehaviourDispatch_CaseIndex + state);
  uint32_t entry = ld32(guest_data::CharacterF_BehaviourDispatch_JumpTable + 4 * index);
  for (uint32_t n = 0; n < CharacterFDispatch::kHandlerCases; ++n) {
    if (entry == character_f_case_entry(n)) {
      c.ijump(kCharacterFCaseHandlers[n], 8);
      return;
    }
  }
  if (entry == character_f_case_entry(CharacterFDispatch::kReturnCase)) {
    c.ret(8);
    return;
  }
  // A table word that names no case entry: the runtime's indirect path, releasing the two
  // arguments when nothing answers.
  c.ijump(entry, 8);
}
