/*
 * Runs the save-flow routines on hand-written guest memory and checks what they leave behind. A
 * test writes object fields at fixed guest addresses, enters a routine through call_this or
 * call_std, then reads fields, registers and the recorded calls to replaced engine routines. The
 * number returned by those entry helpers is the count of argument bytes the routine removes from
 * the stack, so a single-argument method gives 4. Within a test, memory and call records carry
 * over from one check to the next, so the order of the blocks matters.
 */
#include "title/game/game_state/save_screens.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/front_end_save.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace save_screens_test {

// Guest addresses spaced so that no block reaches the next: the largest object built at kScreen,
// the panel, takes 880 bytes.
constexpr uint32_t kScreen = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kSlotFns = 0x511000;
constexpr uint32_t kSave = 0x600000;
constexpr uint32_t kTarget = 0x520000;
constexpr uint32_t kDisplay = 0x530000;

// Gives each test a screen whose virtual calls can be observed, plus the global pointers to the
// save object and the renderer that the routines follow.
class SaveScreensTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Each of the 50 slots gets its own address, 0x10 apart, so a call through the table
    // identifies its slot: slot 39 lands at 0x511270 and slot 40 at 0x511280.
    for (uint32_t s = 0; s < 50; ++s) st32(kVtable + 4 * s, kSlotFns + 0x10 * s);
    // Both slots take one argument and remove it themselves; without pops(4) the guest stack would
    // be 4 bytes off after each virtual call.
    slot39_ = &fake(kSlotFns + 0x10 * 39, "slot39").pops(4);
    slot40_ = &fake(kSlotFns + 0x10 * 40, "slot40").pops(4);
    st32(kScreen, kVtable);
    st32(guest_data::FrontEndSaveInstance, kSave);
    st32(guest_data::RendererObject, kDisplay);
    // Four words at +56 serve as the drawing rectangle (x 8, y 12, 640 by 480), while the 16-bit
    // sizes at +10 and +12 are what percentage positions are scaled by.
    put_words(kDisplay + 56, {8, 12, 640, 480});
    st16(kDisplay + 10, 640);
    st16(kDisplay + 12, 480);
  }
  // Set in SetUp and used to see which message a screen sends itself: slot 39 receives button
  // messages, slot 40 the non-zero argument of the slot screen's button handler.
  FakeGuestFunction *slot39_, *slot40_;
};

// Covers construction from the base upwards, then the creators that allocate first. All of them
// build on the same block at kScreen, so each check must come before the next constructor
// overwrites it.
TEST_F(SaveScreensTest, ConstructorsSetTheirFields) {
  fake(guest_addr::ScreenObject_ctor, "ScreenObject_ctor");
  // On entry to Init364Block, ecx holds the address of the MenuScreen vtable and not the screen.
  fake(guest_addr::Init364Block, "Init364Block").does([](GuestContext& g, const FakeCall&) {
    EXPECT_EQ(ld32(g.g_ecx), guest_data::MenuScreen_vtable);
  });
  // Fills +340 to +479 with a pattern that is neither 0 nor all ones, so a field the constructor
  // fails to write shows up in the checks below.
  for (uint32_t off = 340; off < 480; off += 4) st32(kScreen + off, 0xDDDDDDDDu);
  EXPECT_EQ(call_this(SaveScreenBase_ctor, kScreen), 0);
  EXPECT_EQ(c.g_eax, kScreen);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ScreenObject_ctor", "Init364Block"}));
  EXPECT_EQ(ld32(kScreen), guest_data::SaveScreenBase_vtable);
  for (uint32_t off : {348u, 352u, 356u, 360u, 436u, 440u}) EXPECT_EQ(ld32(kScreen + off), 0u) << off;
  EXPECT_EQ(ld32(kScreen + 444), 0xFFFFFFFFu);
  EXPECT_EQ(call_this(MessageBoxScreen_ctor, kScreen), 0);
  EXPECT_EQ(ld32(kScreen), guest_data::MessageBoxScreen_vtable);
  for (uint32_t off : {448u, 456u, 460u, 464u}) EXPECT_EQ(ld32(kScreen + off), 0u) << off;
  EXPECT_EQ(ld32(kScreen + 452), 0xFFFFFFFFu);
  // The allocator hands back kScreen, so creators can be checked at the same offsets as the plain
  // constructors, and its recorded argument gives the object size.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kScreen);
  EXPECT_EQ(call_std(SaveSlotScreen_Create), 0);
  EXPECT_EQ(alloc.call(0).args[0], 472u);
  EXPECT_EQ(ld32(kScreen), guest_data::SaveSlotScreen_vtable);
  // The three handle words at +456 start as all ones, as do the two words before them; only +468
  // starts at 0.
  for (uint32_t off : {448u, 452u, 456u, 460u, 464u}) EXPECT_EQ(ld32(kScreen + off), 0xFFFFFFFFu) << off;
  EXPECT_EQ(ld32(kScreen + 468), 0u);
  struct Size {
    GuestFn fn;
    uint32_t size, vtable;
  } sizes[] = {{SaveScreenBase_Create, 448, guest_data::SaveScreenBase_vtable},
               {MessageBoxScreen_Create, 468, guest_data::MessageBoxScreen_vtable},
               {SavePanel_Create, 880, guest_data::SavePanel_vtable}};
  // SavePanel_Create has to stay last in the table, because the checks after the loop read the
  // panel's fields from the shared block.
  for (const Size& k : sizes) {
    alloc.clear();
    call_std(k.fn);
    EXPECT_EQ(alloc.call(0).args[0], k.size);
    EXPECT_EQ(ld32(kScreen), k.vtable);
  }
  // The panel holds a complete message box at +348, so the box's text id at +452 is found at panel
  // offset 800.
  EXPECT_EQ(ld32(kScreen + 348), guest_data::MessageBoxScreen_vtable);  // the panel's box
  EXPECT_EQ(ld32(kScreen + 348 + 452), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kScreen + 872), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kScreen + 876), 0u);
  // When allocation fails, the creator must return 0 and not construct an object at address 0.
  alloc.returns(0);
  call_std(SavePanel_Create);
  EXPECT_EQ(c.g_eax, 0u);
  // The small handle.
  auto& item = fake(guest_addr::PromptHandle_ctor, "StorageItem_ctor");
  alloc.returns(0x540000);
  EXPECT_EQ(call_std(SmallHandle_Create), 0);
  // The allocator's record already holds earlier creations here, so the newest call is taken
  // instead of call 0.
  EXPECT_EQ(alloc.calls().back().args[0], 8u);
  EXPECT_EQ(item.call(0).ecx, 0x540000u);
  EXPECT_EQ(ld32(0x540000), guest_data::SmallHandle_vtable);
}

// Each deleting destructor is run through one shared helper, whose callback checks the teardown
// calls that belong to that class.
TEST_F(SaveScreensTest, DestructorsAndGetters) {
  auto& release = fake(guest_addr::ResourceHandle_Release, "HandleRelease");
  auto& destruct = fake(guest_addr::ScreenBase_Destruct, "ScreenBase_Destruct");
  auto& forward = fake(guest_addr::ScreenObject_dtorForward, "dtorForward");
  auto& item_dtor = fake(guest_addr::PromptHandle_dtor, "StorageItem_dtor");
  // The slot screen must release its handle at +456 as well as destruct its base; the order
  // between the two is not checked.
  expect_deleting_dtor(SaveSlotScreen_DeletingDtor, guest_addr::MemFree, kScreen, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(release.calls().back().ecx, self + 456);
    EXPECT_EQ(destruct.calls().back().ecx, self);
  });
  expect_deleting_dtor(SavePanel_DeletingDtor, guest_addr::MemFree, kScreen, [&](uint32_t self, uint32_t) {
    // The embedded box has to be destructed before the panel that contains it. Counting back from
    // the end picks the last two calls whatever was recorded earlier.
    size_t n = destruct.count();
    EXPECT_EQ(destruct.call(n - 2).ecx, self + 348);
    EXPECT_EQ(destruct.call(n - 1).ecx, self);
  });
  expect_deleting_dtor(SaveScreenBase_DeletingDtor, guest_addr::MemFree, kScreen, [&](uint32_t self, uint32_t) {
    ASSERT_EQ(forward.count(), 1u);
    EXPECT_EQ(forward.call(0).ecx, self);
  });
  expect_deleting_dtor(SmallHandle_DeletingDtor, guest_addr::MemFree, kScreen, [&](uint32_t self, uint32_t) {
    ASSERT_EQ(item_dtor.count(), 1u);
    EXPECT_EQ(item_dtor.call(0).ecx, self);
  });
  struct Getter {
    GuestFn fn;
    uint32_t value;
  } getters[] = {{ClassDescriptorGetter24a60, guest_data::SmallHandle_ClassDescriptor},
                 {ClassDescriptorGetter26180, guest_data::ClassDescriptor_2F15DC},
                 {ClassDescriptorGetter261b0, guest_data::ClassDescriptor_2F162C},
                 {ClassDescriptorGetter26290, guest_data::ClassDescriptor_2F15EC},
                 {ClassDescriptorGetter263b0, guest_data::ClassDescriptor_2F15FC}};
  // These getters take no object and only return a fixed descriptor address in eax.
  for (const Getter& g : getters) {
    call_std(g.fn);
    EXPECT_EQ(c.g_eax, g.value);
  }
}

// While the screen is inactive, a result goes straight to MenuScreen_Finish. While it is active,
// the result is stored at +444 with the latch at +440 set, and a later result does not replace it:
// after 4 and then 5, the 4 stays.
TEST_F(SaveScreensTest, ResultsAreLatchedWhileActive) {
  auto& finish = fake(guest_addr::MenuScreen_Finish, "Finish").pops(4);
  st32(kScreen + 436, 0);
  EXPECT_EQ(call_this(SaveScreenBase_SetResult, kScreen, 3u), 4);
  EXPECT_EQ(finish.call(0).args[0], 3u);
  EXPECT_EQ(finish.call(0).ecx, kScreen);
  st32(kScreen + 436, 1);
  call_this(SaveScreenBase_SetResult, kScreen, 4u);
  call_this(SaveScreenBase_SetResult, kScreen, 5u);
  EXPECT_EQ(finish.count(), 1u);
  EXPECT_EQ(ld32(kScreen + 440), 1u);
  EXPECT_EQ(ld32(kScreen + 444), 4u);  // the first one stays
  // The latch is cleared by hand, since otherwise the earlier 4 would block the cancel result.
  st32(kScreen + 440, 0);
  // The argument 9 is ignored: the slot screen substitutes 6 both when latching and when finishing
  // at once.
  EXPECT_EQ(call_this(SaveSlotScreen_SetCancelResult, kScreen, 9u), 4);
  EXPECT_EQ(ld32(kScreen + 444), 6u);
  st32(kScreen + 436, 0);
  call_this(SaveSlotScreen_SetCancelResult, kScreen, 9u);
  EXPECT_EQ(finish.calls().back().args[0], 6u);
}

// Checks when a latched result is finally delivered, and which source wins when storage reports
// something of its own.
TEST_F(SaveScreensTest, InputStepFinishesOnStorageStatus) {
  auto& base = fake(guest_addr::MenuScreen_Step, "BaseInput").returns(0x31);
  auto& finish = fake(guest_addr::MenuScreen_Finish, "Finish").pops(4);
  uint32_t status = 0;
  uint8_t flag = 0;
  // The query answers in two ways: the status in eax and a separate flag byte written through its
  // pointer argument.
  fake(guest_addr::PromptController_QueryFlag, "ClearFlag").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.ecx, guest_data::SaveStorageObject);
    st8(k.args[0], flag);
    g.g_eax = status;
  });
  struct Case {
    uint32_t active, flags, status;
    uint8_t flag;
    uint32_t latched, latched_value;
    // A 64-bit type keeps "no call" apart from real results: 0xFFFFFFFD is stored as 4294967293,
    // so only the -1 marker is negative. By row: status 0 waits even with a latched 7; status -3
    // is itself the result; status 1 with the flag gives -5 ahead of the latched 7; status 1
    // without it gives 7; status 1 with nothing latched waits. The last two rows have status 2 on
    // an inactive screen and on one already closed, and neither finishes.
    int64_t finish;  // -1 = none
  } cases[] = {{1, 0, 0, 0, 1, 7, -1},          {1, 0, 0xFFFFFFFDu, 0, 0, 0, 0xFFFFFFFDu},
               {1, 0, 1, 1, 1, 7, 0xFFFFFFFBu}, {1, 0, 1, 0, 1, 7, 7},
               {1, 0, 1, 0, 0, 7, -1},          {0, 0, 2, 0, 0, 0, -1},
               {1, 2, 2, 0, 0, 0, -1}};
  for (const Case& k : cases) {
    // Written in memory order: active at +436, latch at +440, latched value at +444.
    put_words(kScreen + 436, {k.active, k.latched, k.latched_value});
    st32(kScreen + 416, k.flags);
    status = k.status;
    flag = k.flag;
    finish.clear();
    EXPECT_EQ(call_this(SaveScreenBase_HandleInput, kScreen), 0);
    // The base step's answer is returned unchanged, whether or not the screen finishes during the
    // call.
    EXPECT_EQ(c.g_eax, 0x31u);
    if (k.finish < 0) {
      EXPECT_EQ(finish.count(), 0u) << k.status;
    } else {
      ASSERT_EQ(finish.count(), 1u) << k.status;
      EXPECT_EQ(finish.call(0).args[0], static_cast<uint32_t>(k.finish));
    }
  }
  EXPECT_EQ(base.call(0).ecx, kScreen);
}

// Takes one box through reset, input, release and dismissal. The descriptor and text words set for
// input are still in place when dismissal is tested.
TEST_F(SaveScreensTest, MessageBoxMethods) {
  fake(guest_addr::ClearField112, "ClearField112").returns(1);
  put_words(kScreen + 404, {5, 6, 0, 0xF6, 9, 9});
  st32(kScreen + 440, 1);
  EXPECT_EQ(call_this(MessageBoxScreen_Reset, kScreen), 0);
  EXPECT_EQ(c.g_eax, 1u);
  // Reset clears the closed bit (2) and sets the open bit (1), leaving the other flags alone: 0xF6
  // becomes 0xF5.
  EXPECT_EQ(ld32(kScreen + 416), 0xF5u);
  for (uint32_t off : {420u, 424u, 444u}) EXPECT_EQ(ld32(kScreen + off), 0xFFFFFFFFu) << off;
  for (uint32_t off : {404u, 408u, 440u}) EXPECT_EQ(ld32(kScreen + off), 0u) << off;
  // Input: the confirm mask, else the cancel button for a box without descriptor and text.
  fake(guest_addr::MenuScreen_Step, "BaseInput").returns(0);
  uint32_t pressed = 0;
  // Returns the requested buttons that are also pressed, so the result depends on the mask the
  // routine asks for.
  fake(guest_addr::Input_TakeNewlyPressed, "Take").does([&](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] & pressed;
  });
  st32(kScreen + 412, 0x88000);
  st32(kScreen + 436, 0);
  put_words(kScreen + 448, {0, 0});
  struct Case {
    uint32_t pressed, text;
    int64_t message;
  } cases[] = {{0x8000, 0, 7}, {0x4000, 0, 5}, {0x4000, 0x22010009u, -1}, {0, 0, -1}};
  // 0x8000 lies within the confirm mask 0x88000 and sends 7. 0x4000 is outside it and sends 5, but
  // only while the text id is 0; with a text id set, the same press sends nothing.
  for (const Case& k : cases) {
    pressed = k.pressed;
    st32(kScreen + 452, k.text);
    slot39_->clear();
    call_this(MessageBoxScreen_HandleInput, kScreen);
    if (k.message < 0) {
      EXPECT_EQ(slot39_->count(), 0u);
    } else {
      ASSERT_EQ(slot39_->count(), 1u);
      EXPECT_EQ(slot39_->call(0).args[0], static_cast<uint32_t>(k.message));
    }
  }
  // Release frees the buffer.
  auto& free = fake(guest_addr::MemFree, "MemFree");
  auto& forward = fake(guest_addr::ScreenObject_ForwardRelease, "ForwardRelease");
  st32(kScreen + 460, 0x570000);
  st32(kScreen + 436, 1);
  call_this(MessageBoxScreen_Release, kScreen);
  EXPECT_EQ(free.call(0).args[0], 0x570000u);
  EXPECT_EQ(ld32(kScreen + 460), 0u);
  EXPECT_EQ(ld32(kScreen + 436), 0u);
  EXPECT_EQ(forward.call(0).ecx, kScreen);
  // The first release zeroes the buffer word, which is what keeps a second release from freeing
  // the same block twice.
  call_this(MessageBoxScreen_Release, kScreen);
  EXPECT_EQ(free.count(), 1u);
  // Dismiss.
  // Both ends take no arguments: the dismissal fills a slot without any and removes nothing.
  auto& dismiss = fake(guest_addr::MenuScreen_Show, "Dismiss");
  // Without a descriptor, dismissal continues in MenuScreen_Show; with one, it takes the button
  // presses first and then continues in EnsureDrawTarget. Seeing the test's own return address in
  // the callee shows that both are tail jumps.
  auto& owner = fake(guest_addr::ScreenObject_EnsureDrawTarget, "ReleaseOwner");
  EXPECT_EQ(call_this(MessageBoxScreen_Dismiss, kScreen), 0);
  EXPECT_EQ(dismiss.call(0).ecx, kScreen);
  EXPECT_EQ(dismiss.call(0).ret, kTestReturn);
  st32(kScreen + 448, 0x590000);
  // Drops the calls of the first dismissal, so the log compared next holds the second one alone.
  clear_calls();
  EXPECT_EQ(call_this(MessageBoxScreen_Dismiss, kScreen), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Take", "ReleaseOwner"}));
  EXPECT_EQ(owner.call(0).ecx, kScreen);
  EXPECT_EQ(owner.call(0).ret, kTestReturn);
}

// Follows the slot screen from opening, through choosing an item, to its button handling; the
// descriptor word at +448 is switched between zero and non-zero to reach each path.
TEST_F(SaveScreensTest, SlotScreenOpenStepAndButtons) {
  auto& build = fake(guest_addr::MenuScreen_Build, "Init");
  auto& hold = fake(guest_addr::TaskNode_AddHoldToDescendants, "HoldDescendants");
  struct Open {
    int32_t slot;
    uint32_t highlight;
  } opens[] = {{1, 2}, {2, 3}, {0, 1}, {-1, 1}};
  // The highlight is the selected slot plus one, so slot 2 gives 3; a selection of -1 falls back
  // to 1, the same as slot 0.
  for (const Open& k : opens) {
    st32(kSave + FrontEndSave::kSelectedSlot, static_cast<uint32_t>(k.slot));
    st32(kScreen + 180, 0xFF);
    EXPECT_EQ(call_this(SaveSlotScreen_Open, kScreen, 0u), 4);
    EXPECT_EQ(ld32(kScreen + 432), k.highlight) << k.slot;
  }
  // The flags start at 0xFF for each opening and end at 0x7F: only the built bit (0x80) is
  // cleared.
  EXPECT_EQ(ld32(kScreen + 180), 0x7Fu);
  EXPECT_EQ(ld32(kScreen + 372), guest_data::SlotChoiceTable);
  EXPECT_EQ(ld32(kScreen + 376), 3u);
  EXPECT_EQ(ld32(kScreen + 380), 200u);
  EXPECT_EQ(ld32(kScreen + 384), 200u);
  EXPECT_EQ(ld32(kScreen + 436), 1u);
  EXPECT_EQ(ld32(kScreen + 464), 0xFFFFFFFFu);
  EXPECT_EQ(build.call(0).ecx, kScreen);
  EXPECT_EQ(hold.call(0).ecx, kScreen);
  // Objects of empty slots are not stepped.
  auto& step = fake(guest_addr::MenuScreen_OnItemChosen, "Step").pops(4).returns(1);
  // The save data head begins at +652 of the save object and its slot words 68 bytes further on.
  // Slots 1 and 3 are filled; the zero marks slot 2 as empty.
  put_words(kSave + 652 + 68, {5, 0, 7});
  constexpr uint32_t kObject = 0x5A0000;
  st32(kScreen + 448, 0x5B0000);
  struct Step {
    uint32_t number;
    bool stepped;
  } steps[] = {{1, true}, {2, false}, {3, true}, {4, true}, {0, true}};
  // Only number 2 is refused, with 0 as the answer. Numbers 0 and 4 name no slot, so the
  // empty-slot test must not be applied to them.
  for (const Step& k : steps) {
    st32(kObject + 72, k.number);
    step.clear();
    EXPECT_EQ(call_this(SaveSlotScreen_Step, kScreen, kObject), 4);
    EXPECT_EQ(step.count(), k.stepped ? 1u : 0u) << k.number;
    EXPECT_EQ(c.g_eax, k.stepped ? 1u : 0u);
  }
  st32(kScreen + 448, 0);
  st32(kObject + 72, 2);
  call_this(SaveSlotScreen_Step, kScreen, kObject);
  // The last pass of the loop left one recorded call, and this call for the empty slot 2 adds the
  // second.
  EXPECT_EQ(step.count(), 2u);  // no descriptor: every object is stepped
  // Buttons: the table when the handle's flag bit is set.
  auto& base = fake(guest_addr::MenuScreen_HandleInput, "BaseButtons").pops(4);
  st32(kScreen + 464, 0);
  EXPECT_EQ(call_this(SaveSlotScreen_HandleButtons, kScreen, 3u), 4);
  EXPECT_EQ(base.call(0).args[0], 3u);
  st32(kScreen + 464, 1);
  st32(kScreen + 448, 0x5B0000);
  // The descriptor's 16-bit count limits the search to two entries of the table. Each entry is a
  // button mask followed by its message, so the third pair is there but out of reach.
  st16(0x5B0000 + 24, 2);
  put_words(guest_data::ButtonMessageTable, {0x1, 0x11, 0x2, 0x22, 0x4, 0x44});
  uint32_t pressed = 0x2;
  auto& take = fake(guest_addr::Input_TakeNewlyPressed, "Take").does([&](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] & pressed;
  });
  // Mask 0x1 does not match and mask 0x2 does, so message 0x22 goes out through slot 39.
  call_this(SaveSlotScreen_HandleButtons, kScreen, 0u);
  EXPECT_EQ(slot39_->call(0).args[0], 0x22u);
  call_this(SaveSlotScreen_HandleButtons, kScreen, 9u);
  // A non-zero argument is passed to slot 40. That 9 is the first call recorded there also shows
  // that the previous call, with argument 0, did not use the slot.
  EXPECT_EQ(slot40_->call(0).args[0], 9u);
  pressed = 0x4;  // beyond the two entries tested
  take.clear();
  slot39_->clear();
  call_this(SaveSlotScreen_HandleButtons, kScreen, 0u);
  EXPECT_EQ(slot39_->count(), 0u);
  // Two queries, one for each counted entry: the search tries both and stops at the count.
  EXPECT_EQ(take.count(), 2u);
  // The search returns an index, not a message: 0x4 matches the third entry, index 2, and a count
  // of 0 gives -1. The 0 bytes removed mean that the caller cleans up the two arguments.
  EXPECT_EQ(call_std(FindNewlyPressedEntry, static_cast<uint32_t>(guest_data::ButtonMessageTable), 3u), 0);
  EXPECT_EQ(c.g_eax, 2u);
  call_std(FindNewlyPressedEntry, static_cast<uint32_t>(guest_data::ButtonMessageTable), 0u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

// The slot screen's child update continues in the task node's: same object, same argument, and
// the caller's return address (a tail jump); its answer is the screen's.
TEST_F(SaveScreensTest, SlotScreenUpdatesItsChildrenAsATaskNode) {
  auto& update = fake(guest_addr::TaskNode_UpdateChildren, "UpdateChildren").pops(4).returns(7);
  // Cleared first so that the 7 checked below can only have come from the task node's routine.
  c.g_eax = 0;
  EXPECT_EQ(call_this(SaveSlotScreen_UpdateChildren, kScreen, 5u), 4);
  EXPECT_EQ(c.g_eax, 7u);
  ASSERT_EQ(update.count(), 1u);
  EXPECT_EQ(update.call(0).ecx, kScreen);
  EXPECT_EQ(update.call(0).args[0], 5u);
  EXPECT_EQ(update.call(0).ret, kTestReturn);
}

// Checks how the panel places itself, ties its embedded box to its own layout, and decides whether
// a message is shown as plain text or in the box.
TEST_F(SaveScreensTest, PanelLayoutAndMessages) {
  fake(guest_addr::ClearField112, "ClearField112").returns(1);
  st32(guest_data::OverlayObjectPtr, 0x5C0000);
  call_this(SavePanel_Attach, kScreen);
  EXPECT_EQ(ld32(kScreen + 188), 0x5C0000u);
  auto& reset = fake(guest_addr::ScreenObject_ResetLayout, "ResetLayout");
  // This is the layout mode of the embedded box (348 + 224). Starting from 1 shows that linking
  // adds bit 4 and does not overwrite the word: 1 becomes 5.
  st32(kScreen + 572, 1);
  call_this(SavePanel_LinkLayout, kScreen);
  // The box's two anchors, at 348 + 192 and 348 + 240, both point to the panel's anchor at +192,
  // so the box follows the panel's layout.
  EXPECT_EQ(ld32(kScreen + 540), kScreen + 192);
  EXPECT_EQ(ld32(kScreen + 588), kScreen + 192);
  EXPECT_EQ(ld32(kScreen + 572), 5u);
  EXPECT_EQ(ld32(kScreen + 620), 4u);
  EXPECT_EQ(reset.call(0).ecx, kScreen);
  auto& owner = fake(guest_addr::ScreenObject_EnsureDrawTarget, "ReleaseOwner");
  EXPECT_EQ(call_this(SavePanel_SetLayout, kScreen, 0x5D0000u), 4);
  EXPECT_EQ(owner.call(0).ecx, kScreen);
  EXPECT_EQ(ld32(kScreen + 224), 3u);
  EXPECT_EQ(floats_at(kScreen + 204, 2), (std::vector<float>{640.0f, 480.0f}));
  EXPECT_EQ(floats_at(kScreen + 216, 2), (std::vector<float>{1216.0f, 1216.0f}));
  // A plain message leaves the box alone.
  constexpr uint32_t kDescriptor = 0x5E0000;
  // Each word carries its own index, so the copied values reveal their source: 0x101 is the text
  // id at +4, 0x109 the text at +36 and 0x10D the fourteenth and last word.
  for (uint32_t i = 0; i < 14; ++i) st32(kDescriptor + 4 * i, 0x100 + i);
  st32(kDescriptor, 0);
  // A marker in the box's descriptor word; it must survive a message of kind 0.
  st32(kScreen + 348 + 448, 0xAB);
  auto& add = fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
  auto& insert = fake(guest_addr::ListInsert, "ListInsert").pops(8);
  EXPECT_EQ(call_this(SavePanel_ShowMessage, kScreen, kDescriptor), 4);
  EXPECT_EQ(ld32(kScreen + 872), 0x101u);
  EXPECT_EQ(ld32(kScreen + 876), 0x109u);
  EXPECT_EQ(ld32(kScreen + 816 + 4 * 13), 0x10Du);
  EXPECT_EQ(ld32(kScreen + 348 + 448), 0xABu);
  EXPECT_EQ(add.count(), 0u);
  // A message box.
  st32(kDescriptor, 2);
  call_this(SavePanel_ShowMessage, kScreen, kDescriptor);
  uint32_t box = kScreen + 348;
  // The box points to the panel's copy at +816, not to the caller's descriptor.
  EXPECT_EQ(ld32(box + 448), kScreen + 816);
  EXPECT_EQ(ld32(box + 452), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(box + 444), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(box + 192), kScreen + 192);
  EXPECT_EQ(ld32(box + 240), kScreen + 192);
  EXPECT_EQ(add.call(0).ecx, kScreen);
  EXPECT_EQ(add.call(0).args[0], box);
  EXPECT_EQ(add.call(0).args[1], 0x10u);
  // Adding the box as a child is not enough: its link at +140 must also go into the panel's list
  // at +124.
  EXPECT_EQ(insert.call(0).ecx, kScreen + 124);
  EXPECT_EQ(insert.call(0).args[0], box + 140);
  // The ids left by the plain message are reset, so the panel does not keep the old text alongside
  // the box.
  EXPECT_EQ(ld32(kScreen + 872), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kScreen + 876), 0u);
}

// A text id is resolved and printed with PrintBlock; with the id at -1, the text pointer at +876
// is printed with PrintBlockAlt.
TEST_F(SaveScreensTest, PanelDrawPrintsTheMessage) {
  fake(guest_addr::CopyVector56, "CopyVector56").pops(4).does([](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(g.g_ecx + 56 + 4 * i));
  });
  auto& begin = fake(guest_addr::TextRenderer_BeginPrint, "BeginPrint").pops(20);
  auto& resolve = fake(guest_addr::IdContainer_Resolve, "Resolve").pops(12).returns(0x5F0000);
  auto& block = fake(guest_addr::TextRenderer_PrintBlock, "PrintBlock").pops(4);
  auto& alt = fake(guest_addr::TextRenderer_PrintBlockAlt, "PrintBlockAlt").pops(4);
  auto& children = fake(guest_addr::TaskNode_UpdateChildren, "UpdateChildren").pops(4);
  st32(guest_data::TextIconPackage, 0x01000077);
  st32(kScreen + 872, 0x28000001);
  EXPECT_EQ(call_this(SavePanel_Draw, kScreen, kTarget), 4);
  EXPECT_EQ(begin.call(0).args[0], 0x01000077u);
  EXPECT_EQ(begin.call(0).args[1], 0x07000001u);
  EXPECT_EQ(begin.call(0).args[2], 0x80808080u);
  // The print area is the renderer's rectangle drawn in by 16 on each side: 8 + 16 = 24 and 12 +
  // 16 = 28 for the corner, 640 - 32 = 608 and 480 - 32 = 448 for the size.
  EXPECT_EQ(ld32(kTarget + 988), 24u);
  EXPECT_EQ(ld32(kTarget + 992), 28u);
  EXPECT_EQ(ld32(kTarget + 996), 608u);
  EXPECT_EQ(ld32(kTarget + 1000), 448u);
  EXPECT_EQ(resolve.call(0).ecx, guest_data::TextIdContainer);
  EXPECT_EQ(resolve.call(0).args[0], 0x28000001u);
  EXPECT_EQ(block.call(0).args[0], 0x5F0000u);
  // The panel's children are updated with the same draw target, so the embedded box is drawn by
  // the same call.
  EXPECT_EQ(children.call(0).ecx, kScreen);
  EXPECT_EQ(children.call(0).args[0], kTarget);
  st32(kScreen + 872, 0xFFFFFFFFu);
  st32(kScreen + 876, 0x5F1000);
  call_this(SavePanel_Draw, kScreen, kTarget);
  EXPECT_EQ(alt.call(0).args[0], 0x5F1000u);
  // An id that cannot be resolved prints nothing, and there is no fallback to the text pointer,
  // which is still set at this point.
  resolve.returns(0);
  st32(kScreen + 872, 5);
  block.clear();
  alt.clear();
  call_this(SavePanel_Draw, kScreen, kTarget);
  EXPECT_EQ(block.count() + alt.count(), 0u);
}

// The icon is drawn from one fixed record in guest data, so fields not rewritten by a draw keep
// their values from the draw before.
TEST_F(SaveScreensTest, SavingIconBlinksAndCentresOnThePoint) {
  constexpr uint32_t kPackage = 0x5A0000, kData = 0x5A1000, kRecord = 0x5A2000, kImage = 0x5A3000;
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(kPackage);
  st32(kPackage + 36, kData);
  auto& record = fake(guest_addr::Package_FindRecord196, "FindRecord").pops(4).returns(kRecord);
  st32(kRecord + 16, kImage);
  st16(kImage + 16, 48);
  st16(kImage + 18, 33);
  auto& draw = fake(guest_addr::SpriteQuad_Draw, "SpriteQuadDraw").pops(4);
  uint32_t rec = guest_data::SavingIconDrawRecord;
  std::vector<uint32_t> colours;
  // The draw adds one to the counter before testing it, so storing n - 1 makes it see n, and
  // colours[n - 1] belongs to counter n. Bit 0x10 selects the dim colour: it is clear at 15, set
  // at 16 and clear again at 32.
  for (uint32_t n = 1; n <= 33; ++n) {
    st32(guest_data::FrontEndSaveRequestCount, n - 1);
    call_std(DrawSavingIcon, kTarget, 10u, 50u);
    colours.push_back(ld32(rec));
  }
  EXPECT_EQ(colours[14], 0x80C0C0C0u);  // counter 15
  EXPECT_EQ(colours[15], 0x20808080u);  // counter 16
  EXPECT_EQ(colours[31], 0x80C0C0C0u);  // counter 32
  EXPECT_EQ(find.call(0).args[0], 0x01000028u);
  EXPECT_EQ(record.call(0).args[0], 0x0600003Eu);
  EXPECT_EQ(ld32(rec + 28), 0x060000F3u);
  EXPECT_EQ(ld32(rec + 32), 0x01000028u);
  EXPECT_EQ(ld32(rec + 36), kPackage);
  // The size is the image's plus 16 of padding: 48 gives 64 and 33 gives 49. Half of 49 is cut to
  // 24 when the icon is centred below.
  EXPECT_EQ(ld16(rec + 8), 64u);
  EXPECT_EQ(ld16(rec + 10), 49u);
  EXPECT_EQ(lds16(rec + 4), 64 - 32);   // 10 % of 640, minus half of 64
  EXPECT_EQ(lds16(rec + 6), 240 - 24);  // 50 % of 480, minus half of 49
  EXPECT_EQ(draw.call(0).ecx, rec);
  EXPECT_EQ(draw.call(0).args[0], kTarget);
  // A missing image keeps the size of the previous draw.
  record.returns(0);
  call_std(DrawSavingIcon, kTarget, 10u, 50u);
  EXPECT_EQ(ld16(rec + 8), 64u);
}

// Covers the small helpers the drawing code builds on: default records, image sizes, percentage
// rectangles and the highlight frame.
TEST_F(SaveScreensTest, SmallRecordsAndRectangles) {
  constexpr uint32_t kQuad = 0x5A0000;
  for (uint32_t off = 0; off < 40; off += 4) st32(kQuad + off, 0xDDDDDDDDu);
  call_this(SpriteQuad_Init, kQuad);
  EXPECT_EQ(ld32(kQuad), 0x80808080u);
  for (uint32_t off : {4u, 8u, 12u, 16u, 36u}) EXPECT_EQ(ld32(kQuad + off), 0u) << off;
  EXPECT_EQ(floats_at(kQuad + 20, 2), (std::vector<float>{1.0f, 1.0f}));
  EXPECT_EQ(ld32(kQuad + 28), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kQuad + 32), 0xFFFFFFFFu);
  constexpr uint32_t kItem = 0x5B0000;
  // The four arguments are not stored side by side: the first goes to +40, the others to +56, +60
  // and +64.
  EXPECT_EQ(call_this(TextItem_Init, kItem, 1u, 2u, 3u, 4u), 16);
  struct Field {
    uint32_t off, value;
  } fields[] = {{4, 0xFFFFFFFFu}, {8, 0}, {12, 0}, {16, guest_data::PanelHolder_DefaultDescriptor}, {20, 0x0100002Du},
                {24, 0xFFFFFFFFu}, {40, 1}, {44, 0x30}, {56, 2}, {60, 3}, {64, 4}};
  for (const Field& f : fields) EXPECT_EQ(ld32(kItem + f.off), f.value) << f.off;
  // Image size.
  constexpr uint32_t kPackage = 0x5C0000, kRecord = 0x5C1000;
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(kPackage);
  st32(kPackage + 36, 0x5C2000);
  auto& record = fake(guest_addr::Package_FindRecord196, "FindRecord").pops(4).returns(kRecord);
  st32(kRecord + 16, 0);
  // The 7 tells "set to 0" from "left alone": a record without an image object writes 0, while a
  // missing record or package leaves the old size in place.
  st16(kQuad + 8, 7);
  EXPECT_EQ(call_this(ImageSize_Query, kQuad, 0x01000028u, 0x06000001u), 8);
  EXPECT_EQ(ld16(kQuad + 8), 0u);  // no image object: 0
  record.returns(0);
  st16(kQuad + 8, 7);
  call_this(ImageSize_Query, kQuad, 0x01000028u, 0x06000001u);
  EXPECT_EQ(ld16(kQuad + 8), 7u);  // no record: unchanged
  find.returns(0);
  call_this(ImageSize_Query, kQuad, 0x01000028u, 0x06000001u);
  EXPECT_EQ(ld16(kQuad + 8), 7u);
  // Percent parts.
  constexpr uint32_t kRect = 0x5D0000, kOut = 0x5D1000;
  // With parts 40, 50, 60 and 33, x is 100 + 40% of 250 = 200, y is -100 + 49 (half of 99, cut),
  // width is 60% of 250 = 150 and height is 32.67 cut to 32. The negative y makes sure the origin
  // is handled as signed.
  put_words(kRect, {100, 0xFFFFFF9Cu, 250, 99});  // {100, -100, 250, 99}
  fake(guest_addr::Rect_Copy, "Rect_Copy").pops(4).does([](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) st32(g.g_ecx + 4 * i, ld32(k.args[0] + 4 * i));
    g.g_eax = g.g_ecx;
  });
  EXPECT_EQ(call_this(Rect_PercentSub, kRect, kOut, 40u, 50u, 60u, 33u), 20);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(ld32(kOut), 200u);
  EXPECT_EQ(lds32(kOut + 4), -100 + 49);
  EXPECT_EQ(ld32(kOut + 8), 150u);
  EXPECT_EQ(ld32(kOut + 12), 32u);  // 33 x 99 / 100 truncates
  // The highlight box.
  auto& frame = fake(guest_addr::ScreenObject_DrawGradientFrame, "GradientFrame").pops(32);
  EXPECT_EQ(call_std(DrawHighlightBox, 1u, 2u, 3u, 4u, kTarget), 20);
  // The draw target is passed last but becomes the object the frame is drawn on; colours, step
  // count and edge mask are fixed by the routine.
  EXPECT_EQ(frame.call(0).ecx, kTarget);
  std::vector<uint32_t> args(frame.call(0).args, frame.call(0).args + 8);
  EXPECT_EQ(args, (std::vector<uint32_t>{1, 2, 3, 4, 0x80000000u, 0x80208020u, 4, 15}));
}

// Splits one row into an icon centred at 34% of the width and 50% of the height, and a text area
// covering the right-hand 60%.
TEST_F(SaveScreensTest, IconAndNumberLine) {
  constexpr uint32_t kRect = 0x5D0000;
  put_words(kRect, {100, 200, 300, 80});
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0);  // no package: the size stays 0
  std::vector<uint32_t> quad;
  // The record is copied while the call is running, so the checks do not rely on it still being
  // intact afterwards.
  fake(guest_addr::SpriteQuad_Draw, "SpriteQuadDraw").pops(4).does([&](GuestContext& g, const FakeCall&) {
    for (uint32_t i = 0; i < 10; ++i) quad.push_back(ld32(g.g_ecx + 4 * i));
  });
  auto& print = fake(guest_addr::Crt_sprintf, "sprintf");
  fake(guest_addr::Rect_Copy, "Rect_Copy").pops(4).does([](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) st32(g.g_ecx + 4 * i, ld32(k.args[0] + 4 * i));
  });
  auto& alt = fake(guest_addr::TextRenderer_PrintBlockAlt, "PrintBlockAlt").pops(4);
  EXPECT_EQ(call_std(DrawIconAndNumber, kTarget, kRect, 0x06000010u, 7u, 9u), 20);
  ASSERT_EQ(quad.size(), 10u);
  EXPECT_EQ(quad[0], 0x80808080u);
  // Both coordinates share one word, y in the upper half and x in the lower: 34% of 300 is 102 and
  // half of 80 is 40.
  EXPECT_EQ(quad[1], (200u + 40u) << 16 | (100u + 102u));  // centre (202, 240), size 0
  EXPECT_EQ(quad[7], 0x06000010u);
  EXPECT_EQ(quad[8], 0x01000028u);
  EXPECT_EQ(print.call(0).args[0], guest_data::SaveIconTextBuffer);
  EXPECT_EQ(print.call(0).args[1], guest_data::IconNumberFormat);
  EXPECT_EQ(print.call(0).args[2], 7u);
  EXPECT_EQ(print.call(0).args[3], 9u);
  // The text starts at 100 + 40% of 300 = 220, is 60% of 300 = 180 wide, and takes the full height
  // of the row.
  EXPECT_EQ(ld32(kTarget + 988), 220u);
  EXPECT_EQ(ld32(kTarget + 992), 200u);
  EXPECT_EQ(ld32(kTarget + 996), 180u);
  EXPECT_EQ(ld32(kTarget + 1000), 80u);
  EXPECT_EQ(alt.call(0).args[0], guest_data::SaveIconTextBuffer);
}

// The menu screen's routines not there: each tail jump still removes the argument.
TEST_F(SaveScreensTest, UnresolvedBaseRoutinesStillRemoveTheArgument) {
  // Mapping a target to nullptr leaves the jump without a destination; the argument must still
  // come off, or the caller's stack would be 4 bytes out.
  for (uint32_t target : {guest_addr::MenuScreen_Finish, guest_addr::MenuScreen_OnItemChosen,
                          guest_addr::MenuScreen_HandleInput, guest_addr::TaskNode_UpdateChildren}) {
    map(target, nullptr);
  }
  // The state words steer each call to its base routine: inactive leads to Finish, no descriptor
  // to OnItemChosen, and a clear handle flag to HandleInput.
  st32(kScreen + 436, 0);
  EXPECT_EQ(call_this(SaveScreenBase_SetResult, kScreen, 3u), 4);
  st32(kScreen + 448, 0);
  EXPECT_EQ(call_this(SaveSlotScreen_Step, kScreen, 0x5A0000u), 4);
  st32(kScreen + 464, 0);
  EXPECT_EQ(call_this(SaveSlotScreen_HandleButtons, kScreen, 3u), 4);
  EXPECT_EQ(call_this(SaveSlotScreen_UpdateChildren, kScreen, 5u), 4);
}

}  // namespace save_screens_test
