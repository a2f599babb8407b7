/*
 * Runs the area menu's routines on guest memory laid out by hand and checks their results, the
 * words they change and the engine calls they make. Those engine calls go to fakes that record
 * receiver and arguments, and the call log shows their order. AreaMenuTest places the menu, its
 * vtable and the display; the derived fixtures add what input, opening and messages need. The
 * number that call_this and call_std return is the count of argument bytes the routine pops.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace area_menu_test {

constexpr uint32_t kMenu = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kClose = 0x511000;
constexpr uint32_t kDelete = 0x512000;
constexpr uint32_t kDisplay = 0x520000;
constexpr uint32_t kMain = 0x530000;
constexpr uint32_t kRegistered = 0x540000;
constexpr uint32_t kMessage = 0x550000;
constexpr uint32_t kMessageVtable = 0x551000;
constexpr uint32_t kMessageClass = 0x552000;
constexpr uint32_t kDerivedClass = 0x553000;
constexpr uint32_t kOtherClass = 0x554000;
constexpr uint32_t kChoice = 0x556000;

class AreaMenuTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kMenu, kVtable);
    st32(kVtable + 16, kClose);
    // The shared destroy calls through offset 112 of the vtable, so a fake at kDelete catches the
    // deletion.
    st32(kVtable + 112, kDelete);
    st32(guest_data::GameStateInGameScreen, kDisplay);
    sound_ = &fake(guest_addr::Sound_Start, "Sound");
    flag_ = &fake(guest_addr::SetProgressFlag, "Flag").pops(4);
    // Answers the asked mask cut down to press_, so a test can hold several buttons at once and
    // see which one wins.
    pressed_ = &fake(guest_addr::Input_TakeNewlyPressed, "Pressed").does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] & press_; });
  }
  // At offset 88, 4 makes a screen count as idle and 3 as busy; offset 92 is the same for both.
  void idle(uint32_t obj, bool yes) {
    st32(obj + 88, yes ? 4u : 3u);
    st32(obj + 92, 1);
  }
  uint32_t press_ = 0;
  FakeGuestFunction *sound_, *flag_, *pressed_;
};

TEST_F(AreaMenuTest, ConstructSetsTheMenuFields) {
  // The base fake leaves 0xFFFFFFFF at offset 364, so the 0x61000010 checked below must be written
  // after the base constructor has run.
  auto& base = fake(guest_addr::ScreenItemB_Construct, "Base").does([](GuestContext& g, const FakeCall& k) {
    st32(k.ecx + 364, 0xFFFFFFFFu);
    g.g_eax = k.ecx;
  });
  // 107 words are 428 bytes, the whole object, so a word still 0xCCCCCCCC afterwards was not
  // written by the constructor.
  guest_fill32(kMenu, 0xCCCCCCCCu, 107);
  EXPECT_EQ(call_this(AreaMenuScreen_Construct, kMenu), 0);
  EXPECT_EQ(c.g_eax, kMenu);
  EXPECT_EQ(base.calls()[0].ecx, kMenu);
  EXPECT_EQ(ld32(kMenu), guest_data::AreaMenuScreen_vtable);
  EXPECT_EQ(ld32(kMenu + 396), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kMenu + 400), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kMenu + 424), 0u);
  EXPECT_EQ(ld32(kMenu + 348), 0u);
  EXPECT_EQ(ld32(kMenu + 356), guest_data::LinkedScreenItemMember_vtable);
  EXPECT_EQ(ld32(kMenu + 364), 0x61000010u);
  EXPECT_EQ(ld32(kMenu + 420), 0xCCCCCCCCu);  // the mode is left to the opening
}

TEST_F(AreaMenuTest, CreatorsAllocate428BytesAndAnswerZeroWithoutMemory) {
  fake(guest_addr::ScreenItemB_Construct, "Base").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kMenu);
  call_std(AreaMenuScreen_Create);
  EXPECT_EQ(c.g_eax, kMenu);
  EXPECT_EQ(alloc.calls()[0].args[0], 428u);
  EXPECT_EQ(alloc.calls()[0].args[1], 0u);
  EXPECT_EQ(ld32(kMenu), guest_data::AreaMenuScreen_vtable);
  EXPECT_EQ(ld32(kMenu + 364), 0x61000010u);
  EXPECT_EQ(ld32(kMenu + 356), guest_data::LinkedScreenItemMember_vtable);
  EXPECT_EQ(ld32(guest_data::AreaMenuScreenObject), 0u);  // not the shared one

  call_std(AreaMenuScreen_CreateShared);
  EXPECT_EQ(c.g_eax, kMenu);
  EXPECT_EQ(ld32(guest_data::AreaMenuScreenObject), kMenu);
  EXPECT_EQ(ld32(kMenu + 400), 0xFFFFFFFFu);

  st32(guest_data::AreaMenuScreenObject, 0);
  alloc.returns(0);
  call_std(AreaMenuScreen_Create);
  EXPECT_EQ(c.g_eax, 0u);
  call_std(AreaMenuScreen_CreateShared);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(guest_data::AreaMenuScreenObject), 0u);
}

// With MemAlloc answering 0 and no menu in the global the call would just return 0, so the death
// comes from the check on the global.
TEST_F(AreaMenuTest, CreateSharedStopsWhenTheSharedMenuExists) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  st32(guest_data::AreaMenuScreenObject, kMenu);
  EXPECT_DEATH(call_std(AreaMenuScreen_CreateShared), "exists already");
  EXPECT_EQ(ld32(guest_data::AreaMenuScreenObject), kMenu);
}

TEST_F(AreaMenuTest, GetTypeAnswersTheDescriptor) {
  EXPECT_EQ(call_this(AreaMenuScreen_GetType, kMenu), 0);
  EXPECT_EQ(c.g_eax, guest_data::AreaMenuScreen_TypeDescriptor);
}

// An empty global makes the call do nothing. Otherwise the menu is deleted with argument 1 and the
// global goes back to 0.
TEST_F(AreaMenuTest, DestroySharedDeletesOnlyAnInstance) {
  auto& del = fake(kDelete, "Delete").pops(4);
  call_std(AreaMenuScreen_DestroyShared);
  EXPECT_EQ(del.count(), 0u);
  st32(guest_data::AreaMenuScreenObject, kMenu);
  EXPECT_EQ(call_std(AreaMenuScreen_DestroyShared), 0);
  ASSERT_EQ(del.count(), 1u);
  EXPECT_EQ(del.call(0).ecx, kMenu);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(ld32(guest_data::AreaMenuScreenObject), 0u);
}

TEST_F(AreaMenuTest, ActivateChoosesFlagsAndLayoutByMode) {
  struct Case {
    int32_t mode;
    uint32_t flags, layout;
  } cases[] = {{0, 0x19D, 0x61000010}, {1, 0x84, 0x61000010}, {2, 0x94, 0x6100002F}, {3, 0x19D, 0x61000010}};
  fake(guest_addr::AreaFlags_SetCurrentFromCharacter, "Current");
  // Taken while the base activation runs, because the flags must be in place before that call and
  // a later look could not show it.
  uint32_t flags_seen = 0;
  fake(guest_addr::ScreenItemB_Activate, "Activate").returns(1).does([&](GuestContext&, const FakeCall& k) {
    flags_seen = ld32(k.ecx + 384);
  });
  auto& op1 = fake(guest_addr::ScreenGroup_ApplyOp1, "Op1").pops(4);
  auto& shown = fake(guest_addr::ScreenGroup_SetHeldBack, "Shown").pops(8);
  for (const Case& k : cases) {
    // Offsets 404 to 416 get a stale 7 and offset 420 the mode, so the checks show that each
    // activation sets the four words afresh.
    put_words(kMenu + 404, {7, 7, 7, 7, static_cast<uint32_t>(k.mode)});
    st32(kMenu + 364, 0x61000024);
    EXPECT_EQ(call_this(AreaMenuScreen_Activate, kMenu), 0);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(flags_seen, k.flags) << k.mode;
    EXPECT_EQ(ld32(kMenu + 384), k.flags);
    EXPECT_EQ(ld32(kMenu + 364), k.layout);
    EXPECT_EQ(ld32(kMenu + 404), 0x280001B1u);
    EXPECT_EQ(ld32(kMenu + 408), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(kMenu + 412), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(kMenu + 416), 0u);
  }
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Current", "Activate", "Op1", "Shown", "Current", "Activate",
                                                  "Op1", "Shown", "Current", "Activate", "Op1", "Shown",
                                                  "Current", "Activate", "Op1", "Shown"}));
  EXPECT_EQ(op1.calls()[0].ecx, kDisplay);
  EXPECT_EQ(op1.calls()[0].args[0], 0xFFFFFFFFu);
  EXPECT_EQ(shown.calls()[0].ecx, kDisplay);
  EXPECT_EQ(shown.calls()[0].args[0], 0xFFFFFFFFu);
  EXPECT_EQ(shown.calls()[0].args[1], 1u);
}

// The byte table of the indexed layouts and the jump table in front of it: word 0 names the
// third handler's body, 1 the first, 2 the fourth and 3 the second.
class AreaMenuInputTest : public AreaMenuTest {
 protected:
  void SetUp() override {
    AreaMenuTest::SetUp();
    const uint32_t bytes = guest_data::AreaMenuScreen_LayoutInput_CaseIndex;
    const uint32_t at = guest_addr::AreaMenuScreen_LayoutInput;
    // The four words sit directly in front of the byte table. Ordered by address the bodies are
    // 0x20, 0x40, 0x60 and 0x90, so byte 3 picks the word for 0x40, the second handler.
    put_words(bytes - 16, {at + 0x60, at + 0x20, at + 0x90, at + 0x40});
    // 0x21 bytes cover layouts 0x61000023 to 0x61000043 inclusive. All start as 2, the fourth
    // handler; 0x61000030 then has index 13 and gets 0, the third.
    for (uint32_t i = 0; i < 0x21; ++i) st8(bytes + i, 2);
    st8(bytes + (0x61000043 - 0x61000023), 1);
    st8(bytes + 0, 3);                           // 0x61000023
    st8(bytes + (0x61000030 - 0x61000023), 0);  // 0x61000030
  }
  // Gives back the requested layout at offset 408, which starts as 0x1234 so that a run without a
  // request can be told apart. Sound and flag calls are cleared to be counted per run.
  uint32_t run(uint32_t layout, uint32_t press) {
    st32(kMenu + 364, layout);
    st32(kMenu + 408, 0x1234);
    press_ = press;
    sound_->clear();
    flag_->clear();
    EXPECT_EQ(call_this(AreaMenuScreen_LayoutInput, kMenu), 0);
    return ld32(kMenu + 408);
  }
};

TEST_F(AreaMenuInputTest, HandlersRequestTheirLayouts) {
  // A sound or flag of 0 means no such call. Rows with two buttons show which wins: on 0x61000010,
  // 0x4000 beats 0x1000, and 0x1000 beats 0x2000. That layout lies below the indexed range and
  // still gets the same handling as 0x61000024, whose byte is 2.
  struct Case {
    uint32_t layout, press, requested, sound, flag;
  } cases[] = {
      {0x61000043, 0x400000, 0x61000043, 0x1AF00014, 0},
      {0x61000043, 0x8000, 0x61000010, 0x1AF00015, 0},
      {0x61000043, 0x100000, 0x1234, 0, 0},
      {0x61000023, 0x100000, 0x61000023, 0x1AF00014, 0},
      {0x61000023, 0x400000 | 0x8000, 0x61000010, 0x1AF00015, 0},
      {0x61000030, 0x8000, 0x61000010, 0x1AF00015, 0},
      {0x61000030, 0x4000 | 0x2000, 0x1234, 0, 0},
      {0x61000010, 0x4000 | 0x1000, 0x61000024, 0x1AF00015, 0x44000190},
      {0x61000010, 0x1000 | 0x2000, 0x61000023, 0x1AF00015, 0},
      {0x61000010, 0x2000, 0x6100002F, 0x1AF00015, 0x44000171},
      {0x61000010, 0x8000 | 0x400000, 0x1234, 0, 0},
      {0x61000024, 0x2000, 0x6100002F, 0x1AF00015, 0x44000171},
      {0x61000044, 0x1000, 0x61000023, 0x1AF00015, 0},  // past the indexed range
  };
  for (const Case& k : cases) {
    EXPECT_EQ(run(k.layout, k.press), k.requested) << std::hex << k.layout << " " << k.press;
    if (k.sound != 0) {
      ASSERT_EQ(sound_->count(), 1u);
      EXPECT_EQ(sound_->call(0).args[0], k.sound);
    } else {
      EXPECT_EQ(sound_->count(), 0u);
    }
    if (k.flag != 0) {
      ASSERT_EQ(flag_->count(), 1u);
      EXPECT_EQ(flag_->call(0).ecx, guest_data::ProgressFlags);
      EXPECT_EQ(flag_->call(0).args[0], k.flag);
    } else {
      EXPECT_EQ(flag_->count(), 0u);
    }
  }
}

// With nothing pressed no test succeeds early, so all three masks are asked, in the order that
// decides which button wins.
TEST_F(AreaMenuInputTest, MainLayoutTestsItsButtonsInOrder) {
  run(0x61000010, 0);
  std::vector<uint32_t> masks;
  for (const FakeCall& k : pressed_->calls()) {
    masks.push_back(k.args[0]);
    EXPECT_EQ(k.args[1], 1u);
  }
  EXPECT_EQ(masks, (std::vector<uint32_t>{0x4000, 0x1000, 0x2000}));
}

class AreaMenuOpenTest : public AreaMenuTest {
 protected:
  void SetUp() override {
    AreaMenuTest::SetUp();
    st32(guest_data::AreaMenuScreenObject, kMenu);
    st32(guest_data::MainScreenObjectPtr, kMain);
    idle(kMain, true);
    idle(kMenu, true);
    registered_ = &fake(guest_addr::SmallObject_GetRegistered, "Registered").returns(kRegistered);
    announce_ = &fake(guest_addr::TimerPopup_Announce, "Return");
    attach_ = &fake(guest_addr::ScreenObject_Attach, "Attach").pops(4);
  }
  void open(int32_t mode, uint32_t caller) {
    EXPECT_EQ(call_std(SwitchActiveScreens, static_cast<uint32_t>(mode), caller), 0);
  }
  FakeGuestFunction *registered_, *announce_, *attach_;
};

TEST_F(AreaMenuOpenTest, MenuButtonOpensUnderTheGameState) {
  open(0, 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flag", "Registered", "Sound", "Attach"}));
  EXPECT_EQ(flag_->call(0).args[0], 0x44000172u);
  EXPECT_EQ(registered_->call(0).ecx, guest_data::GameProgress);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF005F5u);
  EXPECT_EQ(attach_->call(0).ecx, kMenu);
  EXPECT_EQ(attach_->call(0).args[0], 0u);
  EXPECT_EQ(ld32(kMenu + 420), 0u);
}

// A busy main screen stops mode 0 before its first call, so not even the progress flag is set.
TEST_F(AreaMenuOpenTest, MenuButtonWaitsForTheMainScreen) {
  idle(kMain, false);
  open(0, 0);
  EXPECT_TRUE(call_log().empty());
}

// A 2 at offset 172 of the registered object diverts mode 0 to the popup after flag and lookup;
// the menu keeps the mode and caller it had.
TEST_F(AreaMenuOpenTest, AreaAskingForItOpensTheReturnScreenInstead) {
  st32(kRegistered + 172, 2);
  put_words(kMenu + 420, {3, 0x777});
  open(0, 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flag", "Registered", "Return"}));
  EXPECT_EQ(ld32(kMenu + 420), 3u);
  EXPECT_EQ(ld32(kMenu + 424), 0x777u);
}

TEST_F(AreaMenuOpenTest, ModesOneAndThree) {
  open(3, 0x600);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Sound", "Attach"}));
  EXPECT_EQ(attach_->call(0).args[0], 0u);
  EXPECT_EQ(ld32(kMenu + 420), 3u);
  EXPECT_EQ(ld32(kMenu + 424), 0x600u);
  // The fake attach leaves the state word alone, so the menu still counts as idle and is attached
  // again, this time with the main screen as argument instead of 0.
  open(1, 0x700);
  EXPECT_EQ(sound_->count(), 1u);  // no sound in mode 1
  EXPECT_EQ(attach_->call(1).args[0], kMain);
  EXPECT_EQ(ld32(kMenu + 420), 1u);
  EXPECT_EQ(ld32(kMenu + 424), 0x700u);
}

TEST_F(AreaMenuOpenTest, AnOpenMenuOnlyTakesModeAndCaller) {
  idle(kMenu, false);
  open(3, 0x900);
  EXPECT_EQ(sound_->count(), 0u);
  EXPECT_EQ(ld32(kMenu + 420), 3u);
  EXPECT_EQ(ld32(kMenu + 424), 0x900u);
}

// Mode 2 makes no call at all without a menu, while mode 0 has already set its flag and looked up
// the registered object.
TEST_F(AreaMenuOpenTest, NoSharedMenuDoesNothingFurther) {
  st32(guest_data::AreaMenuScreenObject, 0);
  open(2, 0x900);
  EXPECT_TRUE(call_log().empty());
  open(0, 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flag", "Registered"}));
}

class AreaMenuMessageTest : public AreaMenuTest {
 protected:
  void SetUp() override {
    AreaMenuTest::SetUp();
    st32(kMessage, kMessageVtable);
    st32(kMessageVtable, 0x557000);
    fake(0x557000, "Class").does([this](GuestContext& g, const FakeCall&) { g.g_eax = class_; });
    // Each descriptor starts with its parent's address. From kDerivedClass the walk reaches the
    // panel message class in two steps, so comparing only the message's own class would not match.
    st32(kDerivedClass, kMessageClass);
    st32(kMessageClass, guest_data::PanelMessage_ClassDescriptor);
    st32(guest_data::PanelMessage_ClassDescriptor, 0);
    base_ = &fake(guest_addr::TaskNode_HandleMessage, "Base").pops(12);
    reset_ = &fake(guest_addr::RewardTable_ResetView, "Reset").pops(4);
    // From offset 396: keys 5 and 6, caption 0x28000111, requested layout 0 and choice 9. They
    // show what a message left alone.
    put_words(kMenu + 396, {5, 6, 0x28000111, 0, 9});
  }
  // Writes kind, sub-kind, two area keys and the choice record's address, which may be 0. The
  // handler's three arguments make the 12 bytes popped.
  void send(uint32_t kind, uint32_t sub, uint32_t choice) {
    put_words(kMessage + 8, {kind, sub, 0x100005F, 0x500000B, choice});
    EXPECT_EQ(call_this(AreaMenuScreen_HandleMessage, kMenu, kMessage, 0xA2u, 0xA3u), 12);
  }
  uint32_t class_ = kDerivedClass;
  FakeGuestFunction *base_, *reset_;
};

TEST_F(AreaMenuMessageTest, OtherKindsGoToTheBaseHandler) {
  send(3, 1, 0);
  ASSERT_EQ(base_->count(), 1u);
  EXPECT_EQ(base_->call(0).ecx, kMenu);
  EXPECT_EQ(base_->call(0).args[0], kMessage);
  EXPECT_EQ(base_->call(0).args[1], 0xA2u);
  EXPECT_EQ(base_->call(0).args[2], 0xA3u);
  EXPECT_EQ(ld32(kMenu + 396), 5u);
}

// Sub-kind 1 carries no choice, so the old 9 gives way to 0xFFFFFFFF; the message is not passed to
// the base handler.
TEST_F(AreaMenuMessageTest, AreaOnlyResetsTheScanAndTheChoice) {
  send(2, 1, 0);
  EXPECT_EQ(ld32(kMenu + 396), 0x100005Fu);
  EXPECT_EQ(ld32(kMenu + 400), 0x500000Bu);
  EXPECT_EQ(ld32(kMenu + 412), 0xFFFFFFFFu);
  ASSERT_EQ(reset_->count(), 1u);
  EXPECT_EQ(reset_->call(0).ecx, guest_data::RewardTable);
  EXPECT_EQ(reset_->call(0).args[0], 0u);
  EXPECT_EQ(base_->count(), 0u);
}

TEST_F(AreaMenuMessageTest, AreaAndChoiceTakesValueAndCaption) {
  struct Case {
    uint32_t caption, expected;
  } cases[] = {{0x28000000, 0x280001B2}, {0xFFFFFFFF, 0x280001B2}, {0x28000123, 0x28000123}};
  // 0x28000000 and 0xFFFFFFFF give way to the default caption 0x280001B2. The choice is a signed
  // 16-bit value, so 0xFFFE widens to 0xFFFFFFFE, which is -2.
  for (const Case& k : cases) {
    st16(kChoice + 2, 0xFFFE);
    st32(kChoice + 28, k.caption);
    send(2, 2, kChoice);
    EXPECT_EQ(ld32(kMenu + 412), 0xFFFFFFFEu);
    EXPECT_EQ(ld32(kMenu + 404), k.expected);
  }
  EXPECT_EQ(reset_->count(), 0u);
}

TEST_F(AreaMenuMessageTest, NoChoiceRecordKeepsChoiceAndCaption) {
  send(2, 2, 0);
  EXPECT_EQ(ld32(kMenu + 396), 0x100005Fu);
  EXPECT_EQ(ld32(kMenu + 404), 0x28000111u);
  EXPECT_EQ(ld32(kMenu + 412), 9u);
  send(2, 5, kChoice);  // another sub-kind: only the keys
  EXPECT_EQ(ld32(kMenu + 412), 9u);
}

// The class walk ends at parent 0 without a match, and the message is dropped: the key stays 5 and
// the base handler does not get it either.
TEST_F(AreaMenuMessageTest, AreaKindOfAnotherClassIsIgnored) {
  st32(kOtherClass, 0);
  class_ = kOtherClass;
  send(2, 1, 0);
  EXPECT_EQ(ld32(kMenu + 396), 5u);
  EXPECT_EQ(reset_->count(), 0u);
  EXPECT_EQ(base_->count(), 0u);
}

// Mirrors the activation's display call with a second argument of 0 instead of 1, and must make it
// before the base release.
TEST_F(AreaMenuTest, ReleaseHidesTheDisplayThenReleasesTheGroup) {
  auto& shown = fake(guest_addr::ScreenGroup_SetHeldBack, "Shown").pops(8);
  auto& release = fake(guest_addr::ScreenItemB_Release, "Release");
  EXPECT_EQ(call_this(AreaMenuScreen_Release, kMenu), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Shown", "Release"}));
  EXPECT_EQ(shown.call(0).ecx, kDisplay);
  EXPECT_EQ(shown.call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(shown.call(0).args[1], 0u);
  EXPECT_EQ(release.call(0).ecx, kMenu);
}

}  // namespace area_menu_test
