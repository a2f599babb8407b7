/*
 * Runs the default state and its steering routine against fake guest functions and hand-picked
 * constants, so that expected values can be worked out on paper. The base fixture lays out a
 * character, scene, motion block and pad records in guest memory and fakes the calls that steering
 * makes. A derived fixture adds the launch calls, whose fakes check what they receive and return
 * distinct values, which lets a test follow data from one step to the next. Recorded calls are
 * read by index, so the tests also depend on the order in which the code makes them.
 */
#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace default_state_test {

// The blocks are 0x10000 bytes apart, well beyond the largest offset used here (5016), so a write
// to one cannot land in another.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMotion = 0x520000;
constexpr uint32_t kPads = 0x530000;
constexpr uint32_t kObj = 0x540000;
// The exact bits of the pitch clamp, about 1.1781, so the clamp test can compare for equality.
const float k3PiOver8 = std::bit_cast<float>(0x3F96CBE4u);

class DefaultStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::Float_315CB4, 1.0f);
    stf32(guest_data::FloatHalfPi, 1.0f);
    stf32(guest_data::Float_31C164, 1.0f);
    stf32(guest_data::Float_31C160, -1.0f);
    stf32(guest_data::Float_2F7768, 0.5f);
    stf32(guest_data::FloatThreeTenths, 2.0f);
    stf32(guest_data::Float_2FABC0, 4.0f);
    stf32(guest_data::Float_2F0AA4, 0.5f);
    stf32(guest_data::FloatHundredth, 0.25f);
    stf32(guest_data::FloatTenth, 1.0f);
    stf32(guest_data::ProximityStrengthScale, 3.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    // Raw offsets are used instead of the layout constants, so a wrong constant in the code makes
    // these tests fail.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kMotion);
    put_floats(kScene + 200, {7, 8, 9, 1});
    // Sets the three angles as well: X (pitch) 0.1 at 216, Y (yaw) 0.2 at 220 and Z (roll) 0.3 at
    // 224.
    put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
    stf32(kChar + 1712, 0.5f);
    st32(guest_data::PadManagerObject, kPads);
    // A non-zero index proves that the record offset is applied; set_stick writes to the second
    // record, 64 bytes past the first.
    st8(guest_data::ActivePadIndex, 1);
    set_stick(0.5f, 0.25f);
    // Turning reaches the target at once; the wrap adds 10 so that its use shows.
    turn_ = &fake(guest_addr::TurnAngleTowardsByMode, "Turn").pops(20).does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(1)); });
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(0)) + 10.0); });
    held_ = &fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(0);
    accum_ = &fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "Accum").pops(12);
  }
  void set_stick(float x, float y) {
    stf32(kPads + 132 + 64, x);
    stf32(kPads + 136 + 64, y);
  }
  // Replaces the default fake, which reports nothing held, and points held_ at the new one. The
  // list is captured by value because the lambda outlives this call.
  void hold(std::vector<uint32_t> actions) {
    held_ = &fake(guest_addr::Character_IsActionHeld, "Held").pops(4).does([actions](GuestContext& g, const FakeCall& k) {
      uint32_t on = 0;
      for (uint32_t a : actions) on |= a == k.args[0];
      g.g_eax = on;
    });
  }
  FakeGuestFunction* turn_;
  FakeGuestFunction* wrap_;
  FakeGuestFunction* held_;
  FakeGuestFunction* accum_;
};

TEST_F(DefaultStateTest, SteeringTurnsTheThreeAnglesTowardsTheStickTargets) {
  // The three arguments are arbitrary since steering ignores them; the 12 returned is the number
  // of stack bytes popped.
  EXPECT_EQ(call_this(CharacterC_SteerFromStick, kChar, 1u, 2u, 3u), 12);
  ASSERT_EQ(turn_->calls().size(), 3u);
  // Heading: wrap(0.5 x 1 + 0.2) = 10.7, turned to, wrapped again.
  EXPECT_EQ(turn_->calls()[0].arg_f32(0), 0.2f);
  EXPECT_FLOAT_EQ(turn_->calls()[0].arg_f32(1), 10.7f);
  // Only the yaw is wrapped after turning, hence 10.7 + 10. Pitch and roll below are stored just
  // as the turn returned them.
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), 20.7f);
  // Pitch 0.25 x 1 (within the limits), roll 0.5 x 0.5 x 1.
  EXPECT_EQ(turn_->calls()[1].arg_f32(0), 0.1f);
  EXPECT_EQ(turn_->calls()[1].arg_f32(1), 0.25f);
  EXPECT_EQ(turn_->calls()[2].arg_f32(0), 0.3f);
  EXPECT_EQ(turn_->calls()[2].arg_f32(1), 0.25f);
  EXPECT_EQ(ldf32(kScene + 216), 0.25f);
  EXPECT_EQ(ldf32(kScene + 224), 0.25f);
  // All three turns share one rate (0.15), one limit (pi / 40) and mode 0, checked as raw bits.
  for (const FakeCall& k : turn_->calls()) {
    EXPECT_EQ(k.args[2], 0x3E19999Au);
    EXPECT_EQ(k.args[3], 0x3DA0D97Cu);
    EXPECT_EQ(k.args[4], 0u);
  }
}

TEST_F(DefaultStateTest, SteeringKeepsEachChainToItsStoreAtBothControlWords) {
  // Heading AX x KYAW + angle and roll AX x LinkedModelFloat x KLIM are each one x87 chain up to the
  // float argument; the drive LinkedModelFloat + KEASE x (1 - LinkedModelFloat) is one chain up to
  // its store. Worked out in python, each x87 step rounded to 53 or to 24 bits, each store to a float.
  stf32(guest_data::Float_315CB4, 0x1.c08066p-5f);
  stf32(guest_data::Float_31C164, 0x1.3e79acp-1f);
  stf32(guest_data::Float_2F7768, 0x1.8fbcb2p-3f);
  hold({1});
  struct Case {
    uint16_t cw;
    uint32_t heading, roll, drive;
  };
  // The expected bits differ by one in the last place between the two control words, so an extra
  // or missing rounding step can show up here.
  for (const Case& k : {Case{0x037F, 0xBE18EA93, 0x3CA5FAFD, 0x3EA39B41},
                        Case{0x007F, 0xBE18EA92, 0x3CA5FAFC, 0x3EA39B40}}) {
    c.g_fpu_cw = k.cw;
    turn_->clear();
    wrap_->clear();
    set_stick(0x1.afb9c4p-3f, 0.25f);
    // Each call overwrites the yaw and the drive, so both are set again to give the two control
    // words the same input.
    stf32(kScene + 220, -0x1.497812p-3f);
    stf32(kChar + 1712, 0x1.3c74b6p-3f);
    call_this(CharacterC_SteerFromStick, kChar, 0u, 0u, 0u);
    ASSERT_EQ(turn_->calls().size(), 3u);
    EXPECT_EQ(wrap_->calls()[0].args[0], k.heading) << std::hex << k.cw;
    EXPECT_EQ(turn_->calls()[2].args[1], k.roll) << std::hex << k.cw;
    EXPECT_EQ(ld32(kChar + 1712), k.drive) << std::hex << k.cw;
  }
}

TEST_F(DefaultStateTest, PitchIsClampedToThreeEighthsOfPi) {
  struct Case {
    float y;
    float pitch;
  };
  // The fixture's thresholds are 1 and -1 while the clamp is about 1.178. So 2.0 drops to 1.178
  // and -1.5 rises to -1.178, yet exactly 1.0 and -1.0 pass through.
  for (const Case& k : {Case{2.0f, k3PiOver8}, Case{1.0f, 1.0f}, Case{-1.0f, -1.0f}, Case{-1.5f, -k3PiOver8}}) {
    turn_->clear();
    set_stick(0.5f, k.y);
    call_this(CharacterC_SteerFromStick, kChar, 0u, 0u, 0u);
    // Index 1 is the pitch, because the turns run in the order yaw, pitch, roll.
    EXPECT_EQ(turn_->calls()[1].arg_f32(1), k.pitch) << k.y;
  }
}

TEST_F(DefaultStateTest, DriveEasesWithTheActionsAndPushesForward) {
  struct Case {
    std::vector<uint32_t> held;
    float drive;
    float push;
  };
  // From 0.5 with an ease of 0.5, driving gives 0.5 + 0.5 x 0.5 = 0.75, pushed at 2 for action 1
  // or 4 for action 0. The second row shows action 1 winning when both are held.
  const Case cases[] = {
      {{1}, 0.75f, -1.5f},
      {{0, 1}, 0.75f, -1.5f},
      {{0}, 0.75f, -3.0f},
      {{}, 0.25f, static_cast<float>(-(0.25 * static_cast<double>(0.15f)))},
  };
  for (const Case& k : cases) {
    accum_->clear();
    stf32(kChar + 1712, 0.5f);
    hold(k.held);
    call_this(CharacterC_SteerFromStick, kChar, 0u, 0u, 0u);
    EXPECT_EQ(ldf32(kChar + 1712), k.drive);
    const FakeCall& a = accum_->calls()[0];
    EXPECT_EQ(a.ecx, kChar);
    EXPECT_EQ(a.arg_f32(0), 0.0f);
    EXPECT_EQ(a.arg_f32(1), 0.0f);
    EXPECT_EQ(a.arg_f32(2), k.push);
  }
}

TEST_F(DefaultStateTest, BlockedControlsClearTheStickMagnitude) {
  stf32(kChar + 1708, 0.9f);
  call_this(CharacterC_SteerFromStick, kChar, 0u, 0u, 0u);
  EXPECT_EQ(ldf32(kChar + 1708), 0.9f);
  // 0x80 is one of the blocking bits. The first call, with no bit set, must leave the 0.9 alone.
  st32(kChar + 1356, 0x80);
  call_this(CharacterC_SteerFromStick, kChar, 0u, 0u, 0u);
  EXPECT_EQ(ld32(kChar + 1708), 0u);
}

TEST_F(DefaultStateTest, EnterRequestsTheAnimationAndLinksTheDriveFactor) {
  auto& request = fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  EXPECT_EQ(call_this(CharacterC_DefaultState, kChar, 1u, 0u), 8);
  EXPECT_EQ(request.calls()[0].args[0], 0x09000002u);
  // The argument is the address of the drive factor, not its value.
  EXPECT_EQ(entry.calls()[0].args[0], kChar + 1712);
  EXPECT_EQ(entry.calls()[0].args[1], 0u);
  // The log is emptied so that mode 2 can be shown to make no guest call at all.
  clear_calls();
  EXPECT_EQ(call_this(CharacterC_DefaultState, kChar, 2u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
}

// Fixture for the launch path: action 8 is held, the factory succeeds, and each fake passes on
// values that the next step can be checked against.
class DefaultLaunchTest : public DefaultStateTest {
 protected:
  void SetUp() override {
    DefaultStateTest::SetUp();
    // Must follow the base SetUp, which would otherwise put back the fake that reports nothing
    // held.
    hold({8});
    factory_ = &fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).returns(kObj);
    fake(guest_addr::RotateVectorAboutX, "AboutX").does([](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(k.arg_f32(1), 0.0f);
      EXPECT_EQ(k.arg_f32(2), 1.0f);
      EXPECT_EQ(k.arg_f32(5), 0.25f);  // the pitch the steering just set
      put_floats(k.args[0], {0, 0.5f, 0.75f, 0});
    });
    // Checks that the second rotation starts from the first one's output, not from the plain up
    // axis.
    fake(guest_addr::RotateVectorAboutY, "AboutY").does([](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(k.arg_f32(2), 0.5f);
      EXPECT_EQ(k.arg_f32(3), 0.75f);
      put_floats(k.args[0], {0.125f, 0.5f, 0.75f, 0});
    });
    random_ = &fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0], {1, 2, 3, 4});
      g.g_eax = k.args[0];
    });
    fake(guest_addr::FamilyObject_SetMotionScaledPlusBase, "Launch").pops(12).does([this](GuestContext&, const FakeCall& k) {
      dir_ = floats_at(k.args[0], 4);
      params_ = floats_at(k.args[1], 4);
      vel_ = floats_at(k.args[2], 4);
    });
    fake(guest_addr::ObjectModel_SetVector216, "Orient").pops(4).does([this](GuestContext&, const FakeCall& k) {
      orient_ = floats_at(k.args[0], 4);
    });
    stf32(kChar + 1816, 2.0f);
    // Starts with another bit set, so the test can tell adding bit 0 from overwriting the word.
    st32(kObj + 1024, 0x10);
  }
  // Static, so the captureless lambdas in SetUp can call it.
  static void put_floats(uint32_t at, std::initializer_list<float> v) {
    uint32_t i = 0;
    for (float f : v) stf32(at + 4 * i++, f);
  }
  FakeGuestFunction* factory_;
  FakeGuestFunction* random_;
  std::vector<float> dir_, params_, vel_, orient_;
};

TEST_F(DefaultLaunchTest, Action8LaunchesAlongTheUpAxisWithARandomSpeed) {
  stf32(kChar + 5016, 0.0f);  // exactly zero fires
  EXPECT_EQ(call_this(CharacterC_DefaultState, kChar, 0u, 0u), 8);
  EXPECT_EQ(ldf32(kChar + 5016), 30.0f);
  EXPECT_EQ(ld8(kMotion + 8) & 1u, 1u);
  const FakeCall& f = factory_->calls()[0];
  EXPECT_EQ(f.ecx, kChar);
  EXPECT_EQ(f.args[0], 0x41000049u);
  EXPECT_EQ(f.args[1], 0x41000001u);
  EXPECT_EQ(dir_, (std::vector<float>{0.125f, 0.5f, 0.75f, 0}));
  EXPECT_EQ(params_, (std::vector<float>{0.5f, 0.5f, 4.5f, 0}));  // 0.5 x 0.5 + 0.25; (0.5 + 1) x 3
  // The offset (1, 2, 3, 4) times the frame factor 2; the fourth component is scaled too.
  EXPECT_EQ(vel_, (std::vector<float>{2, 4, 6, 8}));
  // 0.25 is the pitch after steering, not the initial 0.1, so the orientation is copied after the
  // turn.
  EXPECT_EQ(orient_[0], 0.25f);
  EXPECT_EQ(ldf32(kObj + 1056), 0.25f);
  EXPECT_EQ(ld32(kObj + 1024), 0x11u);
}

TEST_F(DefaultLaunchTest, ARandomSpeedAtTheCeilingFallsBackToATenth) {
  // The speed works out at exactly 0.5, equal to this ceiling, which is enough to trigger the
  // fallback.
  stf32(guest_data::FloatTenth, 0.5f);
  call_this(CharacterC_DefaultState, kChar, 0u, 0u);
  EXPECT_EQ(params_[0], 0.1f);
}

TEST_F(DefaultLaunchTest, NoLaunchWhileCoolingOrWithoutAction8AndAFailedFactoryStillRestarts) {
  // NaN fails every ordered comparison, so it must hold back the launch just as a positive
  // cooldown does.
  for (float cd : {0.5f, std::numeric_limits<float>::quiet_NaN()}) {
    stf32(kChar + 5016, cd);
    call_this(CharacterC_DefaultState, kChar, 0u, 0u);
  }
  hold({});
  stf32(kChar + 5016, -1.0f);
  call_this(CharacterC_DefaultState, kChar, 0u, 0u);
  // Covers all three calls so far: two with a blocking cooldown and one with action 8 released.
  EXPECT_TRUE(factory_->calls().empty());
  EXPECT_EQ(ldf32(kChar + 5016), -1.0f);

  hold({8});
  factory_->returns(0);
  call_this(CharacterC_DefaultState, kChar, 0u, 0u);
  EXPECT_EQ(ldf32(kChar + 5016), 30.0f);
  // With no object there is nothing to launch, so the random seed is not advanced either.
  EXPECT_TRUE(random_->calls().empty());
}

}  // namespace default_state_test
