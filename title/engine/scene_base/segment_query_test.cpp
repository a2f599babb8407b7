/*
 * Checks the segment query and point probe routines on records in guest memory, prefilled with a
 * pattern where untouched fields matter. Segment_Set is tested together with the routines it
 * relies on: it stores the inputs, then has the world box computed from the end point at the
 * current limit. The local box is worked out separately from the local fields, so it has its own
 * call. Only the entry reference helper is stubbed.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

namespace segment_query_test {

constexpr uint32_t kQuery = 0x500000;
constexpr uint32_t kOrigin = 0x501000;
constexpr uint32_t kDelta = 0x501010;
constexpr uint32_t kOut = 0x501020;
constexpr uint32_t kProbe = 0x502000;

class SegmentQueryTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Segment_Set copies its starting limit from this guest constant, so without it the limit
    // would not be 1 and the world box would not reach the full end point.
    stf32(guest_data::FloatOne, 1.0f);
  }
};

// The record filled from origin, delta and options; t = one; nothing hit; the world box from the
// origin and the end point. The local fields and the hit data are left alone.
TEST_F(SegmentQueryTest, SetFillsTheRecordAndItsWorldBox) {
  // The last store, at 192, covers bytes 192 to 195 and so includes both the result byte and the
  // option flag, which must go from 0xA5 to 0.
  for (uint32_t k = 0; k < 194; k += 4) st32(kQuery + k, 0xA5A5A5A5);
  put_floats(kOrigin, {1, 5, -2, 0});
  put_floats(kDelta, {4, -10, 0, 0});
  EXPECT_EQ(call_this(Segment_Set, kQuery, kOrigin, kDelta, 11u, 12u, 13u, 14u), 24);
  EXPECT_EQ(floats_at(kQuery + SegmentQuery::kOrigin, 4), (std::vector<float>{1, 5, -2, 0}));
  EXPECT_EQ(floats_at(kQuery + SegmentQuery::kDelta, 4), (std::vector<float>{4, -10, 0, 0}));
  // The end point is (1 + 4, 5 - 10, -2, 0) = (5, -5, -2, 0). The delta is negative in y, so there
  // the minimum comes from the end and the maximum from the origin.
  EXPECT_EQ(floats_at(kQuery + SegmentQuery::kWorldMin, 4), (std::vector<float>{1, -5, -2, 0}));
  EXPECT_EQ(floats_at(kQuery + SegmentQuery::kWorldMax, 4), (std::vector<float>{5, 5, -2, 0}));
  EXPECT_EQ(ldf32(kQuery + SegmentQuery::kLimit), 1.0f);
  EXPECT_EQ(ld32(kQuery + SegmentQuery::kHitObject), 0u);
  EXPECT_EQ(ld8(kQuery + SegmentQuery::kResult), 0u);
  EXPECT_EQ(ld8(kQuery + SegmentQuery::kOptionFlag), 0u);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ld32(kQuery + SegmentQuery::kOptions + 4 * k), 11u + k);
  // These offsets cover the local origin, delta and box and the hit fields. 144 and 172 are left
  // out because the limit and the hit object are written.
  for (uint32_t off : {0u, 16u, 96u, 112u, 128u, 148u, 152u, 156u, 160u, 168u})
    EXPECT_EQ(ld32(kQuery + off), 0xA5A5A5A5u) << off;
}

// End point O + D t with the lowered limit and the w components; D = 0 gives O.
TEST_F(SegmentQueryTest, EndPointFollowsTheLimit) {
  put_floats(kQuery + SegmentQuery::kOrigin, {1, 2, 3, 4});
  put_floats(kQuery + SegmentQuery::kDelta, {8, -4, 0, 2});
  stf32(kQuery + SegmentQuery::kLimit, 0.25f);
  EXPECT_EQ(call_this(Segment_GetEndPoint, kQuery, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  // With t = 0.25: 1 + 2, 2 - 1, 3 + 0 and 4 + 0.5.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{3, 1, 3, 4.5f}));
  put_floats(kQuery + SegmentQuery::kDelta, {0, 0, 0, 0});
  call_this(Segment_GetEndPoint, kQuery, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 2, 3, 4}));
}

// Equal components keep the origin's bits (a negative zero survives); a NaN end takes the NaN in
// both boxes. The local box uses (delta x t) + origin from the local fields.
TEST_F(SegmentQueryTest, BoundsKeepTheOriginOnTiesAndTakeANaNEnd) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  put_floats(kQuery + SegmentQuery::kOrigin, {-0.0f, 1, 2, 0});
  // In x the end is -0 + 0 = +0, which compares equal to the origin, so the origin's bits go to
  // both corners. In y every comparison with NaN is false, so both corners take the end.
  put_floats(kQuery + SegmentQuery::kDelta, {0, nan, -4, 0});
  stf32(kQuery + SegmentQuery::kLimit, 0.5f);
  call_this(Segment_UpdateWorldBounds, kQuery);
  // The raw bits are compared because -0 and +0 are equal as floats.
  EXPECT_EQ(ld32(kQuery + SegmentQuery::kWorldMin), 0x80000000u);
  EXPECT_EQ(ld32(kQuery + SegmentQuery::kWorldMax), 0x80000000u);
  EXPECT_TRUE(std::isnan(ldf32(kQuery + SegmentQuery::kWorldMin + 4)));
  EXPECT_TRUE(std::isnan(ldf32(kQuery + SegmentQuery::kWorldMax + 4)));
  EXPECT_EQ(ldf32(kQuery + SegmentQuery::kWorldMin + 8), 0.0f);
  EXPECT_EQ(ldf32(kQuery + SegmentQuery::kWorldMax + 8), 2.0f);

  put_floats(kQuery + SegmentQuery::kLocalOrigin, {10, 0, 0, 1});
  put_floats(kQuery + SegmentQuery::kLocalDelta, {-4, 6, 0, 2});
  call_this(Segment_UpdateLocalBounds, kQuery);
  // The limit is still 0.5, so the local end point is (-2 + 10, 3 + 0, 0, 1 + 1) = (8, 3, 0, 2).
  EXPECT_EQ(floats_at(kQuery + SegmentQuery::kLocalMin, 4), (std::vector<float>{8, 0, 0, 1}));
  EXPECT_EQ(floats_at(kQuery + SegmentQuery::kLocalMax, 4), (std::vector<float>{10, 3, 0, 2}));
}

TEST_F(SegmentQueryTest, SetHitObjectStoresItAndBindsTheHitPart) {
  // The stub does not change the reference, so the test checks only that it is invoked once, on
  // the reference embedded in the query.
  auto& bind = fake(guest_addr::EntryRef_Refresh, "EntryRefBind");
  EXPECT_EQ(call_this(Segment_SetHitObject, kQuery, 0x600000u), 4);
  EXPECT_EQ(ld32(kQuery + SegmentQuery::kHitObject), 0x600000u);
  ASSERT_EQ(bind.count(), 1u);
  EXPECT_EQ(bind.call(0).ecx, kQuery + SegmentQuery::kHitPartRef);
}

TEST_F(SegmentQueryTest, PointProbeInitFillsTheRequestAndTheSlots) {
  // 356 bytes reach past the four slots, which end at 48 + 4 x 76 = 352, and take in the status
  // byte there.
  for (uint32_t k = 0; k < 356; k += 4) st32(kProbe + k, 0x5A5A5A5A);
  put_floats(kOrigin, {1, 2, 3, 4});
  EXPECT_EQ(call_this(PointProbe_Init, kProbe, kOrigin, 2.5f, 7.5f, 0x22u, 0x33u), 20);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(floats_at(kProbe, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ldf32(kProbe + 32), 2.5f);
  EXPECT_EQ(ldf32(kProbe + 36), 7.5f);
  EXPECT_EQ(ld32(kProbe + 40), 0x22u);
  EXPECT_EQ(ld32(kProbe + 44), 0x33u);
  EXPECT_EQ(ld8(kProbe + 352), 0u);
  // Slots 0 and 1 start from the first bound, 2 and 3 from the second.
  const float values[] = {2.5f, 2.5f, 7.5f, 7.5f};
  for (uint32_t s = 0; s < 4; ++s) {
    uint32_t slot = kProbe + 48 + 76 * s;
    EXPECT_EQ(ldf32(slot + 48), values[s]) << s;
    EXPECT_EQ(ld32(slot + 52), 0u);
    EXPECT_EQ(ld32(slot + 60), 0u);
    EXPECT_EQ(ld32(slot + 56), 0x5A5A5A5Au);  // not touched
    EXPECT_EQ(ld32(slot + 0), 0x5A5A5A5Au);
    EXPECT_EQ(ld32(slot + 64), 0x5A5A5A5Au);
  }
  // The 16 bytes between the point and the bounds are not part of the request and keep their
  // contents.
  EXPECT_EQ(ld32(kProbe + 16), 0x5A5A5A5Au);
}

}  // namespace segment_query_test
