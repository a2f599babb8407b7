/*
 * Drives the charged jump handler phase by phase on hand-filled guest memory, with the guest
 * routines it calls replaced by fakes. The fixture seeds the constants, links the character to its
 * scene, motion record and vtable, and gives each fake a short name under which its calls are
 * logged. A test sets the animation, speeds and fake answers, runs a phase, then checks the order
 * of calls, their arguments and the memory left behind. Resetting clears the call log and the
 * answers but not guest memory, so later steps of a test build on what earlier ones stored.
 */
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace charged_jump_state_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kVtable = 0x530000;
// Address of the fake behind the virtual call; it is reached only through the vtable entry the
// fixture writes.
constexpr uint32_t kSlot132 = 0x540000;
constexpr uint32_t kRidden = 0x570000;

namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
using Log = std::vector<std::string>;
using States = std::vector<uint32_t>;

// Each fake answers 0 unless a test says otherwise, so by default no transition is taken and a
// frame runs through to the end of its animation branch.
class ChargedJumpTest : public GuestTest {
 protected:
  // The handler reads its limits from guest memory, so they must be stored before any run. The
  // values chosen are exact in binary, which lets the tests compare sums such as 2.0 + 0.75
  // without a tolerance.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalf, 0.5f);         // crouch speed threshold
    stf32(guest_data::FloatOneAndHalf, 1.5f);   // speed factor after states 17 and 18
    stf32(guest_data::Float_31BE3C, 0.25f);     // charge per frame
    stf32(guest_data::FloatOne, 1.0f);          // charge limit
    stf32(guest_data::Float_3150B8, 2.0f);      // base launch height
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    stf32(guest_data::BaseOverFrameRate, 5.0f);
    // The virtual call follows the object's first word to the vtable and then reads entry 132, so
    // both links have to be in place.
    st32(kChar, kVtable);
    st32(kVtable + 4 * 132, kSlot132);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    // The third value is the number of stack bytes the fake pops, four for each argument after the
    // object pointer. Heading takes three floats and so pops 12. A wrong number would unbalance
    // the guest stack.
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {kSlot132, "Veto", 8},
             {guest_addr::Character_TestModelFlags1Not8, "Flags1Not8", 4},
             {guest_addr::Character_TestModelFlag8, "Flag8", 0},
             {guest_addr::Character_RequestAnimation, "Request", 4},
             {guest_addr::Character_SetFlag1504OrController, "Flag1504", 8},
             {guest_addr::CharacterA_StickHeadingStep, "Heading", 12},
             {guest_addr::Character_SetWord1720, "Word1720", 8},
             {guest_addr::Character_IsAction1Active, "Action1", 4},
             {guest_addr::Character_GetStateHistory, "History", 4},
             {guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA", 12},
             {guest_addr::CharacterA_UpdateLinkedEntries, "Entries", 0},
             {guest_addr::Character_ReturnToDefaultState, "Return", 0},
             {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
             {guest_addr::AssetManager_FindObjectById, "Find", 8},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
             {guest_addr::SqrtScaledSpeed, "Sqrt", 4},
             {guest_addr::Character_SetModelFlag, "Model", 8},
             {guest_addr::Character_IsActionHeld, "Held", 4},
             {guest_addr::CharacterA_TryAction0ToState11, "To11", 4},
             {guest_addr::Character_TestMotionCondition, "Motion", 4},
             {guest_addr::Character_ConsumeAction, "Consume", 4},
             {guest_addr::CharacterA_TryAction0ToState8Guarded, "To8", 4},
             {guest_addr::CharacterA_TryAction6ToState28, "Action6", 0},
             {guest_addr::CharacterA_SelectObject41000053, "Select", 8},
             {guest_addr::CharacterA_TryLedgeGrab, "Ledge", 0},
             {guest_addr::CharacterA_TryLinkNearbyObject, "Link", 4},
             {guest_addr::Character_TestFlag4840Floats, "Test4840", 4},
         }) {
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    // Set up apart from the others because its answer goes on the x87 stack, where the handler
    // pops it. The 1.5 shows up again as -1.5 in the motion call.
    fakes_["Probe"] =
        &fake(guest_addr::Character_MotionSpeedTowards, "Probe").pops(8).returns_st0(1.5);
  }
  // Call between runs whose calls are checked separately. Animation, flags, speeds and serials
  // stay in guest memory, so a test must rewrite the ones it does not want to carry over.
  void reset() {
    for (auto& [name, fk] : fakes_) {
      // Probe keeps its floating-point answer, which the handler needs on each frame.
      if (name != "Probe") fk->returns(0);
      fk->clear();
    }
    clear_calls();
  }
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  // The 3 is an arbitrary param, which the handler does not read. The result checked is the number
  // of stack bytes popped: two arguments of four bytes.
  void run(uint32_t phase) {
    EXPECT_EQ(call_this(CharacterA_ChargedJumpState, kChar, phase, 3u), 8);
  }
  void anim(uint32_t id) { st32(kScene + kCharacterASceneAnimation, id); }
  // The object pointer travels in ecx, so the first stack argument is the requested state.
  States states() {
    States s;
    for (const FakeCall& k : f("SetState").calls()) s.push_back(k.args[0]);
    return s;
  }
  // The calls after the frame head (Heading, Word1720, Action1, Probe, AccumA, Entries, Return,
  // Queued).
  Log body() { return call_log().from(8); }
  std::map<std::string, FakeGuestFunction*> fakes_;
};

TEST_F(ChargedJumpTest, EnterCrouches) {
  stf32(kScene + CS::kPosition + Vec4::kY, 4.5f);
  stf32(kChar + CA::kCharge, 0.7f);
  st32(kChar + CA::kRideSerialB, 9);
  // Bit 0 stands for unrelated flags that must survive entry, while 0x10000 must be cleared.
  st32(kChar + CA::kInputFlags, 0x10001);
  stf32(kChar + CA::kForwardSpeed, 0.5f);  // not above the threshold
  run(1);
  EXPECT_EQ(call_log(), (Log{"Flags1Not8", "Flag8", "Request", "Flag1504"}));
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000006u);
  EXPECT_EQ(f("Flag1504").call(0).args[0], 0u);
  EXPECT_EQ(ldf32(kChar + CA::kCharge), 0.0f);
  EXPECT_EQ(ldf32(kChar + CA::kJumpStartHeight), 4.5f);
  EXPECT_EQ(ld32(kChar + CA::kRideSerialB), 0u);
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x4001u);
  reset();
  stf32(kChar + CA::kForwardSpeed, 0.75f);
  run(1);
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000035u);
  reset();
  // Phase 2 makes the same call as entry, but with 1 instead of 0.
  run(2);
  EXPECT_EQ(call_log(), (Log{"Flag1504"}));
  EXPECT_EQ(f("Flag1504").call(0).args[0], 1u);
}

TEST_F(ChargedJumpTest, EnterRefusedByTheModelFlags) {
  for (const char* which : {"Flags1Not8", "Flag8"}) {
    reset();
    stf32(kChar + CA::kCharge, 0.7f);
    st32(kChar + CA::kRideSerialB, 9);
    f(which).returns(1);
    run(1);
    EXPECT_EQ(states(), (States{105})) << which;
    EXPECT_EQ(f("Request").count(), 0u);
    // The old charge and serial must survive, which shows that the refusal came before the entry
    // setup.
    EXPECT_EQ(ldf32(kChar + CA::kCharge), 0.7f);
    EXPECT_EQ(ld32(kChar + CA::kRideSerialB), 9u);
  }
  EXPECT_EQ(f("Flag8").count(), 1u);  // the second test is only asked when the first fails
}

TEST_F(ChargedJumpTest, FrameHeadSpeedFactor) {
  struct Case {
    uint32_t action1, previous;
    float target;
  };
  // The plain target is 0.5 * 4.0 = 2.0, and the factor of 1.5 makes it 3.0. The first and last
  // cases each meet one of the two conditions only, so they keep the plain target.
  const Case cases[] = {{0, 17, 2.0f}, {1, 17, 3.0f}, {1, 18, 3.0f}, {1, 16, 2.0f}};
  stf32(kChar + CA::kForwardSpeed, 0.5f);
  stf32(kChar + CA::kTopSpeed, 4.0f);
  // Matches none of the animation branches, so the frame stops after the shared head.
  anim(0x09000001);
  for (const Case& k : cases) {
    reset();
    f("Action1").returns(k.action1);
    f("History").returns(k.previous);
    // Nonzero filler, so the zeros checked afterwards can only come from the handler.
    for (int i = 0; i < 4; ++i) st32(kChar + CA::kTailMotion + 4 * i, 7);
    run(0);
    EXPECT_EQ(f("Probe").call(0).arg_f32(0), k.target) << k.action1 << " " << k.previous;
    EXPECT_EQ(f("Probe").call(0).arg_f32(1), 0.02f);
    EXPECT_EQ(f("AccumA").call(0).arg_f32(2), -1.5f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ld32(kChar + CA::kTailMotion + 4 * i), 0u);
  }
  EXPECT_EQ(f("Action1").call(0).args[0], 0u);
  EXPECT_EQ(f("History").call(0).args[0], 1u);
}

// The factor times the top speed stays on the x87 stack for the product with +1712; only that
// target is stored as the argument. Expected bits from a model of the steps with exact fractions,
// each rounded to 53 or 24 bits as the control word says and the target to f32.
TEST_F(ChargedJumpTest, TargetKeepsTheScaledTopSpeed) {
  // These inputs use many mantissa bits, so rounding the intermediate product changes the final
  // result. Round numbers would give the same target under both control words.
  stf32(guest_data::FloatOneAndHalf, 0x1.be579p+0f);
  stf32(kChar + CA::kTopSpeed, 0x1.93cda6p+1f);
  stf32(kChar + CA::kForwardSpeed, 0x1.078b3ap-1f);
  anim(0x09000001);
  // The control words differ in their precision field, and 0x007F selects 24-bit rounding. The two
  // expected targets are one f32 step apart.
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.6a64cap+1f}, {0x007F, 0x1.6a64c8p+1f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    reset();
    c.g_fpu_cw = cw;
    f("Action1").returns(1);
    f("History").returns(17);
    run(0);
    // Compares bit patterns, so that a difference in the last place is reported.
    EXPECT_EQ(bits(f("Probe").call(0).arg_f32(0)), bits(want));
  }
}

TEST_F(ChargedJumpTest, CrouchChargesWhileHeldAndLaunchesOnRelease) {
  anim(0x09000035);
  f("Held").returns(1);
  stf32(kRecord + MR::kVerticalSpeed, 2.0f);
  // No reset between the runs, so the charge adds up in guest memory.
  for (int i = 0; i < 3; ++i) run(0);
  EXPECT_EQ(ldf32(kChar + CA::kCharge), 0.75f);  // three frames of 0.25
  EXPECT_EQ(ld8(kRecord + MR::kMotionFlags) & 1, 1);
  EXPECT_EQ(ldf32(kRecord + MR::kVerticalSpeed), 0.0f);
  EXPECT_EQ(f("Sqrt").count(), 0u);
  EXPECT_EQ(f("Model").call(0).args[0], 0u);
  struct Case {
    float charge, height;
  };
  // The reset puts Held back to 0, so each case is a release frame. The charges cover the middle,
  // the upper limit and the lower limit: 1.5 launches as 1.0 and -0.5 as 0.0.
  for (const Case& k : {Case{0.75f, 2.75f}, Case{1.5f, 3.0f}, Case{-0.5f, 2.0f}}) {
    reset();
    stf32(kChar + CA::kCharge, k.charge);
    // Starts nonzero to prove that a launch by release closes the window.
    stf32(kChar + CA::kHoldWindow, 9.0f);
    run(0);
    EXPECT_EQ(body(), (Log{"Model", "Held", "Sqrt", "Request"}));
    EXPECT_EQ(f("Sqrt").call(0).ecx, kRecord);
    EXPECT_EQ(f("Sqrt").call(0).arg_f32(0), k.height) << k.charge;
    EXPECT_EQ(f("Request").call(0).args[0], 0x09000033u);
    EXPECT_EQ(ldf32(kChar + CA::kHoldWindow), 0.0f);
  }
}

TEST_F(ChargedJumpTest, EventLaunchOpensTheWindowAndTheRide) {
  anim(0x09000006);
  // Action 0 is still held, so the launch seen here can only come from the event.
  f("Held").returns(1);
  st32(kChar + CA::kLastEventId, 0x1600000D);
  st32(kChar + CA::kRideSerial, 0x55);
  stf32(kChar + CA::kCharge, 0.5f);
  run(0);
  // Base 2.0 plus charge 0.5. The faked request leaves the crouch animation in place, so the
  // crouch branch adds another 0.25 in this frame, but only after the launch has read the charge.
  EXPECT_EQ(f("Sqrt").call(0).arg_f32(0), 2.5f);
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000033u);
  EXPECT_EQ(ldf32(kChar + CA::kHoldWindow), 15.0f);
  EXPECT_EQ(ld32(kChar + CA::kRideSerialB), 0x55u);
  EXPECT_EQ(ld32(kChar + CA::kInputFlags) & 0x10000, 0x10000u);
  // The ride step now adds the ridden object's rise.
  reset();
  // Without this the event would launch again. The ride flag and both serials are still in memory
  // from the run before.
  st32(kChar + CA::kLastEventId, 0);
  f("Find").returns(kRidden);
  stf32(kRidden + CharacterARiddenObject::kVectorY, 0.5f);
  stf32(kScene + CS::kPosition + Vec4::kY, 1.0f);
  run(0);
  EXPECT_EQ(f("Find").call(0).args[0], 0x55u);
  EXPECT_EQ(ldf32(kScene + CS::kPosition + Vec4::kY), 1.5f);
  // The end event comes before any animation step.
  reset();
  st32(kChar + CA::kLastEventId, 0x16000010);
  run(0);
  EXPECT_EQ(states(), (States{104}));
  // The crouch branch begins with this call, so a count of zero shows that the end event returned
  // before it.
  EXPECT_EQ(f("Model").count(), 0u);
}

TEST_F(ChargedJumpTest, RisingWindowAndTurn) {
  anim(0x09000033);
  stf32(kChar + CA::kHoldWindow, 15.0f);
  // Below 3.0, so the same frame also requests the turning animation.
  stf32(kRecord + MR::kVerticalSpeed, 2.0f);
  f("To8").returns(1);
  run(0);
  EXPECT_EQ(body(), (Log{"Veto", "To11", "To8", "Request", "Action6", "Select"}));
  EXPECT_EQ(ldf32(kChar + CA::kHoldWindow), 10.0f);
  EXPECT_EQ(ld8(kRecord + MR::kMotionFlags) & 1, 1);
  EXPECT_EQ(f("To8").call(0).args[0], 0u);
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000032u);
  // Without action 0 the window closes for good.
  reset();
  // Exactly 3.0 must not request the turning animation, because the comparison is strict.
  stf32(kRecord + MR::kVerticalSpeed, 3.0f);
  run(0);
  EXPECT_EQ(ldf32(kChar + CA::kHoldWindow), 0.0f);
  reset();
  run(0);
  // The window is at zero from the previous run, so action 0 is not even tried.
  EXPECT_EQ(f("To8").count(), 0u);
  EXPECT_EQ(f("Request").count(), 0u);
}

TEST_F(ChargedJumpTest, RisingContactNeedsTheEventBit) {
  anim(0x09000033);
  stf32(kRecord + MR::kVerticalSpeed, 5.0f);
  stf32(kChar + CA::kForwardSpeed, 0.9f);
  // Contact would be reported if asked, but the event bit is unset, so the handler must not ask.
  f("Motion").returns(1);
  run(0);
  EXPECT_EQ(f("Motion").count(), 0u);
  EXPECT_TRUE(states().empty());
  reset();
  f("Motion").returns(1);
  st8(kChar + CA::kEventBitsSeen, 0x1);
  for (int i = 0; i < 4; ++i) st32(kChar + CA::kContactWords + 4 * i, 7);
  run(0);
  EXPECT_EQ(body(), (Log{"Veto", "To11", "Motion", "SetState", "Consume"}));
  EXPECT_EQ(states(), (States{10}));
  // No clamp and no clearing on this contact.
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 0.9f);
  EXPECT_EQ(ld32(kChar + CA::kContactWords), 7u);
  reset();
  // The event bit is still set but Motion answers 0 again, so the frame gets as far as action 6.
  // That zeroes the speed of 5.0 and ends the frame before the object test.
  f("Action6").returns(1);
  run(0);
  EXPECT_EQ(ldf32(kRecord + MR::kVerticalSpeed), 0.0f);
  EXPECT_EQ(f("Select").count(), 0u);
}

TEST_F(ChargedJumpTest, TurningAndFallingOrder) {
  anim(0x09000032);
  // Below -1.0, so the turning branch requests the fall. The same speed serves the falling run,
  // which makes no request.
  stf32(kRecord + MR::kVerticalSpeed, -2.0f);
  run(0);
  EXPECT_EQ(body(), (Log{"Veto", "To11", "Ledge", "Link", "Motion", "Test4840", "Action6",
                         "Request", "Select"}));
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000034u);
  EXPECT_EQ(f("Link").call(0).args[0], 0xFFFFFFFFu);
  reset();
  anim(0x09000034);
  run(0);
  EXPECT_EQ(body(), (Log{"Motion", "Test4840", "Ledge", "Veto", "Link", "Action6", "Select"}));
  EXPECT_EQ(f("Motion").call(0).args[0], 0u);
}

TEST_F(ChargedJumpTest, ContactOfTurningAndFalling) {
  struct Case {
    uint32_t anim;
    float speed, after;
    size_t consumed;
  };
  // One case goes above the upper limit and one below zero, so both sides of the landing clamp are
  // covered. Only the falling case expects action 0 to be consumed.
  const Case cases[] = {{0x09000032, 0.9f, 0.75f, 0}, {0x09000034, -0.5f, 0.0f, 1}};
  for (const Case& k : cases) {
    reset();
    anim(k.anim);
    f("Motion").returns(1);
    stf32(kChar + CA::kForwardSpeed, k.speed);
    for (int i = 0; i < 4; ++i) st32(kChar + CA::kContactWords + 4 * i, 7);
    run(0);
    EXPECT_EQ(states(), (States{10}));
    EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), k.after);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ld32(kChar + CA::kContactWords + 4 * i), 0u);
    EXPECT_EQ(f("Consume").count(), k.consumed);
  }
  // The falling animation remains from the last case. With no contact, the flag test is reached,
  // and holding action 1 selects state 49.
  reset();
  f("Test4840").returns(1);
  f("Held").returns(1);
  run(0);
  EXPECT_EQ(states(), (States{49}));
}

}  // namespace charged_jump_state_test
