/*
 * Checks the high jump handler through the order of its guest calls, the arguments it passes and
 * the memory it leaves behind. The fixture builds a character, its scene object and its motion
 * record at fixed guest addresses, and named fakes stand in for the callees with chosen answers. A
 * frame test sets the animation, event bits and vertical speed, runs one frame and compares the
 * log with the common prologue plus a tail. Calls are cleared between cases but guest memory is
 * not, so a case must write each field whose earlier value would disturb it.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_scene_setters.h"

namespace high_jump_test {

// The blocks lie far enough apart that the largest offset used below, 2148 plus a four-float
// vector, stays inside the character's own range.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x502000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kFn = 0x600000;

using Log = std::vector<std::string>;
// What a frame logs when no early exit is taken. Steer and Set1720 both come from the steering
// step; the last three are the exit checks in the order they are asked.
const Log kPrologue = {"Steer", "Set1720", "AccumA", "Return", "Queued", "Overhead"};

// Appends to a copy, so the shared prologue stays unchanged for the next expectation.
Log with_prologue(std::initializer_list<std::string> rest) {
  Log l = kPrologue;
  l.insert(l.end(), rest);
  return l;
}

// Holds the guest objects and fakes that the tests share. The handler follows character, scene
// object and motion record before it looks at the event, so these links are needed even by the
// enter test.
class CharacterFHighJumpTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kVtable);
    // Vtable entries are four bytes wide; slot 132 is the one the wall call goes through.
    st32(kVtable + 4 * 132, kFn);
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    // The speed limit for the ledge probe while rising: the cases use 3.0 to stay above it and 1.0
    // to fall below it.
    stf32(guest_data::Float_2F7754, 2.0f);
  }
  // The pops values are the argument bytes each callee removes, four per argument, so they must
  // match the real signatures or the guest stack would drift. Tests that inspect arguments fake
  // the same address again afterwards and keep the returned reference.
  void fake_all(uint32_t returned, uint32_t queued, uint32_t overhead, uint32_t ledge, uint32_t landed) {
    fake(guest_addr::CharacterF_SteerWithStick, "Steer").pops(12);
    fake(guest_addr::Character_SetWord1720, "Set1720").pops(8);
    fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(returned);
    fake(guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, "Queued").returns(queued);
    fake(guest_addr::CharacterF_TestModelFlagBit7AndStep129BD0, "Overhead").returns(overhead);
    fake(guest_addr::CharacterF_FindLedgeGrab, "Ledge").returns(ledge);
    fake(guest_addr::Character_TestMotionCondition, "Landed").pops(4).returns(landed);
    fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    fake(kFn, "Wall").pops(8);
  }
  // Event 0 is the frame event, as against 1 for entering; the second argument is not read.
  uint32_t frame() { return call_this(CharacterF_HighJumpStateHandler, kChar, 0u, 0u); }
};

TEST_F(CharacterFHighJumpTest, EnterStartsTheRise) {
  auto& request = fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
  auto& speed = fake(guest_addr::SqrtScaledSpeed, "Speed").pops(4);
  auto& spawn = fake(guest_addr::CreateTypedObject, "Spawn");
  auto& take = fake(guest_addr::Character_TakeAction1Press, "Take");
  // The y value 7.5 must turn up twice: as the take-off height at offset 1748 and as argument 3 of
  // the spawn call.
  put_floats(kScene + 200, {1.0f, 7.5f, 3.0f, 1.0f});
  // Nonzero beforehand, so that the clearing of both fields can be seen.
  st32(kChar + 1744, 5);
  st32(kChar + 1776, 5);
  // The result compared here is the number of argument bytes the handler pops, two words.
  EXPECT_EQ(call_this(CharacterF_HighJumpStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Request", "Speed", "Spawn", "Take"}));
  EXPECT_EQ(request.calls()[0].args[0], 0x09000033u);
  EXPECT_EQ(ld32(kChar + 1744), 0u);
  EXPECT_EQ(ldf32(kChar + 1748), 7.5f);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  EXPECT_EQ(speed.calls()[0].ecx, kRecord);
  EXPECT_EQ(speed.calls()[0].args[0], bits(2.5f));
  EXPECT_EQ(spawn.calls()[0].args[0], 0x01000040u);
  EXPECT_EQ(spawn.calls()[0].args[1], 0x0400005Cu);
  EXPECT_EQ(spawn.calls()[0].args[3], bits(7.5f));
  EXPECT_EQ(spawn.calls()[0].args[6], 0u);
  EXPECT_EQ(take.calls()[0].ecx, kChar);
}

TEST_F(CharacterFHighJumpTest, ThePrologueExitsComeFirst) {
  struct Case { uint32_t returned, queued, overhead; Log log; };
  const Case cases[] = {
      {1, 1, 1, {"Steer", "Set1720", "AccumA", "Return"}},
      {0, 1, 1, {"Steer", "Set1720", "AccumA", "Return", "Queued"}},
      {0, 0, 1, with_prologue({"SetState"})},
  };
  // Later answers are also 1 in the first two rows, which proves that an earlier exit keeps the
  // later checks from being called at all.
  for (const Case& k : cases) {
    clear_calls();
    fake_all(k.returned, k.queued, k.overhead, 0, 0);
    auto& accum = fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    // 0.5 times 0.5 gives 0.25, which must arrive negated as the z argument.
    stf32(kChar + 1712, 0.5f);
    stf32(kChar + 1732, 0.5f);
    st32(kChar + 588, 0x16000010);  // the end event loses to the prologue's exits
    frame();
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(accum.calls()[0].args[0], bits(0.0f));
    EXPECT_EQ(accum.calls()[0].args[2], bits(-0.25f));
    // Only the third row logs SetState: the Return and Queued fakes just answer 1 without setting
    // a state, whereas the overhead exit makes the handler set state 66 itself.
    if (!set.calls().empty()) {
      EXPECT_EQ(set.calls()[0].args[0], 66u);
    }
  }
  // The end event is still in memory from the loop. With no exit taken it now leads to state 104,
  // before any animation phase runs.
  clear_calls();
  fake_all(0, 0, 0, 0, 0);
  auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  frame();
  EXPECT_EQ(call_log(), with_prologue({"SetState"}));
  EXPECT_EQ(set.calls()[0].args[0], 104u);
}

TEST_F(CharacterFHighJumpTest, ApexPhase) {
  struct Case { uint32_t ledge, landed, events; float vy; Log tail; uint32_t state; int requests; };
  const Case cases[] = {
      {1, 1, 0, 1.0f, {"Ledge", "SetState"}, 12, 0},
      {0, 1, 0, 1.0f, {"Ledge", "Landed", "SetState"}, 10, 0},
      {0, 0, 1, 1.0f, {"Ledge", "Landed", "Request", "Wall"}, 0, 1},
      {0, 0, 1, -1.0f, {"Ledge", "Landed", "Request", "Request", "Wall"}, 0, 2},
      {0, 0, 0, 0.0f, {"Ledge", "Landed", "Wall"}, 0, 0},
  };
  // The rows step down the priorities: ledge over landing, landing over animation. The fourth has
  // both the hand-over event and a falling speed, hence two requests; the last shows that a speed
  // of 0 is not yet falling.
  for (const Case& k : cases) {
    clear_calls();
    fake_all(0, 0, 0, k.ledge, k.landed);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    auto& request = fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    auto& wall = fake(kFn, "Wall").pops(8);
    st32(kScene + 376, 0x09000032);
    st32(kChar + 1960, k.events);
    stf32(kRecord + 124, k.vy);
    frame();
    Log want = kPrologue;
    want.insert(want.end(), k.tail.begin(), k.tail.end());
    EXPECT_EQ(call_log(), want) << k.ledge << k.landed << k.events << k.vy;
    // State 0 marks a row that expects no state change; its tail has no SetState to inspect.
    if (k.state != 0) {
      EXPECT_EQ(set.calls()[0].args[0], k.state);
    }
    ASSERT_EQ(request.calls().size(), static_cast<size_t>(k.requests));
    for (const FakeCall& r : request.calls()) {
      EXPECT_EQ(r.args[0], 0x09000034u);
    }
    if (!wall.calls().empty()) {
      EXPECT_EQ(wall.calls()[0].args[0], 0u);
      EXPECT_EQ(wall.calls()[0].args[1], bits(1.5f));
    }
  }
}

TEST_F(CharacterFHighJumpTest, LandingAtTheApexResetsButDoesNotConsume) {
  fake_all(0, 0, 0, 0, 1);
  st32(kScene + 376, 0x09000032);
  // Above the 0.75 limit, so the landing must cut it; the vector gets four nonzero values so that
  // a missed component, w included, would show.
  stf32(kChar + 1712, 0.9f);
  put_floats(kChar + 2148, {1, 2, 3, 4});
  frame();
  EXPECT_EQ(ldf32(kChar + 1712), 0.75f);
  EXPECT_EQ(floats_at(kChar + 2148, 4), (std::vector<float>{0, 0, 0, 0}));
  // Falling: the landing also consumes action 0; a negative smoothed magnitude becomes 0.
  clear_calls();
  fake_all(0, 0, 0, 0, 1);
  auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
  // The flag byte at record + 10 must be clear here, or the handler would go to the fall state
  // before testing the landing.
  st32(kScene + 376, 0x09000034);
  stf32(kChar + 1712, -0.5f);
  frame();
  EXPECT_EQ(call_log(), with_prologue({"Landed", "SetState", "Consume"}));
  EXPECT_EQ(consume.calls()[0].args[0], 0u);
  EXPECT_EQ(ldf32(kChar + 1712), 0.0f);
}

TEST_F(CharacterFHighJumpTest, RisingAndFallingPhases) {
  struct Case { uint32_t anim, ledge, events; float vy; uint8_t flags10; Log tail; uint32_t state; };
  const Case cases[] = {
      // Rising: the probe runs only below the rise test.
      {0x09000033, 1, 1, 3.0f, 0, {"Request", "Wall"}, 0},
      {0x09000033, 1, 0, 1.0f, 0, {"Ledge", "SetState"}, 12},
      {0x09000033, 0, 0, 1.0f, 0, {"Ledge", "Wall"}, 0},
      // Falling: the fall flag wins over the landing and the probe.
      {0x09000034, 1, 0, 0.0f, 0x20, {"SetState"}, 73},
      {0x09000034, 1, 0, 0.0f, 0, {"Landed", "Ledge", "SetState"}, 12},
      {0x09000034, 0, 0, 0.0f, 0, {"Landed", "Ledge", "Wall"}, 0},
      {0x09000099, 1, 1, 0.0f, 0x20, {}, 0},
  };
  // In the first row a ledge is on offer but 3.0 is above the limit of 2.0, so no probe is logged.
  // The last row's animation belongs to no phase: even with the event and the fall flag set,
  // nothing follows the prologue.
  for (const Case& k : cases) {
    clear_calls();
    fake_all(0, 0, 0, k.ledge, 0);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    auto& request = fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    st32(kScene + 376, k.anim);
    st32(kChar + 1960, k.events);
    stf32(kRecord + 124, k.vy);
    // Bit 0x20 of this byte is the fall flag. It is written in each case, so a row that sets it
    // cannot affect the next.
    st8(kRecord + 10, k.flags10);
    frame();
    Log want = kPrologue;
    want.insert(want.end(), k.tail.begin(), k.tail.end());
    EXPECT_EQ(call_log(), want) << k.anim << " " << k.vy;
    if (k.state != 0) {
      EXPECT_EQ(set.calls()[0].args[0], k.state);
    }
    // Only the first row requests an animation, the move from rise to apex.
    if (!request.calls().empty()) {
      EXPECT_EQ(request.calls()[0].args[0], 0x09000032u);
    }
  }
}

}  // namespace high_jump_test
