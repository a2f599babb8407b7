/*
 * Runs the wave, the slot lookup and the owned-object release on guest memory, with the engine
 * calls they make to objects and slots replaced by fakes. SetUp writes the constants and
 * descriptors; a test then calls slots() to say which slots hold data before it runs the wave or
 * the lookup. Results are read from the arguments the fakes recorded and from the return register.
 */
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_6.h"

namespace slot_waves_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kData = 0x580000;  // slot data objects, 0x100 apart
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kDescFn = 0x600000;
constexpr uint32_t kDerived = 0x541000;   // descriptor whose base is the wave class
constexpr uint32_t kOther = 0x542000;     // descriptor of an unrelated class

class SlotWavesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // With these values the wave is (clock + phase) mod 10, minus 1, tested against 3 and 0, then
    // plus 0.5. The phases and the half turn are compiled in, so they keep their real sizes.
    stf64(guest_data::DriveWavePeriod, 10.0);
    stf32(guest_data::FloatTwoPi, 1.0f);
    stf32(guest_data::FloatPi, 3.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalfPi, 0.5f);
    // A descriptor's first word links to its base: kDerived reaches the wave class in one step,
    // while the 0 in kOther ends its chain without a match.
    st32(kDerived, guest_data::TypeDescriptor32EEEC);
    st32(kOther, 0);
    st32(kVtable, kDescFn);
    fake(kDescFn, "Descriptor").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = ld32(k.ecx + 4);  // each data object names its descriptor in its word +4
    });
    apply_ = &fake(guest_addr::GameObject_PlaceAtSwingOffset, "Apply").pops(12);
  }
  // Data objects in the given slots, each of the given descriptor.
  void slots(std::vector<std::pair<uint32_t, uint32_t>> present) {
    for (auto [s, d] : present) {
      st32(kData + 0x100 * s, kVtable);
      st32(kData + 0x100 * s + 4, d);
    }
    // Faking the getter again starts a new call record, so counts begin at zero after every
    // slots() call. The list is captured by value because the lambda runs after slots() has
    // returned.
    get_ = &fake(guest_addr::RegisteredObject_GetResourceData, "GetData").pops(8).does(
        [present](GuestContext& g, const FakeCall& k) {
          g.g_eax = 0;
          for (auto [s, d] : present) {
            if (s == k.args[0]) g.g_eax = kData + 0x100 * s;
          }
        });
  }
  FakeGuestFunction* apply_ = nullptr;
  // Null until slots() has run, unlike apply_, which SetUp fills.
  FakeGuestFunction* get_ = nullptr;
};

TEST_F(SlotWavesTest, EverySlotOfTheWaveClassGetsItsAngle) {
  slots({{0, kDerived}, {1, kOther}, {2, kDerived}, {4, guest_data::TypeDescriptor32EEEC}});
  stf32(guest_data::GameClock, 2.5f);
  EXPECT_EQ(call_this(DriveSlotWaves, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(get_->calls().size(), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(get_->call(i).ecx, kObj);
    EXPECT_EQ(get_->call(i).args[0], i);
    EXPECT_EQ(get_->call(i).args[1], 0u);
  }
  // Four slots hold data but slot 1 fails the class test, leaving three placements.
  ASSERT_EQ(apply_->calls().size(), 3u);
  // slot 0: 2.5 mod 10 - 1 = 1.5, below 3: kept; + 0.5.
  EXPECT_EQ(apply_->call(0).ecx, kData);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(apply_->call(0).args[0]), 2.0f);
  EXPECT_EQ(apply_->call(0).args[1], bits(2.0f));
  EXPECT_EQ(apply_->call(0).args[2], bits(2.0f));
  // slot 2: (2.5 + 6.2831855) mod 10 - 1 = 7.78, at or above 3: the half turn; + 0.5.
  EXPECT_EQ(apply_->call(1).ecx, kData + 0x200);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(apply_->call(1).args[0]), 3.6415927f);
  // slot 4: (2.5 + 9.424778) mod 10 - 1 = 0.924778; + 0.5.
  EXPECT_EQ(apply_->call(2).ecx, kData + 0x400);
  // Floats near 9.42 lie about 1e-6 apart, and that absolute error survives the reduction to 1.42,
  // hence the tolerance.
  EXPECT_NEAR(std::bit_cast<float>(apply_->call(2).args[0]), 1.424778f, 2e-6f);
}

// The third case needs a negative limit: with a limit of zero or more, an m that reaches it cannot
// be below zero, so the sum branch would never run.
TEST_F(SlotWavesTest, TheClampTable) {
  struct Case {
    float clock, limit, want;
  } cases[] = {
      {0.5f, 3.0f, 0.5f},    // m = -0.5 below the limit and below zero: 0
      {4.5f, 3.0f, 3.5f},    // m = 3.5 at or above the limit: the half turn 3.1415927 ... + 0.5
      {0.5f, -1.0f, -1.0f},  // m = -0.5 at or above a negative limit: m + limit = -1.5; + 0.5
  };
  for (const Case& k : cases) {
    slots({{0, kDerived}});
    stf32(guest_data::GameClock, k.clock);
    stf32(guest_data::FloatPi, k.limit);
    call_this(DriveSlotWaves, kObj);
    // apply_ is kept across the cases, so its last call belongs to the current one.
    float got = std::bit_cast<float>(apply_->calls().back().args[0]);
    if (k.clock == 4.5f) {
      EXPECT_FLOAT_EQ(got, 3.6415927f);
    } else {
      EXPECT_FLOAT_EQ(got, k.want) << k.clock << " " << k.limit;
    }
  }
}

TEST_F(SlotWavesTest, GetSlotResourceDataSearchesSlotsOneToSeven) {
  slots({{0, kOther}, {3, kOther}, {6, kOther}});
  // The result of call_this is the byte count the callee popped: 4 for the slot argument.
  EXPECT_EQ(call_this(GetSlotResourceData, kObj, 0xFFFFFFFFu), 4);
  EXPECT_EQ(c.g_eax, kData + 0x300);
  // Slots 1, 2 and 3 are asked; the search stops there although slot 6 is loaded too.
  EXPECT_EQ(get_->calls().size(), 3u);
  EXPECT_EQ(get_->call(0).args[0], 1u);
  slots({{0, kOther}});
  call_this(GetSlotResourceData, kObj, 0xFFFFFFFFu);
  // Slot 0 is loaded but lies outside the -1 search, which asks all seven others and answers 0.
  // Only an explicit 0 reaches it.
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(get_->calls().size(), 7u);
  call_this(GetSlotResourceData, kObj, 0u);
  EXPECT_EQ(c.g_eax, kData);
  EXPECT_EQ(get_->calls().back().args[1], 0u);
}

TEST_F(SlotWavesTest, ReleaseOwnedObjectDeletesAndClears) {
  constexpr uint32_t kOwned = 0x560000;
  constexpr uint32_t kOwnedVtable = 0x561000;
  auto& del = fake(0x601000, "Delete").pops(4);
  st32(kOwnedVtable, 0x601000);
  st32(kOwned, kOwnedVtable);
  st32(kObj + 1164, kOwned);
  EXPECT_EQ(call_this(ReleaseOwnedObject1164, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(del.calls().size(), 1u);
  EXPECT_EQ(del.call(0).ecx, kOwned);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1164), 0u);
  // The cleared pointer turns a second release into a no-op; were it left in place, the object
  // would be deleted twice.
  call_this(ReleaseOwnedObject1164, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(del.calls().size(), 1u);
}

}  // namespace slot_waves_test
