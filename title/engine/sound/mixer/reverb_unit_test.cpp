/*
 * Checks the reverb unit's construction, update, setters and clear by running them on a unit in
 * guest memory and reading the fields back. The fixture first writes the constants that the code
 * under test loads, so the expected numbers follow from values set here. Many checks use literal
 * offsets rather than the header's names, so a changed layout constant shows up as a failure. Two
 * tests repeat their calls under two x87 control words, 0x007F for 24-bit and 0x037F for full
 * precision, to pin down where rounding takes place.
 */
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/mixer/reverb_unit.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_core.h"

namespace reverb_unit_test {

// Guest address of the unit under test; it takes up 73740 bytes from here.
constexpr uint32_t kUnit = 0x500000;

class ReverbUnitTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The wet pair multiplies exactly, 3 x 0.25 = 0.75, so the result can be compared for
    // equality. A test can replace any of these before its call.
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::ReverbInputGain, 0.015f);
    stf32(guest_data::ReverbDefaultDamping, 0.5f);
    stf32(guest_data::ReverbDefaultRoomSize, 0.5f);
    stf32(guest_data::ReverbDefaultWet, 3.0f);
    stf32(guest_data::ReverbDefaultWetScale, 0.25f);
    st32(guest_data::ReverbDefaultMode, 0x3F000000u);
    stf32(guest_data::ReverbRoomScale, 0.28f);
    stf32(guest_data::ReverbRoomOffset, 0.7f);
    stf32(guest_data::ReverbDampingScale, 0.4f);
    stf32(guest_data::ReverbPreDelayScale, 4096.0f);
  }
};

// record and buffer are byte offsets from the unit, the field offsets count from the record, and
// length is in samples.
struct Filter {
  uint32_t record;
  uint32_t length_field;
  uint32_t buffer_field;
  uint32_t length;
  uint32_t buffer;
};
// The working filters with the lengths and buffer places of the unit.
const Filter kFilters[] = {
    {16452, 20, 16, 1116, 16772}, {16508, 20, 16, 1277, 25988}, {16564, 20, 16, 1422, 36520},
    {16620, 20, 16, 1557, 48172}, {16676, 4, 0, 556, 60868},    {16724, 4, 0, 579, 63092}};

TEST_F(ReverbUnitTest, InitBuildsTheFiltersSetsDefaultsAndClearsTheLines) {
  // Leftovers everywhere the construction must clear.
  guest_fill32(kUnit, 0x41414141u, ReverbUnit::kSize / 4);
  // call_this gives the bytes of arguments the callee removes: 0 here, 4 for a setter.
  EXPECT_EQ(call_this(ReverbUnit_Init, kUnit), 0);
  EXPECT_EQ(c.g_eax, kUnit);
  for (const Filter& f : kFilters) {
    EXPECT_EQ(ld32(kUnit + f.record + f.length_field), f.length) << f.record;
    EXPECT_EQ(ld32(kUnit + f.record + f.buffer_field), kUnit + f.buffer) << f.record;
    // ASSERT stops at the first bad sample instead of reporting up to 1557 of them.
    for (uint32_t i = 0; i < f.length; ++i) ASSERT_EQ(ld32(kUnit + f.buffer + 4 * i), 0u);
    // Past its length a comb buffer keeps what it had (the left all-pass's is followed at
    // once by the right one's).
    if (f.record < 16676) {
      // Comb 0 ends at 16772 + 4 x 1116 = 21236, well before comb 1's buffer at 25988, so this
      // word belongs to neither.
      EXPECT_EQ(ld32(kUnit + f.buffer + 4 * f.length), 0x41414141u);
    }
  }
  for (uint32_t i = 0; i < 4096; ++i) ASSERT_EQ(ld32(kUnit + 60 + 4 * i), 0u);
  for (uint32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(ld32(kUnit + 16452 + 28 * k + ReverbComb::kState), 0u);
    EXPECT_EQ(ld32(kUnit + 16452 + 28 * k + ReverbComb::kIndex), 0u);
  }
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(ld32(kUnit + 16676 + 24 * k + 8), 0u);
    EXPECT_EQ(ld32(kUnit + 16676 + 24 * k + 20), 0u);
  }
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kPreDelayLength), 0u);
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kPreDelayWrite), 0u);
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kClearedAtInit), 0u);
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kClearedA), 0u);
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kClearedB), 0u);
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kMode), 0x3F000000u);
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kWet), 0.75f);
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kWidth), 1.0f);
  // The update ran: width 1 with K1 = 1 gives wet2 = 0 and wet1 = wet.
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kWet1), 0.75f);
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kWet2), 0.0f);
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kGain), 0.015f);
  // Feedback is the default room size, and the second damping factor is 1 - 0.5.
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kComb2 + ReverbComb::kFeedback), 0.5f);
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kComb3 + ReverbComb::kDamp2), 0.5f);
}

TEST_F(ReverbUnitTest, UpdateDerivesGainsAndTheWorkingCombsOnly) {
  stf32(kUnit + ReverbUnit::kWet, 2.0f);
  stf32(kUnit + ReverbUnit::kWidth, 0.5f);
  stf32(kUnit + ReverbUnit::kRoomSize, 0.84f);
  stf32(kUnit + ReverbUnit::kDamping, 0.25f);
  EXPECT_EQ(call_this(ReverbUnit_Update, kUnit), 0);
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kWet1), 1.5f);  // 2 x (1.5 x 0.5)
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kWet2), 0.5f);  // 2 x (0.5 x 0.5)
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kRoomSizeInUse), 0.84f);
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kDampingInUse), 0.25f);
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kGain), 0.015f);
  for (uint32_t k = 0; k < 8; ++k) {
    uint32_t r = kUnit + 16452 + 28 * k;
    // Slots 0, 2, 4 and 6 are the working combs, as their records are 56 bytes apart and a slot is
    // 28.
    bool working = k % 2 == 0;
    EXPECT_EQ(ldf32(r + ReverbComb::kFeedback), working ? 0.84f : 0.0f) << k;
    EXPECT_EQ(ldf32(r + ReverbComb::kDamp1), working ? 0.25f : 0.0f) << k;
    EXPECT_EQ(ldf32(r + ReverbComb::kDamp2), working ? 0.75f : 0.0f) << k;
  }
}

TEST_F(ReverbUnitTest, SettersStoreWithoutUpdating) {
  EXPECT_EQ(call_this(ReverbUnit_SetRoomSize, kUnit, 0.75f), 4);
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kRoomSize), 0.75f * 0.28f + 0.7f);
  EXPECT_EQ(call_this(ReverbUnit_SetDamping, kUnit, 0.8f), 4);
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kDamping), 0.8f * 0.4f);
  // A NaN with a payload shows that the word is copied unchanged; it is read back as an integer
  // because a NaN never compares equal to itself.
  EXPECT_EQ(call_this(ReverbUnit_SetMode, kUnit, 0x7FC00001u), 4);
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kMode), 0x7FC00001u);
  EXPECT_EQ(call_this(ReverbUnit_SetWidth, kUnit, 0x7FA00000u), 4);  // a signalling NaN, bit for bit
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kWidth), 0x7FA00000u);
  // Feedback and wet gain are still zero: the setters do not pass parameters on, the update does.
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kComb0 + ReverbComb::kFeedback), 0u);
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kWet1), 0u);
}

// The room size's product stays on the x87 stack for the sum: 0.6 x 0.28 + 0.7 worked out apart
// is 0x1.bc6a7ep-1 at 53 bits, one float below the sum of the rounded product.
TEST_F(ReverbUnitTest, RoomSizeKeepsItsProductForTheSum) {
  // At 24 bits the product is already rounded to a float before 0.7 is added, which lifts the
  // result by one float step.
  const struct {
    uint16_t cw;
    float room;
  } cases[] = {{0x007F, 0x1.bc6a80p-1f}, {0x037F, 0x1.bc6a7ep-1f}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(ReverbUnit_SetRoomSize, kUnit, 0.6f);
    EXPECT_EQ(bits(ldf32(kUnit + ReverbUnit::kRoomSize)), bits(k.room)) << std::hex << k.cw;
  }
}

// The damping and the default wet gain are x87 products before their stores: 0x10AC6759 x
// 0x2E19D48F and 0x0F9B25DE x 0x2FBF49C0 are float denormals (worked out apart), 0x0019E63A and
// 0x0039F6FA through the 24-bit step at 0x007F, 0x0019E63B and 0x0039F6F9 rounded once at 0x037F.
TEST_F(ReverbUnitTest, DampingAndWetAreX87Products) {
  // These replace the fixture's constants and must come before the calls, which read them from
  // guest memory.
  st32(guest_data::ReverbDampingScale, 0x2E19D48Fu);
  st32(guest_data::ReverbDefaultWet, 0x0F9B25DEu);
  st32(guest_data::ReverbDefaultWetScale, 0x2FBF49C0u);
  const struct {
    uint16_t cw;
    uint32_t damping, wet;
  } cases[] = {{0x007F, 0x0019E63Au, 0x0039F6FAu}, {0x037F, 0x0019E63Bu, 0x0039F6F9u}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(ReverbUnit_SetDamping, kUnit, std::bit_cast<float>(0x10AC6759u));
    EXPECT_EQ(ld32(kUnit + ReverbUnit::kDamping), k.damping) << std::hex << k.cw;
    // Runs after the damping check because the construction overwrites the damping with its
    // default.
    call_this(ReverbUnit_Init, kUnit);
    EXPECT_EQ(ld32(kUnit + ReverbUnit::kWet), k.wet) << std::hex << k.cw;
  }
}

TEST_F(ReverbUnitTest, PreDelayIsTruncatedAndOnlyExactly4096IsPulledBack) {
  struct Case { float value; uint32_t eax; uint32_t stored; };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // eax and the stored length differ only in the first case. A negative length is stored as it is:
  // -0.25 x 4096 = -1024, which is 0xFFFFFC00.
  const Case cases[] = {
      {1.0f, 4096, 4095},
      {4097.0f / 4096.0f, 4097, 4097},
      {0.1f, 409, 409},        // 409.6 truncated
      {-0.25f, 0xFFFFFC00u, 0xFFFFFC00u},
      {-0.0001f, 0, 0},        // -0.41 truncates to 0
      {nan, 0x80000000u, 0x80000000u},
      {1.0e10f, 0x80000000u, 0x80000000u},
      {std::numeric_limits<float>::infinity(), 0x80000000u, 0x80000000u},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(ReverbUnit_SetPreDelay, kUnit, k.value), 4);
    EXPECT_EQ(c.g_eax, k.eax) << k.value;
    EXPECT_EQ(ld32(kUnit + ReverbUnit::kPreDelayLength), k.stored) << k.value;
  }
}

TEST_F(ReverbUnitTest, ClearZeroesWorkingBuffersByTheirRecordedLengths) {
  call_this(ReverbUnit_Init, kUnit);
  guest_fill32(kUnit + 60, 0x3F800000u, 4096);
  // 3000 words cover comb 0's 1116 samples and run on into comb 1's buffer, which starts 2304
  // words further.
  guest_fill32(kUnit + 16772, 0x3F800000u, 3000);
  // A length of 10 in place of 1116 shows that the clear goes by the record: sample 9 is zeroed
  // and sample 10 survives.
  st32(kUnit + ReverbUnit::kComb0 + ReverbComb::kLength, 10);
  st32(kUnit + ReverbUnit::kComb1 + ReverbComb::kLength, 0xFFFFFFFFu);  // writes nothing
  st32(kUnit + ReverbUnit::kComb0 + ReverbComb::kIndex, 7);
  stf32(kUnit + ReverbUnit::kComb0 + ReverbComb::kState, 2.0f);
  guest_fill32(kUnit + 25988, 0x3F800000u, 4);
  stf32(kUnit + ReverbUnit::kClearedA, 1.0f);
  EXPECT_EQ(call_this(ReverbUnit_Clear, kUnit), 0);
  EXPECT_EQ(ld32(kUnit + 16772 + 4 * 9), 0u);
  EXPECT_EQ(ld32(kUnit + 16772 + 4 * 10), 0x3F800000u);
  EXPECT_EQ(ld32(kUnit + 25988), 0x3F800000u);
  EXPECT_EQ(ld32(kUnit + 60 + 4 * 4095), 0u);
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kClearedA), 0u);
  // The clear leaves a comb's position and damping state alone.
  EXPECT_EQ(ld32(kUnit + ReverbUnit::kComb0 + ReverbComb::kIndex), 7u);
  EXPECT_EQ(ldf32(kUnit + ReverbUnit::kComb0 + ReverbComb::kState), 2.0f);
}

}  // namespace reverb_unit_test
