/*
 * Runs CharacterB_StrikeSequenceState on a guest memory image whose jump table, constants and
 * callees are supplied by the fixture. A test seeds the speeds, the window flag or the hit result,
 * runs one call or a few frames, and compares the call log with the exact sequence expected, along
 * with arguments and stored fields. The log order matters as much as its content, since the
 * handler stops at the first exit that accepts. Speeds, the loop count at +1780 and the window at
 * +1776 persist in the character between frames, so tests reseed whatever must not carry over.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"

namespace strike_sequence_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kPads = 0x530000;

// This fixture's table: 0xBD air, 0xBE air loop, 0xBF push, 0xC0 ground.
constexpr uint32_t kAir = 0x090000BDu;
constexpr uint32_t kAirLoop = 0x090000BEu;
constexpr uint32_t kPush = 0x090000BFu;
constexpr uint32_t kGround = 0x090000C0u;

// Fixture for the four phases. The constants are round numbers, so the easing, the decay and the
// dust bound can be worked out by hand, and the defaults describe a frame in which nothing is hit
// and no exit accepts.
class StrikeSequenceTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    // Phase addresses in table order. Less the function address 0x103D20 they give the offsets the
    // handler matches, 0xCC for the first; an address it does not know would go to the indirect
    // jump instead.
    const uint32_t phases[] = {0x103DEC, 0x103EAB, 0x104016, 0x104070};
    for (uint32_t i = 0; i < 4; ++i) st32(guest_data::CharacterB_StrikeSequenceState_JumpTable + 4 * i, phases[i]);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2F1A44, 4.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);  // q = 0.5
    stf32(guest_data::Float_2F61A8, 10.0f);
    stf32(guest_data::Float_2FABC0, 20.0f);
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::Float_2F0AA4, 1.0f);
    stf32(guest_data::Float_308ECC, -0.5f);
    stf32(guest_data::FloatHalf, 0.5f);
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 2);
    // Facing and motion agree (dot 1) unless a test turns them.
    stf32(kRecord + 416 + 8, -1.0f);
  }
  // Default answers under which nothing accepts, is pressed or reports contact, so a frame runs
  // its phase through. A test registers a fake again to change its answer. The query fake leaves
  // +3360 alone, so a test that wants a hit sets that field itself.
  void fake_frame() {
    fake(guest_addr::Character_SetQueryMasks, "Masks").pops(8);
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(0);
    fake(guest_addr::Character_ApplyQueuedBehaviourState, "Queued").returns(0);
    fake(guest_addr::CharacterB_StickMoveStep, "Steer").pops(16);
    fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
    fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(0);
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    fake(guest_addr::Character_QueryObjectsAndReact, "Query");
    fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    fake(guest_addr::Sound_StartAtObject, "Sound");
    fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    fake(guest_addr::RotateVector, "Rotate").does([](GuestContext& g, const FakeCall& call) {
      // A fixed turn: (0, 0, -1) becomes (0.5, 0, 0.25).
      stf32(call.args[0], 0.5f);
      stf32(call.args[0] + 4, 0.0f);
      stf32(call.args[0] + 8, 0.25f);
      stf32(call.args[0] + 12, 0.0f);
      (void)g;
    });
    fake(guest_addr::CreateTypedObject, "Dust");
    fake(guest_addr::Character_GetRotatedNegZAxis, "Axis").pops(4).does([](GuestContext&, const FakeCall& call) {
      stf32(call.args[0], 0.0f);
      stf32(call.args[0] + 4, 0.0f);
      stf32(call.args[0] + 8, -1.0f);
      stf32(call.args[0] + 12, 0.0f);
    });
    fake(guest_addr::Character_CheckStickToState16, "Stick16").pops(4).returns(0);
    fake(guest_addr::Character_TryAction0ToState8, "Action0").pops(4).returns(0);
    fake(guest_addr::Character_CheckState5Trigger, "State5").pops(4).returns(0);
    fake(guest_addr::CharacterB_TestAction4Or8, "Action4Or8").pops(8).returns(0);
    fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(0);
    fake(guest_addr::Character_TestPoint10000010, "Point").pops(4).returns(0);
    fake(guest_addr::Character_TestModelFlags1Not8, "Flags1Not8").returns(0);
  }
  // Stores the animation id and event bits, then runs one frame. The check for 8 released bytes
  // covers the early returns too.
  void frame(uint32_t anim, uint32_t events) {
    st32(kScene + 376, anim);
    st32(kChar + 1960, events);
    EXPECT_EQ(call_this(CharacterB_StrikeSequenceState, kChar, 0u, 0u), 8);
  }
  using Log = std::vector<std::string>;
};

// The weight multiplies the squares, so the speed is 10; multiplying the root of 5 instead would
// give 20. The old 7s at +1752 and +1780 make their reset visible.
TEST_F(StrikeSequenceTest, EnterCarriesTheWeightedHorizontalSpeed) {
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  auto& flag = fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
  stf32(kChar + 2132, 3.0f);
  stf32(kChar + 2140, 4.0f);
  stf32(kChar + 1816, 4.0f);  // sqrt(9*4 + 16*4) = 10
  stf32(kChar + 1752, 7.0f);
  st32(kChar + 1780, 7);
  EXPECT_EQ(call_this(CharacterB_StrikeSequenceState, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Request", "Flag1504"}));
  EXPECT_EQ(req.calls()[0].args[0], 0x090000BFu);
  EXPECT_EQ(ldf32(kChar + 1748), 10.0f);
  EXPECT_EQ(ldf32(kChar + 1752), 0.0f);
  EXPECT_EQ(ld32(kChar + 1780), 0u);
  EXPECT_EQ(flag.calls()[0].args[0], 0u);
  clear_calls();
  auto& leave = fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
  EXPECT_EQ(call_this(CharacterB_StrikeSequenceState, kChar, 2u, 0u), 8);
  EXPECT_EQ(leave.calls()[0].args[0], 1u);
  EXPECT_EQ(leave.calls()[0].args[1], 0u);
}

TEST_F(StrikeSequenceTest, TheSpeedAndTheEasesKeepTheirX87Steps) {
  // Enter: the weighted squares and their sum stay on the x87 stack into the root. Airborne: the
  // product k2 x frame time, the factor q, the gap and gap x q stay on the x87 stack until each
  // eased speed is stored. Rounding one of those changes the bits at 53 bits. Expected bits from a
  // python model of the steps (exact fractions, one rounding per x87 step to 53 or 24 bits, 24 bits
  // at each store).
  stf32(guest_data::Float_2F1A44, 4.3f);
  stf32(guest_data::BaseOverFrameRate, 0.37f);
  stf32(guest_data::Float_2F61A8, 10.3f);
  stf32(guest_data::Float_2FABC0, 19.7f);
  struct Case {
    uint32_t cw;
    uint32_t carried, z, y;
  };
  // The first row uses the wide precision setting, the second 24-bit steps. All three results
  // differ by one unit in the last place between the rows, hence the comparison of raw bits.
  for (const Case& k : {Case{0x037F, 0x3FCC16FE, 0x40FD0C71, 0x4165BBC3}, Case{0x007F, 0x3FCC16FD, 0x40FD0C72, 0x4165BBC4}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    clear_calls();
    fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    stf32(kChar + 2132, 1.1f);
    stf32(kChar + 2140, -0.08f);
    stf32(kChar + 1816, 2.09f);
    EXPECT_EQ(call_this(CharacterB_StrikeSequenceState, kChar, 1u, 0u), 8);
    EXPECT_EQ(ld32(kChar + 1748), k.carried);
    clear_calls();
    fake_frame();
    fake(guest_addr::CharacterB_StickMoveStep, "Steer").pops(16);
    fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
    fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    // Fresh speeds, so the airborne step does not depend on the carried speed checked just before.
    stf32(kChar + 1748, 3.86f);
    stf32(kChar + 1752, 5.32f);
    frame(kAir, 1);
    EXPECT_EQ(ld32(kChar + 1748), k.z);
    EXPECT_EQ(ld32(kChar + 1752), k.y);
  }
}

// A queued state ends the frame before its phase. The ids just below and just above the table give
// the same short log although Queued then answers 0: 0xBC wraps around to a huge index and 0xC1
// lands one past the last.
TEST_F(StrikeSequenceTest, PendingStatesAndOtherAnimationsEndTheFrame) {
  fake_frame();
  fake(guest_addr::Character_ApplyQueuedBehaviourState, "Queued").returns(1);
  frame(kAir, 1);
  EXPECT_EQ(call_log(), (Log{"Masks", "Return", "Queued"}));
  for (uint32_t anim : {0x090000BCu, 0x090000C1u}) {
    clear_calls();
    fake_frame();
    frame(anim, 1);
    EXPECT_EQ(call_log(), (Log{"Masks", "Return", "Queued"}));
  }
}

TEST_F(StrikeSequenceTest, AirborneEasesBothSpeedsAndSteers) {
  struct Case {
    float frame_time, z, y;
  };
  // From z = 2, y = 4: q = 1 / (4 * frame time).
  for (Case k : {Case{0.5f, 6.0f, 12.0f}, Case{1.0f, 4.0f, 8.0f}}) {
    clear_calls();
    fake_frame();
    auto& steer = fake(guest_addr::CharacterB_StickMoveStep, "Steer").pops(16);
    auto& accum = fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
    auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    stf32(guest_data::BaseOverFrameRate, k.frame_time);
    stf32(kChar + 1748, 2.0f);
    stf32(kChar + 1752, 4.0f);
    frame(kAir, 1);
    // The push comes after the easings, so its arguments below are the new speeds negated. The end
    // bit makes the animation request, which precedes the contact test.
    EXPECT_EQ(call_log(), (Log{"Masks", "Return", "Queued", "Steer", "AccumA", "Request", "Motion"}));
    EXPECT_EQ(steer.calls()[0].arg_f32(0), 0.1f);
    EXPECT_EQ(steer.calls()[0].arg_f32(1), 0.06283186f);
    EXPECT_EQ(steer.calls()[0].arg_f32(2), 0.20943952f);
    EXPECT_EQ(steer.calls()[0].args[3], 0u);
    EXPECT_EQ(ldf32(kChar + 1748), k.z);
    EXPECT_EQ(ldf32(kChar + 1752), k.y);
    EXPECT_EQ(accum.calls()[0].arg_f32(0), 0.0f);
    EXPECT_EQ(accum.calls()[0].arg_f32(1), -k.y);
    EXPECT_EQ(accum.calls()[0].arg_f32(2), -k.z);
    // The id comes from the handler's own constant for the loop animation; in this fixture's table
    // the same id selects the air phase.
    EXPECT_EQ(req.calls()[0].args[0], 0x090000BDu);
  }
  // Contact lands without consuming the actions.
  clear_calls();
  fake_frame();
  fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(1);
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  // Opened beforehand so that the clearing on landing can be seen.
  st32(kChar + 1776, 1);
  frame(kAir, 0);
  EXPECT_EQ(call_log(), (Log{"Masks", "Return", "Queued", "Steer", "AccumA", "Motion", "ModelFlag", "Request"}));
  EXPECT_EQ(req.calls()[0].args[0], 0x090000C0u);
  EXPECT_EQ(ldf32(kChar + 1752), 0.35f);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
}

// The hit result is seeded by hand. Masks is logged twice, once at the start of the frame and once
// for the query, and the feedback comes before the two Consume calls and the landing request.
TEST_F(StrikeSequenceTest, LoopingPhaseGivesHitFeedbackBeforeLanding) {
  fake_frame();
  fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(1);
  auto& rumble = fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  st32(kChar + 3360, 1);
  frame(kAirLoop, 0);
  EXPECT_EQ(call_log(), (Log{"Masks", "Return", "Queued", "Steer", "AccumA", "Motion", "ModelFlag", "Masks", "Query",
                             "Rumble", "Sound", "Consume", "Consume", "Request"}));
  EXPECT_EQ(rumble.calls()[0].ecx, kPads);
  EXPECT_EQ(rumble.calls()[0].args[0], 2u);
  EXPECT_EQ(rumble.calls()[0].args[1], 64u);
  EXPECT_EQ(rumble.calls()[0].args[2], 50u);
  EXPECT_EQ(sound.calls()[0].args[0], 0x1AF00078u);
  EXPECT_EQ(sound.calls()[0].args[1], kScene);
}

// Each frame of the loop carries the end bit, so +1780 counts from 1 to 4 and just the fourth
// calls Set. The last frame lacks the bit: the count stays at 4 and state 5 is not requested
// again, because the limit is checked when a loop ends.
TEST_F(StrikeSequenceTest, LoopingPhaseEndsInState5AfterTheFourthLoop) {
  st32(kChar + 3360, 0);
  for (uint32_t n = 1; n <= 4; ++n) {
    clear_calls();
    fake_frame();
    auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    frame(kAirLoop, 1);
    EXPECT_EQ(ld32(kChar + 1780), n);
    if (n < 4) {
      EXPECT_TRUE(set.calls().empty());
    } else {
      ASSERT_EQ(set.calls().size(), 1u);
      EXPECT_EQ(set.calls()[0].args[0], 5u);
    }
  }
  clear_calls();
  fake_frame();
  frame(kAirLoop, 0);
  EXPECT_EQ(ld32(kChar + 1780), 4u);
  EXPECT_EQ(call_log(), (Log{"Masks", "Return", "Queued", "Steer", "AccumA", "Motion", "Masks", "Query"}));
}

// The log shows that this phase neither steers nor queries. Its push is the constant -0.35,
// whatever the speed fields hold, and the end bit lands it without a contact test.
TEST_F(StrikeSequenceTest, PushPhaseLandsWhenItsAnimationEnds) {
  fake_frame();
  auto& accum = fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
  frame(kPush, 0);
  EXPECT_EQ(call_log(), (Log{"Masks", "Return", "Queued", "ModelFlag", "AccumA"}));
  EXPECT_EQ(accum.calls()[0].arg_f32(2), -0.35f);
  clear_calls();
  fake_frame();
  frame(kPush, 1);
  EXPECT_EQ(call_log(), (Log{"Masks", "Return", "Queued", "ModelFlag", "AccumA", "Consume", "Consume", "Request"}));
}

// The push takes the speed before it is halved. A speed of 4 pushes by -4 and leaves 2, above the
// bound of 1.0, so dust follows; a speed of 2 leaves exactly 1 and the strict comparison raises
// none.
TEST_F(StrikeSequenceTest, GroundSlideRaisesDustWhileFast) {
  for (float slide : {4.0f, 2.0f}) {  // halves to 2 (dust) or 1 (at the bound, none)
    clear_calls();
    fake_frame();
    auto& accum = fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
    auto& dust = fake(guest_addr::CreateTypedObject, "Dust");
    auto& rotate = fake(guest_addr::RotateVector, "Rotate").does([](GuestContext&, const FakeCall& call) {
      stf32(call.args[0], 0.5f);
      stf32(call.args[0] + 4, 0.0f);
      stf32(call.args[0] + 8, 0.25f);
      stf32(call.args[0] + 12, 0.0f);
    });
    // Position (1, 2, 3, 4) at +200 and orientation (0, 0.125, 0.25, 0.375) at +216; distinct
    // values make a swapped component show up.
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(kScene + 200 + 4 * i, 1.0f + i);
      stf32(kScene + 216 + 4 * i, 0.125f * i);
    }
    stf32(kChar + 1752, slide);
    frame(kGround, 0);
    EXPECT_EQ(accum.calls()[0].arg_f32(2), -slide);
    EXPECT_EQ(ldf32(kChar + 1752), slide * 0.5f);
    if (slide == 4.0f) {
      EXPECT_EQ(call_log(), (Log{"Masks", "Return", "Queued", "Steer", "ModelFlag", "Masks", "Query", "AccumA",
                                 "Rotate", "Dust", "Axis"}));
      // Argument 0 is the output address, so the vector (0, 0, -1, 0) starts at argument 1 and the
      // orientation at 5.
      const FakeCall& r = rotate.calls()[0];
      EXPECT_EQ(r.arg_f32(1), 0.0f);
      EXPECT_EQ(r.arg_f32(2), 0.0f);
      EXPECT_EQ(r.arg_f32(3), -1.0f);
      EXPECT_EQ(r.arg_f32(4), 0.0f);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(r.arg_f32(5 + i), 0.125f * i);
      // The position starts at argument 2 and is the scene position plus the faked turn: 1 + 0.5,
      // 2 + 0, 3 + 0.25, 4 + 0.
      const FakeCall& d = dust.calls()[0];
      EXPECT_EQ(d.args[0], 0x01000040u);
      EXPECT_EQ(d.args[1], 0x0400005Cu);
      EXPECT_EQ(d.arg_f32(2), 1.5f);
      EXPECT_EQ(d.arg_f32(3), 2.0f);
      EXPECT_EQ(d.arg_f32(4), 3.25f);
      EXPECT_EQ(d.arg_f32(5), 4.0f);
      EXPECT_EQ(d.args[6], 0u);
      EXPECT_EQ(d.args[7], 0u);
    } else {
      EXPECT_EQ(call_log(), (Log{"Masks", "Return", "Queued", "Steer", "ModelFlag", "Masks", "Query", "AccumA", "Axis"}));
    }
  }
}

// The end bit is set, yet Stick16 is not logged, because the facing test returns first. The exit
// value keeps a magnitude of 0.25 and caps 0.75 at 0.5.
TEST_F(StrikeSequenceTest, GroundAgainstTheFacingEndsAtOnce) {
  // Moving backwards (dot -1 < -0.5) ends in state 1 before the animation end is looked at.
  struct Case {
    float magnitude, expected;
  };
  for (Case k : {Case{0.25f, 0.25f}, Case{0.75f, 0.5f}}) {
    clear_calls();
    fake_frame();
    auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    stf32(kRecord + 416 + 8, 1.0f);
    stf32(kChar + 1708, k.magnitude);
    stf32(kChar + 1752, 0.0f);
    frame(kGround, 1);
    EXPECT_EQ(call_log(), (Log{"Masks", "Return", "Queued", "Steer", "ModelFlag", "Masks", "Query", "AccumA", "Axis",
                               "Set"}));
    EXPECT_EQ(set.calls()[0].args[0], 1u);
    EXPECT_EQ(ldf32(kChar + 1712), k.expected);
  }
}

// Runs one ground frame per row. A row names the single test that answers true, the calls expected
// after the facing test, the state passed to Set (0 for no such call) and whether +1712 is
// written. The exits have a fixed order, so the row of a later one lists those tried before it.
TEST_F(StrikeSequenceTest, GroundExits) {
  struct Case {
    uint32_t events;
    uint32_t window;
    const char* yes;  // the test that reports true
    Log tail;
    uint32_t state;
    bool writes_exit;
  };
  // Bit 0 ends the slide: the stick alone is asked, with state 1 as the fallback. Bit 4 opens the
  // window and takes effect within the same frame, so 0x10 with a closed window reaches the same
  // chain as an already open one.
  const std::vector<Case> cases = {
      {1, 0, "Stick16", {"Stick16"}, 0, true},
      {1, 0, "", {"Stick16", "Set"}, 1, false},
      {0, 0, "", {}, 0, false},
      {0x10, 0, "Stick16", {"Stick16"}, 0, true},
      {0, 1, "Action0", {"Stick16", "Return", "Action0"}, 0, false},
      {0, 1, "State5", {"Stick16", "Return", "Action0", "State5"}, 0, false},
      {0, 1, "Action4Or8", {"Stick16", "Return", "Action0", "State5", "Action4Or8", "Set"}, 78, false},
      {0, 1, "Pressed", {"Stick16", "Return", "Action0", "State5", "Action4Or8", "Pressed", "Set"}, 81, false},
      {0, 1, "Point", {"Stick16", "Return", "Action0", "State5", "Action4Or8", "Pressed", "Point", "Set"}, 32, false},
      {0x10, 0, "Flags1Not8",
       {"Stick16", "Return", "Action0", "State5", "Action4Or8", "Pressed", "Point", "Flags1Not8", "Set"}, 16, false},
      {0, 1, "", {"Stick16", "Return", "Action0", "State5", "Action4Or8", "Pressed", "Point", "Flags1Not8"}, 0, false},
  };
  fake_frame();
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  // Name and pointer pairs, so the answers can change from row to row without registering the
  // fakes again. Return is not among them and keeps answering 0.
  std::vector<std::pair<std::string, FakeGuestFunction*>> tests = {
      {"Stick16", &fake(guest_addr::Character_CheckStickToState16, "Stick16").pops(4)},
      {"Action0", &fake(guest_addr::Character_TryAction0ToState8, "Action0").pops(4)},
      {"State5", &fake(guest_addr::Character_CheckState5Trigger, "State5").pops(4)},
      {"Action4Or8", &fake(guest_addr::CharacterB_TestAction4Or8, "Action4Or8").pops(8)},
      {"Pressed", &fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4)},
      {"Point", &fake(guest_addr::Character_TestPoint10000010, "Point").pops(4)},
      {"Flags1Not8", &fake(guest_addr::Character_TestModelFlags1Not8, "Flags1Not8")},
  };
  for (const Case& k : cases) {
    clear_calls();
    set.clear();
    std::string w = k.yes;
    // An empty name matches no entry, so these tests all decline.
    for (auto& [name, f] : tests) f->returns(name == w ? 1u : 0u);
    st32(kChar + 1776, k.window);
    stf32(kChar + 1708, 0.25f);
    // Cleared so that 0.25 found afterwards must come from this frame, while a row that must not
    // write leaves 0.
    st32(kChar + 1712, 0);
    stf32(kChar + 1752, 0.0f);
    frame(kGround, k.events);
    Log expected = {"Masks", "Return", "Queued", "Steer", "ModelFlag", "Masks", "Query", "AccumA", "Axis"};
    expected.insert(expected.end(), k.tail.begin(), k.tail.end());
    EXPECT_EQ(call_log(), expected) << w << " " << k.events;
    if (k.state != 0) {
      ASSERT_EQ(set.calls().size(), 1u);
      EXPECT_EQ(set.calls()[0].args[0], k.state);
    }
    EXPECT_EQ(ldf32(kChar + 1712), k.writes_exit ? 0.25f : 0.0f) << w;
    // The opening has to be stored in +1776, so that it outlasts the event bit on later frames.
    if ((k.events & 0x10) != 0) {
      EXPECT_EQ(ld32(kChar + 1776), 1u);
    }
  }
}

}  // namespace strike_sequence_test
