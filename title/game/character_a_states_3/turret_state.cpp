// Character A's turret state: finds the turret of the current small object once and hands every
// call of the state on to the turret routine.
#include "runtime/core/guest.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace {
namespace S3 = CharacterAStates3;
constexpr uint32_t kDefaultState = 1;
constexpr uint32_t kPhaseEnter = 1;
}  // namespace

// (phase, param); pops 8. Every phase takes the same road.
GUEST_FUNCTION(0xFA0C0, CharacterA_TurretStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t param = c.arg(1);
  if (ld32(self + S3::kTurretSerial) != 0) {
    c.icall_this(site(1), guest_addr::CharacterA_OperateTurret, self, phase, param);
    c.ret(8);
    return;
  }
  c.icall_this(site(2), guest_addr::ObjectTableCursor_GetEntry, guest_data::ObjectTableCursor);
  uint32_t small = c.g_eax;
  c.icall_this(site(3), guest_addr::SmallObject_CallMember240, small, ld32(guest_data::CurrentNodeIndex));
  uint32_t node = c.g_eax;
  if (node == 0) {
    c.icall_this(site(4), guest_addr::Character_SetBehaviourState, self, kDefaultState, 0u, 0u);
    c.ret(8);
    return;
  }
  uint32_t obj = ld32(node + TurretNode::kObject);
  if (obj == 0) {  // nothing chosen yet: the next call looks again
    c.ret(8);
    return;
  }
  uint32_t serial = ld32(obj + RegisteredObject::kSerialId);
  st32(self + S3::kTurretSerial, serial);
  c.icall_this(site(5), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, serial, 0u);
  if (c.g_eax != 0) {
    // The first call of the state enters the turret routine, whatever phase it came with.
    c.icall_this(site(6), guest_addr::CharacterA_OperateTurret, self, kPhaseEnter, param);
  } else {
    c.icall_this(site(7), guest_addr::Character_SetBehaviourState, self, kDefaultState, 0u, 0u);
  }
  c.ret(8);
}
