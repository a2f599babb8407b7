/*
 * Runs the airborne and landing handlers against fake guest routines and checks which routines are
 * called, in what order and with what arguments, and what is left in memory. The fixture links a
 * character, its scene object and its motion record in guest memory and gives the float constants
 * simple values. Each test first fakes every callee with default answers, then fakes again those
 * whose calls it wants to inspect or whose answer it wants to change. Tables of cases let one more
 * step refuse in each row, so the call log shows where the handler stops.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"

namespace air_states_test {

// The blocks must not overlap: the vtable lies 0x2000 bytes after the character, beyond its
// 5,084-byte record.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x502000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kFn = 0x600000;

using Log = std::vector<std::string>;

class CharacterFAirStatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kVtable);
    // Slot 132 is the wall-contact call, at byte 528 of the vtable; the handler finds it through
    // the object, so the fake has to be reachable from there.
    st32(kVtable + 4 * 132, kFn);
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    // These values are zero or powers of two, so the expected results come out as exact floats and
    // can be compared with EXPECT_EQ.
    stf32(guest_data::Float_2F0790, 2.0f);
    stf32(guest_data::Float_2FF594, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2F61A0, 0.25f);
  }
  // The parameters set the answers of the four calls that steer the airborne frame; the landing
  // exits all refuse by default. Each pops value is the number of argument bytes the callee
  // releases: 12 for three words, none for a routine that takes only the object.
  void fake_all(uint32_t queued, uint32_t returned, uint32_t motion, uint32_t wall) {
    fake(guest_addr::CharacterF_SteerWithStick, "Steer").pops(12);
    fake(guest_addr::Character_SetWord1720, "Set1720").pops(8);
    fake(guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, "Queued").returns(queued);
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(returned);
    fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(motion);
    fake(kFn, "Wall").pops(8).returns(wall);
    fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    // No pops here although arguments are passed: the caller releases them itself.
    fake(guest_addr::CreateTypedObject, "Spawn");
    fake(guest_addr::Character_TestModelFlags1Not8, "Flags1Not8").pops(4).returns(0);
    fake(guest_addr::IsSceneState3Sub1, "State3").returns(0);
    fake(guest_addr::Character_CheckStickToState16, "Stick16").pops(4).returns(0);
    fake(guest_addr::Character_StateStep10D3E0, "Stop").pops(4).returns(0);
    fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    fake(guest_addr::Character_CheckState5Trigger, "State5").pops(4).returns(0);
    fake(guest_addr::Character_TryAction0ToState8, "Action0").pops(4).returns(0);
    fake(guest_addr::Character_TestPoint10000010, "Point").pops(4).returns(0);
  }
};

TEST_F(CharacterFAirStatesTest, AirborneEnterGivesTheVerticalSpeed) {
  fake_all(0, 0, 0, 0);
  // Faking the routine again after fake_all gives the test a reference through which it can read
  // the recorded calls.
  auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
  stf32(kScene + 204, 5.0f);
  stf32(kChar + 2168, 3.5f);
  // A non-zero start value makes the clearing of the countdown visible.
  st32(kChar + 1904, 9);
  // The result compared with 8 is the number of argument bytes released, that is the event and the
  // parameter.
  EXPECT_EQ(call_this(CharacterF_AirborneStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(restart.calls()[0].args[0], 0x0900020Eu);
  EXPECT_EQ(ld32(kChar + 1904), 0u);
  EXPECT_EQ(ldf32(kRecord + 124), 3.0f);  // (5 - 3.5) x 2
}

// Each row is cut off at a different point of the chain. The two landing rows differ only in the
// animation, which picks state 7 or 6; the last row has event bits of 2, so bit 0 is clear and no
// fall animation is requested.
TEST_F(CharacterFAirStatesTest, AirborneFrame) {
  struct Case { uint32_t queued, returned, motion, wall, events, anim; Log log; uint32_t state; };
  const Case cases[] = {
      {1, 1, 1, 0, 1, 0, {"Steer", "Set1720", "Queued"}, 0},  // the launch event before the return
      {0, 1, 1, 0, 1, 0, {"Steer", "Set1720", "Queued", "Return"}, 0},
      {0, 0, 1, 0, 1, 0x09000020u, {"Steer", "Set1720", "Queued", "Return", "Motion", "SetState"}, 7},
      {0, 0, 1, 0, 1, 0x09000021u, {"Steer", "Set1720", "Queued", "Return", "Motion", "SetState"}, 6},
      {0, 0, 0, 1, 1, 0, {"Steer", "Set1720", "Queued", "Return", "Motion", "Wall"}, 0},
      {0, 0, 0, 0, 1, 0, {"Steer", "Set1720", "Queued", "Return", "Motion", "Wall", "Request"}, 0},
      {0, 0, 0, 0, 2, 0, {"Steer", "Set1720", "Queued", "Return", "Motion", "Wall"}, 0},
  };
  // The calls are cleared and the fakes set up again for each row, so that index 0 below means the
  // first call of that row.
  for (const Case& k : cases) {
    clear_calls();
    fake_all(k.queued, k.returned, k.motion, k.wall);
    auto& steer = fake(guest_addr::CharacterF_SteerWithStick, "Steer").pops(12);
    auto& word = fake(guest_addr::Character_SetWord1720, "Set1720").pops(8);
    auto& wall = fake(kFn, "Wall").pops(8).returns(k.wall);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    auto& request = fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    st32(kScene + 376, k.anim);
    st32(kChar + 1960, k.events);
    stf32(kChar + 1708, 0.5f);
    stf32(kChar + 1732, 0.25f);
    EXPECT_EQ(call_this(CharacterF_AirborneStateHandler, kChar, 0u, 0u), 8);
    EXPECT_EQ(call_log(), k.log);
    // Floats travel as raw argument words, so they are compared by their bits. The two rates are 2
    // pi / 100 and 2 pi / 30.
    EXPECT_EQ(steer.calls()[0].args[0], bits(0.1f));
    EXPECT_EQ(steer.calls()[0].args[1], bits(0.06283186f));
    EXPECT_EQ(steer.calls()[0].args[2], bits(0.20943952f));
    EXPECT_EQ(word.calls()[0].args[0], bits(0.1f));
    EXPECT_EQ(word.calls()[0].args[1], 0u);
    // Expected in every row, since the store comes before the first exit.
    EXPECT_EQ(ldf32(kChar + 2108), -0.125f);
    // A state of 0 marks a row without a state change, where there is no recorded call to index.
    if (k.state != 0) {
      EXPECT_EQ(set.calls()[0].args[0], k.state);
      EXPECT_EQ(set.calls()[0].args[1], 1u);
    }
    // The wall call is reached only in the rows where all three earlier steps refuse.
    if (!wall.calls().empty()) {
      EXPECT_EQ(wall.calls()[0].args[0], 0u);
      EXPECT_EQ(wall.calls()[0].args[1], bits(1.5f));
    }
    if (!request.calls().empty()) {
      EXPECT_EQ(request.calls()[0].args[0], 0x09000005u);
    }
  }
}

// The rows cover the range, the upper cut and the lower cut: speed 1 gives 0.5 and a squash of
// 0.375, speed 4 gives 2 cut to 1 and 1.25, speed -2 gives -1 raised to 0 and 0.25.
TEST_F(CharacterFAirStatesTest, LandingEnterSquashAndAnimation) {
  struct Case { float speed; uint32_t anim; float squash; uint32_t landing; };
  // v = 0.5 x speed, cut to 1 above 1, raised to 0 below 0; squash = 0.25 + v^3.
  const Case cases[] = {
      {1.0f, 0x09000005u, 0.25f + 0.125f, 0x0900010Cu},
      {4.0f, 0x09000021u, 1.25f, 0x0900001Fu},
      {-2.0f, 0x09000005u, 0.25f, 0x0900010Cu},
  };
  for (const Case& k : cases) {
    clear_calls();
    fake_all(0, 0, 0, 0);
    auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    stf32(kRecord + 124, k.speed);
    st32(kScene + 376, k.anim);
    st32(kChar + 1960, 1);
    EXPECT_EQ(call_this(CharacterF_LandingStateHandler, kChar, 1u, 0u), 8);
    // With the motion test refusing, neither the orientation tests nor the spawn appear in the
    // log.
    EXPECT_EQ(call_log(), (Log{"Motion", "Consume", "Consume", "Stick16", "Stop", "Entry", "Restart"}));
    EXPECT_EQ(consume.calls()[0].args[0], 4u);
    EXPECT_EQ(consume.calls()[1].args[0], 0u);
    // The bit set beforehand has to survive beside the landed bit 0x400.
    EXPECT_EQ(ld32(kChar + 1960), 0x401u);
    EXPECT_EQ(ld32(kChar + 588), 0x1600001Eu);
    EXPECT_EQ(ldf32(kChar + 1744), k.squash) << k.speed;
    EXPECT_EQ(entry.calls()[0].ecx, kChar);
    // The entry must get the address of the squash word, not the number in it.
    EXPECT_EQ(entry.calls()[0].args[0], kChar + 1744);
    EXPECT_EQ(entry.calls()[0].args[1], 0u);
    EXPECT_EQ(restart.calls()[0].args[0], k.landing);
  }
}

// The rows let the flag test alone, the scene test alone and neither choose the effect. In the
// last one both would say yes, but the motion test refuses and nothing may be spawned.
TEST_F(CharacterFAirStatesTest, LandingEnterEffectsAndEarlyEnds) {
  struct Case { uint32_t motion, flags, state3; uint32_t effect; bool oriented; };
  const Case cases[] = {
      {1, 1, 0, 0x04000186u, true}, {1, 0, 1, 0x04000186u, true}, {1, 0, 0, 0x0400003Cu, false}, {0, 1, 1, 0, false}};
  for (const Case& k : cases) {
    clear_calls();
    fake_all(0, 0, k.motion, 0);
    fake(guest_addr::Character_TestModelFlags1Not8, "Flags1Not8").pops(4).returns(k.flags);
    fake(guest_addr::IsSceneState3Sub1, "State3").returns(k.state3);
    auto& spawn = fake(guest_addr::CreateTypedObject, "Spawn");
    // Distinct numbers show where each argument came from: 1 to 4 fill the position at +200 and 5
    // to 8 the rotation at +216.
    put_floats(kScene + 200, {1, 2, 3, 4, 5, 6, 7, 8});
    call_this(CharacterF_LandingStateHandler, kChar, 1u, 0u);
    if (k.effect == 0) {
      EXPECT_TRUE(spawn.calls().empty());
      continue;
    }
    const FakeCall& s = spawn.calls()[0];
    EXPECT_EQ(s.args[0], 0x01000040u);
    EXPECT_EQ(s.args[1], k.effect);
    EXPECT_EQ(s.args[2], bits(1.0f));
    EXPECT_EQ(s.args[5], bits(4.0f));
    // The plain effect gets zero words in place of the rotation.
    EXPECT_EQ(s.args[6], k.oriented ? bits(5.0f) : 0u);
    EXPECT_EQ(s.args[7], k.oriented ? bits(6.0f) : 0u);
  }
  // The stick or the stop step ends the entry: the squash keeps its old content.
  for (int which = 0; which < 2; ++which) {
    clear_calls();
    fake_all(0, 0, 0, 0);
    // The routine named End is the one that acts: the stick check in the first pass, the stop step
    // in the second.
    fake(which == 0 ? guest_addr::Character_CheckStickToState16 : guest_addr::Character_StateStep10D3E0, "End")
        .pops(4)
        .returns(1);
    // The pass number is also the answer, so the stop step refuses in pass 0 and acts in pass 1.
    auto& stop = fake(guest_addr::Character_StateStep10D3E0, which == 0 ? "Stop" : "End").pops(4).returns(which);
    // 9 lies outside the 0.25 to 1.25 that the formula can give here, so any write would show.
    stf32(kChar + 1744, 9.0f);
    call_this(CharacterF_LandingStateHandler, kChar, 1u, 0u);
    EXPECT_EQ(ldf32(kChar + 1744), 9.0f);
    EXPECT_EQ(call_log().back(), "End");
    if (which == 1) {
      EXPECT_EQ(stop.calls()[0].args[0], bits(0.18f));
    }
  }
}

TEST_F(CharacterFAirStatesTest, LandingFrame) {
  // The complete order when every exit refuses; the loop at the end compares against prefixes of
  // it.
  const Log full = {"Steer", "Set1720", "Return", "Queued", "Stick16", "State5", "Action0", "Point"};
  fake_all(0, 0, 0, 0);
  auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  st32(kChar + 1960, 1);
  call_this(CharacterF_LandingStateHandler, kChar, 0u, 0u);
  // With the hand-over bit set, the state change is the only call, so even the steering is left
  // out.
  EXPECT_EQ(call_log(), (Log{"SetState"}));
  EXPECT_EQ(set.calls()[0].args[0], 1u);
  // With the bit cleared, the same event walks the whole chain.
  st32(kChar + 1960, 0);
  clear_calls();
  fake_all(0, 0, 0, 0);
  call_this(CharacterF_LandingStateHandler, kChar, 0u, 0u);
  EXPECT_EQ(call_log(), full);
  clear_calls();
  fake_all(0, 0, 0, 0);
  auto& point = fake(guest_addr::Character_TestPoint10000010, "Point").pops(4).returns(1);
  auto& set2 = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  auto& five = fake(guest_addr::Character_CheckState5Trigger, "State5").pops(4).returns(0);
  auto& zero = fake(guest_addr::Character_TryAction0ToState8, "Action0").pops(4).returns(0);
  call_this(CharacterF_LandingStateHandler, kChar, 0u, 0u);
  EXPECT_EQ(point.calls()[0].args[0], 1u);
  EXPECT_EQ(five.calls()[0].args[0], 15u);
  EXPECT_EQ(zero.calls()[0].args[0], 1u);
  EXPECT_EQ(set2.calls()[0].args[0], 32u);
  // Each earlier step that acts ends the frame.
  const char* steps[] = {"Return", "Queued", "Stick16", "State5", "Action0"};
  const uint32_t addrs[] = {guest_addr::Character_ReturnToDefaultState,
                            guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState,
                            guest_addr::Character_CheckStickToState16, guest_addr::Character_CheckState5Trigger,
                            guest_addr::Character_TryAction0ToState8};
  for (int i = 0; i < 5; ++i) {
    clear_calls();
    fake_all(0, 0, 0, 0);
    // The first two routines take no argument and the other three take one word, hence 0 or 4
    // bytes.
    fake(addrs[i], steps[i]).pops(i >= 2 ? 4 : 0).returns(1);
    call_this(CharacterF_LandingStateHandler, kChar, 0u, 0u);
    // Two steering calls, the i exits that refused and the one that acted make 3 + i entries: for
    // i = 2 the log ends at Stick16.
    EXPECT_EQ(call_log(), Log(full.begin(), full.begin() + 3 + i)) << steps[i];
  }
}

}  // namespace air_states_test
