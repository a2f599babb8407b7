// Writing a cloth back into its model's vertices. Three particles at (0,0,0), (1,0,0), (0,1,0);
// link 0 from particle 1 to 0 and link 1 from particle 2 to 0, so that particle 0's frame pair
// (0, 1) gives the normal +z and particle 1's pair (1, 0) gives -z. Normals pack with the scales
// 1000 (x, y) and 500.7 (z): 500 truncated, 501 rounded.
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/cloth.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_scene_setters.h"

namespace cloth_vertices_test {

constexpr uint32_t kCloth = 0x510000;
constexpr uint32_t kParticles = 0x520000;
constexpr uint32_t kLinks = 0x521000;
constexpr uint32_t kPairs = 0x522000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kModelVtable = 0x531000;
constexpr uint32_t kChunk = 0x532000;
constexpr uint32_t kData = 0x540000;
constexpr uint32_t kRig = 0x550000;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kPlaced = 0x561000;
constexpr uint32_t kSlotData = 0x600050;
constexpr uint32_t kSlotRelease = 0x600060;
constexpr uint32_t kUp = 500u << 22;               // +z truncated
constexpr uint32_t kDown = (0x400u - 500u) << 22;  // -z truncated

uint32_t vertex(uint32_t v) { return kData + 24 * v; }

class ClothVerticesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength, 1e-6f);
    stf32(guest_data::PackNormalScaleXY, 1000.0f);
    stf32(guest_data::PackNormalScaleZ, 500.7f);
    stf32(guest_data::PackedNormalScaleXY, 1.0f);
    stf32(guest_data::PackedNormalScaleZ, -1.0f);
    put_words(kCloth + Cloth::kParticles, {kParticles, kLinks});
    st32(kCloth + Cloth::kFramePairs, kPairs);
    st32(kCloth + Cloth::kParticleCount, 3);
    st8(kCloth + Cloth::kBuilt, 1);
    st8(kCloth + Cloth::kFramesWanted, 1);
    st32(kCloth + Cloth::kOwner, kOwner);
    put_floats(kParticles, {0, 0, 0, 1});
    put_floats(kParticles + 64, {1, 0, 0, 1});
    put_floats(kParticles + 128, {0, 1, 0, 1});
    put_words(kLinks, {kParticles + 64, kParticles, 0, 0, kParticles + 128, kParticles});
    put_words(kPairs, {0, 1, 1, 0, 0xFFFFFFFFu, 0xFFFFFFFFu});
    // The model: chunk 3 with records for vertices 2, 0, 1 and one copy {0 -> 3}.
    put_vtable(kModelVtable, {0, 0, 0, 0, 0, kSlotData, kSlotRelease});
    put_object(kModel, kModelVtable);
    st16(kModel + ClothModel::kChunkMask, 0x8);
    st32(kModel + ClothModel::kWriteLimit, 360);
    fake(guest_addr::ChunkDirectory_Find, "ChunkDirectory_Find").pops(4).returns(kChunk);
    put_words(kChunk, {0x00010003u, 0, 0x100 - 8});  // 3 vertices, 1 copy, copy table
    const uint16_t vertices[3] = {2, 0, 1};
    for (uint32_t k = 0; k < 3; ++k) {
      uint32_t rec = kChunk + 0x200 + 16 * k;
      st32(kChunk + 16 + 4 * k, rec - (kChunk + 16 + 4 * k));
      st16(rec + 2, vertices[k]);
    }
    put_words(kChunk + 0x100, {0x00030000u});  // source 0, copy 3
    data_ = &fake(kSlotData, "VertexData").pops(8).returns(kData);
    release_ = &fake(kSlotRelease, "Release").pops(4);
    for (uint32_t v = 0; v < 4; ++v) put_floats(vertex(v), {9, 9, 9, 9, 9, 9});
  }
  FakeGuestFunction* data_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
};

TEST_F(ClothVerticesTest, LinkVector) {
  EXPECT_EQ(call_this(ClothLink_GetVector, kLinks + 16, 0x570000u), 4);
  EXPECT_EQ(c.g_eax, 0x570000u);
  EXPECT_EQ(floats_at(0x570000, 4), (std::vector<float>{0, 1, 0, 0}));
}

TEST_F(ClothVerticesTest, WritesPositionsNormalsAndCopies) {
  EXPECT_EQ(call_this(Cloth_WriteVertices, kCloth, kModel, kRig), 8);
  EXPECT_EQ(data_->call(0).ecx, kModel);
  EXPECT_EQ(data_->call(0).args[0], kRig);
  EXPECT_EQ(data_->call(0).args[1], 1u);
  EXPECT_EQ(release_->call(0).args[0], kRig);
  // Particle 0 -> vertex 2, particle 1 -> vertex 0, particle 2 -> vertex 1 (no pair: normal 0).
  EXPECT_EQ(floats_at(vertex(2), 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(ld32(vertex(2) + 12), kUp);
  EXPECT_EQ(floats_at(vertex(0), 3), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(ld32(vertex(0) + 12), kDown);
  EXPECT_EQ(floats_at(vertex(1), 3), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(ld32(vertex(1) + 12), 0u);
  EXPECT_EQ(ldf32(vertex(1) + 16), 9.0f) << "+16 .. +23 untouched";
  // The copy: vertex 0's bytes, then particle 0's normal.
  EXPECT_EQ(floats_at(vertex(3), 3), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(ld32(vertex(3) + 12), kUp);
}

TEST_F(ClothVerticesTest, PositionsOnlyWithoutFramePairs) {
  st8(kCloth + Cloth::kFramesWanted, 0);
  call_this(Cloth_WriteVertices, kCloth, kModel, kRig);
  EXPECT_EQ(floats_at(vertex(0), 4), (std::vector<float>{1, 0, 0, 9}));
  EXPECT_EQ(floats_at(vertex(3), 4), (std::vector<float>{1, 0, 0, 9}));
}

TEST_F(ClothVerticesTest, NothingWrittenWhenNotAllowed) {
  st32(kModel + ClothModel::kWriteLimit, 361);
  call_this(Cloth_WriteVertices, kCloth, kModel, kRig);
  st32(kModel + ClothModel::kWriteLimit, 0);
  st8(kCloth + Cloth::kBuilt, 0);
  call_this(Cloth_WriteVertices, kCloth, kModel, kRig);
  st8(kCloth + Cloth::kBuilt, 1);
  call_this(Cloth_WriteVertices, kCloth, kModel, 0u);  // no rig
  EXPECT_EQ(data_->count(), 0u);
  data_->returns(0);  // no vertex data: not released either
  call_this(Cloth_WriteVertices, kCloth, kModel, kRig);
  EXPECT_EQ(release_->count(), 0u);
  EXPECT_EQ(ldf32(vertex(0)), 9.0f);
}

// The attached cloth under an attachment point at (10, 0, 0) with no rotation: the first frame
// re-seeds the particles from the model (moved by +10 in x, previous positions too, a pinned
// one keeping its model coordinates as previous), then writes the vertices back in the point's
// frame with rounded normals; the copy gets its source's normal unpacked with z scaled by -1.
TEST_F(ClothVerticesTest, AttachedCloth) {
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query")
                    .pops(16)
                    .returns(1)
                    .does([](GuestContext&, const FakeCall& k) {
                      for (uint32_t i = 0; i < 8; ++i)
                        stf32(k.args[1] + 4 * i, i == 0 ? 10.0f : i == 7 ? 1.0f : 0.0f);
                    });
  auto& place = fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4);
  fake(guest_addr::QuatRotateVector, "QuatRotateVector")
      .pops(8)
      .does([](GuestContext& g, const FakeCall& k) {
        for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
        g.g_eax = k.args[0];
      });
  st32(kCloth + AttachedCloth::kPointKey, 0x0D000004);
  st32(kCloth + AttachedCloth::kPlaced, kPlaced);
  st32(kCloth + AttachedCloth::kReseed, 2);
  st8(kPlaced + ClothOwner::kMatrixValid, 1);
  st32(kParticles + 128 + ClothParticle::kFlags, ClothParticle::kPinned);
  // The model's rest shape, by particle index: the same three points.
  put_words(vertex(0), {0, 0, 0, 0x11});
  put_words(vertex(1), {0x3F800000u, 0, 0, 0x22});
  put_words(vertex(2), {0, 0x3F800000u, 0, 0x33});
  EXPECT_EQ(call_this(AttachedCloth_WriteVertices, kCloth, kModel, kRig), 8);
  EXPECT_EQ(query.call(0).ecx, kOwner);
  EXPECT_EQ(query.call(0).args[0], 0x0D000004u);
  EXPECT_EQ(place.call(0).ecx, kPlaced);
  EXPECT_EQ(floats_at(kPlaced + ClothOwner::kRotation, 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(ld8(kPlaced + ClothOwner::kMatrixValid), 0u);
  EXPECT_EQ(ld32(kCloth + AttachedCloth::kReseed), 1u);
  EXPECT_EQ(floats_at(kParticles + 64, 8), (std::vector<float>{11, 0, 0, 0, 11, 0, 0, 1}));
  EXPECT_EQ(floats_at(kParticles + 128, 4), (std::vector<float>{10, 1, 0, 0}));
  EXPECT_EQ(ld32(kParticles + 128 + 28), 0x33u) << "a pinned particle's previous keeps the model";
  // Written back in the point's frame: the model's own coordinates again.
  EXPECT_EQ(floats_at(vertex(2), 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(floats_at(vertex(0), 3), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(ld32(vertex(2) + 12), 501u << 22);             // particle 0: +z, rounded
  EXPECT_EQ(ld32(vertex(0) + 12), (0x400u - 501u) << 22);  // particle 1: -z
  // The copy (vertex 0 -> 3): the source's z field -501 unpacked with the scale -1 is 501; times
  // 500.7 it rounds to 250851, of which the low 10 bits are kept.
  uint32_t z = static_cast<uint32_t>(250851) & 0x3FFu;
  EXPECT_EQ(ld32(vertex(3) + 12), z << 22);
}

}  // namespace cloth_vertices_test
