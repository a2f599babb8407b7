/*
 * Runs CharacterA_AirHopState on guest memory laid out by hand, with fakes in place of the guest
 * functions it calls. The fixture builds a character with its scene object, motion record and
 * vtable, and the fakes return 0 unless a test says otherwise, so by default no branch is taken
 * and a frame runs to its end. A test writes the animation, event and queue words, runs one phase,
 * then compares the call log and the changed memory. Resetting between parts of a test clears
 * calls and return values but not guest memory, so later parts start from the fields the earlier
 * ones left.
 */
#include <map>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_character_a.h"

namespace air_hop_state_test {

// The blocks start at least 0x10000 apart, so field offsets within one do not run into the next.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kSlot132 = 0x540000;
constexpr uint32_t kCamera = 0x560000;
constexpr uint32_t kItem = 0x570000;
// Separate from kScene so that a test can tell which of the two scene objects a position was read
// from.
constexpr uint32_t kActiveScene = 0x580000;

namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
using Log = std::vector<std::string>;
using States = std::vector<uint32_t>;
using Floats = std::vector<float>;

class AirHopTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The state reads its limits from guest memory, so they must be written before a run; left at
    // zero, the launch height and the ledge limit would have no effect to test.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_31BE40, 2.0f);   // launch height above the reference
    stf32(guest_data::FloatOne, 1.0f);       // ledge grab below this vertical speed
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    st32(kChar, kVtable);
    // The state calls by slot number; the entry lies four bytes per slot into the table, at 4 *
    // 132 = 528.
    st32(kVtable + 4 * 132, kSlot132);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    st32(guest_data::ActiveCharacterSceneObject, kActiveScene);
    // The value that entry would store, so phase 0 can be run without running phase 1 first.
    st32(kChar + CA::kQueuedState, 11);
    // The last number is how many stack bytes the callee removes, four for each argument after the
    // object pointer. SetState takes state, 0 and param, hence 12. A wrong number would leave the
    // guest stack unbalanced.
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {kSlot132, "Veto", 8},
             {guest_addr::Character_RequestAnimation, "Request", 4},
             {guest_addr::Character_RestartAnimation, "Restart", 4},
             {guest_addr::Character_ConsumeAction, "Consume", 4},
             {guest_addr::CharacterA_StickOrientationStep, "Pad", 4},
             {guest_addr::CharacterA_StickHeadingStep, "Heading", 12},
             {guest_addr::Character_SetWord1720, "Word1720", 8},
             {guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA", 12},
             {guest_addr::CharacterA_UpdateLinkedEntries, "Entries", 0},
             {guest_addr::Character_ReturnToDefaultState, "Return", 0},
             {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
             {guest_addr::AssetManager_FindObjectById, "Find", 8},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
             {guest_addr::SqrtScaledSpeed, "Sqrt", 4},
             {guest_addr::SceneObject_GetFirstAttachment, "Attachment", 0},
             {guest_addr::RateNode_SetRate, "Rate", 4},
             {guest_addr::CharacterA_TryHeldAction0ToState21, "Held21", 0},
             {guest_addr::CharacterA_TryLedgeGrab, "Ledge", 0},
             {guest_addr::CharacterA_TryLinkNearbyObject, "Link", 4},
             {guest_addr::Character_TestMotionCondition, "Motion", 4},
             {guest_addr::CameraOwner_GetCurrentCamera, "Camera", 0},
             {guest_addr::Character_TestFlag4840Floats, "Test4840", 4},
             {guest_addr::Character_IsActionHeld, "Held", 4},
             {guest_addr::CharacterA_TryAction5QueueState13, "Action5", 0},
             {guest_addr::CharacterA_TryAction6ToState28, "Action6", 0},
             {guest_addr::CharacterA_SelectObject41000053, "Select", 8},
         }) {
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    // These two return pointers, so they need a non-null default for the code behind the null
    // checks to run.
    f("Camera").returns(kCamera);
    f("Attachment").returns(kItem);
  }
  // Camera and Attachment keep their return values because they are pointers, not answers. Guest
  // memory is left alone, so a test must itself undo flags, speeds or event words that would
  // disturb its next part.
  void reset() {
    for (auto& [name, fk] : fakes_) {
      if (name != "Camera" && name != "Attachment") fk->returns(0);
      fk->clear();
    }
    clear_calls();
  }
  // An unlisted name makes at() throw, so a misspelt name fails the test instead of creating an
  // empty entry.
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  // The 8 is the two stack arguments the state must pop. Checking it on each run also covers the
  // paths that return early from the frame step.
  void run(uint32_t phase, uint32_t param = 0) {
    EXPECT_EQ(call_this(CharacterA_AirHopState, kChar, phase, param), 8);
  }
  void anim(uint32_t id) { st32(kScene + kCharacterASceneAnimation, id); }
  // Collects the first stack argument of each SetState call, so a test can check both which states
  // were set and that no others were.
  States states() {
    States s;
    for (const FakeCall& k : f("SetState").calls()) s.push_back(k.args[0]);
    return s;
  }
  // The calls after the frame head (Heading, Word1720, AccumA, Entries, Return, Queued).
  Log body() { return call_log().from(6); }
  std::map<std::string, FakeGuestFunction*> fakes_;
};

// Speed and queued state start at values that entry must overwrite, 5 and 0, so the checks cannot
// pass on untouched memory.
TEST_F(AirHopTest, EnterStopsInTheAir) {
  stf32(kRecord + MR::kVerticalSpeed, 5.0f);
  st32(kChar + CA::kQueuedState, 0);
  run(1, 1);
  EXPECT_EQ(call_log(), (Log{"Request", "Consume"}));
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000041u);
  EXPECT_EQ(f("Consume").call(0).args[0], 5u);
  EXPECT_EQ(ld8(kRecord + MR::kMotionFlags) & 1, 1);
  EXPECT_EQ(ldf32(kRecord + MR::kVerticalSpeed), 0.0f);
  EXPECT_EQ(ld32(kChar + CA::kQueuedState), 11u);
  EXPECT_EQ(ld32(kChar + CA::kLiftOffset), 0x80000000u);
  EXPECT_EQ(ld32(kChar + CA::kEntryParam), 1u);
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x4000u);
  reset();
  // Phase 2 makes no calls.
  run(2);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(AirHopTest, FrameHeadSteersAndMoves) {
  stf32(kChar + CA::kForwardSpeed, 0.5f);
  stf32(kChar + CA::kTopSpeed, 6.0f);
  anim(0x0900003F);  // no case body: the frame ends after the head
  run(0);
  EXPECT_EQ(call_log(), (Log{"Heading", "Word1720", "AccumA", "Entries", "Return", "Queued"}));
  // Forward speed 0.5 times top speed 6 is 3, passed negated as the third component.
  EXPECT_EQ(f("AccumA").call(0).arg_f32(2), -3.0f);
  // Param 1 steers by the pad and clears bit 0; a queued hang stops the forward motion.
  reset();
  st32(kChar + CA::kEntryParam, 1);
  // Bit 0 is set beforehand to show that it is cleared while 0x4000 stays.
  st32(kChar + CA::kInputFlags, 0x4001);
  st32(kChar + CA::kQueuedState, 12);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Pad", "Word1720", "Entries", "Return", "Queued"}));
  EXPECT_EQ(f("Pad").call(0).args[0], 3u);
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x4000u);
}

// Each case sends the launch event and reads the height given to SqrtScaledSpeed. The first case
// sets both the block bit and the ride flag to show that the block bit wins.
TEST_F(AirHopTest, LaunchHeights) {
  struct Case {
    uint8_t byte9;
    uint32_t flags;
    float y, reference, height;
  };
  const Case cases[] = {
      {0x80, 0x10000, 0.0f, 0.0f, 1.5f},
      {0x00, 0x10000, 0.0f, 0.0f, 2.5f},
      {0x00, 0x00000, 1.5f, 1.0f, 1.5f},  // 2 - (1.5 - 1)
      {0x00, 0x00000, 4.0f, 1.0f, 0.0f},  // already higher than the launch height
  };
  // An animation without a step of its own keeps the frame to its head and the event.
  anim(0x0900003F);
  for (const Case& k : cases) {
    reset();
    st8(kRecord + MR::kBlockFlags, k.byte9);
    // In the second case the ride flag also triggers the object lookup. Find returns 0 there, so
    // the character's height is not moved.
    st32(kChar + CA::kInputFlags, k.flags);
    stf32(kScene + CS::kPosition + Vec4::kY, k.y);
    stf32(kChar + CA::kReferenceHeight, k.reference);
    st32(kChar + CA::kLastEventId, 0x16000018);
    run(0);
    // Asserted, not just expected, because the lines below read call 0.
    ASSERT_EQ(f("Sqrt").count(), 1u);
    EXPECT_EQ(f("Sqrt").call(0).ecx, kRecord);
    EXPECT_EQ(f("Sqrt").call(0).arg_f32(0), k.height) << k.y;
  }
}

// The height above the reference stays on the x87 stack; the launch height minus it is the
// stored argument. Expected bits from a model of the steps with exact fractions, each rounded to
// 53 or 24 bits as the control word says and the argument to f32.
TEST_F(AirHopTest, LaunchHeightKeepsTheRise) {
  anim(0x0900003F);
  // The precision bits of 0x007F select 24-bit results, those of 0x037F do not. The two expected
  // heights differ by one unit in the last place of a float, which is the difference this test
  // must notice.
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.027a92p+0f}, {0x007F, 0x1.027a9p+0f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    reset();
    c.g_fpu_cw = cw;
    st8(kRecord + MR::kBlockFlags, 0);
    st32(kChar + CA::kInputFlags, 0);
    stf32(kScene + CS::kPosition + Vec4::kY, 0x1.0c9c94p+0f);
    stf32(kChar + CA::kReferenceHeight, 0x1.e2e4a2p-5f);
    st32(kChar + CA::kLastEventId, 0x16000018);
    run(0);
    ASSERT_EQ(f("Sqrt").count(), 1u);
    EXPECT_EQ(bits(f("Sqrt").call(0).arg_f32(0)), bits(want));
  }
}

// Event 0x16000010 must end the frame, so the descent animation is set to show that none of its
// checks run after state 104.
TEST_F(AirHopTest, EventsBeforeTheAnimationSteps) {
  anim(0x0900003D);
  st32(kChar + CA::kLastEventId, 0x16000010);
  run(0);
  EXPECT_EQ(body(), (Log{"SetState"}));
  EXPECT_EQ(states(), (States{104}));
  // The descent request is followed in the same frame by the step of the current animation.
  reset();
  // The faked request does not change the scene's animation word, so the hold step still runs and
  // writes the emitter target.
  anim(0x09000040);
  st32(kChar + CA::kLastEventId, 0x1600000D);
  run(0);
  EXPECT_EQ(body(), (Log{"Request"}));
  EXPECT_EQ(f("Request").call(0).args[0], 0x0900003Du);
  EXPECT_EQ(ldf32(kChar + CA::kEmitterTarget), 0.6f);
}

TEST_F(AirHopTest, StartAndHoldSteps) {
  anim(0x09000041);
  // The veto answers true, yet the emitter target is still 0.6, because the start step ignores the
  // answer.
  f("Veto").returns(1);
  run(0);
  EXPECT_EQ(body(), (Log{"Veto"}));
  EXPECT_EQ(ldf32(kChar + CA::kEmitterTarget), 0.6f);
  reset();
  st32(kChar + CA::kEventBits, 0x1);
  run(0);
  EXPECT_EQ(body(), (Log{"Request", "Attachment", "Rate", "Veto"}));
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000040u);
  EXPECT_EQ(f("Attachment").call(0).ecx, kScene);
  EXPECT_EQ(f("Rate").call(0).ecx, kItem);
  EXPECT_EQ(f("Rate").call(0).arg_f32(0), 60.0f);
  // Hold: negative zero moves nothing while K0 is zero; a negative K0 above it does.
  reset();
  anim(0x09000040);
  st32(kChar + CA::kLiftOffset, 0x80000000u);
  stf32(kScene + CS::kPosition + Vec4::kY, 1.0f);
  run(0);
  EXPECT_EQ(ld32(kScene + CS::kPosition + Vec4::kY), 0x3F800000u);
  EXPECT_EQ(ld8(kRecord + MR::kMotionFlags) & 1, 1);
  // With the limit raised to 0.5, an offset of 0.25 counts as below it and is added: 1 + 0.25 =
  // 1.25.
  stf32(guest_data::FloatZero, 0.5f);
  stf32(kChar + CA::kLiftOffset, 0.25f);
  run(0);
  EXPECT_EQ(ldf32(kScene + CS::kPosition + Vec4::kY), 1.25f);
}

TEST_F(AirHopTest, FirstDescentQueuedHangAtTheEvent) {
  anim(0x0900003D);
  st32(kChar + CA::kQueuedState, 12);
  st32(kChar + CA::kEventBits, 0x1);
  // The positions differ by 4 in x, y and z and by 0 in w, which shows that all four components
  // are subtracted.
  put_floats(kChar + CA::kHangPoint, {5.0f, 6.0f, 7.0f, 1.0f});
  put_floats(kActiveScene + CS::kPosition, {1.0f, 2.0f, 3.0f, 1.0f});
  run(0);
  // A queued hang leaves out the AccumA call, so the frame head is five calls long instead of the
  // six that body() skips.
  EXPECT_EQ(call_log().from(5), (Log{"Restart", "SetState"}));
  EXPECT_EQ(f("Restart").call(0).args[0], 0x0900004Cu);
  EXPECT_EQ(states(), (States{12}));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ldf32(kChar + CA::kHangOffset + 4 * i), (Floats{4.0f, 4.0f, 4.0f, 0.0f})[i]);
  }
}

// With no callee answering true, the log shows the full order of the checks. Later parts change
// one condition at a time.
TEST_F(AirHopTest, FirstDescentOrder) {
  anim(0x0900003D);
  stf32(kRecord + MR::kVerticalSpeed, -0.5f);
  run(0);
  EXPECT_EQ(body(), (Log{"Ledge", "Link", "Motion", "Test4840", "Action5", "Veto"}));
  EXPECT_EQ(ldf32(kRecord + MR::kVerticalSpeed), 0.0f);  // never left sinking
  EXPECT_EQ(ldf32(kChar + CA::kEmitterTarget), 0.6f);
  EXPECT_EQ(f("Link").call(0).args[0], 0xFFFFFFFFu);
  // Rising fast: no ledge grab; the event turns it into the second descent.
  reset();
  // Exactly the limit: the comparison is strict, so a speed of 1 does not try the ledge and is not
  // changed either.
  stf32(kRecord + MR::kVerticalSpeed, 1.0f);
  st32(kChar + CA::kEventBits, 0x1);
  run(0);
  EXPECT_EQ(body(), (Log{"Held21", "Request", "Link", "Motion", "Test4840", "Action5", "Veto"}));
  EXPECT_EQ(f("Request").call(0).args[0], 0x0900003Eu);
  EXPECT_EQ(ldf32(kRecord + MR::kVerticalSpeed), 1.0f);
  // A queued state 13 is taken at once.
  reset();
  st32(kChar + CA::kEventBits, 0);
  // The event bit is cleared above, which shows that queued state 13 does not wait for the event.
  st32(kChar + CA::kQueuedState, 13);
  run(0);
  EXPECT_EQ(body(), (Log{"SetState"}));
  EXPECT_EQ(states(), (States{13}));
  EXPECT_EQ(ldf32(kRecord + MR::kVerticalSpeed), 0.0f);
}

TEST_F(AirHopTest, FirstDescentGrabLandingAnd4840) {
  anim(0x0900003D);
  f("Ledge").returns(1);
  run(0);
  EXPECT_EQ(body(), (Log{"Ledge", "Restart", "SetState"}));
  EXPECT_EQ(states(), (States{12}));
  reset();
  f("Motion").returns(1);
  // Above the ledge limit, so the log goes straight to Link and Motion.
  stf32(kRecord + MR::kVerticalSpeed, 2.0f);
  stf32(kChar + CA::kForwardSpeed, 0.9f);
  // A bit set beforehand shows that the landing adds its flag to the word: 0x1 with 0x80 gives
  // 0x81.
  st32(kCamera + 904, 0x1);
  run(0);
  EXPECT_EQ(body(), (Log{"Link", "Motion", "Camera", "SetState"}));
  EXPECT_EQ(states(), (States{10}));
  // The landing passes param 1 as the third stack argument of SetState.
  EXPECT_EQ(f("SetState").call(0).args[2], 1u);
  EXPECT_EQ(ld32(kCamera + 904), 0x81u);
  EXPECT_EQ(ld32(kCamera + 912), 20u);
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 0.75f);
  reset();
  f("Test4840").returns(1);
  // With the action held the 4840 test leads to state 49; the second descent test covers 48, where
  // it is not held.
  f("Held").returns(1);
  run(0);
  EXPECT_EQ(states(), (States{49}));
}

TEST_F(AirHopTest, SecondDescentOrder) {
  anim(0x0900003E);
  run(0);
  EXPECT_EQ(body(), (Log{"Motion", "Test4840", "Ledge", "Link", "Action6", "Select"}));
  struct Case {
    const char* taken;
    // Empty where the faked callee reports success but sets no state itself; the step must then
    // end without adding one.
    States states;
  };
  const Case cases[] = {
      {"Motion", {10}}, {"Test4840", {48}}, {"Ledge", {12}}, {"Link", {}}, {"Action6", {}},
      {"Select", {58}},
  };
  // One callee answers true in each round, so the state seen belongs to that callee. The speeds
  // are written again each time because earlier rounds change them.
  for (const Case& k : cases) {
    reset();
    stf32(kChar + CA::kForwardSpeed, -1.0f);
    stf32(kRecord + MR::kVerticalSpeed, 3.0f);
    f(k.taken).returns(1);
    run(0);
    EXPECT_EQ(states(), k.states) << k.taken;
    if (std::string(k.taken) == "Motion") {
      // The landing raises a backward speed of -1 to 0, the lower end of its range.
      EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 0.0f);
    }
    if (std::string(k.taken) == "Action6") {
      // A successful Action6 must stop the vertical speed of 3 set above.
      EXPECT_EQ(ldf32(kRecord + MR::kVerticalSpeed), 0.0f);
    }
  }
  reset();
  st32(kChar + CA::kEventBits, 0x1);
  run(0);
  EXPECT_EQ(states(), (States{5}));
  // The event changes the state before the object selection is tried.
  EXPECT_EQ(f("Select").count(), 0u);
}

}  // namespace air_hop_state_test
