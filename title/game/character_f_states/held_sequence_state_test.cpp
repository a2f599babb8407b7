/*
 * Runs the held sequence handler against fakes and checks the order of its calls, their arguments
 * and the flag word it leaves behind. Enter and leave are called directly, while the per-frame
 * phase runs from a table whose rows set the animation, the event bits and the tests that answer
 * yes. The fakes share one call log, so a row's expected log shows both which steps ran and where
 * the frame stopped.
 */
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_progress_flags.h"

namespace held_sequence_state_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using States = std::vector<StateCall>;
using Ids = std::vector<uint32_t>;

class HeldSequenceTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    state_fake();
    // Each pops value is the stack bytes of the callee's arguments, 4 for one word and 8 for two;
    // the object itself travels in ecx.
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    flag_ = &fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    progress_ = &fake(guest_addr::SetProgressFlag, "Progress").pops(4);
    test_fake(guest_addr::Character_ReturnToDefaultState, "Default");
    test_fake(guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, "LaunchQ");
    test_fake(guest_addr::Character_CheckState5Trigger, "State5", 4);
    model_flag_ = &fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    test_fake(guest_addr::Character_IsActionHeld, "Held3", 4);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
  }
  // Every case starts from an empty call log with no test answering yes, so a case states all its
  // conditions itself.
  void reset(uint32_t anim, uint32_t bits) {
    clear_calls();
    yes_.clear();
    st32(kScene + 376, anim);
    st32(kChar + 1960, bits);
    // Bit 0 is not the handler's own, so an expected 0x11 or 1 also shows that the other bits of
    // the word survive.
    st32(kChar + 1360, 0x1);
  }
  FakeGuestFunction *request_, *flag_, *progress_, *model_flag_, *consume_;
};

TEST_F(HeldSequenceTest, EnterAndLeave) {
  reset(0, 0);
  EXPECT_EQ(call_this(CharacterF_StateHandler12AA00, kChar, 1u, 5u), 8);
  EXPECT_EQ(call_log(), (Log{"Request", "Flag1504", "Progress"}));
  EXPECT_EQ(first_args(*request_), Ids{0x09000164});
  EXPECT_EQ(flag_->call(0).args[0], 0u);
  EXPECT_EQ(flag_->call(0).args[1], 0u);
  EXPECT_EQ(progress_->call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(progress_->call(0).args[0], 0x44000189u);
  reset(0, 0);
  // Leaving clears just the held bit: 0x11 & ~0x10 = 0x1.
  st32(kChar + 1360, 0x11);
  EXPECT_EQ(call_this(CharacterF_StateHandler12AA00, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Flag1504"}));
  EXPECT_EQ(flag_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kChar + 1360), 0x1u);
}

TEST_F(HeldSequenceTest, Sequence) {
  struct Case { const char* name; uint32_t anim, bits; std::set<std::string> yes; Log log; Ids requests;
                States states; uint32_t flags; };
  // The calls of a frame that no exit test ends; ModelFlag comes after the three tests, so the
  // exit rows lack it.
  const Log head = {"Default", "LaunchQ", "State5", "ModelFlag"};
  auto with = [&](Log more) {
    Log l = head;
    l.insert(l.end(), more.begin(), more.end());
    return l;
  };
  // The released row still expects 0x11, because the frame that requests the closing animation
  // also sets the held bit; clearing it is left to the leave phase.
  const std::vector<Case> cases = {
      {"exit: default", 0x09000164, 1, {"Default"}, {"Default"}, {}, {}, 1},
      {"exit: queued", 0x09000164, 1, {"LaunchQ"}, {"Default", "LaunchQ"}, {}, {}, 1},
      {"exit: state 5", 0x09000164, 1, {"State5"}, {"Default", "LaunchQ", "State5"}, {}, {}, 1},
      {"start runs", 0x09000164, 0, {}, head, {}, {}, 1},
      {"start ends", 0x09000164, 1, {}, with({"Request"}), {0x09000165}, {}, 1},
      {"held", 0x09000165, 1, {"Held3"}, with({"Held3"}), {}, {}, 0x11},
      {"released", 0x09000165, 0, {}, with({"Held3", "Request"}), {0x09000166}, {}, 0x11},
      {"end runs", 0x09000166, 0, {}, head, {}, {}, 1},
      {"end ends", 0x09000166, 1, {}, with({"Consume", "Consume", "Consume", "Consume", "State"}), {}, {{1, 0, 0}}, 1},
      {"other", 0x09000167, 1, {}, head, {}, {}, 1},
  };
  for (const Case& k : cases) {
    reset(k.anim, k.bits);
    yes_ = k.yes;
    EXPECT_EQ(call_this(CharacterF_StateHandler12AA00, kChar, 0u, 0u), 8);
    EXPECT_EQ(call_log(), k.log) << k.name;
    EXPECT_EQ(first_args(*request_), k.requests) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    EXPECT_EQ(ld32(kChar + 1360), k.flags) << k.name;
    // Just the closing row consumes actions, and their order 0, 3, 4, 1 is part of the check.
    if (!consume_->calls().empty()) {
      EXPECT_EQ(first_args(*consume_), (Ids{0, 3, 4, 1}));
    }
  }
}

}  // namespace held_sequence_state_test
