// The inspector page's asset view: the asset manager's package slots and its groups with the
// package of every member, printed on the page's console.

#include "runtime/core/guest.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

// The fields of the asset manager, its slots, packages, groups and members that the view reads.
namespace AssetListing {
constexpr uint32_t kSlotCount = 12;
constexpr uint32_t kSlots = 16;
constexpr uint32_t kLoadedCount = 28;
constexpr uint32_t kGroupCount = 44;
constexpr uint32_t kGroups = 48;
constexpr uint32_t kSlotSize = 16;
constexpr uint32_t kSlotWord = 8;
constexpr uint32_t kSlotPackage = 12;
constexpr uint32_t kPackageFile = 28;
constexpr uint32_t kPackageId = 32;
constexpr uint32_t kFilePath = 16;
constexpr uint32_t kMemberCount = 40;
constexpr uint32_t kMembers = 44;
constexpr uint32_t kLocation = 104;  // u16: package number (s8) high, leaf low
}  // namespace AssetListing

// The text after the last slash or backslash of the package file's path.
uint32_t asset_base_name(uint32_t package) {
  const uint32_t path = ld32(ld32(package + AssetListing::kPackageFile) + AssetListing::kFilePath);
  uint32_t base = path;
  for (uint32_t p = path; ld8(p) != 0; ++p) {
    if (ld8(p) == '/' || ld8(p) == '\\') base = p + 1;
  }
  return base;
}

}  // namespace

GUEST_FUNCTION(0x1DC0F0, InspectorPage_PrintAssetPackages) {
  const uint32_t self = c.g_ecx;
  const uint32_t am = ld32(guest_data::ActiveAssetManager);
  if (am == 0) {
    c.ret(0);
    return;
  }
  const uint32_t printf = guest_addr::Console_Printf;
  c.icall_cdecl(site(1), printf, self, guest_data::AssetListHeaderFormat,
                ld32(am + AssetListing::kLoadedCount));
  for (uint32_t i = 0; i < ld32(am + AssetListing::kSlotCount); ++i) {
    const uint32_t r = ld32(am + AssetListing::kSlots) + AssetListing::kSlotSize * i;
    if (r == 0) continue;
    const uint32_t p = ld32(r + AssetListing::kSlotPackage);
    if (p == 0) continue;
    c.icall_cdecl(site(2), printf, self, guest_data::AssetListSlotFormat,
                  ld32(r + AssetListing::kSlotWord), asset_base_name(p),
                  ld32(p + AssetListing::kPackageId));
  }
  const uint32_t groups = ld32(am + AssetListing::kGroupCount);
  c.icall_cdecl(site(3), printf, self, guest_data::AssetListGroupsFormat, groups);
  for (uint32_t j = 0; j < ld32(am + AssetListing::kGroupCount); ++j) {
    const uint32_t g = ld32(ld32(am + AssetListing::kGroups) + 4 * j);
    c.icall_cdecl(site(4), printf, self, guest_data::AssetListGroupFormat, j);
    for (int32_t k = 0; k < lds32(g + AssetListing::kMemberCount); ++k) {
      const uint32_t m = ld32(ld32(g + AssetListing::kMembers) + 4 * static_cast<uint32_t>(k));
      const uint32_t w = ld16(m + AssetListing::kLocation);
      c.icall_this(site(5), guest_addr::AssetManager_GetPackage, am, w >> 8);
      const uint32_t p = c.g_eax;
      if (p == 0) continue;
      c.icall_cdecl(site(6), printf, self, guest_data::AssetListMemberFormat,
                    static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(w >> 8))),
                    w & 0xFFu, asset_base_name(p));
    }
  }
  c.ret(0);
}
