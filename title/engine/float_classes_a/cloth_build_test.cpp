// Building a cloth from a model's chunk 3: four vertices (0 at the origin, 1 on x, 2 on y at
// distance 2, 3 on z) with five edges, one limit record, and frame pairs chosen by score. Packed
// normals are read with scales of 1 so that the unit normals are exact.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/float_classes_a/cloth.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

namespace cloth_build_test {

constexpr uint32_t kCloth = 0x510000;
constexpr uint32_t kOwner = 0x511000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kPoints = 0x521000;
constexpr uint32_t kChunk = 0x522000;
constexpr uint32_t kControlWords[] = {0x007F, 0x037F};

float fl(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

class ClothBuildTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // The build's blocks come with flags 0; the checking MemAlloc of the fixture stays.
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::PackedNormalScaleXY, 1.0f);
    stf32(guest_data::PackedNormalScaleZ, 1.0f);
    stf32(guest_data::NormaliseMinLength, 1e-6f);
    stf32(guest_data::LargeDistanceSentinel, 1e30f);
    st32(kCloth + Cloth::kOwner, kOwner);
    put_words(kCloth + Cloth::kLimitLinks, {0, 16, 0, 0});
    st32(kModel + ClothModel::kPoints, kPoints - (kModel + ClothModel::kPoints));
    st16(kModel + ClothModel::kChunkMask, 0x8);
    find_ = &fake(guest_addr::ChunkDirectory_Find, "ChunkDirectory_Find")
                 .pops(4)
                 .does([](GuestContext& g, const FakeCall& k) {
                   g.g_eax = k.args[0] == 3 ? kChunk : 0;
                 });
    // Points: position and packed normal (x bits 0-10, y 11-21, z 22-31).
    const float pos[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 1}};
    const uint32_t normals[4] = {1u, 0xFFC00000u, 1u << 22, 1u << 22};  // +x, -z, +z, +z
    for (uint32_t i = 0; i < 4; ++i) {
      put_floats(kPoints + 24 * i, {pos[i][0], pos[i][1], pos[i][2]});
      st32(kPoints + 24 * i + 12, normals[i]);
    }
    // Chunk 3: four vertex records and one limit record.
    st16(kChunk + ClothModelChunk3::kVertexCount, 4);
    st16(kChunk + ClothModelChunk3::kLimitCount, 1);
    st32(kChunk + ClothModelChunk3::kLimits, 0x200 - ClothModelChunk3::kLimits);
    put_words(kChunk + 0x200, {0x77, 0x00020000u});  // kind, A = 0, B = 2
    put_floats(kChunk + 0x208, {0.5f, 2.0f, 0.5f});  // minimum, maximum, slack
    const std::vector<std::vector<uint16_t>> neighbours = {{1, 2, 3}, {0, 2}, {0, 1, 3}, {0, 2}};
    uint32_t rec = kChunk + 0x100;
    for (uint32_t i = 0; i < 4; ++i) {
      st32(kChunk + 16 + 4 * i, rec - (kChunk + 16 + 4 * i));
      st16(rec, static_cast<uint16_t>(neighbours[i].size()));
      st16(rec + 2, static_cast<uint16_t>(i));
      st8(rec + 9, i == 1 ? 0x80 : 0);
      for (size_t k = 0; k < neighbours[i].size(); ++k) st16(rec + 10 + 2 * k, neighbours[i][k]);
      rec += 32;
    }
  }
  uint32_t particle(uint32_t i) { return ld32(kCloth + Cloth::kParticles) + 64 * i; }
  uint32_t link(uint32_t e) { return ld32(kCloth + Cloth::kLinks) + 16 * e; }
  std::pair<int32_t, int32_t> pair(uint32_t i) {
    uint32_t p = ld32(kCloth + Cloth::kFramePairs) + 8 * i;
    return {lds32(p), lds32(p + 4)};
  }
  FakeGuestFunction* find_ = nullptr;
};

TEST_F(ClothBuildTest, BuildsParticlesLinksAndLimits) {
  c.g_eax = 0;
  EXPECT_EQ(call_this(Cloth_BuildFromModel, kCloth, kModel, 0xFFFFFF00u), 8);  // frames off
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(find_->call(0).ecx, kModel);
  EXPECT_EQ(ld32(kCloth + Cloth::kParticleCount), 4u);
  EXPECT_EQ(ld32(kCloth + Cloth::kLinkCount), 5u);
  EXPECT_EQ(heap_.size(ld32(kCloth + Cloth::kParticles)), 256u);
  EXPECT_EQ(floats_at(particle(2), 4), (std::vector<float>{0, 2, 0, fl(1u << 22)}));
  EXPECT_EQ(floats_at(particle(2) + 16, 4), floats_at(particle(2), 4));
  EXPECT_EQ(floats_at(particle(2) + 32, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ldf32(particle(2) + ClothParticle::kMass), 1.0f);
  EXPECT_EQ(ld32(particle(1) + ClothParticle::kFlags), 1u);
  EXPECT_EQ(ld32(particle(0) + ClothParticle::kFlags), 0u);
  // Links (0,1), (0,2), (0,3), (1,2), (2,3): from each vertex to its higher neighbours.
  const uint32_t ends[5][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 3}};
  const float rest[5] = {1, 4, 1, 5, 5};
  for (uint32_t e = 0; e < 5; ++e) {
    EXPECT_EQ(ld32(link(e) + ClothLink::kA), particle(ends[e][0])) << e;
    EXPECT_EQ(ld32(link(e) + ClothLink::kB), particle(ends[e][1])) << e;
    EXPECT_EQ(ldf32(link(e) + ClothLink::kRestSq), rest[e]) << e;
    EXPECT_EQ(ldf32(link(e) + ClothLink::kStiffness), 1.0f) << e;
  }
  // The limit link between particles 0 and 2: rest 4, length 2, stiffness 0.5^3.
  ASSERT_EQ(ld32(kCloth + Cloth::kLimitLinks + LimitLinkArray::kCount), 1u);
  EXPECT_EQ(ld32(kCloth + Cloth::kLimitLinks + LimitLinkArray::kCapacity), 16u);
  uint32_t limit = ld32(kCloth + Cloth::kLimitLinks + LimitLinkArray::kElements);
  EXPECT_EQ(ld32(limit + ClothLimitLink::kA), particle(0));
  EXPECT_EQ(ld32(limit + ClothLimitLink::kB), particle(2));
  EXPECT_EQ(floats_at(limit + ClothLimitLink::kRestSq, 4), (std::vector<float>{4, 0.125f, 16, 1}));
  EXPECT_EQ(ld32(limit + ClothLimitLink::kKind), 0x77u);
  EXPECT_EQ(ld8(limit + ClothLimitLink::kEnabled), 1u);
  EXPECT_EQ(ld8(kOwner + ClothOwner::kCullMode), 1u);
  EXPECT_EQ(ld8(kOwner + ClothOwner::kVisibility), 0u);
  EXPECT_EQ(ld8(kCloth + Cloth::kBuilt), 1u);
  EXPECT_EQ(ld8(kCloth + Cloth::kFramesWanted), 0u);
  EXPECT_EQ(ld32(kCloth + Cloth::kFramePairs), 0u);
}

// Frame pairs: particle 0 replaces its first link with link 2 (a better pair for its normal +x),
// and every pair is then turned so that first x second points to the particle's normal side
// (particle 1's normal is -z, particle 0's +x).
TEST_F(ClothBuildTest, FramePairs) {
  call_this(Cloth_BuildFromModel, kCloth, kModel, 1u);
  EXPECT_EQ(ld8(kCloth + Cloth::kFramesWanted), 1u);
  EXPECT_EQ(pair(0), std::make_pair(1, 2));
  EXPECT_EQ(pair(1), std::make_pair(3, 0));
  EXPECT_EQ(pair(2), std::make_pair(1, 3));
  EXPECT_EQ(pair(3), std::make_pair(2, 4));
}

// Two vertex records with the same model vertex: the neighbour search takes the later; a
// neighbour that matches no record is its own particle index; coincident points get EPS.
TEST_F(ClothBuildTest, NeighbourLookupAndCoincidentPoints) {
  st16(kChunk + 0x100 + 32 * 3 + 2, 2);  // record 3 also stands for vertex 2
  st16(kChunk + 0x100 + 32 * 3, 0);
  put_floats(kPoints + 24 * 1, {0, 0, 0});  // point 1 on point 0
  call_this(Cloth_BuildFromModel, kCloth, kModel, 0u);
  // Record 0 (vertex 0): neighbours 1, 2 -> particle 3 (the later record), 3 -> particle 3 (no
  // record has vertex 3: the index itself).
  EXPECT_EQ(ld32(link(0) + ClothLink::kB), particle(1));
  EXPECT_EQ(ldf32(link(0) + ClothLink::kRestSq), 1e-6f);
  EXPECT_EQ(ld32(link(1) + ClothLink::kB), particle(3));
  EXPECT_EQ(ld32(link(2) + ClothLink::kB), particle(3));
}

TEST_F(ClothBuildTest, BuildFailures) {
  c.g_eax = 5;
  call_this(Cloth_BuildFromModel, kCloth, 0u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  st16(kModel + ClothModel::kChunkMask, 0x7);
  call_this(Cloth_BuildFromModel, kCloth, kModel, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(find_->count(), 0u);
  st16(kModel + ClothModel::kChunkMask, 0x8);
  st16(kChunk, 0);  // no vertices
  c.g_eax = 5;
  call_this(Cloth_BuildFromModel, kCloth, kModel, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc_->count(), 0u);
  st16(kChunk, 4);
  st32(kModel + ClothModel::kPoints, 0);  // no point table: the particles are freed again
  c.g_eax = 5;
  call_this(Cloth_BuildFromModel, kCloth, kModel, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(free_->count(), 1u);
  EXPECT_FALSE(heap_.live(ld32(kCloth + Cloth::kParticles)));
  EXPECT_EQ(ld8(kCloth + Cloth::kBuilt), 0u);
  // Without chunk 3 the limit links answer 0.
  find_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  c.g_eax = 5;
  EXPECT_EQ(call_this(Cloth_AddModelLimitLinks, kCloth, kModel), 4);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ClothBuildTest, ParticleConstructor) {
  for (uint32_t i = 0; i < 16; ++i) st32(0x530000 + 4 * i, 0xEEEEEEEEu);
  EXPECT_EQ(call_this(ClothParticle_ctor, 0x530000u), 0);
  EXPECT_EQ(c.g_eax, 0x530000u);
  for (uint32_t i = 0; i < 16; ++i)
    EXPECT_EQ(ld32(0x530000 + 4 * i), i == 12 ? 0x3F800000u : 0u) << i;
}

// The array grows by its step: 16 elements for the first append, 32 for the 17th.
TEST_F(ClothBuildTest, LimitLinkArrayGrowsByItsStep) {
  const uint32_t array = kCloth + Cloth::kLimitLinks;
  const uint32_t src = 0x530000;
  for (uint32_t n = 0; n < 17; ++n) {
    st32(src, n);
    EXPECT_EQ(call_this(LimitLinkArray_Append, array, src, 1u), 8);
    EXPECT_EQ(c.g_eax, n);
  }
  EXPECT_EQ(ld32(array + LimitLinkArray::kCapacity), 32u);
  EXPECT_EQ(ld32(array + LimitLinkArray::kCount), 17u);
  EXPECT_EQ(realloc_->count(), 2u);
  EXPECT_EQ(realloc_->call(0).args[1], 16u * 32);
  EXPECT_EQ(realloc_->call(1).args[1], 32u * 32);
  uint32_t elements = ld32(array + LimitLinkArray::kElements);
  for (uint32_t n = 0; n < 17; ++n) EXPECT_EQ(ld32(elements + 32 * n), n);
  // n = 0 copies nothing.
  call_this(LimitLinkArray_Append, array, src, 0u);
  EXPECT_EQ(c.g_eax, 17u);
  EXPECT_EQ(ld32(array + LimitLinkArray::kCount), 17u);
}

// The score's last sum is an x87 addition: rounded to float under 24-bit precision control.
TEST_F(ClothBuildTest, LinkPairScoreAtBothPrecisions) {
  const uint32_t particles = 0x530000;
  const uint32_t links = 0x531000;
  const uint32_t normal = 0x532000;
  put_words(particles, {0xBF07AE14u, 0x3F7D70A4u, 0xBD75C28Fu, 0x3F800000u});        // A
  put_words(particles + 64, {0x3F2B851Fu, 0xBD4CCCCDu, 0x3E8F5C29u, 0x3F800000u});   // B
  put_words(particles + 128, {0xBF333333u, 0x3E8A3D71u, 0x3F3D70A4u, 0x3F800000u});  // C
  put_words(links, {particles, particles + 64, 0, 0, particles + 128, particles});
  put_words(normal, {0x3E4CCCCDu, 0x3E99999Au, 0x3F666666u, 0});
  st32(kCloth + Cloth::kLinks, links);
  const double want[2] = {0x1.097ac4p+0, 0x1.097ac3p+0};
  for (uint32_t k = 0; k < 2; ++k) {
    c.g_fpu_cw = kControlWords[k];
    EXPECT_EQ(call_this(Cloth_LinkPairScore, kCloth, 0u, 1u, normal), 12);
    EXPECT_EQ(c.fpop(), want[k]) << kControlWords[k];
  }
}

}  // namespace cloth_build_test
