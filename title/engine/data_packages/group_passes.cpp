// The mirror pass (group 3 drawn again through a reflection in the horizontal mirror plane) and
// the group-2 pass (group 2 drawn with its pass flag); both mark the objects they draw.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/asset_manager_util.h"
#include "title/engine/lists/lists.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// Draws every visible object of group g with the identity at `identity`: not hidden, located,
// in a package whose cell has its level flag set; each drawn object is marked.
void draw_group(GuestContext& c, uint32_t ret_locate, uint32_t ret_draw, uint32_t self, uint32_t g,
                uint32_t identity) {
  // Receives the location code; only its low 16 bits are read.
  GuestLocal code_at(c, 4, 4);
  uint32_t node = ld32(ld32(self + AssetManager::kGroupHeads) + g * List::kSize + List::kHead);
  // The next link is read after the draw has returned, so a draw method must leave this node's
  // link usable.
  for (; node != 0; node = ld32(node + ListNode::kNext)) {
    uint32_t o = ld32(node + ListNode::kOwner);
    if ((ld8(o + TreeNode::kFlags) & NodeFlags::kDelete) != 0) continue;
    uint32_t code = ld16(o + SceneObject::kLocationCode);
    if (code == LocationCode::kNone) {
      // An object without a code is located by its position. The result is used for this draw and
      // not written back, so the search is repeated in each pass.
      c.icall_this(ret_locate, guest_addr::AssetManager_LocatePoint, self, code_at.addr(),
                   o + SceneNode::kPosition);
      code = ld16(code_at.addr());
      if (code == LocationCode::kNone) continue;
    }
    // The upper bits of the code choose the package and the lower bits the cell within it.
    uint32_t p = asset_manager_package(self, code >> LocationCode::kSlotShift);
    if (p == 0) continue;
    // The level is read as a signed byte, so 0xFF counts as -1 and hides the object just as 0
    // does.
    if (lds8(package_cell_state(p, code & LocationCode::kCellMask) + CellState::kLevel) <= 0)
      continue;
    c.vcall(ret_draw, o, SceneObjectDraw::kDrawSlot, identity, self + AssetManager::kRenderParams);
    st8(o + SceneNode::kTransformFlags,
        ld8(o + SceneNode::kTransformFlags) | SceneObjectDraw::kDrawnInPass);
  }
}

}  // namespace

GUEST_FUNCTION(0x1D4FA0, AssetManager_DrawGroupTwo) {
  uint32_t self = c.g_ecx;
  // The whole mode word is kept and put back, so flags set by the caller survive: 3 becomes 7
  // during the pass and is 3 again after it.
  uint32_t saved = ld32(guest_data::VisitMode);
  st32(guest_data::VisitMode, saved | SceneObjectDraw::kGroupTwoPassFlag);
  {
    GuestLocal identity(c, Matrix4::kSize, 4);
    matrix4_put_identity(identity.addr());
    draw_group(c, site(1), site(2), self, AssetManagerGroup::kGroupTwo, identity.addr());
  }
  st32(guest_data::VisitMode, saved);
  c.ret(0);
}

// The reflection is built as move down, flip, move up. With the plane at height 2, a point at y =
// 5 goes to 3, then -3, then -1, the same as 4 - y.
GUEST_FUNCTION(0x1D5120, AssetManager_DrawMirrorPass) {
  uint32_t self = c.g_ecx;
  {
    // Seven matrices share one stack block, one after another; a new one needs the count raised
    // too.
    GuestLocal frame(c, 7 * Matrix4::kSize, 4);
    uint32_t identity = frame.addr(), t = identity + Matrix4::kSize, m = t + Matrix4::kSize;
    uint32_t t_inverse = m + Matrix4::kSize, mt = t_inverse + Matrix4::kSize;
    uint32_t r = mt + Matrix4::kSize, g = r + Matrix4::kSize;
    matrix4_put_identity(identity);
    matrix4_put_identity(t);
    // Row 3 holds the translation, so this raises y by the plane's height.
    st32(GuestMat4{t}.at(3, 1), ld32(guest_data::MirrorPlaneHeight));
    matrix4_put_identity(m);
    st32(GuestMat4{m}.at(1, 1), ld32(guest_data::FloatMinusOne));
    c.icall_this(site(1), guest_addr::Matrix4_InverseRigid, t, t_inverse);
    c.icall_std(site(2), guest_addr::Xgx_MatrixMultiply, mt, m, t);
    c.icall_std(site(3), guest_addr::Xgx_MatrixMultiply, r, t_inverse, mt);
    // A reflection reverses the turning direction of triangles, so the winding is flipped while
    // the group is drawn.
    st8(guest_data::FlipWinding, 1);
    // The copy serves twice: as the left factor of the product written over the base matrix, and
    // as the value to restore afterwards.
    guest_copy(g, guest_data::DrawBaseMatrix, Matrix4::kSize);
    c.icall_std(site(4), guest_addr::Xgx_MatrixMultiply, guest_data::DrawBaseMatrix, g, r);
    uint32_t saved = ld32(guest_data::VisitMode);
    st32(guest_data::VisitMode, saved | SceneObjectDraw::kMirrorPassFlag);
    draw_group(c, site(5), site(6), self, AssetManagerGroup::kMirror, identity);
    guest_copy(guest_data::DrawBaseMatrix, g, Matrix4::kSize);
    st32(guest_data::VisitMode, saved);
    st8(guest_data::FlipWinding, 0);
  }
  c.ret(0);
}
