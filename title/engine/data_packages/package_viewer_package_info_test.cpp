/*
 * Runs the package-information fill and the part-details function on a hand-built package and
 * compares the property lines they produce. SetUp lays out the viewer, window, property table and
 * companion texts, gives the labels short formats such as part%d, and puts fakes in place of the
 * table's functions; these append one record per line to lines_ in call order. A group's handle is
 * derived from the position of its line, which lets a test work out the parent it expects for the
 * lines below that group.
 */
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "title/engine/core/ref_string_testing.h"
#include "title/engine/data_packages/data_package_testing.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/game_global_setup.h"

namespace package_viewer_package_info_test {

constexpr uint32_t kViewer = 0x3200000;
constexpr uint32_t kWindow = 0x3210000;
constexpr uint32_t kTable = 0x3220000;
constexpr uint32_t kTableVt = 0x3230000;
constexpr uint32_t kFile = 0x3300000;
constexpr uint32_t kDp = 0x3310000;
constexpr uint32_t kCompanion = 0x3320000;
constexpr uint32_t kRecord = 0x3330000;
constexpr uint32_t kRows = 0x3340000;

namespace V = PackageViewer;

// One line of the property table: kind ('g' group, 'i' integer, 't' text), label, parent, value.
struct Line {
  char kind;
  std::string label;
  uint32_t parent;
  std::string value;
  bool operator==(const Line&) const = default;
};

// GoogleTest finds this function by its argument type and uses it to show a line when a comparison
// fails.
void PrintTo(const Line& l, std::ostream* os) {
  *os << l.kind << " '" << l.label << "' " << l.parent << " '" << l.value << "'";
}

class PackageInfoTest : public DataPackageFixture {
 protected:
  void SetUp() override {
    DataPackageFixture::SetUp();
    st32(kViewer + V::kPackageInfoWindow, kWindow);
    st32(kWindow + 636, kTable);
    // Groups are added through slot 2 of the vtable, so the fake's address is the third entry.
    put_vtable(kTableVt, {0, 0, 0x3600000});
    put_object(kTable, kTableVt);
    fake(0x3600000, "AddGroup").pops(12).does([this](GuestContext& g, const FakeCall& k) {
      lines_.push_back({'g', guest_string(k.args[0]), k.args[1], ""});
      // The handle is 1000 plus the number of lines so far, this one included: a group at
      // lines_[0] is 1001 and one at lines_[34] is 1035.
      g.g_eax = 1000 + static_cast<uint32_t>(lines_.size());
    });
    fake(guest_addr::NamedTable_AddPointerEntry, "AddInt").pops(20).does([this](GuestContext&, const FakeCall& k) {
      lines_.push_back({'i', guest_string(k.args[0]), k.args[1], std::to_string(k.args[2])});
    });
    fake(guest_addr::NamedTable_AddTextEntry, "AddText").pops(20).does([this](GuestContext&, const FakeCall& k) {
      // Label and value are copied during the call, because the writer releases the label's string
      // as soon as the call returns.
      lines_.push_back({'t', guest_string(k.args[0]), k.args[1], guest_string(k.args[2])});
    });
    clear_ = &fake(guest_addr::NamedTable_Clear, "Clear");
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(kFile);
    fake(guest_addr::DataPackage_GetCompanionData, "Companion").returns(kCompanion);
    sums_ = &fake(guest_addr::PackageViewer_SumClassSizes, "Sum").pops(12).returns(0);
    fake(guest_addr::Global42585c_Get, "IdName").returns(0x3400000);
    guest_write_string(0x3400000, "id_forest");
    st32(kFile + PackageFile::kDataPackage, kDp);
    guest_write_string(guest_data::TextStringFormat, "%s");
    st8(guest_data::TextEmpty, 0);
    put_ref_string_format_tables();
    // Every label text of the page is its own short name.
    const std::pair<uint32_t, const char*> texts[] = {
        {guest_data::TextPackageInfo337FB8, "G1"}, {guest_data::TextPackageInfo337FA8, "G2"},
        {guest_data::TextPackageInfo337F98, "G3"}, {guest_data::TextPackageInfo337F88, "G4"},
        {guest_data::TextPackageInfo337F80, "w8"}, {guest_data::TextPackageInfo337F74, "key"},
        {guest_data::TextPackageInfo337F68, "w20"}, {guest_data::TextPackageInfo337F5C, "w16"},
        {guest_data::TextPackageInfo337F4C, "parts"}, {guest_data::TextPackageInfo337F40, "ta"},
        {guest_data::TextPackageInfo337F34, "tb"}, {guest_data::TextPackageInfo337E80, "--"},
        {guest_data::TextPackageInfo337F24, "c100"}, {guest_data::TextPackageInfo337E84, "c196"},
        {guest_data::TextPackageInfo337DDC, "G5"}, {guest_data::TextPackageInfo337DD4, "at%d"},
        {guest_data::TextPackageInfo337DC4, "G6"}, {guest_data::TextPackageInfo337DA0, "p%d"},
        {guest_data::TextPackageInfo337DAC, "%x:%d"}, {guest_data::TextPackageInfo337D54, "own"},
        {guest_data::TextPackageInfo337D64, "part%d"}, {guest_data::TextPackageInfo337D38, "%d bytes"},
        {guest_data::TextPackageInfo337D28, "%s %d"}, {guest_data::TextPackageInfo337D00, "total"},
        {guest_data::TextPackageInfo337D0C, "%d"}, {guest_data::TextPackageInfo337CF0, "S%d"},
        {guest_data::TextPackageInfo337CCC, "size%d"}, {guest_data::TextPackageInfo337CD4, "%d"},
        {guest_data::TextPackageInfo337D70, "%d %d"}, {guest_data::TextPackageInfo337D8C, "sec%d"}};
    for (const auto& [at, s] : texts) guest_write_string(at, s);
    // The companion's text record: texts "A" and "B", a list of two texts.
    st32(kCompanion + 8, kRecord - (kCompanion + 8));
    st32(kRecord + 20, 0x100);
    guest_write_string(kRecord + 20 + 0x100, "title");
    st32(kRecord + 4, 0);
    st32(kRecord + 8, 2);
    st32(kRecord + 12, 0x200);
    guest_write_string(kRecord + 12 + 0x200, "one");
    guest_write_string(kRecord + 12 + 0x204, "three");
    // The words at +8, +16 and +20 hold their own offsets, so a line that reads the wrong field
    // shows a wrong number. The key is the word at +4.
    put_words(kDp + 4, {0x01000005, 8, 0, 16, 20});
  }
  CallRecord<Line> lines_{"the property lines"};
  FakeGuestFunction *clear_, *sums_;
};

TEST_F(PackageInfoTest, NoWindowDoesNothing) {
  // Takes back the window stored by SetUp. The resize call is faked as well, to show that the kept
  // texts are left alone too.
  st32(kViewer + V::kPackageInfoWindow, 0);
  auto& size = fake(guest_addr::StringArray_SetSize, "SetSize").pops(8);
  call_this(PackageViewer_FillPackageInfo, kViewer);
  EXPECT_EQ(clear_->count(), 0u);
  EXPECT_EQ(size.count(), 0u);
  EXPECT_TRUE(lines_.empty());
}

TEST_F(PackageInfoTest, HeaderCountsTextsAndParts) {
  fake(guest_addr::DataPackage_FindEntry16, "Part").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = kRows + 16 * k.args[0];
  });
  // Parts: 0 the package itself, 1 of class 0x23 (size 0x300), 2 a section part, 3 unused (-1).
  put_part_table(kDp, kRows, 4);
  // A row is key, start, end and a word left at 0. The first three sizes come out as 0x100, 0x300
  // and 0x10, that is 256, 768 and 16 bytes.
  put_words(kRows, {0x05000000, 0x400, 0x500, 0});
  put_words(kRows + 16, {0x23000007, 0x1000, 0x1300, 0});
  put_words(kRows + 32, {0x08020009, 0x2000, 0x2010, 0});
  put_words(kRows + 48, {0xFFFFFFFF, 0, 0, 0});
  put_table(kDp, DataPackage::kTable100, 0x3350000, 20, {1, 2, 3});
  call_this(PackageViewer_FillPackageInfo, kViewer);
  EXPECT_EQ(clear_->count(), 1u);
  ASSERT_GE(lines_.size(), 12u);
  EXPECT_EQ(lines_[0], (Line{'g', "G1", 0, ""}));
  EXPECT_EQ(lines_[3], (Line{'g', "G4", 0, ""}));
  // The four top groups are the first four lines, so their handles are 1001 to 1004.
  uint32_t g1 = 1001, g3 = 1003, g4 = 1004;
  EXPECT_EQ(lines_[4], (Line{'i', "w8", g1, "8"}));
  EXPECT_EQ(lines_[5], (Line{'i', "key", g1, std::to_string(0x01000005)}));
  EXPECT_EQ(lines_[8], (Line{'i', "parts", g1, "4"}));
  EXPECT_EQ(lines_[9], (Line{'t', "ta", g1, "title"}));
  EXPECT_EQ(lines_[10], (Line{'t', "tb", g1, ""}));
  EXPECT_EQ(lines_[11], (Line{'i', "c100", 1002, "3"}));
  // Ten sums cover the whole package and six more are made for each of parts 0 and 2. The class
  // 0x23 part and the unused row get no details and so add none.
  ASSERT_EQ(sums_->count(), 10u + 6u * 2u);  // and six per detailed part
  EXPECT_EQ(sums_->call(1).args[1], 0x0D000000u);
  EXPECT_EQ(sums_->call(0).args[2], 0xFFFFFFFFu);
  // The text list, then the parts (the own part and the section part detailed), then the total of
  // the class 0x23 parts.
  std::vector<Line> rest = lines_.from(34);
  // The 34 lines before these are 4 groups, 5 integers, 2 texts, 12 counts, 1 separator and 10
  // sums. So G5 is lines_[34] with handle 1035, and own is lines_[37] with handle 1038. The
  // section is part 2 but the first of its kind, which is why sec0 stands beside S2 and part2.
  EXPECT_EQ(rest, (std::vector<Line>{{'g', "G5", 0, ""},
                                      {'t', "at0", 1035, "one"},
                                      {'t', "at4", 1035, "three"},
                                      {'g', "own", g4, ""},
                                      {'g', "S0", 1038, ""},
                                      {'t', "size0", 1039, "256"},
                                      {'t', "part0", g3, "256 bytes"},
                                      {'g', "G6", g4, ""},
                                      {'t', "p1", 1042, "23000007:768"},
                                      {'g', "sec0", g4, ""},
                                      {'g', "S2", 1044, ""},
                                      {'t', "size2", 1045, "16"},
                                      {'t', "part2", g3, "0 16"},
                                      {'t', "total", g3, "768"}}));
}

// Calls the details function directly for part 2, with 77 as the group's handle. The fake does not
// hand out that number, so lines in the group can be told from those in the subgroup, whose handle
// is 1001.
TEST_F(PackageInfoTest, PartDetailsListTheEntriesOfThePart) {
  constexpr uint32_t kDesc = 0x3360000, kEntries = 0x3361000, kSlots = 0x3362000, kObject = 0x3363000;
  put_part_table(kDp, kRows, 3);
  put_words(kRows + 32, {0x05000002, 0x100, 0x180, 0});
  fake(guest_addr::DataPackage_FindEntry16, "Part").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = kRows + 16 * k.args[0];
  });
  // Two classes fill the first places. The other four are 0, for which the fakes below report
  // neither a size nor a table.
  put_words(guest_data::PartDetailClasses, {0x02000000, 0x0D000000, 0, 0, 0, 0});
  put_words(guest_data::PartDetailClassNames, {0x3370000, 0x3370010});
  put_words(guest_data::PartDetailEntryNames, {0x3370020, 0x3370030});
  guest_write_string(0x3370010, "models");
  guest_write_string(0x3370030, "model");
  guest_write_string(guest_data::TextPackageInfo337CAC, "c%d.%d");
  guest_write_string(guest_data::TextPackageInfo337CB4, "%s=%d");
  guest_write_string(guest_data::TextPackageInfo337C9C, "%s#%d");
  guest_write_string(guest_data::TextPackageInfo337C90, "%d %s");
  guest_write_string(guest_data::TextPackageInfo337C7C, "cam%d");
  guest_write_string(guest_data::TextPackageInfo337C68, "cam%d.%d");
  guest_write_string(guest_data::TextPackageInfo337C50, "%d:%s");
  fake(guest_addr::PackageViewer_SumClassSizes, "Sum").pops(12).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[1] == 0x0D000000u ? 40 : 0; });
  st16(kDesc, 2);
  // The id arrives with its top bit set, so class 0x0D000000 is asked for as 0x8D000000; the other
  // classes have no table.
  fake(guest_addr::DataPackage_TableForId, "Table").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 0x8D000000u ? kDesc : 0;
  });
  // The low byte of the id picks the 16-byte entry, and the slot fake below turns the entry's
  // address back into that index.
  fake(guest_addr::DataPackage_FindEntryById, "Entry").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = kEntries + 16 * (k.args[0] & 0xFF);
  });
  fake(guest_addr::DataPackage_CompanionSlotByEntry, "Slot").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = kSlots + 0x40 * ((k.args[0] - kEntries) / 16);
  });
  st16(kEntries + 4, 2);       // entry 0 in part 2
  st16(kEntries + 16 + 4, 1);  // entry 1 elsewhere
  // The name's offset comes first, then 5 at +4 and 7 at +8, which the call adds up to the 12 in
  // the entry's line.
  put_words(kSlots, {0x20, 5, 7});
  guest_write_string(kSlots + 0x20, "rock");
  // The +132 table: one entry of part 2 with two items, the second of them in part 2.
  put_table(kDp, DataPackage::kTable132, 0x3364000, 16, {0x05000001});
  // The part halfword 0x8002 has bit 15 set, so this entry is listed only if the part check masks
  // that bit off.
  put_words(0x3364000, {0x05000001, 0x8002, 0, kObject});
  st32(kObject + 132, 2);
  st32(kObject + 180, 0x05000001);
  // Items are 132 bytes apart. The id 0x05000002 is the key of row 2 in the part table, so this
  // item gets a line and the one before it does not.
  st32(kObject + 180 + 132, 0x05000002);
  fake(guest_addr::PackageRef_GetPart, "SlotFor").returns(kSlots + 0x80);
  put_words(kSlots + 0x80, {0x10});
  guest_write_string(kSlots + 0x90, "cam");
  // The result 16 is the size of the four stack arguments that the function removes.
  EXPECT_EQ(call_this(PackageViewer_AddPartDetails, kViewer, kDp, 2u, kTable, 77u), 16);
  EXPECT_EQ(lines_, (std::vector<Line>{{'g', "S2", 77, ""},
                                        {'t', "size2", 1001, "128"},
                                        {'t', "c2.1", 1001, "models=40"},
                                        {'t', "model#0", 77, "12 rock"},
                                        {'t', "cam0", 77, "cam"},
                                        {'t', "cam0.1", 77, "1:cam"}}));
  EXPECT_EQ(ld32(kSlots + 4), 12u);  // the class-1 slot folded +8 into +4
  EXPECT_EQ(ld32(kSlots + 8), 0u);
}

}  // namespace package_viewer_package_info_test
