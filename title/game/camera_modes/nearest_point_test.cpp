#include <bit>
#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace nearest_point_test {

constexpr uint32_t kRec = 0x500000;
constexpr uint32_t kAsset = 0x600000;
constexpr uint32_t kPos = 0x510000;
constexpr uint32_t kOut = 0x520000;
constexpr uint32_t kDist = 0x530000;
constexpr uint32_t kId = 0x0B000010;

class NearestPointTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::Float_2F7760, {-0.5f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::Float_2FD954, {2.5f});
    st32(kRec + InterfaceMemberA::kId, kId);
    fake(guest_addr::AssetManager_Find, "Find").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == kId ? kAsset : 0;
    });
    // The point of segment ab nearest to p and its fraction.
    fake(guest_addr::LargeVectorRoutineB, "SegmentNearest").does([](GuestContext& g, const FakeCall& k) {
      double a[4], b[4], p[4], dd = 0, wd = 0;
      for (uint32_t i = 0; i < 4; ++i) {
        a[i] = ldf32(k.args[1] + 4 * i);
        b[i] = ldf32(k.args[2] + 4 * i);
        p[i] = ldf32(k.args[3] + 4 * i);
      }
      for (int i = 0; i < 3; ++i) {
        dd += (b[i] - a[i]) * (b[i] - a[i]);
        wd += (p[i] - a[i]) * (b[i] - a[i]);
      }
      double t = dd == 0 ? 0 : std::fmax(0.0, std::fmin(1.0, wd / dd));
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, static_cast<float>(a[i] + t * (b[i] - a[i])));
      if (k.args[4] != 0) stf32(k.args[4], static_cast<float>(t));
      g.g_eax = k.args[0];
    });
    // Five points on the x axis, one apart.
    st32(kAsset + PointListAsset::kCount, 5);
    st32(kAsset + PointListAsset::kTableOffset, 20);
    for (uint32_t i = 0; i < 5; ++i) stf32(kAsset + 96 + 40 * i, static_cast<float>(i));
  }
  uint8_t find(std::vector<float> pos, uint32_t dist, uint32_t commit) {
    put_floats(kPos, {pos[0], pos[1], pos[2], 0});
    EXPECT_EQ(call_this(PointListQuery_FindNearest, kRec, kPos, kOut, 0u, 0u, 0u, dist, commit), 28);
    return c.al();
  }
};

TEST_F(NearestPointTest, RefinesOntoTheSegmentAfterTheNearestPoint) {
  EXPECT_EQ(find({2.3f, 1, 0}, kDist, 1), 1u);
  auto v = floats_at(kOut, 4);
  EXPECT_NEAR(v[0], 2.3f, 1e-4);
  EXPECT_NEAR(v[1], 0, 1e-6);
  EXPECT_NEAR(ldf32(kDist), 2.3f, 1e-4);
  EXPECT_NEAR(ldf32(kRec + InterfaceMemberA::kDistance), 2.3f, 1e-4);
  EXPECT_EQ(ld32(kRec + InterfaceMemberA::kIndex), 2u);
  EXPECT_EQ(ldf32(kRec + InterfaceMemberA::kStartLength), 2.0f);
  EXPECT_NEAR(ldf32(kRec + InterfaceMemberA::kFraction), 0.3f, 1e-4);
}

TEST_F(NearestPointTest, ParameterBelowZeroCommitsThePreviousSegment) {
  find({1.6f, 1, 0}, kDist, 1);
  EXPECT_NEAR(floats_at(kOut, 1)[0], 1.6f, 1e-4);
  EXPECT_EQ(ld32(kRec + InterfaceMemberA::kIndex), 1u);
  EXPECT_NEAR(ldf32(kRec + InterfaceMemberA::kFraction), 0.6f, 1e-4);
  // The start length stays the one at the nearest point (2): distance 2 + 0.6 x 1.
  EXPECT_EQ(ldf32(kRec + InterfaceMemberA::kStartLength), 2.0f);
  EXPECT_NEAR(ldf32(kDist), 2.6f, 1e-4);
}

TEST_F(NearestPointTest, TiesGoToTheLowerIndex) {
  find({1.5f, 5, 0}, kDist, 1);
  EXPECT_EQ(ldf32(kRec + InterfaceMemberA::kStartLength), 1.0f);
}

TEST_F(NearestPointTest, SearchStopsAtTheEndsUnlessAllowed) {
  find({-1.0f, 0, 0}, 0, 0);
  EXPECT_NEAR(floats_at(kOut, 1)[0], 0.0f, 1e-6);
  find({5.0f, 0, 0}, 0, 0);
  EXPECT_NEAR(floats_at(kOut, 1)[0], 4.0f, 1e-6);
}

TEST_F(NearestPointTest, WithoutDistanceTheRecordStays) {
  guest_fill(kRec + InterfaceMemberA::kDistance, 0x5A, 20);
  EXPECT_EQ(find({2.3f, 1, 0}, 0, 1), 1u);
  EXPECT_NEAR(floats_at(kOut, 1)[0], 2.3f, 1e-4);
  EXPECT_EQ(ld32(kRec + InterfaceMemberA::kDistance), 0x5A5A5A5Au);
  EXPECT_EQ(ld32(kRec + InterfaceMemberA::kFraction), 0x5A5A5A5Au);
}

TEST_F(NearestPointTest, MissingListAnswersZero) {
  st32(kRec + InterfaceMemberA::kId, 0x0B000099);
  put_floats(kOut, {7, 7, 7, 7});
  EXPECT_EQ(find({1, 1, 1}, kDist, 1), 0u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{7, 7, 7, 7}));
}

// The differences pos - p are not stored: with pos.x = 1 + 2^-23 between points at -1000 and
// 1002, they are 1001 + 2^-23 and -(1001 - 2^-23) at 0x037F, so point 1 is nearer (its path
// length 2002 is committed); rounded to 24 bits (0x007F) both are 1001 and the tie keeps point 0.
TEST_F(NearestPointTest, TheWalksDifferencesAreKept) {
  st32(kAsset + PointListAsset::kCount, 2);
  stf32(kAsset + 96, -1000.0f);
  stf32(kAsset + 96 + 40, 1002.0f);
  const struct {
    uint16_t cw;
    float start;
  } cases[] = {{0x037F, 2002.0f}, {0x007F, 0.0f}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kPos, {std::bit_cast<float>(0x3F800001u), 0, 0, 0});
    EXPECT_EQ(call_this(PointListQuery_FindNearest, kRec, kPos, kOut, 0u, 0u, 0u, kDist, 1u), 28);
    EXPECT_EQ(ldf32(kRec + InterfaceMemberA::kStartLength), k.start) << std::hex << k.cw;
  }
}

// The final choice between the chord points compares kept differences too: r1 at 1002 is nearer
// to pos.x = 1 + 2^-23 than r2 at -1000 at 0x037F; at 0x007F both round to 1001 and r2 is taken.
TEST_F(NearestPointTest, TheChordChoiceComparesKeptDifferences) {
  int n = 0;
  fake(guest_addr::LargeVectorRoutineB, "SegmentNearest")
      .does([this, &n](GuestContext& g, const FakeCall& k) {
        put_floats(k.args[0], {n++ % 2 == 0 ? 1002.0f : -1000.0f, 0, 0, 0});
        stf32(k.args[4], 0.5f);
        g.g_eax = k.args[0];
      });
  const struct {
    uint16_t cw;
    float x;
  } cases[] = {{0x037F, 1002.0f}, {0x007F, -1000.0f}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kPos, {std::bit_cast<float>(0x3F800001u), 0, 0, 0});
    call_this(PointListQuery_RefineNearest, kRec, kOut, 2u, 0u, kPos, -1.0f, 1.0f, 0u);
    EXPECT_EQ(floats_at(kOut, 1)[0], k.x) << std::hex << k.cw;
  }
}

TEST_F(NearestPointTest, RefineWritesItsParameterAndPops28) {
  // Around point 2 the four neighbours are evenly spaced: the curve is x = 2 + t.
  put_floats(kPos, {2.25f, 0, 0, 0});
  EXPECT_EQ(call_this(PointListQuery_RefineNearest, kRec, kOut, 2u, 12u, kPos, -1.0f, 1.0f, kDist), 28);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_NEAR(ldf32(kDist), 0.25f, 1e-4);
  EXPECT_NEAR(floats_at(kOut, 1)[0], 2.25f, 1e-4);
  // Around point 3 the end is clamped (p3 = p2): x(t) = 3 + t (1 + t (0.5 - 0.5 t)).
  put_floats(kPos, {3.25f, 0, 0, 0});
  call_this(PointListQuery_RefineNearest, kRec, kOut, 3u, 12u, kPos, -1.0f, 1.0f, kDist);
  double t = ldf32(kDist);
  EXPECT_NEAR(3 + t * (1 + t * (0.5 - 0.5 * t)), 3.25, 1e-4);
}

}  // namespace nearest_point_test
