/*
 * Runs InspectorPage_FillPackageTable against a small hand-built set of guest structures and
 * checks which groups and text rows it requests. The fixture replaces the guest calls with fakes:
 * the group and row fakes record their arguments, while the string, format and sort fakes do just
 * enough to give predictable texts. Helpers write texts, list entries and links into guest memory
 * before the call. The single test then compares the recorded order, group numbers, flags and
 * selected texts with the expected ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_vector_maths.h"

namespace package_view_test {

// Fixed guest addresses, spaced so that the structures written at small offsets from them do not
// overlap.
constexpr uint32_t kPage = 0x400000;
constexpr uint32_t kTable = 0x410000;
constexpr uint32_t kTableVtable = 0x411000;
constexpr uint32_t kGetGroup = 0x412000;
constexpr uint32_t kPm = 0x420000;
constexpr uint32_t kTexts = 0x600000;

// A text entry the view added: (name, group, text, flag).
struct Added {
  std::string name;
  uint32_t group;
  std::string text;
  uint32_t flag;
  bool operator==(const Added& o) const {
    return name == o.name && group == o.group && text == o.text && flag == o.flag;
  }
};

// SetUp installs the fakes before the test writes its data. The recorded groups and rows stay in
// the fixture, in call order, for the checks afterwards.
class PackageViewTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // The page holds its table at +636, and the table's virtual call at vtable offset 8 leads to
    // the group fake.
    st32(kPage + 636, kTable);
    st32(kTable, kTableVtable);
    st32(kTableVtable + 8, kGetGroup);
    st32(guest_data::PackageManager, kPm);
    guest_write_string(guest_data::TextEmpty, "");
    guest_write_string(guest_data::TextInspectorListBRoot, "B");
    guest_write_string(guest_data::TextInspectorListARoot, "A");
    // Each request is logged as name@parent, and the slot returned is 10 plus the number of
    // requests so far. The first group is therefore 11, which is why its children are logged with
    // @11.
    fake(kGetGroup, "GetGroup").pops(12).does([this](GuestContext& g, const FakeCall& k) {
      groups_.push_back(guest_string(k.args[0]) + "@" + std::to_string(k.args[1]));
      g.g_eax = 10 + static_cast<uint32_t>(groups_.size());
    });
    fake(guest_addr::NamedTable_AddTextEntry, "AddText")
        .pops(20)
        .does([this](GuestContext&, const FakeCall& k) {
          added_.push_back(
              {guest_string(k.args[0]), k.args[1], guest_string(k.args[2]), k.args[3]});
          EXPECT_EQ(k.args[4], 0u) << "mode 0";
        });
    fake(guest_addr::StringArray_Init, "StringArray_Init").pops(8);
    fake(guest_addr::StringArray_Clear, "StringArray_Clear");
    kept_ = &fake(guest_addr::StringArray_Add, "StringArray_Add").pops(4);
    // The string object's word becomes the character pointer itself, with no copy, so a later read
    // of that word gives the original text.
    fake(guest_addr::RefString_InitFromCStr, "init")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) { st32(g.g_ecx, k.args[0]); });
    // These two do nothing, so the test does not check the balance of references.
    fake(guest_addr::RefString_AddRef, "addref");
    fake(guest_addr::RefString_Release, "release");
    // Split: the pieces between '/' as new texts in a block of the token array.
    fake(guest_addr::RefString_Split, "split")
        .pops(12)
        .does([this](GuestContext& g, const FakeCall& k) {
          // The separator argument is ignored and '/' is fixed here. Empty pieces are dropped, so
          // data/lvl/one.pak gives three pieces, the last being one.pak.
          const std::string path = guest_string(ld32(g.g_ecx));
          std::vector<std::string> pieces;
          std::string cur;
          for (char ch : path) {
            if (ch == '/') {
              if (!cur.empty()) pieces.push_back(cur);
              cur.clear();
            } else {
              cur += ch;
            }
          }
          if (!cur.empty()) pieces.push_back(cur);
          // The block has room for eight piece pointers, so a test path must not have more
          // elements than that.
          const uint32_t block = heap_.alloc(4 * 8);
          for (size_t i = 0; i < pieces.size(); ++i)
            st32(block + 4 * static_cast<uint32_t>(i), text(pieces[i]));
          // The block address goes into the token array's data word at +12, and the piece count is
          // returned, as the caller reads both to find the leaf.
          st32(k.args[0] + 12, block);
          g.g_eax = static_cast<uint32_t>(pieces.size());
        });
    // Format: the format's own text (set by the test) with the first argument appended.
    fake(guest_addr::RefString_Format, "format").does([this](GuestContext&, const FakeCall& k) {
      // The argument is printed as a decimal number even when it is a text address. ID 0x23000005
      // after the text c23: becomes c23:587202565.
      st32(k.args[0], text(guest_string(k.args[1]) + std::to_string(k.args[2]) +
                           (k.args[1] == guest_data::TextInspectorObjectIdFormat
                                ? "/" + std::to_string(k.args[3])
                                : "")));
    });
    fake(guest_addr::Global42585c_Get, "Global42585c_Get").returns(100);
    sort_ = &fake(guest_addr::PackageDirectory_SortByName, "sort")
                 .does([](GuestContext& g, const FakeCall&) {
                   // Reverse the two records of the test's package: a stand-in order.
                   const uint32_t block = ld32(g.g_ecx + 12);
                   const uint32_t first = ld32(block);
                   st32(block, ld32(block + 60));
                   st32(block + 60, first);
                 });
    guest_write_string(guest_data::TextInspectorObjectIdFormat, "obj");
    guest_write_string(guest_data::TextInspectorClass23IdFormat, "c23:");
    guest_write_string(guest_data::TextInspectorObjectEntryFormat, "o");
    guest_write_string(guest_data::TextInspectorListAFormat, "a");
    guest_write_string(guest_data::TextInspectorPackageGroupFormat, "pkg");
    guest_write_string(guest_data::TextInspectorPackageEntryFormat, "name");
    guest_write_string(guest_data::TextInspectorPackageNameFormat, "is");
    guest_write_string(guest_data::TextInspectorRecordFormat, "rec");
  }
  uint32_t text(const std::string& s) {
    const uint32_t at = next_text_;
    guest_write_string(at, s);
    // The size with its terminator is rounded up to a multiple of four: two.pak has 7 characters,
    // so 7 + 1 + 3 = 11 is masked down to 8.
    next_text_ += static_cast<uint32_t>(s.size() + 1 + 3) & ~3u;
    return at;
  }
  // An entry of a list: node at entry + 4, path, class descriptor through slot 0, file.
  uint32_t entry(uint32_t at, uint32_t path, uint32_t descriptor, uint32_t file) {
    // The entry's vtable sits at +0x40 and its slot 0 function at +0x50, so each entry has its own
    // class fake and entries must lie further apart than that.
    st32(at, at + 0x40);
    st32(at + 0x40, at + 0x50);  // slot 0
    fake(at + 0x50, "class").returns(descriptor);
    st32(at + 16, path);
    st32(at + 36, file);
    return at;
  }
  // The head and the next words at +8 hold node addresses, that is entry + 4, and the last next
  // word is 0.
  void link(uint32_t list, std::vector<uint32_t> entries) {
    st32(list, entries.empty() ? 0 : entries[0] + 4);
    for (size_t i = 0; i < entries.size(); ++i) {
      st32(entries[i] + 8, i + 1 < entries.size() ? entries[i + 1] + 4 : 0);
    }
  }
  std::vector<std::string> groups_;
  std::vector<Added> added_;
  FakeGuestFunction* kept_ = nullptr;
  FakeGuestFunction* sort_ = nullptr;
  uint32_t next_text_ = kTexts;
};

TEST_F(PackageViewTest, ListsEntriesObjectsAndPackages) {
  // A package file with two ID records: one loaded (state 3), one not.
  const uint32_t file = 0x430000;
  st16(file + 84, 2);
  st32(file + 88, 8);  // records at file + 96
  // Each record is four words, with the ID first and the object address last.
  put_words(file + 96, {0x23000005u, 0, 0, 0x431000, 0x08020007u, 0, 0, 0x432000});
  st32(0x431000 + 24, 3);
  st32(0x432000 + 24, 2);
  // Descriptors: the entry's class derives from the package-file class.
  st32(0x440000, guest_data::PackageObjectClassTagB);
  st32(guest_data::PackageObjectClassTagB, 0);
  const uint32_t path1 = text("data/lvl/one.pak");
  const uint32_t path2 = text("two.pak");
  const uint32_t e1 = entry(0x450000, path1, 0x440000, file);
  const uint32_t e2 = entry(0x451000, path1, 0x440000, file);  // the same path pointer
  // A zero descriptor ends the class walk at once, so this entry gets its path row and no objects.
  const uint32_t e3 = entry(0x452000, path2, 0, 0);
  link(kPm + 24, {e1, e2, e3});
  // Reusing the path pointer from list B shows that list A starts with an empty seen-array.
  const uint32_t e4 = entry(0x453000, path1, 0, 0);
  link(kPm + 16, {e4});
  // One loaded package with two records and one without.
  const uint32_t pkg0 = 0x460000;
  const uint32_t pkg1 = 0x461000;
  // The loaded count is at +8 and the address of the package pointer array at +12.
  put_words(kPm + 8, {2, 0x462000});
  put_words(0x462000, {pkg0, pkg1});
  st32(pkg0 + 24, 0x463000);
  st32(0x463000, text("zeta"));
  st32(pkg0 + 36, 2);
  st32(pkg0 + 40, 0x464000);
  st32(0x464000, text("r0"));
  st32(0x464000 + 60, text("r1"));
  // No record count is written for this package, so the test relies on that word reading as 0.
  st32(pkg1 + 24, 0x465000);
  st32(0x465000, 0);  // an empty name
  EXPECT_EQ(call_this(InspectorPage_FillPackageTable, kPage), 0);
  // By order of request the slots are B 11, one.pak 12, two.pak 13, A 14, pkg0 15 and pkg1 16,
  // which gives the group numbers in the rows below.
  EXPECT_EQ(groups_, (std::vector<std::string>{"B@0", "one.pak@11", "two.pak@11", "A@0", "pkg0@0",
                                               "pkg1@0"}));
  const std::vector<Added> expected = {
      {"one.pak", 12, "data/lvl/one.pak", 0},
      {"o0", 12, "c23:587202565", 0},
      {"two.pak", 13, "two.pak", 0},
      {"a0", 14, "data/lvl/one.pak", 1},
      {"name0", 15, "", 0},
      {"rec0", 15, "r1", 0},
      {"rec1", 15, "r0", 0},
      {"name1", 16, "", 0},
  };
  ASSERT_EQ(added_.size(), expected.size());
  // Texts are left out of this loop because the format fake prints the package name's address,
  // which the empty texts of name0 and name1 do not match. Chosen texts are checked one by one
  // afterwards.
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(added_[i].name, expected[i].name) << i;
    EXPECT_EQ(added_[i].group, expected[i].group) << i;
    EXPECT_EQ(added_[i].flag, expected[i].flag) << i;
  }
  EXPECT_EQ(added_[1].text, "c23:587202565");
  EXPECT_EQ(added_[5].text, "r1");
  EXPECT_EQ(added_[6].text, "r0");
  EXPECT_EQ(sort_->count(), 1u) << "the package without records is not sorted";
  // The first string kept must go to the page's own names array at +672.
  EXPECT_EQ(kept_->call(0).ecx, kPage + 672);
}

}  // namespace package_view_test
