// The entity group's destructor, its saved state word and the selection of the nearest waiting
// member within range of the active character.
#include <cmath>
#include <limits>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_1.h"

// Members may outlive the group, so each one in list A is told that it is gone before its entry is
// cleared. List B is left as it is. The owned object goes next and the base destructor runs last.
GUEST_FUNCTION(0x15CF20, EntityGroup_Destruct) {
  uint32_t self = c.g_ecx;
  // Restores this class's table, so virtual calls made on the group during destruction resolve to
  // this class.
  st32(self, guest_data::EntityGroup_vtable);
  for (uint32_t i = 0; i < EntityGroup::kMembers; ++i) {
    uint32_t at = self + EntityGroup::kListA + 4 * i;
    uint32_t member = ld32(at);
    if (member != 0) {
      st8(member + WorldEntity::kGroupGone, 1);
      st32(at, 0);
    }
  }
  uint32_t owned = ld32(self + EntityGroup::kOwned);
  if (owned != 0) {
    // The argument 1 asks the virtual destructor to free the memory as well.
    c.vcall(site(1), owned, WorldEntity::kSlotDestroy, 1u);
    st32(self + EntityGroup::kOwned, 0);
  }
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x15D9A0, EntityGroup_DeletingDestruct) { deleting_dtor(c, site, EntityGroup_Destruct); }

GUEST_FUNCTION(0x15D9C0, EntityGroup_SerializeState) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kResourceNode) != 0) {
    c.icall_cdecl(site(1), guest_addr::GetBitStream);
    // The stream is the previous call's result in eax. The state word is passed by address, so the
    // stream works on the field itself.
    c.icall_this(site(2), guest_addr::BitStream_Serialize32, c.g_eax, self + EntityGroup::kStateWord);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x15D9E0, EntityGroup_SelectNearestMember) {
  uint32_t self = c.g_ecx;
  // Starting at the largest float with a strict comparison means a tie keeps the lower index, and
  // a NaN distance is not chosen.
  double best = static_cast<double>(std::numeric_limits<float>::max());
  int32_t index = -1;
  for (uint32_t i = 0; i < EntityGroup::kMembers; ++i) {
    uint32_t m = ld32(self + EntityGroup::kListB + 4 * i);
    // Filtering comes before the distance call, so empty or unsuitable places cost no measurement.
    if (m == 0 || ld32(m + GameObject::kBehaviourState) != EntityGroup::kWaitingState ||
        ld8(m + WorldEntity::kSentOff) != 0)
      continue;
    uint32_t pos = ld32(m + RegisteredObject::kSceneObject) + SceneNode::kPosition;
    c.icall_cdecl(site(1), guest_addr::DistanceSquaredFromActiveCharacter, pos, 0.0f);
    // The result must be popped on every pass, or the x87 stack would fill up.
    double d2 = c.fpop();
    if (d2 < best) {
      best = d2;
      index = static_cast<int32_t>(i);
    }
  }
  if (index >= 0) {
    double zero = static_cast<double>(ldf32(guest_data::FloatZero));
    // Comparing squares needs no root in the loop; one is taken for the winner, because the range
    // is a plain distance. 9.0 gives 3.0, which a range of 3.0 still accepts.
    double dist = (best < zero || std::isnan(best)) ? zero : x87_step::fsqrt(c, best);
    if (dist <= static_cast<double>(ldf32(self + EntityGroup::kRange))) {
      // Candidates come from list B, but the mark goes to list A's member at the same index. With
      // nothing in range the old index stays.
      st32(self + EntityGroup::kSelectedIndex, static_cast<uint32_t>(index));
      // An empty list-A place would have the guest write through a null pointer: no mark then.
      uint32_t member = ld32(self + EntityGroup::kListA + 4 * static_cast<uint32_t>(index));
      if (member != 0) st8(member + WorldEntity::kSelected, 1);
    }
  }
  c.ret(0);
}
