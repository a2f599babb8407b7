/*
 * Builds the contents menu over small tables in guest memory and checks which submenus and entries
 * result. The fakes for adding to a list record the list, the text and the code of each addition,
 * so the expected menu is one flat vector in the order of the calls. Format texts, marker
 * characters and a companion part with one named slot are prepared for the tests, which then fill
 * only the tables they need.
 */
#include <string>
#include <tuple>
#include <vector>

#include "title/engine/data_packages/data_package_testing.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"

namespace package_viewer_contents_test {

constexpr uint32_t kViewer = 0x3200000;
constexpr uint32_t kContents = 0x3210000;
constexpr uint32_t kNodes = 0x3220000;
constexpr uint32_t kFile = 0x3300000;
constexpr uint32_t kDp = 0x3310000;
constexpr uint32_t kCompanion = 0x3320000;
constexpr uint32_t kCompanionData = 0x3330000;
constexpr uint32_t kNames = 0x3340000;

namespace V = PackageViewer;

using Entry = std::tuple<uint32_t, std::string, uint32_t>;

// Holds the shared setup and the recorded additions; a test that builds twice sees both builds in
// the same vector.
class ContentsTest : public DataPackageFixture {
 protected:
  void SetUp() override {
    DataPackageFixture::SetUp();
    st32(kViewer + V::kContentsMenu, kContents);
    st32(kViewer + V::kViewerKey, 0x01000009);
    st32(kFile + PackageFile::kDataPackage, kDp);
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(kFile);
    remove_ = &fake(guest_addr::NamedList_RemoveByValue, "Remove").pops(8);
    // Returns made-up submenu addresses 0x40 apart in order of creation, so a test can work out
    // the list on which later entries land. The first argument points to a string pointer, hence
    // the extra load before the text is read.
    fake(guest_addr::NamedList_Add, "Add").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      entries_.emplace_back(k.ecx, guest_string(ld32(k.args[0])), k.args[1]);
      g.g_eax = kNodes + 0x40 * made_++;
    });
    fake(guest_addr::NamedList_AddExisting, "AddEntry").pops(8).does([this](GuestContext&, const FakeCall& k) {
      entries_.emplace_back(k.ecx, guest_string(ld32(k.args[0])), k.args[1]);
    });
    for (auto [at, text] : {std::pair{guest_data::TextContentsTable100, "T100"},
                            std::pair{guest_data::TextContentsEntry100, "%c%d"},
                            std::pair{guest_data::TextContentsEntryNamed, "%c%s"},
                            std::pair{guest_data::TextContentsTable108, "T108"},
                            std::pair{guest_data::TextContentsEntry108, "m%c%d"},
                            std::pair{guest_data::TextContentsAnimations, "Anim"},
                            std::pair{guest_data::TextContentsNoAnimation, "none"},
                            std::pair{guest_data::TextContentsAnimation, "a%c%d"},
                            std::pair{guest_data::TextContentsTable132, "T132"},
                            std::pair{guest_data::TextContentsEntry132, "t%d"},
                            std::pair{guest_data::TextContentsEntry132Named, "t=%s"}}) {
      guest_write_string(at, text);
    }
    // The first character marks keys with the plain flag, the second the others: 0x82000000 gets
    // '*' and 0x0A000007 gets '-'.
    st8(guest_data::ContentsMarkerChars, '*');
    st8(guest_data::ContentsMarkerChars + 1, '-');
    // The companion part, loaded, with slot 3 naming "rock".
    st32(kDp + DataPackage::kCompanion, kCompanion);
    st32(kCompanion + PackageObject::kState, PackageObject::kLoaded);
    st32(kCompanion + PackageObject::kBlock, kCompanionData);
    // Slot offsets start at +12 of the companion data and count from their own address. Slot 3 is
    // therefore the word at +24, and kNames minus that address makes it lead to kNames.
    st32(kCompanionData + 12 + 4 * 3, kNames - (kCompanionData + 24));
    // The slot's first word is again self-relative: 0x10 puts the name 16 bytes after the slot.
    st32(kNames, 0x10);
    guest_write_string(kNames + 0x10, "rock");
  }
  std::vector<Entry> entries_;
  uint32_t made_ = 0;
  FakeGuestFunction *find_, *remove_;
};

TEST_F(ContentsTest, OneSubmenuPerNonEmptyTable) {
  put_table(kDp, DataPackage::kTable100, 0x3350000, 20, {0x82000000, 0x0A000007});
  st16(0x3350000 + 6, 3);  // entry 0 is named through slot 3
  put_table(kDp, DataPackage::kTable108, 0x3351000, 32, {0x03000001});
  put_table(kDp, DataPackage::kTable116, 0x3352000, 28, {0x0D000001, 0x8D000002});
  put_table(kDp, DataPackage::kTable132, 0x3353000, 16, {0x05000001});
  st16(0x3353000 + 6, 3);
  // Stale values in eight neighbouring words, the seven submenu fields and the animations field,
  // so that clearing can be told from never having been set.
  put_words(kViewer + V::kMenu100, {9, 9, 9, 9, 9, 9, 9, 9});
  EXPECT_EQ(call_this(PackageViewer_BuildContentsMenus, kViewer), 0);
  ASSERT_EQ(remove_->count(), 7u);
  const uint32_t codes[7] = {0u - 2, 0u - 3, 0u - 4, 0u - 5, 0u - 7, 0u - 8, 0u - 15};
  for (uint32_t k = 0; k < 7; ++k) {
    EXPECT_EQ(remove_->call(k).ecx, kContents);
    EXPECT_EQ(remove_->call(k).args[0], codes[k]);
    EXPECT_EQ(remove_->call(k).args[1], 1u);
  }
  // Submenus take their addresses in the order they are made: +100, +108, the nested animations,
  // then +132, which comes last in the table list.
  uint32_t m100 = kNodes, m108 = kNodes + 0x40, anim = kNodes + 0x80, m132 = kNodes + 0xC0;
  // Codes are the page kind plus the index. Animations start one higher, because 0x5000 is the
  // "none" entry, so index 1 has 0x5002. They precede "m-0" since the nested submenu is filled
  // first. Entry 0 of +100 shows its slot's name, entry 1 its index.
  EXPECT_EQ(entries_, (std::vector<Entry>{
                          {kContents, "T100", 0u - 2}, {m100, "*rock", 0x1000}, {m100, "-1", 0x1001},
                          {kContents, "T108", 0u - 3}, {m108, "Anim", 0u - 6}, {anim, "none", 0x5000},
                          {anim, "a-0", 0x5001}, {anim, "a*1", 0x5002}, {m108, "m-0", 0x2000},
                          {kContents, "T132", 0u - 5}, {m132, "t=rock", 0x4000}}));
  EXPECT_EQ(ld32(kViewer + V::kMenu100), m100);
  EXPECT_EQ(ld32(kViewer + V::kMenu108), m108);
  EXPECT_EQ(ld32(kViewer + V::kAnimationsSubmenu), anim);
  EXPECT_EQ(ld32(kViewer + V::kMenu132), m132);
  EXPECT_EQ(ld32(kViewer + V::kMenu124), 0u);
  EXPECT_EQ(ld32(kViewer + V::kMenu196), 0u);
}

TEST_F(ContentsTest, NoPackageOnlyRemovesTheOldSubmenus) {
  find_->returns(0);
  put_words(kViewer + V::kMenu100, {9, 9, 9, 9, 9, 9, 9, 9});
  call_this(PackageViewer_BuildContentsMenus, kViewer);
  EXPECT_EQ(remove_->count(), 7u);
  EXPECT_TRUE(entries_.empty());
  for (uint32_t f : {V::kMenu100, V::kMenu108, V::kMenu124, V::kMenu132, V::kMenu156, V::kMenu164, V::kMenu196}) {
    EXPECT_EQ(ld32(kViewer + f), 0u);
  }
  EXPECT_EQ(ld32(kViewer + V::kAnimationsSubmenu), 9u);  // not cleared
  // Empty tables: nothing either; no animations without +108 entries.
  find_->returns(kFile);
  // Animations hang below the +108 submenu, so rows in +116 alone make no menu.
  put_table(kDp, DataPackage::kTable116, 0x3352000, 28, {0x0D000001});
  call_this(PackageViewer_BuildContentsMenus, kViewer);
  EXPECT_TRUE(entries_.empty());
}

// A long name gets a label buffer that holds it.
TEST_F(ContentsTest, LongNamesFitTheirLabel) {
  // The buffer for this label is (4 + 300 + 32 + 3) & ~3 = 336 bytes, while the text needs 302
  // with its marker and terminator.
  std::string name(300, 'q');
  guest_write_string(kNames + 0x10, name);
  put_table(kDp, DataPackage::kTable100, 0x3350000, 20, {0x0A000007});
  st16(0x3350000 + 6, 3);
  call_this(PackageViewer_BuildContentsMenus, kViewer);
  ASSERT_EQ(entries_.size(), 2u);
  EXPECT_EQ(std::get<1>(entries_[1]), "-" + name);
}

}  // namespace package_viewer_contents_test
