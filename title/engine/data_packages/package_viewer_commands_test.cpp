/*
 * Sends menu codes to the package viewer's command handler and checks the viewer fields it writes
 * and the engine functions it calls. Those functions are replaced by fakes that count calls and
 * keep their arguments, so a test issues a code and then reads guest memory and the fakes. One
 * fixture supplies a renderer, an asset manager and a deletable preview item, and a derived one
 * adds the fakes that a change of package needs. Within a test the commands build on each other,
 * because the viewer's state carries over from one to the next.
 */
#include <string>
#include <vector>

#include "title/engine/data_packages/data_package_testing.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"

namespace package_viewer_commands_test {

constexpr uint32_t kViewer = 0x3200000;
constexpr uint32_t kRenderer = 0x3300000;
constexpr uint32_t kRendererVt = 0x3310000;
constexpr uint32_t kManager = 0x3320000;  // the asset manager
constexpr uint32_t kItem = 0x3330000;
constexpr uint32_t kItemVt = 0x3340000;
constexpr uint32_t kFile = 0x3400000;
constexpr uint32_t kDp = 0x3410000;

namespace V = PackageViewer;

class ViewerCommandsTest : public DataPackageFixture {
 protected:
  void SetUp() override {
    DataPackageFixture::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    // Only slots 14 and 15 of the renderer's table, at byte offsets 56 and 60, lead to fakes. The
    // other slots stay zero, so a handler that called one of them would not reach a prepared
    // function.
    std::vector<uint32_t> slots(16, 0);
    slots[14] = 0x3350000;
    slots[15] = 0x3350100;
    for (uint32_t i = 0; i < 16; ++i) st32(kRendererVt + 4 * i, slots[i]);
    put_object(kRenderer, kRendererVt);
    // The two halves at +10 and +12 are the extents from which the package information window's
    // rectangle is derived, see the 632 and 442 expected further down.
    st16(kRenderer + 10, 640);
    st16(kRenderer + 12, 480);
    fake(0x3350000, "Slot14");
    fake(0x3350100, "Slot15");
    st32(guest_data::ActiveAssetManager, kManager);
    release_objects_ = &fake(guest_addr::AssetManager_UnloadAll, "ReleaseObjects");
    put_vtable(kItemVt, {0x3360000});
    // The fake removes 4 bytes, the one stack argument of the delete call, as the real callee
    // would. Without pops the guest stack would be off after the call.
    item_delete_ = &fake(0x3360000, "ItemDelete").pops(4);
    put_object(kItem, kItemVt);
    rebuild_ = &fake(guest_addr::PackageViewer_RebuildPage, "RebuildPage");
    menus_ = &fake(guest_addr::PackageViewer_BuildPackageMenus, "PackageMenus");
    // A kind other than 0x2000, so that the first 0x2xxx code counts as a change of kind and
    // causes a rebuild.
    st32(kViewer + V::kPageKind, 0x1000);
  }
  // Clears eax first, so that the 1 expected in al must come from this call and not from an
  // earlier one. The 4 is the size of the single stack argument the handler pops.
  void command(uint32_t code) {
    c.g_eax = 0;
    EXPECT_EQ(call_this(PackageViewer_HandleCommand, kViewer, code), 4);
    EXPECT_EQ(c.al(), 1);
  }
  FakeGuestFunction *release_objects_, *item_delete_, *rebuild_, *menus_;
};

// A page code splits into a kind, bits 12 to 15, and an index, the low 12 bits: 0x2005 gives kind
// 0x2000 and index 5. A new kind drops the preview item and rebuilds the page. On kind 0x2000 a
// 0x5xxx code sets only the sub-index.
TEST_F(ViewerCommandsTest, PageCodesSelectKindAndIndex) {
  st32(kViewer + V::kPreviewItem, kItem);
  command(0x2005);
  EXPECT_EQ(release_objects_->call(0).ecx, kManager);
  EXPECT_EQ(item_delete_->count(), 1u);
  EXPECT_EQ(ld32(kViewer + V::kPreviewItem), 0u);
  EXPECT_EQ(ld32(kViewer + V::kPageKind), 0x2000u);
  EXPECT_EQ(ld32(kViewer + V::kPageIndex), 5u);
  EXPECT_EQ(ld32(kViewer + V::kShownIndex), 5u);
  EXPECT_EQ(rebuild_->count(), 1u);
  // The same kind: no rebuild, the indices still set.
  command(0x2007);
  EXPECT_EQ(rebuild_->count(), 1u);
  EXPECT_EQ(ld32(kViewer + V::kPageIndex), 7u);
  // The animation choice on the model page.
  command(0x5003);
  EXPECT_EQ(ld32(kViewer + V::kSubIndex), 3u);
  EXPECT_EQ(ld32(kViewer + V::kPageKind), 0x2000u);
  command(0x5000);
  EXPECT_EQ(ld32(kViewer + V::kSubIndex), 0u);
  // Elsewhere 0x5000 is a page kind of its own.
  command(0x3001);
  command(0x5000);
  EXPECT_EQ(ld32(kViewer + V::kPageKind), 0x5000u);
  // Bits above 15 are ignored here: 0x00FFFFFF leaves kind 0xF000 and index 0xFFF.
  command(0x00FFFFFF);
  EXPECT_EQ(ld32(kViewer + V::kPageKind), 0xF000u);
  EXPECT_EQ(ld32(kViewer + V::kPageIndex), 0xFFFu);
}

// Codes 0x30000 to 0x30005 clear or set bit 0 of the flags and leave the other bits alone, as in
// 0xFF to 0xFE and 0x10 to 0x11. Code 0x30006 keeps that bit as it was, which is why it is tried
// with 5 and with 4.
TEST_F(ViewerCommandsTest, RenderModes) {
  uint32_t flags = guest_data::GlobalRenderParams + 24, mode = guest_data::GlobalRenderParams + 26;
  struct Case {
    uint32_t code;
    uint16_t flags_before, flags_after;
    uint8_t mode;
  };
  for (Case k : {Case{0x30000, 0xFF, 0xFE, 0}, Case{0x30001, 0x10, 0x11, 6}, Case{0x30002, 0x11, 0x10, 1},
                 Case{0x30003, 0, 1, 0}, Case{0x30004, 3, 2, 2}, Case{0x30005, 2, 3, 3},
                 Case{0x30006, 0x5, 0x5, 7}, Case{0x30006, 0x4, 0x4, 7}}) {
    st16(flags, k.flags_before);
    // No case expects 0xEE, so a mode byte the handler failed to write shows up even where 0 is
    // expected.
    st8(mode, 0xEE);
    command(k.code);
    EXPECT_EQ(ld16(flags), k.flags_after) << std::hex << k.code;
    EXPECT_EQ(ld8(mode), k.mode) << std::hex << k.code;
  }
  EXPECT_EQ(release_objects_->count(), 0u);
}

TEST_F(ViewerCommandsTest, MenuCommands) {
  command(0x10000);
  EXPECT_EQ(rebuild_->count(), 1u);
  command(0x20000);
  EXPECT_EQ(menus_->count(), 1u);
  // The switch is a toggle: 1 becomes 0 and then 1 again, and the package menus are built anew
  // after the change.
  st8(kViewer + V::kPackageSwitch, 1);
  command(0x40000);
  EXPECT_EQ(ld8(kViewer + V::kPackageSwitch), 0u);
  EXPECT_EQ(menus_->count(), 2u);
  command(0x40000);
  EXPECT_EQ(ld8(kViewer + V::kPackageSwitch), 1u);
  // For these two codes only the result checked in command() matters.
  command(0x50000);
  command(0x60000);
  auto& entry_info = fake(guest_addr::PackageViewer_OpenEntryInfo, "EntryInfo");
  command(0x80000);
  EXPECT_EQ(entry_info.call(0).ecx, kViewer);
  auto& release = fake(guest_addr::Renderer_ReleaseItem, "ReleaseItem").pops(4);
  command(0xFFFFFFFF);
  EXPECT_EQ(release.call(0).ecx, kRenderer);
  EXPECT_EQ(release.call(0).args[0], kViewer);
  EXPECT_EQ(release_objects_->count(), 0u);
}

// Each code from 0x90000 to 0x90002 allocates a block of its page's size, constructs the page in
// it and hands it to the renderer. The add fake is shared by the loop, so page k is its call k,
// while each constructor has its own fake and count.
TEST_F(ViewerCommandsTest, DebugPages) {
  auto& add = fake(guest_addr::Renderer_AddItem, "AddItem").pops(4);
  const uint32_t ctors[3] = {guest_addr::CellPickPage_ctor, guest_addr::InspectorPageB_ctor,
                             guest_addr::OptionMenuPage_ctor};
  const uint32_t sizes[3] = {648, 704, 676};
  for (uint32_t k = 0; k < 3; ++k) {
    auto& ctor = fake(ctors[k], "PageCtor");
    command(0x90000 + k);
    ASSERT_EQ(ctor.count(), 1u);
    EXPECT_EQ(heap_.size(ctor.call(0).ecx), sizes[k]);
    EXPECT_EQ(add.call(k).args[0], ctor.call(0).ecx);
  }
  // A failed allocation must add nothing, so the count stays at the three pages from the loop.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  command(0x90001);
  EXPECT_EQ(add.count(), 3u);
}

TEST_F(ViewerCommandsTest, PackageInfoWindowIsMadeOnceAndFilled) {
  fake(guest_addr::TextTablePage_ctor, "PageCtor");
  // The rectangle's third and fourth words follow the renderer's extents: 640 - 8 = 632 and 480 -
  // 38 = 442.
  auto& rect = fake(guest_addr::Console_SetRect, "SetRect").pops(4).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ld32(k.args[0] + 8), 632u);
    EXPECT_EQ(ld32(k.args[0] + 12), 442u);
  });
  auto& add = fake(guest_addr::Renderer_AddItem, "AddItem").pops(4);
  auto& fill = fake(guest_addr::PackageViewer_FillPackageInfo, "Fill");
  command(0x70000);
  uint32_t w = ld32(kViewer + V::kPackageInfoWindow);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(heap_.size(w), 648u);
  // The constructor is a fake, so the table and the fields checked here are what the command
  // handler itself stores afterwards.
  EXPECT_EQ(ld32(w), guest_data::PackageInfoWindow_vtable);
  EXPECT_EQ(ld32(w + PackageInfoWindow::kKind), 0u);
  EXPECT_EQ(ld32(w + PackageInfoWindow::kViewer), kViewer);
  EXPECT_EQ(ld32(w + 112), 0x459Eu);
  EXPECT_EQ(ld8(w + 123), 100u);
  EXPECT_EQ(rect.count(), 1u);
  EXPECT_EQ(add.call(0).args[0], w);
  EXPECT_EQ(fill.count(), 1u);
  // With the window already in its field, the same code must not fill it a second time.
  command(0x70000);
  EXPECT_EQ(fill.count(), 1u);
}

TEST_F(ViewerCommandsTest, PackageInfoWindowWithoutMemory) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  auto& fill = fake(guest_addr::PackageViewer_FillPackageInfo, "Fill");
  command(0x70000);
  EXPECT_EQ(ld32(kViewer + V::kPackageInfoWindow), 0u);
  EXPECT_EQ(fill.count(), 0u);
}

// Adds named fakes for the steps of a package change, so that their order can be read from the
// call log, and starts with another package key selected.
class SelectPackageTest : public ViewerCommandsTest {
 protected:
  void SetUp() override {
    ViewerCommandsTest::SetUp();
    for (auto [addr, name] : {std::pair{guest_addr::PackageViewer_BuildContentsMenus, "Contents"},
                              std::pair{guest_addr::PackageViewer_BuildActionsMenu, "Actions"},
                              std::pair{guest_addr::PackageViewer_FillPackageInfo, "Fill"},
                              std::pair{guest_addr::PackageManager_WaitAll, "Flush"},
                              std::pair{guest_addr::Heap_Maintain, "HeapMaintain"},
                              std::pair{guest_addr::PackageFile_ReleaseByKey, "ReleaseByKey"}}) {
      fake(addr, name);
    }
    open_ = &fake(guest_addr::PackageFile_Open, "Open").returns(kFile);
    recent_ = &fake(guest_addr::PackageViewer_AddRecent, "AddRecent").pops(4);
    st32(kViewer + V::kViewerKey, 0x01000007);
  }
  FakeGuestFunction *open_, *recent_;
};

TEST_F(SelectPackageTest, SwitchesPackagesInOrder) {
  st32(kViewer + V::kPreviewItem, kItem);
  put_words(kViewer + V::kPageIndex, {4, 5, 6});
  command(0x01000042);
  // The old page and package are let go before the new package is opened, and the menus and the
  // page are built only after that. The whole log is compared, so an extra, missing or swapped
  // logged call fails the test.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot15", "Slot14", "ReleaseObjects", "ItemDelete",
                                                  "ReleaseByKey", "HeapMaintain", "Open", "Flush",
                                                  "AddRecent", "Contents", "Actions", "Fill",
                                                  "RebuildPage"}));
  EXPECT_EQ(ld32(kViewer + V::kViewerKey), 0x01000042u);
  EXPECT_EQ(open_->call(0).args[0], 0x01000042u);
  EXPECT_EQ(open_->call(0).args[1], 0u);
  EXPECT_EQ(recent_->call(0).args[0], 0x01000042u);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(ld32(kViewer + V::kPageIndex + 4 * k), 0u);
}

TEST_F(SelectPackageTest, CompanionCountersAreFolded) {
  constexpr uint32_t kEntries = 0x3420000, kSlot = 0x3430000;
  st32(kFile + PackageFile::kDataPackage, kDp);
  st32(kDp + DataPackage::kCompanion, 0x3440000);
  put_table(kDp, DataPackage::kTable108, kEntries, 32, {0x03000001, 0x03000002});
  st16(kEntries + 6, 4);
  st16(kEntries + 32 + 6, 9);
  // Only slot number 4 resolves. The second row's number 9 gives 0, which the code must skip.
  auto& slot = fake(guest_addr::DataPackage_CompanionSlot, "Slot").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 4 ? kSlot : 0;
  });
  // The word at +8 is added to the one at +4 and then cleared: 100 + 23 = 123, leaving 0.
  put_words(kSlot + 4, {100, 23});
  // Calls the selection directly, because its last argument, 0 here, is what keeps the package off
  // the recent list.
  c.call_this(kTestReturn, PackageViewer_SelectPackage, kViewer, 0x01000042u, 0u);
  ASSERT_EQ(slot.count(), 2u);
  EXPECT_EQ(slot.call(0).ecx, kDp);
  EXPECT_EQ(ld32(kSlot + 4), 123u);
  EXPECT_EQ(ld32(kSlot + 8), 0u);
  EXPECT_EQ(recent_->count(), 0u);  // not remembered
}

}  // namespace package_viewer_commands_test
