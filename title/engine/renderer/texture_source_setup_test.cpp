/*
 * Checks how TextureSource_SetUp turns a texture record into hardware headers. Each run fills a
 * main header inside the source for the first frame's image; a record with several frames also
 * gets an allocated array with one header per image, and palettized images get a palette header in
 * their data. The fixture builds a usable still texture, and each test changes the record before
 * calling run(). Header filling, data binding and allocation are fakes, so results are read from
 * their recorded arguments and from the source's fields.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/package_texture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace texture_source_setup_test {

constexpr uint32_t kSrc = 0x500000;    // the TextureSource part
constexpr uint32_t kEntry = 0x501000;
constexpr uint32_t kRec = 0x502000;
constexpr uint32_t kData = 0x600000;   // texel data, 128-aligned
constexpr uint32_t kArray = 0x700000;  // what MemAlloc gives

class TextureSourceSetUpTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // format index 0 -> 6, index 1 -> 11 (palettized)
    st32(guest_data::TextureFormatTable, 6);
    // The record's format index picks a 32-bit word from this table, so index 1 is 4 bytes in.
    st32(guest_data::TextureFormatTable + 4, 11);
    st32(guest_data::TextureFormatTable + 8, 0xFFFFFFFF);
    stf32(guest_data::TextureScrollSpeedUnit, 0.25f);
    st32(kSrc + TextureSource::kEntry, kEntry);
    st32(kEntry + TextureEntry::kRecord, kRec);
    // One frame but three images: the frame count, not the image count, makes a texture still or
    // animated.
    record(64, 32, 1, 3, 0);
    for (uint32_t i = 0; i < 3; ++i) image(i, kData + 0x2000 * i);
    // 36 bytes are nine stack arguments; the tests look at the first eight.
    fill_ = &fake(guest_addr::Xgx_SetTextureHeader, "Xgx_SetTextureHeader").pops(36);
    data_ = &fake(guest_addr::Gfx_SetResourceData, "Gfx_SetResourceData").pops(8);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kArray);
  }
  void record(uint16_t w, uint16_t h, uint8_t frames, uint8_t images, uint8_t format_index) {
    st16(kRec + TextureRecord::kWidth, w);
    st16(kRec + TextureRecord::kHeight, h);
    st8(kRec + TextureRecord::kFrameCount, frames);
    st8(kRec + TextureRecord::kImageCount, images);
    st8(kRec + TextureRecord::kLevels, 5);
    st8(kRec + TextureRecord::kFormatIndex, format_index);
  }
  // An image offset is counted from the word that holds it, not from the record, so each word
  // needs its own subtraction. A word of 0 means that the image is absent.
  void image(uint32_t i, uint32_t data) {
    uint32_t word = kRec + TextureRecord::kImageOffsets + 4 * i;
    st32(word, data == 0 ? 0 : data - word);
  }
  // The 4 is the size of the one stack argument; 0xABC is arbitrary.
  void run() { EXPECT_EQ(call_this(TextureSource_SetUp, kSrc, 0xABCu), 4); }
  FakeGuestFunction* fill_ = nullptr;
  FakeGuestFunction* data_ = nullptr;
  FakeGuestFunction* alloc_ = nullptr;
};

TEST_F(TextureSourceSetUpTest, StillTextureGetsOnlyTheMainHeader) {
  run();
  ASSERT_EQ(fill_->calls().size(), 1u);
  // In order: width, height, level count, 0, the format looked up from index 0, 0, the header's
  // address 36 bytes into the source, 0.
  const uint32_t want[8] = {64, 32, 5, 0, 6, 0, kSrc + 36, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(fill_->calls()[0].args[i], want[i]);
  ASSERT_EQ(data_->calls().size(), 1u);
  EXPECT_EQ(data_->calls()[0].args[0], kSrc + 36);
  EXPECT_EQ(data_->calls()[0].args[1], kData);
  EXPECT_EQ(ld32(kSrc + TextureSource::kCurrent), kSrc + 36);
  EXPECT_EQ(ld32(kSrc + TextureSource::kImageHeaders), 0u);
  EXPECT_EQ(ld32(kSrc + TextureSource::kImageHeaderCount), 0u);
  EXPECT_TRUE(alloc_->calls().empty());
}

TEST_F(TextureSourceSetUpTest, NoEntryOrNoRecordChangesNothing) {
  // A marker that must survive both runs, first without a record and then without an entry.
  st32(kSrc + TextureSource::kCurrent, 0x1234);
  st32(kEntry + TextureEntry::kRecord, 0);
  run();
  st32(kSrc + TextureSource::kEntry, 0);
  run();
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kSrc + TextureSource::kCurrent), 0x1234u);
}

TEST_F(TextureSourceSetUpTest, UnusableImagesLeaveNothingToBind) {
  struct Case {
    uint16_t w, h;
    uint32_t data;
  };
  const Case cases[] = {
      {1, 1, kData}, {48, 32, kData}, {2048, 32, kData}, {64, 3, kData},
      {64, 32, kData + 0x40},  // off the 128-byte boundary
      {64, 32, 0},             // image absent
  };
  // The sizes fail for being 1 x 1, for a width of 48 or a height of 3 that is no power of two,
  // and for a width above 1024.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.w);
    record(k.w, k.h, 1, 3, 0);
    image(0, k.data);
    // Both fields start non-zero to show that a rejected image clears the current header but
    // leaves the header count alone.
    st32(kSrc + TextureSource::kCurrent, 0x1234);
    st32(kSrc + TextureSource::kImageHeaderCount, 7);
    run();
    EXPECT_EQ(ld32(kSrc + TextureSource::kCurrent), 0u);
    EXPECT_EQ(ld32(kSrc + TextureSource::kImageHeaderCount), 7u);
  }
  EXPECT_TRUE(fill_->calls().empty());
  // The accepted extremes, 2 wide and 1024 high, in one texture.
  record(2, 1024, 1, 3, 0);
  image(0, kData);
  run();
  EXPECT_EQ(ld32(kSrc + TextureSource::kCurrent), kSrc + 36);
}

TEST_F(TextureSourceSetUpTest, FrameMapSelectsTheImage) {
  constexpr uint32_t kMap = kRec + 0x100;
  st8(kMap, 2);
  st8(kMap + 1, 0);
  st8(kMap + 2, 1);
  // The map offset is counted from byte 28 of the record, so a map at 0x100 is stored as 256 - 28
  // = 228.
  st16(kRec + TextureRecord::kFrameMapOffset, static_cast<uint16_t>(kMap - (kRec + 28)));
  run();
  // Frame 0 maps to image 2, whose data lies 2 x 0x2000 past the first.
  EXPECT_EQ(data_->calls()[0].args[1], kData + 0x4000);
}

TEST_F(TextureSourceSetUpTest, ScrollSpeeds) {
  // Record speeds are signed and scaled by the 0.25 unit: -6 gives -1.5 and 10 gives 2.5.
  st16(kRec + TextureRecord::kScrollSpeedU, static_cast<uint16_t>(-6));
  st16(kRec + TextureRecord::kScrollSpeedV, 10);
  run();
  EXPECT_EQ(ldf32(kSrc + TextureSource::kScrollSpeedU), -1.5f);
  EXPECT_EQ(ldf32(kSrc + TextureSource::kScrollSpeedV), 2.5f);
  // The owner's own speeds survive with flags bit 0, and with both record speeds 0.
  stf32(kSrc + TextureSource::kScrollSpeedU, 9.0f);
  // Bit 0 is set here, so the record's -6 must not replace the 9.0.
  st8(kSrc + TextureSource::kFlags, 0x09);
  run();
  EXPECT_EQ(ldf32(kSrc + TextureSource::kScrollSpeedU), 9.0f);
  // With bit 0 clear the record would apply, but two zero speeds leave the source's values
  // untouched.
  st8(kSrc + TextureSource::kFlags, 0x08);
  st16(kRec + TextureRecord::kScrollSpeedU, 0);
  st16(kRec + TextureRecord::kScrollSpeedV, 0);
  run();
  EXPECT_EQ(ldf32(kSrc + TextureSource::kScrollSpeedU), 9.0f);
}

TEST_F(TextureSourceSetUpTest, AnimatedTextureGetsOneHeaderPerImage) {
  // Four frames over three images: the array is sized by images, 3 x 20 = 60 bytes.
  record(64, 32, 4, 3, 0);
  run();
  ASSERT_EQ(alloc_->calls().size(), 1u);
  EXPECT_EQ(alloc_->calls()[0].args[0], 60u);
  EXPECT_EQ(alloc_->calls()[0].args[1], 0u);
  ASSERT_EQ(fill_->calls().size(), 4u);
  ASSERT_EQ(data_->calls().size(), 4u);
  // Call 0 is the main header, so image i is found at call i + 1.
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(fill_->calls()[i + 1].args[6], kArray + 20 * i);
    EXPECT_EQ(data_->calls()[i + 1].args[0], kArray + 20 * i);
    EXPECT_EQ(data_->calls()[i + 1].args[1], kData + 0x2000 * i);
  }
  EXPECT_EQ(ld32(kSrc + TextureSource::kImageHeaders), kArray);
  EXPECT_EQ(ld32(kSrc + TextureSource::kImageHeaderCount), 3u);
  // A second set-up reuses the array.
  run();
  EXPECT_EQ(alloc_->calls().size(), 1u);
  EXPECT_EQ(ld32(kSrc + TextureSource::kImageHeaderCount), 3u);
}

TEST_F(TextureSourceSetUpTest, NoArrayKeepsTheMainHeader) {
  record(64, 32, 4, 3, 0);
  // A failed allocation must not undo the main header; the texture can still be bound as a still
  // one, and the old count of 5 drops to 0.
  alloc_->returns(0);
  st32(kSrc + TextureSource::kImageHeaderCount, 5);
  run();
  EXPECT_EQ(ld32(kSrc + TextureSource::kCurrent), kSrc + 36);
  EXPECT_EQ(ld32(kSrc + TextureSource::kImageHeaders), 0u);
  EXPECT_EQ(ld32(kSrc + TextureSource::kImageHeaderCount), 0u);
}

TEST_F(TextureSourceSetUpTest, PalettesAreWrittenOnce) {
  record(64, 32, 4, 3, 1);
  st32(kRec + TextureRecord::kPaletteEnd, 0x1000);
  image(1, kData);  // images 0 and 1 share a palette block
  // A non-zero first word marks the palette header as already written, so the set-up must leave
  // the block alone.
  st32(kData + 0x4000 + 0x1000 - 1088, 0x77);  // image 2's palette header already there
  run();
  // The block is the 1088 bytes before the palette end: 0x600000 + 0x1000 - 0x440 = 0x600BC0.
  uint32_t p0 = kData + 0x1000 - 1088;
  EXPECT_EQ(ld32(p0), 0x00030001u);
  // The header's second word points just past its 64 bytes, with the top address bit cleared:
  // 0x600C00.
  EXPECT_EQ(ld32(p0 + 4), (p0 + 64) & 0x7FFFFFFF);
  EXPECT_EQ(ld32(kData + 0x4000 + 0x1000 - 1088), 0x77u);
  // The second word staying 0 shows that the whole header was skipped, not just its first word.
  EXPECT_EQ(ld32(kData + 0x4000 + 0x1000 - 1088 + 4), 0u);
  EXPECT_EQ(fill_->calls()[0].args[4], 11u);
}

TEST_F(TextureSourceSetUpTest, AbsentImageOfAnAnimationWritesNothingOutside) {
  record(64, 32, 4, 3, 1);
  st32(kRec + TextureRecord::kPaletteEnd, 0x1000);
  image(2, 0);
  run();
  // The absent image still gets its header filled, which keeps the array indexable by image
  // number, but no data is attached.
  EXPECT_EQ(fill_->calls().size(), 4u);
  EXPECT_EQ(data_->calls().size(), 3u);  // main header, images 0 and 1
  // Where image 2's palette header would land if its missing data were taken as address 0.
  EXPECT_EQ(ld32(0x1000 - 1088), 0u);
  EXPECT_EQ(ld32(kSrc + TextureSource::kImageHeaderCount), 3u);
}

}  // namespace texture_source_setup_test
