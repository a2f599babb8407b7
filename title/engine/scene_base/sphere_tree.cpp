// Sphere trees: whether a point with a margin, or a segment, reaches any leaf box. Both walk the
// tree depth first with an explicit stack in the scratch arena, children from the highest index
// down, entering an inner child at once and stopping at the first leaf box that answers.
#include "title/engine/scene_base/sphere_tree.h"

#include <functional>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"

namespace {

uint32_t sphere_vector(uint32_t vectors, uint32_t index) {
  return vectors + SphereTreeNode::kVectorSize * index;
}

// The walk below the root over the stack at `stack`: passes(sphere vector) tests a child of a
// node, hits(box) a leaf's box. 1 at the first box hit, 0 when the tree is done. A non-zero
// mask_slot gets the current node's child mask whenever it changes.
uint32_t sphere_tree_walk(uint32_t root, uint32_t vectors, uint32_t stack, uint32_t mask_slot,
                          const std::function<bool(uint32_t)>& passes,
                          const std::function<bool(uint32_t)>& hits) {
  int32_t depth = 0;
  uint32_t node = root;
  uint32_t mask = 0;
  int32_t k = 0;
  bool enter = true;
  for (;;) {
    if (enter) {
      uint32_t count = ld16(node + SphereTreeNode::kCount);
      uint32_t first = ld16(node + SphereTreeNode::kFirst);
      mask = 0;
      for (uint32_t i = 0; i < count; ++i) {
        if (passes(sphere_vector(vectors, first + i))) mask |= 1u << (i & 31);
      }
      if (mask_slot != 0) st32(mask_slot, mask);
      if (mask != 0) {
        uint32_t entry = stack + SphereTreeStack::kEntrySize * static_cast<uint32_t>(depth);
        st32(entry + SphereTreeStack::kNode, node);
        st16(entry + SphereTreeStack::kMask, static_cast<uint16_t>(mask));
        st16(entry + SphereTreeStack::kRemaining, static_cast<uint16_t>(count));
        k = static_cast<int32_t>(count);
      } else {
        k = 0;
      }
      enter = false;
    }
    while (k > 0) {
      --k;
      if ((mask & (1u << (k & 31))) == 0) continue;
      uint32_t field = node + SphereTreeNode::kChildren + 2 * static_cast<uint32_t>(k);
      uint32_t child = field + static_cast<uint32_t>(lds16(field));
      if (ld16(child + SphereTreeNode::kCount) != 0) {
        uint32_t entry = stack + SphereTreeStack::kEntrySize * static_cast<uint32_t>(depth);
        st16(entry + SphereTreeStack::kRemaining, static_cast<uint16_t>(k));
        ++depth;
        node = child;
        enter = true;
        break;
      }
      if (hits(sphere_vector(vectors, ld16(child + SphereTreeNode::kFirst)))) return 1;
    }
    if (enter) continue;
    // Back up to the deepest node with children left.
    for (;;) {
      --depth;
      if (depth < 0) return 0;
      uint32_t entry = stack + SphereTreeStack::kEntrySize * static_cast<uint32_t>(depth);
      k = lds16(entry + SphereTreeStack::kRemaining);
      if (k <= 0) continue;
      node = ld32(entry + SphereTreeStack::kNode);
      mask = ld16(entry + SphereTreeStack::kMask);
      if (mask_slot != 0) st32(mask_slot, mask);
      break;
    }
  }
}

}  // namespace

// cdecl (root, vectors, point, margin): AL = 1 when the point widened by the margin lies in a leaf
// box reached through child spheres that the sphere of radius margin - point.w around it meets.
// Without 256 bytes of scratch the answer is 0 (the title would walk with its stack at guest
// address 0).
GUEST_FUNCTION(0x1EB070, SphereTree_ContainsPoint) {
  uint32_t root = c.arg(0);
  uint32_t vectors = c.arg(1);
  uint32_t point = c.arg(2);
  uint32_t margin = c.arg(3);
  float m = c.arg_f32(3);
  uint32_t result = 0;
  {
    GuestLocal mark(c, SphereTreeStack::kMarkSize, 4);
    st32(mark.addr(), 0);
    c.icall_this(site(1), guest_addr::ScratchStack_Alloc, mark.addr(), SphereTreeStack::kBytes);
    uint32_t stack = c.g_eax;
    auto box_holds = [&](uint32_t n, uint32_t box) {
      c.icall_this(site(n), guest_addr::Aabb_ContainsPoint, box, point, margin);
      return c.al() != 0;
    };
    if (ld16(root + SphereTreeNode::kCount) == 0) {
      result = box_holds(2, vectors) ? 1 : 0;
    } else if (stack != 0) {
      float px = ldf32(point), py = ldf32(point + Vec4::kY), pz = ldf32(point + Vec4::kZ),
            pw = ldf32(point + Vec4::kW);
      auto passes = [&](uint32_t s) {
        float dx = ldf32(s) - px, dy = ldf32(s + Vec4::kY) - py, dz = ldf32(s + Vec4::kZ) - pz;
        float l2 = dx * dx + (dz * dz + dy * dy);
        float limit = (ldf32(s + Vec4::kW) - pw) + m;
        return l2 <= limit * limit;
      };
      result = sphere_tree_walk(root, vectors, stack, 0, passes,
                                [&](uint32_t box) { return box_holds(3, box); });
    }
    c.icall_this(site(4), guest_addr::ScratchStack_Free, mark.addr());
  }
  c.set_al(static_cast<uint8_t>(result));
  c.ret(0);
}

// cdecl (root, vectors, segment {origin, delta}): AL = 1 when the segment meets a leaf box reached
// through child spheres that it comes nearer to than their radius. The first argument slot holds
// the current child mask. Without 256 bytes of scratch the answer is 0 (the title would walk with
// its stack at guest address 0).
GUEST_FUNCTION(0x1ECEB0, SphereTree_SegmentHitsLeafBox) {
  uint32_t root = c.arg(0);
  uint32_t vectors = c.arg(1);
  uint32_t segment = c.arg(2);
  uint32_t mask_slot = c.g_esp + 4;
  uint32_t result = 0;
  {
    GuestLocal v(c, SphereTreeStack::kMarkSize + 16, 4);  // the mark, then a centre
    uint32_t mark = v.addr();
    uint32_t centre = v + SphereTreeStack::kMarkSize;
    st32(mark, 0);
    c.icall_this(site(1), guest_addr::ScratchStack_Alloc, mark, SphereTreeStack::kBytes);
    uint32_t stack = c.g_eax;
    auto box_met = [&](uint32_t n, uint32_t box) {
      c.icall_this(site(n), guest_addr::Aabb_IntersectsSegment, box, segment, segment + 16);
      return c.al() != 0;
    };
    if (ld16(root + SphereTreeNode::kCount) == 0) {
      result = box_met(2, vectors) ? 1 : 0;
    } else if (stack != 0) {
      auto passes = [&](uint32_t s) {
        guest_copy(centre, s, 12);
        st32(centre + Vec4::kW, 0);
        c.icall_cdecl(site(3), guest_addr::PointSegment_SqrDistance, centre, segment, 0u);
        float d = static_cast<float>(c.fpop());
        float r = ldf32(s + Vec4::kW);
        return d < r * r;
      };
      result = sphere_tree_walk(root, vectors, stack, mask_slot, passes,
                                [&](uint32_t box) { return box_met(4, box); });
    }
    c.icall_this(site(5), guest_addr::ScratchStack_Free, mark);
  }
  c.set_al(static_cast<uint8_t>(result));
  c.ret(0);
}
