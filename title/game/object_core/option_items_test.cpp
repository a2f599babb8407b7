/*
 * Runs the functions of option_items.h on hand-laid guest memory and checks the words they leave
 * there, EAX, and the arguments that reach faked callees. The fixture builds one item whose vtable
 * leads to two fakes, one answering whether an option is enabled and one recording the selection.
 * Offsets are written as plain numbers, so a changed constant in the header shows up as a failure.
 * Checks inside a test run in order and build on the state left by earlier ones.
 */
#include "title/game/object_core/option_items.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_2.h"

namespace option_items_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kSettings = 0x510000;
constexpr uint32_t kPad = 0x520000;

class OptionItemsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kItem, kVtable);
    // Slot numbers count words, so slot 46 lies at byte 184 of the vtable and slot 50 at byte 200.
    st32(kVtable + 4 * 46, 0x7A0000);
    st32(kVtable + 4 * 50, 0x7A0100);
    st32(guest_data::SettingsBlockPointer, kSettings);
  }
  // Options 0..count-1, those listed enabled; EAX of slot 46 is 0x46.
  void options(uint32_t count, std::vector<uint32_t> enabled) {
    st32(kItem + 780, count);
    fake(0x7A0100, "Enabled").pops(4).does([enabled](GuestContext& g, const FakeCall& k) {
      bool on = false;
      for (uint32_t e : enabled) on = on || e == k.args[0];
      // The answer is in AL alone; the high bytes are filled so that a caller testing the whole of
      // EAX would take a disabled option for an enabled one.
      g.g_eax = 0xABCDEF00u | (on ? 1u : 0u);
    });
    select_ = &fake(0x7A0000, "Select").pops(4).returns(0x46);
  }
  FakeGuestFunction* select_ = nullptr;
};

// A step moves before it asks: with option 2 alone enabled, stepping on from 2 tries 3, 0, 1 and
// then accepts 2 itself. Stepping back from 3 with 0 and 1 enabled rejects 2 and stops at 1.
TEST_F(OptionItemsTest, SelectionWrapsToTheNextEnabledOption) {
  struct Case {
    GuestFn fn;
    uint32_t count, start;
    std::vector<uint32_t> enabled;
    uint32_t want;
  } cases[] = {{ScreenItem_SelectNext, 4, 3, {0}, 0},     {ScreenItem_SelectPrevious, 4, 0, {3}, 3},
               {ScreenItem_SelectNext, 4, 1, {1, 3}, 3},  {ScreenItem_SelectNext, 4, 2, {2}, 2},
               {ScreenItem_SelectPrevious, 5, 3, {0, 1}, 1}};
  for (const Case& k : cases) {
    options(k.count, k.enabled);
    st32(kItem + 752, k.start);
    EXPECT_EQ(call_this(k.fn, kItem), 0);
    EXPECT_EQ(ld32(kItem + 752), k.want);
    // Fatal, because the next check reads the first recorded call.
    ASSERT_EQ(select_->count(), 1u);
    EXPECT_EQ(select_->call(0).args[0], k.want);
    EXPECT_EQ(c.g_eax, 0x46u);
  }
  // No option enabled: one full cycle, the selection unchanged and nothing selected.
  options(3, {});
  // The loop makes count + 1 tries, here 2, 0, 1, 2, storing each index as it goes. Without the
  // final store of the start value the selection would end at 2.
  st32(kItem + 752, 1);
  call_this(ScreenItem_SelectNext, kItem);
  EXPECT_EQ(ld32(kItem + 752), 1u);
  EXPECT_EQ(select_->count(), 0u);
}

TEST_F(OptionItemsTest, TogglesAndDisplayCode) {
  st8(kSettings + 82, 0);
  // A nonzero byte other than 1, to show that the getter returns 1 and not the raw byte.
  st8(kSettings + 83, 5);
  call_std(Settings_GetToggle82);
  EXPECT_EQ(c.g_eax, 0u);
  call_std(Settings_GetToggle83);
  EXPECT_EQ(c.g_eax, 1u);
  // The setters keep the low byte of the argument: 0x100 stores 0, and 0x201 below stores 1.
  EXPECT_EQ(call_std(Settings_SetToggle83, 0x100u), 4);
  EXPECT_EQ(ld8(kSettings + 83), 0u);
  EXPECT_EQ(call_std(Settings_SetToggle82, 0x201u), 4);
  EXPECT_EQ(ld8(kSettings + 82), 1u);
  // Item 5 shows byte 83, now 0, and item 6 shows byte 82, now 1. Item 7 matches neither, so its
  // 99 must survive.
  for (auto [id, want] : {std::pair<uint32_t, uint32_t>{5, 0}, {6, 1}, {7, 99}}) {
    st32(kItem + 72, id);
    st32(kItem + 752, 99);
    EXPECT_EQ(call_this(MenuScreen_SyncToggle33AB0, 0u, kItem, 0u), 8);
    EXPECT_EQ(ld32(kItem + 752), want);
  }
  for (uint32_t i = 0; i < 3; ++i) {
    call_std(DisplayCode_FromIndex, i);
    EXPECT_EQ(ld32(guest_data::DisplayCode), (std::vector<uint32_t>{1, 8, 7})[i]);
    call_std(DisplayCode_ToIndex);
    EXPECT_EQ(c.g_eax, i);
  }
  // A code outside the table gives index 0, the same as code 1.
  st32(guest_data::DisplayCode, 4);
  call_std(DisplayCode_ToIndex);
  EXPECT_EQ(c.g_eax, 0u);
  // Both unlock bits are set; the result is the masked bit itself, 8 or 4, not 1.
  st16(guest_data::MenuUnlockBits, 0x0C);
  for (auto [n, want] : {std::pair<uint32_t, uint32_t>{1, 8}, {2, 4}}) {
    call_std(Unlock_IsEntryOpen, n);
    EXPECT_EQ(c.al(), want);
  }
  st16(guest_data::MenuUnlockBits, 0);
  call_std(Unlock_IsEntryOpen, 1u);
  EXPECT_EQ(c.al(), 0u);
  // Other entries set AL and leave the rest of EAX alone, so the check reads AL.
  call_std(Unlock_IsEntryOpen, 3u);
  EXPECT_EQ(c.al(), 1u);
}

TEST_F(OptionItemsTest, ButtonSequenceUnlocksEverything) {
  // The sequence is entry 0, entry 1, entry 0, which the masks below turn into 0x10, 0x20, 0x10.
  put_words(guest_data::ButtonSequenceIndices, {0, 1, 0, 0xFFFFFFFFu});
  put_words(guest_data::ButtonSequenceMasks, {0x10, 0x20});
  st32(guest_data::PadManagerObject, kPad);
  auto& sound = fake(guest_addr::Sound_Start, "Sound");
  auto press = [&](uint32_t buttons) {
    // The buttons go on the second port, which counts because the words of all four ports are
    // combined.
    put_words(kPad + 68, {0, buttons, 0, 0});
    call_std(ButtonSequence_Step);
    return c.g_eax;
  };
  EXPECT_EQ(press(0), 0u);
  EXPECT_EQ(press(0x10), 0u);
  EXPECT_EQ(press(0), 0u);  // nothing down: position kept
  EXPECT_EQ(ld32(guest_data::ButtonSequencePosition), 1u);
  EXPECT_EQ(press(0x10), 0u);  // wrong for entry 1, but entry 0 again
  EXPECT_EQ(ld32(guest_data::ButtonSequencePosition), 1u);
  EXPECT_EQ(press(0x20), 0u);
  EXPECT_EQ(press(0x40), 0u);  // wrong: back to the start
  EXPECT_EQ(ld32(guest_data::ButtonSequencePosition), 0u);
  press(0x10);
  press(0x20);
  EXPECT_EQ(sound.count(), 0u);
  // The last press moves the position onto the end marker and starts the sound but still returns
  // 0; the next call returns 1.
  EXPECT_EQ(press(0x10), 0u);  // completes
  EXPECT_EQ(sound.call(0).args[0], 0x1AF00014u);
  EXPECT_EQ(press(0), 1u);
  // The end marker is tested before the pad manager is read, so a finished sequence reports 1 even
  // without one.
  st32(guest_data::PadManagerObject, 0);
  call_std(ButtonSequence_Step);
  EXPECT_EQ(c.g_eax, 1u);
  auto& step = fake(guest_addr::MenuScreen_Step, "MenuInput");
  st8(guest_data::PictureAlwaysShown, 0);
  EXPECT_EQ(call_this(MenuScreen_InputCode329E0, kItem), 0);
  EXPECT_EQ(ld8(guest_data::PictureAlwaysShown), 1u);
  EXPECT_EQ(ld16(guest_data::MenuUnlockBits), 255u);
  EXPECT_EQ(step.call(0).ecx, kItem);
  // Back at position 0 with no pad manager the step returns 0, so the unlock bits stay as set, yet
  // the menu's own input still runs.
  st32(guest_data::ButtonSequencePosition, 0);
  st16(guest_data::MenuUnlockBits, 1);
  call_this(MenuScreen_InputCode329E0, kItem);
  EXPECT_EQ(ld16(guest_data::MenuUnlockBits), 1u);
  EXPECT_EQ(step.count(), 2u);
}

TEST_F(OptionItemsTest, CreatorsAndDestructor) {
  // With no block the creators must return 0 before any constructor call or store into the item.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  for (GuestFn fn : {ScreenItem2F4590_Create, ScreenItem2F4708_Create, ScreenItem2F49E0_Create}) {
    call_std(fn);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_EQ(alloc.call(0).args[0], 792u);
  alloc.returns(kItem);
  auto& two = fake(guest_addr::TwoChoiceWidget_ctor, "TwoCtor");
  auto& list = fake(guest_addr::ChoiceListItem_ctor, "ListCtor");
  call_std(ScreenItem2F4590_Create);
  // The faked constructor writes nothing, so this vtable is the creator's own store.
  EXPECT_EQ(ld32(kItem), guest_data::ScreenItem2F4590_vtable);
  call_std(ScreenItem2F4708_Create);
  EXPECT_EQ(ld32(kItem), guest_data::ScreenItem2F4708_vtable);
  EXPECT_EQ(two.count(), 2u);
  call_std(ScreenItem2F49E0_Create);
  EXPECT_EQ(list.call(0).ecx, kItem);
  EXPECT_EQ(ld32(kItem), guest_data::ScreenItem2F49E0_vtable);
  EXPECT_EQ(ld32(kItem + 764), 3u);
  EXPECT_EQ(ld32(kItem + 768), guest_data::ScreenItem2F49E0_Record);
  auto& widget_dtor = fake(guest_addr::TwoChoiceWidget_dtor, "Dtor");
  // The callback checks that the widget destructor has run exactly once, on the same item.
  expect_deleting_dtor(ScreenItem_DeletingDestructor, guest_addr::MemFree, kItem, [&](uint32_t self, uint32_t) {
    ASSERT_EQ(widget_dtor.count(), 1u);
    EXPECT_EQ(widget_dtor.call(0).ecx, self);
  });
}

}  // namespace option_items_test
