/*
 * Checks the set-ups, screen tables, sound handling, link record and destructors of the
 * small-object classes by calling them on one guest object and reading raw offsets back. The
 * shared routines they call or jump to are faked, and the recorded calls show order, arguments and
 * the object passed in ECX. The fixture supplies a current screen object and a vtable in which
 * slots 58 and 59 are filled. Several tests call a routine repeatedly on the same memory, so the
 * order of their steps matters: later expectations build on values left by earlier ones.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_screen_objects_1.h"

namespace small_object_classes_test {

using namespace object_interface_support;

constexpr uint32_t kSmall = 0x530000;
constexpr uint32_t kScreen = 0x531000;
constexpr uint32_t kVt = 0x5F0000, kS58 = 0x5F1000, kS59 = 0x5F1100;

class SmallObjectClassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::GameStateInGameScreen, kScreen);
    // Sixty slots reach just up to slot 59, the highest one filled here.
    std::vector<uint32_t> slots(60, 0);
    slots[58] = kS58;
    slots[59] = kS59;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVt + 4 * i, slots[i]);
    put_object(kSmall, kVt);
  }
};

TEST_F(SmallObjectClassesTest, SetUps) {
  auto& reset = fake(guest_addr::SmallObject_ResetTextIds, "Reset");
  EXPECT_EQ(call_this(SmallObjectDD98_Setup, kSmall), 0);
  EXPECT_EQ(reset.call(0).ecx, kSmall);
  EXPECT_EQ(ld32(kSmall + 352), 0x280001B8u);
  EXPECT_EQ(ld32(kSmall + 356), 0x280001B9u);
  EXPECT_EQ(ld32(kSmall + 360), 0x28000753u);
  EXPECT_EQ(ld32(kSmall + 396), 4u);
  EXPECT_EQ(ld32(kSmall + 196), 850u);
  EXPECT_EQ(call_this(SmallObjectE158_Setup, kSmall), 0);
  EXPECT_EQ(ld32(kSmall + 352), 0x280001BDu);
  EXPECT_EQ(ld32(kSmall + 356), 0x280001BFu);
  EXPECT_EQ(ld32(kSmall + 360), 0x280001BEu);
  // Read as signed, the 0xFFFFFFFF stored by the set-up is -1.
  EXPECT_EQ(lds32(kSmall + 320), -1);
  // One reset for each of the two set-ups.
  EXPECT_EQ(reset.calls().size(), 2u);
}

TEST_F(SmallObjectClassesTest, ScreenTables) {
  // The 0x77 has to come out in EAX of each setter, which shows that the shared routine's answer
  // is passed through.
  auto& sync = fake(guest_addr::SmallObject_SyncKeyPair, "Sync").returns(0x77);
  struct Case {
    GuestFn fn;
    uint32_t table, count;
  } cases[] = {{SmallObjectDD98_SetScreenTable, guest_data::SmallObjectDD98_ScreenTable, 1},
               {SmallObjectDED8_SetScreenTable, guest_data::SmallObjectDED8_ScreenTable, 5},
               {SmallObjectE158_SetScreenTable, guest_data::SmallObjectE158_ScreenTable, 1}};
  // The cases overwrite the same two screen words, so each one also replaces the table of the case
  // before.
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kSmall), 0);
    EXPECT_EQ(c.g_eax, 0x77u);
    EXPECT_EQ(ld32(kScreen + 692), k.table);
    EXPECT_EQ(ld32(kScreen + 696), k.count);
    EXPECT_EQ(sync.calls().back().ecx, kSmall);
  }
  // E158 publishes a positive amount only.
  uint32_t entry = guest_data::SmallObjectE158_ScreenTable;
  // The loop already ran the E158 setter, but with no amount set, so the entry's flags are still
  // clear.
  EXPECT_EQ(ld32(entry + 16), 0u);
  st32(kSmall + 392, 5);
  EXPECT_EQ(call_this(SmallObjectE158_SetScreenTable, kSmall), 0);
  // The amount flag is 0x20 and the value goes in the word behind the flags.
  EXPECT_EQ(ld32(entry + 16), 0x20u);
  EXPECT_EQ(ld32(entry + 20), 5u);
  st32(kSmall + 392, 0xFFFFFFFF);
  EXPECT_EQ(call_this(SmallObjectE158_SetScreenTable, kSmall), 0);
  // An amount of -1 is not published, so the 5 from the call before is still there.
  EXPECT_EQ(ld32(entry + 20), 5u);
  auto& leave = fake(guest_addr::TrialObject_Leave, "Close");
  EXPECT_EQ(call_this(SmallObjectE158_ClearScreenTable, kSmall), 0);
  EXPECT_EQ(ld32(kScreen + 692), 0u);
  EXPECT_EQ(ld32(kScreen + 696), 0u);
  // The leave routine gets the object too, although the setter has just cleared the screen's
  // table.
  EXPECT_EQ(leave.call(0).ecx, kSmall);
}

TEST_F(SmallObjectClassesTest, SelectAndDeselect) {
  auto& start = fake(guest_addr::SoundList_Start, "Start").pops(4);
  auto& value = fake(guest_addr::SoundList_SetValueById, "Value").pops(8);
  auto& begin = fake(guest_addr::TrialObject_Begin, "Select");
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  auto& clear = fake(guest_addr::SmallObject_ClearFlagOnGlobalObject, "Deselect");
  // A nonzero start value shows that selecting really resets the sound value.
  st32(kSmall + 436, 9);
  EXPECT_EQ(call_this(SmallObjectE158_Select, kSmall), 0);
  // Both sounds are started before either value is set, and the shared select comes last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Start", "Start", "Value", "Value", "Select"}));
  EXPECT_EQ(start.call(0).ecx, kSmall + 428);
  EXPECT_EQ(start.call(0).args[0], 0x1AF0064Au);
  EXPECT_EQ(start.call(1).args[0], 0x1AF0064Bu);
  EXPECT_EQ(value.call(0).args[0], 0x1AF0064Au);
  EXPECT_EQ(value.call(0).args[1], 1u);
  EXPECT_EQ(value.call(1).args[0], 0x1AF0064Bu);
  EXPECT_EQ(value.call(1).args[1], 0u);
  EXPECT_EQ(ld32(kSmall + 436), 0u);
  EXPECT_EQ(begin.call(0).ecx, kSmall);
  // The shared select sees the test's own return address, so it was reached by a jump and not by a
  // nested call.
  EXPECT_EQ(begin.call(0).ret, kTestReturn);
  EXPECT_EQ(call_this(SmallObjectE158_Deselect, kSmall), 0);
  EXPECT_EQ(stop.call(0).ecx, kSmall + 428);
  EXPECT_EQ(stop.call(0).args[0], 1u);
  EXPECT_EQ(clear.call(0).ecx, kSmall);
}

TEST_F(SmallObjectClassesTest, UpdateSoundsFollowTheCount) {
  auto& w2 = fake(guest_addr::ScreenGroup_ListEntryWord2, "W2").returns(0);
  fake(guest_addr::ScreenGroup_ListEntryWord0, "W0").returns(0);
  // Just the low 16 bits are read, as a signed number.
  fake(guest_addr::ScreenGroup_ListEntryWord4, "W4").returns(0xFFFF);  // -1
  auto& s59 = fake(kS59, "S59");
  auto& s58 = fake(kS58, "S58");
  uint32_t count = 0;
  bool matched = true;
  // The record is local to the update, so its keys are checked inside the fake, while the call is
  // running. The count goes back through word +8.
  auto& countf = fake(guest_addr::CountListedObjectsByKeyPairs, "Count").does(
      [&](GuestContext& g, const FakeCall& k) {
        EXPECT_EQ(ld32(k.args[0]), 0x41000013u);
        EXPECT_EQ(ld32(k.args[0] + 4), 0x42000063u);
        st32(k.args[0] + 8, count);
        g.g_eax = matched ? 1 : 0;
      });
  auto& value = fake(guest_addr::SoundList_SetValueById, "Value").pops(8);
  // The start routine leaves EAX alone, as the update makes no use of an answer.
  auto& startid = fake(guest_addr::SmallObject_StartWithId, "StartWithId");  // answers nothing
  st32(kSmall + 392, 3);  // W0 - W2 = 0 < 3; W4 = -1 < 0 - 3 = -3? no: slot 59
  struct Case {
    uint32_t n;
    uint32_t volume;
    int32_t sound;
  } cases[] = {{0, 0, -2}, {9, 100, 0}, {8, 96, -2}};
  for (const Case& k : cases) {
    count = k.n;
    EXPECT_EQ(call_this(SmallObjectE158_Update, kSmall), 0);
    // Each update sets sound A first and sound B second, so the last two calls belong to this
    // case.
    EXPECT_EQ(value.calls()[value.calls().size() - 2].args[1], k.volume);
    EXPECT_EQ(static_cast<int32_t>(value.calls().back().args[1]), k.sound);
    EXPECT_EQ(lds32(kSmall + 436), k.sound);
  }
  // The amount check does not depend on the object count, so slot 59 is called in all three
  // updates.
  EXPECT_EQ(s59.calls().size(), 3u);
  EXPECT_TRUE(s58.calls().empty());
  EXPECT_EQ(countf.call(0).args[1], 1u);
  EXPECT_EQ(w2.call(0).ecx, kScreen);
  // No match: the values stay, the timed start still runs.
  matched = false;
  // Remembers the number of calls so far, so that an update without a match can be seen to add
  // none.
  size_t n = value.calls().size();
  EXPECT_EQ(call_this(SmallObjectE158_Update, kSmall), 0);
  EXPECT_EQ(value.calls().size(), n);
  EXPECT_EQ(lds32(kSmall + 436), -2);
  // Three updates with a match and one without: the start ran in all four.
  EXPECT_EQ(startid.calls().size(), 4u);
  // The amount reached: slot 58 only.
  st32(kSmall + 392, 0);
  // With amount 0 the difference 0 - 0 is enough. Slot 59 stays at four calls, three from the
  // cases and one from the update without a match.
  EXPECT_EQ(call_this(SmallObjectE158_Update, kSmall), 0);
  EXPECT_EQ(s58.calls().size(), 1u);
  EXPECT_EQ(s59.calls().size(), 4u);
  // W4 below W0 - amount: neither.
  st32(kSmall + 392, 1);
  fake(guest_addr::ScreenGroup_ListEntryWord4, "W4").returns(0xFFFE);  // -2 < -1
  // 0 - 0 is below 1, and -2 is below 0 - 1 = -1, so neither count moves.
  EXPECT_EQ(call_this(SmallObjectE158_Update, kSmall), 0);
  EXPECT_EQ(s58.calls().size(), 1u);
  EXPECT_EQ(s59.calls().size(), 4u);
}

TEST_F(SmallObjectClassesTest, LinkRecord) {
  constexpr uint32_t kRecord = 0x540000;
  auto& link = fake(guest_addr::SmallObject_LinkRecordTo396, "Link").pops(8).returns(kRecord);
  uint32_t index_a = 0xFFFFFFFF, index_b = 0xFFFFFFFF;
  // The indexes are captured by reference, so assigning them later changes the answers. They start
  // at 0xFFFFFFFF, which reads as no node for either key.
  auto& member = fake(guest_addr::SmallObject_CallMember240WithId, "Member").pops(12).does(
      [&](GuestContext& g, const FakeCall& k) {
        g.g_eax = k.args[0] == 0x4100006B ? index_a : index_b;
      });
  st32(kSmall + 396, 0x66);
  EXPECT_EQ(call_this(SmallObjectE158_LinkRecord, kSmall, 1u, 2u), 8);
  EXPECT_EQ(c.g_eax, kRecord);
  EXPECT_EQ(link.call(0).args[0], 1u);
  EXPECT_EQ(link.call(0).args[1], 2u);
  // With neither node present the key word stays 0, after one lookup for each key.
  EXPECT_EQ(ld32(kRecord + 60), 0u);
  EXPECT_EQ(member.calls().size(), 2u);
  index_b = 4;
  st32(kRecord + 56, 0x10);
  // Key A is still missing, so B's node is used, with mode 2 and index 4. Bit 0 joins the 0x10
  // already in the flags, giving 0x11.
  EXPECT_EQ(call_this(SmallObjectE158_LinkRecord, kSmall, 1u, 2u), 8);
  EXPECT_EQ(ld32(kRecord + 36), 0x66u);
  EXPECT_EQ(ld32(kRecord + 40), 2u);
  EXPECT_EQ(ld32(kRecord + 56), 0x11u);
  EXPECT_EQ(ld32(kRecord + 60), 0x4100004Au);
  EXPECT_EQ(ld32(kRecord + 156), 4u);
  index_a = 7;
  // Now both nodes exist and A takes over: mode 3 and index 7 replace B's values in the same
  // record.
  EXPECT_EQ(call_this(SmallObjectE158_LinkRecord, kSmall, 1u, 2u), 8);
  EXPECT_EQ(ld32(kRecord + 40), 3u);
  EXPECT_EQ(ld32(kRecord + 60), 0x4100006Bu);
  EXPECT_EQ(ld32(kRecord + 156), 7u);
  EXPECT_EQ(member.calls().back().args[1], 0xFFFFFFFFu);
  EXPECT_EQ(member.calls().back().args[2], 0xFFFFFFFFu);
}

TEST_F(SmallObjectClassesTest, Destructors) {
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  auto& task = fake(guest_addr::TaskNode_dtor, "TaskDtor");
  EXPECT_EQ(call_this(SmallObjectE158_Destruct, kSmall), 0);
  // The sounds have to be stopped before the base destructor runs.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stop", "TaskDtor"}));
  EXPECT_EQ(stop.call(0).args[0], 0u);
  EXPECT_EQ(task.call(0).ecx, kSmall);
  // The plain destructor ran above without this fake; freeing comes in with the deleting variant.
  fake(guest_addr::MemFree, "MemFree");
  expect_deleting_dtor(SmallObjectE158_DeletingDestruct, guest_addr::MemFree, kSmall,
                       [&](uint32_t, uint32_t) {});
}

}  // namespace small_object_classes_test
