// The swarm's member bookkeeping: removal of members that have left, the choice of the member
// nearest to the active character for a chase, the saved member mask and the destructor.
#include "title/game/object_properties/swarm.h"

#include <bit>

#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"

namespace {

constexpr uint32_t kFloatMaxBits = 0x7F7FFFFFu;

uint32_t member_slot(uint32_t self, uint32_t i) { return self + Swarm::kMembers + 4 * i; }

}  // namespace

// The members are told to leave, not destroyed: each sees the request at its own next update.
GUEST_FUNCTION(0x80DC0, Swarm_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::SteeringFamily_Destruct_Unwind);
  st32(self, guest_data::Swarm_vtable);
  guest_eh_set_state(eh, 0);
  for (uint32_t i = 0; i < Swarm::kSlots; ++i) {
    uint32_t member = ld32(member_slot(self, i));
    if (member != 0) {
      st8(member + SwarmMember::kLeaveRequest, 1);
      st32(member_slot(self, i), 0);
    }
  }
  uint32_t owned = ld32(self + Swarm::kAssetRef);
  if (owned != 0) {
    c.vcall(site(1), owned, 0, 1u);
    st32(self + Swarm::kAssetRef, 0);
  }
  guest_eh_set_state(eh, -1);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x80E60, Swarm_SerializeMemberMask) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kResourceNode) != 0) {
    c.icall_std(site(1), guest_addr::GetBitStream);
    c.icall_this(site(2), guest_addr::BitStream_Serialize32, c.g_eax, self + Swarm::kMemberMask);
  }
  c.ret(0);
}

// AL = 1 when no member is left. A member in the leaving state frees its slot and marks it in the
// mask; a chosen member that dropped its chase request is released.
GUEST_FUNCTION(0x80E80, Swarm_RemoveFinishedMembers) {
  uint32_t self = c.g_ecx;
  uint32_t count = 0;
  for (uint32_t i = 0; i < Swarm::kSlots; ++i) {
    uint32_t member = ld32(member_slot(self, i));
    if (member == 0) continue;
    if (ld32(member + SwarmMember::kState) == SwarmMember::kStateLeaving) {
      if (ld32(self + Swarm::kChosen) == i) st32(self + Swarm::kChosen, 0xFFFFFFFFu);
      st32(self + Swarm::kMemberMask, ld32(self + Swarm::kMemberMask) | (1u << i));
      st32(member_slot(self, i), 0);
    } else {
      ++count;
      if (ld32(self + Swarm::kChosen) == i && ld8(member + SwarmMember::kChaseRequest) == 0) {
        st32(self + Swarm::kChosen, 0xFFFFFFFFu);
      }
    }
  }
  c.set_al(count == 0 ? 1 : 0);
  c.ret(0);
}

// The member nearest to the active character, when within the chase radius, is asked to chase.
GUEST_FUNCTION(0x80EF0, Swarm_ChooseNearestMember) {
  uint32_t self = c.g_ecx;
  float best = std::bit_cast<float>(kFloatMaxBits);
  int32_t chosen = -1;
  for (uint32_t i = 0; i < Swarm::kSlots; ++i) {
    uint32_t member = ld32(member_slot(self, i));
    if (member == 0 || ld8(member + SwarmMember::kChaseBlocked) != 0) continue;
    uint32_t scene = ld32(member + RegisteredObject::kSceneObject);
    c.icall_cdecl(site(1), guest_addr::DistanceSquaredFromActiveCharacter,
                  scene + SceneNode::kPosition, 0u);
    float d2 = static_cast<float>(c.fpop());
    if (d2 < best) {
      best = d2;
      chosen = static_cast<int32_t>(i);
    }
  }
  if (chosen < 0) {
    c.ret(0);
    return;
  }
  double floor = static_cast<double>(ldf32(guest_data::FloatZero));
  double d = best < floor ? floor : c.fprec_sqrt(static_cast<double>(best));
  double radius = static_cast<double>(ldf32(self + Swarm::kChaseRadius));
  if (d <= radius) {
    st32(self + Swarm::kChosen, static_cast<uint32_t>(chosen));
    st8(ld32(member_slot(self, static_cast<uint32_t>(chosen))) + SwarmMember::kChaseRequest, 1);
  }
  c.ret(0);
}
