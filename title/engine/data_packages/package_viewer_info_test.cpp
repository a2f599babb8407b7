/*
 * Checks the viewer's information windows, size sums, statistics callbacks, preview and page reset
 * by running the guest functions on hand-built guest memory. Engine calls are replaced by fakes
 * that record their arguments and give chosen answers, so a test sets up fields and fakes, makes
 * the call, then reads back memory, EAX and call counts. The value returned by call_this is the
 * number of argument bytes the function pops. The preview tests share a second fixture whose
 * default fakes describe one entry, and single tests change those answers before calling.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "title/engine/data_packages/data_package_testing.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"

namespace package_viewer_info_test {

// Fixed guest addresses, spaced widely enough that the fields written around one object do not
// reach the next.
constexpr uint32_t kViewer = 0x3200000;
constexpr uint32_t kFile = 0x3400000;
constexpr uint32_t kDp = 0x3410000;
constexpr uint32_t kObject = 0x3500000;
constexpr uint32_t kRenderer = 0x3600000;
constexpr uint32_t kItem = 0x3700000;

namespace V = PackageViewer;

class ViewerInfoTest : public DataPackageFixture {
 protected:
  void SetUp() override {
    DataPackageFixture::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
  }
  // The statistics callbacks take the object on the stack, not in ECX, and pop nothing themselves,
  // so they are called as cdecl and judged by EAX.
  uint32_t plain(GuestFn fn, uint32_t object) {
    c.call_cdecl(kTestReturn, fn, object);
    return c.g_eax;
  }
};

// --- the entry-information window -------------------------------------------------------------

TEST_F(ViewerInfoTest, EntryInfoWindowIsMadeOnce) {
  auto& page = fake(guest_addr::TextTablePage_ctor, "PageCtor");
  // The argument is only a pointer to the rectangle, so its four words are checked while the call
  // runs. With the screen width of 640 set below, the third word is 632, which is 8 less.
  auto& rect = fake(guest_addr::Console_SetRect, "SetRect").pops(4).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ld32(k.args[0]), 4u);
    EXPECT_EQ(ld32(k.args[0] + 4), 30u);
    EXPECT_EQ(ld32(k.args[0] + 8), 632u);
    EXPECT_EQ(ld32(k.args[0] + 12), 256u);
  });
  auto& add = fake(guest_addr::Renderer_AddItem, "AddItem").pops(4);
  st32(guest_data::RendererObject, kRenderer);
  st16(kRenderer + 10, 640);
  EXPECT_EQ(call_this(PackageViewer_OpenEntryInfo, kViewer), 0);
  uint32_t w = ld32(kViewer + V::kEntryInfoWindow);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(heap_.size(w), 648u);
  EXPECT_EQ(page.call(0).ecx, w);
  EXPECT_EQ(ld32(w), guest_data::PackageInfoWindow_vtable);
  EXPECT_EQ(ld32(w + PackageInfoWindow::kViewer), kViewer);
  EXPECT_EQ(ld32(w + PackageInfoWindow::kKind), 1u);
  EXPECT_EQ(ld32(w + PackageInfoWindow::kConsoleFlags), 0x451Eu);
  EXPECT_EQ(ld8(w + 120), 0x10u);
  EXPECT_EQ(ld8(w + 123), 0x20u);
  EXPECT_EQ(rect.call(0).ecx, w);
  EXPECT_EQ(add.call(0).ecx, kRenderer);
  EXPECT_EQ(add.call(0).args[0], w);
  // The viewer's pointer is now set, so the second command returns before it constructs or adds
  // anything, and both counts stay at 1.
  call_this(PackageViewer_OpenEntryInfo, kViewer);
  EXPECT_EQ(page.count(), 1u);
  EXPECT_EQ(add.count(), 1u);

  // The deleting destructor clears the viewer's pointer; the next command makes a new window.
  auto& dtor = fake(guest_addr::TextTablePage_dtor, "PageDtor");
  // Flag 1 asks for the block to be freed as well. The window's kind is 1, so the destructor
  // clears the entry-information pointer in the viewer, and EAX still gives the old address.
  EXPECT_EQ(call_this(PackageInfoWindow_DeletingDtor, w, 1u), 4);
  EXPECT_EQ(c.g_eax, w);
  EXPECT_EQ(dtor.count(), 1u);
  EXPECT_FALSE(heap_.live(w));
  EXPECT_EQ(ld32(kViewer + V::kEntryInfoWindow), 0u);
}

TEST_F(ViewerInfoTest, PackageInfoWindowDtorClearsItsOwnSlot) {
  fake(guest_addr::TextTablePage_dtor, "PageDtor");
  // A marker in the other window's field shows that the destructor clears only the field its kind
  // selects.
  st32(kViewer + V::kEntryInfoWindow, 0x1111);
  st32(kViewer + V::kPackageInfoWindow, kObject);
  // Writes the owner and, in the word after it, kind 0, which selects the package-information
  // pointer. The call below passes flags 0 because this object is not a heap block and must not be
  // freed.
  put_words(kObject + PackageInfoWindow::kViewer, {kViewer, 0});
  call_this(PackageInfoWindow_DeletingDtor, kObject, 0u);
  EXPECT_EQ(ld32(kViewer + V::kPackageInfoWindow), 0u);
  EXPECT_EQ(ld32(kViewer + V::kEntryInfoWindow), 0x1111u);
}

TEST_F(ViewerInfoTest, NoMemoryNoWindow) {
  // With a failed allocation the viewer's pointer has to stay 0. A stale value there would make
  // later commands believe that the window exists.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  auto& add = fake(guest_addr::Renderer_AddItem, "AddItem").pops(4);
  call_this(PackageViewer_OpenEntryInfo, kViewer);
  EXPECT_EQ(ld32(kViewer + V::kEntryInfoWindow), 0u);
  EXPECT_EQ(add.count(), 0u);
}

// --- sums and statistics ----------------------------------------------------------------------

TEST_F(ViewerInfoTest, ClassSizesSumTheCompanionData) {
  constexpr uint32_t kTable = kDp + 140, kEntries = 0x3420000, kSlots = 0x3430000;
  st16(kTable, 3);
  // Answers only for 0x86000000, which is 0x06000000 with the plain flag 0x80000000 added, so the
  // sum is right only if the flag is set before the lookup.
  fake(guest_addr::DataPackage_TableForId, "Table").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 0x86000000u ? kTable : 0;
  });
  // Entries lie 20 bytes apart and the low byte of the ID is the index, so ID 0x86000002 gives
  // kEntries + 40.
  fake(guest_addr::DataPackage_FindEntryById, "Entry").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = kEntries + 20 * (k.args[0] & 0xFF);
  });
  fake(guest_addr::DataPackage_CompanionSlotByEntry, "Slot").pops(4).does([](GuestContext& g, const FakeCall& k) {
    uint32_t i = (k.args[0] - kEntries) / 20;
    g.g_eax = i == 1 ? 0 : kSlots + 16 * i;  // entry 1 has no companion data
  });
  put_words(kSlots + 4, {100});
  // Belongs to entry 1, whose slot lookup answers 0, so this 1000 must not appear in any total.
  put_words(kSlots + 16 + 4, {1000});
  put_words(kSlots + 32 + 4, {7});
  // The part number is the low 15 bits: 0x8002 & 0x7FFF is 2, so the set top bit must not stop the
  // entry from matching part 2.
  st16(kEntries + 4, 0x8002);      // part 2 (fixed up)
  st16(kEntries + 20 + 4, 0x0002);
  st16(kEntries + 40 + 4, 0x0003);
  // Part 0xFFFFFFFF takes entries of all parts: 100 from entry 0, nothing from entry 1 and 7 from
  // entry 2 make 107. With part 2 entry 2 drops out and 100 is left. The package is a stack
  // argument, so ECX is simply 0.
  EXPECT_EQ(call_this(PackageViewer_SumClassSizes, 0u, kDp, 0x06000000u, 0xFFFFFFFFu), 12);
  EXPECT_EQ(c.g_eax, 107u);
  call_this(PackageViewer_SumClassSizes, 0u, kDp, 0x06000000u, 2u);
  EXPECT_EQ(c.g_eax, 100u);
  call_this(PackageViewer_SumClassSizes, 0u, kDp, 0x07000000u, 0xFFFFFFFFu);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ViewerInfoTest, StatisticsCallbacks) {
  st32(kObject + 4, 0x100);
  EXPECT_EQ(plain(PackageViewer_StatFlagBit8, kObject), 1u);
  // Sets the low 16 bits except bit 8, so a wrong shift or a missing mask would give a nonzero
  // result.
  st32(kObject + 4, 0xFEFF);
  EXPECT_EQ(plain(PackageViewer_StatFlagBit8, kObject), 0u);

  fake(guest_addr::TaggedBlock_Find, "TagFind").pops(4).does([](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.ecx, kObject + 64);
    g.g_eax = (k.args[0] == 0 || k.args[0] == 3) ? 0x1234 : 0;
  });
  // Tags 0 and 3 are found, so the mask is 1 + 8 = 9.
  EXPECT_EQ(plain(PackageViewer_StatTagMask, kObject), 9u);

  st32(kObject + 68, 0x20);
  EXPECT_EQ(plain(PackageViewer_StatHasBlock68, kObject), 1u);
  EXPECT_EQ(c.g_ecx, 1u);
  st32(kObject + 68, 0);
  EXPECT_EQ(plain(PackageViewer_StatHasBlock68, kObject), 0u);
  // The offset counts from the word's own address, so this value wraps round to address 0. A
  // nonzero offset alone is therefore not enough to report a block.
  st32(kObject + 68, 0u - (kObject + 68));  // names address 0
  EXPECT_EQ(plain(PackageViewer_StatHasBlock68, kObject), 0u);
}

TEST_F(ViewerInfoTest, MaxChunkOnlyForMeshes) {
  constexpr uint32_t kVt = 0x3440000, kDescSlot = 0x3450000, kDerived = 0x3460000, kChunk = 0x3470000;
  // Slot 0 of the object's vtable returns its type descriptor. The first word of a descriptor
  // links to the base class and 0 ends the chain, so the mesh is found one step up from kDerived.
  put_vtable(kVt, {kDescSlot});
  put_object(kObject, kVt);
  auto& desc = fake(kDescSlot, "Descriptor").returns(kDerived);
  st32(kDerived, guest_data::Mesh_TypeDescriptor);  // derived from the mesh class
  st32(guest_data::Mesh_TypeDescriptor, 0);
  auto& chunk = fake(guest_addr::ChunkDirectory_Find, "Chunk").pops(4).returns(kChunk);
  st32(kChunk, 50);
  st32(guest_data::PreviewParamLimitA, 20);
  EXPECT_EQ(plain(PackageViewer_StatMaxChunk5, kObject), 0u);
  EXPECT_EQ(chunk.call(0).args[0], 5u);
  EXPECT_EQ(ld32(guest_data::PreviewParamLimitA), 50u);
  // 30 is below the 50 already stored, and the statistic only rises, so it must stay at 50.
  st32(kChunk, 30);
  plain(PackageViewer_StatMaxChunk5, kObject);
  EXPECT_EQ(ld32(guest_data::PreviewParamLimitA), 50u);
  // Another class: unchanged, no chunk asked.
  desc.returns(0x3480000);
  st32(0x3480000, 0);
  st32(kChunk, 90);
  plain(PackageViewer_StatMaxChunk5, kObject);
  EXPECT_EQ(ld32(guest_data::PreviewParamLimitA), 50u);
  EXPECT_EQ(chunk.count(), 2u);
}

// --- preview ----------------------------------------------------------------------------------

class PreviewTest : public ViewerInfoTest {
 protected:
  // Describes one entry that needs its part loaded: ID 0x0B000042 with part word 0x8005, which is
  // part 5 once the top bit is masked off. The slot lookup answers 0 by default, so no companion
  // text is printed unless a test supplies a slot. Pointers to the fakes are kept so that tests
  // can change answers and read counts.
  void SetUp() override {
    ViewerInfoTest::SetUp();
    st32(kFile + PackageFile::kDataPackage, kDp);
    entry_ = &fake(guest_addr::DataPackage_FindEntryById, "Entry").pops(4).returns(kEntry);
    slot_ = &fake(guest_addr::DataPackage_CompanionSlotById, "Slot").pops(4).returns(0);
    printf_ = &fake(guest_addr::Console_Printf, "Printf");
    create_ = &fake(guest_addr::CreateItemForTypedRecord, "Create").returns(kItem);
    flag8_ = &fake(guest_addr::SceneNode_RefreshBounds, "Flag8");
    ensure_ = &fake(guest_addr::DataPackage_EnsurePart, "Ensure").pops(12);
    fake(guest_addr::Global42585c_Get, "IdName").returns(0x3490000);
    put_words(kEntry, {0x0B000042, 0x8005});
  }
  static constexpr uint32_t kEntry = 0x3480000;
  FakeGuestFunction *entry_, *slot_, *printf_, *create_, *flag8_, *ensure_;
};

TEST_F(PreviewTest, PreviewIsBuiltOncePlacedAndPrinted) {
  // Fills the item with nonzero bytes, so the zeros checked below must have been written by the
  // set-up itself.
  guest_fill(kItem, 0xEE, 240);
  EXPECT_EQ(call_this(PackageViewer_SetUpPreview, kViewer, kFile, 0x0B000042u), 8);
  ASSERT_EQ(ensure_->count(), 1u);
  EXPECT_EQ(ensure_->call(0).ecx, kDp);
  EXPECT_EQ(ensure_->call(0).args[0], 5u);
  EXPECT_EQ(ensure_->call(0).args[1], 0u);
  EXPECT_EQ(create_->call(0).args[0], kFile);
  EXPECT_EQ(create_->call(0).args[1], 0x0B000042u);
  EXPECT_EQ(ld32(kViewer + V::kPreviewItem), kItem);
  EXPECT_EQ(flag8_->call(0).ecx, kItem);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ld32(kItem + 200 + 4 * k), 0u);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(ld32(kItem + 216 + 4 * k), 0u);
  EXPECT_EQ(ldf32(kItem + 228), 1.0f);
  EXPECT_EQ(ld8(kItem + 126), 0u);
  EXPECT_EQ(printf_->count(), 1u);  // the parameters only: no companion text
  // Built already: only the read-out.
  call_this(PackageViewer_SetUpPreview, kViewer, kFile, 0x0B000042u);
  EXPECT_EQ(create_->count(), 1u);
  EXPECT_EQ(printf_->count(), 2u);
  // An entry that holds its object needs no part.
  st32(kViewer + V::kPreviewItem, 0);
  // A nonzero word at +12 marks the entry as holding its object. The item is cleared first so that
  // the set-up runs again, yet the count of part requests stays at 1.
  st32(kEntry + 12, 0x5555);
  call_this(PackageViewer_SetUpPreview, kViewer, kFile, 0x0B000042u);
  EXPECT_EQ(ensure_->count(), 1u);
}

// An ID the package does not hold makes no part available; the item is still asked for.
TEST_F(PreviewTest, AbsentEntryLoadsNoPart) {
  entry_->returns(0);
  call_this(PackageViewer_SetUpPreview, kViewer, kFile, 0x0B000042u);
  EXPECT_EQ(ensure_->count(), 0u);
  EXPECT_EQ(create_->count(), 1u);
}

TEST_F(PreviewTest, FailedCreationIsRetried) {
  // A failed creation leaves the item pointer at 0, so neither the bounds refresh nor the read-out
  // runs, and the next call asks for the item again.
  create_->returns(0);
  call_this(PackageViewer_SetUpPreview, kViewer, kFile, 0x0B000042u);
  EXPECT_EQ(ld32(kViewer + V::kPreviewItem), 0u);
  EXPECT_EQ(flag8_->count(), 0u);
  EXPECT_EQ(printf_->count(), 0u);
  call_this(PackageViewer_SetUpPreview, kViewer, kFile, 0x0B000042u);
  EXPECT_EQ(create_->count(), 2u);
}

TEST_F(PreviewTest, ReadOutPrintsCompanionTextKeyAndClampedParameters) {
  constexpr uint32_t kSlot = 0x34A0000;
  slot_->returns(kSlot);
  // The slot's first word is an offset from the slot itself, so the printed text is expected at
  // kSlot + 0x40.
  st32(kSlot, 0x40);
  st32(kViewer + V::kPreviewItem, kItem);
  // The parameters are held between 0 and the limit less 1: with limit 10, 12.5 becomes 9.0, and
  // -3.0 becomes 0.0. The clamped values are written back to the viewer as well as printed.
  stf32(kViewer + V::kPreviewParamA, 12.5f);
  stf32(kViewer + V::kPreviewParamB, -3.0f);
  st32(guest_data::PreviewParamLimitA, 10);
  st32(guest_data::PreviewParamLimitB, 4);
  stf32(guest_data::PreviewClockTime, 2.5f);
  EXPECT_EQ(call_this(PackageViewer_ShowPreviewInfo, kViewer, kDp, 0x0B000042u), 8);
  EXPECT_EQ(ldf32(kViewer + V::kPreviewParamA), 9.0f);
  EXPECT_EQ(ldf32(kViewer + V::kPreviewParamB), 0.0f);
  ASSERT_EQ(printf_->count(), 3u);
  EXPECT_EQ(printf_->call(0).args[0], kViewer);
  EXPECT_EQ(printf_->call(0).args[1], guest_data::TextEntryNameFormat);
  EXPECT_EQ(printf_->call(0).args[2], kSlot + 0x40);
  EXPECT_EQ(printf_->call(1).args[1], guest_data::TextEntryKeyFormat);
  EXPECT_EQ(printf_->call(1).args[2], 0x0B000042u);
  EXPECT_EQ(printf_->call(1).args[3], 0x3490000u);
  EXPECT_EQ(printf_->call(2).args[1], guest_data::TextPreviewTimeFormat);
  // Floating-point arguments are passed as doubles, each taking two 32-bit stack words with the
  // low half first, so the three values start at arguments 2, 4 and 6.
  auto dbl = [&](int i) {
    uint64_t bits = printf_->call(2).args[i] | (uint64_t{printf_->call(2).args[i + 1]} << 32);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  };
  EXPECT_EQ(dbl(2), 2.5);
  EXPECT_EQ(dbl(4), 9.0);
  EXPECT_EQ(dbl(6), 0.0);
  // A bound of 0 clamps to 0.0.
  st32(guest_data::PreviewParamLimitA, 0);
  call_this(PackageViewer_ShowPreviewInfo, kViewer, kDp, 0x0B000042u);
  EXPECT_EQ(ldf32(kViewer + V::kPreviewParamA), 0.0f);
}

TEST_F(ViewerInfoTest, PageResetOfMatricesViewAndImageScale) {
  auto& debug = fake(guest_addr::Debug_Printf, "DebugPrintf");
  stf32(guest_data::Float_337A28, -5.0f);
  stf64(guest_data::Double_2F8958, 0.3);
  stf64(guest_data::Double_337A30, 0.7);
  // 192 bytes cover three matrices of 16 floats, filled with a pattern so that an element the
  // reset fails to write shows up.
  guest_fill(kViewer + V::kMatrix1, 0xEE, 192);
  st32(kViewer + V::kPageKind, 0x1000);
  stf32(kViewer + V::kImageScale, 3.0f);
  uint32_t view = kViewer + V::kViewMember;
  EXPECT_EQ(call_this(PackageViewer_RebuildPage, kViewer), 0);
  for (uint32_t m : {V::kMatrix1, V::kMatrix2, V::kViewMatrix}) {
    // In a 4 by 4 matrix stored as 16 floats, the indexes 0, 5, 10 and 15 form the diagonal, so
    // this expects the identity.
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ldf32(kViewer + m + 4 * i), i % 5 == 0 ? 1.0f : 0.0f);
  }
  EXPECT_EQ(debug.count(), 0u);
  EXPECT_EQ(ldf32(view + 32), 1.0f);
  EXPECT_EQ(ldf32(view + 36), -5.0f);
  EXPECT_EQ(ldf32(view + 48), 1.0f);
  EXPECT_EQ(ldf32(kViewer + V::kImageScale), 1.0f);

  // The model page: the second matrix takes the fixed orientation R.
  st32(kViewer + V::kPageKind, 0x2000);
  st8(view + 100, 3);
  call_this(PackageViewer_RebuildPage, kViewer);
  // Sines and cosines are rounded to float first, while the products and sums below stay in double
  // and are rounded once at the comparison. Rounding at other points could change the last bit.
  double s1 = static_cast<float>(std::sin(0.3)), c1 = static_cast<float>(std::cos(0.3));
  double s2 = static_cast<float>(std::sin(0.7)), c2 = static_cast<float>(std::cos(0.7));
  const double want[16] = {c1 * c2, s1 * c1 * s2 + s1 * c1, s1 * s1 - c1 * c1 * s2, 0,
                           -s1 * c2, c1 * c1 - s1 * s1 * s2, s1 * c1 * s2 + s1 * c1, 0,
                           s2, -s1 * c2, c1 * c2, 0,
                           0, 0, 0, 1};
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(ldf32(kViewer + V::kMatrix2 + 4 * i), static_cast<float>(want[i])) << i;
  }
  EXPECT_EQ(ldf32(kViewer + V::kMatrix1), 1.0f);
  ASSERT_EQ(debug.count(), 2u);
  EXPECT_EQ(debug.call(0).args[0], view);
  EXPECT_EQ(debug.call(0).args[1], guest_data::TextDebugEyeFormat);
  EXPECT_EQ(debug.call(1).args[1], guest_data::TextDebugTargetFormat);
}

// The model page's orientation at both control words: the sines and cosines of 0.3 and 0.7 are
// stored as floats, the products and sums of each element stay on the x87 stack. Worked out with
// exact fractions and the C library's sine and cosine: elements 1, 2 and 6 differ by one float.
TEST_F(ViewerInfoTest, ModelPageOrientationAtEachPrecision) {
  stf64(guest_data::Double_2F8958, 0.3);
  stf64(guest_data::Double_337A30, 0.7);
  st32(kViewer + V::kPageKind, 0x2000);
  struct Case {
    // The x87 control word, whose bits 8 and 9 choose the precision: 0x037F keeps a 64-bit
    // significand and 0x007F rounds each result to 24 bits.
    uint32_t cw;
    std::vector<uint32_t> r;  // rows 0 to 2
  };
  const Case cases[] = {
      {0x037F,
       {0x3F3B0DF5, 0x3EEDAB4F, 0xBF0028EE, 0, 0xBE677373, 0x3F5B3D7C, 0x3EEDAB4F, 0, 0x3F24EB73,
        0xBE677373, 0x3F3B0DF5, 0}},
      {0x007F,
       {0x3F3B0DF5, 0x3EEDAB4E, 0xBF0028EF, 0, 0xBE677373, 0x3F5B3D7C, 0x3EEDAB4E, 0, 0x3F24EB73,
        0xBE677373, 0x3F3B0DF5, 0}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(PackageViewer_RebuildPage, kViewer), 0);
    std::vector<uint32_t> got;
    // Compares raw bits, since the two cases differ only in the last place, for example 0x3EEDAB4F
    // against 0x3EEDAB4E in element 1. The fourth row is not compared.
    for (uint32_t i = 0; i < 12; ++i) got.push_back(ld32(kViewer + V::kMatrix2 + 4 * i));
    EXPECT_EQ(got, k.r) << std::hex << k.cw;
  }
}

TEST_F(ViewerInfoTest, ImageQuadGoesToConsoleSlot43) {
  constexpr uint32_t kVt = 0x34B0000, kSlot43 = 0x34C0000, kRect = 0x34D0000;
  std::vector<uint32_t> slots(44, 0);
  // Only slot 43, at byte offset 172 of the vtable, is filled, so a call through another slot
  // would not reach the fake.
  slots[43] = kSlot43;
  for (uint32_t i = 0; i < 44; ++i) st32(kVt + 4 * i, slots[i]);
  put_object(kViewer, kVt);
  // The quad is checked during the call, because the argument only points to it. It holds the
  // colour, four 16-bit coordinates and the floats 0, 0, 1, 1.
  auto& quad = fake(kSlot43, "Quad").pops(4).does([](GuestContext& g, const FakeCall& k) {
    uint32_t q = k.args[0];
    EXPECT_EQ(ld32(q), 0x80FF00FFu);
    EXPECT_EQ(ld16(q + 4), 10u);
    EXPECT_EQ(ld16(q + 6), 0xFFFEu);
    EXPECT_EQ(ld16(q + 8), 0x2345u);
    EXPECT_EQ(ld16(q + 10), 64u);
    EXPECT_EQ(ld32(q + 12), 0u);
    EXPECT_EQ(ld32(q + 16), 0u);
    EXPECT_EQ(ldf32(q + 20), 1.0f);
    EXPECT_EQ(ldf32(q + 24), 1.0f);
    g.g_eax = 77;
  });
  // The rectangle has 32-bit words but the quad keeps their low 16 bits: 0x12345 becomes 0x2345
  // and -2 becomes 0xFFFE.
  put_words(kRect, {10, 0xFFFFFFFE, 0x12345, 64});
  EXPECT_EQ(call_this(PackageViewer_DrawImageQuad, kViewer, 0x80FF00FFu, kRect), 8);
  EXPECT_EQ(quad.count(), 1u);
  // The result of the virtual call must still be in EAX when the function returns.
  EXPECT_EQ(c.g_eax, 77u);
}

}  // namespace package_viewer_info_test
