/*
 * Checks the burst routine and its fragment helper against faked engine calls, with the real
 * arithmetic running between them. The fixture lays out an object, its scene and its node in guest
 * memory and sets the constants the code reads. Random numbers come from a scripted list, while
 * the factory and motion fakes copy the vectors they are handed. Tests then compare those copies,
 * the call order and the popped byte counts. Two tests compare exact float bits under two x87
 * control words, because the order and place of rounding matter.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"

namespace bursting_object_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kFragment = 0x530000;

// Holds the script and the recordings shared by the tests. A test that runs the code more than
// once must itself reset next_, the recorded vectors or the object's state word where they matter.
class BurstingObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // These offsets are the fields the burst reads: scene at +4, node at +16, and the position at
    // +200 of the scene.
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    put_floats(kScene + 200, {10.0f, 20.0f, 30.0f, 1.0f});
    stf32(guest_data::Float_2F61A0, 2.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::RaisedPointHeight, 0.5f);
    stf32(guest_data::FloatTwoPi, 6.2831855f);
    // Returns the next scripted draw, or 0.0 once the list runs out. next_ counts those extra
    // draws too, so it shows how many were really made.
    random_ = &fake(guest_addr::Random_Float, "Random").does([this](GuestContext& g, const FakeCall&) {
      g.fpush(next_ < draws_.size() ? draws_[next_] : 0.0);
      ++next_;
    });
    typed_ = &fake(guest_addr::CreateTypedObject, "Typed").does([this](GuestContext& g, const FakeCall& k) {
      // Skips the return address and the first two arguments, 12 bytes, and reads the remaining
      // ten words as floats.
      typed_args_ = floats_at(k.esp + 12, 10);
      g.g_eax = 0x590000;
    });
    factory_ = &fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).does(
        [this](GuestContext& g, const FakeCall& k) {
          // The vector is copied during the call because the burst loop reuses the same guest
          // local for the next fragment.
          positions_.push_back(floats_at(k.args[2], 4));
          g.g_eax = fail_next_ ? 0 : kFragment;
          // The failure lasts for one call, so a following fragment succeeds.
          fail_next_ = false;
        });
    motion_ = &fake(guest_addr::Character_SetMotionFromVector, "Motion").pops(4).does([this](GuestContext&, const FakeCall& k) {
      motions_.push_back(floats_at(k.args[0], 4));
    });
    destroy_ = &fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  }
  std::vector<double> draws_;
  std::vector<float> typed_args_;
  size_t next_ = 0;
  bool fail_next_ = false;
  std::vector<std::vector<float>> positions_, motions_;
  FakeGuestFunction *random_, *typed_, *factory_, *motion_, *destroy_;
};

TEST_F(BurstingObjectTest, SpawnFlungFragmentGivesTheDirectionTimesARandomSpeed) {
  constexpr uint32_t kP = 0x540000, kD = 0x540010;
  put_floats(kD, {1.0f, 2.0f, -1.0f, 0.5f});
  draws_ = {0.25};  // s = 0.25 x 2 + 0.5 = 1
  // Presets another bit to show that the flag word is ORed and not overwritten: 0x10 becomes 0x11.
  st32(kFragment + 1024, 0x10);
  // The 12 is the number of argument bytes popped. 0xDEAD is an arbitrary third argument, which
  // the routine must not use.
  EXPECT_EQ(call_this(Object_SpawnFlungFragment, 0x580000u, kP, kD, 0xDEADu), 12);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(factory_->call(0).ecx, 0x580000u);
  EXPECT_EQ(factory_->call(0).args[0], 0x41000124u);
  EXPECT_EQ(factory_->call(0).args[1], 0x41000001u);
  EXPECT_EQ(factory_->call(0).args[2], kP);
  EXPECT_EQ(factory_->call(0).args[3], 0u);
  EXPECT_EQ(factory_->call(0).args[4], 0u);
  EXPECT_EQ(motion_->call(0).ecx, kFragment);
  EXPECT_EQ(motions_[0], (std::vector<float>{1.0f, 2.0f, -1.0f, 0.5f}));
  EXPECT_EQ(ld32(kFragment + 1024), 0x11u);
  EXPECT_EQ(ldf32(kFragment + 1056), 0.25f);

  draws_ = {0.25, 1.0};  // s = 2.5
  // Skips the draw already used, so this call gets 1.0 and a speed of 1.0 x 2 + 0.5 = 2.5.
  next_ = 1;
  EXPECT_EQ(call_this(Object_SpawnFlungFragment, 0x580000u, kP, kD, 0u), 12);
  EXPECT_EQ(motions_[1], (std::vector<float>{2.5f, 5.0f, -2.5f, 1.25f}));

  clear_calls();
  fail_next_ = true;
  EXPECT_EQ(call_this(Object_SpawnFlungFragment, 0x580000u, kP, kD, 0u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  // Neither a speed draw nor a motion call may follow a failed factory call.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory"}));
}

TEST_F(BurstingObjectTest, FlungSpeedKeepsItsStepsOnTheX87Stack) {
  // s = r × K + 0.5 kept; each component d × s stored. Expected bits from exact fractions, each
  // step rounded to 53 or 24 bits, the stores to floats.
  constexpr uint32_t kP = 0x540000, kD = 0x540010;
  put_floats(kD, {-0x1.37ea74p+1f, -0x1.6a3aa8p+1f, 0x1.01de1cp+1f, -0x1.9d1442p-2f});
  stf32(guest_data::Float_2F61A0, 0x1.49e9c6p+1f);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> m;
  };
  // The control word 0x007F selects 24-bit precision. Only the second component tells the two
  // cases apart, ending in 5E or 5F, so a comparison with a tolerance would miss it.
  for (const Case& k : {Case{0x037F, {0xC0A9F371, 0xC0C55D5E, 0x408C808D, 0xBF611229}},
                        Case{0x007F, {0xC0A9F371, 0xC0C55D5F, 0x408C808D, 0xBF611229}}}) {
    draws_ = {0x1.4d9d98p-1f};
    next_ = 0;
    motions_.clear();
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(Object_SpawnFlungFragment, 0x580000u, kP, kD, 0u), 12);
    ASSERT_EQ(motions_.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{bits(motions_[0][0]), bits(motions_[0][1]), bits(motions_[0][2]), bits(motions_[0][3])}),
              k.m)
        << std::hex << k.cw;
  }
}

TEST_F(BurstingObjectTest, BurstsOnlyOnce) {
  // Puts the object in the burst state beforehand; the call must then return 0 and reach none of
  // the fakes.
  st32(kObj + 1020, 3);
  EXPECT_EQ(call_this(Object_BurstIntoFragments, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(BurstingObjectTest, WithoutANodeOnlyTheTypedObjectAndTheDestruction) {
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(Object_BurstIntoFragments, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Typed", "Destroy"}));
  EXPECT_EQ(ld32(kObj + 1020), 3u);
  const FakeCall& t = typed_->call(0);
  EXPECT_EQ(t.args[0], 0x01000040u);
  EXPECT_EQ(t.args[1], 0x04000068u);
  // The first four values are the scene position, passed as raw words. The zeros are integer
  // arguments, which read the same as 0.0f, and the last is the float 1.0.
  EXPECT_EQ(typed_args_, (std::vector<float>{10.0f, 20.0f, 30.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(destroy_->call(0).ecx, kObj);
}

TEST_F(BurstingObjectTest, ACountOfZeroOrLessDrawsOnceAndFlingsNothing) {
  for (int32_t count : {0, -2}) {
    clear_calls();
    next_ = 0;
    // The previous pass left the state at 3, which would make this one return at once.
    st32(kObj + 1020, 0);
    st32(kNode + 52, static_cast<uint32_t>(count));
    EXPECT_EQ(call_this(Object_BurstIntoFragments, kObj, 0u), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Typed", "Random", "Destroy"}));
  }
}

TEST_F(BurstingObjectTest, FiveFragmentsFromAGridInTurningDirections) {
  // Asks for seven fragments to exercise the limit of five.
  st32(kNode + 52, 7);
  // The first draw sets the direction, then come pairs of turn and speed, one pair per fragment: 1
  // + 5 x 2 = 11 draws.
  draws_ = {0.25, 0.0, 0.5, 0.0, 0.5, 0.25, 0.5, 0.5, 0.5, 0.0, 0.5};
  EXPECT_EQ(call_this(Object_BurstIntoFragments, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(next_, 11u);
  ASSERT_EQ(positions_.size(), 5u);
  // i = 4, 3, 2, 1, 0
  EXPECT_EQ(positions_[0], (std::vector<float>{10.0f, 20.5f, 30.0f, 1.0f}));
  EXPECT_EQ(positions_[1], (std::vector<float>{11.0f, 20.5f, 31.0f, 1.0f}));
  EXPECT_EQ(positions_[2], (std::vector<float>{10.0f, 20.5f, 31.0f, 1.0f}));
  EXPECT_EQ(positions_[3], (std::vector<float>{11.0f, 20.5f, 30.0f, 1.0f}));
  EXPECT_EQ(positions_[4], (std::vector<float>{10.0f, 20.5f, 30.0f, 1.0f}));
  // a = (0.25 + 1) x 2 = 2.5; n = (2.5, 1, 0, 0) / sqrt(7.25); first heading 0, speed 0.5 x 2 + 0.5 = 1.5
  const double len = std::sqrt(7.25);
  EXPECT_FLOAT_EQ(motions_[0][0], static_cast<float>(2.5 / len * 1.5));
  EXPECT_FLOAT_EQ(motions_[0][1], static_cast<float>(1.0 / len * 1.5));
  EXPECT_FLOAT_EQ(motions_[0][2], 0.0f);
  EXPECT_EQ(motions_[0][3], 0.0f);
  // then a turn of 0 again, then a quarter turn: x -> about 0, z -> -x
  EXPECT_FLOAT_EQ(motions_[1][0], static_cast<float>(2.5 / len * 1.5));
  // Uses a tolerance because the cosine of a rounded quarter turn is tiny but not exactly zero.
  EXPECT_NEAR(motions_[2][0], 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(motions_[2][2], static_cast<float>(-2.5 / len * 1.5));
  EXPECT_EQ(call_log().back(), "Destroy");
}

// a = (r0 + 1) x K stays on the x87 stack through the normalising, and the heading's cosine and
// sine are used as FSINCOS leaves them: with the draws 0.027, 0.061 and 0.318 the one fragment's
// motion is as below (y 0x3EFE9991 with a rounded to a float, x 0x3F7280BA with the cosine and
// sine rounded, at 0x037F). Worked out with exact fractions from the double sine and cosine, each
// step rounded to 53 or 24 bits and the stores to float.
TEST_F(BurstingObjectTest, DirectionAndTurnFromUnroundedValues) {
  const struct {
    uint16_t cw;
    uint32_t x, y, z;
  } cases[] = {{0x037F, 0x3F7280B9u, 0x3EFE9990u, 0xBEC38FAEu}, {0x007F, 0x3F7280B8u, 0x3EFE998Eu, 0xBEC38FADu}};
  // One fragment is enough, so the three draws are the direction, the turn and the speed, in that
  // order.
  st32(kNode + 52, 1);
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(kObj + 1020, 0);
    draws_ = {0.027, 0.061, 0.318};
    next_ = 0;
    motions_.clear();
    call_this(Object_BurstIntoFragments, kObj, 0u);
    ASSERT_EQ(motions_.size(), 1u);
    EXPECT_EQ(bits(motions_[0][0]), k.x) << std::hex << k.cw;
    EXPECT_EQ(bits(motions_[0][1]), k.y) << std::hex << k.cw;
    EXPECT_EQ(bits(motions_[0][2]), k.z) << std::hex << k.cw;
    // Comparing bits also rules out a negative zero, which would pass as equal to 0.0f.
    EXPECT_EQ(bits(motions_[0][3]), 0u) << std::hex << k.cw;
  }
}

TEST_F(BurstingObjectTest, AFragmentTheFactoryCannotBuildCostsOnlyItsHeadingDraw) {
  st32(kNode + 52, 2);
  fail_next_ = true;
  EXPECT_EQ(call_this(Object_BurstIntoFragments, kObj, 0u), 4);
  // After the direction draw, the first fragment uses a heading draw and fails in the factory. The
  // second draws its own heading, is built, and then draws a speed before its motion is set.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Typed", "Random", "Random", "Factory", "Random", "Factory", "Random",
                                                  "Motion", "Destroy"}));
}

}  // namespace bursting_object_test
