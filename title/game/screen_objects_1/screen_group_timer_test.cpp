/*
 * Checks the countdown of a screen group, a float frame count at +568, by running the guest
 * functions against hand-built guest memory. The fixture fixes the frame rate at 60 and replaces
 * the active-object lookup, the sound and the point projection with fakes. A test stores the
 * timer, calls a function and reads back the timer, the pop-up queue or the fakes' call records.
 * The queue is a byte count at +680 with 12-byte records from +620: signed frames, then a screen x
 * and y.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_vector_maths.h"

namespace screen_group_timer_test {

// Records are spaced 0x1000 apart, so the group's fields up to +680 and the active object's up to
// +388 cannot overlap a neighbour.
constexpr uint32_t kGroup = 0x560000;
constexpr uint32_t kActive = 0x561000;
constexpr uint32_t kActiveVt = 0x562000;
constexpr uint32_t kClassSlot = 0x563000;
constexpr uint32_t kDesc = 0x564000;
constexpr uint32_t kPoint = 0x565000;

class ScreenGroupTimerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::BaseRate, 60);
    put_floats(guest_data::BaseOverFrameRate, {1.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatTen, {10.0f});
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatTwoPow32, {4294967296.0f});
    // No active object by default, so a bonus touches just the group; the timed challenge test
    // overrides this.
    active_ = &fake(guest_addr::GetReturnSmallObject, "Active").returns(0);
    sound_ = &fake(guest_addr::Sound_Start, "Sound");
    // Writes a fixed point through the result pointer and returns that pointer in EAX; the
    // fractions .5 and .25 are exact in a float, so tests can compare for equality.
    project_ = &fake(guest_addr::RendererBase_ProjectPoint, "Project").does([](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.args[1], kPoint);
      stf32(k.args[0], 320.5f);
      stf32(k.args[0] + 4, 240.25f);
      g.g_eax = k.args[0];
    });
    // Slot 0 of the active object returns its type descriptor. The first word of a descriptor
    // links to its base, and 0 ends the chain, so the object starts out unrelated to the trial
    // class.
    put_vtable(kActiveVt, {kClassSlot});
    put_object(kActive, kActiveVt);
    fake(kClassSlot, "ClassOf").returns(kDesc);
    st32(kDesc, 0);
    st32(guest_data::TrialObject_TypeDescriptor, 0);
  }
  // A point of 0 means no position. The 8 is the bytes of stack arguments popped, two words.
  void add(int32_t n, uint32_t point) {
    EXPECT_EQ(call_this(ScreenGroup_AddTimeBonus, kGroup, static_cast<uint32_t>(n), point), 8);
  }
  FakeGuestFunction* active_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
  FakeGuestFunction* project_ = nullptr;
};

TEST_F(ScreenGroupTimerTest, SetFromSeconds) {
  EXPECT_EQ(call_this(ScreenObject_SetScaledFloat568, kGroup, 30u), 4);
  EXPECT_EQ(ldf32(kGroup + 568), 1800.0f);
  // With a rate of 1 the product stays 0xFFFFFFFF, which rounds to 2^32 as a float; a signed
  // reading would give -1.
  st32(guest_data::BaseRate, 1);
  call_this(ScreenObject_SetScaledFloat568, kGroup, 0xFFFFFFFFu);  // unsigned product
  EXPECT_EQ(ldf32(kGroup + 568), 4294967296.0f);
  st32(guest_data::BaseRate, 60);
  EXPECT_EQ(call_this(ScreenObject_SetScaledFloat568B, kGroup, 1.5f), 4);
  EXPECT_EQ(ldf32(kGroup + 568), 90.0f);
}

TEST_F(ScreenGroupTimerTest, BonusAddsFramesAndQueuesPopups) {
  stf32(kGroup + 568, 100.0f);
  st8(kGroup + 680, 0);
  // 5 seconds are 300 frames, so 100 becomes 400, and without a point the record's position is 0,
  // 0.
  add(5, 0);
  EXPECT_EQ(ldf32(kGroup + 568), 400.0f);
  EXPECT_EQ(ld32(kGroup + 620), 300u);
  EXPECT_EQ(floats_at(kGroup + 624, 2), (std::vector<float>{0.0f, 0.0f}));
  add(-2, kPoint);
  EXPECT_EQ(ldf32(kGroup + 568), 280.0f);
  EXPECT_EQ(lds32(kGroup + 632), -120);
  EXPECT_EQ(floats_at(kGroup + 636, 2), (std::vector<float>{320.5f, 240.25f}));
  EXPECT_EQ(ld8(kGroup + 680), 2u);
  // A penalty beyond the time left stops at zero, its pop-up still queued.
  add(-10, 0);
  EXPECT_EQ(ldf32(kGroup + 568), 0.0f);
  EXPECT_EQ(lds32(kGroup + 644), -600);
  EXPECT_EQ(ld8(kGroup + 680), 3u);
}

// The accepted range is -179 to 179 seconds, and five records fill the queue. A refused bonus
// leaves the timer alone as well as the queue.
TEST_F(ScreenGroupTimerTest, OutOfRangeOrFullIsIgnored) {
  stf32(kGroup + 568, 100.0f);
  for (int32_t n : {180, -180, 1000, -1000}) add(n, 0);
  EXPECT_EQ(ld8(kGroup + 680), 0u);
  EXPECT_EQ(ldf32(kGroup + 568), 100.0f);
  // 179 * 60 = 10740 frames go on and come off again, so the timer is back at 100 for the check
  // below.
  add(179, 0);
  add(-179, 0);
  EXPECT_EQ(ld8(kGroup + 680), 2u);
  st8(kGroup + 680, 5);
  add(1, kPoint);
  EXPECT_EQ(ld8(kGroup + 680), 5u);
  EXPECT_EQ(ldf32(kGroup + 568), 100.0f);
  EXPECT_EQ(project_->count(), 0u);
}

TEST_F(ScreenGroupTimerTest, TimedChallengeObjectMovesItsLimit) {
  auto& adjust = fake(guest_addr::TrialObject_AdjustLimit, "Adjust").pops(4);
  active_->returns(kActive);
  stf32(kGroup + 568, 60.0f);
  // Not of the class: the timer changes, the object does not.
  add(1, 0);
  EXPECT_EQ(ldf32(kGroup + 568), 120.0f);
  EXPECT_EQ(adjust.count(), 0u);
  // Of the class (through its base) with a limit of 0: ignored.
  st32(kDesc, guest_data::TrialObject_TypeDescriptor);
  st32(kActive + 388, 0);
  add(1, 0);
  EXPECT_EQ(ldf32(kGroup + 568), 120.0f);
  EXPECT_EQ(ld8(kGroup + 680), 1u);
  st32(kActive + 388, 4);
  // The object receives the signed seconds, -1, while the timer loses 60 frames.
  add(-1, 0);
  EXPECT_EQ(ldf32(kGroup + 568), 60.0f);
  ASSERT_EQ(adjust.count(), 1u);
  EXPECT_EQ(adjust.call(0).ecx, kActive);
  EXPECT_EQ(adjust.call(0).args[0], 0xFFFFFFFFu);
}

TEST_F(ScreenGroupTimerTest, TickBeepsEachSecondBelowTheThresholdAndAtZero) {
  stf32(kGroup + 568, 660.0f);
  std::vector<int> beeps;
  // Ten frames beyond the end show that the timer stays at 0 and the last beep does not repeat.
  for (int frame = 1; frame <= 670; ++frame) {
    size_t before = sound_->count();
    EXPECT_EQ(call_this(ScreenGroup_TickTimer, kGroup, 0xFFFFFFFFu), 4);
    if (sound_->count() != before) beeps.push_back(frame);
  }
  // 600 -> 599 at frame 61, then every 60 frames, and once more on reaching 0.0 at frame 660.
  std::vector<int> want;
  for (int k = 1; k <= 10; ++k) want.push_back(60 * k + 1);
  want.push_back(660);
  EXPECT_EQ(beeps, want);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00013u);
  EXPECT_EQ(ldf32(kGroup + 568), 0.0f);
  EXPECT_EQ(ldf32(kGroup + 576), -1.0f);
}

TEST_F(ScreenGroupTimerTest, TickWaitsWhilePaused) {
  stf32(kGroup + 568, 61.0f);
  // Bit 0 of the flags stops the countdown; bit 1, left set below, does not.
  st8(guest_data::GameStateFlags, 0x03);
  call_this(ScreenGroup_TickTimer, kGroup, 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kGroup + 568), 61.0f);
  st8(guest_data::GameStateFlags, 0x02);
  // A step of 2 frames per tick takes 61 to 59, past the 60 boundary without landing on it.
  put_floats(guest_data::BaseOverFrameRate, {2.0f});
  call_this(ScreenGroup_TickTimer, kGroup, 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kGroup + 568), 59.0f);
  EXPECT_EQ(sound_->count(), 1u);  // crossed one whole second
}

TEST_F(ScreenGroupTimerTest, MinutesAndSeconds) {
  struct Case {
    float frames;
    uint8_t adjust;
    int32_t minutes, seconds;
  };
  // At 3600 frames a minute, 3725 leaves 125 frames, or 1:02. With the adjust flag the started
  // second counts as whole, so 7199 reads 2:00 instead of 1:59.
  const Case cases[] = {
      {3725.0f, 0, 1, 2}, {3725.0f, 1, 1, 3}, {7199.0f, 0, 1, 59}, {7199.0f, 1, 2, 0},
      {59.0f, 0, 0, 0},   {59.0f, 1, 0, 1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(ScreenGroup_TimerMinutes, kGroup, k.frames, static_cast<uint32_t>(k.adjust)), 8);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), k.minutes) << k.frames << " " << int(k.adjust);
    EXPECT_EQ(call_this(ScreenGroup_TimerSeconds, kGroup, k.frames, static_cast<uint32_t>(k.adjust)), 8);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), k.seconds) << k.frames << " " << int(k.adjust);
  }
  // 0.0 stands for the timer itself.
  stf32(kGroup + 568, 3725.0f);
  call_this(ScreenGroup_TimerSeconds, kGroup, 0.0f, 1u);
  EXPECT_EQ(c.g_eax, 3u);
  call_this(ScreenGroup_TimerMinutes, kGroup, 0.0f, 0u);
  EXPECT_EQ(c.g_eax, 1u);
}

}  // namespace screen_group_timer_test
