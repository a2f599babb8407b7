// Character B's behaviour dispatcher: passes every (code, param) notification on, as a tail call,
// to the handler of the current behaviour state.
#include <array>

#include "runtime/core/guest.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"

namespace {

// The handler each jump stub reaches, by stub number.
const std::array<uint32_t, CharacterBDispatch::kHandlerStubs> kDispatchHandlers = {
    guest_addr::CharacterB_StateHandler10D650,      // 0
    guest_addr::CharacterB_StateHandler10D930,
    guest_addr::CharacterB_StateHandler10DE10,
    guest_addr::CharacterB_StateHandler10C450,
    guest_addr::CharacterB_StateHandler10AFC0,
    guest_addr::CharacterB_Anim005StateHandler,     // 5
    guest_addr::CharacterB_Anim01FStateHandler,
    guest_addr::CharacterB_Anim021StateHandler,
    guest_addr::CharacterB_AimCameraStateHandler,
    guest_addr::CharacterB_StateHandler10CA30,
    guest_addr::CharacterB_StateHandler10B2D0,      // 10
    guest_addr::Character_EmptyStateHandler,
    guest_addr::CharacterB_AnimA1StrikeState,
    guest_addr::CharacterB_Action1ComboState,
    guest_addr::CharacterB_Action3HeldItemState,
    guest_addr::CharacterB_StrikeSequenceState,     // 15
    guest_addr::Character_EmptyStateHandler,
    guest_addr::Character_EmptyStateHandler,
    guest_addr::Character_EmptyStateHandler,
    guest_addr::CharacterB_Anim0C1StateHandler,
    guest_addr::CharacterB_AnimE3SpawnState,        // 20
    guest_addr::Character_EmptyStateHandler,
    guest_addr::CharacterB_LaunchAimState,
    guest_addr::CharacterB_Anim124ScaleState,
    guest_addr::CharacterB_AnimBCState,
    guest_addr::CharacterB_RiseFallImpactState,     // 25
    guest_addr::CharacterB_AnimCEState,
    guest_addr::CharacterB_Action1StrikeState,
    guest_addr::CharacterB_Anim0D1StateHandler,
    guest_addr::CharacterB_Anim033StateHandler,
    guest_addr::CharacterB_Anim5FStateHandler,      // 30
    guest_addr::Character_ApproachAndFaceStateHandler,
    guest_addr::CharacterB_Anim002StateHandler,
    guest_addr::Character_PointListStateHandlerA,
    guest_addr::CharacterB_Anim0EAStateHandler,
    guest_addr::CharacterB_Anim151StateHandler,     // 35
    guest_addr::CharacterB_StateHandler10E680,
    guest_addr::CharacterB_StateHandler10E970,
    guest_addr::CharacterB_StateHandler10EC20,
    guest_addr::CharacterB_StateHandler10ED10,
    guest_addr::CharacterB_StateHandler10F040,      // 40
    guest_addr::CharacterB_StateHandler10F0C0,
    guest_addr::CharacterB_StateHandler10E790,
    guest_addr::CharacterB_StateHandler10F140,
    guest_addr::CharacterB_Anim70FillCounterState,
    guest_addr::CharacterB_StateHandler10D040,      // 45
    guest_addr::Character_CompanionObjectStateHandler,
    guest_addr::Character_LinkedObjectStateHandler,
    guest_addr::CharacterB_IdleStateHandler,
};

// Gives the guest address of jump stub number n. The stubs lie back to back at a fixed size, so
// with the first at +0x2C and 5 bytes each, stub 3 is at the dispatcher + 0x3B.
uint32_t dispatch_stub(uint32_t number) {
  return guest_addr::CharacterB_BehaviourDispatch + CharacterBDispatch::kFirstStubOffset +
         number * CharacterBDispatch::kStubSize;
}

}  // namespace

// thiscall (code, param), 8 bytes released by whichever handler runs.
GUEST_FUNCTION(0x102840, CharacterB_BehaviourDispatch) {
  // Picks one target and jumps to it with the caller's stack untouched, so the handler sees the
  // original code and param and returns straight to the dispatcher's caller. The 8 given to each
  // jump is what is released if no routine answers at the target.
  uint32_t self = c.g_ecx;
  // Tested before the state is even read, so a pending return also wins over a state number
  // outside the table.
  if (ld8(self + CharacterBDispatch::kPendingReturn) != 0) {
    c.ijump(guest_addr::Character_HandlePendingReturn, 8);
    return;
  }
  uint32_t state = ld32(self + CharacterBDispatch::kState);
  // The comparison is unsigned, so 0xFFFFFFFF counts as past the end as well. It also keeps the
  // byte table below from being read beyond its last entry.
  if (state > CharacterBDispatch::kLastState) {
    c.ijump(guest_addr::CharacterB_IdleStateHandler, 8);
    return;
  }
  // Two lookups: a byte per state gives a stub index, and a four-byte word per index gives the
  // stub address. Several states can therefore share one stub.
  uint32_t index = ld8(guest_data::CharacterB_BehaviourDispatch_CaseIndex + state);
  uint32_t stub = ld32(guest_data::CharacterB_BehaviourDispatch_JumpTable + 4 * index);
  // Matches on the address found in guest memory, not on the index, so a changed table word is
  // followed to wherever it now points.
  for (uint32_t n = 0; n < CharacterBDispatch::kHandlerStubs; ++n) {
    if (stub == dispatch_stub(n)) {
      c.ijump(kDispatchHandlers[n], 8);
      return;
    }
  }
  // This stub has no handler behind it: the notification is dropped and only the arguments are
  // released.
  if (stub == dispatch_stub(CharacterBDispatch::kReturnStub)) {
    c.ret(8);
    return;
  }
  // The title's table changed: the runtime's indirect path, releasing the arguments if nothing
  // answers.
  c.ijump(stub, 8);
}
