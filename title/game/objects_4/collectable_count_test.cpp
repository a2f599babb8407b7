/*
 * Checks the flag count and the counter display it drives, with a fake flag test standing in for
 * the game's progress flags. Each case picks the flags through bit masks, sets the display's
 * fields to known values, calls one routine and compares EAX and the display afterwards.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"

namespace collectable_count_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kDisplay = 0x510000;

class CollectableCountTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The routines reach the display through this global pointer, so a case can take the display
    // away by storing 0 here.
    st32(guest_data::GameStateInGameScreen, kDisplay);
    // The flags set: bit i of set_ answers flag 0x440000C5 + i; an ID in refused_ is refused.
    test_ = &fake(guest_addr::TestProgressFlag, "Test").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      uint32_t i = k.args[0] - 0x440000C5u;
      // A refusal answers AL = 0 and leaves the caller's out word untouched, so a stale value
      // there would be counted.
      if ((refused_ >> i) & 1) {
        g.set_al(0);
        return;
      }
      st32(k.args[1], (set_ >> i) & 1);
      g.set_al(1);
    });
  }
  void set_display(uint8_t shown, uint32_t count, uint32_t total, uint32_t mode) {
    st8(kDisplay + 584, shown);
    // Count, total and mode are neighbouring words at +600, +604 and +608; the shown byte lies
    // apart at +584.
    put_words(kDisplay + 600, {count, total, mode});
  }
  std::vector<uint32_t> display() const {
    return {ld8(kDisplay + 584), ld32(kDisplay + 600), ld32(kDisplay + 604), ld32(kDisplay + 608)};
  }
  uint32_t set_ = 0;
  uint32_t refused_ = 0;
  FakeGuestFunction* test_;
};

TEST_F(CollectableCountTest, CountsTheFourFlagsInOrder) {
  struct Case {
    uint32_t set, refused, want;
  };
  // Mask 0x5 sets flags 0 and 2 and gives 2; 0xF with flag 1 refused gives 3. All four flags are
  // asked for each time, whatever the answers.
  for (const Case& k : {Case{0x0, 0, 0}, Case{0x5, 0, 2}, Case{0xF, 0, 4}, Case{0xF, 0x2, 3}, Case{0x8, 0, 1}}) {
    test_->clear();
    set_ = k.set;
    refused_ = k.refused;
    EXPECT_EQ(call_std(CountCollectedFlags), 0);
    EXPECT_EQ(c.g_eax, k.want);
    ASSERT_EQ(test_->count(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(test_->call(i).ecx, guest_data::ProgressFlags);
      EXPECT_EQ(test_->call(i).args[0], 0x440000C5u + i);
    }
  }
}

TEST_F(CollectableCountTest, ARefusedFlagKeepsTheClearedOut) {
  // Flag 0 set, flag 1 refused: the out word was cleared after flag 0, so flag 1 is not counted.
  set_ = 0x3;
  refused_ = 0x2;
  EXPECT_EQ(call_std(CountCollectedFlags), 0);
  EXPECT_EQ(c.g_eax, 1u);
}

// Three flags are set, yet the display must read 0 of 4. The old mode 2 is replaced by 5, as this
// routine does not look at the mode first.
TEST_F(CollectableCountTest, ShowCountAlwaysShowsZeroOfFour) {
  set_ = 0x7;
  set_display(0, 9, 9, 2);
  EXPECT_EQ(call_this(CollectableCountTrigger_ShowCount, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(display(), (std::vector<uint32_t>{1, 0, 4, 5}));
}

TEST_F(CollectableCountTest, ShowCollectedKeepsABusyMode) {
  set_ = 0x6;
  set_display(0, 9, 9, 0);
  EXPECT_EQ(call_this(CollectableCountTrigger_ShowCollected, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(display(), (std::vector<uint32_t>{1, 2, 4, 5}));
  // With mode 3 the shown byte and the mode stay as they were, while count and total are still
  // written: 2 of 4.
  set_display(0, 9, 9, 3);
  EXPECT_EQ(call_this(CollectableCountTrigger_ShowCollected, kObj), 0);
  EXPECT_EQ(display(), (std::vector<uint32_t>{0, 2, 4, 3}));
}

// The all-collected check comes before any display write, so the planted 9s survive and EAX is -1.
TEST_F(CollectableCountTest, AllCollectedRefusesAndLeavesTheDisplay) {
  set_ = 0xF;
  for (GuestFn fn : {CollectableCountTrigger_ShowCount, CollectableCountTrigger_ShowCollected}) {
    set_display(0, 9, 9, 0);
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(display(), (std::vector<uint32_t>{0, 9, 9, 0}));
  }
}

// A missing display does not change the answer: EAX is still 2, and the destructor still reaches
// the base.
TEST_F(CollectableCountTest, WithoutADisplayNothingIsShown) {
  st32(guest_data::GameStateInGameScreen, 0);
  for (GuestFn fn : {CollectableCountTrigger_ShowCount, CollectableCountTrigger_ShowCollected}) {
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  EXPECT_EQ(call_this(CollectableCountTrigger_Destruct, kObj), 0);
  EXPECT_EQ(base.count(), 1u);
}

TEST_F(CollectableCountTest, DestructorHidesTheCounter) {
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  set_display(1, 3, 4, 5);
  EXPECT_EQ(call_this(CollectableCountTrigger_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::CollectableCountTrigger_vtable);
  // Only the shown byte and the mode are reset; count 3 and total 4 stay behind.
  EXPECT_EQ(display(), (std::vector<uint32_t>{0, 3, 4, 0}));
  ASSERT_EQ(base.count(), 1u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  // The base is entered by a jump, so it sees the original caller's return address.
  EXPECT_EQ(base.call(0).ret, kTestReturn);
}

}  // namespace collectable_count_test
