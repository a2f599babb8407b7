// The piece group node: the data record of a point-list piece group and its viewer test.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/world_entities_4/token_group_node.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

// The distance from the viewer to the point, as the group test computes it.
double group_viewer_distance(GuestContext& c, uint32_t viewer, uint32_t point) {
  double dx = c.fprec(static_cast<double>(ldf32(viewer + Vec4::kX)) - ldf32(point + Vec4::kX));
  double dy = c.fprec(static_cast<double>(ldf32(viewer + Vec4::kY)) - ldf32(point + Vec4::kY));
  double dz = c.fprec(static_cast<double>(ldf32(viewer + Vec4::kZ)) - ldf32(point + Vec4::kZ));
  double d2 = c.fprec(c.fprec(c.fprec(dx * dx) + c.fprec(dy * dy)) + c.fprec(dz * dz));
  double zero = ldf32(guest_data::FloatZero);
  if (d2 < zero) return zero;
  return x87_step::fsqrt(c, d2);
}

}  // namespace

GUEST_FUNCTION(0x177290, PieceGroupNode_Construct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::ResourceNode_vtable);
  c.icall_this(site(1), guest_addr::ModelQuery_Construct, self + PieceGroupNode::kModelQuery);
  st32(self + PieceGroupNode::kWord144, 0);
  st32(self + PieceGroupNode::kWord152, 0);
  st16(self + PieceGroupNode::kHalf156, 0);
  c.icall_this(site(2), guest_addr::ResourceNode_Init, self);
  st32(self + PieceGroupNode::kListId, 0);
  st32(self, guest_data::PieceGroupNode_vtable);
  st32(self + PieceGroupNode::kRadius, PieceGroupNode::kDefaultRadiusBits);
  st8(self + PieceGroupNode::kIdle, 1);
  c.g_eax = self;
  c.ret(0);
}

// The compiler's exception frame around the construction is left out: no document gives its
// handler.
GUEST_FUNCTION(0x178D70, PieceGroupNode_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PieceGroupNode::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.ret(0);
    return;
  }
  c.call_this(site(2), PieceGroupNode_Construct, block);
  c.ret(0);
}

GUEST_FUNCTION(0x1772F0, PieceGroupNode_Prepare) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + PieceGroupNode::kDataFlags) & PieceGroupNode::kRadiusFromData) != 0)
    st32(self + PieceGroupNode::kRadius, ld32(self + PieceGroupNode::kDataRadius));
  if ((ld32(self + PieceGroupNode::kFlags) & PieceGroupNode::kUseMargin) != 0) {
    // The grown radius is tested on the x87 stack and rounded only when it is stored.
    double t = c.fprec(static_cast<double>(ldf32(self + PieceGroupNode::kRadius)) + ldf32(guest_data::FloatTen));
    st32(self + PieceGroupNode::kListId, ld32(self + PieceGroupNode::kPointListId));
    st32(self + PieceGroupNode::kMargin, ld32(self + PieceGroupNode::kDataMargin));
    if (t < ldf32(self + PieceGroupNode::kDataMargin)) stf32(self + PieceGroupNode::kRadius, static_cast<float>(t));
  } else {
    stf32(self + PieceGroupNode::kMargin, 0.0f);
    st32(self + PieceGroupNode::kListId, ld32(self + PieceGroupNode::kPointListId));
  }
  c.ret(0);
}

// With a margin in use the node's own point is tested; otherwise every second point of the
// group's point list. A list whose array offset is 0 has no points to test and answers false.
GUEST_FUNCTION(0x178DD0, PieceGroupNode_IsViewerNear) {
  uint32_t self = c.g_ecx;
  uint32_t viewer = guest_data::DefaultOrientation;
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  if (owner != 0) {
    uint32_t camera = ld32(owner + PieceCamera::kOwnerCamera);
    if (camera != 0) viewer = camera + PieceCamera::kViewPoint;
  }
  double radius = ldf32(self + PieceGroupNode::kRadius);
  if (ldf32(self + PieceGroupNode::kMargin) != ldf32(guest_data::FloatZero)) {
    c.g_eax = group_viewer_distance(c, viewer, self + PieceGroupNode::kPoint) < radius ? 1 : 0;
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::LookupIdOrNone, ld32(self + PieceGroupNode::kListId));
  uint32_t list = c.g_eax;
  uint32_t near = 0;
  if (list != 0) {
    int32_t n = lds32(list + PiecePointList::kCount);
    uint32_t entries = guest_self_relative(list + PiecePointList::kPoints);
    if (n > 0 && entries != 0) {
      for (int32_t i = 0; i < n; i += 2) {
        if (group_viewer_distance(c, viewer, entries + static_cast<uint32_t>(i) * PiecePointList::kPointSize) < radius) {
          near = 1;
          break;
        }
      }
    }
  }
  c.g_eax = near;
  c.ret(0);
}

GUEST_FUNCTION(0x176D70, PieceGroupNode_IsIdle) {
  c.g_eax = ld8(c.g_ecx + PieceGroupNode::kIdle);
  c.ret(0);
}
