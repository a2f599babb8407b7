// The spawn group: set-up, member creation at the points of its point list, and the selection of
// the member nearest the active character.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/game/world_entities_4/spawn_group.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

// Creates up to five members at the points of a point list, keeps them in numbered slots and marks
// the one nearest the active character as selected. Set-up takes the list and the member arguments
// from the resource node and hands them to the spawn step; each update runs the members first and
// then makes the selection if there is none yet. The saved bits connect the two: low bits skip
// single points, and the finished bit, set by the update, makes a later set-up refuse at once.
inline constexpr uint32_t kGroupMemberKeyA = 0x41000050;
inline constexpr uint32_t kGroupMemberKeyB = 0x4200001C;
inline constexpr uint32_t kGroupParamBlockSize = 144;
inline constexpr uint32_t kGroupSlotStart = 37;
// ResourceNode words of the group.
inline constexpr uint32_t kGroupNodePointList = 52;
inline constexpr uint32_t kGroupNodeAreaId = 68;
inline constexpr uint32_t kGroupNodeAreaParam = 72;
inline constexpr uint32_t kGroupNodeLinkArg = 80;

// Slot i belongs to point i, so a skipped or failed point leaves a gap and the later members do
// not move up.
uint32_t group_slot(uint32_t self, uint32_t i) { return self + SpawnGroupObject::kMembers + 4 * i; }

}  // namespace

// Creates a member at each of the first five points that the saved bits do not mark as gone. A
// list with points but no point table has nothing to read: it creates no member.
GUEST_FUNCTION(0x17E950, SpawnGroupObject_SpawnMembers) {
  uint32_t self = c.g_ecx;
  uint32_t point_list = c.arg(0), area_id = c.arg(1), area_param = c.arg(2), link_arg = c.arg(3);
  uint32_t result = 2;
  {
    // The inner scope ends both guest locals before c.ret takes the arguments off the stack.
    GuestLocal block(c, kGroupParamBlockSize, 4);
    GuestLocal v(c, Vec4::kSize, 4);
    c.icall_this(site(1), guest_addr::ObjectParamBlock_ctor, block.addr());
    c.icall_this(site(2), guest_addr::GameObject_ProcessNodeWord144, self, block.addr());
    c.icall_cdecl(site(3), guest_addr::LookupIdOrNone, point_list);
    uint32_t list = c.g_eax;
    if (list == 0) {
      // A list that cannot be found is the one failure reported to the caller; a member that
      // cannot be made leaves the result at 2.
      result = 0xFFFFFFFFu;
    } else {
      // The count is signed, so a negative one creates nothing, and a larger one is cut to the
      // number of slots.
      int32_t count = lds32(list + PiecePointList::kCount);
      if (count > static_cast<int32_t>(SpawnGroupObject::kMemberCount)) count = SpawnGroupObject::kMemberCount;
      uint32_t points = guest_self_relative(list + PiecePointList::kPoints);
      if (points == 0) count = 0;
      for (int32_t n = 0; n < count; ++n) {
        uint32_t i = static_cast<uint32_t>(n);
        // With saved bits 0x05 points 0 and 2 are skipped, and the others still use slots 1, 3 and
        // 4.
        if ((ld16(self + SpawnGroupObject::kLeftBits) & (1u << i)) != 0) continue;
        uint32_t p = points + i * PiecePointList::kPointSize;
        st32(v + Vec4::kX, ld32(p + Vec4::kX));
        st32(v + Vec4::kY, ld32(p + Vec4::kY));
        st32(v + Vec4::kZ, ld32(p + Vec4::kZ));
        stf32(v + Vec4::kW, 0.0f);
        c.icall_this(site(4), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kGroupMemberKeyA, kGroupMemberKeyB,
                     v.addr(), 0u, 0u);
        uint32_t m = c.g_eax;
        if (m == 0) continue;
        c.icall_std(site(5), guest_addr::AssetRefB_Create, area_id, area_param);
        st32(m + SpawnGroupMember::kPointList, c.g_eax);
        // The steps depend on each other: without the asset reference no linked object is created,
        // and the slot is filled after both have succeeded.
        bool ok = c.g_eax != 0;
        if (ok) {
          c.icall_this(site(6), guest_addr::GameObject_CreateLinkedObject, m, link_arg, 0u);
          ok = c.g_eax != 0;
        }
        if (ok) {
          c.icall_this(site(7), guest_addr::GameObject_CopyParamColour, m, block.addr(), m + SpawnGroupMember::kParamBlock, m);
          st32(group_slot(self, i), m);
        } else {
          // The member already exists at this point, so it is flagged as abandoned. It gets no
          // slot, so the selection does not see it.
          st32(m + SpawnGroupMember::kBehaviourFlags, ld32(m + SpawnGroupMember::kBehaviourFlags) | SpawnGroupMember::kAbandonedBit);
        }
      }
    }
  }
  c.g_eax = result;
  c.ret(16);
}

GUEST_FUNCTION(0x17EB40, SpawnGroupObject_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // The node is tested here because its words are read for the spawn call below.
  if ((ld16(self + SpawnGroupObject::kLeftBits) & SpawnGroupObject::kFinished) != 0 ||
      ld32(self + RegisteredObject::kSceneObject) == 0 || node == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.call_this(site(1), SpawnGroupObject_SpawnMembers, self, ld32(node + kGroupNodePointList), ld32(node + kGroupNodeAreaId),
              ld32(node + kGroupNodeAreaParam), ld32(node + kGroupNodeLinkArg));
  // The failure value is still in g_eax and is passed on as the result.
  if (c.g_eax == 0xFFFFFFFFu) {
    c.ret(0);
    return;
  }
  c.vcall(site(2), self, kGroupSlotStart, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x17E120, SpawnGroupObject_SelectNearestMember) {
  uint32_t self = c.g_ecx;
  // The strict comparison below keeps the lower index on a tie, and a member no nearer than this
  // start value is not chosen.
  double best = ldf32(guest_data::LargeDistanceSentinel);
  int32_t best_index = -1;
  for (uint32_t i = 0; i < SpawnGroupObject::kMemberCount; ++i) {
    uint32_t m = ld32(group_slot(self, i));
    if (m == 0 || (ld32(m + SpawnGroupMember::kBehaviourFlags) & SpawnGroupMember::kSelectedBit) != 0) continue;
    uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject);
    // Without a scene object for the active character no member is measured, so the index stays -1
    // and a later update tries again.
    if (cs == 0) continue;
    uint32_t mp = ld32(m + RegisteredObject::kSceneObject) + SceneNode::kPosition;
    uint32_t cp = cs + SceneNode::kPosition;
    // Height is left out: differences of 3 in x and 4 in z give 25 whatever y is. Squares are
    // enough for comparing, so no root is taken.
    double dx = c.fprec(static_cast<double>(ldf32(mp + Vec4::kX)) - ldf32(cp + Vec4::kX));
    double dz = c.fprec(static_cast<double>(ldf32(mp + Vec4::kZ)) - ldf32(cp + Vec4::kZ));
    double d = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
    if (d < best) {
      best = d;
      best_index = static_cast<int32_t>(i);
    }
  }
  if (best_index != -1) {
    // Storing the index ends the search, since the update asks for a selection only while this
    // word is -1.
    st32(self + SpawnGroupObject::kSelected, static_cast<uint32_t>(best_index));
    uint32_t m = ld32(group_slot(self, static_cast<uint32_t>(best_index)));
    st32(m + SpawnGroupMember::kBehaviourFlags, ld32(m + SpawnGroupMember::kBehaviourFlags) | SpawnGroupMember::kSelectedBit);
    st32(self + SpawnGroupMember::kState, 1);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x17E360, SpawnGroupObject_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SpawnGroupObject_UpdateMembers, self);
  if (c.al() != 0) {
    // The finished bit shares its word with the bits of the single points, so it is merged in and
    // those are kept.
    st16(self + SpawnGroupObject::kLeftBits, ld16(self + SpawnGroupObject::kLeftBits) | SpawnGroupObject::kFinished);
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  if (lds32(self + SpawnGroupObject::kSelected) == -1) c.call_this(site(2), SpawnGroupObject_SelectNearestMember, self);
  c.g_eax = 2;
  c.ret(0);
}
