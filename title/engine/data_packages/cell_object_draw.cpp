// The object a cell carries: created on first use through the manager's factory, lit with the
// cell's light values, placed (following the viewer when its record says so) and drawn through
// the manager's draw method for cell objects.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/asset_manager_util.h"
#include "title/engine/data_packages/render_params.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"

// Arguments are the view item, then the cell state; every path pops both, 8 bytes. The state's
// location code gives the package from its upper bits and the cell from its lower bits.
GUEST_FUNCTION(0x1D5460, AssetManager_DrawCellObject) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t state = c.arg(1);
  uint32_t code = ld16(state + CellState::kLocation);
  uint32_t package = asset_manager_package(self, code >> LocationCode::kSlotShift);
  uint32_t section = 0;
  if (package != 0) {
    c.icall_this(site(1), guest_addr::ResourceObj_GetObject132, package);
    section = c.g_eax;
  }
  // One test covers both gaps, since section stays 0 when no package is found. Nothing has been
  // written yet.
  if (section == 0) {
    c.ret(8);
    return;
  }
  c.icall_this(site(2), guest_addr::ResourceObj_GetEntryData, section,
               code & LocationCode::kCellMask);  // Section_GetCellEnvironment
  uint32_t rec = c.g_eax;
  uint32_t k = ld32(rec + CellInfo::kOwnedSlot);
  // The address of the array entry, not the object. The same k indexes the package's object array
  // and the section's ID list: k = 1 is byte offset 4 in both.
  uint32_t slot = ld32(package + Package::kCellSet + CellSet::kOwnedData) + 4 * k;
  if (ld32(slot) == 0) {
    uint32_t id = ld32(guest_self_relative(section + Section::kCellObjectIds) + 4 * k);
    c.vcall(site(3), self, AssetManager::kCreateCellObjectSlot, package, id, state);
    // Stored before the check, so a failed creation leaves 0 and the next draw asks the factory
    // again.
    st32(slot, c.g_eax);
    if (c.g_eax == 0) {
      c.ret(8);
      return;
    }
  }
  {
    GuestLocal frame(c, RenderParams::kSize + Matrix4::kSize, 4);
    uint32_t params = frame.addr(), placement = params + RenderParams::kSize;
    render_params_put_defaults(params);
    c.icall_cdecl(site(4), guest_addr::RenderParams_ApplyGlobal, params);
    load_cell_light(state);
    uint32_t object = ld32(slot);
    // Done on each draw, not just after creation, because the object stays in its slot between
    // draws.
    st8(object + TreeNode::kFlags, ld8(object + TreeNode::kFlags) & ~NodeFlags::kDelete);
    st8(object + SceneNode::kWorldValid, 0);
    // The viewer adjustment below edits this copy, leaving the object's own world matrix as it
    // was.
    guest_copy(placement, object + SceneNode::kWorld, Matrix4::kSize);
    if ((ld8(rec + CellInfo::kEnvironmentFlags) & CellInfo::kFollowsViewer) != 0) {
      uint32_t row = placement + Matrix4::kTranslation;
      // Only the translation row changes. Viewer (100, 200, 300) with follow height 7 gives (100,
      // 7, 300, 1).
      st32(row + ::Vec4::kX, ld32(item + ViewItem::kFirstVector + ::Vec4::kX));
      st32(row + ::Vec4::kY, ld32(rec + CellInfo::kFollowHeight));
      st32(row + ::Vec4::kZ, ld32(item + ViewItem::kFirstVector + ::Vec4::kZ));
      st32(row + ::Vec4::kW, ld32(guest_data::FloatOne));
    }
    c.vcall(site(5), self, AssetManager::kDrawCellObjectSlot, object, placement, params, state);
  }
  c.ret(8);
}
