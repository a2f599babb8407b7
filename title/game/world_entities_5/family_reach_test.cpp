#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/platform.h"

namespace family_reach_test {

using namespace family_fixture;

constexpr uint32_t kRef = 0x600000;
constexpr uint32_t kRefVtable = 0x601000;
constexpr uint32_t kPathPoint = 0x602000;
constexpr uint32_t kCacheItem = 0x603000;
constexpr uint32_t kAsset = 0x604000;
constexpr uint32_t kPoints = 0x605000;
constexpr uint32_t kPoint = 0x606000;

class ReachBase : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatQuarterPi, std::numbers::pi_v<float> / 4);
    stf32(guest_data::FloatHalfPi, std::numbers::pi_v<float> / 2);
    stf32(guest_data::Float_32C324, 0.05f);
    stf32(guest_data::Float_32C328, 10.0f);
    stf32(guest_data::Float_30C744, 0.5f);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    slot(33, 4).does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, ref_[i]);
    });
  }
  float ref_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

class PickTest : public ReachBase {
 protected:
  void SetUp() override {
    ReachBase::SetUp();
    st32(kRef, kRefVtable);
    st32(kRefVtable + 4, kPathPoint);
    st32(kRef + AssetRef::kItem, kCacheItem);
    st32(kCacheItem + AssetRefCacheItem::kAsset, kAsset);
    st32(kSelf + 1168, kRef);
    fake(kPathPoint, "PathPoint").pops(8).does([](GuestContext& g, const FakeCall& k) { g.g_eax = kPoints + 16 * k.args[1]; });
    taken_ = &fake(guest_addr::GameObjectP_GroupMemberAtPoint, "Taken").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == taken_index_ ? 1 : 0;
    });
    fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::atan2(0.0 - ldf32(k.args[0]), 0.0 - ldf32(k.args[0] + 8)));
    });
    fake(guest_addr::AngleDifference, "Diff").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(k.arg_f32(0)) - k.arg_f32(1));
    });
    // Reference point 2 away along +x; band: outer 20 - 3 = 17, inner 2 x 1 = 2.
    ref_[0] = 2.0f;
    stf32(kSelf + 1376, 20.0f);
    stf32(kSelf + 1380, 1.0f);
    stf32(kSelf + 1420, 0.75f);
  }
  void points(std::vector<std::vector<float>> pts) {
    st32(kAsset + 72, static_cast<uint32_t>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i)
      put_floats(kPoints + 16 * static_cast<uint32_t>(i), {pts[i][0], pts[i][1], pts[i][2], 1.0f});
  }
  uint32_t taken_index_ = 99;
  FakeGuestFunction* taken_;
};

TEST_F(PickTest, ChoosesThePointNearestThePreferredDistance) {
  // Distances from r: point 0 at 12 (behind r, near r's direction from the object: dropped by the
  // angle test); point 1: -9 away (11 from r, metric 1); point 2: 1.5 from r (inside the band's
  // inner bound: dropped); point 3: 30 (beyond the outer bound).
  points({{14.0f, 0.0f, 0.0f}, {-9.0f, 0.0f, 0.0f}, {3.5f, 0.0f, 0.0f}, {32.0f, 0.0f, 0.0f}});
  st32(kSelf + 1208, 5);
  // Entry array right after the offset word: 40-byte entries, value at +12.
  st32(kAsset + 76, 4);
  stf32(kAsset + 80 + 40 * 1 + 12, 2.5f);
  EXPECT_EQ(call_this(EntityFamilyE_PickPathPoint, kSelf), 0);
  EXPECT_EQ(c.g_eax, kSelf + 756);
  EXPECT_EQ(ld32(kSelf + 736), kSelf + 756);
  EXPECT_EQ(ld32(kSelf + 1208), 1u);
  EXPECT_EQ(floats_at(kSelf + 756, 4), (std::vector<float>{-9.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(ldf32(kSelf + 1416), 2.5f);
}

// The reference point 3 away and a point 3 from it, K4 = 0.1: the best metric |3 - 0.1| is stored
// as a float (2.9000001), the point's metric is tested before it is stored. At 0x037F the
// difference is the exact 2.8999999985, below the stored best, and the point is taken; at 0x007F
// it rounds to the same float and the current index stays (worked out apart with exact fractions).
TEST_F(PickTest, MetricIsTestedBeforeItIsStored) {
  const struct {
    uint16_t cw;
    uint32_t target;
  } cases[] = {{0x037F, kSelf + 756}, {0x007F, 0u}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    stf32(guest_data::Float_32C328, 0.1f);
    ref_[0] = 3.0f;
    points({{6.0f, 0.0f, 0.0f}});
    st32(kSelf + 1208, 5);
    st32(kSelf + 736, 0);
    call_this(EntityFamilyE_PickPathPoint, kSelf);
    EXPECT_EQ(c.g_eax, k.target);
    EXPECT_EQ(ld32(kSelf + 1208), k.target != 0 ? 0u : 5u);
  }
}

TEST_F(PickTest, TakenPointsAndTheCurrentIndexYieldNoTarget) {
  points({{-9.0f, 0.0f, 0.0f}});
  taken_index_ = 0;
  st32(kSelf + 736, kSelf + 740);
  EXPECT_EQ(call_this(EntityFamilyE_PickPathPoint, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kSelf + 736), 0u);
  taken_index_ = 99;
  st32(kSelf + 1208, 0);  // the winner is the current index: still no target
  call_this(EntityFamilyE_PickPathPoint, kSelf);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(PickTest, EntryValueNotAboveZeroTakesTheDefault) {
  points({{-9.0f, 0.0f, 0.0f}});
  st32(kSelf + 1208, 3);
  st32(kAsset + 76, 4);
  stf32(kAsset + 80 + 12, 0.0f);
  call_this(EntityFamilyE_PickPathPoint, kSelf);
  EXPECT_EQ(ldf32(kSelf + 1416), 0.75f);
}

TEST_F(PickTest, NoPathNoTarget) {
  st32(kSelf + 1168, 0);
  st32(kSelf + 736, 1);
  call_this(EntityFamilyE_PickPathPoint, kSelf);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33"}));
}

class RateTest : public ReachBase {
 protected:
  void SetUp() override {
    ReachBase::SetUp();
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
    fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.0);
    fake(guest_addr::AngleDifference, "Diff").does([this](GuestContext& g, const FakeCall&) { g.fpush(angle_); });
    stf32(kSelf + 1376, 5.0f);
    stf32(kSelf + 1412, 2.0f);
  }
  double angle_ = 0.1;
  FakeGuestFunction* tick_;
};

TEST_F(RateTest, RatingByFacingAngle) {
  put_floats(kPoint, {3.0f, 0.0f, 0.0f, 1.0f});
  const struct {
    double angle;
    uint32_t rating;
  } cases[] = {{0.1, 3}, {std::numbers::pi_v<float> / 4, 2}, {1.0, 2}, {std::numbers::pi_v<float> / 2, 1}, {3.0, 1}};
  for (const auto& k : cases) {
    angle_ = k.angle;
    EXPECT_EQ(call_this(EntityFamilyE_RatePointInReach, kSelf, kPoint, 1.0f), 8);
    EXPECT_EQ(c.g_eax, k.rating) << k.angle;
    EXPECT_EQ(ld8(kSelf + 1346), 0x04u);
  }
}

TEST_F(RateTest, RangeScaleVerticalAndPause) {
  put_floats(kPoint, {5.0f, 0.0f, 0.0f, 1.0f});  // exactly 1 x 5: out of reach
  call_this(EntityFamilyE_RatePointInReach, kSelf, kPoint, 1.0f);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld8(kSelf + 1346), 0u);
  call_this(EntityFamilyE_RatePointInReach, kSelf, kPoint, 2.0f);
  EXPECT_EQ(c.g_eax, 3u);
  put_floats(kPoint, {0.0f, 2.5f, 0.0f, 1.0f});
  call_this(EntityFamilyE_RatePointInReach, kSelf, kPoint, 2.0f);
  EXPECT_EQ(c.g_eax, 0u);
  tick_->returns(1);
  call_this(EntityFamilyE_RatePointInReach, kSelf, kPoint, 2.0f);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld8(kSelf + 1346), 0x04u);
}

TEST_F(RateTest, ForwardOffsetMovesTheReachSpot) {
  auto& build = fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8);
  auto& xform = fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([](GuestContext&, const FakeCall& k) {
    // Out = the vector as given (an identity matrix): (0, 0, offset, 0).
    for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
  });
  stf32(kSelf + 1384, -4.0f);
  put_floats(kPoint, {0.0f, 0.0f, 6.0f, 1.0f});  // d.z = -6 - 4 = -10: out of reach
  call_this(EntityFamilyE_RatePointInReach, kSelf, kPoint, 1.0f);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(build.call(0).args[0], kScene + 216);
  EXPECT_EQ(build.call(0).args[1], 4u);
  EXPECT_EQ(floats_at(xform.call(0).args[1], 4), (std::vector<float>{0.0f, 0.0f, -4.0f, 0.0f}));
  stf32(kSelf + 1384, 4.0f);  // d = -6 + 4 = -2: in reach
  call_this(EntityFamilyE_RatePointInReach, kSelf, kPoint, 1.0f);
  EXPECT_EQ(c.g_eax, 3u);
}

TEST_F(RateTest, RecordModeSkipsTheRange) {
  auto& record = fake(guest_addr::GameObject_TestPositionInArea, "Record").pops(16).returns(1);
  st32(kSelf + 1280, 0x20);
  put_floats(kPoint, {50.0f, 1.0f, 0.0f, 1.0f});
  call_this(EntityFamilyE_RatePointInReach, kSelf, kPoint, 1.0f);
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_EQ(record.call(0).args[0], bits(50.0f));
  EXPECT_EQ(record.call(0).args[1], bits(1.0f));
  record.returns(0);
  call_this(EntityFamilyE_RatePointInReach, kSelf, kPoint, 1.0f);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(RateTest, FacingTargetOnACommittedObject) {
  auto& in_range = fake(guest_addr::EntityFamilyE_IsReferencePointInRange, "InRange").returns(1);
  auto& select = fake(guest_addr::EntityFamilyE_SelectNextTarget, "Select");
  slot(128, 4);
  st8(kSelf + 1520, 1);
  ref_[0] = 3.0f;
  angle_ = 0.1;
  EXPECT_EQ(call_this(EntityFamilyE_IsFacingTarget, kSelf), 0);
  EXPECT_EQ(c.g_eax, 1u);
  angle_ = 1.0;
  call_this(EntityFamilyE_IsFacingTarget, kSelf);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(select.count(), 0u);
  // Out of range: a new target is chosen, then the target point is tested.
  in_range.returns(0);
  st32(kSelf + 736, kSelf + 740);
  angle_ = 0.1;
  clear_calls();
  call_this(EntityFamilyE_IsFacingTarget, kSelf);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"InRange", "Select", "slot128", "Tick", "Yaw", "Diff"}));
  angle_ = 1.0;
  call_this(EntityFamilyE_IsFacingTarget, kSelf);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld8(kSelf + 1346), 0u);
  st32(kSelf + 736, 0);
  call_this(EntityFamilyE_IsFacingTarget, kSelf);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ReachBase, TurnTowardReferencePointNeedsHorizontalDistance) {
  auto& diff = fake(guest_addr::AngleDifference, "Diff").does([](GuestContext& g, const FakeCall&) { g.fpush(1.0); });
  auto& lerp = fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.5);
  auto& target = fake(guest_addr::GameObject_SetControllerTarget, "Target").pops(8).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ldf32(k.args[0] + 4), 3.0f);  // raised by one
  });
  fake(guest_addr::GameObject_SetControllerValue120, "Value").pops(4);
  ref_[0] = 0.5f;
  ref_[1] = 2.0f;
  EXPECT_EQ(call_this(EntityFamilyE_TurnTowardReferencePoint, kSelf, 0.3f), 4);
  EXPECT_EQ(c.fpop(), 0.0);
  EXPECT_EQ(diff.count(), 0u);
  EXPECT_EQ(target.count(), 1u);
  ref_[0] = 4.0f;
  call_this(EntityFamilyE_TurnTowardReferencePoint, kSelf, 0.3f);
  c.fpop();
  EXPECT_EQ(diff.call(0).arg_f32(1), static_cast<float>(std::atan2(-4.0, 0.0)));
  EXPECT_EQ(lerp.call(0).arg_f32(2), 0.3f);
  EXPECT_EQ(ldf32(kScene + 220), 0.5f);
  EXPECT_EQ(ld32(kSelf + 952), 0x8000u);
}

class E1EntryTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    slot(33, 4);
    fake(guest_addr::GameObjectP_EnterState2, "Enter").returns(2);
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    fake(guest_addr::EntityE1_UpdateMarkerObject, "Marker");
    for (uint32_t n : {40u, 122u, 123u, 124u, 125u, 173u, 175u}) slot(n);
    slot(176, 8);
    uint32_t base = guest_addr::EntityE1_EnterState2;
    st32(guest_data::EntityE1_EnterState2_JumpTable, base + 0x96);
    st32(guest_data::EntityE1_EnterState2_JumpTable + 4, base + 0xA4);
    st32(guest_data::EntityE1_EnterState2_JumpTableB, base + 0xA4);
    st32(guest_data::EntityE1_EnterState2_JumpTableB + 4, base + 0x96);
    st8(guest_data::EntityE1_EnterState2_CaseIndex + 5, 1);
    st8(guest_data::EntityE1_EnterState2_CaseIndexB + 2, 1);
    const uint32_t m[3] = {0xDA, 0xE6, 0xF2};
    for (uint32_t i = 0; i < 8; ++i) st32(guest_data::EntityE1_EnterState2_ModeTable + 4 * i, base + m[i % 3]);
    st32(kSelf + 588, 0x16000017);
  }
  std::vector<std::string> run(uint32_t anim, uint32_t mode) {
    clear_calls();
    st32(kSelf + 964, anim);
    st32(kSelf + 1500, mode);
    EXPECT_EQ(call_this(EntityE1_EnterState2, kSelf), 0);
    return call_log();
  }
};

TEST_F(E1EntryTest, AnimationHookModeHookAndMarker) {
  using V = std::vector<std::string>;
  EXPECT_EQ(run(0x09000117, 1), (V{"slot33", "Enter", "slot176", "Axes", "slot123", "slot40", "Marker"}));
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(run(0x09000027, 0), (V{"slot33", "Enter", "slot176", "Axes", "slot122", "slot40", "Marker"}));
  EXPECT_EQ(run(0x0900002C, 2), (V{"slot33", "Enter", "Axes", "slot125", "slot40", "Marker"}));
  EXPECT_EQ(run(0x0900013D, 8), (V{"slot33", "Enter", "slot176", "Axes", "slot124", "slot40", "Marker"}));
  EXPECT_EQ(run(0x0900014C, 0), (V{"slot33", "Enter", "Axes", "slot122", "slot40", "Marker"}));
  EXPECT_EQ(run(0x09000026, 0), (V{"slot33", "Enter", "Axes", "slot122", "slot40", "Marker"}));
}

TEST_F(E1EntryTest, WithoutAModelTheAnimationHookStillRuns) {
  no_model();
  st32(kSelf + 588, 0x16000017);
  EXPECT_EQ(run(0x09000117, 1), (std::vector<std::string>{"slot33", "Enter", "slot176"}));
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kSelf + 588), 0x16000017u);
}

TEST_F(FamilyTest, GroupSetUpJoinsTheResourceChain) {
  constexpr uint32_t kLeader = 0x650000;
  auto& s37 = slot(37, 8);
  fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(kLeader);
  auto& link = fake(guest_addr::ListNode_InsertBeforeIfUnlinked, "Link").pops(4);
  EXPECT_EQ(call_this(EntityFamilyE_SetUpC, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot37", "Attach", "Data", "Link"}));
  EXPECT_EQ(s37.call(0).args[0], 0u);
  EXPECT_EQ(data.call(0).args[0], 0u);
  EXPECT_EQ(data.call(0).args[1], 1u);
  EXPECT_EQ(link.call(0).ecx, kLeader + 884);
  EXPECT_EQ(link.call(0).args[0], kSelf + 884);
  EXPECT_EQ(ldf32(kSelf + 1356), 4.0f);
  EXPECT_EQ(ldf32(kSelf + 1368), 14.0f);
  EXPECT_EQ(ldf32(kSelf + 1400), 20.0f);
  EXPECT_EQ(ldf32(kSelf + 1376), 3.0f);
  EXPECT_EQ(ld8(kSelf + 1343), 1u);
  data.returns(0);
  clear_calls();
  call_this(EntityFamilyE_SetUpC, kSelf);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot37", "Attach", "Data"}));
}

}  // namespace family_reach_test
