// The package set: one reference on each of five packages, taken and dropped together through
// the asset reference manager.
#include "runtime/core/guest.h"
#include "title/game/game_state/small_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// Asks about the keys from `first` on; AL = 1 when every one is loaded, stopping at the first
// that is not. A key already pushed by the caller is asked about first.
void package_set_test_from(GuestContext& c, GuestSite site, uint32_t first, bool key_pushed) {
  if (key_pushed) {
    c.g_ecx = guest_data::AssetRefManager;
    c.icall(site(1), guest_addr::AssetRefManager_IsLoaded);
    if (c.g_eax == 0) {
      c.set_al(0);
      c.ret(0);
      return;
    }
  }
  for (uint32_t i = first; i < 5; ++i) {
    c.icall_this(site(2 + i), guest_addr::AssetRefManager_IsLoaded, guest_data::AssetRefManager, PackageSet::kKeys[i]);
    if (c.g_eax == 0) {
      c.set_al(0);
      c.ret(0);
      return;
    }
  }
  c.set_al(1);
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x52890, PackageSet_Acquire) {
  uint32_t self = c.g_ecx;
  if (ld8(self + PackageSet::kHeld) == 0) {
    st8(self + PackageSet::kHeld, 1);
    for (uint32_t i = 0; i < 5; ++i) {
      c.icall_this(site(1 + i), guest_addr::AssetRefManager_AcquirePackage, guest_data::AssetRefManager,
                   PackageSet::kKeys[i]);
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x528F0, PackageSet_Release) {
  uint32_t self = c.g_ecx;
  if (ld8(self + PackageSet::kHeld) == 1) {
    st8(self + PackageSet::kHeld, 0);
    for (uint32_t i = 0; i < 5; ++i) {
      c.icall_this(site(1 + i), guest_addr::AssetRefManager_ReleasePackage, guest_data::AssetRefManager,
                   PackageSet::kKeys[i]);
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x525F0, PackageSet_AreLoaded) { package_set_test_from(c, site, 0, false); }

// The second test entered on its own: the second key on the stack, ECX the manager.
GUEST_FUNCTION(0x5260D, PackageSet_AreLoadedFromSecond) { package_set_test_from(c, site, 2, true); }

GUEST_FUNCTION(0x525C0, PackageSet_Reset) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ClearField112, self);
  st32(self + SmallObject::kFlags, ld32(self + SmallObject::kFlags) | PackageSet::kResetFlag);
  st8(self + PackageSet::kHeld, 0);
  c.g_eax = 1;
  c.ret(0);
}

GUEST_FUNCTION(0x525E0, PackageSet_Activate) { c.ijump(guest_addr::SmallObject_Activate23d90); }
