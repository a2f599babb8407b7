/*
 * Runs SinkingBehaviourObject_Step against faked callees and checks which calls it makes, with
 * which arguments, and what it leaves in guest memory. The fixture lays out an object, its scene
 * object, a vtable and the state table, then run() sets a state and an event and steps once.
 * Expected logs are built by with(), which puts the two opening calls before a body's own calls
 * and a finish after them. Guest memory keeps its contents between runs within a test, so each
 * case must set again the fields that an earlier run may have changed.
 */
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace sinking_step_test {

// The blocks are 0x10000 bytes apart, so field offsets in the low thousands cannot run from one
// into the next.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kLinked = 0x530000;
constexpr uint32_t kFirst = 0x540000;
constexpr uint32_t kArea = 0x550000;
constexpr uint32_t kSlots = 0x560000;  // fakes of the object's virtual slots, 16 bytes apart
constexpr uint32_t kHit = 0x16000004;
constexpr uint32_t kSpawnEvent = 0x16000023;
constexpr uint32_t kDetach = 0x1600001A;

// The state table of the test: state 9 + i runs body i.
constexpr uint32_t kBodies[10] = {0x5D259, 0x5D2A9, 0x5D2F4, 0x5D35B, 0x5D37A,
                                  0x5D4FF, 0x5D520, 0x5D627, 0x5D643, 0x5D4E5};
// The order must match kBodies entry for entry, since the value is the table index plus 9: kFinish
// is 14 and picks the entry at index 5.
enum State : uint32_t {
  kHitReturn = 9, kHitReact, kTimerA, kHitOrIdle, kEffect, kFinish, kWalk, kHitIdleFar, kFallSink, kHitIdle
};

// Finish 3 has no list of its own; it is Slot40 alone, and the walk test writes its logs out in
// full.
const std::vector<std::string> kFinish1 = {"Slot34", "LinkedBits", "Slot40"};
const std::vector<std::string> kFinish2 = {"LinkedBits", "Slot40"};

// Only for steps that reach finish 1 or 2; a step that returns early or jumps away is compared
// with a full list instead.
std::vector<std::string> with(std::vector<std::string> body, const std::vector<std::string>& finish) {
  std::vector<std::string> all = {"Axes", "Slot43"};
  all.insert(all.end(), body.begin(), body.end());
  all.insert(all.end(), finish.begin(), finish.end());
  return all;
}

// Holds the fakes whose arguments or results several tests need; fakes used by a single test are
// made there. The byte count given to pops() matches the arguments each callee takes off the
// stack, four for each word.
class SinkingStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The first word of the object is its vtable, the second its scene object.
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 1224, kArea);
    st32(kScene + 328, kLinked);
    for (uint32_t i = 0; i < 10; ++i) st32(guest_data::SinkingBehaviourObject_Step_JumpTable + 4 * i, kBodies[i]);
    // Slot n is read from the vtable at 4 * n and leads to the fake at 16 * n: slot 34 is the word
    // at 0x520088, pointing to 0x560220.
    for (uint32_t slot : {34u, 40u, 43u, 122u, 124u}) st32(kVtable + 4 * slot, kSlots + 16 * slot);
    // Leaves a value on the x87 stack, as the real slot does, so the step has something to drop.
    slot34_ = &fake(kSlots + 16 * 34, "Slot34").pops(4).returns_st0(9.0);
    fake(kSlots + 16 * 40, "Slot40");
    fake(kSlots + 16 * 43, "Slot43");
    slot122_ = &fake(kSlots + 16 * 122, "Slot122").pops(4);
    fake(kSlots + 16 * 124, "Slot124");
    axes_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    bits_ = &fake(guest_addr::GameObject_SetLinkedWordBits, "LinkedBits").pops(4);
    s9_ = &fake(guest_addr::BehaviourObject_EnterState9, "State9").pops(8);
    s10_ = &fake(guest_addr::BehaviourObject_EnterState10, "State10").pops(8);
    s11_ = &fake(guest_addr::BehaviourObject_EnterState11, "State11").pops(8);
    fake(guest_addr::SinkingBehaviourObject_ReactToHit, "ReactToHit");
    stf32(guest_data::GameClock, 50.0f);
    put_floats(guest_data::DefaultOrientation, {0, 0, 0, 1});
    // Simple values that make the expected results easy to work out by hand; the sinking test
    // replaces one of them for a while.
    stf32(guest_data::Float_2F7758, 0.4f);
    stf32(guest_data::Float_2FD954, 0.5f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatPi, 3.14159265f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::Float_306E5C, 1.0f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::Float_2F61A0, 0.5f);
  }
  // The log is cleared first, so call(0) in a test means the first call of the latest run. Both
  // words are written every time because a body may have cleared the event.
  void run(uint32_t state, uint32_t event) {
    clear_calls();
    st32(kObj + 956, state);
    st32(kObj + 588, event);
    EXPECT_EQ(call_this(SinkingBehaviourObject_Step, kObj), 0);
  }
  FakeGuestFunction* slot34_;
  FakeGuestFunction* slot122_;
  FakeGuestFunction* axes_;
  FakeGuestFunction* bits_;
  FakeGuestFunction* s9_;
  FakeGuestFunction* s10_;
  FakeGuestFunction* s11_;
};

TEST_F(SinkingStepTest, StatesOutsideTheTableOnlyFinish) {
  // 8 and 19 are the nearest states on either side of the table; 0 and 0xFFFFFFFF show that the
  // unsigned subtraction does not wrap into it.
  for (uint32_t state : {0u, 8u, 19u, 0xFFFFFFFFu}) {
    run(state, kHit);
    EXPECT_EQ(call_log(), with({}, kFinish2)) << state;
    EXPECT_EQ(c.g_eax, 2u);
  }
  EXPECT_EQ(axes_->calls().back().args[0], kObj + 1020);
  EXPECT_EQ(bits_->calls().back().args[0], 0x20u);
  // A state inside the table whose body does nothing must look the same as one outside it, even
  // with a hit pending.
  run(kFinish, kHit);
  EXPECT_EQ(call_log(), with({}, kFinish2));
}

TEST_F(SinkingStepTest, HitReturnsToTheRememberedState) {
  struct Case {
    uint32_t event, back;
    std::vector<std::string> body;
  };
  // Return state 12 shows that a hit with no matching state enters nothing, and the last case that
  // a return state of 9 does nothing without a hit.
  for (const Case& k : {Case{kHit, 9, {"State9"}}, Case{kHit, 11, {"State11"}}, Case{kHit, 12, {}}, Case{0, 9, {}}}) {
    st32(kObj + 1216, k.back);
    run(kHitReturn, k.event);
    EXPECT_EQ(call_log(), with(k.body, kFinish1));
    EXPECT_EQ(c.g_eax, 2u);
    // The range can only be checked in the case that made the call, as the other cases leave no
    // recorded call to read.
    if (k.body == std::vector<std::string>{"State9"}) {
      EXPECT_EQ(s9_->call(0).arg_f32(0), 55.0f);
    }
    if (k.body == std::vector<std::string>{"State11"}) {
      EXPECT_EQ(s11_->call(0).arg_f32(0), 25.0f);
    }
    EXPECT_EQ(slot34_->call(0).arg_f32(0), 0.1f);
  }
}

TEST_F(SinkingStepTest, HitReactAsksTheObject) {
  for (uint32_t react : {1u, 0u}) {
    slot122_->returns(react);
    run(kHitReact, kHit);
    // The query's answer alone decides between the two states; the finish is the same for both.
    EXPECT_EQ(call_log(), with({"Slot122", react ? "State10" : "State9"}, kFinish2));
    EXPECT_EQ(ld32(kObj + 588), 0u);
    EXPECT_EQ(slot122_->call(0).args[0], 1u);
    if (react) {
      EXPECT_EQ(s10_->call(0).arg_f32(0), 0.0f);
      EXPECT_EQ(s10_->call(0).args[1], 11u);
    }
  }
  // Without a hit the object is not even asked, so Slot122 is missing from the log.
  run(kHitReact, 0);
  EXPECT_EQ(call_log(), with({}, kFinish2));
}

TEST_F(SinkingStepTest, TimerABody) {
  auto& update = fake(guest_addr::CountdownTimer_Update, "TimerA");
  auto& distance = fake(guest_addr::SinkingBehaviourObject_ReactToDistance, "Distance");
  struct Case {
    uint32_t expired, reacted, event, react;
    std::vector<std::string> log;
    uint32_t event_after;
  };
  // Columns are timer expired, distance reaction acted, event, answer of slot 122, expected log
  // and the event left over. In the first case the reaction ends the body early, so the hit stays
  // in the object; in the second it declines, and the hit is handled and cleared.
  const std::vector<Case> cases = {
      {1, 1, kHit, 0, with({"TimerA", "Distance"}, kFinish2), kHit},
      {1, 0, kHit, 1, with({"TimerA", "Distance", "Slot122", "State11"}, kFinish1), 0},
      {0, 0, kHit, 0, with({"TimerA", "Slot122", "State10"}, kFinish1), 0},
      {0, 0, 0, 0, with({"TimerA"}, kFinish1), 0},
  };
  for (const Case& k : cases) {
    update.returns(k.expired);
    distance.returns(k.reacted);
    slot122_->returns(k.react);
    run(kTimerA, k.event);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(ld32(kObj + 588), k.event_after);
    EXPECT_EQ(update.call(0).ecx, kObj + 1228);
    // Only the cases in which slot 122 answers no reach state 10, so the check depends on whether
    // it was called.
    if (s10_->count() != 0) {
      EXPECT_EQ(s10_->call(0).arg_f32(0), 1.0f);
      EXPECT_EQ(s10_->call(0).args[1], 9u);
    }
  }
}

TEST_F(SinkingStepTest, HitOrIdleStep) {
  run(kHitOrIdle, kHit);
  EXPECT_EQ(call_log(), with({"ReactToHit"}, kFinish1));
  // Any event other than the hit takes the idle path; 7 stands for all of them.
  run(kHitOrIdle, 7);
  EXPECT_EQ(call_log(), with({"Slot124"}, kFinish1));
}

TEST_F(SinkingStepTest, HitIdleBodies) {
  run(kHitIdle, kHit);
  EXPECT_EQ(call_log(), with({"State11"}, kFinish2));
  EXPECT_EQ(s11_->calls().back().arg_f32(0), 25.0f);
  run(kHitIdleFar, kHit);
  EXPECT_EQ(call_log(), with({"State11"}, kFinish2));
  // The bits are those of the largest finite float, so this range is in effect unlimited, against
  // 25 in the body above.
  EXPECT_EQ(s11_->calls().back().arg_f32(0), std::bit_cast<float>(0x7F7FFFFFu));
  run(kHitIdleFar, 0);
  EXPECT_EQ(call_log(), with({}, kFinish2));
}

TEST_F(SinkingStepTest, EffectSpawnAtTheAttachmentPoint) {
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [](GuestContext& g, const FakeCall& k) {
        const float p[4] = {1, 2, 3, 4};
        // The second argument is the guest address of the step's local point, which the query is
        // expected to fill.
        for (int i = 0; i < 4; ++i) stf32(k.args[1] + 4 * i, p[i]);
        g.g_eax = 1;
      });
  auto& first = fake(guest_addr::SceneObject_GetFirstAttachment, "First").returns(kFirst);
  std::vector<uint32_t> w;
  // The arguments are read from the stack while the call is running: the word at ESP is the return
  // address, so the twelve arguments start 4 bytes above it.
  fake(guest_addr::SpawnAtPosition, "Spawn").does([&](GuestContext&, const FakeCall& k) {
    w.clear();
    for (uint32_t i = 0; i < 12; ++i) w.push_back(ld32(k.esp + 4 + 4 * i));
  });
  st32(kFirst + 28, 0x777);
  run(kEffect, kSpawnEvent);
  EXPECT_EQ(call_log(), with({"Query", "First", "Spawn"}, kFinish1));
  EXPECT_EQ(query.call(0).ecx, kScene);
  EXPECT_EQ(query.call(0).args[0], 0x1000002Fu);
  EXPECT_EQ(query.call(0).args[2], 0x10u);
  EXPECT_EQ(query.call(0).args[3], 0u);
  EXPECT_EQ(first.call(0).ecx, kScene);
  EXPECT_EQ(floats_at(kObj + 1244, 4), (std::vector<float>{1, 2, 3, 4}));
  // Timer B holds the time left and then the clock it was started from, here the 50 set by the
  // fixture.
  EXPECT_EQ(floats_at(kObj + 1236, 2), (std::vector<float>{0.4f, 50.0f}));
  // Record, type, the point, the default orientation 0, 0, 0, 1, then 0 and a scale word of 1.0
  // compared as bits.
  EXPECT_EQ(w, (std::vector<uint32_t>{0x777u, 0x040000D9u, bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f), 0, 0, 0,
                                       bits(1.0f), 0, bits(1.0f)}));
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // No attachment answers: no spawn, the event is still cleared.
  query.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  run(kEffect, kSpawnEvent);
  EXPECT_EQ(call_log(), with({"Query"}, kFinish1));
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // Timer B was started by the first run, yet a hit is handled before the timer is looked at.
  run(kEffect, kHit);
  EXPECT_EQ(call_log(), with({"ReactToHit"}, kFinish1));
}

TEST_F(SinkingStepTest, EffectRegionFollowsTimerB) {
  auto& tick = fake(guest_addr::CountdownTimer_TickRunning, "Tick");
  auto& emitter = fake(guest_addr::GameObject_UpdatePoint41, "Emitter").pops(4);
  fake(guest_addr::CountdownTimer_UpdateB, "TimerB").returns_st0(0.15);
  auto& at = fake(guest_addr::GameObject_TestActiveCharacterAtPoint, "AtPoint").pops(8);
  tick.returns(0);
  run(kEffect, 0);
  EXPECT_EQ(call_log(), with({"Tick"}, kFinish1));
  EXPECT_EQ(tick.calls().back().ecx, kObj + 1236);
  for (uint32_t inside : {0u, 1u}) {
    tick.returns(1);
    at.returns(inside);
    // The bit at 0x1000 is there beforehand to show that the step adds its own bit and keeps the
    // others.
    st32(kObj + 1220, 0x1000);
    run(kEffect, 0);
    EXPECT_EQ(call_log(), with({"Tick", "Emitter", "TimerB", "AtPoint"}, kFinish1));
    EXPECT_EQ(emitter.calls().back().args[0], 0x1900000Au);
    // (0.4 - 0.15) * 0.5 * 4.0
    float want = static_cast<float>(static_cast<float>(static_cast<float>(0.4f - 0.15) * 0.5f) * 4.0f);
    // Comes to 0.5; the nested casts round after each operation, as the step does.
    EXPECT_FLOAT_EQ(ldf32(kObj + 1260), want);
    EXPECT_EQ(at.calls().back().args[0], 0x20u);
    // The region passed is the effect point itself, with the radius stored right behind its 16
    // bytes at 1260.
    EXPECT_EQ(at.calls().back().args[1], kObj + 1244);
    EXPECT_EQ(ld32(kObj + 1220), inside ? 0x1002u : 0x1000u);
  }
}

TEST_F(SinkingStepTest, WalkInsideAndOutsideTheArea) {
  auto& test = fake(guest_addr::PointListAsset_TestPosition, "InArea").pops(4);
  fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  // Writes only the height of the ground, the one component the step reads back.
  auto& ground = fake(guest_addr::FindGroundBelowPoint, "Ground").does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[4] + 4, -3.0f);
  });
  auto& flag = fake(guest_addr::SetProgressFlag, "SetFlag").pops(4);
  auto& exit = fake(guest_addr::BehaviourObject_RunExitSequence, "Exit").pops(8);
  put_floats(kScene + 200, {10, 5, 20, 1});
  // The rotation starts at 216, so 220 is its Y component, the yaw.
  stf32(kScene + 220, 0.0f);
  st32(kObj + 1276, 0x440000AB);
  // Inside with a hit: idle; the linked object's bit 0x20 cleared; no linked-bits finish.
  test.returns(1);
  st8(kLinked + 8, 0x21);
  run(kWalk, kHit);
  // LinkedBits must be missing: it would be called with the very bit this body has just cleared.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Axes", "Slot43", "Delta", "InArea", "State11", "Slot40"}));
  EXPECT_EQ(test.calls().back().ecx, kArea);
  EXPECT_EQ(test.calls().back().args[0], kScene + 200);
  EXPECT_EQ(ld8(kLinked + 8), 0x01u);
  // Outside: the probe 3 units along yaw + pi, the surface, the flag and the exit.
  test.returns(0);
  st8(kLinked + 8, 0x20);
  st32(kObj + 952, 0);
  run(kWalk, 0);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Axes", "Slot43", "Delta", "InArea", "Ground", "SetFlag", "Exit", "Slot40"}));
  const FakeCall& g = ground.calls().back();
  // Compared with a tolerance because the float nearest to pi does not give a sine of exactly 0.
  EXPECT_NEAR(g.arg_f32(0), 10.0f, 1e-5);
  EXPECT_EQ(g.arg_f32(1), 5.0f);
  EXPECT_NEAR(g.arg_f32(2), 23.0f, 1e-5);
  EXPECT_EQ(g.arg_f32(3), 1.0f);
  EXPECT_EQ(g.args[5], 0u);
  // The ground at -3 plus the 0.5 set by the fixture.
  EXPECT_EQ(ldf32(kObj + 1268), -2.5f);
  EXPECT_EQ(flag.calls().back().ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag.calls().back().args[0], 0x440000ABu);
  EXPECT_EQ(ld32(kObj + 952), 0x20u);
  EXPECT_EQ(exit.calls().back().args[0], 0u);
  EXPECT_EQ(ld8(kLinked + 8), 0u);
  // Without a linked object nothing is cleared.
  st32(kScene + 328, 0);
  run(kWalk, 0);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(SinkingStepTest, FallMovesByTheTurnedAnimationDelta) {
  // Only Y is written, so the other components are right only if the step zeroed the offset
  // beforehand.
  fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0] + 4, -2.0f);
  });
  auto& rot = fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8).does([](GuestContext&, const FakeCall& k) {
    // Every fifth element is on the diagonal, which makes an identity matrix: the turned offset
    // equals the offset itself.
    for (int i = 0; i < 16; ++i) stf32(k.ecx + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  });
  auto& set = fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4);
  std::vector<float> moved;
  // Copied during the call because the position lies in a local of the step that is gone once it
  // returns.
  set.does([&](GuestContext&, const FakeCall& k) { moved = floats_at(k.args[0], 4); });
  put_floats(kScene + 200, {1, 5, 2, 1});
  stf32(kObj + 1268, 4.0f);
  st32(kObj + 952, 0);
  run(kFallSink, 0);
  EXPECT_EQ(call_log(), with({"Offset", "Rotation", "SetPosition"}, kFinish2));
  EXPECT_EQ(rot.calls().back().args[0], kScene + 216);
  EXPECT_EQ(rot.calls().back().args[1], 4u);
  EXPECT_EQ(set.calls().back().ecx, kScene);
  // Only the height changes, 5 - 2 = 3. W stays 1, which shows that the offset's W of 0 was added.
  EXPECT_EQ(moved, (std::vector<float>{1, 3, 2, 1}));
}

TEST_F(SinkingStepTest, SurfaceReachedSplashesAndStartsTheSinking) {
  fake(guest_addr::SceneObject_GetFirstAttachment, "First").returns(kFirst);
  fake(guest_addr::GameObject_GetPointPosition, "Point").pops(4).does([](GuestContext&, const FakeCall& k) {
    const float p[4] = {7, 8, 9, 1};
    for (int i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, p[i]);
  });
  std::vector<uint32_t> w;
  fake(guest_addr::SpawnAtPosition, "Spawn").does([&](GuestContext&, const FakeCall& k) {
    w.clear();
    for (uint32_t i = 0; i < 12; ++i) w.push_back(ld32(k.esp + 4 + 4 * i));
  });
  st32(kFirst + 28, 0x888);
  // 4 equals the surface height, so it tests the edge at which the fall ends; NaN compares false
  // with everything and must not end it.
  for (float y : {4.0f, std::nanf("")}) {
    put_floats(kScene + 200, {1, y, 2, 1});
    stf32(kObj + 1268, 4.0f);
    // A leftover speed of 9 shows that the sinking starts again from 0.
    stf32(kObj + 1272, 9.0f);
    st32(kObj + 952, 0);
    run(kFallSink, 0);
    if (std::isnan(y)) {
      // An unordered height counts as above: still falling.
      EXPECT_EQ(ld32(kObj + 952), 0u);
      continue;
    }
    EXPECT_EQ(call_log(), with({"First", "Point", "Spawn"}, kFinish2));
    // X, z and w are those of the point, 7, 9 and 1, while the height is 4 - 0.5 = 3.5 and not the
    // point's 8.
    EXPECT_EQ(w, (std::vector<uint32_t>{0x888u, 0x0400006Au, bits(7.0f), bits(3.5f), bits(9.0f), bits(1.0f), 0, 0, 0,
                                         bits(1.0f), 0, bits(1.0f)}));
    EXPECT_EQ(ldf32(kObj + 1272), 0.0f);
    EXPECT_EQ(ld32(kObj + 952), 0x10u);
    // The surface height of 4 lowered by 1 is where the sinking will end.
    EXPECT_EQ(ldf32(kObj + 1268), 3.0f);
  }
}

TEST_F(SinkingStepTest, SinkingEasesTheSpeedAndEndsBelowTheHeight) {
  auto& spawn_at = fake(guest_addr::BehaviourObject_SpawnAtPoint, "SpawnAtPoint").pops(4).returns(0xFFFFFFFFu);
  st32(kObj + 952, 0x10);
  // The speed aimed at is 0.25 here: a speed of 0.25 stays; y 5 - 0.25 against heights either side.
  stf32(guest_data::FloatHundredth, 0.25f);
  // The new height is 5 - 0.25 = 4.75. Against 4 the object keeps sinking; against 4.75 it is no
  // longer above, so equality already ends it.
  for (float h : {4.0f, 4.75f}) {
    put_floats(kScene + 200, {1, 5, 2, 1});
    // Set beforehand so that the step's clearing of the byte can be seen.
    st8(kScene + 126, 1);
    stf32(kObj + 1268, h);
    stf32(kObj + 1272, 0.25f);
    run(kFallSink, 0);
    EXPECT_EQ(ldf32(kObj + 1272), 0.25f);
    if (h == 4.0f) {
      EXPECT_EQ(call_log(), with({}, kFinish2));
      EXPECT_EQ(ldf32(kScene + 204), 4.75f);
      EXPECT_EQ(ld8(kScene + 126), 0u);
      EXPECT_EQ(c.g_eax, 2u);
    } else {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Axes", "Slot43", "SpawnAtPoint"}));
      ASSERT_EQ(spawn_at.count(), 1u);
      EXPECT_EQ(spawn_at.call(0).args[0], 0u);
      EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
      // The step that ends the sinking does not write the height it has worked out.
      EXPECT_EQ(ldf32(kScene + 204), 5.0f);
    }
  }
  stf32(guest_data::FloatHundredth, 0.01f);
  // From 0: 0 + 0.5 * (0.01 - 0).
  put_floats(kScene + 200, {1, 5, 2, 1});
  stf32(kObj + 1268, 0.0f);
  stf32(kObj + 1272, 0.0f);
  run(kFallSink, 0);
  // Starting from rest, the first step covers half the way to 0.01, about 0.005.
  EXPECT_EQ(ldf32(kObj + 1272), static_cast<float>(0.5 * static_cast<double>(0.01f)));
}

TEST_F(SinkingStepTest, DetachEventRemovesTheAttachment) {
  auto& clear = fake(guest_addr::GameObject_ClearSceneGroupBits, "ClearGroup").pops(4);
  fake(guest_addr::GameObject_RemoveAttachment, "Remove");
  st32(kObj + 952, 0x10);
  // With mask 3 the group bit is set and is cleared before the attachment is removed; with mask 2
  // only the removal is left.
  for (uint8_t mask : {0x3, 0x2}) {
    put_floats(kScene + 200, {1, 5, 2, 1});
    stf32(kObj + 1268, 0.0f);
    stf32(kObj + 1272, 0.0f);
    st8(kScene + 248, mask);
    run(kFallSink, kDetach);
    if (mask & 1) {
      EXPECT_EQ(call_log(), with({"ClearGroup", "Remove"}, kFinish2));
      EXPECT_EQ(clear.calls().back().args[0], 1u);
    } else {
      EXPECT_EQ(call_log(), with({"Remove"}, kFinish2));
    }
  }
}

TEST_F(SinkingStepTest, AnUnknownTableEntryIsFollowed) {
  constexpr uint32_t kElsewhere = 0x570000;
  auto& other = fake(kElsewhere, "Elsewhere").returns(0x33);
  // Entry 2 belongs to state 11, the one kTimerA names, so its usual body must not run.
  st32(guest_data::SinkingBehaviourObject_Step_JumpTable + 4 * 2, kElsewhere);
  run(kTimerA, 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Axes", "Slot43", "Elsewhere"}));
  // The return address seen by the target is the test's own, which proves a jump and not a call
  // from inside the step.
  EXPECT_EQ(other.call(0).ret, kTestReturn);
  // The target's result stands; the step must not put its usual 2 over it.
  EXPECT_EQ(c.g_eax, 0x33u);
}

}  // namespace sinking_step_test
