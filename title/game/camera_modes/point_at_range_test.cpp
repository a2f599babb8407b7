/*
 * Checks the path routine's search for a point at a given distance from a position, on a small
 * point list laid out in guest memory. Asset lookup, nearest point on a segment and the
 * line-sphere test are replaced by working fakes, so the expected points follow from plain
 * geometry. Each call to find() rewrites the radius and position first, because the routine
 * returns its point in the same block that carried the radius.
 */
#include <cmath>
#include <map>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace point_at_range_test {

constexpr uint32_t kRec = 0x500000;
constexpr uint32_t kAsset = 0x600000;
constexpr uint32_t kIo = 0x510000;
constexpr uint32_t kPos = 0x520000;
constexpr uint32_t kId = 0x0B000010;

class PointAtRangeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Read from guest memory by the routine: the floor for a squared length, and the exclusive
    // bounds 0.001 and 1 for a usable root.
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatThousandth, {0.001f});
    st32(kRec + InterfaceMemberA::kId, kId);
    fake(guest_addr::AssetManager_Find, "Find").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == kId ? kAsset : 0;
    });
    // The point of segment AB nearest to P.
    fake(guest_addr::VectorRoutineC, "Nearest").does([](GuestContext& g, const FakeCall& k) {
      double a[3], b[3], p[3];
      for (uint32_t i = 0; i < 3; ++i) {
        a[i] = ldf32(k.args[1] + 4 * i);
        b[i] = ldf32(k.args[2] + 4 * i);
        p[i] = ldf32(k.args[3] + 4 * i);
      }
      double dd = 0, wd = 0;
      for (int i = 0; i < 3; ++i) {
        dd += (b[i] - a[i]) * (b[i] - a[i]);
        wd += (p[i] - a[i]) * (b[i] - a[i]);
      }
      double t = wd < 0 ? 0 : wd > dd ? 1 : wd / dd;
      for (uint32_t i = 0; i < 3; ++i) stf32(k.args[0] + 4 * i, static_cast<float>(a[i] + t * (b[i] - a[i])));
      stf32(k.args[0] + 12, 0.0f);
      g.g_eax = k.args[0];
    });
    // Solves |m + t d| = r with m = start - centre. For centre (5,0,3), radius 5 and segment 0: aa
    // = 100, bb = -100, cc = 9, so the roots are (100 + 80) / 200 = 0.9 and 0.1. The larger is
    // stored first, so the caller must compare them.
    sphere_ = &fake(guest_addr::SegmentSphere_Intersect, "Sphere").does([](GuestContext& g, const FakeCall& k) {
      double r = k.arg_f32(1), m[4], d[4], aa = 0, bb = 0, cc = 0;
      for (uint32_t i = 0; i < 4; ++i) {
        m[i] = ldf32(k.args[2] + 4 * i) - ldf32(k.args[0] + 4 * i);
        d[i] = ldf32(k.args[3] + 4 * i);
        aa += d[i] * d[i];
        bb += 2 * m[i] * d[i];
        cc += m[i] * m[i];
      }
      cc -= r * r;
      double disc = bb * bb - 4 * aa * cc;
      g.g_eax = 0;
      if (disc < 0) return;
      double t0 = (std::sqrt(disc) - bb) / (2 * aa), t1 = (-bb - std::sqrt(disc)) / (2 * aa);
      // Refuses only when both roots lie off the same end; a pair such as 1.6 and 0.8 passes,
      // leaving the caller to check each one.
      if ((t0 < 0.001 && t1 < 0.001) || (t0 > 1 && t1 > 1)) return;
      stf32(k.args[4], static_cast<float>(t0));
      stf32(k.args[4] + 4, static_cast<float>(t1));
      g.g_eax = 1;
    });
    put_list({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
  }
  // Entries of an earlier, longer list stay in memory; the count alone ends the walk.
  void put_list(const std::vector<std::vector<float>>& pts) {
    st32(kAsset + PointListAsset::kCount, static_cast<uint32_t>(pts.size()));
    st32(kAsset + PointListAsset::kTableOffset, 20);
    for (size_t i = 0; i < pts.size(); ++i) {
      for (uint32_t j = 0; j < 3; ++j) stf32(kAsset + 96 + 40 * static_cast<uint32_t>(i) + 4 * j, pts[i][j]);
    }
  }
  uint8_t find(float r, std::vector<float> pos) {
    // The sevens show whether the routine wrote to the block at all.
    put_floats(kIo, {r, 7, 7, 7});
    put_floats(kPos, {pos[0], pos[1], pos[2], 0});
    EXPECT_EQ(call_this(PointListQuery_FindPointAtRange, kRec, kIo, kPos, 0u), 12);
    return c.al();
  }
  FakeGuestFunction* sphere_ = nullptr;
};

TEST_F(PointAtRangeTest, FirstCrossingTakesTheSmallerParameter) {
  EXPECT_EQ(find(5.0f, {5, 0, 3}), 1u);  // roots 0.9 and 0.1 on segment 0
  auto v = floats_at(kIo, 4);
  EXPECT_FLOAT_EQ(v[0], 1.0f);
  EXPECT_EQ(v[1], 0.0f);
  EXPECT_EQ(v[2], 0.0f);
  EXPECT_EQ(v[3], 0.0f);
  EXPECT_EQ(sphere_->call(0).args[0], kPos);
  EXPECT_EQ(sphere_->call(0).arg_f32(1), 5.0f);
}

TEST_F(PointAtRangeTest, StartPointInsideTheSphereWins) {
  // The roots are 0.3 and -0.1, so x = 3 would be a valid crossing, but the start is 1 away,
  // within radius 2, and is preferred.
  EXPECT_EQ(find(2.0f, {1, 0, 0}), 0u);
  EXPECT_EQ(floats_at(kIo, 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(PointAtRangeTest, NoCrossingGivesTheNearestPathPoint) {
  // Segment 0 comes within 100 at (5,0,0); segment 1 is farther, at its corner (10,0,0), so the
  // first candidate stays.
  EXPECT_EQ(find(1.0f, {5, 0, -100}), 0u);
  EXPECT_EQ(floats_at(kIo, 4), (std::vector<float>{5, 0, 0, 0}));
  EXPECT_EQ(sphere_->count(), 2u);  // both segments examined
}

TEST_F(PointAtRangeTest, OneRootInsideIsUsed) {
  // Segment 1 from (10,0,0) to (10,0,10), sphere around (10,0,12) radius 4: roots 1.6 and 0.8.
  EXPECT_EQ(find(4.0f, {10, 0, 12}), 1u);
  // Segment 0 has a negative discriminant, so the walk reaches segment 1, where 0.8 x 10 = 8.
  auto v = floats_at(kIo, 4);
  EXPECT_EQ(v[0], 10.0f);
  EXPECT_FLOAT_EQ(v[2], 8.0f);
}

// pos - A is not stored: pos at x 2 and the first point at x 2^-24 are 2 - 2^-24 apart, inside
// the radius 2 at 0x037F (the first point is the answer, AL = 0); rounded to 24 bits the length
// is 2, not inside, and the crossing at x 4 is taken at 0x007F.
TEST_F(PointAtRangeTest, TheStartPointTestTakesTheDifferenceUnstored) {
  put_list({{0x1.0p-24f, 0, 0}, {10, 0, 0}, {10, 0, 10}});
  struct Case {
    uint16_t cw;
    uint8_t al;
  };
  for (const Case& k : {Case{0x037F, 0}, Case{0x007F, 1}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(find(2.0f, {2, 0, 0}), k.al) << std::hex << k.cw;
  }
}

TEST_F(PointAtRangeTest, FlaggedRecordOnlyTestsTheLastSegmentBackwards) {
  // A nonzero value after the routine's shift left by 4 selects the flagged branch. The sphere
  // just touches the line here, giving the double root 0.7 and z = 10 - 7 = 3.
  st32(kRec + InterfaceMemberA::kFlags, 0x10);
  EXPECT_EQ(find(5.0f, {5, 0, 3}), 1u);  // from (10,0,10) towards (10,0,0): t = 0.7
  auto v = floats_at(kIo, 4);
  EXPECT_EQ(v[0], 10.0f);
  EXPECT_FLOAT_EQ(v[2], 3.0f);
}

TEST_F(PointAtRangeTest, MissingOrShortListLeavesIo) {
  // One point makes the last index 0, so the loop never runs.
  put_list({{1, 2, 3}});
  EXPECT_EQ(find(5.0f, {0, 0, 0}), 0u);
  EXPECT_EQ(floats_at(kIo, 4), (std::vector<float>{5, 7, 7, 7}));
  st32(kRec + InterfaceMemberA::kId, 0x0B000099);
  EXPECT_EQ(find(5.0f, {0, 0, 0}), 0u);
  EXPECT_EQ(floats_at(kIo, 4), (std::vector<float>{5, 7, 7, 7}));
  EXPECT_EQ(sphere_->count(), 0u);
}

}  // namespace point_at_range_test
