/*
 * Runs the 0x090000E3 state against faked guest calls and checks the call order, the arguments and
 * the words left in the character. One test covers entry with a successful and a failed creation,
 * plus the leave code. The other two drive code 0, first with the end event set and then with it
 * clear. The character and the object are bare guest addresses whose fields are seeded by offset,
 * so each test must write the words that its path reads.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_listeners.h"

namespace spawn_state_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kObject = 0x510000;

class SpawnStateTest : public GuestTest {};

TEST_F(SpawnStateTest, EnterCreatesAndPlacesTheObject) {
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  auto& create = fake(guest_addr::CreateTypedObject, "Create").returns(kObject);
  // The popped byte count must match the arguments: one id and four floats, 5 x 4 = 20.
  auto& place = fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20);
  // Offset 8 is the id field in both blocks. The two ids differ so that a mix-up between character
  // and object would show.
  st32(kChar + 8, 0x01000077);
  st32(kObject + 8, 0x0400ABCD);
  EXPECT_EQ(call_this(CharacterB_AnimE3SpawnState, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Request", "Create", "Place"}));
  EXPECT_EQ(req.calls()[0].args[0], 0x090000E3u);
  EXPECT_EQ(create.calls()[0].args[0], 0x01000040u);
  EXPECT_EQ(create.calls()[0].args[1], 0x0400003Eu);
  for (int i = 2; i < 8; ++i) EXPECT_EQ(create.calls()[0].args[i], 0u);
  EXPECT_EQ(place.calls()[0].ecx, kObject);
  EXPECT_EQ(place.calls()[0].args[0], 0x01000077u);
  EXPECT_EQ(place.calls()[0].arg_f32(1), 0.0f);
  EXPECT_EQ(place.calls()[0].arg_f32(2), 1.75f);
  EXPECT_EQ(place.calls()[0].arg_f32(3), 0.0f);
  EXPECT_EQ(place.calls()[0].arg_f32(4), 0.0f);
  EXPECT_EQ(ld32(kChar + 1792), 0x0400ABCDu);

  // A failed creation keeps +1792 and places nothing.
  clear_calls();
  fake(guest_addr::CreateTypedObject, "Create").returns(0);
  // A marker value: it must survive, which shows that the store sits inside the success branch.
  st32(kChar + 1792, 0x55);
  EXPECT_EQ(call_this(CharacterB_AnimE3SpawnState, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Request", "Create"}));
  EXPECT_EQ(ld32(kChar + 1792), 0x55u);
  // Leave does nothing.
  clear_calls();
  EXPECT_EQ(call_this(CharacterB_AnimE3SpawnState, kChar, 2u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SpawnStateTest, AnimationEndReturnsToStateOneUnlessTheStickIsHeld) {
  for (bool stick : {false, true}) {
    clear_calls();
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    fake(guest_addr::Character_CheckStickToState16, "Stick16").pops(4).returns(stick ? 1 : 0);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    // Bit 0 of +1960 selects the animation-end branch.
    st32(kChar + 1960, 1);
    stf32(kChar + 1712, 0.5f);
    // Cleared on each pass so that the 60.0f read back must come from this call.
    st32(kChar + 1828, 0);
    EXPECT_EQ(call_this(CharacterB_AnimE3SpawnState, kChar, 0u, 0u), 8);
    EXPECT_EQ(ldf32(kChar + 1828), 60.0f);
    EXPECT_EQ(consume.calls()[0].args[0], 1u);
    if (stick) {
      EXPECT_TRUE(set.calls().empty());
      // With the stick check true, the seeded speed stays, since clearing it belongs to the
      // fallback to state 1.
      EXPECT_EQ(ldf32(kChar + 1712), 0.5f);
    } else {
      EXPECT_EQ(set.calls()[0].args[0], 1u);
      // Compared as a raw word, so it must be exactly +0.0f; a -0.0f would fail.
      EXPECT_EQ(ld32(kChar + 1712), 0u);
    }
  }
}

TEST_F(SpawnStateTest, FollowUpChecksStopAtTheFirstTrue) {
  const char* names[] = {"Return", "Queued", "Stick16", "State5", "Action0", "Action48"};
  // Winner 0 to 5 makes that one check answer true; 6 makes them all false, so the whole chain
  // runs and no state is set.
  for (int winner = 0; winner <= 6; ++winner) {
    clear_calls();
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    fake(guest_addr::Character_ReturnToDefaultState, names[0]).returns(winner == 0);
    fake(guest_addr::Character_ApplyQueuedBehaviourState, names[1]).returns(winner == 1);
    fake(guest_addr::Character_CheckStickToState16, names[2]).pops(4).returns(winner == 2);
    fake(guest_addr::Character_CheckState5Trigger, names[3]).pops(4).returns(winner == 3);
    fake(guest_addr::Character_TryAction0ToState8, names[4]).pops(4).returns(winner == 4);
    fake(guest_addr::CharacterB_TestAction4Or8, names[5]).pops(8).returns(winner == 5);
    // Bit 0 clear means the animation is still running, which leads into the chain of checks.
    st32(kChar + 1960, 0);
    EXPECT_EQ(call_this(CharacterB_AnimE3SpawnState, kChar, 0u, 0u), 8);
    std::vector<std::string> want = {"ModelFlag"};
    // The expected log holds each check up to and including the winner: winner 2 gives 3 names,
    // while winner 6 is capped at the 6 that exist.
    want.insert(want.end(), names, names + std::min(winner + 1, 6));
    // Only the last check leads to a state change made by the routine itself.
    if (winner == 5) want.push_back("Set");
    EXPECT_EQ(call_log(), want) << winner;
    if (winner == 5) {
      EXPECT_EQ(set.calls()[0].args[0], 78u);
    }
  }
}

}  // namespace spawn_state_test
