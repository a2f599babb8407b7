// Plane trees: the leaf that holds a point, and the leaves a segment passes through (widened into
// a slab by a fixed offset or by a box's projection).
#include "title/engine/scene_base/plane_tree.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

uint32_t plane_node(uint32_t array, int32_t n) {
  return array + PlaneTreeNode::kSize * static_cast<uint32_t>(n);
}

struct PlanePending {
  float start[4];
  float end[4];
  int32_t child;
};

}  // namespace

// (point by value: x, y, z, w): EAX = the leaf holding the point; EDX = 1 when the last plane
// test went to the back, else 0.
GUEST_FUNCTION(0x1EB930, PlaneTree_FindLeaf) {
  uint32_t array = c.g_ecx;
  float x = c.arg_f32(0), y = c.arg_f32(1), z = c.arg_f32(2);
  int32_t n = 0;
  int32_t child;
  for (;;) {
    uint32_t node = plane_node(array, n);
    float t = (y * ldf32(node + PlaneTreeNode::kB)) + (z * ldf32(node + PlaneTreeNode::kC));
    t = (x * ldf32(node + PlaneTreeNode::kA)) + t;
    float dist = ldf32(node + PlaneTreeNode::kD) + t;
    bool back = dist < 0.0f;
    c.g_edx = back ? 1 : 0;
    child = lds16(node + (back ? PlaneTreeNode::kBack : PlaneTreeNode::kFront));
    if (child < 1) break;
    n = child;
  }
  c.g_eax = static_cast<uint32_t>(-child);
  c.ret(16);
}

// (start, end by value, out, mode, offset): the distinct leaves the segment passes through, in the
// order it reaches them, at most 16, into out (16-bit); the part on the start's side of a plane is
// followed first, the far part later (at most 32 far parts wait; more are dropped). EAX = count.
// The start and end copies, and in mode 2 the offset slot, are worked on in the argument area.
GUEST_FUNCTION(0x1EB9A0, PlaneTree_CollectSegmentLeaves) {
  uint32_t array = c.g_ecx;
  uint32_t args = c.g_esp + 4;
  uint32_t s_at = args, e_at = args + 16, r_at = args + 40;
  uint32_t out = c.arg(8);
  uint32_t mode = c.arg(9);
  float u = ldf32(guest_data::FloatOne);
  float eps = ldf32(guest_data::NormaliseMinLength);
  stf32(s_at + Vec4::kW, u);
  stf32(e_at + Vec4::kW, u);
  float s[4], e[4];
  for (uint32_t k = 0; k < 4; ++k) {
    s[k] = ldf32(s_at + 4 * k);
    e[k] = ldf32(e_at + 4 * k);
  }
  PlanePending pending[PlaneTreeWalk::kMaxPending];
  uint32_t waiting = 0;
  uint32_t count = 0;
  int32_t next = 1;  // the root is node 0, entered below
  int32_t n = 0;
  bool at_node = true;
  for (;;) {
    if (at_node) {
      uint32_t node = plane_node(array, n);
      float a = ldf32(node + PlaneTreeNode::kA), b = ldf32(node + PlaneTreeNode::kB);
      float cc = ldf32(node + PlaneTreeNode::kC), d = ldf32(node + PlaneTreeNode::kD);
      float d1 = (s[3] * d) + ((s[0] * a) + ((s[1] * b) + (s[2] * cc)));
      float d2 = (e[3] * d) + ((a * e[0]) + ((e[1] * b) + (e[2] * cc)));
      if (mode == PlaneTreeWalk::kModeBoxSlab) {
        float pz = cc * ldf32(guest_data::PlaneTreeSlabExtent + Vec4::kZ);
        float py = b * ldf32(guest_data::PlaneTreeSlabExtent + Vec4::kY);
        float px = a * ldf32(guest_data::PlaneTreeSlabExtent + Vec4::kX);
        double sum = c.fprec(std::fabs(static_cast<double>(pz)) + std::fabs(static_cast<double>(py)));
        sum = c.fprec(sum + std::fabs(static_cast<double>(px)));
        stf32(r_at, static_cast<float>(sum));
      }
      float r = ldf32(r_at);
      int16_t front = lds16(node + PlaneTreeNode::kFront);
      int16_t back = lds16(node + PlaneTreeNode::kBack);
      float neg_r = 0.0f - r;
      if (d1 >= r && d2 >= r) {
        next = front;
      } else if (d1 < neg_r && d2 < neg_r) {
        next = back;
      } else {
        int side;
        float f1, f2;
        if (static_cast<double>(d1) == static_cast<double>(d2)) {
          side = 0;
          f1 = u;
          f2 = 0.0f;
        } else {
          float inv = u / (d1 - d2);
          if (d2 >= d1 || std::isnan(d1) || std::isnan(d2)) {
            side = 1;
            f1 = (eps + (d1 - r)) * inv;
            f2 = inv * (eps + (r + d1));
          } else {
            side = 0;
            f1 = (eps + (r + d1)) * inv;
            f2 = inv * ((d1 - r) - eps);
          }
        }
        auto clamp = [u](float f) {
          if (f >= u) return u;
          if (f <= 0.0f) return 0.0f;
          return f;
        };
        f1 = clamp(f1);
        f2 = clamp(f2);
        if (waiting < PlaneTreeWalk::kMaxPending) {
          PlanePending& p = pending[waiting++];
          for (uint32_t k = 0; k < 4; ++k) {
            p.start[k] = s[k] + ((e[k] - s[k]) * f2);
            p.end[k] = e[k];
          }
          p.child = side == 0 ? back : front;
        }
        for (uint32_t k = 0; k < 4; ++k) e[k] = s[k] + ((e[k] - s[k]) * f1);
        next = side == 0 ? front : back;
      }
    }
    if (next >= 1) {
      n = next;
      at_node = true;
      continue;
    }
    int32_t leaf = -next;
    bool seen = false;
    for (uint32_t k = 0; k < count; ++k) {
      if (lds16(out + 2 * k) == leaf) seen = true;
    }
    if (!seen) {
      st16(out + 2 * count, static_cast<uint16_t>(leaf));
      ++count;
      if (count == PlaneTreeWalk::kMaxLeaves) break;
    }
    if (waiting == 0) break;
    const PlanePending& p = pending[--waiting];
    for (uint32_t k = 0; k < 4; ++k) {
      s[k] = p.start[k];
      e[k] = p.end[k];
    }
    next = p.child;
    at_node = false;
  }
  for (uint32_t k = 0; k < 4; ++k) {
    stf32(s_at + 4 * k, s[k]);
    stf32(e_at + 4 * k, e[k]);
  }
  c.g_eax = count;
  c.ret(44);
}
