#include <bit>
#include <deque>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"

namespace segment_cast_test {

constexpr uint32_t kOut = 0x500000;

struct Hit {
  bool hit;
  float fraction;
};

class SegmentCastTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::Float_320A68, {1.5f});
    set_ = &fake(guest_addr::Segment_Set, "Set").pops(24).does([this](GuestContext&, const FakeCall& k) {
      starts_.push_back(floats_at(k.args[0], 4));
      extents_.push_back(floats_at(k.args[1], 4));
      hit_part_.push_back(ld32(k.ecx + SegmentQuery::kHitPart));
      stf32(k.ecx + SegmentQuery::kLimit, 1.0f);
      st8(k.ecx + SegmentQuery::kResult, 0);
    });
    package_ = &fake(guest_addr::AssetManager_SegmentQueryPackage, "Package").pops(8).does(
        [this](GuestContext&, const FakeCall& k) {
          Hit h = hits_.empty() ? Hit{false, 1.0f} : hits_.front();
          if (!hits_.empty()) hits_.pop_front();
          if (h.hit) {
            st8(k.args[0] + SegmentQuery::kResult, 1);
            stf32(k.args[0] + SegmentQuery::kLimit, h.fraction);
          }
        });
    fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4);
    entry_ = &fake(guest_addr::EntryRef_GetU16At6, "Entry").returns(0);
  }
  double cast(std::vector<float> a, std::vector<float> b, uint32_t extra = 0) {
    c.call_cdecl(kTestReturn, Segment_CastFraction, a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3], extra);
    return c.fpop();
  }
  double distance(std::vector<float> a, std::vector<float> b, uint32_t extra = 0) {
    c.call_cdecl(kTestReturn, Segment_CastDistance, a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3], kOut, extra);
    return c.fpop();
  }
  std::deque<Hit> hits_;
  std::vector<std::vector<float>> starts_, extents_;
  std::vector<uint32_t> hit_part_;
  uint32_t extra_ = 0;
  FakeGuestFunction *set_, *package_, *entry_;
};

TEST_F(SegmentCastTest, NoHitAnswersTheInitialFraction) {
  EXPECT_EQ(cast({1, 2, 3, 9}, {4, 5, 6, 9}), 1.0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Set", "Package", "Objects"}));
  EXPECT_EQ(starts_[0], (std::vector<float>{1, 2, 3, 0}));  // w cleared in its own copies
  EXPECT_EQ(extents_[0], (std::vector<float>{4, 5, 6, 0}));
  EXPECT_EQ(hit_part_[0], 0u);
  EXPECT_EQ(set_->call(0).args[2], 0u);
  EXPECT_EQ(package_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(package_->call(0).args[1], 0u);
}

TEST_F(SegmentCastTest, PlainHitAnswersItsFraction) {
  hits_ = {{true, 0.25f}};
  EXPECT_EQ(cast({0, 0, 0, 0}, {8, 0, 0, 0}), 0.25);
  EXPECT_EQ(set_->count(), 1u);
  EXPECT_EQ(entry_->count(), 1u);
}

TEST_F(SegmentCastTest, FlaggedHitIsPassedOnce) {
  entry_->returns(0x10);
  hits_ = {{true, 0.25f}, {true, 0.5f}};
  // r = 0.75; the second cast from A + B (1.5 x 0.25) along B x 0.75; t + t' r = 0.25 + 0.375.
  EXPECT_EQ(cast({1, 0, 0, 0}, {8, 4, 0, 0}), 0.625);
  ASSERT_EQ(set_->count(), 2u);
  EXPECT_EQ(starts_[1], (std::vector<float>{4, 1.5f, 0, 0}));
  EXPECT_EQ(extents_[1], (std::vector<float>{6, 3, 0, 0}));
  EXPECT_EQ(entry_->count(), 1u);  // the second hit is taken whatever its entry
  // A flagged hit followed by no hit: t + C2 (C2 - t).
  hits_ = {{true, 0.25f}};
  EXPECT_EQ(cast({1, 0, 0, 0}, {8, 4, 0, 0}), 1.0);
}

TEST_F(SegmentCastTest, PassThroughSumFollowsThePrecisionControl) {
  entry_->returns(0x10);
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    c.g_fpu_cw = cw;
    hits_ = {{true, 0.1f}, {true, 0.3f}};
    double r = x87_rounded(cw, 1.0 - static_cast<double>(0.1f));
    double want = x87_rounded(cw, static_cast<double>(0.1f) + x87_rounded(cw, static_cast<double>(0.3f) * r));
    EXPECT_EQ(cast({0, 0, 0, 0}, {1, 0, 0, 0}), want) << cw;
  }
  EXPECT_NE(x87_rounded(0x037F, 0.1f + 0.3f * (1.0 - 0.1f)), x87_rounded(0x007F, 0.1f + 0.3f * (1.0 - 0.1f)));
}

// The pass-through bit for bit: first hit 0.3838, second 0.7573, the step factor 1.6014; the rest
// 1 - t and the step factor x t stay on the x87 stack for the second segment (stored) and for the
// answer t + t' x rest, a double. A = (-0.1122, 1.3243, 2.1399), B = (-0.5984, 1.4015, 2.7616).
// The distance: |B| (its squares kept) times a plain hit 0.2904, with B = (0.2654, -0.7803,
// 0.6235). Worked out with exact fractions, each step rounded to 53 or 24 bits and the stores to
// float.
TEST_F(SegmentCastTest, PassThroughAndDistanceBitExact) {
  entry_->returns(0x10);
  put_floats(guest_data::Float_320A68, {1.6014f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> second;  // start x, y, z, extent x, y, z
    uint64_t fraction, distance;
  };
  const Case cases[] = {
      {0x037F, {0xBEF5C0DBu, 0x400BE248u, 0x40759521u, 0xBEBCCAB7u, 0x3F5D152Cu, 0x3FD9D13Du}, 0x3FEB36DF4B5260A0u,
       0x3FD335279862BF39u},
      {0x007F, {0xBEF5C0DCu, 0x400BE248u, 0x40759522u, 0xBEBCCAB6u, 0x3F5D152Bu, 0x3FD9D13Cu}, 0x3FEB36DF40000000u,
       0x3FD33527A0000000u},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    starts_.clear();
    extents_.clear();
    entry_->returns(0x10);
    hits_ = {{true, 0.3838f}, {true, 0.7573f}};
    double f = cast({-0.1122f, 1.3243f, 2.1399f, 0}, {-0.5984f, 1.4015f, 2.7616f, 0});
    ASSERT_EQ(starts_.size(), 2u);
    std::vector<uint32_t> got;
    for (int i = 0; i < 3; ++i) got.push_back(bits(starts_[1][i]));
    for (int i = 0; i < 3; ++i) got.push_back(bits(extents_[1][i]));
    EXPECT_EQ(got, k.second) << k.cw;
    EXPECT_EQ(std::bit_cast<uint64_t>(f), k.fraction) << k.cw;
    entry_->returns(0);
    hits_ = {{true, 0.2904f}};
    EXPECT_EQ(std::bit_cast<uint64_t>(distance({0, 0, 0, 0}, {0.2654f, -0.7803f, 0.6235f, 9})), k.distance) << k.cw;
  }
}

TEST_F(SegmentCastTest, DistanceScalesTheFractionByTheExtent) {
  hits_ = {{true, 0.5f}};
  EXPECT_EQ(distance({0, 0, 0, 0}, {3, 0, 4, 100}, 7), 2.5);
  EXPECT_EQ(ldf32(kOut), 0.5f);
  // A zero extent: s = 0 is not below C1 = 0, so sqrt(0) t = 0; with C1 above it, C1 t.
  hits_ = {{true, 0.5f}};
  EXPECT_EQ(distance({0, 0, 0, 0}, {0, 0, 0, 0}), 0.0);
  put_floats(guest_data::FloatZero, {0.125f});
  hits_ = {{true, 0.5f}};
  EXPECT_EQ(distance({0, 0, 0, 0}, {0, 0, 0, 0}), 0.0625);
}

TEST_F(SegmentCastTest, DistancePassesItsSegmentAndExtraWordOn) {
  auto& frac = fake(guest_addr::Segment_CastFraction, "CastFraction").returns_st0(0.5).does(
      [this](GuestContext&, const FakeCall& k) { extra_ = ld32(k.esp + 4 + 32); });
  EXPECT_EQ(distance({1, 2, 3, 4}, {0, 6, 8, 9}, 0xBEEF), 5.0);
  ASSERT_EQ(frac.count(), 1u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(frac.call(0).arg_f32(i), std::vector<float>({1, 2, 3, 4, 0, 6, 8, 9})[i]);
  EXPECT_EQ(extra_, 0xBEEFu);
  EXPECT_EQ(frac.call(0).ret, guest_addr::Segment_CastDistance + 1);
}

}  // namespace segment_cast_test
