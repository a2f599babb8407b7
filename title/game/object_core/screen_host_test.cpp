/*
 * Runs the screen-host routines on hand-laid guest memory, with the routines they call replaced by
 * fakes that record ECX, arguments and return address. The base fixture plants vtables whose slots
 * lead to such fakes, and the derived one adds a complete host ready for activation. Tests then
 * check the stored words, the calls made and the bytes each routine removes from the stack.
 * Offsets are written as plain numbers instead of the header's constants, so a changed constant
 * shows up as a failure.
 */
#include "title/game/object_core/screen_host.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace screen_host_test {

// The objects lie 0x10000 apart with their vtables 0x1000 above them, so the highest offset used,
// 1252 in the picture, reaches neither a vtable nor a neighbour.
constexpr uint32_t kHost = 0x500000;
constexpr uint32_t kItem = 0x510000;
constexpr uint32_t kItemVtable = 0x511000;
constexpr uint32_t kPicture = 0x520000;
constexpr uint32_t kPicVtable = 0x521000;
constexpr uint32_t kOverlay = 0x530000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharVtable = 0x541000;
constexpr uint32_t kGroup = 0x550000;

// Shared ground for the tests: an item, a picture and a character with working vtables, but a host
// whose fields each test fills in itself.
class ScreenHostTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kItem, kItemVtable);
    // Slot 4 of the item's vtable, 4 * 4 = 16 bytes in; the same handler serves Update and
    // Deactivate.
    st32(kItemVtable + 16, 0x7A0000);
    st32(kPicture, kPicVtable);
    // Slot 0, reached when Deactivate deletes the picture.
    st32(kPicVtable, 0x7A0100);
    st32(kChar, kCharVtable);
    st32(kCharVtable + 4 * 126, 0x7A0200);
    // Each fake has to remove the stack bytes its callers push, here one 4-byte argument, or the
    // stack would be off after the call.
    attach_ = &fake(guest_addr::ScreenObject_Attach, "Attach").pops(4);
    hide_ = &fake(0x7A0000, "Hide").pops(4);
    del_ = &fake(0x7A0100, "DeletePicture").pops(4);
    hold_ = &fake(0x7A0200, "Hold").pops(4);
    // The answer goes through the pointer in the second argument while EAX is 1 in both cases, so
    // code that read EAX as the flag would fail these tests.
    flags_ = &fake(guest_addr::TestProgressFlag, "Test").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      st32(k.args[1], flag_set_ ? 1 : 0);
      g.g_eax = 1;
    });
    set_ = &fake(guest_addr::SetProgressFlag, "Set").pops(4);
    clear_ = &fake(guest_addr::ClearProgressFlag, "Clear").pops(4);
  }
  FakeGuestFunction *attach_, *hide_, *del_, *hold_, *flags_, *set_, *clear_;
  // One answer for every flag id; the tests check the id that was asked separately, through the
  // recorded arguments.
  bool flag_set_ = false;
};

// Covers both constructors, the tail-jumping destructor, a failed creation and the host's one-time
// creation of its item.
TEST_F(ScreenHostTest, PictureAndItemConstruction) {
  auto& base = fake(guest_addr::RenderTextureView_Construct, "ViewCtor");
  EXPECT_EQ(call_this(PictureSurface_Construct, kPicture), 0);
  EXPECT_EQ(c.g_eax, kPicture);
  EXPECT_EQ(base.call(0).ecx, kPicture);
  EXPECT_EQ(ld32(kPicture), guest_data::PictureSurface_vtable);
  std::vector<uint32_t> w;
  // Six consecutive words, from 1232 to 1252: the surface's width and height, then the rectangle's
  // x, y, width and height.
  for (uint32_t off = 1232; off <= 1252; off += 4) w.push_back(ld32(kPicture + off));
  EXPECT_EQ(w, (std::vector<uint32_t>{512, 512, 0, 0, 640, 480}));
  EXPECT_EQ(ld32(kPicture + 120), 0x800000F0u);
  auto& dtor = fake(guest_addr::RenderTextureView_Destruct, "ViewDtor");
  call_this(PictureSurface_Destruct, kPicture);
  // The fake sees the test's own return address, which holds only if the destructor jumps to the
  // base instead of calling it.
  EXPECT_EQ(dtor.call(0).ret, kTestReturn);
  auto& item_base = fake(guest_addr::ScreenItemB_Construct, "ItemCtor");
  call_this(LinkedScreenItem_Construct, kItem);
  EXPECT_EQ(c.g_eax, kItem);
  EXPECT_EQ(item_base.call(0).ecx, kItem);
  EXPECT_EQ(ld32(kItem), guest_data::LinkedScreenItem_vtable);
  EXPECT_EQ(ld32(kItem + 384), 19u);
  EXPECT_EQ(ld32(kItem + 356), guest_data::LinkedScreenItemMember_vtable);
  EXPECT_EQ(ld32(kItem + 364), 0x61000045u);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  // With the allocator answering 0, EAX must be 0 and no constructor may touch the missing block.
  call_std(LinkedScreenItem_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 396u);
  // The host makes its item once.
  alloc.returns(kItem);
  EXPECT_EQ(call_this(ScreenHostSmallObject_EnsureScreenItem, kHost), 0);
  EXPECT_EQ(c.g_eax, kItem);
  call_this(ScreenHostSmallObject_EnsureScreenItem, kHost);
  // One allocation came from the failed Create and one from the first Ensure; the second Ensure
  // added none.
  EXPECT_EQ(alloc.count(), 2u);
}

TEST_F(ScreenHostTest, SetSourceChoosesTheModeAndLinks) {
  // A stale mode of 7 makes the expected 0 below prove that SetSource really wrote it.
  st32(kItem + 384, 7);
  EXPECT_EQ(call_this(LinkedScreenItem_SetSource, kItem, kPicture), 4);
  EXPECT_EQ(ld32(kItem + 388), kPicture);
  EXPECT_EQ(ld32(kItem + 384), 0u);
  EXPECT_EQ(attach_->call(0).ecx, kItem);
  // The picture was pushed as the argument, yet Attach receives 0, because SetSource clears the
  // slot before jumping.
  EXPECT_EQ(attach_->call(0).args[0], 0u);
  EXPECT_EQ(attach_->call(0).ret, kTestReturn);
  call_this(LinkedScreenItem_SetSource, kItem, 0u);
  EXPECT_EQ(ld32(kItem + 384), 19u);
  map(guest_addr::ScreenObject_Attach, nullptr);  // nothing there: still removes 4
  EXPECT_EQ(call_this(LinkedScreenItem_SetSource, kItem, kPicture), 4);
}

TEST_F(ScreenHostTest, PrepareNotesTheEntryAndMakesThePicture) {
  // Registry slots 3 and 4 hold the host itself and another object, one for each outcome of the
  // entry check.
  put_words(guest_data::SmallObjectRegistry + 4 * 3, {kHost, 0x560000});
  st32(guest_data::GameProgressAreaIndex, 3);
  st32(guest_data::GameStateInGameKeysEnabled, 1);
  fake(guest_addr::MemAlloc, "MemAlloc").returns(kPicture);
  fake(guest_addr::RenderTextureView_Construct, "ViewCtor");
  fake(guest_addr::ClearField112, "Clear112").returns(1);
  // A leftover value, so that the later 0 must come from Prepare.
  st32(kHost + 300, 9);
  EXPECT_EQ(call_this(ScreenHostSmallObject_Prepare, kHost), 0);
  // The 1 is the faked ClearField112's answer passing through.
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kHost + 300), 0u);  // the entry is the host itself
  EXPECT_EQ(ld32(kHost + 304), kPicture);
  EXPECT_EQ(ld32(guest_data::GameStateInGameKeysEnabled), 0u);
  st32(guest_data::GameProgressAreaIndex, 4);
  call_this(ScreenHostSmallObject_Prepare, kHost);
  EXPECT_EQ(ld32(kHost + 300), 0x560000u);
}

// A host with every optional part present, so that each test can remove or change just the part it
// is about.
class HostActivateTest : public ScreenHostTest {
 protected:
  void SetUp() override {
    ScreenHostTest::SetUp();
    st32(guest_data::OverlayObjectPtr, kOverlay);
    st32(kHost + 120, 0x570000);
    st32(kHost + 296, kItem);
    st32(kHost + 304, kPicture);
    // The faked CreateSurface writes nothing, so the surface word is planted here for the record
    // call to pass on.
    st32(kPicture + 1224, 0x580000);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::GameStateInGameScreen, kGroup);
    // 99 is the highest total that does not show the picture by itself.
    total_ = &fake(guest_addr::GameProgress_ComputeTotal, "Total").returns(99);
    array_ = &fake(guest_addr::SceneObject_EnsureSubObject96, "Array").returns(0x590000);
    fake(guest_addr::RenderTextureView_CreateSurface, "CreateSurface").returns(1);
    record_ = &fake(guest_addr::KeyedArray16_SetRecord, "SetRecord").pops(8);
    fake(guest_addr::ScreenGroup_ApplyOp1, "Op1").pops(4);
    shown_ = &fake(guest_addr::ScreenGroup_SetHeldBack, "Shown").pops(8);
    fake(guest_addr::SmallObject_Activate23d90, "Base");
  }
  // Runs one activation from a clean state and reports whether the picture was handed over. The
  // call log and the handed mark are reset first, so counts and results belong to this activation
  // alone.
  bool shown() {
    clear_calls();
    st32(kPicture + 1228, 0);
    EXPECT_EQ(call_this(ScreenHostSmallObject_Activate, kHost), 0);  // the base's answer: none
    return ld32(kPicture + 1228) == 1;
  }
  FakeGuestFunction *total_, *array_, *record_, *shown_;
};

// Tries each of the three conditions alone, after a run in which none of them holds.
TEST_F(HostActivateTest, ProgressDecidesTheShowing) {
  EXPECT_FALSE(shown());
  EXPECT_EQ(attach_->call(0).ecx, kItem);
  EXPECT_EQ(ld32(kItem + 384), 19u);
  EXPECT_EQ(set_->count(), 0u);
  total_->returns(100);
  EXPECT_TRUE(shown());
  // Back below the bound, so that only the flag can be the reason for the next showing.
  total_->returns(99);
  flag_set_ = true;
  EXPECT_TRUE(shown());
  EXPECT_EQ(flags_->call(0).args[0], 0x44000194u);
  flag_set_ = false;
  st8(guest_data::PictureAlwaysShown, 1);
  EXPECT_TRUE(shown());
}

TEST_F(HostActivateTest, ShowingFadesFlagsAndHandsTheSurface) {
  total_->returns(150);
  EXPECT_TRUE(shown());
  // The ramp's value and rate lie at 624 and 628 in the overlay; the count follows at 632.
  EXPECT_EQ(floats_at(kOverlay + 624, 2), (std::vector<float>{1.0f, 0.05f}));
  EXPECT_EQ(ld32(kOverlay + 632), 0u);
  EXPECT_EQ(set_->call(0).args[0], 0x44000156u);
  EXPECT_EQ(clear_->call(0).args[0], 0x44000157u);
  EXPECT_EQ(array_->call(0).ecx, 0x570000u);
  EXPECT_EQ(record_->call(0).ecx, 0x590000u);
  EXPECT_EQ(record_->call(0).args[0], 0x06000094u);
  EXPECT_EQ(record_->call(0).args[1], 0x580000u);
  EXPECT_EQ(ld32(kPicture + 120), 0x80000000u);
  EXPECT_EQ(ld32(kItem + 388), kPicture);
  EXPECT_EQ(hold_->call(0).args[0], 1u);
  EXPECT_EQ(shown_->call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(shown_->call(0).args[1], 1u);
  // No array: flags and fade, nothing shown; no overlay: no fade written.
  array_->returns(0);
  st32(guest_data::OverlayObjectPtr, 0);
  EXPECT_FALSE(shown());
  // The log was cleared by shown(), so this single call shows that the flag is set even when no
  // array exists.
  EXPECT_EQ(set_->count(), 1u);
  // No item, no character, no group: skipped.
  st32(kHost + 296, 0);
  st32(guest_data::ActiveCharacter, 0);
  st32(guest_data::GameStateInGameScreen, 0);
  total_->returns(0);
  shown();
  // The full log proves that every optional call was left out; the base activation still runs
  // last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Test", "Total", "Base"}));
}

// Takes the update through four stages: no request, a request before the item is linked, the same
// with flag bit 0 set, and a request with the item linked.
TEST_F(ScreenHostTest, UpdateEndsTheShowingOnceAskedAndLinked) {
  st32(guest_data::OverlayObjectPtr, kOverlay);
  st32(kHost + 296, kItem);
  fake(guest_addr::SmallObject_Update23120, "Base").returns(3);
  auto& directed = fake(guest_addr::Ramp_SetDirected, "Directed").pops(4);
  call_this(ScreenHostSmallObject_Update, kHost);
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_EQ(flags_->call(0).args[0], 0x44000157u);
  EXPECT_EQ(hide_->count(), 0u);
  flag_set_ = true;
  call_this(ScreenHostSmallObject_Update, kHost);  // not linked yet: hidden
  EXPECT_EQ(hide_->call(0).args[0], 0u);
  st8(kItem + 60, 1);
  call_this(ScreenHostSmallObject_Update, kHost);
  // Still the one call from the update before: with bit 0 set the hide slot is not called again.
  EXPECT_EQ(hide_->count(), 1u);
  // State 4 and a non-zero link, at offsets 88 and 92, are the two words that let the showing end.
  put_words(kItem + 88, {4, 1});
  st32(kItem + 388, kPicture);
  call_this(ScreenHostSmallObject_Update, kHost);
  EXPECT_EQ(directed.call(0).ecx, kOverlay + 624);
  EXPECT_EQ(directed.call(0).arg_f32(0), 0.05f);
  EXPECT_EQ(ld32(kItem + 384), 19u);
  EXPECT_EQ(ld32(kItem + 388), 0u);
  // The request flag is cleared first and the shown flag second.
  EXPECT_EQ(clear_->call(0).args[0], 0x44000157u);
  EXPECT_EQ(clear_->call(1).args[0], 0x44000156u);
}

TEST_F(ScreenHostTest, DeactivateReleasesItemAndPictureThenCloses) {
  st32(kHost + 296, kItem);
  st32(kHost + 304, kPicture);
  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::GameStateInGameScreen, kGroup);
  auto& shown = fake(guest_addr::ScreenGroup_SetHeldBack, "Shown").pops(8);
  auto& close = fake(guest_addr::SmallObject_Close, "Close").returns(5);
  EXPECT_EQ(call_this(ScreenHostSmallObject_Deactivate, kHost), 0);
  // The 5 is the faked Close's answer, left in EAX by the tail jump.
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(close.call(0).ecx, kHost);
  EXPECT_EQ(close.call(0).ret, kTestReturn);
  EXPECT_EQ(ld32(kItem + 60) & 8, 8u);
  EXPECT_EQ(ld32(kHost + 296), 0u);
  EXPECT_EQ(ld32(kHost + 304), 0u);
  EXPECT_EQ(del_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(guest_data::GameStateInGameKeysEnabled), 1u);
  EXPECT_EQ(shown.call(0).args[1], 0u);
  EXPECT_EQ(hold_->call(0).args[0], 0u);
  // Without an item the picture stays.
  st32(kHost + 304, kPicture);
  call_this(ScreenHostSmallObject_Deactivate, kHost);
  EXPECT_EQ(ld32(kHost + 304), kPicture);
  // The count is still the one from the first run, so the second deletion never happened.
  EXPECT_EQ(del_->count(), 1u);
}

}  // namespace screen_host_test
