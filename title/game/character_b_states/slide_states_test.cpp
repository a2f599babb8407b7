/*
 * Runs the two slide handlers against fake guest functions and checks the fields they write, the
 * calls they make and the order of those calls. The fixture lays out a character, its scene object
 * and a motion block at fixed guest addresses and fills the data constants with round numbers. A
 * test picks which questions answer "yes", sets the fields it needs, calls a handler with phase 1
 * to enter or phase 0 for a frame, and then reads the call log and guest memory. Guest memory
 * carries over between the cases of a test while the call log is cleared, so each case must reset
 * the fields it depends on. Some tests also switch the FPU control word to pin the rounding down
 * to the bit.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"

namespace slide_states_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMotion = 0x520000;
constexpr uint32_t kB5 = 0x090000B5, kB6 = 0x090000B6, kB7 = 0x090000B7;
using Strings = std::vector<std::string>;
using States = std::vector<uint32_t>;

// Holds the guest layout and the fakes shared by the tests. Handlers are reached through their
// guest fields and call arguments alone, so the raw offsets used here must match the ones the
// handlers read.
class SlideStatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The handlers follow these two pointers, character to scene and scene to motion block, on
    // each frame, so both must be set before a frame is run.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kMotion);
    for (uint32_t i = 0; i < 4; ++i) {
      // Position words start at 0x100 and orientation words at 0x200, so a swapped or shifted
      // argument shows up in the created object.
      st32(kScene + 200 + 4 * i, 0x100 + i);
      st32(kScene + 216 + 4 * i, 0x200 + i);
    }
    stf32(kChar + 1816, 1.0f);
    // Easy values for hand calculation: a speed of 4 decays to 2, which is above the drop
    // threshold of 1, and a speed of 2 decays to 1, which is not.
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::ReverbDefaultMode, 0.5f);   // decay
    stf32(guest_data::Float_2F0AA4, 1.0f);        // drop threshold
    stf32(guest_data::Float_308ECC, 0.5f);        // least facing agreement
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_31C9F4, 1.0f);
    stf32(guest_data::Float_2FF598, 0.5f);
    stf32(guest_data::Float_2F0AF0, 0.75f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2F61A0, 0.25f);
    // With the default facing of (0, 0, -1, 0) the sum is 1, above the bound of 0.5, so frames
    // keep sliding unless a test changes one of the vectors.
    put_floats(kMotion + 416, {0.0f, 0.0f, -1.0f, 0.0f});   // agrees with the facing
    fake_all({});
  }
  // Clears the call log and installs the fakes again; the names in the list answer "yes" and the
  // other questions "no". It leaves guest memory alone, so fields set earlier survive it.
  void fake_all(const Strings& yes) {
    clear_calls();
    // The answer sits in the low byte under a nonzero upper byte. A handler that tested the whole
    // register would take 0xAB00 for a "yes" and fail.
    auto on = [yes](const char* n) {
      for (const auto& y : yes)
        if (y == n) return 0xAB01u;
      return 0xAB00u;
    };
    // The pop count is the bytes of stack arguments the callee releases: four arguments make 16.
    // It has to fit the call, or the guest stack would be out of balance afterwards.
    turn_ = &fake(guest_addr::CharacterB_StickMoveStep, "Turn").pops(16);
    fake(guest_addr::CharacterB_CheckLineCrossingToState91, "Line").returns(on("Line"));
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    accum_ = &fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
    fake(guest_addr::Character_TestMotionCondition, "Cond").pops(4).returns(on("Cond"));
    fake(guest_addr::Character_TestModelFlags1Not8, "Flags").pops(4).returns(on("Flags"));
    fake(guest_addr::IsSceneState3Sub1, "Scene3").returns(on("Scene3"));
    // This call is cdecl, so the fake pops nothing. Its twelve arguments are read straight from
    // the stack, starting just above the return address.
    create_ = &fake(guest_addr::CreateTypedObject, "Create").returns(0x600000).does([this](GuestContext&, const FakeCall& k) {
      created.clear();
      for (uint32_t i = 0; i < 12; ++i) created.push_back(ld32(k.esp + 4 + 4 * i));
    });
    // Writes the facing through the pointer the handler passes in, so a test turns the character
    // by changing axis_.
    fake(guest_addr::Character_GetRotatedNegZAxis, "Axis").pops(4).does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, axis_[i]);
    });
    // Samples the speed field at the moment of the request, which shows whether a handler stores
    // the speed before or after it.
    anim_ = &fake(guest_addr::Character_RequestAnimation, "Anim").pops(4).does([this](GuestContext&, const FakeCall&) {
      speed_at_anim = ldf32(kChar + 1752);
    });
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    state_ = &fake(guest_addr::Character_SetBehaviourState, "State").pops(12);
    fake(guest_addr::Character_ReturnToDefaultState, "Default").returns(on("Default"));
    try8_ = &fake(guest_addr::Character_TryAction0ToState8, "Try8").pops(4).returns(on("Try8"));
    fake(guest_addr::Character_CheckState5Trigger, "Trigger5").pops(4).returns(on("Trigger5"));
    fake(guest_addr::CharacterB_TestAction4Or8, "Action4Or8").pops(8).returns(on("Action4Or8"));
    fake(guest_addr::Character_WasAction1Pressed, "Action1").returns(on("Action1"));
    fake(guest_addr::Character_TestPoint10000010, "Point").pops(4).returns(on("Point"));
  }
  // Lists the requested states in call order, repeats included, so a double request can be told
  // from a single one.
  States states() const {
    States s;
    for (const FakeCall& k : state_->calls()) s.push_back(k.args[0]);
    return s;
  }
  // Runs one phase 0 call after setting the animation, stick and event flags. The expected 8 is
  // the size of the two released arguments.
  void frame(GuestFn fn, uint32_t anim, float stick, uint32_t events) {
    st32(kScene + 376, anim);
    stf32(kChar + 1708, stick);
    st32(kChar + 1960, events);
    EXPECT_EQ(call_this(fn, kChar, 0u, 0u), 8);
  }
  std::vector<uint32_t> created;
  float speed_at_anim = 0.0f;
  float axis_[4] = {0.0f, 0.0f, -1.0f, 0.0f};   // the facing
  // Set again by each fake_all call, so a test reads them for the calls made since the latest one.
  FakeGuestFunction *turn_, *accum_, *create_, *anim_, *entry_, *state_, *try8_;
};

TEST_F(SlideStatesTest, DecayEnterFactorFromTheSpeed) {
  struct Case { float x, z, s, speed, factor; };
  // The last row tests the scale and a negative component: 4 * 9 + 4 * 16 = 100, so the speed is
  // 10, t is 4.5 and the cap applies as in the first row.
  const std::vector<Case> cases = {
      {3.0f, 4.0f, 1.0f, 5.0f, 0.89f},     // t = 2 -> 0.8; 0.64 + 0.25
      {1.2f, 1.6f, 1.0f, 2.0f, 0.5f},      // t = 0.5; 0.25 + 0.25
      {0.0f, 0.0f, 1.0f, 0.0f, 0.25f},     // t = -0.5 -> 0
      {-3.0f, 4.0f, 4.0f, 10.0f, 0.89f},
  };
  for (const Case& k : cases) {
    fake_all({});
    stf32(kChar + 2132, k.x);
    stf32(kChar + 2140, k.z);
    stf32(kChar + 1816, k.s);
    EXPECT_EQ(call_this(CharacterB_StateHandler10D930, kChar, 1u, 0u), 8);
    EXPECT_FLOAT_EQ(ldf32(kChar + 1752), k.speed);
    EXPECT_FLOAT_EQ(speed_at_anim, k.speed);   // taken before the animation request
    EXPECT_FLOAT_EQ(ldf32(kChar + 1748), k.factor) << k.x;
    EXPECT_EQ(anim_->calls()[0].args[0], kB5);
    EXPECT_EQ(entry_->calls()[0].args[0], kChar + 1748);
    EXPECT_EQ(entry_->calls()[0].args[1], 0u);
    // The trail question is asked first, and since it answers "no" here nothing is created before
    // the animation request.
    EXPECT_EQ(call_log(), (Strings{"Cond", "Anim", "Entry"}));
  }
}

// The scaled squares and their sum stay on the x87 stack under the root, and the factor's square
// under its sum; the speed, t and the factor are stored. Expected bits from a model of the steps
// with exact fractions (the root rounded once), each rounded to 53 or 24 bits as the control word
// says and every stored value to f32.
TEST_F(SlideStatesTest, DecayEnterKeepsTheScaledSquaresAndTheFactorsSquare) {
  struct Case {
    uint16_t cw;
    float speed, factor;
  };
  // The inputs are chosen so that the two precisions give different floats: the speeds are one
  // step apart in the last place and the factors two.
  for (const Case& k : {Case{0x037F, 0x1.e91d94p+0f, 0x1.d446dap-2f}, Case{0x007F, 0x1.e91d96p+0f, 0x1.d446dep-2f}}) {
    SCOPED_TRACE(k.cw);
    fake_all({});
    c.g_fpu_cw = k.cw;
    stf32(kChar + 2132, 0x1.dfc444p-1f);
    stf32(kChar + 2140, 0x1.69a48cp+0f);
    stf32(kChar + 1816, 0x1.45320ep+0f);
    EXPECT_EQ(call_this(CharacterB_StateHandler10D930, kChar, 1u, 0u), 8);
    // Compared as bits because EXPECT_FLOAT_EQ accepts values a few units in the last place apart
    // and would pass either result.
    EXPECT_EQ(bits(ldf32(kChar + 1752)), bits(k.speed));
    EXPECT_EQ(bits(ldf32(kChar + 1748)), bits(k.factor));
  }
}

TEST_F(SlideStatesTest, TrailEnterTakesTheSpeedAfterTheAnimation) {
  stf32(kChar + 2132, 3.0f);
  stf32(kChar + 2140, 4.0f);
  // Leftover values: the 9 must still be there when the animation is requested and only then
  // become 5, and the 7 in the latch must be cleared.
  stf32(kChar + 1752, 9.0f);
  st32(kChar + 1776, 7);
  EXPECT_EQ(call_this(CharacterB_StateHandler10DE10, kChar, 1u, 0u), 8);
  EXPECT_EQ(speed_at_anim, 9.0f);
  EXPECT_EQ(ldf32(kChar + 1752), 5.0f);
  EXPECT_EQ(ldf32(kChar + 1748), 0.5f);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  EXPECT_EQ(call_log(), (Strings{"Cond", "Anim", "Entry"}));
}

// Each square times s and their sum stay on the x87 stack under the root; only the speed is
// stored. Expected bits from a model of the steps with exact fractions (the root rounded once),
// each rounded to 53 or 24 bits as the control word says and the speed to f32.
TEST_F(SlideStatesTest, TrailEnterKeepsTheScaledSquares) {
  // The two wanted speeds are neighbouring floats, so rounding an intermediate value differently
  // can make one of the rows fail.
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.3466f4p+1f}, {0x007F, 0x1.3466f2p+1f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    fake_all({});
    c.g_fpu_cw = cw;
    stf32(kChar + 2132, 0x1.53168cp+1f);
    stf32(kChar + 2140, 0x1.740b8cp-5f);
    stf32(kChar + 1816, 0x1.a766b6p-1f);
    EXPECT_EQ(call_this(CharacterB_StateHandler10DE10, kChar, 1u, 0u), 8);
    EXPECT_EQ(bits(ldf32(kChar + 1752)), bits(want));
  }
}

TEST_F(SlideStatesTest, EnterObjectByTheTests) {
  struct Case { Strings yes; Strings tests; uint32_t type; };
  // Each row lists the "yes" answers, the questions that should be asked and the object type, with
  // 0 for none. The last row shows that a "yes" on the model flags is worth nothing when the
  // motion condition fails, because the flags are never asked.
  const std::vector<Case> cases = {
      {{"Cond", "Flags"}, {"Cond", "Flags"}, 0x04000186},
      {{"Cond", "Scene3"}, {"Cond", "Flags", "Scene3"}, 0x04000186},
      {{"Cond"}, {"Cond", "Flags", "Scene3"}, 0x0400003C},
      {{"Flags"}, {"Cond"}, 0},
  };
  for (GuestFn fn : {CharacterB_StateHandler10D930, CharacterB_StateHandler10DE10}) {
    for (const Case& k : cases) {
      fake_all(k.yes);
      created.clear();
      EXPECT_EQ(call_this(fn, kChar, 1u, 0u), 8);
      // The expected log is built from the questions, the creation if there is one, and the two
      // calls that end both entries.
      Strings want = k.tests;
      if (k.type != 0) want.push_back("Create");
      want.insert(want.end(), {"Anim", "Entry"});
      EXPECT_EQ(call_log(), want);
      if (k.type == 0) continue;
      ASSERT_EQ(created.size(), 12u);
      EXPECT_EQ(created[0], 0x01000040u);
      EXPECT_EQ(created[1], k.type);
      // After the key and the type come four position words and four orientation words. The plain
      // kind must pass zeros in the orientation, and the last word is 1.0f as bits.
      for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(created[2 + i], 0x100 + i);
        EXPECT_EQ(created[6 + i], k.type == 0x04000186 ? 0x200 + i : 0u);
      }
      EXPECT_EQ(created[10], 0u);
      EXPECT_EQ(created[11], 0x3F800000u);
    }
  }
}

TEST_F(SlideStatesTest, FrameDropsByTheSpeedAndTheFrameCounter) {
  struct Case { GuestFn fn; float speed; Strings yes; uint8_t counter; uint32_t type; };
  // The handlers differ on counter 5 with the shaped kind: the first skips that frame and the
  // second still drops the object.
  const std::vector<Case> cases = {
      {CharacterB_StateHandler10D930, 4.0f, {"Cond", "Flags"}, 4, 0x04000186},
      {CharacterB_StateHandler10D930, 4.0f, {"Cond", "Flags"}, 5, 0},       // not every frame
      {CharacterB_StateHandler10D930, 4.0f, {"Cond", "Scene3"}, 6, 0},
      {CharacterB_StateHandler10D930, 4.0f, {"Cond"}, 7, 0x0400003C},       // the plain one every frame
      {CharacterB_StateHandler10D930, 2.0f, {"Cond"}, 0, 0},                // 1.0 is not above 1.0
      {CharacterB_StateHandler10D930, 4.0f, {}, 0, 0},
      {CharacterB_StateHandler10DE10, 4.0f, {"Cond", "Flags"}, 5, 0x04000186},
      {CharacterB_StateHandler10DE10, 4.0f, {"Cond"}, 5, 0x0400003C},
      {CharacterB_StateHandler10DE10, 2.0f, {"Cond"}, 0, 0},
  };
  for (const Case& k : cases) {
    fake_all(k.yes);
    created.clear();
    st8(guest_data::SteppedFrameCount, k.counter);
    stf32(kChar + 1752, k.speed);
    // This animation is none of the three in the slide, so no sequence exit can cut in and the
    // frame runs on to the guards and actions.
    frame(k.fn, 0x09000001, 0.0f, 0);
    EXPECT_EQ(ldf32(kChar + 1752), k.speed * 0.5f);
    // The push is the negated speed after the decay, not before: a speed of 4 pushes by -2.
    EXPECT_EQ(accum_->calls()[0].arg_f32(2), -k.speed * 0.5f);
    EXPECT_EQ(accum_->calls()[0].arg_f32(0), 0.0f);
    EXPECT_EQ(create_->calls().size(), k.type != 0 ? 1u : 0u) << k.speed << " " << int(k.counter);
    if (k.type != 0) {
      EXPECT_EQ(created[1], k.type);
    }
  }
  // Checks the turn call of the last row; fake_all has cleared the earlier ones.
  const FakeCall& t = turn_->calls()[0];
  EXPECT_FLOAT_EQ(t.arg_f32(0), 0.1f);
  EXPECT_FLOAT_EQ(t.arg_f32(1), 0.06283186f);
  EXPECT_FLOAT_EQ(t.arg_f32(2), 0.20943952f);
  EXPECT_EQ(t.args[3], 0u);
}

TEST_F(SlideStatesTest, LineCrossingEndsTheFrame) {
  fake_all({"Line"});
  // The end event is set as well, so if a handler went on past the crossing, a state request would
  // appear in the log.
  frame(CharacterB_StateHandler10D930, kB5, 0.0f, 1);
  EXPECT_EQ(call_log(), (Strings{"Turn", "Line"}));
  fake_all({"Line"});
  frame(CharacterB_StateHandler10DE10, kB5, 0.0f, 1);
  EXPECT_EQ(call_log(), (Strings{"Turn", "ModelFlag", "Line"}));
}

TEST_F(SlideStatesTest, FacingLostEndsTheSlide) {
  struct Case { GuestFn fn; float stick; States states; float smoothed; };
  // A stick of 0.1 equals the threshold and does not count as pushed. In the first handler the 3.0
  // stays untouched; the second hands on the stick even when it leaves for state 1.
  const std::vector<Case> cases = {
      {CharacterB_StateHandler10D930, 0.9f, {16}, 3.0f},
      {CharacterB_StateHandler10D930, 0.1f, {1}, 3.0f},
      {CharacterB_StateHandler10DE10, 0.9f, {16, 16}, 0.5f},
      {CharacterB_StateHandler10DE10, 0.3f, {16, 16}, 0.3f},
      {CharacterB_StateHandler10DE10, 0.05f, {1}, 0.05f},
  };
  for (const Case& k : cases) {
    // The pressed action and the end event of the middle animation would each cause a call later
    // in the frame. Their absence shows that the lost facing ends the frame first.
    fake_all({"Action1"});
    put_floats(kMotion + 416, {0.0f, 0.0f, 0.25f, 0.0f});   // -0.25 < 0.5
    stf32(kChar + 1712, 3.0f);
    frame(k.fn, kB6, k.stick, 1);
    EXPECT_EQ(states(), k.states);
    EXPECT_FLOAT_EQ(ldf32(kChar + 1712), k.smoothed);
    EXPECT_TRUE(anim_->calls().empty());
  }
  // A NaN agreement lets the slide go on.
  fake_all({});
  put_floats(kMotion + 416, {0.0f, 0.0f, NAN, 0.0f});
  frame(CharacterB_StateHandler10DE10, 0x09000001, 0.0f, 0);
  EXPECT_TRUE(states().empty());
}

// The products and their running sum stay on the x87 stack for the compare; the bound is the sum
// as it rounds to 24 bits, above the sum at 53 bits, so only the kept sum ends the slide. Both
// from a model of the steps with exact fractions, each rounded to 53 or 24 bits as the control
// word says.
TEST_F(SlideStatesTest, FacingComparesTheKeptAgreement) {
  // At 24 bits the sum equals this bound and is not below it, so no state is requested. At the
  // wider precision it falls just short and one request follows.
  stf32(guest_data::Float_308ECC, 0x1.29aa7cp-2f);
  const float axis[4] = {-0x1.4dbfa2p-1f, 0.0f, 0x1.7e8e6ep-2f, 0.0f};
  for (int i = 0; i < 4; ++i) axis_[i] = axis[i];
  const std::pair<uint16_t, size_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, ends] : cases) {
    SCOPED_TRACE(cw);
    fake_all({});
    c.g_fpu_cw = cw;
    put_floats(kMotion + 416, {-0x1.43d358p-2f, 0.0f, 0x1.cf7fd2p-3f, 0.0f});
    frame(CharacterB_StateHandler10DE10, 0x09000001, 0.0f, 0);
    EXPECT_EQ(states().size(), ends);
  }
}

TEST_F(SlideStatesTest, AnimationSequence) {
  struct Case { GuestFn fn; uint32_t anim; float stick; uint32_t events; States states; float smoothed; };
  // The first and fifth rows differ only in the handler: the same stick and end event lead to
  // state 1 in one and to state 16 with the capped stick in the other.
  const std::vector<Case> cases = {
      {CharacterB_StateHandler10D930, kB5, 0.9f, 1, {1}, 3.0f},
      {CharacterB_StateHandler10D930, kB7, 0.0f, 1, {1}, 3.0f},
      {CharacterB_StateHandler10D930, kB6, 0.9f, 1, {16}, 1.0f},
      {CharacterB_StateHandler10DE10, kB5, 0.0f, 1, {1}, 3.0f},
      {CharacterB_StateHandler10DE10, kB5, 0.9f, 1, {16}, 0.5f},
      {CharacterB_StateHandler10DE10, kB5, 0.3f, 0x10, {16}, 0.3f},
      {CharacterB_StateHandler10DE10, kB7, 0.0f, 1, {1}, 3.0f},
      {CharacterB_StateHandler10DE10, kB6, 0.9f, 1, {16}, 1.0f},
  };
  for (const Case& k : cases) {
    fake_all({});
    // The 3.0 marks the smoothed stick, so rows expecting 3.0 prove that the exit did not write
    // it. The latch is cleared because the 0x10 row would leave it set for the rows after it.
    stf32(kChar + 1712, 3.0f);
    st32(kChar + 1776, 0);
    frame(k.fn, k.anim, k.stick, k.events);
    EXPECT_EQ(states(), k.states) << std::hex << k.anim;
    EXPECT_FLOAT_EQ(ldf32(kChar + 1712), k.smoothed);
    EXPECT_TRUE(try8_->calls().empty());   // the sequence's exits come before the guards
  }
}

TEST_F(SlideStatesTest, TrailStickSeenLatchesAcrossFrames) {
  st32(kChar + 1776, 0);
  // The event arrives while the stick is at 0.05, below the threshold, so the latch is set but the
  // slide goes on.
  frame(CharacterB_StateHandler10DE10, kB5, 0.05f, 0x10);
  EXPECT_EQ(ld32(kChar + 1776), 1u);
  EXPECT_TRUE(states().empty());
  fake_all({});
  // No event this time: the latch from the first frame and a stick of 0.2 are enough to leave. The
  // stick is below half, so it is handed on uncapped.
  frame(CharacterB_StateHandler10DE10, kB5, 0.2f, 0);
  EXPECT_EQ(states(), (States{16}));
  EXPECT_FLOAT_EQ(ldf32(kChar + 1712), 0.2f);
}

TEST_F(SlideStatesTest, CountdownOfTheMiddleAnimation) {
  struct Case { int32_t count; uint32_t events; int32_t left; bool b7; };
  // A count already at 0 must stay there instead of wrapping and must still request the next
  // animation. Without the event the count does not move.
  const std::vector<Case> cases = {{2, 1, 1, false}, {1, 1, 0, true}, {0, 1, 0, true}, {2, 0, 2, false}};
  for (GuestFn fn : {CharacterB_StateHandler10D930, CharacterB_StateHandler10DE10}) {
    for (const Case& k : cases) {
      fake_all({});
      st32(kChar + 1784, static_cast<uint32_t>(k.count));
      frame(fn, kB6, 0.0f, k.events);
      EXPECT_EQ(lds32(kChar + 1784), k.left);
      EXPECT_EQ(anim_->calls().size(), k.b7 ? 1u : 0u);
      if (k.b7) {
        EXPECT_EQ(anim_->calls()[0].args[0], kB7);
      }
      // The countdown changes the animation and not the state, so the character remains in the
      // slide.
      EXPECT_TRUE(states().empty());
    }
  }
}

TEST_F(SlideStatesTest, GuardsStickAndActions) {
  struct Case { GuestFn fn; Strings yes; float stick; States states; Strings tail; };
  // The action 4 or 8 rows at stick 0.9 show the difference in priority: the first handler leaves
  // by the stick for state 16, the second ignores the stick and takes state 78.
  const std::vector<Case> cases = {
      {CharacterB_StateHandler10D930, {"Default"}, 0.9f, {}, {"Default"}},
      {CharacterB_StateHandler10D930, {"Try8"}, 0.9f, {}, {"Default", "Try8"}},
      {CharacterB_StateHandler10D930, {"Trigger5"}, 0.9f, {}, {"Default", "Try8", "Trigger5"}},
      {CharacterB_StateHandler10D930, {"Action4Or8"}, 0.9f, {16}, {"Default", "Try8", "Trigger5", "State"}},
      {CharacterB_StateHandler10D930, {"Action4Or8"}, 0.1f, {78},
       {"Default", "Try8", "Trigger5", "Action4Or8", "State"}},
      {CharacterB_StateHandler10D930, {"Action1"}, 0.0f, {81},
       {"Default", "Try8", "Trigger5", "Action4Or8", "Action1", "State"}},
      {CharacterB_StateHandler10D930, {"Point"}, 0.0f, {32},
       {"Default", "Try8", "Trigger5", "Action4Or8", "Action1", "Point", "State"}},
      {CharacterB_StateHandler10DE10, {"Action4Or8"}, 0.9f, {78},
       {"Default", "Try8", "Trigger5", "Action4Or8", "State"}},
      {CharacterB_StateHandler10DE10, {}, 0.9f, {}, {"Default", "Try8", "Trigger5", "Action4Or8", "Action1", "Point"}},
  };
  for (const Case& k : cases) {
    fake_all(k.yes);
    stf32(kChar + 1712, 3.0f);
    frame(k.fn, 0x09000001, k.stick, 0);
    EXPECT_EQ(states(), k.states);
    // Only the end of the log is compared, since the turn, model flag, push and facing calls come
    // before the guards. Where a guard answers "yes", it must be the very last call.
    Strings tail = call_log().last(k.tail.size());
    EXPECT_EQ(tail, k.tail);
    if (k.states == States{16}) {
      EXPECT_FLOAT_EQ(ldf32(kChar + 1712), 0.9f);
    }
  }
  // The argument is read from the last row, whose frame passes the guards and runs through to the
  // final test.
  EXPECT_EQ(try8_->calls()[0].args[0], 1u);
}

}  // namespace slide_states_test
