/*
 * Checks the set-up, goal, update, easing and take-over routines of the follow cameras and the
 * settings defaults, with the engine calls replaced by fakes. The fixture writes its own numbers
 * into the guest constants the routines read, so expected results follow from those numbers and
 * not from the constants' names. Objects are plain guest addresses whose fields are set and read
 * by offset. Two tests also change the x87 control word and compare exact bits, which pins down
 * where a routine rounds.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_2.h"

namespace camera_follow_group_test {

// The object addresses lie at least 0x10000 apart, so filling one object cannot reach the next.
constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kTarget = 0x520000;
constexpr uint32_t kOut = 0x530000;
constexpr uint32_t kTuning = 0x540000;
constexpr uint32_t kOwner = 0x550000;
constexpr uint32_t kVtable = 0x560000;
constexpr uint32_t kBlock = 0x570000;

class FollowGroupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Deliberately read by value: the goal's height is raised by 1.5 in these tests, except where
    // a test stores another number here.
    stf32(guest_data::FloatTwo, 1.5f);
    stf32(guest_data::Float_2F7760, 0.5f);
    stf32(guest_data::Float_2F3018, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // Added to the view length in the take-over, so the view vector ends up 2 behind the eye.
    stf32(guest_data::FloatHalf, 2.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    stf32(guest_data::FloatHundredth, 0.5f);
    stf32(guest_data::Float_320458, 1.2f);
    // The upward limit, 0.05, and the downward one, -0.04, differ in size, so a mix-up of the two
    // would show.
    stf32(guest_data::Float_315808, 0.05f);
    stf32(guest_data::Float_31FCB0, -0.04f);
    // The four easing fractions are all different, so each axis result tells which constant was
    // used.
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::FloatEighth, 0.5f);
    stf32(guest_data::FloatTenth, 0.125f);
    stf32(guest_data::Float_3203C0, 1.0f);
  }
};

TEST_F(FollowGroupTest, Type9SetUpCopiesTheFarDistance) {
  guest_fill(kCam, 0x5A, 996);
  // The far distance, which the set-up copies into the two words at +572 and +576.
  stf32(kCam + 744, 8.0f);
  st32(kCam + Camera::kSceneObject, kScene);
  // The set-up writes its fields only when this call leaves a non-zero AL.
  fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  EXPECT_EQ(call_this(CameraType9_SetUp, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kCam + 572, 2), (std::vector<float>{8.0f, 8.0f}));
  EXPECT_EQ(ldf32(kCam + 744), 8.0f);
  EXPECT_EQ(ld32(kCam + 568), 0x3FA0D97Cu);
  // Checks the ends of the cleared runs: +644 and +672 for the eye and look-at, +724 and +736 for
  // the target offset. The other two are single words.
  for (uint32_t off : {564u, 900u, 644u, 672u, 724u, 736u}) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  EXPECT_EQ(floats_at(kCam + 708, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  // The words at +560 and +904 lie beside cleared fields and must keep the fill.
  EXPECT_EQ(ld32(kCam + 560), 0x5A5A5A5Au);
  EXPECT_EQ(ld32(kCam + 904), 0x5A5A5A5Au);
  EXPECT_EQ(ld32(kScene + 384), 1u);
}

TEST_F(FollowGroupTest, Type9GoalUsesTheOffsetBeforeItDecays) {
  st32(kCam + Camera::kTarget, kTarget);
  put_floats(kTarget + CameraTarget::kPosition, {1.0f, 2.0f, 3.0f, 0.0f});
  put_floats(kCam + 724, {4.0f, 2.0f, -2.0f, 1.0f});
  stf32(kCam + 748, 3.0f);
  EXPECT_EQ(call_this(CameraType9_ComputeGoal, kCam, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  // Position plus offset, with y raised: 1 + 4 = 5, 2 + (1.5 + 2) = 5.5, 3 - 2 = 1 and 0 + 1 = 1.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{5.0f, 5.5f, 1.0f, 1.0f}));
  // The stored offset is halved only after the goal has used it, so it takes effect in the next
  // call.
  EXPECT_EQ(floats_at(kCam + 724, 4), (std::vector<float>{2.0f, 1.0f, -1.0f, 0.5f}));
  // The look height is 0.5 times the 3.0 at +748.
  EXPECT_EQ(ldf32(kCam + 584), 1.5f);
  call_this(CameraType9_ComputeGoal, kCam, kOut);
  // The second goal uses the halved offset: 1 + 2 = 3 and 2 + (1.5 + 1) = 4.5.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{3.0f, 4.5f, 2.0f, 0.5f}));
  // Without a target: the look-at, +584 = 0, the offset kept.
  st32(kCam + Camera::kTarget, 0);
  put_floats(kCam + Camera::kLookAt, {7.0f, 8.0f, 9.0f, 1.0f});
  call_this(CameraType9_ComputeGoal, kCam, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
  EXPECT_EQ(ldf32(kCam + 584), 0.0f);
  // Two calls with a target have halved the offset twice; the third, without one, leaves it as it
  // was.
  EXPECT_EQ(floats_at(kCam + 724, 4), (std::vector<float>{1.0f, 0.5f, -0.5f, 0.25f}));
}

TEST_F(FollowGroupTest, Type9GoalHeightKeepsTheRaisedOffset) {
  // G.y = T.y + (2 + offset y), the inner sum kept. Expected bits from exact fractions, each x87
  // step rounded to 53 or 24 bits, the store to a float.
  stf32(guest_data::FloatTwo, 2.0f);
  st32(kCam + Camera::kTarget, kTarget);
  put_floats(kTarget + CameraTarget::kPosition, {1.0f, 0x1.23dca8p+2f, 3.0f, 0.0f});
  struct Case {
    uint16_t cw;
    uint32_t y;
  };
  // 0x007F selects 24-bit precision, 0x037F a wider one. Adding 2 to an offset just under 1 raises
  // its exponent by two, so at 24 bits its lowest bits are lost before the position is added, and
  // the result ends one bit lower.
  for (const Case& k : {Case{0x037F, 0x40EE9789}, Case{0x007F, 0x40EE9788}}) {
    c.g_fpu_cw = k.cw;
    put_floats(kCam + 724, {0.0f, 0x1.ca934ap-1f, 0.0f, 0.0f});
    call_this(CameraType9_ComputeGoal, kCam, kOut);
    EXPECT_EQ(ld32(kOut + 4), k.y) << std::hex << k.cw;
  }
}

TEST_F(FollowGroupTest, Type14SetUpClearsTheView) {
  guest_fill(kCam, 0x5A, 996);
  st32(kCam + Camera::kSceneObject, kScene);
  fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  EXPECT_EQ(call_this(CameraType14_SetUp, kCam), 0);
  EXPECT_EQ(ld32(kScene + 384), 1u);
  EXPECT_EQ(c.g_eax, 2u);
  // Eight words, the eye and the look-at together.
  for (uint32_t off = 644; off < 676; off += 4) EXPECT_EQ(ld32(kCam + off), 0u);
  EXPECT_EQ(floats_at(kCam + 708, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kCam + 560), 0x5A5A5A5Au);
}

// One step of the shared field of view: the value the faked getter reports and the value the
// viewport call should receive.
struct FovCase {
  float current;
  float want;
};

TEST_F(FollowGroupTest, Type14EasesTheSharedFieldOfView) {
  st32(kCam + Camera::kTuning, kTuning);
  st32(guest_data::CameraOwnerPtr, kOwner);
  put_floats(kOwner + 104, {0.5f, 0.25f});
  float current = 0.0f;
  // The fake captures current by reference, so each case changes what it returns. The result is
  // pushed on the x87 stack, where the update pops it.
  fake(guest_addr::Item_GetFloat24, "GetFov").does([&](GuestContext& g, const FakeCall&) { g.fpush(current); });
  // The callee removes its own arguments: 8 bytes for two here, 12 for three in the print call
  // below.
  auto& set = fake(guest_addr::View_SetViewportFromIntRect, "SetFov").pops(8);
  auto& print = fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
  // The step is half the gap to 1.2, held between -0.04 and 0.05. From 1.18 it is 0.01; from 0 the
  // 0.6 is cut to 0.05; from 2 the -0.4 is cut to -0.04, giving 1.96.
  const FovCase cases[] = {{1.2f, 1.2f},
                           {1.18f, static_cast<float>(1.18f + static_cast<double>(static_cast<float>(0.5f * (1.2f - 1.18f))))},
                           {0.0f, static_cast<float>(0.0 + static_cast<double>(0.05f))},
                           {2.0f, static_cast<float>(2.0 + static_cast<double>(-0.04f))}};
  for (const FovCase& k : cases) {
    // Drops the calls of the case before, so that call(0) is the current one.
    set.clear();
    current = k.current;
    EXPECT_EQ(call_this(CameraType14_Update, kCam), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(set.call(0).ecx, kTuning);
    EXPECT_EQ(set.call(0).args[0], kOwner + 56);
    EXPECT_NEAR(set.call(0).arg_f32(1), k.want, 1e-7) << k.current;
  }
  // The pair at the owner's +104 must have been copied to the same offset in the tuning block.
  EXPECT_EQ(floats_at(kTuning + 104, 2), (std::vector<float>{0.5f, 0.25f}));
  EXPECT_EQ(print.call(0).args[0], kCam + 660);
  EXPECT_EQ(print.call(0).args[1], kCam + 644);
  EXPECT_EQ(print.call(0).args[2], kCam + 708);
}

TEST_F(FollowGroupTest, ViewEasesAxisByAxis) {
  // The fourth components, 5 and 6, differ from the desired 7 and 9, so a step on them would be
  // seen.
  put_floats(kCam + 644, {0.0f, 0.0f, 0.0f, 5.0f, 0.0f, 0.0f, 0.0f, 6.0f});
  put_floats(kCam + 676, {8.0f, 8.0f, 8.0f, 7.0f, 8.0f, 8.0f, 8.0f, 9.0f});
  EXPECT_EQ(call_this(Camera_EaseTowardDesiredView, kCam), 0);
  // With a gap of 8, x and z move by a quarter to 2 and y by half to 4.
  EXPECT_EQ(floats_at(kCam + 660, 4), (std::vector<float>{2.0f, 4.0f, 2.0f, 6.0f}));
  // The eye moves by an eighth to 1 in x and z, while a fraction of 1 takes y all the way to 8.
  EXPECT_EQ(floats_at(kCam + 644, 4), (std::vector<float>{1.0f, 8.0f, 1.0f, 5.0f}));
  EXPECT_EQ(floats_at(kCam + 676, 4), (std::vector<float>{8.0f, 8.0f, 8.0f, 7.0f}));
}

TEST_F(FollowGroupTest, TailStoresTheEyeYThenStepsZ) {
  put_floats(kCam + 644, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kCam + 676, {8.0f, 8.0f, 8.0f, 0.0f});
  // The routine expects the eye's new y on the x87 stack at entry, so the test has to push it.
  c.fpush(3.5);
  EXPECT_EQ(call_this(Camera_EaseTowardDesiredViewTail, kCam), 0);
  // x stays at 0, y is the pushed value, and z moves by 0.125 of its gap of 8.
  EXPECT_EQ(floats_at(kCam + 644, 3), (std::vector<float>{0.0f, 3.5f, 1.0f}));
  // The pushed value must have been popped, leaving the stack balanced.
  EXPECT_EQ(c.g_fpu_top, 0u);
}

TEST_F(FollowGroupTest, TakeOverPutsTheViewVectorBehindTheEyeAndRebasesTheOffset) {
  st32(kCam, kVtable);
  // The goal is reached through the object's virtual table: slot 34, at four bytes a slot.
  st32(kVtable + 4 * 34, guest_addr::CameraType9_ComputeGoal);
  auto& base = fake(guest_addr::Camera_TakeOverFrom, "TakeOver").pops(4).does([](GuestContext& g, const FakeCall&) {
    GuestVec4{g.g_ecx + Camera::kEye}.store({0.0f, 0.0f, 0.0f, 0.0f});
    GuestVec4{g.g_ecx + Camera::kLookAt}.store({0.0f, 3.0f, 4.0f, 1.0f});
  });
  fake(guest_addr::CameraType9_ComputeGoal, "Goal").pops(4).does([](GuestContext& g, const FakeCall& k) {
    GuestVec4{k.args[0]}.store({1.0f, 1.0f, 1.0f, 1.0f});
    // The fake also overwrites the offset with nines, so the rebased offset passes only if it is
    // stored after the goal call.
    GuestVec4{g.g_ecx + Camera::kTargetOffset}.store({9.0f, 9.0f, 9.0f, 9.0f});
    g.g_eax = k.args[0];
  });
  EXPECT_EQ(call_this(Camera_TakeOverAndRebaseGoal, kCam, 0x580000u), 4);
  EXPECT_EQ(base.call(0).args[0], 0x580000u);
  // Unit view (0, 0.6, 0.8), r = 2 + 5: the vector is the eye moved 2 back.
  std::vector<float> v = floats_at(kCam + 596, 4);
  EXPECT_NEAR(v[0], 0.0f, 1e-6);
  // The view length is 5, so y is 3 - 0.6 * 7 = -1.2, and z likewise 4 - 0.8 * 7 = -1.6.
  EXPECT_NEAR(v[1], -1.2f, 1e-5);
  EXPECT_NEAR(v[2], -1.6f, 1e-5);
  // The direction has a zero fourth component, so the look-at's own 1 comes through unchanged.
  EXPECT_EQ(v[3], 1.0f);
  // The new offset is the look-at minus the goal: (0, 3, 4, 1) - (1, 1, 1, 1).
  EXPECT_EQ(floats_at(kCam + 724, 4), (std::vector<float>{-1.0f, 2.0f, 3.0f, 0.0f}));
}

// D = look-at - eye, its direction n and v = n r are not stored, only look-at - v: eye
// (0xBF874BE3, 0xC00612EC, 0x3F67D5DA, 0) and look-at (0xC0242F39, 0x3E5C7583, 0xBF4E4D44, 1.0)
// with B = 2. Worked out with exact fractions (the three vectors rounded to floats would give
// 0xBE02E870, 0xC06126BE, 0x3FFADD3E at 0x037F).
TEST_F(FollowGroupTest, TakeOverKeepsTheViewVectorUnstored) {
  st32(kCam, kVtable);
  st32(kVtable + 4 * 34, guest_addr::CameraType9_ComputeGoal);
  fake(guest_addr::Camera_TakeOverFrom, "TakeOver")
      .pops(4)
      .does([this](GuestContext&, const FakeCall&) {
        // The inputs are given as bit patterns, so no decimal conversion can shift the last bit
        // this test depends on.
        put_words(kCam + Camera::kEye, {0xBF874BE3u, 0xC00612ECu, 0x3F67D5DAu, 0});
        put_words(kCam + Camera::kLookAt, {0xC0242F39u, 0x3E5C7583u, 0xBF4E4D44u, 0x3F800000u});
      });
  fake(guest_addr::CameraType9_ComputeGoal, "Goal")
      .pops(4)
      .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0]; });
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> v;
  };
  // The two precisions give different last bits in x and z, so an extra rounding to float on the
  // way would miss the first row.
  for (const Case& k : {Case{0x037F, {0xBE02E872u, 0xC06126BDu, 0x3FFADD3Fu, 0x3F800000u}},
                        Case{0x007F, {0xBE02E880u, 0xC06126BDu, 0x3FFADD3Eu, 0x3F800000u}}}) {
    c.g_fpu_cw = k.cw;
    call_this(Camera_TakeOverAndRebaseGoal, kCam, 0x580000u);
    EXPECT_EQ(words_at(kCam + 596, 4), k.v) << std::hex << k.cw;
  }
}

TEST_F(FollowGroupTest, TakeOverOfACollapsedViewLeavesTheDirectionUnscaled) {
  st32(kCam, kVtable);
  st32(kVtable + 4 * 34, guest_addr::CameraType9_ComputeGoal);
  fake(guest_addr::Camera_TakeOverFrom, "TakeOver").pops(4).does([](GuestContext& g, const FakeCall&) {
    // Eye and look-at are equal, so the length is 0, below the minimum for scaling. The zero
    // direction stays as it is, no division takes place, and the view vector equals the look-at.
    GuestVec4{g.g_ecx + Camera::kEye}.store({1.0f, 2.0f, 3.0f, 0.0f});
    GuestVec4{g.g_ecx + Camera::kLookAt}.store({1.0f, 2.0f, 3.0f, 0.0f});
  });
  fake(guest_addr::CameraType9_ComputeGoal, "Goal").pops(4);
  call_this(Camera_TakeOverAndRebaseGoal, kCam, 0x580000u);
  EXPECT_EQ(floats_at(kCam + 596, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
}

TEST_F(FollowGroupTest, SettingsBlockDefaults) {
  st32(guest_data::SettingsBlockPointer, kBlock);
  // The fill reaches beyond the three defaults, so the words on both sides, +132 and +148, can
  // prove untouched.
  guest_fill(kBlock, 0x77, 160);
  EXPECT_EQ(call_std(SettingsBlock_SetCameraDefaults), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  // The three words are the float forms of 0.1, 0.02 and 0.4.
  EXPECT_EQ(ld32(kBlock + 136), 0x3DCCCCCDu);
  EXPECT_EQ(ld32(kBlock + 140), 0x3CA3D70Au);
  EXPECT_EQ(ld32(kBlock + 144), 0x3ECCCCCDu);
  EXPECT_EQ(ld32(kBlock + 132), 0x77777777u);
  EXPECT_EQ(ld32(kBlock + 148), 0x77777777u);
}

}  // namespace camera_follow_group_test
