#include <limits>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/plane_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace plane_tree_test {

constexpr uint32_t kTree = 0x500000;
constexpr uint32_t kOut = 0x510000;

class PlaneTreeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength, 0.0f);
    // Node 0: x = 0, front node 1, back leaf 3. Node 1: y = 2, front leaf 5, back leaf 6.
    put_node(0, 1, 0, 0, 0, 1, -3);
    put_node(1, 0, 1, 0, -2, -5, -6);
  }
  void put_node(uint32_t n, float a, float b, float cc, float d, int16_t front, int16_t back) {
    uint32_t node = kTree + 32 * n;
    put_floats(node, {a, b, cc, d});
    st16(node + PlaneTreeNode::kFront, static_cast<uint16_t>(front));
    st16(node + PlaneTreeNode::kBack, static_cast<uint16_t>(back));
  }
  std::vector<int> collect(std::vector<float> s, std::vector<float> e, uint32_t mode, float r) {
    for (uint32_t k = 0; k < 32; ++k) st16(kOut + 2 * k, 0x7777);
    EXPECT_EQ(call_this(PlaneTree_CollectSegmentLeaves, kTree, s[0], s[1], s[2], 9.0f, e[0], e[1],
                        e[2], 9.0f, kOut, mode, r),
              44);
    std::vector<int> leaves;
    for (uint32_t k = 0; k < c.g_eax; ++k) leaves.push_back(lds16(kOut + 2 * k));
    return leaves;
  }
};

TEST_F(PlaneTreeTest, FindLeafWalksToThePointsLeaf) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float x, y;
    uint32_t leaf;
  } cases[] = {
      {-1, 0, 3}, {1, 3, 5}, {1, 1, 6},
      {0, 3, 5},      // on the plane: front
      {-0.0f, 3, 5},  // a negative zero distance: front
      {nan, 3, 5},    // a NaN distance: front
  };
  for (const auto& k : cases) {
    EXPECT_EQ(call_this(PlaneTree_FindLeaf, kTree, k.x, k.y, 0.0f, 0.0f), 16);
    EXPECT_EQ(c.g_eax, k.leaf) << k.x << "," << k.y;
  }
  put_node(0, 1, 0, 0, 0, 0, 0);  // both children leaf 0
  call_this(PlaneTree_FindLeaf, kTree, 5.0f, 5.0f, 5.0f, 0.0f);
  EXPECT_EQ(c.g_eax, 0u);
}

// A segment from (-1, 1) to (1, 3) crosses x = 0 at (0, 2): the back leaf first, then the front
// part, which lies wholly in front of y = 2. Widened by EPS = 0.25 at each split, the far part
// starts before the plane and reaches both leaves of node 1.
TEST_F(PlaneTreeTest, CollectFollowsTheSegmentInOrder) {
  EXPECT_EQ(collect({-1, 1, 0}, {1, 3, 0}, 0, 0.0f), (std::vector<int>{3, 5}));
  stf32(guest_data::NormaliseMinLength, 0.25f);
  EXPECT_EQ(collect({-1, 1, 0}, {1, 3, 0}, 0, 0.0f), (std::vector<int>{3, 6, 5}));
  // Wholly on one side.
  EXPECT_EQ(collect({2, 3, 0}, {3, 4, 0}, 0, 0.0f), (std::vector<int>{5}));
  EXPECT_EQ(collect({-2, 3, 0}, {-3, 4, 0}, 0, 0.0f), (std::vector<int>{3}));
}

// Start equal to end is a point test widened by R: within R of both planes it records the front
// path first, then the back leaves, later splits first.
TEST_F(PlaneTreeTest, APointWithinTheSlabRecordsBothSides) {
  EXPECT_EQ(collect({0.5f, 2.5f, 0}, {0.5f, 2.5f, 0}, 0, 1.0f), (std::vector<int>{5, 6, 3}));
  EXPECT_EQ(collect({0.5f, 2.5f, 0}, {0.5f, 2.5f, 0}, 0, 0.25f), (std::vector<int>{5}));
  // R = 0, lying in the plane x = 0: the front child only.
  EXPECT_EQ(collect({0, 2.5f, 0}, {0, 3, 0}, 0, 0.0f), (std::vector<int>{5}));
}

// Mode 2: the half-width (|c ez| + |b ey|) + |a ex| per node, left in the offset slot.
TEST_F(PlaneTreeTest, BoxSlabModeTakesTheHalfWidthPerNode) {
  put_floats(guest_data::PlaneTreeSlabExtent, {1.0f, 0.25f, 0, 0});
  uint32_t esp0 = c.g_esp;
  // Node 0 (a = 1): R = 1, the point at x = 0.5 lies within it; node 1 (b = 1): R = 0.25, the
  // point at y = 2.5 lies beyond it.
  EXPECT_EQ(collect({0.5f, 2.5f, 0}, {0.5f, 2.5f, 0}, 2, 99.0f), (std::vector<int>{5, 3}));
  EXPECT_EQ(ldf32(esp0 - 4), 0.25f);  // the offset argument's slot
}

// The slab half-width |c Ez| + |b Ey| + |a Ex| stays on the x87 stack until it is stored. With
// the extent (1.3f, 0.7f, 2.1f) and the plane normal (0x3E988CC9, 0x3F4D42D4, 0xBF4609DE), worked
// out with exact fractions, it is 0x4024AE26 from the double sums and 0x4024AE27 from the 24-bit
// ones. A point at that first distance from the plane is in front (node 1, leaf 6) at 0x037F and
// within the slab at 0x007F, where it reaches the back leaf 3 too.
TEST_F(PlaneTreeTest, BoxSlabHalfWidthAtEachPrecision) {
  put_floats(guest_data::PlaneTreeSlabExtent, {1.3f, 0.7f, 2.1f, 0});
  put_words(kTree, {0x3E988CC9, 0x3F4D42D4, 0xBF4609DE, 0x4024AE26});
  const std::pair<uint32_t, std::vector<int>> cases[] = {{0x037F, {6}}, {0x007F, {6, 3}}};
  for (const auto& [cw, leaves] : cases) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(collect({0, 0, 0}, {0, 0, 0}, PlaneTreeWalk::kModeBoxSlab, 0.0f), leaves)
        << std::hex << cw;
  }
}

// A chain of 20 nodes, each splitting the point: the front path's leaf, then the pending backs
// from the last; the walk stops at 16 leaves.
TEST_F(PlaneTreeTest, CollectStopsAtSixteenLeaves) {
  for (uint32_t n = 0; n < 20; ++n) {
    int16_t front = n < 19 ? static_cast<int16_t>(n + 1) : -100;
    put_node(n, 1, 0, 0, 0, front, static_cast<int16_t>(-static_cast<int>(n + 1)));
  }
  std::vector<int> want = {100};
  for (int leaf = 20; leaf >= 6; --leaf) want.push_back(leaf);
  EXPECT_EQ(collect({0, 0, 0}, {0, 0, 0}, 0, 1.0f), want);
  EXPECT_EQ(ld16(kOut + 32), 0x7777u);  // nothing past the sixteenth
  // The same leaf reached twice counts once.
  for (uint32_t n = 0; n < 20; ++n) put_node(n, 1, 0, 0, 0, n < 19 ? static_cast<int16_t>(n + 1) : -7, -7);
  EXPECT_EQ(collect({0, 0, 0}, {0, 0, 0}, 0, 1.0f), (std::vector<int>{7}));
}

}  // namespace plane_tree_test
