/*
 * Checks the lines that PackageViewer_ShowEntryInfo prints for an entry id. The fixture answers
 * the package lookups with fixed guest blocks and collects each Printf call as a Line; a test then
 * writes the words its case needs, calls show and inspects lines_. The top byte of the id decides
 * what follows a five-line header, so class-specific lines start at index 5. A test that calls
 * show more than once clears lines_ in between, because nothing in the fixture empties it.
 */
#include <vector>

#include "title/engine/data_packages/data_package_testing.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"

namespace package_viewer_entry_info_test {

constexpr uint32_t kViewer = 0x3200000;
constexpr uint32_t kWindow = 0x3210000;
constexpr uint32_t kDp = 0x3300000;
constexpr uint32_t kSlot = 0x3310000;
constexpr uint32_t kEntry = 0x3320000;
constexpr uint32_t kPartRow = 0x3330000;
constexpr uint32_t kObject = 0x3340000;
constexpr uint32_t kGlobalName = 0x3350000;

namespace V = PackageViewer;

// One printed line: the format and its first argument words.
struct Line {
  uint32_t format;
  std::vector<uint32_t> args;
  bool operator==(const Line&) const = default;
};

class EntryInfoTest : public DataPackageFixture {
 protected:
  void SetUp() override {
    DataPackageFixture::SetUp();
    st32(kViewer + V::kEntryInfoWindow, kWindow);
    fake(guest_addr::Console_Printf, "Printf").does([this](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(k.args[0], kWindow);
      // Three argument words are kept whatever the format takes, so the tests compare args as a
      // whole only for lines with three arguments and look at single words elsewhere.
      lines_.push_back({k.args[1], {k.args[2], k.args[3], k.args[4]}});
    });
    // The pointer is kept so that a test can change the answer later, as NoSlotNoLines does with
    // 0.
    slot_ = &fake(guest_addr::DataPackage_CompanionSlotById, "Slot").pops(4).returns(kSlot);
    fake(guest_addr::DataPackage_FindEntryById, "Entry").pops(4).returns(kEntry);
    fake(guest_addr::DataPackage_FindEntry16, "Part").pops(4).returns(kPartRow);
    names_ = &fake(guest_addr::Global42585c_Get, "IdName").returns(kGlobalName);
    // The first word is an offset from the slot itself, so the name is expected at kSlot + 0x40;
    // the second word is printed as it is.
    put_words(kSlot, {0x40, 77});
    // Word 0 is the key of the first id name. Word 3, at +12, points to the entry's object and
    // stays null until a test sets it.
    put_words(kEntry, {0x0A000005, 0x8003, 0, 0});
    st32(kPartRow, 0x05000003);
  }
  // The 8 is the stack space of the two arguments, which the method itself pops; the viewer
  // pointer travels in ecx.
  void show(uint32_t id) { EXPECT_EQ(call_this(PackageViewer_ShowEntryInfo, kViewer, kDp, id), 8); }
  CallRecord<uint32_t> formats() const {
    CallRecord<uint32_t> out("the printed formats");
    for (const Line& l : lines_) out.push_back(l.format);
    return out;
  }
  std::vector<Line> lines_;
  FakeGuestFunction *slot_, *names_;
};

TEST_F(EntryInfoTest, NoSlotNoLines) {
  slot_->returns(0);
  show(0x84000001);
  EXPECT_TRUE(lines_.empty());
}

TEST_F(EntryInfoTest, HeaderOfAnUnlistedClass) {
  show(0x84000001);
  ASSERT_EQ(lines_.size(), 5u);
  EXPECT_EQ(lines_[0].format, guest_data::TextSeparator);
  EXPECT_EQ(lines_[1].format, guest_data::TextInfoName);
  EXPECT_EQ(lines_[1].args[0], kSlot + 0x40);
  EXPECT_EQ(lines_[2].format, guest_data::TextInfoSlotValue);
  EXPECT_EQ(lines_[2].args[0], 77u);
  EXPECT_EQ(lines_[3].args[0], kGlobalName);
  EXPECT_EQ(lines_[4].args[0], kGlobalName);
  EXPECT_EQ(names_->call(0).args[0], 0x0A000005u);
  EXPECT_EQ(names_->call(1).args[0], 0x05000003u);  // the key of the entry's part
}

TEST_F(EntryInfoTest, ImageLines) {
  constexpr uint32_t kImage = 0x3360000;
  fake(guest_addr::DataPackage_FindData196, "Data196").pops(4).returns(kImage);
  // The first word packs two halves that are printed apart: the low one 0x40, the high one 0x20.
  // The next word gives the 3.
  put_words(kImage, {0x00200040, 0x00000003});
  put_words(kImage + 12, {5, 0x07060000 | 0x0908});  // +17 = 9? bytes +16.. = 08 09 06 07
  // The name table holds 4-byte pointers, so format byte 7 is looked up 28 bytes in.
  st32(guest_data::ImageFormatNames + 4 * 7, 0x3370000);
  show(0x86000002);
  ASSERT_EQ(lines_.size(), 11u);
  EXPECT_EQ(lines_[6].format, guest_data::TextInfoImageSize);
  EXPECT_EQ(lines_[6].args, (std::vector<uint32_t>{0x40, 0x20, 3}));
  EXPECT_EQ(lines_[7].args[0], 0x3370000u);  // name of format byte +19
  EXPECT_EQ(lines_[8].args[0], 5u);
  EXPECT_EQ(lines_[9].args[0], 6u);   // byte +18
  EXPECT_EQ(lines_[10].args[0], 9u);  // byte +17
}

TEST_F(EntryInfoTest, LinkedNamesOrNone) {
  constexpr uint32_t kLinked = 0x3360000;
  fake(guest_addr::DataPackage_FindData156, "Data156").pops(4).returns(kLinked);
  fake(guest_addr::DataPackage_FindData164, "Data164").pops(4).returns(kLinked);
  // Both lookups return the same block, but the link lies at a different offset: id 0x91000000
  // must read +232, while 0x99000000 must find the 0xFFFFFFFF at +0, which stands for no link.
  st32(kLinked + 232, 0x0B000001);
  st32(kLinked, 0xFFFFFFFF);
  show(0x91000000);
  EXPECT_EQ(lines_.back().format, guest_data::TextInfoLinkedName);
  EXPECT_EQ(names_->calls().back().args[0], 0x0B000001u);
  lines_.clear();
  show(0x99000000);
  EXPECT_EQ(lines_.back().format, guest_data::TextInfoNoLink);
}

TEST_F(EntryInfoTest, ModelLinesAndFlagTexts) {
  st32(kEntry + 12, kObject);
  st16(kObject + 14, 12);
  st8(kObject + 20, 3);
  // The three bits make 0x2500, and each one contributes a text to the single flags line.
  st16(kObject + 16, (1u << 8) | (1u << 10) | (1u << 13));
  show(0x83000000);
  ASSERT_EQ(lines_.size(), 8u);  // no preview: no statistics
  EXPECT_EQ(lines_[5].args[0], 12u);
  EXPECT_EQ(lines_[6].args[0], 3u);
  EXPECT_EQ(lines_[7].format, guest_data::TextInfoModelFlags);
  EXPECT_EQ(lines_[7].args, (std::vector<uint32_t>{guest_data::TextDebugItemLabelA, guest_data::TextKeySeparator,
                                                  guest_data::TextFlagMarkC}));
}

TEST_F(EntryInfoTest, ModelStatisticsSumTheSourceItems) {
  constexpr uint32_t kItem = 0x3380000, kInstance = 0x3381000, kSource = 0x3382000, kE2 = 0x3383000,
                     kR = 0x3384000, kO2 = 0x3385000, kItems = 0x3386000, kSlots = 0x3387000;
  st32(kEntry + 12, kObject);
  // The source key is reached through a chain: preview item +260, instance +160, source +64. Each
  // link must be in place, or the statistics would be taken from the wrong address.
  st32(kViewer + V::kPreviewItem, kItem);
  st32(kItem + 260, kInstance);
  st32(kInstance + 160, kSource);
  st32(kSource + 64, 0x03000009);
  // Replaces the fixture's fixed answer, since this test needs the shown entry and the source
  // entry told apart by their ids.
  fake(guest_addr::DataPackage_FindEntryById, "Entry").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 0x03000009u ? kE2 : kEntry;
  });
  fake(guest_addr::DataPackage_CompanionSlotByEntry, "SlotByEntry").pops(4).returns(kR);
  put_words(kE2, {0x03000009, 0, 0, kO2});
  put_words(kR, {0, 1000});
  // The zero at +108 only fills the gap between two counts; the next line overwrites it with the
  // items' offset, which is relative to its own address.
  put_words(kO2 + 104, {1, 0, 1, 0, 1});  // counts +104, +112, +120 = 1 each
  st32(kO2 + 108, kItems - (kO2 + 108));
  // Items are 20 bytes apart with their id at +12. The Entry20 fake finds the right row only when
  // it is given k without the class byte 0x82, and the half at +6 of that row is the slot index.
  for (uint32_t k = 0; k < 3; ++k) st32(kItems + 20 * k + 12, 0x82000000 | k);
  fake(guest_addr::IdTable_Entry20, "Entry20").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = 0x3388000 + 20 * k.args[0];
  });
  for (uint32_t k = 0; k < 3; ++k) st16(0x3388000 + 20 * k + 6, static_cast<uint16_t>(k));
  fake(guest_addr::DataPackage_CompanionSlot, "Slot").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 1 ? 0 : kSlots + 16 * k.args[0];  // item 1 has no slot
  });
  // The word at +4 of each slot is what gets summed: 10 for slot 0 and 200 for slot 2, so 1000 +
  // 10 + 200 = 1210. Item 1 has no slot and must be skipped.
  put_words(kSlots + 4, {10});
  put_words(kSlots + 32 + 4, {200});
  show(0x83000000);
  auto f = formats();
  ASSERT_EQ(f.size(), 8u + 15u);
  EXPECT_EQ(lines_[11].format, guest_data::TextInfoStatsSizes);
  EXPECT_EQ(lines_[11].args[0], 1000u);
  EXPECT_EQ(lines_[11].args[1], 1210u);  // items 0 and 2 add their slots' words
}

TEST_F(EntryInfoTest, MeshYesNoLines) {
  constexpr uint32_t kVt = 0x3390000, kSlot8 = 0x3391000, kSlot12 = 0x3392000;
  // Thirteen entries reach up to slot 12; only slots 8 and 12 have a fake behind them.
  std::vector<uint32_t> slots(13, 0);
  slots[8] = kSlot8;
  slots[12] = kSlot12;
  for (uint32_t i = 0; i < 13; ++i) st32(kVt + 4 * i, slots[i]);
  put_object(kObject, kVt);
  st32(kEntry + 12, kObject);
  st32(kViewer + V::kPreviewItem, 0x33A0000);
  fake(kSlot12, "Name").returns(0x4321);
  fake(guest_addr::ModelObject_SumEntryDelta, "Value").returns(55);
  uint32_t tags = 0;
  // Slot 8 receives the address of a statistics callback. The fake does not run that callback but
  // leaves the result it would have produced, in eax or in PreviewParamLimitA.
  fake(kSlot8, "Visit").pops(8).does([&tags](GuestContext& g, const FakeCall& k) {
    if (k.args[0] == guest_addr::PackageViewer_StatMaxChunk5) st32(guest_data::PreviewParamLimitA, 70);
    // Only the low byte counts as the answer: 0xFFFFFF01 must read as yes, and 0x100 further down
    // as no.
    if (k.args[0] == guest_addr::PackageViewer_StatFlagBit8) g.g_eax = 0xFFFFFF01;
    if (k.args[0] == guest_addr::PackageViewer_StatTagMask) g.g_eax = tags;
    if (k.args[0] == guest_addr::PackageViewer_StatHasBlock68) g.g_eax = 0x100;  // low byte 0
  });
  tags = 0;
  show(0x82000000);
  std::vector<uint32_t> tail = formats().from(5);
  EXPECT_EQ(tail, (std::vector<uint32_t>{guest_data::TextSeparator, guest_data::TextInfoClass02Slot12,
                                         guest_data::TextInfoClass02Value, guest_data::TextInfoClass02Chunk,
                                         guest_data::TextSeparator, guest_data::TextInfoClass02Flag8,
                                         guest_data::TextInfoClass02NoTags, guest_data::TextInfoClass02Tag0,
                                         guest_data::TextInfoClass02OtherTags, guest_data::TextInfoClass02Block68,
                                         guest_data::TextSeparator}));
  EXPECT_EQ(lines_[6].args[0], 0x4321u);
  EXPECT_EQ(lines_[7].args[0], 55u);
  EXPECT_EQ(lines_[8].args[0], 70u);
  EXPECT_EQ(lines_[10].args[0], guest_data::TextYes);
  EXPECT_EQ(lines_[11].args[0], guest_data::TextYes);  // no tags: yes
  EXPECT_EQ(lines_[12].args[0], guest_data::TextNo);
  EXPECT_EQ(lines_[13].args[0], guest_data::TextNo);
  EXPECT_EQ(lines_[14].args[0], guest_data::TextNo);
  lines_.clear();
  // The lambda holds tags by reference, so the next call sees the new mask. 0x5 has bits 0 and 2
  // set: no longer untagged, tag 0 present, and bit 2 counts as another tag.
  tags = 0x5;
  show(0x82000000);
  EXPECT_EQ(lines_[11].args[0], guest_data::TextNo);
  EXPECT_EQ(lines_[12].args[0], guest_data::TextYes);
  EXPECT_EQ(lines_[13].args[0], guest_data::TextYes);
  // Without a preview the block is left out.
  lines_.clear();
  st32(kViewer + V::kPreviewItem, 0);
  show(0x82000000);
  EXPECT_EQ(lines_.size(), 5u);
}

}  // namespace package_viewer_entry_info_test
