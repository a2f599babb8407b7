/*
 * Drives the two steps through launch, flight and each way of ending, with the ray, the range
 * notice and the angle wrap faked on top of the flight fixture. Most checks are on guest memory:
 * the phase at +1036, the remaining time at +1040 and the speed at +1060. A flight step takes 1
 * from the remaining time, so tests set that field again between runs to keep the object flying.
 */
#include <cmath>
#include <utility>

#include "title/game/object_family/family_flight_test_support.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_scene_setters.h"

namespace tumble_spin_test {

using namespace family_flight_test;

class TumbleTest : public FlightTest {
 protected:
  FakeGuestFunction* ray_ = nullptr;
  FakeGuestFunction* notice_ = nullptr;
  void SetUp() override {
    FlightTest::SetUp();
    stf32(guest_data::Float_315CBC, 0.125f);
    // The ray reports an obstacle 4 away, returned in ST0 as the step expects, and drops four
    // arguments.
    ray_ = &fake(guest_addr::RayCast_HitDistance, "Ray").pops(16).returns_st0(4.0);
    notice_ = &fake(guest_addr::FamilyObject_NotifyActiveCharacterInRange, "Notice").pops(8).returns(0);
    // The wrap hands its argument back unchanged, so the tests can name the exact phase.
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
  }
};

TEST_F(TumbleTest, LaunchShortensTheTimeToTheFirstObstacle) {
  // Phase 2 is set-up. The launch puts it to 0, so it has to be written again before each further
  // launch.
  st32(kObject + 1036, 2);
  put_floats(kRecord + 232, {0, 0, 4, 0});
  stf32(kObject + 1040, 5.0f);
  EXPECT_EQ(run(FamilyObject_StepTumbleAndBob), 2u);
  EXPECT_EQ(ldf32(kObject + 1060), 4.0f);
  EXPECT_EQ(ld32(kObject + 1036), 0u);
  // ECX still holds the object at a call that takes no object of its own.
  EXPECT_EQ(ray_->call(0).ecx, kObject);
  // tau = (4 / 4) x 2 = 2, then the run-down takes 1.
  EXPECT_EQ(ldf32(kObject + 1040), 1.0f);
  st32(kObject + 1036, 2);
  stf32(kObject + 1040, 1.5f);  // below tau: kept
  EXPECT_EQ(run(FamilyObject_StepTumbleAndBob), 2u);
  EXPECT_EQ(ldf32(kObject + 1040), 0.5f);
  st32(kObject + 1036, 2);
  // With no speed the obstacle sets no limit, and 5 only loses the 1 of the run-down.
  put_floats(kRecord + 232, {0, 0, 0, 0});
  stf32(kObject + 1040, 5.0f);
  EXPECT_EQ(run(FamilyObject_StepTumbleAndBob), 2u);
  EXPECT_EQ(ldf32(kObject + 1060), 0.0f);
  EXPECT_EQ(ldf32(kObject + 1040), 4.0f);  // not limited
}

TEST_F(TumbleTest, LaunchTimeKeepsTheSpeedOnTheX87Stack) {
  // τ = (d / √q) × 2 with the root and the quotient kept (q and τ stored); the run-down then takes
  // 1 exactly. Expected bits from exact fractions, each x87 step rounded to 53 or 24 bits, the
  // stores to floats.
  put_floats(kRecord + 232, {0x1.543336p+0f, 0, 0x1.4f2fb6p+1f, 0});
  // This word feeds the motion too: the vector above alone has a length of about 2.94, while the
  // speed expected below is about 3.198.
  stf32(kRecord + 124, 0x1.4463fcp-1f);
  ray_->returns_st0(0x1.6c0f34503f384p+1);
  // The control words select 53-bit and 24-bit steps. The stored speed is the same in both, but
  // the time differs in its last bits.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x3F4751E0}, {0x007F, 0x3F4751DE}}) {
    c.g_fpu_cw = cw;
    st32(kObject + 1036, 2);
    stf32(kObject + 1040, 5.0f);
    EXPECT_EQ(run(FamilyObject_StepTumbleAndBob), 2u);
    EXPECT_EQ(ld32(kObject + 1060), 0x404CB086u) << std::hex << cw;
    EXPECT_EQ(ld32(kObject + 1040), want) << std::hex << cw;
  }
}

TEST_F(TumbleTest, TumbleAndBob) {
  constexpr uint32_t kItem = 0x6E0000;
  // The head points 4 bytes into the item, where its node lies.
  st32(kScene + 316, kItem + 4);
  put_floats(kItem + 200, {7, 8, 9, 1});
  // Phase and step, so this run reaches 0.5 and the height becomes sin 0.5 in place of 8.
  put_floats(kObject + 1316, {0.25f, 0.25f});
  std::vector<float> set;
  auto& setpos = fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4).does([&](GuestContext&, const FakeCall& k) {
    set = floats_at(k.args[0], 4);
  });
  put_floats(kScene + 216, {1, 2, 0, 0});
  EXPECT_EQ(run(FamilyObject_StepTumbleAndBob), 2u);
  EXPECT_EQ(floats_at(kScene + 216, 2), (std::vector<float>{1.125f, 2.125f}));
  EXPECT_EQ(ldf32(kObject + 1316), 0.5f);
  EXPECT_EQ(setpos.call(0).ecx, kItem);
  EXPECT_FLOAT_EQ(set[1], static_cast<float>(std::sin(0.5)));
  EXPECT_EQ(set[0], 7.0f);
  EXPECT_EQ(set[3], 1.0f);
  st32(kScene + 316, 4);  // the item pointer is 0
  // The first run used up the time, and without this the step would fall back before reaching the
  // item.
  stf32(kObject + 1040, 1.0f);
  EXPECT_EQ(run(FamilyObject_StepTumbleAndBob), 2u);
  EXPECT_EQ(setpos.calls().size(), 1u);
}

TEST_F(TumbleTest, EndsByLeashTimeImpactOrTheCharacter) {
  put_floats(kScene + 200, {20, 2, 3, 1});
  EXPECT_EQ(run(FamilyObject_StepTumbleAndBob), 0xFFFFFFFFu);
  // The leash finishes without the fallback, and the time is still the full 1 because the run-down
  // was not reached.
  EXPECT_TRUE(fallback_->calls().empty());
  EXPECT_EQ(ldf32(kObject + 1040), 1.0f);
  put_floats(kScene + 200, {1, 2, 3, 1});
  stf32(kRecord + 228, 0.5f);
  EXPECT_EQ(run(FamilyObject_StepTumbleAndBob), kFallbackAnswer);
  stf32(kRecord + 228, 0.0f);
  // The impact is tested after the run-down, so that run spent the time.
  stf32(kObject + 1040, 1.0f);
  notice_->returns(1);
  auto& effect = fake(guest_addr::CreateTypedObject, "Effect");
  EXPECT_EQ(run(FamilyObject_StepTumbleAndBob), 0xFFFFFFFFu);
  EXPECT_EQ(effect.call(0).args[0], 0x01000040u);
  EXPECT_EQ(effect.call(0).args[1], 0x04000068u);
  EXPECT_EQ(notice_->call(0).arg_f32(0), 0.5f);
  // The step returned on the notice, ahead of the turn.
  EXPECT_EQ(ldf32(kScene + 216), 0.0f);  // no tumble
}

TEST_F(TumbleTest, SpinUntilContact) {
  st8(kScene + 126, 1);
  EXPECT_EQ(run(FamilyObject_StepSpinUntilContact), 2u);
  // +224 is the Z of the rotation that starts at +216.
  EXPECT_EQ(ldf32(kScene + 224), 0.5f);
  EXPECT_EQ(ld8(kScene + 126), 0u);  // the spin invalidates the world matrix
  EXPECT_EQ(contact_->call(0).arg_f32(0), 0.25f);
  stf32(kObject + 1040, 5.0f);
  contact_->returns(1);
  EXPECT_EQ(run(FamilyObject_StepSpinUntilContact), kFallbackAnswer);
  // The time ran down from 5 although contact ended the flight.
  EXPECT_EQ(ldf32(kObject + 1040), 4.0f);
  // Phase 3 is the blast, which goes to the ramp; here it finishes without a strike.
  st32(kObject + 1036, 3);
  put_floats(kObject + 1040, {0.5f, 2, 4});
  st8(kScene + 126, 1);
  EXPECT_EQ(run(FamilyObject_StepSpinUntilContact), 0xFFFFFFFFu);
  EXPECT_TRUE(strike_->calls().empty());
  EXPECT_EQ(ld8(kScene + 126), 1u);  // the blast ramp does not spin
}

}  // namespace tumble_spin_test
