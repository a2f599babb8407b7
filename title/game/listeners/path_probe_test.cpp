/*
 * Checks the probe and the blended position against a follower record laid out by hand in guest
 * memory at raw offsets. The probe tests swap the advance for a fake with simple arithmetic, so
 * each expected point follows from the start point, the distance and the direction byte. The blend
 * tests fake the timer tick, whose returned AL picks the branch, and put the time left straight
 * into the record. Both fixtures use the same base address, and their SetUp fills it before each
 * test.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_angle_maths.h"

namespace path_probe_test {

constexpr uint32_t kF = 0x600000;
constexpr uint32_t kProbe = 0x610000;
constexpr uint32_t kOut = 0x620000;

class PathProbeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // A stand-in advance: x moves by distance x direction, the yaw becomes 10 x direction, the
    // pitch and events are written as a real advance would.
    advance_ = &fake(guest_addr::PathFollower_Advance, "Advance").pops(8).does([](GuestContext&, const FakeCall& k) {
      int8_t dir = static_cast<int8_t>(ld8(k.ecx + 59));
      stf32(k.ecx + 8, ldf32(k.ecx + 8) + k.arg_f32(0) * dir);
      stf32(k.ecx + 40, ldf32(k.ecx + 40) + k.arg_f32(0) * dir);
      // An index of 9 differs from the 2 set up below, so a probe that failed to put the index
      // back would show.
      st32(k.ecx + 52, 9);
      stf32(k.ecx + 28, 10.0f * dir);
      stf32(k.ecx + 24, 0.5f);
      st8(k.ecx + 58, 4);
    });
    // Nine floats run from the point at +8 through pitch 0.1 at +24 and yaw 0.2 at +28 to the path
    // distance 5 at +40.
    put_floats(kF + 8, {1, 2, 3, 4, 0.1f, 0.2f, 0.3f, 0.4f, 5});
    st32(kF + 52, 2);
    st16(kF + 56, 0);
    st8(kF + 59, 1);
    // The result slots hold distinct negative markers, so a slot the probe leaves alone can be
    // told from one it wrote. The last value, 2.5 at +40, is the distance to look ahead; each test
    // sets the flag byte at +44 itself.
    put_floats(kProbe, {-1, -1, -1, -1, -2, -2, -2, -2, -3, -4, 2.5f});
  }
  void expect_restored() {
    EXPECT_EQ(floats_at(kF + 8, 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(ldf32(kF + 28), 0.2f);
    EXPECT_EQ(ldf32(kF + 40), 5.0f);
    EXPECT_EQ(ld32(kF + 52), 2u);
  }
  FakeGuestFunction* advance_ = nullptr;
};

TEST_F(PathProbeTest, AheadOnly) {
  st8(kProbe + 44, 1);
  EXPECT_EQ(call_this(PathFollower_ProbeAheadBehind, kF, kProbe), 4);
  EXPECT_EQ(advance_->call(0).arg_f32(0), 2.5f);
  EXPECT_EQ(advance_->call(0).args[1], 1u);
  EXPECT_EQ(floats_at(kProbe, 4), (std::vector<float>{3.5f, 2, 3, 4}));
  EXPECT_EQ(ldf32(kProbe + 32), 10.0f);
  // Without the behind flag the second half of the probe keeps its markers, -2 for the point and
  // -4 for the heading.
  EXPECT_EQ(floats_at(kProbe + 16, 4), (std::vector<float>{-2, -2, -2, -2}));
  EXPECT_EQ(ldf32(kProbe + 36), -4.0f);
  expect_restored();
  EXPECT_EQ(ldf32(kF + 24), 0.5f);  // the pitch stays as the advance left it
  EXPECT_EQ(ld8(kF + 58), 4u);
}

TEST_F(PathProbeTest, AheadAndBehind) {
  // Flag 2 asks for the behind pass but leaves smooth clear, so both advances get 0 as their
  // second argument.
  st8(kProbe + 44, 2);
  EXPECT_EQ(call_this(PathFollower_ProbeAheadBehind, kF, kProbe), 4);
  ASSERT_EQ(advance_->count(), 2u);
  EXPECT_EQ(advance_->call(1).args[1], 0u);
  EXPECT_EQ(floats_at(kProbe, 4), (std::vector<float>{3.5f, 2, 3, 4}));
  // 1 - 2.5 = -1.5. Had the second pass started from the ahead point, x would be 3.5 - 2.5 = 1.
  EXPECT_EQ(floats_at(kProbe + 16, 4), (std::vector<float>{-1.5f, 2, 3, 4}));  // from the saved point
  EXPECT_EQ(ldf32(kProbe + 36), -10.0f);
  // The direction is negated twice, 1 to 0xFF and back, so the follower ends up facing along the
  // path as before.
  EXPECT_EQ(ld8(kF + 59), 1u);
  EXPECT_EQ(ld16(kF + 56), 0u);
  expect_restored();
}

class BlendTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "TickRunning").returns(1);
    put_floats(kF + 8, {10, 20, 30, 1});
    // From +60: time left 0.5, an unused slot, duration 2, blend distance 8, then the direction
    // (0.6, 0, 0.8, 0).
    put_floats(kF + 60, {0.5f, 0, 2.0f, 8.0f, 0.6f, 0, 0.8f, 0});
  }
  FakeGuestFunction* tick_ = nullptr;
};

TEST_F(BlendTest, RunningBlendOffsetsThePoint) {
  put_floats(kOut, {9, 9, 9, 9});
  EXPECT_EQ(call_this(PathFollowerTimed_GetBlendedPosition, kF, kOut), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(tick_->call(0).ecx, kF + 60);
  // k = (0.5 / 2) x 8 = 2: (10 - 1.2, 20, 30 - 1.6, 1).
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{static_cast<float>(10 - 2 * static_cast<double>(0.6f)), 20,
                                                    static_cast<float>(30 - 2 * static_cast<double>(0.8f)), 1}));
}

// The fraction timer / duration and its product with the distance stay on the x87 stack for the
// offsets: timer 0.7565 of 2.2129 over 8.2426 along (0.534, -0.6009, 0.4885) from
// (0.7694, -0.7991, 0.6312). Worked out with exact fractions, each step rounded to 53 or 24 bits
// and the stores to float.
TEST_F(BlendTest, RunningBlendBitExact) {
  put_floats(kF + 8, {0.7694f, -0.7991f, 0.6312f, 1});
  put_floats(kF + 60, {0.7565f, 0, 2.2129f, 8.2426f, 0.534f, -0.6009f, 0.4885f, 0});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;
  };
  const Case cases[] = {{0x037F, {0xBF3C3D3Eu, 0x3F64E51Bu, 0xBF3ECBEEu}},
                        {0x007F, {0xBF3C3D3Cu, 0x3F64E519u, 0xBF3ECBEDu}}};
  // The faked tick leaves the timer alone, so both control words start from identical inputs and
  // differ just in how each step is rounded.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(PathFollowerTimed_GetBlendedPosition, kF, kOut), 4);
    std::vector<uint32_t> got;
    for (float f : floats_at(kOut, 3)) got.push_back(bits(f));
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

TEST_F(BlendTest, RunOutBlendGivesThePlainPoint) {
  // The low byte of 0x100 is 0, so the blend counts as run out although the full register is
  // nonzero.
  tick_->returns(0x100);
  EXPECT_EQ(call_this(PathFollowerTimed_GetBlendedPosition, kF, kOut), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{10, 20, 30, 1}));
}

}  // namespace path_probe_test
