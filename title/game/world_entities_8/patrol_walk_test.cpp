/*
 * Drives the patrol thrower's waypoint helpers and its patrol step in simulated guest memory. The
 * fixture lays out a four-point path asset, the constants and the case tables, and fakes the
 * called routines so that most of them note their name in log_. A test calls points() for the path
 * position and state() for the animation and distance, in either order, then runs one step and
 * checks the log and the object's fields. The helpers themselves are not faked, so a step through
 * the waiting or walking state also exercises them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <numbers>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_8.h"

namespace patrol_walk_test {

using namespace entity8_support;
constexpr uint32_t kAsset = 0x7C8000;
constexpr uint32_t kEntries = 0x7C8100;

// The members at the end are the fakes' answers, read at each call: assigning asset_, sector_ or
// dist_ in a test is enough to change what the next step sees.
class PatrolWalkTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    st32(kObject + 1220, 0x0B000005);
    // The list field holds the distance from itself to the entries, not an address.
    st32(kAsset + 76, kEntries - (kAsset + 76));
    // The x of each point is ten times its index, so the loaded target shows which entry was read.
    for (uint32_t i = 0; i < 4; ++i) put_floats(kEntries + 40 * i, {float(10 * i), 1.0f, 2.0f});
    stf32(guest_data::FloatHalf, 0.5f);
    // With the default radius of 10 these give a strike below 2 and an attack between 6 and 10 - 1
    // = 9. FloatFive is 1 here, and it is also the distance at which a walk counts as having
    // reached its point.
    stf32(guest_data::Float_2F7754, 2.0f);
    stf32(guest_data::FloatTen, 6.0f);
    stf32(guest_data::FloatFive, 1.0f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::Float_2EE920, 0.5f);
    uint32_t b = guest_addr::PatrolThrowerObject_PatrolStep;
    // Covers ids 0x02 to 0x61, 96 bytes. Case 4 is the handler that answers 0, so ids not listed
    // below are reported as not handled.
    guest_fill(guest_data::PatrolThrowerObject_PatrolStep_CaseIndex, 4, 0x61 - 0x02 + 1);
    st8(guest_data::PatrolThrowerObject_PatrolStep_CaseIndex + 0, 0);     // 0x02 wait
    st8(guest_data::PatrolThrowerObject_PatrolStep_CaseIndex + 0x28, 1);  // 0x2A react
    st8(guest_data::PatrolThrowerObject_PatrolStep_CaseIndex + 0x0B, 2);  // 0x0D arrive
    st8(guest_data::PatrolThrowerObject_PatrolStep_CaseIndex + 0x3E, 3);  // 0x40 walk
    // The words are in case order and must equal the handler offsets the step compares with; any
    // other value would make it jump to that address.
    put_words(guest_data::PatrolThrowerObject_PatrolStep_JumpTable, {b + 0x3B, b + 0xD3, b + 0x1D3, b + 0x205, b + 0x466});
    fake(guest_addr::AssetManager_Find, "Find").pops(4).does([this](GuestContext& g, const FakeCall&) { g.g_eax = asset_; });
    auto note = [this](const std::string& s) { log_.push_back(s); };
    fake(guest_addr::Object_RequestAnimationWithPhase, "request").pops(12).does([note](GuestContext&, const FakeCall& f) {
      char t[64];
      std::snprintf(t, sizeof t, "request %X %g", f.args[0] & 0xFFF, f.arg_f32(1));
      note(t);
    });
    fake(guest_addr::Object_SetPhase1028, "loop").pops(4).does([note](GuestContext&, const FakeCall&) { note("loop"); });
    fake(guest_addr::WanderingShooter_CheckCharacterFlags, "react").does([note](GuestContext& g, const FakeCall&) { note("react"); g.g_eax = 0; });
    fake(guest_addr::HitDropObject_UpdateHitAnimation, "hit").does([note](GuestContext& g, const FakeCall&) { note("hit"); g.g_eax = 0; });
    fake(guest_addr::PhasedObject_IsCountdownAbove, "running").does([note, this](GuestContext& g, const FakeCall&) {
      note("running");
      g.g_eax = running_;
    });
    fake(guest_addr::Object_HeadingSectorToPoint, "sector").pops(16).does([note, this](GuestContext& g, const FakeCall&) {
      note("sector");
      g.g_eax = static_cast<uint32_t>(sector_);
    });
    slot_fake(34, "slot34").pops(4).returns_st0(0.0).does([note](GuestContext&, const FakeCall&) { note("slot34"); });
    fake(guest_addr::GameObject_ApplyModelDeltaFull, "delta").pops(4).does([note](GuestContext&, const FakeCall& f) {
      note("delta " + std::to_string(f.args[0]));
    });
    // The fixed answer 0.25 is neither noted in the log nor related to the positions; it is
    // recognised later as the phase stored by the walking state.
    fake(guest_addr::Object_RelativeHeadingToPoint, "heading").pops(16).returns_st0(0.25);
    // The distance to the waypoint comes from dist_ and not from the positions, so arrival can be
    // tested apart from steering.
    fake(guest_addr::DistanceXZ, "DistanceXZ").does([this](GuestContext& g, const FakeCall&) { g.fpush(dist_); });
    // No wrapping takes place, so expected headings are plain sums such as 0 + pi.
    fake(guest_addr::WrapAngle, "wrap").does([](GuestContext& g, const FakeCall& f) { g.fpush(f.arg_f32(0)); });
    fake(guest_addr::AnimationKeyedSpawner_SwitchOn, "partOn").pops(4).does([note](GuestContext&, const FakeCall&) { note("partOn"); });
    fake(guest_addr::AnimationKeyedSpawner_SwitchOff, "partOff").pops(4).does([note](GuestContext&, const FakeCall&) { note("partOff"); });
    fake(guest_addr::PatrolThrowerObject_LaunchAtCharacter, "launch").does([note](GuestContext&, const FakeCall&) { note("launch"); });
  }
  // The count goes into both the asset and the object, since the helpers use the object's copy.
  // The signal word is overwritten: bit 0 marks the path as bound, bit 1 walks backwards, and the
  // rest, the stop bit included, are cleared.
  void points(int32_t count, int32_t index, bool backwards) {
    st32(kAsset + 72, static_cast<uint32_t>(count));
    st32(kObject + 1244, static_cast<uint32_t>(count));
    st32(kObject + 1240, static_cast<uint32_t>(index));
    st32(kObject + 1208, 1u | (backwards ? 2u : 0u));
  }
  // Leaves the phase, the event and the signals alone; a test that depends on them has to write
  // them itself.
  void state(uint32_t id, bool ended, float d, float radius = 10.0f) {
    log_.clear();
    st32(kObject + 1024, id);
    st8(kObject + 1032, ended ? 1 : 0);
    stf32(kObject + 1204, d);
    stf32(kObject + 1228, radius);
  }
  // The argument is an arbitrary value, and the 4 confirms that the step removes it from the
  // stack.
  uint8_t step() {
    EXPECT_EQ(call_this(PatrolThrowerObject_PatrolStep, kObject, 0x1234u), 4);
    return c.al();
  }
  uint32_t asset_ = kAsset;
  uint32_t running_ = 0;
  int32_t sector_ = 0;
  // Above the arrival distance of 1, so by default a walking object has not reached its point.
  double dist_ = 5.0;
  std::vector<std::string> log_;
};

TEST_F(PatrolWalkTest, NextWaypointWalksBackAndForth) {
  // The two-point rows are the shortest list that can be walked: from index 1 forwards the result
  // is 2 - 2 = 0 and backwards, from 0 backwards it is 1 and forwards.
  struct Case {
    int32_t count, index;
    bool backwards;
    int32_t index_out;
    bool backwards_out;
  } cases[] = {{4, 1, false, 2, false}, {4, 3, false, 2, true}, {4, 2, true, 1, true}, {4, 0, true, 1, false},
               {2, 1, false, 0, true}, {2, 0, true, 1, false}};
  for (const auto& k : cases) {
    points(k.count, k.index, k.backwards);
    call_this(PatrolThrowerObject_NextWaypoint, kObject);
    EXPECT_EQ(lds32(kObject + 1240), k.index_out);
    EXPECT_EQ((ld32(kObject + 1208) & 2) != 0, k.backwards_out);
    // For index 2 the target must be 20, 1, 2 and a w of 0, which shows that the index and the
    // loaded point stay in step.
    EXPECT_EQ(floats_at(kObject + 1248, 4), (std::vector<float>{float(10 * k.index_out), 1.0f, 2.0f, 0.0f}));
  }
  // A one-point list keeps its point; a missing asset drops the list.
  points(1, 0, false);
  // Going forwards from the only point gives index -1, which has to be refused, leaving the stored
  // 0.
  call_this(PatrolThrowerObject_NextWaypoint, kObject);
  EXPECT_EQ(lds32(kObject + 1240), 0);
  points(4, 1, false);
  asset_ = 0;
  // The index moves on before the lookup fails, so the checks are on the path id and the bound
  // bit.
  call_this(PatrolThrowerObject_NextWaypoint, kObject);
  EXPECT_EQ(ld32(kObject + 1220), 0u);
  EXPECT_EQ(ld32(kObject + 1208) & 1, 0u);
}

TEST_F(PatrolWalkTest, RandomWaypointsComeFromThePicker) {
  // This flag switches from the list walk to the picker; the index and count are not set because
  // that route does not use them.
  st32(kObject + 1188, 4);
  auto& pick = fake(guest_addr::Object_PickAssetPointAwayFrom, "pick").pops(16).does([](GuestContext& g, const FakeCall& f) {
    // The picker writes through the pointer it is given, and the values 5 to 8 must all reach the
    // target point.
    for (uint32_t i = 0; i < 4; ++i) stf32(f.args[0] + 4 * i, static_cast<float>(5 + i));
    g.g_eax = f.args[0];
  });
  call_this(PatrolThrowerObject_NextWaypoint, kObject);
  EXPECT_EQ(pick.call(0).args[1], 0x0B000005u);
  EXPECT_EQ(pick.call(0).arg_f32(2), 10.0f);
  EXPECT_EQ(pick.call(0).args[3], 0u);
  EXPECT_EQ(floats_at(kObject + 1248, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));  // all four words
}

TEST_F(PatrolWalkTest, StepAlongPathStopsAtTheEnds) {
  // At the last point going forwards, and at the first going backwards, the answer is 0 and the
  // index must not move; the direction is not reversed either.
  points(4, 3, false);
  call_this(PatrolThrowerObject_StepAlongPath, kObject);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(lds32(kObject + 1240), 3);
  points(4, 0, true);
  call_this(PatrolThrowerObject_StepAlongPath, kObject);
  EXPECT_EQ(c.al(), 0);
  points(4, 2, true);
  call_this(PatrolThrowerObject_StepAlongPath, kObject);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(lds32(kObject + 1240), 1);
  // Index 2 going backwards becomes 1, whose x is 10.
  EXPECT_EQ(ldf32(kObject + 1248), 10.0f);
}

TEST_F(PatrolWalkTest, TurnRequestsOnlyOffToASide) {
  // A negative sector must survive the trip through the unsigned result register and arrive as
  // phase -2.
  sector_ = -2;
  call_this(PatrolThrowerObject_TurnTowardTarget, kObject);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(log_, (std::vector<std::string>{"sector", "request 61 -2"}));
  log_.clear();
  sector_ = 0;
  call_this(PatrolThrowerObject_TurnTowardTarget, kObject);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"sector"}));
}

TEST_F(PatrolWalkTest, PatrolStates) {
  // Called once for the whole table: it binds the path, so the waiting state asks the countdown,
  // and leaves the two follow-up signals clear. The waiting row moves the index from 1 to 2, which
  // no other row looks at.
  points(4, 1, false);
  struct Case {
    uint32_t id;
    bool ended;
    float d, phase;
    uint32_t event;
    std::vector<std::string> log;
    uint8_t al;
  } cases[] = {
      {0x09000062, true, 20.0f, 0.25f, 0, {"delta 4", "request D 1"}, 1},
      {0x09000062, true, 5.0f, 0.75f, 0, {"delta 4", "request 29 0"}, 1},
      {0x09000062, true, 20.0f, 0.75f, 0, {"delta 4", "request 2 -1000"}, 1},
      {0x09000002, false, 5.0f, 0.0f, 0, {"hit", "request 29 0"}, 1},
      {0x09000002, true, 20.0f, 0.0f, 0, {"hit", "running", "sector", "request 62 0"}, 1},
      {0x0900002A, false, 1.0f, 0.0f, 0, {"react", "hit", "slot34", "request 27 -1000"}, 1},
      {0x0900002A, false, 7.0f, 0.0f, 0, {"react", "hit", "slot34", "request D3 -1000"}, 1},
      {0x0900002A, false, 9.5f, 0.0f, 0, {"react", "hit", "slot34"}, 1},  // in the radius, past the band
      {0x0900002A, false, 11.0f, 0.0f, 0, {"react", "hit", "slot34", "request 29 1"}, 1},
      {0x0900000D, true, 11.0f, 0.0f, 0, {"delta 1", "request 62 0"}, 1},
      {0x090000D3, true, 11.0f, 0.0f, 0x1600002E, {"react", "hit", "slot34", "partOff", "launch", "request 167 -1000"}, 1},
      {0x09000125, true, 11.0f, 0.0f, 0x1600002F, {"react", "hit", "partOn", "request 2 0"}, 1},
      {0x09000167, true, 11.0f, 0.0f, 0, {"react", "hit", "request 125 -1000"}, 1},
      {0x09000050, true, 11.0f, 0.0f, 0, {}, 0},
      {0x09000300, true, 11.0f, 0.0f, 0, {}, 0},
  };
  // The three set-off rows differ only in phase and distance: 0.25 walks on, 0.75 looks out at
  // distance 5 and idles at 20. Row 0x50 is inside the table with the default case and 0x300 is
  // outside it; both must answer 0 without a call.
  for (const auto& k : cases) {
    state(k.id, k.ended, k.d);
    // Written after state(), which leaves these two fields as the previous row set them.
    stf32(kObject + 1028, k.phase);
    st32(kObject + 588, k.event);
    EXPECT_EQ(step(), k.al) << std::hex << k.id;
    EXPECT_EQ(log_, k.log) << std::hex << k.id << " " << k.d;
  }
}

// The attack band's outer bound, radius 100.1 - 0.3 = 99.7999985, is compared as the x87 keeps it:
// a distance of 99.7999954 (the difference rounded to a float) lies inside the band at 0x037F and
// on its edge at 0x007F (worked out apart with exact fractions).
TEST_F(PatrolWalkTest, AttackBandBoundAtBothPrecisions) {
  points(4, 1, false);
  stf32(guest_data::FloatFive, 0.3f);
  const struct {
    uint16_t cw;
    std::vector<std::string> log;
  } cases[] = {{0x037F, {"react", "hit", "slot34", "request D3 -1000"}}, {0x007F, {"react", "hit", "slot34"}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    // The control word's precision field selects extended precision for 0x037F and single for
    // 0x007F, so only the subtraction inside the step differs between the two runs.
    c.g_fpu_cw = k.cw;
    // In the single precision run the bound rounds to this very distance, and since the comparison
    // is strict the attack is refused. The distance is still within the radius and the animation
    // has not ended, so nothing is requested.
    state(0x0900002A, false, std::bit_cast<float>(0x42C79999u), 100.1f);
    st32(kObject + 588, 0);
    step();
    EXPECT_EQ(log_, k.log);
  }
}

TEST_F(PatrolWalkTest, FollowUpHandlesBit29BeforeBit28) {
  // Sets bits 28 and 29 together. Bit 29 gives phase 0 and is used up, while bit 28 must remain
  // for the next follow-up.
  st32(kObject + 1208, 3u << 28);
  state(0x09000167, true, 11.0f);
  step();
  EXPECT_EQ(log_, (std::vector<std::string>{"react", "hit", "request 91 0"}));
  EXPECT_EQ(ld32(kObject + 1208), 1u << 28);
}

TEST_F(PatrolWalkTest, WalkingStepsToTheNextPointOrStops) {
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  stf32(kScene + 220, 0.0f);
  points(4, 1, false);
  // The direction from the origin gives atan2(0, 5) = 0, so the heading is pi; with a yaw of 0 and
  // a turning fraction of 0.5 the new yaw is pi / 2.
  put_floats(kObject + 1248, {0.0f, 0.0f, 5.0f, 0.0f});  // straight ahead: heading atan2(0, 5) + pi
  // Below the arrival distance of 1, so this step and the next both try to move on along the path.
  dist_ = 0.5;
  state(0x09000040, false, 20.0f);
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(lds32(kObject + 1240), 2);          // stepped on, no stop
  EXPECT_EQ(ld32(kObject + 1208) & 0x08000000u, 0u);
  EXPECT_EQ(ldf32(kObject + 1028), 0.25f);
  EXPECT_NEAR(ldf32(kScene + 220), 0.5 * std::numbers::pi, 1e-6);  // half of the way round
  // At the end of the list: the stop bit, and at the end of the cycle the set-off with phase 1.
  points(4, 3, false);
  state(0x09000040, true, 20.0f);
  step();
  // The bit is set and cleared again within the same step because the cycle has ended, so the
  // request in the log is the evidence that the walk stopped.
  EXPECT_EQ(ld32(kObject + 1208) & 0x08000000u, 0u);
  EXPECT_EQ(log_.back(), "request 62 1");
  // The character within the radius stops the walk at the end of the cycle too.
  points(4, 1, false);
  // Far from the waypoint again, so the stop can come only from the character's distance of 5
  // within the radius of 10, and the index has to stay at 1.
  dist_ = 5.0;
  state(0x09000040, false, 5.0f);
  step();
  // The cycle has not ended yet, so the bit must still be there to stop the walk later.
  EXPECT_NE(ld32(kObject + 1208) & 0x08000000u, 0u);
  EXPECT_EQ(lds32(kObject + 1240), 1);
}

}  // namespace patrol_walk_test
