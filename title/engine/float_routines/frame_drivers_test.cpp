#include "title/engine/float_routines/frame_drivers.h"

#include <bit>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_lists.h"

namespace frame_drivers_test {

constexpr uint32_t kTable = 0x500000;
constexpr uint32_t kDrivers = 0x501000;
constexpr uint32_t kMap = 0x502000;
constexpr uint32_t kTargetA = 0x510000;
constexpr uint32_t kTargetB = 0x511000;
constexpr float kScale = 255.0f;  // the blend scale as the tests set it

class FrameDriversTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::Float_2F61A4, kScale);
    st32(kTable + FrameDriverTable::kDriverCount, 2);
    st32(kTable + FrameDriverTable::kDrivers, kDrivers);
    st32(kTable + FrameDriverTable::kKeyMap, kMap);
    st32(kTable + FrameDriverTable::kKeyCount, 3);
    put_words(kMap, {1, 0xFFFFFFFFu, 2});
    put_driver(1, kTargetA, kTargetB, 10.0f, 0.0f, 1.0f, 0.5f);
  }
  uint32_t driver(uint32_t j) { return kDrivers + j * FrameDriver::kSize; }
  void put_driver(uint32_t j, uint32_t a, uint32_t b, float limit, float value, float threshold,
                  float gain) {
    st32(driver(j) + FrameDriver::kTargetA, a);
    st32(driver(j) + FrameDriver::kTargetB, b);
    stf32(driver(j) + FrameDriver::kLimit, limit);
    stf32(driver(j) + FrameDriver::kValue, value);
    stf32(driver(j) + FrameDriver::kThreshold, threshold);
    stf32(driver(j) + FrameDriver::kGain, gain);
  }
  void expect_target(uint32_t t, uint16_t frame, uint8_t blend) {
    EXPECT_EQ(ld16(t + FrameTarget::kFrame), frame);
    EXPECT_EQ(ld16(t + FrameTarget::kNextFrame), static_cast<uint16_t>(frame + 1));
    EXPECT_EQ(ld8(t + FrameTarget::kBlend), blend);
    EXPECT_EQ(ld8(t + FrameTarget::kFlags) & FrameTarget::kDriven, FrameTarget::kDriven);
  }
};

TEST_F(FrameDriversTest, KeyPicksTheDriverAndTheLevelRaisesIt) {
  st8(kTargetA + FrameTarget::kFlags, 0x01);
  EXPECT_EQ(call_this(FrameDriverTable_Advance, kTable, 0u, 3.5f), 8);
  EXPECT_EQ(ldf32(driver(1) + FrameDriver::kValue), 1.25f);  // (3.5 - 1) x 0.5
  expect_target(kTargetA, 1, 63);                            // 0.25 x 255 = 63.75
  EXPECT_EQ(ld8(kTargetA + FrameTarget::kFlags), 0x11);
  EXPECT_EQ(ld16(kTargetB + FrameTarget::kFrame), 0);  // B untouched while A is set
  // Keys off the map or mapped past the drivers change nothing.
  for (uint32_t key : {1u, 2u, 3u}) {
    call_this(FrameDriverTable_Advance, kTable, key, 100.0f);
    EXPECT_EQ(ldf32(driver(1) + FrameDriver::kValue), 1.25f);
  }
}

TEST_F(FrameDriversTest, ThresholdLimitAndTargets) {
  // A level equal to the threshold does nothing.
  call_this(FrameDriver_Advance, driver(1), 1.0f);
  EXPECT_EQ(ldf32(driver(1) + FrameDriver::kValue), 0.0f);
  // Past the limit: the limit itself, an integer value gives blend 0.
  EXPECT_EQ(call_this(FrameDriver_Advance, driver(1), 1000.0f), 4);
  EXPECT_EQ(ldf32(driver(1) + FrameDriver::kValue), 10.0f);
  expect_target(kTargetA, 10, 0);
  // At the limit, later levels are ignored.
  st16(kTargetA + FrameTarget::kFrame, 77);
  call_this(FrameDriver_Advance, driver(1), 5.0f);
  EXPECT_EQ(ld16(kTargetA + FrameTarget::kFrame), 77);
  // Target B when A is 0; no targets: the value never moves.
  put_driver(0, 0, kTargetB, 10.0f, 2.0f, 0.0f, 1.0f);
  call_this(FrameDriver_Advance, driver(0), 0.5f);
  expect_target(kTargetB, 2, 127);  // 0.5 x 255 = 127.5
  put_driver(0, 0, 0, 10.0f, 2.0f, 0.0f, 1.0f);
  call_this(FrameDriver_Advance, driver(0), 5.0f);
  EXPECT_EQ(ldf32(driver(0) + FrameDriver::kValue), 2.0f);
}

TEST_F(FrameDriversTest, LargeValuesWrapTheFrameNumbers) {
  // v = 32768.5: frame 0x8000, next 0x8001; m = -32768 as signed, so v - m = 65536.5 and the
  // blend is the low byte of 65536.5 x 255 truncated.
  put_driver(0, kTargetA, 0, 1e9f, 32768.0f, 0.0f, 1.0f);
  call_this(FrameDriver_Advance, driver(0), 0.5f);
  EXPECT_EQ(ld16(kTargetA + FrameTarget::kFrame), 0x8000);
  EXPECT_EQ(ld16(kTargetA + FrameTarget::kNextFrame), 0x8001);
  EXPECT_EQ(ld8(kTargetA + FrameTarget::kBlend), static_cast<uint8_t>(16711807u));  // 65536.5 x 255
  // A negative gain lowers the value.
  put_driver(0, kTargetA, 0, 10.0f, 5.0f, 0.0f, -1.0f);
  call_this(FrameDriver_Advance, driver(0), 2.5f);
  EXPECT_EQ(ldf32(driver(0) + FrameDriver::kValue), 2.5f);
  expect_target(kTargetA, 2, 127);
}

// (v - m) x the blend scale stays on the x87 stack for the conversion. With a scale of 100 and
// v = 2.26f (0x4010A3D7), worked out with exact fractions: 0.25999999 x 100 = 25.999999 at 53
// bits (25) and 26 once rounded to 24 bits.
TEST_F(FrameDriversTest, BlendAtEachPrecision) {
  stf32(guest_data::Float_2F61A4, 100.0f);
  const std::pair<uint32_t, uint8_t> cases[] = {{0x037F, 25}, {0x007F, 26}};
  for (const auto& [cw, blend] : cases) {
    put_driver(0, kTargetA, 0, 10.0f, std::bit_cast<float>(0x4010A3D7u), 0.0f, 0.0f);
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(FrameDriver_Advance, driver(0), 1.0f), 4);
    expect_target(kTargetA, 2, blend);
  }
}

TEST_F(FrameDriversTest, HostTableSlotAndDescriptor) {
  EXPECT_EQ(call_this(DriverHost_SetDriverTable, 0x520000u, kTable), 4);
  EXPECT_EQ(c.g_eax, kTable);
  EXPECT_EQ(ld32(0x520000 + DriverHost::kDriverTable), kTable);
  EXPECT_EQ(call_this(DriverHost_GetDescriptor, 0x520000u), 0);
  EXPECT_EQ(c.g_eax, guest_data::DriverHost_Descriptor);
}

}  // namespace frame_drivers_test
