/*
 * Tests the two character B states that drive a model blend, for animations 0x09000005 and
 * 0x0900001F. The fixture links character, scene and model in guest memory and gives the shared
 * float constants simple values, so the expected results can be worked out by hand. Helpers
 * install fakes for a run in which no exit is taken, and the exit tests install their own set to
 * let one check win at a time. The call log then proves the order, and the words read back prove
 * the arithmetic. One test uses awkward inputs instead, to pin the rounding of each step.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"

namespace blend_states_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;

class BlendStatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The handlers reach the model through two pointers, the character's +4 and then the scene's
    // +328, so both must be set before any call.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
    // Powers of two and small whole numbers keep the results exact, which lets the tests compare
    // floats for equality.
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::Float_31C9E4, 0.25f);
    stf32(guest_data::Float_2F0790, 0.125f);
    stf32(guest_data::Float_2FF594, 0.5f);
    stf32(guest_data::Float_2F61A0, 0.375f);
    // The frame value is 2 and not 1, so that a swapped multiplication and division of rate and
    // limit would show.
    stf32(guest_data::BaseOverFrameRate, 2.0f);
  }
  // Quiet fakes for a 0x09000005 frame that runs to the damped step (no exit answers true).
  struct Frame005 { FakeGuestFunction &turn, &damp; };
  // The references returned are to the fakes whose arguments tests inspect; the others only need
  // to answer no. The numbers in pops are the argument bytes a routine releases itself, and the
  // damped step has none because its caller cleans up.
  Frame005 fake_005_frame() {
    fake(guest_addr::Character_SetWord1720, "Word1720").pops(8);
    auto& turn = fake(guest_addr::CharacterB_StickMoveStep, "Turn").pops(16);
    // Non-zero as a word but zero in its low byte, so the frame continues only if the handler
    // tests the low byte alone.
    fake(guest_addr::Character_ApplyQueuedBehaviourState, "Queued").returns(0xFF00);
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(0);
    fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(0);
    fake(guest_addr::CharacterB_CheckPushProbeToState87, "Probe").returns(0);
    // The value is arbitrary but recognisable: finding 0.625 in the blend field proves that the
    // x87 result was stored.
    auto& damp = fake(guest_addr::DampedStepTowards, "Damp").returns_st0(0.625);
    return {turn, damp};
  }
  // Fakes for a 0x0900001F entry that runs to the animation (the object creation is the test's).
  struct Enter01F { FakeGuestFunction &consume, &step, &restart, &entry; };
  // Object creation is left out because one test inspects its stack while others only need it to
  // return. Both exits answer no, so the entry gets as far as starting the animation.
  Enter01F fake_01f_enter() {
    auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    fake(guest_addr::Character_CheckStickToState16, "Stick16").pops(4).returns(0);
    auto& step = fake(guest_addr::Character_StateStep10D3E0, "Step").pops(4).returns(0);
    auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    return {consume, step, restart, entry};
  }
};

TEST_F(BlendStatesTest, Anim005EnterStartsTheBlend) {
  // The 3 checks that any non-zero param starts the blend full, not just 1.
  for (uint32_t param : {0u, 3u}) {
    clear_calls();
    auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    // A leftover value, so that the zero checked below must have been written by the entry.
    st32(kChar + 1904, 9);
    // Height is the Y of the position vector that begins at +200 in the scene.
    stf32(kScene + 204, 7.0f);
    stf32(kChar + 2168, 3.0f);
    EXPECT_EQ(call_this(CharacterB_Anim005StateHandler, kChar, 1u, param), 8);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Restart", "Entry"}));
    float start = param != 0 ? 1.0f : 0.0f;
    EXPECT_EQ(ldf32(kChar + 1772), start);
    EXPECT_EQ(ldf32(kChar + 1768), start);
    EXPECT_EQ(restart.calls()[0].args[0], 0x09000005u);
    EXPECT_EQ(entry.calls()[0].ecx, kChar);
    // The model is handed the address of the blend field, so the expected argument is an address
    // and not a float.
    EXPECT_EQ(entry.calls()[0].args[0], kChar + 1772);
    EXPECT_EQ(entry.calls()[0].args[1], 0u);
    EXPECT_EQ(ld32(kChar + 1904), 0u);
    EXPECT_EQ(ldf32(kModel + 124), 0.5f);  // (7 - 3) x 0.125
  }
  clear_calls();
  // Phases other than 0 and 1 must release the arguments and call nothing, even with a non-zero
  // param.
  EXPECT_EQ(call_this(CharacterB_Anim005StateHandler, kChar, 2u, 1u), 8);
  EXPECT_EQ(call_this(CharacterB_Anim005StateHandler, kChar, 4u, 1u), 8);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(BlendStatesTest, Anim005UpdatePushesAndEasesTheBlend) {
  // Goal, rise, anim and events are written to memory before the call; slow and goal_after are the
  // expected choice of rates and the goal once the frame is done.
  struct Case { float goal, rise; uint32_t anim, events; bool slow; float goal_after; };
  const std::vector<Case> cases = {
      {0.0f, 0.0f, 0x09000005u, 0, false, 0.0f},
      {0.49f, 10.0f, 0x09000005u, 0, false, 0.49f},   // equal to the limit: no rise
      {0.0f, 10.5f, 0x09000005u, 0, true, 1.0f},      // the rise lifts the goal before the rates are chosen
      {0.5f, 0.0f, 0x09000005u, 0, true, 0.5f},       // the goal at 0.5 selects the slow rates
      {0.2f, 0.0f, 0x09000005u, 1, false, 1.0f},      // the animation's end
      {0.2f, 0.0f, 0x09000020u, 1, false, 0.2f},      // another animation's end
  };
  for (const Case& k : cases) {
    clear_calls();
    // The bindings refer to the installed fakes themselves, so calls made later are visible
    // through them.
    auto [turn, damp] = fake_005_frame();
    stf32(kChar + 1768, k.goal);
    stf32(kChar + 1848, k.rise);
    // Blend 0.25, scale 2 and magnitude 3 are the same in each case, so the push must not vary
    // with the goal or the rates.
    stf32(kChar + 1772, 0.25f);
    stf32(kChar + 1732, 2.0f);
    stf32(kChar + 1708, 3.0f);
    st32(kScene + 376, k.anim);
    st32(kChar + 1960, k.events);
    EXPECT_EQ(call_this(CharacterB_Anim005StateHandler, kChar, 0u, 0u), 8);
    // The whole order is fixed: turning comes before the exits, and the damped step last, once all
    // four have answered no.
    EXPECT_EQ(call_log(),
              (std::vector<std::string>{"Word1720", "Turn", "Queued", "Return", "Motion", "Probe", "Damp"}));
    EXPECT_EQ(ldf32(kChar + 2108), -4.5f);  // -(3 x (2 x (1 - 0.25)))
    const FakeCall& t = turn.calls()[0];
    EXPECT_EQ(t.ecx, kChar);
    // Compared as raw words so that a rate differing in its last bit fails. The first slow rate,
    // 0.05, is half the fast one, 0.1.
    std::vector<uint32_t> want = k.slow ? std::vector<uint32_t>{0x3D4CCCCDu, 0x3D00ADFDu, 0x3DA0D97Cu, 0u}
                                        : std::vector<uint32_t>{0x3DCCCCCDu, 0x3D80ADFDu, 0x3E567750u, 0u};
    EXPECT_EQ((std::vector<uint32_t>{t.args[0], t.args[1], t.args[2], t.args[3]}), want) << k.goal;
    EXPECT_EQ(ldf32(kChar + 1768), k.goal_after) << k.goal;
    const FakeCall& d = damp.calls()[0];
    EXPECT_EQ(d.arg_f32(0), 0.25f);
    // The step must aim at the goal as changed in this frame: in the case where the animation
    // ends, the goal passed is already 1.0 and not 0.2.
    EXPECT_EQ(d.arg_f32(1), k.goal_after);
    EXPECT_EQ(d.arg_f32(2), 2.5f);  // 5 / frame time 2
    EXPECT_EQ(d.arg_f32(3), 0.5f);  // 0.25 x 2
    EXPECT_EQ(ldf32(kChar + 1772), 0.625f);
  }
}

TEST_F(BlendStatesTest, TheRiseThePushAndTheCubedBlendKeepTheirX87Steps) {
  // 0x09000005 entry: model +124 = (h - ref) x k with the difference kept; its frame: +2108 =
  // -(m x (s x (1 - blend))) with the inner steps kept. 0x0900001F entry: b = speed x k kept,
  // +1744 = (b x b) x b + c with each product kept. Expected bits from a python model of those
  // steps (exact fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each store);
  // rounding any one kept value changes a result at 53 bits for one of the two inputs.
  struct Input { float height, ref, k, blend, scale, magnitude, speed, speed_k, c; };
  const Input inputs[] = {
      {0.44f, 0.184f, 0.16f, 0.470f, 0.57f, 0.20f, 0.45f, 0.71f, 0.33f},
      {0.75f, 0.462f, 0.32f, 0.283f, 0.88f, 0.28f, 0.91f, 0.59f, 0.16f},
  };
  // Each input runs under two x87 control words, and the results are kept as bits. For input 0 all
  // three results differ by one in the last place between the two; for input 1 only the push does.
  struct Case { int input; uint32_t cw; uint32_t rise, push, cubed; };
  const Case cases[] = {
      {0, 0x037F, 0x3D27C5AC, 0xBD777AF6, 0x3EB9A8A1}, {0, 0x007F, 0x3D27C5AB, 0xBD777AF5, 0x3EB9A8A0},
      {1, 0x037F, 0x3DBCBE61, 0xBE34E8AB, 0x3EA1293A}, {1, 0x007F, 0x3DBCBE61, 0xBE34E8AA, 0x3EA1293A},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.input << " " << k.cw);
    const Input& in = inputs[k.input];
    // The control word must be in place before the handlers run, since their roundings depend on
    // it.
    c.g_fpu_cw = k.cw;
    fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    stf32(kScene + 204, in.height);
    stf32(kChar + 2168, in.ref);
    stf32(guest_data::Float_2F0790, in.k);
    call_this(CharacterB_Anim005StateHandler, kChar, 1u, 0u);
    EXPECT_EQ(ld32(kModel + 124), k.rise);

    fake_005_frame();
    // Written after the entry call, which has just set this field to 0; seeding it earlier would
    // lose the value.
    stf32(kChar + 1772, in.blend);
    stf32(kChar + 1732, in.scale);
    stf32(kChar + 1708, in.magnitude);
    call_this(CharacterB_Anim005StateHandler, kChar, 0u, 0u);
    EXPECT_EQ(ld32(kChar + 2108), k.push);

    fake(guest_addr::CreateTypedObject, "Create").returns(0);
    fake_01f_enter();
    // Replaces the speed that the 0x09000005 entry above stored in the same model field, so the
    // cube is tested on its own input.
    stf32(kModel + 124, in.speed);
    stf32(guest_data::Float_2FF594, in.speed_k);
    stf32(guest_data::Float_2F61A0, in.c);
    call_this(CharacterB_Anim01FStateHandler, kChar, 1u, 0u);
    EXPECT_EQ(ld32(kChar + 1744), k.cubed);
  }
}

TEST_F(BlendStatesTest, Anim005UpdateStopsAtTheFirstExit) {
  const char* names[] = {"Queued", "Return", "Motion", "Probe"};
  // The winner is the position of the one check that answers yes; 4 means none does and the frame
  // runs on to the damped step.
  for (int winner = 0; winner < 5; ++winner) {
    // Both animations are tried because the motion exit chooses between states 7 and 6 by the one
    // that is playing.
    for (uint32_t anim : {0x09000020u, 0x09000005u}) {
      clear_calls();
      fake(guest_addr::Character_SetWord1720, "Word1720").pops(8);
      fake(guest_addr::CharacterB_StickMoveStep, "Turn").pops(16);
      fake(guest_addr::Character_ApplyQueuedBehaviourState, names[0]).returns(winner == 0);
      fake(guest_addr::Character_ReturnToDefaultState, names[1]).returns(winner == 1);
      auto& motion = fake(guest_addr::Character_TestMotionCondition, names[2]).pops(4).returns(winner == 2);
      fake(guest_addr::CharacterB_CheckPushProbeToState87, names[3]).returns(winner == 3);
      auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
      fake(guest_addr::DampedStepTowards, "Damp").returns_st0(0.0);
      st32(kScene + 376, anim);
      stf32(kChar + 1772, 0.75f);
      EXPECT_EQ(call_this(CharacterB_Anim005StateHandler, kChar, 0u, 0u), 8);
      std::vector<std::string> want = {"Word1720", "Turn"};
      // Expects the checks up to and including the winner, with none after it. The min keeps the
      // no-winner round within the four names.
      want.insert(want.end(), names, names + std::min(winner + 1, 4));
      // Only the motion test needs the handler to set a state; the other three exits just end the
      // frame.
      if (winner == 2) want.push_back("Set");
      if (winner == 4) want.push_back("Damp");
      EXPECT_EQ(call_log(), want) << winner;
      // The motion test is not reached when an earlier check wins, so an empty record passes here.
      EXPECT_EQ(motion.calls().empty() ? 0u : motion.calls()[0].args[0], 0u);
      if (winner == 2) {
        EXPECT_EQ(set.calls()[0].args[0], anim == 0x09000020u ? 7u : 6u);
        EXPECT_EQ(set.calls()[0].args[1], 1u);
        EXPECT_EQ(set.calls()[0].args[2], 0u);
      }
      if (winner < 4) {
        EXPECT_EQ(ldf32(kChar + 1772), 0.75f) << "the blend waits while an exit is taken";
      }
    }
  }
}

TEST_F(BlendStatesTest, Anim01FEnterLeavesTheObjectAndSetsTheBlend) {
  struct Case { float speed; float blend; };
  // b = speed x 0.5 clamped to 0..1; blend = b^3 + 0.375.
  for (const Case& k : {Case{1.0f, 0.5f}, Case{-4.0f, 0.375f}, Case{9.0f, 1.375f}, Case{2.0f, 1.375f}}) {
    clear_calls();
    // Starts with values that differ from the expected 0 and 1.0, so the checks fail if the
    // creation is never called.
    uint32_t word10 = 0xFFFF, word11 = 0;
    auto& create = fake(guest_addr::CreateTypedObject, "Create").does(
        [&word10, &word11](GuestContext& g, const FakeCall&) {
          // At the call the stack pointer is at the return address, so the arguments begin 4 bytes
          // above it and argument 10 is a further 40 bytes up.
          word10 = ld32(g.g_esp + 4 + 40);  // the stack words beyond the eight a fake records
          word11 = ld32(g.g_esp + 4 + 44);
          g.g_eax = 0x7000;
        });
    auto [consume, step, restart, entry] = fake_01f_enter();
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    stf32(kModel + 124, k.speed);
    // Two other event bits are set beforehand; 0x411 afterwards shows that the mark 0x400 was
    // added and both were kept.
    st32(kChar + 1960, 0x11);
    st32(kChar + 588, 0);
    EXPECT_EQ(call_this(CharacterB_Anim01FStateHandler, kChar, 1u, 0u), 8);
    // The object comes first, then the two consumed actions, then the two checks, and only then
    // the animation.
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Consume", "Consume", "Stick16", "Step", "Restart",
                                                    "Entry"}));
    const FakeCall& o = create.calls()[0];
    EXPECT_EQ(o.args[0], 0x01000040u);
    EXPECT_EQ(o.args[1], 0x0400005Cu);
    // Arguments 2 to 5 must be the four position floats 1 to 4, in the order they have in memory.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(o.arg_f32(2 + i), 1.0f + i);
    for (int i = 6; i < 8; ++i) EXPECT_EQ(o.args[i], 0u);
    EXPECT_EQ(word10, 0u);
    EXPECT_EQ(word11, 0x3F800000u);  // 1.0
    // Action 4 is consumed before action 0.
    EXPECT_EQ(consume.calls()[0].args[0], 4u);
    EXPECT_EQ(consume.calls()[1].args[0], 0u);
    EXPECT_EQ(ld32(kChar + 588), 0x1600001Eu);
    EXPECT_EQ(ld32(kChar + 1960), 0x411u);
    EXPECT_EQ(step.calls()[0].args[0], 0x3E3851ECu);
    EXPECT_EQ(ldf32(kChar + 1744), k.blend) << k.speed;
    EXPECT_EQ(restart.calls()[0].args[0], 0x0900001Fu);
    EXPECT_EQ(entry.calls()[0].args[0], kChar + 1744);
    EXPECT_EQ(entry.calls()[0].args[1], 0u);
  }
}

// Lets the stick check, then the step check, end the entry. The object is still created and both
// actions are still consumed, but no animation starts.
TEST_F(BlendStatesTest, Anim01FEnterMayLeaveAtOnce) {
  for (int leaver = 0; leaver < 2; ++leaver) {
    clear_calls();
    fake(guest_addr::CreateTypedObject, "Create").returns(0);
    fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    fake(guest_addr::Character_CheckStickToState16, "Stick16").pops(4).returns(leaver == 0);
    fake(guest_addr::Character_StateStep10D3E0, "Step").pops(4).returns(leaver == 1);
    // A marker in the blend field; it survives only if the entry leaves before computing the
    // blend.
    st32(kChar + 1744, 0xABCD);
    EXPECT_EQ(call_this(CharacterB_Anim01FStateHandler, kChar, 1u, 0u), 8);
    std::vector<std::string> want = {"Create", "Consume", "Consume", "Stick16"};
    if (leaver == 1) want.push_back("Step");
    EXPECT_EQ(call_log(), want);
    EXPECT_EQ(ld32(kChar + 1744), 0xABCDu);
  }
}

TEST_F(BlendStatesTest, Anim01FUpdate) {
  // The animation's end returns to state 1 before anything else.
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  // The end bit together with the mark. The log must hold the state change alone, so neither
  // turning nor any check runs in this frame.
  st32(kChar + 1960, 0x401);
  EXPECT_EQ(call_this(CharacterB_Anim01FStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Set"}));
  EXPECT_EQ(set.calls()[0].args[0], 1u);

  const char* names[] = {"Return", "Queued", "Stick16", "State5", "Action0", "Action48", "Action1", "Point"};
  // Runs parallel to the names. The zeros are fillers that are not compared, because only winners
  // 5 to 7 have their state set by the handler.
  const uint32_t states[] = {0, 0, 0, 0, 0, 78, 81, 32};
  // Winner 8 matches no check, which makes it the frame where all eight answer no and the state
  // stays.
  for (int winner = 0; winner <= 8; ++winner) {
    clear_calls();
    // Only the mark is set, so the frame must not be mistaken for the end of the animation.
    st32(kChar + 1960, 0x400);
    auto& flag = fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    auto& turn = fake(guest_addr::CharacterB_StickMoveStep, "Turn").pops(16);
    fake(guest_addr::Character_SetWord1720, "Word1720").pops(8);
    auto& s = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    fake(guest_addr::Character_ReturnToDefaultState, names[0]).returns(winner == 0);
    fake(guest_addr::Character_ApplyQueuedBehaviourState, names[1]).returns(winner == 1);
    fake(guest_addr::Character_CheckStickToState16, names[2]).pops(4).returns(winner == 2);
    auto& s5 = fake(guest_addr::Character_CheckState5Trigger, names[3]).pops(4).returns(winner == 3);
    fake(guest_addr::Character_TryAction0ToState8, names[4]).pops(4).returns(winner == 4);
    auto& a48 = fake(guest_addr::CharacterB_TestAction4Or8, names[5]).pops(8).returns(winner == 5);
    fake(guest_addr::Character_WasAction1Pressed, names[6]).returns(winner == 6);
    auto& point = fake(guest_addr::Character_TestPoint10000010, names[7]).pops(4).returns(winner == 7);
    EXPECT_EQ(call_this(CharacterB_Anim01FStateHandler, kChar, 0u, 0u), 8);
    std::vector<std::string> want = {"ModelFlag", "Turn", "Word1720"};
    want.insert(want.end(), names, names + std::min(winner + 1, 8));
    // The earlier winners must not be followed by a state change from the handler, and the frame
    // without a winner must not set one either.
    if (winner >= 5 && winner <= 7) want.push_back("Set");
    EXPECT_EQ(call_log(), want) << winner;
    if (winner >= 5 && winner <= 7) {
      EXPECT_EQ(s.calls()[0].args[0], states[winner]);
    }
    EXPECT_EQ(flag.calls()[0].args[0], 1u);
    EXPECT_EQ(turn.calls()[0].args[0], 0x3DCCCCCDu);
    // This and the next two argument checks are skipped in rounds where an earlier winner kept the
    // routine from being called.
    if (!s5.calls().empty()) {
      EXPECT_EQ(s5.calls()[0].args[0], 10u);
    }
    if (!a48.calls().empty()) {
      EXPECT_EQ(a48.calls()[0].args[0], 0u);
      EXPECT_EQ(a48.calls()[0].args[1], 3u);
    }
    if (!point.calls().empty()) {
      EXPECT_EQ(point.calls()[0].args[0], 1u);
    }
  }
}

}  // namespace blend_states_test
