// Two renderer services of the engine: the sweep that runs the renderer's items and deletes those
// marked for release, and setting the current world matrix.
#include "runtime/core/guest.h"
#include "title/engine/core/renderer_base.h"
#include "title/engine/lists/lists.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kItemDeleteFlag = 0x10000;  // in an item's flags: delete at the next sweep
constexpr uint32_t kItemDeleteSlot = 1;        // (1): delete
constexpr uint32_t kMatrixBytes = 64;

}  // namespace

// Runs every item through the window update step (until one answers 0), then deletes the items
// marked for deletion, walking from the tail with each node's predecessor taken first.
GUEST_FUNCTION(0x1C1BA0, Renderer_SweepItems) {
  uint32_t self = c.g_ecx;
  uint32_t list = self + RendererBase::kListHead;
  uint32_t head = ld32(list);
  if (head != 0) {
    c.icall_this(site(1), guest_addr::List_ForEach, head, guest_addr::Window_UpdateNode, 0u);
  }
  for (uint32_t node = ld32(self + RendererBase::kListTail); node != 0;) {
    uint32_t prev = ld32(node + ListNode::kPrevious);
    uint32_t item = node - RenderItem::kNode;
    if ((ld32(item + RenderItem::kFlags) & kItemDeleteFlag) != 0) {
      c.icall_this(site(2), guest_addr::List_Remove, list, node);
      c.vcall(site(3), item, kItemDeleteSlot, 1u);
    }
    node = prev;
  }
  c.ret(0);
}

// (matrix): the renderer's world matrix = matrix x the base matrix, marked as changed.
GUEST_FUNCTION(0x1C4940, Renderer_SetWorldMatrix) {
  uint32_t matrix = c.arg(0);
  {
    GuestLocal product(c, kMatrixBytes, 4);
    c.icall_std(site(1), guest_addr::Xgx_MatrixMultiply, product.addr(), matrix,
                guest_data::DrawBaseMatrix);
    guest_copy(guest_data::WorldMatrix, product.addr(), kMatrixBytes);
  }
  st8(guest_data::DrawMatrixDirty, 1);
  c.ret(0);
}
