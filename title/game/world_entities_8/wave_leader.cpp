// The wave leader's class family: construction, creators, descriptors, destruction, set-up from
// the placement record, the save bits and the small virtual methods.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace WL = WaveLeader;

// Acquires the package before recording the key and kind, then returns from the guest function
// with 2 in eax. Because c.ret is done here, callers must do nothing afterwards. `at` is the
// caller's own call site, passed through so that each branch keeps its own.
void select_wave_kind(uint32_t at, GuestContext& c, uint32_t self, uint32_t package, uint32_t key, uint32_t kind) {
  c.icall_this(at, guest_addr::AssetRefManager_AcquirePackage, guest_data::AssetRefManager, package);
  st32(self + WL::kFactoryKey, key);
  st32(self + WL::kKind, kind);
  c.g_eax = 2;
  c.ret(0);
}

}  // namespace

// Reads the merged flags, so Setup calls it after adding the placement flags. The kind stored here
// later tells the destructor which package to release.
GUEST_FUNCTION(0x198D30, WaveLeaderObject_SelectKind34) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + WL::kFlags) & WL::kFlagKind4) != 0) {
    select_wave_kind(site(1), c, self, WL::kPackage4, WL::kFactory4, WL::kKind4);
  } else {
    select_wave_kind(site(2), c, self, WL::kPackage3, WL::kFactory3, WL::kKind3);
  }
}

GUEST_FUNCTION(0x198DE0, WaveLeaderObject_SelectKind2) {
  select_wave_kind(site(1), c, c.g_ecx, WL::kPackage2, WL::kFactory2, WL::kKind2);
}

GUEST_FUNCTION(0x198E10, WaveLeaderObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::BehaviourObject_Construct, self);
  // Written after the base constructor, so that the finished object carries this class's table.
  st32(self, guest_data::WaveLeaderObject_vtable);
  guest_fill32(self + WL::kLinks, 0u, WL::kLinkSlots);
  // Unused wave entries hold kNoId, not 0; Setup fills the list from the front and kWaveCount
  // tells how many are valid.
  guest_fill32(self + WL::kWaveList, WL::kNoId, WL::kWaveSlots);
  st32(self + WL::kMemberWordA, WL::kNoId);
  st32(self + WL::kMemberWordB, WL::kNoId);
  st32(self + WL::kRouteId, WL::kNoId);
  st32(self + WL::kPointFlags, 0u);
  st32(self + WL::kNextPoint, 0u);
  st32(self + WL::kWavesSpawned, 0u);
  st32(self + WL::kWaveCount, 0u);
  st16(self + WL::kTotal, 0);
  st16(self + WL::kDone, 0);
  st8(self + WL::kWaveCleared, 0);
  st8(self + WL::kWavePending, 0);
  st8(self + WL::kWaveReleased, 0);
  // Kind 0 means that no package is held, so destroying an object before a kind is selected
  // releases nothing.
  st32(self + WL::kKind, 0u);
  st32(self + WL::kApproachRadius, WL::kFarBits);
  st32(self + WL::kTriggerRadius, WL::kFarBits);
  st32(self + WL::kMarked, 0xFFFFFFFFu);
  // The creators take the object pointer from eax, so it has to be set after the base call.
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x198EF0, WaveLeaderObject_GetTypeDescriptor) {
  c.g_eax = guest_data::WaveLeaderObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x199990, WaveLeaderVariant_GetTypeDescriptor) {
  c.g_eax = guest_data::WaveLeaderVariant_TypeDescriptor;
  c.ret(0);
}

// The comparison is unsigned and strict: kStateDormantB itself gives 0. One stack argument is
// dropped unread.
GUEST_FUNCTION(0x198F00, WaveLeaderObject_StateAbove18) {
  c.set_al(ld32(c.g_ecx + WL::kState) > WL::kStateDormantB ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x199160, WaveLeaderObject_Serialize) {
  uint32_t self = c.g_ecx;
  // An object without a resource node neither fetches the stream nor touches its flags. Otherwise
  // the stream gets the address of the flag word, not its value.
  if (ld32(self + RegisteredObject::kResourceNode) != 0) {
    c.icall_cdecl(site(1), guest_addr::GetBitStream);
    c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, WL::kSavedFlags, self + WL::kFlags);
  }
  c.ret(0);
}

// Adapts Activate to a slot with two stack arguments, which are dropped without being passed on.
GUEST_FUNCTION(0x1991B0, WaveLeaderObject_ActivateHook) {
  c.icall_this(site(1), guest_addr::WaveLeaderObject_Activate, c.g_ecx);
  c.ret(8);
}

GUEST_FUNCTION(0x199360, WaveLeaderObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, WL::kSize, 0u);
  uint32_t self = c.g_eax;
  // A failed allocation skips the constructor and returns 0.
  if (self != 0) {
    c.call_this(site(2), WaveLeaderObject_Construct, self);
    self = c.g_eax;
  }
  c.g_eax = self;
  c.ret(0);
}

// Create performs the guest return itself, so nothing may follow the call.
GUEST_FUNCTION(0x1993C0, WaveLeaderObject_CreateEntry) { WaveLeaderObject_Create(); }

GUEST_FUNCTION(0x199AF0, WaveLeaderVariant_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, WL::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.call_this(site(2), WaveLeaderObject_Construct, self);
    self = c.g_eax;
    // The variant has no constructor of its own; it is the base object with its table replaced.
    // The store stays inside the null check, as it would otherwise write to address 0.
    st32(self, guest_data::WaveLeaderVariant_vtable);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x199B90, WaveLeaderVariant_CreateEntry) { WaveLeaderVariant_Create(); }

// Releases the package of the kind, lets the members go, hides the counter (when there is a
// screen object to hide it on) and ends in the GameObject destructor.
GUEST_FUNCTION(0x1993D0, WaveLeaderObject_Destruct) {
  uint32_t self = c.g_ecx;
  // Puts the base table back first, so a variant is torn down through the base class's virtual
  // methods.
  st32(self, guest_data::WaveLeaderObject_vtable);
  uint32_t kind = ld32(self + WL::kKind);
  // Mirrors the kind selectors and must be kept in step with them: a new kind needs an entry here,
  // or it falls through to 0 and its package is not released.
  uint32_t package = kind == WL::kKind4 ? WL::kPackage4 : kind == WL::kKind3 ? WL::kPackage3 : kind == WL::kKind2 ? WL::kPackage2 : 0u;
  if (package != 0) c.icall_this(site(1), guest_addr::AssetRefManager_ReleasePackage, guest_data::AssetRefManager, package);
  c.icall_this(site(2), guest_addr::WaveLeaderObject_ReleaseLinked, self);
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  if (screen != 0) {
    st8(screen + WL::kScreenShown, 0);
    st32(screen + WL::kScreenKind, 0u);
  }
  // The calls above may have changed ecx, so it is loaded again. The jump hands over the return as
  // well, which is why no c.ret follows.
  c.g_ecx = self;
  c.ijump(guest_addr::GameObject_Destruct);
}

GUEST_FUNCTION(0x199B80, WaveLeaderVariant_Destruct) { WaveLeaderObject_Destruct(); }

GUEST_FUNCTION(0x1999A0, WaveLeaderObject_DeletingDestruct) { deleting_dtor(c, site, WaveLeaderObject_Destruct); }

GUEST_FUNCTION(0x199B60, WaveLeaderVariant_DeletingDestruct) { deleting_dtor(c, site, WaveLeaderVariant_Destruct); }

GUEST_FUNCTION(0x1999C0, WaveLeaderObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // A finished or sceneless object is left untouched and reports 0xFFFFFFFF.
  if ((ld32(self + WL::kFlags) & WL::kFlagFinished) != 0 || scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // Copied before the node check, so an object without a node still gets its target point although
  // it also reports 0xFFFFFFFF.
  GuestVec4{self + WL::kTargetPoint}.copy_from(GuestVec4{scene + EntityScene::kPosition});
  if (node == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // Packs the valid ids together: slots {A, none, C} become the list A, C with a count of 2. This
  // relies on the constructor's zeros, as neither the count nor the total is reset here. Counts of
  // 5 and 3 add up to a total of 8, kept in 16 bits.
  for (uint32_t k = 0; k < WL::kWaveSlots; ++k) {
    uint32_t id = ld32(node + WL::kNodeWaves + 4 * k);
    c.icall_cdecl(site(1), guest_addr::LookupIdOrNone, id);
    uint32_t asset = c.g_eax;
    if (asset == 0) continue;
    uint32_t n = ld32(self + WL::kWaveCount);
    st32(self + WL::kWaveList + 4 * n, id);
    st32(self + WL::kWaveCount, n + 1);
    st16(self + WL::kTotal, static_cast<uint16_t>(ld16(self + WL::kTotal) + ld16(asset + WL::kAssetCount)));
  }
  st32(self + WL::kMemberWordA, ld32(node + WL::kNodeWordA));
  st32(self + WL::kMemberWordB, ld32(node + WL::kNodeWordB));
  st32(self + WL::kRouteId, ld32(node + WL::kNodeRoute));
  st32(self + WL::kLinkArgument, ld32(node + WL::kNodeLinkArgument));
  // Merged with OR so that bits already set on the object survive. It must come before the kind is
  // selected, which tests these flags.
  st32(self + WL::kFlags, ld32(self + WL::kFlags) | ld32(node + WL::kNodeFlags));
  c.vcall(site(2), self, WL::kSlotSelectKind);
  uint32_t flags = ld32(self + WL::kFlags);
  // Activates at once if neither dormant flag is set, or if kFlagActive overrides them. Otherwise
  // the object waits, and kFlagDormant wins when both are set.
  if ((flags & (WL::kFlagDormant | WL::kFlagDormantB)) == 0 || (flags & WL::kFlagActive) != 0) {
    c.icall_this(site(3), guest_addr::WaveLeaderObject_Activate, self);
  } else {
    st32(self + WL::kState, (flags & WL::kFlagDormant) != 0 ? WL::kStateDormant : WL::kStateDormantB);
  }
  // Loads the first point, after the route id has been stored above.
  c.icall_this(site(4), guest_addr::WaveLeaderObject_LoadPoint, self, 0u);
  c.vcall(site(5), self, WL::kSlotBaseSetUp, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}
