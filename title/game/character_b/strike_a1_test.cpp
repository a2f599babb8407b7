/*
 * Runs CharacterB_AnimA1StrikeState on a small guest memory image in which the routines it calls
 * are replaced by recording fakes. A test seeds fields, calls the handler with code 1 (enter), 2
 * (leave) or 0 (frame), then compares the call log, the recorded arguments and the fields left
 * behind. On a frame the animation id in the scene picks the phase: 0x090000A1 strike, 0x090000A2
 * drift, 0x090000A3 recovery. The event bits at +1960 and the window flag at +1776 steer the
 * frames, so tests that run several frames depend on their order.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace strike_a1_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kPads = 0x530000;

// Sets up the pointers and title floats the handler reads. The floats are test values that need
// not agree with their symbol names: FloatHundredth is 4.0 here and serves as the bound that the
// push speed must exceed for a spawn.
class StrikeA1Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::FloatHundredth, 4.0f);
    // Drift factors of the two phases: 2.0 applies under animation A1 and the 3.0 below under A2,
    // so 0.5 x 0.25 gives 0.25 in one and 0.375 in the other.
    stf32(guest_data::DriftFactorAnimA1, 2.0f);
    stf32(guest_data::Float_31C9CC, 3.0f);
    stf32(guest_data::FloatZero, 0.0f);
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 2);
  }
  // Code 0 is the per-frame call. The result is compared with 8, the bytes of the two stack
  // arguments that the handler releases.
  uint32_t frame() { return call_this(CharacterB_AnimA1StrikeState, kChar, 0u, 0u); }
  void anim(uint32_t id) { st32(kScene + 376, id); }
  // Quiet fakes for the calls of the strike phase.
  void fake_strike(bool supported) {
    // The number given to pops is the size of the stack arguments the callee releases, 4 per
    // argument. Spawn and Sound have none because their caller cleans the stack.
    fake(guest_addr::Character_SetQueryMasks, "Masks").pops(8);
    fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(supported ? 1 : 0);
    fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
    fake(guest_addr::CreateTypedObject, "Spawn");
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    fake(guest_addr::Character_SetWord1720, "Set1720").pops(8);
    fake(guest_addr::Character_QueryObjectsAndReact, "Query");
    fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    fake(guest_addr::Sound_StartAtObject, "Sound");
    fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    fake(guest_addr::Character_CheckStickToState16, "Stick16").pops(4).returns(0);
    fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  }
};

// Entering stores weight x 0.1 capped at 0.5: weight 3 gives 0.3, 5 just reaches the cap, and 7
// would give 0.7 but is held at 0.5. The flag at +1776 is seeded with 1 so that its clearing is
// visible.
TEST_F(StrikeA1Test, EnterSetsTheStartSpeedFromTheMinimumWeight) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case { double weight; float want; };
  const Case cases[] = {{3.0, 0.3f}, {5.0, 0.5f}, {7.0, 0.5f}};
  for (const Case& k : cases) {
    clear_calls();
    auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    fake(guest_addr::Character_GetMinWeightAboveLimit, "Weight").returns_st0(k.weight);
    auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    auto& flag = fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    st32(kChar + 1776, 1);
    EXPECT_EQ(call_this(CharacterB_AnimA1StrikeState, kChar, 1u, 0u), 8);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Request", "Weight", "Consume", "Flag1504"}));
    EXPECT_EQ(req.calls()[0].args[0], 0x090000A1u);
    EXPECT_FLOAT_EQ(ldf32(kChar + 1744), k.want) << k.weight;
    EXPECT_EQ(ld32(kChar + 1776), 0u);
    EXPECT_EQ(consume.calls()[0].args[0], 4u);
    EXPECT_EQ(flag.calls()[0].args[0], 0u);
    EXPECT_EQ(flag.calls()[0].args[1], 0u);
  }
  // NaN compares as neither below nor above the cap, so it must be stored as it is. Reversing the
  // comparison could turn it into 0.5.
  fake(guest_addr::Character_GetMinWeightAboveLimit, "Weight").returns_st0(nan);
  call_this(CharacterB_AnimA1StrikeState, kChar, 1u, 0u);
  EXPECT_TRUE(std::isnan(ldf32(kChar + 1744)));  // unordered: the value itself
}

// Code 2 makes the single call of this test. Code 3 and a frame under an animation outside the
// three phases must add nothing, which the final log size of 1 checks.
TEST_F(StrikeA1Test, LeaveSetsBit0Of1504AndOtherCodesDoNothing) {
  auto& flag = fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
  EXPECT_EQ(call_this(CharacterB_AnimA1StrikeState, kChar, 2u, 0u), 8);
  EXPECT_EQ(flag.calls()[0].args[0], 1u);
  EXPECT_EQ(call_this(CharacterB_AnimA1StrikeState, kChar, 3u, 0u), 8);
  anim(0x09000001);
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(call_log().size(), 1u);
}

// x = 3 and z = 4 give a root of 5; the 100 between them shows that the middle component is left
// out. The push is passed with its sign reversed, hence -5.
TEST_F(StrikeA1Test, SupportedStrikePushesAndSpawnsAboveTheBound) {
  fake_strike(true);
  auto& masks = fake(guest_addr::Character_SetQueryMasks, "Masks").pops(8);
  auto& accum = fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
  auto& spawn = fake(guest_addr::CreateTypedObject, "Spawn");
  anim(0x090000A1);
  put_floats(kChar + 2132, {3.0f, 100.0f, 4.0f});
  stf32(kChar + 1816, 2.0f);  // P = 5 x 2 x 0.5 = 5 > 4
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Masks", "Motion", "AccumA", "Spawn", "ModelFlag"}));
  EXPECT_EQ(masks.calls()[0].args[0], 3u);
  EXPECT_EQ(masks.calls()[0].args[1], 512u);
  EXPECT_EQ(accum.calls()[0].arg_f32(2), -5.0f);
  const FakeCall& s = spawn.calls()[0];
  EXPECT_EQ(s.args[0], 0x01000040u);
  EXPECT_EQ(s.args[1], 0x0400005Cu);
  EXPECT_EQ(s.arg_f32(2), 1.0f);
  EXPECT_EQ(s.arg_f32(5), 4.0f);
  EXPECT_EQ(s.args[7], 0u);
  // P equal to the bound: no spawn (an ordered "greater").
  stf32(guest_data::FloatHundredth, 5.0f);
  clear_calls();
  // The inputs still give exactly 5, so this frame tests 5 > 5. The push is still made; just the
  // spawn drops out of the log.
  frame();
  EXPECT_TRUE(spawn.calls().empty());
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Masks", "Motion", "AccumA", "ModelFlag"}));
}

TEST_F(StrikeA1Test, UnsupportedStrikeDrifts) {
  fake_strike(false);
  auto& accum = fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
  anim(0x090000A1);
  stf32(kChar + 1712, 0.5f);
  stf32(kChar + 1732, 0.25f);
  frame();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Masks", "Motion", "Set1720", "AccumA"}));
  EXPECT_EQ(accum.calls()[0].arg_f32(2), 0.25f);  // 2 x (0.5 x 0.25)
}

TEST_F(StrikeA1Test, ThePushAndTheDriftKeepTheirX87Steps) {
  // P = sqrt(x^2 + z^2) x f x k with the squares, their sum, the root and the first product
  // kept; the drift factor x (+1712 x +1732) with the inner product kept; both stored as the
  // argument. Expected bits from a python model of those steps (exact fractions, one rounding per
  // x87 step to 53 or 24 bits, 24 bits at each store); rounding any one kept value changes an
  // argument at 53 bits for one of the two inputs.
  struct Input { float x, z, scale, k, eased, factor1732, drift; };
  const Input inputs[] = {
      {-1.41f, -1.95f, 0.76f, 0.74f, 0.23f, 1.26f, 0.88f},
      {2.40f, -0.73f, 1.62f, 0.83f, 1.51f, 0.69f, 1.38f},
  };
  // Expected argument bits for each input under two x87 control words. Bits 8 and 9 select the
  // precision: both clear in 0x007F means 24-bit steps, both set in 0x037F means the wide setting,
  // which the model rounds to 53 bits. For each input at least one value differs by one unit in
  // the last place between the settings.
  struct Case { int input; uint32_t cw; uint32_t push, drift; };
  const Case cases[] = {
      {0, 0x037F, 0x3FAD3A43, 0x3E829282}, {0, 0x007F, 0x3FAD3A44, 0x3E829281},
      {1, 0x037F, 0x4057DF83, 0x3FB80A8D}, {1, 0x007F, 0x4057DF83, 0x3FB80A8E},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.input << " " << k.cw);
    const Input& in = inputs[k.input];
    c.g_fpu_cw = k.cw;
    anim(0x090000A1);
    put_floats(kChar + 2132, {in.x, 0.0f, in.z});
    stf32(kChar + 1816, in.scale);
    stf32(guest_data::Float_30E270, in.k);
    stf32(kChar + 1712, in.eased);
    stf32(kChar + 1732, in.factor1732);
    stf32(guest_data::DriftFactorAnimA1, in.drift);
    for (bool supported : {true, false}) {
      fake_strike(supported);
      auto& accum = fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
      frame();
      ASSERT_EQ(accum.calls().size(), 1u);
      // Compared as integers, because a float comparison with tolerance would accept a
      // neighbouring value. Flipping bit 31 negates the push, which is passed with its sign
      // reversed; the drift is passed as it is.
      EXPECT_EQ(accum.calls()[0].args[2], supported ? (k.push ^ 0x80000000u) : k.drift) << supported;
    }
  }
}

// The value 0x5 combines bit 0, the end of the animation, with bit 2, the window toggle. With
// support the end wins, and +1776 staying at 1 shows that bit 2 was not acted on.
TEST_F(StrikeA1Test, EndOfTheStrike) {
  // Supported: state 10 unless the stick takes state 16; the window block does not run.
  for (bool stick : {false, true}) {
    clear_calls();
    fake_strike(true);
    fake(guest_addr::Character_CheckStickToState16, "Stick16").pops(4).returns(stick ? 1 : 0);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    anim(0x090000A1);
    st32(kChar + 1960, 0x5);
    st32(kChar + 1776, 1);
    frame();
    EXPECT_EQ(set.calls().size(), stick ? 0u : 1u);
    if (!stick) {
      EXPECT_EQ(set.calls()[0].args[0], 10u);
    }
    EXPECT_EQ(ld32(kChar + 1776), 1u);
    EXPECT_EQ(call_log().back(), stick ? "Stick16" : "Set");
  }
  // Unsupported: the drift animation is requested and the frame goes on (the request clears the
  // event bits).
  clear_calls();
  fake_strike(false);
  // Zeroes the event bits as part of the request, so the handler has to read them again
  // afterwards. With the old 0x5 still in hand, bit 2 would toggle +1776 to 0 and the Query that
  // closes the log would be missing.
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).does(
      [](GuestContext& g, const FakeCall&) { st32(kChar + 1960, 0); g.g_eax = 1; });
  st32(kChar + 1960, 0x5);
  st32(kChar + 1776, 1);
  frame();
  EXPECT_EQ(req.calls()[0].args[0], 0x090000A2u);
  EXPECT_EQ(ld32(kChar + 1776), 1u);  // no toggle: the event bits are gone
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Masks", "Motion", "Set1720", "AccumA", "Motion", "Consume",
                                                  "Request", "Query"}));
}

// Three frames share one window flag: bit 2 opens it, a frame without events keeps it open, and
// bit 2 closes it again. The query fake writes +3360 itself, because the hit feedback depends on
// what that field holds after the query.
TEST_F(StrikeA1Test, WindowTogglesAndRunsTheQueryWithHitFeedback) {
  fake_strike(true);
  auto& rumble = fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  auto& query = fake(guest_addr::Character_QueryObjectsAndReact, "Query").does(
      [](GuestContext&, const FakeCall&) { st32(kChar + 3360, 1); });
  anim(0x090000A1);
  stf32(kRecord + 124, 2.0f);
  // Opening toggle: +124 zeroed, window open, hit feedback, +4864 = 1.0.
  st32(kChar + 1960, 0x4);
  frame();
  EXPECT_EQ(ld32(kChar + 1776), 1u);
  EXPECT_EQ(ldf32(kRecord + 124), 0.0f);
  EXPECT_EQ(query.calls().size(), 1u);
  ASSERT_EQ(rumble.calls().size(), 1u);
  EXPECT_EQ(rumble.calls()[0].ecx, kPads);
  EXPECT_EQ(rumble.calls()[0].args[0], 2u);
  EXPECT_EQ(rumble.calls()[0].args[1], 64u);
  EXPECT_EQ(rumble.calls()[0].args[2], 50u);
  EXPECT_EQ(sound.calls()[0].args[0], 0x1AF00078u);
  EXPECT_EQ(sound.calls()[0].args[1], kScene);
  EXPECT_EQ(ldf32(kChar + 4864), 1.0f);
  // Open frame without a hit: the query runs, +4864 set, no feedback.
  fake(guest_addr::Character_QueryObjectsAndReact, "Query").does(
      [](GuestContext&, const FakeCall&) { st32(kChar + 3360, 0); });
  st32(kChar + 1960, 0);
  st32(kChar + 4864, 0);
  frame();
  // Still the single rumble of the first frame, as the calls were not cleared in between.
  EXPECT_EQ(rumble.calls().size(), 1u);
  EXPECT_EQ(ldf32(kChar + 4864), 1.0f);
  // Closing toggle: +124 left alone, no query.
  stf32(kRecord + 124, 2.0f);
  st32(kChar + 1960, 0x4);
  st32(kChar + 4864, 0);
  clear_calls();
  frame();
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  EXPECT_EQ(ldf32(kRecord + 124), 2.0f);
  EXPECT_EQ(ld32(kChar + 4864), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Masks", "Motion", "AccumA", "ModelFlag"}));
}

// Without support, a press leads to state 80; with no press the drift is 3 x (0.5 x 0.25) = 0.375.
// With support the landing needs no event bit, and the exits are tried in turn until one accepts.
TEST_F(StrikeA1Test, DriftPhase) {
  anim(0x090000A2);
  // Unsupported with action 4: forced state 80.
  fake_strike(false);
  fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(1);
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  frame();
  EXPECT_EQ(set.calls()[0].args[0], 80u);
  EXPECT_EQ(set.calls()[0].args[1], 1u);
  // Unsupported without: the drift with the second factor.
  clear_calls();
  fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(0);
  auto& accum = fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
  stf32(kChar + 1712, 0.5f);
  stf32(kChar + 1732, 0.25f);
  frame();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Motion", "Pressed", "Set1720", "AccumA"}));
  EXPECT_EQ(accum.calls()[0].arg_f32(2), 0.375f);
  // Landed: the first of stick, step, state 10.
  struct Case { uint8_t stick, step; std::vector<std::string> tail; };
  // A stick that accepts stops the chain before Step is called; Set follows when both decline.
  const Case cases[] = {{1, 0, {"Stick16"}}, {0, 1, {"Stick16", "Step"}}, {0, 0, {"Stick16", "Step", "Set"}}};
  for (const Case& k : cases) {
    clear_calls();
    fake_strike(true);
    fake(guest_addr::Character_CheckStickToState16, "Stick16").pops(4).returns(k.stick);
    auto& step = fake(guest_addr::Character_StateStep10D3E0, "Step").pops(4).returns(k.step);
    auto& set2 = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    frame();
    std::vector<std::string> want = {"Motion", "ModelFlag", "Consume"};
    want.insert(want.end(), k.tail.begin(), k.tail.end());
    EXPECT_EQ(call_log(), want);
    if (!step.calls().empty()) {
      EXPECT_EQ(step.calls()[0].arg_f32(0), 0.22f);
    }
    if (!set2.calls().empty()) {
      EXPECT_EQ(set2.calls()[0].args[0], 10u);
    }
  }
}

TEST_F(StrikeA1Test, RecoveryPhase) {
  anim(0x090000A3);
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  // The end bit leads straight to state 1, and none of the exits tried below is consulted.
  st32(kChar + 1960, 1);
  frame();
  EXPECT_EQ(set.calls()[0].args[0], 1u);
  EXPECT_EQ(call_log().size(), 1u);

  st32(kChar + 1960, 0);
  const char* names[] = {"Return", "Queued", "Stick16", "State5", "Action0", "Action48"};
  // Each pass lets one test answer true; pass 6 lets none. The expected log is the chain up to and
  // including the winner, so winner 2 gives Return, Queued, Stick16. The min keeps pass 6 within
  // the six names.
  for (int winner = 0; winner <= 6; ++winner) {
    clear_calls();
    auto& set2 = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    fake(guest_addr::Character_ReturnToDefaultState, names[0]).returns(winner == 0);
    fake(guest_addr::Character_ApplyQueuedBehaviourState, names[1]).returns(winner == 1);
    fake(guest_addr::Character_CheckStickToState16, names[2]).pops(4).returns(winner == 2);
    auto& s5 = fake(guest_addr::Character_CheckState5Trigger, names[3]).pops(4).returns(winner == 3);
    auto& a0 = fake(guest_addr::Character_TryAction0ToState8, names[4]).pops(4).returns(winner == 4);
    auto& a48 = fake(guest_addr::CharacterB_TestAction4Or8, names[5]).pops(8).returns(winner == 5);
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    frame();
    std::vector<std::string> want(names, names + std::min(winner + 1, 6));
    if (winner == 5) want.push_back("Set");
    if (winner == 6) want.push_back("ModelFlag");
    EXPECT_EQ(call_log(), want) << winner;
    if (winner == 5) {
      EXPECT_EQ(set2.calls()[0].args[0], 78u);
    }
    // A test is reached when the ones before it decline, so its first recorded call may be read
    // just from its own index upward.
    if (winner >= 3) {
      EXPECT_EQ(s5.calls()[0].args[0], 10u);
    }
    if (winner >= 4) {
      EXPECT_EQ(a0.calls()[0].args[0], 1u);
    }
    if (winner >= 5) {
      EXPECT_EQ(a48.calls()[0].args[0], 0u);
      EXPECT_EQ(a48.calls()[0].args[1], 3u);
    }
  }
}

}  // namespace strike_a1_test
