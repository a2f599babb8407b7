/*
 * Checks the bounds routines on small hand-linked node trees, looking at call order, operands and
 * flag bits rather than real geometry. The matrix, transform and union routines are fakes; slot 25
 * writes a box that identifies its node, and the union fake records what it was given without
 * growing the target. Expected values therefore show which box was merged where, and at what
 * moment.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

namespace node_bounds_test {

constexpr uint32_t kVtable = 0x5F0000;
constexpr uint32_t kSlot4 = 0x120104;
constexpr uint32_t kSlot25 = 0x120108;
constexpr uint32_t kBox = 0x530000;
constexpr uint32_t kAccum = 0x530100;

class NodeBoundsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_vtable(kVtable, {0, 0, 0, 0, kSlot4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, kSlot25});
    update_ = &fake(kSlot4, "slot 4");
    own_ = &fake(kSlot25, "slot 25").pops(8).does([](GuestContext& g, const FakeCall& k) {
      // Each node's own box: its address's low byte as the maximum x.
      for (uint32_t w = 0; w < 8; ++w) stf32(k.args[0] + 4 * w, 0.0f);
      // The node number lies in bits 8 to 15 of the address: node(2) is at 0x510200, so its
      // maximum x becomes 2.
      stf32(k.args[0] + 16, static_cast<float>((g.g_ecx >> 8) & 0xFF));
    });
    local_ = &fake(guest_addr::SceneNode_BuildLocalMatrix, "SceneNode_BuildLocalMatrix").pops(4);
    transform_ = &fake(guest_addr::Aabb_Transform, "Aabb_Transform").pops(4);
    union_ = &fake(guest_addr::BoundingBox_Union, "BoundingBox_Union")
                  .pops(4)
                  .does([this](GuestContext& g, const FakeCall& k) {
                    // The value is read during the call because the routine reuses one temporary
                    // box for successive children, so its address alone would not tell them apart
                    // later.
                    merged_.push_back({g.g_ecx, ldf32(k.args[0] + 16)});
                  });
  }
  // The spacing of 0x100 puts the index in the address bits that the slot 25 fake turns into a
  // box.
  static uint32_t node(int i) { return 0x510000 + 0x100 * static_cast<uint32_t>(i); }
  // Builds the child list in the given order. Links point at the list node 4 bytes into a child,
  // not at its start, and a zero link ends the list.
  void link(uint32_t parent, const std::vector<uint32_t>& children) {
    put_object(parent, kVtable);
    size_t n = children.size();
    for (size_t i = 0; i < n; ++i) {
      put_object(children[i], kVtable);
      st32(children[i] + TreeNode::kNext, i + 1 == n ? 0 : children[i + 1] + 4);
      st32(children[i] + TreeNode::kOwner, parent);
    }
    st32(parent + TreeNode::kChildHead, n == 0 ? 0 : children[0] + 4);
  }
  FakeGuestFunction* update_ = nullptr;
  FakeGuestFunction* own_ = nullptr;
  FakeGuestFunction* local_ = nullptr;
  FakeGuestFunction* transform_ = nullptr;
  FakeGuestFunction* union_ = nullptr;
  struct Merge {
    uint32_t into;
    float max_x;  // what was merged: the child's box at that time
    bool operator==(const Merge&) const = default;
  };
  std::vector<Merge> merged_;
};

TEST_F(NodeBoundsTest, UpdateWithoutRecursionUsesTheChildrensStoredBoxes) {
  link(node(0), {node(1), node(2)});
  stf32(node(1) + SceneNode::kBox + 16, 50.0f);
  stf32(node(2) + SceneNode::kBox + 16, 60.0f);
  st8(node(0) + SceneNode::kState, 0x41);
  // The argument 0x100 is nonzero but its low byte is zero, so it must not count as a request to
  // recurse.
  EXPECT_EQ(call_this(SceneNode_UpdateBounds, node(0), 0x100u), 4);
  EXPECT_EQ(own_->count(), 1u) << "the children are not brought up to date";
  EXPECT_EQ(own_->call(0).args[0], node(0) + 44);
  EXPECT_EQ(own_->call(0).args[1], 2u);
  // The values 50 and 60 are those stored in the children beforehand; had slot 25 run on them, 1
  // and 2 would appear instead.
  EXPECT_EQ(merged_, (std::vector<Merge>{{node(0) + 44, 50}, {node(0) + 44, 60}}));
  EXPECT_EQ(local_->call(1).ecx, node(2));
  // The matrix built for the second child must be the very buffer handed to the transform.
  EXPECT_EQ(transform_->call(1).args[0], local_->call(1).args[0]);
  EXPECT_EQ(union_->call(1).args[0], transform_->call(1).ecx) << "the carried copy is merged";
  EXPECT_EQ(ldf32(node(2) + SceneNode::kBox + 16), 60.0f) << "the child's own box untouched";
  // Marking the box computed adds bit 1 and keeps the other state bits: 0x41 becomes 0x43.
  EXPECT_EQ(ld8(node(0) + SceneNode::kState), 0x43u);
}

TEST_F(NodeBoundsTest, UpdateWithRecursionBringsGrandchildrenUpFirst) {
  link(node(0), {node(1)});
  link(node(1), {node(2)});
  put_object(node(2), kVtable);
  call_this(SceneNode_UpdateBounds, node(0), 1u);
  std::vector<uint32_t> own;
  for (const FakeCall& k : own_->calls()) own.push_back(k.ecx);
  // Own boxes are computed from the parent down, since slot 25 runs before the loop over the
  // children, while the merges below run from the deepest node up.
  EXPECT_EQ(own, (std::vector<uint32_t>{node(0), node(1), node(2)}));
  // Node 1 merges node 2's fresh box (2) before node 0 merges node 1's (1, grown by the fake
  // union only in the record).
  EXPECT_EQ(merged_, (std::vector<Merge>{{node(1) + 44, 2}, {node(0) + 44, 1}}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ld8(node(i) + SceneNode::kState), 2u) << i;
}

TEST_F(NodeBoundsTest, UpdateOfALeafKeepsItsOwnBox) {
  // With a zero child head the loop body never runs, so slot 25 is the sole call and its box
  // stands.
  link(node(3), {});
  call_this(SceneNode_UpdateBounds, node(3), 1u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"slot 25"});
  EXPECT_EQ(ldf32(node(3) + SceneNode::kBox + 16), 3.0f);
  EXPECT_EQ(ld8(node(3) + SceneNode::kState), 2u);
}

TEST_F(NodeBoundsTest, AccumulateBoxTransformsMergesOrCopies) {
  struct Case {
    uint32_t flags;
    std::vector<std::string> calls;
    bool copied;
  };
  // Bit 1 skips the matrix and the transform; bit 0 chooses a union over a plain copy. The four
  // values cover both choices independently.
  for (const Case& k : std::vector<Case>{
           {0, {"SceneNode_BuildLocalMatrix", "Aabb_Transform"}, true},
           {1, {"SceneNode_BuildLocalMatrix", "Aabb_Transform", "BoundingBox_Union"}, false},
           {2, {}, true},
           {3, {"BoundingBox_Union"}, false}}) {
    clear_calls();
    put_floats(kBox, {1, 2, 3, 4, 5, 6, 7, 8});
    put_floats(kAccum, {9, 9, 9, 9, 9, 9, 9, 9});
    // The fake changes the box in place, as the routine expects of the transform, so the caller's
    // own box is altered too.
    transform_->does([](GuestContext& g, const FakeCall&) { stf32(g.g_ecx, -1.0f); });
    EXPECT_EQ(call_this(SceneNode_AccumulateBox, node(0), kBox, kAccum, k.flags), 12);
    EXPECT_EQ(call_log(), k.calls) << k.flags;
    bool transformed = (k.flags & 2) == 0;
    EXPECT_EQ(ldf32(kBox), transformed ? -1.0f : 1.0f);
    // A copy must match the box as it is after the transform, which fixes the order of the two
    // steps. In the merge cases the nines remain because the fake union writes nothing.
    EXPECT_EQ(floats_at(kAccum, 8), k.copied ? floats_at(kBox, 8) : std::vector<float>(8, 9.0f));
    if ((k.flags & 1) != 0) {
      EXPECT_EQ(union_->calls().back().ecx, kAccum);
      EXPECT_EQ(union_->calls().back().args[0], kBox);
    }
    if (transformed) {
      EXPECT_EQ(transform_->calls().back().ecx, kBox);
    }
  }
}

TEST_F(NodeBoundsTest, RateNodeBoundsAreZeroUnlessKept) {
  put_floats(kBox, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(call_this(RateNode_GetBounds, node(0), kBox, 1u), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(floats_at(kBox, 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  // Flags of 2 leave bit 0 clear, so the box is zeroed; AL is 0 whether or not it is kept.
  call_this(RateNode_GetBounds, node(0), kBox, 2u);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(floats_at(kBox, 8), std::vector<float>(8, 0.0f));
}

TEST_F(NodeBoundsTest, RefreshOnlyForUpdatedNodes) {
  link(node(0), {});
  // 0x09 has bit 1 clear, so the refresh must neither make a call nor touch the flags, even though
  // bit 3 is set.
  st8(node(0) + TreeNode::kFlags, 0x09);
  EXPECT_EQ(call_this(SceneNode_RefreshBounds, node(0)), 0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld8(node(0) + TreeNode::kFlags), 0x09u);
  st8(node(0) + TreeNode::kFlags, 0x0A);
  call_this(SceneNode_RefreshBounds, node(0));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot 4", "slot 25"}));
  // From 0x0A the refresh clears bit 3 and leaves bit 1, giving 0x02; a second refresh would
  // therefore do the work again unless slot 4 cleared that bit.
  EXPECT_EQ(ld8(node(0) + TreeNode::kFlags), 0x02u);
  EXPECT_EQ(ld8(node(0) + SceneNode::kState), 2u);
}

}  // namespace node_bounds_test
