// The cloth mesh's write-back: particle 0 at the origin with four neighbours around it on the x
// and y axes (every cross product is +z); the others have one neighbour (no normal).
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/cloth.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_vector_maths.h"

namespace cloth_mesh_test {

constexpr uint32_t kCloth = 0x510000;
constexpr uint32_t kParticles = 0x520000;
constexpr uint32_t kRings = 0x521000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kModelVtable = 0x531000;
constexpr uint32_t kChunk = 0x532000;
constexpr uint32_t kData = 0x540000;
constexpr uint32_t kOut = 0x550000;
constexpr uint32_t kSlotData = 0x600050;
constexpr uint32_t kSlotRelease = 0x600060;

uint32_t ring(uint32_t i) { return kRings + 40 * i; }

class ClothMeshTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength, 1e-6f);
    stf32(guest_data::PackNormalScaleXY, 1000.0f);
    stf32(guest_data::PackNormalScaleZ, 500.7f);
    st32(kCloth + Cloth::kParticles, kParticles);
    st32(kCloth + Cloth::kParticleCount, 5);
    st8(kCloth + Cloth::kBuilt, 1);
    st32(kCloth + ClothMesh::kRecords, kRings);
    st8(kCloth + ClothMesh::kFlag196, 1);
    st8(kCloth + ClothMesh::kFlag197, 1);
    const float pos[5][2] = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (uint32_t i = 0; i < 5; ++i) put_floats(kParticles + 64 * i, {pos[i][0], pos[i][1], 0, 1});
    put_words(ring(0), {1, 2, 3, 4});
    put_words(ring(0) + 28, {0x01010101u});
    st16(ring(0) + 36, 4);
    for (uint32_t i = 1; i < 5; ++i) {
      st32(ring(i), 0);
      st8(ring(i) + 28, 1);
      st16(ring(i) + 36, 1);
    }
    put_vtable(kModelVtable, {0, 0, 0, 0, 0, kSlotData, kSlotRelease});
    put_object(kModel, kModelVtable);
    st16(kModel + ClothModel::kChunkMask, 0x8);
    fake(guest_addr::ChunkDirectory_Find, "ChunkDirectory_Find").pops(4).returns(kChunk);
    put_words(kChunk, {0x00010000u, 0, 0x100 - 8});
    put_words(kChunk + 0x100, {0x00050000u});  // source 0, copy 5
    data_ = &fake(kSlotData, "VertexData").pops(8).returns(kData);
    release_ = &fake(kSlotRelease, "Release").pops(4);
    for (uint32_t v = 0; v < 6; ++v) put_floats(kData + 24 * v, {9, 9, 9, 9, 9, 9});
  }
  std::vector<float> normal_of(uint32_t i) {
    EXPECT_EQ(call_this(ClothMesh_ComputeVertexNormal, kCloth, kOut, i), 8);
    return floats_at(kOut, 3);
  }
  FakeGuestFunction* data_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
};

TEST_F(ClothMeshTest, RingNormal) {
  EXPECT_EQ(normal_of(0), (std::vector<float>{0, 0, 1}));
  // One neighbour: the closing pair d0 x d0 is zero and stays unnormalised.
  EXPECT_EQ(normal_of(1), (std::vector<float>{0, 0, 0}));
  // No flagged pair: zero.
  st32(ring(0) + 28, 0);
  EXPECT_EQ(normal_of(0), (std::vector<float>{0, 0, 0}));
  // Only the pair (0, 1) of a slanted ring: its cross product normalised.
  put_floats(kParticles + 64 * 2, {0, 3, 4, 1});
  st8(ring(0) + 28, 1);
  EXPECT_EQ(normal_of(0), (std::vector<float>{0, -0.8f, 0.6f}));
}

// Each normalisation's squared length and root are x87 steps; the length is stored as a float.
// Neighbours 0xBF34652F, 0xBFB2C3E6, 0x3F1A8E91 and 0xBFDAE9A2, 0x3E12F902, 0xBF0988D8 with only
// their pair flagged, worked out with exact fractions (the cross product and the scaling in single
// precision, the x87 steps rounded to 53 or 24 bits): every component ends two floats apart.
TEST_F(ClothMeshTest, RingNormalAtEachPrecision) {
  put_words(kParticles + 64 * 1, {0xBF34652F, 0xBFB2C3E6, 0x3F1A8E91, 0x3F800000});
  put_words(kParticles + 64 * 2, {0xBFDAE9A2, 0x3E12F902, 0xBF0988D8, 0x3F800000});
  put_words(ring(0) + 28, {0x00000001u});
  const std::pair<uint32_t, std::vector<uint32_t>> cases[] = {
      {0x037F, {0x3E675509, 0xBEF5EFCB, 0xBF58F4DD}},
      {0x007F, {0x3E67550B, 0xBEF5EFCD, 0xBF58F4DF}},
  };
  for (const auto& [cw, normal] : cases) {
    c.g_fpu_cw = cw;
    std::vector<uint32_t> got;
    for (float f : normal_of(0)) got.push_back(bits(f));
    EXPECT_EQ(got, normal) << std::hex << cw;
  }
}

// A ring that claims five neighbours counts its first four (the guest keeps four differences).
TEST_F(ClothMeshTest, RingOfMoreThanFour) {
  st16(ring(0) + 36, 5);
  st32(ring(0) + 16, 0x7FFFFFFFu);  // a fifth index that must not be read
  put_words(ring(0) + 28, {0x01010101u, 0x01});
  EXPECT_EQ(normal_of(0), (std::vector<float>{0, 0, 1}));
}

TEST_F(ClothMeshTest, WritesVerticesAndCopies) {
  EXPECT_EQ(call_this(ClothMesh_WriteVertices, kCloth, kModel, 0x560000u), 8);
  EXPECT_EQ(data_->call(0).args[0], 0x560000u);
  EXPECT_EQ(release_->count(), 1u);
  EXPECT_EQ(floats_at(kData + 24 * 3, 3), (std::vector<float>{-1, 0, 0}));
  EXPECT_EQ(ld32(kData + 24 * 0 + 12), 500u << 22);
  EXPECT_EQ(ld32(kData + 24 * 3 + 12), 0u);
  EXPECT_EQ(ldf32(kData + 24 * 3 + 16), 9.0f);
  // The copy takes particle 0's position and normal.
  EXPECT_EQ(floats_at(kData + 24 * 5, 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(ld32(kData + 24 * 5 + 12), 500u << 22);
}

TEST_F(ClothMeshTest, Switches) {
  st8(kCloth + ClothMesh::kFlag197, 0);
  call_this(ClothMesh_WriteVertices, kCloth, kModel, 0x560000u);
  EXPECT_EQ(floats_at(kData + 24 * 1, 4), (std::vector<float>{1, 0, 0, 9}));
  st8(kCloth + ClothMesh::kFlag196, 0);
  st8(kCloth + ClothMesh::kFlag197, 1);
  put_floats(kData + 24 * 2, {9, 9, 9, 9});
  call_this(ClothMesh_WriteVertices, kCloth, kModel, 0x560000u);
  EXPECT_EQ(floats_at(kData + 24 * 2, 3), (std::vector<float>{9, 9, 9}));
  EXPECT_EQ(ld32(kData + 24 * 2 + 12), 0u);
  // Not built or no vertex data: nothing taken or released.
  st8(kCloth + Cloth::kBuilt, 0);
  call_this(ClothMesh_WriteVertices, kCloth, kModel, 0x560000u);
  EXPECT_EQ(data_->count(), 2u);
  st8(kCloth + Cloth::kBuilt, 1);
  data_->returns(0);
  call_this(ClothMesh_WriteVertices, kCloth, kModel, 0x560000u);
  EXPECT_EQ(release_->count(), 2u);
}

}  // namespace cloth_mesh_test
