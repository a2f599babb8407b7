// The basic information record (class 4): its image from a file's facts, and the answer of
// NtQueryInformationFile for it on open handles, beside what NtQueryFullAttributesFile tells of
// the same file.
#include "runtime/kernel/files/files_exports_fixture.h"

namespace {

uint64_t record_u64(const uint8_t* r, int at) {
  uint64_t v = 0;
  std::memcpy(&v, r + at, 8);
  return v;
}
uint32_t record_u32(const uint8_t* r, int at) {
  uint32_t v = 0;
  std::memcpy(&v, r + at, 4);
  return v;
}

// Four times rounded down to 2 s (the change time is the last write's again), then the host's
// attributes unchanged in the low word of the last eight bytes, the high word 0.
TEST(InfoBasicRecord, TimesThenTheHostAttributes) {
  FileFacts f;
  f.creation = 20000001;
  f.last_access = 59999999;
  f.last_write = 80000019;
  f.size = 4097;
  f.attributes = 0x21;  // read-only and archive, as the host gave them
  uint8_t r[48];
  std::memset(r, 0xEE, sizeof r);
  EXPECT_EQ(file_basic_record(f, r), 40u);
  EXPECT_EQ(record_u64(r, 0), 20000000u);
  EXPECT_EQ(record_u64(r, 8), 40000000u);
  EXPECT_EQ(record_u64(r, 16), 80000000u);
  EXPECT_EQ(record_u64(r, 24), 80000000u);
  EXPECT_EQ(record_u32(r, 32), 0x21u);
  EXPECT_EQ(record_u32(r, 36), 0u);
  EXPECT_EQ(r[40], 0xEE) << "nothing past the record";
}

// The file exports' folders and helpers, under a name of this file's own (the fixture's class is
// one of each file that includes it).
class InfoBasicTest : public FileExportsTest {};

// NtQueryInformationFile(handle, iosb, record, length, class) into kBuffer.
uint32_t query_info(GuestContext& c, uint32_t handle, uint32_t length, uint32_t klass) {
  const uint32_t args[] = {handle, kIosb, kBuffer, length, klass};
  for (int i = 4; i >= 0; --i) c.push(args[i]);
  bridge_NtQueryInformationFile();
  c.g_esp += 20;
  return c.g_eax;
}

// Class 4 on a file and on a folder: 40 bytes, the times and attributes the host has for them
// (those NtQueryFullAttributesFile reports: its times at 0..31, its attributes at +48), a
// folder's with the directory bit; a record shorter than 40 bytes takes nothing.
TEST_F(InfoBasicTest, BasicInformationOfOpenHandles) {
  struct Case {
    const char* xbox;
    uint32_t options;
    bool folder;
  } cases[] = {{"D:\\media\\data.bin", 0x20, false}, {"D:\\media", 0x21, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.xbox);
    ASSERT_EQ(full_attributes(k.xbox), STATUS_SUCCESS);
    uint8_t full[56];
    std::memcpy(full, guest_base + kBuffer, sizeof full);
    ASSERT_EQ(create(k.xbox, 0x80000000, 1, k.options), STATUS_SUCCESS);
    const uint32_t h = ld32(kHandle);
    std::memset(guest_base + kBuffer, 0xEE, 64);
    st32(kIosb, 0xFFFFFFFF);
    st32(kIosb + 4, 0xFFFFFFFF);
    EXPECT_EQ(query_info(c, h, 40, 4), STATUS_SUCCESS);
    EXPECT_EQ(ld32(kIosb), STATUS_SUCCESS);
    EXPECT_EQ(ld32(kIosb + 4), 40u);
    const uint8_t* r = guest_base + kBuffer;
    EXPECT_EQ(std::memcmp(r, full, 32), 0) << "the times";
    EXPECT_EQ(record_u32(r, 32), record_u32(full, 48));
    EXPECT_EQ((record_u32(r, 32) & 0x10) != 0, k.folder);
    EXPECT_EQ(r[40], 0xEE);
    std::memset(guest_base + kBuffer, 0xEE, 64);
    EXPECT_EQ(query_info(c, h, 39, 4), STATUS_INFO_LENGTH_MISMATCH);
    EXPECT_EQ(ld8(kBuffer), 0xEEu);
    close(h);
  }
}

}  // namespace
