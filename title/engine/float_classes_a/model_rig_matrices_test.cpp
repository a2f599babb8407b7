// The model rig's node matrices over a small forest: node 0 (children 1 and 2, node 2 with child
// 3) and node 4 after it. Rotations are the identity or a half turn about z, translations whole
// numbers, so every product is exact: with row vectors, [Rc; tc] x [Rp; tp] = [Rc Rp; tc Rp + tp].
#include <array>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace model_rig_matrices_test {

constexpr uint32_t kRig = 0x510000;
constexpr uint32_t kNodes = 0x520000;
constexpr uint32_t kMatrices = 0x530000;
constexpr uint32_t kOut = 0x540000;
constexpr uint32_t kStack = 0x541000;
constexpr uint32_t kPath = 0x542000;
constexpr uint32_t kCacheMask = 0x550000;
constexpr uint32_t kCacheSlots = kCacheMask + 16;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kMaskSource = 0x561000;

uint32_t node(uint32_t i) { return kNodes + 72 * i; }

void put_matrix(uint32_t a, const std::vector<float>& m) {
  for (size_t k = 0; k < m.size(); ++k) stf32(a + 4 * static_cast<uint32_t>(k), m[k]);
}

// [R; t] with R the identity or the half turn about z.
std::vector<float> mat(bool half_turn, float x, float y, float z) {
  float s = half_turn ? -1.0f : 1.0f;
  return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

const std::vector<float> kM0 = mat(false, 1, 2, 3);
const std::vector<float> kM1 = mat(true, 11, 2, 3);
const std::vector<float> kM2 = mat(false, 1, 7, 3);
const std::vector<float> kM3 = mat(true, 1, 7, 10);
const std::vector<float> kM4 = mat(false, 100, 0, 0);
const std::vector<float> kSentinel = mat(false, 50, 50, 50);

class ModelRigMatricesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    st32(kRig + ModelRig::kNodeBlock, kNodes);
    st32(kRig + ModelRig::kMatrices, kMatrices);
    st32(kRig + ModelRig::kOwner, kOwner);
    st32(kRig + ModelRig::kMaskSource, kMaskSource);
    st32(kRig + ModelRig::kLayers + 12, kRig + ModelRig::kEmbeddedLayer);
    struct N {
      uint16_t parent;
      uint32_t next, child, subtree;
      bool half_turn;
      float t[3];
    };
    const N nodes[5] = {{0xFFFF, node(4), node(1), 0xF, false, {1, 2, 3}},
                        {0, node(2), 0, 0x2, true, {10, 0, 0}},
                        {0, 0, node(3), 0xC, false, {0, 5, 0}},
                        {2, 0, 0, 0x8, true, {0, 0, 7}},
                        {0xFFFF, 0, 0, 0x10, false, {100, 0, 0}}};
    for (uint32_t i = 0; i < 5; ++i) {
      uint32_t n = node(i);
      st32(n + RigNode::kNext, nodes[i].next);
      st16(n + RigNode::kIndex, static_cast<uint16_t>(i));
      st16(n + RigNode::kParent, nodes[i].parent);
      st32(n + RigNode::kMatrix, kMatrices + 64 * i);
      st32(n + RigNode::kChildren, nodes[i].child);
      put_floats(n + RigNode::kTranslation, {nodes[i].t[0], nodes[i].t[1], nodes[i].t[2], 1.0f});
      put_floats(n + RigNode::kRotation,
                 {0, 0, nodes[i].half_turn ? 1.0f : 0.0f, nodes[i].half_turn ? 0.0f : 1.0f});
      st32(n + RigNode::kSubtreeMask, nodes[i].subtree);
      put_matrix(kMatrices + 64 * i, std::vector<float>(16, -9.0f));
    }
  }
  std::vector<float> matrix(uint32_t i) { return floats_at(kMatrices + 64 * i, 16); }
  void set_need(uint32_t bits) {
    st32(kRig + ModelRig::kEmbeddedLayer + RigLayer::kNodeMask, bits);
  }
  void set_valid(uint32_t bits) { st32(kRig + ModelRig::kValidMask, bits); }
  void put_path(uint8_t target, const std::vector<uint8_t>& nodes) {
    st8(kPath + RigNodePath::kTarget, target);
    st8(kPath + RigNodePath::kCount, static_cast<uint8_t>(nodes.size()));
    for (size_t k = 0; k < nodes.size(); ++k) st8(kPath + RigNodePath::kNodes + k, nodes[k]);
  }
};

// ---------------------------------------------------------------------------------------------
// ModelRig_UpdateNodeMatrices
// ---------------------------------------------------------------------------------------------

TEST_F(ModelRigMatricesTest, UpdateBuildsEveryNeededNode) {
  set_need(0x1F);
  EXPECT_EQ(call_this(ModelRig_UpdateNodeMatrices, kRig, node(0), kMatrices, kStack), 12);
  EXPECT_EQ(matrix(0), kM0);
  EXPECT_EQ(matrix(1), kM1);
  EXPECT_EQ(matrix(2), kM2);
  EXPECT_EQ(matrix(3), kM3);
  EXPECT_EQ(matrix(4), kM4);
  EXPECT_EQ(ld32(kRig + ModelRig::kValidMask), 0x1Fu);
  // The scratch stack holds the last node seen at each depth.
  EXPECT_EQ(ld32(kStack), node(4));
  EXPECT_EQ(ld32(kStack + 4), node(2));
  EXPECT_EQ(ld32(kStack + 8), node(3));
}

// Only node 3 needed: its ancestors are rebuilt, node 1 and node 4 keep their matrices.
TEST_F(ModelRigMatricesTest, UpdatePrunesSubtreesNoLayerNeeds) {
  set_need(0x8);
  call_this(ModelRig_UpdateNodeMatrices, kRig, node(0), kMatrices, kStack);
  EXPECT_EQ(matrix(0), kM0);
  EXPECT_EQ(matrix(1), std::vector<float>(16, -9.0f));
  EXPECT_EQ(matrix(2), kM2);
  EXPECT_EQ(matrix(3), kM3);
  EXPECT_EQ(matrix(4), std::vector<float>(16, -9.0f));
  EXPECT_EQ(ld32(kRig + ModelRig::kValidMask), 0xDu);
}

// Starting at node 2: its subtree and the siblings after it (none); valid bits only grow.
TEST_F(ModelRigMatricesTest, UpdateFromAnInnerNode) {
  set_need(0x1F);
  set_valid(0x40);
  put_matrix(kMatrices, kM0);  // the parent's matrix as the array holds it
  call_this(ModelRig_UpdateNodeMatrices, kRig, node(2), kMatrices, kStack);
  EXPECT_EQ(matrix(1), std::vector<float>(16, -9.0f));
  EXPECT_EQ(matrix(2), kM2);
  EXPECT_EQ(matrix(3), kM3);
  EXPECT_EQ(matrix(4), std::vector<float>(16, -9.0f));
  EXPECT_EQ(ld32(kRig + ModelRig::kValidMask), 0x4Cu);
}

// With a valid matrix somewhere and the owner's bit 7, the need is cut down to the mask source.
TEST_F(ModelRigMatricesTest, UpdateRestrictedOnceSomethingIsValid) {
  set_need(0x1F);
  st8(kOwner + RigOwner::kMaskFlags, 0x80);
  st32(kMaskSource + RigMaskSource::kMask, 0x1);
  call_this(ModelRig_UpdateNodeMatrices, kRig, node(0), kMatrices, kStack);
  EXPECT_EQ(ld32(kRig + ModelRig::kValidMask), 0x1Fu) << "nothing valid before: no restriction";
  for (uint32_t i = 0; i < 5; ++i) put_matrix(kMatrices + 64 * i, std::vector<float>(16, -9.0f));
  set_valid(0x100);
  call_this(ModelRig_UpdateNodeMatrices, kRig, node(0), kMatrices, kStack);
  EXPECT_EQ(matrix(0), kM0);
  EXPECT_EQ(matrix(2), std::vector<float>(16, -9.0f));
  EXPECT_EQ(ld32(kRig + ModelRig::kValidMask), 0x101u);
}

// ---------------------------------------------------------------------------------------------
// ModelRig_NodeMatrix
// ---------------------------------------------------------------------------------------------

TEST_F(ModelRigMatricesTest, NodeMatrixComposesFromTheRoot) {
  set_valid(0x8);  // valid, but neither flag 8 nor the ready byte allows it
  put_matrix(kMatrices + 64 * 3, kSentinel);
  EXPECT_EQ(call_this(ModelRig_NodeMatrix, kRig, kOut, node(3), 0xF7u), 12);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 16), kM3);
  EXPECT_EQ(matrix(3), kSentinel) << "nothing stored";
  call_this(ModelRig_NodeMatrix, kRig, kOut, node(4), 0u);
  EXPECT_EQ(floats_at(kOut, 16), kM4);
}

TEST_F(ModelRigMatricesTest, NodeMatrixTakesTheValidStoredMatrix) {
  put_matrix(kMatrices + 64 * 3, kSentinel);
  set_valid(0x8);
  call_this(ModelRig_NodeMatrix, kRig, kOut, node(3), 0x8u);
  EXPECT_EQ(floats_at(kOut, 16), kSentinel);
  st8(kRig + ModelRig::kMatricesReady, 1);
  put_matrix(kOut, std::vector<float>(16, 0.0f));
  call_this(ModelRig_NodeMatrix, kRig, kOut, node(3), 0u);
  EXPECT_EQ(floats_at(kOut, 16), kSentinel);
  set_valid(0x7);  // node 3 not valid: composed
  call_this(ModelRig_NodeMatrix, kRig, kOut, node(3), 0x8u);
  EXPECT_EQ(floats_at(kOut, 16), kM3);
}

// ---------------------------------------------------------------------------------------------
// ModelRig_PathMatrix
// ---------------------------------------------------------------------------------------------

TEST_F(ModelRigMatricesTest, PathMatrixFromTheDeepestValidNode) {
  put_path(3, {0, 2, 3});
  st8(kRig + ModelRig::kMatricesReady, 1);
  put_matrix(kMatrices + 64 * 2, kSentinel);
  set_valid(0x5);  // entries 0 and 2 valid: entry 2 (the deeper) is the start
  EXPECT_EQ(call_this(ModelRig_PathMatrix, kRig, kOut, kPath, 0u), 12);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 16), mat(true, 50, 50, 57));
  // Without the ready byte the stored matrices are not used.
  st8(kRig + ModelRig::kMatricesReady, 0);
  call_this(ModelRig_PathMatrix, kRig, kOut, kPath, 0u);
  EXPECT_EQ(floats_at(kOut, 16), kM3);
}

TEST_F(ModelRigMatricesTest, PathMatrixNeverStartsAtTheTopEntry) {
  put_path(3, {0, 2, 3});
  st8(kRig + ModelRig::kMatricesReady, 1);
  put_matrix(kMatrices, kSentinel);
  set_valid(0x1);
  call_this(ModelRig_PathMatrix, kRig, kOut, kPath, 0u);
  EXPECT_EQ(floats_at(kOut, 16), kM3);
}

TEST_F(ModelRigMatricesTest, PathMatrixTargetAndEmptyPath) {
  put_path(4, {});
  put_matrix(kMatrices + 64 * 4, kSentinel);
  set_valid(0x10);
  call_this(ModelRig_PathMatrix, kRig, kOut, kPath, 0x8u);  // flag 8: the target's matrix
  EXPECT_EQ(floats_at(kOut, 16), kSentinel);
  call_this(ModelRig_PathMatrix, kRig, kOut, kPath, 0u);  // no flag: the empty path's identity
  EXPECT_EQ(floats_at(kOut, 16), mat(false, 0, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// ModelRig_PathMatrixCached
// ---------------------------------------------------------------------------------------------

TEST_F(ModelRigMatricesTest, PathMatrixCachedStartsFromTheCache) {
  put_path(3, {0, 2, 3});
  st32(kCacheMask, 0x1);  // entry 0 may start here
  put_matrix(kCacheSlots, kSentinel);
  EXPECT_EQ(call_this(ModelRig_PathMatrixCached, kRig, kOut, kPath, 0x77u, kCacheSlots, kCacheMask),
            20);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 16), mat(true, 50, 55, 57));
  EXPECT_EQ(floats_at(kCacheSlots + 64 * 3, 16), mat(true, 50, 55, 57));
  EXPECT_EQ(ld32(kCacheMask), 0x1u) << "the mask is left as it is";
  // Nothing cached: from the identity.
  st32(kCacheMask, 0);
  call_this(ModelRig_PathMatrixCached, kRig, kOut, kPath, 0u, kCacheSlots, kCacheMask);
  EXPECT_EQ(floats_at(kOut, 16), kM3);
  EXPECT_EQ(floats_at(kCacheSlots + 64 * 3, 16), kM3);
}

TEST_F(ModelRigMatricesTest, PathMatrixCachedDeepestEntryCached) {
  auto& q = fake(guest_addr::QuatToMatrix, "QuatToMatrix");
  put_path(3, {0, 2, 3});
  st32(kCacheMask, 0x8);
  put_matrix(kCacheSlots + 64 * 3, kSentinel);
  call_this(ModelRig_PathMatrixCached, kRig, kOut, kPath, 0u, kCacheSlots, kCacheMask);
  EXPECT_EQ(floats_at(kOut, 16), kSentinel);
  EXPECT_EQ(floats_at(kCacheSlots + 64 * 3, 16), kSentinel);
  EXPECT_EQ(q.count(), 0u);
  // An empty path: the identity, nothing stored.
  put_path(3, {});
  call_this(ModelRig_PathMatrixCached, kRig, kOut, kPath, 0u, kCacheSlots, kCacheMask);
  EXPECT_EQ(floats_at(kOut, 16), mat(false, 0, 0, 0));
  EXPECT_EQ(floats_at(kCacheSlots + 64 * 3, 16), kSentinel);
}

}  // namespace model_rig_matrices_test

namespace model_rig_matrices_test {

// A chain deeper than the rig's 32 nodes is composed from its 32 lowest nodes (the guest's chain
// buffer holds no more): 34 nodes each one unit along x from its parent give x = 32, not 34.
TEST_F(ModelRigMatricesTest, NodeMatrixOfAChainDeeperThan32) {
  const uint32_t chain = 0x580000;
  st32(kRig + ModelRig::kNodeBlock, chain);
  for (uint32_t i = 0; i < 34; ++i) {
    uint32_t n = chain + 72 * i;
    st16(n + RigNode::kIndex, static_cast<uint16_t>(i));
    st16(n + RigNode::kParent, static_cast<uint16_t>(i == 0 ? 0xFFFF : i - 1));
    put_floats(n + RigNode::kTranslation, {1, 0, 0, 1});
    put_floats(n + RigNode::kRotation, {0, 0, 0, 1});
  }
  call_this(ModelRig_NodeMatrix, kRig, kOut, chain + 72 * 33, 0u);
  EXPECT_EQ(floats_at(kOut + 48, 4), (std::vector<float>{32, 0, 0, 1}));
}

}  // namespace model_rig_matrices_test
