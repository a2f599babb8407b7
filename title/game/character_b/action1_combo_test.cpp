/*
 * Runs CharacterB_Action1ComboState on guest memory with the functions it calls faked, and checks
 * which calls it makes, in what order, and what it writes. SetUp builds small dispatch tables so
 * that an animation id selects a known case. For a code 0 test, fake_frame installs the fakes, the
 * test sets progress, speed and query result by raw offset, and frame makes the call; enter and
 * leave are called directly. A test that needs arguments registers a fake again after fake_frame
 * and keeps the returned reference. Fields persist between frames of a test, so later steps may
 * rely on earlier values.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace action1_combo_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kPads = 0x530000;
constexpr uint32_t kObject = 0x540000;

// This fixture's tables: animation 0xB2 + n selects case n (n = 0..6) and the rest select "none".
constexpr uint32_t kFirst = 0x090000B2u;
// Enters the first strike past the part that holds the motion record, so tests using it need not
// set up the toggle for that.
constexpr uint32_t kFirstQuery = 0x090000B3u;
constexpr uint32_t kAfter = 0x090000B4u;
constexpr uint32_t kLast = 0x090000B5u;
constexpr uint32_t kFollowQuery = 0x090000B6u;
constexpr uint32_t kSecond = 0x090000B7u;
// First id whose table entry is the empty case; the ids after it up to 0x090000E8 share that
// entry.
constexpr uint32_t kNone = 0x090000B8u;

using Log = std::vector<std::string>;

class Action1ComboTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Raw offsets are used throughout this fixture: +4 on the character is the scene object, and
    // +328 on the scene is the motion record.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    // Addresses inside the handler, in the order of the constants above. The handler turns each
    // into an offset from its own start, so they must match its case labels exactly or the call
    // goes to the indirect path.
    const uint32_t cases[] = {0x1049CB, 0x1049E9, 0x104BF9, 0x104C4F, 0x104E19, 0x104E72, 0x105010};
    for (uint32_t i = 0; i < 7; ++i) st32(guest_data::CharacterB_Action1ComboState_JumpTable + 4 * i, cases[i]);
    // 55 entries cover 0x090000B2 to 0x090000E8. Entries 0 to 6 select their own case and the
    // other 48 select case 6.
    for (uint32_t i = 0; i < 55; ++i) st8(guest_data::CharacterB_Action1ComboState_CaseIndex + i, i < 7 ? i : 6);
    // Limits and factors chosen for exact float results: a speed of 1.0 becomes 0.5 in the first
    // and second strikes, and 2.0 becomes 0.5 in the last one.
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::Float_2F0AF0, 0.25f);
    stf32(guest_data::Float_31C9D0, 1.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 3);
  }
  // The frame's fakes; the named tests answer `yes` with 1 and the rest with 0.
  void fake_frame(const std::string& yes = "") {
    // Answers are fixed when the fakes are installed, so a named test says yes each time it is
    // asked within a frame. One name at most can say yes, which isolates a single branch.
    auto r = [&](const char* n) { return yes == n ? 1u : 0u; };
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    fake(guest_addr::CharacterB_StickMoveStep, "Steer").pops(16);
    fake(guest_addr::Character_SetWord1720, "Set1720").pops(8);
    fake(guest_addr::CharacterB_IsDropAhead, "Drop").returns(r("Drop"));
    fake(guest_addr::Character_SetQueryMasks, "Masks").pops(8);
    fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
    fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(r("Motion"));
    // No pops here or on Sound, because the caller cleans the stack for these two; the others
    // without pops take no stack arguments.
    fake(guest_addr::CreateTypedObject, "Spawn");
    fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(r("Pressed"));
    fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    fake(guest_addr::Character_CheckStickToState16, "Stick16").pops(4).returns(r("Stick16"));
    fake(guest_addr::Character_QueryObjectsAndReact, "Query");
    fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    fake(guest_addr::Sound_StartAtObject, "Sound");
    fake(guest_addr::CharacterB_TestMotionDotBelow, "DotBelow").pops(4).returns(r("DotBelow"));
    fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(r("Return"));
    fake(guest_addr::Character_ApplyQueuedBehaviourState, "Queued").returns(r("Queued"));
    fake(guest_addr::Character_CheckState5Trigger, "State5").pops(4).returns(r("State5"));
    fake(guest_addr::Character_TryAction0ToState8, "Action0").pops(4).returns(r("Action0"));
    fake(guest_addr::CharacterB_TestAction4Or8, "Action4Or8").pops(8).returns(r("Action4Or8"));
  }
  // Plays one code 0 call with the given animation at scene +376 and event bits at +1960, and
  // checks that 8 argument bytes are released.
  void frame(uint32_t anim, uint32_t events) {
    st32(kScene + 376, anim);
    st32(kChar + 1960, events);
    EXPECT_EQ(call_this(CharacterB_Action1ComboState, kChar, 0u, 0u), 8);
  }
  // The calls made in every code 0 frame before the animation is looked at, whatever it is. Tests
  // list just what follows and let with_pre add these.
  const Log kPre = {"ModelFlag", "Steer", "Set1720", "Drop"};
  Log with_pre(const Log& tail) const {
    Log l = kPre;
    l.insert(l.end(), tail.begin(), tail.end());
    return l;
  }
};

TEST_F(Action1ComboTest, EnterPicksTheOpeningFromTheObjectAhead) {
  // The values sit on the limits on purpose: the comparisons are strict, so 3.0 already gives the
  // middle opening and 4.0 the far one, while 2.0 is near. The first row has no object and the one
  // history value that carries speed.
  struct Case {
    uint32_t object;
    float value;
    uint32_t history;
    uint32_t anim;
    float speed;
  };
  // +2092 = 0.75 and a frame time of 0.5: the carried speed of state 16 is 1.5.
  for (Case k : {Case{0, 0.0f, 16, 0x090000B3u, 1.5f}, Case{kObject, 2.0f, 3, 0x090000E6u, 0.0f},
                 Case{kObject, 3.0f, 3, 0x090000B3u, 0.0f}, Case{kObject, 4.0f, 3, 0x090000E8u, 0.0f}}) {
    clear_calls();
    auto& find = fake(guest_addr::Character_FindFacedFlaggedObject, "Find").pops(8).returns(k.object);
    auto& value = fake(guest_addr::GameObject_QueryValue836, "Value").returns_st0(k.value);
    auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    fake(guest_addr::Character_GetStateHistory, "History").pops(4).returns(k.history);
    auto& flag = fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    auto& progress = fake(guest_addr::SetProgressFlag, "Progress").pops(4);
    stf32(kChar + 2092, 0.75f);
    // Speed and progress start dirty, so the values expected below can only come from the entry
    // code writing them.
    stf32(kChar + 1744, 9.0f);
    st32(kChar + 1776, 0xFF);
    EXPECT_EQ(call_this(CharacterB_Action1ComboState, kChar, 1u, 0u), 8);
    Log expected = {"Find", "Value", "Request", "Consume", "History", "Flag1504", "Progress"};
    // Without an object there is nothing to ask for a value, so that call drops out of the
    // expected order.
    if (k.object == 0) expected.erase(expected.begin() + 1);
    EXPECT_EQ(call_log(), expected);
    EXPECT_EQ(find.calls()[0].arg_f32(0), 5.0f);
    EXPECT_EQ(find.calls()[0].arg_f32(1), 0.6f);
    if (k.object != 0) {
      EXPECT_EQ(value.calls()[0].ecx, kObject);
    }
    EXPECT_EQ(req.calls()[0].args[0], k.anim);
    EXPECT_EQ(consume.calls()[0].args[0], 1u);
    EXPECT_EQ(ldf32(kChar + 1744), k.speed);
    EXPECT_EQ(ld32(kChar + 1776), 0u);
    EXPECT_EQ(flag.calls()[0].args[0], 0u);
    EXPECT_EQ(progress.calls()[0].ecx, guest_data::ProgressFlags);
    EXPECT_EQ(progress.calls()[0].args[0], 0x4400017Bu);
  }
  // Code 2, the leave path: two calls and no animation work.
  clear_calls();
  auto& w = fake(guest_addr::Character_SetWord1720, "Set1720").pops(8);
  auto& flag = fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
  EXPECT_EQ(call_this(CharacterB_Action1ComboState, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Set1720", "Flag1504"}));
  EXPECT_EQ(w.calls()[0].arg_f32(0), 0.2f);
  EXPECT_EQ(flag.calls()[0].args[0], 1u);
}

TEST_F(Action1ComboTest, DropAheadStopsTheMotionAndOtherAnimationsDoOnlyThePreamble) {
  fake_frame("Drop");
  for (uint32_t i = 0; i < 4; ++i) stf32(kChar + 2084 + 4 * i, 1.0f);
  stf32(kChar + 1744, 2.0f);
  // The end event is set as well, yet nothing beyond the common calls may follow for the empty
  // case.
  frame(kNone, 1);
  EXPECT_EQ(call_log(), kPre);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kChar + 2084 + 4 * i), 0u);
  EXPECT_EQ(ldf32(kChar + 1744), 0.0f);
  // One id below and one above the table: the first gives index 0xFFFFFFFF after unsigned wrap,
  // the second gives 55, and both fail the range check.
  for (uint32_t anim : {0x090000B1u, 0x090000E9u}) {
    clear_calls();
    fake_frame();
    frame(anim, 1);
    EXPECT_EQ(call_log(), kPre);
  }
}

TEST_F(Action1ComboTest, FirstStrikeChainsOnASecondPressOrFollowsUp) {
  struct Case {
    std::string yes;
    uint32_t progress;
    Log tail;
    uint32_t anim;  // 0 = none requested
  };
  // The first two rows reach the same chain in different ways: bit 0x10 remembers a press from an
  // earlier frame, while the second row presses in the frame that ends. The last row shows the
  // stick taking over with no animation requested.
  const std::vector<Case> cases = {
      {"", 0x10, {"Consume", "Request"}, 0x090000E5u},
      {"Pressed", 0, {"Consume", "Request"}, 0x090000E5u},
      {"", 0, {"Consume", "Stick16", "Request"}, 0x090000B4u},
      {"Stick16", 0, {"Consume", "Stick16"}, 0},
  };
  for (const Case& k : cases) {
    clear_calls();
    fake_frame(k.yes);
    auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    st32(kChar + 1776, k.progress);
    stf32(kChar + 1744, 0.0f);
    stf32(kChar + 2092, 2.0f);  // no spawn
    // Nonzero so that the follow-up row can show it being cleared.
    st32(kChar + 1780, 5);
    frame(kFirstQuery, 1);
    // These three calls come before the end test in each row, so the row lists only what the
    // ending adds.
    EXPECT_EQ(call_log(), with_pre([&] {
                Log l = {"Masks", "AccumA", "Pressed"};
                l.insert(l.end(), k.tail.begin(), k.tail.end());
                return l;
              }()))
        << k.yes;
    if (k.anim != 0) {
      EXPECT_EQ(req.calls()[0].args[0], k.anim);
    }
    if (k.anim == 0x090000B4u) {
      EXPECT_EQ(ld32(kChar + 1780), 0u);
      EXPECT_EQ(ldf32(kChar + 1744), 4.0f);  // 2 / 0.5
    }
  }
}

TEST_F(Action1ComboTest, FirstStrikeWindowHitAndMiss) {
  // From the top with the toggle bit: the motion record is held; event 0x800 opens the window, a hit
  // gives rumble, sound, the hit bit and the follow-up at once.
  fake_frame("Motion");
  auto& rumble = fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  auto& spawn = fake(guest_addr::CreateTypedObject, "Spawn");
  auto& accum = fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
  // Bit 0x2 is the toggle. It is set before the frame, so the record is held at the top and the
  // mark is written at the bottom.
  st32(kChar + 1776, 0x2);
  stf32(kChar + 1744, 1.0f);
  stf32(kChar + 2092, 0.25f);  // 0.25 + 0.5 < 1: spawn
  stf32(kRecord + 124, 3.0f);
  // Offset +3360 is the query result. The Query fake does not write it, so the test plants the hit
  // here beforehand.
  st32(kChar + 3360, 1);
  frame(kFirst, 0x800);
  EXPECT_EQ(call_log(), with_pre({"Masks", "AccumA", "Motion", "Spawn", "Consume", "Pressed", "Query", "Rumble", "Sound",
                                  "Request"}));
  EXPECT_EQ(ld8(kRecord + 8) & 1u, 1u);
  EXPECT_EQ(ldf32(kRecord + 124), 0.0f);
  EXPECT_EQ(accum.calls()[0].arg_f32(2), 0.5f);
  EXPECT_EQ(spawn.calls()[0].args[1], 0x0400005Cu);
  // Toggle kept, window opened by the event, hit added by the query.
  EXPECT_EQ(ld32(kChar + 1776), 0x2u | 0x1u | 0x8u);
  EXPECT_EQ(ldf32(kChar + 1716), 1.0f);
  EXPECT_EQ(ldf32(kChar + 1720), 1.0f);
  EXPECT_EQ(ldf32(kChar + 4872), 1.0f);  // the window mark
  // The manager pointer arrives in ecx and the pad index byte as the first argument, both read
  // from guest data.
  EXPECT_EQ(rumble.calls()[0].ecx, kPads);
  EXPECT_EQ(rumble.calls()[0].args[0], 3u);
  EXPECT_EQ(sound.calls()[0].args[0], 0x1AF00078u);
  // A miss with the motion dot below 0: rumble and the miss animation; event 4 clears the toggle.
  clear_calls();
  fake_frame("DotBelow");
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  // Window and toggle are both set. Event 4 flips the toggle off, 0x3 ^ 0x2 = 0x1, before the mark
  // is considered, which is why +4872 is still 0 at the end.
  st32(kChar + 1776, 0x3);
  st32(kChar + 3360, 0);
  stf32(kChar + 4872, 0.0f);
  stf32(kChar + 2092, 2.0f);
  frame(kFirstQuery, 0x4);
  EXPECT_EQ(call_log(), with_pre({"Masks", "AccumA", "Pressed", "Query", "DotBelow", "Rumble", "Request"}));
  EXPECT_EQ(req.calls()[0].args[0], 0x090000E2u);
  EXPECT_EQ(ld32(kChar + 1776), 0x1u);
  EXPECT_EQ(ldf32(kChar + 4872), 0.0f);
}

TEST_F(Action1ComboTest, AfterTheFollowUp) {
  fake_frame();
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  // A leftover exit value that the ending must clear before state 46 is set.
  st32(kChar + 1712, 7);
  frame(kAfter, 1);
  EXPECT_EQ(call_log(), with_pre({"Consume", "Stick16", "Set"}));
  EXPECT_EQ(set.calls()[0].args[0], 46u);
  EXPECT_EQ(ld32(kChar + 1712), 0u);
  clear_calls();
  fake_frame("Return");
  // The default return says yes, so the queued state must not be tried.
  frame(kAfter, 0);
  EXPECT_EQ(call_log(), with_pre({"Return"}));
  clear_calls();
  fake_frame();
  frame(kAfter, 0);
  EXPECT_EQ(call_log(), with_pre({"Return", "Queued"}));
}

TEST_F(Action1ComboTest, LastStrikeChainsAfterAHitAndOtherwiseLeaves) {
  // A hit then action 1: the chain.
  fake_frame("Pressed");
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  auto& accum = fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
  st32(kChar + 1776, 0x8);
  // 2.0 * 0.25 = 0.5 is both the movement passed on and the speed added in the spawn check.
  stf32(kChar + 1744, 2.0f);
  stf32(kChar + 2092, 0.0f);  // 0 + 0.5 < 1: spawn without the motion test
  frame(kLast, 0x4);
  EXPECT_EQ(call_log(), with_pre({"AccumA", "Spawn", "Pressed", "Consume", "Request"}));
  EXPECT_EQ(accum.calls()[0].arg_f32(2), 0.5f);
  EXPECT_EQ(req.calls()[0].args[0], 0x090000E5u);
  EXPECT_EQ(ld32(kChar + 1780) & 1u, 1u);

  // Event 0x10 clears the hit; the end then leaves for state 1.
  clear_calls();
  fake_frame();
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  st32(kChar + 1776, 0x8);
  st32(kChar + 1712, 7);
  stf32(kChar + 2092, 2.0f);
  // Clear and end arrive together. The log has no Pressed entry, which proves the hit was cleared
  // before the chain test could ask for a press.
  frame(kLast, 0x10 | 1);
  EXPECT_EQ(call_log(), with_pre({"AccumA", "Consume", "Stick16", "Set"}));
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  EXPECT_EQ(ld32(kChar + 1712), 0u);
  EXPECT_EQ(set.calls()[0].args[0], 1u);

  struct Case {
    std::string yes;
    uint32_t progress;
    Log tail;
    uint32_t state, param;
  };
  // Each row follows the exits in priority order until one says yes. In the last two rows none
  // does: without a hit the stick is asked at the end, and with the hit bit it is not. A state of
  // 0 means no state argument is checked.
  const std::vector<Case> cases = {
      {"Queued", 0, {"Return", "Queued"}, 0, 0},
      {"Action0", 0, {"Return", "Queued", "State5", "Action0"}, 0, 0},
      {"Action4Or8", 0, {"Return", "Queued", "State5", "Action0", "Action4Or8", "Set"}, 78, 0},
      {"", 0, {"Return", "Queued", "State5", "Action0", "Action4Or8", "Pressed", "Stick16"}, 0, 0},
      {"", 0x8, {"Return", "Queued", "State5", "Action0", "Action4Or8", "Pressed"}, 0, 0},
  };
  for (const Case& k : cases) {
    clear_calls();
    fake_frame(k.yes);
    auto& s = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    st32(kChar + 1776, k.progress);
    frame(kLast, 0);
    Log expected = {"AccumA"};
    // With the hit bit set, the chain test asks for a press first. It is answered no, so the same
    // question appears again later in the row.
    if (k.progress & 0x8) expected.push_back("Pressed");
    expected.insert(expected.end(), k.tail.begin(), k.tail.end());
    EXPECT_EQ(call_log(), with_pre(expected)) << k.yes;
    if (k.state != 0) {
      EXPECT_EQ(s.calls()[0].args[0], k.state);
    }
  }
  // Action 1 without a hit: state 81 with param 1.
  clear_calls();
  // With the hit bit clear the chain test is skipped, so the press is first asked for after the
  // other exits have declined.
  fake_frame("Pressed");
  auto& s81 = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  st32(kChar + 1776, 0);
  frame(kLast, 0);
  EXPECT_EQ(call_log(), with_pre({"AccumA", "Return", "Queued", "State5", "Action0", "Action4Or8", "Pressed", "Set"}));
  EXPECT_EQ(s81.calls()[0].args[0], 81u);
  EXPECT_EQ(s81.calls()[0].args[1], 1u);
}

TEST_F(Action1ComboTest, FollowUpQueryAndSecondStrike) {
  fake_frame();
  auto& masks = fake(guest_addr::Character_SetQueryMasks, "Masks").pops(8);
  st32(kChar + 3360, 1);
  // A hit and the end event in the same frame: both the hit feedback and the ending must appear,
  // in that order.
  frame(kFollowQuery, 1);
  EXPECT_EQ(call_log(), with_pre({"Masks", "Query", "Rumble", "Sound", "Consume", "Stick16", "Set"}));
  EXPECT_EQ(masks.calls()[0].args[0], 5u);
  EXPECT_EQ(masks.calls()[0].args[1], 256u);

  // Second strike: a hit gives the follow-up before the sound.
  clear_calls();
  fake_frame("Pressed");
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  // Progress is 0, so the window bit is clear and the query still has to run for this strike.
  st32(kChar + 1776, 0);
  st32(kChar + 3360, 1);
  stf32(kChar + 2092, 2.0f);
  // Cleared first so that the 1.0 expected below shows the emitter request made in this frame.
  stf32(kChar + 4864, 0.0f);
  frame(kSecond, 0);
  EXPECT_EQ(call_log(), with_pre({"Masks", "AccumA", "Pressed", "Query", "Rumble", "Request", "Sound"}));
  EXPECT_EQ(req.calls()[0].args[0], 0x090000B4u);
  // 0x20 records the press and 0x8 the hit. The press alone requests nothing while the animation
  // is playing.
  EXPECT_EQ(ld32(kChar + 1776), 0x20u | 0x8u);
  EXPECT_EQ(ldf32(kChar + 4864), 1.0f);
  // Its end: the end tail only.
  clear_calls();
  fake_frame();
  // The query result is still 1 from the step above, yet no Query, Rumble or Sound may follow,
  // because the end is handled before the query.
  frame(kSecond, 1);
  EXPECT_EQ(call_log(), with_pre({"Masks", "AccumA", "Pressed", "Consume", "Stick16", "Set"}));
}

}  // namespace action1_combo_test
