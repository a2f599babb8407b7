#include <string>
#include <vector>

#include "title/engine/scene_base/segment_query.h"
#include "title/game/object_family/family_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace contact_search_test {

using namespace family_test;

constexpr uint32_t kHeads = 0x640000;
constexpr uint32_t kNodes = 0x641000;  // nodes 0x100 apart
constexpr uint32_t kScenes = 0x650000; // scene objects 0x1000 apart
constexpr uint32_t kItems = 0x660000;  // their first items, 0x100 apart
constexpr uint32_t kSlot75 = 0x670000, kSlot122 = 0x670100;

class ContactSearchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_family_constants();
    stf32(guest_data::FloatHundred, 100.0f);
    put_family_object();
    st32(kObjectVt + 4 * 75, kSlot75);
    st32(kObjectVt + 4 * 122, kSlot122);
    st32(guest_data::AssetManager + 136, kHeads);
  }
  // A list of scene objects at the given x positions (all in contact range unless far).
  uint32_t scene(int i) { return kScenes + 0x1000 * static_cast<uint32_t>(i); }
  void put_list(int n) {
    st32(kHeads, kNodes);
    for (int i = 0; i < n; ++i) {
      uint32_t node = kNodes + 0x100 * static_cast<uint32_t>(i);
      st32(node + 4, i + 1 < n ? node + 0x100 : 0);
      st32(node + 8, scene(i));
      st8(scene(i) + 16, 1);
      uint32_t item = kItems + 0x100 * static_cast<uint32_t>(i);
      st32(scene(i) + 316, item + 4);
      st8(item + 16, 1);
      put_floats(scene(i) + 200, {1, 0, 0, 1});
    }
  }
};

TEST_F(ContactSearchTest, DefaultSphereAndTheFilters) {
  put_list(7);
  st32(kNodes + 8, kScene);                                   // own scene object
  st32(guest_data::ActiveCharacterSceneObject, scene(1));     // the active character
  st8(scene(2) + 16, 0);                                      // takes no part in contacts
  st32(scene(3) + 316, 0);                                    // no attachments
  st8(kItems + 0x400 + 16, 0);                                // first item does not answer
  put_floats(scene(5) + 200, {0, 0, 10, 1});                  // 100 away: not less
  fake(kSlot75, "Shape").pops(4).does([](GuestContext& g, const FakeCall& k) {
    st16(k.args[0] + 44, 0xFFFF);
    g.set_al(0);
  });
  auto& linked = fake(guest_addr::InvokeLinked324Slot75, "Linked").returns(1);
  std::vector<uint8_t> shape;
  auto& pair = fake(guest_addr::ShapePair_Test, "Pair").returns(1).does([&](GuestContext&, const FakeCall& k) {
    shape = {ld8(k.args[0] + 44), ld8(k.args[0] + 45), ld8(k.args[0] + 47)};
    EXPECT_EQ(ldf32(k.args[0] + 32), 0.75f);
  });
  auto& handler = fake(kSlot122, "Contact").pops(12).returns(1);
  put_floats(kScene + 200, {0, 0, 0, 3});
  EXPECT_EQ(call_this(FamilyObject_FindContact, kObject, 0.75f, 0u), 8);
  EXPECT_EQ(c.al(), 1);
  ASSERT_EQ(linked.calls().size(), 1u);
  EXPECT_EQ(linked.call(0).args[1], scene(6));
  EXPECT_EQ(shape, (std::vector<uint8_t>{0, 0, 1}));
  EXPECT_EQ(pair.call(0).args[2], scene(6));
  EXPECT_EQ(handler.call(0).args[0], scene(6));
  EXPECT_EQ(handler.call(0).args[1], pair.call(0).args[3]);
  EXPECT_EQ(handler.call(0).args[2], bits(0.0f));
}

TEST_F(ContactSearchTest, DeclinedPairsGoOnToTheNextObject) {
  put_list(3);
  fake(kSlot75, "Shape").pops(4).returns(0);
  auto& linked = fake(guest_addr::InvokeLinked324Slot75, "Linked").does([](GuestContext& g, const FakeCall& k) {
    g.set_al(k.args[1] == kScenes ? 0 : 1);
  });
  auto& pair = fake(guest_addr::ShapePair_Test, "Pair").does([](GuestContext& g, const FakeCall& k) {
    g.set_al(k.args[2] == kScenes + 0x1000 ? 0 : 1);
  });
  auto& handler = fake(kSlot122, "Contact").pops(12).returns(0);
  EXPECT_EQ(call_this(FamilyObject_FindContact, kObject, 0.75f, 0u), 8);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(linked.calls().size(), 3u);
  EXPECT_EQ(pair.calls().size(), 2u);
  EXPECT_EQ(handler.calls().size(), 1u);
}

TEST_F(ContactSearchTest, ShapeFlagsChooseTheQuery) {
  put_list(1);
  uint8_t flags = 4;
  fake(kSlot75, "Shape").pops(4).returns(1).does([&](GuestContext&, const FakeCall& k) {
    st8(k.args[0] + 44, flags);
    st8(k.args[0] + 47, 7);
    stf32(k.args[0] + 32, 9.0f);
  });
  auto& own = fake(guest_addr::FamilyObject_FindAttachmentContact, "Own").pops(8).returns(0x101);
  auto& linked = fake(guest_addr::InvokeLinked324Slot75, "Linked").returns(1);
  std::vector<float> sizes;
  uint8_t kind = 0;
  fake(guest_addr::ShapePair_Test, "Pair").returns(0).does([&](GuestContext&, const FakeCall& k) {
    sizes = floats_at(k.args[0] + 32, 2);
    kind = ld8(k.args[0] + 47);
  });
  auto& quat = fake(guest_addr::QuatFromEuler, "Quat").pops(8);
  put_floats(0x680000, {2, 3, 6, 0});
  EXPECT_EQ(call_this(FamilyObject_FindContact, kObject, 0.75f, 0x680000u), 8);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(own.call(0).ecx, kObject);
  EXPECT_EQ(own.call(0).arg_f32(0), 0.75f);
  EXPECT_EQ(own.call(0).args[1], 0x680000u);
  EXPECT_TRUE(linked.calls().empty());
  flags = 1;
  EXPECT_EQ(call_this(FamilyObject_FindContact, kObject, 0.75f, 0x680000u), 8);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(sizes, (std::vector<float>{3.5f, 9.0f}));  // 0.5 x 7; the old size kept at +36
  EXPECT_EQ(quat.call(0).args[1], 4u);
  EXPECT_EQ(call_this(FamilyObject_FindContact, kObject, 0.75f, 0u), 8);
  EXPECT_EQ(kind, 7);  // no extents: the shape as slot 75 left it
  EXPECT_EQ(quat.calls().size(), 1u);
}

// The extents' length and the distance test keep their sums on the x87 stack: at 53 bits the
// first object's squared distance (10 - 2^-20)² + 0.004² is 100 - 3.07e-6, below 100, at 24 bits
// it rounds to 100 and the object is skipped; the radius is √(x² + y² + z²) × 0.5 with the sum
// unrounded. Expected values from a model of the steps with exact fractions, each x87 step
// rounded to 53 or 24 bits as the control word says and the radius stored as f32.
TEST_F(ContactSearchTest, DistanceAndOrientedRadiusKeepTheirSumsOnTheX87Stack) {
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> tested;
    uint32_t radius;
  };
  const Case cases[] = {
      {0x037F, {kScenes, kScenes + 0x1000}, 0x3FE3FB91u},
      {0x007F, {kScenes + 0x1000}, 0x3FE3FB90u},
  };
  put_list(2);
  put_floats(scene(0) + 200, {0, 0x1.3ffffep+3f, 0x1.0624dep-8f, 1});
  put_floats(kScene + 200, {0, 0, 0, 1});
  put_floats(0x680000, {0x1.0f9db2p+1f, 0x1.60418ap+1f, 0x1.90e560p-1f, 0});
  fake(kSlot75, "Shape").pops(4).returns(1).does([](GuestContext&, const FakeCall& k) { st8(k.args[0] + 44, 1); });
  fake(guest_addr::QuatFromEuler, "Quat").pops(8);
  auto& linked = fake(guest_addr::InvokeLinked324Slot75, "Linked").returns(1);
  std::vector<uint32_t> radii;
  fake(guest_addr::ShapePair_Test, "Pair").returns(0).does([&](GuestContext&, const FakeCall& k) {
    radii.push_back(ld32(k.args[0] + 32));
  });
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    linked.clear();
    radii.clear();
    EXPECT_EQ(call_this(FamilyObject_FindContact, kObject, 0.75f, 0x680000u), 8);
    EXPECT_EQ(c.al(), 0);
    std::vector<uint32_t> tested;
    for (const FakeCall& call : linked.calls()) tested.push_back(call.args[1]);
    EXPECT_EQ(tested, k.tested);
    EXPECT_EQ(radii, std::vector<uint32_t>(k.tested.size(), k.radius));
  }
}

class TargetConeTest : public GuestTest {
 protected:
  static constexpr uint32_t kList = 0x700000;     // nodes 0x100 apart
  static constexpr uint32_t kObjects = 0x710000;  // game objects 0x1000 apart, scenes at +0x800
  static constexpr uint32_t kVt = 0x720000, kAccept = 0x721000;
  void SetUp() override {
    GuestTest::SetUp();
    put_family_constants();
    fake(kAccept, "Accept").pops(4).does([](GuestContext& g, const FakeCall& k) { g.set_al(k.args[0] == 0x40 ? 1 : 0); });
    st32(kVt + 4 * 45, kAccept);
  }
  // Objects at the given points, serial IDs 1, 2, ...
  void put_objects(const std::vector<std::vector<float>>& points) {
    st32(guest_data::FlaggedObjectList, kList);
    for (size_t i = 0; i < points.size(); ++i) {
      uint32_t node = kList + 0x100 * static_cast<uint32_t>(i);
      uint32_t g = kObjects + 0x1000 * static_cast<uint32_t>(i);
      st32(node + 4, i + 1 < points.size() ? node + 0x100 : 0);
      st32(node + 8, g);
      st32(g, kVt);
      st32(g + 4, g + 0x800);
      st32(g + 8, static_cast<uint32_t>(i + 1));
      put_floats(g + 0x800 + 200, {points[i][0], points[i][1], points[i][2], 1});
    }
  }
  // The aim point and direction: four floats each.
  void select(int32_t count, float range, float limit, const std::vector<float>& aim = {0, 0, 0, 1, 2, 0, 0, 0}) {
    EXPECT_EQ(call_this(FamilyObject_SelectTargetsInCone, kObject, 0x40u, aim[0], aim[1], aim[2], aim[3], aim[4], aim[5],
                        aim[6], aim[7], static_cast<uint32_t>(count), range, limit),
              48);
  }
  uint32_t id(int i) { return ld32(kObject + 1260 + 12 * static_cast<uint32_t>(i)); }
};

TEST_F(TargetConeTest, EmptyListKeepsTheTable) {
  st32(kObject + 1260, 9);
  select(4, 10, 0);
  EXPECT_EQ(id(0), 9u);
}

TEST_F(TargetConeTest, TheFourBestCosinesInOrder) {
  // Along +x at 5, and off the axis by growing angles; one behind, one out of range.
  put_objects({{4, 3, 0}, {5, 0, 0}, {3, 4, 0}, {-5, 0, 0}, {4, 0, 3}, {20, 0, 0}, {5, 0.5f, 0}, {1, 2, 2}});
  st32(kObject + 1308, 77);
  select(10, 10, 0.1f);
  EXPECT_EQ(id(0), 2u);
  EXPECT_EQ(id(1), 7u);
  EXPECT_EQ(id(2), 1u);   // 0.8, ahead of 5 (0.8, later)
  EXPECT_EQ(id(3), 5u);
  EXPECT_EQ(id(4), 0u);   // the fifth stays empty
  EXPECT_EQ(ldf32(kObject + 1252), 1.0f);
  EXPECT_EQ(ldf32(kObject + 1256), 25.0f);
  EXPECT_FLOAT_EQ(ldf32(kObject + 1252 + 24), 0.8f);
}

TEST_F(TargetConeTest, CountRangeMaskAndLimit) {
  put_objects({{5, 0, 0}, {3, 4, 0}});
  select(0, 10, 0);
  EXPECT_EQ(id(0), 0u);
  select(1, 10, 0);
  EXPECT_EQ(id(0), 1u);
  EXPECT_EQ(id(1), 0u);
  select(4, 5, 0);  // 25 is not less than 25
  EXPECT_EQ(id(0), 0u);
  select(4, 10, 0.8f);  // 0.6 and 1.0: only the first passes
  EXPECT_EQ(id(0), 1u);
  EXPECT_EQ(id(1), 0u);
  EXPECT_EQ(call_this(FamilyObject_SelectTargetsInCone, kObject, 0x20u, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 4u,
                      10.0f, 0.0f),
            48);
  EXPECT_EQ(id(0), 0u);
}

// The aim direction's scale, the offset, its squared length, its direction and the cosine stay on
// the x87 stack; the cosine and the squared length are stored. Expected bits from a model of the
// steps with exact fractions, each x87 step rounded to 53 or 24 bits as the control word says and
// each store to f32.
TEST_F(TargetConeTest, CosineAndDistanceKeepTheirStepsOnTheX87Stack) {
  const std::pair<uint16_t, std::vector<uint32_t>> cases[] = {
      {0x037F, {0x3DDDB5FCu, 0x41CB068Du, 1u}},
      {0x007F, {0x3DDDB5F8u, 0x41CB068Du, 1u}},
  };
  put_objects({{0x1.17ae14p+2f, 0x1.23d70ap+0f, 0x1.970a3ep+0f}});
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    select(4, 10, 0,
           {0x1.5c28f6p+0f, -0x1.733334p+0f, -0x1.828f5cp+0f, 1, 0x1.9c28f6p+0f, -0x1.b33334p-1f, -0x1.0a3d70p-1f,
            -0x1.b33334p-1f});
    EXPECT_EQ(words_at(kObject + 1252, 3), want);
  }
}

class RayTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_family_constants();
    fake(guest_addr::Segment_Set, "Set").pops(24).does([&](GuestContext&, const FakeCall& k) {
      vector_ = floats_at(k.args[1], 4);
      cleared_ = ld32(k.ecx + SegmentQuery::kHitPart);
    });
    fake(guest_addr::AssetManager_SegmentQueryPackage, "Package").pops(8);
    fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4).does([&](GuestContext&, const FakeCall& k) {
      st8(k.args[0] + SegmentQuery::kResult, hit_);
      stf32(k.args[0] + SegmentQuery::kLimit, 0.25f);
    });
  }
  std::vector<float> vector_;
  uint32_t cleared_ = 1;
  uint8_t hit_ = 0;
};

TEST_F(RayTest, DistanceTravelled) {
  put_floats(0x680000, {1, 2, 3, 1});
  put_floats(0x680010, {0, 3, 4, 9});
  EXPECT_EQ(call_this(RayCast_HitDistance, 0xBADu, 0x680000u, 0x680010u, 10.0f, 0u), 16);
  EXPECT_EQ(c.fpop(), 10.0);
  EXPECT_EQ(cleared_, 0u);
  // (0, 0.6, 0.8, 0) x 10
  EXPECT_FLOAT_EQ(vector_[1], 6.0f);
  EXPECT_FLOAT_EQ(vector_[2], 8.0f);
  EXPECT_EQ(vector_[3], 0.0f);
  hit_ = 1;
  EXPECT_EQ(call_this(RayCast_HitDistance, 0xBADu, 0x680000u, 0x680010u, 10.0f, 0u), 16);
  EXPECT_EQ(c.fpop(), 2.5);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Set", "Package", "Objects", "Set", "Package", "Objects"}));
}

TEST_F(RayTest, ReflectionReadsBeforeWriting) {
  put_floats(0x680000, {0, 2, 0, 5});   // normal, normalised to (0, 1, 0, 0)
  put_floats(0x680010, {1, -1, 2, 7});  // vector
  c.icall_cdecl(kTestReturn, guest_addr::Vector_ReflectAboutNormal, 0x680010u, 0x680000u, 0x680010u);
  EXPECT_EQ(c.g_eax, 0x680010u);
  EXPECT_EQ(floats_at(0x680010, 4), (std::vector<float>{1, 1, 2, 7}));
  put_floats(0x680000, {0, 0.00001f, 0, 0});  // too short: used as it is, fourth 0
  put_floats(0x680010, {1, 1e5f, 2, 7});
  c.icall_cdecl(kTestReturn, guest_addr::Vector_ReflectAboutNormal, 0x680000u, 0x680000u, 0x680010u);
  // t = 1e-5 x 1e5 = 1: p = (0, 1e-5, 0, 0); v - 2p
  EXPECT_FLOAT_EQ(ldf32(0x680004), 1e5f - 2e-5f);
  EXPECT_EQ(ldf32(0x680000), 1.0f);
}

// The direction is normalised on the x87 stack and scaled by the length before it is stored; the
// distance travelled, fraction × length, is answered in ST0 unstored. Expected values from exact
// fractions, each step rounded to 53 or 24 bits, the stores to floats.
TEST_F(RayTest, VectorAndDistanceAsTheControlWordRounds) {
  fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4).does([&](GuestContext&, const FakeCall& k) {
    st8(k.args[0] + SegmentQuery::kResult, 1);
    stf32(k.args[0] + SegmentQuery::kLimit, 0.3f);
  });
  put_floats(0x680010, {0x1.61d91ep-1f, 0x1.874b36p+0f, -0x1.787a98p+0f, -0x1.5343f2p+1f});
  struct Case {
    uint16_t cw;
    std::vector<float> v;
    double travelled;
  };
  for (const Case& k : {Case{0x037F, {0x1.4f5ae8p+2f, 0x1.72d8p+3f, -0x1.64cd98p+3f, 0.0f}, 0x1.44bfaf3ee63p+2},
                        Case{0x007F, {0x1.4f5ae6p+2f, 0x1.72d8p+3f, -0x1.64cd98p+3f, 0.0f}, 0x1.44bfbp+2}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(RayCast_HitDistance, 0xBADu, 0x680000u, 0x680010u, 0x1.0e9fbcp+4f, 0u), 16);
    EXPECT_EQ(c.fpop(), k.travelled) << std::hex << k.cw;
    EXPECT_EQ(vector_, k.v) << std::hex << k.cw;
  }
}

// The normal is normalised, the dot product and its projection kept on the x87 stack; only the
// reflected vector is stored. Expected bits from exact fractions, each step rounded to 53 or 24
// bits, the stores to floats.
TEST_F(RayTest, ReflectionKeepsItsStepsOnTheX87Stack) {
  struct Case {
    float n[4], v[4];
    uint16_t cw;
    std::vector<uint32_t> r;
  };
  const Case cases[] = {
      {{0x1.5c670ep+0f, 0x1.3c6896p+0f, 0x1.3ded4p+1f, 0x1.a4765ep-2f}, {0x1.3b5c9p+0f, -0x1.21754cp+1f, 0x1.1ef39p+1f, -0x1.581cd4p+1f},
       0x037F, {0xBD156AE9, 0xC05A7325, 0xBD958A58, 0xC02C0E6A}},
      {{0x1.5c670ep+0f, 0x1.3c6896p+0f, 0x1.3ded4p+1f, 0x1.a4765ep-2f}, {0x1.3b5c9p+0f, -0x1.21754cp+1f, 0x1.1ef39p+1f, -0x1.581cd4p+1f},
       0x007F, {0xBD156AC0, 0xC05A7324, 0xBD958A20, 0xC02C0E6A}},
      {{-0x1.b34da6p+0f, -0x1.de8408p-2f, -0x1.69b25ap+1f, -0x1.ab7b4ap+0f}, {-0x1.7d9e5ep-2f, -0x1.9bac66p-6f, -0x1.99fb76p+0f, -0x1.9d6394p+0f},
       0x037F, {0x3F9B2DD9, 0x3ED22817, 0x3F842900, 0xBFCEB1CA}},
      {{-0x1.b34da6p+0f, -0x1.de8408p-2f, -0x1.69b25ap+1f, -0x1.ab7b4ap+0f}, {-0x1.7d9e5ep-2f, -0x1.9bac66p-6f, -0x1.99fb76p+0f, -0x1.9d6394p+0f},
       0x007F, {0x3F9B2DDA, 0x3ED22817, 0x3F842901, 0xBFCEB1CA}},
  };
  for (const Case& k : cases) {
    put_floats(0x680000, {k.n[0], k.n[1], k.n[2], k.n[3]});
    put_floats(0x680010, {k.v[0], k.v[1], k.v[2], k.v[3]});
    c.g_fpu_cw = k.cw;
    c.icall_cdecl(kTestReturn, guest_addr::Vector_ReflectAboutNormal, 0x680020u, 0x680000u, 0x680010u);
    EXPECT_EQ(words_at(0x680020, 4), k.r) << std::hex << k.cw << " " << k.n[0];
  }
}

}  // namespace contact_search_test
