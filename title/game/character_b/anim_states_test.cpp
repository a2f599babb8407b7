/*
 * Drives character B's handlers for animations 0x0900005F and 0x090000CE against hand-filled guest
 * memory, with the routines they call replaced by recording fakes. A test seeds words of the
 * character by offset, calls the handler with a phase (1 enters, 0 runs a frame) and then checks
 * the call order, the arguments and the words left behind. The expected 8 is the two argument
 * words the handler releases. The order of the log matters as much as its content, because it
 * shows which exit of a frame wins.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace anim_states_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;

class AnimStatesTest : public GuestTest {
 protected:
  // Builds the pointer chain from the character's word at +4 to the scene object and from the
  // scene's word at +328 to the record. The 0.5 is the factor by which an AnimCE frame shrinks the
  // value at +1744.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    stf32(guest_data::Float_30E270, 0.5f);
  }
};

TEST_F(AnimStatesTest, Anim5FEnterRestartsTheAnimation) {
  auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4).returns(0);
  // Seeded with another bit so that the result 0x41 shows bit 0 being added to the word, not the
  // word being replaced.
  st32(kChar + 1360, 0x40);
  EXPECT_EQ(call_this(CharacterB_Anim5FStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(restart.calls()[0].args[0], 0x0900005Fu);
  EXPECT_EQ(ld32(kChar + 1360), 0x41u);
  // Leave and unknown codes do nothing.
  for (uint32_t code : {2u, 7u}) EXPECT_EQ(call_this(CharacterB_Anim5FStateHandler, kChar, code, 0u), 8);
  EXPECT_EQ(call_log().size(), 1u);
}

TEST_F(AnimStatesTest, Anim5FFrameQueuedStateWinsOverTheEvent) {
  fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  fake(guest_addr::GameProgress_SetClampedInt4, "Clamp").pops(4);
  fake(guest_addr::FlagSmallObjectAtCharacter, "Flag");
  // Both low bytes are set: the queued state 44 is taken from +2032, the second argument comes out
  // as 1, and the whole word must read zero afterwards. The event bit at +1960 is set too, yet
  // +1360 stays 0 because the queued state ends the frame first.
  st32(kChar + 1636, 0x101);
  st32(kChar + 2032, 44);
  st32(kChar + 1960, 1);
  EXPECT_EQ(call_this(CharacterB_Anim5FStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ModelFlag", "Set"}));
  EXPECT_EQ(set.calls()[0].args[0], 44u);
  EXPECT_EQ(set.calls()[0].args[1], 1u);
  EXPECT_EQ(ld32(kChar + 1636), 0u);
  EXPECT_EQ(ld32(kChar + 1360), 0u);

  // Empties the records but keeps the fakes installed. The first call used up the queued state and
  // left the event bit set, so the same memory now takes the event path.
  clear_calls();
  auto& clamp = fake(guest_addr::GameProgress_SetClampedInt4, "Clamp").pops(4);
  EXPECT_EQ(call_this(CharacterB_Anim5FStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ModelFlag", "Clamp", "Flag"}));
  EXPECT_EQ(clamp.calls()[0].ecx, guest_data::GameProgressRecord);
  EXPECT_EQ(clamp.calls()[0].args[0], 10000u);
  EXPECT_EQ(ld32(kChar + 1360), 2u);

  clear_calls();
  st32(kChar + 1960, 0x100);  // bit 0 of the low byte clear
  // Only the second byte is set, so no state is applied, but the byte must still be cleared.
  st32(kChar + 1636, 0x100);
  call_this(CharacterB_Anim5FStateHandler, kChar, 0u, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ModelFlag"}));
  EXPECT_EQ(ld32(kChar + 1636), 0u);
}

TEST_F(AnimStatesTest, AnimCEEnter) {
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  auto& sqrt = fake(guest_addr::SqrtScaledSpeed, "Sqrt").pops(4);
  // Entry leaves this same 0.2 at +1744, the value later frames use and decay, and clears the 5
  // seeded at +1776.
  stf32(kChar + 1732, 0.2f);
  st32(kChar + 1776, 5);
  EXPECT_EQ(call_this(CharacterB_AnimCEState, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Request", "Sqrt"}));
  EXPECT_EQ(req.calls()[0].args[0], 0x090000CEu);
  EXPECT_EQ(sqrt.calls()[0].ecx, kRecord);
  EXPECT_EQ(sqrt.calls()[0].arg_f32(0), 1.0f);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  EXPECT_EQ(ldf32(kChar + 1744), 0.2f);
}

TEST_F(AnimStatesTest, AnimCEFrameMovesThenPicksItsExit) {
  // The first three fields are the answers of the faked checks, event is the word at +1960, and
  // states holds the one expected behaviour state or nothing.
  struct Case { uint8_t pending, queued, motion; uint32_t event; std::vector<uint32_t> states; };
  const Case cases[] = {
      {0, 0, 1, 1, {10}},   // the motion condition wins over the event
      {0, 0, 0, 1, {5}},
      {0, 0, 0, 0, {}},
      {1, 0, 1, 1, {}},     // a pending return first
      {0, 1, 1, 1, {}},     // then a queued state
  };
  for (const Case& k : cases) {
    clear_calls();
    auto& stick = fake(guest_addr::CharacterB_StickMoveStep, "Stick").pops(16);
    auto& w1720 = fake(guest_addr::Character_SetWord1720, "Set1720").pops(8);
    auto& accum = fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(k.pending);
    fake(guest_addr::Character_ApplyQueuedBehaviourState, "Queued").returns(k.queued);
    auto& motion = fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(k.motion);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    // The movement uses 0.75 as it stands, and only then is it halved to 0.375, so the accumulator
    // call must see the old value.
    stf32(kChar + 1744, 0.75f);
    stf32(kChar + 1712, 0.5f);
    st32(kChar + 1960, k.event);
    EXPECT_EQ(call_this(CharacterB_AnimCEState, kChar, 0u, 0u), 8);
    EXPECT_EQ(stick.calls()[0].args[0], 0x3DCCCCCDu);
    EXPECT_EQ(stick.calls()[0].args[1], 0x3D80ADFDu);
    EXPECT_EQ(stick.calls()[0].args[2], 0x3E567750u);
    EXPECT_EQ(stick.calls()[0].args[3], 0u);
    EXPECT_EQ(w1720.calls()[0].arg_f32(0), 0.1f);
    EXPECT_EQ(accum.calls()[0].arg_f32(2), 0.75f);
    EXPECT_EQ(accum.calls()[0].args[0], 0u);
    EXPECT_EQ(ldf32(kChar + 1744), 0.375f);  // decayed even on the frame that leaves
    // An assertion that stops the test, since the next block indexes the first recorded call.
    ASSERT_EQ(set.calls().size(), k.states.size());
    if (!k.states.empty()) {
      EXPECT_EQ(set.calls()[0].args[0], k.states[0]);
      // Both ways of leaving through a state change clear +1712; a frame that stays, or leaves
      // through an earlier exit, keeps its 0.5.
      EXPECT_EQ(ld32(kChar + 1712), 0u);
    } else {
      EXPECT_EQ(ldf32(kChar + 1712), 0.5f);
    }
    // When an earlier exit answers, the motion test may have no recorded call to index.
    if (k.pending == 0 && k.queued == 0) {
      EXPECT_EQ(motion.calls()[0].args[0], 0u);
    }
  }
}

}  // namespace anim_states_test
