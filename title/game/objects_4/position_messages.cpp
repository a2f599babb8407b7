// Game objects telling the active character where they stand: always, by a linked object's flag,
// or unless a flag bit that the object's state selects is set. A missing character or linked
// object is not tested for (the title relies on both).
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/objects_4/position_message.h"
#include "title/symbols/game_objects_4.h"

namespace {

// The linked object at +1024 and its flag byte +36.
namespace PositionLink {
inline constexpr uint32_t kLinked = 1024;
inline constexpr uint32_t kFlagByte = 36;
inline constexpr uint8_t kSendFlag = 0x2;
}  // namespace PositionLink

// The checks the state table of the third sender names, by their guest addresses.
namespace PositionChecks {
inline constexpr uint32_t kStates = 4;
inline constexpr uint32_t kCheckBit2 = 0x5CF35;
inline constexpr uint32_t kCheckBit10 = 0x5CF49;  // also moves the object to state 3
inline constexpr uint32_t kCheckBit4 = 0x5CFC0;
inline constexpr uint32_t kCheckBit20 = 0x5CFD4;
}  // namespace PositionChecks

}  // namespace

// (unused): EAX = 2.
GUEST_FUNCTION(0x5C690, GameObject_SendPositionToCharacter) {
  send_position_to_character(c, site(1), site(2), c.g_ecx, 0);
  c.g_eax = 2;
  c.ret(4);
}

// (unused): flag 1 and EAX = 1 when the linked object asks for it, else flag 0 and EAX = 2.
GUEST_FUNCTION(0x5C770, GameObject_SendPositionToCharacterByLink) {
  uint32_t self = c.g_ecx;
  uint32_t linked = ld32(self + PositionLink::kLinked);
  bool flagged = (ld8(linked + PositionLink::kFlagByte) & PositionLink::kSendFlag) != 0;
  send_position_to_character(c, site(1), site(2), self, flagged ? 1u : 0u);
  c.g_eax = flagged ? 1u : 2u;
  c.ret(4);
}

// (unused): EAX = 1 without sending when the flag bit the state selects is set, else sends and
// answers 2.
GUEST_FUNCTION(0x5CF20, GameObject_SendPositionToCharacterByState) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  if (state < PositionChecks::kStates) {
    uint32_t check = ld32(guest_data::GameObject_SendPositionToCharacterByState_JumpTable + 4 * state);
    uint8_t flags = ld8(self + GameObject::kWord952);
    uint8_t bit = 0;
    switch (check) {
      case PositionChecks::kCheckBit2: bit = 0x2; break;
      case PositionChecks::kCheckBit10: bit = 0x10; break;
      case PositionChecks::kCheckBit4: bit = 0x4; break;
      case PositionChecks::kCheckBit20: bit = 0x20; break;
      default:
        // An entry naming none of the checks: followed through the runtime's dispatch.
        c.ijump(check, 4);
        return;
    }
    if ((flags & bit) != 0) {
      c.g_eax = 1;
      c.ret(4);
      return;
    }
    if (check == PositionChecks::kCheckBit10) st32(self + GameObject::kBehaviourState, 3);
  }
  send_position_to_character(c, site(1), site(2), self, 0);
  c.g_eax = 2;
  c.ret(4);
}
