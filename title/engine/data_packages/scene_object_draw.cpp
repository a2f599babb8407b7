// The per-frame draw of the registered scene objects (list 0): each object's cell found, its
// visibility decided by its culling mode (cell flags, portal, cell view and frustum tests), the
// cell's light values loaded when the cell changes, and its draw method called.
#include <algorithm>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/asset_manager_util.h"
#include "title/engine/lists/lists.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace {

// Entries a box query of the section may write: one for the cell of the centre and one per link
// group of that cell; the list has room for at least 128, more when some cell needs it.
uint32_t cell_list_room(uint32_t section) {
  // Starting from 0 gives a section without cells the fixed minimum.
  int32_t most = 0;
  for (uint32_t k = 0; k < ld32(section + Section::kCellCount); ++k) {
    most = std::max(
        most, lds32(section + Section::kCells + k * SectionCell::kSize + SectionCell::kLinkCount));
  }
  // The centre's cell takes one entry on top of the links: 200 links need 201 entries, while 50
  // links get the minimum.
  return std::max<uint32_t>(SceneObjectDraw::kCellListRoom, 1 + static_cast<uint32_t>(most));
}

}  // namespace

// Walks the list once. An object passes a state and location check, then the test its culling mode
// selects and, if visible, has its cell's light loaded and its draw method called. The order of
// the list matters for cost: neighbours that share a cell load its light once.
GUEST_FUNCTION(0x1D4B70, AssetManager_DrawSceneObjects) {
  uint32_t self = c.g_ecx;
  {
    // One guest block holds four matrices and, in its last 4 bytes, the location code that
    // AssetManager_LocatePoint writes.
    GuestLocal frame(c, 4 * Matrix4::kSize + 4, 4);
    uint32_t identity = frame.addr(), draw_identity = identity + Matrix4::kSize;
    uint32_t clip = draw_identity + Matrix4::kSize, view = clip + Matrix4::kSize;
    uint32_t code_at = view + Matrix4::kSize;
    matrix4_put_identity(identity);
    matrix4_copy(draw_identity, identity);
    c.icall_std(site(1), guest_addr::Xgx_MatrixMultiply, clip, guest_data::ViewMatrix,
                guest_data::AuxMatrixA);
    // A copy, so the cell view test keeps the matrix of the start even if a draw method changes
    // the global.
    guest_copy(view, guest_data::WorldViewAuxB, Matrix4::kSize);
    uint32_t saved = ld32(guest_data::VisitMode);
    uint32_t cached = 0, last = LocationCode::kNone;
    uint32_t node = ld32(ld32(self + AssetManager::kObjectHeads) + List::kHead);
    while (node != 0) {
      uint32_t o = node - TreeNode::kListNode;
      // The successor is read first, so the continue statements below still advance and the walk
      // does not read this node again after its object was drawn.
      node = ld32(node + ListNode::kNext);
      uint16_t flags = ld16(o + TreeNode::kFlags);
      // One masked comparison asks for kActive set and kDelete clear.
      if ((flags & (NodeFlags::kActive | NodeFlags::kDelete)) != NodeFlags::kActive) continue;
      uint32_t code = ld16(o + SceneObject::kLocationCode);
      // A code found here serves this pass and is not stored in the object by this routine. If no
      // cell is found, the object is passed over and its visibility byte keeps its old value.
      if (code == LocationCode::kNone) {
        c.icall_this(site(2), guest_addr::AssetManager_LocatePoint, self, code_at,
                     o + SceneNode::kPosition);
        code = ld16(code_at);
        if (code == LocationCode::kNone) continue;
      }
      uint8_t mode = ld8(o + SceneObject::kCullMode);
      uint8_t state = 0;
      bool visible = false, frustum = false;
      // Tested first, so kCullNone takes precedence over the portal flag.
      if (mode == SceneObjectDraw::kCullNone) {
        visible = true;
      } else if ((flags & SceneObjectDraw::kPortalCulled) != 0) {
        c.icall_this(site(3), guest_addr::AssetManager_PortalReachesCell107, self, code,
                     static_cast<uint32_t>(lds16(o + SceneObject::kPortalIndex)));
        visible = c.al() != 0;
      } else if (mode == SceneObjectDraw::kCullFrustum) {
        c.icall_this(site(4), guest_addr::SceneObject_SetBoundsFromAttachments, o,
                     0.0f);  // ComputeBounds
        frustum = true;
      } else if (mode == SceneObjectDraw::kCullCells) {
        // test becomes the object's own cell if that cell's pending level is above 0, otherwise
        // the first flagged cell among those its box reaches.
        uint32_t test = LocationCode::kNone;
        uint32_t p = asset_manager_package(self, code >> LocationCode::kSlotShift);
        if (p != 0 && lds8(package_cell_state(p, code & LocationCode::kCellMask) +
                           CellState::kPendingLevel) > 0) {
          test = code;
        } else {
          uint32_t s = 0;
          if (p != 0) {
            c.icall_this(site(5), guest_addr::ResourceObj_GetObject132, p);
            s = c.g_eax;
          }
          uint32_t n = 0;
          // Sized beforehand because the query receives the address of the list but not its room.
          GuestLocal cells(c, 4 * (s != 0 ? cell_list_room(s) : SceneObjectDraw::kCellListRoom), 4);
          if (s != 0) {
            c.icall_this(site(6), guest_addr::Section_CollectCellsInBox, s, o + SceneNode::kBox,
                         o + SceneNode::kBox, cells.addr());
            n = c.g_eax;
          }
          // Entry 0 is the cell of the centre, so the search starts at 1 and a list of one entry
          // finds nothing.
          for (uint32_t k = 1; k < n && n >= 2; ++k) {
            // Keeps the low byte of the entry and sets the high byte of the code to 0xFF: 0x0005
            // becomes 0xFF05.
            uint32_t cc = (ld32(cells.addr() + 4 * k) & 0xFFFF) | 0xFF00;
            c.icall_this(site(7), guest_addr::AssetManager_CellFlag107, self, cc);
            if (c.al() != 0) {
              test = cc;
              break;
            }
          }
        }
        // With no cell found, frustum and visible stay false, so the object is marked and not
        // drawn.
        if (test == LocationCode::kNone) {
          state = SceneObjectDraw::kNotVisible;
        } else {
          if (cached == 0 || test != last) {
            uint32_t tp = asset_manager_package(self, test >> LocationCode::kSlotShift);
            cached = package_cell_state(tp, test & LocationCode::kCellMask);
          }
          c.icall_this(site(8), guest_addr::SceneObject_SetBoundsFromAttachments, o, 0.0f);
          c.icall_cdecl(site(9), guest_addr::Box_IsOnScreen, cached + CellState::kViewBounds,
                        o + SceneNode::kBox, view);  // CellView_BoxTouchesRect
          // This marks the object but does not rule it out: the frustum test still follows and can
          // make it visible.
          if (c.g_eax == 0) state = SceneObjectDraw::kOutsideCellView;
          frustum = true;
        }
      }
      if (frustum) {
        c.icall_cdecl(site(10), guest_addr::Box_TransformCornersCull, o + SceneNode::kBox, clip);
        if (c.g_eax == 0) {
          // Added with OR so that a kOutsideCellView mark from the cell test is kept.
          state |= SceneObjectDraw::kNotVisible;
        } else {
          visible = true;
        }
      }
      if (visible) {
        bool drawable = true;
        if (cached == 0 || code != last) {
          uint32_t p = asset_manager_package(self, code >> LocationCode::kSlotShift);
          // Without a package the object is not drawn, and last stays because the light in force
          // is still that of the earlier cell.
          if (p == 0) {
            drawable = false;
          } else {
            cached = package_cell_state(p, code & LocationCode::kCellMask);
            load_cell_light(cached);
            c.icall_this(site(11), guest_addr::LightPool_SelectLeaf,
                         ld32(self + AssetManager::kLighting),
                         code & LocationCode::kCellMask);  // LightingObject_SelectCell
            last = code;
          }
        }
        if (drawable) {
          uint8_t marks = ld8(o + SceneNode::kTransformFlags);
          // The mark lasts for one draw: it is cleared here, and VisitMode tells the draw method
          // which case it is in. An object that is not visible keeps its mark.
          if ((marks & SceneObjectDraw::kDrawnInPass) != 0) {
            st8(o + SceneNode::kTransformFlags, marks & ~SceneObjectDraw::kDrawnInPass);
            st32(guest_data::VisitMode, SceneObjectDraw::kAlreadyDrawn);
          } else {
            st32(guest_data::VisitMode, SceneObjectDraw::kNormalDraw);
          }
          c.vcall(site(12), o, SceneObjectDraw::kDrawSlot, draw_identity,
                  self + AssetManager::kRenderParams);
        }
      }
      // Writes 0 when no test above set a bit, which clears the marks of an earlier pass; objects
      // with kCullNone keep the byte they had.
      if (mode != SceneObjectDraw::kCullNone) st8(o + SceneObject::kVisibility, state);
    }
    // Later code finds VisitMode as it was before the loop.
    st32(guest_data::VisitMode, saved);
  }
  c.ret(0);
}
