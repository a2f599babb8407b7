/*
 * Drives three Character F state handlers (the animation sequence, the depletion state and the
 * stop state) over guest memory, with the functions they call replaced by recording fakes. Each
 * test writes the character, scene and model words a handler reads, calls it with an event (1 to
 * enter, 2 to leave, 0 for a frame), then checks the order of calls, their arguments and the words
 * left behind. The fixture holds the constants and fakes the tests share. A case must call reset()
 * before it sets its own words, because reset() clears the log and answers of the case before.
 */
#include <limits>
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"

namespace sequence_states_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using States = std::vector<StateCall>;
using Ids = std::vector<uint32_t>;

constexpr uint32_t kVtable = 0x570000;
constexpr uint32_t kSlot133 = 0x571000;
constexpr uint32_t kOwner = 0x572000;
constexpr uint32_t kCamera = 0x573000;

class SequenceStatesTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    // The character's first word points at its vtable, and entry 133 sits 4 x 133 = 532 bytes in.
    // The handlers reach Slot133 through these two loads, so both words must be in place before a
    // call.
    st32(kChar, kVtable);
    st32(kVtable + 4 * 133, kSlot133);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2F0AF0, 0.5f);
    // Two frame units per call: the depletion timer drops by 2 a frame in the tests, for example
    // from 5 to 3.
    stf32(guest_data::BaseOverFrameRate, 2.0f);
    uint32_t base = guest_addr::CharacterF_AnimationSequenceStateHandler;
    // Case bodies by address: +0x20 hand-over, +0x40 start, +0x60 loop, +0x80 end; the table
    // gives 0x16B start, 0x16C loop, 0x16D end, 0x16E hand-over.
    put_words(guest_data::CharacterF_AnimationSequenceStateHandler_JumpTable,
              {base + 0x40, base + 0x60, base + 0x80, base + 0x20});
    state_fake();
    slot_ = &test_fake(kSlot133, "Slot133", 4);
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    restart_ = &fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    model_flag_ = &fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    test_fake(guest_addr::Character_ReturnToDefaultState, "Default");
    test_fake(guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, "LaunchQ");
    word_ = &fake(guest_addr::Character_SetWord1720, "Word1720").pops(8);
    test_fake(guest_addr::Character_TestMotionCondition, "Motion", 4);
    cursor_ = &fake(guest_addr::CharacterF_ActivateCursorEntry, "Cursor");
    clamp_ = &fake(guest_addr::GameProgress_SetClampedInt4, "Clamp").pops(4);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    accum_ = &fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "Accum").pops(12);
    // The call passes twelve words, more than the eight a FakeCall records, so they are read
    // straight from the guest stack. The word at esp is the return address, hence the extra 4. The
    // copy has to be made during the call, while the arguments are still on the stack.
    spawn_ = &fake(guest_addr::CreateTypedObject, "Spawn").does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 12; ++i) spawn_args_[i] = ld32(k.esp + 4 + 4 * i);
    });
    test_fake(guest_addr::Character_TestModelFlags1Not8, "Flags1Not8", 4);
    test_fake(guest_addr::Character_CheckStickToState16, "Stick16", 4);
    // Kept in a member because StopEnter checks the argument it was given; the neighbours
    // registered without a pointer are checked through the log or arg0.
    step_ = &test_fake(guest_addr::Character_StateStep10D3E0, "Step", 4);
    steer_ = &fake(guest_addr::CharacterF_SteerWithStick, "Steer").pops(12);
    test_fake(guest_addr::CharacterF_CheckCommonTransitions, "Common", 4);
  }
  // Prepares one case: the animation id goes to the scene object, the event bits of this frame to
  // +1960 and the bits already seen to +1964. The counter at +1776 and the timer at +1744 are left
  // alone, so a test that depends on them writes them after this call.
  void reset(uint32_t anim, uint32_t bits = 0, uint32_t seen = 0) {
    clear_calls();
    yes_.clear();
    st32(kScene + 376, anim);
    st32(kChar + 1960, bits);
    st32(kChar + 1964, seen);
    // The model words start at values the handlers do not write, so both outcomes show: 0x10
    // becomes 0x11 when bit 0 is set, and 5.0 becomes 0.0 when the float is cleared.
    st16(kModel + 8, 0x10);
    stf32(kModel + 124, 5.0f);
    st32(kChar + 1360, 0);
  }
  uint32_t spawn_args_[12] = {};
  FakeGuestFunction *slot_, *request_, *restart_, *model_flag_, *word_, *cursor_, *clamp_, *consume_, *accum_, *spawn_,
      *step_, *steer_;
};

// --- the animation sequence -------------------------------------------------------------------

TEST_F(SequenceStatesTest, SequenceEnterAndLeave) {
  reset(0);
  // Nonzero words, so that the check for four zero floats below fails if entering does not clear
  // them.
  put_words(kChar + 2292, {1, 2, 3, 4});
  EXPECT_EQ(call_this(CharacterF_AnimationSequenceStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Slot133", "Request", "ModelFlag"}));
  EXPECT_EQ(arg0("Slot133"), 0u);
  // Entering asks for the hand-over animation, 0x16E, although it is the last id in the table. The
  // start, loop and end ids follow later in the sequence.
  EXPECT_EQ(first_args(*request_), Ids{0x0900016E});
  EXPECT_EQ(floats_at(kChar + 2292, 4), std::vector<float>(4, 0.0f));
  EXPECT_EQ(model_flag_->call(0).args[0], 1u);
  EXPECT_EQ(model_flag_->call(0).args[1], 1u);
  // Leaving makes a single call, which passes 0 to the model flag where entering passed 1.
  reset(0);
  EXPECT_EQ(call_this(CharacterF_AnimationSequenceStateHandler, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"ModelFlag"}));
  EXPECT_EQ(model_flag_->call(0).args[0], 0u);
}

TEST_F(SequenceStatesTest, SequenceCasesByTheTable) {
  // Table entries: 0x16B -> base+0x40 (start), 0x16C -> +0x60 (loop), 0x16D -> +0x80 (end),
  // 0x16E -> +0x20 (hand-over).
  struct Case {
    const char* name;
    uint32_t anim, bits;
    std::set<std::string> yes;
    uint32_t counter;
    Log log;
    States states;
    // The counter at +1776 after the frame; flags1360 is the word at +1360, which reset() zeroes,
    // so 2 means that the handler set bit 1.
    uint32_t counter_after;
    uint32_t flags1360;
  };
  // Bit 0 of the event bits is the hand-over that lets a step finish. The start then requests the
  // loop and loads the counter with 10. The loop asks the motion condition first: a yes requests
  // the end animation at once, with the counter untouched. Otherwise a hand-over takes one off the
  // counter, 3 to 2, and a counter already at 0 ends the sequence through the cursor call. The
  // last two rows use the ids just outside the table, where a yes from the motion condition must
  // not matter.
  const std::vector<Case> cases = {
      {"hand-over waits", 0x0900016E, 0, {}, 3, {"Word1720"}, {}, 3, 0},
      {"hand-over to state 44", 0x0900016E, 1, {}, 3, {"Word1720", "State"}, {{44, 0, 4}}, 3, 0},
      {"start waits", 0x0900016B, 0, {}, 3, {}, {}, 3, 0},
      {"start requests the loop", 0x0900016B, 1, {}, 3, {"Request"}, {}, 10, 0},
      {"loop: motion ends it", 0x0900016C, 1, {"Motion"}, 3, {"Motion", "Request"}, {}, 3, 0},
      {"loop: counts down", 0x0900016C, 1, {}, 3, {"Motion"}, {}, 2, 0},
      {"loop: counts only on hand-over", 0x0900016C, 0, {}, 3, {"Motion"}, {}, 3, 0},
      {"loop: spent ends the sequence", 0x0900016C, 1, {}, 0, {"Motion", "Cursor"}, {}, 0, 2},
      {"end waits", 0x0900016D, 0, {}, 3, {}, {}, 3, 0},
      {"end ends the sequence", 0x0900016D, 1, {}, 3, {"Cursor"}, {}, 3, 2},
      {"outside the range", 0x0900016F, 1, {"Motion"}, 3, {}, {}, 3, 0},
      {"below the range", 0x0900016A, 1, {"Motion"}, 3, {}, {}, 3, 0},
  };
  for (const Case& k : cases) {
    reset(k.anim, k.bits);
    yes_ = k.yes;
    // Written after reset(), which does not touch the counter.
    st32(kChar + 1776, k.counter);
    EXPECT_EQ(call_this(CharacterF_AnimationSequenceStateHandler, kChar, 0u, 0u), 8);
    Log log = call_log();
    // The slices below step three entries into the log, which is only valid if it holds at least
    // three. The assertion stops the test before an iterator runs past the end.
    ASSERT_GE(log.size(), 3u) << k.name;
    EXPECT_EQ(Log(log.begin(), log.begin() + 3), (Log{"ModelFlag", "Default", "LaunchQ"})) << k.name;
    EXPECT_EQ(Log(log.begin() + 3, log.end()), k.log) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    EXPECT_EQ(ld32(kChar + 1776), k.counter_after) << k.name;
    EXPECT_EQ(ld32(kChar + 1360), k.flags1360) << k.name;
    // The start requests the loop, 0x16C, and the loop requests the end, 0x16D. The body does not
    // run in cases without a request; the log comparison above already covers whether there was
    // one.
    for (const FakeCall& r : request_->calls()) {
      EXPECT_EQ(r.args[0], k.anim == 0x0900016B ? 0x0900016Cu : 0x0900016Du) << k.name;
    }
    // Only the hand-over case touches the model: bit 0 of the halfword is set and the float at
    // +124 is cleared. For the other ids both must keep the values from reset().
    bool hand_over_case = k.anim == 0x0900016E;
    EXPECT_EQ(ld16(kModel + 8), hand_over_case ? 0x11 : 0x10) << k.name;
    EXPECT_EQ(ldf32(kModel + 124), hand_over_case ? 0.0f : 5.0f) << k.name;
    if (hand_over_case) {
      EXPECT_EQ(word_->call(0).arg_f32(0), 1.0f);
      EXPECT_EQ(word_->call(0).args[1], 1u);
    }
  }
}

TEST_F(SequenceStatesTest, SequenceHeadChecks) {
  // The end animation with its hand-over bit set would reach the cursor call. Its absence from the
  // log shows that a yes from either head check ends the frame, while the model flag is still set
  // before them.
  reset(0x0900016D, 1);
  yes_ = {"Default"};
  EXPECT_EQ(call_this(CharacterF_AnimationSequenceStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Default"}));
  reset(0x0900016D, 1);
  yes_ = {"LaunchQ"};
  EXPECT_EQ(call_this(CharacterF_AnimationSequenceStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Default", "LaunchQ"}));
}

// --- the depletion state ----------------------------------------------------------------------

TEST_F(SequenceStatesTest, DepletionEnter) {
  struct Case { uint32_t param; bool slot; uint32_t anim; Log log; float timer; };
  // A nonzero param picks the long animation, starts the timer at 920 and does not ask Slot133.
  // With param 0 the slot's answer chooses between the two short animations, and the timer keeps
  // its -1.
  const std::vector<Case> cases = {
      {1, true, 0x090001ED, {"Clamp", "Restart", "Consume"}, 920.0f},
      {0, true, 0x090000D1, {"Clamp", "Slot133", "Restart", "Consume"}, -1.0f},
      {0, false, 0x0900015D, {"Clamp", "Slot133", "Restart", "Consume"}, -1.0f},
  };
  for (const Case& k : cases) {
    reset(0);
    // Inserted after reset(), which empties the set of fakes that answer yes.
    if (k.slot) yes_.insert("Slot133");
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    // One bit is already set in the camera word and in the word at +1360. The results 0x8001 and
    // 0x401 show that the handler adds its bit and keeps the others.
    st32(kCamera + 904, 0x1);
    st32(kChar + 1360, 0x1);
    stf32(kChar + 1744, -1.0f);
    // The scale multiplies the sum of squares inside the root: 4 x (3 x 3 + 4 x 4) = 100, root 10.
    // Applied outside the root it would give 20.
    stf32(kChar + 1816, 4.0f);
    stf32(kChar + 2132, 3.0f);
    stf32(kChar + 2140, 4.0f);
    EXPECT_EQ(call_this(CharacterF_DepletionStateHandler, kChar, 1u, k.param), 8);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(clamp_->call(0).ecx, guest_data::GameProgressRecord);
    EXPECT_EQ(clamp_->call(0).args[0], 0u);
    EXPECT_EQ(first_args(*restart_), Ids{k.anim});
    EXPECT_EQ(ldf32(kChar + 1744), k.timer);
    EXPECT_EQ(ld32(kChar + 1360), 0x401u);
    EXPECT_EQ(ld32(kChar + 1904), 100u);
    EXPECT_EQ(ldf32(kChar + 1752), 10.0f);   // sqrt(4 x 25)
    EXPECT_EQ(first_args(*consume_), Ids{0});
    EXPECT_EQ(ld32(kCamera + 904), 0x8001u);
  }
}

// The squares, their sum and the scaled sum stay on the x87 stack; only the root is stored.
// Expected bits from a model of the steps with exact fractions (the root rounded once), each
// rounded to 53 or 24 bits as the control word says and the root to f32.
TEST_F(SequenceStatesTest, DepletionSpeedKeepsTheScaledSquares) {
  // The second control word has precision control 00, so each step rounds to 24 bits. The two
  // roots differ by one unit in the last place of an f32, which is why the comparison is on bits
  // and not within a tolerance.
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.55903p+1f}, {0x007F, 0x1.55902ep+1f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    reset(0);
    c.g_fpu_cw = cw;
    stf32(kChar + 1816, 0x1.91f7f2p+0f);
    stf32(kChar + 2132, 0x1.0ff0bap+1f);
    stf32(kChar + 2140, -0x1.2ac3a4p-3f);
    EXPECT_EQ(call_this(CharacterF_DepletionStateHandler, kChar, 1u, 1u), 8);
    EXPECT_EQ(bits(ldf32(kChar + 1752)), bits(want));
  }
}

TEST_F(SequenceStatesTest, DepletionEnterWithoutCamera) {
  // Either link of the chain may be null: no owner at all, or an owner whose camera pointer at
  // +1208 is 0. The 100 at +1904 shows that entering still carried on with its own writes.
  for (uint32_t owner : {0u, kOwner}) {
    reset(0);
    st32(guest_data::CameraOwnerPtr, owner);
    st32(kOwner + 1208, 0);
    EXPECT_EQ(call_this(CharacterF_DepletionStateHandler, kChar, 1u, 1u), 8);
    EXPECT_EQ(ld32(kChar + 1904), 100u);
  }
  reset(0);
  EXPECT_EQ(call_this(CharacterF_DepletionStateHandler, kChar, 2u, 1u), 8);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SequenceStatesTest, DepletionFrame) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case { const char* name; uint32_t anim, bits; float timer; Log log; float timer_after; };
  // The short animations end on the hand-over bit and leave the timer alone. The long one ends
  // when its timer is no longer above zero, which takes in 0 and NaN, since NaN fails every
  // ordered comparison. Its hand-over refills the timer before that test: -5 would have run out,
  // but it becomes 60, loses the frame's 2 and ends at 58.
  const std::vector<Case> cases = {
      {"short waits", 0x090000D1, 0, 5, {"Accum"}, 5},
      {"short ends", 0x090000D1, 1, 5, {"Accum", "Cursor"}, 5},
      {"short B ends", 0x0900015D, 1, 5, {"Accum", "Cursor"}, 5},
      {"long counts down", 0x090001ED, 0, 5, {"Accum"}, 3},
      {"long runs out", 0x090001ED, 0, 0, {"Accum", "Cursor"}, 0},
      {"long NaN runs out", 0x090001ED, 0, nan, {"Accum", "Cursor"}, nan},
      {"long hand-over spawns and resets", 0x090001ED, 1, -5, {"Accum", "Spawn"}, 58},
      {"other", 0x09000002, 1, 5, {"Accum"}, 5},
  };
  for (const Case& k : cases) {
    reset(k.anim, k.bits);
    stf32(kChar + 1744, k.timer);
    stf32(kChar + 1752, 6.0f);
    // Bits 0 and 1 are set so that a spawn can be seen to clear bit 0 alone, leaving 0x2.
    st8(kScene + 16, 0x3);
    put_floats(kScene + 200, {1, 2, 3, 4});
    put_floats(kScene + 216, {5, 6, 7, 8});
    EXPECT_EQ(call_this(CharacterF_DepletionStateHandler, kChar, 0u, 0u), 8);
    EXPECT_EQ(call_log(), k.log) << k.name;
    // Compared as bits because a NaN does not equal itself, and the NaN case must leave the timer
    // unchanged.
    EXPECT_EQ(bits(ldf32(kChar + 1744)), bits(k.timer_after)) << k.name;
    // The speed halves from 6 to 3 and the push uses the new value, negated. Both hold for each
    // row, including the animation the handler does not know.
    EXPECT_EQ(ldf32(kChar + 1752), 3.0f);
    EXPECT_EQ(accum_->call(0).arg_f32(2), -3.0f);
    EXPECT_EQ(ld16(kModel + 8), 0x11);
    EXPECT_EQ(ldf32(kModel + 124), 0.0f);
    bool spawned = !spawn_->calls().empty();
    EXPECT_EQ(ld8(kScene + 16), spawned ? 0x2 : 0x3) << k.name;
    if (spawned) {
      // Package and effect ids, the four floats from scene +200, the four from +216, a zero word
      // and a scale of 1.
      const std::vector<uint32_t> want = {0x01000040, 0x0400022F, bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f),
                                          bits(5.0f), bits(6.0f), bits(7.0f), bits(8.0f), 0, bits(1.0f)};
      EXPECT_EQ(std::vector<uint32_t>(spawn_args_, spawn_args_ + 12), want);
    }
  }
}

// --- the stop state ---------------------------------------------------------------------------

TEST_F(SequenceStatesTest, StopEnter) {
  struct Case { const char* name; uint32_t param; std::set<std::string> yes; Log log; Ids anims; bool consumed; };
  // The checks run in order and the first yes ends the entry. The first row also has the stick
  // answer yes, to show that the model flags win and that nothing is consumed or written before
  // state 16 is set. When all three say no, the param chooses the animation to restart.
  const std::vector<Case> cases = {
      {"model flags", 1, {"Flags1Not8", "Stick16"}, {"Flags1Not8", "State"}, {}, false},
      {"stick", 1, {"Stick16"}, {"Flags1Not8", "Consume", "Consume", "Stick16"}, {}, true},
      {"step", 1, {"Step"}, {"Flags1Not8", "Consume", "Consume", "Stick16", "Step"}, {}, true},
      {"param", 1, {}, {"Flags1Not8", "Consume", "Consume", "Stick16", "Step", "Restart"}, {0x0900003F}, true},
      {"no param", 0, {}, {"Flags1Not8", "Consume", "Consume", "Stick16", "Step", "Restart"}, {0x0900001F}, true},
  };
  for (const Case& k : cases) {
    reset(0);
    yes_ = k.yes;
    st32(kChar + 588, 0);
    st32(kChar + 1960, 0x1);
    EXPECT_EQ(call_this(CharacterF_StopStateHandler, kChar, 1u, k.param), 8);
    EXPECT_EQ(call_log(), k.log) << k.name;
    EXPECT_EQ(first_args(*restart_), k.anims) << k.name;
    EXPECT_EQ(ld32(kChar + 588), k.consumed ? 0x1600001Eu : 0u) << k.name;
    // Bit 0x400 is added to the event bits already present: 0x1 becomes 0x401.
    EXPECT_EQ(ld32(kChar + 1960), k.consumed ? 0x401u : 0x1u) << k.name;
    if (k.consumed) {
      EXPECT_EQ(first_args(*consume_), (Ids{4, 0}));
      EXPECT_EQ(arg0("Stick16"), 1u);
    } else {
      EXPECT_EQ(states(), (States{{16, 0, 0}}));
    }
    if (!step_->calls().empty()) {
      // The bit pattern of 0.18f, compared as a word because the fake records raw stack words.
      EXPECT_EQ(step_->call(0).args[0], 0x3E3851ECu);
    }
  }
  reset(0);
  EXPECT_EQ(call_this(CharacterF_StopStateHandler, kChar, 2u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SequenceStatesTest, StopFrame) {
  struct Case { const char* name; uint32_t bits, seen; std::set<std::string> yes; Log log; States states; };
  // The calls of a frame that gets as far as the stick check. Rows that go further append to this
  // list through with(), and rows that stop earlier spell out their own.
  const Log head = {"ModelFlag", "Steer", "Word1720", "Default", "LaunchQ", "Stick16"};
  auto with = [&](Log more) {
    Log l = head;
    l.insert(l.end(), more.begin(), more.end());
    return l;
  };
  // The hand-over bit is tested before steering, so that row makes neither the steering call nor
  // the later checks. Common transitions are asked only when bit 0x800 has been seen; the "no
  // window" row has them answer yes to prove they are skipped. A failed motion condition at the
  // end leads to state 5.
  const std::vector<Case> cases = {
      {"hand-over before steering", 1, 0x800, {"Motion"}, {"ModelFlag", "State"}, {{1, 0, 0}}},
      {"return to default", 0, 0, {"Default"}, {"ModelFlag", "Steer", "Word1720", "Default"}, {}},
      {"launch", 0, 0, {"LaunchQ"}, {"ModelFlag", "Steer", "Word1720", "Default", "LaunchQ"}, {}},
      {"stick", 0, 0, {"Stick16"}, head, {}},
      {"window: common", 0, 0x800, {"Common"}, with({"Common"}), {}},
      {"window: nothing, motion holds", 0, 0x800, {"Motion"}, with({"Common", "Motion"}), {}},
      {"no window, motion holds", 0, 0, {"Motion", "Common"}, with({"Motion"}), {}},
      {"motion fails", 0, 0, {}, with({"Motion", "State"}), {{5, 0, 0}}},
  };
  for (const Case& k : cases) {
    reset(0, k.bits, k.seen);
    yes_ = k.yes;
    EXPECT_EQ(call_this(CharacterF_StopStateHandler, kChar, 0u, 0u), 8);
    EXPECT_EQ(call_log(), k.log) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    // The hand-over row leaves before these calls, so there is no first call to look at.
    if (!word_->calls().empty()) {
      EXPECT_EQ(word_->call(0).arg_f32(0), 0.1f);
      EXPECT_EQ(word_->call(0).args[1], 0u);
      // The bit pattern of 0.1f.
      EXPECT_EQ(steer_->call(0).args[0], 0x3DCCCCCDu);
    }
  }
}

}  // namespace sequence_states_test
