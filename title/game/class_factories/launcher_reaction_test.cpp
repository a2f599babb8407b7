/*
 * Checks which animation the launching object requests, and which values it stores, as the
 * character's place, the event, the camera and the random draw change. The fixture starts from a
 * character 2 units straight ahead with the camera test passing, and each test changes just the
 * inputs that lead to the branch it wants. Branches are told apart by the order of the logged
 * calls and by the animation id. Two tests run the same positions at two x87 precisions to pin
 * down where the code rounds.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"

namespace launcher_reaction_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;
constexpr uint32_t kCharScene = 0x530000;
constexpr uint32_t kCamera = 0x540000;

// The defaults lead to the in-front branch once a test sets one of the two handled events. The
// draw defaults to 10, which is below every threshold.
class LauncherReactionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    // Yaw 0, the angle at which the object looks along -z.
    stf32(kScene + 220, 0.0f);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    place_character(0.0f, 0.0f, -2.0f);  // straight ahead (the object faces -z)
    // The bounds are squared distances: 100 stands for 10 units, 50 for about 7.07 and 10 for
    // about 3.16.
    stf32(guest_data::Float_315CCC, 100.0f);
    stf32(guest_data::Float_315CC8, 50.0f);
    stf32(guest_data::Float_315CC4, 10.0f);
    stf32(guest_data::FloatQuarterPi, std::numbers::pi_v<float> / 4);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // Really wraps the angle instead of returning a fixed value, because the cone and side checks
    // depend on it. The result goes on the x87 stack, where the code pops it.
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      double v = k.arg_f32(0);
      while (v > std::numbers::pi) v -= 2 * std::numbers::pi;
      while (v < -std::numbers::pi) v += 2 * std::numbers::pi;
      g.fpush(v);
    });
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    bind_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
    random_ = &fake(guest_addr::Random_Int, "Random").returns(10);
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
    fake(guest_addr::CameraOwner_GetCurrentCamera, "Camera").returns(kCamera);
    // Writes the first camera point, z -10, through the address it is given, as the code reads the
    // vector back from guest memory.
    fake(guest_addr::Camera_GetVector644, "Vec644").pops(4).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, std::vector<float>{0.0f, 0.0f, -10.0f, 1.0f}[i]);
      g.g_eax = k.args[0];
    });
    // Together with the first point this makes a line towards +z. The object at z 0 then gives 10
    // * 5 = 50, in front; tests change this vector to turn the line round.
    camera_q_ = {0.0f, 0.0f, -5.0f, 1.0f};
    fake(guest_addr::Camera_GetVector660, "Vec660").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, camera_q_[i]);
      g.g_eax = k.args[0];
    });
  }
  void place_character(float x, float y, float z) { put_floats(kCharScene + 200, {x, y, z, 1.0f}); }
  // The yaw is wrapped on every path, so removing those entries leaves only the calls that tell
  // the branches apart.
  std::vector<std::string> log_without_wrap() {
    std::vector<std::string> out;
    for (const std::string& s : call_log()) {
      if (s != "Wrap") out.push_back(s);
    }
    return out;
  }
  std::vector<float> camera_q_;
  FakeGuestFunction *anim_, *bind_, *random_, *flags_;
};

TEST_F(LauncherReactionTest, IgnoredCharacterOnlyEndsTheStepEvent) {
  st32(kChar + 1356, 0x10);
  // The other handled event: with the ignored bit set it must be neither answered nor cleared.
  st32(kObj + 588, 0x1600001A);
  EXPECT_EQ(call_this(LaunchingObject_ReactToNearbyCharacter, kObj), 0);
  EXPECT_EQ(log_without_wrap(), std::vector<std::string>{});
  EXPECT_EQ(ld32(kObj + 588), 0x1600001Au);
  // The step event is the one case in which an ignored character still brings the idle animation,
  // and it is then cleared.
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(call_this(LaunchingObject_ReactToNearbyCharacter, kObj), 0);
  EXPECT_EQ(log_without_wrap(), std::vector<std::string>{"Anim"});
  EXPECT_EQ(anim_->call(0).args[0], 0x09000002u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
}

TEST_F(LauncherReactionTest, FarCharacterChangesNothing) {
  // 10 units give exactly the bound of 100, which tests that the comparison is strict.
  place_character(0.0f, 0.0f, -10.0f);  // 100: not below
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(call_this(LaunchingObject_ReactToNearbyCharacter, kObj), 0);
  EXPECT_EQ(log_without_wrap(), std::vector<std::string>{});
  EXPECT_EQ(ld32(kObj + 588), 0x16000004u);
}

TEST_F(LauncherReactionTest, OutsideTheConeItTurnsTowardsTheCharacterSide) {
  struct Case {
    float x;
    float side;
  };
  // At x 5 the heading is pi/2, less pi is -pi/2, so the side is -1. At x -5 the difference is
  // -3pi/2, which wraps to pi/2 and gives 1.
  for (const Case& k : {Case{5.0f, -1.0f}, Case{-5.0f, 1.0f}}) {
    clear_calls();
    place_character(k.x, 0.0f, 0.0f);
    // Neither of the two handled events, yet the turn still happens and the event is cleared.
    st32(kObj + 588, 0x16000077);
    EXPECT_EQ(call_this(LaunchingObject_ReactToNearbyCharacter, kObj), 0);
    EXPECT_EQ(log_without_wrap(), (std::vector<std::string>{"Anim", "Bind"}));
    EXPECT_EQ(anim_->call(0).args[0], 0x09000061u);
    EXPECT_EQ(bind_->call(0).args[0], kObj + 1028);
    EXPECT_EQ(bind_->call(0).args[1], 0u);
    // Also shows that the value is stored in the same field whose address was bound.
    EXPECT_EQ(ldf32(kObj + 1028), k.side);
    EXPECT_EQ(ld32(kObj + 588), 0u);
  }
}

// dist² is formed from the unrounded offset: from (0.1, 0.2, 0.3) to (-3.14, 0.53, -1.56) it is
// 14.0661005 at 0x037F, not below the bound 0x41610EBF (14.0661), so nothing happens; at 0x007F
// it is 14.0660992, below, and the character, outside the cone, is turned to (with the offset
// rounded to floats it would be below at 0x037F too). Worked out with exact fractions.
TEST_F(LauncherReactionTest, DistanceFromTheUnroundedOffset) {
  const struct {
    uint16_t cw;
    size_t anims;
  } cases[] = {{0x037F, 0u}, {0x007F, 1u}};
  put_floats(kScene + 200, {0.1f, 0.2f, 0.3f, 1.0f});
  place_character(-3.14f, 0.53f, -1.56f);
  // Written as raw bits so that the bound is exactly the float between the two computed distances.
  st32(guest_data::Float_315CCC, 0x41610EBFu);
  for (const auto& k : cases) {
    // Only the control word changes between the passes, so any difference in the result comes from
    // rounding.
    c.g_fpu_cw = k.cw;
    anim_->clear();
    call_this(LaunchingObject_ReactToNearbyCharacter, kObj);
    ASSERT_EQ(anim_->count(), k.anims) << std::hex << k.cw;
    if (k.anims != 0) {
      EXPECT_EQ(anim_->call(0).args[0], 0x09000061u);
    }
  }
}

// The camera test's differences are kept unrounded: with the object at (2.61, 0, 2.27), the camera
// vectors (-2.42, 0, -2.18) and (-6.87, 0, 2.85) the dot product is 1.2e-6 at 0x037F, in front
// (aim: 0x0900002A), and 0.0 at 0x007F, not in front (idle: 0x09000002); with the differences
// rounded to floats it would be 0.0 at 0x037F too. Worked out with exact fractions.
TEST_F(LauncherReactionTest, CameraTestFromUnroundedDifferences) {
  const struct {
    uint16_t cw;
    uint32_t anim;
  } cases[] = {{0x037F, 0x0900002Au}, {0x007F, 0x09000002u}};
  put_floats(kScene + 200, {2.61f, 0.0f, 2.27f, 1.0f});
  // Two units along -z from the object, which keeps it inside the cone and near enough for the
  // camera test to run.
  place_character(2.61f, 0.0f, 0.27f);
  // Replaces the fixture's fake, since this test needs its own first camera point.
  fake(guest_addr::Camera_GetVector644, "Vec644").pops(4).does([](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, std::vector<float>{-2.42f, 0.0f, -2.18f, 1.0f}[i]);
    g.g_eax = k.args[0];
  });
  camera_q_ = {-6.87f, 0.0f, 2.85f, 1.0f};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    anim_->clear();
    // Set again for each pass, because the call clears the event and would otherwise stop before
    // the camera test.
    st32(kObj + 588, 0x16000004);
    call_this(LaunchingObject_ReactToNearbyCharacter, kObj);
    ASSERT_EQ(anim_->count(), 1u) << std::hex << k.cw;
    EXPECT_EQ(anim_->call(0).args[0], k.anim) << std::hex << k.cw;
  }
}

TEST_F(LauncherReactionTest, InsideTheConeWithoutItsEventsNothingHappens) {
  st32(kObj + 588, 0x16000005);
  EXPECT_EQ(call_this(LaunchingObject_ReactToNearbyCharacter, kObj), 0);
  EXPECT_EQ(log_without_wrap(), std::vector<std::string>{});
  // An event that is not handled stays in place inside the cone, unlike in the turning case.
  EXPECT_EQ(ld32(kObj + 588), 0x16000005u);
}

TEST_F(LauncherReactionTest, InFrontOfTheCameraWhileAimingItOnlyAlerts) {
  st32(kObj + 588, 0x16000004);
  // Makes the model start animation the current one, which is what selects the alert.
  st32(kScene + 376, 0x0900002A);
  // A marker value: it must still be 0.5 afterwards, since the alert neither binds nor writes the
  // model value.
  stf32(kObj + 1024, 0.5f);
  EXPECT_EQ(call_this(LaunchingObject_ReactToNearbyCharacter, kObj), 0);
  // No draw appears, so the alert does not depend on chance.
  EXPECT_EQ(log_without_wrap(), (std::vector<std::string>{"Flags", "Camera", "Vec644", "Vec660", "Anim"}));
  EXPECT_EQ(flags_->call(0).ecx, kChar);
  EXPECT_EQ(flags_->call(0).args[0], 0x103u);
  EXPECT_EQ(anim_->call(0).args[0], 0x090000D3u);
  EXPECT_EQ(ldf32(kObj + 1024), 0.5f);
  EXPECT_EQ(ld32(kObj + 588), 0u);
}

TEST_F(LauncherReactionTest, InFrontOfTheCameraItAimsWithAChanceByDistance) {
  struct Case {
    float z;
    uint32_t draw;
    float value;
  };
  // The squared distances are 4 and 25, on either side of the bound of 10. Each pair of draws sits
  // on the edge of its threshold, 90 when near and 60 when far.
  for (const Case& k : {Case{-2.0f, 89, 0.0f}, Case{-2.0f, 90, 1.0f}, Case{-5.0f, 60, 1.0f}, Case{-5.0f, 59, 0.0f}}) {
    clear_calls();
    place_character(0.0f, 0.0f, k.z);
    // Uses the second handled event, showing that it leads down the same path as the step event.
    st32(kObj + 588, 0x1600001A);
    // Adding 200 checks the modulo: 289 must act as 89.
    random_->returns(k.draw + 200);
    EXPECT_EQ(call_this(LaunchingObject_ReactToNearbyCharacter, kObj), 0);
    EXPECT_EQ(log_without_wrap(), (std::vector<std::string>{"Flags", "Camera", "Vec644", "Vec660", "Anim", "Bind", "Random"}));
    EXPECT_EQ(anim_->call(0).args[0], 0x0900002Au);
    EXPECT_EQ(bind_->call(0).args[0], kObj + 1024);
    EXPECT_EQ(ldf32(kObj + 1024), k.value) << k.z << " " << k.draw;
  }
}

TEST_F(LauncherReactionTest, BehindTheCameraItIdles) {
  // Turns the line round: the second point now lies 5 below the first, so the sum is 10 * -5 =
  // -50.
  camera_q_ = {0.0f, 0.0f, -15.0f, 1.0f};
  st32(kObj + 588, 0x16000004);
  // The highest draw that still stores zero for the idle animation.
  random_->returns(89);
  EXPECT_EQ(call_this(LaunchingObject_ReactToNearbyCharacter, kObj), 0);
  // The single draw is the one for the idle value; the draw against 80 belongs to the
  // skipped-camera path only.
  EXPECT_EQ(log_without_wrap(), (std::vector<std::string>{"Flags", "Camera", "Vec644", "Vec660", "Anim", "Bind", "Random"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x09000002u);
  EXPECT_EQ(ldf32(kObj + 1024), 0.0f);
}

TEST_F(LauncherReactionTest, WithACooldownTheCameraIsNotConsulted) {
  // Any positive cooldown is enough to skip the camera.
  stf32(kObj + 1036, 0.5f);
  for (uint32_t draw : {79u, 80u}) {
    clear_calls();
    st32(kObj + 588, 0x16000004);
    random_->returns(draw);
    EXPECT_EQ(call_this(LaunchingObject_ReactToNearbyCharacter, kObj), 0);
    if (draw < 80) {
      // The character's flags are asked before the cooldown is looked at, so that call stays in
      // the log. The second draw picks the idle value.
      EXPECT_EQ(log_without_wrap(), (std::vector<std::string>{"Flags", "Random", "Anim", "Bind", "Random"}));
      EXPECT_EQ(anim_->call(0).args[0], 0x09000002u);
    } else {
      EXPECT_EQ(log_without_wrap(), (std::vector<std::string>{"Flags", "Random", "Anim", "Bind"}));
      EXPECT_EQ(anim_->call(0).args[0], 0x0900002Au);
      EXPECT_EQ(ldf32(kObj + 1024), 1.0f);
    }
  }
  // a busy character skips the camera too, without the cooldown
  stf32(kObj + 1036, 0.0f);
  clear_calls();
  // Any nonzero answer counts as busy.
  flags_->returns(0x100);
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(call_this(LaunchingObject_ReactToNearbyCharacter, kObj), 0);
  // The random fake still returns 80 from the last pass above, so the model start branch is taken
  // with a single draw.
  EXPECT_EQ(log_without_wrap(), (std::vector<std::string>{"Flags", "Random", "Anim", "Bind"}));
}

}  // namespace launcher_reaction_test
