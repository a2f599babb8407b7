/*
 * Checks the chain walk and the plane builder against small hand-made data in guest memory. The
 * chain fixture lays out four linked records and fakes the lookup that supplies the first one; the
 * tests then vary step bounds, limit, flag and values, and compare both the record returned and
 * the step byte. The plane fixture writes three points and reads back the normal and offset.
 */
#include <bit>
#include <cstdint>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_b/record_chain.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"

namespace record_chain_test {

constexpr uint32_t kRoot = 0x500000;
constexpr uint32_t kRecords = 0x501000;
constexpr uint32_t kStart = 0x502000;
constexpr uint32_t kSteps = 0x503000;
constexpr uint32_t kOut = 0x504000;
constexpr uint32_t kPoints = 0x505000;

// Index 0 marks the end of a chain, so the usable records start at 1.
uint32_t record(uint32_t i) { return kRecords + 28 * i; }

class RecordChainTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The word holds the distance from its own address to the records, not a pointer: 0x501000 -
    // 0x500078 = 0xF88.
    st32(kRoot + 120, kRecords - (kRoot + 120));
    // Records 1 -> 2 -> 3 -> 4 with values 10, 20, 30, 40; record 4 ends the chain.
    for (uint32_t i = 1; i <= 4; ++i) {
      st32(record(i) + 20, i < 4 ? i + 1 : 0);
      stf32(record(i) + 24, 10.0f * static_cast<float>(i));
    }
    // A stale count, so a walk that takes no step must still be seen to write 0.
    st8(kSteps, 0x77);
    get_ = &fake(guest_addr::PackageRef_Get116, "Get116").returns(record(1));
  }
  uint32_t select(uint32_t min_steps, uint32_t max_steps, float limit) {
    // The limit travels as raw float bits in an integer stack slot.
    EXPECT_EQ(call_std(RecordChain_SelectByValue, kRoot, kStart, kSteps, min_steps, max_steps,
                       std::bit_cast<uint32_t>(limit)),
              0)
        << "cdecl";
    return c.g_eax;
  }
  FakeGuestFunction* get_ = nullptr;
};

TEST_F(RecordChainTest, Walks) {
  struct Case {
    uint32_t min_steps, max_steps;
    float limit;
    uint32_t record;
    uint32_t steps;
  };
  const Case cases[] = {
      {0, 10, 25.0f, 3, 2},   // stops on the first value above the limit
      {2, 10, 25.0f, 3, 2},   // two steps untested, then 30 > 25 at once
      {3, 10, 25.0f, 4, 3},
      {0, 10, 100.0f, 4, 3},  // the end of the chain
      {0, 0, 25.0f, 1, 0},    // no steps allowed
      {0, 1, 25.0f, 2, 1},
      {0, 10, 5.0f, 1, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(select(k.min_steps, k.max_steps, k.limit), record(k.record)) << k.min_steps << " " << k.max_steps;
    EXPECT_EQ(ld8(kSteps), k.steps);
  }
  EXPECT_EQ(get_->call(0).ecx, kStart);
}

TEST_F(RecordChainTest, StopsBeforeWalking) {
  stf32(record(1) + 24, 0.0f);
  EXPECT_EQ(select(0, 10, 25.0f), record(1));
  EXPECT_EQ(ld8(kSteps), 0u);
  // The value is restored so that the flag alone stops the next walk.
  stf32(record(1) + 24, 10.0f);
  st8(guest_data::CurrentRenderParamsFlags + 1, 0x1);
  EXPECT_EQ(select(0, 10, 25.0f), record(1));
  EXPECT_EQ(ld8(kSteps), 0u);
  // A null record is returned as null, before its value is read.
  get_->returns(0);
  EXPECT_EQ(select(0, 10, 25.0f), 0u);
  EXPECT_EQ(ld8(kSteps), 0u);
}

TEST_F(RecordChainTest, AZeroValueOnTheWayEndsTheWalk) {
  // Zero is not above the limit of 100, so only the separate zero test can stop here, after two
  // steps.
  stf32(record(3) + 24, 0.0f);
  EXPECT_EQ(select(0, 10, 100.0f), record(3));
  EXPECT_EQ(ld8(kSteps), 2u);
}

class PlaneTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
  }
  std::vector<float> plane(std::vector<float> a, std::vector<float> b, std::vector<float> p) {
    // Points sit 16 bytes apart, but only x, y and z are written, because the routine does not
    // read their w.
    for (uint32_t i = 0; i < 3; ++i) {
      stf32(kPoints + 4 * i, a[i]);
      stf32(kPoints + 16 + 4 * i, b[i]);
      stf32(kPoints + 32 + 4 * i, p[i]);
    }
    EXPECT_EQ(call_this(Plane_FromPoints, kOut, kPoints, kPoints + 16, kPoints + 32), 12);
    return floats_at(kOut, 4);
  }
};

TEST_F(PlaneTest, Planes) {
  using V = std::vector<float>;
  EXPECT_EQ(plane({0, 0, 0}, {1, 0, 0}, {1, 1, 0}), (V{0, 0, 1, 0}));
  // Swapping the last two points reverses the winding and flips the normal.
  EXPECT_EQ(plane({0, 0, 0}, {1, 1, 0}, {1, 0, 0}), (V{0, 0, -1, 0}));
  // The offset is -(n . p0), here -(1 * 5) = -5.
  EXPECT_EQ(plane({0, 0, 5}, {1, 0, 5}, {1, 1, 5}), (V{0, 0, 1, -5}));
  EXPECT_EQ(plane({2, 2, 2}, {2, 2, 2}, {2, 2, 2}), (V{1, 0, 0, 0}));
  // A tilted plane, worked out with float32 arithmetic apart: n = (-2, -14, 11).
  std::vector<float> t = plane({1, 2, 3}, {4, 0, 1}, {2, 5, 7});
  // Comparing bits catches a change in the order of the float operations that a tolerance would
  // hide.
  EXPECT_EQ(bits(t[0]), 0xBDE49DCEu);
  EXPECT_EQ(bits(t[1]), 0xBF480A14u);
  EXPECT_EQ(bits(t[2]), 0x3F1D2C7Eu);
  EXPECT_EQ(bits(t[3]), 0xBE2B7660u);
}

TEST_F(PlaneTest, OnlyAnExactlyEqualLengthIsDegenerate) {
  // Raising the compared constant to 1 shows that the test is equality, not a threshold: length 1
  // is degenerate, while length 2 still gives a normal.
  stf32(guest_data::FloatZero, 1.0f);  // a unit-length normal now counts as degenerate
  EXPECT_EQ(plane({0, 0, 0}, {1, 0, 0}, {1, 1, 0}), (std::vector<float>{1, 0, 0, 0}));
  EXPECT_EQ(plane({0, 0, 0}, {2, 0, 0}, {2, 1, 0}), (std::vector<float>{0, 0, 1, 0}));
}

}  // namespace record_chain_test
