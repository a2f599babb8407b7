/*
 * Checks the package viewer by running its guest functions on hand-built guest memory, with the
 * engine calls they make replaced by fakes. The base fixture records each menu entry passed to the
 * list fakes, and the derived fixtures add what the constructor and the input handlers need. A
 * test writes fields of the viewer at a fixed address, calls a function, then compares the fields,
 * the fake calls and the recorded menu with the expected values. Since the fakes hand out menu
 * nodes in call order, the expected node addresses depend on the order in which the viewer builds
 * its submenus.
 */
#include <string>
#include <tuple>
#include <vector>

#include "title/engine/data_packages/data_package_testing.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"

namespace package_viewer_test {

// Start addresses of the hand-built guest blocks. They lie at least 0x10000 bytes apart, so
// filling or indexing one does not run into the next.
constexpr uint32_t kViewer = 0x3200000;
constexpr uint32_t kNodes = 0x3300000;  // menu nodes handed out by NamedList_Add, 0x40 apart
constexpr uint32_t kFile = 0x3400000;
constexpr uint32_t kDp = 0x3410000;
constexpr uint32_t kSettings = 0x3500000;  // the debug settings table
constexpr uint32_t kSettingEntries = 0x3510000;

namespace V = PackageViewer;

// One menu entry as the fakes saw it: parent, text, code, submenu or not.
using MenuEntry = std::tuple<uint32_t, uint32_t, uint32_t, bool>;

// Shared base of the viewer tests. It turns menu building into a plain list that can be compared,
// and supplies the float constants that the viewer reads from guest memory.
class PackageViewerTest : public DataPackageFixture {
 protected:
  void SetUp() override {
    DataPackageFixture::SetUp();
    // The temporary name holds the text's address, so the menu fakes can read it.
    fake(guest_addr::RefString_InitFromCStr, "NameInit").pops(4).does([](GuestContext& g, const FakeCall& k) {
      st32(k.ecx, k.args[0]);
      g.g_eax = k.ecx;
    });
    // Releasing zeroes the word that held the text address, so the menu fakes must copy it while
    // the call is running; they read it on entry for that reason.
    fake(guest_addr::RefString_Release, "NameRelease").does([](GuestContext&, const FakeCall& k) {
      st32(k.ecx, 0);
    });
    // Takes a name and a code and returns a new node: kNodes for the first submenu, kNodes + 0x40
    // for the second, and so on. The last field, true, marks a submenu.
    fake(guest_addr::NamedList_Add, "MenuAdd").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      menu_.emplace_back(k.ecx, ld32(k.args[0]), k.args[1], true);
      g.g_eax = kNodes + 0x40 * next_node_++;
    });
    // Records a plain entry and takes no node, so separators and commands do not shift the
    // addresses of later submenus.
    fake(guest_addr::NamedList_AddExisting, "MenuAddEntry").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { menu_.emplace_back(k.ecx, ld32(k.args[0]), k.args[1], false); });
    // Distinct values let a test tell which constant ended up in which field.
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2EEC70, 0.25f);
    stf32(guest_data::PackageViewerDefaultFov, 60.0f);
  }
  std::vector<MenuEntry> menu_;
  // Number of submenus handed out so far. It picks the next node address.
  uint32_t next_node_ = 0;
};

// Fixture for the constructor: the calls it makes are faked, so the tests see just the viewer's
// own writes and the order of the calls.
class ViewerCtorTest : public PackageViewerTest {
 protected:
  void SetUp() override {
    PackageViewerTest::SetUp();
    // Gives each of these calls a name in the log. Those that take stack arguments or must return
    // something are faked again below with the right byte count or result.
    for (auto [addr, name] : {std::pair{guest_addr::ArrayHost_ctor, "ArrayHostCtor"},
                              std::pair{guest_addr::ScreenView_ctor, "ViewCtor"},
                              std::pair{guest_addr::NamedList_ctor, "MenuCtor"},
                              std::pair{guest_addr::PackageViewer_BuildPackageMenus, "PackageMenus"},
                              std::pair{guest_addr::PackageViewer_LoadRecent, "LoadRecent"},
                              std::pair{guest_addr::NamedTable_Find, "SettingFind"},
                              std::pair{guest_addr::NamedTable_AddGroup, "SettingGroup"},
                              std::pair{guest_addr::NamedTable_Register, "SettingRegister"},
                              std::pair{guest_addr::NamedTable_ResetEntry, "SettingReset"}}) {
      fake(addr, name);
    }
    // The constructor hands its object back in EAX, so the viewer gets a usable menu root.
    fake(guest_addr::NamedList_ctor, "MenuCtor").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
    fake(guest_addr::StringArray_Init, "TextsInit").pops(8);
    fake(guest_addr::TextConsole_EnsureInstance, "EnsureView").pops(4);
    fake(guest_addr::NamedTable_Find, "SettingFind").pops(8);
    // Group index 0 makes the viewer's write to the group's record land at the start of
    // kSettingEntries.
    fake(guest_addr::NamedTable_AddGroup, "SettingGroup").pops(8).returns(0);
    fake(guest_addr::NamedTable_Register, "SettingRegister").pops(16);
    fake(guest_addr::NamedTable_ResetEntry, "SettingReset").pops(8);
    st32(guest_data::NamedTableObject, kSettings);
    st32(kSettings + ViewerSettings::kEntries, kSettingEntries);
    // No package is found for any key.
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(0);
    // A pattern other than zero separates fields the constructor sets to zero from fields it
    // leaves alone; an untouched word reads 0xEEEEEEEE.
    guest_fill(kViewer, 0xEE, V::kSize);
  }
  // Drops the noisy calls so that the order of the rest can be compared exactly.
  std::vector<std::string> log_without_names() const {
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // prefix test. MenuCtor is dropped, but PackageMenus stays because Menu is not at its start.
    for (const std::string& s : call_log()) {
      if (s.rfind("Name", 0) != 0 && s.rfind("Menu", 0) != 0 && s.rfind("Setting", 0) != 0 &&
          s.rfind("Mem", 0) != 0) {
        out.push_back(s);
      }
    }
    return out;
  }
};

TEST_F(ViewerCtorTest, DefaultsOfANewViewer) {
  // The helper returns the number of argument bytes the function popped, here 0 because the
  // constructor has no stack arguments; the object comes back in EAX.
  EXPECT_EQ(call_this(PackageViewer_ctor, kViewer), 0);
  EXPECT_EQ(c.g_eax, kViewer);
  EXPECT_EQ(ld32(kViewer), guest_data::PackageViewer_vtable);
  EXPECT_EQ(ldf32(kViewer + V::kFieldOfView), 60.0f);
  EXPECT_EQ(ld32(kViewer + V::kPageKind), 0x1000u);
  EXPECT_EQ(ld32(kViewer + V::kPageIndex), 0u);
  EXPECT_EQ(ld32(kViewer + V::kShownIndex), 0u);
  EXPECT_EQ(ld32(kViewer + V::kSubIndex), 0u);
  EXPECT_EQ(lds32(kViewer + V::kViewerKey), -1);
  EXPECT_EQ(ld32(kViewer + V::kConsoleFlags), 0x30011Eu);
  // Expected values of five adjacent byte flags, starting at kPaused.
  const uint8_t flags[5] = {0, 1, 0, 1, 0};
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(ld8(kViewer + V::kPaused + k), flags[k]) << k;
  for (uint32_t m : {V::kMatrix1, V::kMatrix2, V::kViewMatrix}) {
    // In a 4x4 matrix stored as 16 floats, the indices divisible by 5 (0, 5, 10 and 15) are the
    // diagonal.
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ldf32(kViewer + m + 4 * i), i % 5 == 0 ? 1.0f : 0.0f);
  }
  EXPECT_EQ(ldf32(kViewer + V::kImageScale), 1.0f);
  EXPECT_EQ(ld32(kViewer + V::kPreviewItem), 0u);
  EXPECT_EQ(ld32(kViewer + V::kAnimationsSubmenu), 0xEEEEEEEEu);  // not written
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(ld32(kViewer + V::kRecentKeys + 4 * k), 0u);
  EXPECT_EQ(ld32(kViewer + V::kPackageSubmenu7), 0u);
  EXPECT_EQ(ld8(guest_data::PackageOpenEnabled), 1u);
  // Render parameters and lights.
  uint32_t p = kViewer + V::kRenderParams;
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ldf32(p + 4 * i), 1.0f);
  EXPECT_EQ(ld32(p + 16), 0u);
  EXPECT_EQ(ld16(p + 24), 0u);
  EXPECT_EQ(ld16(p + 28), 0x7FFFu);
  EXPECT_EQ(ld8(p + 30), 0xEEu);  // left as it was
  uint32_t l = kViewer + V::kLightBlock;
  EXPECT_EQ(ld32(l + 92), 0u);
  EXPECT_EQ(ldf32(l + 96), 0.5f);
  EXPECT_EQ(ldf32(l + 108), 1.0f);
  EXPECT_EQ(ldf32(l + 116), 0.25f);
  EXPECT_EQ(ld32(l + 124), 0u);
  // The calls around the menus, in order.
  EXPECT_EQ(log_without_names(), (std::vector<std::string>{"ArrayHostCtor", "ViewCtor", "TextsInit",
                                                           "EnsureView", "PackageMenus", "LoadRecent"}));
}

// Checks the whole menu tree, including parents, codes and order.
TEST_F(ViewerCtorTest, MenuTree) {
  call_this(PackageViewer_ctor, kViewer);
  uint32_t root = ld32(kViewer + V::kMenuRoot);
  ASSERT_NE(root, 0u);
  // The three top menus are created first and so take the first three nodes. The six submenus
  // follow: k = 0 gives kNodes + 0xC0 and k = 5 gives kNodes + 0x200.
  uint32_t package = kNodes, contents = kNodes + 0x40, tools = kNodes + 0x80;
  EXPECT_EQ(ld32(kViewer + V::kPackageMenu), package);
  EXPECT_EQ(ld32(kViewer + V::kContentsMenu), contents);
  EXPECT_EQ(ld32(kViewer + V::kToolsMenu), tools);
  for (uint32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(ld32(kViewer + V::kPackageSubmenus + 4 * k), kNodes + 0x40 * (3 + k));
  }
  // Compared as a whole, so the order counts as well. A parent has to come before its children,
  // since its node is the first field of their entries.
  std::vector<MenuEntry> want = {
      {root, guest_data::TextPackageMenu, 0, true},
      {root, guest_data::TextContentsMenu, 0, true},
      {root, guest_data::TextToolsMenu, 0, true},
      {package, guest_data::TextPackageMenuAll, 0, true},
      {package, guest_data::TextPackageMenuGroupA, 0, true},
      {package, guest_data::TextPackageMenuGroupB, 0, true},
      {package, guest_data::TextPackageMenuAlphabetical, 0, true},
      {package, guest_data::TextPackageMenuFlagged, 0, true},
      {package, guest_data::TextPackageMenuUnlisted, 0, true},
      {package, guest_data::TextMenuSeparator, 0, false},
      {package, guest_data::TextDebugItemsSubgroup2, 0x10002, false},
      {package, guest_data::TextPackageMenuCommand10003, 0x10003, false},
      {package, guest_data::TextMenuSeparator, 0, false},
      {tools, guest_data::TextToolsRebuild, 0x10000, false}};
  EXPECT_EQ(menu_, want);
  // The root comes from the fake heap, so its allocation size can be checked.
  uint32_t node = heap_.size(root);
  EXPECT_EQ(node, 28u);
}

// With a failed allocation of the root, the constructor must still zero the menu fields, which
// held 0xEE bytes before, and must add no entries.
TEST_F(ViewerCtorTest, NoRootMenuNoTree) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_this(PackageViewer_ctor, kViewer);
  EXPECT_EQ(ld32(kViewer + V::kMenuRoot), 0u);
  EXPECT_TRUE(menu_.empty());
  EXPECT_EQ(ld32(kViewer + V::kPackageMenu), 0u);
  // Byte offset 20 is the last of the six submenu words.
  EXPECT_EQ(ld32(kViewer + V::kPackageSubmenus + 20), 0u);
  // AL is cleared first, so the 1 seen afterwards must come from PackageViewer_OpenMenu, which has
  // to succeed without a root as well.
  c.set_al(0);
  call_this(PackageViewer_OpenMenu, kViewer);
  EXPECT_EQ(c.al(), 1);
}

// --- destruction, input, menu -----------------------------------------------------------------

TEST_F(PackageViewerTest, DestructorsDeleteThePreviewAndFreeOnRequest) {
  // The preview item is a bare object whose one-entry table points to a fake, so the viewer's
  // virtual delete can be observed.
  constexpr uint32_t kItem = 0x3600000, kItemVt = 0x3610000, kItemDelete = 0x3620000;
  put_vtable(kItemVt, {kItemDelete});
  auto& item_delete = fake(kItemDelete, "ItemDelete").pops(4);
  fake(guest_addr::StringArray_Clear, "TextsClear");
  fake(guest_addr::Item33993c_dtor, "ViewDtor");
  fake(guest_addr::ArrayHost_dtor, "ArrayHostDtor");
  put_object(kItem, kItemVt);
  // A junk table pointer, to show that the destructor puts the viewer's own table back before it
  // tears the object down.
  st32(kViewer, 0x1234);
  st32(kViewer + V::kPreviewItem, kItem);
  // Flag 0 destroys the viewer without freeing its memory, and EAX still returns its address.
  EXPECT_EQ(call_this(PackageViewer_DeletingDtor, kViewer, 0u), 4);
  EXPECT_EQ(c.g_eax, kViewer);
  EXPECT_EQ(ld32(kViewer), guest_data::PackageViewer_vtable);
  ASSERT_EQ(item_delete.count(), 1u);
  // The item is deleted with flag 1, whatever flag the viewer itself was given.
  EXPECT_EQ(item_delete.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kViewer + V::kPreviewItem), 0u);
  // The item goes first, while the viewer is still whole, and the base part goes last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ItemDelete", "TextsClear", "ViewDtor", "ArrayHostDtor"}));
  // The second round uses a heap block so that the effect of flag 1 can be seen. Its preview field
  // is zero, so the count of item deletions must stay at 1.
  uint32_t block = heap_.alloc(V::kSize);
  st32(block + V::kPreviewItem, 0);
  call_this(PackageViewer_DeletingDtor, block, 1u);
  EXPECT_FALSE(heap_.live(block));
  EXPECT_EQ(item_delete.count(), 1u);
}

// Fixture for presses and releases. It fills the two-level tables through which the handlers
// choose a case: a byte per code gives a case number, which in turn picks an address from the jump
// table.
class ViewerInputTest : public PackageViewerTest {
 protected:
  void SetUp() override {
    PackageViewerTest::SetUp();
    // Press codes 1..8 pick the eight cases in order, the rest the last (nothing).
    put_words(guest_data::PackageViewer_OnInputPress_JumpTable,
              {guest_addr::PackageViewer_OnInputPress_Entry1C451E, guest_addr::PackageViewer_OnInputPress_Entry1C4531,
               guest_addr::PackageViewer_OnInputPress_Entry1C4544, guest_addr::PackageViewer_OnInputPress_Entry1C454E,
               guest_addr::PackageViewer_OnInputPress_Entry1C4569, guest_addr::PackageViewer_OnInputPress_Entry1C4573,
               guest_addr::PackageViewer_OnInputPress_Entry1C457D, guest_addr::PackageViewer_OnInputPress_Entry1C458E});
    // The byte for a code sits at code - 1. Code 3 holds 2 and picks the third address; code 40
    // holds 7 and picks the eighth.
    for (uint32_t code = 1; code <= 64; ++code) {
      st8(guest_data::PackageViewer_OnInputPress_CaseIndex + code - 1, static_cast<uint8_t>(code <= 8 ? code - 1 : 7));
    }
    put_words(guest_data::PackageViewer_OnInputRelease_JumpTable,
              {guest_addr::PackageViewer_OnInputRelease_Entry1C4618, guest_addr::PackageViewer_OnInputRelease_Entry1C4622,
               guest_addr::PackageViewer_OnInputRelease_Entry1C462C, guest_addr::PackageViewer_OnInputRelease_Entry1C4636,
               guest_addr::PackageViewer_OnInputRelease_Entry1C463D});
    // Release codes 3..6 clear what press codes 3..6 set.
    const uint8_t release_case[7] = {4, 4, 0, 1, 2, 3, 4};
    // Code 5 reads release_case[4], which is 2, and so picks the third address. Codes 1, 2 and
    // everything from 7 up hold 4, the case that changes nothing.
    for (uint32_t code = 1; code <= 64; ++code) {
      st8(guest_data::PackageViewer_OnInputRelease_CaseIndex + code - 1, code <= 7 ? release_case[code - 1] : 4);
    }
    // The pointer object starts with its x and y words, here 120 and 45.
    st32(guest_data::PointerInputObject, 0x3700000);
    put_words(0x3700000, {120, 45});
  }
  // Every press and release also checks that the handler pops its single argument, 4 bytes.
  void press(uint32_t code) { EXPECT_EQ(call_this(PackageViewer_OnInputPress, kViewer, code), 4); }
  void release(uint32_t code) { EXPECT_EQ(call_this(PackageViewer_OnInputRelease, kViewer, code), 4); }
};

// Code 1 steps the index down and code 2 steps it up, so 5 goes to 4 and then to 6. Codes 3 to 6
// set one request byte each, and the pointer position is captured along the way.
TEST_F(ViewerInputTest, PressesStepTheEntryAndHoldRequests) {
  st32(kViewer + V::kPageIndex, 5);
  press(1);
  EXPECT_EQ(ld32(kViewer + V::kPageIndex), 4u);
  press(2);
  press(2);
  EXPECT_EQ(ld32(kViewer + V::kPageIndex), 6u);
  press(3);
  press(4);
  press(5);
  press(6);
  EXPECT_EQ(ld8(kViewer + V::kRotateRequest), 1u);
  EXPECT_EQ(ld8(kViewer + V::kDragRequest), 1u);
  EXPECT_EQ(ld8(kViewer + V::kZoomRequestB), 1u);
  EXPECT_EQ(ld8(kViewer + V::kZoomRequestA), 1u);
  EXPECT_EQ(ld32(kViewer + V::kPointerX), 120u);
  EXPECT_EQ(ld32(kViewer + V::kPointerY), 45u);
  for (uint32_t code : {3u, 4u, 5u, 6u}) release(code);
  // The four request bytes are adjacent, so one loop from kDragRequest covers them all.
  for (uint32_t b = 0; b < 4; ++b) EXPECT_EQ(ld8(kViewer + V::kDragRequest + b), 0u);
  // Paused: the index cases do nothing; the toggle clears the pause again.
  press(7);
  EXPECT_EQ(ld8(kViewer + V::kPaused), 1u);
  press(1);
  press(2);
  EXPECT_EQ(ld32(kViewer + V::kPageIndex), 6u);
  press(7);
  EXPECT_EQ(ld8(kViewer + V::kPaused), 0u);
  // Codes outside 1..64 and the empty case change nothing.
  press(0);
  press(65);
  press(40);
  release(0);
  release(65);
  EXPECT_EQ(ld32(kViewer + V::kPageIndex), 6u);
  EXPECT_EQ(ld8(kViewer + V::kPaused), 0u);
}

TEST_F(PackageViewerTest, PointerMotionAndMenuOpening) {
  // 0xFFFFFFFD is -3 in two's complement, which shows that the motion is kept as a signed value.
  EXPECT_EQ(call_this(PackageViewer_SetPointerMotion, kViewer, 7u, 0xFFFFFFFDu), 8);
  EXPECT_EQ(ld32(kViewer + V::kPointerMotionX), 7u);
  EXPECT_EQ(lds32(kViewer + V::kPointerMotionY), -3);

  constexpr uint32_t kRoot = 0x3600000;
  auto& open = fake(guest_addr::NamedList_OpenPanel, "MenuOpen").pops(12);
  st32(kViewer + V::kMenuRoot, kRoot);
  st32(kViewer + V::kConsoleFlags, 0);
  // Filled with 0xEE so that the bytes OpenMenu sets to 0 or 1 stand out from those it leaves.
  guest_fill(kRoot, 0xEE, 28);
  call_this(PackageViewer_OpenMenu, kViewer);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld8(kRoot + 4), 1u);
  EXPECT_EQ(ld8(kRoot + 24), 0u);
  EXPECT_EQ(ld8(kRoot + 25), 0u);
  EXPECT_EQ(ld8(kRoot + 26), 1u);
  ASSERT_EQ(open.count(), 1u);
  EXPECT_EQ(open.call(0).ecx, kRoot);
  EXPECT_EQ(open.call(0).args[0], kViewer);
  EXPECT_EQ(open.call(0).args[1], 0u);
  // With bit 0 of the console flags set, the same call clears the root's byte 4 and opens no
  // panel, so the count stays at 1.
  st32(kViewer + V::kConsoleFlags, 1);
  call_this(PackageViewer_OpenMenu, kViewer);
  EXPECT_EQ(ld8(kRoot + 4), 0u);
  EXPECT_EQ(open.count(), 1u);
}

TEST_F(PackageViewerTest, SettingsAreRegisteredUnderTheViewerGroup) {
  st32(guest_data::NamedTableObject, kSettings);
  st32(kSettings + ViewerSettings::kEntries, kSettingEntries);
  // The lookup under parent 0 returns 11 and any other returns 22. That tells apart the group used
  // as the parent, 11, from the one the settings are registered under, 22.
  auto& find = fake(guest_addr::NamedTable_Find, "Find").pops(8).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[1] == 0 ? 11 : 22;
  });
  auto& group = fake(guest_addr::NamedTable_AddGroup, "Group").pops(8).returns(3);
  // The handle depends on the low four bits of the byte's address. Offsets 1002, 1004 and 1003
  // give 110, 112 and 111, so each reset can be matched to its own registration.
  auto& reg = fake(guest_addr::NamedTable_Register, "Register").pops(16).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = 100 + (k.args[3] & 0xF);
  });
  auto& reset = fake(guest_addr::NamedTable_ResetEntry, "Reset").pops(8);
  EXPECT_EQ(call_this(PackageViewer_RegisterSettings, kViewer), 0);
  EXPECT_EQ(find.call(0).ecx, kSettings);
  EXPECT_EQ(find.call(0).args[0], guest_data::TextSettingsRootGroup);
  EXPECT_EQ(group.call(0).args[0], guest_data::TextPackageViewerGroup);
  EXPECT_EQ(group.call(0).args[1], 11u);
  // Group index 3 with 48-byte records puts the checked 16-bit field at byte 3 x 48 + 10 = 154.
  EXPECT_EQ(ld16(kSettingEntries + 3 * 48 + 10), 1u);
  ASSERT_EQ(reg.count(), 3u);
  const uint32_t texts[3] = {guest_data::TextSettingMotion, guest_data::TextSettingByte1004,
                             guest_data::TextSettingLighting};
  // The registration order is not the address order: 1004 comes before 1003.
  const uint32_t bytes[3] = {1002, 1004, 1003};
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(reg.call(k).args[0], texts[k]);
    EXPECT_EQ(reg.call(k).args[1], 22u);
    EXPECT_EQ(reg.call(k).args[2], 8u);
    EXPECT_EQ(reg.call(k).args[3], kViewer + bytes[k]);
    EXPECT_EQ(reset.call(k).args[0], 100 + ((kViewer + bytes[k]) & 0xF));
    EXPECT_EQ(reset.call(k).args[1], 1u);
  }
}

// The ID has a top byte chosen by the page kind and the page index below it, so kind 0x1000 with
// index 0x21 gives 0x82000021. Kinds 0x5000 and 0x9000 have no ID and give 0.
TEST_F(PackageViewerTest, SelectedIdByPageKind) {
  st32(kFile + PackageFile::kDataPackage, kDp);
  st32(kViewer + V::kPageIndex, 0x21);
  struct Case {
    uint32_t kind, want;
  };
  for (Case k : {Case{0x1000, 0x82000021}, Case{0x2000, 0x83000021}, Case{0x3000, 0x84000021},
                 Case{0x4000, 0x85000021}, Case{0x5000, 0}, Case{0x6000, 0x91000021},
                 Case{0x7000, 0x86000021}, Case{0x8000, 0x99000021}, Case{0x9000, 0}}) {
    // The last argument, 7, leaves no trace in the result; the index comes from the viewer's
    // field.
    EXPECT_EQ(call_this(PackageViewer_SelectedId, kViewer, kFile, k.kind, 7u), 12);
    EXPECT_EQ(c.g_eax, k.want) << std::hex << k.kind;
  }
  // A zero package, and then a package without a data package, must both give 0.
  call_this(PackageViewer_SelectedId, kViewer, 0u, 0x1000u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kFile + PackageFile::kDataPackage, 0);
  call_this(PackageViewer_SelectedId, kViewer, kFile, 0x1000u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(PackageViewerTest, ActionsMenuFollowsThePackageAndEntry) {
  constexpr uint32_t kActions = 0x3600000;
  auto& clear = fake(guest_addr::NamedList_Clear, "Clear");
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0);
  // A non-zero slot means the entry has a companion, which is what earns the second menu entry.
  auto& slot = fake(guest_addr::DataPackage_CompanionSlotById, "Slot").pops(4).returns(0x999);
  call_this(PackageViewer_BuildActionsMenu, kViewer);  // no actions menu: nothing
  EXPECT_EQ(clear.count(), 0u);
  st32(kViewer + V::kActionsMenu, kActions);
  st32(kViewer + V::kViewerKey, 0x0C000001);
  st32(kViewer + V::kPageKind, 0x2000);
  st32(kViewer + V::kPageIndex, 4);
  // The key is looked up but no package is found: the menu is cleared and stays empty.
  call_this(PackageViewer_BuildActionsMenu, kViewer);
  EXPECT_EQ(clear.count(), 1u);
  EXPECT_EQ(find.call(0).args[0], 0x0C000001u);
  EXPECT_TRUE(menu_.empty());
  st32(kFile + PackageFile::kDataPackage, kDp);
  find.returns(kFile);
  call_this(PackageViewer_BuildActionsMenu, kViewer);
  EXPECT_EQ(menu_, (std::vector<MenuEntry>{{kActions, guest_data::TextActionShowEntry, 0x50000, false},
                                           {kActions, guest_data::TextActionCompanion, 0x60000, false}}));
  EXPECT_EQ(slot.call(0).ecx, kDp);
  // The slot is asked for with the selected ID, page kind 0x2000 and index 4 giving 0x83000004.
  EXPECT_EQ(slot.call(0).args[0], 0x83000004u);
  // A kind without an ID: only the first entry.
  menu_.clear();
  st32(kViewer + V::kPageKind, 0x5000);
  call_this(PackageViewer_BuildActionsMenu, kViewer);
  EXPECT_EQ(menu_.size(), 1u);
  // Still 1, so without an ID the companion lookup is not made at all.
  EXPECT_EQ(slot.count(), 1u);
}

}  // namespace package_viewer_test
