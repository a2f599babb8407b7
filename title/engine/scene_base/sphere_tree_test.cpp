#include <cmath>
#include <set>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/sphere_tree.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"

namespace sphere_tree_test {

constexpr uint32_t kTree = 0x500000;     // nodes, 0x40 apart
constexpr uint32_t kVectors = 0x510000;
constexpr uint32_t kPoint = 0x520000;
constexpr uint32_t kSegment = 0x520100;
constexpr uint32_t kStack = 0x530000;
constexpr uint32_t node(uint32_t n) { return kTree + 0x40 * n; }
constexpr uint32_t vec(uint32_t i) { return kVectors + 16 * i; }

class SphereTreeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    alloc_ = &fake(guest_addr::ScratchStack_Alloc, "ScratchAlloc").pops(4).returns(kStack);
    free_ = &fake(guest_addr::ScratchStack_Free, "ScratchFree");
    contains_ = &fake(guest_addr::Aabb_ContainsPoint, "BoxContains").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          boxes_.push_back(k.ecx);
          g.g_eax = hit_boxes_.count(k.ecx) ? 1 : 0;
        });
    intersects_ = &fake(guest_addr::Aabb_IntersectsSegment, "BoxSegment").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          boxes_.push_back(k.ecx);
          g.g_eax = hit_boxes_.count(k.ecx) ? 1 : 0;
        });
  }
  // Node n: children given as node numbers, first vector `first`.
  void put_node(uint32_t n, uint16_t first, std::vector<uint32_t> children) {
    st16(node(n) + SphereTreeNode::kCount, static_cast<uint16_t>(children.size()));
    st16(node(n) + SphereTreeNode::kFirst, first);
    for (uint32_t i = 0; i < children.size(); ++i) {
      uint32_t field = node(n) + 4 + 2 * i;
      st16(field, static_cast<uint16_t>(node(children[i]) - field));
    }
  }
  void put_leaf(uint32_t n, uint16_t box) { put_node(n, box, {}); }
  // The point test's answer, checking that the scratch block is given back.
  uint32_t contains(float margin) {
    boxes_.clear();
    clear_calls();
    EXPECT_EQ(call_std(SphereTree_ContainsPoint, kTree, kVectors, kPoint, margin), 0);  // cdecl
    EXPECT_EQ(free_->count(), 1u);
    if (alloc_->count() == 1) {
      EXPECT_EQ(free_->call(0).ecx, alloc_->call(0).ecx);
    }
    return c.al();
  }

  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* free_ = nullptr;
  FakeGuestFunction* contains_ = nullptr;
  FakeGuestFunction* intersects_ = nullptr;
  std::vector<uint32_t> boxes_;
  std::set<uint32_t> hit_boxes_;
};

// A root with two leaf children whose spheres (radius 2 at x = 0 and x = 3) both reach the point
// (1, 0, 0): child 1's box is tried first, then child 0's.
TEST_F(SphereTreeTest, PointTriesTheChildrenFromTheHighestIndex) {
  put_node(0, 0, {1, 2});
  put_leaf(1, 4);
  put_leaf(2, 6);
  put_floats(vec(0), {0, 0, 0, 2});
  put_floats(vec(1), {3, 0, 0, 2});
  put_floats(kPoint, {1, 0, 0, 0});
  hit_boxes_ = {vec(4)};
  EXPECT_EQ(contains(0.0f), 1u);
  EXPECT_EQ(boxes_, (std::vector<uint32_t>{vec(6), vec(4)}));
  EXPECT_EQ(contains_->call(0).args[0], kPoint);
  // Outside both spheres: no box test. A margin of 3 brings the point (-4, 0, 0) within child 0.
  put_floats(kPoint, {-4, 0, 0, 0});
  EXPECT_EQ(contains(0.0f), 0u);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(contains(3.0f), 1u);
  EXPECT_EQ(boxes_, (std::vector<uint32_t>{vec(4)}));
  // The point's w shrinks the spheres: w = 2 at (1, 0, 0) leaves only a margin of 0.5 short.
  put_floats(kPoint, {1, 0, 0, 2});
  EXPECT_EQ(contains(0.5f), 0u);
}

// Root children: 0 inner (its leaf holds the point), 1 a leaf, 2 inner with two leaves; every
// sphere passes. The walk goes 2's leaves (high first), 1's box, then 0's leaf.
TEST_F(SphereTreeTest, PointWalksDepthFirstToTheFirstHoldingLeaf) {
  put_node(0, 0, {1, 2, 3});
  put_node(1, 3, {4});
  put_leaf(2, 10);
  put_node(3, 4, {5, 6});
  put_leaf(4, 12);
  put_leaf(5, 14);
  put_leaf(6, 16);
  for (uint32_t i = 0; i < 6; ++i) put_floats(vec(i), {0, 0, 0, 10});
  put_floats(kPoint, {0, 0, 0, 0});
  hit_boxes_ = {vec(12)};
  EXPECT_EQ(contains(0.0f), 1u);
  EXPECT_EQ(boxes_, (std::vector<uint32_t>{vec(16), vec(14), vec(10), vec(12)}));
  hit_boxes_.clear();
  EXPECT_EQ(contains(0.0f), 0u);
  EXPECT_EQ(boxes_.size(), 4u);
}

// A root that is a leaf: the box of vectors 0 and 1 whatever its index says. No scratch: 0.
TEST_F(SphereTreeTest, PointOnALeafRootAndWithoutScratch) {
  put_leaf(0, 9);
  hit_boxes_ = {vec(0)};
  EXPECT_EQ(contains(0.0f), 1u);
  EXPECT_EQ(boxes_, (std::vector<uint32_t>{vec(0)}));
  put_node(0, 0, {1});
  put_leaf(1, 4);
  put_floats(vec(0), {0, 0, 0, 10});
  hit_boxes_ = {vec(4)};
  alloc_->returns(0);
  EXPECT_EQ(contains(0.0f), 0u);
  EXPECT_TRUE(boxes_.empty());
}

// The segment version: a child is entered when the segment's squared distance to its centre is
// below the squared radius (equal is not enough); boxes get the segment's origin and delta.
TEST_F(SphereTreeTest, SegmentEntersChildrenItComesNearTo) {
  put_node(0, 0, {1, 2, 3});
  put_leaf(1, 4);
  put_leaf(2, 6);
  put_leaf(3, 8);
  put_floats(vec(0), {1, 0, 0, 2});  // distance 1 from the centre: passes
  put_floats(vec(1), {2, 0, 0, 2});  // distance 4: exactly the radius, fails
  put_floats(vec(2), {3, 0, 0, 4});  // distance 9 below 16: passes
  auto& dist = fake(guest_addr::PointSegment_SqrDistance, "PointSegment").does(
      [](GuestContext& g, const FakeCall& k) {
        float x = ldf32(k.args[0]);
        EXPECT_EQ(ld32(k.args[0] + 12), 0u);
        EXPECT_EQ(k.args[2], 0u);
        g.fpush(static_cast<double>(x * x));
      });
  hit_boxes_ = {vec(4)};
  uint32_t esp0 = c.g_esp;
  EXPECT_EQ(call_std(SphereTree_SegmentHitsLeafBox, kTree, kVectors, kSegment), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(dist.count(), 3u);
  EXPECT_EQ(dist.call(0).args[1], kSegment);
  EXPECT_EQ(boxes_, (std::vector<uint32_t>{vec(8), vec(4)}));
  EXPECT_EQ(intersects_->call(0).args[0], kSegment);
  EXPECT_EQ(intersects_->call(0).args[1], kSegment + 16);
  EXPECT_EQ(ld32(esp0 - 12), 0x5u);  // the root slot holds the child mask
  EXPECT_EQ(free_->count(), 1u);
  // A leaf root tests vectors 0 and 1.
  boxes_.clear();
  put_leaf(0, 7);
  hit_boxes_.clear();
  call_std(SphereTree_SegmentHitsLeafBox, kTree, kVectors, kSegment);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(boxes_, (std::vector<uint32_t>{vec(0)}));
}

}  // namespace sphere_tree_test
