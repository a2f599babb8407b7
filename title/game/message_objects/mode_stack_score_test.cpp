/*
 * Runs the mode-stack object's scoring, timer, trigger, message and slot handlers against a guest
 * memory image in which every function they call out to is a recording fake. The fixture lays out
 * one object, its scene, the HUD block and the globals the handlers read. Each test then seeds raw
 * offsets of the object, calls a handler through call_this and checks the changed words, EAX and
 * the order of the fake calls. The value call_this returns is the number of argument bytes the
 * handler removes from the stack. State carries over between calls within a test, so several
 * checks depend on what earlier calls left behind.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"

namespace mode_stack_score_test {

using Log = std::vector<std::string>;

// The regions lie at least 0x1000 bytes apart, more than the largest object offset used here
// (1620), so a write to one object cannot land in another.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kHud = 0x523000;
constexpr uint32_t kEntry = 0x524000;
constexpr uint32_t kCharacter = 0x530000;

// Shared object image and the three fakes that several tests inspect. A test that needs further
// callees registers its own fakes on top of these.
class ModeStackScoreTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(kSelf + 8, 0x1234);
    st32(kSelf + 568, kEntry);
    st32(guest_data::GameStateInGameScreen, kHud);
    st32(guest_data::ActiveCharacter, kCharacter);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    // This is 1/128, exactly representable in binary, so point products and meter values can be
    // compared for equality without a tolerance.
    put_floats(guest_data::Float_317980, {0.0078125f});
    put_floats(guest_data::GameClock, {3.0f});
    announce_ = &fake(guest_addr::ListenerRegistry_NotifyKey, "Announce").pops(16);
    // The fakes answer with distinct values, 0x44 here and 0x55 for Advance, so a test can tell
    // from EAX alone which call a handler ended with. A handler that made neither call leaves some
    // other value, such as 2.
    set_mode_ = &fake(guest_addr::ModeStackObject_SetMode, "SetMode").pops(8).returns(0x44);
    advance_ = &fake(guest_addr::ModeStackObject_AdvanceMode, "Advance").returns(0x55);
  }
  // Reduces the recorded announcements to their fourth argument, the only one that varies between
  // cases. The registry in ECX, the listener entry and the two keys are checked for each call on
  // the way. Calls are counted since the last clear_calls, so a test that does not clear sees the
  // announcements of its earlier steps too.
  std::vector<uint32_t> announced() const {
    std::vector<uint32_t> out;
    for (const FakeCall& k : announce_->calls()) {
      EXPECT_EQ(k.ecx, guest_data::ListenerRegistry);
      EXPECT_EQ(k.args[0], kEntry);
      EXPECT_EQ(k.args[1], 0x41000183u);
      EXPECT_EQ(k.args[2], 0x42000001u);
      out.push_back(k.args[3]);
    }
    return out;
  }
  FakeGuestFunction* announce_ = nullptr;
  FakeGuestFunction* set_mode_ = nullptr;
  FakeGuestFunction* advance_ = nullptr;
};

TEST_F(ModeStackScoreTest, PointsByModeCloseAPhaseEvery96) {
  put_words(kSelf + 1028, {0, 0});
  stf32(kSelf + 1036, 1.0f);
  st32(kSelf + 1300, 2);
  // Mode 2 is worth 12 points a call, so seven calls give 84, still under 96. The meter loses
  // 12/128 = 0.09375 each time and stands at 1 - 0.65625 = 0.34375, which is also copied to the
  // HUD.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(call_this(ModeStackObject_AddModePoints, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1032), 84u);
  EXPECT_EQ(ldf32(kSelf + 1036), 1.0f - 84 * 0.0078125f);
  EXPECT_EQ(ldf32(kHud + 588), ldf32(kSelf + 1036));
  EXPECT_EQ(advance_->count(), 0u);
  // The eighth call brings the points to 96: they restart at 0, the count at +1028 goes up by one
  // and Advance runs once. The closing call still makes its usual announcement, hence eight values
  // of 2.
  EXPECT_EQ(call_this(ModeStackObject_AddModePoints, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1032), 0u);
  EXPECT_EQ(ld32(kSelf + 1028), 1u);
  EXPECT_EQ(advance_->count(), 1u);
  EXPECT_EQ(announced(), std::vector<uint32_t>(8, 2));
  // Mode 4: 2 points and announcement 3; another mode: nothing but the HUD.
  clear_calls();
  st32(kSelf + 1300, 4);
  EXPECT_EQ(call_this(ModeStackObject_AddModePoints, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1032), 2u);
  EXPECT_EQ(announced(), (std::vector<uint32_t>{3}));
  clear_calls();
  st32(kSelf + 1300, 7);
  // A value the meter cannot hold here, so the last check proves that the HUD copy is rewritten
  // even in a mode that scores nothing.
  stf32(kHud + 588, 9.0f);
  EXPECT_EQ(call_this(ModeStackObject_AddModePoints, kSelf), 0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(kHud + 588), ldf32(kSelf + 1036));
}

TEST_F(ModeStackScoreTest, MeterKeepsThePointsProductOnTheX87Stack) {
  // meter - 12 × K with the product kept; the meter is stored. Expected bits from exact fractions,
  // each step rounded to 53 or 24 bits, the store to a float.
  put_floats(guest_data::Float_317980, {0x1.74cae4p-7f});
  st32(kSelf + 1300, 2);
  // Bits 8 and 9 of the control word select the x87 precision, and 0x007F has both clear, which
  // means 24 bits. 12 × K needs 25 significant bits. Counted in last places of the result, the
  // exact difference ends in .625 and rounds up to ...59. With the product first rounded to 24
  // bits it ends in .5, and that tie goes to the even ...58.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x3F3ED059}, {0x007F, 0x3F3ED058}}) {
    c.g_fpu_cw = cw;
    put_words(kSelf + 1028, {0, 0});
    // Reset on each pass because the call stores the lowered meter back into this word.
    stf32(kSelf + 1036, 0x1.c386bcp-1f);
    EXPECT_EQ(call_this(ModeStackObject_AddModePoints, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1036), want) << std::hex << cw;
  }
}

TEST_F(ModeStackScoreTest, TheThirdClosingPlaysTheSoundAndEmptiesTheHealth) {
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  auto& all = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "All").pops(12);
  // Two closings done and 90 points: 12 more give 102, past 96, so this call makes the third
  // closing. The surplus of 6 is dropped and the points restart at 0.
  put_words(kSelf + 1028, {2, 90});
  stf32(kSelf + 1036, 0.5f);
  st32(kSelf + 1300, 2);
  EXPECT_EQ(call_this(ModeStackObject_AddModePoints, kSelf), 0);
  // The exact log also shows that Advance is not called on the third closing. The normal
  // announcement 2 comes before the sound, and announcement 5 and the broadcast follow it.
  EXPECT_EQ(call_log(), (Log{"Announce", "Sound", "Announce", "All"}));
  EXPECT_EQ(announced(), (std::vector<uint32_t>{2, 5}));
  EXPECT_EQ(sound.call(0).args[0], 0x1B000017u);
  EXPECT_EQ(sound.call(0).args[1], kScene);
  EXPECT_EQ((std::vector<uint32_t>(all.call(0).args, all.call(0).args + 3)), (std::vector<uint32_t>{kSelf, 4096, 0}));
  // The ordinary deduction would leave 0.5 - 0.09375 = 0.40625, so the zero shows that the meter
  // is emptied outright, in the object and on the HUD.
  EXPECT_EQ(ldf32(kSelf + 1036), 0.0f);
  EXPECT_EQ(ldf32(kHud + 588), 0.0f);
  EXPECT_EQ(ld32(kSelf + 1028), 3u);
  EXPECT_EQ(ld32(kSelf + 1032), 0u);
}

TEST_F(ModeStackScoreTest, Mode3ScoresOnTheTick) {
  st32(kSelf + 1300, 3);
  st32(kSelf + 1032, 0);
  for (uint32_t sub : {3u, 4u}) {
    // The faked timer answers on the x87 stack: 0.1 means time is left, 0.0 that it ran out. Of
    // the four combinations only sub-state 4 with 0.0 scores.
    for (double r : {0.1, 0.0}) {
      fake(guest_addr::CountdownTimer_UpdateB, "Tick").returns_st0(r);
      st32(kSelf + 1380, sub);
      put_words(kSelf + 1396, {0, 0});
      // The points are not reset between passes, so each one is measured against its own starting
      // value.
      uint32_t before = ld32(kSelf + 1032);
      EXPECT_EQ(call_this(ModeStackObject_AddModePoints, kSelf), 0);
      bool scores = sub == 4 && r == 0.0;
      EXPECT_EQ(ld32(kSelf + 1032), before + (scores ? 3 : 0));
      // Scoring restarts the timer at 0.25. It was cleared beforehand, so a 0.0 here means the
      // handler left it alone.
      EXPECT_EQ(ldf32(kSelf + 1396), scores ? 0.25f : 0.0f);
      // The timer's answer has to be popped on every path, or the x87 stack would fill up over
      // repeated calls.
      EXPECT_EQ(c.g_fpu_top, 0u);
    }
  }
}

TEST_F(ModeStackScoreTest, ProximityTriggerLatches) {
  put_floats(guest_data::Float_2F0DB0, {25.0f});
  // The limit is a squared distance of 25 and the comparison is strict: exactly 25.0 does not
  // trigger, while 24.0 below does.
  for (double d : {30.0, 25.0}) {
    fake(guest_addr::DistanceSquaredFromActiveCharacter, "Distance").returns_st0(d);
    EXPECT_EQ(call_this(ModeStackObject_TriggerWhenCharacterNear, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld8(kSelf + 1620), 0u);
  }
  fake(guest_addr::DistanceSquaredFromActiveCharacter, "Distance").returns_st0(24.0);
  EXPECT_EQ(call_this(ModeStackObject_TriggerWhenCharacterNear, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0x44u);
  EXPECT_EQ(ld8(kSelf + 1620), 1u);
  EXPECT_EQ(set_mode_->call(0).args[0], 10u);
  EXPECT_EQ(set_mode_->call(0).args[1], 1u);
  clear_calls();
  EXPECT_EQ(call_this(ModeStackObject_TriggerWhenCharacterNear, kSelf), 0);
  // Once the byte at +1620 is set, the distance is no longer measured, yet SetMode is called again
  // on each further call.
  EXPECT_EQ(call_log(), (Log{"SetMode"}));
}

TEST_F(ModeStackScoreTest, TimedHandlers) {
  auto& running = fake(guest_addr::CountdownTimer_TickRunning, "Running").returns(1);
  stf32(kSelf + 1036, 0.5f);
  EXPECT_EQ(call_this(ModeStackObject_StepTimerAndMeter, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(running.call(0).ecx, kSelf + 1388);
  // EAX is non-zero but its low byte is 0, so this counts as a stopped timer: only AL carries the
  // answer. The handler then clears the event word at +588 and advances.
  running.returns(0x100);
  st32(kSelf + 588, 7);
  EXPECT_EQ(call_this(ModeStackObject_StepTimerAndMeter, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0x55u);
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  // With the timer run out but the meter empty, the handler answers 2 and does not advance.
  stf32(kSelf + 1036, 0.0f);
  EXPECT_EQ(call_this(ModeStackObject_StepTimerAndMeter, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);

  // Notify: only changes of the sub-state are announced.
  running.returns(1);
  st32(kSelf + 1300, 7);
  put_words(kSelf + 1380, {4, 0});
  // Two calls in sub-state 4 make one announcement, because +1384 remembers the sub-state last
  // announced. The change to 1 then makes the second, with value 6.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(call_this(ModeStackObject_StepTimerAndNotify, kSelf), 0);
  st32(kSelf + 1380, 1);
  EXPECT_EQ(call_this(ModeStackObject_StepTimerAndNotify, kSelf), 0);
  EXPECT_EQ(announced(), (std::vector<uint32_t>{4, 6}));
  EXPECT_EQ(ld32(kSelf + 1384), 1u);
  running.returns(0);
  EXPECT_EQ(call_this(ModeStackObject_StepTimerAndNotify, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0x55u);

  // Broadcast: the sub-state cleared once the timer ran out; EAX = 0.
  clear_calls();
  auto& all = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "All").pops(12);
  st32(kSelf + 1380, 4);
  EXPECT_EQ(call_this(ModeStackObject_StepTimerAndBroadcast, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kSelf + 1380), 0u);
  EXPECT_EQ(all.call(0).args[1], 4096u);
  EXPECT_EQ(announced(), (std::vector<uint32_t>{6}));
}

TEST_F(ModeStackScoreTest, WaitForEventReturnsToTheStackedMode) {
  st32(kSelf + 588, 0x16000004);
  // The stack's words start at +1304 and its depth is at +1316. With depth 2 the top is the second
  // word, 9, which goes to SetMode while the depth drops to 1.
  put_words(kSelf + 1304, {8, 9, 0, 2});
  EXPECT_EQ(call_this(ModeStackObject_StepWaitForEvent, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0x44u);
  EXPECT_EQ(set_mode_->call(0).args[0], 9u);
  EXPECT_EQ(set_mode_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kSelf + 1316), 1u);
  EXPECT_EQ(ld8(kSelf + 1320), 1u);
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  // With an empty stack there is nothing to pop, and the handler falls back to mode 0.
  put_words(kSelf + 1316, {0});
  st32(kSelf + 588, 0x16000004);
  EXPECT_EQ(call_this(ModeStackObject_StepWaitForEvent, kSelf), 0);
  EXPECT_EQ(set_mode_->calls().back().args[0], 0u);
}

TEST_F(ModeStackScoreTest, MessagesRunTheirBlocks) {
  const uint32_t b = guest_addr::ModeStackObject_OnMessage;
  // The handler dispatches through guest tables, so the test fills them itself: five block
  // addresses, and a case index that sends messages 0 to 4 to blocks 0 to 4. The index covers 0 to
  // 64, which makes message 65 the first one out of range, and it must do nothing.
  const uint32_t bodies[5] = {b + 0x21, b + 0x3D, b + 0x4B, b + 0x8D, b + 0xA3};
  for (uint32_t i = 0; i < 5; ++i) st32(guest_data::ModeStackObject_OnMessage_JumpTable + 4 * i, bodies[i]);
  for (uint32_t m = 0; m <= 64; ++m) st8(guest_data::ModeStackObject_OnMessage_CaseIndex + m, m % 5);
  auto& sound = fake(guest_addr::Sound_StartAtPoint, "Sound");
  fake(guest_addr::Object_GetModelPosition, "Model").pops(4);
  struct Case { uint32_t message; uint32_t mode; Log log; int32_t sub_delta; };
  // Each row gives the message, the mode, the expected calls and the change of the sub-state.
  // Message 2 raises the sub-state in modes 3 and 11, but only mode 3 plays the sound. Message 3
  // lowers it in the same two modes.
  const Case cases[] = {
      {0, 3, {"SetMode"}, 0},   {1, 3, {}, 0},  {2, 3, {"Model", "Sound"}, 1}, {2, 11, {}, 1}, {2, 5, {}, 0},
      {3, 3, {}, -1},           {3, 11, {}, -1}, {3, 4, {}, 0},                 {4, 3, {}, 0},  {65, 3, {}, 0},
  };
  for (const Case& k : cases) {
    clear_calls();
    st32(kSelf + 1300, k.mode);
    // A non-zero stack depth, so that message 0 can be seen to empty the stack before mode 18 is
    // set.
    st32(kSelf + 1316, 2);
    st32(kSelf + 1380, 10);
    EXPECT_EQ(call_this(ModeStackObject_OnMessage, kSelf, k.message, 0u), 8);
    EXPECT_EQ(call_log(), k.log) << k.message << " " << k.mode;
    EXPECT_EQ(lds32(kSelf + 1380), 10 + k.sub_delta) << k.message;
    if (!k.log.empty() && k.log.back() == "Sound") {
      EXPECT_EQ(sound.call(0).args[0], 0x1AF00545u);
    }
    if (k.message == 0) {
      EXPECT_EQ(ld32(kSelf + 1316), 0u);
      EXPECT_EQ(set_mode_->call(0).args[0], 18u);
    }
  }
}

TEST_F(ModeStackScoreTest, SlotSignallingSendsAValuePerSlot) {
  put_floats(guest_data::GameClock, {4.0f});
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  std::vector<uint32_t> values;
  uint32_t made = 0;
  fake(guest_addr::SmallRecord28_Create, "Create").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.args[0], 10u);
    // Records get distinct addresses, except that the fourth creation answers 0 to stand for a
    // failed allocation.
    g.g_eax = made++ == 3 ? 0 : 0x560000 + 0x100 * made;
  });
  fake(guest_addr::PairArray_AppendB, "Append").pops(8).does([&](GuestContext&, const FakeCall& k) {
    values.push_back(k.args[0]);
    EXPECT_EQ(k.args[1], 0x48000000u);
  });
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyAttachment, "Notify").pops(16);
  fake(guest_addr::SmallRecord28_dtor, "Dtor");
  auto& free = fake(guest_addr::MemFree, "Free");
  st32(kSelf + 1380, 9);
  EXPECT_EQ(call_this(ModeStackObject_EnterSignalSlotsA, kSelf, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(anim.call(0).args[0], 0x0900018Bu);
  // The countdown gets its length of 20.0 at +1388 and the current clock, 4.0, as its start at
  // +1392.
  EXPECT_EQ(ldf32(kSelf + 1388), 20.0f);
  EXPECT_EQ(ldf32(kSelf + 1392), 4.0f);
  EXPECT_EQ(values, std::vector<uint32_t>(7, 5));  // the fourth record failed
  EXPECT_EQ(notify.count(), 7u);
  // The failed fourth record skips slot 3 without ending the loop, so the fourth notification is
  // for slot 4.
  EXPECT_EQ(notify.call(3).args[2], 4u);
  EXPECT_EQ(notify.call(3).args[3], 128u);
  EXPECT_EQ(free.count(), 7u);
  EXPECT_EQ(ld32(kSelf + 1380), 9u);
  values.clear();
  // Moves the counter past 3, so that no creation fails from here on and all eight slots report.
  made = 100;
  EXPECT_EQ(call_this(ModeStackObject_EnterSignalSlotsB, kSelf, 0u), 4);
  EXPECT_EQ(values, (std::vector<uint32_t>{6, 3, 6, 3, 6, 3, 6, 3}));
  EXPECT_EQ(ld32(kSelf + 1380), 0u);
  values.clear();
  fake(guest_addr::Random_Int, "Random").returns(12);  // 12 mod 7 = 5
  EXPECT_EQ(call_this(ModeStackObject_EnterSignalSlotsC, kSelf, 0u), 4);
  // Every slot gets 4 except the randomly picked one, index 5, which gets 2.
  EXPECT_EQ(values, (std::vector<uint32_t>{4, 4, 4, 4, 4, 2, 4, 4}));
  // Resumed: the animation only.
  clear_calls();
  // A marker value: a resumed entry must not restart the countdown, so 1.0 has to survive the
  // call.
  stf32(kSelf + 1388, 1.0f);
  EXPECT_EQ(call_this(ModeStackObject_EnterSignalSlotsC, kSelf, 1u), 4);
  EXPECT_EQ(call_log(), (Log{"Anim"}));
  EXPECT_EQ(ldf32(kSelf + 1388), 1.0f);
}

}  // namespace mode_stack_score_test
