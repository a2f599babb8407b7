/*
 * Runs the menu routines against a small guest memory laid out by hand, with the routines they
 * call replaced by fakes that log their name, ecx and arguments. The fixture builds one menu, one
 * possible parent and two fade owners. A typical test fills fields with marker values, calls a
 * routine and then checks the fields, the call log and g_eax. The number returned by call_this is
 * the count of argument bytes the routine popped, 0 or 4 here, while the routine's own result is
 * read from c.g_eax.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/menu_screen.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

namespace menu_screen_test {

// The blocks are spaced widely enough that a field such as the ramp at +624 of one object stays
// clear of the next block.
constexpr uint32_t kMenu = 0x500000;
constexpr uint32_t kParent = 0x510000;
constexpr uint32_t kParentVtable = 0x520000;
constexpr uint32_t kParentSlot0 = 0x521000;
constexpr uint32_t kDescriptor = 0x522000;  // a class derived from the wanted one
constexpr uint32_t kOther = 0x522100;       // an unrelated class
constexpr uint32_t kCamera = 0x530000;
constexpr uint32_t kOverlay = 0x540000;
constexpr uint32_t kMenuVtable = 0x550000;
constexpr uint32_t kMenuSlots = 0x551000;
// The ramp is three words at this offset: a float, the rate as a float, and a count.
constexpr uint32_t kRampOffset = 624;

// Shares the pointers, class descriptors and vtables that the kind test, the fades and the virtual
// calls read. A test still has to link the menu to a parent and fake the slots it expects to be
// called.
class MenuScreenTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::CameraOwnerPtr, kCamera);
    st32(guest_data::OverlayObjectPtr, kOverlay);
    stf32(guest_data::FloatZero, 0.0f);
    // Descriptor chains: kDescriptor -> 0x33626C -> 0; kOther -> 0.
    st32(kDescriptor, guest_data::ClassDescriptor_33626C);
    // The zero ends the chain, so a walk from kDescriptor meets the wanted class and stops, while
    // one from kOther stops without meeting it.
    st32(guest_data::ClassDescriptor_33626C, 0);
    st32(kOther, 0);
    st32(kParentVtable, kParentSlot0);
    put_object(kParent, kParentVtable);
    // Gives the 40 slots distinct addresses 16 bytes apart, so a test can fake one virtual method
    // by its number: slot 4 is 0x551040 and slot 28 is 0x5511C0.
    for (uint32_t n = 0; n < 40; ++n) st32(kMenuVtable + 4 * n, kMenuSlots + 16 * n);
    put_object(kMenu, kMenuVtable);
  }
  std::vector<float> ramp(uint32_t owner) { return floats_at(owner + kRampOffset, 2); }
  uint32_t ramp_count(uint32_t owner) { return ld32(owner + kRampOffset + 8); }
  void set_ramp(uint32_t owner, float rate, uint32_t count) {
    // The first float is set to 0.25 and expected unchanged later, which shows that turning a fade
    // up or down alters its rate and not this value.
    put_floats(owner + kRampOffset, {0.25f, rate});
    st32(owner + kRampOffset + 8, count);
  }
};

TEST_F(MenuScreenTest, Init364BlockWritesTheFieldTableAndKeepsTheActivationWords) {
  auto& fields = fake(guest_addr::ScreenObject_InitFields, "InitFields");
  // Fills the menu's fields with a marker, so a word that still holds it afterwards was not
  // written by the routine.
  for (uint32_t off = 348; off < 440; off += 4) st32(kMenu + off, 0xA5A5A5A5u);
  st32(kMenu + ScreenObject::kScreenFlags, 0x100);
  EXPECT_EQ(call_this(Init364Block, kMenu), 0);
  EXPECT_EQ(fields.calls().size(), 1u);
  EXPECT_EQ(fields.calls()[0].ecx, kMenu);
  struct Word {
    uint32_t off;
    uint32_t value;
  };
  // The words at 348, 404, 408, 420 and 436 must keep the marker, because Init364Block leaves them
  // to constructors and activation. The value 0x88000 is bits 19 and 15 together.
  const Word expected[] = {
      {360, 0},           {364, 1},           {368, 0},           {372, 0},
      {376, 0},           {380, 20},          {384, 20},          {396, 0},
      {400, 0},           {404, 0xA5A5A5A5u}, {408, 0xA5A5A5A5u}, {412, 0x88000},
      {416, 1},           {420, 0xA5A5A5A5u}, {424, 0xFFFFFFFFu}, {428, 0xFFFFFFFFu},
      {432, 0xFFFFFFFFu}, {436, 0xA5A5A5A5u}, {348, 0xA5A5A5A5u},
  };
  for (const Word& w : expected) EXPECT_EQ(ld32(kMenu + w.off), w.value) << "+" << w.off;
  EXPECT_EQ(floats_at(kMenu + 388, 2), (std::vector<float>{0.5f, 0.5f}));
  EXPECT_EQ(ld32(kMenu + ScreenObject::kScreenFlags), 0x180u);
}

// Both variants share one reset, so they get the same expectations except for the draw target at
// +188.
TEST_F(MenuScreenTest, ResetCursorVariantsSetTheActivationWordsAndReturnClearField112) {
  struct Case {
    void (*fn)();
    bool overlay;
  };
  for (const Case& k :
       {Case{MenuScreen_ResetCursor, false}, Case{MenuScreen_ResetCursorWithOverlay, true}}) {
    auto& clear = fake(guest_addr::ClearField112, "Clear").returns(1);
    // Six words from +404 reach up to +424: the two decor words, the button mask, the flags, the
    // chosen index and the selected ID. The flags start as 0x0E, so the expected 0x0D needs bit 1
    // cleared and bit 0 set.
    put_words(kMenu + 404, {7, 8, 0, 0x0E, 3, 4});
    // A marker for the draw target: the plain variant must leave it, the overlay variant must
    // replace it.
    st32(kMenu + 188, 0x77);
    EXPECT_EQ(call_this(k.fn, kMenu), 0);
    // The 1 comes from the faked ClearField112, which proves that nothing after that call disturbs
    // the result.
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(clear.calls().size(), 1u);
    EXPECT_EQ(clear.calls()[0].ecx, kMenu);
    EXPECT_EQ(ld32(kMenu + 404), 0u);
    EXPECT_EQ(ld32(kMenu + 408), 0u);
    EXPECT_EQ(ld32(kMenu + 416), 0x0Du);
    EXPECT_EQ(ld32(kMenu + 420), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(kMenu + 424), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(kMenu + 188), k.overlay ? kOverlay : 0x77u);
  }
}

TEST_F(MenuScreenTest, OptionsActivateStartsTheCameraFadeUpAndNamesThePanel) {
  struct Case {
    float rate;
    uint32_t count_after;
  };
  // A falling or stopped ramp restarts its count at 0, while one already rising at 0.05 keeps its
  // 9, so activating twice does not restart the fade.
  for (const Case& k : {Case{-0.05f, 0}, Case{0.0f, 0}, Case{0.05f, 9}}) {
    fake(guest_addr::ClearField112, "Clear").returns(1);
    set_ramp(kCamera, k.rate, 9);
    // Values other than 0.5 show that activation really rewrites the pair.
    put_floats(kMenu + 388, {0.75f, 0.25f});
    st32(kMenu + 416, 0x02);
    st32(kMenu + 436, 5);
    EXPECT_EQ(call_this(OptionsMenu_Activate, kMenu), 0);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(ramp(kCamera), (std::vector<float>{0.25f, 0.05f}));
    EXPECT_EQ(ramp_count(kCamera), k.count_after);
    EXPECT_EQ(ld32(kMenu + 188), kOverlay);
    EXPECT_EQ(floats_at(kMenu + 388, 2), (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(ld32(kMenu + 436), 0u);
    EXPECT_EQ(ld32(kMenu + 400), guest_data::OptionsPanelHolder);
    EXPECT_EQ(ld32(kMenu + 428), 1003u);
    EXPECT_EQ(ld32(kMenu + 416), 0x0Du);
  }
}

TEST_F(MenuScreenTest, CloseWithFadeReleasesAMenuParentAndFadesTheCameraDown) {
  struct Case {
    uint32_t parent;
    uint32_t descriptor;
    bool released;
  };
  // The cases are no parent, a parent whose class derives from the wanted one, and a parent of an
  // unrelated class. Only the second may be touched.
  for (const Case& k :
       {Case{0, 0, false}, Case{kParent, kDescriptor, true}, Case{kParent, kOther, false}}) {
    clear_calls();
    fake(kParentSlot0, "Descriptor").returns(k.descriptor);
    // The fake pops 4 bytes because the routine pushes one argument and relies on the callee to
    // remove it.
    auto& hold = fake(guest_addr::TaskNode_ReleaseHoldRecursive, "ReleaseHold").pops(4);
    auto& fwd = fake(guest_addr::ScreenObject_ForwardRelease, "ForwardRelease");
    // Offset 4 is the parent link that the close methods read.
    st32(kMenu + 4, k.parent);
    // Bit 4 is unrelated to the active flag, so 0x11 afterwards shows that the flag was added and
    // not stored over the rest.
    st32(kParent + 416, 0x10);
    set_ramp(kCamera, 0.05f, 4);
    EXPECT_EQ(call_this(MenuScreen_CloseWithFade, kMenu), 0);
    // By now ecx has pointed at the parent in two of the cases, so this checks that it was set
    // back to the menu.
    EXPECT_EQ(fwd.calls()[0].ecx, kMenu);
    EXPECT_EQ(ramp(kCamera), (std::vector<float>{0.25f, -0.05f}));
    EXPECT_EQ(ramp_count(kCamera), 0u);
    EXPECT_EQ(ld32(kParent + 416), k.released ? 0x11u : 0x10u);
    ASSERT_EQ(hold.calls().size(), k.released ? 1u : 0u);
    if (k.released) {
      EXPECT_EQ(hold.calls()[0].ecx, kParent);
      EXPECT_EQ(hold.calls()[0].args[0], 1u);
    }
  }
}

TEST_F(MenuScreenTest, CloseReleasesBothHoldsOfAnyParentAndLeavesTheFades) {
  struct Case {
    uint32_t parent;
    uint32_t descriptor;
    uint32_t flags_after;
  };
  // The unrelated parent keeps its flags at 0x10 and yet goes through the same calls as the menu
  // parent, since the holds do not depend on the kind.
  for (const Case& k :
       {Case{kParent, kDescriptor, 0x11}, Case{kParent, kOther, 0x10}, Case{0, 0, 0x10}}) {
    clear_calls();
    fake(kParentSlot0, "Descriptor").returns(k.descriptor);
    fake(guest_addr::TaskNode_ReleaseHold64Recursive, "ReleaseHold64").pops(4);
    fake(guest_addr::TaskNode_ReleaseHoldRecursive, "ReleaseHold").pops(4);
    fake(guest_addr::ScreenObject_ForwardRelease, "ForwardRelease");
    st32(kMenu + 4, k.parent);
    st32(kParent + 416, 0x10);
    set_ramp(kCamera, 0.05f, 4);
    EXPECT_EQ(call_this(MenuScreen_Close, kMenu), 0);
    EXPECT_EQ(ld32(kParent + 416), k.flags_after);
    // The rate is still the one set above; this way of closing starts no fade.
    EXPECT_EQ(ramp(kCamera), (std::vector<float>{0.25f, 0.05f}));
    if (k.parent != 0) {
      // The log fixes the order: the kind test, the +64 hold, the other hold, and the release of
      // the menu itself at the end.
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Descriptor", "ReleaseHold64", "ReleaseHold",
                                                      "ForwardRelease"}));
    } else {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"ForwardRelease"}));
    }
  }
}

TEST_F(MenuScreenTest, LanguageMenuInitNamesTheSixItemsAndBuilds) {
  auto& build = fake(guest_addr::MenuScreen_Build, "Build");
  st32(kMenu + 416, 1);
  EXPECT_EQ(call_this(LanguageMenu_Init, kMenu), 0);
  EXPECT_EQ(build.calls()[0].ecx, kMenu);
  // The language bit 0x4 joins the active bit that was already there, giving 5.
  EXPECT_EQ(ld32(kMenu + 416), 5u);
  EXPECT_EQ(ld32(kMenu + 436), 1u);
  EXPECT_EQ(ld32(kMenu + 372), guest_data::LanguageMenuItemHolders);
  EXPECT_EQ(ld32(kMenu + 376), 6u);
}

TEST_F(MenuScreenTest, LanguageSelectOfTheLanguageInUseChangesNothing) {
  constexpr uint32_t kItem = 0x560000;
  // Installed once outside the loop, so its log spans both cases and the count of 1 at the end
  // proves that the first case never reached it.
  auto& step = fake(guest_addr::MenuScreen_OnItemChosen, "Step").pops(4).returns(0x99);
  struct Case {
    uint32_t language;
    bool chosen;
  };
  for (const Case& k : {Case{3, false}, Case{4, true}}) {
    // Makes 3 the language in use; it is stored as a byte, while the item's value at +72 is a
    // word.
    st8(guest_data::TextIdContainer + 4, 3);
    st32(kItem + 72, k.language);
    st32(kMenu + 416, 0x0D);
    st32(kMenu + 436, 1);
    // The ramp starts out falling, so a changed rate and a count reset from 6 to 0 can only come
    // from the chosen path.
    set_ramp(kOverlay, -0.05f, 6);
    EXPECT_EQ(call_this(LanguageMenu_Select, kMenu, kItem), 4);
    // 0x99 is the fake's result, handed on unchanged; the refused choice returns 0.
    EXPECT_EQ(c.g_eax, k.chosen ? 0x99u : 0u);
    EXPECT_EQ(ld32(kMenu + 416), k.chosen ? 0x0Cu : 0x0Du);
    EXPECT_EQ(ld32(kMenu + 436), k.chosen ? 2u : 1u);
    EXPECT_EQ(ramp(kOverlay), (std::vector<float>{0.25f, k.chosen ? 0.05f : -0.05f}));
    EXPECT_EQ(ramp_count(kOverlay), k.chosen ? 0u : 6u);
  }
  ASSERT_EQ(step.calls().size(), 1u);
  EXPECT_EQ(step.calls()[0].ecx, kMenu);
  EXPECT_EQ(step.calls()[0].args[0], kItem);
}

TEST_F(MenuScreenTest, InitHidingItem1007HidesItUnlessInTaskState3WithNoSaveWait) {
  struct Case {
    uint32_t state;
    uint32_t word440;
    bool hidden;
  };
  // State 3 with a zero word is the one visible case; the others break one condition each, so
  // either alone is enough to hide the item.
  for (const Case& k : {Case{3, 0, false}, Case{2, 0, true}, Case{3, 1, true}}) {
    clear_calls();
    fake(guest_addr::MenuScreen_Build, "Build");
    auto& hide = fake(guest_addr::ScreenList_HideItemById, "Hide").pops(4);
    auto& flag = fake(guest_addr::ScreenList_FlagItemById, "Flag").pops(4);
    // Four arguments of 4 bytes each make the 16 that the callee pops.
    auto& layout = fake(guest_addr::ScreenObject_SetLayout, "SetLayout").pops(16);
    st32(guest_data::GameStateTaskState, k.state);
    st32(kMenu + 440, k.word440);
    // Stale values across the layout words show that the routine clears or replaces them and does
    // not count on finding zeroes.
    for (uint32_t off = 192; off <= 224; off += 4) st32(kMenu + off, 0x5A);
    // The four layout values all differ, so swapped arguments would be caught.
    put_words(kMenu + 380, {20, 21});
    put_floats(kMenu + 388, {0.5f, 0.75f});
    EXPECT_EQ(call_this(MenuScreen_InitHidingItem1007, kMenu), 0);
    if (k.hidden) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Build", "Hide", "Flag", "SetLayout"}));
      EXPECT_EQ(hide.calls()[0].args[0], 1007u);
      EXPECT_EQ(flag.calls()[0].args[0], 1007u);
    } else {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Build", "SetLayout"}));
    }
    for (uint32_t off = 192; off <= 212; off += 4) EXPECT_EQ(ld32(kMenu + off), 0u);
    EXPECT_EQ(floats_at(kMenu + 216, 2), (std::vector<float>{1280.0f, 960.0f}));
    EXPECT_EQ(ld32(kMenu + 224), 0u);
    const FakeCall& l = layout.calls()[0];
    EXPECT_EQ(l.ecx, kMenu);
    EXPECT_EQ(l.args[0], 20u);
    EXPECT_EQ(l.args[1], 21u);
    EXPECT_EQ(l.arg_f32(2), 0.5f);
    EXPECT_EQ(l.arg_f32(3), 0.75f);
  }
}

TEST_F(MenuScreenTest, ApplyRecordBindsAndMarksTheScreen) {
  auto& bind = fake(guest_addr::ScreenObject_BindFromRecord, "Bind").pops(4);
  // Starting from 0x101, the expected 0x111 shows one bit added and the two existing bits kept.
  st32(kMenu + TaskNode::kFlags, 0x101);
  EXPECT_EQ(call_this(MenuScreen_ApplyRecord, kMenu, 0x570000u), 4);
  EXPECT_EQ(bind.calls()[0].ecx, kMenu);
  EXPECT_EQ(bind.calls()[0].args[0], 0x570000u);
  EXPECT_EQ(ld32(kMenu + TaskNode::kFlags), 0x111u);
}

TEST_F(MenuScreenTest, SaveWaitCtorBuildsAnIdleMenu) {
  fake(guest_addr::ScreenObject_ctor, "ScreenCtor");
  fake(guest_addr::ScreenObject_InitFields, "InitFields");
  // Runs to 444 and not 440, so that the word this class adds at the end is covered as well.
  for (uint32_t off = 348; off < 444; off += 4) st32(kMenu + off, 0xEEEEEEEEu);
  EXPECT_EQ(call_this(SaveWaitMenu_ctor, kMenu), 0);
  EXPECT_EQ(c.g_eax, kMenu);
  // Init364Block is not faked: it runs for real, which is why its call to InitFields appears here
  // and why the word at 364 ends as 1.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ScreenCtor", "InitFields"}));
  // The constructor stores two vtables in turn; the later one must remain.
  EXPECT_EQ(ld32(kMenu), guest_data::SaveWaitMenu_vtable);
  for (uint32_t off : {348u, 352u, 356u, 360u, 440u}) EXPECT_EQ(ld32(kMenu + off), 0u);
  EXPECT_EQ(ld32(kMenu + 436), 2u);
  EXPECT_EQ(ld32(kMenu + 364), 1u);
}

TEST_F(MenuScreenTest, SaveWaitUpdateByState) {
  constexpr uint32_t kSave = 0x580000;
  st32(guest_data::FrontEndSaveInstance, kSave);
  struct Case {
    int32_t state;
    uint32_t busy;
    int32_t state_after;
    std::vector<std::string> log;
    uint32_t eax;
  };
  // State 7 has no name and must behave like 0, going to the shared step and returning its 0x31.
  // The waiting state appears twice, with the save busy and with it finished.
  const Case cases[] = {
      {0, 0, 0, {"HandleInput"}, 0x31},
      {7, 0, 7, {"HandleInput"}, 0x31},
      {1, 1, 1, {"Busy"}, 0},
      {1, 0, 2, {"Busy", "SetFlag2", "EndRequest"}, 0},
      {2, 0, 2, {}, 0},
  };
  for (const Case& k : cases) {
    clear_calls();
    auto& busy = fake(guest_addr::FrontEndSave_IsBusy, "Busy").returns(k.busy);
    auto& flag = fake(guest_addr::GameState_SetFlag2, "SetFlag2").pops(4);
    auto& end = fake(kMenuSlots + 16 * 4, "EndRequest").pops(4);
    fake(guest_addr::MenuScreen_Step, "HandleInput").returns(0x31);
    st32(kMenu + 436, static_cast<uint32_t>(k.state));
    EXPECT_EQ(call_this(SaveWaitMenu_Update, kMenu), 0);
    EXPECT_EQ(call_log(), k.log) << k.state;
    EXPECT_EQ(c.g_eax, k.eax);
    EXPECT_EQ(lds32(kMenu + 436), k.state_after);
    if (!busy.calls().empty()) {
      EXPECT_EQ(busy.calls()[0].ecx, kSave);
    }
    // The flag and the end request occur together in the finished case, so one check guards both
    // sets of arguments.
    if (!flag.calls().empty()) {
      EXPECT_EQ(flag.calls()[0].ecx, guest_data::GameState);
      EXPECT_EQ(flag.calls()[0].args[0], 1u);
      EXPECT_EQ(end.calls()[0].ecx, kMenu);
      EXPECT_EQ(end.calls()[0].args[0], 0u);
    }
  }
}

TEST_F(MenuScreenTest, OptionsScreenReleaseDeletesPanelThenMenuAndClearsBoth) {
  constexpr uint32_t kPanel = 0x590000;
  for (bool present : {true, false}) {
    clear_calls();
    // The panel and the menu share this vtable, so a single fake records both deletions in order.
    auto& del = fake(kMenuSlots + 16 * 28, "Delete").pops(4);
    put_object(kPanel, kMenuVtable);
    // The second round starts with null words and expects no deletion at all, with both words
    // still zero.
    st32(guest_data::OptionsPanelInstance, present ? kPanel : 0);
    st32(guest_data::OptionsMenuScreen, present ? kMenu : 0);
    EXPECT_EQ(call_std(OptionsScreen_Release), 0);
    EXPECT_EQ(ld32(guest_data::OptionsPanelInstance), 0u);
    EXPECT_EQ(ld32(guest_data::OptionsMenuScreen), 0u);
    ASSERT_EQ(del.calls().size(), present ? 2u : 0u);
    if (present) {
      EXPECT_EQ(del.calls()[0].ecx, kPanel);
      EXPECT_EQ(del.calls()[1].ecx, kMenu);
      EXPECT_EQ(del.calls()[0].args[0], 1u);
    }
  }
}

TEST_F(MenuScreenTest, SaveWaitMessagesGoToTheCaseTheirTableEntryNames) {
  constexpr uint32_t kTable = guest_data::SaveWaitMenu_OnMessage_JumpTable;
  constexpr uint32_t kBody = guest_addr::SaveWaitMenu_OnMessage;
  // Four addresses inside the routine, rising in the order of the cases. The ranking goes by
  // address, so b0 has rank 0 and b3 rank 3, whatever order the table lists them in.
  const uint32_t b0 = kBody + 0x20, b1 = kBody + 0x2C, b2 = kBody + 0x38, b3 = kBody + 0x40;
  // 1001..1007 in a scrambled order: end+default, default, ignore, resume-and-wait by rank.
  put_words(kTable, {b3, b1, b0, b2, b1, b3, b0});
  // Messages 1000 and 1008 sit just outside the table at either end, and 0x80000000 checks a very
  // large number; all three must reach the default without a table lookup.
  struct Case {
    uint32_t message;
    std::vector<std::string> log;
    int32_t state;
  } cases[] = {
      {1001, {"ClearFlag2", "StartSaveTask", "AddHold"}, 1},
      {1002, {"Default"}, 2},
      {1003, {"EndRequest", "Default"}, 2},
      {1004, {}, 2},
      {1006, {"ClearFlag2", "StartSaveTask", "AddHold"}, 1},
      {1000, {"Default"}, 2},
      {1008, {"Default"}, 2},
      {0x80000000, {"Default"}, 2},
  };
  for (const Case& k : cases) {
    clear_calls();
    auto& def = fake(guest_addr::ScreenObject_ForwardSlot39, "Default").pops(4).returns(0x99);
    auto& end = fake(kMenuSlots + 16 * 4, "EndRequest").pops(4);
    auto& flag = fake(guest_addr::GameState_ClearFlag2, "ClearFlag2").pops(4);
    fake(guest_addr::FrontEndSave_StartParamTaskModeB, "StartSaveTask");
    auto& hold = fake(guest_addr::TaskNode_AddHoldRecursive, "AddHold").pops(4);
    // Starts idle, so a final state of 1 proves that the resume case ran and a 2 that it did not.
    st32(kMenu + 436, 2);
    c.g_eax = 0;
    EXPECT_EQ(call_this(SaveWaitMenu_OnMessage, kMenu, k.message), 4);
    EXPECT_EQ(call_log(), k.log) << k.message;
    // The default must receive the original message number, not the table index derived from it.
    if (!k.log.empty() && k.log.back() == "Default") {
      EXPECT_EQ(def.calls()[0].ecx, kMenu);
      EXPECT_EQ(def.calls()[0].args[0], k.message);
    }
    EXPECT_EQ(lds32(kMenu + 436), k.state) << k.message;
    if (!end.calls().empty()) {
      EXPECT_EQ(end.calls()[0].args[0], 0u);
    }
    if (!flag.calls().empty()) {
      EXPECT_EQ(flag.calls()[0].ecx, guest_data::GameState);
      EXPECT_EQ(flag.calls()[0].args[0], 1u);
      EXPECT_EQ(hold.calls()[0].ecx, kMenu);
      EXPECT_EQ(hold.calls()[0].args[0], 0u);
    }
  }
  // An entry outside the routine is entered as an indirect call with the message still pushed.
  auto& other = fake(0x5A0000, "Other").pops(4);
  // Entry 4 belongs to message 1005, since 1005 - 1001 = 4.
  st32(kTable + 4 * 4, 0x5A0000);
  // The 4 bytes are popped by the faked target itself, as the routine jumps there and does not
  // come back to its own return.
  EXPECT_EQ(call_this(SaveWaitMenu_OnMessage, kMenu, 1005u), 4);
  EXPECT_EQ(other.calls()[0].ecx, kMenu);
  EXPECT_EQ(other.calls()[0].args[0], 1005u);
}

}  // namespace menu_screen_test
