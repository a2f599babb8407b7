#include <deque>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/mesh_instance.h"
#include "title/engine/renderer/render_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace mesh_sampling_test {

constexpr uint32_t kMesh = 0x600000;
constexpr uint32_t kOperations = 0x650000;
constexpr uint32_t kGetVertices = 0x660000, kReleaseVertices = 0x661000;
constexpr uint32_t kVertices = 0x602000, kInstanceVertices = 0x603000;
constexpr uint32_t kGroups = 0x604000, kStripFlags = 0x605000, kStripIndices = 0x606000;
constexpr uint32_t kRecord = 0x607000, kInstance = 0x608000, kOut = 0x609000;

uint32_t packed_normal(int32_t x, int32_t y, int32_t z) {
  return (static_cast<uint32_t>(x) & 0x7FF) | ((static_cast<uint32_t>(y) & 0x7FF) << 11) |
         (static_cast<uint32_t>(z) << 22);
}

// A mesh whose vertex i sits where the test puts it, a placement record that translates by
// (100, 200, 300), and random numbers taken from a queue. Normal factors 1/1024 (x, y), 1/512 (z).
class MeshSamplingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::PackedNormalScaleXY, 1.0f / 1024);
    stf32(guest_data::PackedNormalScaleZ, 1.0f / 512);
    put_vtable(kOperations, {0, 0, 0, 0, 0, kGetVertices, kReleaseVertices});
    put_object(kMesh, kOperations);
    get_ = &fake(kGetVertices, "GetInstanceVertices").pops(8).returns(kInstanceVertices);
    release_ = &fake(kReleaseVertices, "ReleaseInstanceVertices").pops(4);
    random_ = &fake(guest_addr::Random_Int, "Random_Int")
                   .does([this](GuestContext& g, const FakeCall& k) {
                     EXPECT_EQ(k.ecx, guest_data::GameRandomSeed);
                     ASSERT_FALSE(randoms_.empty());
                     g.g_eax = randoms_.front();
                     randoms_.pop_front();
                   });
    auto rel = [](uint32_t field, uint32_t target) { st32(field, target - field); };
    rel(kMesh + MeshBlock::kVertexData, kVertices);
    rel(kMesh + MeshBlock::kGroupTable, kGroups);
    rel(kMesh + MeshBlock::kStripFlags, kStripFlags);
    rel(kMesh + MeshBlock::kStripIndices, kStripIndices);
    put_floats(kRecord + InstanceRecord::kMatrix,
               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 200, 300, 1});
  }
  void vertex(uint32_t base, uint32_t i, float x, float y, float z, uint32_t normal = 0) {
    put_floats(base + 24 * i, {x, y, z});
    st32(base + 24 * i + 12, normal);
  }
  uint32_t sample(int32_t count, uint32_t flags) {
    EXPECT_EQ(call_this(MeshBlock_SamplePoints, kMesh, kRecord, kOut, static_cast<uint32_t>(count),
                        flags),
              16);
    return c.g_eax;
  }
  std::vector<float> out(int n) const { return floats_at(kOut, 4 * n); }
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  FakeGuestFunction* random_ = nullptr;
  std::deque<uint32_t> randoms_;
};

// Vertex 7 mod 3 = 1: its position with w 1 through the record's matrix, then its normal
// (0.5, -0.25, 0.25) with w 0, which the translation does not move.
TEST_F(MeshSamplingTest, VertexSamplingWritesThePointAndItsNormal) {
  st32(kMesh + MeshBlock::kVertexCount, 3);
  vertex(kVertices, 0, 9, 9, 9);
  vertex(kVertices, 1, 1, 2, 3, packed_normal(512, -256, 128));
  randoms_ = {7};
  EXPECT_EQ(sample(1, 0x2), 2u);
  EXPECT_EQ(out(2), (std::vector<float>{101, 202, 303, 1, 0.5f, -0.25f, 0.25f, 0}));
  EXPECT_EQ(random_->count(), 1u);
  EXPECT_EQ(get_->count(), 0u);
  EXPECT_EQ(release_->count(), 0u);
}

// Surface: an unused draw for the group, position 8 mod 4 = 0 moved over two flagged positions
// to 2 (indices 2, 3, 4), weights 2, 1, 1 of 4: P = 0.5 (4,0,0) + 0.25 (0,8,0) + 0.25 (0,0,16).
TEST_F(MeshSamplingTest, SurfaceSamplingBlendsAStripTriangle) {
  st32(kMesh + MeshBlock::kMeshFlags, MeshBlock::kSamplingTables);
  st32(kMesh + MeshBlock::kGroupCount, 1);
  st32(kGroups + PrimitiveGroup::kTriangleCount, 4);
  for (uint16_t i = 0; i < 6; ++i) st16(kStripIndices + 2 * i, i);
  st16(kStripFlags + 0, 0x8000);
  st16(kStripFlags + 2, 0x8001);
  vertex(kVertices, 2, 4, 0, 0, packed_normal(512, 0, 0));
  vertex(kVertices, 3, 0, 8, 0, packed_normal(0, 512, 0));
  vertex(kVertices, 4, 0, 0, 16, packed_normal(0, 0, 256));
  randoms_ = {999, 8, 2 << 1, 1 << 1, 0x202};
  EXPECT_EQ(sample(1, 0x3), 2u);
  EXPECT_TRUE(randoms_.empty());
  EXPECT_EQ(out(2), (std::vector<float>{102, 202, 304, 1, 0.25f, 0.125f, 0.125f, 0}));
}

// The weights and the blended point stay on the x87 stack until the point is stored for the
// transform. Weights 3, 5, 7 of 15 over the corners (0.1, 1.7, 3.3), (2.9, -0.37, 5.3) and
// (-7.9, 12.6, 0.45), through a transform that copies its vector: x and y differ in their last
// place between the precisions. Worked out with exact fractions rounded to 53 or 24 bits.
TEST_F(MeshSamplingTest, TheBlendedPointKeepsItsStepsUnrounded) {
  fake(guest_addr::Xgx_VectorTransform, "Xgx_VectorTransform")
      .pops(12)
      .does([](GuestContext&, const FakeCall& k) {
        for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
      });
  st32(kMesh + MeshBlock::kMeshFlags, MeshBlock::kSamplingTables);
  st32(kMesh + MeshBlock::kGroupCount, 1);
  st32(kGroups + PrimitiveGroup::kTriangleCount, 1);
  for (uint16_t i = 0; i < 3; ++i) st16(kStripIndices + 2 * i, i);
  vertex(kVertices, 0, 0.1f, 1.7f, 3.3f);
  vertex(kVertices, 1, 2.9f, -0.37f, 5.3f);
  vertex(kVertices, 2, -7.9f, 12.6f, 0.45f);
  struct Case {
    uint16_t cw;
    uint32_t x, y;
  };
  for (const Case& k :
       {Case{0x037F, 0xC02CCCCDu, 0x40C317E5u}, Case{0x007F, 0xC02CCCCEu, 0x40C317E6u}}) {
    c.g_fpu_cw = k.cw;
    randoms_ = {0, 0, 3 << 1, 5 << 1, 7 << 1};
    sample(1, 0x1);
    EXPECT_EQ((std::vector<uint32_t>{ld32(kOut), ld32(kOut + 4), ld32(kOut + 8), ld32(kOut + 12)}),
              (std::vector<uint32_t>{k.x, k.y, 0x4028BF26u, bits(1.0f)}))
        << k.cw;
  }
}

// A first group without triangles: no position is drawn, p starts at 0 and still moves over the
// flagged position 0 (the bound n - 1 is the largest u32), so indices 1, 2, 3 are used.
TEST_F(MeshSamplingTest, AGroupWithoutTrianglesStartsAtZeroAndSkipsFlaggedPositions) {
  st32(kMesh + MeshBlock::kMeshFlags, MeshBlock::kSamplingTables);
  for (uint16_t i = 0; i < 4; ++i) st16(kStripIndices + 2 * i, i);
  st16(kStripFlags, 0x8000);
  vertex(kVertices, 1, 3, 0, 0);
  vertex(kVertices, 2, 0, 3, 0);
  vertex(kVertices, 3, 0, 0, 3);
  randoms_ = {1 << 1, 1 << 1, 1 << 1};
  EXPECT_EQ(sample(1, 0x1), 1u);
  EXPECT_TRUE(randoms_.empty());
  std::vector<float> p = out(1);
  EXPECT_FLOAT_EQ(p[0], 101);
  EXPECT_FLOAT_EQ(p[1], 201);
  EXPECT_FLOAT_EQ(p[2], 301);
}

// All three weights 0: the point is the zero vector, translation included (its w is 0).
TEST_F(MeshSamplingTest, ZeroWeightsGiveTheZeroVector) {
  st32(kMesh + MeshBlock::kMeshFlags, MeshBlock::kSamplingTables);
  st32(kGroups + PrimitiveGroup::kTriangleCount, 1);
  vertex(kVertices, 0, 4, 5, 6);
  randoms_ = {0, 0x100 << 1, 0x200 << 1, 0x300 << 1};  // no group draw: groupCount 0
  put_floats(kOut, {7, 7, 7, 7});
  EXPECT_EQ(sample(1, 0x1), 1u);
  EXPECT_EQ(out(1), (std::vector<float>{0, 0, 0, 0}));
}

// Bit 0 asks for the surface, but a block without the sampling tables gives vertices; without
// vertices no number is drawn and vertex 0 is used each time.
TEST_F(MeshSamplingTest, WithoutSamplingTablesOrVerticesVertexZeroIsUsed) {
  vertex(kVertices, 0, 1, 1, 1);
  EXPECT_EQ(sample(2, 0x1), 2u);
  EXPECT_EQ(random_->count(), 0u);
  EXPECT_EQ(out(2), (std::vector<float>{101, 201, 301, 1, 101, 201, 301, 1}));
}

// An instance with vertices of its own is read through the mesh's operations, bracketed even
// when nothing is drawn; the answer is count (doubled with normals), negative counts included.
TEST_F(MeshSamplingTest, InstanceVerticesAreBracketedAndTheCountAnswered) {
  st32(kRecord + InstanceRecord::kInstance, kInstance);
  st32(kMesh + MeshBlock::kVertexCount, 1);
  vertex(kInstanceVertices, 0, -1, -2, -3);
  for (uint32_t flags : {MeshInstance::kVerticesChanged, MeshInstance::kPosed}) {
    st32(kInstance + MeshInstance::kInstanceFlags, flags);
    randoms_ = {5};
    EXPECT_EQ(sample(1, 0), 1u);
    EXPECT_EQ(out(1), (std::vector<float>{99, 198, 297, 1}));
  }
  EXPECT_EQ(get_->count(), 2u);
  EXPECT_EQ(get_->call(0).ecx, kMesh);
  EXPECT_EQ(get_->call(0).args[0], kInstance);
  EXPECT_EQ(get_->call(0).args[1], 1u);
  EXPECT_EQ(release_->count(), 2u);
  EXPECT_EQ(release_->call(0).args[0], kInstance);
  clear_calls();
  EXPECT_EQ(sample(-2, 0x2), 0xFFFFFFFCu);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"GetInstanceVertices", "ReleaseInstanceVertices"}));
  st32(kInstance + MeshInstance::kInstanceFlags, MeshInstance::kFlag4);
  clear_calls();
  EXPECT_EQ(sample(0, 0), 0u);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace mesh_sampling_test
