/*
 * Checks the idle test on port 2 of a pad record laid out by hand in guest memory. The fixture
 * points the globals at that record and sets the dead zone; each test then writes stick floats or
 * a button word and reads the answer through one helper, which also checks what the call must
 * preserve.
 */
#include <cmath>
#include <limits>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace active_pad_test {

constexpr uint32_t kPad = 0x500000;
constexpr uint32_t kPort = 2;
constexpr float kDead = 0.25f;

class ActivePadTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, kPort);
    // 0.25 is exact in binary, so a stick can be set precisely equal to the limit.
    stf32(guest_data::FloatHundredth, kDead);
  }
  uint32_t idle() {
    // AL starts at 0 under a dirty upper EAX, so an answer of 1 must have been written by the
    // call, and only AL is compared.
    c.g_eax = 0xABCDEF00u;
    c.g_esi = 0x1234;
    c.fpush(7.0);
    EXPECT_EQ(call_std(ActivePadIsIdle), 0);
    EXPECT_EQ(c.g_esi, 0x1234u);
    EXPECT_EQ(c.fpop(), 7.0);
    return c.al();
  }
  void stick(uint32_t axis, float v) { stf32(kPad + 64 * kPort + axis, v); }
};

TEST_F(ActivePadTest, AtRestIsIdle) { EXPECT_EQ(idle(), 1u); }

TEST_F(ActivePadTest, EachStickBeyondTheDeadZoneIsInUse) {
  for (uint32_t axis : {132u, 136u, 140u, 144u}) {
    for (float v : {kDead, -kDead, std::numeric_limits<float>::quiet_NaN()}) {
      stick(axis, v);
      EXPECT_EQ(idle(), 1u) << axis << " " << v;
    }
    for (float v : {std::nextafter(kDead, 1.0f), -0.3f}) {
      stick(axis, v);
      EXPECT_EQ(idle(), 0u) << axis << " " << v;
    }
    // Back to rest, or this axis would keep the pad in use while the next one is tried.
    stick(axis, 0.0f);
  }
}

TEST_F(ActivePadTest, OnlyTheEightButtonsCount) {
  for (uint32_t bit = 0; bit < 32; ++bit) {
    st32(kPad + 4 + 4 * kPort, 1u << bit);
    bool counts = (bit >= 12 && bit <= 15) || (bit >= 20 && bit <= 23);
    EXPECT_EQ(idle(), counts ? 0u : 1u) << bit;
  }
}

TEST_F(ActivePadTest, OtherPortsDoNotCount) {
  stf32(kPad + 64 * 1 + 140, 1.0f);
  st32(kPad + 4 + 4 * 3, 1u << 13);
  EXPECT_EQ(idle(), 1u);
}

}  // namespace active_pad_test
