// A scene node's matrices: the local matrix from its position, rotation and scale, the update of
// its cached world matrix from the parent's with the change flags handed down the tree, the
// world matrix computed on demand along the owner chain, and a matrix rebuilt with the node's
// rotation that keeps another matrix's axis lengths and translation.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// Change-flag bit: a matrix above was rebuilt, so every node below rebuilds its own.
constexpr uint32_t kChangeRebuilt = 0x80;
// The owner chain that the on-demand world matrix walks: this node and at most 30 owners.
constexpr uint32_t kWorldChainMax = 31;

// Whether the node's scale differs from the unit: |s - unit| computed on the x87 for x, then y,
// then z, the first that is not below the epsilon (or is unordered) deciding.
bool scene_node_scale_differs(const GuestContext& c, uint32_t self) {
  const double one = static_cast<double>(ldf32(guest_data::FloatOne));
  const double eps = static_cast<double>(ldf32(guest_data::FloatThousandth));
  for (uint32_t k = 0; k < 3; ++k) {
    double d = std::fabs(c.fprec(static_cast<double>(ldf32(self + SceneNode::kScale + 4 * k)) - one));
    if (!(d < eps)) return true;
  }
  return false;
}

// Row 3 of m = (position x, y, z, unit constant).
void scene_node_put_translation(uint32_t self, uint32_t m) {
  guest_copy(m + 48, self + SceneNode::kPosition, 12);
  st32(m + Matrix4::element(3, 3), ld32(guest_data::FloatOne));
}

// diag(d0, d1, d2, d3) at m, every other element 0.
void scene_node_put_diagonal(uint32_t m, uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3) {
  guest_fill32(m, 0u, 16);
  st32(m, d0);
  st32(m + Matrix4::element(1, 1), d1);
  st32(m + Matrix4::element(2, 2), d2);
  st32(m + Matrix4::element(3, 3), d3);
}

}  // namespace

// (matrix); pops 4: matrix = diag(scale x, y, z, w) x matrix.
GUEST_FUNCTION(0x1E6670, SceneNode_ApplyScale) {
  uint32_t self = c.g_ecx;
  uint32_t m = c.arg(0);
  {
    GuestLocal s(c, 64);
    GuestLocal product(c, 64);
    uint32_t scale = self + SceneNode::kScale;
    scene_node_put_diagonal(s.addr(), ld32(scale), ld32(scale + Vec4::kY), ld32(scale + Vec4::kZ),
                            ld32(scale + Vec4::kW));
    c.icall_std(site(1), guest_addr::Xgx_MatrixMultiply, product.addr(), s.addr(), m);
    matrix4_copy(m, product.addr());
  }
  c.ret(4);
}

// (world, parent); pops 8: world = world x extra; with transform flag bit 3, then world x parent.
GUEST_FUNCTION(0x1E65E0, SceneNode_ApplyExtraMatrix) {
  uint32_t self = c.g_ecx;
  uint32_t world = c.arg(0);
  uint32_t parent = c.arg(1);
  {
    GuestLocal t(c, 64);
    matrix4_copy(t.addr(), world);
    c.icall_std(site(1), guest_addr::Xgx_MatrixMultiply, world, t.addr(),
                ld32(self + SceneNode::kExtraMatrix));
    if ((ld8(self + SceneNode::kTransformFlags) & TransformFlags::kExtraThenParent) != 0) {
      matrix4_copy(t.addr(), world);
      c.icall_std(site(2), guest_addr::Xgx_MatrixMultiply, world, t.addr(), parent);
    }
  }
  c.ret(8);
}

// (out); pops 4: out = scale x rotation, translated, then carried through the extra matrix when
// transform flag bit 2 or 3 asks; the identity without the local transform.
GUEST_FUNCTION(0x1E63B0, SceneNode_BuildLocalMatrix) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint8_t tflags = ld8(self + SceneNode::kTransformFlags);
  if ((tflags & TransformFlags::kLocal) == 0) {
    matrix4_put_identity(out);
    c.ret(4);
    return;
  }
  c.icall_this(site(1), guest_addr::BuildRotationMatrix, out, self + SceneNode::kRotation,
               static_cast<uint32_t>(ld8(self + SceneNode::kRotationMode)));
  if ((tflags & TransformFlags::kScale) != 0 && scene_node_scale_differs(c, self)) {
    c.call_this(site(2), SceneNode_ApplyScale, self, out);
  }
  scene_node_put_translation(self, out);
  if ((tflags & TransformFlags::kExtra) != 0) {
    GuestLocal t(c, 64);
    matrix4_copy(t.addr(), out);
    c.icall_std(site(3), guest_addr::Xgx_MatrixMultiply, out, t.addr(),
                ld32(self + SceneNode::kExtraMatrix));
  }
  c.ret(4);
}

// (parent, address of the change flags); pops 8; EAX = this + 136. The world matrix is rebuilt
// when it is stale, when an extra matrix is in use (it may change at any time) or when a matrix
// above was rebuilt; the flags gain the transform flags' low bits and the rebuilt bit.
GUEST_FUNCTION(0x1E6DA0, SceneNode_ApplyLocalTransform) {
  uint32_t self = c.g_ecx;
  uint32_t parent = c.arg(0);
  uint32_t flags_addr = c.arg(1);
  uint32_t world = self + SceneNode::kWorld;
  uint8_t tflags = ld8(self + SceneNode::kTransformFlags);
  bool changed = ld8(self + SceneNode::kWorldValid) == 0 || (tflags & TransformFlags::kExtra) != 0 ||
                 (ld32(flags_addr) & kChangeRebuilt) != 0;
  uint32_t rebuilt = 0;
  if (changed) {
    if ((tflags & TransformFlags::kLocal) == 0) {
      matrix4_copy(world, parent);
    } else {
      c.icall_this(site(1), guest_addr::BuildRotationMatrix, world, self + SceneNode::kRotation,
                   static_cast<uint32_t>(ld8(self + SceneNode::kRotationMode)));
      if ((tflags & TransformFlags::kScale) != 0 && scene_node_scale_differs(c, self)) {
        c.call_this(site(2), SceneNode_ApplyScale, self, world);
      }
      scene_node_put_translation(self, world);
      if ((tflags & TransformFlags::kExtra) != 0) {
        c.call_this(site(3), SceneNode_ApplyExtraMatrix, self, world, parent);
      } else {
        GuestLocal t(c, 64);
        matrix4_copy(t.addr(), world);
        c.icall_std(site(4), guest_addr::Xgx_MatrixMultiply, world, t.addr(), parent);
      }
    }
    st8(self + SceneNode::kWorldValid, 1);
    st8(self + SceneNode::kState, ld8(self + SceneNode::kState) | SceneNode::kStateWorldBuilt);
    rebuilt = kChangeRebuilt;
  }
  st32(flags_addr, ld32(flags_addr) | (tflags & 0x0Fu) | rebuilt);
  c.g_eax = world;
  c.ret(8);
}

// EAX = this + 136: the world matrices of the owner chain rebuilt from the root down, starting
// from the identity with no change flags; the valid bytes found 0 are left 0, so the next draw
// pass still rebuilds those nodes.
GUEST_FUNCTION(0x1E7320, SceneNode_ComputeWorldMatrix) {
  uint32_t self = c.g_ecx;
  // The title collects the chain in a stack array of 31 entries without a bound; a deeper (or
  // circular) chain would run over its stack. The walk stops at 31 nodes instead.
  uint32_t chain[kWorldChainMax];
  uint32_t n = 0;
  for (uint32_t node = self; node != 0 && n < kWorldChainMax; node = ld32(node + TreeNode::kOwner)) {
    chain[n++] = node;
  }
  {
    GuestLocal m(c, 64);
    GuestLocal flags(c, 4);
    matrix4_put_identity(m.addr());
    st32(flags.addr(), 0);
    for (uint32_t i = n; i-- > 0;) {
      uint8_t valid = ld8(chain[i] + SceneNode::kWorldValid);
      c.call_this(site(1), SceneNode_ApplyLocalTransform, chain[i], m.addr(), flags.addr());
      matrix4_copy(m.addr(), c.g_eax);
      if (valid == 0) st8(chain[i] + SceneNode::kWorldValid, 0);
    }
  }
  c.g_eax = self + SceneNode::kWorld;
  c.ret(0);
}

// (source, out, flags); pops 12: out = the orientation matrix, scaled by the source's axis lengths
// (transform flag bit 1 or bit 1 of flags), turned by the node's rotation (transform flag bit 0),
// with the source's translation row.
GUEST_FUNCTION(0x1E6240, SceneNode_BuildMatrixKeepScale) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  uint32_t out = c.arg(1);
  uint32_t flags = c.arg(2);
  uint8_t tflags = ld8(self + SceneNode::kTransformFlags);
  matrix4_copy(out, guest_data::OrientationMatrix);
  {
    GuestLocal r(c, 64);
    GuestLocal s(c, 64);
    GuestLocal product(c, 64);
    GuestLocal lengths(c, 12);
    if ((tflags & TransformFlags::kLocal) != 0) {
      c.icall_this(site(1), guest_addr::BuildRotationMatrix, r.addr(), self + SceneNode::kRotation,
                   static_cast<uint32_t>(ld8(self + SceneNode::kRotationMode)));
    }
    if (((tflags | flags) & TransformFlags::kScale) != 0) {
      c.icall_this(site(2), guest_addr::Matrix_GetAxisLengths, source, lengths + 0, lengths + 4,
                   lengths + 8);
      scene_node_put_diagonal(s.addr(), ld32(lengths.addr()), ld32(lengths + Vec4::kY),
                              ld32(lengths + Vec4::kZ), ld32(guest_data::FloatOne));
      c.icall_std(site(3), guest_addr::Xgx_MatrixMultiply, product.addr(), s.addr(), out);
      matrix4_copy(out, product.addr());
    }
    if ((tflags & TransformFlags::kLocal) != 0) {
      c.icall_std(site(4), guest_addr::Xgx_MatrixMultiply, product.addr(), r.addr(), out);
      matrix4_copy(out, product.addr());
    }
  }
  guest_copy(out + 48, source + 48, 16);
  c.ret(12);
}
