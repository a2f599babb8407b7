#include "title/game/gameplay_helpers/world_queries.h"

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/platform.h"

namespace world_queries_test {

constexpr uint32_t kVolume = 0x500000;
constexpr uint32_t kMatrix = 0x500100;

class WorldQueriesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    put_words(guest_data::TransformRoutineA_JumpTable,
              {guest_addr::TransformRoutineA_Entry154DBB, guest_addr::TransformRoutineA_Entry154E49,
               guest_addr::TransformRoutineA_Entry154EA9, guest_addr::TransformRoutineA_Entry154EBC,
               guest_addr::TransformRoutineA_Entry154ECF});
    put_floats(kVolume, {10, 20, 30, 1, 0, 0, 0, 1, 2, 3, 4});
    // The matrix doubles x and keeps y, z and w.
    put_floats(kMatrix, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  }
  void set_kind(uint8_t kind) { st8(kVolume + 47, kind); }
  uint32_t test_point(float x, float y, float z, float w) {
    EXPECT_EQ(call_std(TransformRoutineA, x, y, z, w, kVolume, kMatrix), 0);
    return c.g_eax;
  }
  FakeGuestFunction& fake_box(float hx, float hy, float hz) {
    return fake(guest_addr::Volume_GetOrientedBox, "box").pops(4).does([=, this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0] + 64, {hx, hy, hz});
      g.g_eax = k.args[0];
    });
  }
  FakeGuestFunction& fake_ball(float radius) {
    return fake(guest_addr::Volume_GetSphere, "ball").pops(4).does([=, this](GuestContext& g, const FakeCall& k) {
      stf32(k.args[0] + 16, radius);
      g.g_eax = k.args[0];
    });
  }
};

TEST_F(WorldQueriesTest, BoxContainsPointsWithinItsHalfSizes) {
  set_kind(0);
  auto& box = fake_box(1, 2, 3);
  struct Case {
    float x, y, z;
    uint32_t inside;
  };
  // Local x is twice the world offset: a world x of 10.5 is local 1.0, on the face.
  const Case cases[] = {
      {10, 20, 30, 1}, {10.5f, 20, 30, 1}, {9.5f, 22, 33, 1}, {10.6f, 20, 30, 0},
      {9.4f, 20, 30, 0}, {10, 22.5f, 30, 0}, {10, 17.5f, 30, 0}, {10, 20, 33.5f, 0}, {10, 20, 26.5f, 0},
      {std::nanf(""), 20, 30, 1},  // unordered bounds pass
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x + k.y + k.z);
    EXPECT_EQ(test_point(k.x, k.y, k.z, 1), k.inside);
  }
  EXPECT_EQ(box.call(0).ecx, kVolume);
  fake_box(-1, 2, 3);
  EXPECT_EQ(test_point(10, 20, 30, 1), 0u);  // a negative half-size holds nothing
}

TEST_F(WorldQueriesTest, BallMeasuresAllFourComponents) {
  set_kind(1);
  auto& ball = fake_ball(5);
  EXPECT_EQ(test_point(11.5f, 24, 30, 1), 1u);  // local (3, 4, 0, 0): on the surface
  EXPECT_EQ(test_point(11.5f, 24.1f, 30, 1), 0u);
  EXPECT_EQ(test_point(10, 20, 30, 6), 1u);     // w alone: local (0, 0, 0, 5)
  EXPECT_EQ(test_point(10, 20, 30, 6.1f), 0u);
  // An unordered squared length measures as the lower bound: inside.
  EXPECT_EQ(test_point(std::nanf(""), 20, 30, 1), 1u);
  fake_ball(4.9f);
  EXPECT_EQ(test_point(10, 20, 30, 6), 0u);
  EXPECT_EQ(test_point(10, 20, 30, 5.8f), 1u);
  fake_ball(std::nanf(""));
  EXPECT_EQ(test_point(10, 20, 30, 1), 0u);  // a NaN radius holds nothing
  EXPECT_EQ(ball.call(0).ecx, kVolume);
}

TEST_F(WorldQueriesTest, BallComparesTheKeptLengthWithTheRadius) {
  // The squared length and its root stay on the x87 stack up to the compare. With the volume at
  // the origin and an identity matrix p is the point itself; its length at 53-bit steps lies just
  // above the radius 0x40886575, and with 24-bit steps it rounds to that radius (squares, sums and
  // root each rounded to 53 or 24 bits in python). Rounding the sum or the root to a float at
  // 0x037F would answer inside.
  set_kind(1);
  put_floats(kVolume, {0, 0, 0, 0});
  put_floats(kMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  fake_ball(std::bit_cast<float>(0x40886575u));
  const float p[4] = {-0x1.37ea74p+1f, -0x1.6a3aa8p+1f, 0x1.01de1cp+1f, -0x1.9d1442p-2f};
  struct Case {
    uint16_t cw;
    uint32_t inside;
  };
  for (const Case& k : {Case{0x037F, 0}, Case{0x007F, 1}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(test_point(p[0], p[1], p[2], p[3]), k.inside) << std::hex << k.cw;
  }
}

TEST_F(WorldQueriesTest, OtherKindsBuildTheirRecordAndAnswerNo) {
  struct Case {
    uint8_t kind;
    uint32_t builder;
  };
  for (Case k : {Case{2, guest_addr::Volume_GetCapsule}, Case{3, guest_addr::Volume_GetSegment},
                 Case{4, guest_addr::Volume_GetRectangle}}) {
    SCOPED_TRACE(k.kind);
    set_kind(k.kind);
    auto& f = fake(k.builder, "builder").pops(4).returns(1);
    EXPECT_EQ(test_point(10, 20, 30, 1), 0u);
    ASSERT_EQ(f.calls().size(), 1u);
    EXPECT_EQ(f.call(0).ecx, kVolume);
  }
}

TEST_F(WorldQueriesTest, KindsPastTheTableAnswerNoWithoutBuilding) {
  fake_box(100, 100, 100);
  fake_ball(100);
  for (uint8_t kind : {5, 6, 255}) {
    set_kind(kind);
    clear_calls();
    EXPECT_EQ(test_point(10, 20, 30, 1), 0u);
    EXPECT_TRUE(call_log().empty());
  }
}

TEST_F(WorldQueriesTest, PointIsMadeRelativeThenTransformed) {
  set_kind(0);
  fake_box(100, 100, 100);
  std::vector<float> seen;
  auto& xf = fake(guest_addr::Xgx_VectorTransform, "xform").pops(12).does([&](GuestContext& g, const FakeCall& k) {
    seen = floats_at(k.args[1], 4);
    put_floats(k.args[0], {1, 2, 3, 4});
    g.g_eax = k.args[0];
  });
  std::vector<uint32_t> volume_before;
  for (uint32_t i = 0; i < 12; ++i) volume_before.push_back(ld32(kVolume + 4 * i));
  EXPECT_EQ(test_point(11, 22, 33, 5), 1u);
  EXPECT_EQ(seen, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(xf.call(0).args[2], kMatrix);
  // The point's own argument words, on the caller's side of the stack, take the result.
  EXPECT_GT(xf.call(0).args[1], xf.call(0).esp + 12);
  EXPECT_EQ(floats_at(xf.call(0).args[1], 4), (std::vector<float>{1, 2, 3, 4}));
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ld32(kVolume + 4 * i), volume_before[i]);
}

TEST_F(WorldQueriesTest, SegmentIsClearRunsOneStopAtFirstHitQuery) {
  for (uint8_t hit : {0, 1}) {
    SCOPED_TRACE(hit);
    uint32_t record = 0;
    std::vector<float> start_seen, delta_seen;
    auto& set = fake(guest_addr::Segment_Set, "Segment_Set").pops(24).does([&](GuestContext& g, const FakeCall& k) {
      record = g.g_ecx;
      start_seen = floats_at(k.args[0], 4);
      delta_seen = floats_at(k.args[1], 4);
      st8(record + 192, 0);
      st8(record + 193, 0);
    });
    auto& query = fake(guest_addr::AssetManager_SegmentQueryPackage, "query").pops(8).does(
        [&](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(k.args[0], record);
          EXPECT_EQ(ld8(record + 193), 1u);
          st8(record + 192, hit);
          g.g_eax = 0x12345600u;
        });
    EXPECT_EQ(call_std(World_SegmentIsClear, 1.0f, 2.0f, 3.0f, 4.0f, 1.5f, 0.0f, 7.0f, 4.0f), 0);
    EXPECT_EQ(c.al(), hit ? 0 : 1);
    EXPECT_EQ(start_seen, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(delta_seen, (std::vector<float>{0.5f, -2, 4, 0}));
    for (int i = 2; i < 6; ++i) EXPECT_EQ(set.call(0).args[i], 0u);
    EXPECT_EQ(query.call(0).ecx, guest_data::AssetManager);
    EXPECT_EQ(query.call(0).args[1], 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Segment_Set", "query"}));
    clear_calls();
  }
}

}  // namespace world_queries_test
