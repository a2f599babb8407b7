/*
 * Runs the strike state handler on guest memory laid out by hand and checks the words it stores
 * and the calls it makes. The fixture links a character, its scene object and its record, and
 * gives the rate constants values that keep the arithmetic exact. Frame tests call fake_frame
 * first, fake a function again where they need a handle to its calls or another answer, and then
 * run frame with the event bits to deliver. The state words live in guest memory, so successive
 * frames in one test build on each other.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace action1_strike_test {

// The bases lie 0x10000 apart, more than the largest field offset used here (4872), so the objects
// cannot overlap.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kPads = 0x530000;

class Action1StrikeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Offset 4 holds the character's scene object and 328 the scene object's record, the two links
    // the handler follows before it looks at its code.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::Float_31C9D0, 1.0f);
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 1);
  }
  // Covers each guest function a frame can call. The pops value is the number of argument bytes
  // the fake releases, so a call with three words pops 12; the cdecl ones release nothing because
  // their caller does.
  void fake_frame() {
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    fake(guest_addr::Character_SetWord1720, "Set1720").pops(8);
    fake(guest_addr::Character_SetQueryMasks, "Masks").pops(8);
    fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
    fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(1);
    fake(guest_addr::CreateTypedObject, "Spawn");
    fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    fake(guest_addr::Character_CheckStickToState16, "Stick16").pops(4).returns(0);
    fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    fake(guest_addr::Character_QueryObjectsAndReact, "Query");
    fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    fake(guest_addr::Sound_StartAtObject, "Sound");
    fake(guest_addr::Character_TakeAction1Press, "Take").returns(0);
  }
  // The event word is overwritten, not merged, so bits of an earlier frame last only through what
  // the handler stored.
  uint32_t frame(uint32_t events) {
    st32(kChar + 1960, events);
    return call_this(CharacterB_Action1StrikeState, kChar, 0u, 0u);
  }
};

TEST_F(Action1StrikeTest, EnterCarriesTheSpeedOfState16) {
  for (uint32_t previous : {16u, 3u}) {
    clear_calls();
    auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    auto& hist = fake(guest_addr::Character_GetStateHistory, "History").pops(4).returns(previous);
    fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    stf32(kChar + 2092, 0.75f);
    // Non-zero seeds, so that the checks for zero below prove a write.
    st32(kChar + 1776, 7);
    st32(kChar + 1780, 7);
    stf32(kRecord + 124, 3.0f);
    EXPECT_EQ(call_this(CharacterB_Action1StrikeState, kChar, 1u, 0u), 8);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Request", "Consume", "History", "Flag1504"}));
    EXPECT_EQ(req.calls()[0].args[0], 0x090000D0u);
    EXPECT_EQ(consume.calls()[0].args[0], 1u);
    EXPECT_EQ(hist.calls()[0].args[0], 0u);
    EXPECT_EQ(ldf32(kChar + 1744), previous == 16 ? 1.5f : 0.0f);
    EXPECT_EQ(ld32(kChar + 1776), 0u);
    EXPECT_EQ(ld32(kChar + 1780), 0u);
    EXPECT_EQ(ldf32(kRecord + 124), 0.0f);
  }
  auto& w = fake(guest_addr::Character_SetWord1720, "Set1720").pops(8);
  auto& flag = fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
  EXPECT_EQ(call_this(CharacterB_Action1StrikeState, kChar, 2u, 0u), 8);
  EXPECT_EQ(w.calls()[0].arg_f32(0), 0.2f);
  EXPECT_EQ(flag.calls()[0].args[0], 1u);
}

TEST_F(Action1StrikeTest, PushDecaysAndSpawnsBelowTheBound) {
  fake_frame();
  auto& accum = fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
  auto& spawn = fake(guest_addr::CreateTypedObject, "Spawn");
  auto& masks = fake(guest_addr::Character_SetQueryMasks, "Masks").pops(8);
  st32(kScene + 376, 0x090000D0);
  stf32(kChar + 1744, 2.0f);
  // The AccumA fake leaves this word alone, so the impulse stays 0.25 over both frames and only
  // the decay moves the sum.
  stf32(kChar + 2092, 0.25f);
  frame(0);  // v = 1.0; 0.25 + 1.0 not below 1.0: no spawn
  EXPECT_EQ(ldf32(kChar + 1744), 1.0f);
  EXPECT_EQ(accum.calls()[0].arg_f32(2), 1.0f);
  EXPECT_TRUE(spawn.calls().empty());
  EXPECT_EQ(masks.calls()[0].args[0], 4u);
  EXPECT_EQ(masks.calls()[0].args[1], 256u);
  frame(0);  // v = 0.5; 0.75 < 1.0
  EXPECT_EQ(spawn.calls().size(), 1u);
  EXPECT_EQ(spawn.calls()[0].args[1], 0x0400005Cu);
  // Another animation: no push, no decay.
  st32(kScene + 376, 0x09000001);
  frame(0);
  EXPECT_EQ(ldf32(kChar + 1744), 0.5f);
  EXPECT_EQ(accum.calls().size(), 2u);
}

TEST_F(Action1StrikeTest, EventBitsDriveTheWindowAndTheHold) {
  fake_frame();
  // The fake reports a found object by writing the result word, which the handler reads right
  // after the call.
  auto& query = fake(guest_addr::Character_QueryObjectsAndReact, "Query").does(
      [](GuestContext&, const FakeCall&) { st32(kChar + 3360, 5); });
  auto& rumble = fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  st8(kRecord + 8, 0);
  frame(0x800 | 0x4);
  EXPECT_EQ(ld32(kChar + 1776), 3u);
  EXPECT_EQ(ldf32(kChar + 1716), 1.0f);
  EXPECT_EQ(ldf32(kChar + 1720), 1.0f);
  EXPECT_EQ(ld8(kRecord + 8), 1u);
  EXPECT_EQ(query.calls().size(), 1u);
  EXPECT_EQ(rumble.calls()[0].args[0], 1u);
  EXPECT_EQ(rumble.calls()[0].args[1], 64u);
  EXPECT_EQ(sound.calls()[0].args[0], 0x1AF00078u);
  EXPECT_EQ(ldf32(kChar + 4872), 1.0f);
  stf32(kChar + 2088, 5.0f);
  st32(kChar + 4872, 0);
  // Starting from 3, the toggle takes the 2 away and the hold adds 4, giving 5. With the 2 gone
  // the emitter request stays at the zero written above, and the 4 undoes the motion bit set
  // earlier in the same frame.
  frame(0x8 | 0x4);
  EXPECT_EQ(ld32(kChar + 1776), 5u);
  EXPECT_EQ(ld8(kRecord + 8), 0u);
  EXPECT_EQ(ldf32(kChar + 2088), 0.0f);
  EXPECT_EQ(ld32(kChar + 4872), 0u);
}

TEST_F(Action1StrikeTest, AnimationEndComesBeforeQueryAndChain) {
  struct Case { uint8_t motion, stick; std::vector<uint32_t> states; };
  // In the second case the stick check accepts, so the handler sets no state itself and the list
  // is empty.
  const Case cases[] = {{1, 0, {1}}, {1, 1, {}}, {0, 0, {5}}};
  for (const Case& k : cases) {
    clear_calls();
    fake_frame();
    fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(k.motion);
    fake(guest_addr::Character_CheckStickToState16, "Stick16").pops(4).returns(k.stick);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    auto& query = fake(guest_addr::Character_QueryObjectsAndReact, "Query");
    auto& take = fake(guest_addr::Character_TakeAction1Press, "Take").returns(1);
    // With the window open, the chain event seen and a press ready, a frame without the end event
    // would query and chain to 89; the two empty call lists therefore prove the early return.
    st32(kChar + 1776, 1);
    st32(kChar + 1780, 8);
    frame(0x1 | 0x10);
    ASSERT_EQ(set.calls().size(), k.states.size());
    if (!k.states.empty()) {
      EXPECT_EQ(set.calls()[0].args[0], k.states[0]);
    }
    EXPECT_TRUE(query.calls().empty());
    EXPECT_TRUE(take.calls().empty());
  }
}

TEST_F(Action1StrikeTest, ChainNeedsTheWindowAndASecondPress) {
  fake_frame();
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  st32(kChar + 1776, 0);
  st32(kChar + 1780, 0);
  fake(guest_addr::Character_TakeAction1Press, "Take").returns(1);
  frame(0);  // press first
  EXPECT_EQ(ld32(kChar + 1780), 4u);
  EXPECT_TRUE(set.calls().empty());
  // No press is reported now, so reaching 12 shows that the 4 from the first frame was kept.
  fake(guest_addr::Character_TakeAction1Press, "Take").returns(0);
  frame(0x10);  // then the window
  EXPECT_EQ(ld32(kChar + 1780), 12u);
  ASSERT_EQ(set.calls().size(), 1u);
  EXPECT_EQ(set.calls()[0].args[0], 89u);
}

}  // namespace action1_strike_test
