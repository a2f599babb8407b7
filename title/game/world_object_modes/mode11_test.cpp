/*
 * Runs the guest routine ThirteenModeObject_Mode11 one call at a time against fakes and checks
 * what it leaves in guest memory. The fixture lays out an object, its partner, the active
 * character and their scene objects, then fills in the constants and the jump table the routine
 * reads. A test puts a step number in the object's word at +1208, calls step(), and reads back the
 * next step, timers, flags and recorded calls. Taken together the tests follow one visit: entering
 * sets step 2, which leads to 0, 4, 1 and 5, and then mode 4 takes over.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace mode11_test {

// The blocks are 0x10000 bytes apart, so the largest offset used here, 3056, cannot run from one
// into the next.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kPartner = 0x520000;
constexpr uint32_t kPartnerScene = 0x530000;
constexpr uint32_t kModels = 0x540000;
constexpr uint32_t kChar = 0x550000;
constexpr uint32_t kCharScene = 0x560000;

// Step s runs: 0 approach, 1 shake, 2 side, 3 side, 4 front, 5 leave (a table the writers imply).
const uint32_t kBodies[6] = {0x241, 0x61F, 0x78D, 0x78D, 0x40A, 0x31A};

// Tests change the fixture's memory or the fakes' answers after SetUp, so what they do not touch
// keeps the values below: partner found, limit 100, character state 77.
class Mode11Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Work out expected numbers from the values stored here, not from the names: FloatTenth holds
    // 0.25 and FloatPi holds 3. They are exact binary fractions, which lets many checks compare
    // floats for equality.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    stf32(guest_data::Float_30B7E0, 4.0f);
    stf32(guest_data::FloatTenth, 0.25f);
    stf32(guest_data::Float_2F0AA4, 0.5f);
    stf32(guest_data::FloatPi, 3.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2FABC0, 2.0f);
    // Entries are 4-byte guest addresses, the start of the routine plus a body offset, so step 4
    // goes to the start plus 0x40A. Steps 2 and 3 share one body.
    for (uint32_t s = 0; s < 6; ++s) {
      st32(guest_data::ThirteenModeObject_Mode11_JumpTable + 4 * s,
           guest_addr::ThirteenModeObject_Mode11 + kBodies[s]);
    }
    st32(kObj + 4, kScene);
    // In this object +1188 is the mode, +1208 the step, +1256 the shake countdown and +1260 the
    // limit that ends the visit when it runs out.
    st32(kObj + 1188, 11);
    st32(kObj + 1236, 0x66);
    stf32(kObj + 1260, 100.0f);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
    st8(kScene + 16, 0x3);
    st32(kPartner + 4, kPartnerScene);
    st32(kPartner + 16, kModels);
    put_floats(kPartnerScene + 200, {10.0f, 0.0f, 0.0f, 1.0f});
    stf32(kPartnerScene + 220, 0.0f);
    stf32(kModels + 8, 5.0f);
    stf32(kModels + 140, 7.0f);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(kChar + 4, kCharScene);
    st32(kChar + 2028, 77);
    put_floats(kCharScene + 200, {0.0f, 0.0f, 10.0f, 1.0f});
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "find").pops(8).returns(kPartner);
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "query").pops(16).returns(0);
    // Hands the vector back unrotated and ignores the angle, so an offset added to the partner's
    // position can be read directly in the expected targets.
    rotate_ = &fake(guest_addr::RotateVectorAboutY, "rotate").does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0], {k.arg_f32(1), k.arg_f32(2), k.arg_f32(3), k.arg_f32(4)});
      g.g_eax = k.args[0];
    });
    rand_ = &fake(guest_addr::Random_Int, "rand").returns(0x1E);
    anim_ = &fake(guest_addr::ThirteenModeObject_RequestAnimation, "anim").pops(4);
    enter_ = &fake(guest_addr::ThirteenModeObject_SetMode, "enter").pops(4);
    turn_a_ = &fake(guest_addr::ThirteenModeObject_TurnAndMoveTowardsA, "turnA").pops(8).returns_st0(9.0);
    // Records the target and pushes remaining_ as the distance left. The lambda reads the member
    // when it is called, so a test can change remaining_ between steps to switch from travelling
    // to arrived.
    turn_b_ = &fake(guest_addr::ThirteenModeObject_TurnAndMoveTowardsB, "turnB").pops(12).does(
        [this](GuestContext& g, const FakeCall& k) {
          target_ = floats_at(k.args[0], 4);
          g.fpush(remaining_);
        });
    turn_c_ = &fake(guest_addr::ThirteenModeObject_TurnAndMoveTowardsC, "turnC").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          target_ = floats_at(k.args[0], 4);
          g.fpush(remaining_);
        });
    spawn_ = &fake(guest_addr::CreateTypedObject, "spawn").returns(0x700000);
    rf_ = &fake(guest_addr::Random_Float, "randf").returns_st0(0.5);
    capped_ = &fake(guest_addr::GameProgress_SetCounter16, "capped").pops(4);
    open_ = &fake(guest_addr::Opener324848_StartOpening, "open");
  }
  // Returns the number of stack bytes the routine pops, which is 4 for its single argument.
  int step(uint32_t arg = 0) { return call_this(ThirteenModeObject_Mode11, kObj, arg); }
  // With 9 left the object has not arrived; the tests use 0.25 or 0.125 for arrival.
  double remaining_ = 9.0;
  std::vector<float> target_;
  FakeGuestFunction *find_, *query_, *rotate_, *rand_, *anim_, *enter_, *turn_a_, *turn_b_, *turn_c_,
      *spawn_, *rf_, *capped_, *open_;
};

TEST_F(Mode11Test, EnterPreparesTheVisit) {
  st32(kObj + 1200, 0xFFFFFFFF);
  // Bit 5 starts set so that the check for 0x1 proves entering clears it and leaves bit 0 alone.
  st32(kObj + 1224, 0x21);
  EXPECT_EQ(step(1), 4);
  EXPECT_EQ(ld32(kObj + 1208), 2u);
  // Starting from all ones shows that the bits outside the field survive: only bit 4 drops, giving
  // 110 in bits 4 to 6.
  EXPECT_EQ(ld32(kObj + 1200), 0xFFFFFFEFu);  // bits 4..6 = 6
  EXPECT_EQ(ld32(kObj + 1224), 0x1u);
  EXPECT_EQ(ldf32(kObj + 1256), 50.0f);
  EXPECT_EQ(ldf32(kObj + 1260), 600.0f);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000007u);
  EXPECT_EQ(query_->count(), 2u);
  EXPECT_EQ(query_->call(0).args[0], 0x1000005Bu);
  EXPECT_EQ(query_->call(1).args[0], 0x1000005Cu);
  EXPECT_EQ(query_->call(0).ecx, kPartnerScene);
}

TEST_F(Mode11Test, GivingUpHandsOverToMode4) {
  struct Case { uint32_t state; bool partner; float limit; };
  // The first case differs from the fixture only in the character's state, 60, and the second only
  // in the missing partner. The third changes both the state and the limit.
  for (Case k : {Case{60, true, 100.0f}, Case{77, false, 100.0f}, Case{61, true, 0.0f}}) {
    // The previous case left mode 4 and the hand-over flags behind, so they are put back before
    // each run.
    st32(kObj + 1188, 11);
    st32(kObj + 1224, 0x1);
    st32(kObj + 3056, 4);
    st32(kChar + 2028, k.state);
    stf32(kObj + 1260, k.limit);
    find_->returns(k.partner ? kPartner : 0);
    step();
    // Bits 0x08000020 are added to the existing 0x1, not written over it.
    EXPECT_EQ(ld32(kObj + 1224), 0x08000021u) << k.state;
    EXPECT_EQ(ld32(kObj + 3056), 0u);
    EXPECT_EQ(ld32(kObj + 1188), 4u);
  }
  // The counts cover all three cases: giving up comes before any movement.
  EXPECT_EQ(turn_a_->count() + turn_b_->count() + turn_c_->count(), 0u);
}

TEST_F(Mode11Test, SideBodyReachesPointB) {
  st32(kObj + 1208, 2);
  step();
  // One step takes 1 from the limit, 100 to 99.
  EXPECT_EQ(ldf32(kObj + 1260), 99.0f);
  EXPECT_EQ(target_, (std::vector<float>{10.0f, 1.32f, -1.5f, 1.0f}));  // partner + default offset B
  EXPECT_EQ(ld32(kObj + 1208), 2u);
  // The shorter distance now counts as arrival, so the side body passes on to the approach, step
  // 0.
  remaining_ = 0.25;
  st32(kObj + 1208, 7);  // above 5: the side body too
  step();
  EXPECT_EQ(ld32(kObj + 1208), 0u);
}

TEST_F(Mode11Test, ApproachBodyComesToTheCharacter) {
  st32(kObj + 1208, 0);
  step();
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  // The second argument carries the value stored in FloatTenth, 0.25.
  EXPECT_EQ(turn_a_->call(0).arg_f32(1), 0.25f);
  put_floats(kScene + 200, {0.0f, 1.0f, 8.0f, 0.0f});  // 2 away: squared 4, not below 4
  step();
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  // Now 1.5 away: squared 2.25, below the limit 4, so the front body is next.
  put_floats(kScene + 200, {0.0f, 1.0f, 8.5f, 0.0f});
  step();
  EXPECT_EQ(ld32(kObj + 1208), 4u);
}

// The offset to the character is not stored before its square: with the character at
// (0x1.0f21dep+0, 0, 0x1.d3ac96p+0) (raised to y 1) and the object at (-679, 1, -226) the sum of
// squares is 514385.4684 kept at 53 bits, not below the limit 514385.4375, and 514385.4325 with the
// offset stored as floats (near); at 24 bits it equals the limit.
TEST_F(Mode11Test, ApproachKeepsTheOffset) {
  stf32(guest_data::Float_30B7E0, 514385.4375f);
  // The two control words differ in the x87 precision field; 0x007F selects 24 bits. At either
  // setting the step must stay 0, since a sum equal to the limit is not below it.
  for (uint16_t cw : {0x037F, 0x007F}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    st32(kObj + 1208, 0);
    put_floats(kCharScene + 200, {0x1.0f21dep+0f, 0.0f, 0x1.d3ac96p+0f, 1.0f});
    put_floats(kScene + 200, {-679.0f, 1.0f, -226.0f, 0.0f});
    step();
    EXPECT_EQ(ld32(kObj + 1208), 0u);
  }
}

TEST_F(Mode11Test, FrontBodyArrivesFacesAndSpawns) {
  st32(kObj + 1208, 4);
  remaining_ = 0.125;
  step();
  // Arrival starts the shake: step 1 with a countdown of 60, and bit 0 of the scene byte at +16
  // cleared (0x3 to 0x2).
  EXPECT_EQ(ld32(kObj + 1208), 1u);
  EXPECT_EQ(ldf32(kObj + 1256), 60.0f);
  EXPECT_EQ(ld8(kScene + 16), 0x2u);
  // The character is straight ahead on z, 10 away, so the angle is 0 and the stored facing is just
  // the added 3.
  EXPECT_NEAR(ldf32(kScene + 220), std::atan2(0.0, 10.0) + 3.0, 1e-6);
  const FakeCall& k = spawn_->call(0);
  EXPECT_EQ(k.args[0], 0x01000012u);
  EXPECT_EQ(k.args[1], 0x0400003Cu);
  EXPECT_EQ(k.arg_f32(2), 10.0f);
  EXPECT_EQ(k.arg_f32(4), -1.5f);
}

// The facing takes the differences to the character as the x87 holds them: atan2 of
// (39.36 - 0.469, 29.68 - 0.813) plus 3 is 0x407BAA55 at 53 bits and 0x407BAA54 at 24 (worked out
// with exact fractions rounded to float64 or float32 per operation).
TEST_F(Mode11Test, FrontBodyFacingAtEachPrecision) {
  put_floats(kCharScene + 200, {39.36f, 0.0f, 29.68f, 1.0f});
  remaining_ = 0.125;
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    put_floats(kScene + 200, {0.469f, 0.0f, 0.813f, 0.0f});
    // Arrival moves the step on to 1, so it has to be 4 again for the second precision.
    st32(kObj + 1208, 4);
    step();
    // Compared as raw bits because the two results are neighbouring floats, which a tolerance
    // would treat as equal.
    EXPECT_EQ(ld32(kScene + 220), cw == 0x037F ? 0x407BAA55u : 0x407BAA54u);
  }
}

TEST_F(Mode11Test, ShakeBodyOpensThePartner) {
  st32(kObj + 1208, 1);
  // The first step brings the countdown from 1.5 to 0.5, still running, so nothing opens. The
  // second takes it past zero, and that crossing triggers the opening.
  stf32(kObj + 1256, 1.5f);
  st8(guest_data::GameProgressRecord + 16, 3);
  st32(guest_data::SteppedFrameCount, 4);  // a shake frame, positive sign
  step();
  EXPECT_EQ(ldf32(kPartnerScene + 204), 6.0f);   // 5 + 2 x 0.5
  EXPECT_EQ(ldf32(kPartnerScene + 224), 8.0f);   // 7 + 2 x 0.5
  EXPECT_EQ(ldf32(kObj + 1256), 0.5f);
  EXPECT_EQ(open_->count(), 0u);
  st32(guest_data::SteppedFrameCount, 1);  // an easing frame
  step();
  // The progress byte was 3 and the setter receives 3 - 1 = 2.
  EXPECT_EQ(capped_->call(0).args[0], 2u);
  EXPECT_EQ(open_->call(0).ecx, kPartner);
  EXPECT_EQ(ld32(kObj + 1208), 5u);
  EXPECT_EQ(ldf32(kPartnerScene + 204), 5.0f);  // restored
  EXPECT_EQ(ldf32(kPartnerScene + 224), 7.0f);
  // Going back to step 1 with the countdown already run out must not open the partner again, so
  // the count stays at 1.
  st32(kObj + 1208, 1);
  step();  // expired: only shaking
  EXPECT_EQ(open_->count(), 1u);
  st8(guest_data::GameProgressRecord + 16, 0);
  // A fresh countdown is needed to reach the opening once more, this time with a progress byte of
  // 0.
  stf32(kObj + 1256, 0.5f);
  step();
  EXPECT_EQ(capped_->call(1).args[0], 0xFFu);  // 0 - 1 in 8 bits: the setter keeps it at 0
}

TEST_F(Mode11Test, LeaveBodyHandsOverAtPointB) {
  st32(kObj + 1208, 5);
  // Bit 0 is clear, as the front body leaves it, so the 0x3 below shows that leaving sets it
  // again.
  st8(kScene + 16, 0x2);
  st8(kScene + 126, 1);
  remaining_ = 0.125;
  step();
  EXPECT_EQ(turn_b_->count(), 2u);
  EXPECT_EQ(turn_b_->call(0).arg_f32(2), 0.0f);
  EXPECT_EQ(ld8(kScene + 16), 0x3u);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // SetMode is faked, so mode 4 does not run here and the hand-over shows as the stored mode and
  // flags.
  EXPECT_EQ(ld32(kObj + 1188), 4u);
  EXPECT_EQ(ld32(kObj + 1224) & 0x08000020u, 0x08000020u);
}

}  // namespace mode11_test
