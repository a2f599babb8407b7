// The model rig's node matrices: the tree update that rebuilds, parent before child, the matrices
// of the nodes some layer needs, and the matrix of one node or of the end of a node path, composed
// from the deepest ancestor whose matrix is known. Row vectors: a child's matrix is its local
// matrix times its parent's.
#include "runtime/core/guest.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kRigMaskBytes = 16;

uint32_t rig_node(uint32_t rig, uint32_t index) {
  return ld32(rig + ModelRig::kNodeBlock) + index * RigNode::kSize;
}

// L(node) into m: the rotation matrix of the node's quaternion with the node's four translation
// words as the bottom row.
void local_matrix(GuestContext& c, uint32_t ret, uint32_t m, uint32_t node) {
  c.icall_this(ret, guest_addr::QuatToMatrix, m, node + RigNode::kRotation);
  GuestMat4{m}.row(3).copy_from(GuestVec4{node + RigNode::kTranslation});
}

// m = L(node) x m, L built in the scratch matrix l.
void apply_local(GuestContext& c, uint32_t ret_local, uint32_t ret_mul, uint32_t m, uint32_t l,
                 uint32_t node) {
  local_matrix(c, ret_local, l, node);
  c.icall_std(ret_mul, guest_addr::Xgx_MatrixMultiply, m, l, m);
}

}  // namespace

// this = rig; (out Matrix4*, path*, unused word, cache slots, cache mask). Pops 20; EAX = out.
// Composes from the deepest path node the caller's cache holds and stores the result in the
// cache slot of the path's last node (the cache mask is left as it is).
GUEST_FUNCTION(0x20F400, ModelRig_PathMatrixCached) {
  uint32_t out = c.arg(0);
  uint32_t path = c.arg(1);
  uint32_t slots = c.arg(3);
  uint32_t cache_mask = c.arg(4);
  uint32_t rig = c.g_ecx;
  uint32_t count = ld8(path + RigNodePath::kCount);
  {
    GuestLocal m(c, RigNode::kMatrixSize);
    GuestLocal l(c, RigNode::kMatrixSize);
    uint32_t first = 0;
    bool cached = false;
    for (uint32_t k = count; k-- > 0;) {
      uint32_t index = ld8(path + RigNodePath::kNodes + k);
      if (rig_mask_bit(cache_mask, index)) {
        matrix4_copy(m.addr(), slots + index * RigNode::kMatrixSize);
        first = k + 1;
        cached = true;
        break;
      }
    }
    if (!cached) matrix4_put_identity(m.addr());
    for (uint32_t k = first; k < count; ++k)
      apply_local(c, site(1), site(2), m.addr(), l.addr(),
                  rig_node(rig, ld8(path + RigNodePath::kNodes + k)));
    if (count > 0)
      matrix4_copy(slots + ld8(path + RigNodePath::kNodes + (count - 1)) * RigNode::kMatrixSize,
                   m.addr());
    matrix4_copy(out, m.addr());
  }
  c.g_eax = out;
  c.ret(20);
}

// this = rig; (out Matrix4*, path*, flags). Pops 12; EAX = out. The target's valid matrix with
// flag 8; otherwise composed from the deepest path node below the top whose stored matrix is
// valid (when stored matrices are usable), else from the identity.
GUEST_FUNCTION(0x20F5D0, ModelRig_PathMatrix) {
  uint32_t rig = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t path = c.arg(1);
  uint32_t flags = c.arg(2) & 0xFFu;
  uint32_t valid = rig + ModelRig::kValidMask;
  uint32_t target = ld8(path + RigNodePath::kTarget);
  if ((flags & ModelRig::kUseValidMatrix) != 0 && rig_mask_bit(valid, target)) {
    matrix4_copy(out, ld32(rig + ModelRig::kMatrices) + target * RigNode::kMatrixSize);
    c.g_eax = out;
    c.ret(12);
    return;
  }
  uint32_t count = ld8(path + RigNodePath::kCount);
  {
    GuestLocal m(c, RigNode::kMatrixSize);
    GuestLocal l(c, RigNode::kMatrixSize);
    uint32_t first = 0;
    bool known = false;
    if (ld8(rig + ModelRig::kMatricesReady) != 0 && count > 1) {
      for (uint32_t k = count - 1; k >= 1; --k) {
        uint32_t index = ld8(path + RigNodePath::kNodes + k);
        if (rig_mask_bit(valid, index)) {
          matrix4_copy(m.addr(), ld32(rig + ModelRig::kMatrices) + index * RigNode::kMatrixSize);
          first = k + 1;
          known = true;
          break;
        }
      }
    }
    if (!known) matrix4_put_identity(m.addr());
    for (uint32_t k = first; k < count; ++k)
      apply_local(c, site(1), site(2), m.addr(), l.addr(),
                  rig_node(rig, ld8(path + RigNodePath::kNodes + k)));
    matrix4_copy(out, m.addr());
  }
  c.g_eax = out;
  c.ret(12);
}

// this = rig; (out Matrix4*, node*, flags). Pops 12; EAX = out. The node's valid stored matrix
// when flag 8 or the rig's ready byte allows it; otherwise composed from its root down. A chain
// deeper than the rig's limit of 32 nodes is composed from its 32 lowest nodes (the guest's chain
// buffer holds no more).
GUEST_FUNCTION(0x20F790, ModelRig_NodeMatrix) {
  uint32_t rig = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t node = c.arg(1);
  uint32_t flags = c.arg(2) & 0xFFu;
  bool may_use =
      (flags & ModelRig::kUseValidMatrix) != 0 || ld8(rig + ModelRig::kMatricesReady) != 0;
  if (may_use && rig_mask_bit(rig + ModelRig::kValidMask, ld16(node + RigNode::kIndex))) {
    matrix4_copy(out, ld32(node + RigNode::kMatrix));
    c.g_eax = out;
    c.ret(12);
    return;
  }
  uint32_t chain[ModelRig::kMaxChain];
  uint32_t depth = 0;
  for (uint32_t n = node;;) {
    chain[depth++] = n;
    uint32_t parent = ld16(n + RigNode::kParent);
    if (parent == RigNode::kNoParent || depth == ModelRig::kMaxChain) break;
    n = rig_node(rig, parent);
  }
  {
    GuestLocal m(c, RigNode::kMatrixSize);
    GuestLocal l(c, RigNode::kMatrixSize);
    matrix4_put_identity(m.addr());
    while (depth-- > 0) apply_local(c, site(1), site(2), m.addr(), l.addr(), chain[depth]);
    matrix4_copy(out, m.addr());
  }
  c.g_eax = out;
  c.ret(12);
}

// this = rig; (start node, matrix array, scratch stack of node pointers). Pops 12. Walks the start
// node, its subtree and the siblings after it depth first; a node whose subtree no layer needs is
// skipped with its subtree, the others get L(node) x parent's matrix and their valid bit.
GUEST_FUNCTION(0x20FA20, ModelRig_UpdateNodeMatrices) {
  uint32_t rig = c.g_ecx;
  uint32_t start = c.arg(0);
  uint32_t matrices = c.arg(1);
  uint32_t stack = c.arg(2);
  uint32_t valid_mask = rig + ModelRig::kValidMask;
  bool any_valid = false;
  for (uint32_t k = 0; k < 4; ++k) any_valid = any_valid || ld32(valid_mask + 4 * k) != 0;
  {
    GuestLocal need(c, kRigMaskBytes);
    GuestLocal valid(c, kRigMaskBytes);
    c.icall_this(site(1), guest_addr::ModelRig_CollectLayerMask, rig, need.addr(),
                 any_valid ? 1u : 0u);
    guest_copy(valid.addr(), valid_mask, kRigMaskBytes);
    int32_t depth = 0;
    uint32_t node = start;
    for (;;) {
      st32(stack + 4 * static_cast<uint32_t>(depth), node);
      bool needed = false;
      for (uint32_t k = 0; k < 4; ++k)
        needed = needed || (ld32(need + 4 * k) & ld32(node + RigNode::kSubtreeMask + 4 * k)) != 0;
      if (needed) {
        uint32_t i = ld16(node + RigNode::kIndex);
        uint32_t m = matrices + i * RigNode::kMatrixSize;
        local_matrix(c, site(2), m, node);
        uint32_t parent = ld16(node + RigNode::kParent);
        if (parent != RigNode::kNoParent)
          c.icall_std(site(3), guest_addr::Xgx_MatrixMultiply, m, m,
                      matrices + parent * RigNode::kMatrixSize);
        rig_mask_set(valid.addr(), i);
        uint32_t child = ld32(node + RigNode::kChildren);
        if (child != 0) {
          ++depth;
          node = child;
          continue;
        }
      }
      // The next sibling of the deepest node that has one.
      uint32_t next = 0;
      while (depth >= 0) {
        next = ld32(ld32(stack + 4 * static_cast<uint32_t>(depth)) + RigNode::kNext);
        if (next != 0) break;
        --depth;
      }
      if (depth < 0) break;
      node = next;
    }
    guest_copy(valid_mask, valid.addr(), kRigMaskBytes);
  }
  c.ret(12);
}
