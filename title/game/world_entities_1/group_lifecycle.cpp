// The entity group's construction, its set-up from the placement record, the spawning of its
// members at the points of a point list, the refill of the roaming set and the per-frame update.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

// Stands in when the record's range is exactly zero, so a record cannot ask for a range of 0.
constexpr float kGroupDefaultRange = 30.0f;
constexpr uint32_t kGroupFailed = 0xFFFFFFFFu;
constexpr uint32_t kGroupMemberKey41 = 0x41000160u;
constexpr uint32_t kGroupMemberKeyA = 0x4200002Fu;
constexpr uint32_t kGroupMemberKeyB = 0x42000030u;
constexpr uint32_t kGroupDeadState = 12;
constexpr uint32_t kGroupStopFlags = 0x203;
constexpr uint32_t kGroupCharacterSlot140 = 140;
// Same bits as kGroupFailed, but used as an index: read as signed it is -1, which matches no place
// from 0 to 24.
constexpr uint32_t kGroupNoneSelected = 0xFFFFFFFFu;

// The two lists run in parallel, and index i is the place in the point list. List A keeps a
// spawned member until it dies; list B repeats it once it is set roaming. The caller must keep i
// below EntityGroup::kMembers, because nothing is checked here.
uint32_t group_list_a(uint32_t self, uint32_t i) { return self + EntityGroup::kListA + 4 * i; }
uint32_t group_list_b(uint32_t self, uint32_t i) { return self + EntityGroup::kListB + 4 * i; }

}  // namespace

// Runs the base constructor first, so that the group's own vtable is the one left in place, then
// empties both member lists. Returns the group itself in eax.
GUEST_FUNCTION(0x15F9D0, EntityGroup_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::EntityGroup_vtable);
  guest_fill32(self + EntityGroup::kListA, 0, EntityGroup::kMembers);
  guest_fill32(self + EntityGroup::kListB, 0, EntityGroup::kMembers);
  st32(self + EntityGroup::kOwned, 0);
  // Zero would mean that the member of place 0 is selected, so the empty value has to be written
  // explicitly.
  st32(self + EntityGroup::kSelectedIndex, kGroupNoneSelected);
  // Bits 0 to 24 of this word mark places whose member has died; the sign bit marks a finished
  // group.
  st32(self + EntityGroup::kStateWord, 0);
  c.g_eax = self;
  c.ret(0);
}

// Hands back the constructed group, or 0 when the allocation fails, in which case the constructor
// does not run.
GUEST_FUNCTION(0x15FD20, EntityGroup_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, EntityGroup::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.call_this(site(2), EntityGroup_Construct, block);
  c.g_eax = block;
  c.ret(0);
}
GUEST_FUNCTION(0x15FD80, EntityGroup_CreateThunk) { EntityGroup_Create(); }

// Makes one member per place of the point list; the first kActiveCount that initialise start
// roaming and the rest wait. The configuration must already be in the group, since the list id,
// template bits, active count and the block handed to the members come from there.
GUEST_FUNCTION(0x15F690, EntityGroup_SpawnMembers) {
  uint32_t self = c.g_ecx;
  GuestLocal p(c, ObjectParamBlock::kSize, 4);
  GuestLocal pos(c, 16, 4);
  // One parameter block on the guest stack serves the whole group: it gets its defaults here,
  // passes once through GameObject_ProcessNodeWord144 and then goes to each member's
  // initialisation.
  st32(p + ObjectParamBlock::kVtable, guest_data::ObjectParamBlock_vtable);
  guest_fill32(p + ObjectParamBlock::kWords4, 0, ObjectParamBlock::kWords4Count);
  stf32(p + ObjectParamBlock::kHalf100, 0.5f);
  stf32(p + ObjectParamBlock::kHalf100 + Vec4::kY, 0.5f);
  stf32(p + ObjectParamBlock::kHalf100 + Vec4::kZ, 0.5f);
  stf32(p + ObjectParamBlock::kOne112, 1.0f);
  stf32(p + ObjectParamBlock::kHalf116, 0.5f);
  stf32(p + ObjectParamBlock::kFactor120, 0.08f);
  st32(p + ObjectParamBlock::kWord124, 0);
  st32(p + ObjectParamBlock::kWord128, 0);
  st32(p + ObjectParamBlock::kWord132, 1);
  st32(p + ObjectParamBlock::kWord136, 0);
  st32(p + ObjectParamBlock::kWord140, 0);
  c.icall_this(site(1), guest_addr::GameObject_ProcessNodeWord144, self, p.addr());
  uint32_t key = (ld32(self + EntityGroup::kTemplateBits) & 1) != 0 ? kGroupMemberKeyB : kGroupMemberKeyA;
  uint32_t remaining = ld32(self + EntityGroup::kActiveCount);
  c.icall_cdecl(site(2), guest_addr::LookupIdOrNone, ld32(self + EntityGroup::kPlacesList));
  uint32_t list = c.g_eax;
  // A list without its entry table would have the guest read through a null pointer: nothing is
  // spawned then.
  uint32_t entries = list != 0 ? guest_self_relative(list + PointListAsset::kTableOffset) : 0;
  if (entries != 0) {
    int32_t n = lds32(list + PointListAsset::kCount);
    // The lists hold 25 entries, so 30 points are cut to 25. The count is signed, and a negative
    // one gives no pass through the loop.
    if (n > static_cast<int32_t>(EntityGroup::kMembers)) n = static_cast<int32_t>(EntityGroup::kMembers);
    for (int32_t k = 0; k < n; ++k) {
      uint32_t i = static_cast<uint32_t>(k);
      // A member that died leaves its place bit set, and the place then stays empty. With bit 1
      // set, place 0 is followed directly by place 2.
      if ((ld32(self + EntityGroup::kStateWord) & (1u << i)) != 0) continue;
      uint32_t e = entries + i * PointEntry::kSize;
      st32(pos + Vec4::kX, ld32(e + PointEntry::kX));
      st32(pos + Vec4::kY, ld32(e + PointEntry::kY));
      st32(pos + Vec4::kZ, ld32(e + PointEntry::kZ));
      stf32(pos + Vec4::kW, 0.0f);
      c.icall_this(site(3), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kGroupMemberKey41, key,
                   pos.addr(), 0u, 0u);
      uint32_t m = c.g_eax;
      if (m == 0) continue;
      // The number of roaming members still wanted doubles as the active flag: with an active
      // count of 2, successful calls get 2, 1, 0, 0 and so on.
      c.icall_this(site(4), guest_addr::WorldEntity_InitFromGroup, m, self + EntityGroup::kConfig, remaining, p.addr());
      if (c.al() != 0) {
        st32(group_list_a(self, i), m);
        // The count drops only after a successful initialisation, so a place that fails passes its
        // turn to the next one.
        if (remaining != 0) {
          --remaining;
          st32(group_list_b(self, i), m);
        }
      } else {
        // The object stays out of both lists, and the flag makes its own WorldEntity_UpdateMember
        // return the removal code when it next runs.
        st8(m + WorldEntity::kGroupGone, 1);
      }
    }
  }
  pos.release();
  p.release();
  c.ret(0);
}

// Copies the placement record into the group, resolves the area and only then spawns, because the
// members take their settings from the copied block. Returns 2, or the failure code; a refusal
// after the copy leaves the copied fields in place but spawns nothing.
GUEST_FUNCTION(0x15FA20, EntityGroup_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  // The signed test catches the finished bit of the state word, so an ended group is not set up
  // again.
  if (lds32(self + EntityGroup::kStateWord) < 0 || ld32(self + RegisteredObject::kSceneObject) == 0 || rec == 0) {
    c.g_eax = kGroupFailed;
    c.ret(0);
    return;
  }
  float zero = ldf32(guest_data::FloatZero);
  st32(self + EntityGroup::kPlacesList, ld32(rec + GroupSetupRecord::kPlacesList));
  st32(self + EntityGroup::kAreaList, ld32(rec + GroupSetupRecord::kAreaList));
  st32(self + EntityGroup::kRecordId, ld32(rec + GroupSetupRecord::kRecordId));
  st32(self + EntityGroup::kRecordWord, ld32(rec + GroupSetupRecord::kRecordWord));
  float range = ldf32(rec + GroupSetupRecord::kRange);
  stf32(self + EntityGroup::kRange, range == zero ? kGroupDefaultRange : range);
  st32(self + EntityGroup::kSpeed, ld32(rec + GroupSetupRecord::kSpeed));
  float speed = ldf32(self + EntityGroup::kSpeed);
  if (speed == zero) speed = ldf32(guest_data::FloatTen);
  // Converts the speed to a step per frame: 30 at a frame rate of 20 gives 1.5, and a record speed
  // of 0 gives 10 / 20 = 0.5.
  stf32(self + EntityGroup::kSpeed,
        static_cast<float>(c.fprec(static_cast<double>(speed) / static_cast<double>(ldf32(guest_data::FrameRateF)))));
  st32(self + EntityGroup::kActiveCount, ld32(rec + GroupSetupRecord::kActiveCount));
  st32(self + EntityGroup::kMarkerMask, ld32(rec + GroupSetupRecord::kMarkerMask));
  st32(self + EntityGroup::kTemplateBits, ld32(rec + GroupSetupRecord::kTemplateBits));
  c.icall_std(site(1), guest_addr::AssetRefB_Create, ld32(rec + GroupSetupRecord::kRecordId),
                ld32(rec + GroupSetupRecord::kRecordWord));
  st32(self + EntityGroup::kOwned, c.g_eax);
  if (c.g_eax == 0) {
    c.g_eax = kGroupFailed;
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(2), guest_addr::LookupIdOrNone, ld32(self + EntityGroup::kAreaList));
  uint32_t list = c.g_eax;
  if (list == 0) {
    c.g_eax = kGroupFailed;
    c.ret(0);
    return;
  }
  // Entry 0 supplies the area point, value A and word 1272, entry 1 only value B, so the list must
  // have both.
  c.icall_this(site(3), guest_addr::ListAsset_GetEntry, list, 0u);
  uint32_t e0 = c.g_eax;
  c.icall_this(site(4), guest_addr::ListAsset_GetEntry, list, 1u);
  uint32_t e1 = c.g_eax;
  st32(self + EntityGroup::kWord1252, 0);
  st32(self + EntityGroup::kAreaPoint + Vec4::kX, ld32(e0 + GroupListEntry::kX));
  st32(self + EntityGroup::kAreaPoint + Vec4::kY, ld32(e0 + GroupListEntry::kY));
  st32(self + EntityGroup::kAreaPoint + Vec4::kZ, ld32(e0 + GroupListEntry::kZ));
  double half = static_cast<double>(ldf32(guest_data::FloatHalf));
  stf32(self + EntityGroup::kValueA, static_cast<float>(c.fprec(static_cast<double>(ldf32(e0 + GroupListEntry::kWord12)) * half)));
  stf32(self + EntityGroup::kValueB, static_cast<float>(c.fprec(static_cast<double>(ldf32(e1 + GroupListEntry::kWord12)) * half)));
  st32(self + EntityGroup::kWord1272, ld32(e0 + GroupListEntry::kWord16));
  c.call_this(site(5), EntityGroup_SpawnMembers, self);
  c.g_eax = 2;
  c.ret(0);
}

// Takes the lowest place whose member is in state 0, enters it in list B and sets kStatus0, which
// the member's own wait handler answers by calling WorldEntity_EnterState5. Returns the place, or
// 25 when no member is idle.
GUEST_FUNCTION(0x15EFC0, EntityGroup_ActivateIdleMember) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < EntityGroup::kMembers; ++i) {
    uint32_t m = ld32(group_list_a(self, i));
    if (m == 0 || ld32(m + GameObject::kBehaviourState) != 0) continue;
    st32(group_list_b(self, i), m);
    st8(m + WorldEntity::kSelected, 0);
    st8(m + WorldEntity::kStatus0, 1);
    c.icall_this(site(1), guest_addr::Random_Float, guest_data::GameRandomSeed);
    double r = c.fpop();
    stf32(m + GameObject::kHomeRotation + Vec4::kY,
          static_cast<float>(c.fprec_mul(r, static_cast<double>(ldf32(guest_data::FloatTwoPi)))));
    c.g_eax = i;
    c.ret(0);
    return;
  }
  c.g_eax = EntityGroup::kMembers;
  c.ret(0);
}

// Drops dead members, clears a stale selection and activates at most one idle member per call. al
// is 1 when no living member is left in list A; idle ones count as living.
GUEST_FUNCTION(0x15F870, EntityGroup_PruneMembers) {
  uint32_t self = c.g_ecx;
  int32_t count = 0, live = 0;
  for (uint32_t i = 0; i < EntityGroup::kMembers; ++i) {
    // Counted before the dead are dropped, so a member found dead in this call still fills its
    // slot and its replacement comes a call later.
    if (ld32(group_list_b(self, i)) != 0) ++count;
    uint32_t m = ld32(group_list_a(self, i));
    if (m == 0) continue;
    bool selected_here = lds32(self + EntityGroup::kSelectedIndex) == static_cast<int32_t>(i);
    if (ld32(m + GameObject::kBehaviourState) == kGroupDeadState) {
      if (selected_here) st32(self + EntityGroup::kSelectedIndex, kGroupNoneSelected);
      // The index stays below 25, so the shifted bit cannot reach the finished bit at the top of
      // the word.
      st32(self + EntityGroup::kStateWord, ld32(self + EntityGroup::kStateWord) | (1u << i));
      st32(group_list_a(self, i), 0);
      st32(group_list_b(self, i), 0);
    } else {
      ++live;
      // A living member's selection ends when its kSelected flag is cleared; the group's index
      // follows here.
      if (selected_here && ld8(m + WorldEntity::kSelected) == 0)
        st32(self + EntityGroup::kSelectedIndex, kGroupNoneSelected);
    }
  }
  if (count < lds32(self + EntityGroup::kActiveCount)) c.call_this(site(1), EntityGroup_ActivateIdleMember, self);
  c.set_al(live == 0 ? 1 : 0);
  c.ret(0);
}

// Prunes first, so a selection that has just ended can be replaced in the same call. Returns 2
// while a member lives, otherwise the failure code.
GUEST_FUNCTION(0x15F910, EntityGroup_Update) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), EntityGroup_PruneMembers, self);
  if (c.al() != 0) {
    st32(self + EntityGroup::kStateWord, ld32(self + EntityGroup::kStateWord) | EntityGroup::kFinished);
    c.g_eax = kGroupFailed;
    c.ret(0);
    return;
  }
  if (ld32(self + EntityGroup::kSelectedIndex) == kGroupNoneSelected) {
    uint32_t ac = ld32(guest_data::ActiveCharacter);
    // Having no active character counts as free here; the null test further down is what stops the
    // selection then.
    bool free = true;
    if (ac != 0) {
      c.icall_this(site(2), guest_addr::Character_TestFlags, ac, kGroupStopFlags);
      free = c.g_eax == 0;
    }
    if (free) {
      c.icall_this(site(3), guest_addr::TestActiveCharacterAgainstRecord, ld32(self + EntityGroup::kOwned));
      // Slot 140 of the active character: skipped (no selection) when there is none.
      if (c.al() != 0 && ld32(guest_data::ActiveCharacter) != 0) {
        // A zero low byte from the slot allows the selection; any other value blocks it.
        c.vcall(site(4), ld32(guest_data::ActiveCharacter), kGroupCharacterSlot140, 0u);
        if (c.al() == 0) c.icall_this(site(5), guest_addr::EntityGroup_SelectNearestMember, self);
      }
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
