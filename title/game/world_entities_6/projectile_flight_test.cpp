/*
 * Runs the projectile's update and its flight time estimate on guest memory laid out by hand, with
 * many of the routines they call replaced by fakes. The helper update() forces the state and the
 * flags, so a test can enter the launch (1), the flight (2) or the rest (3) directly. Launch tests
 * look at the velocities that one fake records, while flight tests build on a second fixture whose
 * motion record is already linked. Some results are compared as bit patterns, because the rounding
 * set by the x87 control word is part of what is checked.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"

namespace projectile_flight_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kMotion = 0x530000;
constexpr uint32_t kMotionVtable = 0x531000;
constexpr uint32_t kCreator = 0x540000;
// The next two are used as function addresses: SetUp stores them in vtable slots, and the fakes
// registered at the same addresses answer the virtual calls.
constexpr uint32_t kSlot121 = 0x550000;
constexpr uint32_t kMotionSlot1 = 0x551000;

// The fakes are member initialisers, so they are registered before SetUp fills the guest memory. A
// test that needs another answer changes the fake or adds one before it calls update().
class FlightTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The code under test reads its constants from guest addresses, so they must be filled before
    // any call. The worked numbers in the tests depend on them: with 0.25 at BaseOverFrameRate,
    // for example, one update in state 2 takes 0.5 off the time left.
    const std::pair<uint32_t, float> constants[] = {
        {guest_data::FloatZero, 0.0f},          {guest_data::FloatOne, 1.0f},
        {guest_data::NormaliseMinLength_2F03A0, 0.001f}, {guest_data::FloatMinusOne, -1.0f},
        {guest_data::FloatHalfPi, 1.5707964f},  {guest_data::FloatMinusHalfPi, -1.5707964f},
        {guest_data::FloatPi, 3.1415927f},      {guest_data::Float_330DD0, 0.5f},
        {guest_data::Float_328DBC, 0.1f},       {guest_data::Float_2FD964, 20.0f},
        {guest_data::Float_315098, 0.25f},      {guest_data::FloatTenThousandth, 0.0001f},
        {guest_data::FloatHundred, 100.0f},     {guest_data::Float_31D838, 2.0f},
        {guest_data::FloatOneAndHalf, 1.5f},    {guest_data::Float_30C754, -1.0f},
        {guest_data::Float_2F3888, 0.5f},       {guest_data::Float_2F0A98, 2.0f},
        {guest_data::BaseOverFrameRate, 0.25f}};
    for (auto [at, v] : constants) stf32(at, v);
    st32(guest_data::ReturningProjectile_MotionCreator, kCreator);
    put_object(kObj, kVtable);
    put_vtable(kVtable, {});
    st32(kVtable + 4 * 121, kSlot121);
    put_object(kMotion, kMotionVtable);
    put_vtable(kMotionVtable, {});
    st32(kMotionVtable + 4, kMotionSlot1);
    st32(kObj + 4, kScene);
    // The projectile starts at the origin with its target 10 units along z, so an unlifted
    // direction is exactly (0, 0, 1) and the speed of 0.4 shows up unchanged in the velocity.
    put_floats(kScene + 200, {0, 0, 0, 1});
    put_floats(kObj + 740, {0, 0, 10, 1});
    stf32(kObj + 1036, 0.4f);
    // Two words from 1064 on go to the object factory when the flight ends by landing. The landing
    // test puts real keys here in place of this value.
    st32(kObj + 1064, 0xFFFFFFFFu);
  }
  FakeGuestFunction& creator_ = fake(kCreator, "Creator").returns(kMotion);
  FakeGuestFunction& mask_ = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  // Unlike the plain fakes, this one has to store its argument: the flight time estimate finds the
  // motion record through the scene's word at 328.
  FakeGuestFunction& link_ = fake(guest_addr::SceneObject_SetLink328, "Link").pops(4).does(
      [](GuestContext& g, const FakeCall& k) { st32(g.g_ecx + 328, k.args[0]); });
  FakeGuestFunction& m1_ = fake(kMotionSlot1, "MotionSlot1");
  FakeGuestFunction& axes_ = fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
  std::vector<std::vector<float>> velocities_;
  // The argument is only an address, so the four floats are copied during the call. A launch with
  // lift calls this twice, the straight velocity first and the lifted one second, and the tests
  // index the list in that order.
  FakeGuestFunction& set_ = fake(guest_addr::MotionRecord_SetFromVector, "SetVelocity").pops(4).does(
      [this](GuestContext&, const FakeCall& k) { velocities_.push_back(floats_at(k.args[0], 4)); });
  FakeGuestFunction& ended_ = fake(kSlot121, "Ended");
  FakeGuestFunction& copy_ = fake(guest_addr::MotionRecord_GetVector232, "Copy232").pops(4);
  FakeGuestFunction& typed_ = fake(guest_addr::CreateTypedObject, "Typed");
  // State and flags are written anew before each call, so a state change made by one update does
  // not carry into the next. The code must pop no argument bytes and leave the x87 stack at the
  // depth it had.
  uint32_t update(uint32_t state, uint32_t flags) {
    st32(kObj + 956, state);
    st32(kObj + 1044, flags);
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_this(WorldEntity330BE8_Update, kObj), 0);
    EXPECT_EQ(c.g_fpu_top, top);
    return c.g_eax;
  }
};

TEST_F(FlightTest, StraightLaunchFacesTheTarget) {
  // Flag 0x4 leaves out the lift, so one velocity is set; the same flags without it give two in
  // LaunchDirectionFromTheStoredDifference. Flag 0x10000 gives the fixed life of 3.0 checked
  // below, and no ray cast is needed.
  EXPECT_EQ(update(1, 0x4 | 0x4000 | 0x10000), 2u);
  EXPECT_EQ(axes_.calls()[0].args[0], kObj + 1072);
  EXPECT_EQ(mask_.calls()[0].args[1], 1u);
  EXPECT_EQ(link_.calls()[0].args[0], kMotion);
  EXPECT_EQ(m1_.calls().size(), 1u);
  ASSERT_EQ(velocities_.size(), 1u);
  EXPECT_EQ(velocities_[0], (std::vector<float>{0.0f, 0.0f, 0.4f, 0.0f}));
  // The launch copies the scene position into the record at 76. The flight later subtracts this
  // point from the current position to find its pitch.
  EXPECT_EQ(floats_at(kMotion + 76, 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(ld8(kScene + 128), 4u);
  EXPECT_EQ(ldf32(kScene + 220), 3.1415927f);  // atan2(0, 0.4) + pi
  EXPECT_EQ(ldf32(kScene + 216), 0.0f);
  EXPECT_EQ(ldf32(kObj + 1024), 3.0f);
  EXPECT_EQ(ld8(kMotion + 8), 0x1u);
  EXPECT_EQ(ldf32(kMotion + 128), 0.0f);
  EXPECT_EQ(ld32(kObj + 956), 2u);
}

// If the creator gives no record, the launch answers 0xFFFFFFFF before it sets a velocity and
// leaves the state at 1.
TEST_F(FlightTest, LaunchWithoutAMotionRecordStays) {
  creator_.returns(0);
  EXPECT_EQ(update(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_TRUE(velocities_.empty());
}

TEST_F(FlightTest, FlatThrowIsLiftedAndItsPitchClamped) {
  // Without flag 0x10000 the life comes from the estimate, which needs a ray distance. Four
  // arguments make up the 16 bytes popped.
  fake(guest_addr::RayCast_HitDistance, "Ray").pops(16).returns_st0(5.0);
  put_floats(kObj + 740, {0, 0, 10, 1});
  EXPECT_EQ(update(1, 0), 2u);
  ASSERT_EQ(velocities_.size(), 2u);
  // Lift: len = 10 > 1 gives Dy = 0.1 x 10 = 1; (0, 1, 10) normalised times 0.4.
  float inv = 1.0f / std::sqrt(101.0f);
  EXPECT_NEAR(velocities_[1][1], 0.4f * inv, 1e-6);
  EXPECT_NEAR(velocities_[1][2], 0.4f * 10.0f * inv, 1e-6);
  EXPECT_EQ(ld8(kMotion + 8), 0x2u);  // flag 0x4000 clear
  EXPECT_EQ(ldf32(kMotion + 128), 0.15f);
  // The arcsine takes y of the scaled velocity, 0.4 / sqrt(101) or about 0.04, and not y of the
  // unit direction, which would be about 0.1.
  EXPECT_NEAR(ldf32(kScene + 216), std::asin(0.4f * inv), 1e-6);
  // The estimate: r = 5 - 1.5; s = |v| = 0.4; y = 2 x (3.5 / 0.4) = 17.5, capped at 1.5.
  EXPECT_EQ(ldf32(kObj + 1024), 1.5f);
}

TEST_F(FlightTest, BallisticLaunchSolvesTheVerticalSpeed) {
  // A distance of 16 keeps the sums exact: the square root of 16 is 4, which scales the speed from
  // 0.4 to 1.6. The launch writes that speed back to 1036, so the object keeps the scaled value.
  put_floats(kObj + 740, {0, 0, 16, 1});
  EXPECT_EQ(update(1, 0x100 | 0x10000), 2u);
  // q = sqrt(sqrt(256)) = 4: speed 1.6; T = 16 / 1.6 = 10; vy = (0 - 0.5 x 10 x 10) / 10 = -5.
  EXPECT_EQ(ldf32(kObj + 1036), 1.6f);
  ASSERT_EQ(velocities_.size(), 1u);
  EXPECT_EQ(velocities_[0][2], 1.6f);
  EXPECT_EQ(velocities_[0][1], -5.0f);
  EXPECT_EQ(ldf32(kScene + 216), 0.0f);  // the facing uses the straight line
}

// D = target - P is a local vector of four floats: every difference, and the lift added to D.y,
// rounds to a float at 0x037F as well. P.x = 1 + 2^-23 against a target 856 away, flags 0x4000 and
// 0x10000 (fixed life, no estimate): the straight velocity, then the lifted one. Expected words
// worked out with exact fractions, each x87 step rounded to 53 or 24 bits; with D kept on the x87
// stack 0x037F gives (0xBECCC863, 0x3B2CD0FF, 0xBB927900, 0) and (0xBEC13E88, 0x3E0792C8,
// 0xBB8A383B, 0). The second target, 73 away, takes both lifts, each product kept for its sum:
// with Klift1 x len or (len - Kfar) x Klift2 rounded to a float, 0x037F gives a lifted y of
// 0x3DD82853.
TEST_F(FlightTest, LaunchDirectionFromTheStoredDifference) {
  const std::vector<uint32_t> far = {0xC455C828u, 0x4009C972u, 0xC100F04Bu, 0x3D6D9048u};
  const std::vector<uint32_t> lifted_twice = {0xC201A0E2u, 0xC03408CCu, 0xC2301D82u, 0x3D13BEECu};
  const struct {
    uint16_t cw;
    // A reference, so the two target vectors above must outlive the table.
    const std::vector<uint32_t>& target;
    std::vector<uint32_t> straight, lifted;
  } cases[] = {
      {0x037F, far, {0xBECCC863u, 0x3B2CD0FEu, 0xBB927901u, 0}, {0xBEC13E87u, 0x3E0792C9u, 0xBB8A383Bu, 0}},
      {0x007F, far, {0xBECCC863u, 0x3B2CD0FFu, 0xBB927901u, 0}, {0xBEC13E87u, 0x3E0792C8u, 0xBB8A383Bu, 0}},
      {0x037F, lifted_twice, {0xBE72438Bu, 0x3B9D7221u, 0xBEA51E48u, 0}, {0xBE69B1E1u, 0x3DD82854u, 0xBE9F4728u, 0}},
      {0x007F, lifted_twice, {0xBE72438Au, 0x3B9D7221u, 0xBEA51E47u, 0}, {0xBE69B1E0u, 0x3DD82852u, 0xBE9F4728u, 0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "cw 0x" << std::hex << k.cw << ", target x 0x" << k.target[0]);
    c.g_fpu_cw = k.cw;
    // The recording fake only appends, so without this the second case would still see the first
    // case's velocities at index 0 and 1.
    velocities_.clear();
    // Given as words because P.x must be exactly 1 + 2^-23, one step above 1.
    put_words(kScene + 200, {0x3F800001u, 0xC05F74DFu, 0x3FC13235u, 0x3F800000u});
    for (uint32_t i = 0; i < 4; ++i) st32(kObj + 740 + 4 * i, k.target[i]);
    EXPECT_EQ(update(1, 0x4000 | 0x10000), 2u);
    ASSERT_EQ(velocities_.size(), 2u);
    std::vector<uint32_t> straight, lifted;
    // Compared as bits, so a difference in the last place fails the test and is printed as a word.
    for (float v : velocities_[0]) straight.push_back(bits(v));
    for (float v : velocities_[1]) lifted.push_back(bits(v));
    EXPECT_EQ(straight, k.straight);
    EXPECT_EQ(lifted, k.lifted);
  }
}

TEST_F(FlightTest, EstimateFlightTime) {
  auto& ray = fake(guest_addr::RayCast_HitDistance, "Ray").pops(16).returns_st0(2.5);
  st32(kScene + 328, kMotion);
  put_floats(kMotion + 124, {0.0f});
  put_floats(kMotion + 232, {0.3f, 0.0f, 0.4f, 0.0f});
  // The result comes back on the x87 stack, so each call is followed by one fpop(), which also
  // keeps the stack level for the next call.
  EXPECT_EQ(call_this(WorldEntity330BE8_EstimateFlightTime, kObj), 0);
  // r = 2.5 - 1.5 = 1; s = 0.5; y = 2 x 2 = 4 -> capped at 1.5.
  EXPECT_EQ(c.fpop(), 1.5);
  EXPECT_EQ(ray.calls()[0].args[2], bits(25.0f));
  EXPECT_EQ(floats_at(ray.calls()[0].args[1], 4), (std::vector<float>{0.3f, 0.0f, 0.4f, 0.0f}));
  ray.returns_st0(1.75);
  call_this(WorldEntity330BE8_EstimateFlightTime, kObj);
  // 0.3f and 0.4f are not exact, so their length is only close to 0.5; narrowing the result to a
  // float takes up that error.
  EXPECT_EQ(static_cast<float>(c.fpop()), 1.0f);  // 2 x (0.25 / 0.5)
  // A hit nearer than 1.5 makes r negative: 1.0 - 1.5 = -0.5 would give 2 x (-0.5 / 0.5) = -2, and
  // the estimate stops at 0 instead.
  ray.returns_st0(1.0);
  call_this(WorldEntity330BE8_EstimateFlightTime, kObj);
  EXPECT_EQ(c.fpop(), 0.0);
}

// Adds what a finished launch would have left: the linked record, an earlier position one unit
// behind on z, 2.0 of time left, an arc distance of 50 and 10 already travelled.
class InFlightTest : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    st32(kScene + 328, kMotion);
    put_floats(kMotion + 76, {0, 0, -1, 1});
    put_floats(kObj + 1024, {2.0f, 50.0f, 10.0f});
  }
};

TEST_F(InFlightTest, FlightCountsDownAndPitchesAlongTheMotion) {
  EXPECT_EQ(update(2, 0), 2u);
  EXPECT_EQ(ldf32(kObj + 1024), 1.5f);   // 2 - 0.25 x 2
  // The distance travelled grows by the speed at 1036, here 10 + 0.4.
  EXPECT_EQ(ldf32(kObj + 1032), 10.4f);
  EXPECT_EQ(ldf32(kScene + 216), 0.0f);  // moving level
  // Past the arc distance: the vertical term eases toward the fall value.
  put_floats(kObj + 1028, {5.0f});
  stf32(kMotion + 124, 1.0f);
  update(2, 0);
  EXPECT_EQ(ldf32(kMotion + 124), 0.0f);  // 1 + (-1 - 1) x 0.5
}

// E = P - M+76 = (0.3, 0.7, 0.1) - (0.1, 0.2, -1.3); the arcsine takes Ey x (1 / |E|) as the
// steps leave it on the x87 stack. Expected bits with each step rounded once by the control word
// (a double at 0x037F, 24 bits at 0x007F), worked out apart with exact fractions.
TEST_F(InFlightTest, PitchTakesTheNormalisedHeightAtBothPrecisions) {
  const struct {
    uint16_t cw;
    uint64_t ey;
  } cases[] = {{0x037F, 0x3FD5555555CEB241}, {0x007F, 0x3FD5555560000000}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // Faked again in each pass, so the check for one call counts that precision alone. With |E| =
    // sqrt(0.04 + 0.25 + 1.96) = 1.5, the argument is close to 0.5 / 1.5, a third.
    auto& asin = fake(guest_addr::Crt_asin, "Asin").returns_st0(0.25);
    put_floats(kScene + 200, {0.3f, 0.7f, 0.1f, 1.0f});
    put_floats(kMotion + 76, {0.1f, 0.2f, -1.3f, 1.0f});
    // The update changes these three values, so each pass must start from the same ones.
    put_floats(kObj + 1024, {2.0f, 50.0f, 10.0f});
    update(2, 0);
    ASSERT_EQ(asin.calls().size(), 1u);
    EXPECT_EQ(std::bit_cast<uint64_t>(asin.calls()[0].st0), k.ey);
    EXPECT_EQ(ldf32(kScene + 216), 0.25f);
  }
}

TEST_F(InFlightTest, RangeTimeAndLandingEndTheFlight) {
  auto& finish = fake(guest_addr::WorldEntity330BE8_Finish, "Finish").pops(4).returns(0xFFFFFFFFu);
  // One step of 0.4 takes 99.8 past the limit of 100, and the update hands back whatever Finish
  // answers.
  stf32(kObj + 1032, 99.8f);
  EXPECT_EQ(update(2, 0), 0xFFFFFFFFu);
  EXPECT_EQ(finish.calls()[0].args[0], 0u);

  // The distance goes back to 0 so that the range check stays quiet and only the used up time can
  // end the flight.
  stf32(kObj + 1032, 0.0f);
  stf32(kObj + 1024, 0.0f);
  EXPECT_EQ(update(2, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ended_.calls().size(), 1u);
  EXPECT_EQ(update(2, 0x8), 2u);  // the end spawn answers 2
  EXPECT_EQ(ended_.calls().size(), 2u);

  auto& factory = fake(guest_addr::ObjectFactory_Create, "Factory").pops(20);
  auto& size = fake(guest_addr::Shape_GetSize, "Size").returns_st0(0.5);
  // Time is left again, so this end comes from the record's value at 228 and not from the clock.
  // The spawn point is the scene position lowered by the shape's size.
  stf32(kObj + 1024, 1.0f);
  stf32(kMotion + 228, 1.0f);
  put_words(kObj + 1064, {0x41000005, 0x41000006});
  put_floats(kScene + 200, {3, 2, 1, 1});
  EXPECT_EQ(update(2, 0), 0xFFFFFFFFu);
  EXPECT_EQ(size.calls().size(), 1u);
  EXPECT_EQ(factory.calls()[0].args[0], 0x41000005u);
  EXPECT_EQ(factory.calls()[0].args[1], 0x41000006u);
  EXPECT_EQ(ld32(factory.calls()[0].args[2] + 4), bits(1.5f));  // 2 - 0.5
}

TEST_F(InFlightTest, HurtingThePlayerAndSpinning) {
  auto& finish = fake(guest_addr::WorldEntity330BE8_Finish, "Finish").pops(4).returns(2);
  auto& dist = fake(guest_addr::GameObject_DistanceToTarget, "Dist").returns_st0(1.0);
  auto& clamp = fake(guest_addr::GameProgress_SetClampedInt4, "Clamp").pops(4);
  fake(guest_addr::CameraShakeAndRumbleAt, "Shake");
  auto& sound = fake(guest_addr::Sound_StartAtPoint, "Sound");
  // The player's value is 100 and the damage 32, so the clamped setter must receive 68.
  st32(guest_data::GameProgressRecord + 4, 100);
  st32(kObj + 1048, 32);
  EXPECT_EQ(update(2, 0x1), 2u);
  EXPECT_EQ(clamp.calls()[0].args[0], 68u);
  EXPECT_EQ(sound.calls()[0].args[0], 0x1AF000FAu);
  EXPECT_EQ(sound.calls()[1].args[0], 0x1AF000F4u);
  EXPECT_EQ(finish.calls().size(), 1u);
  dist.returns_st0(3.0);
  // Drops the calls of the hit above, so the check for no Finish call covers only the miss that
  // follows.
  clear_calls();
  // Out of reach: on with the spin.
  stf32(kObj + 1040, 0.25f);
  // Flag 0x20 adds the spin of 0.25 to the third angle, 1 + 0.25 = 1.25, while flag 0x400 adds it
  // to the first, 0 + 0.25.
  put_floats(kScene + 216, {0.0f, 0.0f, 1.0f, 0.0f});
  EXPECT_EQ(update(2, 0x1 | 0x20), 2u);
  EXPECT_TRUE(finish.calls().empty());
  EXPECT_EQ(ldf32(kScene + 224), 1.25f);
  update(2, 0x400);
  EXPECT_EQ(ldf32(kScene + 216), 0.25f);  // the pitch spins and is not taken from the motion
}

TEST_F(InFlightTest, RestWaitsOutItsTime) {
  stf32(kObj + 1024, 0.5f);
  EXPECT_EQ(update(3, 0), 2u);
  // Rest loses 0.25 an update, half of what flight loses, so 0.5 lasts for two updates and the
  // second one ends it.
  EXPECT_EQ(ldf32(kObj + 1024), 0.25f);
  EXPECT_EQ(update(3, 0), 0xFFFFFFFFu);
  // A state other than the three handled ones simply answers 2.
  EXPECT_EQ(update(7, 0), 2u);
}

}  // namespace projectile_flight_test
