/*
 * Runs the menu page overrides against faked guest functions and checks three things: the order of
 * calls, the words left in guest memory, and the result in eax. The base fixture places a menu
 * object whose virtual table holds just a faked close slot, so a close made through the object
 * appears in the call log. A derived fixture adds fakes for the steps a chosen item can trigger.
 * The value returned by the call helpers is the number of argument bytes the callee removed, so 4
 * means one stack word. Tests that compare the log clear it first, because setup and earlier calls
 * share it.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace menu_pages_test {

constexpr uint32_t kMenu = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kCloseSlot = 0x511000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kArea = 0x530000;
constexpr uint32_t kOptions = 0x540000;
constexpr uint32_t kOverlay = 0x550000;

class MenuPagesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Eight zeroed slots with only slot 4 filled: the pages close themselves through that slot, at
    // byte offset 16, with one stack argument, hence pops(4) on the fake.
    guest_fill32(kVtable, 0u, 8);
    st32(kVtable + 4 * 4, kCloseSlot);
    st32(kMenu, kVtable);
    close_ = &fake(kCloseSlot, "Close").pops(4);
  }
  FakeGuestFunction* close_;
};

// Runs the three creators through the same sequence: allocate, base constructor, block
// initialiser, then the page's own virtual table. The same cases are repeated with a failed
// allocation.
TEST_F(MenuPagesTest, CreatorsBuildTheMenuScreenThenTheirClass) {
  struct Case {
    GuestFn fn;
    uint32_t size, vtable;
  } cases[] = {{MenuPageA_Create, 436, guest_data::MenuPageA_vtable},
               {MenuPageB_Create, 440, guest_data::MenuPageB_vtable},
               {MenuPageC_Create, 440, guest_data::MenuPageC_vtable}};
  for (const Case& k : cases) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kMenu);
    fake(guest_addr::ScreenObject_ctor, "ctor").returns(kMenu);
    uint32_t vtable_at_init = 0;
    // Captures the virtual table while the initialiser runs. It must still be the menu screen's at
    // that moment, and the page's table may replace it only afterwards, so the order of the two
    // stores matters.
    fake(guest_addr::Init364Block, "Init").does([&](GuestContext&, const FakeCall& f) {
      vtable_at_init = ld32(f.ecx);
    });
    // Non-zero values make the clearing of the four words visible, and the 9 at +436 shows who
    // touches the own word.
    put_words(kMenu + 348, {1, 2, 3, 4});
    st32(kMenu + 436, 9);
    clear_calls();
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kMenu);
    EXPECT_EQ(alloc.calls()[0].args[0], k.size);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "ctor", "Init"}));
    EXPECT_EQ(vtable_at_init, guest_data::MenuScreen_vtable);
    EXPECT_EQ(ld32(kMenu), k.vtable);
    for (uint32_t off : {348u, 352u, 356u, 360u}) EXPECT_EQ(ld32(kMenu + off), 0u);
    // C clears its own word and B leaves it as it was. For A, whose size is 436, the word lies
    // just past the object, so a change there would be a write out of bounds.
    EXPECT_EQ(ld32(kMenu + 436), k.fn == MenuPageC_Create ? 0u : 9u);

    // A null allocation must come back as null with neither the constructor nor the initialiser
    // called.
    alloc.returns(0);
    clear_calls();
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
  }
}

// Builds into memory the caller already holds: no allocator is involved, and the same address
// comes back in eax.
TEST_F(MenuPagesTest, ConstructBuildsInPlace) {
  fake(guest_addr::ScreenObject_ctor, "ctor").returns(kMenu);
  fake(guest_addr::Init364Block, "Init");
  EXPECT_EQ(call_this(MenuPageB_Construct, kMenu), 0);
  EXPECT_EQ(c.g_eax, kMenu);
  EXPECT_EQ(ld32(kMenu), guest_data::MenuPageB_vtable);
}

TEST_F(MenuPagesTest, BuildTwoItemsBuildsDescriptorsOnce) {
  auto& atexit = fake(guest_addr::Crt_atexit, "atexit");
  auto& build = fake(guest_addr::MenuScreen_Build, "Build");
  // Two menus share one set of static descriptors. Both must receive the pointers, while the
  // descriptors themselves are built during the first pass.
  for (uint32_t menu : {kMenu, kMenu + 0x1000}) {
    st32(menu + 416, 0x1);
    EXPECT_EQ(call_this(MenuPage_BuildTwoItems, menu), 0);
    EXPECT_EQ(ld32(menu + 372), guest_data::MenuPageItemDescriptors);
    EXPECT_EQ(ld32(menu + 376), 2u);
    EXPECT_EQ(ld32(menu + 396), guest_data::MenuPageDecorDescriptor);
    // The flag word starts at 0x1 and gains 0x20, giving 0x21; the bit already set has to survive.
    EXPECT_EQ(ld32(menu + 416), 0x21u);
    EXPECT_EQ(build.calls().back().ecx, menu);
  }
  // Still two registrations after two menus, because the guard word stops a second build. Its
  // final value 3 is two guard bits, 1 and 2.
  ASSERT_EQ(atexit.calls().size(), 2u);
  EXPECT_EQ(atexit.calls()[0].args[0], guest_addr::ExitRoutine_2829F0);
  EXPECT_EQ(atexit.calls()[1].args[0], guest_addr::ExitRoutine_2829D0);
  EXPECT_EQ(ld32(guest_data::MenuPageDescriptorGuard), 3u);
  struct Desc {
    uint32_t addr, index, text, title;
  } descs[] = {{guest_data::MenuPageItemDescriptors, 0, 0x28000746u, guest_data::MenuPageItem0Title},
               {guest_data::MenuPageItemDescriptors + 72, 1, 0x28000745u, guest_data::MenuPageItem1Title},
               {guest_data::MenuPageDecorDescriptor, 0, 0x28000744u, guest_data::MenuPageDecorTitle}};
  for (const Desc& d : descs) {
    // All 18 words are compared, so a stray write anywhere in the 72 bytes fails too. Word index
    // times four is the byte offset: want[4] is the word at 16, want[6] the text at 24 and want[9]
    // the title at 36.
    std::vector<uint32_t> want(18, 0);
    want[0] = guest_data::MenuListEntry_vtable;
    want[1] = d.index;
    want[4] = guest_data::ClassDescriptor_33627C;
    want[5] = 0x0100002Du;
    want[6] = d.text;
    want[9] = d.title;
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < 18; ++i) got.push_back(ld32(d.addr + 4 * i));
    EXPECT_EQ(got, want) << std::hex << d.addr;
  }
}

TEST_F(MenuPagesTest, StartWithDecorDropsBackgroundAndSetsDecor) {
  fake(guest_addr::MenuScreen_Start, "Start").returns(1);
  auto& ctor = fake(guest_addr::PanelHolder_ctor, "Holder").pops(16);
  auto& atexit = fake(guest_addr::Crt_atexit, "atexit");
  // Bits 0x04 and 0x08 must go and the rest must stay: 0x8F without 0x0C is 0x83.
  st32(kMenu + 180, 0x8F);
  st32(kMenu + 436, 5);
  EXPECT_EQ(call_this(MenuPage_StartWithDecor, kMenu), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kMenu + 180), 0x83u);
  EXPECT_EQ(ld32(kMenu + 396), guest_data::DecorDescriptor0);
  EXPECT_EQ(ld32(kMenu + 400), guest_data::DecorDescriptor1);
  EXPECT_EQ(ld32(kMenu + 436), 0u);
  // The base start runs first, then each holder is constructed and its exit routine registered
  // before the next one begins.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Start", "Holder", "atexit", "Holder", "atexit"}));
  EXPECT_EQ(ctor.calls()[0].ecx, guest_data::DecorDescriptor0);
  EXPECT_EQ(std::vector<uint32_t>(ctor.calls()[0].args, ctor.calls()[0].args + 4),
            (std::vector<uint32_t>{guest_data::MenuPageDecorChild0Descriptor, 0x28000734u, 15, 30}));
  EXPECT_EQ(ctor.calls()[1].ecx, guest_data::DecorDescriptor1);
  EXPECT_EQ(std::vector<uint32_t>(ctor.calls()[1].args, ctor.calls()[1].args + 4),
            (std::vector<uint32_t>{guest_data::MenuPageDecorChild1Descriptor, 0x28000735u, 15, 30}));
  EXPECT_EQ(atexit.calls()[0].args[0], guest_addr::ExitRoutine_282A30);
  EXPECT_EQ(atexit.calls()[1].args[0], guest_addr::ExitRoutine_282A20);
  // On a second start the descriptors already exist, so just the base start is called.
  clear_calls();
  call_this(MenuPage_StartWithDecor, kMenu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Start"}));
}

TEST_F(MenuPagesTest, PauseButtonClosesActiveMenu) {
  auto& pressed = fake(guest_addr::Input_TakeNewlyPressed, "Pressed").returns(0);
  auto& step = fake(guest_addr::MenuScreen_Step, "Step").returns(6);
  // A press clears flag 0x04 whatever else holds, but the close also needs the active bit 0x01 and
  // a zero task word. So 0x05 becomes 0x01 and closes, 0x04 becomes 0 without closing, and a task
  // word of 1 blocks the close. Without a press the flags stay at 0x05.
  struct Case {
    uint32_t pressed, flags, task, flags_after;
    bool closes;
  } cases[] = {{1u << 18, 0x05, 0, 0x01, true}, {1u << 18, 0x04, 0, 0x00, false},
               {1u << 18, 0x05, 1, 0x01, false}, {0, 0x05, 0, 0x05, false}};
  for (const Case& k : cases) {
    pressed.returns(k.pressed);
    st32(kMenu + 416, k.flags);
    st32(kMenu + 60, k.task);
    // The close fake is counted by difference, since its calls add up over the cases.
    size_t before = close_->calls().size();
    EXPECT_EQ(call_this(MenuPage_StepPauseCloses, kMenu), 0);
    EXPECT_EQ(c.g_eax, 6u);
    EXPECT_EQ(pressed.calls().back().args[0], 1u << 18);
    EXPECT_EQ(pressed.calls().back().args[1], 1u);
    EXPECT_EQ(ld32(kMenu + 416), k.flags_after) << k.flags;
    EXPECT_EQ(close_->calls().size(), before + (k.closes ? 1 : 0)) << k.flags << k.task;
    EXPECT_EQ(step.calls().back().ecx, kMenu);
  }
  // The own word is cleared only while a pad manager exists.
  st32(kMenu + 436, 7);
  // The input fake still returns 0 from the last case, so clearing the own word does not depend on
  // a press.
  call_this(MenuPage_StepPauseCloses, kMenu);
  EXPECT_EQ(ld32(kMenu + 436), 7u);
  st32(guest_data::PadManagerObject, 0x600000);
  call_this(MenuPage_StepPauseCloses, kMenu);
  EXPECT_EQ(ld32(kMenu + 436), 0u);
}

// Adds a fake for each step an item can trigger, with the stack bytes it removes, so that the log
// shows which step an id selects.
class ItemChosenTest : public MenuPagesTest {
 protected:
  void SetUp() override {
    MenuPagesTest::SetUp();
    base_ = &fake(guest_addr::MenuScreen_OnItemChosen, "Base").pops(4).returns(3);
    f_["Open"] = &fake(guest_addr::MenuScreen_OpenSubScreen, "Open").pops(4);
    f_["Transition"] = &fake(guest_addr::TrialObject_ExitToLink, "Transition");
    f_["Reset"] = &fake(guest_addr::TrialObject_ExitToProgress, "Reset").pops(4);
    f_["Hold"] = &fake(guest_addr::TaskNode_AddHoldRecursive, "Hold").pops(4);
    f_["AddChild"] = &fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
    f_["Insert"] = &fake(guest_addr::ListInsert, "Insert").pops(8);
    // The area index selects a registry word: index 2 times 4 bytes is offset 8, where the area
    // object is stored.
    st32(guest_data::GameProgressAreaIndex, 2);
    st32(guest_data::SmallObjectRegistry + 8, kArea);
    st32(guest_data::OptionsMenuScreen, kOptions);
  }
  // Sends one item with the given id through the override and returns the call log. It also checks
  // on each use that the base choice ran on the same menu and item, and that its result 3 is what
  // the caller gets.
  std::vector<std::string> choose(uint32_t id) {
    st32(kItem + 72, id);
    // Starts with two flags set, so that clearing bit 0x1 leaves 0x2 and can be told apart from
    // clearing the whole word.
    st32(kMenu + 416, 0x3);
    clear_calls();
    EXPECT_EQ(call_this(MenuPage_OnItemChosen, kMenu, kItem), 4);
    EXPECT_EQ(c.g_eax, 3u);
    EXPECT_EQ(base_->calls().back().ecx, kMenu);
    EXPECT_EQ(base_->calls().back().args[0], kItem);
    return call_log();
  }
  const std::vector<FakeCall>& fake_calls(const std::string& name) { return f_[name]->calls(); }
  FakeGuestFunction* base_;
  std::map<std::string, FakeGuestFunction*> f_;
};

// Ids 1 and 5 bring up another screen and drop the active bit, turning 0x3 into 0x2. Id 2 has no
// step here, so the base runs alone and the flags stay at 0x3.
TEST_F(ItemChosenTest, EachIdDoesItsOwnStepThenTheBase) {
  EXPECT_EQ(choose(1), (std::vector<std::string>{"Open", "Base"}));
  EXPECT_EQ(ld32(kMenu + 416), 0x2u);
  EXPECT_EQ(choose(3), (std::vector<std::string>{"Transition", "Base"}));
  EXPECT_EQ(choose(4), (std::vector<std::string>{"Reset", "Base"}));
  EXPECT_EQ(choose(5), (std::vector<std::string>{"Hold", "AddChild", "Insert", "Base"}));
  EXPECT_EQ(ld32(kMenu + 416), 0x2u);
  EXPECT_EQ(choose(2), (std::vector<std::string>{"Base"}));
  EXPECT_EQ(ld32(kMenu + 416), 0x3u);
}

TEST_F(ItemChosenTest, ArgumentsOfTheSteps) {
  choose(1);
  EXPECT_EQ(fake_calls("Open")[0].args[0], guest_data::MenuPageBInstance);
  choose(3);
  EXPECT_EQ(fake_calls("Transition")[0].ecx, kArea);
  choose(4);
  EXPECT_EQ(fake_calls("Reset")[0].ecx, kArea);
  EXPECT_EQ(fake_calls("Reset")[0].args[0], 1u);
  choose(5);
  EXPECT_EQ(fake_calls("Hold")[0].args[0], 1u);
  EXPECT_EQ(fake_calls("AddChild")[0].ecx, kMenu);
  EXPECT_EQ(fake_calls("AddChild")[0].args[0], kOptions);
  EXPECT_EQ(fake_calls("AddChild")[0].args[1], 16u);
  // The insertion works on addresses inside the objects: the list at +124 of the menu and the
  // sibling link at +140 of the options screen.
  EXPECT_EQ(fake_calls("Insert")[0].ecx, kMenu + 124);
  EXPECT_EQ(fake_calls("Insert")[0].args[0], kOptions + 140);
}

// With a zero registry word, ids 3 and 4 skip their step but must still reach the base choice.
TEST_F(ItemChosenTest, AreaStepsNeedARegisteredObject) {
  st32(guest_data::SmallObjectRegistry + 8, 0);
  EXPECT_EQ(choose(3), (std::vector<std::string>{"Base"}));
  EXPECT_EQ(choose(4), (std::vector<std::string>{"Base"}));
}

// A counter of 1 closes the menu itself, resets its state and sub-screen words, and starts the
// overlay's fade. With a counter of 2 the call goes to the base close instead.
TEST_F(MenuPagesTest, CloseSubScreenWithCounterClosesMenuAndFades) {
  auto& check = fake(guest_addr::TaskNode_RequestClose, "Check").pops(4);
  auto& follow = fake(guest_addr::SetField80AndFlag100, "Follow").pops(4);
  auto& base = fake(guest_addr::MenuScreen_CloseSubScreen, "BaseClose");
  for (uint32_t overlay : {kOverlay, 0u}) {
    st32(guest_data::MenuPageCloseCounter, 1);
    st32(guest_data::OverlayObjectPtr, overlay);
    st32(kMenu + 364, 3);
    st32(kMenu + 368, 0x777);
    clear_calls();
    EXPECT_EQ(call_this(MenuPage_CloseSubScreen, kMenu), 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Close", "Check", "Follow"}));
    EXPECT_EQ(ld32(kMenu + 364), 1u);
    EXPECT_EQ(ld32(kMenu + 368), 0u);
    EXPECT_EQ(check.calls().back().ecx, guest_data::MenuPageBInstance);
    EXPECT_EQ(check.calls().back().args[0], 0u);
    EXPECT_EQ(follow.calls().back().ecx, guest_data::GameState);
    // Without an overlay a plain zero is passed on; adding 624 to a null pointer would hand over a
    // bogus ramp address.
    EXPECT_EQ(follow.calls().back().args[0], overlay == 0 ? 0u : kOverlay + 624);
  }
  EXPECT_EQ(floats_at(kOverlay + 624, 2), (std::vector<float>{0.0f, 0.05f}));
  EXPECT_EQ(ld32(kOverlay + 632), 0u);

  // The base path also sets the active bit again, so 0x4 becomes 0x5.
  st32(guest_data::MenuPageCloseCounter, 2);
  st32(kMenu + 416, 0x4);
  clear_calls();
  call_this(MenuPage_CloseSubScreen, kMenu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseClose"}));
  EXPECT_EQ(base.calls().back().ecx, kMenu);
  EXPECT_EQ(ld32(kMenu + 416), 0x5u);
}

// While the child count is non-zero the step just advances the ramp. At zero it posts both sound
// commands and closes before advancing, and the ramp's result is returned either way.
TEST_F(MenuPagesTest, CloseWhenEmptyClosesOnTheLastChild) {
  auto& cmd10 = fake(guest_addr::Sound_PostCmd10, "Cmd10");
  auto& cmd12 = fake(guest_addr::Sound_PostCmd12, "Cmd12");
  fake(guest_addr::ScreenObject_AdvanceRamp, "Ramp").returns(4);
  st32(kMenu + 52, 1);
  EXPECT_EQ(call_this(Screen_StepCloseWhenEmpty, kMenu), 0);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ramp"}));
  st32(kMenu + 52, 0);
  clear_calls();
  call_this(Screen_StepCloseWhenEmpty, kMenu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Cmd10", "Cmd12", "Close", "Ramp"}));
  EXPECT_EQ(cmd10.calls()[0].args[0], 1u);
  EXPECT_EQ(cmd12.calls()[0].args[0], 1u);
  EXPECT_EQ(close_->calls()[0].args[0], 0u);
}

TEST_F(MenuPagesTest, RestartFadeAndForwarders) {
  auto& ensure = fake(guest_addr::ScreenObject_EnsureDrawTarget, "Ensure").returns(8);
  // Leftover ramp values must be overwritten: a restart sets value 1.0, rate -0.05 and counter 0,
  // the reverse direction of the overlay fade, which starts at 0.0 with rate 0.05.
  put_floats(kMenu + 296, {0.3f, 0.2f});
  st32(kMenu + 304, 5);
  EXPECT_EQ(call_this(Screen_RestartFade, kMenu), 0);
  EXPECT_EQ(c.g_eax, 8u);
  EXPECT_EQ(floats_at(kMenu + 296, 2), (std::vector<float>{1.0f, -0.05f}));
  EXPECT_EQ(ld32(kMenu + 304), 0u);
  EXPECT_EQ(ensure.calls()[0].ecx, kMenu);

  auto& update = fake(guest_addr::TaskNode_UpdateChildren, "Update").pops(4).returns(2);
  EXPECT_EQ(call_this(Screen_UpdateChildren, kMenu, 0x600000u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(update.calls()[0].ecx, kMenu);
  EXPECT_EQ(update.calls()[0].args[0], 0x600000u);

  auto& check = fake(guest_addr::TaskNode_RequestClose, "Check").pops(4).returns(11);
  EXPECT_EQ(call_this(Screen_ForwardCheckRamp, kMenu, 7u), 4);
  EXPECT_EQ(check.calls()[0].ecx, kMenu);
  EXPECT_EQ(check.calls()[0].args[0], 7u);
  auto& children = fake(guest_addr::MenuScreen_UpdateChildren, "Children").pops(4).returns(12);
  EXPECT_EQ(call_this(MenuPage_ForwardUpdateChildren, kMenu, 9u), 4);
  EXPECT_EQ(c.g_eax, 12u);
  EXPECT_EQ(children.calls()[0].args[0], 9u);
  // The targets not there: each forwarder still removes the argument.
  map(guest_addr::TaskNode_RequestClose, nullptr);
  map(guest_addr::MenuScreen_UpdateChildren, nullptr);
  EXPECT_EQ(call_this(Screen_ForwardCheckRamp, kMenu, 7u), 4);
  EXPECT_EQ(call_this(MenuPage_ForwardUpdateChildren, kMenu, 9u), 4);
}

// The getters take no stack argument and return a fixed class descriptor address in eax.
TEST_F(MenuPagesTest, TypeGetters) {
  struct Case {
    GuestFn fn;
    uint32_t want;
  } cases[] = {{MenuPageType1_Get, guest_data::ClassDescriptor_33647C},
               {MenuPageType2_Get, guest_data::ClassDescriptor_33644C},
               {MenuPageType3_Get, guest_data::ClassDescriptor_33645C},
               {MenuPageType4_Get, guest_data::ClassDescriptor_33646C}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kMenu), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
}

// The menu screen's own choice not there: the item argument is still removed.
TEST_F(ItemChosenTest, AnUnresolvedBaseChoiceStillRemovesTheItem) {
  map(guest_addr::MenuScreen_OnItemChosen, nullptr);
  st32(kItem + 72, 0);
  EXPECT_EQ(call_this(MenuPage_OnItemChosen, kMenu, kItem), 4);
}

}  // namespace menu_pages_test
