/*
 * Exercises step A, the per-frame behaviour step of an animated game object, by comparing the
 * ordered log of calls it makes into faked functions and virtual slots. SetUp builds the step's
 * two jump tables in guest memory and installs quiet fakes. A test then adjusts object fields or
 * return values, and run() stores the animation and event, clears the log and calls the step. A
 * log opens with the goal query and the timer tick, followed by optional hooks, the handler the
 * animation selects and, on a normal finish, the clamp.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_6/anim_object_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_objects_6.h"

namespace animation_step_a_test {

using objects6_fixture::kObj;
using objects6_fixture::kScene;
using objects6_fixture::put_floats_at;

// The table entries in the order the tests lay them out: animation 0x09000002 + k runs entry k
// of the first table, animation 0x090000E4 + k entry k of the second.
const uint32_t kFirst[11] = {0x14C, 0x163, 0x222, 0x25B, 0x2C3, 0x2DA, 0x30F, 0x40F, 0x58E, 0x709, 0x74A};
// Five offsets (0x30F, 0x40F, 0x58E, 0x709 and 0x74A) also stand in the first table, so those
// handlers can be reached from either animation range. 0x74A closes both arrays and is the default
// handler.
const uint32_t kSecond[10] = {0x30F, 0x40F, 0x551, 0x58E, 0x5AA, 0x65E, 0x709, 0x725, 0x73C, 0x74A};
// kPoint is 0x09000002 + 6 and so runs kFirst[6], the body at 0x30F. Reordering an array without
// moving these constants would point the tests at other handlers.
constexpr uint32_t kSlot126 = 0x09000002, kHit = 0x09000003, kTurnUp = 0x09000004, kStepEvent = 0x09000005,
                   kSlot157 = 0x09000006, kSlot155 = 0x09000007, kPoint = 0x09000008, kWatch = 0x09000009,
                   kSlot161 = 0x0900000A, kSlot156 = 0x0900000B;
constexpr uint32_t kPeekResume = 0x090000E6, kRandomWait = 0x090000E8, kTurn = 0x090000E9, kSlot59 = 0x090000EB,
                   kResume = 0x090000EC;

// Sets up a neutral world: the timer is stopped and the queries answer zero, so a test overrides
// just the answers that should steer the step.
class StepATest : public objects6_fixture::AnimObjectTest {
 protected:
  void SetUp() override {
    AnimObjectTest::SetUp();
    uint32_t base = guest_addr::GameObjectP_AnimationStepA;
    for (uint32_t k = 0; k < 11; ++k) st32(guest_data::GameObjectP_AnimationStepA_JumpTable + 4 * k, base + kFirst[k]);
    // The byte table maps animation offset to jump entry. Offsets past the ten distinct handlers
    // collapse onto entry 10: 0x09000010 has offset 14, gets index 10 and lands on 0x74A.
    for (uint32_t i = 0; i <= 0x71; ++i) st8(guest_data::GameObjectP_AnimationStepA_CaseIndex + i, i < 11 ? i : 10);
    for (uint32_t k = 0; k < 10; ++k) st32(guest_data::GameObjectP_AnimationStepA_JumpTableB + 4 * k, base + kSecond[k]);
    for (uint32_t i = 0; i <= 0xE2; ++i) st8(guest_data::GameObjectP_AnimationStepA_CaseIndexB + i, i < 10 ? i : 9);
    // The handlers read their thresholds and factors from guest memory, so the values must be
    // planted before a run. The expected results below are worked out from these numbers.
    put_floats(guest_data::Float_2F0AA4, {0.25f});
    put_floats(guest_data::FloatSixTenths, {0.6f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    put_floats(guest_data::Float_30039C, {0.5f});
    put_floats(guest_data::Float_30ABEC, {2.0f});
    goal_ = &slot(33, 4).does([](GuestContext&, const FakeCall& k) { put_floats_at(k.args[0], {1.0f, 2.0f, 3.0f, 4.0f}); });
    // A zero answer means no effect call follows the tick, which keeps the log prefix at exactly
    // two entries, as body() needs.
    fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
    clamp_ = &fake(guest_addr::GameObjectP_ClampToHomeRange, "Clamp");
    // The second argument of slot() matches the bytes of arguments passed: none here, 4 for one
    // pointer or float, 8 for a pointer and a float, 16 for slot 184, which takes the whole goal
    // vector by value.
    for (uint32_t s : {32u, 59u, 126u, 131u, 137u, 148u, 155u, 157u}) slot(s);
    for (uint32_t s : {128u, 133u, 140u, 150u, 151u, 156u, 161u, 182u, 180u}) slot(s, 4);
    slot(180, 4).returns(0);
    slot(182, 4).returns(0);
    peek_ = &slot(34, 4).returns_st0(0.0);
    q179_ = &slot(179, 8).returns(0);
    q177_ = &slot(177, 8).returns(0);
    q184_ = &slot(184, 16).returns(0);
    slot(168, 8);
    slot(176, 8);
    fake(guest_addr::GameObject_MoveLocalAndSnap, "Move");
    fake(guest_addr::GameObject_ApplyModelDeltaFull, "Turn").pops(4);
    fake(guest_addr::Object_ClearTargetMode, "Clear");
  }
  // The log is cleared after the fields are written and before the call, so repeated runs in one
  // test are compared separately. Object memory is not reset: fields a previous run changed carry
  // over.
  void run(uint32_t anim, uint32_t event = 0) {
    st32(kObj + 964, anim);
    st32(kObj + 588, event);
    clear_calls();
    EXPECT_EQ(call_this(GameObjectP_AnimationStepA, kObj), 0);
  }
  // The calls after the goal vector and the effect tick.
  std::vector<std::string> body() {
    return call_log().from(2);
  }
  // Assigned in SetUp so that tests can change an answer or inspect arguments without registering
  // the fake again.
  FakeGuestFunction *goal_, *clamp_, *peek_, *q179_, *q177_, *q184_;
};

TEST_F(StepATest, EffectRampWhileTheTimerRuns) {
  fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
  auto& effect = slot(176, 8).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(k.args[0], 32u);
    EXPECT_EQ(ld32(k.args[1]), 0x11u);
    EXPECT_EQ(ld32(k.args[1] + 12), 0x44u);
    EXPECT_EQ(ldf32(k.args[1] + 16), 2.625f);  // 3.5 x (0.4 - 0.1) / 0.4
    EXPECT_EQ(ldf32(k.args[1] + 20), 0.4f);
  });
  // The four words at +1248 are expected at the head of the message block, followed by the ramp
  // value and then 0.4 at offset 20.
  put_words(kObj + 1248, {0x11, 0x22, 0x33, 0x44});
  put_floats(kObj + 1240, {0.1f});
  put_floats(kObj + 1264, {0.4f, 3.5f, 0.4f});
  run(kSlot126);
  EXPECT_EQ(effect.count(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "Tick", "slot176", "slot126", "Clamp"}));
}

TEST_F(StepATest, EffectRampKeepsItsStepsOnTheX87Stack) {
  expect_effect_ramp_at_both_control_words([this] { run(kSlot126); });
}

TEST_F(StepATest, HooksEndTheStep) {
  auto& a = slot(58).returns(1);
  auto& b = slot(60).returns(1);
  // 0x15 sets bits 0, 2 and 4, which enables the three hooks at slots 58, 60 and 61. A nonzero
  // answer ends the step before the handler and the clamp.
  st8(kObj + 608, 0x15);
  run(kSlot126);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "Tick", "slot58"}));
  // 0x100 has a zero low byte, so the step must carry on to slot 60: a hook's answer is judged by
  // its low byte and not by the full register.
  a.returns(0x100);
  run(kSlot126);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "Tick", "slot58", "slot60"}));
  b.returns(0);
  slot(61).returns(0);
  run(kSlot126);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot58", "slot60", "slot61", "slot126", "Clamp"}));
}

TEST_F(StepATest, DefaultOutsideTheRanges) {
  // The first five values lie just outside the two table ranges or in the gap between them.
  // 0x09000010 is inside the first range but its index entry leads to the default, so both routes
  // must behave alike.
  for (uint32_t anim : {0x09000001u, 0x09000074u, 0x090000E1u, 0x090000E3u, 0x090001C7u, 0x09000010u}) {
    run(anim);
    EXPECT_EQ(body(), (std::vector<std::string>{"slot32", "slot128", "Clamp"}));
  }
}

TEST_F(StepATest, DirectCaseReadsNoTable) {
  // With the second jump table zeroed, 0x090000E0 can reach the turn handler only by a direct
  // comparison. A turn factor of 1.0 and no event leave just the root-motion move.
  for (uint32_t k = 0; k < 10; ++k) st32(guest_data::GameObjectP_AnimationStepA_JumpTableB + 4 * k, 0);
  fake(guest_addr::GameObjectP_MoveInAreaByRootMotion, "MoveInArea");
  put_floats(kObj + 1440, {1.0f});
  run(0x090000E0);
  EXPECT_EQ(body(), (std::vector<std::string>{"MoveInArea", "Clamp"}));
}

TEST_F(StepATest, TableWordOutsideTheStepJumps) {
  auto& elsewhere = fake(0x5E0000, "Elsewhere");
  // An entry pointing outside the step must be followed as a plain jump with the object still in
  // ecx. Control does not come back, hence no clamp.
  st32(guest_data::GameObjectP_AnimationStepA_JumpTable, 0x5E0000);
  run(kSlot126);
  EXPECT_EQ(elsewhere.count(), 1u);
  EXPECT_EQ(elsewhere.call(0).ecx, kObj);
  EXPECT_EQ(clamp_->count(), 0u);
}

TEST_F(StepATest, HitEventHandler) {
  // Any event other than 0x16000008 stops after the slot 34 call.
  run(kHit, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "Clamp"}));
  EXPECT_EQ(peek_->call(0).arg_f32(0), 0.1f);
  slot(182, 4).returns(1);
  run(kHit, 0x16000008);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "slot182", "Clear", "slot150", "Clamp"}));
  slot(182, 4).returns(0);
  // The queries are tried in the order 182, 179, 177. An answer of 3 triggers slot 133 while 2
  // passes on to the next query, which pins the limit at "more than 2".
  q179_->returns(3);
  run(kHit, 0x16000008);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "slot182", "slot179", "slot133", "Clamp"}));
  EXPECT_EQ(q179_->call(0).args[0] != 0, true);
  EXPECT_EQ(q179_->call(0).arg_f32(1), 1.0f);
  q179_->returns(2);
  q177_->returns(2);
  run(kHit, 0x16000008);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "slot182", "slot179", "slot177", "slot128", "Clamp"}));
  q177_->returns(3);
  auto& s133 = slot(133, 4);
  run(kHit, 0x16000008);
  EXPECT_EQ(s133.call(0).arg_f32(0), 0.0f);
}

TEST_F(StepATest, TurnFactorRisesOneStepAFrame) {
  put_floats(kObj + 1440, {0.9f});
  run(kTurnUp);
  // 0.9 + 0.25 gives about 1.15: the factor may overshoot 1.0 and is not cut back, and the second
  // run then leaves it alone.
  EXPECT_EQ(ldf32(kObj + 1440), static_cast<float>(0.9f + 0.25));
  EXPECT_EQ(body(), (std::vector<std::string>{"Move", "Clamp"}));
  run(kTurnUp);
  EXPECT_EQ(ldf32(kObj + 1440), static_cast<float>(0.9f + 0.25));  // above 1.0 now: stays
}

TEST_F(StepATest, StepEventChoosesBySlotBits) {
  struct Case {
    uint16_t bits;
    const char* slot;
  };
  // Bit 9 (0x0200) wins over bit 15 (0x8000) when both are set, and slot 137 is the choice when
  // neither is.
  for (const Case& k : {Case{0x0000, "slot137"}, Case{0x0200, "slot150"}, Case{0x8200, "slot150"}, Case{0x8000, "slot151"}}) {
    st16(kObj + 1346, k.bits);
    run(kStepEvent, 0x16000001);
    EXPECT_EQ(body(), (std::vector<std::string>{"Turn", k.slot, "Move", "Clamp"}));
    EXPECT_EQ(ld32(kObj + 588), 0u);
  }
  // With a different event no slot is chosen and the event id stays in place, whereas the choices
  // above clear it.
  run(kStepEvent, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"Turn", "Move", "Clamp"}));
  EXPECT_EQ(ld32(kObj + 588), 0x16000018u);
}

TEST_F(StepATest, PointReaction) {
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1).does(
      [](GuestContext&, const FakeCall& k) { put_floats_at(k.args[1], {7.0f, 8.0f, 9.0f, 1.0f}); });
  auto& reaction = slot(168, 8).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ldf32(k.args[0]), 7.0f);
    EXPECT_EQ(k.arg_f32(1), 30.0f);
  });
  q184_->returns(1);
  // The reaction needs bit 3 at +952, event 0x1600001A and a value at +1452 that reaches the
  // limit. Slot 131 does not end this handler, so the query still follows it.
  st32(kObj + 952, 0x8);
  put_floats(kObj + 1452, {10.0f});
  run(kPoint, 0x1600001A);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot184", "slot131", "Query", "slot168", "Turn", "Move", "Clamp"}));
  EXPECT_EQ(q184_->call(0).arg_f32(2), 3.0f);  // the goal by value
  EXPECT_EQ(query.call(0).args[0], 0x1000002Fu);
  EXPECT_EQ(query.call(0).args[2], 0x10u);
  EXPECT_EQ(reaction.count(), 1u);
  q184_->returns(0);
  st16(kObj + 1348, 0x20);
  put_floats(kObj + 1452, {9.5f});
  run(kPoint, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot184", "slot140", "Turn", "Move", "Clamp"}));
  EXPECT_EQ(ld32(kObj + 588), 0u);
}

TEST_F(StepATest, WatchHandler) {
  auto& flags = fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0x200);
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
  auto& area = fake(guest_addr::GameObject_TestPositionInArea, "Area").pops(16).returns(1);
  auto& reach = fake(guest_addr::GameObjectP_UpdateTargetInReach, "Reach").pops(4).returns(0);
  st32(guest_data::ActiveCharacter, 0x5C0000);
  put_floats(kObj + 1452, {1.0f});
  run(kWatch, 0x16000001);  // the character is flagged: straight to the event step
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "Flags", "slot180", "Reach", "slot128", "Clamp"}));
  EXPECT_EQ(flags.call(0).args[0], 0x203u);
  flags.returns(0);
  // With 2 at +1500 the cooldown timer is consulted. With 1, further down, the timer and area
  // calls vanish from the log and the handler goes on to the event step.
  st32(kObj + 1500, 2);
  run(kWatch, 0);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "Flags", "slot179", "slot177", "Timer", "Area", "Clear",
                                              "slot148", "Clamp"}));
  EXPECT_EQ(timer.call(0).ecx, kObj + 1224);
  EXPECT_EQ(area.call(0).arg_f32(0), 1.0f);
  st32(kObj + 1500, 1);
  run(kWatch, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "Flags", "slot179", "slot177", "slot180", "Reach", "slot128",
                                              "Clamp"}));
  // 0.5 equals the threshold and does not exceed it, so the queries are skipped. Reach answering 1
  // also suppresses slot 128.
  put_floats(kObj + 1452, {0.5f});
  reach.returns(1);
  run(kWatch, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "Flags", "slot180", "Reach", "Clamp"}));
  slot(180, 4).returns(2);
  run(kWatch, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "Flags", "slot180", "slot133", "Clamp"}));
}

TEST_F(StepATest, SecondTableHandlers) {
  run(kPeekResume, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "slot128", "Clamp"}));
  run(kSlot59);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot59", "Clamp"}));
  // 0x16000002 is not the step event, so the resume handler does nothing and the clamp alone
  // remains.
  run(kResume, 0x16000002);
  EXPECT_EQ(body(), (std::vector<std::string>{"Clamp"}));
  run(kSlot161);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot161", "Clamp"}));
  run(kSlot156);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot156", "Clamp"}));
  run(kSlot157);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot157", "Clamp"}));
  run(kSlot155);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot155", "Clamp"}));
}

TEST_F(StepATest, RandomWaitAfterTheTurnEvent) {
  put_floats(guest_data::GameClock, {40.0f});
  fake(guest_addr::Random_Float, "Random").returns_st0(0.25);
  run(kRandomWait, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"Turn", "slot184", "slot128", "Random", "Clamp"}));
  // 4 + 2.0 × 0.25 = 4.5 is the wait, stored next to the clock reading of 40.0.
  EXPECT_EQ(floats_at(kObj + 1456, 2), (std::vector<float>{4.5f, 40.0f}));
  EXPECT_EQ(ld32(kObj + 588), 0u);
  run(kRandomWait, 0x16000001);
  EXPECT_EQ(body(), (std::vector<std::string>{"Turn", "Clamp"}));
}

TEST_F(StepATest, RandomWaitKeepsTheProductOnTheX87Stack) {
  // 4 + K × r with the product kept; the sum is stored. Expected bits from exact fractions, the
  // product and the sum each rounded to 53 or 24 bits, the store to a float.
  put_floats(guest_data::Float_30ABEC, {0x1.5688eap+0f});
  fake(guest_addr::Random_Float, "Random").returns_st0(0x1.93d38cp-1f);
  // The two control words differ in the precision field alone. 0x007F selects 24-bit results, and
  // the extra rounding moves the stored float by one unit in the last place.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x40A1C549}, {0x007F, 0x40A1C54A}}) {
    c.g_fpu_cw = cw;
    run(kRandomWait, 0x16000018);
    EXPECT_EQ(ld32(kObj + 1456), want) << std::hex << cw;
  }
}

TEST_F(StepATest, TurnHandlerRunsBothStepsInOneFrame) {
  fake(guest_addr::GameObjectP_MoveInAreaByRootMotion, "MoveInArea");
  fake(guest_addr::GameObject_NotifyCameraOwner, "Camera").pops(4);
  fake(guest_addr::GameObject_UpdatePoint41, "Point41").pops(4);
  // 2.0 is past both 0.6 and 1.5, so the event part and the effect part run in one call. 0.5 takes
  // the camera branch and no effect, and 1.6 with the point event adds the slot 34 call.
  put_floats(kObj + 1440, {2.0f});
  run(kTurn, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot128", "slot176", "Point41", "MoveInArea", "Clamp"}));
  EXPECT_EQ(ld8(kObj + 1347), 0x10);
  put_floats(kObj + 1440, {0.5f});
  run(kTurn, 0x16000018);
  EXPECT_EQ(body(), (std::vector<std::string>{"Camera", "slot150", "MoveInArea", "Clamp"}));
  put_floats(kObj + 1440, {1.6f});
  run(kTurn, 0x1600001A);
  EXPECT_EQ(body(), (std::vector<std::string>{"slot34", "slot176", "Point41", "MoveInArea", "Clamp"}));
}

}  // namespace animation_step_a_test
