/*
 * Sends hit records with chosen flag words to the three-timer object and checks which reaction
 * follows. A small fake vtable catches the handed-on hits, and the timer fake answers from two
 * fixture members, so the tests decide which timer has run out without moving the clock. Current
 * animation, hit-flags byte and hits left are poked straight into the object between hits.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace three_timer_hit_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVt = 0x5D0000;
constexpr uint32_t kHit = 0x520000;

class ThreeTimerHitTest : public GuestTest {
 protected:
  // Vtable slots 52, 53, 54 and 56 get separate fake addresses so that the log names the slot
  // taken; only slot 56 receives an argument, the flag word. The starting animation 0x09000002 is
  // neither the hit nor the end animation, so by default the cooldown is cleared on each hit.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kVt + 52 * 4, 0x5D1000);
    st32(kVt + 53 * 4, 0x5D1004);
    st32(kVt + 54 * 4, 0x5D1008);
    st32(kVt + 56 * 4, 0x5D100C);
    fake(0x5D1000, "Slot52");
    fake(0x5D1004, "Slot53");
    fake(0x5D1008, "Slot54");
    slot56_ = &fake(0x5D100C, "Slot56").pops(4);
    stf32(guest_data::GameClock, 8.0f);
    st32(kObj + 964, 0x09000002);
    st32(kObj + 1084, 3);
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").does([this](GuestContext& g, const FakeCall& k) {
      // Both timers go through one routine and are told apart by address: +1064 is the cooldown,
      // +936 the slot timer.
      g.g_eax = k.ecx == kObj + 1064 ? cooldown_out_ : slot_out_;
    });
    anim_ = &fake(guest_addr::RequestAnimationEx, "Anim").pops(12);
    mask_ = &fake(guest_addr::Object_SetModelGroupMask, "Mask").pops(4);
    fake(guest_addr::GameObject_LeaveFlaggedList, "Leave");
  }
  // Clears the recorded calls first, so call(0) and count() refer to the latest hit alone. It
  // returns the popped bytes, 4 for the record pointer, and checks the constant result 1.
  int hit(uint32_t f) {
    clear_calls();
    st32(kHit + 64, f);
    int popped = call_this(ThreeTimerObject_OnHit, kObj, kHit);
    EXPECT_EQ(c.g_eax, 1u);
    return popped;
  }
  uint32_t cooldown_out_ = 1;
  uint32_t slot_out_ = 1;
  FakeGuestFunction* slot56_ = nullptr;
  FakeGuestFunction* timer_ = nullptr;
  FakeGuestFunction* anim_ = nullptr;
  FakeGuestFunction* mask_ = nullptr;
};

// Several cases combine bits to pin the priority: 0x4 with 0x200 must reach slot 52 and not the
// end, and 0x100 with 0x1 must take the heavy slot. None of them may cost a hit, so the count
// stays at 3.
TEST_F(ThreeTimerHitTest, FlagsChooseTheReaction) {
  struct Case {
    const char* what;
    uint32_t f;
    uint8_t byte608;
    std::vector<std::string> log;
  };
  for (const Case& k : {
           Case{"glancing", 0x2, 0, {"Timer", "Anim"}},
           Case{"slot 52", 0x4 | 0x200, 0, {"Slot52"}},
           Case{"slot 56", 0x8 | 0x200, 0, {"Slot56"}},
           Case{"handed heavy", 0x100 | 0x1, 1, {"Slot54"}},
           Case{"handed light", 0x10, 1, {"Slot53"}},
           Case{"handed other", 0x800, 1, {}},
           Case{"finish", 0x200 | 0x800, 0, {"Anim", "Mask", "Leave"}},
           Case{"finish valued", 0x800, 0, {"Anim", "Mask", "Leave"}},
       }) {
    SCOPED_TRACE(k.what);
    st8(kObj + 608, k.byte608);
    st32(kObj + 1084, 3);
    // The handed light case starts this timer, so it is cleared for each case.
    put_floats(kObj + 936, {0.0f, 0.0f});
    EXPECT_EQ(hit(k.f), 4);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(ld32(kObj + 1084), 3u);
  }
}

TEST_F(ThreeTimerHitTest, ReactionsWriteTheirTimersAndRequests) {
  EXPECT_EQ(hit(0x2), 4);
  EXPECT_EQ(floats_at(kObj + 1064, 2), (std::vector<float>{0.3f, 8.0f}));
  EXPECT_EQ(anim_->call(0).args[0], 0x09000028u);
  EXPECT_EQ(anim_->call(0).args[1], 0u);
  EXPECT_EQ(anim_->call(0).args[2], 1u);
  EXPECT_EQ(slot56_->count(), 0u);
  EXPECT_EQ(hit(0x8), 4);
  EXPECT_EQ(slot56_->call(0).args[0], 0x8u);
  st8(kObj + 608, 1);
  EXPECT_EQ(hit(0x1), 4);
  // The slot timer gets 1.0 s and the present clock, 8.0.
  EXPECT_EQ(floats_at(kObj + 936, 2), (std::vector<float>{1.0f, 8.0f}));
  st8(kObj + 608, 0);
  EXPECT_EQ(hit(0x200), 4);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000073u);
  EXPECT_EQ(anim_->call(0).args[1], 0u);
  EXPECT_EQ(anim_->call(0).args[2], 0u);
  EXPECT_EQ(mask_->call(0).args[0], 0u);
  st32(kObj + 964, 0x09000002);
  EXPECT_EQ(hit(0x800), 4);
  EXPECT_EQ(anim_->call(0).arg_f32(1), 1.0f);
}

// Flag 0x20 matches none of the special masks, so these hits reach the counting branch. The steps
// build on one another: the count falls from 2 to 1, stays there while either timer runs, and is 1
// when the ending hit arrives.
TEST_F(ThreeTimerHitTest, OrdinaryHitsCountDown) {
  st32(kObj + 1084, 2);
  stf32(kObj + 1064, 0.2f);
  EXPECT_EQ(hit(0x20), 4);
  EXPECT_EQ(ld32(kObj + 1064), 0x3E99999Au);  // cleared (not the hit animation), then restarted at 0.3
  EXPECT_EQ(ld32(kObj + 1084), 1u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000028u);
  EXPECT_EQ(timer_->call(0).ecx, kObj + 1064);
  EXPECT_EQ(timer_->call(1).ecx, kObj + 936);
  // The hit animation plays: the cooldown stands and still runs.
  st32(kObj + 964, 0x09000028);
  // Says that the cooldown is still running, so the hit must be dropped before the count is read.
  cooldown_out_ = 0;
  EXPECT_EQ(hit(0x20), 4);
  EXPECT_EQ(ld32(kObj + 1084), 1u);
  EXPECT_EQ(timer_->count(), 1u);  // the second timer is not asked
  EXPECT_EQ(floats_at(kObj + 1064, 1), (std::vector<float>{0.3f}));
  // The slot timer still runs: ignored.
  cooldown_out_ = 1;
  slot_out_ = 0;
  EXPECT_EQ(hit(0x20), 4);
  EXPECT_EQ(ld32(kObj + 1084), 1u);
  EXPECT_EQ(anim_->count(), 0u);
  // With one hit left the object ends and keeps the count.
  slot_out_ = 1;
  EXPECT_EQ(hit(0x20), 4);
  EXPECT_EQ(ld32(kObj + 1084), 1u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000073u);
  EXPECT_EQ(anim_->call(0).arg_f32(1), 1.0f);
  // A count of 0 goes on falling.
  st32(kObj + 964, 0x09000002);
  st32(kObj + 1084, 0);
  EXPECT_EQ(hit(0x20), 4);
  EXPECT_EQ(ld32(kObj + 1084), 0xFFFFFFFFu);
}

// The seeded 0.2 must survive: it would be zeroed if the cooldown were cleared before the check
// for the end animation. The flags cover different branches, so the check has to stand ahead of
// them.
TEST_F(ThreeTimerHitTest, EndAnimationIgnoresHits) {
  st32(kObj + 964, 0x09000073);
  stf32(kObj + 1064, 0.2f);
  for (uint32_t f : {0x2u, 0x4u, 0x8u, 0x200u, 0x20u}) {
    EXPECT_EQ(hit(f), 4);
    EXPECT_TRUE(call_log().empty());
  }
  EXPECT_EQ(floats_at(kObj + 1064, 1), (std::vector<float>{0.2f}));
}

}  // namespace three_timer_hit_test
