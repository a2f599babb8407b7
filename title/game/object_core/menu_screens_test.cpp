/*
 * Runs the guest menu-screen routines on a fake object at a fixed guest address, then checks the
 * fields, globals, registers and calls they leave behind. The routines they call are replaced by
 * named fakes, which record ECX and stack arguments and supply chosen answers. Fakes, call counts
 * and guest memory last for the whole test, so a later step often starts from fields or counts an
 * earlier one left. The order of the steps inside a test therefore matters.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_global_initialisers.h"

namespace menu_screens_test {

// Menu fields used here end at offset 439, well short of the next block 0x1000 higher.
constexpr uint32_t kMenu = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kOverlay = 0x510000;
constexpr uint32_t kParent = 0x520000;

class MenuScreensTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // This pointer is how the routines reach kOverlay: the attach check and the fade check both
    // expect addresses derived from it.
    st32(guest_data::OverlayObjectPtr, kOverlay);
  }
};

TEST_F(MenuScreensTest, ConstructorsAndCreators) {
  fake(guest_addr::ScreenObject_ctor, "ScreenCtor");
  auto& init = fake(guest_addr::Init364Block, "Init364");
  struct Case {
    GuestFn fn;
    uint32_t vtable;
    bool state;
  } ctors[] = {{MenuScreen2F47D0_Construct, guest_data::MenuScreen2F47D0_vtable, false},
               {MenuScreen2F4880_Construct, guest_data::MenuScreen2F4880_vtable, false},
               {MenuScreen2F4930_Construct, guest_data::MenuScreen2F4930_vtable, false},
               {MenuScreen2F4AB0_Construct, guest_data::MenuScreen2F4AB0_vtable, false},
               {MenuScreen2F4D98_Construct, guest_data::MenuScreen2F4D98_vtable, true}};
  for (const Case& k : ctors) {
    // Nonzero seeds make the zero check below prove that the constructor cleared these words. The
    // 7 at 436 tells an untouched word from one set to -1.
    put_words(kMenu + 348, {1, 2, 3, 4});
    st32(kMenu + 436, 7);
    // call_this answers how many argument bytes the routine removed from the stack: 0 here, as the
    // object arrives in ECX.
    EXPECT_EQ(call_this(k.fn, kMenu), 0);
    EXPECT_EQ(c.g_eax, kMenu);
    EXPECT_EQ(ld32(kMenu), k.vtable);
    for (uint32_t off = 348; off <= 360; off += 4) EXPECT_EQ(ld32(kMenu + off), 0u);
    // Only 2F4D98 writes this word, and its creator below asks for 440 bytes. In a 436-byte object
    // offset 436 is already past the end, so the other four must leave the 7 alone.
    EXPECT_EQ(ld32(kMenu + 436), k.state ? 0xFFFFFFFFu : 7u);
  }
  EXPECT_EQ(init.count(), 5u);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  struct Made {
    GuestFn fn;
    uint32_t size, vtable;
  } creators[] = {{MenuScreen2F47D0_Create, 436, guest_data::MenuScreen2F47D0_vtable},
                  {MenuScreen2F4880_Create, 436, guest_data::MenuScreen2F4880_vtable},
                  {MenuScreen2F4930_Create, 436, guest_data::MenuScreen2F4930_vtable},
                  {MenuScreen2F4AB0_Create, 436, guest_data::MenuScreen2F4AB0_vtable},
                  {MenuScreen2F4C10_Create, 440, guest_data::MenuScreen2F4C10_vtable},
                  {MenuScreen2F4CD8_Create, 436, guest_data::MenuScreen2F4CD8_vtable},
                  {MenuScreen2F4D98_Create, 440, guest_data::MenuScreen2F4D98_vtable}};
  for (const Made& k : creators) {
    // Clearing makes call(0) this creator's own request. The answer goes back to 0 because the
    // previous pass ended with kMenu.
    alloc.clear();
    alloc.returns(0);
    call_std(k.fn);
    // A failed allocation must come back as a null object instead of being constructed at address
    // 0.
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(alloc.call(0).args[0], k.size);
    alloc.returns(kMenu);
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, kMenu);
    EXPECT_EQ(ld32(kMenu), k.vtable);
  }
}

TEST_F(MenuScreensTest, SetUpsDisableLockedEntries) {
  // pops(4) makes the fake remove its one stack argument as the real callee would; without it the
  // guest stack would be out of balance on return.
  auto& attach = fake(guest_addr::TaskNode_AttachToOwner, "Attach").pops(4);
  fake(guest_addr::MenuScreen_Build, "Build");
  std::vector<uint32_t> flagged;
  // Collects the item IDs in call order, so the comparisons below check both which entries are
  // disabled and their sequence.
  fake(guest_addr::ScreenList_FlagItemById, "Flag").pops(4).does([&](GuestContext&, const FakeCall& k) {
    flagged.push_back(k.args[0]);
  });
  st16(guest_data::MenuUnlockBits, 0x0004);
  st32(kMenu + 416, 0x100);
  call_this(MenuScreen_SetUp31B20, kMenu);
  EXPECT_EQ(attach.call(0).args[0], kOverlay);
  EXPECT_EQ(flagged, (std::vector<uint32_t>{2}));
  EXPECT_EQ(ld32(kMenu + 372), guest_data::MenuEntries348880);
  EXPECT_EQ(ld32(kMenu + 376), 3u);
  EXPECT_EQ(ld32(kMenu + 396), guest_data::MenuAttached448048);
  EXPECT_EQ(ld32(kMenu + 400), guest_data::MenuAttached447A48);
  // 0x100 | 0x0C = 0x10C: the set-up adds two flags and keeps the one already there.
  EXPECT_EQ(ld32(kMenu + 416), 0x10Cu);
  EXPECT_EQ(ld32(kMenu + 428), 3u);
  // A clear bit disables its entry, but bit numbers are not entry IDs throughout: 0x18 sets bits 3
  // and 4 and keeps entries 2 and 3 enabled although bit 2 is clear.
  struct Case {
    uint16_t bits;
    std::vector<uint32_t> want;
  } cases[] = {{0x00, {0, 1, 2, 3}}, {0x03, {2, 3}}, {0xFF, {}}, {0x18, {0, 1}}};
  for (const Case& k : cases) {
    flagged.clear();
    st16(guest_data::MenuUnlockBits, k.bits);
    call_this(MenuScreen_SetUp31BA0, kMenu);
    EXPECT_EQ(flagged, k.want) << k.bits;
  }
  call_this(MenuScreen_SetUp31AC0, kMenu);
  EXPECT_EQ(ld32(kMenu + 412), 0x2000u);
  EXPECT_EQ(ld32(kMenu + 428), 0u);
  flagged.clear();
  fake(guest_addr::TaskNode_ReleaseHoldRecursive, "Release").pops(4);
  auto& save = fake(guest_addr::FrontEndSave_StartTaskB, "Save");
  // Entry 1 is disabled while the save task runs, and the byte at 436 marks it as pending.
  // MenuScreen_Input319C0 tests that byte and works on the same entry.
  call_this(MenuScreen_SetUp31D80, kMenu);
  EXPECT_EQ(flagged, (std::vector<uint32_t>{1}));
  EXPECT_EQ(save.count(), 1u);
  EXPECT_EQ(ld8(kMenu + 436), 1u);
}

TEST_F(MenuScreensTest, ResumeSetUpAnswersItsClosingClear) {
  auto& set76 = fake(guest_addr::SetField76, "Set76").pops(4);
  auto& resume = fake(guest_addr::GameState_Resume, "Resume").pops(4);
  fake(guest_addr::ClearField112, "Clear112").returns(1);
  EXPECT_EQ(call_this(MenuScreen_SetUpResume31980, kMenu), 0);
  EXPECT_EQ(c.g_eax, 1u);  // what ClearField112 answers, the routine's last call
  // The order is part of the check: the asset list is set on the menu first, then the game state,
  // not the menu, is resumed.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Set76", "Resume", "Clear112"}));
  EXPECT_EQ(set76.call(0).ecx, kMenu);
  EXPECT_EQ(set76.call(0).args[0], guest_data::ResumeMenuAssetList);
  EXPECT_EQ(resume.call(0).ecx, guest_data::GameState);
  EXPECT_EQ(resume.call(0).args[0], 1u);
}

TEST_F(MenuScreensTest, ResetAndSaveInput) {
  fake(guest_addr::TaskNode_ReleaseHoldRecursive, "Release").pops(4);
  fake(guest_addr::ClearField112, "Clear112").returns(1);
  st32(kMenu + 416, 0x12);
  call_this(MenuScreen_Reset32CF0, kMenu);
  EXPECT_EQ(c.g_eax, 1u);
  // 0x12 becomes 0x11: bit 1 is cleared, bit 0 is set and bit 4 survives.
  EXPECT_EQ(ld32(kMenu + 416), 0x11u);
  EXPECT_EQ(lds32(kMenu + 420), -1);
  EXPECT_EQ(lds32(kMenu + 424), -1);
  auto& busy = fake(guest_addr::FrontEndSave_IsBusy, "Busy").returns(0);
  auto& result = fake(guest_addr::FrontEndSave_GetResult, "Result").returns(8);
  auto& enable = fake(guest_addr::ScreenList_UnflagItemById, "Enable").pops(4);
  auto& step = fake(guest_addr::MenuScreen_Step, "Step");
  // Result 8 ends the wait: entry 1 is enabled again and the pending byte cleared.
  st8(kMenu + 436, 1);
  call_this(MenuScreen_Input319C0, kMenu);
  EXPECT_EQ(enable.call(0).args[0], 1u);
  EXPECT_EQ(ld8(kMenu + 436), 0u);
  EXPECT_EQ(step.count(), 1u);
  st8(kMenu + 436, 1);
  // Result 5 leaves the byte set, so the next input call asks again.
  result.returns(5);
  call_this(MenuScreen_Input319C0, kMenu);
  EXPECT_EQ(ld8(kMenu + 436), 1u);
  result.returns(9);
  call_this(MenuScreen_Input319C0, kMenu);
  EXPECT_EQ(ld8(kMenu + 436), 0u);
  // Result 9 also ended the wait but enabled nothing; the single call dates from result 8.
  EXPECT_EQ(enable.count(), 1u);
  // The result fake still answers 9, which would clear the byte, so a byte that stays 1 shows that
  // a busy save is left pending.
  busy.returns(1);
  st8(kMenu + 436, 1);
  call_this(MenuScreen_Input319C0, kMenu);
  EXPECT_EQ(ld8(kMenu + 436), 1u);
}

TEST_F(MenuScreensTest, FadeOutAndPause) {
  st32(kMenu + 4, kParent);
  st32(kMenu + 416, 0x3);
  auto& hand = fake(guest_addr::SetField80AndFlag100, "Hand").pops(4);
  call_this(MenuScreen_StartFadeOut, kMenu);
  EXPECT_EQ(ld32(kMenu + 416), 0x2u);
  // The bit pattern of the float 0.05, stored 4 bytes into the block at kOverlay + 624 that the
  // parent is handed below.
  EXPECT_EQ(ld32(kOverlay + 628), 0x3D4CCCCDu);
  EXPECT_EQ(hand.call(0).ecx, kParent);
  EXPECT_EQ(hand.call(0).args[0], kOverlay + 624);
  auto& pause = fake(guest_addr::GameState_Pause, "Pause").pops(4);
  auto& resume = fake(guest_addr::GameState_Resume, "Resume").pops(4);
  auto& c11 = fake(guest_addr::Sound_PostCmd11, "Cmd11");
  fake(guest_addr::Sound_PostCmd13, "Cmd13");
  auto& c10 = fake(guest_addr::Sound_PostCmd10, "Cmd10");
  fake(guest_addr::Sound_PostCmd12, "Cmd12");
  fake(guest_addr::GameState_UpdateWorld, "Refresh").pops(4);
  auto& update = fake(guest_addr::TaskNode_Update22950, "Update").returns(0);
  // While the word at 88 is 2, the word at 64 picks the action: nonzero pauses, 0 resumes.
  st32(kMenu + 88, 2);
  st32(kMenu + 64, 1);
  call_this(MenuScreen_StepPaused31CC0, kMenu);
  call_this(MenuScreen_StepPaused31CC0, kMenu);
  // Pause is requested on both steps, but the sound command goes out only when MenuPauseFlag
  // changes.
  EXPECT_EQ(pause.count(), 2u);
  EXPECT_EQ(c11.count(), 1u);  // once per change
  EXPECT_EQ(ld32(guest_data::MenuPauseFlag), 1u);
  st32(kMenu + 64, 0);
  call_this(MenuScreen_StepPaused31CC0, kMenu);
  EXPECT_EQ(resume.count(), 1u);
  EXPECT_EQ(c10.count(), 1u);
  EXPECT_EQ(ld32(guest_data::MenuPauseFlag), 0u);
  // The word at 64 is still 0, so only the 4 at 88 keeps this step from resuming again. The update
  // runs regardless, giving four calls for four steps.
  st32(kMenu + 88, 4);
  call_this(MenuScreen_StepPaused31CC0, kMenu);
  EXPECT_EQ(resume.count(), 1u);
  EXPECT_EQ(update.count(), 4u);
}

}  // namespace menu_screens_test

namespace menu_screens_test {

TEST_F(MenuScreensTest, ListMenuFillsItsTableOnce) {
  auto& atexit = fake(guest_addr::Crt_atexit, "Atexit");
  auto& items = fake(guest_addr::MenuScreen_CreateItems, "Items").pops(8);
  auto& window = fake(guest_addr::MenuScreen_ShowRange, "Window").pops(8);
  std::vector<uint32_t> layout;
  fake(guest_addr::ScreenObject_SetLayout, "Layout").pops(16).does([&](GuestContext&, const FakeCall& k) {
    layout.assign(k.args, k.args + 4);
  });
  fake(guest_addr::MenuScreen_Build, "Build");
  // These two words come back as the first two layout arguments; the other two are the floats 0.5
  // and 0.75.
  put_words(kMenu + 380, {11, 22});
  st32(kMenu + 180, 0x81);
  // Entries are 72 bytes apart. This marker in entry 3 must outlive the table fill.
  st32(guest_data::MenuListEntries + 72 * 3 + 64, 0x64);
  call_this(MenuScreen_SetUpList321A0, kMenu);
  EXPECT_EQ(atexit.call(0).args[0], guest_addr::ExitRoutine_2825C0);
  const uint32_t e3 = guest_data::MenuListEntries + 72 * 3;
  EXPECT_EQ(ld32(e3), guest_data::MenuListEntry_vtable);
  EXPECT_EQ(ld32(e3 + 4), 2u);
  EXPECT_EQ(ld32(e3 + 16), guest_data::ClassDescriptor_33627C);
  EXPECT_EQ(ld32(e3 + 20), 0x0100002Du);
  EXPECT_EQ(lds32(e3 + 24), -1);
  EXPECT_EQ(ld32(e3 + 36), guest_data::MenuListLabel3);
  EXPECT_EQ(ld32(e3 + 64), 0x64u);  // not written
  EXPECT_EQ(ld32(guest_data::MenuListEntries + 4), 18u);
  EXPECT_EQ(ld32(guest_data::MenuListEntries + 72 * 10 + 36), guest_data::MenuListLabel10);
  // 0x81 becomes 0x01: only bit 7 is cleared.
  EXPECT_EQ(ld32(kMenu + 180), 0x01u);
  EXPECT_EQ(floats_at(kMenu + 216, 2), (std::vector<float>{1280.0f, 960.0f}));
  EXPECT_EQ(items.call(0).args[0], guest_data::MenuListEntries);
  // Eleven entries, so index 10, checked above, is the last.
  EXPECT_EQ(items.call(0).args[1], 11u);
  EXPECT_EQ(window.call(0).args[1], 7u);
  EXPECT_EQ(layout, (std::vector<uint32_t>{11, 22, 0x3F000000u, 0x3F400000u}));
  call_this(MenuScreen_SetUpList321A0, kMenu);
  // The second set-up must not register the exit routine again.
  EXPECT_EQ(atexit.count(), 1u);
}

// The forwarder continues in the close request with the caller's stack; with nothing there it
// still removes the argument.
TEST_F(MenuScreensTest, TheForwarderContinuesInTheCloseRequest) {
  auto& close = fake(guest_addr::SmallObject_RequestClose, "RequestClose").pops(4);
  EXPECT_EQ(call_this(MenuScreen_Forward319B0, kMenu, 1u), 4);
  ASSERT_EQ(close.count(), 1u);
  EXPECT_EQ(close.call(0).ecx, kMenu);
  EXPECT_EQ(close.call(0).args[0], 1u);
  // The callee sees the test's own return address, so the forwarder pushed none and the callee
  // returns straight to the original caller.
  EXPECT_EQ(close.call(0).ret, kTestReturn);
  map(guest_addr::SmallObject_RequestClose, nullptr);
  EXPECT_EQ(call_this(MenuScreen_Forward319B0, kMenu, 1u), 4);
}

}  // namespace menu_screens_test
