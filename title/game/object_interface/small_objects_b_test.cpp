/*
 * Runs the guest routines of BC48, BD88 and BEC8 one at a time on guest memory, with the routines
 * they call replaced by fakes that record ECX and arguments. The fixture lays out an object, a
 * screen and a virtual table; a test then writes input words at literal offsets, runs a routine
 * through call_this and reads back memory, EAX and the recorded calls. Recorded calls add up
 * within a test, so an expected count includes the earlier steps, and moving or adding a step
 * changes the counts after it.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace small_objects_b_test {

using namespace object_interface_support;

// The object and the screen lie 0x1000 bytes apart, more than the highest offset used on either
// (396 and 696), so a store to one can't show up in the other.
constexpr uint32_t kSmall = 0x530000;
constexpr uint32_t kScreen = 0x531000;
constexpr uint32_t kRecord = 0x540000;
// The table's 60 words take 240 bytes, so it ends well before the address that stands for slot
// 58's routine.
constexpr uint32_t kVt = 0x5F0000, kS58 = 0x5F1000, kS59 = 0x5F1100;

class SmallObjectsBTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::GameStateInGameScreen, kScreen);
    // Sixty entries make slot 59 the last one. The rest stay 0, because the updates tested here
    // call no slot but 58 and 59.
    std::vector<uint32_t> slots(60, 0);
    slots[58] = kS58;
    slots[59] = kS59;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVt + 4 * i, slots[i]);
    put_object(kSmall, kVt);
    s58_ = &fake(kS58, "S58");
    s59_ = &fake(kS59, "S59");
    // Both updates end by jumping here on every path, so the fixture installs it for them.
    start_ = &fake(guest_addr::SmallObject_StartWithId, "Start");  // answers nothing
  }
  FakeGuestFunction *s58_, *s59_, *start_;
};

// Both set-ups run on the same object: BEC8's text IDs must replace the ones BC48 left at +352 to
// +360. The reset fake writes nothing, so the IDs read back come from the set-ups themselves.
TEST_F(SmallObjectsBTest, SetUps) {
  auto& reset = fake(guest_addr::SmallObject_ResetTextIds, "Reset");
  EXPECT_EQ(call_this(SmallObjectBC48_Setup, kSmall), 0);
  EXPECT_EQ(reset.call(0).ecx, kSmall);
  EXPECT_EQ(ld16(guest_data::ProgressLaunchCountB), 9999u);
  EXPECT_EQ(ld16(guest_data::ProgressLaunchCountB + 2), 9999u);
  EXPECT_EQ(ld32(kSmall + 352), 0x28000101u);
  EXPECT_EQ(ld32(kSmall + 356), 0x28000102u);
  EXPECT_EQ(ld32(kSmall + 360), 0x28000103u);
  EXPECT_EQ(ld32(kSmall + 364), 0x28000115u);
  EXPECT_EQ(ld32(kSmall + 388), 180u);
  EXPECT_EQ(ld32(kSmall + 396), 5u);
  EXPECT_EQ(call_this(SmallObjectBEC8_Setup, kSmall), 0);
  EXPECT_EQ(ld32(kSmall + 352), 0x28000108u);
  EXPECT_EQ(ld32(kSmall + 356), 0x28000109u);
  EXPECT_EQ(ld32(kSmall + 360), 0x2800010Au);
  EXPECT_EQ(ld32(kSmall + 384), 0x4400001Cu);
  EXPECT_EQ(ld32(guest_data::CreatureSearchArgument), 4u);
  EXPECT_EQ(lds32(kSmall + 320), -1);
  EXPECT_EQ(reset.calls().size(), 2u);
}

// The table entry lives in shared guest data and the routine just ORs its flag in, so the positive
// amount has to come last; run earlier, it would leave 0x11 where the other cases expect 0x01.
TEST_F(SmallObjectsBTest, ScreenTables) {
  auto& sync = fake(guest_addr::SmallObject_SyncKeyPair, "Sync").returns(0x77);
  EXPECT_EQ(call_this(SmallObjectBC48_SetScreenTable, kSmall), 0);
  EXPECT_EQ(ld32(kScreen + 692), guest_data::SmallObjectBC48_ScreenTable);
  EXPECT_EQ(ld32(kScreen + 696), 5u);
  // The routine ends in a jump, so the answer of the routine it jumps to reaches the caller in
  // EAX.
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(sync.call(0).ecx, kSmall);
  uint32_t table = guest_data::SmallObjectBEC8_ScreenTable;
  // Marker values: with an amount of 0 or below, both words must come through unchanged.
  st32(table + 16, 0x01);
  st32(table + 20, 0x99);
  st32(kSmall + 392, 0);
  EXPECT_EQ(call_this(SmallObjectBEC8_SetScreenTable, kSmall), 0);
  EXPECT_EQ(ld32(kScreen + 692), table);
  EXPECT_EQ(ld32(kScreen + 696), 1u);
  EXPECT_EQ(ld32(table + 16), 0x01u);
  EXPECT_EQ(ld32(table + 20), 0x99u);
  // Read as signed this is -1 and nothing is published; an unsigned comparison would take it for a
  // huge positive amount.
  st32(kSmall + 392, 0xFFFFFFFF);
  EXPECT_EQ(call_this(SmallObjectBEC8_SetScreenTable, kSmall), 0);
  EXPECT_EQ(ld32(table + 16), 0x01u);
  st32(kSmall + 392, 12);
  EXPECT_EQ(call_this(SmallObjectBEC8_SetScreenTable, kSmall), 0);
  // The old flag is kept: 0x01 | 0x10 = 0x11.
  EXPECT_EQ(ld32(table + 16), 0x11u);
  EXPECT_EQ(ld32(table + 20), 12u);
  EXPECT_EQ(sync.calls().size(), 4u);
}

// Walks through the branches with one goal fake whose answer changes on the way. A slot count that
// stays the same means the latest run did not call that slot.
TEST_F(SmallObjectsBTest, BC48Update) {
  auto& goal = fake(guest_addr::ScreenGroup_GoalStatus, "Goal").pops(4).returns(0);
  // Without a screen object only the shared start.
  st32(guest_data::GameStateInGameScreen, 0);
  EXPECT_EQ(call_this(SmallObjectBC48_Update, kSmall), 0);
  EXPECT_TRUE(goal.calls().empty());
  EXPECT_EQ(start_->call(0).ecx, kSmall);
  st32(guest_data::GameStateInGameScreen, kScreen);
  // Answer 0, value 0.0, +388 = 180: slot 59; with +388 = 0 no slot.
  st32(kSmall + 388, 180);
  stf32(kScreen + 568, 0.0f);
  EXPECT_EQ(call_this(SmallObjectBC48_Update, kSmall), 0);
  EXPECT_EQ(goal.call(0).ecx, kScreen);
  EXPECT_EQ(goal.call(0).args[0], 0u);
  EXPECT_EQ(s59_->calls().size(), 1u);
  st32(kSmall + 388, 0);
  EXPECT_EQ(call_this(SmallObjectBC48_Update, kSmall), 0);
  EXPECT_EQ(s59_->calls().size(), 1u);
  st32(kSmall + 388, 180);
  // The value must equal 0.0 exactly, so 0.5 blocks slot 59 even with +388 set again.
  stf32(kScreen + 568, 0.5f);
  EXPECT_EQ(call_this(SmallObjectBC48_Update, kSmall), 0);
  EXPECT_EQ(s59_->calls().size(), 1u);
  // Answer 1: +308 = 1; answer 2: slot 58.
  stf32(kScreen + 568, 0.0f);
  // The value is back at 0.0 and +388 is still 180, so slot 59's own conditions hold; its
  // unchanged count shows that answers 1 and 2 are tested first.
  goal.returns(1);
  EXPECT_EQ(call_this(SmallObjectBC48_Update, kSmall), 0);
  EXPECT_EQ(ld8(kSmall + 308), 1u);
  EXPECT_EQ(s59_->calls().size(), 1u);
  goal.returns(2);
  EXPECT_EQ(call_this(SmallObjectBC48_Update, kSmall), 0);
  EXPECT_EQ(s58_->calls().size(), 1u);
  EXPECT_EQ(s59_->calls().size(), 1u);
  // One start without a screen, three with answer 0 and one each for answers 1 and 2.
  EXPECT_EQ(start_->calls().size(), 6u);
}

// The pause call puts the game state in ECX, so the routine must load the object again before its
// final jump; the check on the clear fake's ECX covers that.
TEST_F(SmallObjectsBTest, BC48Deselect) {
  auto& pause = fake(guest_addr::GameState_Pause, "Pause").pops(4);
  auto& clear = fake(guest_addr::SmallObject_ClearFlagOnGlobalObject, "Clear");
  st8(kScreen + 586, 1);
  EXPECT_EQ(call_this(SmallObjectBC48_Deselect, kSmall), 0);
  EXPECT_EQ(pause.call(0).ecx, guest_data::GameState);
  EXPECT_EQ(pause.call(0).args[0], 0u);
  EXPECT_EQ(ld8(kScreen + 586), 0u);
  EXPECT_EQ(clear.call(0).ecx, kSmall);
  // With no screen the byte store is skipped, but the jump to the clear routine still happens.
  st32(guest_data::GameStateInGameScreen, 0);
  EXPECT_EQ(call_this(SmallObjectBC48_Deselect, kSmall), 0);
  EXPECT_EQ(clear.calls().size(), 2u);
}

TEST_F(SmallObjectsBTest, BEC8SelectAndDeselect) {
  auto& begin = fake(guest_addr::TrialObject_Begin, "Begin");
  auto& clear = fake(guest_addr::SmallObject_ClearFlagOnGlobalObject, "Clear");
  EXPECT_EQ(call_this(SmallObjectBEC8_Select, kSmall), 0);
  EXPECT_EQ(begin.call(0).ecx, kSmall);
  EXPECT_EQ(call_this(SmallObjectBEC8_Deselect, kSmall), 0);
  EXPECT_EQ(clear.call(0).ecx, kSmall);
}

TEST_F(SmallObjectsBTest, BEC8Update) {
  auto& w4 = fake(guest_addr::ScreenGroup_ListEntryWord4, "W4");
  auto& w2 = fake(guest_addr::ScreenGroup_ListEntryWord2, "W2");
  st32(kSmall + 392, 5);
  // The answer counts as a signed 16-bit word, so the upper half is noise. 5 >= 5 calls slot 58;
  // taken as 32 bits the value would be negative and miss it.
  w4.returns(0xFFFF0005u);  // 5
  EXPECT_EQ(call_this(SmallObjectBEC8_Update, kSmall), 0);
  EXPECT_EQ(w4.call(0).ecx, kScreen);
  EXPECT_EQ(s58_->calls().size(), 1u);
  // Once the amount is reached, the second word isn't asked for.
  EXPECT_TRUE(w2.calls().empty());
  // As 32 bits this would be 65535 and wrongly reach the amount of 5.
  w4.returns(0x0000FFFFu);  // -1
  // The second comparison is strict: 5 < 5 is false, so neither slot is called.
  w2.returns(5);
  EXPECT_EQ(call_this(SmallObjectBEC8_Update, kSmall), 0);
  EXPECT_EQ(s58_->calls().size(), 1u);
  EXPECT_TRUE(s59_->calls().empty());
  w2.returns(0x1234FFFEu);  // -2
  EXPECT_EQ(call_this(SmallObjectBEC8_Update, kSmall), 0);
  EXPECT_EQ(s59_->calls().size(), 1u);
  EXPECT_EQ(start_->calls().size(), 3u);
}

// Both routines fill the same record, so the second half must overwrite the mode, key word and
// node that the first half left.
TEST_F(SmallObjectsBTest, LinkRecords) {
  auto& fill = fake(guest_addr::Update43cd6c, "Fill").pops(8).returns(kRecord);
  st32(kSmall + 396, 0x66);
  st32(kRecord + 56, 0x10);
  // The result 8 is the two argument words that the routine takes off the stack.
  EXPECT_EQ(call_this(SmallObjectBD88_LinkRecord, kSmall, 1u, 2u), 8);
  EXPECT_EQ(c.g_eax, kRecord);
  EXPECT_EQ(fill.call(0).ecx, kSmall);
  EXPECT_EQ(fill.call(0).args[0], 1u);
  EXPECT_EQ(fill.call(0).args[1], 2u);
  EXPECT_EQ(ld32(kRecord + 36), 0x66u);
  EXPECT_EQ(ld32(kRecord + 40), 4u);
  EXPECT_EQ(ld32(kRecord + 56), 0x11u);
  EXPECT_EQ(ld32(kRecord + 156), 0x0B0000CCu);
  auto& link = fake(guest_addr::SmallObject_LinkRecordTo396, "Link").pops(8).returns(kRecord);
  auto& member = fake(guest_addr::SmallObject_CallMember240WithId, "Member").pops(12).returns(7);
  st32(kRecord + 56, 0);
  st32(kSmall + 396, 0x67);
  EXPECT_EQ(call_this(SmallObjectBEC8_LinkRecord, kSmall, 3u, 4u), 8);
  // The member call leaves 7 in EAX, so this shows that the record's address is put back before
  // the return.
  EXPECT_EQ(c.g_eax, kRecord);
  EXPECT_EQ(link.call(0).args[0], 3u);
  EXPECT_EQ(link.call(0).args[1], 4u);
  EXPECT_EQ(ld32(kRecord + 36), 0x67u);
  EXPECT_EQ(ld32(kRecord + 40), 3u);
  EXPECT_EQ(ld32(kRecord + 56), 0x01u);
  EXPECT_EQ(ld32(kRecord + 60), 0x4100006Bu);
  EXPECT_EQ(ld32(kRecord + 156), 7u);
  EXPECT_EQ(member.call(0).ecx, kSmall);
  EXPECT_EQ(member.call(0).args[0], 0x4100006Bu);
  EXPECT_EQ(member.call(0).args[1], 0xFFFFFFFFu);
  EXPECT_EQ(member.call(0).args[2], 0xFFFFFFFFu);
}

}  // namespace small_objects_b_test
