// Small methods of the spawn group, its members and the placed behaviour object: destructors,
// descriptor getters, the members' state entries, the group's bookkeeping step, and the placed
// object's next-state choice and hit reaction.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/world_entities_4/spawn_group.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

inline constexpr uint32_t kMemberAnimMove = 0x09000003;
inline constexpr uint32_t kMemberAnim17 = 0x090000AF;
inline constexpr uint32_t kMemberAnim19 = 0x09000028;
inline constexpr uint32_t kMemberAnim14 = 0x09000091;
inline constexpr uint32_t kPlacedSlotTest123 = 123;
inline constexpr uint32_t kPlacedSlotTest122 = 122;
inline constexpr float kPlacedState11Range = 25.0f;
inline constexpr uint32_t kPlacedState10Param = 9;
inline constexpr uint32_t kPlacedHitFlag = 0x10;
inline constexpr uint32_t kPlacedAnswerBit = 1u << 19;

// The common body of the member's state entries.
void member_enter(GuestContext& c, GuestSite site, uint32_t self, uint32_t weight_bits, uint32_t anim, uint32_t state) {
  // Clears the last event, so that one belonging to the previous animation is not taken for an
  // event of the new state.
  st32(self + SpawnGroupMember::kEventId, 0);
  // The weight must be stored before the model call below, which receives this field's address and
  // not its value.
  st32(self + SpawnGroupMember::kWeight, weight_bits);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, anim);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + SpawnGroupMember::kWeight, 0u);
  // The state word changes last, after both calls, so code running inside them still sees the old
  // state.
  st32(self + SpawnGroupMember::kState, state);
}

}  // namespace

GUEST_FUNCTION(0x17D6B0, SpawnGroupMember_Destruct) {
  uint32_t self = c.g_ecx;
  // Points the object back at this class's own table, so virtual calls made during destruction do
  // not reach a derived class.
  st32(self, guest_data::SpawnGroupMember_vtable);
  uint32_t ref = ld32(self + SpawnGroupMember::kPointList);
  if (ref != 0) {
    // Slot 0 with argument 1 is the deleting destructor: the member owns this object and frees it
    // here. The pointer is then zeroed before the base destructor runs.
    c.vcall(site(1), ref, 0, 1u);
    st32(self + SpawnGroupMember::kPointList, 0);
  }
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x17DA40, SpawnGroupMember_DeletingDestructor) { deleting_dtor(c, site, SpawnGroupMember_Destruct); }

GUEST_FUNCTION(0x17D720, SpawnGroupMember_GetTypeDescriptor) {
  c.g_eax = guest_data::TypeDescriptor32B8BC;
  c.ret(0);
}

GUEST_FUNCTION(0x17D970, PlacedBehaviourObject_GetTypeDescriptor) {
  c.g_eax = guest_data::TypeDescriptor32B8DC;
  c.ret(0);
}

GUEST_FUNCTION(0x17D730, SpawnGroupMember_EnterMoveState) {
  // The weight travels as raw float bits and the second argument is the state to enter, so one
  // routine and one animation serve several states, for example 18 and 20.
  member_enter(c, site, c.g_ecx, c.arg(0), kMemberAnimMove, c.arg(1));
  c.ret(8);
}

GUEST_FUNCTION(0x17D770, SpawnGroupMember_EnterState17) {
  uint32_t self = c.g_ecx;
  // Unlike the move entry, the second argument here is a parameter to store; the state is fixed at
  // 17.
  st32(self + SpawnGroupMember::kSecondParam, c.arg(1));
  member_enter(c, site, self, c.arg(0), kMemberAnim17, 17);
  c.ret(8);
}

GUEST_FUNCTION(0x17D7C0, SpawnGroupMember_EnterState19) {
  member_enter(c, site, c.g_ecx, c.arg(0), kMemberAnim19, 19);
  c.ret(4);
}

GUEST_FUNCTION(0x17D800, SpawnGroupMember_EnterState14) {
  // Integer 0 is also the bit pattern of 0.0f, so this state starts with weight zero.
  member_enter(c, site, c.g_ecx, 0, kMemberAnim14, 14);
  c.ret(0);
}

// Drops members that have reached the left state and answers in al whether none is live. Empty
// slots are skipped and do not count as live.
GUEST_FUNCTION(0x17D840, SpawnGroupObject_UpdateMembers) {
  uint32_t self = c.g_ecx;
  uint32_t live = 0;
  for (uint32_t i = 0; i < SpawnGroupObject::kMemberCount; ++i) {
    uint32_t slot = self + SpawnGroupObject::kMembers + 4 * i;
    uint32_t m = ld32(slot);
    if (m == 0) continue;
    if (ld32(m + SpawnGroupMember::kState) == SpawnGroupMember::kStateLeft) {
      // The selection is an index, with -1 for none. It has to be released with its slot, or it
      // would point at an empty one.
      if (lds32(self + SpawnGroupObject::kSelected) == static_cast<int32_t>(i))
        st32(self + SpawnGroupObject::kSelected, 0xFFFFFFFFu);
      // The bits accumulate by slot index: members 0 and 2 leaving give 0x5. The slot is emptied
      // without destroying the member here.
      st16(self + SpawnGroupObject::kLeftBits, static_cast<uint16_t>(ld16(self + SpawnGroupObject::kLeftBits) | (1u << i)));
      st32(slot, 0);
    } else {
      ++live;
    }
  }
  c.set_al(live == 0 ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x17D980, PlacedBehaviourObject_PickNextState) {
  uint32_t self = c.g_ecx;
  // The tests run in priority order: slot 123 leads to state 12 whatever the flags say.
  c.vcall(site(1), self, kPlacedSlotTest123, 1u);
  if (c.al() != 0) {
    c.icall_this(site(2), guest_addr::BehaviourObject_EnterState12, self, 0.0f);
    c.ret(0);
    return;
  }
  // Flag bit 0 skips the slot 122 call altogether and leads to state 11. With the bit clear, a
  // zero answer selects state 10 and a non-zero one also ends in state 11.
  if ((ld32(self + SpawnGroupMember::kFlags) & 1) == 0) {
    c.vcall(site(3), self, kPlacedSlotTest122, 1u);
    if (c.al() == 0) {
      c.icall_this(site(4), guest_addr::BehaviourObject_EnterState10, self, 1.0f, kPlacedState10Param);
      c.ret(0);
      return;
    }
  }
  c.icall_this(site(5), guest_addr::BehaviourObject_EnterState11, self, kPlacedState11Range, 0u);
  c.ret(0);
}

GUEST_FUNCTION(0x17D9E0, PlacedBehaviourObject_OnHit) {
  uint32_t self = c.g_ecx;
  uint32_t contact = c.arg(0);
  // Three handlers are asked in turn; the first with a non-zero al consumes the hit, the later
  // ones are not called, and the answer is 1.
  c.icall_this(site(1), guest_addr::BehaviourObject_EnterState3OnHit, self, contact);
  if (c.al() == 0) {
    c.icall_this(site(2), guest_addr::BehaviourObject_CheckTimerOnHit, self, contact);
    if (c.al() == 0) {
      c.icall_this(site(3), guest_addr::BehaviourObject_StartHitTimers, self, contact);
      if (c.al() == 0) {
        uint32_t w = ld32(contact + SpawnGroupMember::kContactWord);
        c.icall_this(site(4), guest_addr::BehaviourObject_RunExitSequence, self, w, 0u);
        // The flags are read after the exit sequence, so bits it changed are kept when the hit
        // flag is added.
        st32(self + SpawnGroupMember::kFlags, ld32(self + SpawnGroupMember::kFlags) | kPlacedHitFlag);
        // The contact word is read again instead of reusing w, so a change made during the exit
        // sequence counts. 0x80000 gives 1; a word without bit 19 gives 2.
        c.g_eax = (ld32(contact + SpawnGroupMember::kContactWord) & kPlacedAnswerBit) != 0 ? 1 : 2;
        c.ret(4);
        return;
      }
    }
  }
  c.g_eax = 1;
  c.ret(4);
}
