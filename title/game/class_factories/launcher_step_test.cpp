/*
 * Runs the launching object's step and its projectile launch against a small hand-built guest
 * memory, with the calls they make replaced by recording fakes. One fixture lays out the object,
 * its scene object, the character, the constants and the dispatch tables; a second, built on it,
 * selects the aiming animation and adds fakes for the launch. Each test sets the animation and the
 * pending event, calls the step, and then checks the call log, the fake arguments and the memory
 * written. Vectors that live in the step's frame are copied inside the fakes, since the frame is
 * gone once the call returns.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace launcher_step_test {

// Fixed guest addresses, spaced so that the fields used at offsets of up to about a thousand bytes
// don't run into the next record.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x512000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharScene = 0x531000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot43 = 0x541000;
constexpr uint32_t kProjectile = 0x550000;

// Written out again here so that the tests state the expected offsets themselves. put_tables adds
// them to the step's address to build the jump tables.
constexpr uint32_t kReactOnEvent = 0x2B1, kReactAlways = 0x2C1, kCloseOnEvent = 0x3DC, kReactAndClear = 0x40D,
                   kAimAndLaunch = 0x439, kNothing = 0x9DB;

// Sets up an object whose step reaches the end of the common phase with no root motion and no
// event. Tests override only the fields they are about.
class LauncherStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVtable);
    // The step calls slot 43 through the vtable, so the fake's address goes into that entry, 172
    // bytes in.
    st32(kVtable + 4 * 43, kSlot43);
    fake(kSlot43, "Slot43");
    st32(kObj + 4, kScene);
    // The launcher's serial ID; 0x99 below is the character's. They differ so that a launch test
    // can tell which one landed in which projectile field.
    st32(kObj + 8, 0x45);
    st32(kObj + 16, kNode);
    // Points 4 bytes into the model, as the attachment list does. The step has to take the 4 off
    // again, which the root motion test checks.
    st32(kScene + 316, kModel + 4);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kScene + 216, {0.0f, 0.5f, 0.0f, 1.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(kChar + 4, kCharScene);
    st32(kChar + 8, 0x99);
    // Straight along -z from the object: the heading is pi, and with the half turn added it wraps
    // to 0, so an object at yaw 0 already faces the character.
    put_floats(kCharScene + 200, {0.0f, 0.0f, -4.0f, 1.0f});
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::BaseOverFrameRate, 0.25f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    // Several constants here differ from what their names say. A turn fraction of 0.5 and a speed
    // factor of 2 keep the expected values short.
    stf32(guest_data::FloatEighth, 0.5f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatThreeTenths, 0.3f);
    stf32(guest_data::FloatSixTenths, 2.0f);
    stf32(guest_data::NormaliseMinLength, 0.01f);
    stf32(guest_data::Float_3090CC, 1.0f);
    stf32(guest_data::FloatMinusQuarterPi, -std::numbers::pi_v<float> / 4);
    stf32(guest_data::FloatHalfPi, std::numbers::pi_v<float> / 2);
    // pops gives the argument bytes the callee removes from the stack. Fakes without it stand for
    // functions whose caller cleans up, or that take no stack arguments.
    axes_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    motion_ = &fake(guest_addr::AnimatedModel_QueryMotion, "Motion").pops(12);
    // Writes root_ into the output record, so a test picks the root rotation by setting that
    // member before the step.
    angles_ = &fake(guest_addr::Transform_GetAngles, "Angles").pops(8).does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, root_[i]);
    });
    // Wraps into -pi to pi and leaves the result on the x87 stack, where the step pops it.
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      double v = k.arg_f32(0);
      while (v > std::numbers::pi) v -= 2 * std::numbers::pi;
      while (v < -std::numbers::pi) v += 2 * std::numbers::pi;
      g.fpush(v);
    });
    broadcast_ = &fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
    react_ = &fake(guest_addr::LaunchingObject_ReactToNearbyCharacter, "React");
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    effect_ = &fake(guest_addr::RandomDirectionAndIdChoice, "Effect");
    typed_ = &fake(guest_addr::CreateTypedObject, "Typed").returns(0x560000);
    put_tables();
  }
  // Low table: animation 0x09000002 + i -> one of four bodies; high table likewise.
  void put_tables() {
    // Table entries are absolute addresses, so each body offset is added to the step's own
    // address.
    const uint32_t step = guest_addr::LaunchingObject_Step;
    put_words(guest_data::LaunchingObject_Step_JumpTable,
              {step + kReactOnEvent, step + kReactAlways, step + kCloseOnEvent, step + kNothing});
    put_words(guest_data::LaunchingObject_Step_JumpTableHigh,
              {step + kReactAndClear, step + kAimAndLaunch, step + kCloseOnEvent, step + kNothing});
    // The 96 and 149 entries fill both tables up to their last valid index. Cases repeat every
    // four animations: 0x09000005 has index 3 and does nothing.
    for (uint32_t i = 0; i < 96; ++i) st8(guest_data::LaunchingObject_Step_CaseIndex + i, static_cast<uint8_t>(i % 4));
    for (uint32_t i = 0; i < 149; ++i) st8(guest_data::LaunchingObject_Step_CaseIndexHigh + i, static_cast<uint8_t>(i % 4));
  }
  // Drops the calls of the common phase so that a test can compare just what the dispatched case
  // did. Order and repeats are kept.
  std::vector<std::string> log_without(std::initializer_list<const char*> skip) {
    std::vector<std::string> out;
    for (const std::string& s : call_log()) {
      bool keep = true;
      for (const char* k : skip) keep = keep && s != k;
      if (keep) out.push_back(s);
    }
    return out;
  }
  // All zero by default, which leaves the object's rotation as the test set it.
  std::vector<float> root_{0.0f, 0.0f, 0.0f, 0.0f};
  FakeGuestFunction *axes_, *motion_, *angles_, *broadcast_, *react_, *anim_, *effect_, *typed_;
};

// The empty call log shows that even the pre-step slot is not reached, and the cooldown at 1036
// keeps its value.
TEST_F(LauncherStepTest, WithoutACharacterNothingRuns) {
  st32(guest_data::ActiveCharacter, 0);
  stf32(kObj + 1036, 3.0f);
  EXPECT_EQ(call_this(LaunchingObject_Step, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(kObj + 1036), 3.0f);
}

TEST_F(LauncherStepTest, CommonPhaseCountsDownAndTurnsByTheRootMotion) {
  st32(kScene + 376, 0x09000070);  // in no table
  stf32(kObj + 1036, 0.125f);
  // Added to the fixture's rotation (0, 0.5, 0, 1), this gives (0.25, 1, -0.5, 1).
  root_ = {0.25f, 0.5f, -0.5f, 0.0f};
  // Set beforehand so that the step's clearing of the flag can be seen.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(LaunchingObject_Step, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The exact list fixes the order of the common phase. The single wrap is the one for the
  // rotation copy; the aiming case would add more.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot43", "Axes", "Motion", "Angles", "Wrap"}));
  EXPECT_EQ(axes_->call(0).args[0], kObj + 1044);
  EXPECT_EQ(motion_->call(0).ecx, kModel);
  EXPECT_EQ(motion_->call(0).args[1], 3u);
  EXPECT_EQ(motion_->call(0).args[2], 3u);
  // The angles have to be taken from the transform inside the motion record, 16 bytes after its
  // start.
  EXPECT_EQ(angles_->call(0).ecx, motion_->call(0).args[0] + 16);
  EXPECT_EQ(angles_->call(0).args[1], 4u);
  EXPECT_EQ(ldf32(kObj + 1036), -0.125f);  // no lower clamp
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.25f, 1.0f, -0.5f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0);

  stf32(kObj + 1036, 0.0f);  // equal to zero: not counted
  EXPECT_EQ(call_this(LaunchingObject_Step, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1036), 0.0f);
}

// Uses an animation without a case, so nothing but the common phase can touch the event.
TEST_F(LauncherStepTest, FiringEventsBroadcastToTheAttachments) {
  st32(kScene + 376, 0x09000070);
  st32(kObj + 588, 0x1600002E);
  EXPECT_EQ(call_this(LaunchingObject_Step, kObj), 0);
  // The second step with the same event broadcasts again, which shows that the opening event stays
  // pending. The closing event after it is cleared.
  EXPECT_EQ(call_this(LaunchingObject_Step, kObj), 0);
  ASSERT_EQ(broadcast_->count(), 2u);
  EXPECT_EQ(broadcast_->call(1).ecx, kScene);
  EXPECT_EQ(broadcast_->call(1).args[0], 0x020000BAu);
  EXPECT_EQ(broadcast_->call(1).args[1], 0u);
  EXPECT_EQ(ld32(kObj + 588), 0x1600002Eu);
  st32(kObj + 588, 0x1600002F);
  EXPECT_EQ(call_this(LaunchingObject_Step, kObj), 0);
  EXPECT_EQ(broadcast_->call(2).args[1], 1u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
}

// Each row gives an animation, the event before, the calls expected of the case and the event
// afterwards. Low index 0 and high index 0 both react to the step event, but only the high one
// clears it.
TEST_F(LauncherStepTest, DispatchRunsTheCaseTheTableNames) {
  struct Case {
    uint32_t anim, event;
    std::vector<std::string> calls;
    uint32_t event_after;
  };
  for (const Case& k : {Case{0x09000002, 0x16000004, {"React"}, 0x16000004},       // low index 0
                        Case{0x09000002, 0, {}, 0},
                        Case{0x09000003, 0, {"React"}, 0},                          // low index 1
                        Case{0x09000004, 0x16000004, {"Anim"}, 0},                  // low index 2
                        Case{0x09000005, 0x16000004, {}, 0x16000004},               // low index 3
                        Case{0x09000091, 0x16000004, {"React"}, 0},                 // high index 0
                        Case{0x09000091, 0x16000003, {}, 0x16000003},
                        Case{0x09000093, 0x16000004, {"Anim"}, 0},                  // high index 2
                        Case{0x09000062, 0x16000004, {}, 0x16000004},               // outside
                        Case{0x09000090, 0x16000004, {}, 0x16000004},
                        Case{0x09000126, 0x16000004, {}, 0x16000004}}) {
    // Without this, the log and the fakes' call lists would carry over from earlier rows, and
    // call(0) below would not be this row's call.
    clear_calls();
    st32(kScene + 376, k.anim);
    st32(kObj + 588, k.event);
    EXPECT_EQ(call_this(LaunchingObject_Step, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(log_without({"Slot43", "Axes", "Motion", "Angles", "Wrap"}), k.calls) << std::hex << k.anim;
    EXPECT_EQ(ld32(kObj + 588), k.event_after) << std::hex << k.anim;
    // Both tables lead to the same closing body, so the requested animation is checked for either
    // one.
    if (!k.calls.empty() && k.calls[0] == "Anim") {
      EXPECT_EQ(anim_->call(0).args[0], 0x09000125u);
    }
  }
}

TEST_F(LauncherStepTest, FinishingAnimationLeavesItsObjectOnTheStepEvent) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
  st32(kScene + 376, 0x09000073);
  // An opening event still broadcasts in the common phase, but the finishing case waits for the
  // step event alone.
  st32(kObj + 588, 0x1600002E);
  EXPECT_EQ(call_this(LaunchingObject_Step, kObj), 0);  // another event: nothing made
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(typed_->count(), 0u);

  struct Case {
    uint32_t node, id;
    bool effect;
  };
  // The rows are a usable effect ID, the empty ID of the right class, an ID of another class, and
  // no resource node at all. Only the first makes the effect; the typed object is made in all
  // four.
  for (const Case& k : {Case{kNode, 0x50000012, true}, Case{kNode, 0x50000000, false}, Case{kNode, 0x51000012, false},
                        Case{0, 0, false}}) {
    clear_calls();
    st32(kObj + 16, k.node);
    st32(kNode + 60, k.id);
    st32(kObj + 588, 0x16000004);
    EXPECT_EQ(call_this(LaunchingObject_Step, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(effect_->count(), k.effect ? 1u : 0u);
    if (k.effect) {
      const FakeCall& e = effect_->call(0);
      EXPECT_EQ(e.arg_f32(0), 1.0f);
      EXPECT_EQ(e.arg_f32(2), 3.0f);
      EXPECT_EQ(e.args[4], 0x50000012u);
      EXPECT_EQ(e.args[5], 1u);
      // The yaw comes from the fixture's 0.5, since no root motion is added.
      EXPECT_EQ(e.arg_f32(6), 0.5f);
    }
    ASSERT_EQ(typed_->count(), 1u);
    const FakeCall& t = typed_->call(0);
    EXPECT_EQ(t.args[0], 0x01000157u);
    EXPECT_EQ(t.args[1], 0x0400006Au);
    EXPECT_EQ(t.arg_f32(3), 2.0f);
    // The finishing case leaves the step event set.
    EXPECT_EQ(ld32(kObj + 588), 0x16000004u);
  }
}

// Selects the aiming case and makes the launch predictable: a fixed launch point at (0, 1, 0), a
// random draw of 0 and an offset vector of zero, so there is no lead unless a test changes it.
class LauncherAimTest : public LauncherStepTest {
 protected:
  void SetUp() override {
    LauncherStepTest::SetUp();
    st32(kScene + 376, 0x09000092);  // high index 1: aim and launch
    // The reload value. The cooldown set to 1 next would count down to 0.75, so finding 6
    // afterwards proves that the reload was written over it.
    stf32(kObj + 1032, 6.0f);
    stf32(kObj + 1036, 1.0f);
    stf32(kScene + 220, 0.0f);
    // Writes the launch point into the second argument and reports success through eax. A result
    // of 0 would end the launch there.
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[1] + 4 * i, std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}[i]);
      g.g_eax = 1;
    });
    // With a draw of 0 the lead speed is just the base constant, 2 in this fixture.
    random_ = &fake(guest_addr::Random_Float, "Random").returns_st0(0.0);
    arcsin_ = &fake(guest_addr::ClampedArcSin, "ArcSin").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::asin(static_cast<double>(k.arg_f32(0))));
    });
    offset_ = &fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 0.0f);
      // The step reads the vector through the returned address, so the fake has to hand it back in
      // eax.
      g.g_eax = k.args[0];
    });
    // The two rotation fakes fill their outputs with different marks, 0.5 and 0.25, so a test can
    // see that the second one got the result of the first and that its own output was launched.
    rot_x_ = &fake(guest_addr::RotateVectorAboutX, "RotX").does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 0.5f);
    });
    rot_y_ = &fake(guest_addr::RotateVectorAboutY, "RotY").does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 0.25f);
    });
    create_ = &fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).does(
        [this](GuestContext& g, const FakeCall& k) {
          // Copied at the time of the call, because the position lies in the step's frame and is
          // not valid after it. The motion and rotation fakes below do the same.
          launch_pos_ = floats_at(k.args[2], 4);
          g.g_eax = kProjectile;
        });
    set_motion_ = &fake(guest_addr::Character_SetMotionFromVector, "SetMotion").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { launch_motion_ = floats_at(k.args[0], 4); });
    set_rot_ = &fake(guest_addr::ObjectModel_SetVector216, "SetRotation").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { launch_rot_ = floats_at(k.args[0], 4); });
  }
  std::vector<float> launch_pos_, launch_motion_, launch_rot_;
  FakeGuestFunction *query_, *random_, *arcsin_, *offset_, *rot_x_, *rot_y_, *create_, *set_motion_, *set_rot_;
};

TEST_F(LauncherAimTest, TurnsAFractionTowardsTheCharacterAndHoldsTheCooldown) {
  put_floats(kCharScene + 200, {4.0f, 0.0f, 0.0f, 1.0f});  // H = pi/2; H + pi wraps to -pi/2
  EXPECT_EQ(call_this(LaunchingObject_Step, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kObj + 1036), 6.0f);
  // From yaw 0 the difference is -pi/2, and half of it is -pi/4.
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), -std::numbers::pi_v<float> / 4);  // half of the way
  EXPECT_EQ(ld8(kScene + 126), 0);
  // Without an opening event the case only turns and reloads; it doesn't ask for the launch point.
  EXPECT_EQ(query_->count(), 0u);

  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(call_this(LaunchingObject_Step, kObj), 0);
  EXPECT_EQ(anim_->calls().back().args[0], 0x09000125u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // The second step starts from -pi/4, has -pi/4 left to go and takes half of that: -pi/4 - pi/8 =
  // -3pi/8.
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), -3 * std::numbers::pi_v<float> / 8);
  EXPECT_EQ(create_->count(), 0u);
}

TEST_F(LauncherAimTest, AFailedPointQueryKeepsTheEventForTheNextStep) {
  st32(kObj + 588, 0x1600002E);
  // Replaces the fixture's successful query with one that returns 0. The random draw comes after
  // the query, so a failed try must not use one up.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  EXPECT_EQ(call_this(LaunchingObject_Step, kObj), 0);
  EXPECT_EQ(ld32(kObj + 588), 0x1600002Eu);
  EXPECT_EQ(random_->count(), 0u);
  EXPECT_EQ(create_->count(), 0u);
}

TEST_F(LauncherAimTest, LaunchesAtTheCharacterWithoutALeadAtItsHeight) {
  // Launch point (0, 1, 0); character at (0, 1, -4): V = (0, 0, -4), no vertical part, no lead.
  put_floats(kCharScene + 200, {0.0f, 1.0f, -4.0f, 1.0f});
  st32(kObj + 588, 0x1600002E);  // yaw 0: the heading to it plus the half turn wraps to about 0
  EXPECT_EQ(call_this(LaunchingObject_Step, kObj), 0);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // The draw is made even though the level shot doesn't use it, so the random sequence moves on by
  // one for every launch.
  EXPECT_EQ(random_->count(), 1u);
  // The vertical part of the direction is 0, which is not above the minimum of 0.01, so the offset
  // position is not asked for.
  EXPECT_EQ(offset_->count(), 0u);
  EXPECT_EQ(rot_x_->count(), 0u);
  EXPECT_EQ(launch_pos_, (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
  // out = (0, 0, -1, 0) at the speed factor 2
  EXPECT_EQ(launch_motion_, (std::vector<float>{0.0f, 0.0f, -2.0f, 0.0f}));
  // The target field holds the character's ID and the launcher field the object's own, as set in
  // the fixture.
  EXPECT_EQ(ld32(kProjectile + 1028), 0x99u);
  EXPECT_EQ(ld32(kProjectile + 1032), 0x45u);
  EXPECT_EQ(ldf32(kProjectile + 1056), 0.25f);
  EXPECT_EQ(launch_rot_.size(), 4u);
}

// Takes the lead path, but the zero offset makes the predicted position the character's own, so
// the result is V / |V| at the speed factor.
TEST_F(LauncherAimTest, WithACharacterAtRestTheLeadAimsAtItsPosition) {
  // V = (0, 2, -4); the offset position is 0, so the predicted position is the character's own.
  put_floats(kCharScene + 200, {0.0f, 3.0f, -4.0f, 1.0f});
  st32(kObj + 588, 0x1600002E);
  EXPECT_EQ(call_this(LaunchingObject_Step, kObj), 0);
  EXPECT_EQ(offset_->count(), 1u);
  EXPECT_EQ(offset_->call(0).ecx, kChar);
  EXPECT_EQ(rot_x_->count(), 0u);
  const double len = std::sqrt(20.0);
  // The vertical part is 2 / 4.472 = 0.447. At the factor of 2 the launched y is 4 / 4.472 =
  // 0.894, and z is -8 / 4.472 = -1.789.
  EXPECT_FLOAT_EQ(arcsin_->call(0).arg_f32(0), static_cast<float>(2.0 / len));
  ASSERT_EQ(launch_motion_.size(), 4u);
  EXPECT_FLOAT_EQ(launch_motion_[1], static_cast<float>(4.0 / len));
  EXPECT_FLOAT_EQ(launch_motion_[2], static_cast<float>(-8.0 / len));
  EXPECT_EQ(launch_motion_[3], 0.0f);
}

TEST_F(LauncherAimTest, OutsideThePitchWindowItLaunchesAlongItsOwnFacing) {
  // The window of the aimed pitch is (-pi/4, pi/2): straight below gives about -pi/2.
  put_floats(kCharScene + 200, {0.0f, -9.0f, -0.001f, 1.0f});
  st32(kObj + 588, 0x1600002E);
  EXPECT_EQ(call_this(LaunchingObject_Step, kObj), 0);
  EXPECT_EQ(offset_->count(), 1u);  // a vertical part: the lead is computed
  ASSERT_EQ(rot_x_->count(), 1u);
  EXPECT_EQ(rot_x_->call(0).arg_f32(3), -1.0f);
  // The pitch handed to the rotation is still the one towards the target, although it lies outside
  // the window.
  EXPECT_LT(rot_x_->call(0).arg_f32(5), -1.5f);
  ASSERT_EQ(rot_y_->count(), 1u);
  EXPECT_EQ(rot_y_->call(0).arg_f32(1), 0.5f);
  // The y rotation's mark of 0.25 times the speed factor of 2, so the launched vector is the
  // rotated facing and not the aimed direction.
  EXPECT_EQ(launch_motion_, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
}

// The offsets stay on the x87 stack where no call intervenes: the heading's offset (object at
// (-0.76, 0, -0.41), the character at (1.17, 2.51, -5.99)) gives the new yaw 0xBE2A7EBA at 0x037F
// (0xBE2A7EAA with it rounded to floats, and at 0x007F); V, the lead S and the predicted position
// (draw 0.871, offset (-0.58, -0.57, 0.96), lead factor 2.68) give the motion below (its x and z
// come out 0xBFBA303A and 0x3F0970F8 with them rounded at 0x037F). Worked out with exact
// fractions from the double arctangent, each step rounded to 53 or 24 bits, the stores to float.
TEST_F(LauncherAimTest, AimFromUnroundedOffsets) {
  // The control word selects the precision of the x87 arithmetic, so each row has its own expected
  // bit patterns for the yaw and the three motion components.
  const struct {
    uint16_t cw;
    uint32_t yaw, mx, my, mz;
  } cases[] = {{0x037F, 0xBE2A7EBAu, 0xBFBA303Bu, 0xBFA1B392u, 0x3F0970F6u},
               {0x007F, 0xBE2A7EAAu, 0xBFBA3039u, 0xBFA1B392u, 0x3F0970F1u}};
  // These limits are wider than any wrapped turn or arcsine, so the aimed direction itself is
  // launched and its rounding shows in the motion. The rotation fakes would hide it.
  stf32(guest_data::Float_3090CC, 10.0f);
  stf32(guest_data::FloatMinusQuarterPi, -2.0f);
  stf32(guest_data::FloatHalfPi, 2.0f);
  put_floats(kScene + 200, {-0.76f, 0.0f, -0.41f, 1.0f});
  put_floats(kCharScene + 200, {1.17f, 2.51f, -5.99f, 1.0f});
  stf32(kChar + 1816, 2.68f);
  random_->returns_st0(0.871);
  fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([](GuestContext& g, const FakeCall& k) {
    const float off[4] = {-0.58f, -0.57f, 0.96f, 0.0f};
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, off[i]);
    g.g_eax = k.args[0];
  });
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // The step writes the new yaw back and consumes the event, so both are restored to start each
    // row from the same state.
    put_floats(kScene + 216, {0.0f, 0.0f, 0.0f, 1.0f});
    st32(kObj + 588, 0x1600002E);
    call_this(LaunchingObject_Step, kObj);
    EXPECT_EQ(ld32(kScene + 220), k.yaw) << std::hex << k.cw;
    ASSERT_EQ(launch_motion_.size(), 4u);
    // Compared as bits, since the rows differ only in the last places and a tolerant float
    // comparison could accept either one.
    EXPECT_EQ(bits(launch_motion_[0]), k.mx) << std::hex << k.cw;
    EXPECT_EQ(bits(launch_motion_[1]), k.my) << std::hex << k.cw;
    EXPECT_EQ(bits(launch_motion_[2]), k.mz) << std::hex << k.cw;
    EXPECT_EQ(bits(launch_motion_[3]), 0u) << std::hex << k.cw;
  }
}

// Calls the launch directly, first with a factory that returns nothing and then with one that
// returns an object. A single vector serves as position, direction and orientation.
TEST_F(LauncherAimTest, LaunchProjectileWithoutAnObjectWritesNothing) {
  create_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  constexpr uint32_t kP = 0x570000;
  // The 12 is the size of the three arguments taken off the stack, the same with and without an
  // object.
  EXPECT_EQ(call_this(LaunchingObject_LaunchProjectile, kObj, kP, kP, kP), 12);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory"}));
  EXPECT_EQ(create_->call(0).args[0], 0x4100016Eu);
  EXPECT_EQ(create_->call(0).args[1], 0x41000001u);

  create_->does([](GuestContext& g, const FakeCall&) { g.g_eax = kProjectile; });
  // Bits already set must survive: 0x30 with bit 0 added is 0x31.
  st32(kProjectile + 1024, 0x30);
  put_floats(kP, {1.0f, -1.0f, 0.5f, 0.0f});
  EXPECT_EQ(call_this(LaunchingObject_LaunchProjectile, kObj, kP, kP, kP), 12);
  EXPECT_EQ(ld32(kProjectile + 1024), 0x31u);
  // The direction is scaled by the factor of 2, while the same vector passed as the orientation
  // arrives unscaled.
  EXPECT_EQ(launch_motion_, (std::vector<float>{2.0f, -2.0f, 1.0f, 0.0f}));
  EXPECT_EQ(launch_rot_, (std::vector<float>{1.0f, -1.0f, 0.5f, 0.0f}));
}

}  // namespace launcher_step_test
