/*
 * Runs the shuttle's rock, path step, rider check and activation against a small block of guest
 * memory, with the engine calls they make replaced by recording fakes. The base fixture lays out
 * object, vtable, scene and follower at fixed addresses, and the derived fixtures add the fakes
 * and floats one method needs. A test writes input fields at raw offsets, calls a routine with the
 * object as `this`, then reads back memory, the fakes' arguments and g_eax. The value of call_this
 * is the number of argument bytes popped, so it is checked apart from g_eax.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_1/rock_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace path_shuttle_methods_test {

// Each block starts at least 0x1000 bytes after the one before it. The highest object offset
// written here is 1196, so the object's fields do not run into the vtable.
constexpr uint32_t kObj = 0x530000;
constexpr uint32_t kVtable = 0x531000;
constexpr uint32_t kScene = 0x532000;
constexpr uint32_t kF = 0x534000;
constexpr uint32_t kChar = 0x536000, kCharScene = 0x537000;
constexpr uint32_t kSlot124 = 0x560000;

class PathShuttleMethodsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // 125 entries make index 124 the last one, at byte offset 496. The other slots are zero, so a
    // virtual call through a wrong slot does not reach the fake.
    std::vector<uint32_t> slots(125, 0);
    slots[124] = kSlot124;
    for (size_t i = 0; i < slots.size(); ++i) st32(kVtable + 4 * static_cast<uint32_t>(i), slots[i]);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    // The follower pointer. StepFollower returns without work when it is null, so tests that want
    // a step rely on this line.
    st32(kObj + 1176, kF);
    stf32(guest_data::FloatZero, 0.0f);
    // A clock of 9 is easy to recognise: 9.0f at +1184 shows that a countdown was stamped with the
    // current time.
    stf32(guest_data::GameClock, 9.0f);
  }
  // Names logged after `mark`, which must be a size taken earlier from the same log, since it is
  // used as an offset from its beginning.
  std::vector<std::string> since(size_t mark) {
    return std::vector<std::string>(call_log().begin() + mark, call_log().end());
  }
};

TEST_F(PathShuttleMethodsTest, Descriptor) {
  EXPECT_EQ(call_this(PathShuttle_GetClassDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::PathShuttle_ClassDescriptor);
}

TEST_F(PathShuttleMethodsTest, HeldShuttleOnlyForwardsToSlot124) {
  fake(kSlot124, "S124").returns(0x42);
  // Bit 15 of +952 marks the shuttle as held. The slot 124 call still happens and its result
  // passes through in g_eax, but the rock vector keeps its old values.
  st32(kObj + 952, 1u << 15);
  put_floats(kObj + 1096, {1, 2, 3, 4});
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(PathShuttle_Rock, kObj), 0);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"S124"}));
  EXPECT_EQ(c.g_eax, 0x42u);
  EXPECT_EQ(floats_at(kObj + 1096, 4), (std::vector<float>{1, 2, 3, 4}));
}

// Constants chosen so that each term is visible: t = n / 1000 with n the counter.
TEST_F(PathShuttleMethodsTest, RockFollowsTheFrameCounter) {
  fake(kSlot124, "S124").returns(7);
  std::vector<float> added;
  // The argument is a guest pointer, so the four floats are copied while the call is running,
  // before the memory behind it can be reused.
  fake(guest_addr::SceneObject_AddVector216, "Add").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { added = floats_at(k.args[0], 4); });
  // The factors 3, 5, 7, 11 and 13 all differ, so a swapped constant changes a result. With the
  // counter at 1000, t is about 1 and +1096 should be 5 x sin 1, about 4.207.
  stf32(guest_data::Float_2F0AA4, 0.001f);
  stf32(guest_data::FloatHalf, 0.5f);
  stf32(guest_data::PortalFadeScale, 2.0f);
  stf32(guest_data::FloatThousandth, 3.0f);
  stf32(guest_data::Float_2F3880, 5.0f);
  stf32(guest_data::Float_2F61A0, 7.0f);
  stf32(guest_data::FloatTenth, 11.0f);
  stf32(guest_data::Float_2F387C, 13.0f);
  stf32(guest_data::FloatTwoPow32, 4294967296.0f);
  st32(kObj + 952, 0);
  st32(guest_data::FrameCounter, 1000);
  // Non-zero filler, so that the later check for zero proves the fourth component is written and
  // not just left alone.
  st32(kObj + 1108, 0x1234);
  EXPECT_EQ(call_this(PathShuttle_Rock, kObj), 0);
  EXPECT_EQ(c.g_eax, 7u);
  // The float 0.001f is widened, not the decimal 0.001, because the routine starts from the stored
  // float.
  const double t = static_cast<double>(0.001f) * 1000.0;
  const double s = std::sin(t), a = std::cos(0.5 * t), b = std::cos(2.0 * t);
  EXPECT_NEAR(ldf32(kObj + 1096), 5.0 * s, 1e-5);
  EXPECT_NEAR(ldf32(kObj + 1100), 7.0 * s + 11.0 * a, 1e-5);
  EXPECT_NEAR(ldf32(kObj + 1104), 3.0 * b, 1e-5);
  EXPECT_EQ(ld32(kObj + 1108), 0u);
  ASSERT_EQ(added.size(), 4u);
  EXPECT_NEAR(added[0], 13.0 * s, 1e-5);
  EXPECT_EQ(added[1], 0.0f);
  EXPECT_NEAR(added[2], 3.0 * a, 1e-5);
  EXPECT_EQ(added[3], 0.0f);
  // A counter with its sign bit set counts as the unsigned value: 2^31 + 1000 frames.
  st32(guest_data::FrameCounter, 0x80000000u + 1000);
  // A rate of 2^-32 brings the large count back to about 0.5. Read as signed, the counter would be
  // -2147482648, t would be about -0.5 and the sine would have the wrong sign.
  stf32(guest_data::Float_2F0AA4, 1.0f / 4294967296.0f);
  call_this(PathShuttle_Rock, kObj);
  const double t2 = (2147483648.0 + 1000.0) / 4294967296.0;
  EXPECT_NEAR(ldf32(kObj + 1096), 5.0 * std::sin(t2), 1e-5);
}

// The rock bit for bit, with every argument of the sine and cosine below pi/4: t stays on the x87
// stack for the sine and both cosines, each product of a rate and a sine or cosine rounds once
// from the unrounded value, the sum of two of them once more.
TEST_F(PathShuttleMethodsTest, RockBitExact) {
  fake(kSlot124, "S124").returns(7);
  std::vector<float> added;
  fake(guest_addr::SceneObject_AddVector216, "Add").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { added = floats_at(k.args[0], 4); });
  rock_test_support::put_rock_rates();
  st32(kObj + 952, 0);
  for (const rock_test_support::RockCase& k : rock_test_support::kRockCases) {
    // The control word selects the x87 precision, so it has to be in place before the call whose
    // roundings are compared.
    c.g_fpu_cw = k.cw;
    st32(guest_data::FrameCounter, k.counter);
    EXPECT_EQ(call_this(PathShuttle_Rock, kObj), 0);
    std::vector<float> rock = floats_at(kObj + 1096, 3);
    for (int i = 0; i < 3; ++i) {
      // Comparing bit patterns also tells 0.0 from -0.0, which a float comparison would treat as
      // equal.
      EXPECT_EQ(bits(rock[i]), k.rock[i]) << k.cw << " " << k.counter << " " << i;
    }
    EXPECT_EQ(bits(added[0]), k.turn_x) << k.cw << " " << k.counter;
    EXPECT_EQ(bits(added[2]), k.turn_z) << k.cw << " " << k.counter;
  }
}

// The frame counter is read as unsigned, rounded as the precision control says (the support's
// top-bit case).
TEST_F(PathShuttleMethodsTest, RockOfATopBitFrameCount) {
  fake(kSlot124, "S124").returns(7);
  fake(guest_addr::SceneObject_AddVector216, "Add").pops(4);
  rock_test_support::put_top_bit_rock_rates();
  st32(kObj + 952, 0);
  st32(guest_data::FrameCounter, rock_test_support::kTopBitCounter);
  for (const rock_test_support::TopBitRockCase& k : rock_test_support::kTopBitRockCases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(PathShuttle_Rock, kObj), 0);
    EXPECT_EQ(ld32(kObj + 1096), k.rock_x) << k.cw;
  }
}

// Adds a follower with a known point and rotation. By default AtEnd answers 0, so a step takes the
// ordinary route until a test changes that answer.
class ShuttleStepTest : public PathShuttleMethodsTest {
 protected:
  void SetUp() override {
    PathShuttleMethodsTest::SetUp();
    adv_ = &fake(guest_addr::PathFollower_Advance, "Adv").pops(8);
    end_ = &fake(guest_addr::PathFollower_AtEnd, "End").returns(0);
    put_floats(kF + 8, {1, 2, 3, 4});
    put_floats(kF + 24, {0.1f, 0.2f, 0.3f, 0.0f});
    stf32(kObj + 1060, 2.5f);
  }
  FakeGuestFunction *adv_, *end_;
};

TEST_F(ShuttleStepTest, StepsAndCopiesThePoint) {
  // Stored little-endian, 0x0100 puts 1 in byte +1021 and 0 in byte +1020, so the end-of-path bits
  // 0x10 and 0x20 stay clear.
  st16(kObj + 1020, 0x0100);  // take the rotation
  st32(kObj + 952, 0);
  EXPECT_EQ(call_this(PathShuttle_StepFollower, kObj), 0);
  EXPECT_EQ(adv_->calls()[0].ecx, kF);
  EXPECT_EQ(adv_->calls()[0].args[0], bits(2.5f));
  EXPECT_EQ(adv_->calls()[0].args[1], 1u);
  EXPECT_EQ(floats_at(kObj + 1024, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
  // Bit 7 of the base byte keeps the rotation.
  put_floats(kScene + 216, {9, 9, 9, 9});
  st32(kObj + 952, 0x80);
  call_this(PathShuttle_StepFollower, kObj);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{9, 9, 9, 9}));
}

TEST_F(ShuttleStepTest, EndOfPathStopsOrTurnsRound) {
  end_->returns(1);
  // One row per end-of-path behaviour. Bits 0x30 together clear bit 12 in both +560 and +956; 0x20
  // alone adds 4 to the follower's mode and turns its direction to 0xFF, which is -1 as a signed
  // byte; 0 leaves all of these alone.
  struct Case {
    uint16_t behaviour;
    uint32_t index;
    uint16_t flags560, mode_after;
    uint32_t state956;
    uint8_t dir_after, ended_at_start;
  } cases[] = {
      {0x30, 0, 0xFFFF, 0x0001, 0xFFFFEFFFu, 1, 1},  // both bits: only the stop
      {0x20, 5, 0x1234, 0x0005, 0xFFFFFFFFu, 0xFF, 0},
      {0x00, 5, 0x1234, 0x0001, 0xFFFFFFFFu, 1, 0},
  };
  for (const Case& k : cases) {
    st16(kObj + 1020, k.behaviour);
    // The point index where the path ended. Index 0 makes byte +1022 read 1, and index 5 makes it
    // read 0.
    st32(kF + 52, k.index);
    st16(kObj + 560, 0xFFFF);
    // 0x1234 has bit 12 set, so a wrongly cleared bit would show as 0x0234.
    if (k.behaviour != 0x30) st16(kObj + 560, 0x1234);
    st32(kObj + 956, 0xFFFFFFFFu);
    // Mode and direction are restored for each row, because the 0x20 row leaves them at 5 and
    // 0xFF.
    st16(kF + 56, 0x0001);
    st8(kF + 59, 1);
    call_this(PathShuttle_StepFollower, kObj);
    EXPECT_EQ(ld8(kObj + 1022), k.ended_at_start);
    EXPECT_EQ(ld16(kObj + 560), k.behaviour == 0x30 ? 0xEFFFu : 0x1234u);
    EXPECT_EQ(ld32(kObj + 956), k.state956);
    EXPECT_EQ(ld16(kF + 56), k.mode_after);
    EXPECT_EQ(ld8(kF + 59), k.dir_after);
  }
}

// With a null follower neither Advance nor AtEnd may be called, which the empty log shows.
TEST_F(ShuttleStepTest, NoFollowerNoStep) {
  st32(kObj + 1176, 0);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(PathShuttle_StepFollower, kObj), 0);
  EXPECT_TRUE(since(mark).empty());
}

// The defaults describe a rider who is on board and turned 0.25 from the shuttle's heading, inside
// the quarter-pi limit. Tests then break one condition at a time.
class RiderTest : public PathShuttleMethodsTest {
 protected:
  void SetUp() override {
    PathShuttleMethodsTest::SetUp();
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 4, kCharScene);
    stf32(kScene + 220, 1.0f);
    stf32(kCharScene + 220, 1.25f);
    stf32(guest_data::FloatQuarterPi, 0.785398f);
    in_ = &fake(guest_addr::Object_IsInLinkList, "In").pops(4).returns(1);
    // The faked difference decides the outcome, not the two headings, which are only checked as
    // arguments. It is returned on the x87 stack.
    diff_ = &fake(guest_addr::AngleDifference, "Diff").returns_st0(-0.25);
    flag_ = &fake(guest_addr::Character_SetFlag1356Bit10, "Flag").pops(4).returns(1);
  }
  FakeGuestFunction *in_, *diff_, *flag_;
};

TEST_F(RiderTest, OnBoardFacingTheSameWay) {
  st32(kChar + 2028, 18);
  EXPECT_EQ(call_this(PathShuttle_CheckRider, kObj), 0);
  EXPECT_EQ(in_->calls()[0].ecx, kObj);
  EXPECT_EQ(in_->calls()[0].args[0], kChar);
  EXPECT_EQ(diff_->calls()[0].args[0], bits(1.0f));
  EXPECT_EQ(diff_->calls()[0].args[1], bits(1.25f));
  EXPECT_EQ(flag_->calls()[0].ecx, kChar);
  EXPECT_EQ(flag_->calls()[0].args[0], 1u);
  // These are the bits of 0.1f, a short countdown that is stamped with the clock in the next
  // field.
  EXPECT_EQ(ld32(kObj + 1180), 0x3DCCCCCDu);
  EXPECT_EQ(ldf32(kObj + 1184), 9.0f);
}

TEST_F(RiderTest, TurnedAwayOrInStateSixteenChangesNothing) {
  st32(kChar + 2028, 18);
  // The difference has exactly the limit's size, so this pins the bound as exclusive: a rider
  // turned by the full quarter pi no longer counts.
  diff_->returns_st0(-0.785398f);
  call_this(PathShuttle_CheckRider, kObj);
  EXPECT_TRUE(flag_->calls().empty());
  diff_->returns_st0(0.1);
  st32(kChar + 2028, 16);
  call_this(PathShuttle_CheckRider, kObj);
  EXPECT_TRUE(flag_->calls().empty());
  // State 3 still gets the flag call but leaves the countdown at 0, unlike state 18, which starts
  // it.
  st32(kChar + 2028, 3);
  st32(kObj + 1180, 0);
  call_this(PathShuttle_CheckRider, kObj);
  EXPECT_EQ(flag_->calls().size(), 1u);
  EXPECT_EQ(ld32(kObj + 1180), 0u);
}

TEST_F(RiderTest, OffBoardSetsTheReturnStateWhenUnderway) {
  in_->returns(0);
  st32(kObj + 1196, 0);
  // Zero progress means the shuttle is still at its start, so an absent rider does not switch
  // +1196 to the return state. At 0.5 it does.
  stf32(kF + 40, 0.0f);
  call_this(PathShuttle_CheckRider, kObj);
  EXPECT_EQ(ld32(kObj + 1196), 0u);
  stf32(kF + 40, 0.5f);
  call_this(PathShuttle_CheckRider, kObj);
  EXPECT_EQ(ld32(kObj + 1196), 1u);
  EXPECT_TRUE(diff_->calls().empty());
}

TEST_F(PathShuttleMethodsTest, ActivateStartsTheCountdownForward) {
  constexpr uint32_t kParams = 0x538000, kValues = 0x539000;
  // The value is reached in two steps: the word at +24 of the parameters points to a block whose
  // float at +12 is the countdown.
  st32(kParams + 24, kValues);
  stf32(kValues + 12, 4.0f);
  st32(kObj + 952, 0);
  st32(kObj + 1196, 1);
  EXPECT_EQ(call_this(PathShuttle_Activate, kObj, 0u, kParams), 8);
  EXPECT_EQ(floats_at(kObj + 1180, 2), (std::vector<float>{4.0f, 9.0f}));
  EXPECT_EQ(ld32(kObj + 1196), 0u);
  // A value not above zero, a held shuttle or no parameters: nothing.
  st32(kObj + 1196, 1);
  stf32(kValues + 12, 0.0f);
  call_this(PathShuttle_Activate, kObj, 0u, kParams);
  // 6.0 would be accepted by itself, so if the held bit or the null parameters were ignored, +1180
  // would change from 4.0 to 6.0.
  stf32(kValues + 12, 6.0f);
  st32(kObj + 952, 1u << 15);
  call_this(PathShuttle_Activate, kObj, 0u, kParams);
  st32(kObj + 952, 0);
  call_this(PathShuttle_Activate, kObj, 0u, 0u);
  EXPECT_EQ(ldf32(kObj + 1180), 4.0f);
  EXPECT_EQ(ld32(kObj + 1196), 1u);
}

}  // namespace path_shuttle_methods_test
