/*
 * Builds small edge-face meshes in guest memory, runs the nearest and collecting queries over them
 * and checks the bytes they leave in the query record. The fixture starts from an empty mesh and
 * an identity matrix; a test then adds chains and fans, fills in the query and makes a call. Mesh,
 * matrix and query sit at fixed addresses, so state carries over between calls within a test, and
 * several checks depend on that. Results are read back through AL, the hit or block fields and the
 * scratch arena top.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/large_routine_driver/mesh_queries.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace mesh_queries_test {

// The chain area can grow by 0x1F00 bytes, which is 496 units of 16, before it would run into the
// fans.
constexpr uint32_t kMesh = 0x500000;
constexpr uint32_t kChains = 0x500100;
constexpr uint32_t kFans = 0x502000;
constexpr uint32_t kMatrix = 0x504000;
constexpr uint32_t kQuery = 0x505000;

struct P3 {
  float x, y, z;
};

class MeshQueriesTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::SegmentNearDistanceSq, 0.0001f);
    stf32(guest_data::Float_33A558, 1e-6f);
    // Tests compare the arena top with this start value after their queries, to show that the edge
    // pass left no scratch space taken.
    st32(guest_data::ScratchArenaTop, guest_data::ScratchArena);
    // Every fifth float is a diagonal element, so this is the identity and mesh coordinates are
    // world coordinates until a test changes it.
    for (uint32_t i = 0; i < 16; ++i) stf32(kMatrix + 4 * i, (i % 5) == 0 ? 1.0f : 0.0f);
    // Both counts and both offsets start at zero. The fifth word is the edge enable; at zero the
    // edge pass would be skipped whatever the query asks for.
    put_words(kMesh, {0, 0, 0, 0, 1});
    chain_at_ = kChains;
    fan_at_ = kFans;
  }
  // A chain of points; flags and ids per segment (unit j).
  void add_chain(std::vector<P3> pts, std::vector<uint8_t> flags = {}, std::vector<uint16_t> ids = {}) {
    // The offset is relative to its own field, so it is 0xFC here. It is set for the first chain
    // alone, because later chains follow directly in memory.
    if (lds32(kMesh) == 0) st32(kMesh + 4, kChains - (kMesh + 4));
    st32(kMesh, ld32(kMesh) + 1);
    uint32_t u = chain_at_;
    // The head holds the first point and the number of segments, one less than the points. At
    // least one point is needed, or the count would wrap to 255.
    st8(u, static_cast<uint8_t>(pts.size() - 1));
    for (size_t j = 0; j < pts.size(); ++j, u += 16) {
      if (j > 0) {
        // Unit j describes the segment that ends at it, so entry j - 1 of the lists belongs there.
        // A missing flag becomes 0 and a missing id becomes j.
        st8(u + 1, j - 1 < flags.size() ? flags[j - 1] : 0);
        st16(u + 2, j - 1 < ids.size() ? ids[j - 1] : static_cast<uint16_t>(j));
      }
      put_floats(u + 4, {pts[j].x, pts[j].y, pts[j].z});
    }
    chain_at_ = u;
  }
  void add_fan(std::vector<P3> verts, uint8_t flags, uint16_t id, P3 normal) {
    if (lds32(kMesh + 8) == 0) st32(kMesh + 12, kFans - (kMesh + 12));
    st32(kMesh + 8, ld32(kMesh + 8) + 1);
    uint32_t u = fan_at_;
    st8(u, static_cast<uint8_t>(verts.size()));
    st8(u + 1, flags);
    st16(u + 2, id);
    put_floats(u + 4, {normal.x, normal.y, normal.z});
    for (size_t i = 0; i < verts.size(); ++i) put_floats(u + 16 * (i + 1), {verts[i].x, verts[i].y, verts[i].z});
    // A fan takes room for at least two vertices, as the face walk steps over it: three vertices
    // take 64 bytes with the head, one vertex still takes 48.
    size_t units = verts.size() > 2 ? verts.size() : 2;
    fan_at_ = u + 16 * static_cast<uint32_t>(units + 1);
  }
  // Writes the inputs and nothing else, so an earlier hit or block list stays in the record. The
  // two forms overlap: the nearest hit starts at the last-block field and its id lies on the hit
  // count.
  void query(P3 p, uint8_t passes, float r) {
    put_floats(kQuery, {p.x, p.y, p.z, 0.0f});
    st8(kQuery + ProximityQuery::kPasses, passes);
    stf32(kQuery + ProximityQuery::kRadius, r);
  }
  int nearest() { return call_this(EdgeFaceMesh_FindNearest, kMesh, kMatrix, kQuery); }
  int collect() { return call_this(EdgeFaceMesh_CollectWithin, kMesh, kMatrix, kQuery); }
  uint32_t hit() { return kQuery + ProximityQuery::kHit; }
  uint32_t chain_at_, fan_at_;
};

TEST_F(MeshQueriesTest, NearestEdgeAndItsFreeEnd) {
  add_chain({{-4.0f, 0.0f, 0.0f}}, {}, {});  // no segment: the next chain starts 16 bytes on
  add_chain({{0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}}, {2}, {7});
  query({5.0f, 0.0f, 0.0f}, ProximityQuery::kQueryEdges, 2.0f);
  // The value returned is the 8 bytes of stack arguments the callee pops; the outcome itself is in
  // AL.
  EXPECT_EQ(nearest(), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(hit() + FeatureHit::kKind), FeatureHit::kEdgeEnd);
  EXPECT_EQ(ld32(hit() + FeatureHit::kSub), 1u);
  EXPECT_EQ(ld16(hit() + FeatureHit::kId), 7u);
  EXPECT_EQ(floats_at(hit() + FeatureHit::kPoint, 4), (std::vector<float>{4.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(hit() + FeatureHit::kDirection, 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
  // An edge has no third corner, so the query makes one from the segment's start raised by 1 in y.
  EXPECT_EQ(floats_at(hit() + FeatureHit::kCorner2, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(hit() + FeatureHit::kMatrix, 16), floats_at(kMatrix, 16));
  EXPECT_EQ(ldf32(kQuery + ProximityQuery::kRadius), 1.0f);
  // At exactly the radius: not kept, nothing changes.
  query({5.0f, 0.0f, 0.0f}, ProximityQuery::kQueryEdges, 1.0f);
  // A marker that must survive: the squared distance 1 is not below 1 * 1, so the hit is never
  // written.
  st32(hit() + FeatureHit::kKind, 99);
  nearest();
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(hit() + FeatureHit::kKind), 99u);
  EXPECT_EQ(ldf32(kQuery + ProximityQuery::kRadius), 1.0f);
  // The end not free: a plain edge at the same point.
  st8(kChains + 16 + 16 + 1, 0);
  // The byte just cleared is the flags of the second chain's segment, past the lone head of the
  // first chain and the second chain's own head.
  query({5.0f, 0.0f, 0.0f}, ProximityQuery::kQueryEdges, 2.0f);
  nearest();
  EXPECT_EQ(ld32(hit() + FeatureHit::kKind), FeatureHit::kEdge);
  // The enable word off: no edge pass.
  st16(kMesh + EdgeFaceMesh::kEdgeEnable, 0);
  query({5.0f, 0.0f, 0.0f}, ProximityQuery::kQueryEdges, 2.0f);
  nearest();
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(guest_data::ScratchArenaTop), guest_data::ScratchArena);
}

TEST_F(MeshQueriesTest, NearerFaceReplacesTheEdge) {
  add_chain({{0.5f, 0.5f, 1.5f}, {1.5f, 0.5f, 1.5f}});
  add_fan({{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}}, 0, 42, {0.0f, 0.0f, 1.0f});
  stf32(kMatrix, 2.0f);  // x scaled by 2: the carried normal is not renormalised
  stf32(kMatrix + 20, 2.0f);
  stf32(kMatrix + 40, 2.0f);
  // Scaled, the edge runs from (1, 1, 3) to (3, 1, 3), at squared distance 6.25. That beats 25 and
  // is kept first, then the face at 0.25 overwrites it.
  query({1.0f, 1.0f, 0.5f}, ProximityQuery::kQueryEdges | ProximityQuery::kQueryFaces, 5.0f);
  nearest();
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(hit() + FeatureHit::kKind), FeatureHit::kFace);
  EXPECT_EQ(ld16(hit() + FeatureHit::kId), 42u);
  EXPECT_EQ(ldf32(kQuery + ProximityQuery::kRadius), 0.5f);
  EXPECT_EQ(floats_at(hit() + FeatureHit::kPoint, 4), (std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(hit() + FeatureHit::kDirection, 4), (std::vector<float>{0.0f, 0.0f, 2.0f, 0.0f}));
  EXPECT_EQ(floats_at(hit() + FeatureHit::kCorner2, 3), (std::vector<float>{0.0f, 4.0f, 0.0f}));
}

TEST_F(MeshQueriesTest, BoundaryEdgesOfAFan) {
  // With one triangle, bits 0, 1 and 2 flag the edges V0-V1, V1-V2 and V2-V0, which are reported
  // as sub 0, 1 and 2.
  add_fan({{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}}, 0x7, 1, {0.0f, 0.0f, 1.0f});
  struct Case {
    P3 p;
    uint32_t kind, sub;
  } cases[] = {{{1.0f, -0.5f, 0.0f}, FeatureHit::kFaceBoundary, 0},
               {{1.5f, 1.5f, 0.0f}, FeatureHit::kFaceBoundary, 1},
               {{-0.5f, 1.0f, 0.0f}, FeatureHit::kFaceBoundary, 2},
               {{0.5f, 0.5f, 0.25f}, FeatureHit::kFace, 77}};
  for (const Case& k : cases) {
    // A plain face hit leaves the sub field unwritten, so the last case expects this 77 back.
    st32(hit() + FeatureHit::kSub, 77);
    query(k.p, ProximityQuery::kQueryFaces, 5.0f);
    nearest();
    EXPECT_EQ(ld32(hit() + FeatureHit::kKind), k.kind) << k.p.x << "," << k.p.y;
    EXPECT_EQ(ld32(hit() + FeatureHit::kSub), k.sub) << k.p.x << "," << k.p.y;
  }
  // Flags clear: the closing edge stays a face.
  st8(kFans + 1, 0x3);
  // The nearest point is (0, 1, 0), on V2-V0, whose bit is now clear. The other two bits are still
  // set, but their edges do not pass near that point.
  query({-0.5f, 1.0f, 0.0f}, ProximityQuery::kQueryFaces, 5.0f);
  nearest();
  EXPECT_EQ(ld32(hit() + FeatureHit::kKind), FeatureHit::kFace);
  // No pass flags: nothing.
  query({-0.5f, 1.0f, 0.0f}, 0, 5.0f);
  nearest();
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(MeshQueriesTest, CollectAppendsEveryFeatureInPassOrder) {
  add_chain({{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}}, {1, 0, 0}, {10, 11, 12});
  add_fan({{0.0f, 0.0f, 0.5f}, {1.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.5f}}, 0, 5, {0.0f, 0.0f, 1.0f});
  query({0.5f, 0.2f, 0.0f}, ProximityQuery::kQueryEdges | ProximityQuery::kQueryFaces, 10.0f);
  EXPECT_EQ(collect(), 8);
  EXPECT_EQ(c.al(), 1u);
  // Three segments and the two triangles of a four-vertex fan, edges first.
  EXPECT_EQ(ld32(kQuery + ProximityQuery::kHitCount), 5u);
  uint32_t block = ld32(kQuery + ProximityQuery::kFirstBlock);
  EXPECT_EQ(ld32(kQuery + ProximityQuery::kLastBlock), block);
  EXPECT_EQ(ld32(block + FeatureHitBlock::kNext), 0u);
  EXPECT_EQ(ld32(block + FeatureHitBlock::kPrevious), 0u);
  std::vector<uint32_t> kinds, ids;
  for (uint32_t h = 0; h < 5; ++h) {
    // Slot 0 of a block holds the links, so hit h is at slot h + 1.
    kinds.push_back(ld32(block + FeatureHit::kSize * (h + 1) + FeatureHit::kKind));
    ids.push_back(ld16(block + FeatureHit::kSize * (h + 1) + FeatureHit::kId));
  }
  EXPECT_EQ(kinds, (std::vector<uint32_t>{1, 1, 1, 2, 2}));
  EXPECT_EQ(ids, (std::vector<uint32_t>{10, 11, 12, 5, 5}));
  std::vector<float> t0 = floats_at(block + FeatureHit::kSize * 4 + FeatureHit::kPoint, 4);  // T0 first
  EXPECT_FLOAT_EQ(t0[0], 0.5f);
  EXPECT_FLOAT_EQ(t0[1], 0.2f);
  EXPECT_EQ(t0[2], 0.5f);
  EXPECT_EQ(t0[3], 0.0f);
  EXPECT_EQ(ldf32(kQuery + ProximityQuery::kRadius), 10.0f);
  // A radius of 0 collects nothing.
  query({0.5f, 0.2f, 0.0f}, ProximityQuery::kQueryEdges | ProximityQuery::kQueryFaces, 0.0f);
  collect();
  EXPECT_EQ(c.al(), 0u);
  // The count is still the earlier 5, since the query setup does not reset it and new hits would
  // be appended after them.
  EXPECT_EQ(ld32(kQuery + ProximityQuery::kHitCount), 5u);
}

TEST_F(MeshQueriesTest, ThirtyThirdHitOpensASecondBlock) {
  std::vector<P3> pts;
  // 34 points make 33 segments, one more than a block holds, and all lie well inside the radius.
  for (int i = 0; i <= 33; ++i) pts.push_back({static_cast<float>(i) * 0.01f, 0.0f, 0.0f});
  add_chain(pts);
  query({0.1f, 0.1f, 0.0f}, ProximityQuery::kQueryEdges, 10.0f);
  collect();
  EXPECT_EQ(ld32(kQuery + ProximityQuery::kHitCount), 33u);
  uint32_t first = ld32(kQuery + ProximityQuery::kFirstBlock);
  uint32_t last = ld32(kQuery + ProximityQuery::kLastBlock);
  ASSERT_NE(first, last);
  // 33 slots of 156 bytes: the links and 32 hits.
  EXPECT_EQ(heap_.size(last), 5148u);
  EXPECT_EQ(ld32(first + FeatureHitBlock::kNext), last);
  EXPECT_EQ(ld32(last + FeatureHitBlock::kPrevious), first);
  EXPECT_EQ(ld16(last + FeatureHit::kSize + FeatureHit::kId), 33u);
  // A second call continues the list; a failing allocation stops it with what it found.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  collect();
  EXPECT_EQ(c.al(), 1u);  // slots 2..32 of the second block take 31 hits
  // 33 + 31 = 64, a multiple of 32, so the next hit needs a block, gets none and ends the walk.
  EXPECT_EQ(ld32(kQuery + ProximityQuery::kHitCount), 64u);
  // The scratch mark is released even when the walk stops early.
  EXPECT_EQ(ld32(guest_data::ScratchArenaTop), guest_data::ScratchArena);
}

}  // namespace mesh_queries_test
