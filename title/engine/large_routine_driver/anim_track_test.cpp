/*
 * Runs the track evaluators on small tracks laid out by hand in guest memory. Each test writes a
 * track with put_track, calls an evaluator with a time and a cursor, then reads the value at kOut,
 * the end flag in AL and the index left in the cursor. The track, cursor and output addresses are
 * shared, so a new put_track replaces the last track and the cursor keeps its index until it is
 * written again. Linear tracks have a positive count and splines a negative one.
 */
#include <initializer_list>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/large_routine_driver/anim_track.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_vector_maths.h"

namespace anim_track_test {

constexpr uint32_t kTrack = 0x500000;
constexpr uint32_t kKeys = 0x500100;
constexpr uint32_t kCursor = 0x501000;
constexpr uint32_t kOut = 0x502000;

class AnimTrackTest : public GuestTest {
 protected:
  // The evaluators read their constants from guest memory, so these are stored before each test.
  // NormaliseMinLength is the length that the last quaternion case stays below.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::Float_2F6B50, -2.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
  }
  // A track of count keys (negative: spline) whose key floats follow one another.
  void put_track(int16_t count, std::initializer_list<float> key_floats) {
    // The cast keeps the sign bits: -2 is stored as 0xFFFE and reads back as a negative s16, which
    // selects the spline.
    st16(kTrack + PackageAnimTrack::kCount, static_cast<uint16_t>(count));
    // The offset counts from the field itself, not from the track: 0x500100 - 0x500004 = 0xFC.
    st32(kTrack + PackageAnimTrack::kKeys, kKeys - (kTrack + PackageAnimTrack::kKeys));
    put_floats(kKeys, key_floats);
  }
  // Sets the cursor before the call, so every evaluation starts its search at cursor_index. AL is
  // left untouched for the caller to check.
  float scalar(float time, uint32_t cursor_index = 0) {
    st32(kCursor + AnimTrackCursor::kIndex, cursor_index);
    EXPECT_EQ(call_std(AnimTrack_EvalScalar, kTrack, kCursor, time, kOut), 0);
    return ldf32(kOut);
  }
};

TEST_F(AnimTrackTest, LinearScalarBlendsTheSegmentOfTheTime) {
  put_track(3, {0.0f, 10.0f, 1.0f, 20.0f, 3.0f, 40.0f});
  struct Case {
    float time;
    float value;
    uint8_t flag;
    uint32_t cursor;
  } cases[] = {{-1.0f, 0.0f, 0, 0}, {0.0f, 10.0f, 0, 0}, {0.5f, 15.0f, 0, 0}, {1.0f, 20.0f, 0, 1},
               {2.0f, 30.0f, 0, 1}, {3.0f, 40.0f, 1, 2}, {5.0f, 40.0f, 1, 2}};
  // Time 2 lies in the segment from 1 to 3: 20 + 0.5 x 20 = 30. Time -1 extrapolates the first
  // segment to 10 - 10 = 0 with the flag still clear. A time equal to a key already belongs to the
  // segment that key starts, so time 1 leaves the cursor at 1.
  for (const Case& k : cases) {
    EXPECT_EQ(scalar(k.time), k.value) << k.time;
    EXPECT_EQ(c.al(), k.flag) << k.time;
    EXPECT_EQ(ld32(kCursor + AnimTrackCursor::kIndex), k.cursor) << k.time;
  }
  // No backward search: from the cursor at key 1, time 0 extrapolates segment 1.
  EXPECT_EQ(scalar(0.0f, 1), 10.0f);
  // The value alone proves little: 20 - 0.5 x 20 = 10 is also the value of key 0. The unmoved
  // cursor shows that segment 1 was used.
  EXPECT_EQ(ld32(kCursor + AnimTrackCursor::kIndex), 1u);
}

TEST_F(AnimTrackTest, OneKeyHoldsItsValueAndEnds) {
  put_track(1, {2.0f, 7.0f});
  // With one key the flag is set even at -5, before the key's time, and nothing is extrapolated.
  for (float t : {-5.0f, 2.0f, 9.0f}) {
    EXPECT_EQ(scalar(t), 7.0f);
    EXPECT_EQ(c.al(), 1u);
  }
}

TEST_F(AnimTrackTest, LinearVec3WritesTheFourthComponentFromTheZeroConstant) {
  put_track(2, {0.0f, 1.0f, 2.0f, 3.0f, 2.0f, 3.0f, 4.0f, 5.0f});
  stf32(guest_data::FloatZero, 2.0f);  // a marker: the fourth component is this times u
  st32(kCursor + AnimTrackCursor::kIndex, 0);
  call_std(AnimTrack_EvalVec3, kTrack, kCursor, 1.5f, kOut);
  // Here u is the weight of the earlier key, (2 - 1.5) / 2 = 0.25, so x = 3 + 0.25 x (1 - 3) = 2.5
  // and the marker gives 2 x 0.25 = 0.5.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{2.5f, 3.5f, 4.5f, 0.5f}));
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(AnimTrackTest, LinearQuatSlerpsFromTheLaterKeyToTheEarlier) {
  put_track(2, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f});
  std::vector<float> a, b;
  // The fake copies both inputs at call time: ECX points to the first quaternion, and the stack
  // holds the output, the second quaternion and the weight.
  auto& slerp = fake(guest_addr::QuatSlerp, "QuatSlerp").pops(12).does([&](GuestContext&, const FakeCall& k) {
    a = floats_at(k.ecx, 4);
    b = floats_at(k.args[1], 4);
    put_floats(k.args[0], {0.1f, 0.2f, 0.3f, 0.4f});
  });
  st32(kCursor + AnimTrackCursor::kIndex, 0);
  EXPECT_EQ(call_std(AnimTrack_EvalQuat, kTrack, kCursor, 1.0f, kOut), 0);
  ASSERT_EQ(slerp.count(), 1u);
  EXPECT_EQ(a, (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  EXPECT_EQ(b, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(slerp.call(0).arg_f32(2), 0.75f);  // (4 - 1) / 4
  // The stored quaternion does not have unit length, so its unchanged arrival shows that the
  // linear path does not normalise after the slerp.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  // Past the end: both keys the last, weight 1, flag 1.
  call_std(AnimTrack_EvalQuat, kTrack, kCursor, 9.0f, kOut);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(a, (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  EXPECT_EQ(b, (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  EXPECT_EQ(slerp.call(1).arg_f32(2), 1.0f);
}

TEST_F(AnimTrackTest, SplineOfTwoKeysHasZeroSlopeAtBothEnds) {
  put_track(-2, {0.0f, 0.0f, 2.0f, 4.0f});
  EXPECT_EQ(scalar(1.0f), 2.0f);    // the mean at the midpoint
  EXPECT_EQ(scalar(0.5f), 0.625f);  // 4 x (3 x 0.0625 - 2 x 0.015625)
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(scalar(3.0f), 4.0f);
  EXPECT_EQ(c.al(), 1u);
  // Past the end a spline leaves the cursor at count - 2, here 0, while the linear track above
  // ends at its last key.
  EXPECT_EQ(ld32(kCursor + AnimTrackCursor::kIndex), 0u);
}

TEST_F(AnimTrackTest, SplineOfSquaresFollowsTheParabola) {
  // Keys on a = t^2: the quadratic ends and the Hermite inner segments reproduce it.
  put_track(-3, {0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 4.0f});
  EXPECT_EQ(scalar(0.5f), 0.25f);
  EXPECT_EQ(scalar(1.5f), 2.25f);
  put_track(-4, {0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 4.0f, 3.0f, 9.0f});
  EXPECT_EQ(scalar(0.5f), 0.25f);
  // Inner segment with h = 1: m1 = (4 - 0) / 2 = 2, m2 = (9 - 1) / 2 = 4, d = 3, so c2 = 9 - 4 - 4
  // = 1 and c3 = 0. At s = 0.5 this gives 1 + 0.5 x (2 + 0.5 x 1) = 2.25.
  EXPECT_EQ(scalar(1.5f), 2.25f);
  // On a spline the index trails the segment by one: the segment from key 1 to key 2 leaves 0, the
  // next one leaves 1.
  EXPECT_EQ(ld32(kCursor + AnimTrackCursor::kIndex), 0u);
  EXPECT_EQ(scalar(2.5f), 6.25f);
  EXPECT_EQ(ld32(kCursor + AnimTrackCursor::kIndex), 1u);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(scalar(4.0f), 9.0f);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kCursor + AnimTrackCursor::kIndex), 2u);
}

// The squares make c3 zero, so they cannot check the cubic term; these values give it a weight of
// -1.
TEST_F(AnimTrackTest, SplineHermiteOnANonPolynomialInnerSegment) {
  // a = 0, 0, 1, 1 at t = 0, 1, 2, 3: m1 = 0.5, m2 = 0.5, d = 1, h = 1:
  // c2 = 3 - 1 - 0.5 = 1.5, c3 = 1 - 2 = -1; at s = 0.5: 0.5 x (0.5 + 0.5 x (1.5 - 0.5)) = 0.5.
  put_track(-4, {0.0f, 0.0f, 1.0f, 0.0f, 2.0f, 1.0f, 3.0f, 1.0f});
  EXPECT_EQ(scalar(1.5f), 0.5f);
  // s = 0.25: 0.25 x (0.5 + 0.25 x (1.5 - 0.25)) = 0.203125
  EXPECT_EQ(scalar(1.25f), 0.203125f);
}

TEST_F(AnimTrackTest, SplineVectorUsesTheWidthAsStride) {
  put_track(-2, {0.0f, 0.0f, 10.0f, 2.0f, 4.0f, 10.0f});
  st32(kCursor + AnimTrackCursor::kIndex, 0);
  // The last argument is the number of values in a key. With 2, a key takes three floats, so the
  // second key starts 12 bytes after the first.
  EXPECT_EQ(call_std(AnimTrack_EvalVector, kTrack, kCursor, 1.0f, kOut, 2u), 0);
  EXPECT_EQ(floats_at(kOut, 2), (std::vector<float>{2.0f, 10.0f}));
  // Linear with width 2.
  put_track(2, {0.0f, 0.0f, 10.0f, 2.0f, 4.0f, 20.0f});
  call_std(AnimTrack_EvalVector, kTrack, kCursor, 1.0f, kOut, 2u);
  EXPECT_EQ(floats_at(kOut, 2), (std::vector<float>{2.0f, 15.0f}));
}

TEST_F(AnimTrackTest, SplineVec3AndQuatResults) {
  put_track(-1, {0.0f, 1.0f, 2.0f, 3.0f});
  // The nines show that the fourth component is really written as 0 and not left alone.
  put_floats(kOut, {9.0f, 9.0f, 9.0f, 9.0f});
  st32(kCursor + AnimTrackCursor::kIndex, 0);
  call_std(AnimTrack_EvalVec3, kTrack, kCursor, 5.0f, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(c.al(), 1u);
  // A spline quaternion is normalised: the length of (0, 0, 3, 4) is 5, which gives 0.6 and 0.8.
  put_track(-1, {0.0f, 0.0f, 0.0f, 3.0f, 4.0f});
  call_std(AnimTrack_EvalQuat, kTrack, kCursor, 0.0f, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.0f, 0.0f, 0.6f, 0.8f}));
  put_track(-1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0005f});  // at or below the threshold: raw
  call_std(AnimTrack_EvalQuat, kTrack, kCursor, 0.0f, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0005f}));
}

}  // namespace anim_track_test
