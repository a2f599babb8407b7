#include <cmath>
#include <numbers>

#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/game_world_entities_8.h"

namespace path_bound_targets_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kRef = 0x570000;
constexpr uint32_t kChrScene = 0x560000;
constexpr uint32_t kNotify = 0x1000;

class TargetsTest : public entity_test_fixture::EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    for (uint32_t i = 0; i < 130; ++i) st32(kVtable + 4 * i, i == 128 ? kNotify : 0);
    notify_ = &fake(kNotify, "Notify");
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 1224, kRef);
    put_floats(kScene + 200, {0.0f, 1.0f, 0.0f, 1.0f});
    put_floats(guest_data::FloatPi, {static_cast<float>(std::numbers::pi)});
    put_floats(guest_data::FloatTwoPi, {static_cast<float>(2 * std::numbers::pi)});
    put_floats(guest_data::FloatThree, {3.0f});
    put_floats(guest_data::Float_32A054, {0.5f});
    put_floats(guest_data::LargeDistanceSentinel, {1000.0f});
    stf64(guest_data::Double_32A058, 1.0);
    project_ = &fake(guest_addr::PathAsset_ProjectPosition, "Project").pops(12).does([this](GuestContext&, const FakeCall& k) {
      candidates_.push_back(floats_at(k.args[0], 4));
    });
  }
  std::vector<std::vector<float>> candidates_;
  size_t dist_calls_ = 0;
  FakeGuestFunction *notify_, *project_;
};

TEST_F(TargetsTest, SweepAheadWithoutACharacterTakesTheFirstCandidate) {
  put_floats(kScene + 216, {0.0f, 1.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(PathBound_PickTargetAwayFromCharacter, kObj, 0u, 0u), 8);
  // yaw 1 +- 0.5 by 20 degrees: 1 - 0.5 + 0.349 k for k = 0..2 (three candidates below 1.5).
  ASSERT_EQ(candidates_.size(), 3u);
  EXPECT_FLOAT_EQ(candidates_[0][0], static_cast<float>(-3.0 * std::sin(0.5)));
  EXPECT_FLOAT_EQ(candidates_[0][2], static_cast<float>(-3.0 * std::cos(0.5)));
  EXPECT_EQ(candidates_[0][1], 1.0f);
  EXPECT_EQ(candidates_[0][3], 1.0f);
  EXPECT_EQ(floats_at(kObj + 740, 4), candidates_[0]);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1200), static_cast<float>(std::atan2(-candidates_[0][0], -candidates_[0][2])));
  EXPECT_EQ(notify_->count(), 1u);
}

TEST_F(TargetsTest, SweepAroundTheCharacterKeepsTheFarthest) {
  st32(guest_data::ActiveCharacterSceneObject, kChrScene);
  put_floats(kChrScene + 200, {0.0f, 0.0f, 4.0f, 1.0f});
  call_this(PathBound_PickTargetAwayFromCharacter, kObj, 1u, 0u);
  // base = atan2(0, 4) + pi, half = atan2(1, 4); candidates every 30 degrees outside the sector.
  ASSERT_FALSE(candidates_.empty());
  double half = std::atan2(1.0, 4.0);
  EXPECT_FLOAT_EQ(candidates_[0][0], static_cast<float>(-3.0 * std::sin(std::numbers::pi + half)));
  size_t expected = static_cast<size_t>(std::ceil((2 * std::numbers::pi - 2 * half) / 0.5235988));
  EXPECT_EQ(candidates_.size(), expected);
  // The farthest from (0, 4) is the one nearest -z.
  float best = -1;
  std::vector<float> want;
  for (const auto& q : candidates_) {
    float s = q[0] * q[0] + (q[2] - 4) * (q[2] - 4);
    if (s > best) {
      best = s;
      want = q;
    }
  }
  EXPECT_EQ(floats_at(kObj + 740, 4), want);
}

// The sweep's first candidate bit for bit: object at (1.53, 3.61), character at (1.06, -1.31),
// the sector's half-width atan2(0.7, r). The differences, base = atan2 + pi and r stay on the x87
// stack, the arc tangents unrounded; start = base + half (0x3E71990E at 0x037F, 0x3E71990D at
// 0x007F) is stored, and so is each coordinate of the candidate. Worked out with exact fractions,
// each step rounded to 53 or 24 bits by the control word (atan2, sine and cosine of the C
// library), the stores to float.
TEST_F(TargetsTest, SweepAroundFirstCandidateBitExact) {
  st32(guest_data::ActiveCharacterSceneObject, kChrScene);
  put_floats(kChrScene + 200, {1.06f, 0.0f, -1.31f, 1.0f});
  put_floats(kScene + 200, {1.53f, 1.0f, 3.61f, 1.0f});
  stf64(guest_data::Double_32A058, 0.7);
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  } cases[] = {{0x037F, 0x3F542873u, 0x3F316FC2u}, {0x007F, 0x3F542874u, 0x3F316FC4u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    candidates_.clear();
    call_this(PathBound_PickTargetAwayFromCharacter, kObj, 1u, 0u);
    ASSERT_FALSE(candidates_.empty());
    EXPECT_EQ(bits(candidates_[0][0]), k.x) << k.cw;
    EXPECT_EQ(bits(candidates_[0][2]), k.z) << k.cw;
  }
}

// The yaw towards a kept target bit for bit: from (1.26, -3.59) towards (-4.92, 1.27), the
// differences stay on the x87 stack for the arc tangent, whose result is stored. Worked out with
// exact fractions (atan2 of the C library).
TEST_F(TargetsTest, YawTowardsTheTargetBitExact) {
  put_floats(kScene + 200, {1.26f, 1.0f, -3.59f, 1.0f});
  struct Case {
    uint16_t cw;
    uint32_t yaw;
  } cases[] = {{0x037F, 0x400F2E31u}, {0x007F, 0x400F2E30u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kObj + 740, {-4.92f, 0.0f, 1.27f, 1.0f});
    call_this(PathBound_PickTargetAwayFromCharacter, kObj, 0u, 1u);
    EXPECT_EQ(bits(ldf32(kObj + 1200)), k.yaw) << k.cw;
  }
}

TEST_F(TargetsTest, SkipSweepAndTheSteeringProposal) {
  auto& steer = fake(guest_addr::PathAsset_SteerQuery, "Steer").pops(16).does([](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 8; ++i) stf32(k.args[2] + 4 * i, i < 4 ? float(i + 1) : float(i + 10));
    g.g_eax = 1;
  });
  put_floats(kObj + 740, {7, 7, 7, 7});
  call_this(PathBound_PickTargetAwayFromCharacter, kObj, 0u, 0x100u);  // only the low byte counts
  EXPECT_FALSE(candidates_.empty());
  candidates_.clear();
  call_this(PathBound_PickTargetAwayFromCharacter, kObj, 0u, 1u);
  EXPECT_TRUE(candidates_.empty());
  EXPECT_EQ(steer.count(), 0u);  // no asset in the reference
  st8(kRef + 8, 1);
  put_floats(kObj + 740, {7, 7, 7, 7});
  call_this(PathBound_PickTargetAwayFromCharacter, kObj, 0u, 1u);
  EXPECT_EQ(steer.calls().back().args[0], kScene);
  EXPECT_EQ(steer.calls().back().args[1], kObj + 740);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{14, 15, 16, 17}));  // no character: the second
  st32(guest_data::ActiveCharacterSceneObject, kChrScene);
  put_floats(kChrScene + 200, {20.0f, 0.0f, 20.0f, 1.0f});
  call_this(PathBound_PickTargetAwayFromCharacter, kObj, 0u, 1u);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{1, 2, 3, 4}));  // the first is farther
  steer.returns(0);
  put_floats(kObj + 740, {7, 7, 7, 7});
  call_this(PathBound_PickTargetAwayFromCharacter, kObj, 0u, 1u);
  EXPECT_EQ(ldf32(kObj + 740), 7.0f);
}

TEST_F(TargetsTest, TargetHeightPicksTheFarthestAndItsPitch) {
  auto& clamp = fake(guest_addr::AssetRefB_ClampHeight, "Clamp").pops(12);
  std::vector<double> ds;
  auto& dist = fake(guest_addr::DistanceSquaredFromActiveCharacter, "Distance").does([&](GuestContext& g, const FakeCall&) {
    g.fpush(ds[dist_calls_++]);
  });
  put_floats(kObj + 740, {0.0f, 5.0f, 4.0f, 1.0f});
  struct Case {
    std::vector<double> d;
    float y;
  };
  for (const Case& k : {Case{{1, 2, 3}, 2.0f}, Case{{1, 3, 2}, 8.0f}, Case{{3, 1, 2}, 5.0f}, Case{{1, 2, 2}, 2.0f},
                        Case{{5, 5, 5}, 5.0f}, Case{{1, std::nan(""), 2}, 2.0f}}) {
    dist_calls_ = 0;
    ds = k.d;
    put_floats(kObj + 740, {0.0f, 5.0f, 4.0f, 1.0f});
    EXPECT_EQ(call_this(PathBoundVariant_ChooseTargetHeight, kObj), 0);
    EXPECT_EQ(ldf32(kObj + 744), k.y);
    // Pitch: -atan2(1 - y, 4).
    EXPECT_FLOAT_EQ(ldf32(kObj + 1256), static_cast<float>(-std::atan2(1.0 - k.y, 4.0)));
  }
  EXPECT_EQ(clamp.calls().back().arg_f32(2), ldf32(kObj + 1240));
  EXPECT_EQ(dist.calls().back().arg_f32(1), 0.0f);
  // Straight above: the zero stands in for the ground distance.
  dist_calls_ = 0;
  ds = {1, 1, 1};
  put_floats(kObj + 740, {0.0f, 5.0f, 0.0f, 1.0f});
  put_floats(guest_data::FloatZero, {0.0f});
  call_this(PathBoundVariant_ChooseTargetHeight, kObj);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1256), static_cast<float>(std::numbers::pi / 2));
}

// The pitch bit for bit: from (-6.47, 7.29, -5.11) towards (2.17, -1.51, -8.92), the target
// kept at its own height (equal distances). The differences, the squared ground length and its
// root stay on the x87 stack; the negated arc tangent is stored. Worked out with exact fractions,
// each step rounded to 53 or 24 bits by the control word (atan2 of the C library).
TEST_F(TargetsTest, TargetHeightPitchBitExact) {
  fake(guest_addr::AssetRefB_ClampHeight, "Clamp").pops(12);
  fake(guest_addr::DistanceSquaredFromActiveCharacter, "Distance").does([](GuestContext& g, const FakeCall&) {
    g.fpush(5.0);
  });
  put_floats(kScene + 200, {-6.47f, 7.29f, -5.11f, 1.0f});
  struct Case {
    uint16_t cw;
    uint32_t pitch;
  } cases[] = {{0x037F, 0xBF400BBCu}, {0x007F, 0xBF400BBDu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kObj + 740, {2.17f, -1.51f, -8.92f, 1.0f});
    call_this(PathBoundVariant_ChooseTargetHeight, kObj);
    EXPECT_EQ(bits(ldf32(kObj + 1256)), k.pitch) << k.cw;
  }
}

}  // namespace path_bound_targets_test
