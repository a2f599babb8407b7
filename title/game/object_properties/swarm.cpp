// The swarm: construction, set-up from its placement and point list, the spawning of its members
// and the per-frame supervision (the centre following the active character, chase requests).
#include "title/game/object_properties/swarm.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_1.h"

namespace {

// Builds a swarm, reads its shape from a placement record and a point list, fills up to 25 slots
// with members and decides on each update whether they may chase the active character. Set-up
// completes a parameter block inside the swarm before it spawns. The members keep a pointer to
// that block, so moving the centre during an update also moves the ring from which their next
// wander targets come. For a chase the update sets a request byte in the members, which act on it
// in their own update. The top bit of the member mask marks an ended swarm, which set-up then
// refuses.
constexpr uint32_t kSwarmTableWords = 26;        // the member slots and the owned record
constexpr uint32_t kSwarmPlaceListId = 52;        // placement words the set-up reads
constexpr uint32_t kSwarmPlaceAssetId = 56;
constexpr uint32_t kSwarmPlaceAssetParam = 60;
constexpr uint32_t kSwarmPlaceCount = 64;
constexpr uint32_t kSwarmPlaceChaseRadius = 68;
constexpr uint32_t kSwarmPlaceExclusionList = 72;
constexpr uint32_t kSwarmPlaceExclusionMask = 76;
constexpr uint32_t kSwarmPlaceFlags = 36;
constexpr float kSwarmDefaultChaseRadius = 15.0f;
constexpr uint32_t kSwarmMemberKey = 0x41000062;
constexpr uint32_t kSwarmMemberTemplate = 0x42000002;
constexpr uint32_t kSwarmStopFlags = 0x203;      // character states in which the swarm waits
constexpr uint32_t kSwarmFlagExclusion = 0x8;    // of the GameObject flags word
constexpr uint32_t kSwarmFlagChaseAll = 0x4;
constexpr uint32_t kSwarmFlagFollow = 0x1;

double swarm_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

}  // namespace

GUEST_FUNCTION(0x82350, Swarm_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // Stored after the base construction, so the swarm's own table is the one left in the first
  // word.
  st32(self, guest_data::Swarm_vtable);
  // 26 words from offset 1020 end just before 1124: the 25 slots take 100 bytes, and the last
  // word, at 1120, is the asset reference. The placement fields from 1124 on are filled by
  // Swarm_SetUp.
  guest_fill32(self + Swarm::kMembers, 0u, kSwarmTableWords);
  st32(self + Swarm::kMemberMask, 0);
  // Index 0 is a real slot, so "no choice" needs a value of its own.
  st32(self + Swarm::kChosen, 0xFFFFFFFFu);
  c.g_eax = self;
  c.ret(0);
}

// EAX = a new swarm, or 0.
GUEST_FUNCTION(0x826D0, Swarm_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Swarm::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) c.call_this(site(2), Swarm_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

// The creator's second entry: a jump to it.
GUEST_FUNCTION(0x82730, Swarm_CreateAlias) {
  Swarm_Create();
}

GUEST_FUNCTION(0x817B0, Swarm_DeletingDestructor) {
  deleting_dtor(c, site, guest_addr::Swarm_Destruct);
}

// Members for the slots the count covers and the mask allows, each with the colour block derived
// from the placement.
GUEST_FUNCTION(0x82200, Swarm_SpawnMembers) {
  uint32_t self = c.g_ecx;
  // One block serves the whole loop: it gets its defaults here, passes once through the base call
  // at site 1 and is then handed to each new member, so it is released only after the loop.
  GuestLocal colour(c, ObjectParamBlock::kSize);
  st32(colour + ObjectParamBlock::kVtable, guest_data::ObjectParamBlock_vtable);
  guest_fill32(colour + ObjectParamBlock::kWords4, 0u, ObjectParamBlock::kWords4Count);
  for (uint32_t k = 0; k < 3; ++k) stf32(colour + ObjectParamBlock::kHalf100 + 4 * k, 0.5f);
  stf32(colour + ObjectParamBlock::kOne112, 1.0f);
  stf32(colour + ObjectParamBlock::kHalf116, 0.5f);
  stf32(colour + ObjectParamBlock::kFactor120, 0.08f);
  st32(colour + ObjectParamBlock::kWord124, 0);
  st32(colour + ObjectParamBlock::kWord128, 0);
  st32(colour + ObjectParamBlock::kWord132, 1);
  st32(colour + ObjectParamBlock::kWord136, 0);
  st32(colour + ObjectParamBlock::kWord140, 0);
  c.icall_this(site(1), guest_addr::GameObject_ProcessNodeWord144, self, colour.addr());
  int32_t count = lds32(self + Swarm::kMemberCount);
  if (count != 0) {
    // The clamp is written back too: a placement count of 40 is stored as 25. A negative count
    // gets past both tests unchanged, and the loop then runs zero times.
    if (count > static_cast<int32_t>(Swarm::kSlots)) {
      st32(self + Swarm::kMemberCount, Swarm::kSlots);
      count = static_cast<int32_t>(Swarm::kSlots);
    }
    for (int32_t i = 0; i < count; ++i) {
      uint32_t slot = static_cast<uint32_t>(i);
      // A set bit keeps its slot from being filled: mask 0x5 with a count of 4 spawns slots 1 and
      // 3. The slot number stays below 25, so the ended bit is not tested here.
      if ((ld32(self + Swarm::kMemberMask) & (1u << slot)) != 0) continue;
      c.icall_this(site(2), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kSwarmMemberKey,
                   kSwarmMemberTemplate, 0u, 0u, 0u);
      uint32_t member = c.g_eax;
      if (member == 0) continue;
      // The member receives the address of the block at 1124 and stores it, so the swarm must stay
      // in place for as long as a member reads through it.
      c.icall_this(site(3), guest_addr::SwarmMember_Init, member, self + Swarm::kParams, colour.addr());
      if ((c.g_eax & 0xFF) != 0) {
        st32(self + Swarm::kMembers + 4 * slot, member);
      } else {
        // A member whose init failed gets no slot, so Swarm_Update sends it no requests. The leave
        // byte makes its own update shrink it and then return -1.
        st8(member + SwarmMember::kLeaveRequest, 1);
      }
    }
  }
  colour.release();
  c.ret(0);
}

// EAX = 2 with the members spawned, or -1 for an ended swarm or a missing scene object,
// placement, range record or point list.
GUEST_FUNCTION(0x82410, Swarm_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // Read as signed, the mask is negative exactly when bit 31, the ended mark, is set.
  if (lds32(self + Swarm::kMemberMask) < 0 || ld32(self + RegisteredObject::kSceneObject) == 0 || node == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  st32(self + Swarm::kListId, ld32(node + kSwarmPlaceListId));
  st32(self + Swarm::kAssetId, ld32(node + kSwarmPlaceAssetId));
  st32(self + Swarm::kAssetParam, ld32(node + kSwarmPlaceAssetParam));
  st32(self + Swarm::kMemberCount, ld32(node + kSwarmPlaceCount));
  st32(self + Swarm::kChaseRadius, ld32(node + kSwarmPlaceChaseRadius));
  // The radius was copied as raw bits above; zero stands for "not given" and becomes 15.0, while
  // 8.0 stays 8.0.
  if (ldf32(node + kSwarmPlaceChaseRadius) == ldf32(guest_data::FloatZero)) {
    stf32(self + Swarm::kChaseRadius, kSwarmDefaultChaseRadius);
  }
  st32(self + Swarm::kExclusionList, ld32(node + kSwarmPlaceExclusionList));
  st32(self + Swarm::kExclusionMask, ld32(node + kSwarmPlaceExclusionMask));
  // One placement word goes to two fields. Swarm_Update tests the follow bit in kFlags but the
  // exclusion and chase-all bits in kWord952, and the members read their own bits from the low
  // byte of kFlags. A later change to one copy does not reach the other.
  st32(self + GameObject::kWord952, ld32(node + kSwarmPlaceFlags));
  st32(self + Swarm::kFlags, ld32(node + kSwarmPlaceFlags));
  c.icall_std(site(1), guest_addr::AssetRefB_Create, ld32(self + Swarm::kAssetId), ld32(self + Swarm::kAssetParam));
  st32(self + Swarm::kAssetRef, c.g_eax);
  if (c.g_eax == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(2), guest_addr::LookupIdOrNone, ld32(self + Swarm::kListId));
  uint32_t list = c.g_eax;
  if (list == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // Entry 0 supplies the centre, the inner radius and the height; entry 1 supplies only the outer
  // radius.
  c.icall_this(site(3), guest_addr::ListAsset_GetEntry, list, 0u);
  uint32_t e0 = c.g_eax;
  c.icall_this(site(4), guest_addr::ListAsset_GetEntry, list, 1u);
  uint32_t e1 = c.g_eax;
  st32(self + Swarm::kCentre + Vec4::kX, ld32(e0 + PointEntry::kX));
  st32(self + Swarm::kCentre + Vec4::kY, ld32(e0 + PointEntry::kY));
  st32(self + Swarm::kCentre + Vec4::kZ, ld32(e0 + PointEntry::kZ));
  st32(self + Swarm::kCentre + Vec4::kW, 0);
  double half = swarm_f(guest_data::FloatHalf);
  // The list holds full widths, halved here: with FloatHalf as 0.5, values of 8 in entry 0 and 20
  // in entry 1 give a ring from 4 to 10.
  stf32(self + Swarm::kMinRadius, static_cast<float>(c.fprec(swarm_f(e0 + PointEntry::kValue) * half)));
  stf32(self + Swarm::kMaxRadius, static_cast<float>(c.fprec(swarm_f(e1 + PointEntry::kValue) * half)));
  stf32(self + Swarm::kHeightSpread, static_cast<float>(c.fprec(swarm_f(e0 + PointEntry::kExtent) * half)));
  // Must follow the store of the height spread, which it reads. The entry's Y is the foot of the
  // band: Y 10 with extent 4 gives a spread of 2 and a centre at 12, so 12 plus or minus 2 covers
  // 10 to 14.
  stf32(self + Swarm::kCentre + Vec4::kY,
        static_cast<float>(c.fprec(swarm_f(self + Swarm::kCentre + Vec4::kY) + swarm_f(self + Swarm::kHeightSpread))));
  // Comes last because each member's init reads the asset words, centre, radii and flags at once
  // to place itself.
  c.call_this(site(5), Swarm_SpawnMembers, self);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = -1 once no member is left (the swarm marked ended), else 2.
GUEST_FUNCTION(0x817D0, Swarm_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Swarm_RemoveFinishedMembers, self);
  if ((c.g_eax & 0xFF) != 0) {
    st32(self + Swarm::kMemberMask, ld32(self + Swarm::kMemberMask) | Swarm::kEnded);
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t range = ld32(self + Swarm::kAssetRef);
  uint32_t char_scene = ld32(guest_data::ActiveCharacterSceneObject);
  // Without the character's scene object there is nothing to follow: the centre stays.
  if ((ld32(self + Swarm::kFlags) & kSwarmFlagFollow) != 0 && char_scene != 0) {
    GuestLocal p(c, Vec4::kSize);
    GuestLocal q(c, Vec4::kSize);
    guest_copy(p.addr(), char_scene + SceneNode::kPosition, Vec4::kSize);
    // The height clamp writes the character's position to q, and the projection then works on q in
    // place, so these two calls must keep their order. The centre takes the adjusted point, not
    // the raw position.
    c.icall_this(site(2), guest_addr::AssetRefB_ClampHeight, range, p.addr(), q.addr(),
                 ldf32(self + Swarm::kHeightSpread));
    c.icall_this(site(3), guest_addr::PathAsset_ProjectPosition, range, q.addr(), q.addr(),
                 ldf32(self + Swarm::kMaxRadius));
    // A target that a member has already picked keeps its old place; the new centre counts from
    // its next pick.
    guest_copy(self + Swarm::kCentre, q.addr(), Vec4::kSize);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    guest_copy(scene + SceneNode::kPosition, q.addr(), Vec4::kSize);
    st8(scene + SceneNode::kWorldValid, 0);
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    // Any of these states ends the update before a chase can be requested, but after the centre
    // has moved.
    c.icall_this(site(4), guest_addr::Character_TestFlags, character, kSwarmStopFlags);
    if (c.g_eax != 0) {
      c.g_eax = 2;
      c.ret(0);
      return;
    }
  }
  c.icall_this(site(5), guest_addr::TestActiveCharacterAgainstRecord, ld32(self + Swarm::kAssetRef));
  if ((c.g_eax & 0xFF) == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t flags = ld32(self + GameObject::kWord952);
  if ((flags & kSwarmFlagExclusion) != 0) {
    c.icall_cdecl(site(6), guest_addr::LookupIdOrNone, ld32(self + Swarm::kExclusionList));
    uint32_t list = c.g_eax;
    if (list != 0) {
      int32_t count = lds32(list + PointListAsset::kCount);
      for (int32_t i = 0; i < count; ++i) {
        // Entries past 31 reuse the bits: entry 33 shares bit 1 with entry 1.
        uint32_t bit = 1u << (static_cast<uint32_t>(i) & 31);  // the shift counts modulo 32
        if ((ld32(self + Swarm::kExclusionMask) & bit) == 0) continue;
        c.icall_this(site(7), guest_addr::ListAsset_GetEntry, list, static_cast<uint32_t>(i));
        uint32_t e = c.g_eax;
        char_scene = ld32(guest_data::ActiveCharacterSceneObject);
        if (char_scene == 0) continue;
        // An entry level with the character or above it is passed over, so a point can hold off
        // the chase only when the character is higher than the point.
        if (!(swarm_f(e + PointEntry::kY) < swarm_f(char_scene + SceneNode::kPosition + Vec4::kY))) continue;
        GuestLocal point(c, Vec4::kSize);
        guest_copy(point.addr(), e + PointEntry::kX, 12);
        stf32(point + Vec4::kW, 0.0f);
        c.icall_cdecl(site(8), guest_addr::FlatDistanceFromActiveCharacter, point.addr());
        double d = c.fpop();
        point.release();
        // One entry that is near enough stops new requests for this call only. Requests already
        // set on members are not withdrawn.
        if (d < swarm_f(guest_data::Float_30F3FC)) {
          c.g_eax = 2;
          c.ret(0);
          return;
        }
      }
    }
  }
  if ((flags & kSwarmFlagChaseAll) != 0) {
    for (uint32_t i = 0; i < Swarm::kSlots; ++i) {
      uint32_t member = ld32(self + Swarm::kMembers + 4 * i);
      // A blocked member has just come back from a chase; it is passed over until its own wander
      // step clears the byte.
      if (member != 0 && ld8(member + SwarmMember::kChaseBlocked) == 0) st8(member + SwarmMember::kChaseRequest, 1);
    }
  } else if (ld32(self + Swarm::kChosen) == 0xFFFFFFFFu) {
    // Without the chase-all bit the search runs only while no index is stored, so a choice already
    // made is not replaced here.
    c.icall_this(site(9), guest_addr::Swarm_ChooseNearestMember, self);
  }
  c.g_eax = 2;
  c.ret(0);
}
