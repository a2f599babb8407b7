/*
 * Runs the patrol and reach methods against a small guest memory image in which callees and
 * virtual slots are fakes that record their calls. PatrolTest lays out the scene, the guest
 * constants and a path of numbered points, and the other fixtures derive from it to add the fakes
 * their methods call. Tests write object fields by raw offset, call the method, then compare
 * fields, results and the ordered call log. Several repeat a call under two x87 control words to
 * pin down where values are rounded.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_5.h"

namespace family_patrol_test {

using namespace family_fixture;

// Arbitrary guest addresses, at least 0x1000 apart so that the blocks written here do not overlap.
// kPathPoint is the address of a fake function; the others hold data.
constexpr uint32_t kRef = 0x600000;
constexpr uint32_t kRefVtable = 0x601000;
constexpr uint32_t kPathPoint = 0x602000;
constexpr uint32_t kCacheItem = 0x603000;
constexpr uint32_t kAsset = 0x604000;
constexpr uint32_t kPoints = 0x605000;  // point i at kPoints + 16 i
constexpr uint32_t kCharacter = 0x610000;

// By default the object stands at the origin with w 1, the reference point is 3 away and so in
// range, and the object has no path until path() is called.
class PatrolTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    // The methods read these constants from guest memory, not from literals, so they must be
    // planted before a call.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatQuarterPi, std::numbers::pi_v<float> / 4);
    stf32(guest_data::Float_32C324, 0.05f);
    // The scene position has w 1; a point that also has w 1 adds nothing to the four-component
    // distance.
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    // Slot 33 supplies the reference point. It reads ref_ when called, so a test can move the
    // point after set-up.
    slot(33, 4).does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, ref_[i]);
    });
    // Vertical tolerance 2 here and reach radius 5 on the next line; the expected answers of the
    // range cases rest on these two.
    stf32(kSelf + 1412, 2.0f);
    stf32(kSelf + 1360, 5.0f);
    // The patrol path: AssetRef -> cache item -> asset; slot 1 answers the point's address.
    st32(kRef, kRefVtable);
    st32(kRefVtable + 4, kPathPoint);
    st32(kRef + AssetRef::kItem, kCacheItem);
    st32(kCacheItem + AssetRefCacheItem::kAsset, kAsset);
    // Answers an address and leaves the caller's buffer unwritten, so a method that copied from
    // its buffer instead of eax would fail the tests.
    fake(kPathPoint, "PathPoint").pops(8).does([](GuestContext& g, const FakeCall& k) { g.g_eax = kPoints + 16 * k.args[1]; });
    // x is 100 plus the index, so the x of a chosen target tells which point was fetched.
    for (uint32_t i = 0; i < 8; ++i) put_floats(kPoints + 16 * i, {100.0f + i, 1.0f, 2.0f, 3.0f});
    // An open path starts out walking upward.
    st32(kSelf + 1424, 1);
  }
  float ref_[4] = {3.0f, 0.0f, 0.0f, 1.0f};
  // Connects the path to the object and sets its length; closed is a single flag bit of the asset.
  void path(uint32_t count, bool closed) {
    st32(kSelf + 1168, kRef);
    st32(kAsset + 72, count);
    st32(kAsset + 16, closed ? 0x40000000u : 0u);
  }
  bool in_range() {
    call_this(EntityFamilyE_IsReferencePointInRange, kSelf);
    // Only al carries the answer, so the rest of eax is not compared.
    return c.al() != 0;
  }
};

// Covers both gates at and just past their limits. The radius excludes its own value while the
// vertical tolerance includes it, and a NaN height is refused.
TEST_F(PatrolTest, ReferencePointRangeCountsAllFourComponents) {
  struct Case {
    float r[4];
    bool in;
  } cases[] = {
      {{3.0f, 0.0f, 0.0f, 1.0f}, true},   // 3 away
      {{5.0f, 0.0f, 0.0f, 1.0f}, false},  // exactly the radius
      {{3.0f, 0.0f, 0.0f, 5.0f}, false},  // w adds 4: distance 5
      {{0.0f, 2.0f, 0.0f, 1.0f}, true},   // exactly the vertical tolerance still counts
      {{0.0f, -2.5f, 0.0f, 1.0f}, false}, // beyond it
      {{0.0f, NAN, 0.0f, 1.0f}, false},
  };
  for (const Case& k : cases) {
    for (int i = 0; i < 4; ++i) ref_[i] = k.r[i];
    EXPECT_EQ(in_range(), k.in) << k.r[0] << " " << k.r[1] << " " << k.r[3];
  }
}

// The differences, their squares, the sums and the root stay on the x87 stack. The radius is the
// f32 just above the distance at 53 bits, which at 24 bits rounds onto the radius itself: inside
// at 0x037F, not at 0x007F. Worked out with exact fractions, each x87 step rounded to 53 or 24 bits.
TEST_F(PatrolTest, ReferencePointRangeComparesTheKeptDistance) {
  // The heights differ by only about 0.11, well within the tolerance of 2, so the answer depends
  // on the distance alone.
  put_floats(kScene + 200, {-0x1.f90c38p+2f, 0x1.2a20b0p-2f, -0x1.7dd0dap-1f, 0x1.cc9676p+0f});
  const float r[4] = {0x1.8ce4f4p-1f, 0x1.9c681ep-2f, -0x1.1e757cp+1f, 0x1.aa52dap+0f};
  for (int i = 0; i < 4; ++i) ref_[i] = r[i];
  stf32(kSelf + 1360, 0x1.197748p+3f);
  for (const auto& [cw, in] : {std::pair<uint16_t, bool>{0x037F, true}, {0x007F, false}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(in_range(), in) << cw;
  }
}

// No path is connected, so the target can only come from the reference point.
TEST_F(PatrolTest, ReferencePointInRangeBecomesTheTargetRaisedByOne) {
  ref_[1] = 1.0f;
  call_this(EntityFamilyE_SelectNextTarget, kSelf);
  EXPECT_EQ(ld32(kSelf + 736), kSelf + 740);
  EXPECT_EQ(floats_at(kSelf + 740, 4), (std::vector<float>{3.0f, 2.0f, 0.0f, 1.0f}));
  EXPECT_EQ(ld8(kSelf + 1520), 1u);
}

// Starting from index 0 going up, three points give 1, 2, 1, 0, 1, 2, 1: each end appears once per
// swing, and the direction survives between calls in the object.
TEST_F(PatrolTest, OpenPathBouncesWithoutRepeatingTheEnds) {
  // 50 away is far beyond the radius of 5, which forces the choice onto the path; the other path
  // tests do the same.
  ref_[0] = 50.0f;
  path(3, false);
  std::vector<int32_t> seen;
  for (int i = 0; i < 7; ++i) {
    call_this(EntityFamilyE_SelectNextTarget, kSelf);
    seen.push_back(lds32(kSelf + 1208));
    EXPECT_EQ(ldf32(kSelf + 740), 100.0f + static_cast<float>(seen.back()));
    EXPECT_EQ(ld32(kSelf + 736), kSelf + 740);
    EXPECT_EQ(ld8(kSelf + 1520), 0u);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 1, 0, 1, 2, 1}));
}

// Index 2 of three points wraps to 0 instead of turning back.
TEST_F(PatrolTest, ClosedPathWraps) {
  ref_[0] = 50.0f;
  path(3, true);
  std::vector<int32_t> seen;
  for (int i = 0; i < 4; ++i) {
    call_this(EntityFamilyE_SelectNextTarget, kSelf);
    seen.push_back(lds32(kSelf + 1208));
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 0, 1}));
}

TEST_F(PatrolTest, NoPathOrEmptyPathLeavesNoTarget) {
  ref_[0] = 50.0f;
  // A stale pointer is planted to show that the call clears it even though there is no path to
  // choose from.
  st32(kSelf + 736, kSelf + 740);
  call_this(EntityFamilyE_SelectNextTarget, kSelf);
  EXPECT_EQ(ld32(kSelf + 736), 0u);
  path(0, true);
  call_this(EntityFamilyE_SelectNextTarget, kSelf);
  EXPECT_EQ(ld32(kSelf + 736), 0u);
  path(1, false);  // a single point stays at index 0
  call_this(EntityFamilyE_SelectNextTarget, kSelf);
  EXPECT_EQ(lds32(kSelf + 1208), 0);
  EXPECT_EQ(ldf32(kSelf + 740), 100.0f);
}

TEST_F(PatrolTest, ContinuePatrolOnPauseEvent) {
  auto& s176 = slot(176, 8);
  auto& s128 = slot(128, 4);
  auto& s163 = slot(163, 4);
  // Out of range and with no path, so choosing a target calls slot 33 once and nothing else, which
  // keeps the call log short.
  ref_[0] = 50.0f;
  stf32(guest_data::GameClock, 8.0f);
  st32(kSelf + 588, 0x16000017);
  stf32(kSelf + 1220, 1.5f);
  st8(kSelf + 1516, 1);
  // The method takes one argument that it does not read, so the call has to pop 4 bytes.
  EXPECT_EQ(call_this(EntityFamilyE_ContinuePatrol, kSelf, 0u), 4);
  EXPECT_EQ(s176.call(0).args[0], 32u);
  EXPECT_EQ(s176.call(0).arg_f32(1), 0.0f);
  EXPECT_EQ(floats_at(kSelf + 1224, 2), (std::vector<float>{1.5f, 8.0f}));
  EXPECT_EQ(s128.call(0).arg_f32(0), 10.0f);
  EXPECT_EQ(s163.call(0).args[0], kSelf + 984);
  EXPECT_EQ(ld8(kSelf + 1516), 0u);
  // Pins the order: effect first, then the target choice, slot 128 and last the one-time
  // controller call.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "slot33", "slot128", "slot163"}));
  // Zero pause: no timer restart, the target is still chosen.
  clear_calls();
  stf32(kSelf + 1220, 0.0f);
  // A marker value: a timer restart would overwrite it with the zero duration.
  stf32(kSelf + 1224, 9.0f);
  call_this(EntityFamilyE_ContinuePatrol, kSelf, 0u);
  EXPECT_EQ(ldf32(kSelf + 1224), 9.0f);
  // Slot 163 is missing this time because the first call cleared the flag at +1516.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot176", "slot33", "slot128"}));
}

// Replaces the angle functions so that a test sets the difference directly, while the heading the
// method computed is captured from the call.
class TurnTest : public PatrolTest {
 protected:
  void SetUp() override {
    PatrolTest::SetUp();
    // The returned difference does not depend on the arguments, so the hysteresis cases need no
    // matching geometry.
    diff_ = &fake(guest_addr::AngleDifference, "Diff").does([this](GuestContext& g, const FakeCall& k) {
      heading_ = k.arg_f32(1);
      g.fpush(diff_value_);
    });
    lerp_ = &fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.75);
    target_ = &fake(guest_addr::GameObject_SetControllerTarget, "Target").pops(8);
    value_ = &fake(guest_addr::GameObject_SetControllerValue120, "Value").pops(4);
    put_floats(kSelf + 740, {-1.0f, 0.0f, 0.0f, 1.0f});  // d = (1, 0, 0): heading atan2(1, 0)
  }
  double diff_value_ = 0;
  float heading_ = 0;
  FakeGuestFunction *diff_, *lerp_, *target_, *value_;
};

// 0.5 appears with the bit clear and with it set, and only the second turns. The last case sits at
// the settle angle: 0.05 as a double is slightly less than the planted f32, so it clears the bit.
TEST_F(TurnTest, HysteresisOfTheTurningBit) {
  const struct {
    double diff;
    uint32_t bit_before;
    bool turns;
  } cases[] = {{0.5, 0, false}, {-1.0, 0, true}, {0.5, 0x8000, true}, {0.04, 0x8000, false}, {0.05, 0x8000, false}};
  for (const auto& k : cases) {
    clear_calls();
    diff_value_ = k.diff;
    // Restored for each case because a turning case leaves the yaw at 0.75.
    stf32(kScene + 220, 0.1f);
    // Bit 0 is set as a bystander, so the expected 0x8001 and 1 show that only bit 15 is changed.
    st32(kSelf + 952, k.bit_before | 1);
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(EntityFamilyE_TurnTowardTarget, kSelf, 0.25f), 4);
    // Checks the zero result and also takes it off the x87 stack before the next case.
    EXPECT_EQ(c.fpop(), 0.0);
    EXPECT_EQ(heading_, static_cast<float>(std::atan2(1.0, 0.0)));
    EXPECT_EQ(ld32(kSelf + 952), k.turns ? 0x8001u : 1u) << k.diff;
    EXPECT_EQ(lerp_->count(), k.turns ? 1u : 0u);
    if (k.turns) {
      EXPECT_EQ(lerp_->call(0).arg_f32(2), 0.25f);
      EXPECT_EQ(ldf32(kScene + 220), 0.75f);
      EXPECT_EQ(ld8(kScene + 126), 0u);
    }
    // Target and value are sent whether or not the object turned.
    EXPECT_EQ(target_->call(0).args[0], kSelf + 740);
    EXPECT_EQ(target_->call(0).args[1], 1u);
    EXPECT_EQ(value_->call(0).arg_f32(0), 0.15f);
  }
}

// d.x and d.z stay on the x87 stack; the heading is FPATAN's result, handed on as a float.
// Expected bits from a model with exact fractions, each difference rounded to 53 or 24 bits as the
// control word says, the angle from the C library's atan2 and rounded to f32.
TEST_F(TurnTest, HeadingFromTheKeptDifferences) {
  put_floats(kScene + 200, {0x1.d7f148p+2f, 0.0f, 0x1.d03b24p+3f, 1.0f});
  put_floats(kSelf + 740, {0x1.c56ad6p+0f, 0.0f, 0x1.53cd44p+1f, 1.0f});
  // The two expected headings are neighbouring f32 values, so an early rounding of either
  // difference could go unnoticed in a tolerant comparison; the bits are compared instead.
  for (const auto& [cw, want] : {std::pair<uint16_t, float>{0x037F, 0x1.c42f8ep-2f}, {0x007F, 0x1.c42f8cp-2f}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    call_this(EntityFamilyE_TurnTowardTarget, kSelf, 0.25f);
    c.fpop();
    EXPECT_EQ(bits(heading_), bits(want));
  }
}

// Every callee of the step is faked by name, so the call log shows the route taken.
class StepTest : public PatrolTest {
 protected:
  void SetUp() override {
    PatrolTest::SetUp();
    for (uint32_t n : {128u, 139u, 144u}) slot(n, 4);
    s175_ = &slot(175).returns(0);
    fake(guest_addr::GameObject_SteerQueryOnRecord, "Steer").pops(4);
    // Leaves a value on the x87 stack, as the step expects to pop one.
    fake(guest_addr::GameObject_TurnTowardsTargetGuarded, "Yaw").pops(8).returns_st0(0.0);
    fake(guest_addr::GameObject_SetControllerTarget, "Target").pops(8);
    fake(guest_addr::GameObject_MoveLocalAndSnap, "Move");
    // The goal point; its x of 7 appearing at +740 shows that it was copied to the target.
    put_floats(kSelf + 756, {7.0f, 8.0f, 9.0f, 1.0f});
  }
  FakeGuestFunction* s175_;
};

TEST_F(StepTest, CharacterStopsTheStep) {
  st32(guest_data::ActiveCharacter, kCharacter);
  // Answers 2, not 1, since any non-zero value has to stop the step.
  auto& test = fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(2);
  call_this(EntityFamilyE_StepTowardTarget, kSelf);
  EXPECT_EQ(test.call(0).args[0], 0x203u);
  // "Move" is absent: a stopped step does not reach the move function.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Test", "slot128"}));
  EXPECT_EQ(ld8(kSelf + 1348), 0x10u);
}

// Each row is one route through the method. The slot 175 answer only matters with the step event
// and a target; without that event the object steers without asking the hook.
TEST_F(StepTest, EventAndTargetPickTheWay) {
  const struct {
    uint32_t event, target, answer;
    std::vector<std::string> log;
    bool copied;
  } cases[] = {
      {0x16000008, 0, 0, {"slot139", "Move"}, false},
      {0x16000008, 1, 1, {"slot175", "slot144"}, true},
      {0x16000008, 1, 0, {"slot175", "Steer", "Yaw", "Target", "Move"}, true},
      {0, 1, 0, {"Steer", "Yaw", "Target", "Move"}, true},
      {0, 0, 0, {"Move"}, false},
  };
  for (const auto& k : cases) {
    clear_calls();
    // Zeroed again so that a copy made by the previous case cannot pass for one made by this case.
    put_floats(kSelf + 740, {0.0f, 0.0f, 0.0f, 0.0f});
    st32(kSelf + 588, k.event);
    st32(kSelf + 736, k.target ? kSelf + 740 : 0);
    s175_->returns(k.answer);
    call_this(EntityFamilyE_StepTowardTarget, kSelf);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(ldf32(kSelf + 740), k.copied ? 7.0f : 0.0f);
    if (k.answer) {
      EXPECT_EQ(ld32(kSelf + 736), 0u);
    }
  }
}

// Angle and permission are set by the tests, so distance is the only geometry left to work out.
class ReachTest : public PatrolTest {
 protected:
  void SetUp() override {
    PatrolTest::SetUp();
    fake(guest_addr::GameObject_YawFromPoint, "YawFrom").pops(4).returns_st0(0.5);
    fake(guest_addr::AngleDifference, "Diff").does([this](GuestContext& g, const FakeCall&) { g.fpush(diff_); });
    can_ = &fake(guest_addr::GameObjectP_TestAdvanceLimitB, "CanAct").pops(4).returns(1);
  }
  double diff_ = 0.1;
  FakeGuestFunction* can_;
  static constexpr uint32_t kPoint = 0x620000;
};

// Covers the limit of four times the range, the w component and the facing angle.
TEST_F(ReachTest, PointInReachAndFacing) {
  const struct {
    float x, w, range;
    double diff;
    uint32_t answer;
  } cases[] = {
      {3.0f, 1.0f, 1.0f, 0.1, 3},   // 3 < 4: facing
      {3.0f, 1.0f, 1.0f, -0.9, 2},  // not facing
      {4.0f, 1.0f, 1.0f, 0.1, 0},   // exactly range x 4
      {3.0f, 5.0f, 1.0f, 0.1, 0},   // w adds 4: 5
      {3.0f, 5.0f, 2.0f, std::numbers::pi / 4, 2},
  };
  for (const auto& k : cases) {
    put_floats(kPoint, {k.x, 0.0f, 0.0f, k.w});
    // Rounding through f32 makes the last case equal to the planted quarter pi. The unrounded
    // double is slightly smaller and would count as facing, answering 3 instead of 2.
    diff_ = static_cast<double>(static_cast<float>(k.diff));
    // The bit starts opposite to what is expected, so each case proves that the method wrote it.
    st8(kSelf + 1346, k.answer ? 0 : 0x04);
    EXPECT_EQ(call_this(EntityFamilyE_TestPointInReach, kSelf, kPoint, k.range), 8);
    EXPECT_EQ(c.g_eax, k.answer) << k.x << " " << k.diff;
    EXPECT_EQ(ld8(kSelf + 1346), k.answer ? 0x04u : 0u);
  }
}

TEST_F(ReachTest, CharacterGivesWayWithMask103) {
  st32(guest_data::ActiveCharacter, kCharacter);
  auto& test = fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(1);
  // The point lies on the object itself and would rate 3, so the 0 below can only come from the
  // block.
  put_floats(kPoint, {0.0f, 0.0f, 0.0f, 1.0f});
  call_this(EntityFamilyE_TestPointInReach, kSelf, kPoint, 1.0f);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(test.call(0).args[0], 0x103u);
  EXPECT_EQ(ld8(kSelf + 1346), 0u);
  call_this(EntityFamilyE_TestOutsideRadius, kSelf, kPoint);
  // The character is asked before the mode is checked, so the mask shows up although no mode was
  // set.
  EXPECT_EQ(test.call(1).args[0], 0x203u);
}

// One row at the radius, one beyond it, one in another mode and one with permission refused; only
// the second answers 2.
TEST_F(ReachTest, OutsideRadiusOnlyInModeNine) {
  stf32(kSelf + 1328, 3.0f);
  const struct {
    uint32_t mode, can;
    float x;
    uint32_t answer;
  } cases[] = {{9, 1, 3.0f, 0}, {9, 1, 3.5f, 2}, {8, 1, 9.0f, 0}, {9, 0, 9.0f, 0}};
  for (const auto& k : cases) {
    st32(kSelf + 1500, k.mode);
    can_->returns(k.can);
    put_floats(kPoint, {k.x, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(call_this(EntityFamilyE_TestOutsideRadius, kSelf, kPoint), 4);
    EXPECT_EQ(c.g_eax, k.answer) << k.mode << " " << k.x;
  }
}

// As above for the outside test: the radius is the f32 just below the distance at 53 bits, which at
// 24 bits rounds onto it: outside (2) at 0x037F, not (0) at 0x007F.
TEST_F(ReachTest, OutsideRadiusComparesTheKeptDistance) {
  st32(kSelf + 1500, 9);
  stf32(kSelf + 1328, 0x1.8f13c2p+3f);
  put_floats(kScene + 200, {-0x1.8484c6p+2f, -0x1.8ce0f4p-2f, 0x1.712676p+2f, 0x1.0ad41ap-1f});
  put_floats(kPoint, {0x1.7d4466p+1f, -0x1.a511a4p-1f, -0x1.668d44p+1f, 0x1.8011d4p-2f});
  // Precision alone decides the answer: at the lower one the distance equals the radius and the
  // strict comparison fails.
  for (const auto& [cw, answer] : {std::pair<uint16_t, uint32_t>{0x037F, 2}, {0x007F, 0}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(EntityFamilyE_TestOutsideRadius, kSelf, kPoint), 4);
    EXPECT_EQ(c.g_eax, answer) << cw;
  }
}

}  // namespace family_patrol_test
