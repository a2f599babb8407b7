/*
 * Runs the decaying forward move handler against faked callees and checks the fields it writes,
 * the calls it makes and their order. The fixture answers each yes/no callee from a table that
 * defaults to 0, so a test names only the answers it wants to be true. The pushed vector, the
 * created object's arguments and the state changes are captured while the fakes run, then compared
 * after the handler returns. Base and exponent are chosen so that the decay factor is exactly 0.5,
 * which keeps the expected speeds exact.
 */
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/platform.h"

namespace decaying_forward_move_test {

using Log = std::vector<std::string>;
using States = std::vector<std::pair<uint32_t, uint32_t>>;
namespace CO = CharacterObject;
namespace CA = CharacterAState;
namespace S2 = CharacterAStates2;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;

// A callee that needs no behaviour beyond a canned answer. The pops value is the number of
// argument bytes it removes, so a wrong one would upset the guest stack.
struct Callee {
  uint32_t addr;
  const char* name;
  uint32_t pops;
};
// The names are the strings that appear in the call log and also the keys of the answers, so a
// renamed entry must be renamed in the tests too.
const Callee kCallees[] = {
    {guest_addr::Character_RequestAnimation, "Anim", 4},
    {guest_addr::Character_TestMotionCondition, "Cond", 4},
    {guest_addr::Character_TestModelFlags1Not8, "Flags1", 4},
    {guest_addr::IsSceneState3Sub1, "Sub1", 0},
    {guest_addr::Character_SetModelFlag, "ModelFlag", 8},
    {guest_addr::CharacterA_StickHeadingStep, "Steer", 12},
    {guest_addr::Character_TestFlag4840Floats, "Flag4840", 4},
    {guest_addr::Character_IsActionHeld, "Held", 4},
    {guest_addr::Character_ReturnToDefaultState, "Default", 0},
    {guest_addr::CharacterA_TryAction0ToState8Guarded, "Action0", 4},
    {guest_addr::Character_CheckState5Trigger, "State5", 4},
    {guest_addr::Character_IsAction1Active, "Action1", 4},
    {guest_addr::CharacterA_ModeSubObjectSlot3, "Slot3", 4},
    {guest_addr::CharacterA_SelectObject41000053, "Accepting", 8},
    {guest_addr::CharacterA_WasAction3PressedWithAbility8000, "Action3", 0},
    {guest_addr::Character_TakeDelayedStickSample, "Stick", 0},
    {guest_addr::CharacterA_SelectEntry040001A2, "SelectA2", 4},
    {guest_addr::CharacterA_TestPoint10000010, "Point", 4},
    {guest_addr::CharacterA_TestLedgeAhead, "Ledge", 0},
};

// Holds one character with its scene object, the fakes and what they captured. Position and
// rotation have distinct values, apart from the two 1.0 words, so that swapped words show up in
// the comparisons.
class DecayTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    guest_store<double>(guest_data::MotionDampingBase, 0.25);
    stf32(guest_data::BaseOverFrameRate, 0.5f);  // p = 0.25 ^ 0.5 = 0.5
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::FloatHalf, 0.5f);
    st32(kChar + CO::kSceneObject, kScene);
    put_floats(kScene + CharacterScene::kPosition, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kScene + CharacterScene::kRotation, {0.5f, 0.25f, 0.125f, 0.0625f});
    for (const Callee& e : kCallees) {
      std::string name = e.name;
      fakes_[name] = &fake(e.addr, name).pops(e.pops).does([this, name](GuestContext& g, const FakeCall&) {
        // Looked up at call time, not at setup, so a test can change the answers between runs. A
        // name that is missing answers 0, which the handler reads as false.
        auto it = answers_.find(name);
        g.g_eax = it == answers_.end() ? 0 : it->second;
      });
    }
    // Mirrors the x87 convention: the exponent is on top and is popped, then the result overwrites
    // the base. One value is left for the handler to pop.
    fake(guest_addr::Crt_pow, "Pow").does([](GuestContext& g, const FakeCall&) {
      double e = g.fpop();
      g.st(0) = std::pow(g.st(0), e);
    });
    // The four floats are copied during the call because the address points to a local of the
    // handler that is gone once it returns.
    accum_ = &fake(guest_addr::Character_AddFrameScaledVecToAccumA, "Accum").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { pushed_ = floats_at(k.args[0], 4); });
    // Keeps the state number and the third argument; the second is a fixed 0 in the handler and is
    // not recorded.
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(
        [this](GuestContext&, const FakeCall& k) { states_.push_back({k.args[0], k.args[2]}); });
    // Reads twelve argument words from the guest stack, starting 4 bytes above esp to skip the
    // return address. No pops are set, since the caller cleans up after a cdecl call.
    create_ = &fake(guest_addr::CreateTypedObject, "Create").does([this](GuestContext&, const FakeCall& k) {
      words_.clear();
      for (uint32_t i = 0; i < 12; ++i) words_.push_back(ld32(k.esp + 4 + 4 * i));
    });
  }
  // Checks on every run that the handler removes its two arguments, 8 bytes, and that the guest
  // stack pointer ends where it began.
  void run(uint32_t phase) {
    EXPECT_EQ(call_this(CharacterA_DecayingForwardMoveHandler, kChar, phase, 0u), 8);
    EXPECT_EQ(c.g_esp, kStackTop);
  }
  std::map<std::string, uint32_t> answers_;
  std::map<std::string, FakeGuestFunction*> fakes_;
  States states_;
  std::vector<float> pushed_;
  std::vector<uint32_t> words_;
  FakeGuestFunction *accum_, *create_;
};

// The speed must come out as -(2.0 x 1.5) = -3.0 whether or not an object is created. The rows
// then cover the ways of choosing the item.
TEST_F(DecayTest, EntrySeedsTheSpeedAndLeavesAnObject) {
  stf32(kChar + CA::kTailMotion2092, 2.0f);
  stf32(kChar + CA::kSpeedScale, 1.5f);
  st32(kChar + S2::kStateScratch, 7);
  st32(kChar + CA::kWord1780, 7);
  struct Case {
    uint32_t cond, flags1, sub1;
    Log log;
    uint32_t item;
    bool oriented;
  };
  // Without the condition nothing is created. When Flags1 is true Sub1 must not be called, and
  // when Flags1 is false Sub1 decides between the oriented and the plain item.
  const Case cases[] = {
      {0, 0, 0, {"Pow", "Anim", "Cond"}, 0, false},
      {1, 1, 0, {"Pow", "Anim", "Cond", "Flags1", "Create"}, 0x04000186, true},
      {1, 0, 1, {"Pow", "Anim", "Cond", "Flags1", "Sub1", "Create"}, 0x04000186, true},
      {1, 0, 0, {"Pow", "Anim", "Cond", "Flags1", "Sub1", "Create"}, 0x0400003C, false},
  };
  for (const Case& t : cases) {
    clear_calls();
    answers_ = {{"Cond", t.cond}, {"Flags1", t.flags1}, {"Sub1", t.sub1}};
    run(1);
    EXPECT_EQ(call_log(), t.log);
    EXPECT_EQ(fakes_["Anim"]->call(0).args[0], 0x09000022u);
    EXPECT_EQ(ldf32(kChar + CA::kEntrySpeed), -3.0f);
    EXPECT_EQ(ld32(kChar + S2::kStateScratch), 0u);
    EXPECT_EQ(ld32(kChar + CA::kWord1780), 0u);
    if (t.item) {
      // The expected words in argument order: package, item, position, orientation, then 0 and
      // 1.0. The floats are compared as bits, and a plain item must get zero words for its
      // orientation.
      std::vector<uint32_t> want = {0x01000040, t.item, bits(1.0f), bits(2.0f), bits(3.0f), bits(1.0f)};
      for (float f : {0.5f, 0.25f, 0.125f, 0.0625f}) want.push_back(t.oriented ? bits(f) : 0u);
      want.push_back(0);
      want.push_back(bits(1.0f));
      EXPECT_EQ(words_, want);
    }
  }
}

// With a factor of 0.5 the speed goes from 4.0 to 2.0 and is pushed as -2.0 along z. With every
// answer false the step runs through to its end, so the log shows the full order of the tests that
// do not depend on the cancel point.
TEST_F(DecayTest, StepDecaysAndPushesTheSpeed) {
  stf32(kChar + CA::kEntrySpeed, 4.0f);
  // A bit set beforehand shows that the step adds 0x800 and keeps what was there.
  st32(kChar + CO::kControlFlags, 1);
  run(0);
  EXPECT_EQ(ldf32(kChar + CA::kEntrySpeed), 2.0f);
  EXPECT_EQ(pushed_, (std::vector<float>{0.0f, 0.0f, -2.0f, 0.0f}));
  EXPECT_EQ(call_log(), (Log{"Pow", "ModelFlag", "Accum", "Flag4840", "Default", "Action0", "State5", "Action1",
                             "Slot3", "Accepting", "SelectA2", "Point", "Ledge", "Flags1"}));
  EXPECT_EQ(ld32(kChar + CO::kControlFlags), 0x801u);
  EXPECT_TRUE(states_.empty());
  // Below 0.01 the speed drops to 0; bit 3 holds the push back but the decay goes on; bit 4 steers.
  clear_calls();
  // 0.018 x 0.5 = 0.009, just under the floor. Comparing the raw word with 0 also rules out a
  // negative zero.
  stf32(kChar + CA::kEntrySpeed, 0.018f);
  st8(kChar + CO::kEventFlagsSeen, 0x18);
  run(0);
  EXPECT_EQ(ld32(kChar + CA::kEntrySpeed), 0u);
  EXPECT_EQ(accum_->count(), 0u);
  EXPECT_EQ(fakes_["Steer"]->count(), 1u);
  EXPECT_EQ(fakes_["Steer"]->call(0).arg_f32(0), 0.1f);
}

// Each row makes one exit true and names the last callee that may run before the step ends. A test
// moved ahead of or behind its place changes the log and fails the row.
TEST_F(DecayTest, ExitsInOrder) {
  struct Case {
    std::map<std::string, uint32_t> answers;
    uint32_t events;
    std::string last;
    States states;
  };
  // An empty state list means the handler itself must not request a state. The second number is
  // the parameter, which is 1 for state 32 and 0 for the others.
  const Case cases[] = {
      {{{"Flag4840", 1}}, 0, "Held", {{48, 0}}},
      {{{"Flag4840", 1}, {"Held", 1}}, 0, "Held", {{49, 0}}},
      {{{"Default", 1}}, 0, "Default", {}},
      {{{"Action0", 1}}, 0, "Action0", {}},
      {{{"State5", 1}}, 0, "State5", {}},
      {{{"Action1", 1}}, 1, "Action1", {{29, 0}}},  // wins over the animation's end
      {{{"Slot3", 1}}, 0, "Slot3", {{39, 0}}},
      {{{"Accepting", 1}}, 0, "Accepting", {{58, 0}}},
      {{}, 1, "Accepting", {{1, 0}}},
      {{{"Action3", 1}}, 4, "Action3", {{65, 0}}},
      {{{"Stick", 1}}, 4, "Stick", {{1, 0}}},
      {{{"Point", 1}}, 0, "Point", {{32, 1}}},
      {{{"Flags1", 1}}, 0, "Flags1", {{16, 0}}},
  };
  for (const Case& t : cases) {
    clear_calls();
    states_.clear();
    answers_ = t.answers;
    // These fields are set again for each row because a run can latch the scratch word or change
    // the forward speed, which would leak into the next row.
    st32(kChar + CO::kEventFlags, t.events);
    st32(kChar + S2::kStateScratch, 0);
    stf32(kChar + CA::kForwardSpeed, 3.0f);
    run(0);
    if (!t.states.empty()) {
      EXPECT_EQ(call_log().last(2), (Log{t.last, "SetState"})) << t.last;
    } else {
      EXPECT_EQ(call_log().back(), t.last) << t.last;
    }
    EXPECT_EQ(states_, t.states) << t.last;
  }
  // The animation's end clears the speed; the stick cancel halves it.
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 3.0f);
  // With no answers set, the step gets as far as the event bits, so the exit on bit 0 is the one
  // taken.
  answers_ = {};
  st32(kChar + CO::kEventFlags, 1);
  run(0);
  EXPECT_EQ(ld32(kChar + CA::kForwardSpeed), 0u);
  answers_ = {{"Stick", 1}};
  st32(kChar + CO::kEventFlags, 4);
  stf32(kChar + CA::kForwardSpeed, 3.0f);
  run(0);
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 1.5f);
  EXPECT_EQ(ld32(kChar + S2::kStateScratch), 1u);
}

// Three runs share one character: the first sees bit 2, the second runs without it, and the third
// adds a ledge.
TEST_F(DecayTest, CancelPointLatchesAndLedgeOnlyStopsTheMovement) {
  st32(kChar + CO::kEventFlags, 4);
  run(0);
  EXPECT_EQ(ld32(kChar + S2::kStateScratch), 1u);
  st32(kChar + CO::kEventFlags, 0);
  clear_calls();
  run(0);
  EXPECT_EQ(fakes_["Action3"]->count(), 1u);  // the cancel tests stay open
  // The fake push does not touch the accumulator, so the zeros expected below can come only from
  // the handler's own clearing.
  put_floats(kChar + CO::kAccumA, {1.0f, 2.0f, 3.0f, 4.0f});
  answers_ = {{"Ledge", 1}};
  states_.clear();
  run(0);
  EXPECT_EQ(floats_at(kChar + CO::kAccumA, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(states_.empty());
}

// Phase 2 stands for any phase other than 0 and 1: the pow call still happens, and run checks that
// the arguments are popped as usual.
TEST_F(DecayTest, OtherPhasesOnlyComputeTheFactor) {
  run(2);
  EXPECT_EQ(call_log(), (Log{"Pow"}));
}

}  // namespace decaying_forward_move_test
