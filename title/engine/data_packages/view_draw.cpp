// Drawing a view item's scene: the frame's light defaults, the cells of its pass-0 list through
// their sections, the mirror pass and the scene objects, with the light values restored after.
#include "runtime/core/guest.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/asset_manager_util.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/render_params.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

namespace {

// The light-value globals a draw pass saves and restores: colour, four values, the flag word.
constexpr uint32_t kLightWords = 6;

}  // namespace

// Nothing is touched when the package list has no storage or its first entry is 0, because the
// lighting step below takes its argument from that first package. The active lighting object is
// set for the length of the passes and then cleared to 0, not put back to an earlier value.
GUEST_FUNCTION(0x1D6B90, AssetManager_DrawView) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t packages = ld32(self + AssetManager::kPackages + WordList::kData);
  if (packages == 0 || ld32(packages) == 0) {
    c.ret(4);
    return;
  }
  const uint32_t env = guest_data::CurrentCellEnvironment;
  // The six words are copied as raw bits, so the floats among them come back exactly and the last
  // word keeps the three bytes that share it with the flag.
  uint32_t saved[kLightWords];
  for (uint32_t k = 0; k < kLightWords; ++k) saved[k] = ld32(env + 4 * k);
  st32(env + CellEnvironment::kValue0, ld32(guest_data::Float_338B1C));
  st32(env + CellEnvironment::kValue2, ld32(guest_data::Float_338B1C));
  st32(env + CellEnvironment::kValue1, ld32(guest_data::LargeDistanceSentinel));
  st32(env + CellEnvironment::kValue3, ld32(guest_data::LargeDistanceSentinel));
  st32(env + CellEnvironment::kColour, CellEnvironment::kDefaultColour);
  // A byte store: a flag word of 0xAABBCC01 reads 0xAABBCC00 during the passes.
  st8(env + CellEnvironment::kFlag, 0);
  uint32_t lighting = ld32(self + AssetManager::kLighting);
  st32(guest_data::ActiveLightingObject, lighting);
  // The call leaves the first package's object in g_eax, and the next call reads it there, so no
  // other call may come between the two.
  c.icall_this(site(1), guest_addr::ResourceObj_GetObject132, ld32(packages));
  c.icall_this(site(2), guest_addr::LightPool_AssignToLeaves, lighting,
               c.g_eax);  // LightingObject_Prepare
  // The three passes run under the defaults set above, so the restoring loop has to stay behind
  // the last of them.
  c.call_this(site(3), AssetManager_DrawCells, self, item);
  c.icall_this(site(4), guest_addr::AssetManager_DrawMirrorPass, self);
  c.icall_this(site(5), guest_addr::AssetManager_DrawSceneObjects, self);
  for (uint32_t k = 0; k < kLightWords; ++k) st32(env + 4 * k, saved[k]);
  st32(guest_data::ActiveLightingObject, 0);
  c.ret(4);
}

// A cell whose package is missing or inactive, or whose section is not loaded, is not drawn;
// a missing environment record carries neither the pass colour nor the cell object.
GUEST_FUNCTION(0x1D6400, AssetManager_DrawCells) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  // The pass colour is stored in this object at the end, so without it the function returns before
  // drawing anything.
  uint32_t target = ld32(guest_data::CurrentConsole);
  if (target == 0) {
    c.ret(4);
    return;
  }
  set_world_transform(c, site(1), site(2));
  // Zero means nothing found yet for both values, so the first cell in list order that offers one
  // wins. A record flagged for a colour of 0 leaves the search open for a later cell.
  uint32_t colour = 0;
  uint32_t carrier = 0;
  uint32_t cells = item + ViewItem::kCells0;
  for (uint32_t i = 0; i < ld32(cells + WordList::kCount); ++i) {
    uint32_t state = ld32(ld32(cells + WordList::kData) + 4 * i);
    if (ld8(state + CellState::kLoaded) == 0) continue;
    uint32_t code = ld16(state + CellState::kLocation);
    // The location code holds the package slot above the cell number: 0x0105 is cell 5 of the
    // package in slot 1.
    uint32_t package = asset_manager_package(self, code >> LocationCode::kSlotShift);
    // Bit 0 alone decides, so an active byte of 2 counts as inactive.
    if (package == 0 || (ld8(package + Package::kActive) & 1) == 0) continue;
    c.icall_this(site(3), guest_addr::ResourceObj_GetObject132, package);
    uint32_t section = c.g_eax;
    uint32_t env = 0;
    if (section != 0) {
      c.icall_this(site(4), guest_addr::ResourceObj_GetEntryData, section,
                   code & LocationCode::kCellMask);  // Section_GetCellEnvironment
      env = c.g_eax;
    }
    if (env != 0) {
      if (colour == 0 &&
          (ld32(env + CellInfo::kEnvironmentFlags) & CellInfo::kHasPassColour) != 0) {
        colour = ld32(env + CellInfo::kPassColour);
      }
      // The slot is read as signed: 0xFFFFFFFF is -1 and means no slot, while slot 0 does qualify.
      if (carrier == 0 && lds32(env + CellInfo::kOwnedSlot) >= 0) carrier = state;
    }
    uint32_t file = ld32(package + Package::kFile);
    // Set before the draw calls of this cell. A package without a file gives 0, so the root of the
    // previous cell's package does not linger.
    st32(guest_data::CurrentPackageRoot, file != 0 ? ld32(file + PackageFile::kDataPackage) : 0);
    {
      // The block is made anew for each drawn cell and must outlive both draw calls, which receive
      // the same address. Its flags are cleared before the combine call gets it.
      GuestLocal params(c, RenderParams::kSize, 4);
      st16(params.addr() + RenderParams::kFlags, 0);
      c.icall_cdecl(site(5), guest_addr::RenderParams_Combine, params.addr(),
                    package + Package::kRenderParams, self + AssetManager::kRenderParams);
      if (section != 0) {
        c.icall_this(site(6), guest_addr::Section_DrawCellObjects, section,
                     package + Package::kCellSet, state, params.addr());
        c.icall_this(site(7), guest_addr::Section_DrawPortalSurfaces, section, state,
                     params.addr());
      }
    }
  }
  // Called at most once per pass, after the cells of the list have been drawn.
  if (carrier != 0)
    c.icall_this(site(8), guest_addr::AssetManager_DrawCellObject, self, item, carrier);
  // Written even when no cell gave a colour. A pass colour of 0xAA123456 is stored as 0x80123456,
  // and none at all as 0x80000000.
  st32(target + DrawTarget::kPassColour,
       DrawTarget::kPassColourSet | (colour & DrawTarget::kColourMask));
  c.ret(4);
}
