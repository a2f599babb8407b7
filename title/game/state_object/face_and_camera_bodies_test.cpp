/*
 * Checks the bodies of opponent states 11, 12 and 13 by running TwentyFiveStateObject_Update over
 * an object laid out in guest memory. The fixtures point the states' jump table entries at those
 * bodies, write the positions and globals they read, and fake routines they call. A test sets the
 * event word at kObj + 588, calls run(), then compares object fields, arguments the fakes recorded
 * and the call order. run() clears the recorded calls and rewrites the state at kObj + 956, so
 * counts cover one update, while other fields carry over between runs unless the test resets them.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "title/game/state_object/fake_opponent.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_state_object.h"

namespace face_and_camera_bodies_test {

using namespace fake_opponent;

// Fixture for state 11. The opponent stands at the origin, so the character's x and z are directly
// the offset to turn towards, and Float_31749C = 0.5 is the factor that turns the angle into a
// weight.
class FaceTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    route(11, 0x5B2);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    stf32(guest_data::Float_315094, 0.9f);
    stf32(guest_data::FloatHalfPi, std::numbers::pi_v<float> / 2);
    stf32(guest_data::Float_31749C, 0.5f);
    fake(guest_addr::Object_GetModelVector216, "Orientation").pops(4).does([this](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {0.0f, -0.25f, 0.0f, 0.0f});  // yaw + 0.25 = 0: facing -z
    });
    // The weights arrive by pointer, so they are copied during the call; the memory behind the
    // pointer may be reused once the update goes on.
    delta_ = &fake(guest_addr::GameObject_ApplyModelDelta, "Delta").pops(8).does([this](GuestContext&,
                                                                                       const FakeCall& k) {
      weights_ = floats_at(k.args[1], 4);
    });
    choose_ = &fake(guest_addr::TwentyFiveStateObject_ChooseNextAction, "Choose").pops(4);
  }
  std::vector<float> weights_;
  FakeGuestFunction *delta_, *choose_;
};

// Facing -z, a character at +x gives 0x090001D3 and one at -x gives 0x090001D4. Straight behind
// has no side, and that tie goes to 0x090001D4.
TEST_F(FaceTest, EventsChooseTheTurnAndItsWeight) {
  struct Case {
    float x, z;
    uint32_t anim;
    float weight;
  };
  // The expected weight for (-5, -5): the cosine is 1/√2, rounded to float at each store, its
  // arccosine is pi/4, and half of that is about 0.3927.
  const float quarter = static_cast<float>(0.5 * std::acos(static_cast<double>(static_cast<float>(
                                                     static_cast<float>(-1.0 / std::sqrt(2.0)) * -1.0f))));
  // Ahead; to the side (the arccosine of 0 lies just below the f32 half pi: the weight follows the
  // angle); behind and to the other side (pi/4); straight behind (pi: the weight stays 1).
  for (const Case& k : {Case{0.0f, -5.0f, 0x090000F1, 1.0f}, Case{5.0f, 0.0f, 0x090001D3, 0.5f * std::numbers::pi_v<float> / 2},
                        Case{-5.0f, -5.0f, 0x090001D4, quarter}, Case{0.0f, 5.0f, 0x090001D4, 1.0f}}) {
    // Both events must give the same result. The body clears the event word, so it is written
    // again before each run.
    for (uint32_t ev : {0x16000004u, 0x16000024u}) {
      put_floats(kCharScene + 200, {k.x, 0.0f, k.z, 1.0f});
      // 7 is a weight no case expects, so the ahead and straight-behind cases pass only if the
      // body itself stores 1.
      stf32(kObj + 2812, 7.0f);
      st32(kObj + 588, ev);
      EXPECT_EQ(run(11), 2u);
      EXPECT_EQ(ld32(kObj + 588), 0u);
      ASSERT_EQ(anim_->count(), 1u) << k.x << "," << k.z;
      EXPECT_EQ(anim_->call(0).args[0], k.anim) << k.x << "," << k.z;
      EXPECT_NEAR(ldf32(kObj + 2812), k.weight, 1e-6) << k.x << "," << k.z;
      EXPECT_EQ(weights_[1], ldf32(kObj + 2812));  // the new weight is applied at once
    }
  }
}

// An event that picks no turn stays in the event word, requests no animation and leaves the stored
// weight alone. The model delta is still applied with the old weight, 0.3, before the next action
// is chosen.
TEST_F(FaceTest, OtherEventsOnlyTurnAndChoose) {
  put_floats(kCharScene + 200, {3.0f, 0.0f, 4.0f, 1.0f});
  st32(kObj + 588, 0x1600001A);
  stf32(kObj + 2812, 0.3f);
  EXPECT_EQ(run(11), 2u);
  EXPECT_EQ(ld32(kObj + 588), 0x1600001Au);
  EXPECT_EQ(anim_->count(), 0u);
  EXPECT_EQ(weights_, (std::vector<float>{0.0f, 0.3f, 0.0f, 0.0f}));
  EXPECT_EQ(delta_->call(0).args[0], 1u);
  EXPECT_EQ(choose_->call(0).ecx, kObj);
  // The choice receives the squared ground distance, 3² + 4² = 25, and not the distance 5.
  EXPECT_EQ(choose_->call(0).arg_f32(0), 25.0f);
  std::vector<std::string> tail = call_log().last(4);
  EXPECT_EQ(tail, (std::vector<std::string>{"Delta", "Choose", "NodeStep", "DropFinished"}));
}

// The direction to the character is normalised by the kept length (the components stored), the
// cosine with the forward axis summed on the x87 stack, and the weight K × acos(cosine) stored,
// the arccosine as the runtime forms it (atan2(√((1 - x)(1 + x)), x)). The forward axis (0.6, 0,
// 0.8) comes from the transform. Expected bits from exact fractions, each x87 step rounded to 53 or
// 24 bits, atan2 of the C library, the stores to floats.
TEST_F(FaceTest, TurnWeightFromTheKeptCosine) {
  fake(guest_addr::Xgx_VectorTransform, "Forward").pops(12).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {0.6f, 0.0f, 0.8f, 0.0f});
    g.g_eax = k.args[0];
  });
  struct Case {
    float x, z, k;
    uint16_t cw;
    uint32_t weight;
  };
  // In the first pair the cosine is about 0.892 and the angle about 0.469, so K = 0.678 gives
  // about 0.318. Control word 0x007F selects 24-bit rounding, which moves that result by two units
  // in the last place; the second pair gives the same bits either way.
  const Case cases[] = {
      {0x1.463d1p+1f, 0x1.41be88p+0f, 0x1.5b3528p-1f, 0x037F, 0x3EA2E687},
      {0x1.463d1p+1f, 0x1.41be88p+0f, 0x1.5b3528p-1f, 0x007F, 0x3EA2E685},
      {0x1.24284p+1f, 0x1.10067ep+0f, 0x1.9e8238p-2f, 0x037F, 0x3E4BC487},
      {0x1.24284p+1f, 0x1.10067ep+0f, 0x1.9e8238p-2f, 0x007F, 0x3E4BC487},
  };
  for (const Case& k : cases) {
    put_floats(kCharScene + 200, {k.x, 0.0f, k.z, 1.0f});
    // Replaces the fixture's factor of 0.5 with the row's own K.
    stf32(guest_data::Float_31749C, k.k);
    st32(kObj + 588, 0x16000004);
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(run(11), 2u);
    EXPECT_EQ(anim_->call(0).args[0], 0x090001D4u) << std::hex << k.cw;  // turning left
    EXPECT_EQ(ld32(kObj + 2812), k.weight) << std::hex << k.cw << " " << k.x;
  }
}

// The prologue's squared ground distance keeps its two squares on the x87 stack; the sum is stored
// and handed to the next-action choice. Expected bits from exact fractions, each step rounded to 53
// or 24 bits, the stores to floats.
TEST_F(FaceTest, SquaredDistanceKeepsItsSquaresOnTheX87Stack) {
  // The offsets are about 3.009 in x and 2.316 in z, so the sum is about 9.055 + 5.363 = 14.418.
  // The two precisions differ only in its last bit, hence the comparison of raw words.
  put_floats(kScene + 200, {-0x1.b34da6p+0f, 0.0f, -0x1.de8408p-2f, 1.0f});
  put_floats(kCharScene + 200, {-0x1.2d69f6p+2f, 0.0f, -0x1.643c14p+1f, 1.0f});
  // This event is not consumed by state 11, so writing it once serves both runs.
  st32(kObj + 588, 0x1600001A);
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x4166B067}, {0x007F, 0x4166B068}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(run(11), 2u);
    EXPECT_EQ(choose_->call(0).args[0], want) << std::hex << cw;
  }
}

// Fixture for states 12 and 13, which share the camera distance, the shake and rumble cue and the
// contact check. By default there is no contact, the attachment query succeeds and the character's
// flags test gives 0.
class CameraBodyTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    route(12, 0x958);
    route(13, 0xB3F);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    stf32(guest_data::FloatFive, 5.0f);
    // On the ground this point is √(3² + 4²) = 5 from the opponent; the height of 10 must not
    // enter the distance.
    fake(guest_addr::FocusCamera_GetPoint, "CameraPoint").pops(4).does([this](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {3.0f, 10.0f, 4.0f, 1.0f});
    });
    first_ = &fake(guest_addr::SceneObject_GetFirstAttachment, "First").returns(kItem);
    motion_ = &fake(guest_addr::AnimatedModel_QueryMotion, "Motion").pops(12);
    face_ = &fake(guest_addr::Object_SetModelVector216, "Face").pops(16);
    shake_ = &fake(guest_addr::FocusCamera_Shake, "Shake").pops(12);
    rumble_ = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    // Only the low byte of the result counts as contact, so 0x100 means no hit. A body that tested
    // the whole register would report one.
    touch_ = &fake(guest_addr::Object_TouchesActiveCharacter, "Touch").returns(0x100);
    value_ = &slot_fake(32, 0, "Value").returns(0x66);
    // Keeps the six stack words and ESI as they stand at the moment of the call, since ESI is
    // restored before run() returns.
    report_ = &char_slot_fake(121, 24, "Report").does([this](GuestContext& g, const FakeCall& k) {
      report_words_ = std::vector<uint32_t>(k.args, k.args + 6);
      report_esi_ = g.g_esi;
    });
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
    enter_ = &fake(guest_addr::TwentyFiveStateObject_EnterState22, "Enter22");
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1).does(
        [this](GuestContext&, const FakeCall& k) { put_floats(k.args[1], {2.0f, 9.0f, 6.0f, 1.0f}); });
    linked_ = &fake(guest_addr::TwentyFiveStateObject_CreateLinked4100015E, "Linked").pops(4).returns(0x321).does(
        [this](GuestContext&, const FakeCall& k) { spawn_pos_ = floats_at(k.args[0], 4); });
    aimed_ = &fake(guest_addr::TwentyFiveStateObject_CreateAimed4100015B, "Aimed").pops(4);
    st32(guest_data::PadManagerObject, 0x6A0000);
    st8(guest_data::ActivePadIndex, 2);
    // The height given to a linked spawn, in place of the queried point's own y.
    stf32(kNode + 8, -3.0f);
    fill_durations();
    st32(guest_data::DurationRowSelector, 2);
    st32(kObj + 1028, 1);
    st32(kObj + 1032, 0);
    // A recognisable old value, so a test can tell whether a launch replaced the stored spawn.
    st32(kObj + 2788, 0x55);
    stf32(guest_data::GameClock, 40.0f);
  }
  std::vector<uint32_t> report_words_;
  uint32_t report_esi_ = 0;
  std::vector<float> spawn_pos_;
  FakeGuestFunction *first_, *motion_, *face_, *shake_, *rumble_, *touch_, *value_, *report_, *flags_, *enter_, *query_,
      *linked_, *aimed_;
};

TEST_F(CameraBodyTest, WatchMeasuresTurnsAndWaits) {
  EXPECT_EQ(run(12), 2u);
  EXPECT_EQ(ldf32(kObj + 1044), 10.0f);  // 5 to the camera, plus five
  EXPECT_EQ(first_->call(0).ecx, kScene);
  EXPECT_EQ(motion_->call(0).ecx, kItem);
  EXPECT_EQ(motion_->call(0).args[0], frame_base() + 108);
  EXPECT_EQ(motion_->call(0).args[1], 3u);
  EXPECT_EQ(motion_->call(0).args[2], 3u);
  EXPECT_EQ(face_->call(0).args[0], 0u);
  // The turn uses the value the AngleLerp fake leaves in ST0.
  EXPECT_EQ(face_->call(0).arg_f32(1), 0.75f);
  EXPECT_EQ(face_->call(0).args[2], 0u);
  EXPECT_EQ(touch_->call(0).args[0], kScene);
  EXPECT_EQ(touch_->call(0).args[1], kObj + 1052);
  EXPECT_EQ(ld32(kObj + 956), 12u);
  EXPECT_EQ(shake_->count() + rumble_->count() + report_->count(), 0u);
  // The event 0x16000004: the timed state 8 with w0.
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(run(12), 2u);
  EXPECT_EQ(ld32(kObj + 956), 8u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(anim_->call(0).args[0], 0x090000F1u);
  // Row 2, phase 1, step 0, word 0 gives 1 + 2 + 0.1 = 3.1, stored next to the clock value at
  // which the timed state began.
  EXPECT_EQ(floats_at(kObj + 1272, 2), (std::vector<float>{duration_value(2, 1, 0, 0), 40.0f}));
}

TEST_F(CameraBodyTest, WatchDistanceKeepsTheRootOnTheX87Stack) {
  // √(x² + z²) + 5 with the squares, sum and root kept; the distance is stored. Expected bits from
  // exact fractions, each step rounded to 53 or 24 bits, the stores to floats.
  fake(guest_addr::FocusCamera_GetPoint, "CameraPoint").pops(4).does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {0x1.9a845cp+1f, 10.0f, 0x1.9bf9a2p-1f, 1.0f});
  });
  // The offsets are about 4.884 and 2.049, so the root is about 5.296 and the stored distance
  // about 10.296.
  put_floats(kScene + 200, {-0x1.ad28a6p+0f, 0.0f, 0x1.6d41bp+1f, 1.0f});
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x4124BC4D}, {0x007F, 0x4124BC4E}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(run(12), 2u);
    EXPECT_EQ(ld32(kObj + 1044), want) << std::hex << cw;
  }
}

TEST_F(CameraBodyTest, WatchFireCueAndContact) {
  st32(kObj + 588, 0x1600001A);
  touch_->returns(1);
  EXPECT_EQ(run(12), 2u);
  EXPECT_EQ(ld32(kObj + 956), 10u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // One shake comes from the cue and one from the contact, with equal arguments; the call order
  // below tells them apart.
  ASSERT_EQ(shake_->count(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(shake_->call(i).arg_f32(0), 0.25f);
    EXPECT_EQ(shake_->call(i).args[1], 0x3F91361Eu);
    EXPECT_EQ(shake_->call(i).args[2], 70u);
  }
  EXPECT_EQ(rumble_->call(0).ecx, 0x6A0000u);
  EXPECT_EQ(rumble_->call(0).args[0], 2u);
  EXPECT_EQ(rumble_->call(0).args[1], 128u);
  EXPECT_EQ(rumble_->call(0).args[2], 8u);
  EXPECT_EQ(report_->call(0).ecx, kChar);
  EXPECT_EQ(report_words_, (std::vector<uint32_t>{32, 0, 1, kObj + 1052, 0x66, 0}));
  // Skips the calls made before the cue. The contact's value must be fetched before the report
  // that carries it.
  std::vector<std::string> mid = call_log().from(7);
  EXPECT_EQ(mid, (std::vector<std::string>{"Shake", "Rumble", "Touch", "Value", "Report", "Shake", "NodeStep",
                                           "DropFinished"}));
  // A hit wins over the event 0x16000004, which stays.
  st32(kObj + 588, 0x16000004);
  st32(kObj + 956, 12);
  EXPECT_EQ(run(12), 2u);
  EXPECT_EQ(ld32(kObj + 956), 10u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000004u);
}

TEST_F(CameraBodyTest, LaunchCreatesByStepAndEntersTheTimedState) {
  struct Case {
    uint32_t step, phase;
    uint32_t linked, aimed, spawned, state;
  };
  // Step 0 creates the linked object and stores its result, 0x321. Step 1 creates only the aimed
  // one and goes to state 16. Step 2 creates both but keeps the old 0x55, so a linked creation
  // alone does not imply a new stored value.
  for (const Case& k : {Case{0, 1, 1, 0, 0x321, 12}, Case{1, 2, 0, 1, 0x55, 16}, Case{2, 0, 1, 1, 0x55, 12}}) {
    st32(kObj + 1032, k.step);
    st32(kObj + 1028, k.phase);
    st32(kObj + 2788, 0x55);
    st32(kObj + 588, 0x1600001A);
    st8(kObj + 1295, 1);
    // Unlike the contact result, this one counts as set although its low byte is zero.
    flags_->returns(0x100);
    EXPECT_EQ(run(13), 2u);
    // State 13 stores the plain distance, without the five that state 12 adds.
    EXPECT_EQ(ldf32(kObj + 1044), 5.0f);
    EXPECT_EQ(query_->call(0).ecx, kScene);
    EXPECT_EQ(query_->call(0).args[0], 0x10000034u);
    EXPECT_EQ(query_->call(0).args[2], 16u);
    EXPECT_EQ(query_->call(0).args[3], 0u);
    EXPECT_EQ(linked_->count(), k.linked);
    EXPECT_EQ(aimed_->count(), k.aimed);
    if (k.linked != 0) {
      // x and z come from the queried attachment point (2, 9, 6); y is the node's -3.
      EXPECT_EQ(spawn_pos_, (std::vector<float>{2.0f, -3.0f, 6.0f, 1.0f}));
    }
    EXPECT_EQ(ld32(kObj + 2788), k.spawned);
    EXPECT_EQ(ld32(kObj + 956), k.state);
    EXPECT_EQ(ld8(kObj + 1295), 0u);
    EXPECT_EQ(anim_->call(0).args[0], 0x0900010Bu);
    // Launches take word 1 of the entry: step 0 in phase 1 gives 1 + 2 + 0.1 + 0 + 0.001 = 3.101.
    EXPECT_EQ(floats_at(kObj + 1272, 2), (std::vector<float>{duration_value(2, k.phase, k.step, 1), 40.0f}));
    EXPECT_EQ(shake_->call(0).arg_f32(0), 0.35f);
    EXPECT_EQ(shake_->call(0).args[2], 80u);
    EXPECT_EQ(rumble_->call(0).args[1], 89u);
    EXPECT_EQ(rumble_->call(0).args[2], 40u);
    EXPECT_EQ(flags_->call(0).args[0], 0x103u);
    EXPECT_EQ(touch_->count(), 0u);  // the character's flags hold the contact check back
  }
}

TEST_F(CameraBodyTest, LaunchWithoutThePointOnlyConsumesTheCue) {
  // A failed query drops the whole launch: the event is cleared and the state stays 13, so the cue
  // is not retried on the next update. The contact check still runs.
  query_->returns(0);
  st32(kObj + 588, 0x1600001A);
  EXPECT_EQ(run(13), 2u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(ld32(kObj + 956), 13u);
  EXPECT_EQ(shake_->count() + rumble_->count() + linked_->count() + anim_->count(), 0u);
  EXPECT_EQ(touch_->count(), 1u);
}

TEST_F(CameraBodyTest, LaunchThenContactInterruptsAndReports) {
  st32(kObj + 588, 0x1600001A);
  // With the flags test at 0 the contact check follows the launch in the same update. State 22 is
  // entered before the value is fetched and reported, and no second shake follows, unlike in state
  // 12.
  touch_->returns(1);
  // Whatever the contact value's routine leaves in ESI and EDI, the report goes out with the record
  // and the character's table taken before that call.
  value_->does([](GuestContext& g, const FakeCall&) {
    g.g_esi = 0xDEAD;
    g.g_edi = 0xBEEF;
  });
  EXPECT_EQ(run(13), 2u);
  EXPECT_EQ(enter_->call(0).ecx, kObj);
  EXPECT_EQ(report_words_, (std::vector<uint32_t>{32, 0, 1, kObj + 1052, 0x66, 0}));
  // The record address must be back in ESI by the time of the report, although the value routine
  // overwrote the register.
  EXPECT_EQ(report_esi_, kObj + 1052);
  std::vector<std::string> tail = call_log().last(7);
  EXPECT_EQ(tail, (std::vector<std::string>{"Flags", "Touch", "Enter22", "Value", "Report", "NodeStep",
                                            "DropFinished"}));
}

}  // namespace face_and_camera_bodies_test
