/*
 * Drives the state handler against a small fake character in guest memory, with the routines it
 * calls replaced by scripted fakes. Tests set up speeds, the animation or fake answers, run a
 * phase through the fixture, then read the call log and the character's fields. The fakes that
 * answer yes or no start at zero, so the handler falls through its checks unless a test makes one
 * succeed. Guest memory keeps its contents across a reset within a test, while those answers and
 * the logs do not.
 */
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"

namespace carried_speed_jump_state_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kSlot132 = 0x540000;

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;
using Log = std::vector<std::string>;
using States = std::vector<uint32_t>;
using Floats = std::vector<float>;

// Links the objects the way the handler walks them: the character's first word is its virtual
// table, and its scene pointer leads to the motion record. The guest constants are written here
// too, so the expected numbers in the tests rest on these values.
class CarriedSpeedJumpTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatFour, 4.0f);        // cap of the carried speed, as a multiple of +1732
    stf32(guest_data::Float_315094, 0.5f);     // per-frame factor
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    stf32(guest_data::FloatZero, 0.0f);
    st32(kChar, kVtable);
    // Slots are 4 bytes each, so index 132 sits at byte 528.
    st32(kVtable + 4 * 132, kSlot132);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    // Each row gives the address, the log name and the bytes of stack arguments the callee
    // removes, such as 12 for the three floats of Heading; the object pointer travels in ecx and
    // is not counted.
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {kSlot132, "Veto", 8},
             {guest_addr::Character_RequestAnimation, "Request", 4},
             {guest_addr::SqrtScaledSpeed, "Sqrt", 4},
             {guest_addr::CharacterA_StickHeadingStep, "Heading", 12},
             {guest_addr::Character_SetWord1720, "Word1720", 8},
             {guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA", 12},
             {guest_addr::CharacterA_UpdateLinkedEntries, "Entries", 0},
             {guest_addr::Character_ReturnToDefaultState, "Return", 0},
             {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
             {guest_addr::CharacterA_SelectObject41000053, "Select", 8},
             {guest_addr::CharacterA_TryLedgeGrab, "Ledge", 0},
             {guest_addr::CharacterA_TryLinkNearbyObject, "Link", 4},
             {guest_addr::Character_TestMotionCondition, "Motion", 4},
             {guest_addr::Character_TestFlag4840Floats, "Test4840", 4},
             {guest_addr::Character_IsActionHeld, "Held", 4},
             {guest_addr::Character_ConsumeAction, "Consume", 4},
         }) {
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    // The handler pops this result from the x87 stack, so the fake returns through st0 instead of
    // eax; 2.5 then shows up negated in AccumA.
    fakes_["Probe"] = &fake(guest_addr::Character_MotionSpeedTowards, "Probe").pops(8).returns_st0(
        2.5);
    fakes_["Offset"] = &fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does(
        [this](GuestContext& c, const FakeCall& k) {
          uint32_t out = k.args[0];
          for (int i = 0; i < 4; ++i) stf32(out + 4 * i, offset_[i]);
          c.g_eax = out;
        });
    fakes_["Axis"] = &fake(guest_addr::Character_GetRotatedNegZAxis, "Axis").pops(4).does(
        [this](GuestContext& c, const FakeCall& k) {
          uint32_t out = k.args[0];
          for (int i = 0; i < 4; ++i) stf32(out + 4 * i, axis_[i]);
          c.g_eax = out;
        });
  }
  // Puts the yes-or-no answers back to zero and empties the logs. Offset, Axis and Probe are
  // skipped to keep their scripted results, and guest memory is left alone, so values a test wrote
  // before still hold.
  void reset() {
    for (auto& [name, fk] : fakes_) {
      if (name != "Offset" && name != "Axis" && name != "Probe") fk->returns(0);
      fk->clear();
    }
    clear_calls();
  }
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  void run(uint32_t phase) {
    EXPECT_EQ(call_this(CharacterA_CarriedSpeedJumpState, kChar, phase, 2u), 8);
  }
  void anim(uint32_t id) { st32(kScene + kCharacterASceneAnimation, id); }
  States states() {
    States s;
    for (const FakeCall& k : f("SetState").calls()) s.push_back(k.args[0]);
    return s;
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  Floats offset_{0.0f, 0.0f, 0.0f, 0.0f};
  Floats axis_{0.0f, 0.0f, -1.0f, 0.0f};
};

TEST_F(CarriedSpeedJumpTest, EnterLaunchesWithTheTakeOffSpeed) {
  stf32(kScene + CharacterAScene::kPosition + Vec4::kY, 7.5f);
  // This word and the flags below start non-zero, to prove that the first is cleared and the
  // second only gains a bit.
  stf32(kChar + CA::kWord1744, 3.0f);
  st32(kChar + CA::kInputFlags, 0x1);
  stf32(kChar + CA::kSpeedScale, 2.0f);
  stf32(kChar + CA::kTopSpeed, 20.0f);
  offset_ = {-1.5f, 0.0f, -2.0f, 0.0f};  // scaled: (-3, 0, -4): length 5, forwards
  run(1);
  EXPECT_EQ(call_log(), (Log{"Request", "Sqrt", "Offset", "Offset", "Axis"}));
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000033u);
  EXPECT_EQ(f("Sqrt").call(0).ecx, kRecord);
  EXPECT_EQ(f("Sqrt").call(0).arg_f32(0), 1.5f);
  EXPECT_EQ(f("Offset").call(0).ecx, kChar);
  EXPECT_EQ(ldf32(kChar + CA::kWord1744), 0.0f);
  EXPECT_EQ(ldf32(kChar + CA::kJumpStartHeight), 7.5f);
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 0.25f);  // 5 / 20
  EXPECT_EQ(ldf32(kChar + CA::kCarriedSpeed), 5.0f);   // horizontal length, under 4 x 20
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x4001u);
}

TEST_F(CarriedSpeedJumpTest, EnterSpeedCasesTable) {
  struct Case {
    Floats offset;  // scaled by 2
    float top;
    float forward, carried;
  };
  // The straight-up row has a zero dot product and still ends at 0 because its horizontal length
  // is 0; the row against the heading has a length of 2 but a product of -2, which zeroes the
  // carried speed.
  const Case cases[] = {
      {{-1.5f, 0.0f, -2.0f, 0.0f}, 2.0f, 1.0f, 5.0f},      // faster than the top: exactly 1
      {{-1.5f, 0.0f, -2.0f, 0.0f}, 1.0f, 1.0f, 4.0f},      // carried speed capped at 4 x 1
      {{0.0f, 6.0f, 0.0f, 0.0f}, 24.0f, 0.5f, 0.0f},       // straight up: length 12, no heading
      {{0.0f, 0.0f, 1.0f, 0.0f}, 4.0f, 0.5f, 0.0f},        // against the heading
      {{0.0f, 0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f},        // at rest: no speed at all
  };
  stf32(kChar + CA::kSpeedScale, 2.0f);
  for (const Case& k : cases) {
    reset();
    offset_ = k.offset;
    stf32(kChar + CA::kTopSpeed, k.top);
    // A value no row expects, so a store the handler skipped would show.
    stf32(kChar + CA::kCarriedSpeed, 99.0f);
    run(1);
    EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), k.forward) << k.top;
    EXPECT_EQ(ldf32(kChar + CA::kCarriedSpeed), k.carried) << k.top;
  }
}

TEST_F(CarriedSpeedJumpTest, EnterKeepsTheLengthsOnTheX87Stack) {
  // A slanted take-off offset (scaled by 2, exact under any reading): the squared lengths and the
  // roots stay on the x87 stack into len / top and the carried speed. Rounding either squared
  // length or the length changes the bits at 53 bits. Expected bits from a python model of the
  // steps (exact fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each store).
  stf32(kChar + CA::kSpeedScale, 2.0f);
  stf32(kChar + CA::kTopSpeed, 15.02f);
  offset_ = {0.8f, 0.35f, -1.91f, 0.0f};
  struct Case {
    uint32_t cw;
    uint32_t forward, carried;
  };
  // The control words differ in the precision bits 0x0300: cleared in 0x007F, they round each step
  // to 24 bits, which moves both results by one unit in the last place.
  for (const Case& k : {Case{0x037F, 0x3E8F2DC9, 0x4084878B}, Case{0x007F, 0x3E8F2DC8, 0x4084878A}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    reset();
    run(1);
    EXPECT_EQ(ld32(kChar + CA::kForwardSpeed), k.forward);
    EXPECT_EQ(ld32(kChar + CA::kCarriedSpeed), k.carried);
  }
}

TEST_F(CarriedSpeedJumpTest, DirectionUsesXZAndW) {
  stf32(kChar + CA::kSpeedScale, 1.0f);
  stf32(kChar + CA::kTopSpeed, 100.0f);
  // d = (z * az + w * aw) + ax * x = (1 * -1 + 2 * 1) + 0 = 1: forwards, the w words count.
  offset_ = {0.0f, 0.0f, 1.0f, 2.0f};
  // The w words affect only the direction test: the carried speed is still the root of 1 x 1 + 0 x
  // 0, so 1, with w at 2.
  axis_ = {0.0f, 5.0f, -1.0f, 1.0f};
  run(1);
  EXPECT_EQ(ldf32(kChar + CA::kCarriedSpeed), 1.0f);
  // With w = 0 the same offset points backwards.
  reset();
  offset_ = {0.0f, 0.0f, 1.0f, 0.0f};
  run(1);
  EXPECT_EQ(ldf32(kChar + CA::kCarriedSpeed), 0.0f);
}

TEST_F(CarriedSpeedJumpTest, FrameHeadScalesCapsAndDrives) {
  stf32(kChar + CA::kTopSpeed, 2.0f);
  stf32(kChar + CA::kCarriedSpeed, 6.0f);
  // Not one of the three jump animations, so the frame stops after its shared head and the log
  // holds just those seven calls.
  anim(0x09000001);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Heading", "Word1720", "Probe", "AccumA", "Entries", "Return",
                             "Queued"}));
  EXPECT_EQ(ldf32(kChar + CA::kCarriedSpeed), 3.0f);  // 6 x 0.5, under 4 x 2
  EXPECT_EQ(f("Probe").call(0).arg_f32(0), 3.0f);
  EXPECT_EQ(f("Probe").call(0).arg_f32(1), 0.02f);
  EXPECT_EQ(f("AccumA").call(0).arg_f32(2), -2.5f);
  EXPECT_EQ(f("Heading").call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(f("Word1720").call(0).arg_f32(0), 0.1f);
  reset();
  stf32(kChar + CA::kCarriedSpeed, 20.0f);
  run(0);
  EXPECT_EQ(ldf32(kChar + CA::kCarriedSpeed), 8.0f);  // 10 capped at 4 x 2
  reset();
  run(2);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(CarriedSpeedJumpTest, EndEventAfterTheUpkeep) {
  anim(0x09000034);
  // Contact would answer yes and land in state 10 if the falling branch ran, so a Motion count of
  // 0 shows the end event returns first.
  f("Motion").returns(1);
  st32(kChar + CA::kLastEventId, 0x16000010);
  run(0);
  EXPECT_EQ(states(), (States{104}));
  EXPECT_EQ(f("Entries").count(), 1u);
  EXPECT_EQ(f("Motion").count(), 0u);
  reset();
  // The end event is still in memory after the reset, so an empty state list shows the queued
  // state returns before that test.
  f("Queued").returns(1);
  run(0);
  EXPECT_TRUE(states().empty());
}

TEST_F(CarriedSpeedJumpTest, RisingTriesNoContactLedgeOrLink) {
  anim(0x09000033);
  f("Motion").returns(1);
  f("Ledge").returns(1);
  f("Link").returns(1);
  stf32(kRecord + MR::kVerticalSpeed, 2.0f);
  f("Select").returns(1);
  run(0);
  // The first seven entries are the shared head, skipped here. The request for the next animation
  // does not end the frame, so the object step still runs and sets state 58.
  EXPECT_EQ(call_log().from(7), (Log{"Veto", "Request", "Select", "SetState"}));
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000032u);
  EXPECT_EQ(states(), (States{58}));
  reset();
  // Exactly 3.0 is not below the threshold, so no request is made.
  stf32(kRecord + MR::kVerticalSpeed, 3.0f);
  run(0);
  EXPECT_EQ(f("Request").count(), 0u);
  reset();
  f("Veto").returns(1);
  run(0);
  EXPECT_EQ(f("Select").count(), 0u);
}

TEST_F(CarriedSpeedJumpTest, TurningAndFallingOrder) {
  anim(0x09000032);
  // Below -1, so the turning branch also requests the falling animation once the earlier checks
  // have answered no.
  stf32(kRecord + MR::kVerticalSpeed, -2.0f);
  run(0);
  EXPECT_EQ(call_log().from(7), (Log{"Veto", "Ledge", "Link", "Motion", "Test4840", "Request", "Select"}));
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000034u);
  EXPECT_EQ(f("Link").call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(f("Motion").call(0).args[0], 0u);
  reset();
  anim(0x09000034);
  run(0);
  EXPECT_EQ(call_log().from(7), (Log{"Motion", "Test4840", "Ledge", "Veto", "Link", "Select"}));
  EXPECT_EQ(f("Motion").call(0).args[0], 1u);
  reset();
  f("Test4840").returns(1);
  f("Held").returns(1);
  run(0);
  EXPECT_EQ(states(), (States{49}));
  reset();
  // The reset cleared both answers; with Held left at 0, the same test leads to state 48 instead
  // of 49.
  f("Test4840").returns(1);
  run(0);
  EXPECT_EQ(states(), (States{48}));
}

TEST_F(CarriedSpeedJumpTest, ContactLandsInState10) {
  struct Case {
    uint32_t anim;
    float speed, after;
    size_t consumed;
  };
  // Contact while turning over cuts 0.9 to the 0.75 limit and consumes nothing; the falling rows
  // consume one action, keeping 0.5 and raising -0.5 to 0.
  const Case cases[] = {
      {0x09000032, 0.9f, 0.75f, 0},
      {0x09000034, 0.5f, 0.5f, 1},
      {0x09000034, -0.5f, 0.0f, 1},
  };
  for (const Case& k : cases) {
    reset();
    anim(k.anim);
    f("Motion").returns(1);
    stf32(kChar + CA::kForwardSpeed, k.speed);
    // Filled with 7 so the zeros checked below can come only from the landing.
    for (int i = 0; i < 4; ++i) st32(kChar + CA::kContactWords + 4 * i, 7);
    run(0);
    EXPECT_EQ(states(), (States{10}));
    EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), k.after);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ld32(kChar + CA::kContactWords + 4 * i), 0u);
    EXPECT_EQ(f("Consume").count(), k.consumed);
  }
}

}  // namespace carried_speed_jump_state_test
