// Character A's behaviour dispatcher: every leave, enter and step notification of the state
// machine comes through here and goes on to the handler of the current behaviour state.
#include <array>

#include "runtime/core/guest.h"
#include "title/game/character_a/character_a.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"

namespace {

inline constexpr uint32_t kPhaseLeave = 2;

// Case blocks of the dispatcher, as offsets from its entry: the block that repeats the
// pending-return handler, then 65 blocks 18 bytes apart, the default block and the empty one.
inline constexpr uint32_t kPendingBlock = 0x17;
inline constexpr uint32_t kFirstHandlerBlock = 0x4F;
inline constexpr uint32_t kHandlerBlockStride = 18;
inline constexpr uint32_t kDefaultBlock = 0x4E1;
inline constexpr uint32_t kEmptyBlock = 0x4EE;

// The handlers of the 65 evenly spaced blocks, in the order of the blocks.
const std::array<uint32_t, 65> kDispatchHandlers = {
    guest_addr::CharacterA_WaitGameFlagState,        guest_addr::CharacterA_HandlerED0C0,
    guest_addr::CharacterA_StateHandlerFBA40,        guest_addr::CharacterA_JumpState,
    guest_addr::CharacterA_HandlerEB930,             guest_addr::CharacterA_HandlerEBE70,
    guest_addr::CharacterA_ChargedJumpState,         guest_addr::CharacterA_FixedHeightJumpState,
    guest_addr::CharacterA_HandlerEE9D0,             guest_addr::CharacterA_AirHopState,
    guest_addr::CharacterA_HandlerEECC0,             guest_addr::CharacterA_AirPlungeState,
    guest_addr::CharacterA_PlungeImpactState,        guest_addr::CharacterA_GroundMoveHandler,
    guest_addr::CharacterA_DecayingForwardMoveHandler, guest_addr::CharacterA_DecayingSlideHandler,
    guest_addr::CharacterA_HandlerEA9E0,             guest_addr::CharacterA_HandlerEAED0,
    guest_addr::CharacterA_HeldAction2MoveState,     guest_addr::CharacterA_HandlerECAB0,
    guest_addr::CharacterA_HandlerEC6D0,             guest_addr::CharacterA_RumbleAnimChainHandler,
    guest_addr::CharacterA_StateHandlerFB100,        guest_addr::CharacterA_ModeActionHandler,
    guest_addr::CharacterA_HandlerEF040,             guest_addr::CharacterA_HandlerEB470,
    guest_addr::CharacterA_SwingState,               guest_addr::CharacterA_AlignToLinkedObjectHandler,
    guest_addr::CharacterA_CameraLookState,          guest_addr::CharacterA_CameraLookHandler,
    guest_addr::CharacterA_StateHandlerDC8F0,        guest_addr::CharacterA_StateHandlerDD9F0,
    guest_addr::CharacterA_RockingStateHandler,      guest_addr::CharacterA_HandlerEDA20,
    guest_addr::CharacterA_RumbleAnimHandler,        guest_addr::CharacterA_RedirectState,
    guest_addr::CharacterA_ModeSlideHandler,         guest_addr::CharacterA_HandlerEBEF0,
    guest_addr::CharacterA_FadeInState,              guest_addr::CharacterA_FadeOutState,
    guest_addr::CharacterA_PartnerSignalState,       guest_addr::CharacterA_GuidedDriftState,
    guest_addr::CharacterA_YawTargetState,           guest_addr::CharacterA_HeightOffsetState,
    guest_addr::CharacterA_ThrustMoveState,          guest_addr::Character_EmptyStateHandler,
    guest_addr::CharacterA_AirborneHandler,          guest_addr::CharacterA_StateHandlerFA780,
    guest_addr::CharacterA_ProbeFloatStateHandler,   guest_addr::CharacterA_StateHandlerFA920,
    guest_addr::CharacterA_WalkUpTurretInUseHandler, guest_addr::CharacterA_WalkUpTurretStateHandler,
    guest_addr::CharacterA_ObjectPathState,          guest_addr::CharacterA_HandlerEC2F0,
    guest_addr::CharacterA_CountdownStateHandler,    guest_addr::Character_ApproachAndFaceStateHandler,
    guest_addr::CharacterA_ApproachLinkedObjectHandler, guest_addr::Character_PointListStateHandlerA,
    guest_addr::CharacterA_HeldAction3LoopState,     guest_addr::CharacterA_HandlerEBC90,
    guest_addr::CharacterA_TurretStateHandler,       guest_addr::CharacterA_CameraType3WaitState,
    guest_addr::CharacterA_CarriedSpeedJumpState,    guest_addr::Character_CompanionObjectStateHandler,
    guest_addr::Character_LinkedObjectStateHandler,
};

}  // namespace

// thiscall (phase, param), pops 8: EAX = the result of the handler it runs, or the state number
// for the empty case.
GUEST_FUNCTION(0xDDF40, CharacterA_BehaviourDispatch) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t param = c.arg(1);
  // A pending return to the default state takes every notification but a leave.
  if (ld8(self + CharacterA::kPendingReturn) != 0 && phase != kPhaseLeave) {
    c.icall_this(site(1), guest_addr::CharacterA_PendingReturnHandler, self, phase, param);
    c.ret(8);
    return;
  }
  uint32_t state = ld32(self + CharacterA::kBehaviourState);
  if (state > CharacterA::kLastState) {
    c.icall_this(site(2), guest_addr::CharacterA_DefaultStandState, self, phase, param);
    c.ret(8);
    return;
  }
  uint32_t index = ld8(guest_data::CharacterA_BehaviourDispatch_CaseIndex + state);
  uint32_t target = ld32(guest_data::CharacterA_BehaviourDispatch_JumpTable + 4 * index);
  uint32_t offset = target - site.entry;
  uint32_t handler = 0;
  if (offset == kPendingBlock) {
    handler = guest_addr::CharacterA_PendingReturnHandler;
  } else if (offset == kDefaultBlock) {
    handler = guest_addr::CharacterA_DefaultStandState;
  } else if (offset == kEmptyBlock) {
    c.g_eax = state;
    c.ret(8);
    return;
  } else if (offset >= kFirstHandlerBlock && (offset - kFirstHandlerBlock) % kHandlerBlockStride == 0 &&
             (offset - kFirstHandlerBlock) / kHandlerBlockStride < kDispatchHandlers.size()) {
    handler = kDispatchHandlers[(offset - kFirstHandlerBlock) / kHandlerBlockStride];
  } else {
    c.ijump(target, 8);  // a table word that names none of the case blocks
    return;
  }
  c.icall_this(site(3), handler, self, phase, param);
  c.ret(8);
}
