/*
 * Runs the expiry, reactions A and B and the record fade on one object whose virtual slots and
 * timer update are replaced by logging fakes. The state bits sit in the 16-bit word at +608, the
 * main timer at +640 and the short timer at +648, each timer with its remaining time first and the
 * clock of its start after it. A test sets these words, calls a start or update method and
 * compares AL, the bits and the order of the logged calls. Since the fake timer counts nothing
 * down, a timer runs out exactly when the test stores 0 in it.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace timed_reactions_test {

using namespace object_interface_support;

constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kHookBase = 0x5F1000;  // slot n's hook at kHookBase + 0x10 n
uint32_t hook(uint32_t n) { return kHookBase + 0x10 * n; }

class TimedReactionsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // Each slot gets its own address, so a call through the wrong slot cannot pass for the
    // expected hook in the log.
    for (uint32_t i = 0; i < 80; ++i) st32(kVt + 4 * i, hook(i));
    put_object(kObj, kVt);
    // A started timer must copy this clock value next to its remaining time; 7.0 sets it apart
    // from untouched memory.
    stf32(guest_data::GameClock, 7.0f);
    for (uint32_t n : {53u, 63u, 64u, 65u, 66u, 67u}) fake(hook(n), "S" + std::to_string(n));
    // Slot 55 takes one argument word, so its fake removes 4 bytes, unlike the hooks above.
    fake(hook(55), "S55").pops(4);
    release_ = &fake(guest_addr::GameObject_ReleaseModelSubEntry, "Release");
    // Timers: run out when remaining is 0 (the test sets it), else running.
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = ldf32(k.ecx) == 0.0f ? 1 : 0; });
  }
  FakeGuestFunction *release_, *timer_;
};

TEST_F(TimedReactionsTest, ExpiryStartsOnce) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn").returns(0x5A0000);
  stf32(kItem + 248, 1.0f);
  EXPECT_EQ(call_this(GameObject_StartExpiry, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Release", "Spawn"}));
  EXPECT_EQ(spawn.call(0).args[0], 0x04000182u);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  EXPECT_EQ(ld32(kObj + 636), 0x5A0000u);
  EXPECT_EQ(ld16(kObj + 608), 1u);
  EXPECT_EQ(ldf32(kObj + 640), 10.0f);
  EXPECT_EQ(ldf32(kObj + 644), 7.0f);
  EXPECT_EQ(ldf32(kItem + 248), 0.0f);
  // A second start that ignored the state bit would put 10.0 back here and spawn again.
  stf32(kObj + 640, 3.0f);
  EXPECT_EQ(call_this(GameObject_StartExpiry, kObj), 0);
  EXPECT_EQ(spawn.calls().size(), 1u);
  EXPECT_EQ(ldf32(kObj + 640), 3.0f);
}

// A held object skips the spawn alone: the timer still starts and the model still stops.
TEST_F(TimedReactionsTest, ExpiryWithAHeldObjectSpawnsNothing) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  st32(kObj + 636, 0x5B0000);
  stf32(kItem + 248, 1.0f);
  EXPECT_EQ(call_this(GameObject_StartExpiry, kObj), 0);
  EXPECT_TRUE(spawn.calls().empty());
  EXPECT_EQ(ld32(kObj + 636), 0x5B0000u);
  EXPECT_EQ(ldf32(kObj + 640), 10.0f);
  EXPECT_EQ(ldf32(kItem + 248), 0.0f);
}

TEST_F(TimedReactionsTest, UpdateExpiry) {
  stf32(kObj + 640, 1.0f);
  EXPECT_EQ(call_this(GameObject_UpdateExpiry, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(timer_->call(0).ecx, kObj + 640);
  stf32(kObj + 640, 0.0f);
  EXPECT_EQ(call_this(GameObject_UpdateExpiry, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(call_log().back(), "S53");
}

TEST_F(TimedReactionsTest, ReactionAEnds) {
  // Short kind: the short timer ran out first.
  st16(kObj + 608, 0x0013);
  // The early end skips the main timer: one timer call, then slot 63. Clearing 0x1010 from 0x0013
  // leaves 0x0003, so the bits of other states survive.
  stf32(kObj + 648, 0.0f);
  EXPECT_EQ(call_this(GameObject_UpdateReactionA, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld16(kObj + 608), 0x0003u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Timer", "S63"}));
  // Running: the step hook and AL = 1.
  clear_calls();
  // With both timers running, the step hook comes between the two timer updates.
  st16(kObj + 608, 0x0010);
  stf32(kObj + 648, 0.05f);
  stf32(kObj + 640, 0.5f);
  EXPECT_EQ(call_this(GameObject_UpdateReactionA, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Timer", "S64", "Timer"}));
  // Long kind never looks at the short timer; the main timer ends it with slot 55 (8).
  clear_calls();
  // Bit 0x1000 marks the long kind. The short timer is also at 0 here, so ending through slot 63
  // would show that it had been consulted.
  st16(kObj + 608, 0x1010);
  stf32(kObj + 648, 0.0f);
  stf32(kObj + 640, 0.0f);
  EXPECT_EQ(call_this(GameObject_UpdateReactionA, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld16(kObj + 608), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"S64", "Timer", "S55"}));
  EXPECT_EQ(timer_->call(0).ecx, kObj + 640);
}

TEST_F(TimedReactionsTest, ReactionBStartsAndEnds) {
  struct Case {
    uint32_t kind;
    // The kind is read as a signed byte: 0x80 is -128, hence the long kind with 2.0 seconds, while
    // 1 gives the short kind with 0.8.
    uint16_t bits;
    float main;
  } cases[] = {{0x80, 0x1004, 2.0f}, {1, 0x0004, 0.8f}};
  for (const Case& k : cases) {
    clear_calls();
    // Without this the second case would find bit 0x0004 still on and refresh the short timer
    // without starting anything.
    st16(kObj + 608, 0);
    EXPECT_EQ(call_this(GameObject_StartReactionB, kObj, k.kind), 4);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Release", "S65"}));
    EXPECT_EQ(ld16(kObj + 608), k.bits);
    EXPECT_EQ(ldf32(kObj + 640), k.main);
    EXPECT_EQ(ldf32(kObj + 648), 0.1f);
  }
  // Again while on: only the short timer.
  clear_calls();
  // Values unlike the starting ones show which timer the repeated call touches: 0.3 stays and 0
  // becomes 0.1.
  stf32(kObj + 640, 0.3f);
  stf32(kObj + 648, 0.0f);
  EXPECT_EQ(call_this(GameObject_StartReactionB, kObj, 1u), 4);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(kObj + 640), 0.3f);
  EXPECT_EQ(ldf32(kObj + 648), 0.1f);
  // Ends: both ways call slot 66 and clear 0x1004.
  st16(kObj + 608, 0x1015);
  // The long bit in 0x1015 leaves the main timer to decide; removing 0x1004 gives 0x0011.
  stf32(kObj + 640, 0.0f);
  EXPECT_EQ(call_this(GameObject_UpdateReactionB, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld16(kObj + 608), 0x0011u);
  EXPECT_EQ(call_log().back(), "S66");
  clear_calls();
  st16(kObj + 608, 0x0004);
  stf32(kObj + 648, 0.0f);
  EXPECT_EQ(call_this(GameObject_UpdateReactionB, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Timer", "S66"}));
  clear_calls();
  st16(kObj + 608, 0x0004);
  stf32(kObj + 648, 0.1f);
  stf32(kObj + 640, 0.1f);
  EXPECT_EQ(call_this(GameObject_UpdateReactionB, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Timer", "S67", "Timer"}));
}

TEST_F(TimedReactionsTest, RecordFadeBeginAndEnd) {
  constexpr uint32_t kRecord = 0x530000;
  auto& rec = fake(guest_addr::RegisteredObject_GetAttachedRecord, "Record").returns(kRecord);
  put_words(kRecord + 100, {1, 2, 3, 4});
  // Bit 0x04 is the faded mark. It is added to give 0x05 and taken away again, and the 0x01
  // already there must outlive both.
  st8(kItem + 100, 0x01);
  EXPECT_EQ(call_this(GameObject_BeginRecordFade, kObj, bits(0.25f)), 4);
  EXPECT_EQ(ld8(kItem + 100), 0x05u);
  EXPECT_EQ(ldf32(kObj + 612), 1.0f);
  EXPECT_EQ(ldf32(kObj + 616), 0.25f);
  EXPECT_EQ(ld16(kObj + 608), 0x0008u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kObj + 572 + 4 * i), i + 1);
  // Overwriting the record proves that the end restores the copy saved at +572 rather than leaving
  // the record as it is.
  put_words(kRecord + 100, {9, 9, 9, 9});
  // The end clears 0x0008 through a byte write, so the high byte 0x01 must still be there
  // afterwards.
  st16(kObj + 608, 0x0109);
  EXPECT_EQ(call_this(GameObject_EndRecordFade, kObj), 0);
  EXPECT_EQ(ld16(kObj + 608), 0x0101u);
  EXPECT_EQ(ld8(kItem + 100), 0x01u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kRecord + 100 + 4 * i), i + 1);
  EXPECT_EQ(rec.calls().size(), 2u);
  // Without a scene object nothing is saved.
  rec.returns(0);
  st32(kObj + 4, 0);
  // With no record the target level is still stored, but these saved words must stay as they are.
  put_words(kObj + 572, {0, 0, 0, 0});
  EXPECT_EQ(call_this(GameObject_BeginRecordFade, kObj, bits(0.5f)), 4);
  EXPECT_EQ(ldf32(kObj + 616), 0.5f);
  EXPECT_EQ(ld32(kObj + 572), 0u);
}

}  // namespace timed_reactions_test
