/*
 * Runs CharacterA_JumpState against guest memory, with the guest functions it calls replaced by
 * fakes. The fixture links a character to a scene object, a motion record and a vtable, and sets
 * the constants the state reads. Phase 1 enters the jump, phase 0 runs one step and phase 2
 * leaves. Tests choose the fakes' answers and the guest fields before a run, then check stored
 * floats, recorded arguments and call order. Fakes keep recording across runs, so a test calls
 * reset() where a later run must be counted alone.
 */
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace jump_state_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot134 = 0x550000;

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

using Log = std::vector<std::string>;

class JumpStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The first word of the character is its vtable pointer, so a virtual call through slot 134,
    // 536 bytes into the table, lands on the Slot134 fake.
    st32(kChar, kVtable);
    st32(kVtable + 4 * 134, kSlot134);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    st32(kScene + kCharacterASceneAnimation, 0x09000005);
    stf32(kChar + CA::kSpeedScale, 1.0f);
    // These values and the test inputs give exact products, so floats can be compared with
    // EXPECT_EQ.
    stf32(guest_data::Float_2F0AA4, 4.0f);   // upper bound
    stf32(guest_data::Float_3090D8, 1.0f);   // lower bound
    stf32(guest_data::Float_2F0790, 2.5f);   // launch scale
    stf32(guest_data::Float_318B88, 3.0f);   // forward scale
    stf32(guest_data::Float_31BDF4, -1.0f);  // falling threshold
    // The third value is the argument bytes the fake takes off the guest stack, 4 per argument; a
    // wrong count would leave the stack pointer off after the call. Every answer starts at 0, so
    // by default no exit is taken.
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {guest_addr::Character_IsActionHeld, "Held", 4},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
             {guest_addr::Character_RestartAnimation, "Restart", 4},
             {guest_addr::Character_RequestAnimation, "Request", 4},
             {guest_addr::Character_SetWord1720, "Word1720", 8},
             {guest_addr::Character_ReturnToDefaultState, "Return", 0},
             {guest_addr::Character_TestMotionCondition, "Motion", 4},
             {guest_addr::CharacterA_StickHeadingStep, "Heading", 12},
             {guest_addr::CharacterA_UpdateLinkedEntries, "Linked", 0},
             {guest_addr::CharacterA_TestStickMoved, "Stick16", 4},
             {guest_addr::Character_TestFlag4840Floats, "Test4840", 4},
             {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
             {guest_addr::CharacterA_TryAction6ToState28, "Action6", 0},
             {guest_addr::CharacterA_TryLinkNearbyObject, "Link", 4},
             {guest_addr::CharacterA_TryAction2HeldToState19, "Action2", 0},
             {guest_addr::CharacterA_SelectObject41000053, "Select", 8},
             {kSlot134, "Slot134", 0},
         }) {
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    // Returns the pointer it was given, so it is registered apart from the fakes that answer 0.
    // The 9.0 in x and z would spoil the launch speed if one of them were used for y. height_ is
    // read at call time, so tests can change it between runs.
    fakes_["Offset"] = &fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          put_floats(k.args[0], {9.0f, height_, 9.0f, 0.0f});
          g.g_eax = k.args[0];
        });
  }
  // Offset keeps its behaviour because its result is a pointer; its recorded calls are still
  // cleared. Guest memory is not touched, so fields written earlier stay.
  void reset() {
    for (auto& [name, fk] : fakes_) {
      if (name != "Offset") fk->returns(0);
      fk->clear();
    }
  }
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  void run(uint32_t phase) { EXPECT_EQ(call_this(CharacterA_JumpState, kChar, phase, 0x55u), 8); }
  std::vector<std::pair<uint32_t, uint32_t>> states() {
    std::vector<std::pair<uint32_t, uint32_t>> v;
    for (const FakeCall& k : f("SetState").calls()) v.push_back({k.args[0], k.args[1]});
    return v;
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  float height_ = 2.0f;
};

// The expected speed is the height clamped to 1..4, times 2.5, times the speed scale: height 9
// gives 4 x 2.5 = 10 and height 0.5 gives 1 x 2.5 = 2.5.
TEST_F(JumpStateTest, EnterLaunchesFromTheClampedHeight) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float height, scale, speed;
  };
  const Case cases[] = {
      {2.0f, 1.0f, 5.0f},    // 2.5 x 2
      {1.0f, 3.0f, 7.5f},    // 3 x the scale +1816
      {4.0f, 1.0f, 10.0f},   // equal to the upper bound: unchanged
      {9.0f, 1.0f, 10.0f},   // clamped to 4
      {0.5f, 1.0f, 2.5f},    // raised to 1
      {-3.0f, 1.0f, 2.5f},
  };
  for (const Case& k : cases) {
    reset();
    height_ = k.height;
    stf32(kChar + CA::kSpeedScale, k.scale);
    st32(kChar + CA::kWord1904, 9);
    run(1);
    EXPECT_EQ(ldf32(kRecord + MR::kVerticalSpeed), k.speed) << k.height;
    EXPECT_EQ(ld32(kChar + CA::kWord1904), 0u);
    EXPECT_EQ(f("Restart").call(0).args[0], 0x09000005u);
    EXPECT_EQ(f("Held").call(0).args[0], 2u);
    EXPECT_EQ(f("Offset").call(0).ecx, kChar);
    EXPECT_EQ(f("Slot134").count(), 1u);
    EXPECT_EQ(f("Slot134").call(0).ecx, kChar);
  }
  reset();
  height_ = nan;
  run(1);
  EXPECT_TRUE(std::isnan(ldf32(kRecord + MR::kVerticalSpeed)));  // unordered: not clamped
}

// The held check comes first and ends the entry. The 9 and the 0.25 set beforehand must survive,
// which shows that neither the clearing nor the launch ran.
TEST_F(JumpStateTest, EnterWithAction2HeldGoesTo19) {
  f("Held").returns(1);
  st32(kChar + CA::kWord1904, 9);
  stf32(kRecord + MR::kVerticalSpeed, 0.25f);
  run(1);
  EXPECT_EQ(call_log(), (Log{"Held", "SetState"}));
  EXPECT_EQ(states(), (std::vector<std::pair<uint32_t, uint32_t>>{{19, 0}}));
  EXPECT_EQ(ld32(kChar + CA::kWord1904), 9u);
  EXPECT_EQ(ldf32(kRecord + MR::kVerticalSpeed), 0.25f);
}

TEST_F(JumpStateTest, LeaveDoesNothing) {
  run(2);
  run(7);
  EXPECT_TRUE(call_log().empty());
}

// Forward speed 0.5 times the forward scale 3 gives 1.5, which is stored and also handed to
// Select. With no exit taken, the log shows the order of a whole step.
TEST_F(JumpStateTest, StepSteersAndDrivesAccumulatorA) {
  stf32(kChar + CA::kForwardSpeed, 0.5f);
  run(0);
  EXPECT_EQ(ldf32(kChar + CA::kAccumAZ), 1.5f);
  EXPECT_EQ(f("Heading").call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(f("Heading").call(0).arg_f32(1), 0.03141593f);
  EXPECT_EQ(f("Heading").call(0).arg_f32(2), 0.2094395f);
  EXPECT_EQ(f("Word1720").call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(f("Word1720").call(0).args[1], 0u);
  EXPECT_EQ(f("Link").call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(f("Select").call(0).args[0], 0u);
  EXPECT_EQ(f("Select").call(0).arg_f32(1), 1.5f);
  EXPECT_EQ(call_log(), (Log{"Heading", "Word1720", "Linked", "Queued", "Return", "Action6", "Link",
                             "Test4840", "Motion", "Select"}));
}

// One fake accepts at a time. It must be the last call logged, and the step sets no state itself.
// Select differs: when it accepts, the step sets state 58.
TEST_F(JumpStateTest, ExitsInPriorityOrder) {
  for (const char* name : {"Queued", "Return", "Action6", "Link"}) {
    reset();
    f(name).returns(1);
    run(0);
    EXPECT_EQ(call_log().back(), name);
    EXPECT_TRUE(states().empty());
  }
  reset();
  f("Select").returns(1);
  run(0);
  EXPECT_EQ(states(), (std::vector<std::pair<uint32_t, uint32_t>>{{58, 0}}));
}

// Bits 0x1 and 0x4 each ask Action2 once; bit 0x2 does not. With bits 5, a refusal leads to a
// second question, while an acceptance ends the step after the first, before Test4840.
TEST_F(JumpStateTest, Action2ExitOnEventBits) {
  struct Case {
    uint8_t bits;
    uint32_t answer;
    size_t asks;
  };
  const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {4, 1, 1}, {5, 1, 1}, {5, 0, 2}, {2, 1, 0}};
  for (const Case& k : cases) {
    reset();
    st8(kChar + CA::kEventBits, k.bits);
    f("Action2").returns(k.answer);
    run(0);
    EXPECT_EQ(f("Action2").count(), k.asks) << int(k.bits);
    EXPECT_EQ(f("Test4840").count(), k.asks && k.answer ? 0u : 1u) << int(k.bits);
  }
}

// There is no reset between the runs, so both transitions collect in one list: 48 with Held
// answering 0, 49 with 1. This exit comes before the landing check, so Motion is not asked.
TEST_F(JumpStateTest, Flag4840GoesTo48Or49) {
  f("Test4840").returns(1);
  run(0);
  f("Held").returns(1);
  run(0);
  EXPECT_EQ(states(), (std::vector<std::pair<uint32_t, uint32_t>>{{48, 0}, {49, 0}}));
  EXPECT_EQ(f("Motion").count(), 0u);
}

TEST_F(JumpStateTest, LandingStateDependsOnThePhase) {
  f("Motion").returns(1);
  run(0);  // rising: state 6, forced
  st32(kScene + kCharacterASceneAnimation, 0x09000020);
  run(0);  // falling: state 7, forced
  EXPECT_EQ(states(), (std::vector<std::pair<uint32_t, uint32_t>>{{6, 1}, {7, 1}}));
  // One call after two landings: the rising one asks Stick16 before it sets state 6, the falling
  // one does not ask.
  EXPECT_EQ(f("Stick16").count(), 1u);
  EXPECT_EQ(f("Stick16").call(0).args[0], 1u);
  st32(kScene + kCharacterASceneAnimation, 0x09000005);
  f("Stick16").returns(1);
  run(0);  // the stick step took state 16 itself
  EXPECT_EQ(states().size(), 2u);
  EXPECT_EQ(f("Select").count(), 0u);
}

// The request needs three things together: the falling animation is not already playing, event bit
// 0x1 is set, and the vertical speed is strictly below -1. NaN fails that comparison.
TEST_F(JumpStateTest, FallingAnimationStartsOnce) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    uint32_t anim;
    uint8_t bits;
    float speed;
    bool falls;
  };
  const Case cases[] = {
      {0x09000005, 1, -2.0f, true},
      {0x09000005, 1, -1.0f, false},  // equal is not below
      {0x09000005, 0, -9.0f, false},  // bit 0x1 clear keeps rising
      {0x09000005, 4, -9.0f, false},
      {0x09000020, 1, -9.0f, false},  // already falling
      {0x09000005, 1, nan, false},
  };
  for (const Case& k : cases) {
    reset();
    st32(kScene + kCharacterASceneAnimation, k.anim);
    st8(kChar + CA::kEventBits, k.bits);
    stf32(kRecord + MR::kVerticalSpeed, k.speed);
    run(0);
    ASSERT_EQ(f("Request").count(), k.falls ? 1u : 0u) << k.speed;
    if (k.falls) {
      EXPECT_EQ(f("Request").call(0).args[0], 0x09000020u);
    }
  }
}

}  // namespace jump_state_test
