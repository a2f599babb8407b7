// Stored frames written into the tagged nodes of a model, each node's depth axis flattened to a
// tenth first.
#include "title/game/float_objects/float_objects_shared.h"

// (model): frame n of this (+1604 + 64 n) goes to the n-th tagged node, as diag(1, 1, 0.1, 1) x
// frame. The guest writes to address 0 for a node without a matrix; such a node is skipped.
GUEST_FUNCTION(0x0E2D20, FrameOwner_PoseTaggedNodes) {
  uint32_t self = c.g_ecx;
  uint32_t model = c.arg(0);
  {
    GuestLocal s(c, Matrix4::kSize);
    GuestLocal a(c, Matrix4::kSize);
    GuestLocal b(c, Matrix4::kSize);
    guest_fill32(s.addr(), 0, 16);
    stf32(s.addr() + Matrix4::element(0, 0), 1.0f);
    stf32(s.addr() + Matrix4::element(1, 1), 1.0f);
    st32(s.addr() + Matrix4::element(2, 2), LinkedNodeSet::kWidthOverTen);
    stf32(s.addr() + Matrix4::element(3, 3), 1.0f);
    c.icall_this(site(1), guest_addr::Object_FindRecord72, model, TaggedRecord::kTag, 0u);
    uint32_t rec = c.g_eax;
    for (uint32_t n = 0; rec != 0; ++n) {
      c.icall_this(site(2), guest_addr::Object_GetMatrixRecord, model, static_cast<uint32_t>(ld16(rec + TaggedRecord::kNodeIndex)));
      uint32_t node = c.g_eax;
      guest_copy(a.addr(), self + FrameOwner::kFrames + Matrix4::kSize * n, Matrix4::kSize);
      c.icall_std(site(3), guest_addr::Xgx_MatrixMultiply, b.addr(), s.addr(), a.addr());
      if (node != 0) guest_copy(node, b.addr(), Matrix4::kSize);
      rec = ld32(rec + TaggedRecord::kNext);
    }
  }
  c.ret(4);
}

// The pose hook of a node record: its owner's frames into its model.
GUEST_FUNCTION(0x0E2EE0, ModelNode_PoseFromOwner) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), FrameOwner_PoseTaggedNodes, ld32(self + LinkedNode::kOwner), ld32(self + LinkedNode::kModel));
  c.ret(0);
}
