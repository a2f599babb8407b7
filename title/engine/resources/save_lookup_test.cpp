/*
 * Runs the slot lookup and the slot scan against a fake save drive, checking the answer, the path
 * written out and the mask bits. Each test puts save games on the drive under a directory and a
 * display name.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "title/engine/resources/save_test_support.h"

namespace save_lookup_test {

constexpr uint32_t kPath = 0x4E0000;
constexpr uint32_t kMask = 0x4E1000;

class SaveLookupTest : public SaveStorageFixture {
 protected:
  uint32_t find(uint32_t slot, uint32_t path) {
    EXPECT_EQ(call_this(SaveStorage_FindSlotSave, kStorage, slot, path), 8);
    return c.g_eax;
  }
};

TEST_F(SaveLookupTest, NoSaveGamesOnTheDrive) {
  guest_fill(kPath, 0x33, 16);
  c.g_eax = 0x77;
  EXPECT_EQ(find(0, kPath), 0u);
  EXPECT_EQ(ld8(kPath), 0x33u) << "path out untouched";
  // A preset bit shows that the scan only ORs bits in and never clears the mask.
  st8(kMask, 0x40);
  EXPECT_EQ(call_this(SaveStorage_ScanSlots, kStorage, kMask, 0u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld8(kMask), 0x40u);
}

TEST_F(SaveLookupTest, ADefaultSlotNameIsTheApplicationNameAndTheLetter) {
  drive_.put_save_game("U:\\AAA", u"game C");  // differs in case
  drive_.put_save_game("U:\\BBB", u"Game C");
  drive_.put_save_game("U:\\CCC", u"Game A");
  const uint32_t references = app_name_references();
  // Slot 2 takes the letter C. The comparison is case-sensitive, so "game C" is passed over.
  EXPECT_EQ(find(2, kPath), 1u);
  EXPECT_EQ(guest_string(kPath), "U:\\BBB\\Game C");
  EXPECT_EQ(app_name_references(), references) << "the slot name is released";
  EXPECT_EQ(find(1, kPath), 0u);
  st8(kMask, 0);
  call_this(SaveStorage_ScanSlots, kStorage, kMask, 0u);
  // Slots 0 and 2 exist: 1 + 4 = 5.
  EXPECT_EQ(ld8(kMask), 0x05u);
  EXPECT_TRUE(drive_.handles.empty());
  EXPECT_TRUE(drive_.live_pages.empty());
}

TEST_F(SaveLookupTest, AHeaderNameNamesEverySlot) {
  set_header_name("My Save");
  drive_.put_save_game("U:\\AAA", u"My Save");
  st8(kMask, 0);
  call_this(SaveStorage_ScanSlots, kStorage, kMask, 0u);
  // With one name shared by all eight slots, a single save game sets every bit.
  EXPECT_EQ(ld8(kMask), 0xFFu);
  EXPECT_EQ(find(5, 0), 1u) << "without a path out";
}

TEST_F(SaveLookupTest, OnlyTheLowBytesOfTheDisplayNameCount) {
  drive_.put_save_game("U:\\AAA", std::u16string(u"Game \u0143"));  // low byte 'C'
  EXPECT_EQ(find(2, kPath), 1u);
  EXPECT_EQ(guest_string(kPath), "U:\\AAA\\Game C");
  EXPECT_EQ(guest_string(guest_data::SaveNarrowName), "Game C");
}

TEST_F(SaveLookupTest, ASaveGameWhosePathWouldOverrunThePathBufferIsNotUsed) {
  // The longest path accepted is 259 characters, which leaves one byte for the terminator.
  const std::string dir(250, 'D');  // "U:\" + 250 + "\" + "Game A" = 260 characters
  drive_.put_save_game("U:\\" + dir, u"Game A");
  guest_fill(kPath, 0x33, 300);
  EXPECT_EQ(find(0, kPath), 0u);
  EXPECT_EQ(ld8(kPath), 0x33u);
  EXPECT_EQ(ld8(kPath + 259), 0x33u);
  EXPECT_EQ(find(0, 0), 1u) << "it exists, only its path does not fit";
}

}  // namespace save_lookup_test
