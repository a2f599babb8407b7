/*
 * Drives the dialogue box's per-frame step and its question input against a box laid out by raw
 * offsets in guest memory. Each test writes a state, flags, limit and elapsed time, sets the
 * pressed buttons, runs one or more frames, then checks the fields and the log of faked calls. The
 * close routine and the sound routine are fakes, so what the box holds after a close comes from
 * the fixture, not from the real close.
 */
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace dialogue_box_update_test {

// Guest addresses spaced so that the fields used do not overlap; the group's reaches offset 583.
constexpr uint32_t kBox = 0x560000;
constexpr uint32_t kGroup = 0x565000;
constexpr uint32_t kPads = 0x566000;
constexpr uint32_t kAnswer = 0x567000;
constexpr uint32_t kConfirm = 0x2000;

class DialogueUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatZero, {0.0f});
    // A quarter second is exact in binary, so sums such as 0.25 + 0.25 + 0.25 can be compared for
    // equality.
    put_floats(guest_data::TickOverFrameRate, {0.25f});
    st32(guest_data::GameStateInGameScreen, kGroup);
    st32(guest_data::PadManagerObject, kPads);
    // Must match the port that press() writes, or the code under test reads another port's word.
    st8(guest_data::ActivePadIndex, 2);
    st32(guest_data::ItemModeCounter, 0x1234);
    // Takes one stack argument, hence the 4 bytes popped. Clearing state (48) and elapsed (84)
    // matters to the tests that read elapsed after a close.
    close_ = &fake(guest_addr::DialogueBox_Close, "Close").pops(4).does([](GuestContext& g, const FakeCall&) {
      // The reset a close without a fade makes.
      st32(g.g_ecx + 48, 0);
      st32(g.g_ecx + 84, 0);
    });
    sound_ = &fake(guest_addr::Sound_Start, "Sound");
  }
  // Pressed words start at offset 68, 4 bytes per port; port 2 is at 76. The value stays until the
  // next call, so a press lasts over several frames.
  void press(uint32_t buttons) { st32(kPads + 68 + 4 * 2, buttons); }
  // Leaves the question's choice at offset 100 alone; question tests set it themselves.
  void box(uint32_t state, uint32_t flags, float limit, float elapsed) {
    st32(kBox + 48, state);
    st32(kBox + 56, flags);
    stf32(kBox + 80, limit);
    stf32(kBox + 84, elapsed);
  }
  FakeGuestFunction* close_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
};

TEST_F(DialogueUpdateTest, LineClosesWhenItsTimeIsUp) {
  box(1, 0, 0.75f, 0.0f);
  std::vector<float> seen;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(call_this(DialogueBox_Update, kBox), 0);
    seen.push_back(ldf32(kBox + 84));
  }
  EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f, 0.0f}));  // the third step reaches 0.75: closed
  EXPECT_EQ(close_->count(), 1u);
  EXPECT_EQ(close_->call(0).args[0], 0u);
  EXPECT_EQ(close_->call(0).ecx, kBox);
  // No time limit (zero or less): the line stays.
  for (float limit : {0.0f, -1.0f}) {
    box(1, 0, limit, 0.0f);
    call_this(DialogueBox_Update, kBox);
    EXPECT_EQ(ldf32(kBox + 84), 0.0f);
  }
  EXPECT_EQ(close_->count(), 1u);
}

TEST_F(DialogueUpdateTest, NothingMovesWhileAScreenHidesTheGroup) {
  st8(kGroup + 583, 1);
  // A fade with 0.25 left would close in one step, so the empty log shows that the hidden group
  // stops it.
  box(3, 0, 0.25f, 0.0f);
  call_this(DialogueBox_Update, kBox);
  box(2, 0, 1.0f, 0.0f);
  press(kConfirm);
  call_this(DialogueBox_Update, kBox);
  EXPECT_EQ(ldf32(kBox + 84), 0.0f);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(DialogueUpdateTest, FadeCountsDownThenCloses) {
  box(3, 0x100, 0.5f, 0.0f);
  call_this(DialogueBox_Update, kBox);
  // The fade counts down in the limit field itself: 0.5 - 0.25. Elapsed time plays no part.
  EXPECT_EQ(ldf32(kBox + 80), 0.25f);
  EXPECT_EQ(close_->count(), 0u);
  call_this(DialogueBox_Update, kBox);  // exactly zero counts as run out
  EXPECT_EQ(ldf32(kBox + 80), 0.0f);
  EXPECT_EQ(close_->count(), 1u);
  // The question has no timed step.
  box(4, 0, 1.0f, 0.0f);
  call_this(DialogueBox_Update, kBox);
  EXPECT_EQ(ldf32(kBox + 84), 0.0f);
}

TEST_F(DialogueUpdateTest, RevealSpeedsUpOnTheButtonAndThenWaitsForANewPress) {
  // The limit of 20 lies between 15.25 and 30.25, so the latched speed-up gets a second frame
  // before the text is complete.
  box(2, 0, 20.0f, 0.0f);
  call_this(DialogueBox_Update, kBox);
  EXPECT_EQ(ldf32(kBox + 84), 0.25f);
  press(kConfirm);  // latches bit 5: 15 seconds a frame from now on
  call_this(DialogueBox_Update, kBox);
  EXPECT_EQ(ldf32(kBox + 84), 15.25f);
  EXPECT_EQ(ld32(kBox + 56), 0x20u);
  press(0);
  call_this(DialogueBox_Update, kBox);
  EXPECT_EQ(ldf32(kBox + 84), 30.25f);
  // Elapsed passed the limit in this frame, but completion is tested at the start of the next one.
  EXPECT_EQ(close_->count(), 0u);
  // Complete: waits for the button, stamping the counter each frame.
  call_this(DialogueBox_Update, kBox);
  EXPECT_EQ(ldf32(kBox + 84), 30.5f);
  EXPECT_EQ(ld32(guest_data::ScreenInputStamp), 0x1234u);
  EXPECT_EQ(close_->count(), 0u);
  press(kConfirm);
  call_this(DialogueBox_Update, kBox);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Sound", "Close"}));
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00015u);
  EXPECT_EQ(ldf32(kBox + 84), 0.25f);  // the step is added after the close too
}

TEST_F(DialogueUpdateTest, RevealWithoutSpeedUpIgnoresTheButton) {
  // Flag 0x2 turns the speed-up off, so the press adds only the normal step and bit 0x20 stays
  // clear.
  box(2, 0x2, 1.0f, 0.0f);
  press(kConfirm);
  call_this(DialogueBox_Update, kBox);
  EXPECT_EQ(ldf32(kBox + 84), 0.25f);
  EXPECT_EQ(ld32(kBox + 56), 0x2u);
}

TEST_F(DialogueUpdateTest, CompletedTextByFlags) {
  struct Case {
    uint32_t flags;
    uint32_t pressed;
    std::vector<std::string> calls;
    bool stamped;
  };
  const Case cases[] = {
      {0x1, 0, {"Close"}, false},           // closes by itself
      {0x201, kConfirm, {}, false},         // a long text never closes here
      {0x200, kConfirm, {}, false},
      {0x0, 0, {}, true},                   // waits
      {0x0, kConfirm, {"Sound", "Close"}, true},
  };
  for (const Case& k : cases) {
    clear_calls();
    // Cleared so that a stamp left by an earlier case cannot pass for a new one.
    st32(guest_data::ScreenInputStamp, 0);
    // Elapsed equal to the limit already counts as complete, and rewriting the box undoes the
    // reset of a previous close.
    box(2, k.flags, 1.0f, 1.0f);
    press(k.pressed);
    call_this(DialogueBox_Update, kBox);
    EXPECT_EQ(call_log(), k.calls) << k.flags;
    EXPECT_EQ(ld32(guest_data::ScreenInputStamp), k.stamped ? 0x1234u : 0u) << k.flags;
    // After a close the fake's reset plus the final step would leave 0.25, so elapsed is checked
    // only for boxes that stay open.
    if (k.calls.empty()) {
      EXPECT_EQ(ldf32(kBox + 84), 1.25f) << k.flags;
    }
  }
  // No time limit: nothing moves.
  clear_calls();
  box(2, 0, 0.0f, 1.0f);
  press(kConfirm);
  call_this(DialogueBox_Update, kBox);
  EXPECT_EQ(ldf32(kBox + 84), 1.0f);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(DialogueUpdateTest, TextWithoutPadManagerSeesNoButton) {
  st32(guest_data::PadManagerObject, 0);
  box(2, 0, 1.0f, 0.0f);
  call_this(DialogueBox_Update, kBox);
  EXPECT_EQ(ldf32(kBox + 84), 0.25f);
  box(2, 0, 1.0f, 1.0f);
  call_this(DialogueBox_Update, kBox);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(DialogueUpdateTest, QuestionInput) {
  struct Case {
    uint32_t answer;
    uint32_t pressed;
    uint32_t answer_after;
    int moves;
    uint8_t al;
    uint8_t out;  // 0xEE = untouched
  };
  const Case cases[] = {
      {0, 0x04, 1, 1, 0, 0xEE}, {1, 0x40, 1, 0, 0, 0xEE}, {1, 0x08, 0, 1, 0, 0xEE},
      {0, 0x80, 0, 0, 0, 0xEE}, {0, 0xCC, 0, 2, 0, 0xEE},  // both: 1 and back to 0
      {0, 0x2004, 1, 1, 1, 1},  // direction first, then the answer
      {1, 0x2000, 1, 0, 1, 1},  {0, 0x2000, 0, 0, 1, 0},
  };
  for (const Case& k : cases) {
    clear_calls();
    st32(guest_data::ScreenInputStamp, 0);
    box(4, 0x10, 100.0f, 0.0f);
    st32(kBox + 100, k.answer);
    // A marker that is neither 0 nor 1 shows whether the answer byte was written.
    st8(kAnswer, 0xEE);
    press(k.pressed);
    EXPECT_EQ(call_this(DialogueBox_HandleQuestionInput, kBox, kAnswer), 4);
    EXPECT_EQ(c.al(), k.al) << std::hex << k.pressed;
    EXPECT_EQ(ld32(kBox + 100), k.answer_after) << std::hex << k.pressed;
    EXPECT_EQ(ld8(kAnswer), k.out) << std::hex << k.pressed;
    EXPECT_EQ(ld32(guest_data::ScreenInputStamp), 0x1234u);
    size_t moves = 0;
    // Counted by sound argument, because a confirm press also plays a sound: 0x2004 gives two
    // sounds but one move.
    for (const FakeCall& s : sound_->calls()) moves += s.args[0] == 0x1AF00014u ? 1 : 0;
    EXPECT_EQ(moves, static_cast<size_t>(k.moves)) << std::hex << k.pressed;
    if (k.al != 0) {
      EXPECT_EQ(call_log().back(), "Close");
      EXPECT_EQ(sound_->calls().back().args[0], 0x1AF00015u);
      EXPECT_EQ(ld32(kBox + 56), 0x14u);  // the answer fades the box out
    }
  }
}

TEST_F(DialogueUpdateTest, QuestionInputNeedsTheQuestionAPadAndAVisibleGroup) {
  press(kConfirm);
  st8(kAnswer, 0xEE);
  box(2, 0, 1.0f, 0.0f);
  call_this(DialogueBox_HandleQuestionInput, kBox, kAnswer);
  EXPECT_EQ(c.al(), 0);
  box(4, 0, 1.0f, 0.0f);
  st8(kGroup + 583, 1);
  call_this(DialogueBox_HandleQuestionInput, kBox, kAnswer);
  EXPECT_EQ(c.al(), 0);
  // Shown again so that the null pad manager is the only thing blocking the answer.
  st8(kGroup + 583, 0);
  st32(guest_data::PadManagerObject, 0);
  call_this(DialogueBox_HandleQuestionInput, kBox, kAnswer);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld8(kAnswer), 0xEE);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(guest_data::ScreenInputStamp), 0x1234u);  // stamped in every case
}

}  // namespace dialogue_box_update_test
