/*
 * Runs the four flight steps on a family object laid out in guest memory, with the routines they
 * call replaced by fakes that log arguments and supply results. A test writes phase, time and
 * motion by raw byte offset, runs a step and compares its answer and the memory it leaves. An
 * answer of 2 means the flight goes on, 0xFFFFFFFF that it is finished, and kFallbackAnswer that
 * the fallback decided. State carries over between runs inside a test, so the order of stores and
 * runs matters. Offset 1036 of the object is the phase and 1040 the remaining time.
 */
#include "title/game/object_family/family_flight_test_support.h"

namespace flight_steps_test {

using namespace family_flight_test;

class FlightStepsTest : public FlightTest {};

// Covers the immediate finish in phase 3, then one full frame started from a non-zero phase, and
// last the fallback on a contact.
TEST_F(FlightStepsTest, SpinTrailFliesAndFaces) {
  st32(kObject + 1036, 3);
  EXPECT_EQ(run(FamilyObject_FlightStepSpinTrail), 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  st32(kObject + 1036, 1);
  std::vector<float> v;
  // The vector lives on the guest stack only while the step runs, so the fake copies it at the
  // time of the call. The 12 popped bytes are the three stack arguments.
  auto& ribbons = fake(guest_addr::FamilyObject_UpdateTrailRibbons, "Ribbons").pops(12).does([&](GuestContext&, const FakeCall& k) {
    v = floats_at(k.args[1], 4);
  });
  stf32(kRecord + 124, 2.0f);  // vertical 2 x 2 = 4
  // The 9 must not show up in any result, since the step replaces y with the scaled vertical
  // speed.
  put_floats(kRecord + 232, {0, 9, 3, 0});
  EXPECT_EQ(run(FamilyObject_FlightStepSpinTrail), 2u);
  EXPECT_EQ(ld32(kObject + 1036), 0u);
  // The snapshot stores the launch position in the record.
  EXPECT_EQ(floats_at(kRecord + 76, 4), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(ldf32(kScene + 224), 0.25f);
  EXPECT_EQ(ldf32(kObject + 1040), 0.0f);
  EXPECT_EQ(contact_->call(0).arg_f32(0), 0.5f);
  // u = (0, 4, 3) / 5
  EXPECT_FLOAT_EQ(arcsin_->call(0).arg_f32(0), 0.8f);
  EXPECT_EQ(ldf32(kScene + 216), 0.125f);
  // Level travel toward +z corresponds to a yaw of half a turn.
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), std::numbers::pi_v<float>);
  EXPECT_EQ(v, (std::vector<float>{0, 4, 3, 0}));
  EXPECT_EQ(ribbons.call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(ribbons.call(0).args[2], 0u);
  contact_->returns(1);
  EXPECT_EQ(run(FamilyObject_FlightStepSpinTrail), kFallbackAnswer);
}

TEST_F(FlightStepsTest, StretchStrikesOnceInTheBlast) {
  st32(kObject + 1036, 3);
  stf32(kObject + 1048, 2.5f);
  put_floats(kScene + 232, {1, 1, 1, 0});
  EXPECT_EQ(run(FamilyObject_FlightStepStretch), 0xFFFFFFFFu);
  EXPECT_EQ(strike_->calls().size(), 1u);
  EXPECT_EQ(strike_->call(0).args[0], 0x101u);
  EXPECT_EQ(strike_->call(0).arg_f32(1), 2.5f);
  // The blast returns before the easing, so the scale is unchanged.
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{1, 1, 1, 0}));
}

// Three frames: one plain step of the scale, one that snaps, and one ended by an impact.
TEST_F(FlightStepsTest, StretchEasesItsLengthAndBounces) {
  auto& bounce = fake(guest_addr::FamilyMotionRecord_BounceAlongMove, "Bounce");
  st32(kObject + 1036, 2);
  put_floats(kRecord + 232, {3, 0, 4, 0});
  put_floats(kScene + 232, {1, 1, 12, 0});
  EXPECT_EQ(run(FamilyObject_FlightStepStretch), 2u);
  // The launch speed is the length of (3, 0, 4).
  EXPECT_EQ(ldf32(kObject + 1060), 5.0f);
  EXPECT_EQ(ld32(kObject + 1036), 0u);
  EXPECT_EQ(ldf32(kScene + 240), 10.5f);  // 12 - 1.5
  EXPECT_EQ(bounce.call(0).ecx, kRecord);
  EXPECT_EQ(contact_->call(0).arg_f32(0), 0.3f);
  stf32(kScene + 240, 10.005f);  // within the snap: straight to 10
  // Each frame takes 1 off the time, so it is refilled before the next run; otherwise the fallback
  // could come from the time instead of the condition under test.
  stf32(kObject + 1040, 1.0f);
  EXPECT_EQ(run(FamilyObject_FlightStepStretch), 2u);
  EXPECT_EQ(ldf32(kScene + 240), 10.0f);
  // The impact value of 0.5 lies well above the small threshold and is the only reason for the
  // fallback here.
  stf32(kRecord + 228, 0.5f);
  stf32(kObject + 1040, 1.0f);
  EXPECT_EQ(run(FamilyObject_FlightStepStretch), kFallbackAnswer);
}

TEST_F(FlightStepsTest, RayTimedLimitsItsFlightTime) {
  fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
  // The distance is returned in st0, as the step pops it from there; the four arguments make up
  // the 16 bytes.
  auto& ray = fake(guest_addr::RayCast_HitDistance, "Ray").pops(16).returns_st0(5.5);
  fake(guest_addr::FamilyObject_NotifyActiveCharacterInRange, "Notice").pops(8).returns(0);
  st32(kObject + 1036, 2);
  stf32(kObject + 1040, 10.0f);
  put_floats(kRecord + 232, {0, 0, 2, 0});
  EXPECT_EQ(run(FamilyObject_FlightStepRayTimed), 2u);
  EXPECT_EQ(ray.call(0).arg_f32(2), 200.0f);
  // a = 5.5 - 0.5 = 5; t = 2 x (5 / 2) = 5, then the run-down: 5 - 1.
  EXPECT_EQ(ldf32(kObject + 1040), 4.0f);
  EXPECT_EQ(ldf32(kScene + 224), 0.5f);
  // A short ray leaves no time at all.
  st32(kObject + 1036, 2);
  // Refilled because set-up can only lower the time; the 4 left from before would hide which value
  // was replaced.
  stf32(kObject + 1040, 10.0f);
  // 0.25 - 0.5 is negative and counts as 0, so t is 0 and the run-down fails at once.
  ray.returns_st0(0.25);
  EXPECT_EQ(run(FamilyObject_FlightStepRayTimed), kFallbackAnswer);
  EXPECT_EQ(ldf32(kObject + 1040), 0.0f);
}

TEST_F(FlightStepsTest, RayTimedLeashAndNotice) {
  fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
  auto& notice = fake(guest_addr::FamilyObject_NotifyActiveCharacterInRange, "Notice").pops(8).returns(0);
  put_floats(kScene + 200, {50, 2, 3, 1});
  // Both low bits are set beforehand, so the expected 0x84 shows that they are cleared while the
  // others survive.
  st8(kRecord + 8, 0x87);
  // Enough for all four runs below, which take 1 each.
  stf32(kObject + 1040, 5.0f);
  EXPECT_EQ(run(FamilyObject_FlightStepRayTimed), 2u);  // beyond the leash it flies on
  EXPECT_EQ(ld8(kRecord + 8), 0x84);
  notice.returns(1);
  constexpr uint32_t kShooter = 0x6F9000, kShooterVt = 0x6FA000, kChar = 0x6FB000;
  st32(kShooter, kShooterVt);
  // Virtual slot 68 is 4 x 68 bytes into the table; the step must call through it.
  st32(kShooterVt + 4 * 68, 0x6FC000);
  auto& told = fake(0x6FC000, "Told").pops(4);
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kShooter);
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar + 8, 0x123);
  EXPECT_EQ(run(FamilyObject_FlightStepRayTimed), kFallbackAnswer);
  EXPECT_TRUE(find.calls().empty());  // no shooter recorded
  st32(kObject + 1032, 0x31);
  EXPECT_EQ(run(FamilyObject_FlightStepRayTimed), kFallbackAnswer);
  EXPECT_EQ(find.call(0).args[0], 0x31u);
  EXPECT_EQ(told.call(0).args[0], 0x123u);
  // The notice fake still answers 1, so the finished answer shows that a contact is handled before
  // the notice and bypasses the fallback.
  contact_->returns(1);
  EXPECT_EQ(run(FamilyObject_FlightStepRayTimed), 0xFFFFFFFFu);
}

// Each blast frame takes 0.5 off the time. The radius grows with the time used: 1 after the first
// frame, then 4 / 2 x (2 - 1) = 2 after the second.
TEST_F(FlightStepsTest, GrowBlastRampStrikesTheCharacterToo) {
  auto& sphere = fake(guest_addr::GameObject_HitWithSphere, "Sphere");
  st32(kObject + 1036, 3);
  put_floats(kObject + 1040, {2, 2, 4});  // remaining, duration, full radius
  EXPECT_EQ(run(FamilyObject_FlightStepGrowBlast), 2u);
  EXPECT_EQ(ldf32(kObject + 1040), 1.5f);
  EXPECT_EQ(strike_->call(0).args[0], 0xC00u);
  EXPECT_EQ(strike_->call(0).arg_f32(1), 1.0f);  // 4 / 2 x (2 - 1.5)
  EXPECT_TRUE(sphere.calls().empty());           // no active character
  st32(guest_data::ActiveCharacter, 0x6FB000);
  EXPECT_EQ(run(FamilyObject_FlightStepGrowBlast), 2u);
  EXPECT_EQ(sphere.call(0).args[0], 0x6FB000u);
  EXPECT_EQ(sphere.call(0).arg_f32(5), 2.0f);
  EXPECT_EQ(sphere.call(0).args[6], 0xC00u);
  // 0.5 - 0.5 leaves no time, so the ramp finishes and the count of sphere hits stays at 1.
  stf32(kObject + 1040, 0.5f);
  EXPECT_EQ(run(FamilyObject_FlightStepGrowBlast), 0xFFFFFFFFu);
  EXPECT_EQ(sphere.calls().size(), 1u);
}

TEST_F(FlightStepsTest, GrowBlastSoundAndContactFlags) {
  auto& active = fake(guest_addr::SoundList_IsAnyActive, "Active").returns(0);
  auto& sound = fake(guest_addr::Sound_StartOnListAtObject, "Sound").pops(8);
  // Only x is set, which shows that y and z take their new value from x.
  put_floats(kScene + 232, {0.5f, 0, 0, 0});
  stf32(kRecord + 228, 0.5f);
  // Stands for the squared speed of an earlier frame, high enough for the sound to start.
  stf32(kObject + 1324, 2.0f);
  put_floats(kRecord + 232, {0, 0, 3, 0});
  stf32(kObject + 1040, 5.0f);
  EXPECT_EQ(run(FamilyObject_FlightStepGrowBlast), 2u);
  EXPECT_EQ(floats_at(kScene + 232, 3), (std::vector<float>{0.6f, 0.6f, 0.6f}));
  EXPECT_EQ(active.call(0).ecx, kObject + 1316);
  EXPECT_EQ(sound.call(0).args[0], 0x1AF00034u);
  EXPECT_EQ(sound.call(0).args[1], kScene);
  // The new squared speed, 3 x 3, replaces the 2 only after the sound decision.
  EXPECT_EQ(ldf32(kObject + 1324), 9.0f);
  EXPECT_EQ(contact_->call(0).arg_f32(0), 1.5f);
  st8(kRecord + 10, 0x20);
  EXPECT_EQ(run(FamilyObject_FlightStepGrowBlast), kFallbackAnswer);
  st8(kRecord + 10, 0);
  st8(kRecord + 9, 0x40);
  // A marker value that facing would overwrite.
  stf32(kScene + 220, 7.0f);
  EXPECT_EQ(run(FamilyObject_FlightStepGrowBlast), 2u);
  EXPECT_EQ(ldf32(kScene + 220), 7.0f);  // no facing
}

TEST_F(FlightStepsTest, GrowBlastSpeedSquaredKeepsItsStepsOnTheX87Stack) {
  // (z² + x²) + y² of the motion (y = 2 × the vertical speed, stored) with the squares and the
  // partial sum kept; the sum is stored. Expected bits from exact fractions, each step rounded to
  // 53 or 24 bits, the stores to floats.
  put_floats(kRecord + 232, {0x1.e9c57ap+0f, 0, 0x1.d118fep+0f, 0});
  stf32(kRecord + 124, -0x1.0a5a26p-1f);
  // The two control words select different rounding precision, and the expected results differ by
  // one in the last bit. That catches a sum rounded too early or added in another order.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x4100B1F5}, {0x007F, 0x4100B1F4}}) {
    c.g_fpu_cw = cw;
    // Refilled so that both passes fly a complete frame.
    stf32(kObject + 1040, 5.0f);
    EXPECT_EQ(run(FamilyObject_FlightStepGrowBlast), 2u);
    EXPECT_EQ(ld32(kObject + 1324), want) << std::hex << cw;
  }
}

}  // namespace flight_steps_test
