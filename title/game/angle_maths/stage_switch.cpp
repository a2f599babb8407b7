// The stage switch: five modes that turn six groups of placed objects on or off, load resource
// nodes of the object's package and sound at four markers; while active it holds two packages.
#include "title/game/angle_maths/stage_switch.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// A call whose argument removal no document gives: the stack is put back as it was either way.
template <class... A>
void switch_call(GuestContext& c, uint32_t ret, uint32_t target, uint32_t self, A... args) {
  uint32_t esp0 = c.g_esp;
  c.icall_this(ret, target, self, args...);
  c.g_esp = esp0;
}

const uint32_t kGroupLists[StageSwitchFields::kGroups] = {
    guest_data::StageSwitchGroup2F75E4, guest_data::StageSwitchGroup2F75B0,
    guest_data::StageSwitchGroup2F7594, guest_data::StageSwitchGroup2F75D4,
    guest_data::StageSwitchGroup2F75DC, guest_data::StageSwitchGroup2F75CC};

struct GroupCase {
  uint32_t body;
  uint8_t flags[StageSwitchFields::kGroups];
};

// The four cases of the mode table, each with the flag it applies to every group in order.
const GroupCase kGroupCases[] = {
    {guest_addr::StageSwitchObject_ApplyGroups_Entry38827, {1, 1, 0, 0, 1, 0}},
    {guest_addr::StageSwitchObject_ApplyGroups_Entry3887F, {1, 1, 1, 1, 0, 0}},
    {guest_addr::StageSwitchObject_ApplyGroups_Entry388D7, {1, 1, 1, 1, 0, 1}},
    {guest_addr::StageSwitchObject_ApplyGroups_Entry38913, {1, 1, 1, 1, 1, 1}},
};

void switch_release(GuestContext& c, uint32_t ret_a, uint32_t ret_b, uint32_t self) {
  if (ld8(self + StageSwitchFields::kPackagesHeld) != 1) return;
  st8(self + StageSwitchFields::kPackagesHeld, 0);
  c.icall_this(ret_a, guest_addr::AssetRefManager_ReleasePackage, guest_data::AssetRefManager,
               StageSwitchFields::kPackageA);
  c.icall_this(ret_b, guest_addr::AssetRefManager_ReleasePackage, guest_data::AssetRefManager,
               StageSwitchFields::kPackageB);
}

}  // namespace

// (mode): the groups of the mode's case switched on or off; modes above 4 switch nothing.
GUEST_FUNCTION(0x38810, StageSwitchObject_ApplyGroups) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  if (mode < StageSwitchFields::kModes) {
    uint32_t target = ld32(guest_data::StageSwitchObject_ApplyGroups_JumpTable + 4 * mode);
    const GroupCase* found = nullptr;
    for (const GroupCase& k : kGroupCases) {
      if (k.body == target) found = &k;
    }
    if (found == nullptr) {
      c.ijump(target, 4);
      return;
    }
    for (uint32_t i = 0; i < StageSwitchFields::kGroups; ++i) {
      switch_call(c, site(1 + i), guest_addr::ApplyToObjectsInIdList, self, kGroupLists[i],
                  static_cast<uint32_t>(found->flags[i]));
    }
  }
  c.ret(4);
}

// (count): up to count + 1 of the package's resource nodes that are idle (load state 4 or 1)
// start loading; nodes loading or loaded are passed over.
GUEST_FUNCTION(0x37840, StageSwitchObject_LoadNodes) {
  uint32_t self = c.g_ecx;
  int32_t count = static_cast<int32_t>(c.arg(0));
  uint32_t index = 0xFFFFFFFFu;
  do {
    switch_call(c, site(1), guest_addr::SmallObject_CallMember240WithId, self,
                StageSwitchFields::kNodeKey1, StageSwitchFields::kNodeKey2, index);
    index = c.g_eax;
    if (index == 0xFFFFFFFFu) break;
    switch_call(c, site(2), guest_addr::SmallObject_CallMember240, self, index);
    uint32_t node = c.g_eax;
    if (node != 0) {
      int32_t state = lds32(node + StageSwitchNode::kLoadState);
      if (state == StageSwitchFields::kNodeLoadable4 || state == StageSwitchFields::kNodeLoadable1) {
        switch_call(c, site(3), guest_addr::ResourceNode_Load, node, 0u);
        --count;
      }
    }
  } while (count >= 0);
  c.ret(4);
}

// The mode sound: stopped, then for modes above 1 started at each marker a loaded package knows.
GUEST_FUNCTION(0x378A0, StageSwitchObject_PlayModeSound) {
  uint32_t self = c.g_ecx;
  uint32_t sounds = self + StageSwitchFields::kSounds;
  c.icall_this(site(1), guest_addr::Sound_StopList, sounds);
  if (ld32(self + StageSwitchFields::kMode) > 1) {
    GuestLocal position(c, Vec4::kSize);
    for (uint32_t i = 0; i < StageSwitchFields::kMarkers; ++i) {
      c.icall_this(site(2), guest_addr::AssetManager_QueryPackages260, guest_data::AssetManager,
                   ld32(guest_data::StageSwitchMarkerIds + 4 * i));
      uint32_t record = c.g_eax;
      if (record == 0) continue;
      GuestVec4{position.addr()}.copy_from(GuestVec4{record + StageSwitchMarker::kPosition});
      c.icall_this(site(3), guest_addr::SoundQueue_StartOnList, sounds, StageSwitchFields::kSound,
                   position.addr(), guest_data::DefaultOrientation, 0xFFFFFFFFu, 0u);
    }
  }
  c.ret(0);
}

// (mode, flags): the mode's groups, and for a mode other than 0 up to n + 1 nodes, n the highest
// of the flag bits 0 to 2 (1, 2 or 3).
GUEST_FUNCTION(0x393A0, StageSwitchObject_SetMode) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0), flags = c.arg(1);
  st32(self + StageSwitchFields::kMode, mode);
  c.call_this(site(1), StageSwitchObject_ApplyGroups, self, mode);
  if (mode != 0 && (flags & 7u) != 0) {
    uint32_t n = (flags & 4u) ? 3 : (flags & 2u) ? 2 : 1;
    c.call_this(site(2), StageSwitchObject_LoadNodes, self, n);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x387F0, StageSwitchObject_SetModeAndSound) {
  uint32_t self = c.g_ecx;
  st32(self + StageSwitchFields::kMode, c.arg(0));
  c.call_this(site(1), StageSwitchObject_PlayModeSound, self);
  c.ret(4);
}

GUEST_FUNCTION(0x37830, StageSwitchObject_ClearMode) {
  st32(c.g_ecx + StageSwitchFields::kMode, 0);
  c.ret(0);
}

GUEST_FUNCTION(0x37920, StageSwitchObject_AcquirePackages) {
  uint32_t self = c.g_ecx;
  if (ld8(self + StageSwitchFields::kPackagesHeld) == 0) {
    st8(self + StageSwitchFields::kPackagesHeld, 1);
    c.icall_this(site(1), guest_addr::AssetRefManager_AcquirePackage, guest_data::AssetRefManager,
                 StageSwitchFields::kPackageA);
    c.icall_this(site(2), guest_addr::AssetRefManager_AcquirePackage, guest_data::AssetRefManager,
                 StageSwitchFields::kPackageB);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x37950, StageSwitchObject_ReleasePackages) {
  switch_release(c, site(1), site(2), c.g_ecx);
  c.ret(0);
}

// The packages given back and the sounds stopped, then the base deactivation.
GUEST_FUNCTION(0x38790, StageSwitchObject_Deactivate) {
  uint32_t self = c.g_ecx;
  switch_release(c, site(1), site(2), self);
  c.icall_this(site(3), guest_addr::Sound_StopList, self + StageSwitchFields::kSounds);
  c.g_ecx = self;
  c.ijump(guest_addr::ResetGameStateMember132);
}

GUEST_FUNCTION(0x387E0, StageSwitchObject_Activate) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), StageSwitchObject_PlayModeSound, self);
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_Activate23d90);
}

// -> 1: the frame counter cleared, the reset flag set and the package byte cleared (the packages
// themselves are not given back here).
GUEST_FUNCTION(0x37600, StageSwitchObject_Reset) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ClearField112, self);
  st32(self + StageSwitchFields::kFlags, ld32(self + StageSwitchFields::kFlags) | StageSwitchFields::kResetFlag);
  st8(self + StageSwitchFields::kPackagesHeld, 0);
  c.g_eax = 1;
  c.ret(0);
}
