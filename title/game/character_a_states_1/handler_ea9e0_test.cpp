/*
 * Runs three state handlers of one character, EA9E0, EB470 and EAED0, inside emulated guest memory
 * and checks the calls they make and the fields they write. The fixture builds a small object
 * graph at fixed guest addresses and replaces the functions the handlers call with recording fakes
 * that answer 0 unless a test says otherwise. A test seeds fields and answers, runs a handler for
 * one phase, then compares the call log, the arguments and the resulting memory. Guest memory
 * carries over from run to run within a test, so later parts often rely on what earlier ones left
 * behind.
 */
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace handler_ea9e0_test {

// Stand-alone guest blocks 0x10000 bytes apart, so field offsets from one object do not reach into
// the next one. A new block needs an address of its own; the EAED0 tests add 0x5B0000 for the
// companion.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kSlot134 = 0x540000;
constexpr uint32_t kOwner = 0x550000;
constexpr uint32_t kCamera = 0x560000;
constexpr uint32_t kPads = 0x570000;
constexpr uint32_t kItem = 0x580000;
constexpr uint32_t kTrack = 0x590000;
constexpr uint32_t kActive = 0x5A0000;

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;
using Floats = std::vector<float>;
using Log = std::vector<std::string>;

// Fixture shared by the tests of the three handlers. The handlers run for real while their callees
// are fakes, so a changed answer from a single fake shows which branch it controls.
class HandlerEA9E0Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Expected results must be worked out from these seeds and not from the symbol names:
    // FloatThreeTenths, for instance, holds 0.5 here. The frame step is 0.25 and Float_317984 is
    // 2, so their product is 0.5 per step. Changing a seed shifts the expected numbers in several
    // tests.
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2F0AF0, 0.75f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::FloatThreeTenths, 0.5f);
    stf32(guest_data::Float_317984, 2.0f);
    stf32(guest_data::BaseOverFrameRate, 0.25f);
    // The first word of the character points to its vtable. Entry 134 lies at byte 4 x 134 = 536
    // and leads to the Slot134 fake, so a virtual call through that entry lands in the log as
    // well.
    st32(kChar, kVtable);
    st32(kVtable + 4 * 134, kSlot134);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    // The camera is reached in two hops, from the global owner pointer to the owner's current
    // camera. Both links must be set for the camera flag checks; one EB470 test nulls the first
    // link on purpose.
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + CameraOwner::kCurrent, kCamera);
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 2);
    st32(guest_data::ActiveCharacter, kActive);
    st32(kItem + kCharacterAAttachmentTrack, kTrack);
    // The third value is the number of argument bytes the callee removes from the stack, four per
    // argument: SetState with 12 takes three. A wrong number would leave the guest stack pointer
    // off after the call. Zero does not mean that there are no arguments, since the tests read
    // arguments of Sound and Create, whose caller cleans up.
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {kSlot134, "Slot134", 0},
             {guest_addr::Character_IsActionHeld, "Held", 4},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
             {guest_addr::Character_ConsumeAction, "Consume", 4},
             {guest_addr::Character_RequestAnimation, "Request", 4},
             {guest_addr::GameObject_SetModelEntryValue, "Entry", 8},
             {guest_addr::Character_SetFlag1504OrController, "Flag1504", 8},
             {guest_addr::Character_SetModelFlag, "ModelFlag", 8},
             {guest_addr::Character_TestModelFlags1Not8, "Flags1Not8", 4},
             {guest_addr::CharacterA_StickHeadingStep, "Heading", 12},
             {guest_addr::CharacterA_StickLateralTurnStep, "Turn", 0},
             {guest_addr::Character_ReturnToDefaultState, "Return", 0},
             {guest_addr::Character_TestMotionCondition, "Motion", 4},
             {guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA", 12},
             {guest_addr::Character_TestFlag4840Floats, "Test4840", 4},
             {guest_addr::CharacterA_DampAndTestOpposedMotionA, "OpposedA", 4},
             {guest_addr::CharacterA_IsAction1HeldWithBit1000, "Held1000", 0},
             {guest_addr::CharacterA_TryAction0ToState8Guarded, "Action0", 4},
             {guest_addr::CharacterA_SelectObject41000053, "Select", 8},
             {guest_addr::Character_SetQueryMasks, "Masks", 8},
             {guest_addr::Character_QueryObjectsAndReact, "Query", 0},
             {guest_addr::PadManager_RequestRumble, "Rumble", 12},
             {guest_addr::Sound_StartAtObject, "Sound", 0},
             {guest_addr::Character_TestModelFlag8, "Flag8", 0},
             {guest_addr::SceneObject_GetFirstAttachment, "First", 0},
             {guest_addr::Character_GetHeadingNegZAxis, "Axis", 4},
             {guest_addr::TurnTwistModifier_AddSample, "Track", 8},
             {guest_addr::Character_SpawnEffectAndSound, "DD600", 8},
             {guest_addr::Character_WasActionPressed, "Pressed", 4},
             {guest_addr::CharacterA_TestStickMoved, "Stick16", 4},
             {guest_addr::CharacterA_SelectEntry040001A2, "EntryA2", 4},
             {guest_addr::CharacterA_ModeSubObjectSlot3, "Slot3", 4},
             {guest_addr::CharacterA_FindKeyedObjectOnAction3, "Keyed", 8},
             {guest_addr::CharacterA_WasAction3PressedWithAbility8000, "Action3", 0},
             {guest_addr::Character_SetWord1720, "Word1720", 8},
             {guest_addr::AssetManager_FindObjectById, "Find", 8},
             {guest_addr::CreateTypedObject, "Create", 0},
             {guest_addr::SpawnedObject_BindToObjectById, "Bind", 16},
             {guest_addr::SoundList_IsAnyActive, "Active", 0},
             {guest_addr::Sound_StartOnListAtObject, "Loop", 8},
             {guest_addr::Sound_StopList, "Stop", 0},
         }) {
      // The map keeps plain pointers to the fakes, keyed by the same short name that appears in
      // the call log. The 0 set here is the default answer that reset() restores.
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    // These two return a float on the x87 stack instead of an integer. They stay out of fakes_,
    // because reset() would otherwise give them an integer answer of 0; Towards therefore yields
    // 0.625 throughout a test.
    fake(guest_addr::CharacterA_StepTowardsClamped, "Towards").returns_st0(0.625);
    keep_ = &fake(guest_addr::Character_SetFloat1840KeepMin1836, "Keep").pops(8).returns_st0(0.0);
  }
  // Puts the answers in fakes_ back to 0 and empties the call records, but leaves guest memory as
  // it is. Fields such as kSubPhase, kGrowth and kEventBits survive, so a case that needs a fresh
  // value has to write it again.
  void reset() {
    for (auto& [name, fk] : fakes_) fk->returns(0).clear();
    clear_calls();
  }
  // Uses at(), so a misspelled name throws instead of quietly adding a null entry to the map.
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  // Phase 1 enters the state, 0 runs one step and 2 leaves it; param matters on entry, where it
  // can end up in kEntryParam. The handler must return 8 in each phase, including steps that exit
  // early.
  void run(uint32_t phase, uint32_t param = 0) {
    EXPECT_EQ(call_this(CharacterA_HandlerEA9E0, kChar, phase, param), 8);
  }
  void run_eb470(uint32_t phase, uint32_t param = 0) {
    EXPECT_EQ(call_this(CharacterA_HandlerEB470, kChar, phase, param), 8);
  }
  // Collects the first argument of each SetState call in call order. Comparing the whole vector
  // also catches a second, unwanted state change.
  std::vector<uint32_t> states() {
    std::vector<uint32_t> s;
    for (const FakeCall& k : f("SetState").calls()) s.push_back(k.args[0]);
    return s;
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  FakeGuestFunction* keep_ = nullptr;
  void run_eaed0(uint32_t phase, uint32_t param = 0) {
    EXPECT_EQ(call_this(CharacterA_HandlerEAED0, kChar, phase, param), 8);
  }
};

// With bit 0x1000 set, the countdown above its threshold and the action held, entry hands over to
// state 18 at once. The rate stays 7 and param 3 is not stored, which proves that the normal entry
// work was skipped.
TEST_F(HandlerEA9E0Test, EnterStraightToState18) {
  st32(guest_data::ProgressDerivedBits, 0x1000);
  stf32(guest_data::ProgressCountdown1, 0.5f);
  f("Held").returns(1);
  stf32(kChar + CA::kRateValue, 7.0f);
  run(1, 3);
  EXPECT_EQ(call_log(), (Log{"Held", "SetState"}));
  EXPECT_EQ(states(), (std::vector<uint32_t>{18}));
  EXPECT_EQ(ldf32(kChar + CA::kRateValue), 7.0f);
  EXPECT_EQ(ld32(kChar + CA::kEntryParam), 0u);
}

TEST_F(HandlerEA9E0Test, EnterGates) {
  struct Case {
    uint32_t bits;
    float progress;
    bool asks;
  };
  // Held is asked only when both gates pass. The second case uses exactly the 0.001 seeded as
  // FloatThousandth, so equality does not count as above it. In the third the question is asked
  // but answered 0, and normal entry follows.
  const Case cases[] = {{0x0, 0.5f, false}, {0x1000, 0.001f, false}, {0x1000, 0.5f, true}};
  for (const Case& k : cases) {
    reset();
    st32(guest_data::ProgressDerivedBits, k.bits);
    stf32(guest_data::ProgressCountdown1, k.progress);
    // Dirty values are written before each case, because the previous one has already zeroed them
    // and a handler that left them alone would otherwise pass.
    st32(kRecord + MR::kStepCounter, 9);
    stf32(kChar + CA::kForwardSpeed, 3.0f);
    st32(kChar + CA::kSubPhase, 1);
    run(1, 5);
    EXPECT_EQ(f("Held").count(), k.asks ? 1u : 0u);
    EXPECT_EQ(call_log().back(), "Entry");
    EXPECT_EQ(f("Request").call(0).args[0], 0x09000003u);
    EXPECT_EQ(f("Entry").call(0).args[0], kChar + CA::kRateValue);
    EXPECT_EQ(f("Consume").call(0).args[0], 1u);
    // Half of the forward speed: 3.0 x 0.5 = 1.5. The Entry call above receives the address of
    // this field, not its value.
    EXPECT_EQ(ldf32(kChar + CA::kRateValue), 1.5f);
    EXPECT_EQ(ld32(kChar + CA::kSubPhase), 0u);
    EXPECT_EQ(ld32(kRecord + MR::kStepCounter), 0u);
    EXPECT_EQ(ld32(kChar + CA::kEntryParam), 5u);
  }
}

TEST_F(HandlerEA9E0Test, LeaveClearsTheCameraFlag) {
  // Two bits are set so that the test can tell clearing 0x100 from zeroing the whole word: 0x101
  // must become 0x1.
  st32(kCamera + CameraModeState::kFlags, 0x101);
  run(2);
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x1u);
  EXPECT_EQ(f("Flag1504").call(0).args[0], 1u);
}

// Follows one full step of EA9E0 without an early exit. Held is missing from the log because the
// growth, 1.0 before the step and 1.5 after it, stays below 3, so the release question does not
// come up.
TEST_F(HandlerEA9E0Test, GrowthWhileHeldAndTheTail) {
  st32(kScene + kCharacterASceneAnimation, 0x09000003);
  f("Flags1Not8").returns(1);
  f("First").returns(kItem);
  st32(kChar + CA::kReactionCode, 0);
  // The reaction code starts at 0 and is written from inside the Query fake, as a side effect of
  // that call. The handler must read the field after the query to reach Rumble and Sound; a value
  // read earlier would still be 0.
  f("Query").does([](GuestContext&, const FakeCall&) { st32(kChar + CA::kReactionCode, 4); });
  stf32(kChar + CA::kGrowth, 1.0f);
  stf32(kChar + CA::kTailMotion2092, 0.25f);
  st32(kCamera + CameraModeState::kFlags, 0x100);
  run(0);
  EXPECT_EQ(call_log(),
            (Log{"Flag1504", "ModelFlag", "Flags1Not8", "Heading", "Return", "Motion", "Request",
                 "AccumA", "Test4840", "OpposedA", "Held1000", "Motion", "Select", "Masks", "Towards",
                 "Query", "Rumble", "Sound", "Flag8", "Flags1Not8", "First", "Axis", "Track",
                 "DD600"}));
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0u);
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000152u);  // contact lost
  EXPECT_EQ(ldf32(kChar + CA::kRateValue), 0.625f);
  EXPECT_EQ(ldf32(kChar + CA::kGrowth), 1.5f);  // + max(-0.25, 0.25 x 2)
  // The rumble goes to the pad manager object with the active pad index, seeded as 2, as its first
  // argument.
  EXPECT_EQ(f("Rumble").call(0).ecx, kPads);
  EXPECT_EQ(f("Rumble").call(0).args[0], 2u);
  EXPECT_EQ(f("Sound").call(0).args[0], 0x1AF000C1u);
  EXPECT_EQ(f("Axis").call(0).ecx, kActive);
  // The track comes from the attachment that First returned: kItem holds kTrack at its attachment
  // offset. The heading axis, in contrast, is taken from the global active character and not from
  // kChar.
  EXPECT_EQ(f("Track").call(0).ecx, kTrack);
  EXPECT_EQ(f("Track").call(0).arg_f32(1), 0.1f);
  EXPECT_EQ(floats_at(kChar + CA::kTailMotion, 4), (Floats{0, 0, 0, 0}));
  EXPECT_EQ(f("DD600").call(0).arg_f32(0), 0.625f);
  EXPECT_EQ(f("DD600").call(0).args[1], 1u);
  EXPECT_EQ(ld32(kChar + CA::kInputFlags) & 0x800, 0x800u);
}

// The frame time times its scale stays on the x87 stack for the compare with -(+2092) and the
// sum; only the new growth is stored (the same step in EA9E0 and EAED0). Expected bits from a
// model of the steps with exact fractions, the product and the sum rounded to 53 or 24 bits as
// the control word says and the growth to f32.
TEST_F(HandlerEA9E0Test, GrowthKeepsTheScaledFrameTime) {
  // Control word 0x007F selects 24-bit precision. The two expected results are neighbouring
  // floats, one unit in the last place apart, so storing the product too early or rounding it
  // differently is enough to fail.
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.f36b86p+0f}, {0x007F, 0x1.f36b84p+0f}};
  for (bool eaed0 : {false, true}) {
    for (const auto& [cw, want] : cases) {
      SCOPED_TRACE(cw);
      SCOPED_TRACE(eaed0 ? "EAED0" : "EA9E0");
      reset();
      c.g_fpu_cw = cw;
      // EAED0 needs bit 0x1000 here, since without it the step changes to state 17. The fields
      // below are written again on each pass because the step overwrites kGrowth and reset()
      // leaves memory alone.
      st32(guest_data::ProgressDerivedBits, eaed0 ? 0x1000 : 0);
      stf32(guest_data::BaseOverFrameRate, 0x1.1538dep-6f);
      stf32(guest_data::Float_317984, 0x1.52bd1ep+1f);
      stf32(kChar + CA::kGrowth, 0x1.e7f4f6p+0f);
      stf32(kChar + CA::kTailMotion2092, 0.25f);
      st32(kChar + CA::kSubPhase, 0);
      if (eaed0) {
        run_eaed0(0);
      } else {
        run(0);
      }
      // Compares bit patterns, so a failure shows the exact last bit. The single Query call
      // confirms that the step took the ordinary path and did not leave early.
      EXPECT_EQ(bits(ldf32(kChar + CA::kGrowth)), bits(want));
      EXPECT_EQ(f("Query").count(), 1u);
    }
  }
}

// Leaving takes two steps. Growth above 3 with the action released first sets kSubPhase to 1 and
// growth to half of the forward speed, 2.0 x 0.5 = 1.0, without a query. Only the next step
// changes state.
TEST_F(HandlerEA9E0Test, ReleaseArmsThenLeaves) {
  stf32(kChar + CA::kGrowth, 3.5f);
  stf32(kChar + CA::kForwardSpeed, 2.0f);
  run(0);
  EXPECT_EQ(ld32(kChar + CA::kSubPhase), 1u);
  EXPECT_EQ(ldf32(kChar + CA::kGrowth), 1.0f);
  EXPECT_EQ(f("Query").count(), 0u);
  EXPECT_EQ(f("DD600").count(), 1u);
  reset();
  stf32(kChar + CA::kRateValue, 0.5f);
  run(0);
  EXPECT_EQ(states(), (std::vector<uint32_t>{16}));
  // Growth becomes half of the rate, 0.5 x 0.5 = 0.25, and the rate rises by the same amount to
  // 0.75.
  EXPECT_EQ(ldf32(kChar + CA::kGrowth), 0.25f);
  EXPECT_EQ(ldf32(kChar + CA::kRateValue), 0.75f);
  EXPECT_EQ(f("DD600").count(), 0u);
  reset();
  // The armed sub-phase is still in memory from the first run. An entry param of 1 now selects
  // state 5 instead of 16, and this path does reach DD600.
  st32(kChar + CA::kEntryParam, 1);
  run(0);
  EXPECT_EQ(states(), (std::vector<uint32_t>{5}));
  EXPECT_EQ(f("DD600").count(), 1u);
  // Still held past the threshold: no arming.
  reset();
  st32(kChar + CA::kSubPhase, 0);
  f("Held").returns(1);
  stf32(kChar + CA::kGrowth, 3.5f);
  run(0);
  EXPECT_EQ(ld32(kChar + CA::kSubPhase), 0u);
  EXPECT_EQ(f("Query").count(), 1u);
}

// Checks the exits that cut an EA9E0 step short. The third SetState argument of the first exit
// carries the answer from Held.
TEST_F(HandlerEA9E0Test, EarlyExits) {
  f("Test4840").returns(1);
  f("Held").returns(1);
  run(0);
  EXPECT_EQ(f("SetState").call(0).args[0], 49u);
  EXPECT_EQ(f("SetState").call(0).args[2], 1u);
  // One fake answers 1 per pass, so each state number belongs to that test alone. DD600 sits at
  // the end of the step, and its absence shows that the rest was skipped.
  for (auto [name, state] : std::vector<std::pair<const char*, uint32_t>>{
           {"OpposedA", 24}, {"Held1000", 18}, {"Select", 58}}) {
    reset();
    f(name).returns(1);
    run(0);
    EXPECT_EQ(states(), (std::vector<uint32_t>{state})) << name;
    EXPECT_EQ(f("DD600").count(), 0u);
  }
  reset();
  f("Return").returns(1);
  run(0);
  EXPECT_EQ(call_log().back(), "Return");
  // Bit 0x1 of the param: cleared on contact instead of the action-0 test.
  reset();
  // Param 3 has bit 0x1 set and Motion reports contact. The first step spends the bit, 3 becoming
  // 2, and does not ask Action0 even though it would answer 1; the second step finds the bit clear
  // and asks.
  st32(kChar + CA::kEntryParam, 3);
  f("Motion").returns(1);
  f("Action0").returns(1);
  run(0);
  EXPECT_EQ(ld32(kChar + CA::kEntryParam), 2u);
  EXPECT_EQ(f("Action0").count(), 0u);
  run(0);
  EXPECT_EQ(f("Action0").count(), 1u);
}

TEST_F(HandlerEA9E0Test, EB470EnterPicksThePart) {
  stf32(kChar + CA::kForwardSpeed, 3.0f);
  // The old value 7 makes the store visible: entry with param 0 must overwrite it with 0. Param 0
  // requests 0x09000051 as the second animation, while param 4 goes directly to 0x09000052.
  put_words(kChar + CA::kEntryParam, {7});
  run_eb470(1, 0);
  EXPECT_EQ(call_log(), (Log{"Consume", "Slot134", "Request", "Request"}));
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000002u);
  EXPECT_EQ(f("Request").call(1).args[0], 0x09000051u);
  EXPECT_EQ(ldf32(kChar + CA::kRateValue), 1.5f);
  EXPECT_EQ(ld32(kChar + CA::kEntryParam), 0u);
  reset();
  run_eb470(1, 4);
  EXPECT_EQ(f("Request").call(1).args[0], 0x09000052u);
  // With a null camera owner, leaving must skip the camera flag and still get as far as the
  // Flag1504 call.
  st32(guest_data::CameraOwnerPtr, 0);
  run_eb470(2);
  EXPECT_EQ(call_log().back(), "Flag1504");
}

// The current animation id decides which part of EB470 runs: 0x09000051 is the start, 0x09000052
// the held part and 0x09000053 the end. An event bit in the start part requests the held one.
TEST_F(HandlerEA9E0Test, EB470StartAndHeldParts) {
  st32(kScene + kCharacterASceneAnimation, 0x09000051);
  st8(kChar + CA::kEventBits, 1);
  stf32(kChar + CA::kGrowth, 1.0f);
  stf32(kChar + CA::kTailMotion2092, 0.25f);
  run_eb470(0);
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000052u);
  // Growth falls here from 1.0 to 0.75, whereas the EA9E0 step turns the same growth and tail
  // motion into 1.5.
  EXPECT_EQ(ldf32(kChar + CA::kGrowth), 0.75f);
  EXPECT_EQ(f("Masks").call(0).args[1], 256u);
  EXPECT_EQ(call_log().back(), "DD600");
  // Held part: event with action 1 held goes to 17 before the opposed-motion test.
  reset();
  st32(kScene + kCharacterASceneAnimation, 0x09000052);
  // The event bit is still set from the first run. Both Held and OpposedA answer 1, so the single
  // state 17 proves the order; the other way round would give 24.
  f("Held").returns(1);
  f("OpposedA").returns(1);
  run_eb470(0);
  EXPECT_EQ(states(), (std::vector<uint32_t>{17}));
  EXPECT_EQ(ldf32(kChar + CA::kRateValue), 0.9f);
  EXPECT_EQ(f("DD600").count(), 0u);
  // Event without action 1: the end part, then state 24 on the surface.
  reset();
  f("OpposedA").returns(1);
  run_eb470(0);
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000053u);
  EXPECT_EQ(states(), (std::vector<uint32_t>{24}));
  // No event, growth below the threshold: the query and its reaction.
  reset();
  st8(kChar + CA::kEventBits, 0);
  stf32(kChar + CA::kGrowth, 1.0f);
  f("Query").does([](GuestContext&, const FakeCall&) { st32(kChar + CA::kReactionCode, 1); });
  run_eb470(0);
  EXPECT_EQ(f("Rumble").count(), 1u);
  EXPECT_EQ(f("Sound").count(), 1u);
  EXPECT_EQ(call_log().back(), "DD600");
}

TEST_F(HandlerEA9E0Test, EB470HeldPartThresholds) {
  // Places the second threshold at 5, above the 3 in FloatThree, so that a growth of 4 falls
  // between them. Releasing the action above 3 starts the end part, but going to state 17 while it
  // is held takes more than 5.
  stf32(guest_data::Float_2F7754, 5.0f);
  st32(kScene + kCharacterASceneAnimation, 0x09000052);
  struct Case {
    float growth;
    uint32_t held;
    bool to17, to_end;
  };
  const Case cases[] = {
      {4.0f, 1, false, false},  // between the constants with action 1 held: query
      {4.0f, 0, false, true},   // released: the end part
      {6.25f, 1, true, false},  // above both and held: state 17
      {6.25f, 0, false, true},
  };
  for (const Case& k : cases) {
    reset();
    stf32(kChar + CA::kGrowth, k.growth);
    // Growth and tail motion are set for each case because the previous step may have changed
    // them. Exactly one of the three outcomes is expected per row: state 17, the end-part request
    // or the query.
    stf32(kChar + CA::kTailMotion2092, 0.0f);
    f("Held").returns(k.held);
    run_eb470(0);
    EXPECT_EQ(states(), k.to17 ? std::vector<uint32_t>{17} : std::vector<uint32_t>{}) << k.growth;
    EXPECT_EQ(f("Request").count(), k.to_end ? 1u : 0u) << k.growth;
    EXPECT_EQ(f("Query").count(), (!k.to17 && !k.to_end) ? 1u : 0u) << k.growth;
  }
}

// In the end part an event together with a press makes two state changes in one step, first 1 and
// then 29. The order matters because the last call decides the state that remains.
TEST_F(HandlerEA9E0Test, EB470EndPart) {
  st32(kScene + kCharacterASceneAnimation, 0x09000053);
  st8(kChar + CA::kEventBits, 1);
  st8(kChar + CA::kEventBitsSeen, 4);
  stf32(kChar + CA::kForwardSpeed, 2.0f);
  f("Pressed").returns(1);
  run_eb470(0);
  // ASSERT stops the test here if a call is missing, since the lines below index the second one.
  ASSERT_EQ(f("SetState").count(), 2u);
  EXPECT_EQ(f("SetState").call(0).args[0], 1u);
  EXPECT_EQ(f("SetState").call(1).args[0], 29u);
  EXPECT_EQ(f("SetState").call(1).args[1], 1u);
  EXPECT_EQ(ld32(kChar + CA::kIntegrationCountdown), 10u);
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 0.0f);
  struct Case {
    const char* fires;
    std::vector<uint32_t> states;
  };
  // Each row lets one test succeed while Motion also answers 1. Action0 has an empty list because
  // the handler makes no SetState call of its own after that function accepts, yet it still ends
  // the step before DD600.
  const Case cases[] = {{"Flags1Not8", {16}}, {"Stick16", {1}},   {"EntryA2", {26}},
                        {"Slot3", {39}},      {"Keyed", {55}},    {"Action3", {65}},
                        {"Action0", {}}};
  for (const Case& k : cases) {
    reset();
    st8(kChar + CA::kEventBits, 0);
    stf32(kChar + CA::kRateValue, 1.0f);
    f(k.fires).returns(1);
    f("Motion").returns(1);
    run_eb470(0);
    EXPECT_EQ(states(), k.states) << k.fires;
    EXPECT_EQ(f("DD600").count(), 0u) << k.fires;
  }
  // Refers to the last row only, as reset() empties the counts between rows. Action0 is therefore
  // asked before Slot3, and its success hides the later test.
  EXPECT_EQ(f("Slot3").count(), 0u);
  reset();
  st8(kChar + CA::kEventBits, 0);
  st8(kChar + CA::kEventBitsSeen, 0);
  stf32(kChar + CA::kRateValue, 1.0f);
  // Both fakes answer 1, but the seen bits are now clear and Motion answers 0. The result is state
  // 1 alone, not 16, though growth and rate still change: half of 1.0 is 0.5, and 1.0 + 0.5 = 1.5.
  f("Stick16").returns(1);
  f("Flags1Not8").returns(1);
  run_eb470(0);
  EXPECT_EQ(states(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(ldf32(kChar + CA::kGrowth), 0.5f);
  EXPECT_EQ(ldf32(kChar + CA::kRateValue), 1.5f);
  EXPECT_EQ(f("Stick16").call(0).args[0], 0u);
}

// Find answers 0 at first, so entry creates a companion object and binds it to the character
// through serial 0x31. The companion's own serial, 0x77, is what the character keeps, and leaving
// uses it to find the object again.
TEST_F(HandlerEA9E0Test, EAED0EnterCreatesTheCompanionAndTheLoop) {
  constexpr uint32_t kCompanion = 0x5B0000;
  st32(kChar + CA::kSerialId, 0x31);
  st32(kCompanion + CharacterAEffectObject::kSerialId, 0x77);
  f("Create").returns(kCompanion);
  f("Bind").returns(1);
  run_eaed0(1, 3);
  EXPECT_EQ(call_log(), (Log{"Find", "Consume", "Request", "Create", "Bind", "Slot134", "Active",
                             "Loop"}));
  EXPECT_EQ(f("Find").call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000115u);
  EXPECT_EQ(f("Create").call(0).args[1], 0x040000FCu);
  EXPECT_EQ(f("Bind").call(0).ecx, kCompanion);
  EXPECT_EQ(f("Bind").call(0).args[0], 0x31u);
  EXPECT_EQ(f("Bind").call(0).args[1], 0x1000003Au);
  EXPECT_EQ(f("Loop").call(0).ecx, kChar + CA::kSoundList);
  EXPECT_EQ(f("Loop").call(0).args[0], 0x1AF00522u);
  EXPECT_EQ(f("Loop").call(0).args[1], kScene);
  EXPECT_EQ(ld32(kChar + CA::kCompanionSerial), 0x77u);
  EXPECT_EQ(ld32(kChar + CA::kEntryParam), 3u);
  // A failed binding marks the new object; a companion still registered is reused; a playing
  // list gets no second loop.
  reset();
  f("Create").returns(kCompanion);
  f("Active").returns(1);
  run_eaed0(1, 0);
  EXPECT_EQ(ld32(kChar + CA::kCompanionSerial), 0x77u);
  EXPECT_EQ(ld32(kCompanion + CharacterAEffectObject::kFlags), CharacterAEffectObject::kEnd);
  EXPECT_EQ(f("Loop").count(), 0u);
  reset();
  f("Find").returns(kCompanion);
  run_eaed0(1, 0);
  EXPECT_EQ(f("Create").count(), 0u);
}

// Leaving looks the companion up, marks it with kEnd and clears the stored serial, so that it is
// no longer referenced. Stop is called only while the sound list reports activity, which the
// second run checks with Active answering 0.
TEST_F(HandlerEA9E0Test, EAED0LeaveEndsTheCompanionAndTheLoop) {
  constexpr uint32_t kCompanion = 0x5B0000;
  st32(kChar + CA::kCompanionSerial, 0x77);
  f("Find").returns(kCompanion);
  f("Active").returns(1);
  run_eaed0(2);
  EXPECT_EQ(ld32(kCompanion + CharacterAEffectObject::kFlags), CharacterAEffectObject::kEnd);
  EXPECT_EQ(ld32(kChar + CA::kCompanionSerial), 0u);
  EXPECT_EQ(call_log().back(), "Stop");
  reset();
  run_eaed0(2);
  EXPECT_EQ(f("Stop").count(), 0u);
}

TEST_F(HandlerEA9E0Test, EAED0StepOrderAndTail) {
  st32(guest_data::ProgressDerivedBits, 0x1000);
  stf32(guest_data::FloatThreeQuarters, 0.5f);
  // This is the animation that EA9E0 requests when contact is lost. With Motion now reporting
  // contact, the step swaps it, which explains the Request and Entry calls right after Motion in
  // the log.
  st32(kScene + kCharacterASceneAnimation, 0x09000152);
  f("Motion").returns(1);
  // Flag8 answering 1 leads to the Keep call near the end of the log, and the four tail values are
  // halved: 2, 4, 0 and 8 become 1, 2, 0 and 4.
  f("Flag8").returns(1);
  put_floats(kChar + CA::kTailMotion, {2.0f, 4.0f, 0.0f, 8.0f});
  run_eaed0(0);
  EXPECT_EQ(call_log(),
            (Log{"Find", "Flag1504", "ModelFlag", "Flags1Not8", "Turn", "Test4840", "Return",
                 "Motion", "Request", "Entry", "AccumA", "OpposedA", "Motion", "Action0", "Select",
                 "Masks", "Towards", "Query", "DD600", "Flag8", "Keep", "DD600"}));
  EXPECT_EQ(f("Masks").call(0).args[1], 1024u);
  EXPECT_EQ(keep_->call(0).arg_f32(0), 0.99999f);
  EXPECT_EQ(keep_->call(0).args[1], 1u);
  EXPECT_EQ(floats_at(kChar + CA::kTailMotion, 4), (Floats{1.0f, 2.0f, 0.0f, 4.0f}));
  // Without the progress bit: state 17 after the swap and the opposed-motion test.
  reset();
  // The tail values and the animation carry over, but the cleared bit now ends the step in state
  // 17. OpposedA must still have been asked once and answered 0, since a 1 there would take
  // priority.
  st32(guest_data::ProgressDerivedBits, 0);
  f("Test4840").returns(0);
  run_eaed0(0);
  EXPECT_EQ(states(), (std::vector<uint32_t>{17}));
  EXPECT_EQ(f("OpposedA").count(), 1u);
  // The 48/49 exit comes before the return to the default state and carries the held answer.
  reset();
  // EA9E0 asks Return before Test4840, whereas EAED0 does it the other way round. The zero count
  // for Return holds that difference in place.
  f("Test4840").returns(1);
  f("Held").returns(1);
  run_eaed0(0);
  EXPECT_EQ(f("Return").count(), 0u);
  EXPECT_EQ(f("SetState").call(0).args[0], 49u);
  EXPECT_EQ(f("SetState").call(0).args[2], 1u);
}

}  // namespace handler_ea9e0_test
