#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_world_entities_8.h"

namespace path_follower_advance_test {

constexpr uint32_t kAsset = 0x600000;
constexpr uint32_t kItem = 0x610000;
constexpr uint32_t kFollower = 0x620000;
constexpr uint32_t kScene = 0x640000;
constexpr double kPi = 3.14159265358979323846;

struct Pt {
  float x, y, z, dist;
};

class PathFollowerAdvanceTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_vtable(guest_data::PathFollower_vtable,
               {0u, guest_addr::PathFollower_GetPoint, guest_addr::PathFollower_GetPointDistance});
    fake(guest_addr::PathFollower_GetPoint, "GetPoint").pops(8).does([](GuestContext& g, const FakeCall& k) {
      uint32_t asset = ld32(ld32(k.ecx + 4) + 8);
      uint32_t e = asset + 76 + ld32(asset + 76) + 40 * k.args[1];
      st32(k.args[0], ld32(e));
      st32(k.args[0] + 4, ld32(e + 4));
      st32(k.args[0] + 8, ld32(e + 8));
      stf32(k.args[0] + 12, 0.0f);
      g.g_eax = k.args[0];
    });
    wrap_ = &fake(guest_addr::WrapAngle, "WrapAngle").returns_st0(0.25);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::LargeDistanceSentinel, 1.0e30f);
  }
  void path(const std::vector<Pt>& pts) {
    st32(kAsset + 72, static_cast<uint32_t>(pts.size()));
    st32(kAsset + 76, 0x40);
    for (size_t i = 0; i < pts.size(); ++i) {
      uint32_t e = kAsset + 76 + 0x40 + 40 * static_cast<uint32_t>(i);
      put_floats(e, {pts[i].x, pts[i].y, pts[i].z, 77.0f});
      stf32(e + 32, pts[i].dist);
    }
    put_words(kItem, {0, 0, kAsset, 0x0C000001, 0});
  }
  // A follower on the path with mode, direction, distance, index, position and length set.
  void follower(uint16_t mode, float distance, int32_t index, std::initializer_list<float> at,
                float length, float closing = 0.0f) {
    for (uint32_t off = 0; off < 60; off += 4) st32(kFollower + off, 0);
    st32(kFollower, guest_data::PathFollower_vtable);
    st32(kFollower + 4, kItem);
    put_floats(kFollower + 8, at);
    put_floats(kFollower + 24, {0.75f, 1.5f, 0.0f, -0.5f});  // pitch, yaw, +32, turn
    put_floats(kFollower + 40, {distance, length, closing});
    st32(kFollower + 52, static_cast<uint32_t>(index));
    st16(kFollower + 56, mode);
    st8(kFollower + 58, 0x77);
    st8(kFollower + 59, (mode & 4) ? 0xFF : 1);
  }
  void advance(float d, uint32_t smooth = 0) {
    EXPECT_EQ(call_this(PathFollower_Advance, kFollower, d, smooth), 8);
  }
  // An L-shaped path: (0,0,0) -> (10,0,0) -> (10,0,10).
  void ell() { path({{0, 0, 0, 0}, {10, 0, 0, 10}, {10, 0, 10, 20}}); }
  // A square: (0,0,0) (10,0,0) (10,0,10) (0,0,10), closing 10.
  void square() { path({{0, 0, 0, 0}, {10, 0, 0, 10}, {10, 0, 10, 20}, {0, 0, 10, 30}}); }
  std::vector<float> pos() { return floats_at(kFollower + 8, 4); }
  float dist() { return ldf32(kFollower + 40); }
  int32_t index() { return lds32(kFollower + 52); }
  uint8_t events() { return ld8(kFollower + 58); }
  float yaw() { return ldf32(kFollower + 28); }
  float pitch() { return ldf32(kFollower + 24); }
  float turn() { return ldf32(kFollower + 36); }

  FakeGuestFunction* wrap_ = nullptr;
};

// The new path distance is a float local of the advance: 19.999998 + 3 x 2^-21 rounds to the end
// 20.0 before the end test at either control word, so the follower stops on the last point (the
// point-table follower, which keeps it on the x87 stack, does not at 0x037F).
TEST_F(PathFollowerAdvanceTest, NewDistanceIsRoundedBeforeTheEndTests) {
  for (uint16_t cw : {0x037F, 0x007F}) {
    c.g_fpu_cw = cw;
    ell();
    follower(0, 19.999998f, 1, {10, 0, 9.999998f, 0}, 20);
    advance(0x1.8p-20f);
    EXPECT_EQ(ld8(kFollower + 58), 5u) << std::hex << cw;
    EXPECT_EQ(ldf32(kFollower + 40), 20.0f) << std::hex << cw;
    EXPECT_EQ(ld32(kFollower + 52), 2u) << std::hex << cw;
    EXPECT_EQ(floats_at(kFollower + 8, 3), (std::vector<float>{10, 0, 10})) << std::hex << cw;
  }
}

TEST_F(PathFollowerAdvanceTest, ZeroDistanceOnlyClearsTheEvents) {
  ell();
  follower(0, 5, 0, {5, 0, 0, 0}, 20);
  advance(0.0f);
  EXPECT_EQ(events(), 0u);
  EXPECT_EQ(dist(), 5.0f);
  EXPECT_EQ(pos(), (std::vector<float>{5, 0, 0, 0}));
  EXPECT_EQ(yaw(), 1.5f);
}

TEST_F(PathFollowerAdvanceTest, StraightStepWithinASegment) {
  ell();
  follower(0, 0, 0, {0, 0, 0, 0}, 20);
  advance(5.0f);
  EXPECT_EQ(events(), 0u);
  EXPECT_EQ(dist(), 5.0f);
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(pos(), (std::vector<float>{5, 0, 0, 0}));
  // Yaw from the new position back to the old one: atan2(-5, 0).
  EXPECT_EQ(yaw(), static_cast<float>(-kPi / 2));
  EXPECT_EQ(pitch(), 0.0f);
  ASSERT_EQ(wrap_->count(), 1u);
  EXPECT_EQ(wrap_->call(0).arg_f32(0), static_cast<float>(-kPi / 2) - 1.5f);
  EXPECT_EQ(wrap_->call(0).ret, guest_addr::PathFollower_Advance + 13);
  EXPECT_EQ(turn(), 0.25f);
}

TEST_F(PathFollowerAdvanceTest, CrossingAPointMovesTheIndex) {
  ell();
  follower(0, 5, 0, {5, 0, 0, 0}, 20);
  advance(10.0f);
  EXPECT_EQ(events(), 4u);
  EXPECT_EQ(index(), 1);
  EXPECT_EQ(dist(), 15.0f);
  EXPECT_EQ(pos(), (std::vector<float>{10, 0, 5, 0}));
  EXPECT_EQ(yaw(), static_cast<float>(std::atan2(-5.0, -5.0)));
  // Exactly on the next point's distance: the search moves on to it.
  follower(0, 5, 0, {5, 0, 0, 0}, 20);
  advance(5.0f);
  EXPECT_EQ(index(), 1);
  EXPECT_EQ(pos(), (std::vector<float>{10, 0, 0, 0}));
}

TEST_F(PathFollowerAdvanceTest, StoppingAtEitherEnd) {
  ell();
  follower(0, 15, 1, {10, 0, 5, 0}, 20);
  advance(10.0f);
  EXPECT_EQ(events(), 5u);
  EXPECT_EQ(dist(), 20.0f);
  EXPECT_EQ(index(), 2);
  EXPECT_EQ(pos(), (std::vector<float>{10, 0, 10, 0}));
  EXPECT_EQ(yaw(), 1.5f);
  EXPECT_EQ(pitch(), 0.75f);
  EXPECT_EQ(turn(), -0.5f);
  // Backward, and a distance above the length cut to it.
  follower(4, 15, 1, {10, 0, 5, 0}, 20);
  advance(30.0f);
  EXPECT_EQ(events(), 6u);
  EXPECT_EQ(dist(), 0.0f);
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(pos(), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(PathFollowerAdvanceTest, LoopingWrapsBothWays) {
  square();
  follower(1, 35, 3, {0, 0, 5, 0}, 30, 10);
  advance(10.0f);
  EXPECT_EQ(events(), 5u);
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(dist(), 5.0f);
  EXPECT_EQ(pos(), (std::vector<float>{5, 0, 0, 0}));
  // Backward past the start: onto the closing segment from the last point to point 0.
  follower(5, 5, 0, {5, 0, 0, 0}, 30, 10);
  advance(10.0f);
  EXPECT_EQ(events(), 6u);
  EXPECT_EQ(index(), 3);
  EXPECT_EQ(dist(), 35.0f);
  EXPECT_EQ(pos(), (std::vector<float>{0, 0, 5, 0}));
  EXPECT_EQ(yaw(), static_cast<float>(std::atan2(5.0, -5.0)));
}

// A full lap on a loop: the distance comes back, the index goes to 0.
TEST_F(PathFollowerAdvanceTest, OneFullLapOnALoop) {
  square();
  follower(1, 15, 1, {10, 0, 5, 0}, 30, 10);
  advance(100.0f);
  EXPECT_EQ(events(), 5u);
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(dist(), 15.0f);
  EXPECT_EQ(pos(), (std::vector<float>{15, 0, 0, 0}));  // extrapolated along segment 0
}

TEST_F(PathFollowerAdvanceTest, PingPongTurnKeepsTheOvershoot) {
  ell();
  follower(2, 15, 1, {10, 0, 5, 0}, 20);
  advance(10.0f);
  EXPECT_EQ(events(), 1u);
  EXPECT_EQ(ld16(kFollower + 56), 6u);
  EXPECT_EQ(ld8(kFollower + 59), 0xFFu);
  EXPECT_EQ(dist(), 25.0f);
  EXPECT_EQ(index(), 1);
  EXPECT_EQ(pos(), (std::vector<float>{10, 0, 15, 0}));
  // And back at the start with a negative distance: direction and mode bit disagree afterwards.
  follower(2, 5, 0, {5, 0, 0, 0}, 20);
  advance(-10.0f);
  EXPECT_EQ(events(), 2u);
  EXPECT_EQ(ld16(kFollower + 56), 2u);
  EXPECT_EQ(ld8(kFollower + 59), 0xFFu);
  EXPECT_EQ(dist(), -5.0f);
  EXPECT_EQ(pos(), (std::vector<float>{-5, 0, 0, 0}));
  // A negative distance: the yaw follows the movement vector itself.
  EXPECT_EQ(yaw(), static_cast<float>(std::atan2(-10.0, 0.0)));
}

TEST_F(PathFollowerAdvanceTest, MovingBackMoreThanOnePointGivesANegativeFraction) {
  path({{0, 0, 0, 0}, {10, 0, 0, 10}, {20, 0, 0, 20}, {30, 0, 0, 30}});
  follower(4, 25, 2, {25, 0, 0, 0}, 30);
  advance(20.0f);
  EXPECT_EQ(events(), 4u);
  EXPECT_EQ(index(), 1);
  EXPECT_EQ(dist(), 5.0f);
  EXPECT_EQ(pos(), (std::vector<float>{5, 0, 0, 0}));
}

TEST_F(PathFollowerAdvanceTest, CurveThroughTheNeighbours) {
  path({{0, 0, 0, 0}, {10, 0, 0, 10}, {20, 0, 0, 20}, {30, 0, 0, 30}});
  // Inside: even spacing on a line gives the straight interpolation.
  follower(0, 10, 1, {10, 0, 0, 0}, 30);
  advance(5.0f, 1);
  EXPECT_EQ(pos(), (std::vector<float>{15, 0, 0, 0}));
  // At the first segment the missing neighbour repeats point 0:
  // 0.5 × (0.25 × 20 + 0.125 × -10 + 0.5 × 10) = 4.375.
  follower(0, 0, 0, {0, 0, 0, 0}, 30);
  advance(5.0f, 1);
  EXPECT_EQ(pos(), (std::vector<float>{4.375f, 0, 0, 0}));
  // The fourth component is left alone.
  follower(0, 0, 0, {0, 0, 0, 3}, 30);
  advance(5.0f, 1);
  EXPECT_EQ(ldf32(kFollower + 20), 3.0f);
}

TEST_F(PathFollowerAdvanceTest, CurveOnALoopWraps) {
  square();
  // At the closing segment (i = 3): p0 = point 2, p1 = point 3, p2 = point 0, p3 = point 1.
  // z at t = 0.5: 0.5 × (0.25 × A + 0.125 × B + 0.5 × (0 - 10) + 20) with A = (20 - 50) + 0 - 0
  // = -30, B = (0 + (30 - 0)) - 10 = 20: 0.5 × (-7.5 + 2.5 - 5 + 20) = 5.
  // x: p0 = 10, p1 = 0, p2 = 0, p3 = 10: A = 20 - 0 + 0 - 10 = 10, B = (10 + 0) - 10 = 0:
  // 0.5 × (2.5 + 0 - 5 + 0) = -1.25.
  follower(1, 30, 3, {0, 0, 10, 0}, 30, 10);
  advance(5.0f, 1);
  EXPECT_EQ(pos(), (std::vector<float>{-1.25f, 0, 5, 0}));
}

TEST_F(PathFollowerAdvanceTest, TinyMovesKeepYawPitchAndTurn) {
  ell();
  follower(0, 0, 0, {0, 0, 0, 0}, 20);
  advance(0.0005f);
  EXPECT_EQ(ldf32(kFollower + 8), 0.0005f);
  EXPECT_EQ(yaw(), 1.5f);
  EXPECT_EQ(pitch(), 0.75f);
  EXPECT_EQ(wrap_->count(), 0u);
}

TEST_F(PathFollowerAdvanceTest, ModeBitsForYawAndPitch) {
  path({{0, 0, 0, 0}, {0, 10, 10, 10}});
  follower(16, 0, 0, {0, 0, 0, 0}, 10);  // yaw reversed: along the movement
  advance(5.0f);
  EXPECT_EQ(pos(), (std::vector<float>{0, 5, 5, 0}));
  EXPECT_EQ(yaw(), static_cast<float>(std::atan2(0.0, 5.0)));
  EXPECT_EQ(pitch(), static_cast<float>(std::atan2(-5.0, 5.0)));
  follower(8, 0, 0, {0, 0, 0, 0}, 10);  // no pitch and no turn
  advance(5.0f);
  EXPECT_EQ(yaw(), static_cast<float>(std::atan2(0.0, -5.0)));
  EXPECT_EQ(pitch(), 0.75f);
  EXPECT_EQ(turn(), -0.5f);
  EXPECT_EQ(wrap_->count(), 1u);
}

TEST_F(PathFollowerAdvanceTest, SetDirectionByLimit) {
  ell();
  struct Case {
    int32_t index, limit;
    uint16_t mode_in, mode_out;
    uint8_t dir;
  };
  const Case cases[] = {{0, 1, 0x1F4, 0x1F0, 1}, {1, 1, 0x101, 0x105, 0xFF}, {2, 1, 0, 4, 0xFF},
                        {-1, 0, 4, 0, 1}};
  for (const Case& k : cases) {
    follower(0, 0, k.index, {0, 0, 0, 0}, 20);
    st16(kFollower + 56, k.mode_in);
    EXPECT_EQ(call_this(PathFollower_SetDirectionByLimit, kFollower, static_cast<uint32_t>(k.limit)), 4);
    EXPECT_EQ(ld16(kFollower + 56), k.mode_out);
    EXPECT_EQ(ld8(kFollower + 59), k.dir);
  }
}

class PlaceAtNearestTest : public PathFollowerAdvanceTest {
 protected:
  void SetUp() override {
    PathFollowerAdvanceTest::SetUp();
    // The nearest point of segment a..b to p, clamped to the ends.
    nearest_ = &fake(guest_addr::VectorRoutineC, "VectorRoutineC").does([](GuestContext& g, const FakeCall& k) {
      double a[4], b[4], p[4];
      for (int i = 0; i < 4; ++i) {
        a[i] = ldf32(k.args[1] + 4 * i);
        b[i] = ldf32(k.args[2] + 4 * i);
        p[i] = ldf32(k.args[3] + 4 * i);
      }
      double d2 = 0, dot = 0;
      for (int i = 0; i < 3; ++i) {
        d2 += (b[i] - a[i]) * (b[i] - a[i]);
        dot += (p[i] - a[i]) * (b[i] - a[i]);
      }
      double t = d2 > 0 ? dot / d2 : 0;
      t = t < 0 ? 0 : t > 1 ? 1 : t;
      for (int i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, static_cast<float>(a[i] + t * (b[i] - a[i])));
      g.g_eax = k.args[0];
    });
  }
  void place(std::initializer_list<float> at, uint32_t scene) {
    std::vector<float> v(at);
    EXPECT_EQ(call_this(PathFollower_PlaceAtNearest, kFollower, v[0], v[1], v[2], v[3], scene), 20);
  }
  FakeGuestFunction* nearest_ = nullptr;
};

TEST_F(PlaceAtNearestTest, StandsOnTheNearestSegmentAndMovesTheObject) {
  ell();
  follower(0, 17, 2, {10, 0, 7, 0}, 20);
  st8(kScene + 126, 1);
  place({4, 3, 2, 9}, kScene);
  EXPECT_EQ(nearest_->count(), 2u);
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(dist(), 4.0f);
  EXPECT_EQ(pos(), (std::vector<float>{4, 0, 0, 0}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{4, 0, 0, 0}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // The position handed over is the one passed by value.
  EXPECT_EQ(ldf32(nearest_->call(0).args[3]), 4.0f);
}

// (10, 5, -3) is as near the shared corner through segment 0 as through segment 1.
TEST_F(PlaceAtNearestTest, TiesGoToTheFirstSegment) {
  ell();
  follower(0, 0, 0, {0, 0, 0, 0}, 20);
  place({10, 5, -3, 0}, 0);
  EXPECT_EQ(dist(), 10.0f);
  EXPECT_EQ(index(), 1);
  EXPECT_EQ(events(), 4u);
}

TEST_F(PlaceAtNearestTest, EqualDistancesKeepTheFirstAndANearerLaterSegmentWins) {
  ell();
  follower(0, 0, 0, {0, 0, 0, 0}, 20);
  place({7, 0, 3, 0}, 0);  // (7, 0, 0) and (10, 0, 3) both 9 away
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(dist(), 7.0f);
  EXPECT_EQ(pos(), (std::vector<float>{7, 0, 0, 0}));
  place({12, 0, 6, 0}, 0);  // (10, 0, 6) is 4 away, (10, 0, 0) 40
  EXPECT_EQ(index(), 1);
  EXPECT_EQ(dist(), 16.0f);
  EXPECT_EQ(pos(), (std::vector<float>{10, 0, 6, 0}));
}

TEST_F(PlaceAtNearestTest, NothingChangesWithoutACandidate) {
  ell();
  stf32(guest_data::LargeDistanceSentinel, 1.0f);
  follower(0, 17, 2, {10, 0, 7, 0}, 20);
  place({4, 3, 2, 9}, kScene);
  EXPECT_EQ(events(), 0x77u);
  EXPECT_EQ(index(), 2);
  EXPECT_EQ(ld32(kScene + 200), 0u);
  path({{1, 2, 3, 0}});
  place({1, 2, 3, 0}, kScene);
  EXPECT_EQ(events(), 0x77u);
  EXPECT_EQ(nearest_->count(), 2u);
}

// The nearest point is the segment's start: no travel, yaw and pitch kept.
TEST_F(PlaceAtNearestTest, StartPointGivesNoTravel) {
  ell();
  follower(0, 17, 2, {10, 0, 7, 0}, 20);
  place({-3, 0, -4, 1}, 0);
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(dist(), 0.0f);
  EXPECT_EQ(pos(), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(events(), 0u);
  EXPECT_EQ(yaw(), 1.5f);
}

}  // namespace path_follower_advance_test
