/*
 * Runs the handler of animation 0x09000033 on a hand-built character in guest memory, with each
 * function it calls replaced by a fake. The fixture writes the pointers, the float constants and
 * the default fields, and its frame helper installs the fakes, sets animation and event bits,
 * makes one phase 0 call and returns the names of the calls made. The tests compare that log, the
 * recorded arguments and the guest fields left behind. Because the order of calls decides which
 * exit wins, the logs are compared whole. Fields that a test changes must be written after the
 * setup, which resets them.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_scene_setters.h"

namespace anim033_test {

// The blocks lie 0x10000 apart, far more than the largest offset used below, so fields of one
// cannot overlap another.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;

// The fake pointers stay null until fakes() has run, so a test may use them only after its first
// frame() call. The entry test installs its own fakes instead.
class Anim033Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The handler walks character, scene, model through these two pointers; the scene also holds
    // the animation ID that frame() writes.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
    // The handler loads its constants from guest memory, so they have to be there before it runs.
    stf32(guest_data::Float_2F7760, 4.0f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    stf32(guest_data::FloatZero, 0.0f);
    // These two values set the push: 0.5 x 1.5 is 0.75, and the constant 4 above makes it 3.
    stf32(kChar + 1712, 0.5f);
    stf32(kChar + 1732, 1.5f);
    // Zero is not the event that leads to state 104, so frames get as far as the animation
    // branches.
    st32(kChar + 588, 0);
    // Distinct non-zero values make it visible whether a landing cleared the vector or another
    // path left it alone.
    put_floats(kChar + 2148, {1.0f, 2.0f, 3.0f, 4.0f});
  }
  // Fakes for a frame; `results` names the tests that answer true.
  void fakes(const std::vector<std::string>& results) {
    // The reference capture is enough, because the answers are worked out while fakes() runs and
    // not when a fake is called.
    auto yes = [&results](const char* n) { return std::find(results.begin(), results.end(), n) != results.end(); };
    // pops() gives the bytes of stack arguments the fake releases, four for each: 16 here for four
    // arguments after the receiver.
    turn_ = &fake(guest_addr::CharacterB_StickMoveStep, "Turn").pops(16);
    fake(guest_addr::Character_SetWord1720, "Word1720").pops(8);
    accum_ = &fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "Accum").pops(12);
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(yes("Return"));
    fake(guest_addr::Character_ApplyQueuedBehaviourState, "Queued").returns(yes("Queued"));
    fake(guest_addr::CharacterB_ProbeLedgeAhead, "Ledge").returns(yes("Ledge"));
    fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(yes("Motion"));
    // Clearing the byte is what makes the slow and ended case of animation 033 log one request:
    // the handler's second look at the bit then finds 0.
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4).does(
        [](GuestContext&, const FakeCall& k) { st8(k.ecx + 1960, 0); });  // a request clears the event bits
    // The handler does not read this answer, so the table can make it true without changing the
    // expected path.
    fake(guest_addr::CharacterB_CheckPushProbeToState87, "Probe").returns(yes("Probe") ? 1 : 0);
    fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    set_ = &fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  }
  // Runs one phase 0 call. The old log is cleared first, so the returned names and the recorded
  // arguments belong to this frame, and the 8 checked is the size of the two arguments released.
  std::vector<std::string> frame(uint32_t anim, uint8_t events, const std::vector<std::string>& results) {
    clear_calls();
    fakes(results);
    st32(kScene + 376, anim);
    st8(kChar + 1960, events);
    EXPECT_EQ(call_this(CharacterB_Anim033StateHandler, kChar, 0u, 0u), 8);
    return call_log().from(3);  // past Turn, Word1720, Accum
  }
  FakeGuestFunction* turn_ = nullptr;
  FakeGuestFunction* accum_ = nullptr;
  FakeGuestFunction* request_ = nullptr;
  FakeGuestFunction* set_ = nullptr;
};

TEST_F(Anim033Test, EnterStartsTheAnimationWithASpeedFromHeightFour) {
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
  auto& speed = fake(guest_addr::SqrtScaledSpeed, "Speed").pops(4);
  EXPECT_EQ(call_this(CharacterB_Anim033StateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Request", "Speed"}));
  EXPECT_EQ(req.calls()[0].args[0], 0x09000033u);
  EXPECT_EQ(speed.calls()[0].ecx, kModel);
  EXPECT_EQ(speed.calls()[0].arg_f32(0), 4.0f);
  clear_calls();
  // Phase 2 is neither entry nor frame, so not one call may be logged.
  EXPECT_EQ(call_this(CharacterB_Anim033StateHandler, kChar, 2u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(Anim033Test, FrameOpensWithTurnAndPush) {
  // This ID matches none of the three animations, which leaves just the two calls that every frame
  // reaches before the branches.
  EXPECT_EQ(frame(0x09000099u, 0, {}), (std::vector<std::string>{"Return", "Queued"}));
  // The argument is compared as a word: 0x3DCCCCCD is the bit pattern of 0.1f.
  EXPECT_EQ(turn_->calls()[0].args[0], 0x3DCCCCCDu);
  EXPECT_EQ(turn_->calls()[0].args[3], 0u);
  const FakeCall& a = accum_->calls()[0];
  EXPECT_EQ(a.arg_f32(0), 0.0f);
  EXPECT_EQ(a.arg_f32(1), 0.0f);
  EXPECT_EQ(a.arg_f32(2), 3.0f);  // 4 x (0.5 x 1.5)
  EXPECT_EQ(frame(0x09000033u, 0, {"Return"}), (std::vector<std::string>{"Return"}));
  EXPECT_EQ(frame(0x09000033u, 0, {"Queued"}), (std::vector<std::string>{"Return", "Queued"}));
  // The event ID goes first, before any animation test.
  st32(kChar + 588, 0x16000010u);
  // The end bit, the landing and the ledge are all offered here as well, yet state 104 must be the
  // only outcome.
  EXPECT_EQ(frame(0x09000034u, 1, {"Motion", "Ledge"}), (std::vector<std::string>{"Return", "Queued", "Set"}));
  EXPECT_EQ(set_->calls()[0].args[0], 104u);
}

TEST_F(Anim033Test, AnimationPaths) {
  using V = std::vector<std::string>;
  // A state of 0 means that no state change is expected; speed matters only to animation 033.
  struct Case { const char* what; uint32_t anim; uint8_t events; float speed; V results; V log; uint32_t state; };
  // The rows pin the edges: a speed of exactly 3 makes no request, and with ledge and landing both
  // true animation 032 ends in state 12 but 034 in state 10.
  const std::vector<Case> cases = {
      {"33 fast", 0x09000033u, 0, 3.0f, {}, {"Return", "Queued", "Probe"}, 0},
      {"33 slow", 0x09000033u, 0, 2.5f, {}, {"Return", "Queued", "Request", "Probe"}, 0},
      {"33 end", 0x09000033u, 1, 3.5f, {}, {"Return", "Queued", "Request", "Probe"}, 0},
      {"33 slow and end", 0x09000033u, 1, 2.5f, {}, {"Return", "Queued", "Request", "Probe"}, 0},
      {"32 ledge", 0x09000032u, 1, 0, {"Ledge", "Motion"}, {"Return", "Queued", "Ledge", "Set"}, 12},
      {"32 landing", 0x09000032u, 1, 0, {"Motion"}, {"Return", "Queued", "Ledge", "Motion", "Set"}, 10},
      {"32 end", 0x09000032u, 1, 0, {"Probe"}, {"Return", "Queued", "Ledge", "Motion", "Request", "Probe"}, 0},
      {"32 plays", 0x09000032u, 0, 0, {}, {"Return", "Queued", "Ledge", "Motion", "Probe"}, 0},
      {"34 landing", 0x09000034u, 0, 0, {"Motion", "Ledge"}, {"Return", "Queued", "Motion", "Set", "Consume"}, 10},
      {"34 ledge", 0x09000034u, 0, 0, {"Ledge"}, {"Return", "Queued", "Motion", "Ledge", "Set"}, 12},
      {"34 plays", 0x09000034u, 1, 0, {}, {"Return", "Queued", "Motion", "Ledge", "Probe"}, 0},
  };
  for (const Case& k : cases) {
    // A landing row zeroes the vector, so each row starts from a fresh setup.
    SetUp();
    stf32(kModel + 124, k.speed);
    EXPECT_EQ(frame(k.anim, k.events, k.results), k.log) << k.what;
    if (k.state != 0) {
      EXPECT_EQ(set_->calls()[0].args[0], k.state) << k.what;
      EXPECT_EQ(set_->calls()[0].args[1], 0u);
      EXPECT_EQ(set_->calls()[0].args[2], 0u);
    }
    if (!request_->calls().empty()) {
      EXPECT_EQ(request_->calls().size(), 1u) << k.what;
      // Of the rows that make a request, those of 033 ask for 032 and the one of 032 asks for 034.
      EXPECT_EQ(request_->calls()[0].args[0], k.anim == 0x09000033u ? 0x09000032u : 0x09000034u) << k.what;
    }
    // Only state 10 clears the vector; the ledge exit to state 12 must leave 1, 2, 3, 4 in place.
    bool landed = k.state == 10;
    const std::vector<float> want = landed ? std::vector<float>{0, 0, 0, 0} : std::vector<float>{1, 2, 3, 4};
    EXPECT_EQ(floats_at(kChar + 2148, 4), want) << k.what;
  }
}

TEST_F(Anim033Test, LandingLimitsTheSpeedFactor) {
  struct Case { float in, out; };
  // Covers above, on and inside the upper bound, and below zero.
  for (const Case& k : {Case{0.9f, 0.75f}, Case{0.75f, 0.75f}, Case{0.5f, 0.5f}, Case{-0.25f, 0.0f}}) {
    for (uint32_t anim : {0x09000032u, 0x09000034u}) {
      // The setup writes 0.5 to the speed factor, so the case's own value has to be stored after
      // it.
      SetUp();
      stf32(kChar + 1712, k.in);
      frame(anim, 0, {"Motion"});
      EXPECT_EQ(ldf32(kChar + 1712), k.out) << k.in;
    }
  }
}

}  // namespace anim033_test
