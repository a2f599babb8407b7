/*
 * Runs the point-list routines against a record, lists and output words laid out by hand in guest
 * memory. The fixture replaces the asset lookup with a map from ID to address, so an ID that is
 * not in the map behaves as a missing list. A test writes its list and flags first, makes the
 * guest call, then reads EAX, AL, the x87 top or the record fields. The float constants the
 * routines load are guest memory too, and must be filled before a call.
 */
#include <cmath>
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
#include "title/symbols/game_world_entities_8.h"

namespace point_list_query_test {

constexpr uint32_t kRec = 0x500000;
constexpr uint32_t kAssets = 0x600000;  // asset n at + 0x1000 n
constexpr uint32_t kOut = 0x510000;
constexpr uint32_t kId = 0x0B000010;

// One record at kRec serves the whole test, so fields written by one call are still there for the
// next.
class PointListQueryTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::LargeDistanceSentinel, {1e6f});
    put_floats(guest_data::Float_2F7760, {-0.5f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::Float_2FD954, {2.5f});
    // One stack argument, the ID, is popped by the callee. The map is read at call time, so lists
    // added or cleared later in a test take effect at once.
    fake(guest_addr::AssetManager_Find, "Find").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      auto it = assets_.find(k.args[0]);
      g.g_eax = it == assets_.end() ? 0 : it->second;
    });
  }
  // A list of points (x, y, z) under id; the table right after the header.
  uint32_t put_list(uint32_t id, const std::vector<std::vector<float>>& pts) {
    // The address comes from the map's size before the insertion, so the first list lands on
    // kAssets. Lists are 4096 bytes apart, and at 40 bytes per point more than 102 points would
    // run into the next one.
    uint32_t asset = kAssets + 0x1000 * static_cast<uint32_t>(assets_.size());
    st32(asset + PointListAsset::kCount, static_cast<uint32_t>(pts.size()));
    // The offset counts from the address of this field, not from the start of the asset, which is
    // why the entries below add kTableOffset as well as 20.
    st32(asset + PointListAsset::kTableOffset, 20);
    for (size_t i = 0; i < pts.size(); ++i) {
      uint32_t e = asset + PointListAsset::kTableOffset + 20 + 40 * static_cast<uint32_t>(i);
      for (uint32_t j = 0; j < 3; ++j) stf32(e + 4 * j, pts[i][j]);
      // A nonzero word after z, so a routine that copied four words instead of three would not
      // give w = 0.
      st32(e + 12, 0xEEEEEEEE);
    }
    assets_[id] = asset;
    return asset;
  }
  uint32_t entry(uint32_t asset, uint32_t i) { return asset + PointListAsset::kTableOffset + 20 + 40 * i; }
  // Replaces the whole flags word, not just the loop bit.
  void set_loop(bool loop) { st32(kRec + InterfaceMemberA::kFlags, loop ? 1 : 0); }
  // Checks that 8 bytes of arguments are popped, and takes the result off the x87 stack so that
  // repeated calls stay balanced.
  double length(uint32_t n, uint32_t id = kId) {
    EXPECT_EQ(call_this(PointListQuery_LengthToPoint, kRec, id, n), 8);
    return c.fpop();
  }
  int32_t segment(float d, uint32_t id = kId) {
    // A preset no path length can equal, so a call that leaves outStart unwritten can be told
    // apart.
    stf32(kOut, -99.0f);
    EXPECT_EQ(call_this(PointListQuery_SegmentAtDistance, kRec, id, d, kOut), 12);
    return static_cast<int32_t>(c.g_eax);
  }
  std::map<uint32_t, uint32_t> assets_;
};

// Five points on the x axis at 0, 1, 3, 6, 10: segments 1, 2, 3, 4, closing 10.
std::vector<std::vector<float>> line5() { return {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {6, 0, 0}, {10, 0, 0}}; }

TEST_F(PointListQueryTest, EntryIndexWrapsOrClamps) {
  uint32_t asset = put_list(kId, line5());
  struct Row {
    bool loop;
    int32_t index, want;
  };
  // For five points, -11 % 5 is -1 in C++, and adding 5 gives 4; 13 % 5 gives 3. Without the loop
  // flag, -3 and 9 clamp to 0 and 4.
  for (Row r : {Row{true, -1, 4}, Row{true, 5, 0}, Row{true, 13, 3}, Row{true, -11, 4}, Row{true, 2, 2},
                Row{false, -3, 0}, Row{false, 9, 4}, Row{false, 3, 3}}) {
    set_loop(r.loop);
    st32(kOut, 0xAAAA);
    EXPECT_EQ(call_this(PointListQuery_GetEntry, kRec, kId, static_cast<uint32_t>(r.index), kOut), 12);
    EXPECT_EQ(c.g_eax, entry(asset, static_cast<uint32_t>(r.want))) << r.index;
    EXPECT_EQ(lds32(kOut), r.want);
  }
  st32(kOut, 0xAAAA);
  call_this(PointListQuery_GetEntry, kRec, 0x0B000099u, 1u, kOut);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kOut), 0xAAAAu);
}

TEST_F(PointListQueryTest, EmptyOrTablelessListsCountAsMissing) {
  uint32_t a = put_list(kId, {});
  // With the loop flag set, a count of 0 would reach the modulo if the lookup did not reject the
  // list first.
  set_loop(true);
  call_this(PointListQuery_GetEntry, kRec, kId, 3u, kOut);
  EXPECT_EQ(c.g_eax, 0u);
  // A positive count with a zero table offset, so only the table check can reject the list now.
  st32(a + PointListAsset::kCount, 2);
  st32(a + PointListAsset::kTableOffset, 0);
  call_this(PointListQuery_GetEntry, kRec, kId, 1u, kOut);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(PointListQueryTest, LengthToPoint) {
  put_list(kId, line5());
  set_loop(true);
  EXPECT_EQ(length(0), 20.0);   // whole path, closed
  EXPECT_EQ(length(4), 20.0);   // the last point named: closed too
  EXPECT_EQ(length(7), 10.0);   // beyond the last point: open path only
  EXPECT_EQ(length(2), 3.0);
  set_loop(false);
  EXPECT_EQ(length(0), 10.0);
  // A nonzero value makes both uses of the constant visible: point 1 gives 0.5 + 1 = 1.5, as the
  // segment's squared length 1 is not below 0.5.
  put_floats(guest_data::FloatZero, {0.5f});
  EXPECT_EQ(length(0, 0x0B000099), 0.5);  // missing list: the zero constant
  EXPECT_EQ(length(1), 1.5);              // the sum starts at the zero constant
}

// The running sum stays on the x87 stack: at 53 bits each length and each partial sum is a double,
// at 24 bits every step rounds. Expected values worked out with exact fractions, rounded to
// float64 or float32 after each operation (square roots correctly rounded).
TEST_F(PointListQueryTest, LengthToPointSumsAtTheControlWordsPrecision) {
  // Most of these coordinates have no exact binary form, so the sums depend on the rounding at
  // each step.
  put_list(kId, {{0.0f, 0.0f, 0.0f}, {0.3f, 0.1f, 0.2f}, {1.7f, 0.9f, 3.3f}, {2.9f, 4.1f, 0.7f}});
  set_loop(true);
  c.g_fpu_cw = 0x037F;
  EXPECT_EQ(length(0), 0x1.a775d0a40b3a7p+3);
  c.g_fpu_cw = 0x007F;
  EXPECT_EQ(length(0), 0x1.a775dp+3);
}

TEST_F(PointListQueryTest, SegmentAtDistance) {
  put_list(kId, line5());
  set_loop(false);
  struct Row {
    float d;
    int32_t seg;
    float start, stored;
  };
  // Segments are half open: 1.0 belongs to segment 1, not 0. For -1, fmod keeps the sign, no range
  // matches, and the loop ends with index 4 and the full open length 10.
  for (Row r : {Row{0.0f, 0, 0, 0}, Row{1.0f, 1, 1, 1}, Row{2.5f, 1, 1, 2.5f}, Row{9.5f, 3, 6, 9.5f},
                Row{12.0f, 1, 1, 2.0f} /* 12 mod 10 */, Row{-1.0f, 4, 10, -1.0f} /* negative: no segment */}) {
    EXPECT_EQ(segment(r.d), r.seg) << r.d;
    EXPECT_EQ(ldf32(kOut), r.start) << r.d;
    EXPECT_EQ(ldf32(kRec + InterfaceMemberA::kDistance), r.stored) << r.d;
  }
  set_loop(true);  // closing segment: 10..20
  // The total is now 20, so 15 is not reduced. The search covers the four open segments only;
  // running past them yields 4 and start 10, which is the closing segment.
  EXPECT_EQ(segment(15.0f), 4);
  EXPECT_EQ(ldf32(kOut), 10.0f);
  // Missing list: -1, outStart untouched, the distance still reduced and stored.
  EXPECT_EQ(segment(3.0f, 0x0B000099), -1);
  EXPECT_EQ(ldf32(kOut), -99.0f);
}

TEST_F(PointListQueryTest, ZeroLengthSegmentIsNeverSelectedAndSinglePoint) {
  put_list(kId, {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {5, 0, 0}});
  set_loop(false);
  // The ranges are [0, 2), [2, 2) and [2, 5), so 2.0 skips the empty one.
  EXPECT_EQ(segment(2.0f), 2);
  EXPECT_EQ(ldf32(kOut), 2.0f);
  assets_.clear();
  put_list(kId, {{1, 1, 1}});
  // One point leaves no segment to search, so index 0 and start 0 are simply the initial values.
  EXPECT_EQ(segment(0.0f), 0);
  EXPECT_EQ(ldf32(kOut), 0.0f);
}

TEST_F(PointListQueryTest, InitStoresItsArguments) {
  put_list(kId, line5());
  // The distance 4 falls in the range 3 to 6, hence segment 2 with start length 3.
  EXPECT_EQ(call_this(PointListQuery_Init, kRec, kId, 0x0B000011u, 4.0f, 0u), 16);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kRec + InterfaceMemberA::kId), kId);
  EXPECT_EQ(ld32(kRec + InterfaceMemberA::kId2), 0x0B000011u);
  EXPECT_EQ(ldf32(kRec + InterfaceMemberA::kDistance), 4.0f);
  EXPECT_EQ(ldf32(kRec + InterfaceMemberA::kStartLength), 3.0f);
  EXPECT_EQ(ld32(kRec + InterfaceMemberA::kIndex), 2u);
  // Survives the next call because a missing list writes no start length, while the index does
  // become -1.
  stf32(kRec + InterfaceMemberA::kStartLength, 77.0f);
  call_this(PointListQuery_Init, kRec, 0x0B000099u, 0u, 4.0f, 1u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kRec + InterfaceMemberA::kIndex), 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kRec + InterfaceMemberA::kStartLength), 77.0f);
  EXPECT_EQ(ld32(kRec + InterfaceMemberA::kFlags), 1u);
}

TEST_F(PointListQueryTest, CurrentPointAdvanceAndDistanceToEnd) {
  put_list(kId, line5());
  st32(kRec + InterfaceMemberA::kId, kId);
  set_loop(true);
  st32(kRec + InterfaceMemberA::kIndex, 6);  // wrapped for the read only
  guest_fill(kOut, 0x11, 16);
  EXPECT_EQ(call_this(PointListQuery_GetCurrentPoint, kRec, kOut, 1u), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 0, 0, 0}));
  EXPECT_EQ(ld32(kRec + InterfaceMemberA::kIndex), 6u);
  st32(kRec + InterfaceMemberA::kIndex, 3);
  // The last point is (10, 0, 0), so the distance is sqrt(9 + 16) = 5; the fourth word, 99, must
  // not count.
  put_floats(0x520000, {10, 3, 4, 99});
  EXPECT_EQ(call_this(PointListQuery_DistanceToEnd, kRec, 0x520000u), 4);
  EXPECT_EQ(c.fpop(), 1e6f);
  EXPECT_EQ(call_this(PointListQuery_Advance, kRec, 1u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kRec + InterfaceMemberA::kIndex), 4u);
  call_this(PointListQuery_DistanceToEnd, kRec, 0x520000u);
  EXPECT_EQ(c.fpop(), 5.0);
  call_this(PointListQuery_Advance, kRec, 1u);  // stops at the last point, also when looping
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kRec + InterfaceMemberA::kIndex), 4u);
  // Only the ID changes; the index stays at 4, so the results below come from the failed lookup.
  st32(kRec + InterfaceMemberA::kId, 0x0B000099);
  guest_fill(kOut, 0x11, 16);
  call_this(PointListQuery_GetCurrentPoint, kRec, kOut, 1u);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kOut), 0x11111111u);
  call_this(PointListQuery_Advance, kRec, 1u);
  EXPECT_EQ(c.al(), 0u);
  call_this(PointListQuery_DistanceToEnd, kRec, 0x520000u);
  EXPECT_EQ(c.fpop(), 0.0);
}

TEST_F(PointListQueryTest, CatmullRomRunsFromP1ToP2) {
  put_floats(0x530000, {0, 0, 0, 0, 1, 2, 3, 0, 4, 6, 5, 0, 9, 9, 9, 0});
  // Preset w, which must still be 42 afterwards because only x, y and z are stored.
  put_floats(kOut + 12, {42.0f});
  auto point = [&](float t) {
    c.call_cdecl(kTestReturn, CatmullRomPoint, kOut, t, 0x530000u, 0x530010u, 0x530020u, 0x530030u);
    return floats_at(kOut, 4);
  };
  EXPECT_EQ(point(0.0f), (std::vector<float>{1, 2, 3, 42}));
  // In x the cubic, square and linear weights are 0, 1 and 2, so t = 1 gives 1 + 2 + 1 = 4, the x
  // of p2.
  EXPECT_EQ(point(1.0f), (std::vector<float>{4, 6, 5, 42}));
  // t = 0.5: (-p0 + 9 p1 + 9 p2 - p3) / 16.
  auto v = point(0.5f);
  EXPECT_FLOAT_EQ(v[0], (0 + 9 * 1 + 9 * 4 - 9) / 16.0f);
  EXPECT_FLOAT_EQ(v[1], (0 + 9 * 2 + 9 * 6 - 9) / 16.0f);
  EXPECT_FLOAT_EQ(v[2], (0 + 9 * 3 + 9 * 5 - 9) / 16.0f);
}

// The weights and the nested products stay on the x87 stack until the point is stored: t = 0.5185
// over the points (1.4475, 0.5466), (1.0285, -1.1924), (-2.6158, -2.8139), (1.5494, 2.1932) in x
// and y. Worked out with exact fractions, each step rounded to 53 or 24 bits and the stores to
// float.
TEST_F(PointListQueryTest, CatmullRomBitExact) {
  put_floats(0x530000, {1.4475f, 0.5466f, 0, 0, 1.0285f, -1.1924f, 0, 0, -2.6158f, -2.8139f, 0, 0, 1.5494f,
                        2.1932f, 0, 0});
  struct Case {
    uint16_t cw;
    uint32_t x, y;
  } cases[] = {{0x037F, 0xBF961A23u, 0xC01E07FFu}, {0x007F, 0xBF961A25u, 0xC01E07FEu}};
  // Raw bits are compared because the two settings differ only in the last places: two float steps
  // in x, one in y.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    c.call_cdecl(kTestReturn, CatmullRomPoint, kOut, 0.5185f, 0x530000u, 0x530010u, 0x530020u, 0x530030u);
    EXPECT_EQ(bits(ldf32(kOut)), k.x) << k.cw;
    EXPECT_EQ(bits(ldf32(kOut + 4)), k.y) << k.cw;
  }
}

}  // namespace point_list_query_test
