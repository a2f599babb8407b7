/*
 * Runs the package viewer's menu builders on hand-made guest memory and checks which entries land
 * in which menu. The base fixture lays out a manager, one directory and its records, and puts
 * fakes in place of the list functions to note the menu, text and code of each entry. A test
 * writes records or recent keys, makes the call and compares the notes. The second fixture adds
 * fakes for saving, reading and finding recent keys, so that the order in which they are saved can
 * be checked.
 */
#include <string>
#include <tuple>
#include <vector>

#include "title/engine/data_packages/data_package_testing.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/game_character_b.h"

namespace package_viewer_menus_test {

constexpr uint32_t kViewer = 0x3200000;
constexpr uint32_t kManager = 0x3300000;
constexpr uint32_t kDirectories = 0x3300100;
constexpr uint32_t kDirectory = 0x3300200;
constexpr uint32_t kRecords = 0x3310000;
constexpr uint32_t kPaths = 0x3320000;  // path texts, 0x40 apart
constexpr uint32_t kNodes = 0x3330000;  // nodes made by NamedList_Add
constexpr uint32_t kSubmenus = 0x3340000;  // the six package submenus, 0x40 apart
constexpr uint32_t kPackageMenu = 0x3350000;

namespace V = PackageViewer;

// A menu entry as the fakes saw it: menu, text, code.
using Entry = std::tuple<uint32_t, std::string, uint32_t>;

class ViewerMenusTest : public DataPackageFixture {
 protected:
  void SetUp() override {
    DataPackageFixture::SetUp();
    st32(guest_data::PackageManager, kManager);
    st32(kManager + 12, kDirectories);
    st32(kDirectories, kDirectory);
    guest_write_string(guest_data::TextPathDelimiters, "\\/");
    guest_write_string(guest_data::TextBucketTitleFormat, "[%c]");
    guest_write_string(guest_data::TextPackageStateFormat, "%s=%x");
    guest_write_string(guest_data::TextPackageToggleOff, "show");
    guest_write_string(guest_data::TextPackageToggleOn, "hide");
    guest_write_string(guest_data::TextPackageViewerSettings, "viewer");
    guest_write_string(guest_data::TextRecentSettingFormat, "recent%d");
    st8(guest_data::TextEmpty, 0);
    // Answers with a new node on each call, kNodes and then kNodes + 0x40, so entries put under
    // the first bucket can be told from those under the second.
    fake(guest_addr::NamedList_Add, "Add").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      added_.emplace_back(k.ecx, guest_string(ld32(k.args[0])), k.args[1]);
      g.g_eax = kNodes + 0x40 * static_cast<uint32_t>(submenus_made_++);
    });
    fake(guest_addr::NamedList_AddExisting, "AddEntry").pops(8).does([this](GuestContext&, const FakeCall& k) {
      // A RefString without text holds 0 as its character pointer; that is noted as an empty
      // string instead of being read.
      uint32_t chars = ld32(k.args[0]);
      entries_.emplace_back(k.ecx, chars == 0 ? "" : guest_string(chars), k.args[1]);
    });
    clear_ = &fake(guest_addr::NamedList_Clear, "Clear");
    by_name_ = &fake(guest_addr::PackageDirectory_SortByName, "SortByName");
    by_key_ = &fake(guest_addr::PackageDirectory_SortByKey, "SortByKey");
    for (uint32_t k = 0; k < 6; ++k) st32(kViewer + V::kPackageSubmenus + 4 * k, kSubmenus + 0x40 * k);
    st32(kViewer + V::kPackageMenu, kPackageMenu);
  }
  // Writes the 60-byte record i: path pointer at +0, then key, flags and state from +48. The count
  // becomes i + 1 on each call, so a test adds its records in rising order; putting record 0 after
  // record 3 would leave a directory of one.
  void put_record(uint32_t i, const std::string& path, uint32_t key, uint32_t flags, uint32_t state) {
    uint32_t r = kRecords + 60 * i;
    guest_write_string(kPaths + 0x40 * i, path);
    st32(r + 0, kPaths + 0x40 * i);
    st32(r + 48, key);
    st32(r + 52, flags);
    st32(r + 56, state);
    st32(kDirectory + 28 + 8, i + 1);
    st32(kDirectory + 28 + 12, kRecords);
  }
  std::vector<Entry> entries_in(uint32_t menu) const {
    std::vector<Entry> out;
    for (const Entry& e : entries_) {
      if (std::get<0>(e) == menu) out.push_back(e);
    }
    return out;
  }
  uint32_t sub(uint32_t k) const { return kSubmenus + 0x40 * k; }
  // Both lists are in call order with all menus mixed; entries_in picks one menu out and keeps
  // that order, so order is compared as well.
  std::vector<Entry> added_, entries_;
  int submenus_made_ = 0;
  FakeGuestFunction *clear_, *by_name_, *by_key_;
};

// Follows seven records that differ in key class, flags and state through the submenus. Submenu 0
// takes the visible class 1 packages in state 0xF0, submenu 3 holds the letter buckets, and
// submenu 5 shows a package in another state as its name and hexadecimal state.
TEST_F(ViewerMenusTest, PackagesFillTheSixSubmenus) {
  put_record(0, "data\\forest.pkg", 0x01000010, 0, 0xF0);
  put_record(1, "x/alpha", 0x01000011, 0x14, 0xF0);          // group B, flagged
  put_record(2, "x/beta", 0x02000012, 0, 0xF0);              // not a package key
  put_record(3, "x/hidden", 0x01000013, 1u << 30, 0xF0);     // hidden
  put_record(4, "x/broken", 0x01000014, 0, 0x33);            // another state
  put_record(5, "y/Apple", 0x81000015, 0, 0xF0);             // class 1 with bit 31 set
  put_record(6, "x/none", 0x01000016, 0, 0);                 // not listed
  st8(kViewer + V::kPackageSwitch, 0);
  EXPECT_EQ(call_this(PackageViewer_BuildPackageMenus, kViewer), 0);
  EXPECT_EQ(clear_->count(), 6u);  // the seventh slot is 0
  EXPECT_EQ(by_name_->call(0).ecx, kDirectory + 28);
  EXPECT_EQ(by_key_->call(0).ecx, kDirectory + 28);
  // The build ends by sorting by key, so the directory is not left in name order.
  EXPECT_EQ(call_log().back(), "SortByKey");
  EXPECT_EQ(entries_in(sub(0)), (std::vector<Entry>{{sub(0), "show", 0x40000},
                                                    {sub(0), "forest.pkg", 0x01000010},
                                                    {sub(0), "alpha", 0x01000011},
                                                    {sub(0), "Apple", 0x81000015}}));
  EXPECT_EQ(entries_in(sub(1)), (std::vector<Entry>{{sub(1), "forest.pkg", 0x01000010},
                                                    {sub(1), "Apple", 0x81000015}}));
  // The flags of alpha, 0x14, have bits 2 and 4 set: it appears in submenus 2 and 4 and is absent
  // from submenu 1.
  EXPECT_EQ(entries_in(sub(2)), (std::vector<Entry>{{sub(2), "alpha", 0x01000011}}));
  EXPECT_EQ(entries_in(sub(4)), (std::vector<Entry>{{sub(4), "alpha", 0x01000011}}));
  EXPECT_EQ(entries_in(sub(5)), (std::vector<Entry>{{sub(5), "broken=33", 0}}));
  // Buckets: 'F' is 70 (bucket 18), 'A' is 65 (bucket 13), shared by ALPHA and APPLE.
  EXPECT_EQ(added_, (std::vector<Entry>{{sub(3), "[F]", 0u - 18}, {sub(3), "[A]", 0u - 13}}));
  EXPECT_EQ(entries_in(kNodes), (std::vector<Entry>{{kNodes, "FOREST.PKG", 0x01000010}}));
  EXPECT_EQ(entries_in(kNodes + 0x40), (std::vector<Entry>{{kNodes + 0x40, "ALPHA", 0x01000011},
                                                           {kNodes + 0x40, "APPLE", 0x81000015}}));
}

// The same flag bit 30 that kept a package out above is overruled here by the switch at 1, and the
// toggle line now reads hide.
TEST_F(ViewerMenusTest, TheSwitchAdmitsHiddenPackages) {
  put_record(0, "x/hidden", 0x01000013, 1u << 30, 0xF0);
  st8(kViewer + V::kPackageSwitch, 1);
  call_this(PackageViewer_BuildPackageMenus, kViewer);
  EXPECT_EQ(entries_in(sub(0)), (std::vector<Entry>{{sub(0), "hide", 0x40000},
                                                    {sub(0), "hidden", 0x01000013}}));
}

// A long name gets a buffer that holds its formatted line.
TEST_F(ViewerMenusTest, LongNamesDoNotOverrunTheLineBuffer) {
  // With paths 0x40 apart, 200 characters run over the places of records 1 to 3, so this record
  // has to be the only one.
  std::string name(200, 'n');
  put_record(0, name, 0x01000013, 0, 0x7);
  call_this(PackageViewer_BuildPackageMenus, kViewer);
  EXPECT_EQ(entries_in(sub(5)), (std::vector<Entry>{{sub(5), name + "=7", 0}}));
}

// The read fake hands back the default it is given, so keys saved by an add are not seen by the
// load that follows it.
class RecentTest : public ViewerMenusTest {
 protected:
  void SetUp() override {
    ViewerMenusTest::SetUp();
    fake(guest_addr::NamedObject_ctor, "ObjectCtor").pops(4);
    fake(guest_addr::NamedObject_dtor, "ObjectDtor");
    write_ = &fake(guest_addr::Character_EmptyStateHandler, "Write").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { saved_.push_back(k.args[1]); });
    read_ = &fake(guest_addr::ReturnSecondArgument, "Read").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      names_.push_back(guest_string(k.args[0]));
      g.g_eax = k.args[1];
    });
    find_ = &fake(guest_addr::PackageManager_FindEntry, "FindEntry").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == known_ ? kRecords : 0; });
    remove_ = &fake(guest_addr::NamedList_RemoveByValue, "Remove").pops(8);
  }
  // Has to be called again before each add, because the load at the end of an add overwrites the
  // slots.
  void put_keys(std::initializer_list<uint32_t> keys) {
    uint32_t k = 0;
    for (uint32_t v : keys) st32(kViewer + V::kRecentKeys + 4 * k++, v);
  }
  std::vector<uint32_t> saved_;
  std::vector<std::string> names_;
  // The one key that FindEntry finds. The start value matches none of the keys used here, so
  // lookups fail until a test changes it.
  uint32_t known_ = 0xFFFFFFFF;
  FakeGuestFunction *write_, *read_, *find_, *remove_;
};

TEST_F(RecentTest, LoadReadsFiveDefaultsAndFindsNothing) {
  put_keys({1, 2, 3, 4, 5});
  EXPECT_EQ(call_this(PackageViewer_LoadRecent, kViewer), 0);
  EXPECT_EQ(names_, (std::vector<std::string>{"recent0", "recent1", "recent2", "recent3", "recent4"}));
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(ld32(kViewer + V::kRecentKeys + 4 * k), 0u);
  EXPECT_TRUE(entries_.empty());
  // A manager that knows key 0: every slot takes it and the menu lists the package.
  put_record(0, "p/zero.pkg", 0, 0, 0xF0);
  // Each slot reads the default 0, which is now found, so five slots give five lines for one
  // package: the load does not drop duplicates.
  known_ = 0;
  call_this(PackageViewer_LoadRecent, kViewer);
  EXPECT_EQ(entries_.size(), 5u);
  EXPECT_EQ(entries_[0], (Entry{kPackageMenu, "zero.pkg", 0}));
}

TEST_F(RecentTest, AddMovesAKnownKeyUpAndDropsTheOldest) {
  put_keys({10, 11, 12, 13, 14});
  // 12 sits in slot 2: it goes to the front, 10 and 11 move down one place, and 13 and 14 stay.
  // The result 4 is the size of the one stack argument.
  EXPECT_EQ(call_this(PackageViewer_AddRecent, kViewer, 12u), 4);
  EXPECT_EQ(saved_, (std::vector<uint32_t>{12, 10, 11, 13, 14}));
  ASSERT_EQ(remove_->count(), 5u);
  EXPECT_EQ(remove_->call(0).ecx, kPackageMenu);
  EXPECT_EQ(remove_->call(0).args[0], 10u);
  EXPECT_EQ(remove_->call(0).args[1], 0u);
  saved_.clear();
  put_keys({10, 11, 12, 13, 14});
  // 99 is not in the list, so the first four keys move down and 14 falls off the end.
  call_this(PackageViewer_AddRecent, kViewer, 99u);
  EXPECT_EQ(saved_, (std::vector<uint32_t>{99, 10, 11, 12, 13}));
  saved_.clear();
  put_keys({10, 11, 12, 13, 14});
  // A key already in front leaves the order as it is, yet all five are still written.
  call_this(PackageViewer_AddRecent, kViewer, 10u);
  EXPECT_EQ(saved_, (std::vector<uint32_t>{10, 11, 12, 13, 14}));
  // The load that ends every add reads the keys back (all 0 here).
  EXPECT_EQ(ld32(kViewer + V::kRecentKeys), 0u);
  // Slots of 0 have no menu line to remove, so the call below makes no Remove calls.
  remove_->clear();
  call_this(PackageViewer_RemoveRecentEntries, kViewer);
  EXPECT_EQ(remove_->count(), 0u);
}

}  // namespace package_viewer_menus_test
