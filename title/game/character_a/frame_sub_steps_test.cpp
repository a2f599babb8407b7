/*
 * Runs Character A's per-frame helper steps against hand-built guest memory and checks what they
 * store, what they call and in what order. A shared fixture lays out a character, its scene
 * object, model, first attachment and two mode sub-objects, and puts fakes behind the vtable slots
 * and engine functions those steps reach. A test writes the words its routine reads, calls the
 * routine, then compares registers, memory and the recorded calls. Most branches are covered by
 * tables of cases; one fixture serves a whole table, so the recorded calls are cleared between
 * cases.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace frame_sub_steps_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kModel = 0x540000;
constexpr uint32_t kFirst = 0x545000;
constexpr uint32_t kTrack = 0x546000;
constexpr uint32_t kSubVtable = 0x547000;
constexpr uint32_t kOldSub = 0x548000;
constexpr uint32_t kNewSub = 0x549000;
constexpr uint32_t kSlot123 = 0x550000;
constexpr uint32_t kSlot135 = 0x550100;
constexpr uint32_t kSlot140 = 0x550200;
constexpr uint32_t kSubSlot2 = 0x550300;
constexpr uint32_t kSubSlot5 = 0x550400;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kCamera = 0x561000;
constexpr uint32_t kScreen = 0x562000;

// Builds a small object graph the steps can follow: the character's word at 4 leads to the scene,
// which leads to the model at 328 and to the attachment list at 316. Fakes are kept by pointer
// where a test changes their answer or inspects their calls; the rest keep one behaviour.
class SubStepsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // A slot's address sits at four times its number, so slot 123 is read from byte 492 of the
    // table.
    st32(kVtable + 4 * 123, kSlot123);
    st32(kVtable + 4 * 135, kSlot135);
    st32(kVtable + 4 * 140, kSlot140);
    put_object(kChar, kVtable);
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
    // The list head holds the node's address plus 4, and users subtract 4 again: 0x545004 leads
    // back to the attachment at 0x545000.
    st32(kScene + 316, kFirst + 4);
    st32(kFirst + 396, kTrack);
    st32(kSubVtable + 8, kSubSlot2);
    st32(kSubVtable + 20, kSubSlot5);
    put_object(kOldSub, kSubVtable);
    put_object(kNewSub, kSubVtable);
    // The pops value is the argument bytes the callee removes, four per argument, and has to agree
    // with what the caller pushes or the guest stack drifts.
    slot140_ = &fake(kSlot140, "slot140").pops(4).returns(0);
    fake(kSlot123, "slot123").pops(8);
    fake(kSlot135, "slot135");
    sub2_ = &fake(kSubSlot2, "sub2").returns(0);
    sub5_ = &fake(kSubSlot5, "sub5").pops(4);
    // The answer depends on the mode stored at the moment of the call. Starting from mode 1, a
    // lookup before the switch gives kOldSub and one after it kNewSub, so a test can tell which
    // side of the write each lookup was on.
    fake(guest_addr::CharacterA_GetModeSubObject, "GetMode").does([](GuestContext& g, const FakeCall&) {
      g.g_eax = ld32(guest_data::GameProgressRecord) == 1 ? kOldSub : kNewSub;
    });
    bit4_ = &fake(guest_addr::Character_TestFlag1356Bit4Or1360Bit6, "Bit4").returns(0);
    feedback_ = &fake(guest_addr::ScreenGroup_ApplyTimed, "Feedback").pops(8);
    sound_ = &fake(guest_addr::Sound_Start, "Sound");
    st32(guest_data::GameStateInGameScreen, kScreen);
    st8(guest_data::ActivePadIndex, 1);
  }
  // Both arrays hold one word per pad; the final + 4 picks pad 1, the index SetUp stored as
  // active.
  void pad(uint32_t held, uint32_t fresh) {
    st32(guest_data::PadManagerObject + 4 + 4, held);
    st32(guest_data::PadManagerObject + 68 + 4, fresh);
  }
  FakeGuestFunction* slot140_ = nullptr;
  FakeGuestFunction* sub2_ = nullptr;
  FakeGuestFunction* sub5_ = nullptr;
  FakeGuestFunction* bit4_ = nullptr;
  FakeGuestFunction* feedback_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
};

// The held word chooses the mode and the derived bits unlock it: 0x8 with 0x80 gives mode 2 even
// without a fresh press, while 0x8 alone changes nothing. A fresh press matters for the feedback
// call, expected when the held button names the mode already current.
TEST_F(SubStepsTest, SelectModeFromPadTable) {
  const struct {
    const char* name;
    uint32_t held, fresh, derived, result, mode, feedback;
  } cases[] = {
      {"mode 1 held, current", 0x4, 0x4, 0, 0, 1, 1},
      {"mode 1 held, no fresh press", 0x4, 0, 0, 0, 1, 0},
      {"mode 2 locked", 0x8, 0x8, 0x0, 0, 1, 0},
      {"mode 2 unlocked", 0x8, 0, 0x80, 1, 2, 0},
      {"later button wins", 0x4 | 0x1, 0x4, 0x40, 1, 8, 0},
      {"mode 4", 0x2, 0x2, 0x20, 1, 4, 0},
      {"nothing held", 0, 0xF, 0xFF, 0, 1, 0},
  };
  for (auto k : cases) {
    SCOPED_TRACE(k.name);
    clear_calls();
    // An earlier case may have switched the mode, and the GetMode fake tells old from new by the
    // value 1, so it is put back for each case.
    st32(guest_data::GameProgressRecord, 1);
    st32(guest_data::ProgressDerivedBits, k.derived);
    pad(k.held, k.fresh);
    EXPECT_EQ(call_this(CharacterA_SelectModeFromPad, kChar), 0);
    // The routine's own answer is read from al; the value call_this returns is a separate check.
    EXPECT_EQ(c.al(), k.result);
    EXPECT_EQ(ld32(guest_data::GameProgressRecord), k.mode);
    EXPECT_EQ(feedback_->count(), k.feedback);
    if (k.feedback) {
      EXPECT_EQ(feedback_->call(0).ecx, kScreen);
      EXPECT_EQ(feedback_->call(0).args[0], 4u);
      EXPECT_EQ(feedback_->call(0).arg_f32(1), 180.0f);
    }
    if (k.result) {
      // A switch calls slot 5 on the sub-object being left with 0, then on the one being entered
      // with 1, so this checks the order as well as the count.
      ASSERT_EQ(sub5_->count(), 2u);
      EXPECT_EQ(sub5_->call(0).ecx, kOldSub);
      EXPECT_EQ(sub5_->call(0).args[0], 0u);
      EXPECT_EQ(sub5_->call(1).ecx, kNewSub);
      EXPECT_EQ(sub5_->call(1).args[0], 1u);
      EXPECT_EQ(sound_->call(0).args[0], 0x1AF0000Eu);
    } else {
      EXPECT_EQ(sub5_->count(), 0u);
    }
  }
}

// The inputs are those that switch to mode 2 in the table test, so a refusal here can come only
// from the two vetoes: first the sub-object's slot 2, then the flag test.
TEST_F(SubStepsTest, SelectModeBlocked) {
  st32(guest_data::GameProgressRecord, 1);
  pad(0x8, 0x8);
  st32(guest_data::ProgressDerivedBits, 0x80);
  sub2_->returns(1);
  EXPECT_EQ(call_this(CharacterA_SelectModeFromPad, kChar), 0);
  EXPECT_EQ(c.al(), 0u);
  sub2_->returns(0);
  bit4_->returns(1);
  EXPECT_EQ(call_this(CharacterA_SelectModeFromPad, kChar), 0);
  EXPECT_EQ(c.al(), 0u);
  // Checked once at the end, because a switch made by either call would still show as a mode other
  // than 1.
  EXPECT_EQ(ld32(guest_data::GameProgressRecord), 1u);
}

TEST_F(SubStepsTest, ModelFlagsStep) {
  // This fake does the real masking on the word at 1360, so the cases steer it through memory
  // instead of through a fixed answer.
  FakeGuestFunction& test = fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = ld32(k.ecx + 1360) & k.args[0]; });
  FakeGuestFunction& pull = fake(guest_addr::CharacterA_PullAlongPointList, "Pull").returns(0);
  FakeGuestFunction& link = fake(guest_addr::Character_HasLink908Or912, "HasLink").returns(0);
  FakeGuestFunction& state = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  FakeGuestFunction& set1840 =
      fake(guest_addr::Character_SetFloat1840KeepMin1836, "Set1840").pops(8).returns_st0(0);
  // Each row sets the model's words at 10 and 344 plus the character's state and flags, and
  // expects a state change, a value or neither. For example 0x1041 with 0x1 enters state 59 with
  // parameter 1, but 0x3 and a link enters it with parameter 0.
  const struct {
    const char* name;
    uint16_t w10;
    uint32_t f344, flags1360, behaviour, derived, link, pull;
    uint32_t want_state, want_param;
    float want_value;  // 0: no call
  } cases[] = {
      {"inactive model", 0x1040, 0x3, 0, 1, 0, 0, 0, 0, 0, 0.0f},
      {"pull answered", 0x1041, 0x3, 0, 1, 0, 0, 1, 0, 0, 0.0f},
      {"both bits: state 59 param 1", 0x1041, 0x1, 0, 1, 0, 0, 0, 59, 1, 0.0f},
      {"both bits with link: flag 2 path", 0x1041, 0x3, 0, 1, 0, 1, 0, 59, 0, 0.0f},
      {"flag 2 in state 9: nothing", 0x0001, 0x3, 0, 9, 0, 0, 0, 0, 0, 0.0f},
      {"flag 2 under countdown 2: value", 0x0001, 0x3, 0, 1, 0x2000, 0, 0, 0, 0, 0.02f},
      {"flags 1360 & 3 skip: state 32", 0x1041, 0x23, 0x2, 32, 0, 0, 0, 0, 0, 0.075f},
      {"bit 5", 0x0001, 0x21, 0, 1, 0, 0, 0, 0, 0, 0.05f},
      {"bit 0 clear", 0x0001, 0x20, 0, 1, 0, 0, 0, 0, 0, 0.0f},
  };
  for (auto k : cases) {
    SCOPED_TRACE(k.name);
    test.clear();
    pull.clear();
    state.clear();
    set1840.clear();
    st16(kModel + 10, k.w10);
    st32(kModel + 344, k.f344);
    st32(kChar + 1360, k.flags1360);
    st32(kChar + 2028, k.behaviour);
    st32(guest_data::ProgressDerivedBits, k.derived);
    link.returns(k.link);
    pull.returns(k.pull);
    EXPECT_EQ(call_this(CharacterA_ModelFlagsStep, kChar), 0);
    if (k.want_state) {
      ASSERT_EQ(state.count(), 1u);
      EXPECT_EQ(state.call(0).args[0], k.want_state);
      EXPECT_EQ(state.call(0).args[2], k.want_param);
    } else {
      EXPECT_EQ(state.count(), 0u);
    }
    if (k.want_value != 0.0f) {
      ASSERT_EQ(set1840.count(), 1u);
      EXPECT_EQ(set1840.call(0).arg_f32(0), k.want_value);
      EXPECT_EQ(set1840.call(0).args[1], 0u);
    } else {
      EXPECT_EQ(set1840.count(), 0u);
    }
  }
}

TEST_F(SubStepsTest, ReducedFrameUpdate) {
  // The fake writes the code through its first argument and returns that same pointer, so the
  // routine finds 0x0203 whether it reads through the pointer or its own local.
  fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).does([](GuestContext& g, const FakeCall& k) {
    st16(k.args[0], 0x0203);
    g.g_eax = k.args[0];
  });
  for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
           {guest_addr::Character_UpdateActionMasks, "ActionMasks", 0},
           {guest_addr::Character_RecordInputSample, "InputSample", 0},
           {guest_addr::Character_SetModelFlag, "SetModelFlag", 8},
           {guest_addr::Character_SetQueryMasks, "SetQueryMasks", 8},
           {guest_addr::Character_FrameStepC8230, "HoldAction", 0},
           {guest_addr::Character_GetDelayedStick, "DelayedStick", 8},
           {guest_addr::Character_TestFlags, "TestFlags", 4}}) {
    fake(addr, name).pops(pops);
  }
  // Starting from all ones makes each bit the routine clears visible in the final word.
  st32(kChar + 1356, 0xFFFFFFFFu);
  st8(kModel + 9, 0);
  st8(kModel + 10, 0);  // the model-flag step returns at once
  st32(guest_data::GameProgressRecord, 1);
  put_floats(kScene + 216, {1, 2, 3, 4});
  EXPECT_EQ(call_this(CharacterA_ReducedFrameUpdate, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // Pad selection runs for real here, so its inner calls GetMode, sub2 and Bit4 appear in the log.
  // The model-flag step leaves no entry because bit 0 of the model's word at 10 is clear.
  EXPECT_EQ(call_log(), (std::vector<std::string>{
                            "Locate", "ActionMasks", "InputSample", "SetModelFlag",
                            "SetQueryMasks", "slot135", "HoldAction", "GetMode", "sub2", "Bit4",
                            "DelayedStick", "slot123"}));
  EXPECT_EQ(ld16(kScene + 340), 0x0203u);
  EXPECT_EQ(ld8(kModel + 8), 0x03u);
  EXPECT_EQ(ld8(kModel + 9), 0x02u);
  EXPECT_EQ(ld32(kChar + 1356), 0xFFFFF162u);  // ~(0x80D | 0x90 | 0x600)
  EXPECT_EQ(floats_at(kChar + 2196, 4), (std::vector<float>{1, 2, 3, 4}));
  // State 15 skips the four steps.
  clear_calls();
  st32(kChar + 2028, 15);
  EXPECT_EQ(call_this(CharacterA_ReducedFrameUpdate, kChar), 0);
  // Of the twelve entries, slot135, HoldAction, GetMode, sub2 and Bit4 drop out; the five before
  // them and the two after them remain.
  EXPECT_EQ(call_log().size(), 7u);
}

// Covers both settings: the value at 228 goes with the float at 244 and with bit 2 of the word at
// 116, cleared for setting 1 (0xFF becomes 0xFB) and set again for setting 2.
TEST_F(SubStepsTest, CameraOwnerSetting) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  FakeGuestFunction& history =
      fake(guest_addr::Character_GetStateHistory, "History").pops(4).returns(7);
  FakeGuestFunction& active = fake(guest_addr::SoundList_IsAnyActive, "IsActive").returns(1);
  FakeGuestFunction& stop = fake(guest_addr::Sound_StopList, "Stop");
  FakeGuestFunction& start = fake(guest_addr::SoundList_TryStart, "Start").pops(4);
  // Setting 1: slot 140 false and history not 51.
  st32(kOwner + 116, 0xFF);
  EXPECT_EQ(call_this(CharacterA_UpdateCameraOwnerSetting, kChar), 0);
  EXPECT_EQ(ld32(kOwner + 228), 1u);
  EXPECT_EQ(ldf32(kOwner + 244), 1.0f);
  EXPECT_EQ(ld32(kOwner + 116), 0xFBu);
  // The list was reported active, so leaving setting 2 has something to stop; the next part
  // reports it inactive and expects a start instead.
  EXPECT_EQ(stop.call(0).ecx, kChar + 4952);
  // Setting 2: history 51 and the camera below the character's limit.
  history.returns(51);
  stf32(kCamera + 648, 1.0f);
  stf32(kChar + 4852, 2.0f);
  active.returns(0);
  EXPECT_EQ(call_this(CharacterA_UpdateCameraOwnerSetting, kChar), 0);
  EXPECT_EQ(ld32(kOwner + 228), 2u);
  EXPECT_EQ(ldf32(kOwner + 244), 5.0f);
  EXPECT_EQ(ld32(kOwner + 116), 0xFFu);
  ASSERT_EQ(start.count(), 1u);
  EXPECT_EQ(start.call(0).ecx, kChar + 4952);
  EXPECT_EQ(start.call(0).args[0], 0x1AF0002Eu);
  // Equal values: setting 1.
  slot140_->returns(1);
  // The limit is also 2.0 here, so the compare has to be strict: a camera value equal to the limit
  // does not give setting 2.
  stf32(kCamera + 648, 2.0f);
  EXPECT_EQ(call_this(CharacterA_UpdateCameraOwnerSetting, kChar), 0);
  EXPECT_EQ(ld32(kOwner + 228), 1u);
}

TEST_F(SubStepsTest, AttachmentTrack) {
  st32(guest_data::ActiveCharacter, kChar);
  // Set to 0.5 so that the distances 0.25 and 3.0 fall on either side of it; the expected 0.01
  // therefore cannot have come from this word.
  stf32(guest_data::FloatHundredth, 0.5f);  // T4
  FakeGuestFunction& dist = fake(guest_addr::Character_DistanceToPoint2164, "Dist").returns_st0(0.25);
  fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0]; });
  FakeGuestFunction& track = fake(guest_addr::TurnTwistModifier_AddSample, "Track").pops(8);
  FakeGuestFunction& not8 = fake(guest_addr::Character_TestModelFlags1Not8, "Not8").pops(4).returns(1);
  uint32_t e = guest_addr::CharacterA_UpdateAttachmentTrack;
  // The routine picks its branch through a byte index and a two-entry jump table in guest data, so
  // both must be filled in before the first call.
  put_words(guest_data::CharacterA_UpdateAttachmentTrack_JumpTable, {e + 0xA4, e + 0xB0});
  for (uint32_t i = 0; i <= 100; ++i) st8(guest_data::CharacterA_UpdateAttachmentTrack_CaseIndex + i, 1);
  // The index starts at state 5, so state 20 is byte 15. It selects the first target, and the
  // other states from 5 to 105 select the second.
  st8(guest_data::CharacterA_UpdateAttachmentTrack_CaseIndex + (20 - 5), 0);
  // Outside the fixed state the larger of base and distance is expected: 0.01 beats 0.005, but
  // with a zero base 0.005 stands. State 20 gives 2.01 although the distance is 3.0, and state 200
  // lies beyond the index bytes.
  const struct {
    const char* name;
    uint32_t slot140, state, not8;
    double d;
    float want;
  } cases[] = {
      {"slot 140, near", 1, 1, 1, 0.25, 0.01f},
      {"slot 140, far", 1, 1, 1, 3.0, 3.0f},
      {"fixed state", 0, 20, 1, 3.0, 2.01f},
      {"base above distance", 0, 1, 1, 0.005, 0.01f},
      {"zero base", 0, 1, 0, 0.005, 0.005f},
      {"state past the table", 0, 200, 1, 1.5, 1.5f},
  };
  for (auto k : cases) {
    SCOPED_TRACE(k.name);
    track.clear();
    slot140_->returns(k.slot140);
    not8.returns(k.not8);
    dist.returns_st0(k.d);
    st32(kChar + 2028, k.state);
    EXPECT_EQ(call_this(CharacterA_UpdateAttachmentTrack, kChar), 0);
    ASSERT_EQ(track.count(), 1u);
    EXPECT_EQ(track.call(0).ecx, kTrack);
    EXPECT_EQ(track.call(0).arg_f32(1), k.want);
  }
  // With an empty attachment list there is no track to feed, so the routine has to return without
  // adding a sample.
  st32(kScene + 316, 0);
  track.clear();
  EXPECT_EQ(call_this(CharacterA_UpdateAttachmentTrack, kChar), 0);
  EXPECT_EQ(track.count(), 0u);
}

}  // namespace frame_sub_steps_test

namespace frame_sub_steps_test {

TEST_F(SubStepsTest, ModelRecordVector256) {
  constexpr uint32_t kOut = 0x570000;
  put_floats(kModel + 256, {1.0f, -2.0f, 3.5f, 0.25f});
  // The 4 matches the single pointer argument, which the callee removes from the stack.
  EXPECT_EQ(call_this(ModelRecord_GetVector256, kModel, kOut), 4);  // answers nothing
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, -2.0f, 3.5f, 0.25f}));
}

}  // namespace frame_sub_steps_test
