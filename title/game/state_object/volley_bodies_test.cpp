/*
 * Runs the volley and drop bodies through the opponent's update, with the guest functions they
 * call replaced by fakes that record arguments and write fixed positions. The fixture sets up one
 * scene: the opponent at the origin, the character at (2, 0, 10), the launch point at (2, 9, 6)
 * and the ground at -3, so expected launches and aims can be worked out by hand. Each test sets
 * the step, count or state in guest memory, raises an event, runs one update at a time and then
 * checks both the recorded calls and the fields left behind.
 */
#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "title/game/state_object/fake_opponent.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_state_object.h"

namespace volley_bodies_test {

using namespace fake_opponent;

// One recorded CreateFan4100011C call. The vectors are copied out during the call, because the
// guest frame they point into is reused by later updates.
struct FanCall {
  uint32_t n, mode;
  std::vector<float> launch, rot, aim;
};

class VolleyTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    // States 9, 20 and 21 all lead to the volley body; 9 exercises it without either of the state
    // tests inside it being meant.
    for (uint32_t s : {9u, 20u, 21u}) route(s, 0xD62);
    route(15, 0x124D);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kCharScene + 200, {2.0f, 0.0f, 10.0f, 1.0f});
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    put_floats(guest_data::LaunchHeightTable, {0.5f, 1.5f, 2.5f});
    // The ground height. It differs from the launch point's height of 9, so a test can tell which
    // of the two a spawn used.
    stf32(kNode + 8, -3.0f);
    fake(guest_addr::FocusCamera_GetPoint, "CameraPoint").pops(4).does([this](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {0.0f, 5.0f, 2.0f, 1.0f});
    });
    face_ = &fake(guest_addr::Object_SetModelVector216, "Face").pops(16);
    // The byte count given to pops covers the stack arguments that the callee removes, four bytes
    // each: 16 here for point, output, flags and the last zero. Returning 1 reports the point as
    // found.
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1).does(
        [this](GuestContext&, const FakeCall& k) { put_floats(k.args[1], {2.0f, 9.0f, 6.0f, 1.0f}); });
    shake_ = &fake(guest_addr::FocusCamera_Shake, "Shake").pops(12);
    rumble_ = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    linked_ = &fake(guest_addr::TwentyFiveStateObject_CreateLinked4100015E, "Linked").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { linked_pos_ = floats_at(k.args[0], 4); });
    fan_ = &fake(guest_addr::TwentyFiveStateObject_CreateFan4100011C, "Fan").pops(20).does(
        [this](GuestContext&, const FakeCall& k) {
          fans_.push_back({k.args[0], k.args[4], floats_at(k.args[1], 4), floats_at(k.args[2], 4),
                           floats_at(k.args[3], 4)});
        });
    // With no flags set and no touch reported, contact stays out of the way unless a test changes
    // these answers.
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
    touch_ = &fake(guest_addr::Object_TouchesActiveCharacter, "Touch").returns(0);
    enter_ = &fake(guest_addr::TwentyFiveStateObject_EnterState22, "Enter22");
    enter_keep_ = &fake(guest_addr::TwentyFiveStateObject_EnterState22NoRelease, "Enter22Keep");
    back_ = &fake(guest_addr::TwentyFiveStateObject_EnterState3Or4, "Back");
    value_ = &slot_fake(32, 0, "Value").returns(0x66);
    report_ = &char_slot_fake(121, 24, "Report");
    typed_ = &recording(guest_addr::CreateTypedObject, "Typed", 12, typed_args_);
    fill_durations();
    // Selects duration row 2. With the 1 stored in the next line, it supplies the first two
    // arguments of duration_value in the expectations below.
    st32(guest_data::DurationRowSelector, 2);
    st32(kObj + 1028, 1);
    stf32(guest_data::GameClock, 80.0f);
    put_floats(guest_data::DefaultOrientation, {0.0f, 0.25f, 0.0f, 0.0f});
  }
  // Raises the fire event and runs one update. The body clears the event, so it has to be raised
  // again for each cue.
  uint32_t cue(uint32_t state) {
    st32(kObj + 588, 0x1600001A);
    return run(state);
  }
  std::vector<float> linked_pos_;
  std::vector<FanCall> fans_;
  std::vector<std::vector<uint32_t>> typed_args_;
  FakeGuestFunction *face_, *query_, *shake_, *rumble_, *linked_, *fan_, *flags_, *touch_, *enter_, *enter_keep_,
      *back_, *value_, *report_, *typed_;
};

TEST_F(VolleyTest, StepTwoFiresGrowingFansThenClosesTheVolley) {
  st32(kObj + 1032, 2);
  st32(kObj + 2792, 0);
  for (uint32_t i = 0; i < 3; ++i) {
    // The fakes' call lists cover only the latest run, so call(0) is this cue's call, whereas
    // fans_ gathers entries across all three.
    EXPECT_EQ(cue(9), 2u);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    EXPECT_EQ(shake_->call(0).arg_f32(0), 0.35f);
    EXPECT_EQ(shake_->call(0).args[1], 0x3F91361Eu);
    EXPECT_EQ(shake_->call(0).args[2], 80u);
    EXPECT_EQ(rumble_->call(0).args[1], 89u);
    EXPECT_EQ(rumble_->call(0).args[2], 40u);
    EXPECT_EQ(ld32(kObj + 2792), i + 1);
  }
  ASSERT_EQ(fans_.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(fans_[i].n, i + 1);
    EXPECT_EQ(fans_[i].mode, 1u);
    EXPECT_EQ(fans_[i].launch, (std::vector<float>{2.0f, -2.0f, 6.0f, 1.0f}));  // ground + 1
    // Character minus point is (0, -9, 4, 0); the height is dropped and the rest is divided by its
    // length 4.
    EXPECT_EQ(fans_[i].aim, (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(fans_[i].rot[0], 0.0f);
    EXPECT_FLOAT_EQ(fans_[i].rot[1], static_cast<float>(std::atan2(-1.0, 0.0)));
  }
  EXPECT_EQ(ld32(kObj + 956), 12u);
  EXPECT_EQ(anim_->call(0).args[0], 0x0900010Bu);
  // Step 2 and word 1 pick the duration, and 80 is the game clock copied at the moment of closing.
  EXPECT_EQ(floats_at(kObj + 1272, 2), (std::vector<float>{duration_value(2, 1, 2, 1), 80.0f}));
  EXPECT_EQ(ldf32(kObj + 1044), 2.0f);
  EXPECT_EQ(face_->count(), 0u);  // not in state 20
}

TEST_F(VolleyTest, AimFromTheKeptLength) {
  // The aim (stored) normalised by 1 / √(z² + w² + x²) with the sum, root and factor kept; the yaw
  // is atan2(-z, x) of the stored aim. Expected bits from exact fractions, each x87 step rounded to
  // 53 or 24 bits, atan2 of the C library, the stores to floats.
  st32(kObj + 1032, 2);
  struct Case {
    float x, z;
    uint16_t cw;
    uint32_t ax, az, yaw;
  };
  // The same input under two control words. 0x007F selects 24-bit precision, which moves the last
  // bit of both aim components, while the yaw rounds to the same float.
  for (const Case& k : {Case{-0x1.72b94p+1f, -0x1.4a96f4p+2f, 0x037F, 0xBECD9EDE, 0xBF6A72C9, 0x3FFDF5C3},
                        Case{-0x1.72b94p+1f, -0x1.4a96f4p+2f, 0x007F, 0xBECD9EDF, 0xBF6A72CA, 0x3FFDF5C3}}) {
    put_floats(kCharScene + 200, {k.x, 0.0f, k.z, 1.0f});
    // Reset so that each case fires as a first cue and yields exactly one fan call.
    st32(kObj + 2792, 0);
    fans_.clear();
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(cue(9), 2u);
    ASSERT_EQ(fans_.size(), 1u);
    EXPECT_EQ(bits(fans_[0].aim[0]), k.ax) << std::hex << k.cw;
    EXPECT_EQ(bits(fans_[0].aim[2]), k.az) << std::hex << k.cw;
    EXPECT_EQ(bits(fans_[0].rot[1]), k.yaw) << std::hex << k.cw;
  }
}

TEST_F(VolleyTest, OtherStepsFireSingleShotsFromTheHeightTable) {
  st32(kObj + 1032, 0);
  st32(kObj + 2792, 0);
  for (uint32_t i = 0; i < 3; ++i) {
    // Facing happens only while the state field holds 20, and the third cue changes it to 12.
    st32(kObj + 956, 20);
    EXPECT_EQ(cue(20), 2u);
    EXPECT_EQ(face_->call(0).arg_f32(1), 0.75f);
  }
  // Three cues but two shots: the third is counted without a launch. The heights are 0.5 - 3 =
  // -2.5 and 1.5 - 3 = -1.5; the table's 2.5 is not used.
  ASSERT_EQ(fans_.size(), 2u);
  EXPECT_EQ(fans_[0].n, 1u);
  EXPECT_EQ(fans_[0].mode, 0u);
  EXPECT_EQ(fans_[0].launch[1], -2.5f);
  EXPECT_EQ(fans_[1].launch[1], -1.5f);
  EXPECT_EQ(ld32(kObj + 956), 12u);
  EXPECT_EQ(ld32(kObj + 2792), 3u);
}

TEST_F(VolleyTest, StateTwentyOneDropsOneLinkedObjectPerCue) {
  st32(kObj + 2792, 1);
  st32(kObj + 956, 21);
  EXPECT_EQ(cue(21), 2u);
  EXPECT_EQ(linked_pos_, (std::vector<float>{2.0f, -3.0f, 6.0f, 1.0f}));
  EXPECT_EQ(fans_.size(), 0u);
  // The count stays at its starting 1, since a state 21 cue is not part of the three-cue volley.
  EXPECT_EQ(ld32(kObj + 2792), 1u);
  EXPECT_EQ(ld32(kObj + 956), 21u);
  EXPECT_EQ(shake_->count(), 1u);
}

TEST_F(VolleyTest, CueWithoutThePointOrAtTheCharactersPoint) {
  query_->returns(0);
  st32(kObj + 2792, 0);
  EXPECT_EQ(cue(9), 2u);
  // The event is gone although nothing was fired.
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(shake_->count() + fan_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 2792), 0u);
  query_->returns(1);
  put_floats(kCharScene + 200, {2.0f, 0.0f, 6.0f, 1.0f});
  EXPECT_EQ(cue(9), 2u);
  // With the character at the launch point the length is 0, not above the minimum 0.001, so the
  // aim is left undivided and stays zero.
  EXPECT_EQ(fans_[0].aim, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(std::bit_cast<uint32_t>(fans_[0].rot[1]), 0x80000000u);  // atan2(-0, +0)
}

TEST_F(VolleyTest, EndedEventReturnsOrStartsTheTimedState) {
  st8(kObj + 1296, 1);
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(run(9), 2u);
  EXPECT_EQ(back_->call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(anim_->count(), 0u);
  // The same event with the phase open: the object goes to state 8 and the timer is loaded from
  // step 1, word 0.
  st8(kObj + 1296, 0);
  st32(kObj + 1032, 1);
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(run(9), 2u);
  EXPECT_EQ(ld32(kObj + 956), 8u);
  EXPECT_EQ(anim_->call(0).args[0], 0x090000F1u);
  EXPECT_EQ(floats_at(kObj + 1272, 2), (std::vector<float>{duration_value(2, 1, 1, 0), 80.0f}));
}

TEST_F(VolleyTest, ContactAfterTheCueInterruptsAndReports) {
  st32(kObj + 1032, 2);
  // Two cues already counted, so this one closes the volley and makes contact in the same update.
  st32(kObj + 2792, 2);
  touch_->returns(1);
  EXPECT_EQ(cue(9), 2u);
  EXPECT_EQ(ld32(kObj + 956), 12u);  // the volley closed; the fake entry keeps it
  EXPECT_EQ(enter_->count(), 1u);
  EXPECT_EQ(report_->call(0).args[3], kObj + 1052);
  EXPECT_EQ(report_->call(0).args[4], 0x66u);
  // The order matters: the closing animation comes first, then the flag test, the touch test and
  // the state entry, and only then the report.
  std::vector<std::string> tail = call_log().last(8);
  EXPECT_EQ(tail, (std::vector<std::string>{"Anim", "Flags", "Touch", "Enter22", "Value", "Report", "NodeStep",
                                            "DropFinished"}));
  // Flags 0x103 hold the contact back, not the cue.
  flags_->returns(0x100);
  // Back to 0 so that the next cue fires normally and shows that the flags stop just the touch
  // test.
  st32(kObj + 2792, 0);
  EXPECT_EQ(cue(9), 2u);
  EXPECT_EQ(fan_->count(), 1u);
  EXPECT_EQ(touch_->count(), 0u);
}

TEST_F(VolleyTest, DropCreatesAtTheGroundAndLoadsTheWaveCount) {
  // The wave count sits at byte 112 of the 128-byte row chosen by the selector, here row 2.
  st32(kObj + 2820 + 2 * 128 + 112, 9);
  EXPECT_EQ(cue(15), 2u);
  ASSERT_EQ(typed_args_.size(), 1u);
  // Height -3 is the ground, not the point's 9, and 0.25 comes from the default orientation.
  EXPECT_EQ(typed_args_[0], (std::vector<uint32_t>{0x01000087u, 0x04000108u, bits(2.0f), bits(-3.0f), bits(6.0f),
                                                   bits(1.0f), 0, bits(0.25f), 0, 0, 0, bits(1.0f)}));
  EXPECT_EQ(query_->call(0).args[0], 0x10000034u);
  EXPECT_EQ(query_->call(0).args[1], frame_base() + 240);
  EXPECT_EQ(shake_->call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(shake_->call(0).args[1], 0x3FBDE44Eu);
  EXPECT_EQ(shake_->call(0).args[2], 60u);
  EXPECT_EQ(rumble_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 1300), 9u);
  EXPECT_EQ(ld32(kObj + 956), 15u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000107u);
  // The event 0x16000004 is not handled here; a contact uses the entry that keeps the held object.
  touch_->returns(1);
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(run(15), 2u);
  // The drop body clears the fire event alone, so this one is still there after the update.
  EXPECT_EQ(ld32(kObj + 588), 0x16000004u);
  EXPECT_EQ(enter_keep_->count(), 1u);
  EXPECT_EQ(enter_->count(), 0u);
  EXPECT_EQ(report_->count(), 1u);
}

}  // namespace volley_bodies_test
