/*
 * Runs the guided-drift routine against a small guest memory image in which the functions it calls
 * are replaced by recording fakes. The fixture lays out a character, scene, model, camera and
 * attachment, fills the constants and both jump tables, and lets a test choose what the fakes
 * answer. A test then sets the animation id, event bits and latches, calls run() with a code, and
 * checks the order of calls, their arguments and the memory left behind. Memory and answers carry
 * over from one run() to the next within a test, whereas the call log starts empty each time.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"

namespace guided_drift_state_test {

using Log = std::vector<std::string>;
using Words = std::vector<uint32_t>;
using Floats = std::vector<float>;
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
namespace SC = SideClearance;
namespace GD = GuidedDriftState;
namespace GC = GuidedDriftCamera;
namespace DM = DriftMotionRecord;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x518000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kSlot132 = 0x521000;
constexpr uint32_t kSlot134 = 0x522000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kCamera = 0x538000;
constexpr uint32_t kItem = 0x540000;
// These ids reach their phases through the table written in SetUp(), where entries 0 to 4 are
// wait, sink, drift, launched and none.
constexpr uint32_t kWait = 0x0900007C, kSink = 0x0900007D, kDrift = 0x0900007E, kLaunched = 0x0900007F,
                   kNone = 0x09000080;

// Each test gets a fresh layout from SetUp(); the fakes are found by the same short names that
// appear in the call log.
class GuidedDriftTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar, kVtable);
    // The routine's two virtual calls must land on slots 132 and 134 of this table for the fakes
    // to be reached.
    st32(kVtable + 4 * 132, kSlot132);
    st32(kVtable + 4 * 134, kSlot134);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kModel);
    // The list head holds the address of the link inside the item, so the routine must subtract
    // the link offset to arrive at kItem.
    st32(kScene + kCharacterASceneAttachments, kItem + kCharacterAAttachmentLink);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + CameraOwner::kCurrent, kCamera);
    // Most of these differ from what their names suggest. They are binary fractions or whole
    // numbers, so the sums in the tests come out exact and can be compared without a tolerance.
    for (auto [addr, v] : {std::pair{guest_data::FloatTenThousandth, 0.5f}, {guest_data::FloatFour, 4.0f},
                           {guest_data::Float_31C75C, 0.25f}, {guest_data::FloatPi, 1.0f},
                           {guest_data::FloatTenth, 0.5f}, {guest_data::Float_30E270, 0.5f},
                           {guest_data::FloatHundredth, 0.5f}, {guest_data::FloatZero, 0.0f},
                           {guest_data::Float_2F0790, 0.5f}, {guest_data::Float_2F3018, 0.5f},
                           {guest_data::BaseOverFrameRate, 0.5f}}) {
      stf32(addr, v);
    }
    uint32_t e = guest_addr::CharacterA_GuidedDriftState;
    // The order is first, turn, short, long, matching entry parameters 0 to 3.
    put_words(guest_data::CharacterA_GuidedDriftState_EnterJumpTable, {e + 0x190, e + 0x197, e + 0x19E, e + 0x1A5});
    // All seven entries are filled. The last two lead to wait and sink again, so the long
    // animation 0x09000082 sinks just like the short one 0x0900007D.
    put_words(guest_data::CharacterA_GuidedDriftState_JumpTable,
              {e + 0x2A2, e + 0x365, e + 0x47E, e + 0x7C5, e + 0x84C, e + 0x2A2, e + 0x365});
    // The answer is looked up when the fake is called, so a test can change it between runs. A
    // name that was never given an answer yields 0, because the map creates the entry with that
    // value.
    auto answer = [this](const char* name, uint32_t addr, uint32_t pops) {
      std::string n = name;
      fakes_[n] = &fake(addr, n).pops(pops).does([this, n](GuestContext& g, const FakeCall&) { g.g_eax = answers_[n]; });
    };
    answer("Pressed", guest_addr::Character_WasActionPressed, 4);
    answer("Motion", guest_addr::Character_TestMotionCondition, 4);
    answer("Ledge", guest_addr::CharacterA_CheckLedgeProbeToState45, 4);
    answer("Ahead", guest_addr::CharacterA_ProbeAheadClear, 4);
    answer("Slot132", kSlot132, 8);
    // A nonzero attachment by default, so that the rate calls take place.
    answers_["First"] = kItem;
    answer("First", guest_addr::SceneObject_GetFirstAttachment, 0);
    // The byte counts are what each callee removes from the stack, four for each argument; a wrong
    // one would upset the stack check in run().
    for (auto [addr, name, pops] : {std::tuple{guest_addr::Character_SetBehaviourState, "SetState", 12u},
                                    {guest_addr::Character_SetModelFlag, "ModelFlag", 8u},
                                    {guest_addr::Character_RestartAnimation, "Restart", 4u},
                                    {guest_addr::Character_RequestAnimation, "Anim", 4u},
                                    {guest_addr::Character_ConsumeAction, "Consume", 4u},
                                    {guest_addr::SetProgressFlag, "SetFlag", 4u},
                                    {guest_addr::RateNode_SetRate, "Rate", 4u},
                                    {guest_addr::CharacterA_KeepSideClearance, "Keep", 0u},
                                    {guest_addr::Character_AddFrameScaledXyzToAccumB, "AccumXyzB", 12u},
                                    {guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumXyzA", 12u},
                                    {kSlot134, "Slot134", 0u}}) {
      fakes_[name] = &fake(addr, name).pops(pops);
    }
    // Only the probe made on entry, with argument 1, writes the clearances. The per-frame probe
    // passes 0 and leaves in place whatever the test has stored.
    fakes_["Probe"] = &fake(guest_addr::CharacterA_ProbeSideClearances, "Probe").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          if (k.args[0] == 1) put_floats(kChar + SC::kSideA, {side_a_, side_b_});
        });
    // Jumps straight to the target instead of approaching it, so one frame already shows the full
    // sink speed. It also pushes a result, because the routine pops one; without it the x87 check
    // in run() would fail.
    fakes_["Towards"] = &fake(guest_addr::MoveFloatTowards, "Towards").does([](GuestContext& g, const FakeCall& k) {
      stf32(k.args[0], k.arg_f32(1));
      g.fpush(k.arg_f32(1));
    });
    // The vector is copied during the call: the drift phase passes a temporary, and the launched
    // phase damps its velocity right afterwards.
    fakes_["AccumVec"] = &fake(guest_addr::Character_AddFrameScaledVecToAccumB, "AccumVec").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { pushed_ = floats_at(k.args[0], 4); });
  }
  // Besides making the call, this checks on every run that eight bytes of arguments are popped and
  // that the x87 stack ends at the depth it had before.
  void run(uint32_t code, uint32_t param = 0) {
    clear_calls();
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_this(CharacterA_GuidedDriftState, kChar, code, param), 8);
    EXPECT_EQ(c.g_fpu_top, top);
  }
  void phase(uint32_t anim) {
    st32(kScene + CharacterScene::kAnimationId, anim);
  }
  // Gives the first n argument words of call number i, counted from zero since the last run()
  // began.
  Words args(const char* name, int n, size_t i = 0) {
    const FakeCall& k = fakes_[name]->call(i);
    return Words(k.args, k.args + n);
  }
  // Lets a phase test skip the calls of the common part. A log shorter than n is returned whole.
  Log tail(size_t n) {
    Log log = call_log();
    return Log(log.end() - static_cast<std::ptrdiff_t>(std::min(n, log.size())), log.end());
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  std::map<std::string, uint32_t> answers_;
  // Both values lie between the threshold 0.5 and the bound 4, so by default the clearances favour
  // the long animation.
  float side_a_ = 2.0f, side_b_ = 2.0f;
  Floats pushed_;
};

TEST_F(GuidedDriftTest, Leave) {
  // One bit besides the drift bit 0x4000 is set, to show that leaving clears the drift bit alone.
  st32(kCamera + CameraModeState::kFlags, 0x4001);
  run(2, 7);
  EXPECT_EQ(call_log(), (Log{"Rate", "ModelFlag"}));
  EXPECT_EQ(fakes_["Rate"]->call(0).ecx, kItem);
  EXPECT_EQ(fakes_["Rate"]->call(0).arg_f32(0), 60.0f);
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x1u);
  EXPECT_EQ(args("ModelFlag", 2), (Words{0, 1}));
  // An unknown code calls nothing, yet run() still expects the arguments to be popped.
  run(3);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(GuidedDriftTest, EnterWithParamZeroAimsTheCamera) {
  put_floats(kChar + GD::kGuide, {1, 0, 1, 0});
  // Leftovers of an earlier visit, so that the zero checks below prove that entering clears them.
  put_words(kChar + GD::kPressLatch, {1});
  stf32(kChar + GD::kSinkSpeed, 3.0f);
  run(1, 0);
  EXPECT_EQ(call_log(), (Log{"Probe", "Slot134", "Restart", "Consume", "SetFlag"}));
  EXPECT_EQ(args("Probe", 1), (Words{1}));
  // atan2(1, 1) + 0.25, minus 1 since side A (2) is below 4.
  EXPECT_FLOAT_EQ(ldf32(kCamera + GC::kAngle), static_cast<float>(std::atan2(1.0, 1.0) + 0.25 - 1.0));
  EXPECT_EQ(ldf32(kCamera + GC::kPitch), 0.39269909f);
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x4000u);
  EXPECT_EQ(args("Restart", 1), (Words{0x0900007C}));
  EXPECT_EQ(args("Consume", 1), (Words{0}));
  EXPECT_EQ(args("SetFlag", 1), (Words{0x44000178}));
  EXPECT_EQ(fakes_["SetFlag"]->call(0).ecx, guest_data::ProgressFlags);
  // The probe fake has just written 2 to both sides, so their zeros show that the clearing comes
  // after the probe.
  for (uint32_t f : {GD::kPressLatch, GD::kSinkSpeed, GD::kSinkArmed, GD::kChecksArmed, SC::kSideA, SC::kSideB}) {
    EXPECT_EQ(ld32(kChar + f), 0u) << f;
  }
  side_a_ = 4.0f;  // not short: no subtraction
  run(1, 0);
  EXPECT_FLOAT_EQ(ldf32(kCamera + GC::kAngle), static_cast<float>(std::atan2(1.0, 1.0) + 0.25));
}

TEST_F(GuidedDriftTest, TheCameraAngleAndTheYawDecayKeepTheirX87Steps) {
  // Entering with param 0: the arctangent of the guide (0.37, 1.13) goes unrounded into + K, and
  // that sum stays on the x87 stack for - Pi until the camera stores it. The per-frame step: yaw
  // 0.84 - 0.1 x the offset 0.95, the product kept. Rounding the arctangent, the sum or the product
  // changes the bits at 53 bits. Expected bits from a python model of the steps (exact fractions,
  // one rounding per x87 step to 53 or 24 bits, 24 bits at each store; the arctangent from the C
  // library).
  stf32(guest_data::Float_31C75C, 0.7853982f);
  stf32(guest_data::FloatPi, 3.1415927f);
  stf32(guest_data::FloatTenth, 0.1f);
  struct Case {
    uint32_t cw;
    uint32_t angle, yaw;
  };
  // Bits 8 and 9 of the control word choose the x87 precision: both set is the widest setting,
  // both clear rounds each step to 24 bits. The two expected values differ by one in the last
  // place.
  for (const Case& k : {Case{0x037F, 0xC0028B7B, 0x3F3EB851}, Case{0x007F, 0xC0028B7A, 0x3F3EB852}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kChar + GD::kGuide, {0.37f, 0, 1.13f, 0});
    run(1, 0);
    EXPECT_EQ(ld32(kCamera + GC::kAngle), k.angle);
    // A phase without code of its own, so that only the common part touches the yaw.
    phase(kNone);
    stf32(kScene + CS::kYaw, 0.84f);
    stf32(kChar + SC::kYawOffset, 0.95f);
    run(0);
    EXPECT_EQ(ld32(kScene + CS::kYaw), k.yaw);
    EXPECT_EQ(ldf32(kChar + SC::kYawOffset), 0.475f);
  }
}

TEST_F(GuidedDriftTest, EnterParamsFollowTheTable) {
  // An anim of 0 means that no restart is expected, as for parameter 4, which lies past the end of
  // the table.
  struct Case {
    uint32_t param;
    float a, b;
    Log log;
    uint32_t anim;
  } cases[] = {
      {2, 2.0f, 2.0f, {"Probe", "Restart", "Consume", "SetFlag"}, 0x09000082},  // becomes 3
      {2, 0.5f, 2.0f, {"Probe", "Restart", "Consume", "SetFlag"}, 0x0900007D},  // A not above the least
      {2, 4.0f, 2.0f, {"Probe", "Restart", "Consume", "SetFlag"}, 0x0900007D},  // A not below 4
      {1, 2.0f, 2.0f, {"Restart", "Consume", "SetFlag"}, 0x0900007E},
      {3, 2.0f, 2.0f, {"Restart", "Consume", "SetFlag"}, 0x09000082},
      {4, 2.0f, 2.0f, {"Consume", "SetFlag"}, 0},
  };
  for (const Case& k : cases) {
    side_a_ = k.a;
    side_b_ = k.b;
    st32(kCamera + CameraModeState::kFlags, 0);
    // A marker value: it must survive, since only parameter 0 aims the camera, while the drift
    // flag is raised for every parameter here.
    stf32(kCamera + GC::kAngle, 9.0f);
    run(1, k.param);
    EXPECT_EQ(call_log(), k.log) << k.param;
    if (k.anim) {
      EXPECT_EQ(args("Restart", 1), (Words{k.anim})) << k.param;
    }
    EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x4000u);
    EXPECT_EQ(ldf32(kCamera + GC::kAngle), 9.0f);
    EXPECT_EQ(ld32(kChar + SC::kSideA), 0u);
  }
}

TEST_F(GuidedDriftTest, CommonPartEveryFrame) {
  phase(kNone);
  stf32(kScene + CS::kYaw, 1.0f);
  stf32(kChar + SC::kYawOffset, 0.5f);
  // Bits 2 and 3, the events that arm the sinking and the checks.
  st32(kChar + CA::kEventBits, 0xC);
  st32(kChar + CA::kInputFlags, 0x3);
  st8(kModel + MR::kMotionFlags, 0);
  stf32(kModel + MR::kVerticalSpeed, 2.0f);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Probe", "ModelFlag"}));
  EXPECT_EQ(args("Probe", 1), (Words{0}));
  EXPECT_EQ(args("ModelFlag", 2), (Words{1, 1}));
  EXPECT_EQ(ld8(kModel + MR::kMotionFlags), 1);
  EXPECT_EQ(ld32(kModel + MR::kVerticalSpeed), 0u);
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x2u);
  EXPECT_EQ(ld32(kChar + GD::kSinkArmed), 1u);
  EXPECT_EQ(ld32(kChar + GD::kChecksArmed), 1u);
  EXPECT_EQ(ldf32(kScene + CS::kYaw), 0.75f);     // 1 - 0.5 x 0.5
  EXPECT_EQ(ldf32(kChar + SC::kYawOffset), 0.25f);
  // Outside the seven phases only the common part runs; the launch animation keeps the model.
  phase(0x09000090);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Probe", "ModelFlag"}));
  phase(kLaunched);
  stf32(kModel + MR::kVerticalSpeed, 2.0f);
  // With the launch animation both the vertical speed and input bit 0 must survive, where the runs
  // above cleared them.
  st32(kChar + CA::kInputFlags, 0x3);
  run(0);
  EXPECT_EQ(ldf32(kModel + MR::kVerticalSpeed), 2.0f);
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x3u);
}

// The end event and a press arrive in the same frame, so two animations are requested: the turn
// first, then the long one, because sides 2 and 2 lie within the bounds.
TEST_F(GuidedDriftTest, WaitPhase) {
  phase(kWait);
  st8(kModel + DM::kVectorValid, 0x10);
  put_floats(kModel + DM::kVector, {1, 2, 3, 4});
  st32(kChar + CA::kEventBits, 1);
  answers_["Pressed"] = 1;
  put_floats(kChar + SC::kSideA, {2, 2});
  st32(kChar + GD::kPressLatch, 1);
  run(0);
  EXPECT_EQ(tail(3), (Log{"Anim", "Pressed", "Anim"}));
  EXPECT_EQ(args("Anim", 1, 0), (Words{0x0900007E}));
  EXPECT_EQ(args("Anim", 1, 1), (Words{0x09000082}));
  EXPECT_EQ(floats_at(kChar + SC::kProbe, 4), (Floats{1, 2, 3, 4}));
  EXPECT_EQ(ld32(kChar + GD::kPressLatch), 0u);
  put_floats(kChar + SC::kSideA, {4, 2});  // A at the bound: the short one
  run(0);
  EXPECT_EQ(args("Anim", 1, 1), (Words{0x0900007D}));
}

// Goes through the three outcomes in turn: the motion test leaves for state 10 before any sinking,
// a plain frame sinks and corrects the clearance, and the end event gives state 5 in place of the
// correction.
TEST_F(GuidedDriftTest, SinkPhase) {
  phase(kSink);
  answers_["Motion"] = 1;
  run(0);
  EXPECT_EQ(tail(2), (Log{"Motion", "SetState"}));
  EXPECT_EQ(args("SetState", 3), (Words{10, 0, 0}));
  answers_["Motion"] = 0;
  run(0);
  EXPECT_EQ(tail(4), (Log{"Towards", "AccumXyzB", "Pressed", "Keep"}));
  const FakeCall& t = fakes_["Towards"]->call(0);
  EXPECT_EQ(t.args[0], kChar + GD::kSinkSpeed);
  EXPECT_EQ(t.arg_f32(1), 0.075f);
  EXPECT_EQ(t.arg_f32(2), 0.0015f);
  EXPECT_EQ(fakes_["AccumXyzB"]->call(0).arg_f32(1), -0.075f);
  st32(kChar + CA::kEventBits, 1);
  run(0);
  EXPECT_EQ(args("SetState", 3), (Words{5, 0, 0}));
  EXPECT_EQ(fakes_["Keep"]->count(), 0u);
}

TEST_F(GuidedDriftTest, DriftPhaseMovesAlongTheGuide) {
  phase(kDrift);
  put_floats(kChar + GD::kGuide, {2, 4, 6, 8});
  run(0);
  EXPECT_EQ(call_log(), (Log{"Probe", "ModelFlag", "ModelFlag", "AccumVec"}));
  // The second call is the phase's own; it takes back the 1 that the common part set just before.
  EXPECT_EQ(args("ModelFlag", 2, 1), (Words{0, 1}));
  EXPECT_EQ(ldf32(kChar + CharacterObject::kWord1716), 1.0f);
  EXPECT_EQ(ldf32(kChar + CharacterObject::kWord1720), 1.0f);
  // The guide {2, 4, 6, 8} times the factor 0.5.
  EXPECT_EQ(pushed_, (Floats{1, 2, 3, 4}));
  // Armed sinking and checks; a press takes the latch once.
  st32(kChar + GD::kSinkArmed, 1);
  st32(kChar + GD::kChecksArmed, 1);
  answers_["Pressed"] = 1;
  run(0);
  EXPECT_EQ(tail(7), (Log{"Towards", "AccumXyzB", "AccumVec", "Ledge", "Pressed", "First", "Rate"}));
  EXPECT_EQ(args("Ledge", 1), (Words{2}));
  EXPECT_EQ(fakes_["Rate"]->call(0).arg_f32(0), 180.0f);
  EXPECT_EQ(ld32(kChar + GD::kPressLatch), 1u);
  // The timer then counts down by the frame time ...
  EXPECT_EQ(ldf32(kChar + GD::kPressTimer), 9.5f);
  // The press is still answered with 1, but the latch is taken, so there is no new rate call and
  // the timer goes on from 9.5 instead of restarting at 10.
  run(0);
  EXPECT_EQ(fakes_["Rate"]->count(), 0u);
  EXPECT_EQ(ldf32(kChar + GD::kPressTimer), 9.0f);
}

TEST_F(GuidedDriftTest, DriftPhaseLaunch) {
  phase(kDrift);
  put_floats(kChar + GD::kLaunchDir, {1, 2, 3, 4});
  stf32(kChar + CA::kSpeedScale, 2.0f);
  // Bit 11, the launch event.
  st32(kChar + CA::kEventBits, 0x800);
  answers_["Ahead"] = 1;
  run(0);
  EXPECT_EQ(tail(2), (Log{"Ahead", "Anim"}));
  EXPECT_EQ(args("Anim", 1), (Words{0x0900007F}));
  // The speed scale 2 makes {2, 4, 6, 8} of the direction; Y then moves into the model's vertical
  // speed and is left at 0.
  EXPECT_EQ(floats_at(kChar + GD::kLaunchVelocity, 4), (Floats{2, 0, 6, 8}));
  EXPECT_EQ(ldf32(kModel + MR::kVerticalSpeed), 2.0f);  // 0.5 x 4
  // With the way ahead blocked, the same event requests no animation.
  answers_["Ahead"] = 0;
  run(0);
  EXPECT_EQ(fakes_["Anim"]->count(), 0u);
}

// Each row sets the events, the latch and the answers, then names the expected state, if one is
// set, and whether the probe vector is copied. The copy is expected only where the drift goes on
// after an end event.
TEST_F(GuidedDriftTest, DriftPhaseEnds) {
  phase(kDrift);
  struct Case {
    uint32_t events, latch, valid, ledge, slot2, slot1;
    Words state;
    bool refreshed;
  } cases[] = {
      {0x4, 0, 0, 1, 0, 0, {45}, false},
      {0x4, 0, 0, 0, 0, 0, {5}, false},
      {0x5, 0, 0x10, 1, 0, 0, {45}, false},   // event 2 with a valid vector: on to the end test
      {0x1, 0, 0, 0, 0, 1, {}, true},
      {0x1, 0, 0, 0, 0, 0, {5}, false},
      {0x1, 1, 0, 0, 1, 0, {}, true},        // slot 132 with mode 2 keeps the state
      {0x1, 1, 0, 0, 0, 0, {5}, false},
      {0x0, 0, 0, 1, 0, 0, {}, false},
  };
  for (const Case& k : cases) {
    st32(kChar + CA::kEventBits, k.events);
    st32(kChar + GD::kPressLatch, k.latch);
    // High enough to stay above zero after one frame, so in the latched rows the end bit comes
    // from the events and not from the timer.
    stf32(kChar + GD::kPressTimer, 5.0f);
    st8(kModel + DM::kVectorValid, static_cast<uint8_t>(k.valid | (k.refreshed ? 0x10 : 0)));
    put_floats(kModel + DM::kVector, {7, 7, 7, 7});
    put_floats(kChar + SC::kProbe, {0, 0, 0, 0});
    answers_["Ledge"] = k.ledge;
    int n = 0;
    uint32_t s2 = k.slot2, s1 = k.slot1;
    // Answers by the mode in the first argument, so a row can refuse mode 2 and mode 1
    // independently.
    fakes_["Slot132"]->does([&n, s2, s1](GuestContext& g, const FakeCall& c) {
      g.g_eax = c.args[0] == 2 ? s2 : s1;
      ++n;
    });
    run(0);
    Words states;
    for (size_t i = 0; i < fakes_["SetState"]->count(); ++i) states.push_back(fakes_["SetState"]->call(i).args[0]);
    EXPECT_EQ(states, k.state) << k.events << " " << k.latch;
    EXPECT_EQ(ldf32(kChar + SC::kProbe), k.refreshed ? 7.0f : 0.0f) << k.events << " " << k.latch;
  }
}

// The end bit set by the timer must take effect in the same run: the slot is already called with
// mode 2, and the latch is cleared.
TEST_F(GuidedDriftTest, PressTimeOverEndsThePhase) {
  phase(kDrift);
  st32(kChar + GD::kPressLatch, 1);
  stf32(kChar + GD::kPressTimer, 0.0f);  // at C0: no count-down, the end bit instead
  answers_["Slot132"] = 1;
  run(0);
  EXPECT_EQ(ld32(kChar + CA::kEventBits) & 1, 1u);
  EXPECT_EQ(ldf32(kChar + GD::kPressTimer), 0.0f);
  EXPECT_EQ(args("Slot132", 1), (Words{2}));
  EXPECT_EQ(fakes_["Slot132"]->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(ld32(kChar + GD::kPressLatch), 0u);
}

TEST_F(GuidedDriftTest, LaunchedPhase) {
  phase(kLaunched);
  put_floats(kChar + GD::kLaunchVelocity, {2, 4, 6, 8});
  run(0);
  EXPECT_EQ(tail(3), (Log{"Motion", "AccumVec", "AccumXyzA"}));
  // The fake saw the velocity before damping, while memory holds half of it afterwards, which
  // fixes the order of move and decay.
  EXPECT_EQ(pushed_, (Floats{2, 4, 6, 8}));
  EXPECT_EQ(fakes_["AccumXyzA"]->call(0).arg_f32(2), -0.075f);
  EXPECT_EQ(floats_at(kChar + GD::kLaunchVelocity, 4), (Floats{1, 2, 3, 4}));
  st32(kChar + CA::kEventBits, 1);
  run(0);
  EXPECT_EQ(args("SetState", 3), (Words{5, 0, 0}));
  // The end bit is still set from the run before, so this also shows that the motion test comes
  // first: state 10, and no movement added.
  answers_["Motion"] = 1;
  run(0);
  EXPECT_EQ(args("SetState", 3), (Words{10, 0, 0}));
  EXPECT_EQ(fakes_["AccumVec"]->count(), 0u);
}

}  // namespace guided_drift_state_test
