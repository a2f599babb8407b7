/*
 * Runs the two browse items, over 16-byte and 12-byte entries, against guest memory with the
 * engine calls replaced by fakes. The fixture wires an item to a group, a viewer and an entry
 * array. A test fills that array, calls Init and then Step, and checks the item's fields and the
 * arguments the fakes recorded. Step builds on the count and cursor that Init leaves in the item,
 * so most tests run Init first.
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
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace viewer_browse_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kGroup = 0x510000;
constexpr uint32_t kViewer = 0x520000;
constexpr uint32_t kEntries = 0x530000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kCloseSlot = 0x541000;

class ViewerBrowseTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kItem + 788, kGroup);
    guest_fill32(kVtable, 0u, 8);
    // Byte 16 is slot 4 of the group's vtable, the one Step calls to close. The other slots stay
    // 0.
    st32(kVtable + 16, kCloseSlot);
    st32(kGroup, kVtable);
    close_ = &fake(kCloseSlot, "Close").pops(4);
    // The reference must already hold its vtable and the -1 word when the bind is called. A result
    // of 0 stands for a package that could not be bound.
    bind_ = &fake(guest_addr::PackageEntryRef_BindByKey, "Bind").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(ld32(k.ecx), guest_data::PackageEntryRef_vtable);
          EXPECT_EQ(ld32(k.ecx + 8), 0xFFFFFFFFu);
          g.g_eax = bound_ ? 0x5F0000u : 0u;
        });
    // Reads n_ when called, so entries() can set the count after SetUp has installed the fake.
    fake(guest_addr::PackageEntryRef_GetItemWord, "Count").pops(4).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = n_; });
    fake(guest_addr::PackageEntryRef_GetItem, "Entries").pops(4).returns(kEntries);
    find_ = &fake(guest_addr::ScreenItemB_FindElementByKey, "Find").pops(4).returns(kViewer);
    rebind_ = &fake(guest_addr::ScreenObject_Rebind, "Rebind").pops(12).returns(1);
    fake(guest_addr::ClearField112, "Start").returns(1);
    // Only the bits the caller asks for come back, so one press_ value can answer separate queries
    // for the previous, next and back masks.
    pressed_ = &fake(guest_addr::Input_TakeNewlyPressed, "Pressed").does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] & press_; });
    fake(guest_addr::Sound_Start, "Click");
    fake(guest_addr::ScreenObject_SetWord652, "SubId").pops(4);
    fake(guest_addr::ScreenItem_Animate, "Animate").returns(9);
    guest_write_string(guest_data::ViewerCounterFormat, "%d/%d");
  }
  // Entries of `size` bytes: {asset 0xA0+i, arg 0xB0+i / item 0xC0+i, hidden flag}.
  void entries(uint32_t size, const std::vector<bool>& hidden) {
    n_ = static_cast<uint32_t>(hidden.size());
    for (uint32_t i = 0; i < n_; ++i) {
      uint32_t e = kEntries + size * i;
      // The 16-byte layout has an extra argument word after the asset, which moves the item ID
      // from offset 4 to 8 and the flags from 8 to 12.
      if (size == 16) {
        put_words(e, {0xA0 + i, 0xB0 + i, 0xC0 + i, hidden[i] ? 1u : 0u});
      } else {
        put_words(e, {0xA0 + i, 0xC0 + i, hidden[i] ? 1u : 0u});
      }
    }
  }
  std::string counter() { return guest_string(kItem + 824); }
  bool bound_ = true;
  uint32_t n_ = 0;
  uint32_t press_ = 0;
  FakeGuestFunction *close_, *bind_, *find_, *rebind_, *pressed_;
};

// The 16-byte variant is four bytes larger because its pending byte sits at 844, where the other
// variant ends.
TEST_F(ViewerBrowseTest, CreatorsAllocateTheirSize) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kItem);
  fake(guest_addr::ScreenItemA_Construct, "Construct").returns(kItem);
  for (auto [fn, size, vtable] : {std::tuple<GuestFn, uint32_t, uint32_t>{ViewerBrowseItem16_Create, 848,
                                                                          guest_data::ViewerBrowseItem16_vtable},
                                  {ViewerBrowseItem12_Create, 844, guest_data::ViewerBrowseItem12_vtable}}) {
    call_std(fn);
    EXPECT_EQ(c.g_eax, kItem);
    EXPECT_EQ(alloc.calls().back().args[0], size);
    EXPECT_EQ(ld32(kItem), vtable);
  }
  // The Construct fake would still return kItem, so a result of 0 shows that a failed allocation
  // is passed on as null.
  alloc.returns(0);
  call_std(ViewerBrowseItem12_Create);
  EXPECT_EQ(c.g_eax, 0u);
}

// Entry 0 is hidden here, yet Init shows it: the viewer gets item 0xC0, asset 0xA0 and argument
// 0xB0. Hiding affects only the count, which is 2 of 4.
TEST_F(ViewerBrowseTest, Init16ShowsEntryZeroAndCountsListed) {
  entries(16, {true, false, false, true});
  EXPECT_EQ(call_this(ViewerBrowseItem16_Init, kItem), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(bind_->calls()[0].args[0], 0x01000029u);
  EXPECT_EQ(bind_->calls()[0].args[1], 0x1400002Eu);
  EXPECT_EQ(find_->calls()[0].ecx, kGroup);
  EXPECT_EQ(find_->calls()[0].args[0], 0x6100000Bu);
  ASSERT_EQ(rebind_->calls().size(), 1u);
  EXPECT_EQ(rebind_->calls()[0].ecx, kViewer);
  EXPECT_EQ(std::vector<uint32_t>(rebind_->calls()[0].args, rebind_->calls()[0].args + 3),
            (std::vector<uint32_t>{0xC0, 0xA0, 0xB0}));
  EXPECT_EQ(floats_at(kViewer + 428, 4), (std::vector<float>{640.0f, 900.0f, 10.0f, 5.0f}));
  EXPECT_EQ(ld32(kItem + 816), 2u);
  EXPECT_EQ(ld32(kItem + 820), 0u);
  // The pending byte makes the first Step bind again, this time by the listed rule.
  EXPECT_EQ(ld8(kItem + 844), 1u);
  // With this byte set, hidden entries count as listed too, so the same four entries give 4
  // instead of 2.
  st8(guest_data::PictureAlwaysShown, 1);
  call_this(ViewerBrowseItem16_Init, kItem);
  EXPECT_EQ(ld32(kItem + 816), 4u);
}

TEST_F(ViewerBrowseTest, Init12GivesTheViewerItsOwnSurface) {
  // The fake stores a surface at viewer + 288, as the attach would. Finding that value at + 188
  // afterwards proves that Init copies it after the attach, not before.
  auto& surface = fake(guest_addr::ScreenObject_AttachSurface, "Surface").pops(4).does(
      [this](GuestContext&, const FakeCall& k) { st32(k.ecx + 288, 0x5E0000); });
  st32(guest_data::OverlayObjectPtr, 0x5D0000);
  entries(12, {false, false, false});
  call_this(ViewerBrowseItem12_Init, kItem);
  EXPECT_EQ(bind_->calls()[0].args[1], 0x1400002Fu);
  // A 12-byte entry has no argument word, so -1 is passed in its place.
  EXPECT_EQ(std::vector<uint32_t>(rebind_->calls()[0].args, rebind_->calls()[0].args + 3),
            (std::vector<uint32_t>{0xC0, 0xA0, 0xFFFFFFFFu}));
  EXPECT_EQ(surface.calls()[0].ecx, kViewer);
  EXPECT_EQ(surface.calls()[0].args[0], 0x5D0000u);
  EXPECT_EQ(ld32(kViewer + 188), 0x5E0000u);
  EXPECT_EQ(ld32(kItem + 816), 3u);
}

TEST_F(ViewerBrowseTest, UnboundPackageLeavesCountZero) {
  bound_ = false;
  // A stale count of 5 shows that Init resets the field even when the bind fails.
  st32(kItem + 816, 5);
  call_this(ViewerBrowseItem16_Init, kItem);
  EXPECT_EQ(ld32(kItem + 816), 0u);
  EXPECT_TRUE(rebind_->calls().empty());
  // Cleared by hand so that Step has no rebind waiting and only the counter and the return value
  // are tested.
  st8(kItem + 844, 0);
  EXPECT_EQ(call_this(ViewerBrowseItem16_Step, kItem), 0);
  EXPECT_EQ(c.g_eax, 9u);
  // The counter prints cursor + 1, so an empty list reads 1/0. The item's sub text then points at
  // its own buffer at + 824.
  EXPECT_EQ(counter(), "1/0");
  EXPECT_EQ(ld32(kItem + 676), kItem + 824);
}

TEST_F(ViewerBrowseTest, StepMovesCursorAndRebindsListedEntry) {
  // With entry 0 hidden, listed positions 0, 1 and 2 are entries 1, 2 and 3.
  entries(16, {true, false, false, false});
  call_this(ViewerBrowseItem16_Init, kItem);
  // First step applies the pending entry with the listed rule: listed entry 0 is entry 1.
  call_this(ViewerBrowseItem16_Step, kItem);
  EXPECT_EQ(rebind_->calls().back().args[0], 0xC1u);
  EXPECT_EQ(ld8(kItem + 844), 0u);
  EXPECT_EQ(counter(), "1/3");
  // Listed position 2 is entry 3, hence item 0xC3 and the counter 3/3.
  press_ = 0x44;  // previous from 0 wraps to 2
  call_this(ViewerBrowseItem16_Step, kItem);
  EXPECT_EQ(ld32(kItem + 820), 2u);
  EXPECT_EQ(rebind_->calls().back().args[0], 0xC3u);
  EXPECT_EQ(counter(), "3/3");
  press_ = 0x88;  // next from 2 wraps to 0
  call_this(ViewerBrowseItem16_Step, kItem);
  EXPECT_EQ(ld32(kItem + 820), 0u);
  // From 0, previous alone gives 2. If next were applied as well, the cursor would be back at 0.
  press_ = 0xCC;  // both: only previous counts
  call_this(ViewerBrowseItem16_Step, kItem);
  EXPECT_EQ(ld32(kItem + 820), 2u);
  size_t rebinds = rebind_->calls().size();
  // Without a press and with the pending byte already cleared, Step must leave the viewer's
  // binding alone.
  press_ = 0;
  call_this(ViewerBrowseItem16_Step, kItem);
  EXPECT_EQ(rebind_->calls().size(), rebinds);
  EXPECT_TRUE(close_->calls().empty());
}

// The 12-byte item has no pending byte, so the hidden entry 0 that Init bound stays on the viewer
// through a Step without a press.
TEST_F(ViewerBrowseTest, Step12KeepsEntryZeroUntilAPress) {
  fake(guest_addr::ScreenObject_AttachSurface, "Surface").pops(4);
  entries(12, {true, false});
  call_this(ViewerBrowseItem12_Init, kItem);
  EXPECT_EQ(rebind_->calls().back().args[0], 0xC0u);
  call_this(ViewerBrowseItem12_Step, kItem);
  EXPECT_EQ(rebind_->calls().size(), 1u);
  // The cursor goes from 0 to 1 and wraps to 0 because the count is 1. The viewer still changes,
  // as listed position 0 is entry 1, item 0xC1.
  press_ = 0x88;
  call_this(ViewerBrowseItem12_Step, kItem);
  EXPECT_EQ(ld32(kItem + 820), 0u);  // one listed entry: wraps back
  EXPECT_EQ(rebind_->calls().back().args[0], 0xC1u);
  EXPECT_EQ(rebind_->calls().back().args[2], 0xFFFFFFFFu);
}

// Step runs without Init here: the close request needs the group pointer from SetUp, not a bound
// entry. It goes to the group itself with argument 0.
TEST_F(ViewerBrowseTest, BackButtonAsksTheGroupToClose) {
  press_ = 0x8000;
  call_this(ViewerBrowseItem12_Step, kItem);
  ASSERT_EQ(close_->calls().size(), 1u);
  EXPECT_EQ(close_->calls()[0].ecx, kGroup);
  EXPECT_EQ(close_->calls()[0].args[0], 0u);
}

}  // namespace viewer_browse_test
