/*
 * Drives the menu item handlers and the fading input handler with faked engine calls, checking the
 * order of those calls and the words written to guest memory. The fixture places a menu, its
 * table, an item, a task, a controller, an overlay and a camera owner at fixed addresses and
 * points the globals at them. Each handler test first writes the jump table the handler reads,
 * building every word from the handler's address plus a block offset. It then picks entries by ID
 * through choose, which clears the call record first, so a log covers one choice.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace menu_items_test {

constexpr uint32_t kMenu = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kItem = 0x510000;
constexpr uint32_t kTask = 0x520000;
constexpr uint32_t kCtl = 0x530000;
constexpr uint32_t kOverlay = 0x540000;
constexpr uint32_t kOwner = 0x550000;

// Holds the fakes that several tests share. Anything a single entry needs is faked in its own
// test, before the entry is chosen.
class MenuItemsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kMenu, kVtable);
    // Byte 16 of the table is slot 4, which the handlers call virtually; its fake pops the single
    // argument.
    st32(kVtable + 16, 0x7A0000);
    slot4_ = &fake(0x7A0000, "Slot4").pops(4);
    st32(guest_data::FrontEndGameStartTask, kTask);
    st32(guest_data::SharedControllerSlot, kCtl);
    st32(guest_data::OverlayObjectPtr, kOverlay);
    st32(guest_data::CameraOwnerPtr, kOwner);
    reset_ = &fake(guest_addr::GameProgress_Reset, "Reset");
    fade_ = &fake(guest_addr::MenuScreen_StartFadeOut, "FadeOut");
  }
  // Puts the ID into the item at +72, runs the handler and returns its EAX. The 4 popped bytes are
  // checked for every choice, which the handlers owe for their one argument.
  uint32_t choose(GuestFn fn, uint32_t id) {
    st32(kItem + 72, id);
    clear_calls();
    EXPECT_EQ(call_this(fn, kMenu, kItem), 4);
    return c.g_eax;
  }
  FakeGuestFunction *slot4_, *reset_, *fade_;
};

TEST_F(MenuItemsTest, NewGameEntriesResetAndFade) {
  const uint32_t e = guest_addr::MenuScreen_OnItem32D40;
  // Nine words for IDs 10 to 18. The last three share offset 0x156, the block that leads straight
  // to the start-record search.
  put_words(guest_data::MenuScreen_OnItem32D40_JumpTable,
            {e + 0x28, e + 0x59, e + 0x62, e + 0xA1, e + 0xF8, e + 0x123, e + 0x156, e + 0x156, e + 0x156});
  EXPECT_EQ(choose(MenuScreen_OnItem32D40, 10), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Reset", "FadeOut"}));
  EXPECT_EQ(reset_->call(0).ecx, kTask + 124);
  choose(MenuScreen_OnItem32D40, 12);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Reset", "FadeOut", "Reset"}));
  // Index 2 makes the expected flag word lie at 25640 + 2 * 100 + 88 from the progress block.
  st32(kTask + 124 + 8, 2);
  choose(MenuScreen_OnItem32D40, 13);
  EXPECT_EQ(ld32(kTask + 124 + 25640 + 200 + 88) & 2, 2u);
  auto& hold = fake(guest_addr::TaskNode_AddHoldRecursive, "Hold").pops(4);
  auto& child = fake(guest_addr::TaskNode_AddChildAndList, "Child").pops(8);
  st32(guest_data::OptionsMenuScreen, 0x560000);
  // Two bits are set so that the later check for 0x2 shows that just the active bit was removed.
  st32(kMenu + 416, 0x3);
  choose(MenuScreen_OnItem32D40, 14);
  EXPECT_EQ(hold.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kMenu + 416), 0x2u);
  EXPECT_EQ(child.call(0).args[0], 0x560000u);
  // Leave-to-title, then the start-record search.
  auto& close = fake(guest_addr::TaskNode_RequestClose, "Close").pops(4);
  fake(guest_addr::Sound_PostCmd13, "Post13");
  // Start record 4 gets ID 15, the ID that also leaves to the title, so one choice runs both the
  // table action and the search.
  put_words(guest_data::MenuStartRecords + 12 * 4, {15});
  choose(MenuScreen_OnItem32D40, 15);
  EXPECT_EQ(close.call(0).ecx, guest_data::FrontEndRoot);
  EXPECT_EQ(ld32(kCtl + 952) & 1, 1u);
  // The closing Reset comes from the search. The fade after it runs inline and adds no second
  // FadeOut to the log.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Close", "Post13", "FadeOut", "Reset"}));
  // Offset 628 is the rate word of the ramp at 624.
  EXPECT_EQ(ld32(kOverlay + 628), 0x3D4CCCCDu);  // the inline fade
  // Unknown ID: nothing, still 1.
  EXPECT_EQ(choose(MenuScreen_OnItem32D40, 40), 1u);
  EXPECT_TRUE(call_log().empty());
}

// Each choice must end in the base step, whose fake answer 0x99 has to come through as the
// handler's own.
TEST_F(MenuItemsTest, PauseMenuEntriesThenTheStep) {
  const uint32_t e = guest_addr::MenuScreen_OnItem33000;
  put_words(guest_data::MenuScreen_OnItem33000_JumpTable, {e + 0x20, e + 0x63, e + 0xBD, e + 0x11F});
  auto& ramp = fake(guest_addr::Ramp_Set, "RampSet").pops(4);
  auto& req = fake(guest_addr::FrontEndSave_StartStaticRequest, "Request");
  fake(guest_addr::Sound_PostCmd11, "Post11");
  auto& step = fake(guest_addr::MenuScreen_OnItemChosen, "Step").pops(4).returns(0x99);
  fake(guest_addr::TaskNode_AddHoldRecursive, "Hold").pops(4);
  fake(guest_addr::TaskNode_AddChildAndList, "Child").pops(8);
  auto& add = fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
  auto& list = fake(guest_addr::ListInsert, "ListInsert").pops(8);
  EXPECT_EQ(choose(MenuScreen_OnItem33000, 0), 0x99u);
  EXPECT_EQ(ramp.call(0).ecx, kOwner + 624);
  EXPECT_EQ(ramp.call(0).arg_f32(0), 0.05f);
  choose(MenuScreen_OnItem33000, 1);
  EXPECT_EQ(add.call(0).ecx, kCtl);
  EXPECT_EQ(add.call(0).args[0], guest_data::MenuScreen447E90);
  EXPECT_EQ(list.call(0).ecx, kCtl + 124);
  // Offset 944 is the controller state: 4 after this entry, and 3 after the next one.
  EXPECT_EQ(ld32(kCtl + 944), 4u);
  choose(MenuScreen_OnItem33000, 2);
  EXPECT_EQ(req.call(0).args[0], 0u);
  EXPECT_EQ(ld32(kCtl + 944), 3u);
  EXPECT_EQ(ld32(guest_data::FrontEndMenuArea + 60) & 0x20, 0x20u);
  choose(MenuScreen_OnItem33000, 3);
  EXPECT_EQ(req.call(0).args[0], 1u);
  // ID 7 is past the four table words, so the step is the one call expected.
  EXPECT_EQ(choose(MenuScreen_OnItem33000, 7), 0x99u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Step"}));
  EXPECT_EQ(step.call(0).args[0], kItem);
}

TEST_F(MenuItemsTest, OptionsEntries) {
  const uint32_t e = guest_addr::MenuScreen_OnItem33B00;
  put_words(guest_data::MenuScreen_OnItem33B00_JumpTable, {e + 0x16, e + 0x28, e + 0x65, e + 0x74, e + 0x74});
  EXPECT_EQ(choose(MenuScreen_OnItem33B00, 0), 1u);
  EXPECT_EQ(slot4_->count(), 1u);
  // A lookup result of 0xFFFFFFFF is negative as a signed index and stands for not found, so the
  // entry must answer 0.
  auto& find = fake(guest_addr::ScreenToggleTable_FindByName, "Find").pops(4).returns(0xFFFFFFFFu);
  auto& toggle = fake(guest_addr::ScreenRegistry_Toggle, "Toggle").pops(4);
  EXPECT_EQ(choose(MenuScreen_OnItem33B00, 1), 0u);
  EXPECT_EQ(find.call(0).ecx, guest_data::ScreenRegistry);
  EXPECT_EQ(find.call(0).args[0], guest_data::MenuToggleName);
  find.returns(3);
  st32(guest_data::PauseScreenObject, 0x570000);
  EXPECT_EQ(choose(MenuScreen_OnItem33B00, 1), 1u);
  EXPECT_EQ(toggle.call(0).args[0], 3u);
  EXPECT_EQ(ld32(0x570000 + 348) & 1, 1u);
  EXPECT_EQ(choose(MenuScreen_OnItem33B00, 2), 1u);
  EXPECT_EQ(ld32(guest_data::ProgressRecordWord12), 10000u);
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 10000u);
  EXPECT_EQ(choose(MenuScreen_OnItem33B00, 4), 1u);
  // ID 5 is the first one past the table and answers 0 without acting.
  EXPECT_EQ(choose(MenuScreen_OnItem33B00, 5), 0u);
}

// Follows the state word at +436 from 2 to 4 and then to 3, with one call for each outcome: ramp
// not ready, ramp ready, slot refused, slot accepted.
TEST_F(MenuItemsTest, FadeInputWaitsThenStartsTheTransition) {
  stf32(guest_data::FloatZero, 0.0f);
  auto& above = fake(guest_addr::Ramp_IsAbove, "Above").returns(0);
  auto& query = fake(guest_addr::IdContainer_SetSlot, "Query").pops(4).returns(0);
  fake(guest_addr::Sound_ClearPackageSlot, "Clear");
  auto& step = fake(guest_addr::MenuScreen_Step, "Step");
  st32(kMenu + 436, 2);
  call_this(MenuScreen_InputFade31F60, kMenu);
  EXPECT_EQ(ld32(kMenu + 436), 2u);
  above.returns(1);
  call_this(MenuScreen_InputFade31F60, kMenu);
  EXPECT_EQ(ld32(kMenu + 436), 4u);
  // The chosen index, 6, must reach the slot request and, once that is accepted, the options
  // block.
  st32(kMenu + 420, 6);
  call_this(MenuScreen_InputFade31F60, kMenu);
  EXPECT_EQ(query.call(0).args[0], 6u);
  EXPECT_EQ(ld32(kMenu + 436), 4u);
  query.returns(1);
  st32(guest_data::OptionsMenuScreen, 0x580000);
  // Value 0.5 and rate 0.05 describe a ramp running forwards, so the reversal to -0.05 must also
  // clear the count of 9 set on the next line.
  put_floats(kOverlay + 624, {0.5f, 0.05f});
  st32(kOverlay + 632, 9);
  call_this(MenuScreen_InputFade31F60, kMenu);
  EXPECT_EQ(ld32(kMenu + 436), 3u);
  EXPECT_EQ(ld32(0x580000 + 416) & 0x10, 0x10u);
  EXPECT_EQ(ld32(kCtl + 920) & 0x10, 0x10u);
  EXPECT_EQ(ldf32(kOverlay + 628), -0.05f);
  EXPECT_EQ(ld32(kOverlay + 632), 0u);
  EXPECT_EQ(ld32(guest_data::OptionsBlock), 6u);
  EXPECT_EQ(slot4_->count(), 1u);
  // Four calls and four base steps: the step runs in the waiting and refused cases too.
  EXPECT_EQ(step.count(), 4u);
}

}  // namespace menu_items_test
