/*
 * Runs the table follower's step on a record and a point table written into guest memory, then
 * reads the record back. A test lays out rows, sets the mode and path position, and calls the
 * step; the helpers hide the raw offsets. The angle wrap is faked, so the turn shows whether its
 * result was stored, not how it was computed. The expected numbers come from small tables whose
 * rows are 10 apart, plus one set of cases compared bit for bit under two x87 precisions.
 */
#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"

namespace path_record_d_advance_test {

constexpr uint32_t kRec = 0x600000;
constexpr uint32_t kTable = 0x610000;

// Five floats make up the 20-byte row the step walks over, with the path distance last.
struct Row {
  float x, y, z, w, dist;
};

class PathRecordDAdvanceTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    wrap_ = &fake(guest_addr::WrapAngle, "WrapAngle").returns_st0(0.25);
    // The step reads its constants from guest memory, so they have to be in place before any call.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatThree, 3.0f);
  }
  // Also stores the table's address and row count in the record, so it must run before an advance.
  void table(const std::vector<Row>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& r = rows[i];
      put_floats(kTable + 20 * static_cast<uint32_t>(i), {r.x, r.y, r.z, r.w, r.dist});
    }
    st32(kRec + 4, kTable);
    st32(kRec + 8, static_cast<uint32_t>(rows.size()));
  }
  // (0,0,0) (10,0,0) (10,0,10) (0,0,10), w = row index.
  void square() { table({{0, 0, 0, 0, 0}, {10, 0, 0, 1, 10}, {10, 0, 10, 2, 20}, {0, 0, 10, 3, 30}}); }
  void state(uint16_t mode, float distance, int32_t index, std::initializer_list<float> at, float length,
             float closing = 0) {
    put_floats(kRec + 12, at);
    // Pitch 0.75, yaw 1.5 and turn -0.5 are markers that show whether a call left the angles
    // alone.
    put_floats(kRec + 28, {0.75f, 1.5f, 0, -0.5f});
    put_floats(kRec + 44, {distance, length, closing});
    st32(kRec + 56, static_cast<uint32_t>(index));
    st16(kRec + 60, mode);
    // A nonsense event byte proves that the step clears it. The direction below follows mode bit
    // 4, so a backward state is consistent from the start.
    st8(kRec + 62, 0x77);
    st8(kRec + 63, (mode & 4) ? 0xFF : 1);
  }
  void advance(float d, uint32_t smooth = 0) { EXPECT_EQ(call_this(PathRecordD_Advance, kRec, d, smooth), 8); }
  std::vector<float> pos() { return floats_at(kRec + 12, 4); }
  float dist() { return ldf32(kRec + 44); }
  int32_t index() { return lds32(kRec + 56); }
  uint8_t events() { return ld8(kRec + 62); }
  FakeGuestFunction* wrap_ = nullptr;
};

TEST_F(PathRecordDAdvanceTest, StepsWithoutARowChangeEvent) {
  square();
  state(0, 5, 0, {5, 0, 0, 0.5f}, 30);
  advance(0.0f);
  EXPECT_EQ(events(), 0u);
  EXPECT_EQ(dist(), 5.0f);
  advance(10.0f);
  EXPECT_EQ(events(), 0u);
  EXPECT_EQ(index(), 1);
  EXPECT_EQ(dist(), 15.0f);
  // x, y, z interpolated; w becomes the next row's.
  EXPECT_EQ(pos(), (std::vector<float>{10, 0, 5, 2}));
  EXPECT_EQ(ldf32(kRec + 32), static_cast<float>(std::atan2(-5.0, -5.0)));
  // One wrap for two calls: the zero-distance call returns before it reaches the angles.
  EXPECT_EQ(wrap_->count(), 1u);
  EXPECT_EQ(ldf32(kRec + 40), 0.25f);
}

TEST_F(PathRecordDAdvanceTest, StopsAtTheEnds) {
  square();
  state(0, 25, 2, {10, 0, 5, 2}, 30);
  advance(10.0f);
  EXPECT_EQ(events(), 1u);
  EXPECT_EQ(dist(), 30.0f);
  EXPECT_EQ(index(), 3);
  EXPECT_EQ(pos(), (std::vector<float>{0, 0, 10, 3}));
  // The stop returns before the yaw is worked out, so the marker from state() is still there.
  EXPECT_EQ(ldf32(kRec + 32), 1.5f);
  // Mode 4 makes the direction -1, so the positive step runs back: 5 - 10 = -5 stops at the start.
  state(4, 5, 0, {5, 0, 0, 0}, 30);
  advance(10.0f);
  EXPECT_EQ(events(), 2u);
  EXPECT_EQ(dist(), 0.0f);
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(pos(), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(PathRecordDAdvanceTest, LoopingStraightStandsOnTheRowAndTheCurveIsEvaluated) {
  square();
  state(1, 35, 3, {0, 0, 5, 3}, 30, 10);
  advance(10.0f);
  EXPECT_EQ(events(), 1u);
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(dist(), 5.0f);
  // The distance is 5 into row 0's segment, yet the point is row 0 itself, because a straight step
  // that passed an end is not interpolated.
  EXPECT_EQ(pos(), (std::vector<float>{0, 0, 0, 0}));
  // No clamp: 35 + 50 - 40 = 45 is still past the end; extrapolated along row 0's segment.
  state(1, 35, 3, {0, 0, 5, 3}, 30, 10);
  // Smooth steps are evaluated even after a wrap. Here t = 45 / 10 = 4.5, and x = 0.5 * (20.25 *
  // 30 - 91.125 * 20 + 4.5 * 10) = -585.
  advance(50.0f, 1);
  EXPECT_EQ(dist(), 45.0f);
  EXPECT_EQ(index(), 0);
  EXPECT_NE(ldf32(kRec + 12), 0.0f);
}

TEST_F(PathRecordDAdvanceTest, PingPongTurnStandsOnTheCurrentRow) {
  square();
  state(2, 25, 2, {10, 0, 5, 2}, 30);
  advance(10.0f);
  EXPECT_EQ(events(), 1u);
  // Mode 2 gains the backward bit 4, giving 6, and the direction byte becomes -1 to match.
  EXPECT_EQ(ld16(kRec + 60), 6u);
  EXPECT_EQ(ld8(kRec + 63), 0xFFu);
  EXPECT_EQ(dist(), 35.0f);
  EXPECT_EQ(pos(), (std::vector<float>{10, 0, 10, 2}));
}

// Neither a negative distance nor flag bit 4 turns the yaw around.
TEST_F(PathRecordDAdvanceTest, YawAlwaysLooksBack) {
  square();
  state(16, 15, 1, {10, 0, 5, 2}, 30);
  advance(-10.0f);
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(pos(), (std::vector<float>{5, 0, 0, 1}));
  // The point goes from (10, 0, 5) to (5, 0, 0), so old minus new is 5 on both axes.
  EXPECT_EQ(ldf32(kRec + 32), static_cast<float>(std::atan2(5.0, 5.0)));
  // The height is unchanged and the signed distance is -10, which makes the pitch pi instead of 0.
  EXPECT_EQ(ldf32(kRec + 28), static_cast<float>(std::atan2(0.0, -10.0)));
  state(8, 5, 0, {5, 0, 0, 0.5f}, 30);  // no pitch, no turn
  advance(1.0f);
  EXPECT_EQ(ldf32(kRec + 28), 0.75f);
  EXPECT_EQ(ldf32(kRec + 40), -0.5f);
}

TEST_F(PathRecordDAdvanceTest, CurveMatchesTheStraightLineOnEvenRows) {
  table({{0, 0, 0, 0, 0}, {10, 0, 0, 0, 10}, {20, 0, 0, 0, 20}, {30, 0, 0, 0, 30}});
  state(0, 10, 1, {10, 0, 0, 0}, 30);
  advance(5.0f, 1);
  // With x at 0, 10, 20 and 30 the square and cube terms cancel, leaving 0.5 * (0.5 * 20 + 20) =
  // 15.
  EXPECT_EQ(pos(), (std::vector<float>{15, 0, 0, 0}));
  state(0, 0, 0, {0, 0, 0, 0}, 30);
  advance(5.0f, 1);
  // On row 0 the missing neighbour is row 0 again, so the curve bends: 0.5 * (0.25 * 20 - 0.125 *
  // 10 + 0.5 * 10) = 4.375, not 5.
  EXPECT_EQ(ldf32(kRec + 12), 4.375f);
}

// The new path distance is held unrounded through the end tests and the wrap: 29.999998 + 3 * 2^-21
// is 30 - 2^-21, short of the end at 0x037F (stored as 30.0f, on row 2, t = 1 - 2^-24 so
// x = 10 - 10t = 5 * 2^-23) and the end itself once rounded at 0x007F. Looping, 39.9f + 0.3f - 40
// keeps the sum's low bits at 0x037F. Worked out with exact fractions, rounding to 53 or 24 bits
// at each step and to float at the stores.
TEST_F(PathRecordDAdvanceTest, NewDistanceIsRoundedOnlyWhereItIsStored) {
  struct Case {
    uint16_t cw;
    uint16_t mode;
    float start, d, closing;
    int32_t index;
    uint32_t dist_bits;
    uint8_t events;
    int32_t index_after;
    uint32_t x_bits;
  };
  // The first pair stores the same distance and is told apart by event, row and x. The second pair
  // differs just in the low bits of the stored distance.
  const Case cases[] = {
      {0x037F, 0, 29.999998f, 0x1.8p-20f, 0, 2, 0x41F00000u, 0, 2, 0x35200000u},
      {0x007F, 0, 29.999998f, 0x1.8p-20f, 0, 2, 0x41F00000u, 1, 3, 0x00000000u},
      {0x037F, 1, 39.9f, 0.3f, 10, 3, 0x3E4CCD34u, 1, 0, 0x00000000u},
      {0x007F, 1, 39.9f, 0.3f, 10, 3, 0x3E4CCD00u, 1, 0, 0x00000000u},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "cw " << std::hex << k.cw << " mode " << k.mode);
    c.g_fpu_cw = k.cw;
    // The step changes the record, so table and state are written afresh for each case.
    square();
    state(k.mode, k.start, k.index, {10, 0, 5, 2}, 30, k.closing);
    advance(k.d);
    EXPECT_EQ(bits(dist()), k.dist_bits);
    EXPECT_EQ(events(), k.events);
    EXPECT_EQ(index(), k.index_after);
    EXPECT_EQ(bits(ldf32(kRec + 12)), k.x_bits);
  }
}

}  // namespace path_record_d_advance_test
