/*
 * Tests the launch and queued-state tail shared by the state handlers, and the activation of the
 * entry under the table cursor. The first pair of tests varies the event bits and the queue
 * marker. The second pair varies the entry's descriptor chain, which decides between activating
 * the entry and updating the progress record.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"

namespace launch_event_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kFirst = 0x520000;
constexpr uint32_t kEntry = 0x530000;
constexpr uint32_t kEntryVtable = 0x531000;
constexpr uint32_t kDescA = 0x532000;  // derives from kDescB, which derives from the tested class
constexpr uint32_t kDescB = 0x532010;
constexpr uint32_t kFn = 0x600000;

class CharacterFLaunchEventTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    // The stored link points four bytes into the attachment, so the attachment itself starts at
    // kFirst and its flag byte is at kFirst + 16.
    st32(kScene + 316, kFirst + 4);
    put_object(kEntry, kEntryVtable);
    st32(kEntryVtable, kFn);
    st32(kEntryVtable + 4 * 60, kFn + 0x10);
    // The first word of a descriptor leads to its parent, so the tested class is found two steps
    // up from kDescA and not by a direct match.
    st32(kDescA, kDescB);
    st32(kDescB, guest_data::TrialObject_TypeDescriptor);
  }
};

TEST_F(CharacterFLaunchEventTest, TheLaunchComesBeforeTheQueuedState) {
  auto& launch = fake(guest_addr::CharacterF_LaunchObject, "Launch").pops(4).returns(1);
  auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  // Bit 0x4000 is the launch event; bit 0 is set as well to show that other events do not matter.
  st32(kChar + 1960, 0x4001);
  // Only bit 0 means that a state is queued, but the whole word must end as 0.
  st32(kChar + 1636, 0xFF01);
  st32(kChar + 2032, 12);
  EXPECT_EQ(call_this(CharacterF_LaunchOnEventThenApplyQueuedState, kChar), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Launch", "SetState"}));
  EXPECT_EQ(launch.calls()[0].args[0], 0u);
  EXPECT_EQ(set.calls()[0].args[0], 12u);
  EXPECT_EQ(set.calls()[0].args[1], 1u);
  EXPECT_EQ(set.calls()[0].args[2], 0u);
  EXPECT_EQ(ld32(kChar + 1636), 0u);
}

TEST_F(CharacterFLaunchEventTest, WithoutAQueuedStateTheMarkerIsStillCleared) {
  auto& launch = fake(guest_addr::CharacterF_LaunchObject, "Launch").pops(4);
  auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  // Every bit below 0x4000 is set, and still no launch may follow.
  st32(kChar + 1960, 0x3FFF);
  st32(kChar + 1636, 0xFFFE);
  EXPECT_EQ(call_this(CharacterF_LaunchOnEventThenApplyQueuedState, kChar), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(launch.calls().empty());
  EXPECT_TRUE(set.calls().empty());
  EXPECT_EQ(ld32(kChar + 1636), 0u);
}

TEST_F(CharacterFLaunchEventTest, AnEntryOfTheClassIsActivated) {
  fake(guest_addr::ObjectTableCursor_GetEntry, "GetEntry").returns(kEntry);
  fake(kFn, "Descriptor").returns(kDescA);
  auto& act = fake(kFn + 0x10, "Activate");
  // Only bit 0 may go, giving 0xFE; the behaviour flags below go from 1 to 3, keeping the old bit.
  st8(kFirst + 16, 0xFF);
  st32(kChar + 1360, 1);
  EXPECT_EQ(call_this(CharacterF_ActivateCursorEntry, kChar), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GetEntry", "Descriptor", "Activate"}));
  EXPECT_EQ(act.calls()[0].ecx, kEntry);
  EXPECT_EQ(ld8(kFirst + 16), 0xFEu);
  EXPECT_EQ(ld32(kChar + 1360), 3u);
}

TEST_F(CharacterFLaunchEventTest, AnyOtherEntryFlagsTheSmallObject) {
  auto& get = fake(guest_addr::ObjectTableCursor_GetEntry, "GetEntry").returns(kEntry);
  fake(kFn, "Descriptor").returns(kDescA);
  st32(kDescB, 0);  // the chain ends without the tested class
  auto& clamp = fake(guest_addr::GameProgress_SetClampedInt4, "Clamp").pops(4);
  auto& flag = fake(guest_addr::FlagSmallObjectAtCharacter, "Flag");
  // On this path the attachment byte and the behaviour flags must stay as they were.
  st8(kFirst + 16, 0xFF);
  EXPECT_EQ(call_this(CharacterF_ActivateCursorEntry, kChar), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GetEntry", "Descriptor", "Clamp", "Flag"}));
  EXPECT_EQ(get.calls()[0].ecx, guest_data::ObjectTableCursor);
  EXPECT_EQ(clamp.calls()[0].ecx, guest_data::GameProgressRecord);
  EXPECT_EQ(clamp.calls()[0].args[0], 10000u);
  EXPECT_EQ(flag.calls()[0].ecx, guest_data::GameProgressRecord);
  EXPECT_EQ(ld8(kFirst + 16), 0xFFu);
  EXPECT_EQ(ld32(kChar + 1360), 0u);
}

}  // namespace launch_event_test
