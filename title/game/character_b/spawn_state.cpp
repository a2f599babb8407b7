// Character B's state of animation 0x090000E3: on entry an object placed at the character with
// its model raised; the character held in place until the animation ends.
#include "runtime/core/guest.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_listeners.h"

namespace {

inline constexpr uint32_t kAnimE3 = 0x090000E3u;

}  // namespace

// thiscall (code, param), 8 bytes released.
GUEST_FUNCTION(0x1043E0, CharacterB_AnimE3SpawnState) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  // Code 1 sets the state up and code 0 runs its step. Other codes, such as the 2 sent on leaving,
  // touch nothing but still release the 8 argument bytes.
  if (code == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kAnimE3);
    c.icall_cdecl(site(2), guest_addr::CreateTypedObject, CharacterBStrike::kSpawnId,
                  CharacterBSpawnState::kObjectType, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 1.0f);
    uint32_t object = c.g_eax;
    // When creation returns 0, both the placing and the store are skipped, so kPlacedObject keeps
    // whatever id it held before.
    if (object != 0) {
      // The character is named by its id, read from its kObjectId field, not by its address.
      c.icall_this(site(3), guest_addr::SpawnedObject_PlaceAtObjectById, object,
                   ld32(self + CharacterBSpawnState::kObjectId), 0.0f, 1.75f, 0.0f, 0.0f);
      // What is kept is the id of the new object, not its pointer; the same kObjectId offset
      // serves both the character and the object.
      st32(self + CharacterBSpawnState::kPlacedObject, ld32(object + CharacterBSpawnState::kObjectId));
    }
  } else if (code == 0) {
    stf32(self + CharacterB::kGuardEndValue, 60.0f);
    c.icall_this(site(4), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    if ((ld32(self + CharacterBObject::kEventBits) & 1u) != 0) {
      c.icall_this(site(5), guest_addr::Character_ConsumeAction, self, CharacterB::kAction1);
      c.icall_this(site(6), guest_addr::Character_CheckStickToState16, self, 1u);
      if (c.al() == 0) {
        // The eased speed is cleared only when the stick check declined. If the check took over,
        // the speed it finds is left as it was.
        st32(self + CharacterBObject::kEasedSpeed, 0);
        c.icall_this(site(7), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
      }
    } else {
      // The checks run in a fixed order of priority and the first true answer stops the rest, so a
      // later check can't override a change already made.
      bool acted = false;
      c.icall_this(site(8), guest_addr::Character_ReturnToDefaultState, self);
      acted = c.al() != 0;
      if (!acted) {
        c.icall_this(site(9), guest_addr::Character_ApplyQueuedBehaviourState, self);
        acted = c.al() != 0;
      }
      if (!acted) {
        c.icall_this(site(10), guest_addr::Character_CheckStickToState16, self, 1u);
        acted = c.al() != 0;
      }
      if (!acted) {
        c.icall_this(site(11), guest_addr::Character_CheckState5Trigger, self, 10u);
        acted = c.al() != 0;
      }
      if (!acted) {
        c.icall_this(site(12), guest_addr::Character_TryAction0ToState8, self, 1u);
        acted = c.al() != 0;
      }
      if (!acted) {
        c.icall_this(site(13), guest_addr::CharacterB_TestAction4Or8, self, 0u, 3u);
        // Here a true answer is followed by an explicit change to state 78; the calls before it in
        // the chain need no such follow-up.
        if (c.al() != 0) c.icall_this(site(14), guest_addr::Character_SetBehaviourState, self, 78u, 0u, 0u);
      }
    }
  }
  c.ret(8);
}
