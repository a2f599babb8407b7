/*
 * Checks which guest calls GameObjectP_AnimationStepB makes, and in which order, for an animation
 * id at +964 and an event word at +588 of the object. The fixture class writes the jump tables
 * into guest memory and puts fakes behind the virtual slots and helper functions. A test sets
 * fields and fake answers, calls run, and compares the names that body gives with the expected
 * list. run sets just those two words and clears the recorded calls, so other object fields and
 * fake answers carry over from one run to the next, and the order of runs inside a test matters.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_6/anim_object_fixture.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"

namespace animation_step_b_test {

using objects6_fixture::kObj;
using objects6_fixture::put_floats_at;

// Animation 0x09000002 + k runs entry k of the first table, 0x090000E4 + k entry k of the second.
const uint32_t kFirst[12] = {0x14C, 0x15C, 0x257, 0x2E8, 0x351, 0x3BE, 0x3CE, 0x3FC, 0x5C6, 0x765, 0x858, 0x88B};
// Five offsets stand in both tables, so ids from either range can share a handler: 0x3FC is entry
// 7 above and entry 0 here, which makes 0x09000009 and 0x090000E4 run the same code. Entry 11,
// 0x88B, is the default in both.
const uint32_t kSecond[12] = {0x3FC, 0x503, 0x5C6, 0x72F, 0x765, 0x77A, 0x78A, 0x848, 0x858, 0x86D, 0x87D, 0x88B};
constexpr uint32_t kSlot126 = 0x09000002, kHit = 0x09000003, kTarget = 0x09000004, kTurnEvents = 0x09000005,
                   kTurnHold = 0x09000006, kSlot155 = 0x09000007, kSlot157 = 0x09000008, kWaypoint = 0x09000009,
                   kWatch = 0x0900000A, kSlot161 = 0x0900000B, kSlot156 = 0x0900000C;
// The ids 0x090000E4, E6, E8 and EC have no name here: their entries 0, 2, 4 and 8 repeat offsets
// of the first table.
constexpr uint32_t kWaypointB = 0x090000E5, kPeekResume = 0x090000E7, kSlot160 = 0x090000E9, kTurn = 0x090000EA,
                   kSlot59 = 0x090000EB, kSlot158 = 0x090000ED, kResume = 0x090000EE;

class StepBTest : public objects6_fixture::AnimObjectTest {
 protected:
  void SetUp() override {
    AnimObjectTest::SetUp();
    uint32_t base = guest_addr::GameObjectP_AnimationStepB;
    // The table holds absolute guest addresses, so each offset is added to the start of the
    // function under test.
    for (uint32_t k = 0; k < 12; ++k) st32(guest_data::GameObjectP_AnimationStepB_JumpTable + 4 * k, base + kFirst[k]);
    // These bytes turn an id into a table entry. There are 0x72 of them, for 0x09000002 to
    // 0x09000073; id 0x09000020, for example, reads byte 0x1E, which is 11, and lands on the
    // default.
    for (uint32_t i = 0; i <= 0x71; ++i) st8(guest_data::GameObjectP_AnimationStepB_CaseIndex + i, i < 12 ? i : 11);
    for (uint32_t k = 0; k < 12; ++k) st32(guest_data::GameObjectP_AnimationStepB_JumpTableB + 4 * k, base + kSecond[k]);
    // The second range has 0xE3 bytes and so ends at 0x090001C6; the next id, 0x090001C7, lies
    // outside it.
    for (uint32_t i = 0; i <= 0xE2; ++i) st8(guest_data::GameObjectP_AnimationStepB_CaseIndexB + i, i < 12 ? i : 11);
    put_floats(guest_data::FloatSixTenths, {0.6f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    put_floats(guest_data::Float_30039C, {0.5f});
    // Slot 33 returns its result through the address it is given, so the fake has to fill in the
    // four floats itself.
    slot(33, 4).does([](GuestContext&, const FakeCall& k) { put_floats_at(k.args[0], {1.0f, 2.0f, 3.0f, 4.0f}); });
    fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
    for (uint32_t s : {32u, 59u, 126u, 131u, 132u, 138u, 148u, 152u, 155u, 157u, 158u, 160u, 167u}) slot(s);
    for (uint32_t s : {128u, 133u, 136u, 139u, 150u, 156u, 161u, 170u}) slot(s, 4);
    slot(174).returns(0);
    slot(180, 4).returns(0);
    slot(182, 4).returns(0);
    slot(34, 4).returns_st0(0.0);
    q179_ = &slot(179, 8).returns(0);
    q177_ = &slot(177, 8).returns(0);
    q178_ = &slot(178, 8).returns(0);
    q184_ = &slot(184, 16).returns(0);
    slot(168, 8);
    slot(176, 8);
    fake(guest_addr::GameObject_MoveLocalAndSnap, "Move");
    fake(guest_addr::GameObjectP_MoveInAreaByRootMotion, "MoveInArea");
    delta_ = &fake(guest_addr::GameObject_ApplyModelDeltaFull, "Turn").pops(4);
    fake(guest_addr::Object_ClearTargetMode, "Clear");
    pick_ = &fake(guest_addr::GameObjectP_PickWaypoint, "Pick");
    // The answer goes to ST0. A slot136 argument other than 3.0 therefore cannot have come from
    // this fake.
    fake(guest_addr::GameObjectP_ClassifyTargetBearing, "Bearing").returns_st0(3.0);
    timed_ = &fake(guest_addr::GameObjectP_CheckTimedFlag, "Timed").returns(0);
    reach_ = &fake(guest_addr::GameObjectP_UpdateTargetInReach, "Reach").pops(4).returns(0);
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  }
  // Runs one frame. The log is cleared after the fields are set and before the call, so it holds
  // this frame alone; the 0 expected back is the count of stack argument bytes removed.
  void run(uint32_t anim, uint32_t event = 0) {
    st32(kObj + 964, anim);
    st32(kObj + 588, event);
    clear_calls();
    EXPECT_EQ(call_this(GameObjectP_AnimationStepB, kObj), 0);
  }
  // Drops the first two log entries, the slot33 and Tick calls that open the frame, and leaves
  // what the handler did.
  std::vector<std::string> body() {
    return call_log().from(2);
  }
  // Fakes made in SetUp, kept so that a test can change a single answer between two runs.
  FakeGuestFunction *q179_, *q177_, *q178_, *q184_, *delta_, *pick_, *timed_, *reach_, *timer_;
};

TEST_F(StepBTest, DefaultAndNoClamp) {
  auto& clamp = fake(guest_addr::GameObjectP_ClampToHomeRange, "Clamp");
  // Four of these ids miss both ranges, each just past an edge or in the gap between them;
  // 0x09000020 is inside the first range but its index byte is 11. Both ways must end in the same
  // default calls.
  for (uint32_t anim : {0x09000000u, 0x09000074u, 0x090000E2u, 0x090001C7u, 0x09000020u}) {
    run(anim);
    EXPECT_EQ(body(), (std::vector<std::string>{"slot32", "slot128"}));
  }
  EXPECT_EQ(clamp.count(), 0u);
}

TEST_F(StepBTest, EffectRampKeepsItsStepsOnTheX87Stack) {
  expect_effect_ramp_at_both_control_words([this] { run(kSlot126); });
}

TEST_F(StepBTest, HookEndsTheFrame) {
  slot(58).returns(1);
  // With bit 0 of +608 set and slot58 answering 1, the frame stops before the jump: slot126 is
  // missing from the full log.
  st8(kObj + 608, 0x01);
  run(kSlot126);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "Tick", "slot58"}));
}

TEST_F(StepBTest, OneCallHandlers) {
  struct Case {
    uint32_t anim;
    const char* slot;
  };
  for (const Case& k : {Case{kSlot126, "slot126"}, Case{kSlot155, "slot155"}, Case{kSlot157, "slot157"},
                        Case{kSlot161, "slot161"}, Case{kSlot156, "slot156"}, Case{kSlot160, "slot160"},
                        Case{kSlot59, "slot59"}, Case{kSlot158, "slot158"}}) {
    run(k.anim);
    EXPECT_EQ(body(), std::vector<std::string>{k.slot});
  }
  // These two handlers are run with an event word set, unlike the cases above, where it is 0.
  run(kResume, 0x16000001);
  EXPECT_EQ(body(), std::vector<std::string>{"slot128"});
  run(kPeekResume, 0x16000002);
  EXPECT_EQ(body(), std::vector<std::string>{"slot34"});
}

TEST_F(StepBTest, UnknownTableWordJumps) {
  auto& elsewhere = fake(0x5E0000, "Elsewhere");
  // Overwrites entry 0 with an address outside the function. The single call of the fake there
  // shows that the jump target is read from guest memory at run time, not fixed by the id.
  st32(guest_data::GameObjectP_AnimationStepB_JumpTable, 0x5E0000);
  run(kSlot126);
  EXPECT_EQ(elsewhere.count(), 1u);
}

TEST_F(StepBTest, HitEventHandler) {
  run(kHit, 0x16000001);
  EXPECT_EQ(body(), std::vector<std::string>{"slot34"});
  // From here on the event is 0x16000008, which leads past slot34. A 3 from slot179 ends the
  // handler with slot133 before Reach is asked.
  q179_->returns(3);
  run(kHit, 0x16000008);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "slot179", "slot133"}));
  q179_->returns(0);
  reach_->returns(1);
  slot(182, 4).returns(1);
  run(kHit, 0x16000008);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "slot179", "Reach", "slot182", "Clear", "slot148"}));
  slot(182, 4).returns(0);
  // Bit 7 of +1348 is set for the path that picks a waypoint; afterwards the byte must read 0x01,
  // so the bit is used up and bit 0 is kept.
  st8(kObj + 1348, 0x81);
  run(kHit, 0x16000008);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "slot179", "Reach", "slot182", "slot177", "Pick", "Bearing",
                                              "slot136"}));
  EXPECT_EQ(ld8(kObj + 1348), 0x01);
  // Bit 7 is already clear from the run before. With Reach at 0 as well, slot182 is skipped and
  // slot128 takes the place of Pick, Bearing and slot136.
  reach_->returns(0);
  run(kHit, 0x16000008);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "slot179", "Reach", "slot177", "slot128"}));
}

TEST_F(StepBTest, TargetHandler) {
  // +736 is the target pointer, here aimed at the object's own target point at +740. With it and
  // bit 8 of +952 set, slot170 and slot184 are asked; with both at 0, slot139 is called instead,
  // and Turn and Move follow either way.
  st32(kObj + 736, kObj + 740);
  st32(kObj + 952, 0x100);
  q184_->returns(1);
  run(kTarget, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot170", "slot184", "slot131", "Turn", "Move"}));
  st32(kObj + 736, 0);
  st32(kObj + 952, 0);
  run(kTarget, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot139", "Turn", "Move"}));
  EXPECT_EQ(delta_->call(0).args[0], 1u);
}

TEST_F(StepBTest, TurnEventsConsumeOneAtATime) {
  auto& bearing = slot(136, 4);
  run(kTurnEvents, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"Turn", "slot136", "Move"}));
  // Bearing is not in the log, so the -1.0 is the handler's own value. It equals the code that
  // GameObjectP_ClassifyTargetBearing gives when there is no target.
  EXPECT_EQ(bearing.call(0).arg_f32(0), -1.0f);
  // The event word must be zero afterwards, or the next frame would react to the same event again.
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(ld8(kObj + 560) & 1, 1);
  run(kTurnEvents, 0x1600003A);
  EXPECT_EQ(body(), (std::vector<std::string>{"Turn", "slot138", "Move"}));
}

TEST_F(StepBTest, TurnHold) {
  put_floats(kObj + 1440, {0.5f});
  run(kTurnHold, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot138", "Move"}));
  // 0.6 is exactly the value SetUp stored for FloatSixTenths, and it no longer takes the slot138
  // branch that 0.5 took.
  put_floats(kObj + 1440, {0.6f});
  st32(kObj + 1212, 3);
  slot(174).returns(1);
  run(kTurnHold, 0x16000018);
  EXPECT_EQ(body(), std::vector<std::string>{"slot174"});
  slot(174).returns(0);
  run(kTurnHold, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot174", "slot128", "Move"}));
  // With all bits set in +1212, slot174 is not asked at all and slot128 follows directly.
  st32(kObj + 1212, 0xFFFFFFFFu);
  run(kTurnHold, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot128", "Move"}));
  run(kTurnHold, 0x16000001);
  EXPECT_EQ(body(), std::vector<std::string>{"Move"});
}

TEST_F(StepBTest, WaypointHandler) {
  run(kWaypoint, 0x16000001);  // the wait still runs: no waypoint, the event consumed
  EXPECT_EQ(body(), (std::vector<std::string>{"slot184", "Timed", "Timer", "Turn"}));
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(delta_->call(0).args[0], 3u);
  timer_->returns(1);
  run(kWaypoint, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot184", "Timed", "Timer", "Pick", "Bearing", "slot136", "Turn"}));
  // A 1 from Timed ends the handler with slot131: neither the timer nor the final Turn is reached.
  timed_->returns(1);
  run(kWaypoint, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot184", "Timed", "slot131"}));
  timed_->returns(0);
  // The timer fake still answers 1, yet Timer is missing from this log: with these fields and this
  // event, the attachment query and slot168 take the place of the wait and the pick.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1);
  st32(kObj + 952, 0x8);
  put_floats(kObj + 1452, {10.0f});
  run(kWaypoint, 0x1600001A);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot184", "Timed", "Query", "slot168", "Turn"}));
  EXPECT_EQ(query.call(0).args[0], 0x1000002Fu);
}

TEST_F(StepBTest, WaypointBHandler) {
  // Unlike kWaypoint, this handler opens with slot167 and does not ask Timer; the event alone
  // decides between slot128 and a new waypoint.
  run(kWaypointB, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot167", "slot184", "Timed", "slot128", "Turn"}));
  EXPECT_EQ(ld32(kObj + 968), 0u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  run(kWaypointB, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot167", "slot184", "Timed", "Pick", "Bearing", "slot136", "Turn"}));
  EXPECT_EQ(ld32(kObj + 588), 0u);
}

TEST_F(StepBTest, WatchHandler) {
  auto& flags = fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(1);
  fake(guest_addr::GameObject_TestPositionInArea, "Area").pops(16).returns(1);
  st32(guest_data::ActiveCharacter, 0x5C0000);
  put_floats(kObj + 1452, {1.0f});
  run(kWatch, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "Flags", "slot180", "Reach", "slot132", "Turn"}));
  EXPECT_EQ(flags.call(0).args[0], 0x203u);
  flags.returns(0);
  timer_->returns(1);
  // A 1 from slot178 ends in slot133 without Turn; the next run changes just this answer and gets
  // Turn instead.
  q178_->returns(1);
  run(kWatch, 0);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "Flags", "slot179", "slot177", "Timer", "Area", "slot182",
                                              "slot178", "slot133"}));
  q178_->returns(0);
  run(kWatch, 0);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "Flags", "slot179", "slot177", "Timer", "Area", "slot182",
                                              "slot178", "Turn"}));
  // Flags still answers 0, yet the calls are those of the first run, where it answered 1.
  put_floats(kObj + 1452, {0.5f});  // not above the limit
  run(kWatch, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "Flags", "slot180", "Reach", "slot132", "Turn"}));
}

TEST_F(StepBTest, TurnHandlerAndTheDirectCase) {
  fake(guest_addr::GameObject_NotifyCameraOwner, "Camera").pops(4);
  fake(guest_addr::GameObject_UpdatePoint41, "Point41").pops(4);
  put_floats(kObj + 1440, {0.5f});
  st16(kObj + 1346, 0x0800);
  run(kTurn, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"Camera", "slot152", "MoveInArea"}));
  st16(kObj + 1346, 0);
  // 0x090000E0 lies in the gap between the two ranges but still reaches the kTurn handler. With
  // the word at +1346 cleared, slot150 replaces slot152.
  run(0x090000E0, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"Camera", "slot150", "MoveInArea"}));
  put_floats(kObj + 1440, {1.0f});
  run(kTurn, 0);
  EXPECT_EQ(body(), std::vector<std::string>{"MoveInArea"});
  put_floats(kObj + 1440, {2.0f});
  run(kTurn, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot128", "slot176", "Point41", "MoveInArea"}));
  // The byte at +1347 is the upper half of the word at +1346, so 0x10 here is bit 12 of that word,
  // which was 0 before the run.
  EXPECT_EQ(ld8(kObj + 1347), 0x10);
}

}  // namespace animation_step_b_test
