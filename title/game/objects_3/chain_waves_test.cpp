/*
 * Runs the four wave drivers over a made-up resource chain and checks which elements are placed
 * and at what angle. The fixture builds the chain from elements 0x100 apart, with fakes that
 * return the next link and the descriptor of each. The angle constants are replaced by small round
 * numbers, so the clamp can be followed by hand. Where a fixed bit pattern is used in place of a
 * constant, the expected value still shows the real pi or full turn.
 */
#include <bit>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_6.h"

namespace chain_waves_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kChain = 0x580000;   // chain element i at kChain + 0x100 i
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kDescFn = 0x600000;
constexpr uint32_t kWaveDesc = 0x541000;    // derives from the wave class
constexpr uint32_t kTravelDesc = 0x542000;  // derives from the travelling-wave class
constexpr uint32_t kOtherDesc = 0x543000;

// A test has to call chain() before a driver, since that installs the link lookup. Calling it
// again replaces the chain, but the placements recorded so far remain.
class ChainWavesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // These are not the true values: one turn is 1, K is 3 and the quarter turn is 0.5. A clock of
    // 2.5 therefore gives 2.5 - 1 + 0.5 = 2.0.
    stf64(guest_data::DriveWavePeriod, 10.0);
    stf32(guest_data::FloatTwoPi, 1.0f);
    stf32(guest_data::FloatPi, 3.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalfPi, 0.5f);
    stf32(guest_data::Float_2F61A0, 2.0f);
    st32(kWaveDesc, guest_data::TypeDescriptor32EEEC);
    st32(kTravelDesc, guest_data::TypeDescriptor32E4BC);
    st32(kOtherDesc, 0);
    st32(kVtable, kDescFn);
    // The table is shared by the elements, so the fake tells them apart by the descriptor address
    // stored at +4 of each.
    fake(kDescFn, "Descriptor").does([](GuestContext& g, const FakeCall& k) { g.g_eax = ld32(k.ecx + 4); });
    apply_ = &fake(guest_addr::GameObject_PlaceAtSwingOffset, "Apply").pops(12);
  }
  // A chain this -> e0 -> e1 -> ... with the given descriptors.
  void chain(std::vector<uint32_t> descs) {
    for (size_t i = 0; i < descs.size(); ++i) {
      st32(kChain + 0x100 * i, kVtable);
      st32(kChain + 0x100 * i + 4, descs[i]);
    }
    size_t n = descs.size();
    get_ = &fake(guest_addr::RegisteredObject_GetResourceData, "GetData").pops(8).does(
        [n](GuestContext& g, const FakeCall& k) {
          // The driver leads to element 0 and element i to i + 1. Past the last one the answer is
          // 0, which ends the walk.
          uint32_t next = k.ecx == kObj ? 0 : (k.ecx - kChain) / 0x100 + 1;
          g.g_eax = next < n ? kChain + 0x100 * next : 0;
        });
  }
  // Returns the element index and angle of each placement in call order, and checks on the way
  // that amplitude and base are both 2.0.
  std::vector<std::pair<uint32_t, float>> applied() const {
    std::vector<std::pair<uint32_t, float>> v;
    for (const auto& k : apply_->calls()) {
      EXPECT_EQ(k.args[1], bits(2.0f));
      EXPECT_EQ(k.args[2], bits(2.0f));
      v.push_back({(k.ecx - kChain) / 0x100, std::bit_cast<float>(k.args[0])});
    }
    return v;
  }
  FakeGuestFunction *apply_ = nullptr, *get_ = nullptr;
};

TEST_F(ChainWavesTest, ClockWaveGivesEveryMatchingElementTheSameAngle) {
  chain({kWaveDesc, kOtherDesc, kWaveDesc});
  stf32(guest_data::GameClock, 2.5f);  // m = 1.5: |m| below 3, kept; + 0.5
  EXPECT_EQ(call_this(DriveChainWave, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(applied(), (std::vector<std::pair<uint32_t, float>>{{0, 2.0f}, {2, 2.0f}}));
  // Four lookups for three elements: one from the driver and one from each element, the last of
  // which finds nothing.
  EXPECT_EQ(get_->calls().size(), 4u);
  EXPECT_EQ(get_->call(1).ecx, kChain);
  EXPECT_EQ(get_->call(0).args[1], 0u);
}

TEST_F(ChainWavesTest, TheClampRule) {
  struct Case {
    float clock, want;
  } cases[] = {{0.5f, 0.5f},     // m = -0.5: below zero -> 0
               {5.0f, 3.6415927f},  // m = 4: at or above K -> pi
               {-3.5f, -1.0f}};  // m = -4.5: |m| >= K, below zero -> m + K = -1.5
  // The last case shows that the remainder keeps its sign: -3.5 stays -3.5, less 1 is -4.5, plus 3
  // is -1.5, and the quarter turn makes -1.0.
  for (const Case& k : cases) {
    chain({kWaveDesc});
    stf32(guest_data::GameClock, k.clock);
    call_this(DriveChainWave, kObj);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(apply_->calls().back().args[0]), k.want) << k.clock;
  }
}

TEST_F(ChainWavesTest, AngleWaveLimitsACopyOfItsAngle) {
  struct Case {
    // Below zero the copy becomes 0. Inside the range 0.75 only loses 0.5. Above the limit of 1 it
    // becomes the fixed full-turn bits, not the limit itself.
    float v, want;
  } cases[] = {{-1.0f, -0.5f}, {0.75f, 0.25f}, {1.5f, 6.2831855f - 0.5f}};
  for (const Case& k : cases) {
    chain({kWaveDesc});
    stf32(kObj + 1024, k.v);
    call_this(DriveChainWaveFromAngle, kObj);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(apply_->calls().back().args[0]), k.want);
    // The field must keep its out-of-range value, since only the copy is limited.
    EXPECT_EQ(ldf32(kObj + 1024), k.v);
  }
}

TEST_F(ChainWavesTest, ArcRateMovesBetweenZeroAndPi) {
  chain({kWaveDesc});
  st16(kObj + 1020, 0);
  stf32(kObj + 1024, 0.5f);
  stf32(kObj + 1028, 2.25f);
  call_this(ArcRateObject_Update, kObj);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1028), 2.75f);
  call_this(ArcRateObject_Update, kObj);
  EXPECT_EQ(ld32(kObj + 1028), 0x40490FDBu);  // 3.25 > 3: exactly pi
  st16(kObj + 1020, 1);
  stf32(kObj + 1028, 0.25f);
  call_this(ArcRateObject_Update, kObj);
  // 0.25 - 0.5 falls below zero, so the stored angle is exactly 0.
  EXPECT_EQ(ld32(kObj + 1028), 0u);
  // State 2 neither raises nor lowers the angle, but the chain is still placed, at 1.0 + 0.5.
  st16(kObj + 1020, 2);
  stf32(kObj + 1028, 1.0f);
  call_this(ArcRateObject_Update, kObj);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1028), 1.0f);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(apply_->calls().back().args[0]), 1.5f);
  EXPECT_EQ(apply_->calls().size(), 4u);
}

TEST_F(ChainWavesTest, TravellingWaveAdvancesThePhasePerElement) {
  // The middle element belongs to the other wave class: it is not placed, yet it still moves the
  // time on by 2 for the element after it.
  chain({kTravelDesc, kWaveDesc, kTravelDesc});
  stf32(guest_data::GameClock, 2.5f);
  st32(kObj + 1020, 9);
  call_this(DriveChainTravellingWave, kObj);
  // Element i sees t = 2.5 + 2 i: m = 1.5, 3.5 (-> pi), 5.5 (-> pi); + 0.5.
  EXPECT_EQ(applied(), (std::vector<std::pair<uint32_t, float>>{{0, 2.0f}, {2, 3.6415927f}}));
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  // With an empty chain the first lookup returns 0 and nothing is placed, but the word at +1020
  // must still be cleared.
  chain({});
  st32(kObj + 1020, 9);
  call_this(DriveChainTravellingWave, kObj);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(apply_->calls().size(), 2u);
}

}  // namespace chain_waves_test
