/*
 * Checks the storage's small functions one at a time: construction and destruction, the header
 * copy, the size and name helpers, the space check and the dashboard launch. Each test lays out
 * its input by raw writes to guest memory, calls one function, and compares fields, registers and
 * the number of argument bytes popped, which call_this and call_std return. The drive behind the
 * space check is a fake, and fakes that record their calls stand in for the string append and the
 * heap's free.
 */
#include "title/engine/resources/save_storage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/resources/prompt.h"
#include "title/platform/fake_save_drive.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"

namespace save_storage_test {

constexpr uint32_t kStorage = 0x500000;
constexpr uint32_t kBlock = 0x501000;
constexpr uint32_t kName = 0x502000;
constexpr uint32_t kString = 0x503000;  // a RefString

class SaveStorageTest : public FakeSaveDriveTest<GuestTest> {
 protected:
  void SetUp() override {
    FakeSaveDriveTest<GuestTest>::SetUp();
    guest_write_string(guest_data::SaveDriveRoot, "U:\\");
  }
  std::vector<std::string> paths_;
};

TEST_F(SaveStorageTest, ConstructorBuildsTheControllerAndClearsTheState) {
  // The fill runs past the last field at 0x118, so a zero read back was written by the
  // constructor, and a word it leaves alone still reads 0xCCCCCCCC.
  for (uint32_t i = 0; i < 0x120; i += 4) st32(kStorage + i, 0xCCCCCCCCu);
  EXPECT_EQ(call_this(SaveStorage_ctor, kStorage), 0);
  EXPECT_EQ(c.g_eax, kStorage);
  EXPECT_EQ(ld32(kStorage), guest_data::SaveStorage_vtable);
  EXPECT_EQ(ld32(kStorage + PromptController::kRuntimeClass), guest_data::PromptRuntimeClass);
  EXPECT_EQ(ld32(kStorage + PromptController::kPrompt), 0u);
  EXPECT_EQ(ld32(kStorage + SaveStorage::kState), 0u);
  EXPECT_EQ(ld32(kStorage + SaveStorage::kStep), 0u);
  EXPECT_EQ(ld32(kStorage + SaveStorage::kWord276), 0u);
  EXPECT_EQ(ld32(kStorage + SaveStorage::kBytesDone), 0xCCCCCCCCu) << "not cleared";
}

TEST_F(SaveStorageTest, DestructorsGoThroughTheControllerDestructor) {
  constexpr uint32_t kPrompt = 0x504000, kTable = 0x504100, kDelete = 0x600100;
  // Slot 1 of the prompt's table is its deleting destructor; it takes one flag word, hence the 4
  // bytes popped.
  put_vtable(kTable, {0, kDelete});
  put_object(kPrompt, kTable);
  auto& del = fake(kDelete, "delete").pops(4);
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  call_this(SaveStorage_ctor, kStorage);
  st32(kStorage + PromptController::kPrompt, kPrompt);
  EXPECT_EQ(call_this(SaveStorage_dtor, kStorage), 0);
  EXPECT_EQ(ld32(kStorage), guest_data::PromptController_vtable);
  ASSERT_EQ(del.count(), 1u);
  EXPECT_EQ(del.call(0).args[0], 1u);

  // The constructor runs again to put back the storage's own table and a null prompt. Flag 1 then
  // destroys and frees the storage, while flag 0 only destroys it, so the MemFree count stays at
  // 1.
  call_this(SaveStorage_ctor, kStorage);
  EXPECT_EQ(call_this(SaveStorage_DeletingDtor, kStorage, 1u), 4);
  EXPECT_EQ(c.g_eax, kStorage);
  ASSERT_EQ(mem_free.count(), 1u);
  EXPECT_EQ(mem_free.call(0).args[0], kStorage);
  call_this(SaveStorage_DeletingDtor, kStorage, 0u);
  EXPECT_EQ(mem_free.count(), 1u);
}

TEST_F(SaveStorageTest, SetHeaderCopiesOneHundredBytes) {
  // Byte i holds i + 1, so each value read back tells its source offset: the sizes start at offset
  // 4 (5, 6, 7, 8 as a little-endian word) and the name at offset 36 (37). The source is 4 bytes
  // longer than the header, so a copy that ran on would overwrite the guard word behind it, which
  // is the data buffer field.
  for (uint32_t i = 0; i < 104; ++i) st8(kBlock + i, static_cast<uint8_t>(i + 1));
  st32(kStorage + SaveStorage::kHeader + 100, 0xEEEEEEEEu);
  EXPECT_EQ(call_this(SaveStorage_SetHeader, kStorage, kBlock), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld8(kStorage + SaveStorage::kHeader), 1u);
  EXPECT_EQ(ld32(kStorage + SaveStorage::kSizes), 0x08070605u);
  EXPECT_EQ(ld8(kStorage + SaveStorage::kName), 37u);
  EXPECT_EQ(ld8(kStorage + SaveStorage::kHeader + 99), 100u);
  EXPECT_EQ(ld32(kStorage + SaveStorage::kHeader + 100), 0xEEEEEEEEu);
}

TEST_F(SaveStorageTest, RoundUp512) {
  // Zero stays zero and an exact multiple is not raised. 0x2182C is 137260, 44 bytes more than 268
  // sectors, so it takes 269.
  const uint32_t cases[][2] = {
      {0, 0},      {1, 512},     {511, 512},          {512, 512},
      {513, 1024}, {1000, 1024}, {0x2182C, 269 * 512}};  // the game's slot 0 size
  for (const auto& k : cases) {
    c.g_ecx = 0xBAD;
    EXPECT_EQ(call_this(SaveStorage_RoundUp512, kStorage, k[0]), 4);
    EXPECT_EQ(c.g_eax, k[1]) << k[0];
  }
}

// The letter is 65 plus the slot: slot 2 gives 67 and slot 7, the last one, gives 72.
TEST_F(SaveStorageTest, SlotLetterAppendsABlankAndTheLetter) {
  auto& append = fake(guest_addr::RefString_AppendChar, "RefString_AppendChar").pops(4);
  EXPECT_EQ(call_std(SaveStorage_SlotLetter, kString, 2u), 0) << "cdecl";
  ASSERT_EQ(append.count(), 2u);
  EXPECT_EQ(append.call(0).ecx, kString);
  EXPECT_EQ(append.call(0).args[0], 32u);
  EXPECT_EQ(append.call(1).args[0], 67u);  // C
  append.clear();
  call_std(SaveStorage_SlotLetter, kString, 7u);
  EXPECT_EQ(append.call(1).args[0], 72u);  // H
  append.clear();
  call_std(SaveStorage_SlotLetter, kString, 8u);
  ASSERT_EQ(append.count(), 1u) << "slot 8 gains the blank only";
  EXPECT_EQ(append.call(0).args[0], 32u);
}

TEST_F(SaveStorageTest, WideNameWidensAtMost128Characters) {
  // The result buffer is filled with 0x77 first, so the zeros after the text must come from the
  // function. Character 127 lands at byte 254; the 72 characters after it are dropped, and the
  // rest of the 512 bytes reads zero.
  guest_fill(guest_data::SaveWideName, 0x77, 512);
  std::string name(200, 'q');
  name[0] = 'G';
  name[127] = 'z';
  guest_write_string(kName, name);
  c.g_edx = kName;
  EXPECT_EQ(call_std(SaveStorage_WideName), 0);
  EXPECT_EQ(c.g_eax, guest_data::SaveWideName);
  EXPECT_EQ(ld16(guest_data::SaveWideName), u'G');
  EXPECT_EQ(ld16(guest_data::SaveWideName + 254), u'z');
  EXPECT_EQ(ld16(guest_data::SaveWideName + 256), 0u);
  EXPECT_EQ(ld16(guest_data::SaveWideName + 510), 0u);

  // The buffer is shared by all calls and still holds the long name here. The zeros at bytes 12
  // and 14 show that a shorter name leaves nothing of the earlier one behind it.
  guest_write_string(kName, std::string("Game \xE9"));
  c.g_edx = kName;
  call_std(SaveStorage_WideName);
  EXPECT_EQ(ld16(guest_data::SaveWideName + 10), 0xE9u) << "bytes widen unsigned";
  EXPECT_EQ(ld16(guest_data::SaveWideName + 12), 0u);
  EXPECT_EQ(ld16(guest_data::SaveWideName + 14), 0u);
}

TEST_F(SaveStorageTest, CheckSpaceCountsSixteenKilobyteBlocks) {
  const struct {
    uint32_t size;
    uint64_t free_units;  // 16 KB each with the fake's 32 sectors of 512 bytes
    uint32_t needed;
    int32_t spare;
  } cases[] = {
      {0, 100, 3, 97},                       // (0 + 16384 + 511) / 16384 + 2
      {16384, 100, 4, 96},                   // ((16384 + 16384 + 511) / 16384 + 2) x 16384
      {1000, 3, 3, 0},                       // exactly the blocks needed: passes
      {0x2182C, 2, 11, -9},                  // 137,216 bytes: (137216 + 16895) / 16384 + 2
      {0x2182C, 0x50000, 11, 0x50000 - 11},  // 5 GB free
  };
  for (const auto& k : cases) {
    st32(kStorage + SaveStorage::kSizes, k.size);
    drive_.free_units = k.free_units;
    // Only the low byte of eax carries the answer, so the register starts with other bits set and
    // the test reads al alone. The answer is 1 as long as the spare count is not negative, so 0
    // spare blocks still pass.
    c.g_eax = 0xABCDEF00u;
    EXPECT_EQ(call_this(SaveStorage_CheckSpace, kStorage), 0);
    EXPECT_EQ(lds32(kStorage + SaveStorage::kBlocksNeeded), static_cast<int32_t>(k.needed))
        << k.size;
    EXPECT_EQ(lds32(kStorage + SaveStorage::kSpareBlocks), k.spare) << k.size;
    EXPECT_EQ(c.al(), k.spare >= 0 ? 1u : 0u) << k.size;
  }
  EXPECT_TRUE(drive_.handles.empty());
}

TEST_F(SaveStorageTest, CheckSpaceWithoutAnAnswerFromTheDrive) {
  st32(kStorage + SaveStorage::kSizes, 4096);
  drive_.volume_fails = true;
  call_this(SaveStorage_CheckSpace, kStorage);
  EXPECT_EQ(ld32(kStorage + SaveStorage::kBlocksNeeded), 0u) << "no cluster size: nothing needed";
  EXPECT_EQ(ld32(kStorage + SaveStorage::kSpareBlocks), 0u) << "and no free space";
  EXPECT_EQ(c.al(), 1u);
}

TEST_F(SaveStorageTest, CheckSpaceAsksTheStackBuiltRootForTheClusterSize) {
  st32(kStorage + SaveStorage::kSizes, 0);
  // The hook notes each path and then opens it on the fake drive as usual, because the check needs
  // a working volume handle to go on.
  kernel_fake(XapiKernel::kNtOpenFile).does([this](GuestContext& g, const FakeCall& k) {
    paths_.push_back(object_path(k.args[2]));
    g.g_eax = open(k.args[0], k.args[2], k.args[3], NtFile::kOpen, k.args[5]);
  });
  call_this(SaveStorage_CheckSpace, kStorage);
  EXPECT_THAT(paths_, ::testing::ElementsAre("U:\\", "U:\\"));
}

TEST_F(SaveStorageTest, DashboardLaunchReturnsToTheCaller) {
  st32(kStorage + SaveStorage::kBlocksNeeded, 7);
  const uint32_t esp = c.g_esp;
  EXPECT_EQ(call_this(SaveStorage_LaunchDashboardMemory, kStorage), 0);
  EXPECT_EQ(c.g_esp, esp);
  // The record was built on the stack below the return address: find it there.
  uint32_t found = 0;
  // The search starts 64 bytes below the lowest place a record ending at esp could begin, and
  // looks at every eighth byte. It matches on reason 2, no context, drive letter 85 and the 7
  // blocks set above.
  for (uint32_t a = esp - DashboardLaunch::kSize - 64; a < esp; a += 8) {
    if (ld32(a) == 2 && ld32(a + 4) == 0 && ld32(a + 8) == 85 && ld32(a + 12) == 7) found = a;
  }
  ASSERT_NE(found, 0u);
  EXPECT_EQ(ld32(found + 16), 0u);
  EXPECT_EQ(ld32(found + DashboardLaunch::kSize - 4), 0u);
}

}  // namespace save_storage_test
