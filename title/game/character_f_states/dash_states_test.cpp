/*
 * Runs both dash handlers against faked guest functions and checks the fields, calls and states
 * they leave behind. The fixture fills the guest constants and registers the fakes, and each case
 * then calls reset, adjusts a few character fields or yes answers, and calls a handler with phase
 * 1 for entry or 0 for a frame. Two tests repeat the arithmetic under different x87 control words,
 * since the handlers keep some intermediate values unrounded. Because reset restores only some
 * fields, a case must set any other field it depends on.
 */
#include <limits>
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_interface.h"

namespace dash_states_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using States = std::vector<StateCall>;
using Ids = std::vector<uint32_t>;

// The fakes capture `this` and write into members, so spawn_words_ holds the latest spawn and
// axis_ decides the facing that the handler sees.
class DashStatesTest : public HandlerTest {
 protected:
  // The base set-up runs first because the lines after it write guest memory and register fakes.
  void SetUp() override {
    HandlerTest::SetUp();
    // Round values keep the expected results easy to work out by hand; here the speed halves each
    // frame.
    stf32(guest_data::ReverbDefaultMode, 0.5f);
    stf32(guest_data::Float_2F0AA4, 1.0f);
    stf32(guest_data::Float_308ECC, 0.5f);
    // With this bound a stick of 0.2 counts as still, while 0.4 and 0.6 count as pushed.
    stf32(guest_data::FloatTenth, 0.3f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_31C9F4, 1.0f);
    stf32(guest_data::Float_2FF598, 0.5f);
    // Differs from the handler's own 0.8 cap, so a test can tell the bound from the value that
    // replaces v.
    stf32(guest_data::Float_2F0AF0, 0.9f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2F61A0, 0.25f);
    state_fake();
    // The last number is the bytes of stack arguments the fake pops; IsSceneState3Sub1 below is
    // called cdecl and has none.
    test_fake(guest_addr::Character_TestMotionCondition, "Motion", 4);
    test_fake(guest_addr::Character_TestModelFlags1Not8, "Flags1Not8", 4);
    test_fake(guest_addr::IsSceneState3Sub1, "Scene3");
    // Reads all twelve argument words straight from the stack, starting at esp + 4 to skip the
    // return address. Clearing first means only the last spawn is kept.
    spawn_ = &fake(guest_addr::CreateTypedObject, "Spawn").does([this](GuestContext&, const FakeCall& k) {
      spawn_words_.clear();
      for (uint32_t i = 0; i < 12; ++i) spawn_words_.push_back(ld32(k.esp + 4 + 4 * i));
    });
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    bind_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
    fake(guest_addr::CharacterF_SteerWithStick, "Steer").pops(12);
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    accum_ = &fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "Accum").pops(12);
    // Plays the callee's part by writing four floats through the pointer it was given, which is
    // the handler's scratch vector.
    fake(guest_addr::Character_GetRotatedNegZAxis, "Axis").pops(4).does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, axis_[i]);
    });
    test_fake(guest_addr::Character_ReturnToDefaultState, "Default");
    test_fake(guest_addr::Character_TryAction0ToState8, "Action0", 4);
    test_fake(guest_addr::Character_CheckState5Trigger, "State5", 4);
    test_fake(guest_addr::Character_TestPoint10000010, "Point", 4);
    test_fake(guest_addr::Character_IsActionHeld, "Held3", 4);
    test_fake(guest_addr::CharacterF_Step12AB20, "PathObj", 4);
    test_fake(guest_addr::CharacterF_Step12A900, "KeyedObj", 4);
    test_fake(guest_addr::CharacterF_WasAction1Pressed, "Action1", 4);
    test_fake(guest_addr::CharacterF_CheckCommonTransitions, "Common", 4);
  }
  // Puts the character in a dash that no rule ends: stick at rest, no event bits unless passed,
  // motion along the facing and no test answering yes. The motion components, the scale, the
  // countdown and the guest constants are not restored.
  void reset(uint32_t anim, uint32_t bits = 0) {
    clear_calls();
    yes_.clear();
    st32(kScene + 376, anim);
    st32(kChar + 1960, bits);
    st32(kChar + 1964, 0);
    stf32(kChar + 1708, 0.0f);
    // A marker that no exit writes, so finding 0.7 afterwards shows the smoothed stick was left
    // alone.
    stf32(kChar + 1712, 0.7f);
    stf32(kChar + 1752, 1.0f);
    // Against the default axis the dot is (-1)(-1) = 1, above the 0.5 bound.
    put_floats(kModel + 416, {0, 0, -1, 0});   // moving along the facing
    // Eight different values make a swapped position or orientation component visible in the spawn
    // words.
    put_floats(kScene + 200, {1, 2, 3, 4});
    put_floats(kScene + 216, {5, 6, 7, 8});
  }
  std::vector<uint32_t> spawn_words_;
  float axis_[4] = {0.0f, 0.0f, -1.0f, 0.0f};   // the facing
  FakeGuestFunction *spawn_, *request_, *bind_, *accum_;
};

// The three cases cover the cap, the plain formula and the floor of the first handler, then the
// second handler is checked for its fixed drive.
TEST_F(DashStatesTest, EnterSpeedAndDrive) {
  struct Case { float x, z, scale; bool motion; float speed, drive; };
  // s = sqrt(k x^2 + k z^2); v = 0.5 (|s| - 1) held to 0.8 and 0; drive = v^2 + 0.25.
  const std::vector<Case> cases = {
      {3, 4, 1, true, 5, 0.89f},     // v = 2 -> 0.8
      {1.5f, 2, 1, false, 2.5f, 0.8125f},  // v = 0.75
      {0.3f, 0.4f, 1, false, 0.5f, 0.25f},  // v < 0 -> 0
  };
  for (const Case& k : cases) {
    reset(0);
    if (k.motion) yes_.insert("Motion");
    stf32(kChar + 2132, k.x);
    stf32(kChar + 2140, k.z);
    stf32(kChar + 1816, k.scale);
    // The returned 8 is the two stack arguments the handler pops.
    EXPECT_EQ(call_this(CharacterF_StateHandler12B5C0, kChar, 1u, 0u), 8);
    EXPECT_FLOAT_EQ(ldf32(kChar + 1752), k.speed);
    EXPECT_FLOAT_EQ(ldf32(kChar + 1748), k.drive);
    EXPECT_EQ(first_args(*request_), Ids{0x090000B5});
    // Compares an address: the model entry is given the drive field itself.
    EXPECT_EQ(bind_->call(0).args[0], kChar + 1748);
    EXPECT_EQ(spawn_->count(), k.motion ? 1u : 0u);
  }
  // The scale is still 1 from the last case above, so 3 and 4 give a speed of 5 again.
  reset(0);
  stf32(kChar + 2132, 3);
  stf32(kChar + 2140, 4);
  // Starts nonzero so that the zero expected below proves the write.
  st32(kChar + 1776, 9);
  EXPECT_EQ(call_this(CharacterF_StateHandler12BAB0, kChar, 1u, 0u), 8);
  // With Motion answering no, neither the spawn nor its two variant tests may appear in the log.
  EXPECT_EQ(call_log(), (Log{"Motion", "Request", "Bind"}));
  EXPECT_EQ(ldf32(kChar + 1748), 0.5f);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  EXPECT_FLOAT_EQ(ldf32(kChar + 1752), 5.0f);
  for (GuestFn fn : {CharacterF_StateHandler12B5C0, CharacterF_StateHandler12BAB0}) {
    reset(0);
    // Phase 2 is neither entry nor frame: no call is made, yet the arguments are still popped.
    EXPECT_EQ(call_this(fn, kChar, 2u, 0u), 8);
    EXPECT_TRUE(call_log().empty());
  }
}

// The scaled squares and their sum stay on the x87 stack under the root, and the drive's square
// under its sum; the speed, v and the drive are stored. Expected bits from a model of the steps
// with exact fractions (the root rounded once), each rounded to 53 or 24 bits as the control word
// says and every stored value to f32.
TEST_F(DashStatesTest, EnterKeepsTheScaledSquaresAndTheDrivesSquare) {
  struct Case {
    uint16_t cw;
    float speed, drive;
  };
  // The first control word keeps the wider precision and the second rounds each step to 24 bits.
  // The expected speeds are one float step apart and the drives two.
  for (const Case& k : {Case{0x037F, 0x1.e91d94p+0f, 0x1.d446dap-2f}, Case{0x007F, 0x1.e91d96p+0f, 0x1.d446dep-2f}}) {
    SCOPED_TRACE(k.cw);
    reset(0);
    c.g_fpu_cw = k.cw;
    stf32(kChar + 2132, 0x1.dfc444p-1f);
    stf32(kChar + 2140, 0x1.69a48cp+0f);
    stf32(kChar + 1816, 0x1.45320ep+0f);
    // Compared as bits below because EXPECT_FLOAT_EQ accepts a few steps of difference and would
    // hide the effect.
    EXPECT_EQ(call_this(CharacterF_StateHandler12B5C0, kChar, 1u, 0u), 8);
    EXPECT_EQ(bits(ldf32(kChar + 1752)), bits(k.speed));
    EXPECT_EQ(bits(ldf32(kChar + 1748)), bits(k.drive));
  }
}

// Covers the plain effect and both ways to the shaped one: a yes from the flags, or a no from the
// flags and a yes from the scene.
TEST_F(DashStatesTest, SpawnVariants) {
  struct Case { std::set<std::string> yes; uint32_t item; bool oriented; };
  for (const Case& k : std::vector<Case>{{{"Motion"}, 0x0400003C, false},
                                         {{"Motion", "Flags1Not8"}, 0x04000186, true},
                                         {{"Motion", "Scene3"}, 0x04000186, true}}) {
    reset(0);
    yes_ = k.yes;
    EXPECT_EQ(call_this(CharacterF_StateHandler12BAB0, kChar, 1u, 0u), 8);
    ASSERT_EQ(spawn_words_.size(), 12u);
    EXPECT_EQ(spawn_words_[0], 0x01000040u);
    EXPECT_EQ(spawn_words_[1], k.item);
    EXPECT_EQ(spawn_words_[2], bits(1.0f));
    // Words 2 to 5 are the position and 6 to 9 the orientation, so these two checks cover the
    // first and last orientation component.
    EXPECT_EQ(spawn_words_[6], k.oriented ? bits(5.0f) : 0u);
    EXPECT_EQ(spawn_words_[9], k.oriented ? bits(8.0f) : 0u);
    EXPECT_EQ(spawn_words_[10], 0u);
    EXPECT_EQ(spawn_words_[11], bits(1.0f));
  }
}

// Both handlers share this part of the frame, so both must give the same numbers.
TEST_F(DashStatesTest, FrameDecaysAndPushes) {
  for (GuestFn fn : {CharacterF_StateHandler12B5C0, CharacterF_StateHandler12BAB0}) {
    // This animation is not part of the dash chain, so the animation rules are skipped.
    reset(0x09000002);
    yes_ = {"Motion"};
    stf32(kChar + 1752, 4.0f);
    EXPECT_EQ(call_this(fn, kChar, 0u, 0u), 8);
    // 4.0 halves to 2.0, is pushed as -2.0 along z, and is above 1.0, so the effect spawns.
    EXPECT_EQ(ldf32(kChar + 1752), 2.0f);
    EXPECT_EQ(accum_->call(0).arg_f32(2), -2.0f);
    EXPECT_EQ(spawn_->count(), 1u);
    reset(0x09000002);
    yes_ = {"Motion"};
    stf32(kChar + 1752, 2.0f);   // 1.0 is not above 1.0
    EXPECT_EQ(call_this(fn, kChar, 0u, 0u), 8);
    EXPECT_EQ(spawn_->count(), 0u);
  }
}

// Motion (1, 0, 0, 0) is at right angles to the facing, so the dot is 0 and the dash ends. The
// first handler leaves the smoothed stick at 0.7, while the second writes the capped stick. A NaN
// stick counts as not pushed but is capped to 0.5.
TEST_F(DashStatesTest, FacingExit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case { GuestFn fn; float stick; std::vector<float> motion; States states; float smooth; };
  const std::vector<Case> cases = {
      {CharacterF_StateHandler12B5C0, 0.6f, {1, 0, 0, 0}, {{16, 0, 0}}, 0.7f},
      {CharacterF_StateHandler12B5C0, 0.2f, {1, 0, 0, 0}, {{1, 0, 0}}, 0.7f},
      {CharacterF_StateHandler12B5C0, 0.6f, {nan, 0, 0, 0}, {{16, 0, 0}}, 0.6f},   // a NaN dot passes: the later stick exit
      {CharacterF_StateHandler12BAB0, 0.6f, {1, 0, 0, 0}, {{16, 0, 0}}, 0.5f},
      {CharacterF_StateHandler12BAB0, 0.2f, {1, 0, 0, 0}, {{1, 0, 0}}, 0.2f},
      {CharacterF_StateHandler12BAB0, nan, {1, 0, 0, 0}, {{1, 0, 0}}, 0.5f},
  };
  for (const Case& k : cases) {
    reset(0x09000002);
    stf32(kChar + 1708, k.stick);
    put_floats(kModel + 416, {k.motion[0], k.motion[1], k.motion[2], k.motion[3]});
    EXPECT_EQ(call_this(k.fn, kChar, 0u, 0u), 8);
    EXPECT_EQ(states(), k.states);
    EXPECT_EQ(ldf32(kChar + 1712), k.smooth);
  }
}

// The products and their running sum stay on the x87 stack for the compare; the bound is the sum
// as it rounds to 24 bits, above the sum at 53 bits, so only the kept sum leaves the dash. Both
// from a model of the steps with exact fractions, each rounded to 53 or 24 bits as the control
// word says.
TEST_F(DashStatesTest, FacingComparesTheKeptDot) {
  // Replaces the fixture's 0.5 for this test only, as SetUp writes it again for the next one.
  stf32(guest_data::Float_308ECC, 0x1.29aa7cp-2f);
  const float axis[4] = {-0x1.4dbfa2p-1f, 0.0f, 0x1.7e8e6ep-2f, 0.0f};
  for (int i = 0; i < 4; ++i) axis_[i] = axis[i];
  // The second number is how many state changes are expected. At 53 bits the sum lies below the
  // bound and the dash ends; at 24 bits it equals the bound, and the strict comparison lets it go
  // on.
  const std::pair<uint16_t, size_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, leaves] : cases) {
    SCOPED_TRACE(cw);
    reset(0x09000002);
    c.g_fpu_cw = cw;
    // Too weak to count as pushed, so the later stick exit cannot add a state change when the
    // facing test passes.
    stf32(kChar + 1708, 0.2f);
    put_floats(kModel + 416, {-0x1.43d358p-2f, 0.0f, 0x1.cf7fd2p-3f, 0.0f});
    EXPECT_EQ(call_this(CharacterF_StateHandler12B5C0, kChar, 0u, 0u), 8);
    EXPECT_EQ(states().size(), leaves);
  }
}

// Each row pairs an animation and its inputs with the state, requests, countdown and smoothed
// stick expected after one frame. In "shared exit first" the Action0 yes stops a pushed stick from
// requesting state 16, and in "point" two yes answers show that the earlier table row wins.
TEST_F(DashStatesTest, FirstHandlerChain) {
  struct Case { const char* name; uint32_t anim, bits; int32_t count; float stick; std::set<std::string> yes;
                States states; Ids requests; int32_t count_after; float smooth; };
  const std::vector<Case> cases = {
      {"start ends", 0x090000B5, 1, 0, 0, {}, {{1, 0, 0}}, {}, 0, 0.7f},
      {"end ends", 0x090000B7, 1, 0, 0, {}, {{1, 0, 0}}, {}, 0, 0.7f},
      {"mid pushed", 0x090000B6, 0, 2, 0.6f, {}, {{16, 0, 0}}, {}, 2, 1.0f},
      {"mid counts", 0x090000B6, 1, 2, 0, {}, {}, {}, 1, 0.7f},
      {"mid last count", 0x090000B6, 1, 1, 0, {}, {}, {0x090000B7}, 0, 0.7f},
      {"mid at zero", 0x090000B6, 1, 0, 0, {}, {}, {0x090000B7}, 0, 0.7f},
      {"pushed after the shared checks", 0x09000002, 0, 0, 0.6f, {}, {{16, 0, 0}}, {}, 0, 0.6f},
      {"shared exit first", 0x09000002, 0, 0, 0.6f, {"Action0"}, {}, {}, 0, 0.7f},
      {"point", 0x09000002, 0, 0, 0, {"Point", "Held3"}, {{32, 0, 0}}, {}, 0, 0.7f},
      {"held 3", 0x09000002, 0, 0, 0, {"Held3"}, {{72, 0, 0}}, {}, 0, 0.7f},
      {"action 1", 0x09000002, 0, 0, 0, {"Action1"}, {{17, 0, 0}}, {}, 0, 0.7f},
  };
  for (const Case& k : cases) {
    reset(k.anim, k.bits);
    yes_ = k.yes;
    // Set for each row because reset leaves the countdown alone.
    st32(kChar + 1784, static_cast<uint32_t>(k.count));
    stf32(kChar + 1708, k.stick);
    EXPECT_EQ(call_this(CharacterF_StateHandler12B5C0, kChar, 0u, 0u), 8);
    EXPECT_EQ(states(), k.states) << k.name;
    EXPECT_EQ(first_args(*request_), k.requests) << k.name;
    EXPECT_EQ(lds32(kChar + 1784), k.count_after) << k.name;
    EXPECT_EQ(ldf32(kChar + 1712), k.smooth) << k.name;
  }
}

// The rows separate the hand-over, which ends the start animation whatever the stick does, from
// the seen bit 0x800, which ends it only with a pushed stick. In "running" the stick is pushed but
// neither bit is set, so the frame goes on to the common checks.
TEST_F(DashStatesTest, SecondHandlerStart) {
  struct Case { const char* name; uint32_t bits, seen; float stick; States states; float smooth; bool common; };
  const std::vector<Case> cases = {
      {"ends pushed", 1, 0, 0.6f, {{16, 0, 0}}, 0.5f, false},
      {"ends still", 1, 0, 0.2f, {{1, 0, 0}}, 0.7f, false},
      {"late window pushed", 0, 0x800, 0.4f, {{16, 0, 0}}, 0.4f, false},
      {"late window still", 0, 0x800, 0.2f, {}, 0.7f, true},
      {"running", 0, 0, 0.6f, {}, 0.7f, true},
  };
  for (const Case& k : cases) {
    reset(0x090000B5, k.bits);
    st32(kChar + 1964, k.seen);
    stf32(kChar + 1708, k.stick);
    EXPECT_EQ(call_this(CharacterF_StateHandler12BAB0, kChar, 0u, 0u), 8);
    EXPECT_EQ(states(), k.states) << k.name;
    EXPECT_EQ(ldf32(kChar + 1712), k.smooth) << k.name;
    Log log = call_log();
    // The common check is the last call of a frame that no earlier exit ended. The empty test
    // guards back(), which is undefined on an empty vector.
    EXPECT_EQ(!log.empty() && log.back() == "Common", k.common) << k.name;
  }
}

}  // namespace dash_states_test
