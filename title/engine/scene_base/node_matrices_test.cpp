/*
 * Exercises the node matrix functions on records laid out by hand in guest memory, comparing
 * matrix elements exactly. The fixture swaps the rotation builder and the axis-length routine for
 * fakes with fixed results, so expected matrices can be worked out by hand. Tests set transform
 * flags, scale and valid bytes on prepared nodes, call a function and read back its matrix; most
 * also check the argument bytes popped. Matrices hold four floats per row with the translation in
 * elements 12 to 14, so in a product the left operand acts first.
 */
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace node_matrices_test {

using M16 = std::array<float, 16>;

// The nodes lie 0x1000 apart and the matrices 0x100 apart; a matrix takes 64 bytes, so writing one
// cannot spill into the next.
constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kParentNode = 0x501000;
constexpr uint32_t kOut = 0x520000;
constexpr uint32_t kParentMatrix = 0x520100;
constexpr uint32_t kExtra = 0x520200;
constexpr uint32_t kSource = 0x520300;
constexpr uint32_t kFlags = 0x520400;

constexpr M16 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// What the rotation builder stands in with: a quarter turn about Z (x goes to y).
constexpr M16 kTurnZ = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// A translation by (10, 20, 30).
constexpr M16 kShift = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
// A scale by 2 on x.
constexpr M16 kStretchX = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class NodeMatricesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The code under test reads both constants from guest memory: the unit also fills the last
    // element of the translation row, and the thousandth is the scale epsilon.
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatThousandth, {0.001f});
    // The output address arrives in ecx and the two stack arguments, rotation address and mode,
    // account for the 8 bytes popped. The fake ignores both, so a node's rotation values never
    // affect a result.
    rotation_ = &fake(guest_addr::BuildRotationMatrix, "BuildRotationMatrix")
                     .pops(8)
                     .does([](GuestContext& g, const FakeCall&) { put(g.g_ecx, kTurnZ); });
    lengths_ = &fake(guest_addr::Matrix_GetAxisLengths, "Matrix_GetAxisLengths")
                    .pops(12)
                    .does([](GuestContext&, const FakeCall& k) {
                      // The arguments are the addresses that receive the lengths. Three different
                      // values make a swapped axis visible in the product.
                      stf32(k.args[0], 2.0f);
                      stf32(k.args[1], 3.0f);
                      stf32(k.args[2], 4.0f);
                    });
    node(kNode);
    node(kParentNode);
  }
  static void put(uint32_t at, const M16& m) {
    for (int k = 0; k < 16; ++k) stf32(at + 4 * k, m[k]);
  }
  static M16 get(uint32_t at) {
    M16 m;
    for (int k = 0; k < 16; ++k) m[k] = ldf32(at + 4 * k);
    return m;
  }
  // A node with position (5, 6, 7), a rotation record, mode 4, unit scale.
  void node(uint32_t n) {
    // The fourth value, 99, must not turn up in a result: the translation copies only 12 bytes and
    // takes its last element from the unit constant.
    put_floats(n + SceneNode::kPosition, {5, 6, 7, 99});
    put_floats(n + SceneNode::kRotation, {0.1f, 0.2f, 0.3f, 0.4f});
    put_floats(n + SceneNode::kScale, {1, 1, 1, 1});
    st8(n + SceneNode::kRotationMode, 4);
    // Both nodes point at the same extra matrix, so changing it for one changes it for the other.
    st32(n + SceneNode::kExtraMatrix, kExtra);
    put(kExtra, kShift);
  }
  FakeGuestFunction* rotation_ = nullptr;
  FakeGuestFunction* lengths_ = nullptr;
};

TEST_F(NodeMatricesTest, LocalMatrixFromTheTransformFields) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    uint8_t tflags;
    std::array<float, 4> scale;
    M16 expected;
  };
  // With scale (2, 3, 4) the diagonal multiplies the rows of the turn, giving 2 in row 0 and -3 in
  // row 1. The scale's w of 9 never shows, because the translation is written over row 3
  // afterwards. A NaN in y counts as different from the unit and spoils the whole of row 1. The
  // extra matrix adds (10, 20, 30) to (5, 6, 7); bit 3 gives the same result as bit 2 here, since
  // this function has no parent to apply.
  for (const Case& k : std::vector<Case>{
           {"no local transform", 0x12, {2, 2, 2, 2}, kIdentity},
           {"rotation and position", 0x01, {2, 2, 2, 2},
            {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}},
           {"unit scale", 0x03, {1, 1, 1, 9}, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}},
           {"scale x", 0x03, {2, 3, 4, 9}, {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1}},
           {"scale z just past the epsilon", 0x03, {1, 1, 1.001f, 9},
            {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1.001f, 0, 5, 6, 7, 1}},
           {"scale z just inside the epsilon", 0x03, {1, 1, 1.0009f, 9},
            {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}},
           {"unordered scale", 0x03, {1, nan, 1, 1},
            {0, 1, 0, 0, nan, nan, nan, nan, 0, 0, 1, 0, 5, 6, 7, 1}},
           {"extra matrix", 0x05, {1, 1, 1, 1},
            {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 15, 26, 37, 1}},
           {"extra then parent", 0x09, {1, 1, 1, 1},
            {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 15, 26, 37, 1}}}) {
    st8(kNode + SceneNode::kTransformFlags, k.tflags);
    put_floats(kNode + SceneNode::kScale, {k.scale[0], k.scale[1], k.scale[2], k.scale[3]});
    // The output starts as a stretch, so the identity case fails if element 0 keeps its old 2.
    put(kOut, kStretchX);
    EXPECT_EQ(call_this(SceneNode_BuildLocalMatrix, kNode, kOut), 4);
    M16 got = get(kOut);
    for (int e = 0; e < 16; ++e) {
      // NaN compares unequal even to itself, so those elements need their own check.
      if (std::isnan(k.expected[e])) {
        EXPECT_TRUE(std::isnan(got[e])) << k.what << " element " << e;
      } else {
        EXPECT_EQ(got[e], k.expected[e]) << k.what << " element " << e;
      }
    }
  }
  // The first case returns before any rotation is built, so call 0 belongs to the second case. The
  // literal 216 pins the rotation's offset independently of the named constant.
  ASSERT_GE(rotation_->count(), 1u);
  EXPECT_EQ(rotation_->call(0).ecx, kOut);
  EXPECT_EQ(rotation_->call(0).args[0], kNode + 216);
  EXPECT_EQ(rotation_->call(0).args[1], 4u);
}

TEST_F(NodeMatricesTest, ApplyScaleUsesTheWholeDiagonalIncludingW) {
  put_floats(kNode + SceneNode::kScale, {2, 3, 4, 0.5f});
  put(kOut, kShift);
  EXPECT_EQ(call_this(SceneNode_ApplyScale, kNode, kOut), 4);
  // Row 3 is multiplied by w: (10, 20, 30, 1) x 0.5 = (5, 10, 15, 0.5). A translation written
  // before scaling would therefore be altered, which is why the callers write it afterwards.
  EXPECT_EQ(get(kOut), (M16{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 10, 15, 0.5f}));
}

TEST_F(NodeMatricesTest, ApplyExtraMatrixUsesTheParentOnlyWithBit3) {
  put(kParentMatrix, kStretchX);
  struct Case {
    uint8_t tflags;
    M16 expected;
  };
  // Bit 3 multiplies by the parent last, doubling column 0: -1 becomes -2 and the translated x of
  // 10 becomes 20.
  for (const Case& k : std::vector<Case>{
           {0x04, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}},
           {0x08, {0, 1, 0, 0, -2, 0, 0, 0, 0, 0, 1, 0, 20, 20, 30, 1}}}) {
    st8(kNode + SceneNode::kTransformFlags, k.tflags);
    put(kOut, kTurnZ);
    EXPECT_EQ(call_this(SceneNode_ApplyExtraMatrix, kNode, kOut, kParentMatrix), 8);
    EXPECT_EQ(get(kOut), k.expected) << int{k.tflags};
  }
}

TEST_F(NodeMatricesTest, ApplyLocalTransformRebuildsOnlyWhenAsked) {
  put(kParentMatrix, kStretchX);
  const M16 stale = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  struct Case {
    const char* what;
    uint8_t tflags;
    uint8_t valid;
    uint32_t flags_in;
    uint32_t flags_out;
    M16 expected;
  };
  // local = turn, translated by (5, 6, 7); x parent stretches x.
  const M16 local_then_parent = {0, 1, 0, 0, -2, 0, 0, 0, 0, 0, 1, 0, 10, 6, 7, 1};
  // The outgoing flags are the incoming ones, plus the low four transform bits, plus 0x80 on a
  // rebuild; the unrelated 0x100 survives. Bit 2 rebuilds even a valid node but leaves the parent
  // out, so x is 5 + 10 = 15; bit 3 brings it in, giving 30.
  for (const Case& k : std::vector<Case>{
           {"valid", 0x13, 1, 0, 0x03, stale},
           {"valid, a matrix above rebuilt", 0x13, 1, 0x80, 0x83, local_then_parent},
           {"stale", 0x13, 0, 0x100, 0x183, local_then_parent},
           {"no local transform", 0x10, 0, 0, 0x80, kStretchX},
           {"extra matrix alone, valid", 0x05, 1, 0, 0x85,
            {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 15, 26, 37, 1}},
           {"extra then parent, valid", 0x09, 1, 0, 0x89,
            {0, 1, 0, 0, -2, 0, 0, 0, 0, 0, 1, 0, 30, 26, 37, 1}}}) {
    st8(kNode + SceneNode::kTransformFlags, k.tflags);
    st8(kNode + SceneNode::kWorldValid, k.valid);
    // A rebuild adds 0x04 and must keep the bits already set, hence 0x45.
    st8(kNode + SceneNode::kState, 0x41);
    put(kNode + SceneNode::kWorld, stale);
    st32(kFlags, k.flags_in);
    EXPECT_EQ(call_this(SceneNode_ApplyLocalTransform, kNode, kParentMatrix, kFlags), 8);
    EXPECT_EQ(c.g_eax, kNode + 136) << k.what;
    EXPECT_EQ(ld32(kFlags), k.flags_out) << k.what;
    EXPECT_EQ(get(kNode + SceneNode::kWorld), k.expected) << k.what;
    // An incoming 0x80 itself forces a rebuild, so this bit in the expected flags marks exactly
    // the rebuilt cases.
    bool rebuilt = (k.flags_out & 0x80) != 0;
    EXPECT_EQ(ld8(kNode + SceneNode::kWorldValid), rebuilt ? 1 : k.valid) << k.what;
    EXPECT_EQ(ld8(kNode + SceneNode::kState), rebuilt ? 0x45 : 0x41) << k.what;
  }
}

// No owner is set here, so the walk depends on that word reading 0 to end after one node.
TEST_F(NodeMatricesTest, ComputeWorldMatrixOfALoneNodeIsItsLocalMatrix) {
  st8(kNode + SceneNode::kTransformFlags, 0x13);
  st8(kNode + SceneNode::kWorldValid, 1);
  put(kNode + SceneNode::kWorld, kShift);  // valid but stale: not rebuilt, flags start at 0
  EXPECT_EQ(call_this(SceneNode_ComputeWorldMatrix, kNode), 0);
  EXPECT_EQ(c.g_eax, kNode + 136);
  EXPECT_EQ(get(kNode + SceneNode::kWorld), kShift);
  st8(kNode + SceneNode::kWorldValid, 0);
  call_this(SceneNode_ComputeWorldMatrix, kNode);
  EXPECT_EQ(get(kNode + SceneNode::kWorld), (M16{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}));
  EXPECT_EQ(ld8(kNode + SceneNode::kWorldValid), 0u) << "a 0 found is put back";
}

TEST_F(NodeMatricesTest, ComputeWorldMatrixCarriesAStaleOwnerDownTheChain) {
  st32(kNode + TreeNode::kOwner, kParentNode);
  st8(kNode + SceneNode::kTransformFlags, 0x13);
  // The child is valid, so only the 0x80 handed down by its stale owner makes it rebuild. Its
  // position (5, 6, 7) is turned to (-6, 5, 7), then moved by the owner's (5, 6, 7) to (-1, 11,
  // 14).
  st8(kNode + SceneNode::kWorldValid, 1);
  put(kNode + SceneNode::kWorld, kShift);
  st8(kParentNode + SceneNode::kTransformFlags, 0x13);
  st8(kParentNode + SceneNode::kWorldValid, 0);
  call_this(SceneNode_ComputeWorldMatrix, kNode);
  // parent = turn + (5, 6, 7); child = turn + (5, 6, 7), then the parent's: a half turn.
  EXPECT_EQ(get(kNode + SceneNode::kWorld),
            (M16{-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, -1, 11, 14, 1}));
  EXPECT_EQ(ld8(kParentNode + SceneNode::kWorldValid), 0u);
  EXPECT_EQ(ld8(kNode + SceneNode::kWorldValid), 1u);
  EXPECT_EQ(rotation_->count(), 2u);
  EXPECT_EQ(rotation_->call(0).ecx, kParentNode + 136) << "from the root down";
}

// The title collects the owner chain into a 31-entry stack array without a bound; the walk stops
// at 31 nodes, so a deeper or circular chain neither runs over the stack nor loops for ever.
TEST_F(NodeMatricesTest, ComputeWorldMatrixStopsAt31Nodes) {
  constexpr uint32_t kChain = 0x540000;
  // The owner links form a ring with no 0 in it, so only the node count can end the walk.
  for (uint32_t i = 0; i < 40; ++i) {
    uint32_t n = kChain + 0x100 * i;
    st32(n + TreeNode::kOwner, i + 1 < 40 ? n + 0x100 : kChain);  // the last owns the first
    // Without the local transform a visited node just copies the matrix above, here the identity,
    // while an unvisited one keeps its shift.
    st8(n + SceneNode::kTransformFlags, 0x10);
    st8(n + SceneNode::kWorldValid, 0);
    put(n + SceneNode::kWorld, kShift);
  }
  uint32_t esp = c.g_esp;
  EXPECT_EQ(call_this(SceneNode_ComputeWorldMatrix, kChain), 0);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(get(kChain + SceneNode::kWorld), kIdentity);
  EXPECT_EQ(get(kChain + 0x100 * 30 + SceneNode::kWorld), kIdentity) << "the 31st node";
  EXPECT_EQ(get(kChain + 0x100 * 31 + SceneNode::kWorld), kShift) << "beyond the chain";
}

TEST_F(NodeMatricesTest, BuildMatrixKeepScaleCombinesRotationAxisLengthsAndTranslation) {
  // An identity orientation leaves only the lengths and the turn visible in the upper rows.
  put(guest_data::OrientationMatrix, kIdentity);
  // The sevens must not reach the output; only row 3 is copied, including its last element, 4.
  put(kSource, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 1, 2, 3, 4});
  struct Case {
    uint8_t tflags;
    uint32_t flags;
    M16 expected;
    size_t rotations, lengths;
  };
  // The turn is the left operand here, so the lengths scale columns: row 0 gets 3 and row 1 gets
  // -2, unlike the local matrix, where scale comes first. The second case shows that the flags
  // argument alone can ask for the lengths.
  for (const Case& k : std::vector<Case>{
           {0x00, 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 4}, 0, 0},
           {0x00, 2, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 4}, 0, 1},
           {0x01, 0, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 4}, 1, 0},
           {0x03, 0, {0, 3, 0, 0, -2, 0, 0, 0, 0, 0, 4, 0, 1, 2, 3, 4}, 1, 1}}) {
    // Call counts are compared per case, so earlier calls have to be dropped first.
    rotation_->clear();
    lengths_->clear();
    st8(kNode + SceneNode::kTransformFlags, k.tflags);
    EXPECT_EQ(call_this(SceneNode_BuildMatrixKeepScale, kNode, kSource, kOut, k.flags), 12);
    EXPECT_EQ(get(kOut), k.expected) << int{k.tflags} << " " << k.flags;
    EXPECT_EQ(rotation_->count(), k.rotations);
    ASSERT_EQ(lengths_->count(), k.lengths);
    if (k.lengths != 0) {
      EXPECT_EQ(lengths_->call(0).ecx, kSource);
    }
  }
}

}  // namespace node_matrices_test
