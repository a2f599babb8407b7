// Operations on a small object's node table: placing the player's character at a kind-3 node,
// and starting the loads of the nodes that match a key pair.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"

// thiscall (key, out), pops 8.
GUEST_FUNCTION(0x52950, SmallObject_PlaceCharacterAtNode) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t out = c.arg(1);
  c.icall_this(site(1), guest_addr::SmallObject_GetMember240, self);
  c.icall_this(site(2), guest_addr::NodeTable_FindKind3, c.g_eax, key);
  uint32_t node = c.g_eax;
  if (node != 0) {
    uint32_t pos = node + ResourceNode::kPosition;
    uint32_t second = node + ResourceNode::kRotation;
    // Two four-float points by value (the slot removes them): the position, then the second point.
    c.vcall(site(3), ld32(guest_data::ActiveCharacter), NodePlacement::kSlotPlaceCharacter, ld32(pos + Vec4::kX),
            ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), 0u, ld32(second + Vec4::kX), ld32(second + Vec4::kY),
            ld32(second + Vec4::kZ), 0u);
    st32(out + Vec4::kX, ld32(pos + Vec4::kX));
    st32(out + Vec4::kY, ld32(pos + Vec4::kY));
    st32(out + Vec4::kZ, ld32(pos + Vec4::kZ));
    st32(out + Vec4::kW, 0);
  } else {
    for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
      st32(out + k, ld32(guest_data::DefaultOrientation + k));
    }
  }
  st32(guest_data::GameProgressAreaIndex, ld32(self + SmallObject::kIndex));
  c.icall_this(site(4), guest_addr::SmallObject_SetRecordWords, self, key, ld32(guest_data::LastSpawnedCharacterKind));
  c.ret(8);
}

// thiscall (key1, key2, budget), pops 12: loads matching nodes that are not loaded, while the
// budget lasts; the first match is always considered.
GUEST_FUNCTION(0x52A30, SmallObject_LoadNodesByKeys) {
  uint32_t self = c.g_ecx;
  uint32_t key1 = c.arg(0);
  uint32_t key2 = c.arg(1);
  int32_t budget = static_cast<int32_t>(c.arg(2));
  uint32_t previous = NodePlacement::kNoIndex;
  do {
    c.icall_this(site(1), guest_addr::SmallObject_CallMember240WithId, self, key1, key2, previous);
    uint32_t index = c.g_eax;
    if (index == NodePlacement::kNoIndex) break;
    previous = index;
    c.icall_this(site(2), guest_addr::SmallObject_CallMember240, self, index);
    uint32_t node = c.g_eax;
    if (node != 0) {
      uint32_t state = ld32(node + ResourceNode::kLoadState);
      if (state == NodePlacement::kStateReleased || state == NodePlacement::kStateNotLoaded) {
        c.icall_this(site(3), guest_addr::ResourceNode_Load, node, 0u);
        --budget;
      }
    }
  } while (budget >= 0);
  c.ret(12);
}
