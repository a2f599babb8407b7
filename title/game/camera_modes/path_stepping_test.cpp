#include <map>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace path_stepping_test {

constexpr uint32_t kRec = 0x500000;
constexpr uint32_t kAssets = 0x600000;
constexpr uint32_t kA = 0x510000;
constexpr uint32_t kB = 0x520000;
constexpr uint32_t kId = 0x0B000010;
constexpr uint32_t kId2 = 0x0B000011;

class PathSteppingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::Float_2F7760, {-0.5f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::Float_2FD954, {2.5f});
    fake(guest_addr::AssetManager_Find, "Find").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      auto it = assets_.find(k.args[0]);
      g.g_eax = it == assets_.end() ? 0 : it->second;
    });
    put_list(kId, {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {6, 0, 0}, {10, 0, 0}});
    st32(kRec + InterfaceMemberA::kId, kId);
  }
  void put_list(uint32_t id, const std::vector<std::vector<float>>& pts) {
    uint32_t asset = kAssets + 0x1000 * static_cast<uint32_t>(assets_.size());
    st32(asset + PointListAsset::kCount, static_cast<uint32_t>(pts.size()));
    st32(asset + PointListAsset::kTableOffset, 20);
    for (size_t i = 0; i < pts.size(); ++i) {
      for (uint32_t j = 0; j < 3; ++j) stf32(asset + 96 + 40 * static_cast<uint32_t>(i) + 4 * j, pts[i][j]);
    }
    assets_[id] = asset;
  }
  void at(int32_t seg, float start, float s, bool loop = false) {
    st32(kRec + InterfaceMemberA::kIndex, static_cast<uint32_t>(seg));
    stf32(kRec + InterfaceMemberA::kStartLength, start);
    stf32(kRec + InterfaceMemberA::kDistance, s);
    st32(kRec + InterfaceMemberA::kFlags, loop ? 1 : 0);
  }
  uint32_t move(float step) {
    EXPECT_EQ(call_this(PointListQuery_MoveByDistance, kRec, kId, step), 8);
    return c.g_eax;
  }
  void expect(int32_t seg, float start, float s, float t) {
    EXPECT_EQ(lds32(kRec + InterfaceMemberA::kIndex), seg);
    EXPECT_FLOAT_EQ(ldf32(kRec + InterfaceMemberA::kStartLength), start);
    EXPECT_FLOAT_EQ(ldf32(kRec + InterfaceMemberA::kDistance), s);
    EXPECT_FLOAT_EQ(ldf32(kRec + InterfaceMemberA::kFraction), t);
  }
  std::map<uint32_t, uint32_t> assets_;
};

TEST_F(PathSteppingTest, MovesWithinAndAcrossSegments) {
  at(1, 1, 2);
  EXPECT_EQ(move(0.0f), 0u);
  expect(1, 1, 2, 0.5f);
  EXPECT_EQ(move(1.0f), 0u);  // exactly on the end point: the same segment, t = 1 by division
  expect(1, 1, 3, 1.0f);
  at(0, 0, 0.5f);
  EXPECT_EQ(move(6.0f), 0u);
  expect(3, 6, 6.5f, 0.125f);
  EXPECT_EQ(move(-4.5f), 0u);
  expect(1, 1, 2, 0.5f);
}

// Within one segment, bit for bit: the segment from (0.8938, 2.4054, -2.3208) to (-0.1856, -1.5206,
// 0.2626) starts at 0.0291; the length's steps stay on the x87 stack for the end (0.0291 + length,
// stored), and the distance 0.069 + 0.1867 (stored) gives the fraction (s - start) / (end -
// start), both differences kept (each needs more than 24 bits, the start being small). Worked out
// with exact fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(PathSteppingTest, FractionBitExact) {
  put_list(kId, {{0, 0, 0}, {0.8938f, 2.4054f, -2.3208f}, {-0.1856f, -1.5206f, 0.2626f}, {9, 9, 9}, {10, 10, 10}});
  struct Case {
    uint16_t cw;
    uint32_t fraction;
  } cases[] = {{0x037F, 0x3D407AC7u}, {0x007F, 0x3D407AC6u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    at(1, 0.0291f, 0.069f);
    EXPECT_EQ(move(0.1867f), 0u);
    EXPECT_EQ(lds32(kRec + InterfaceMemberA::kIndex), 1);
    EXPECT_EQ(bits(ldf32(kRec + InterfaceMemberA::kFraction)), k.fraction) << k.cw;
  }
}

TEST_F(PathSteppingTest, OpenPathStopsAtItsEnds) {
  at(0, 0, 0.5f);
  EXPECT_EQ(move(-2.0f), 6u);
  expect(0, 0, 0, 0);
  at(2, 3, 4);
  EXPECT_EQ(move(10.0f), 10u);
  expect(3, 6, 10, 1.0f);
  EXPECT_EQ(move(1.0f), 10u);  // clamps again
  expect(3, 6, 10, 1.0f);
}

TEST_F(PathSteppingTest, LoopingPathWrapsBothWays) {
  at(0, 0, 0.5f, true);
  EXPECT_EQ(move(-1.0f), 0u);  // onto the closing segment 10 -> 0 (length 10)
  expect(4, -10, -0.5f, 0.95f);
  EXPECT_EQ(move(1.0f), 0u);  // forward from the closing segment to segment 0
  expect(0, 0, 0.5f, 0.5f);
}

TEST_F(PathSteppingTest, MissingListChangesNothing) {
  at(1, 1, 2);
  st32(kRec + InterfaceMemberA::kFraction, 0x1234);
  EXPECT_EQ(call_this(PointListQuery_MoveByDistance, kRec, 0x0B000099u, 3.0f), 8);
  EXPECT_EQ(c.g_eax, 0u);
  expect(1, 1, 2, std::bit_cast<float>(0x1234u));
}

TEST_F(PathSteppingTest, StepReadsTheCurvesOfBothLists) {
  assets_.clear();
  put_list(kId, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  put_list(kId2, {{0, 10, 5}, {1, 10, 5}, {2, 10, 5}, {3, 10, 5}, {4, 10, 5}});
  at(1, 1, 1);
  put_floats(kA, {9, 9, 9, 9});
  put_floats(kB, {9, 9, 9, 9});
  EXPECT_EQ(call_this(PointListQuery_Step, kRec, 0.5f, kA, kB), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(floats_at(kA, 4), (std::vector<float>{1.5f, 0, 0, 0}));
  EXPECT_EQ(floats_at(kB, 4), (std::vector<float>{9, 9, 9, 9}));  // no second list named
  st32(kRec + InterfaceMemberA::kId2, kId2);
  call_this(PointListQuery_Step, kRec, 2.0f, kA, kB);
  // Last segment: p3 is clamped to p2, so t = 0.5 gives (-2 + 9 x 3 + 9 x 4 - 4) / 16.
  EXPECT_EQ(floats_at(kA, 4), (std::vector<float>{3.5625f, 0, 0, 0}));
  EXPECT_EQ(floats_at(kB, 4), (std::vector<float>{3.5625f, 10, 5, 0}));
  // At the open end the status comes through and the end entries are clamped.
  EXPECT_EQ(call_this(PointListQuery_Step, kRec, 5.0f, kA, kB), 12);
  EXPECT_EQ(c.g_eax, 10u);
  EXPECT_EQ(floats_at(kA, 4), (std::vector<float>{4, 0, 0, 0}));
}

}  // namespace path_stepping_test
