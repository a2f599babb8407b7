/*
 * Runs the table pages on hand-laid guest memory, with fakes in place of many of the guest
 * functions they call. A test fills a table, sets the viewer's fields, calls the page and then
 * checks memory and the recorded calls. Memory and call records carry over between page calls
 * within a test, so the order of steps matters and some steps clear a record first. Data that a
 * page keeps in a guest local is checked inside the fake, while the page is still running.
 */
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "title/engine/data_packages/data_package_testing.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace package_viewer_pages_test {

// Guest addresses, not host pointers. They lie at least 0x10000 apart so that the hand-written
// objects do not overlap; the tests place their own objects from 0x3340000 up.
constexpr uint32_t kViewer = 0x3200000;
constexpr uint32_t kFile = 0x3300000;
constexpr uint32_t kDp = 0x3310000;
constexpr uint32_t kEntries = 0x3320000;
constexpr uint32_t kItem = 0x3330000;

namespace V = PackageViewer;
namespace P = ViewerPage;

// A double passed to the guest takes two 32-bit argument words, low word first. 12.25 arrives as 0
// and 0x40288000, and i names the first of the two.
double double_at(const FakeCall& k, int i) {
  uint64_t bits = k.args[i] | (uint64_t{k.args[i + 1]} << 32);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

class PagesTest : public DataPackageFixture {
 protected:
  void SetUp() override {
    DataPackageFixture::SetUp();
    st32(kFile + PackageFile::kDataPackage, kDp);
    printf_ = &fake(guest_addr::Console_Printf, "Printf");
    // The pop count is the callee's stack clean-up, 4 bytes for each argument: 8 for two here, 12
    // for the three of EnsurePart. Printf has none because its caller cleans up.
    setup_ = &fake(guest_addr::PackageViewer_SetUpPreview, "SetUpPreview").pops(8);
    info_ = &fake(guest_addr::PackageViewer_ShowEntryInfo, "EntryInfo").pops(8);
    cursor_ = &fake(guest_addr::Console_SetCursor, "SetCursor").pops(8);
    // Has to push a result, since the read-out helper pops one value from the x87 stack after this
    // call.
    fake(guest_addr::Float_Identity, "Identity").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(k.arg_f32(0)));
    });
    ensure_ = &fake(guest_addr::DataPackage_EnsurePart, "Ensure").pops(12);
    // 80 columns and 30 rows put the read-out cursor at 66, 23.
    st16(kViewer + P::kColumns, 80);
    st16(kViewer + P::kRows, 30);
  }
  // Kept so that tests can look at the recorded calls or, as the model page test does with setup_,
  // give a fake a body.
  FakeGuestFunction *printf_, *setup_, *info_, *cursor_, *ensure_;
};

TEST_F(PagesTest, IndexIsClampedAndTheHeaderPrinted) {
  struct Case {
    int32_t index, want;
  };
  put_table(kDp, DataPackage::kTable156, kEntries, 16, {1, 2, 3});
  for (Case k : {Case{1, 1}, Case{7, 2}, Case{-4, 0}}) {
    // Cleared in each round so that call 0 is the current one. The setup_ and info_ records are
    // not cleared, which is why the checks after the loop see the first case, index 1.
    printf_->clear();
    st32(kViewer + V::kPageIndex, static_cast<uint32_t>(k.index));
    // The result is the number of argument bytes the page popped, here its single package
    // argument.
    EXPECT_EQ(call_this(PackageViewer_Page156, kViewer, kFile), 4);
    EXPECT_EQ(lds32(kViewer + V::kPageIndex), k.want);
    ASSERT_EQ(printf_->count(), 1u);
    EXPECT_EQ(printf_->call(0).args[1], guest_data::TextPageHeader156);
    // Argument 0 is the viewer and 1 the format, so the one-based position and the entry count are
    // arguments 2 and 3.
    EXPECT_EQ(printf_->call(0).args[2], static_cast<uint32_t>(k.want + 1));
    EXPECT_EQ(printf_->call(0).args[3], 3u);
  }
  EXPECT_EQ(setup_->call(0).args[0], kFile);
  EXPECT_EQ(setup_->call(0).args[1], 0x91000001u);
  EXPECT_EQ(info_->call(0).args[0], kDp);
  EXPECT_EQ(info_->call(0).args[1], 0x91000001u);
  // An empty table: nothing, the index unchanged.
  st32(kViewer + V::kPageIndex, 9);
  // This test never fills table 164, so its count is 0. The Printf count stays at the 1 left by
  // the last round of the loop.
  call_this(PackageViewer_Page164, kViewer, kFile);
  EXPECT_EQ(ld32(kViewer + V::kPageIndex), 9u);
  EXPECT_EQ(printf_->count(), 1u);
  call_this(PackageViewer_Page164, kViewer, 0u);  // no package
  EXPECT_EQ(printf_->count(), 1u);
}

TEST_F(PagesTest, ModelsPageRaisesTheChunkStatistic) {
  constexpr uint32_t kObject = 0x3340000, kVt = 0x3350000, kSlot8 = 0x3360000;
  std::vector<uint32_t> slots(9, 0);
  // Slot 8 is the word at byte 32 of the vtable. The other slots stay 0, as the page calls only
  // this one.
  slots[8] = kSlot8;
  for (uint32_t i = 0; i < 9; ++i) st32(kVt + 4 * i, slots[i]);
  put_object(kObject, kVt);
  auto& stat = fake(kSlot8, "Stat").pops(8);
  put_table(kDp, DataPackage::kTable100, kEntries, 20, {1, 2});
  // Rows here are 20 bytes, so this gives the object to the second row alone: index 1 finds it and
  // index 0 does not.
  st32(kEntries + 20 + TableRow::kObject, kObject);
  st32(kViewer + V::kPageIndex, 1);
  call_this(PackageViewer_Page100, kViewer, kFile);
  ASSERT_EQ(stat.count(), 1u);
  EXPECT_EQ(stat.call(0).args[0], guest_addr::PackageViewer_StatMaxChunk5);
  EXPECT_EQ(stat.call(0).args[1], 0u);
  // The statistic call must come before the header, and the information last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stat", "Printf", "SetUpPreview", "EntryInfo"}));
  st32(kViewer + V::kPageIndex, 0);  // no object: no statistic
  call_this(PackageViewer_Page100, kViewer, kFile);
  EXPECT_EQ(stat.count(), 1u);
}

TEST_F(PagesTest, SequencePagePrintsThePreviewTime) {
  put_table(kDp, DataPackage::kTable124, kEntries, 16, {1});
  fake(guest_addr::ModelItem_GetFloat252, "Time").returns_st0(12.25);
  // The SetUpPreview fake stores no item, so this first call has none and must not move the
  // cursor.
  call_this(PackageViewer_Page124, kViewer, kFile);
  EXPECT_EQ(cursor_->count(), 0u);  // no preview
  st32(kViewer + V::kPreviewItem, kItem);
  call_this(PackageViewer_Page124, kViewer, kFile);
  ASSERT_EQ(cursor_->count(), 1u);
  EXPECT_EQ(cursor_->call(0).args[0], 66u);
  EXPECT_EQ(cursor_->call(0).args[1], 23u);
  // The faked information call prints nothing, which leaves the read-out as the last recorded
  // line.
  const FakeCall& line = printf_->call(printf_->count() - 1);
  EXPECT_EQ(line.args[1], guest_data::TextPreviewTimeRunning);
  EXPECT_EQ(double_at(line, 2), 12.25);
  // A nonzero byte changes only which format is chosen.
  st8(kViewer + V::kPaused, 1);
  call_this(PackageViewer_Page124, kViewer, kFile);
  EXPECT_EQ(printf_->call(printf_->count() - 1).args[1], guest_data::TextPreviewTimePaused);
}

TEST_F(PagesTest, CameraPageShowsTheEntryThroughTheAssetManager) {
  constexpr uint32_t kManager = 0x3370000, kView = 0x3380000;
  put_table(kDp, DataPackage::kTable132, kEntries, 16, {1, 2});
  st32(guest_data::ActiveAssetManager, kManager);
  st32(kViewer + P::kView, kView);
  auto& show = fake(guest_addr::AssetManager_AddPackage, "ShowEntry").pops(12);
  auto& update = fake(guest_addr::AssetManager_UpdatePackages, "Update");
  auto& transpose = fake(guest_addr::Matrix4_Transpose, "Transpose").pops(4);
  auto& render = fake(guest_addr::TextConsole_UpdateAndDrawInstance, "RenderView").pops(8);
  // Returns the second row, whose object word is 0, so the page has to request the part.
  fake(guest_addr::DataPackage_FindEntryById, "Entry").pops(4).returns(kEntries + 16);
  put_floats(kViewer + V::kViewMember + ViewerViewMember::kEye, {1, 2, 3, 4});
  stf32(guest_data::Float_308C0C, 0.75f);
  st32(kViewer + V::kPageIndex, 1);
  st32(kView + P::kViewArray + 4, 16);  // the view array's growth step
  call_this(PackageViewer_Page132, kViewer, kFile);
  EXPECT_EQ(ld8(guest_data::PackageAutoReleaseFlag), 1u);
  ASSERT_EQ(ensure_->count(), 1u);
  EXPECT_EQ(show.call(0).ecx, kManager);
  EXPECT_EQ(show.call(0).args[0], kFile);
  EXPECT_EQ(show.call(0).args[1], 0x85000001u);
  EXPECT_EQ(update.count(), 1u);
  EXPECT_EQ(transpose.call(0).ecx, guest_data::ViewMatrix);
  EXPECT_EQ(render.call(0).ecx, kViewer);
  EXPECT_EQ(render.call(0).args[0], kViewer + V::kViewMember);
  // The draw call must get the same matrix address that the transpose wrote to.
  EXPECT_EQ(render.call(0).args[1], transpose.call(0).args[0]);
  uint32_t array = kView + P::kViewArray;
  // The array's words are the capacity at +0, growth step at +4, count at +8 and data pointer at
  // +12. Capacity and count both start at 0, which takes the growth branch, not the reallocation.
  EXPECT_EQ(ld32(array), 16u);  // grown from 0 by one step
  EXPECT_EQ(ld32(array + 8), 1u);
  uint32_t record = ld32(array + 12);
  EXPECT_EQ(floats_at(record, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ldf32(record + 16), 0.75f);
  EXPECT_EQ(ld32(record + 60), 0u);
  EXPECT_EQ(setup_->count(), 0u);  // no preview on this page
  EXPECT_EQ(info_->count(), 1u);
  // The record's block was allocated when the array grew, so the test gives it back.
  heap_.free(record);
}

TEST_F(PagesTest, ModelPageBindsTheAnimationOnlyToANewPreview) {
  put_table(kDp, DataPackage::kTable108, kEntries, 32, {1});
  // The pair is a guest local of the page, so its contents are checked during the call. Sub index
  // 3 must arrive as the bare index 2, without class bits.
  auto& overlay = fake(guest_addr::AnimatedModel_SetOverlayRef, "Overlay").pops(4).does(
      [](GuestContext&, const FakeCall& k) {
        EXPECT_EQ(ld32(k.args[0]), kFile);
        EXPECT_EQ(ld32(k.args[0] + 4), 2u);
      });
  fake(guest_addr::DataPackage_FindEntryById, "Entry").pops(4).returns(0x3390000);
  // Stores the item as a real set-up would. That makes the first page call see a new preview and
  // the second an existing one.
  setup_->does([](GuestContext&, const FakeCall&) { st32(kViewer + V::kPreviewItem, kItem); });
  st32(kViewer + V::kSubIndex, 3);
  call_this(PackageViewer_Page108, kViewer, kFile);
  ASSERT_EQ(overlay.count(), 1u);
  EXPECT_EQ(overlay.call(0).ecx, kItem);
  EXPECT_EQ(ensure_->count(), 1u);
  call_this(PackageViewer_Page108, kViewer, kFile);
  EXPECT_EQ(overlay.count(), 1u);
  // The read-out: 0 without the rate object, else its first float times its float +40.
  const FakeCall& none = printf_->call(printf_->count() - 1);
  EXPECT_EQ(double_at(none, 2), 0.0);
  static constexpr uint32_t kRate = 0x33A0000;
  st32(kItem + P::kItemInstance, 1);
  // The item's word points 4 bytes into the object, and the page must take the 4 off again before
  // the call.
  st32(kItem + P::kItemWord288, kRate + 4);
  stf32(kRate + 40, 3.0f);
  fake(guest_addr::BlendTrack_GetSpanAndRate, "FloatPair").pops(8).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(k.ecx, kRate);
    stf32(k.args[0], 1.5f);
    // The second float is given a value that would show up if the page used it; the expected 4.5
    // is 1.5 x 3.0.
    stf32(k.args[1], 9.0f);
  });
  call_this(PackageViewer_Page108, kViewer, kFile);
  EXPECT_EQ(double_at(printf_->call(printf_->count() - 1), 2), 4.5);
}

// The read-out is an x87 product before it becomes the float argument: 0x10AC6759 x 0x2E19D48F, a
// float denormal (worked out apart), is 0x0019E63A through the 24-bit step at 0x007F and 0x0019E63B
// rounded once at 0x037F.
TEST_F(PagesTest, ModelPageReadOutIsAnX87Product) {
  static constexpr uint32_t kRate = 0x33A0000;
  put_table(kDp, DataPackage::kTable108, kEntries, 32, {1});
  // An item that is already there keeps the animation binding out of this test.
  st32(kViewer + V::kPreviewItem, kItem);
  st32(kItem + P::kItemInstance, 1);
  st32(kItem + P::kItemWord288, kRate + 4);
  st32(kRate + 40, 0x2E19D48Fu);
  fake(guest_addr::BlendTrack_GetSpanAndRate, "FloatPair").pops(8).does([](GuestContext&, const FakeCall& k) {
    st32(k.args[0], 0x10AC6759u);
  });
  auto& identity = fake(guest_addr::Float_Identity, "Identity");
  for (const auto& [cw, want] : {std::pair<uint16_t, uint32_t>{0x007F, 0x0019E63Au},
                                 std::pair<uint16_t, uint32_t>{0x037F, 0x0019E63Bu}}) {
    // Selects the precision the product is rounded to, the only thing that differs between the two
    // rounds.
    c.g_fpu_cw = cw;
    identity.clear();
    call_this(PackageViewer_Page108, kViewer, kFile);
    // Compares the raw argument word, because the two results differ only in the last bit.
    EXPECT_EQ(identity.call(0).args[0], want) << std::hex << cw;
  }
}

TEST_F(PagesTest, ImagePageDrawsTheScaledImageCentred) {
  constexpr uint32_t kArray = 0x33B0000, kChunks = 0x33B0100, kChunk = 0x33C0000, kImage = 0x33D0000;
  constexpr uint32_t kVt = 0x33E0000, kSlot39 = 0x33F0000;
  put_table(kDp, DataPackage::kTable196, kEntries, 28, {1, 2});
  st32(kDp + DataPackage::kRecordArray, kArray);
  // The record array keeps its chunk table at +8, and the first word of that table is the chunk
  // holding records 0 and 1.
  st32(kArray + 8, kChunks);
  st32(kChunks, kChunk);
  // Records are 80 bytes apart, so this is the one at index 1.
  uint32_t record = kChunk + 80;
  st32(record + P::kRecordImage, kImage);
  st16(kImage + 16, 64);
  st16(kImage + 18, 32);
  std::vector<uint32_t> slots(40, 0);
  slots[39] = kSlot39;
  for (uint32_t i = 0; i < 40; ++i) st32(kVt + 4 * i, slots[i]);
  put_object(kViewer, kVt);
  auto& slot39 = fake(kSlot39, "ImageSlot").pops(8);
  st32(kViewer + P::kWindowWidth, 640);
  st32(kViewer + P::kWindowHeight, 480);
  stf32(kViewer + V::kImageScale, 1.5f);
  // With no entry found, the page skips the part request and goes on to draw.
  fake(guest_addr::DataPackage_FindEntryById, "Entry").pops(4).returns(0);
  auto& quad = fake(guest_addr::PackageViewer_DrawImageQuad, "Quad").pops(8);
  auto& preview = fake(guest_addr::PackageViewer_ShowPreviewInfo, "PreviewInfo").pops(8);
  st32(guest_data::PadManagerObject, 0x3400000);
  st32(kViewer + V::kPageIndex, 1);
  call_this(PackageViewer_Page196, kViewer, kFile);
  EXPECT_EQ(slot39.call(0).args[0], record);
  ASSERT_EQ(quad.count(), 1u);
  EXPECT_EQ(quad.call(0).args[0], 0x70808080u);
  // The rectangle is a local of the page and is gone once the call returns, so its fields are
  // checked in the fake's body on the next call.
  uint32_t rect = quad.call(0).args[1];
  (void)rect;
  EXPECT_EQ(preview.call(0).args[1], 0x86000001u);
  EXPECT_EQ(info_->count(), 1u);
  EXPECT_EQ(setup_->count(), 0u);
  EXPECT_EQ(printf_->count(), 2u);  // header and line end: no image object
  // The rectangle as DrawImageQuad saw it.
  quad.does([](GuestContext&, const FakeCall& k) {
    std::vector<int32_t> r;
    for (uint32_t i = 0; i < 4; ++i) r.push_back(lds32(k.args[1] + 4 * i));
    // 64 x 1.5 is 96 and 32 x 1.5 is 48; centred in 640 by 480 that gives (640 - 96) / 2 = 272 and
    // (480 - 48) / 2 = 216.
    EXPECT_EQ(r, (std::vector<int32_t>{272, 216, 96, 48}));
  });
  call_this(PackageViewer_Page196, kViewer, kFile);
  stf32(kViewer + V::kImageScale, 0.0f);
  quad.does([](GuestContext&, const FakeCall& k) {
    // A scale of 0 gives an empty rectangle at the middle of the window, 640 / 2 = 320.
    EXPECT_EQ(lds32(k.args[1]), 320);
    EXPECT_EQ(lds32(k.args[1] + 8), 0);
  });
  call_this(PackageViewer_Page196, kViewer, kFile);
  // The flags line for an image object with levels.
  constexpr uint32_t kImageObject = 0x3410000;
  st32(record + P::kRecordImageObject, kImageObject);
  st8(kImageObject + 12, 2);
  // 0x0A is 0x02 and 0x08 without 0x10, so the first two texts are real and the third is empty.
  st8(record + P::kRecordFlags, 0x0A);
  printf_->clear();
  call_this(PackageViewer_Page196, kViewer, kFile);
  // Header, flags line and line end, in that order.
  ASSERT_EQ(printf_->count(), 3u);
  EXPECT_EQ(printf_->call(1).args[1], guest_data::TextImageFlagsFormat);
  EXPECT_EQ(printf_->call(1).args[2], guest_data::TextImageFlagBit1);
  EXPECT_EQ(printf_->call(1).args[3], guest_data::TextImageFlagBit3);
  EXPECT_EQ(printf_->call(1).args[4], guest_data::TextEmpty);
  // The size x the scale is converted from the x87 stack: 100 x 0.96f and 25 x 0.96f, worked out
  // with exact fractions, are 95.99999785 and 23.99999946 at 53 bits, 96 and 24 once rounded to
  // 24 bits.
  st16(kImage + 16, 100);
  st16(kImage + 18, 25);
  stf32(kViewer + V::kImageScale, 0.96f);
  std::vector<std::vector<int32_t>> rects;
  quad.does([&](GuestContext&, const FakeCall& k) {
    std::vector<int32_t> r;
    for (uint32_t i = 0; i < 4; ++i) r.push_back(lds32(k.args[1] + 4 * i));
    rects.push_back(r);
  });
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    c.g_fpu_cw = cw;
    call_this(PackageViewer_Page196, kViewer, kFile);
  }
  // Only the sizes differ. (640 - 95) / 2 and (640 - 96) / 2 both give 272 in integer division,
  // and heights 23 and 24 both give 228.
  EXPECT_EQ(rects, (std::vector<std::vector<int32_t>>{{272, 228, 95, 23}, {272, 228, 96, 24}}));
}

}  // namespace package_viewer_pages_test
