/*
 * Checks the path record functions by laying out an asset, its item and a record in guest memory
 * and reading the results back at fixed byte offsets. The base fixture supplies the vtable, the
 * float constants and builders for a point table and a record; two derived fixtures replace the
 * engine calls around the rerolling advance and the initialisation with fakes that log their order
 * and arguments. A test fills the asset with path() first and then makes the record with record()
 * or init(). Where rounding matters, the floating-point control word is switched and exact bits
 * are compared.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/listeners/path_remainder_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"

namespace path_record_e_test {

// Fixed guest addresses 0x10000 apart, so that the asset, the item, the record and the tables
// cannot overlap at the sizes used here.
constexpr uint32_t kAsset = 0x600000;
constexpr uint32_t kItem = 0x610000;
constexpr uint32_t kRec = 0x620000;
constexpr uint32_t kRows = 0x630000;
constexpr uint32_t kTable = 0x640000;

// One authored point; dist is the distance stored in the asset, which a test may set to something
// other than the real length.
struct Pt {
  float x, y, z, dist;
};

class PathRecordETest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // MeasureLengths fetches its points through the record's vtable, so the real GetPoint has to
    // be reachable from slot 1.
    put_vtable(guest_data::PathRecordE_vtable, {guest_addr::PathRecordE_DeletingDtor, guest_addr::PathRecordE_GetPoint,
                                                guest_addr::PathRecordE_GetPointDistance});
    // The code under test loads these constants from guest memory. With FloatOne left at 0, for
    // instance, normalising would turn each side into zero.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::NormaliseMinLength, 0.0001f);
    // The asset address is the third word, at +8, where Init and the point accessors look for it.
    put_words(kItem, {0, 0, kAsset, 0x0C000005, 0});
  }
  // Writes the count at +72, a table offset of 0x40 at +76, relative to that field, and entries of
  // 40 bytes. value0 goes to point 0 and value1 to all later points, with 2 and 3 as the matching
  // extents, so the first two entries give the offset ranges.
  void path(const std::vector<Pt>& pts, float value0 = 0, float value1 = 0) {
    st32(kAsset + 72, static_cast<uint32_t>(pts.size()));
    st32(kAsset + 76, 0x40);
    for (size_t i = 0; i < pts.size(); ++i) {
      uint32_t e = kAsset + 76 + 0x40 + 40 * static_cast<uint32_t>(i);
      put_floats(e, {pts[i].x, pts[i].y, pts[i].z, i == 0 ? value0 : value1, i == 0 ? 2.0f : 3.0f});
      stf32(e + 32, pts[i].dist);
    }
  }
  // A constructed record over the path with a zeroed row table of its own.
  void record(uint16_t mode) {
    call_this(PathRecordE_Construct, kRec);
    st32(kRec + 4, kItem);
    st16(kRec + 56, mode);
    st32(kRec + 60, kRows);
    // Clears 24 bytes for each of eight rows, which is the longest path this helper can serve.
    for (uint32_t off = 0; off < 24 * 8; off += 4) st32(kRows + off, 0);
  }
  // Reads the table address from the record, so it works both for the fixed table of record() and
  // for the one Init allocates.
  uint32_t row(int i) { return ld32(kRec + 60) + 24u * i; }
};

TEST_F(PathRecordETest, ConstructClearsBothParts) {
  // The filler makes a field that the constructor fails to write show up as something other than
  // 0.
  for (uint32_t off = 0; off < 80; off += 4) st32(kRec + off, 0xEEEEEEEE);
  EXPECT_EQ(call_this(PathRecordE_Construct, kRec), 0);
  EXPECT_EQ(c.g_eax, kRec);
  EXPECT_EQ(ld32(kRec), guest_data::PathRecordE_vtable);
  for (uint32_t off = 4; off < 56; off += 4) EXPECT_EQ(ld32(kRec + off), 0u) << off;
  EXPECT_EQ(ld16(kRec + 56), 0u);
  EXPECT_EQ(ld8(kRec + 58), 0u);
  EXPECT_EQ(ld8(kRec + 59), 1u);
  for (uint32_t off = 60; off < 80; off += 4) EXPECT_EQ(ld32(kRec + off), 0u) << off;
}

TEST_F(PathRecordETest, MeasureLengthsOverTheDisplacedPoints) {
  path({{0, 0, 0, 0}, {3, 4, 0, 0}, {3, 4, 0, 0}, {3, 4, 12, 0}});
  record(0);
  // These are the bits of 2.0, a marker that must survive measuring without the loop bit.
  st32(kRec + 48, 0x40000000);
  EXPECT_EQ(call_this(PathRecordE_MeasureLengths, kRec), 0);
  // The segments are 5, 0 and 12 long; the coincident points 1 and 2 share one distance.
  const float want[] = {0, 5, 5, 17};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ldf32(row(i) + 20), want[i]) << i;
  EXPECT_EQ(ldf32(kRec + 44), 17.0f);
  EXPECT_EQ(ldf32(kRec + 48), 2.0f);  // no loop: kept
  st16(kRec + 56, 1);
  EXPECT_EQ(call_this(PathRecordE_MeasureLengths, kRec), 0);
  // From (3, 4, 12) back to the origin: the root of 9 + 16 + 144 = 169.
  EXPECT_EQ(ldf32(kRec + 48), 13.0f);
  // The offsets count: point 3 lifted by 4 in y.
  stf32(row(3) + 4, 4.0f);
  call_this(PathRecordE_MeasureLengths, kRec);
  EXPECT_EQ(ldf32(row(3) + 20), 5.0f + static_cast<float>(std::sqrt(16.0 + 144.0)));
}

TEST_F(PathRecordETest, PathRecordDMeasureLengths) {
  constexpr uint32_t kD = 0x650000;
  // Rows of five floats: the point with its w, then the distance. The 9 in row 0 shows that w is
  // copied to the current point too.
  put_floats(kTable, {1, 2, 3, 9, 0, 4, 6, 3, 8, 0, 4, 6, 3, 7, 0});
  st32(kD + 4, kTable);
  st32(kD + 8, 3);
  st16(kD + 60, 1);
  EXPECT_EQ(call_this(PathRecordD_MeasureLengths, kD), 0);
  EXPECT_EQ(floats_at(kD + 12, 4), (std::vector<float>{1, 2, 3, 9}));
  EXPECT_EQ(ldf32(kTable + 16), 0.0f);
  EXPECT_EQ(ldf32(kTable + 36), 5.0f);
  EXPECT_EQ(ldf32(kTable + 56), 5.0f);  // coincident rows repeat the distance
  EXPECT_EQ(ldf32(kD + 48), 5.0f);
  // The closing segment runs from row 2 back to row 0, again 3 by 4 in x and y.
  EXPECT_EQ(ldf32(kD + 52), 5.0f);
}

// The table record keeps its running sum on the x87 stack between rows, the displaced path rounds
// it to a float after every point: over (0,0,0) (0.6,-0.8,-0.3) (2.8,-0.1,0.4) (2.2,-1.9,-2.1) the
// third distance is 0x40D309FD for the table at 0x037F and 0x40D309FC otherwise. Worked out with
// exact fractions rounding to 53 or 24 bits at each step.
TEST_F(PathRecordETest, RunningSumsAtBothControlWords) {
  const float pts[4][3] = {{0, 0, 0}, {0.6f, -0.8f, -0.3f}, {2.8f, -0.1f, 0.4f}, {2.2f, -1.9f, -2.1f}};
  constexpr uint32_t kD = 0x650000;
  const struct {
    uint16_t cw;
    uint32_t table_last;
  } cases[] = {{0x037F, 0x40D309FDu}, {0x007F, 0x40D309FCu}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    for (uint32_t i = 0; i < 4; ++i) put_floats(kTable + 20 * i, {pts[i][0], pts[i][1], pts[i][2], 0, 0});
    st32(kD + 4, kTable);
    st32(kD + 8, 4);
    st16(kD + 60, 0);
    EXPECT_EQ(call_this(PathRecordD_MeasureLengths, kD), 0);
    // The first two distances agree at both control words; the gap appears in the third, once the
    // unrounded sum has been carried across rows.
    EXPECT_EQ(ld32(kTable + 20 + 16), 0x3F85A2CCu) << std::hex << k.cw;
    EXPECT_EQ(ld32(kTable + 40 + 16), 0x405D3744u) << std::hex << k.cw;
    EXPECT_EQ(ld32(kTable + 60 + 16), k.table_last) << std::hex << k.cw;
    EXPECT_EQ(ld32(kD + 48), k.table_last) << std::hex << k.cw;
    path({{pts[0][0], pts[0][1], pts[0][2], 0},
          {pts[1][0], pts[1][1], pts[1][2], 0},
          {pts[2][0], pts[2][1], pts[2][2], 0},
          {pts[3][0], pts[3][1], pts[3][2], 0}});
    record(0);
    EXPECT_EQ(call_this(PathRecordE_MeasureLengths, kRec), 0);
    // The displaced path gives the same bits at both control words.
    EXPECT_EQ(ld32(row(3) + 20), 0x40D309FCu) << std::hex << k.cw;
    EXPECT_EQ(ld32(kRec + 44), 0x40D309FCu) << std::hex << k.cw;
  }
}

TEST_F(PathRecordETest, GetPointAddsTheRowOffsetAndZeroesW) {
  path({{1, 2, 3, 0}, {4, 5, 6, 0}});
  record(0);
  put_floats(row(1), {0.5f, -1, 2});
  constexpr uint32_t kOut = 0x660000;
  // The 9 in w must be replaced by 0, not left over from the caller's buffer.
  put_floats(kOut, {9, 9, 9, 9});
  EXPECT_EQ(call_this(PathRecordE_GetPoint, kRec, kOut, 1u), 8);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{4.5f, 4, 8, 0}));
}

TEST_F(PathRecordETest, SetOffsetsMovesOnlyTheInnerPoints) {
  path({{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}, {30, 0, 0, 0}});
  record(0);
  // The sevens in row 0 would change if SetOffsets touched the first point. The fourth and fifth
  // floats of a row are its side in x and z.
  put_floats(row(0), {7, 7, 7, 0, 1});
  put_floats(row(1), {0, 0, 0, 0, 1});
  put_floats(row(2), {0, 0, 0, 0.6f, 0.8f});
  put_floats(row(3), {0, 0, 0, 0, 1});
  EXPECT_EQ(call_this(PathRecordE_SetOffsets, kRec, 2.0f, 1.5f), 8);
  EXPECT_EQ(floats_at(row(0), 3), (std::vector<float>{7, 7, 7}));
  // Sideways 2 along the side (0, 1) gives x 0 and z 2; the vertical 1.5 goes to y unscaled.
  EXPECT_EQ(floats_at(row(1), 3), (std::vector<float>{0, 1.5f, 2}));
  EXPECT_EQ(floats_at(row(2), 3), (std::vector<float>{1.2f, 1.5f, 1.6f}));
  EXPECT_EQ(floats_at(row(3), 3), (std::vector<float>{0, 0, 0}));
  // Re-measured over the displaced points (7,7,7) (10,1.5,2) (21.2,1.5,1.6) (30,0,0).
  const float pts[4][3] = {{7, 7, 7}, {10, 1.5f, 2}, {21.2f, 1.5f, 1.6f}, {30, 0, 0}};
  float sum = 0;
  for (int i = 1; i < 4; ++i) {
    double s2 = 0;
    for (int k = 0; k < 3; ++k) {
      double d = static_cast<double>(pts[i - 1][k]) - pts[i][k];
      s2 += d * d;
    }
    // Rounded to a float after each segment, as MeasureLengths does, because the comparison below
    // is exact.
    sum = static_cast<float>(sum + std::sqrt(s2));
    EXPECT_EQ(ldf32(row(i) + 20), sum) << i;
  }
  EXPECT_EQ(ldf32(kRec + 44), sum);
  EXPECT_EQ(call_this(PathRecordE_SetOffsets, kRec, 0.0f, -1.0f), 8);
  EXPECT_EQ(floats_at(row(2), 3), (std::vector<float>{0, -1, 0}));
}

TEST_F(PathRecordETest, DestroyFreesTheRowsAndResets) {
  auto& reset = fake(guest_addr::PathFollower_Reset, "PathFollower_Reset");
  uint32_t rows = heap_.alloc(48);
  call_this(PathRecordE_Construct, kRec);
  st32(kRec + 60, rows);
  // A cleared vtable word shows that Destroy writes it back itself.
  st32(kRec, 0);
  EXPECT_EQ(call_this(PathRecordE_Destroy, kRec), 0);
  EXPECT_FALSE(heap_.live(rows));
  EXPECT_EQ(ld32(kRec + 60), 0u);
  EXPECT_EQ(ld32(kRec), guest_data::PathRecordE_vtable);
  EXPECT_EQ(reset.call(0).ecx, kRec);
  EXPECT_EQ(call_log().back(), "PathFollower_Reset");
  // The second call finds no table, so the free count below stays at 1.
  EXPECT_EQ(call_this(PathRecordE_Destroy, kRec), 0);
  EXPECT_EQ(free_->count(), 1u);
}

// Runs the rerolling advance against fakes that do not move the path: distance, length and closing
// are set by hand, and the call log shows the order of the steps.
class PathRecordERerollTest : public PathRecordETest {
 protected:
  void SetUp() override {
    PathRecordETest::SetUp();
    advance_ = &fake(guest_addr::PathFollower_Advance, "Advance").pops(8).does([this](GuestContext&, const FakeCall& k) {
      modes_.push_back(ld16(k.ecx + 56));
      // Events are posted by the first advance alone, as the one whose outcome is tested. modes_
      // records the mode word as each advance sees it.
      if (advance_->count() == 1) st8(k.ecx + 58, first_events_);
    });
    fake(guest_addr::RandomInRecordRange, "Reroll");
    fake(guest_addr::PathFollower_Restart, "Restart");
    fake(guest_addr::PathFollower_JumpToEnd, "JumpToEnd");
  }
  FakeGuestFunction* advance_ = nullptr;
  uint8_t first_events_ = 0;
  std::vector<uint16_t> modes_;
};

TEST_F(PathRecordERerollTest, ForwardEndRerollsAndCarriesOn) {
  record(0x11);
  put_floats(kRec + 40, {3.0f, 20.0f, 5.0f});
  // In these tests 5 carries the event for the end and 6 the one for the start.
  first_events_ = 5;
  EXPECT_EQ(call_this(PathRecordE_AdvanceRerolling, kRec, 4.0f, 1u, 1u), 12);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Advance", "Reroll", "Restart", "Advance"}));
  EXPECT_EQ(advance_->call(0).arg_f32(0), 4.0f);
  EXPECT_EQ(advance_->call(0).args[1], 1u);
  EXPECT_EQ(advance_->call(1).arg_f32(0), 3.0f);  // the distance past the end
  // The bit 0x08 is present in the second advance and gone again after the call.
  EXPECT_EQ(modes_, (std::vector<uint16_t>{0x11, 0x19}));
  EXPECT_EQ(ld16(kRec + 56), 0x11u);
}

TEST_F(PathRecordERerollTest, BackwardStartJumpsToTheEnd) {
  // Mode 5 combines the loop bit 1 with the backward bit 4.
  record(0x05);
  put_floats(kRec + 40, {37.0f, 30.0f, 10.0f});
  first_events_ = 6;
  EXPECT_EQ(call_this(PathRecordE_AdvanceRerolling, kRec, 4.0f, 0u, 1u), 12);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Advance", "Reroll", "JumpToEnd", "Advance"}));
  EXPECT_EQ(advance_->call(1).arg_f32(0), 3.0f);  // (30 + 10) - 37
}

// Backward, the distance left is rounded once more than the sum.
TEST_F(PathRecordERerollTest, BackwardRemainderBitExact) {
  namespace prs = path_remainder_test_support;
  for (const prs::RemainderCase& k : prs::kRemainderCases) {
    c.g_fpu_cw = k.cw;
    record(0x05);
    for (uint32_t i = 0; i < 3; ++i) stf32(kRec + 40 + 4 * i, prs::kDistanceLengthClosing[i]);
    // Emptying the recorded calls makes the next advance count as the first again, so that it
    // posts its events.
    advance_->clear();
    first_events_ = 6;
    EXPECT_EQ(call_this(PathRecordE_AdvanceRerolling, kRec, 4.0f, 0u, 1u), 12);
    EXPECT_EQ(bits(advance_->calls().back().arg_f32(0)), k.rest) << k.cw;
  }
}

TEST_F(PathRecordERerollTest, NoRerollOrNoEndIsAPlainAdvance) {
  record(0);
  // The end is reached, but the reroll argument is 0.
  first_events_ = 5;
  EXPECT_EQ(call_this(PathRecordE_AdvanceRerolling, kRec, 4.0f, 0u, 0u), 12);
  first_events_ = 6;  // the start event while running forward
  advance_->clear();
  EXPECT_EQ(call_this(PathRecordE_AdvanceRerolling, kRec, 4.0f, 0u, 1u), 12);
  // One advance from each call and no reroll, restart or jump in between.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Advance", "Advance"}));
}

class PathRecordEInitTest : public PathRecordETest {
 protected:
  void SetUp() override {
    PathRecordETest::SetUp();
    acquire_ = &fake(guest_addr::AssetRefCache_Acquire, "Acquire").pops(4).returns(kItem);
  }
  // Constructs the record anew each time, because Init relies on cleared item and row fields, and
  // returns AL, the success flag.
  uint8_t init(uint32_t flags) {
    call_this(PathRecordE_Construct, kRec);
    EXPECT_EQ(call_this(PathRecordE_Init, kRec, 0x0C000005u, flags), 8);
    return c.al();
  }
  std::vector<float> side(int i) { return {ldf32(row(i) + 12), ldf32(row(i) + 16)}; }
  FakeGuestFunction* acquire_ = nullptr;
};

// The side (dz, 0, -dx) is normalised on the x87 stack and stored: from (0.0613, 2.9921) to
// (1.0469, -1.9089) in x and z, worked out with exact fractions, each step rounded to 53 or 24
// bits and the stores to float.
TEST_F(PathRecordEInitTest, SideBitExact) {
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  } cases[] = {{0x037F, 0xBF7AF9AFu, 0xBE49E2EAu}, {0x007F, 0xBF7AF9B0u, 0xBE49E2EBu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The authored distance of 1 lies well below the real length of about 5, so the trial measure
    // cannot come out shorter and turn the sides.
    path({{0.0613f, 0, 2.9921f, 0}, {1.0469f, 0, -1.9089f, 1}}, 0.5f, 1.5f);  // measured longer: no flip
    EXPECT_EQ(init(0), 1u);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(bits(side(i)[0]), k.x) << k.cw << " " << i;
      EXPECT_EQ(bits(side(i)[1]), k.z) << k.cw << " " << i;
    }
  }
}

TEST_F(PathRecordEInitTest, TwoPointPathSharesOneSide) {
  path({{0, 0, 0, 0}, {0, 0, 10, 10}}, 0.5f, 1.5f);
  EXPECT_EQ(init(0), 1u);
  EXPECT_EQ(ld32(kRec + 4), kItem);
  // Two rows of 24 bytes.
  EXPECT_EQ(heap_.size(ld32(kRec + 60)), 48u);
  EXPECT_EQ(floats_at(kRec + 64, 4), (std::vector<float>{0.5f, 1.5f, 2.0f, 3.0f}));
  EXPECT_EQ(side(0), (std::vector<float>{1, 0}));  // (dz, -dx) of (0, 10)
  EXPECT_EQ(side(1), (std::vector<float>{1, 0}));
  EXPECT_EQ(ldf32(row(1) + 20), 10.0f);
  EXPECT_EQ(floats_at(row(1), 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(ldf32(kRec + 44), 10.0f);
}

TEST_F(PathRecordEInitTest, SidesThatShortenThePathAreTurnedAround) {
  const float diag = static_cast<float>(std::sqrt(200.0));
  path({{0, 0, 0, 0}, {10, 0, 0, 10}, {20, 0, -10, 10 + diag}});
  // Flag 4 is the backward bit, hence the direction byte 0xFF; it has no part in choosing the
  // sides.
  EXPECT_EQ(init(4), 1u);
  EXPECT_EQ(ld8(kRec + 59), 0xFFu);
  // Built as (0, -1) from the direction (10, 0), then negated with the others.
  EXPECT_EQ(side(0), (std::vector<float>{0, 1}));
  double inv = 1.0 / std::sqrt(500.0);
  // Point 1 looks from point 0 to point 2, a direction of (20, -10); its side (-10, -20) is scaled
  // by one over the root of 500 and negated.
  EXPECT_EQ(side(1), (std::vector<float>{static_cast<float>(-(-10.0 * inv)), static_cast<float>(-(-20.0 * inv))}));
  // Offsets back to zero: the authored length.
  EXPECT_EQ(floats_at(row(1), 3), (std::vector<float>{0, 0, 0}));
  EXPECT_NEAR(ldf32(kRec + 44), 10 + diag, 1e-4);
  // The other bend lengthens with the sides as built.
  path({{0, 0, 0, 0}, {10, 0, 0, 10}, {20, 0, 10, 10 + diag}});
  EXPECT_EQ(init(0), 1u);
  // With the bend the other way the trial lengthens the path to about 24.97 from 24.14, so the
  // sides stay as built.
  EXPECT_EQ(side(0), (std::vector<float>{0, -1}));
}

TEST_F(PathRecordEInitTest, LoopingLastPointLooksAtPointZero) {
  path({{0, 0, 0, 0}, {10, 0, 0, 10}, {10, 0, 10, 20}});
  EXPECT_EQ(init(1), 1u);
  // Last point: from point 1 towards point 0: d = (-10, 0): side (0, 10) -> (0, 1), maybe turned.
  std::vector<float> s = side(2);
  // Without the loop bit the last point would use the direction (0, 10), and its side would lie
  // along x instead.
  EXPECT_EQ(s[0], 0.0f);
  EXPECT_EQ(std::fabs(s[1]), 1.0f);
}

TEST_F(PathRecordEInitTest, Failures) {
  path({{0, 0, 0, 0}, {10, 0, 0, 10}});
  acquire_->returns(0);
  EXPECT_EQ(init(0), 0u);
  EXPECT_EQ(ld32(kRec + 4), 0u);
  acquire_->returns(kItem);
  alloc_->returns(0);
  EXPECT_EQ(init(0), 0u);
  // The item was acquired before the allocation failed and stays stored in the record.
  EXPECT_EQ(ld32(kRec + 4), kItem);
  EXPECT_EQ(ld32(kRec + 60), 0u);
}

}  // namespace path_record_e_test
