/*
 * Checks how entries are found in a point-list asset, directly or through a follower, and how the
 * countdown update and the timed follower's destructors behave. A follower leads to its item and
 * the item to the asset, so the fixture links these three once and the tests fill in the table
 * offset. The countdown tests use a separate timer and set the game clock themselves.
 */
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"

namespace point_list_access_test {

constexpr uint32_t kAsset = 0x530000;
constexpr uint32_t kFollower = 0x531000, kItem = 0x532000;
constexpr uint32_t kTimer = 0x533000;
constexpr uint32_t kOut = 0x534000;

class PointListAccessTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kFollower + 4, kItem);
    st32(kItem + 8, kAsset);
    stf32(guest_data::FloatZero, 0.0f);
  }
};

TEST_F(PointListAccessTest, EntriesThroughTheSelfRelativeOffset) {
  // The offset counts from its own field, so the table begins at kAsset + 76 + 0x100.
  st32(kAsset + 76, 0x100);
  EXPECT_EQ(call_this(ListAsset_GetEntry, kAsset, 0u), 4);
  EXPECT_EQ(c.g_eax, kAsset + 76 + 0x100);
  call_this(ListAsset_GetEntry, kAsset, 3u);
  // Entries are 40 bytes long, which puts entry 3 at +120.
  EXPECT_EQ(c.g_eax, kAsset + 76 + 0x100 + 120);
  EXPECT_EQ(call_this(PathFollower_GetEntry, kFollower, 2u), 4);
  EXPECT_EQ(c.g_eax, kAsset + 76 + 0x100 + 80);
  // A zero offset means no table: the base becomes 0 and the index is still applied, giving 3 x 40
  // = 120.
  st32(kAsset + 76, 0);
  call_this(ListAsset_GetEntry, kAsset, 3u);
  EXPECT_EQ(c.g_eax, 120u);
}

TEST_F(PointListAccessTest, GetPointCopiesXyzAndClearsW) {
  st32(kAsset + 76, 0x100);
  uint32_t entry = kAsset + 76 + 0x100 + 40;
  put_floats(entry, {1.5f, 2.5f, 3.5f, 9.0f});
  // Filling the output with sevens proves that w is written as 0 and not taken from the entry's
  // fourth float, 9.
  put_floats(kOut, {7, 7, 7, 7});
  EXPECT_EQ(call_this(PathFollower_GetPoint, kFollower, kOut, 1u), 8);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.5f, 2.5f, 3.5f, 0.0f}));
}

TEST_F(PointListAccessTest, CountdownAnswersTheRemainingTime) {
  struct Case {
    // In the first row 0.75 has passed with 0.5 left, so the result of -0.25 is clamped to 0.
    float remaining, stamp, clock, after, stamp_after;
  } cases[] = {
      {0.5f, 10.0f, 10.75f, 0.0f, 10.75f},
      {0.5f, 10.0f, 10.25f, 0.25f, 10.25f},
      {0.0f, 10.0f, 12.0f, 0.0f, 10.0f},  // run out: the stamp stays
      {0.5f, 10.0f, 10.5f, 0.0f, 10.5f},  // exactly zero
  };
  for (const Case& k : cases) {
    put_floats(kTimer, {k.remaining, k.stamp});
    stf32(guest_data::GameClock, k.clock);
    EXPECT_EQ(call_this(CountdownTimer_UpdateB, kTimer), 0);
    EXPECT_EQ(c.fpop(), static_cast<double>(k.after)) << k.remaining << " " << k.clock;
    EXPECT_EQ(floats_at(kTimer, 2), (std::vector<float>{k.after, k.stamp_after}));
  }
  // A NaN counts as running and stays a NaN.
  put_floats(kTimer, {std::numeric_limits<float>::quiet_NaN(), 1.0f});
  // NaN fails both the equality test and the clamp, so the stamp still moves on to the clock.
  stf32(guest_data::GameClock, 2.0f);
  call_this(CountdownTimer_UpdateB, kTimer);
  EXPECT_TRUE(std::isnan(c.fpop()));
  EXPECT_EQ(ldf32(kTimer + 4), 2.0f);
}

TEST_F(PointListAccessTest, CountdownRoundsAtTheControlWordPrecision) {
  // This control word rounds the x87 steps to 24 bits, so the difference of the clocks must match
  // plain float subtraction.
  c.g_fpu_cw = 0x007F;
  put_floats(kTimer, {1.0f, 0.1f});
  stf32(guest_data::GameClock, 0.3f);
  call_this(CountdownTimer_UpdateB, kTimer);
  const float elapsed = 0.3f - 0.1f;
  EXPECT_EQ(bits(static_cast<float>(c.fpop())), bits(1.0f - elapsed));
}

TEST_F(PointListAccessTest, TimedFollowerDestructorsRunTheReset) {
  auto& reset = fake(guest_addr::PathFollower_Reset, "Reset");
  EXPECT_EQ(call_this(PathFollowerTimed_Destruct, kFollower), 0);
  // The destructor jumps to the reset with ecx unchanged, so the reset sees the follower itself.
  EXPECT_EQ(reset.calls()[0].ecx, kFollower);
  expect_deleting_dtor(PathFollowerTimed_DeletingDtor, guest_addr::MemFree, kFollower,
                       [](uint32_t, uint32_t) {});
}

}  // namespace point_list_access_test
