/*
 * Checks the routines that choose a path point for a position and start the follower there, and
 * the projection of a point onto a segment in x and z. The fixture writes a small path into guest
 * memory and fakes the two follower calls that placing depends on. GetPoint answers from the
 * written table, while SetPoint records the index and leaves a recognisable x in the follower. A
 * placed object's position therefore shows both which point was chosen and that the copy came
 * after SetPoint.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"

namespace path_follower_place_test {

constexpr uint32_t kAsset = 0x600000;
constexpr uint32_t kItem = 0x610000;
constexpr uint32_t kFollower = 0x620000;
constexpr uint32_t kPos = 0x630000;
constexpr uint32_t kScene = 0x640000;

// Guest memory is laid out as a chain: the follower holds the item at +4, the item holds the asset
// at +8, and the asset holds the points. A test has to call path() before find() or a placing
// routine, because both the count and the points are read through that chain.
class PathFollowerPlaceTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_vtable(guest_data::PathFollower_vtable,
               {0u, guest_addr::PathFollower_GetPoint, guest_addr::PathFollower_GetPointDistance});
    // Returns w as 0 although the entries hold 5 there, so the fourth component adds nothing to a
    // squared distance.
    fake(guest_addr::PathFollower_GetPoint, "GetPoint").pops(8).does([](GuestContext& g, const FakeCall& k) {
      uint32_t asset = ld32(ld32(k.ecx + 4) + 8);
      uint32_t e = asset + 76 + ld32(asset + 76) + 40 * k.args[1];
      st32(k.args[0], ld32(e));
      st32(k.args[0] + 4, ld32(e + 4));
      st32(k.args[0] + 8, ld32(e + 8));
      stf32(k.args[0] + 12, 0.0f);
      g.g_eax = k.args[0];
    });
    // Writes only the index and the point's x, as 100 + index. Point 2 gives x = 102, and y, z and
    // w keep what the test put there.
    set_point_ = &fake(guest_addr::PathFollower_SetPoint, "SetPoint").pops(4).does(
        [](GuestContext&, const FakeCall& k) {
          st32(k.ecx + 52, k.args[0]);
          stf32(k.ecx + 8, 100.0f + k.args[0]);
        });
  }
  int32_t index() { return lds32(kFollower + 52); }
  // Points on the x axis at the given x.
  void path(std::initializer_list<float> xs) {
    // The count is at +72. The word at +76 is an offset counted from its own address, so the first
    // 40-byte entry lies at kAsset + 76 + 0x40.
    st32(kAsset + 72, static_cast<uint32_t>(xs.size()));
    st32(kAsset + 76, 0x40);
    uint32_t e = kAsset + 76 + 0x40;
    for (float x : xs) {
      put_floats(e, {x, 0, 0, 5});
      e += 40;
    }
    for (uint32_t off = 0; off < 20; off += 4) st32(kItem + off, off == 8 ? kAsset : 0);
    st32(kFollower, guest_data::PathFollower_vtable);
    st32(kFollower + 4, kItem);
  }
  int32_t find(GuestFn fn, float x, float y = 0, float z = 0) {
    // The position's w of 99 must not matter: the search takes 0 in its place.
    put_floats(kPos, {x, y, z, 99});
    EXPECT_EQ(call_this(fn, kFollower, kPos), 4);
    return static_cast<int32_t>(c.g_eax);
  }
  FakeGuestFunction* set_point_ = nullptr;
};

TEST_F(PathFollowerPlaceTest, FindPointForPosition) {
  path({0, 10, 3, 20, 30, 7});
  // The points are deliberately out of order along x, so the search has to look at the whole
  // table. From x = 9 the squared distances are 81, 1, 36, 121, 441 and 4, which picks index 1.
  EXPECT_EQ(find(PathFollower_FindPointForPosition, 9), 1);
  EXPECT_EQ(find(PathFollower_FindPointForPosition, -4), 0);
  EXPECT_EQ(find(PathFollower_FindPointForPosition, 5), 2);  // 3 and 7 both 2 away: lower index
  EXPECT_EQ(find(PathFollower_FindPointForPosition, 29, 1, 1), 4);
  path({4});
  // With one point the comparison loop never runs, and index 0 stands however far away the
  // position is.
  EXPECT_EQ(find(PathFollower_FindPointForPosition, 100), 0);
}

TEST_F(PathFollowerPlaceTest, FindNearerEnd) {
  path({0, 10, 20});
  // Point 1 at x = 10 is the closest, but only the ends compete: 121 to the first against 81 to
  // the last.
  EXPECT_EQ(find(PathFollower_FindNearerEnd, 11), 2);
  EXPECT_EQ(find(PathFollower_FindNearerEnd, 9), 0);
  EXPECT_EQ(find(PathFollower_FindNearerEnd, 10), 0);  // equidistant
}

TEST_F(PathFollowerPlaceTest, PlaceObjectRunsForwardOrBackward) {
  struct Case {
    GuestFn fn;
    float x;
    uint16_t mode;
    int32_t index;
    uint16_t mode_after;
    uint8_t dir;
  };
  // Mode bit 4 means backward and bit 1 means loop. Placing first clears bit 4, then sets it again
  // only at the last point of a path that does not loop: mode 2 at index 2 becomes 6, while mode 5
  // becomes 1.
  const Case cases[] = {
      {PathFollower_PlaceObject, 11, 4, 1, 0, 1},
      {PathFollower_PlaceObject, 25, 2, 2, 6, 0xFF},    // the last point, not looping
      {PathFollower_PlaceObject, 25, 5, 2, 1, 1},       // looping: forwards
      {PathFollower_PlaceObjectAtNearerEnd, 11, 0, 2, 4, 0xFF},
      {PathFollower_PlaceObjectAtNearerEnd, 9, 4, 0, 0, 1},
  };
  path({0, 10, 20});
  for (const Case& k : cases) {
    st16(kFollower + 56, k.mode);
    // Neither valid direction is 0x55, so a direction byte left unwritten would fail the check.
    st8(kFollower + 59, 0x55);
    put_floats(kFollower + 8, {0, 1, 2, 3});
    // Starts as valid, because moving the object must clear this flag.
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(k.fn, kFollower, k.x, 0.0f, 0.0f, 0.0f, kScene), 20);
    EXPECT_EQ(index(), k.index) << k.x;
    EXPECT_EQ(ld16(kFollower + 56), k.mode_after) << k.x;
    EXPECT_EQ(ld8(kFollower + 59), k.dir) << k.x;
    EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{100.0f + k.index, 1, 2, 3}));
    EXPECT_EQ(ld8(kScene + 126), 0u);
  }
}

TEST_F(PathFollowerPlaceTest, PlaceWithoutAnObjectDoesNothing) {
  path({0, 10, 20});
  st16(kFollower + 56, 4);
  EXPECT_EQ(call_this(PathFollower_PlaceObject, kFollower, 1.0f, 0.0f, 0.0f, 0.0f, 0u), 20);
  EXPECT_EQ(call_this(PathFollower_PlaceObjectAtNearerEnd, kFollower, 1.0f, 0.0f, 0.0f, 0.0f, 0u), 20);
  // A null object is tested before the point search, so the follower keeps its point and its
  // backward flag as well.
  EXPECT_EQ(set_point_->count(), 0u);
  EXPECT_EQ(ld16(kFollower + 56), 4u);
}

// (A, B, P) -> out x, z.
TEST_F(PathFollowerPlaceTest, ClosestPointOnSegmentXZ) {
  constexpr uint32_t kA = 0x650000, kB = 0x650010, kP = 0x650020, kOut = 0x650030;
  struct Case {
    float ax, az, bx, bz, px, py, pz;
    float ox, oz;
  };
  // In the first row the two dot products are 40 from A and 60 from B, so t = 40 / 100 and x = 4.
  // In the degenerate row the product from A is 0, which returns A before any division by a zero
  // sum.
  const Case cases[] = {
      {0, 0, 10, 0, 4, 7, 3, 4, 0},       // foot of the perpendicular
      {0, 0, 10, 0, 15, 0, 1, 10, 0},     // beyond B
      {0, 0, 10, 0, -2, 0, 1, 0, 0},      // before A
      {0, 0, 0, 10, 3, 0, 2.5f, 0, 2.5f},
      {2, 2, 2, 2, 9, 9, 9, 2, 2},        // degenerate: A
      {0, 0, 4, 4, 4, 0, 0, 2, 2},
  };
  for (const Case& k : cases) {
    // The heights differ and the output is prefilled with 9, so a y that leaked into the result or
    // was left unwritten would show.
    put_floats(kA, {k.ax, 11, k.az, 12});
    put_floats(kB, {k.bx, 13, k.bz, 14});
    put_floats(kP, {k.px, k.py, k.pz, 15});
    put_floats(kOut, {9, 9, 9, 9});
    EXPECT_EQ(call_std(ClosestPointOnSegmentXZ, kA, kB, kP, kOut), 16);
    EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{k.ox, 0, k.oz, 0})) << k.px << " " << k.pz;
  }
}

// The foot of the perpendicular from P = (0.671, 0.4719) on A = (-1.0879, -1.1043),
// B = (1.1131, 1.1697): tA, tB, t and the products stay on the x87 stack until x and z are
// stored. Worked out with exact fractions, each step rounded to 53 or 24 bits and the stores to
// float.
TEST_F(PathFollowerPlaceTest, ClosestPointOnSegmentXZBitExact) {
  constexpr uint32_t kA = 0x650000, kB = 0x650010, kP = 0x650020, kOut = 0x650030;
  struct Case {
    uint16_t cw;
    // At 24 bits x comes out one float higher and z two, so the comparison is on bits and not
    // within a tolerance.
    uint32_t x, z;
  } cases[] = {{0x037F, 0x3F0CF08Fu, 0x3F16A71Eu}, {0x007F, 0x3F0CF090u, 0x3F16A720u}};
  put_floats(kA, {-1.0879f, 11, -1.1043f, 12});
  put_floats(kB, {1.1131f, 13, 1.1697f, 14});
  put_floats(kP, {0.671f, 5, 0.4719f, 15});
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_std(ClosestPointOnSegmentXZ, kA, kB, kP, kOut), 16);
    EXPECT_EQ(bits(ldf32(kOut)), k.x) << k.cw;
    EXPECT_EQ(bits(ldf32(kOut + 8)), k.z) << k.cw;
  }
}

}  // namespace path_follower_place_test
