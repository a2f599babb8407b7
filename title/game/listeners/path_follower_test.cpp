/*
 * Runs the follower's life from construction through loading, measuring, moving and querying to
 * its release, against a path written by hand into guest memory. The asset cache and GetPoint are
 * faked, while point distances come from the real routine reading the table. Tests build a path,
 * make a follower on it, overwrite the fields that matter and then compare raw fields, return
 * registers or the x87 result. Construction clears the follower, so field values have to be
 * written after it. Several cases repeat under two x87 control words because intermediate rounding
 * is part of the expected result.
 */
#include "title/game/listeners/path_follower.h"

#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

namespace path_follower_test {

constexpr uint32_t kAsset = 0x600000;
constexpr uint32_t kItem = 0x610000;
constexpr uint32_t kFollower = 0x620000;
constexpr uint32_t kOut = 0x630000;
constexpr uint32_t kTableOffset = 0x40;  // entries from kAsset + 76 + 0x40

// dist is the running distance from the start of the path. It is written as given and need not
// agree with the coordinates.
struct Pt {
  float x, y, z, dist;
};

// The tests use these follower offsets: +4 item, +8 point, +40 distance travelled, +44 length, +48
// closing distance from the last point to the first, +52 index, +56 mode, +58 event bits and +59
// direction. In the mode, 1 loops, 2 turns round at the ends and 4 runs backward.
class PathFollowerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_vtable(guest_data::PathFollower_vtable,
               {guest_addr::PathFollower_DeletingDtor, guest_addr::PathFollower_GetPoint,
                guest_addr::PathFollower_GetPointDistance});
    // Replaces the entry's fourth float, 77, with 0. A point with w = 77 would mean that the table
    // had been copied without going through GetPoint.
    get_point_ = &fake(guest_addr::PathFollower_GetPoint, "GetPoint")
                      .pops(8)
                      .does([](GuestContext& g, const FakeCall& k) {
                        uint32_t asset = ld32(ld32(k.ecx + 4) + 8);
                        uint32_t e = asset + 76 + ld32(asset + 76) + 40 * k.args[1];
                        put(k.args[0], {ldf32(e), ldf32(e + 4), ldf32(e + 8), 0.0f});
                        g.g_eax = k.args[0];
                      });
    // Loading succeeds by default with the item that path() fills in; a test of failure changes
    // the return value to 0.
    acquire_ = &fake(guest_addr::AssetRefCache_Acquire, "Acquire").pops(4).returns(kItem);
    release_ = &fake(guest_addr::AssetRefCache_Release, "Release").pops(4);
    // The answer DistanceToPoint is expected to give for an index past the last point.
    stf32(guest_data::LargeDistanceSentinel, 1.0e30f);
    stf32(guest_data::FloatTwoPow32, 4294967296.0f);
  }
  static void put(uint32_t a, std::initializer_list<float> v) {
    for (float f : v) {
      stf32(a, f);
      a += 4;
    }
  }
  void path(const std::vector<Pt>& pts) {
    st32(kAsset + 72, static_cast<uint32_t>(pts.size()));
    st32(kAsset + 76, kTableOffset);
    for (size_t i = 0; i < pts.size(); ++i) {
      // Entries are 40 bytes apart, with the position at the front and the running distance at
      // +32.
      uint32_t e = kAsset + 76 + kTableOffset + 40 * static_cast<uint32_t>(i);
      put(e, {pts[i].x, pts[i].y, pts[i].z, 77.0f});
      stf32(e + 32, pts[i].dist);
    }
    // The fourth word, at +12, is the asset's id, which Reset is expected to hand back to the
    // cache on release.
    put_words(kItem, {0, 0, kAsset, 0x0C000001, 0});
  }
  // A follower holding the path, with the given mode flags.
  void follower(uint16_t mode) {
    // Goes first because it clears the item, mode and direction written below.
    call_this(PathFollower_Construct, kFollower);
    st32(kFollower + 4, kItem);
    st16(kFollower + 56, mode);
    // The direction byte has to agree with mode bit 4: 0xFF is -1 as a signed byte, and 1 is
    // forward.
    st8(kFollower + 59, (mode & 4) ? 0xFF : 1);
  }
  // Three evenly spaced points 10 apart on x.
  void line3() { path({{0, 0, 0, 0}, {10, 0, 0, 10}, {20, 0, 0, 20}}); }
  int32_t index() { return lds32(kFollower + 52); }
  float distance() { return ldf32(kFollower + 40); }
  std::vector<float> point() { return floats_at(kFollower + 8, 4); }

  FakeGuestFunction* get_point_ = nullptr;
  FakeGuestFunction* acquire_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
};

TEST_F(PathFollowerTest, ConstructClearsEverything) {
  // Fills the whole object with a pattern, so a field that construction skips cannot pass as zero.
  // Direction is the exception to the clearing and starts at 1.
  for (uint32_t off = 0; off < 60; off += 4) st32(kFollower + off, 0xEEEEEEEE);
  EXPECT_EQ(call_this(PathFollower_Construct, kFollower), 0);
  EXPECT_EQ(c.g_eax, kFollower);
  EXPECT_EQ(ld32(kFollower), guest_data::PathFollower_vtable);
  for (uint32_t off = 4; off < 56; off += 4) EXPECT_EQ(ld32(kFollower + off), 0u) << off;
  EXPECT_EQ(ld16(kFollower + 56), 0u);
  EXPECT_EQ(ld8(kFollower + 58), 0u);
  EXPECT_EQ(ld8(kFollower + 59), 1u);
}

TEST_F(PathFollowerTest, InitHoldsThePathAndMeasuresOnRequest) {
  path({{0, 0, 0, 0}, {3, 0, 0, 3}, {3, 0, 4, 7}});
  call_this(PathFollower_Construct, kFollower);
  // A distance of 1.0 left over from earlier use, which Init must set back to 0.
  st32(kFollower + 40, 0x3F800000);
  EXPECT_EQ(call_this(PathFollower_Init, kFollower, 0x0C000001u, 4u | 1u, 0u), 12);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(acquire_->call(0).ecx, guest_data::AssetRefCache);
  EXPECT_EQ(acquire_->call(0).args[0], 0x0C000001u);
  EXPECT_EQ(ld32(kFollower + 4), kItem);
  EXPECT_EQ(ld16(kFollower + 56), 5u);
  EXPECT_EQ(ld8(kFollower + 59), 0xFFu);
  EXPECT_EQ(distance(), 0.0f);
  EXPECT_EQ(ldf32(kFollower + 44), 0.0f);  // not measured
  // Loading again replaces the mode, so 5 becomes 1 and the direction turns forward. The last
  // argument now asks for measuring: the length is the last point's running distance, 7.
  EXPECT_EQ(call_this(PathFollower_Init, kFollower, 0x0C000001u, 1u, 1u), 12);
  EXPECT_EQ(ldf32(kFollower + 44), 7.0f);
  EXPECT_EQ(ldf32(kFollower + 48), 5.0f);  // (3, 0, 4) back to the origin
  EXPECT_EQ(ld8(kFollower + 59), 1u);
}

TEST_F(PathFollowerTest, InitFailureKeepsTheOldItem) {
  line3();
  follower(0);
  acquire_->returns(0);
  // A recognisable old item. When the cache returns 0, both this pointer and the old mode must
  // survive, so the requested mode 2 is not stored.
  st32(kFollower + 4, 0x555000);
  EXPECT_EQ(call_this(PathFollower_Init, kFollower, 0x0C000009u, 2u, 1u), 12);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kFollower + 4), 0x555000u);
  EXPECT_EQ(ld16(kFollower + 56), 0u);
}

TEST_F(PathFollowerTest, MeasurePath) {
  struct Case {
    std::vector<Pt> pts;
    uint16_t mode;
    float length, closing;
  };
  // The second path has a geometric length of about 4.24, but its last stored distance is 5.
  // Expecting 5 shows that the length is read from the table and not summed from the coordinates.
  const Case cases[] = {
      {{{0, 0, 0, 0}, {10, 0, 0, 10}, {20, 0, 0, 20}}, 0, 20, 0},    // no loop: closing kept
      {{{0, 0, 0, 0}, {0, 2, 0, 2}, {1, 2, 2, 5}}, 1, 5, 3},          // |(1, 2, 2)| = 3
      {{{4, 5, 6, 0}}, 1, 0, 0},                                      // one point: zero vector
  };
  for (const Case& k : cases) {
    path(k.pts);
    follower(k.mode);
    EXPECT_EQ(call_this(PathFollower_MeasurePath, kFollower), 0);
    EXPECT_EQ(ldf32(kFollower + 44), k.length);
    EXPECT_EQ(ldf32(kFollower + 48), k.closing);
  }
  // A NaN square sum gives the title's zero.
  path({{0, 0, 0, 0}, {std::nanf(""), 0, 0, 1}});
  follower(1);
  // Starts the closing distance at 2.0, so the expected 0 must have been written by the call.
  st32(kFollower + 48, 0x40000000);
  stf32(guest_data::FloatZero, 0.0f);
  call_this(PathFollower_MeasurePath, kFollower);
  EXPECT_EQ(ldf32(kFollower + 48), 0.0f);
}

// The closing distance from (-0.7199, 2.3507, 0.1545) back to (0.3631, -1.5833, -2.8569): the
// differences, squares and sums stay on the x87 stack for the root, which is stored. Worked out
// with exact fractions, each step rounded to 53 or 24 bits and the store to float.
TEST_F(PathFollowerTest, MeasurePathBitExact) {
  struct Case {
    uint16_t cw;
    uint32_t closing;
  } cases[] = {{0x037F, 0x40A247D7u}, {0x007F, 0x40A247D8u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    path({{-0.7199f, 2.3507f, 0.1545f, 0}, {0.3631f, -1.5833f, -2.8569f, 5}});
    // The loop bit is needed here, since without it the closing distance is not written.
    follower(1);
    EXPECT_EQ(call_this(PathFollower_MeasurePath, kFollower), 0);
    EXPECT_EQ(bits(ldf32(kFollower + 48)), k.closing) << k.cw;
  }
}

TEST_F(PathFollowerTest, ResetReleasesTheItemAndTurnsIntoAnAssetRef) {
  line3();
  follower(6);
  st32(kFollower + 40, 0x41200000);
  EXPECT_EQ(call_this(PathFollower_Reset, kFollower), 0);
  // Reset leaves the object with the base reference's vtable, not the follower's.
  EXPECT_EQ(ld32(kFollower), guest_data::AssetRef_vtable);
  EXPECT_EQ(ld32(kFollower + 4), 0u);
  EXPECT_EQ(distance(), 0.0f);
  EXPECT_EQ(ld16(kFollower + 56), 0u);
  EXPECT_EQ(ld8(kFollower + 59), 1u);
  ASSERT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->call(0).ecx, guest_data::AssetRefCache);
  EXPECT_EQ(release_->call(0).args[0], 0x0C000001u);
  // The item pointer is already null on the second call, so the cache reference is given back only
  // once.
  EXPECT_EQ(call_this(PathFollower_Reset, kFollower), 0);
  EXPECT_EQ(release_->count(), 1u);
}

TEST_F(PathFollowerTest, DeletingDtor) {
  line3();
  expect_deleting_dtor(PathFollower_DeletingDtor, guest_addr::MemFree, kFollower,
                       [&](uint32_t self, uint32_t) {
                         // Destroying must leave the same base vtable that Reset does.
                         EXPECT_EQ(ld32(self), guest_data::AssetRef_vtable);
                       });
}

TEST_F(PathFollowerTest, SetPointRestartAndJumpToEnd) {
  path({{1, 2, 3, 0}, {4, 5, 6, 10}, {7, 8, 9, 30}});
  follower(4);
  st8(kFollower + 58, 7);
  stf32(kFollower + 48, 2.5f);
  stf32(kFollower + 44, 30.0f);
  EXPECT_EQ(call_this(PathFollower_SetPoint, kFollower, 1u), 4);
  EXPECT_EQ(index(), 1);
  EXPECT_EQ(point(), (std::vector<float>{4, 5, 6, 0}));
  // Taken from the table entry of point 1, not from the distance travelled before the call.
  EXPECT_EQ(distance(), 10.0f);
  EXPECT_EQ(ld8(kFollower + 58), 0u);
  // SetPoint clears the events but leaves direction and mode alone, so a caller that wants to run
  // the other way has to change them itself.
  EXPECT_EQ(ld8(kFollower + 59), 0xFFu);  // direction kept

  st8(kFollower + 58, 3);
  EXPECT_EQ(call_this(PathFollower_JumpToEnd, kFollower), 0);
  EXPECT_EQ(index(), 2);
  EXPECT_EQ(point(), (std::vector<float>{7, 8, 9, 0}));
  // The whole travel, length 30 plus closing 2.5, and not the last point's own 30. The closing
  // part counts even though this mode does not loop.
  EXPECT_EQ(distance(), 32.5f);
  EXPECT_EQ(ld16(kFollower + 56), 4u);
  EXPECT_EQ(ld8(kFollower + 58), 3u);  // not touched

  // Unlike SetPoint, this also drops the backward flag and turns the direction forward.
  EXPECT_EQ(call_this(PathFollower_Restart, kFollower), 0);
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(point(), (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(distance(), 0.0f);
  EXPECT_EQ(ld16(kFollower + 56), 0u);
  EXPECT_EQ(ld8(kFollower + 58), 0u);
  EXPECT_EQ(ld8(kFollower + 59), 1u);
}

TEST_F(PathFollowerTest, SetFraction) {
  line3();
  follower(0);
  stf32(kFollower + 44, 20.0f);
  // The middle point's distance equals the target and is not greater: point 1 is chosen.
  EXPECT_EQ(call_this(PathFollower_SetFraction, kFollower, 1u, 2u), 8);
  EXPECT_EQ(index(), 1);
  EXPECT_EQ(distance(), 10.0f);
  EXPECT_EQ(point(), (std::vector<float>{10, 0, 0, 0}));
  // A quarter of 20 is 5, which lies between the points at 0 and 10. The index is the last point
  // not beyond the target, while the distance keeps the exact target.
  EXPECT_EQ(call_this(PathFollower_SetFraction, kFollower, 1u, 4u), 8);
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(distance(), 5.0f);
  // Unsigned operands: 2^31 / (2^32 - 1) is just over a half.
  EXPECT_EQ(call_this(PathFollower_SetFraction, kFollower, 0x80000000u, 0xFFFFFFFFu), 8);
  // Read as signed, the operands would be -2^31 and -1, a ratio far above 1. Unsigned, the target
  // is about 10.000000002, which is past point 1 and stores as 10.
  EXPECT_EQ(index(), 1);
  EXPECT_EQ(distance(), 10.0f);
  // No change: a zero denominator, or a target at the end.
  st8(kFollower + 58, 5);
  EXPECT_EQ(call_this(PathFollower_SetFraction, kFollower, 1u, 0u), 8);
  EXPECT_EQ(call_this(PathFollower_SetFraction, kFollower, 3u, 3u), 8);
  EXPECT_EQ(index(), 1);
  // The event bits are kept too, so a rejected fraction leaves no sign of a move.
  EXPECT_EQ(ld8(kFollower + 58), 5u);
}

// The target (length + closing) / 7 x 3 stays on the x87 stack until it is stored: 19.78017 and
// 0.95304 give the distances below. Worked out with exact fractions, each step rounded to 53 or
// 24 bits and the store to float.
TEST_F(PathFollowerTest, SetFractionBitExact) {
  struct Case {
    uint16_t cw;
    uint32_t distance;
  } cases[] = {{0x037F, 0x410E2BACu}, {0x007F, 0x410E2BABu}};
  line3();
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    follower(0);
    // These replace the length of 20 that matches the path, so the target has to come from the two
    // fields. It is about 8.886, still on the first segment. Dividing before multiplying matters,
    // because each step rounds.
    put_floats(kFollower + 44, {19.78017f, 0.95304f});
    EXPECT_EQ(call_this(PathFollower_SetFraction, kFollower, 3u, 7u), 8);
    EXPECT_EQ(index(), 0);
    EXPECT_EQ(bits(distance()), k.distance) << k.cw;
  }
}

// Both operands read as unsigned; 0x80000081 is 2^31 + 129, loaded as 2^31 + 256 at 24 bits.
// As n, over d = 0xFFFFFFFF (2^32 at 24 bits) with the travel 24: 12 and one float (2^-20) at 53
// bits, two at 24, on the segment from point 1. As d, with n = 1 and the travel 2^31: one float
// under 1 at 53 bits, two at 24, on the first segment. Worked out with exact fractions, each step
// rounded to 53 or 24 bits and the store to float.
TEST_F(PathFollowerTest, SetFractionOfTopBitOperands) {
  struct Case {
    uint16_t cw;
    uint32_t n, d;
    float travel;
    int32_t index;
    float distance;
  } cases[] = {{0x037F, 0x80000081u, 0xFFFFFFFFu, 24.0f, 1, 12.0f + 0x1p-20f},
               {0x007F, 0x80000081u, 0xFFFFFFFFu, 24.0f, 1, 12.0f + 0x1p-19f},
               {0x037F, 1, 0x80000081u, 0x1p31f, 0, 1.0f - 0x1p-24f},
               {0x007F, 1, 0x80000081u, 0x1p31f, 0, 1.0f - 0x1p-23f}};
  line3();
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    follower(0);
    // The closing distance is 0, so the travel is exactly the length given in the case.
    put_floats(kFollower + 44, {k.travel, 0.0f});
    EXPECT_EQ(call_this(PathFollower_SetFraction, kFollower, k.n, k.d), 8);
    EXPECT_EQ(index(), k.index) << k.cw << " " << k.n;
    EXPECT_EQ(distance(), k.distance) << k.cw << " " << k.n;
  }
}

// (count, mode, index) -> next index.
TEST_F(PathFollowerTest, NextIndex) {
  struct Case {
    int count;
    uint16_t mode;
    int32_t i, next;
  };
  // With three points, leaving index 2 forward stays at 2 in mode 0, wraps to 0 in mode 1 and
  // turns back to 1 in mode 2. Backward from index 0 mirrors this: mode 4 stays, mode 5 wraps to 2
  // and mode 6 turns to 1. The two-point rows check that a turn lands on the other end.
  const Case cases[] = {
      {3, 0, 0, 1}, {3, 0, 2, 2}, {3, 1, 2, 0}, {3, 2, 2, 1},
      {3, 4, 2, 1}, {3, 4, 0, 0}, {3, 5, 0, 2}, {3, 6, 0, 1},
      {2, 2, 1, 0}, {2, 6, 0, 1},
  };
  for (const Case& k : cases) {
    std::vector<Pt> pts;
    for (int i = 0; i < k.count; ++i) pts.push_back({float(i), 0, 0, float(i)});
    path(pts);
    follower(k.mode);
    EXPECT_EQ(call_this(PathFollower_NextIndex, kFollower, static_cast<uint32_t>(k.i)), 4);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), k.next) << k.count << " " << k.mode << " " << k.i;
  }
}

// (mode, index) -> (index after, mode after, direction after).
TEST_F(PathFollowerTest, StepToNextPoint) {
  struct Case {
    uint16_t mode;
    int32_t i;
    int32_t next;
    uint16_t mode_after;
    uint8_t dir_after;
  };
  // Only a turn changes the mode: at the last point 2 becomes 6 with direction 0xFF, and at the
  // first point 6 becomes 2 with direction 1. Wrapping and stopping at an end keep both.
  const Case cases[] = {
      {0, 0, 1, 0, 1},    {0, 2, 2, 0, 1},    {1, 2, 0, 1, 1},
      {2, 2, 1, 6, 0xFF}, {4, 0, 0, 4, 0xFF}, {5, 0, 2, 5, 0xFF},
      {6, 0, 1, 2, 1},    {4, 2, 1, 4, 0xFF},
  };
  for (const Case& k : cases) {
    line3();
    follower(k.mode);
    st32(kFollower + 52, static_cast<uint32_t>(k.i));
    // Event bits are set beforehand because a step must clear them, even when the index stays
    // where it is.
    st8(kFollower + 58, 7);
    EXPECT_EQ(call_this(PathFollower_StepToNextPoint, kFollower), 0);
    EXPECT_EQ(index(), k.next) << k.mode << " " << k.i;
    EXPECT_EQ(ld16(kFollower + 56), k.mode_after) << k.mode << " " << k.i;
    EXPECT_EQ(ld8(kFollower + 59), k.dir_after) << k.mode << " " << k.i;
    EXPECT_EQ(ld8(kFollower + 58), 0u);
    // The distance is that of the point landed on, so wrapping backward from 0 to 2 gives 20 and
    // not a step of 10.
    EXPECT_EQ(distance(), 10.0f * k.next);
    EXPECT_EQ(ldf32(kFollower + 8), 10.0f * k.next);
  }
}

TEST_F(PathFollowerTest, DirectionSettersAndEndQueries) {
  line3();
  follower(3);
  EXPECT_EQ(call_this(PathFollower_SetBackward, kFollower), 0);
  EXPECT_EQ(ld16(kFollower + 56), 7u);
  EXPECT_EQ(ld8(kFollower + 59), 0xFFu);
  struct Case {
    uint8_t events;
    uint32_t at_end_fwd, at_end_back, at_start, either;
  };
  // Event bit 1 marks the end and bit 2 the start. AtEnd follows the direction, so it tests bit 1
  // going forward and bit 2 going backward. It returns the masked bit, hence 2 and not 1;
  // ReachedEitherEnd gives a plain 0 or 1. Bit 4 on its own counts for none of them.
  const Case cases[] = {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 1}, {2, 0, 2, 2, 1},
                        {4, 0, 0, 0, 0}, {7, 1, 2, 2, 1}};
  for (const Case& k : cases) {
    st8(kFollower + 58, k.events);
    call_this(PathFollower_SetBackward, kFollower);
    call_this(PathFollower_AtEnd, kFollower);
    EXPECT_EQ(c.g_eax, k.at_end_back);
    call_this(PathFollower_SetForward, kFollower);
    EXPECT_EQ(ld16(kFollower + 56), 3u);
    EXPECT_EQ(ld8(kFollower + 59), 1u);
    call_this(PathFollower_AtEnd, kFollower);
    EXPECT_EQ(c.g_eax, k.at_end_fwd);
    call_this(PathFollower_AtStart, kFollower);
    EXPECT_EQ(c.g_eax, k.at_start);
    // Puts known values in the upper bytes; only the low byte is checked as the answer.
    c.g_eax = 0xABCDEF00u;
    call_this(PathFollower_ReachedEitherEnd, kFollower);
    EXPECT_EQ(c.al(), k.either);
  }
}

TEST_F(PathFollowerTest, GetRemaining) {
  line3();
  follower(0);
  // Distance 15, length 20 and closing 2 give a total of 22 and 7 left to go. The remainder comes
  // back on the x87 stack, so each call here is followed by a pop.
  put_floats(kFollower + 40, {15.0f, 20.0f, 2.0f});
  EXPECT_EQ(call_this(PathFollower_GetRemaining, kFollower, kOut), 4);
  EXPECT_EQ(c.fpop(), 7.0);
  EXPECT_EQ(ldf32(kOut), 22.0f);
  stf32(kFollower + 40, 30.0f);  // past the end: the floor
  // A null output pointer is allowed and skips storing the total.
  EXPECT_EQ(call_this(PathFollower_GetRemaining, kFollower, 0u), 4);
  EXPECT_EQ(c.fpop(), 0.0);
  call_this(PathFollower_SetBackward, kFollower);
  stf32(kOut, 0);
  EXPECT_EQ(call_this(PathFollower_GetRemaining, kFollower, kOut), 4);
  // Going backward, what remains is the distance back to the start, 30, with no upper limit at the
  // total of 22.
  EXPECT_EQ(c.fpop(), 30.0);
  EXPECT_EQ(ldf32(kOut), 22.0f);
}

// The total 0.7 + 10.1 is stored as a float before the distance is taken from it: at 0x037F the
// remaining 0x1.e00001p+2 (0x1.e00001cp+2 from the unrounded total), 7.5 at 0x007F. Worked out with
// exact fractions rounding to 53 or 24 bits at each step.
TEST_F(PathFollowerTest, GetRemainingUsesTheStoredTotal) {
  line3();
  follower(0);
  const struct {
    uint16_t cw;
    double remaining;
  } cases[] = {{0x037F, 0x1.e00001p+2}, {0x007F, 7.5}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kFollower + 40, {3.3f, 10.1f, 0.7f});
    EXPECT_EQ(call_this(PathFollower_GetRemaining, kFollower, kOut), 4);
    EXPECT_EQ(c.fpop(), k.remaining) << std::hex << k.cw;
    // The stored total has the same bits under both control words, so the difference in the
    // remainder comes from the subtraction alone.
    EXPECT_EQ(ld32(kOut), 0x412CCCCDu) << std::hex << k.cw;
  }
}

TEST_F(PathFollowerTest, PointDistances) {
  line3();
  follower(0);
  stf32(kFollower + 40, 12.5f);
  EXPECT_EQ(call_this(PathFollower_GetPointDistance, kFollower, 2u), 4);
  EXPECT_EQ(c.fpop(), 20.0);
  EXPECT_EQ(call_this(PathFollower_DistanceToPoint, kFollower, 0u), 4);
  EXPECT_EQ(c.fpop(), 12.5);
  EXPECT_EQ(call_this(PathFollower_DistanceToPoint, kFollower, 2u), 4);
  // The gap is absolute: from 12.5 it is 7.5 ahead to the point at 20, just as it is 12.5 back to
  // the point at 0.
  EXPECT_EQ(c.fpop(), 7.5);
  // Index 3 equals the count, the first one out of range, and gives the sentinel.
  EXPECT_EQ(call_this(PathFollower_DistanceToPoint, kFollower, 3u), 4);
  EXPECT_EQ(c.fpop(), static_cast<double>(1.0e30f));
}

TEST_F(PathFollowerTest, GetSegmentVector) {
  path({{1, 2, 3, 0}, {4, 0, -1, 5}});
  follower(0);
  put_floats(kOut, {9, 9, 9, 9});
  EXPECT_EQ(call_this(PathFollower_GetSegmentVector, kFollower, kOut), 4);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{3, -2, -4, 0}));
  // Index 1 is the last point and the path does not loop, so the next point is the same one.
  // Callers must not rely on w in this case, because the earlier value stays in the output.
  st32(kFollower + 52, 1);  // clamped end: zero, w untouched
  put_floats(kOut, {9, 9, 9, 9});
  EXPECT_EQ(call_this(PathFollower_GetSegmentVector, kFollower, kOut), 4);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0, 0, 0, 9}));
}

}  // namespace path_follower_test
