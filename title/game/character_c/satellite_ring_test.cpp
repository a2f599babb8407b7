/*
 * Runs the ring's impact and update methods on guest memory laid out by hand with literal offsets.
 * Two fixtures build a ring, its scene object and a body linked to it, and put fakes in place of
 * the guest functions the methods call. The impact tests send a record through hit and read back
 * counters, slots, scales and state. The update tests run the method and check the angles, the
 * points given to the geometry query and the offsets stored in the satellites. That query's fake
 * returns its goal unchanged, so the expected places can be worked out by hand.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"

namespace satellite_ring_test {

// The objects are spaced so that their fields cannot overlap. Ten satellites of 0x1000 bytes would
// end at 0x53A000, still below the record.
constexpr uint32_t kRing = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kBody = 0x520000;
constexpr uint32_t kSat = 0x530000;  // satellite i at kSat + 0x1000 i
constexpr uint32_t kRecord = 0x540000;

uint32_t sat(uint32_t i) { return kSat + 0x1000 * i; }

// Ring with ten slots, three of them filled with two hits each, and a body with one hit left.
class SatelliteRingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The bound lies between the resting scale 1 and the enlarged scale 2, so a fresh satellite
    // passes the test and a just enlarged one does not.
    stf32(guest_data::Float_2FE094, 1.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    st32(kRing + 4, kScene);
    // The link points 4 bytes into the body, which the code under test takes off again.
    st32(kScene + 316, kBody + 4);
    put_floats(kScene + 200, {10, 20, 30, 1});
    st32(kRing + 1048, 10);
    for (uint32_t i = 0; i < 3; ++i) {
      // Ten slot words from 1124 end at 1164, where the hit counters begin; slot i and its counter
      // share the index.
      st32(kRing + 1124 + 4 * i, sat(i));
      st32(kRing + 1164 + 4 * i, 2);
      stf32(sat(i) + 232, 1.0f);
      // A second bit is set beside bit 0, so the test can tell clearing one bit from clearing the
      // byte.
      st8(sat(i) + 16, 0x81);
      put_floats(sat(i) + 200, {1, 2, 3, 4});
    }
    st32(kRing + 1040, 1);
    create_ = &fake(guest_addr::CreateTypedObject, "Create").does([this](GuestContext&, const FakeCall& k) {
      std::vector<uint32_t> w;
      // The arguments start 4 bytes above esp, past the return address, and are kept as raw words
      // so that floats compare bit for bit.
      for (uint32_t i = 0; i < 12; ++i) w.push_back(ld32(k.esp + 4 + 4 * i));
      created_.push_back(w);
    });
    spawn_ = &fake(guest_addr::SpawnTypedObject, "Spawn").does([this](GuestContext&, const FakeCall& k) {
      std::vector<uint32_t> w;
      for (uint32_t i = 0; i < 13; ++i) w.push_back(ld32(k.esp + 4 + 4 * i));
      spawned_.push_back(w);
    });
  }
  // Checks on each impact that 4 bytes are popped and EAX is 0, whichever path the method took.
  void hit(uint32_t other) {
    st32(kRecord + 72, other);
    EXPECT_EQ(call_this(SatelliteRing_HandleImpact, kRing, kRecord), 4);
    EXPECT_EQ(c.g_eax, 0u);
  }
  FakeGuestFunction* create_;
  FakeGuestFunction* spawn_;
  std::vector<std::vector<uint32_t>> created_, spawned_;
};

TEST_F(SatelliteRingTest, ASatelliteIsEnlargedWornDownAndRemoved) {
  hit(sat(1));
  // 1168 is the counter of slot 1, at 1164 + 4.
  EXPECT_EQ(lds32(kRing + 1168), 1);
  EXPECT_EQ(floats_at(sat(1) + 232, 4), (std::vector<float>{2, 2, 2, 0}));
  // Still enlarged: the hit is used up but the satellite stays.
  hit(sat(1));
  EXPECT_EQ(lds32(kRing + 1168), 0);
  EXPECT_EQ(ld32(kRing + 1128), sat(1));
  EXPECT_TRUE(created_.empty());
  // Shrunk below the bound: removed with debris at its world position.
  stf32(sat(1) + 232, 1.25f);
  hit(sat(1));
  // The counter was already 0, so this third hit takes it to -1; removal asks for zero or less.
  EXPECT_EQ(lds32(kRing + 1168), -1);
  EXPECT_EQ(ld32(kRing + 1128), 0u);
  EXPECT_EQ(ld8(sat(1) + 16), 0x80u);
  ASSERT_EQ(created_.size(), 1u);
  // The position is the scene's (10, 20, 30, 1) plus the satellite's (1, 2, 3, 4), with w summed
  // as well.
  EXPECT_EQ(created_[0], (std::vector<uint32_t>{0x01000040u, 0x04000068u, bits(11.0f), bits(22.0f), bits(33.0f),
                                                bits(5.0f), 0, 0, 0, 0, 0, bits(1.0f)}));
}

TEST_F(SatelliteRingTest, AnUnknownObjectChangesNothing) {
  hit(0x777000);
  // With a slot count of 0 the search does not run, so even a satellite still in the table is
  // treated as unknown.
  st32(kRing + 1048, 0);
  hit(sat(0));
  EXPECT_EQ(lds32(kRing + 1164), 2);
  EXPECT_EQ(lds32(kRing + 1168), 2);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SatelliteRingTest, TheBodyIsEnlargedThenFinished) {
  // The body itself and a null object must take the same path.
  for (uint32_t other : {kBody, 0u}) {
    st32(kRing + 1040, 1);
    st32(kRing + 1036, 0);
    spawned_.clear();
    hit(other);
    EXPECT_EQ(ld32(kRing + 1040), 0u);
    EXPECT_EQ(floats_at(kBody + 232, 4), (std::vector<float>{1.5f, 1.5f, 1.5f, 0}));
    EXPECT_EQ(ld32(kRing + 1036), 0u);
    hit(other);
    EXPECT_EQ(ld32(kRing + 1036), 3u);
    hit(other);
    // The second and third impacts both find no hits left, and each spawns an object.
    ASSERT_EQ(spawned_.size(), 2u);
    EXPECT_EQ(spawned_[0], (std::vector<uint32_t>{0, 0x01000012u, 0x0400003Du, bits(10.0f), bits(20.0f), bits(30.0f),
                                                  bits(1.0f), 0, 0, 0, 0, 0, bits(1.0f)}));
  }
}

TEST_F(SatelliteRingTest, TheShieldHoldsWhileASatelliteIsLeft) {
  st8(kRing + 1044, 1);
  // With no hits left, the shield alone keeps this impact from finishing the ring.
  st32(kRing + 1040, 0);
  hit(kBody);
  EXPECT_EQ(ld32(kRing + 1036), 0u);
  EXPECT_TRUE(spawned_.empty());
  for (uint32_t i = 0; i < 3; ++i) st32(kRing + 1124 + 4 * i, 0);
  hit(kBody);
  EXPECT_EQ(ld32(kRing + 1036), 3u);
}

// Empty ring whose state, 9, matches no case, so no state step runs unless a test sets another
// one. The angles start at zero, which makes the ring vector (0, 3).
class RingUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwoPi, static_cast<float>(2 * std::numbers::pi));
    stf32(guest_data::RaisedPointHeight, 3.0f);
    stf32(guest_data::Float_2F0AA4, 0.25f);
    stf64(guest_data::Double_31CB18, 0.1);
    stf32(guest_data::Float_2FABC0, 0.125f);
    stf64(guest_data::Double_31CB10, 0.1);
    st32(kRing + 4, kScene);
    st32(kScene + 316, kBody + 4);
    put_floats(kScene + 200, {10, 20, 30, 1});
    st32(kRing + 1048, 10);
    stf32(kRing + 1052, 4.0f);
    st32(kRing + 1036, 9);
    // The distance to one is 0.05, inside the snap of 0.1, so a single update must land on exactly
    // 1.
    stf32(kBody + 232, 1.05f);
    axes_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    // Hands its argument back unchanged, so the expected angles are plain sums.
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    query_ = &fake(guest_addr::VectorGeometryQueryA, "Query").does([this](GuestContext& g, const FakeCall& k) {
      starts_.push_back(floats_at(k.args[1], 4));
      goals_.push_back(floats_at(k.args[2], 4));
      // Copies the goal to the output, as if nothing stood in the way.
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[2] + 4 * i));
      g.g_eax = k.args[0];
    });
  }
  void add_satellite(uint32_t i) {
    st32(kRing + 1124 + 4 * i, sat(i));
    put_floats(sat(i) + 200, {1, 1, 1, 0});
    stf32(sat(i) + 232, 2.0f);
  }
  FakeGuestFunction* axes_;
  FakeGuestFunction* query_;
  std::vector<std::vector<float>> starts_, goals_;
};

TEST_F(RingUpdateTest, FinishedReturnsAtOnceAfterTheSnapshot) {
  st32(kRing + 1036, 3);
  EXPECT_EQ(call_this(SatelliteRing_Update, kRing), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The camera axes call comes before the state is looked at, so it is logged even for a finished
  // ring.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Axes"}));
  EXPECT_EQ(axes_->calls()[0].args[0], kRing + 1244);
  EXPECT_EQ(floats_at(kRing + 1020, 4), (std::vector<float>{10, 20, 30, 1}));
}

TEST_F(RingUpdateTest, StateStepsChangeTheState) {
  struct Case {
    uint32_t state;
    double result;
    uint32_t after;
    uint32_t eax;
  };
  // With a gap of 4, waiting turns to leading below 4 in magnitude, so -4.0 stays; leading turns
  // back above 8, so 8.0 stays. Withdrawing ends below zero, and 0.0 still gives a full update.
  const Case cases[] = {{0, 3.5, 1, 2},  {0, -4.0, 0, 2}, {1, 8.0, 1, 2},  {1, -8.5, 0, 2},
                        {2, -0.5, 2, 0xFFFFFFFFu}, {2, 0.0, 2, 2}};
  for (const Case& k : cases) {
    fake(guest_addr::SatelliteRing_WaitStep, "Wait").returns_st0(k.result);
    fake(guest_addr::SatelliteRing_LeadStep, "Lead").returns_st0(k.result);
    fake(guest_addr::SatelliteRing_WithdrawStep, "Withdraw").returns_st0(k.result);
    st32(kRing + 1036, k.state);
    EXPECT_EQ(call_this(SatelliteRing_Update, kRing), 0);
    EXPECT_EQ(ld32(kRing + 1036), k.after) << k.state << " " << k.result;
    EXPECT_EQ(c.g_eax, k.eax) << k.state << " " << k.result;
    // Shows that each step's result was popped, on the early return as well.
    EXPECT_EQ(c.g_fpu_top, 0u);
  }
}

TEST_F(RingUpdateTest, AnglesAdvanceAndEmptySlotsLeaveOnlyTheModel) {
  stf32(guest_data::RingAngleStepA, 0.5f);
  stf32(guest_data::Float_315090, 0.25f);
  stf32(guest_data::Float_31CB20, 0.125f);
  stf32(kRing + 1064, 1.0f);
  EXPECT_EQ(call_this(SatelliteRing_Update, kRing), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kRing + 1064, 3), (std::vector<float>{1.5f, 0.25f, 0.125f}));
  EXPECT_TRUE(query_->calls().empty());
  EXPECT_EQ(floats_at(kBody + 232, 4), (std::vector<float>{1, 1, 1, 0}));  // within the snap: exactly one
}

TEST_F(RingUpdateTest, ASatelliteMovesTowardsItsPlaceOnTheRing) {
  add_satellite(2);
  // The fake step moves the scene object from x = 10 to 12, which separates the snapshot from the
  // position read afterwards.
  fake(guest_addr::SatelliteRing_WaitStep, "Wait").returns_st0(5.0).does(
      [](GuestContext&, const FakeCall&) { stf32(kScene + 200, 12.0f); });
  st32(kRing + 1036, 0);
  EXPECT_EQ(call_this(SatelliteRing_Update, kRing), 0);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(query_->calls().size(), 1u);
  EXPECT_EQ(query_->calls()[0].arg_f32(3), 6.0f);
  EXPECT_EQ(query_->calls()[0].arg_f32(4), 0.5f);
  // From its place against the snapshot taken before the step ...
  EXPECT_EQ(starts_[0], (std::vector<float>{11, 21, 31, 1}));
  // ... to the ring vector (0, 3) turned by one full turn, around the position after the step.
  EXPECT_NEAR(goals_[0][0], 12.0, 1e-5);
  EXPECT_NEAR(goals_[0][1], 23.0, 1e-5);
  EXPECT_NEAR(goals_[0][2], 30.0, 1e-5);  // 2 sin(2 x 2 pi)
  EXPECT_EQ(goals_[0][3], 1.0f);
  // The stored offset is taken from the new position: 12 - 12 = 0 and 23 - 20 = 3.
  EXPECT_NEAR(ldf32(sat(2) + 200), 0.0, 1e-5);
  EXPECT_NEAR(ldf32(sat(2) + 204), 3.0, 1e-5);
  EXPECT_EQ(ld8(sat(2) + 124), 19u);
  EXPECT_EQ(floats_at(sat(2) + 232, 4), (std::vector<float>{1.75f, 1.75f, 1.75f, 0}));
}

TEST_F(RingUpdateTest, TheHeightJoinsTheGoalUnrounded) {
  // goal.z = P.z + h with h = 2 sin(B + A) as the sine leaves it (angle steps 0): rounding h first
  // gives 0x4211F42C at 53 bits. Expected bits from a python model of the steps (fractions; the
  // host's sine).
  add_satellite(0);
  stf32(kRing + 1064, 0x1.4cf1f2p-1f);
  stf32(kRing + 1068, 0x1.dd6376p-6f);
  put_floats(kScene + 200, {10, 20, 0x1.19daa6p+5f, 1});
  struct Case {
    uint32_t cw, z;
  };
  // The control word's precision field selects 64-bit significands in the first case and 24-bit
  // ones in the second. At 24 bits h is rounded before the addition, which moves the last bit of
  // the goal.
  for (Case k : {Case{0x037F, 0x4211F42Bu}, Case{0x007F, 0x4211F42Cu}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    goals_.clear();
    call_this(SatelliteRing_Update, kRing);
    ASSERT_EQ(goals_.size(), 1u);
    EXPECT_EQ(bits(goals_[0][2]), k.z);
  }
}

TEST_F(RingUpdateTest, PresentSatellitesShareTheRing) {
  add_satellite(0);
  add_satellite(5);
  call_this(SatelliteRing_Update, kRing);
  ASSERT_EQ(goals_.size(), 2u);
  // Two satellites: half a turn apart; the first turned by half a turn from (0, 3).
  EXPECT_NEAR(goals_[0][0], 10.0, 1e-5);
  // The vector (0, 3) turned by half a circle is (0, -3), and 20 - 3 = 17; the second half turn
  // brings it back to 23.
  EXPECT_NEAR(goals_[0][1], 17.0, 1e-5);
  EXPECT_NEAR(goals_[1][0], 10.0, 1e-5);
  EXPECT_NEAR(goals_[1][1], 23.0, 1e-5);
  // Heights: 2 sin(2 pi i / 2) for i = 0 and 5.
  EXPECT_NEAR(goals_[0][2], 30.0, 1e-5);
  EXPECT_NEAR(goals_[1][2], 30.0, 1e-5);
}

}  // namespace satellite_ring_test
