/*
 * Runs the rise-and-land handler against fake guest routines and checks the calls it makes, their
 * order and arguments, and the guest memory it leaves. The fixture fills in the constants and a
 * small case table, then registers a fake for each routine the handler calls. A test calls reset
 * with an animation and event bits, names in yes_ the checks that should answer true, runs one
 * event and compares the log. Order matters, because reset clears yes_, the camera and the log, so
 * a test's own settings have to come after it.
 */
#include <limits>
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/engine_core.h"

namespace rise_and_land_state_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using States = std::vector<StateCall>;
using Ids = std::vector<uint32_t>;

// The handler only passes this on as an object pointer and compares it with zero, so nothing has
// to be stored at the address.
constexpr uint32_t kCamera = 0x560000;
constexpr uint32_t kRiseAnim = 0x09000045, kLandAnim = 0x09000046, kAirAnim = 0x09000071;
// This lies inside the range at index 11, but its case byte is 0, which leads to the target with
// rank 3. A frame with it runs the common head and then no phase.
constexpr uint32_t kNoCaseAnim = 0x09000050;

// Fakes made with test_fake answer true when their label is in yes_ and false otherwise; the
// others only record the call or do what their lambda says.
class RiseAndLandTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_31BE44, 0.025f);
    stf32(guest_data::Float_2F0AF0, 10.0f);
    stf32(guest_data::Float_2F1A44, 2.0f);
    stf32(guest_data::BaseOverFrameRate, 2.0f);   // gain 1 / (2 x 2) = 0.25
    uint32_t base = guest_addr::CharacterF_RiseAndLandStateHandler;
    // Bodies rise < fall < landing < none inside the routine, listed out of order in the table.
    put_words(guest_data::CharacterF_RiseAndLandStateHandler_JumpTable, {base + 0x200, base + 0x80, base + 0x40,
                                                                          base + 0x100});
    // Case numbers: 0x45 rise (entry 2), 0x46 landing (entry 1... see below), 0x71 fall, the rest none.
    for (uint32_t i = 0; i <= 44; ++i) st8(guest_data::CharacterF_RiseAndLandStateHandler_CaseIndex + i, 0);
    // Table order and address order differ on purpose of the check: sorted, the targets are 0x40,
    // 0x80, 0x100 and 0x200, so entry 2 has rank 0. Code that took the case number itself as the
    // phase would choose the landing here instead of the rise.
    st8(guest_data::CharacterF_RiseAndLandStateHandler_CaseIndex + 0, 2);    // base + 0x40: rank 0, rise
    st8(guest_data::CharacterF_RiseAndLandStateHandler_CaseIndex + 44, 1);   // base + 0x80: rank 1, fall
    st8(guest_data::CharacterF_RiseAndLandStateHandler_CaseIndex + 1, 3);    // base + 0x100: rank 2, landing
    // Entry 0 (base + 0x200) is rank 3: no case.
    state_fake();
    // The pops value is the number of argument bytes the callee removes, four for each argument.
    // It has to match the real routine, or the guest stack would be off after the call. The cdecl
    // fakes, Camera and Spawn, have none because the caller cleans up.
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    flag_ = &fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    progress_ = &fake(guest_addr::SetProgressFlag, "Progress").pops(4);
    // The member is read at the time of the call, so a test can set it to 0 after reset and get
    // the path without a camera.
    fake(guest_addr::CameraOwner_GetCurrentCamera, "Camera").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = camera_;
    });
    reset_ = &fake(guest_addr::Camera_ResetVector756, "Reset756");
    set756_ = &fake(guest_addr::Camera_SetVector756, "Set756").pops(12);
    set724_ = &fake(guest_addr::Camera_SetVector724, "Set724").pops(20);
    masks_ = &fake(guest_addr::Character_SetQueryMasks, "Masks").pops(8);
    fake(guest_addr::Character_QueryObjectsAndReact, "Query");
    test_fake(guest_addr::Character_ReturnToDefaultState, "Default");
    test_fake(guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, "LaunchQ");
    test_fake(guest_addr::Character_TestMotionCondition, "Motion", 4);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    // The twelve words are copied during the call, because that part of the guest stack can be
    // reused afterwards. The offset of 4 skips the return address.
    spawn_ = &fake(guest_addr::CreateTypedObject, "Spawn").does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 12; ++i) spawn_args_[i] = ld32(k.esp + 4 + 4 * i);
    });
    scan_ = &fake(guest_addr::Character_ScanObjectList, "Scan").pops(8);
    accum_ = &fake(guest_addr::Character_AddFrameScaledXyzToAccumB, "AccumB").pops(12);
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    // The vector lives in a temporary of the handler, so its four floats have to be copied while
    // the call is running.
    scale_ = &fake(guest_addr::SceneObject_SetScale, "Scale").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { scale_v_ = floats_at(k.args[0], 4); });
    test_fake(guest_addr::Character_CheckStickToState16, "Stick16", 4);
    test_fake(guest_addr::Character_CheckState5Trigger, "State5", 4);
    test_fake(guest_addr::Character_WasActionPressed, "Action0", 4);
    test_fake(guest_addr::CharacterF_CheckCommonTransitions, "Common", 4);
  }
  // Puts the object into a known state for one run: the rise speed at 0 so that nothing lifts, the
  // fall speed at 2, the model speed at 1 and its flags clear. The height, the scale, the
  // transform flag and the guest constants are not touched, so a test that depends on them sets
  // them itself, and constants changed once last through a loop of resets.
  void reset(uint32_t anim, uint32_t bits = 0, uint32_t seen = 0) {
    clear_calls();
    yes_.clear();
    camera_ = kCamera;
    st32(kScene + 376, anim);
    st32(kChar + 1960, bits);
    st32(kChar + 1964, seen);
    stf32(kChar + 1744, 0.0f);
    stf32(kChar + 1748, 2.0f);
    stf32(kModel + 124, 1.0f);
    st8(kModel + 8, 0);
  }
  int frame() { return call_this(CharacterF_RiseAndLandStateHandler, kChar, 0u, 0u); }
  // The calls after the fixed head of the frame (Masks, Query, Default, LaunchQ).
  Log tail() const {
    // A log with fewer than four calls gives an empty tail, the same as a frame that stopped right
    // after the head. The cases that end inside the head therefore compare the full log.
    Log log = call_log();
    return log.size() < 4 ? Log{} : Log(log.begin() + 4, log.end());
  }
  uint32_t camera_ = kCamera;
  uint32_t spawn_args_[12] = {};
  std::vector<float> scale_v_;
  FakeGuestFunction *request_, *flag_, *progress_, *reset_, *set756_, *set724_, *masks_, *consume_, *spawn_, *scan_,
      *accum_, *scale_;
};

TEST_F(RiseAndLandTest, Enter) {
  reset(0);
  // The word starts at 4, and reset has set the fall speed to 2, so the zeros expected below can
  // only come from the entry code.
  st32(kChar + 1776, 4);
  EXPECT_EQ(call_this(CharacterF_RiseAndLandStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Request", "Flag1504", "Progress"}));
  EXPECT_EQ(first_args(*request_), Ids{kAirAnim});
  // 0x3D99999A is the bit pattern of 0.075f, the starting rise speed.
  EXPECT_EQ(bits(ldf32(kChar + 1744)), 0x3D99999Au);
  EXPECT_EQ(ldf32(kChar + 1748), 0.0f);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  EXPECT_EQ(flag_->call(0).args[0], 0u);
  EXPECT_EQ(progress_->call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(progress_->call(0).args[0], 0x44000186u);
}

// Runs the leave event with and without a current camera. The scale and the flag must be restored
// both times; only the reset call depends on the camera.
TEST_F(RiseAndLandTest, LeaveRestoresScaleAndCamera) {
  for (uint32_t cam : {kCamera, 0u}) {
    reset(0);
    camera_ = cam;
    put_floats(kScene + 232, {2, 3, 4, 5});
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(CharacterF_RiseAndLandStateHandler, kChar, 2u, 0u), 8);
    EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{1, 1, 1, 0}));
    EXPECT_EQ(ld8(kScene + 126), 0);
    const Log with = {"Camera", "Reset756", "Flag1504"}, without = {"Camera", "Flag1504"};
    EXPECT_EQ(call_log(), cam != 0 ? with : without);
    if (cam != 0) {
      EXPECT_EQ(reset_->call(0).ecx, kCamera);
    }
    EXPECT_EQ(flag_->call(0).args[0], 1u);
  }
}

TEST_F(RiseAndLandTest, RiseRunsOut) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case { float speed; float height_after; float speed_after; };
  // Only the first row is above zero and lifts the object. The NaN row shows that an unordered
  // comparison counts as not rising.
  for (const Case& k : std::vector<Case>{{0.075f, 10.075f, 0.05f}, {0.0f, 10.0f, 0.0f}, {-0.1f, 10.0f, -0.1f},
                                         {nan, 10.0f, nan}}) {
    reset(kNoCaseAnim);
    stf32(kChar + 1744, k.speed);
    stf32(kScene + 204, 10.0f);
    st8(kScene + 126, 1);
    EXPECT_EQ(frame(), 8);
    EXPECT_FLOAT_EQ(ldf32(kScene + 204), k.height_after);
    // For a positive speed the expected bits come from the same subtraction, since 0.075f - 0.025f
    // need not give the same float as 0.05f. The other rows must keep their stored bits.
    EXPECT_EQ(bits(ldf32(kChar + 1744)), bits(static_cast<float>(static_cast<double>(k.speed) > 0
                                                                   ? static_cast<float>(k.speed - 0.025f)
                                                                   : k.speed_after)));
    EXPECT_EQ(ld8(kScene + 126), k.speed > 0 ? 0 : 1);
    EXPECT_EQ(call_log(), (Log{"Masks", "Query", "Default", "LaunchQ"}));
    EXPECT_EQ(masks_->call(0).args[0], 3u);
    EXPECT_EQ(masks_->call(0).args[1], 0x200u);
  }
}

TEST_F(RiseAndLandTest, HeadChecksAndRange) {
  reset(kRiseAnim, 1);
  yes_ = {"Default"};
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(call_log(), (Log{"Masks", "Query", "Default"}));
  reset(kRiseAnim, 1);
  yes_ = {"LaunchQ"};
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(call_log(), (Log{"Masks", "Query", "Default", "LaunchQ"}));
  // The indices are 0xFFFFFFFF, 45 and 0xF6FFFFBB, all above 44. The event bits are set so that a
  // phase entered by mistake would show up as extra calls.
  for (uint32_t anim : {0x09000044u, 0x09000072u, 0u}) {
    reset(anim, 1, 4);
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(tail(), Log{});
  }
}

TEST_F(RiseAndLandTest, RiseCase) {
  struct Case { float model_speed; uint32_t bits; Log log; float speed_after; uint8_t flags; };
  // The rows show that the two parts of the case are independent: a model speed of 0 sets the flag
  // without a hand-over, and -1 is raised to 0 in the same frame that requests the airborne
  // animation.
  const std::vector<Case> cases = {
      {0.5f, 0, {}, 0.5f, 0},
      {0.0f, 0, {}, 0.0f, 1},
      {-1.0f, 1, {"Request", "Camera", "Set756"}, 0.0f, 1},
  };
  for (const Case& k : cases) {
    reset(kRiseAnim, k.bits);
    stf32(kModel + 124, k.model_speed);
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(tail(), k.log);
    EXPECT_EQ(ldf32(kModel + 124), k.speed_after);
    EXPECT_EQ(ld8(kModel + 8), k.flags);
    if (!set756_->calls().empty()) {
      EXPECT_EQ(set756_->call(0).ecx, kCamera);
      EXPECT_EQ(set756_->call(0).arg_f32(0), 3.0f);
      EXPECT_EQ(set756_->call(0).arg_f32(1), 6.0f);
      EXPECT_EQ(set756_->call(0).arg_f32(2), 3.0f);
      EXPECT_EQ(first_args(*request_), Ids{kAirAnim});
    }
  }
}

TEST_F(RiseAndLandTest, FallApproachesTheTerminalSpeed) {
  // The motion test is not in yes_, so it answers false and the frame takes the falling path.
  reset(kAirAnim);
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(tail(), (Log{"Camera", "Set756", "Motion", "AccumB", "Masks", "Query"}));
  // 2 + (10 - 2) x 0.25 = 4
  EXPECT_EQ(ldf32(kChar + 1748), 4.0f);
  EXPECT_EQ(accum_->call(0).arg_f32(0), 0.0f);
  // The move uses the new speed, 4, and not the 2 the frame began with.
  EXPECT_EQ(accum_->call(0).arg_f32(1), -4.0f);
  EXPECT_EQ(accum_->call(0).arg_f32(2), 0.0f);
}

// The product, the gain, the gap to the terminal speed and its share all stay on the x87 stack;
// only the new fall speed is stored. Expected bits from a model of the steps with exact
// fractions, each rounded to 53 or 24 bits as the control word says and the speed to f32.
TEST_F(RiseAndLandTest, FallKeepsTheGainAndTheGap) {
  stf32(guest_data::Float_2F1A44, 0x1.3b27bcp+5f);
  stf32(guest_data::BaseOverFrameRate, 0x1.7b7c0cp-5f);
  stf32(guest_data::Float_2F0AF0, 0x1.3fa9ecp+3f);
  // The two results are neighbouring floats, so a rounding step added or dropped on the way can
  // show in the last bit.
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.a068b6p+2f}, {0x007F, 0x1.a068b4p+2f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    reset(kAirAnim);
    // The control word selects the precision that the handler's fprec calls round to.
    c.g_fpu_cw = cw;
    stf32(kChar + 1748, 0x1.2457cap+1f);
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(bits(ldf32(kChar + 1748)), bits(want));
  }
}

TEST_F(RiseAndLandTest, FallEndsInTheLanding) {
  reset(kAirAnim);
  yes_ = {"Motion"};
  put_floats(kScene + 200, {1, 2, 3, 4});
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(tail(), (Log{"Camera", "Set756", "Motion", "Consume", "Consume", "Consume", "Consume", "Masks", "Query",
                         "Camera", "Set724", "Request", "Camera", "Reset756", "Spawn", "Scan"}));
  EXPECT_EQ(first_args(*consume_), (Ids{0, 1, 3, 4}));
  const FakeCall& v = set724_->call(0);
  EXPECT_EQ(v.ecx, kCamera);
  EXPECT_EQ(v.arg_f32(0), 0.0f);
  EXPECT_EQ(v.arg_f32(1), 1.8f);
  EXPECT_EQ(v.arg_f32(2), 0.0f);
  EXPECT_EQ(v.arg_f32(3), 0.0f);
  EXPECT_EQ(v.args[4], 0u);
  EXPECT_EQ(first_args(*request_), Ids{kLandAnim});
  // The words are the package, the object id, the four position floats, five zeros and a final
  // 1.0f, in the order they lie on the guest stack.
  const std::vector<uint32_t> want = {0x01000040, 0x0400003D, bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f),
                                      0, 0, 0, 0, 0, bits(1.0f)};
  EXPECT_EQ(std::vector<uint32_t>(spawn_args_, spawn_args_ + 12), want);
  EXPECT_EQ(scan_->call(0).args[0], 1u);
  EXPECT_EQ(scan_->call(0).arg_f32(1), 7.5f);
  // The speed keeps the 2 from reset, because the landing returns before the fall step.
  EXPECT_EQ(ldf32(kChar + 1748), 2.0f);
}

TEST_F(RiseAndLandTest, LandingCase) {
  struct Case { const char* name; uint32_t bits, seen; std::set<std::string> yes; Log log; States states; };
  // The first row also opens the window and lets the stick check answer true, yet that check is
  // missing from its log, so the hand-over comes first. The second row lets the same check answer
  // true with the window shut, and it is not called either.
  const std::vector<Case> cases = {
      {"hand-over wins over the window", 1, 4, {"Stick16"},
       {"ModelFlag", "Scale", "Consume", "Consume", "State"}, {{1, 0, 0}}},
      {"no window", 0, 0, {"Stick16"}, {"ModelFlag"}, {}},
      {"window: stick", 0, 4, {"Stick16"}, {"ModelFlag", "Stick16"}, {}},
      {"window: state 5", 0, 4, {"State5"}, {"ModelFlag", "Stick16", "State5"}, {}},
      {"window: jump", 0, 4, {"Action0"}, {"ModelFlag", "Stick16", "State5", "Action0", "Consume", "State"},
       {{8, 0, 0}}},
      {"window: common", 0, 4, {}, {"ModelFlag", "Stick16", "State5", "Action0", "Common"}, {}},
  };
  for (const Case& k : cases) {
    reset(kLandAnim, k.bits, k.seen);
    yes_ = k.yes;
    // A nonzero start makes the clearing on hand-over visible.
    stf32(kChar + 1712, 0.7f);
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(tail(), k.log) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    if (k.bits == 1) {
      EXPECT_EQ(scale_v_, (std::vector<float>{1, 1, 1, 0}));
      EXPECT_EQ(scale_->call(0).ecx, kScene);
      EXPECT_EQ(first_args(*consume_), (Ids{0, 1}));
      EXPECT_EQ(ldf32(kChar + 1712), 0.0f);
    }
  }
}

TEST_F(RiseAndLandTest, NoCurrentCameraSkipsTheCameraCalls) {
  reset(kAirAnim);
  yes_ = {"Motion"};
  camera_ = 0;
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(set756_->count(), 0u);
  EXPECT_EQ(set724_->count(), 0u);
  EXPECT_EQ(reset_->count(), 0u);
  // The spawn shows that the rest of the landing still runs when there is no camera to move.
  EXPECT_EQ(spawn_->count(), 1u);
}

}  // namespace rise_and_land_state_test
