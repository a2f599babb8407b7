/*
 * Checks which guest ranges count as backed, how often a refusal is printed, how names and root
 * directories are read from guest records, and what completing a request does. The tests write
 * ANSI_STRING and OBJECT_ATTRIBUTES records into guest memory and patch single fields between
 * calls, so an assertion can depend on the writes before it. The list of printed names and the APC
 * hook are shared by the whole process: the printing test needs that list empty at its start, and
 * the completion test clears the hook when done.
 */
#include "runtime/kernel/files/guest_buffers.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/kernel/threads/objects_test_fixture.h"

namespace {

using GuestBuffersTest = ObjectsTest;

TEST_F(GuestBuffersTest, RangesInRamOrTheContiguousWindow) {
  const struct {
    uint32_t address;
    uint32_t length;
    bool valid;
  } cases[] = {
      {0x1000, 0, true},
      {0x0FFF, 1, false},
      {0x1000, 16, true},
      {kRamSize - 16, 16, true},
      {kRamSize - 16, 17, false},
      {0xFFFFFFF0, 0x20, false},  // wraps in 32 bits
      {0x84000000 - 16, 16, true},
      {0x84000000 - 16, 17, false},
      {0x80000000, 1, true},
      {0x7FFFFFFF, 1, false},
      {0xF0000000, 4, false},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(guest_range_valid(k.address, k.length), k.valid) << std::hex << k.address;
  }
}

TEST_F(GuestBuffersTest, RefusalsArePrintedOncePerExportForSixteenExports) {
  testing::internal::CaptureStderr();
  // These three checks pass and must leave no entry in the list: the first refusal, address 0 with
  // length 4, still prints, and the next one under the same name does not.
  EXPECT_EQ(guest_buffer_check(0x1000, 0, "NtReadFile"), 1);
  EXPECT_EQ(guest_buffer_check(0, 0, "NtReadFile"), 1);
  EXPECT_EQ(guest_buffer_check(0x2000, 4, "NtReadFile"), 1);
  EXPECT_EQ(guest_buffer_check(0, 4, "NtReadFile"), 0);
  EXPECT_EQ(guest_buffer_check(0x0FFF, 1, "NtReadFile"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  [KERNEL] NtReadFile: buffer 0x00000000 length 4 is not mapped guest memory; "
            "returning STATUS_ACCESS_VIOLATION\n");
  // NtReadFile and these 15 names fill the 16 slots. E17 then finds no slot and prints both times,
  // while E3 is listed and stays silent, which gives two lines.
  static const char* const names[] = {"E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8",
                                      "E9", "E10", "E11", "E12", "E13", "E14", "E15"};
  for (const char* name : names) guest_buffer_check(0, 1, name);
  testing::internal::CaptureStderr();
  guest_buffer_check(0, 1, "E17");
  guest_buffer_check(0, 1, "E17");
  guest_buffer_check(0, 1, "E3");
  const std::string out = testing::internal::GetCapturedStderr();
  size_t lines = 0;
  for (char ch : out) lines += ch == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 2u) << out;
}

TEST_F(GuestBuffersTest, ObjectNames) {
  const uint32_t rec = attributes("\\Device\\CdRom0\\media\\a.bin", 0x40);
  EXPECT_STREQ(object_name_read(rec), "\\Device\\CdRom0\\media\\a.bin");
  // The ANSI_STRING sits 0x10 bytes after the start of the attributes: Length at 0, MaximumLength
  // at 2, Buffer at 4.
  const uint32_t str = rec + 0x10;
  // Length 0 with a buffer: the empty name.
  st16(str, 0);
  EXPECT_STREQ(object_name_read(rec), "");
  // Length above the maximum, no buffer, no name record, no record: no name.
  st16(str, 5);
  st16(str + 2, 4);
  EXPECT_EQ(object_name_read(rec), nullptr);
  st16(str + 2, 5);
  ASSERT_STREQ(object_name_read(rec), "\\Devi");
  st32(str + 4, 0);
  EXPECT_EQ(object_name_read(rec), nullptr);
  st32(str + 4, 0x0FF0);
  st16(str, 0x20);
  st16(str + 2, 0x20);
  EXPECT_EQ(object_name_read(rec), nullptr) << "buffer range starts below 0x1000";
  st32(rec + 4, 0);
  EXPECT_EQ(object_name_read(rec), nullptr);
  EXPECT_EQ(object_name_read(0), nullptr);
  EXPECT_EQ(object_name_read(0xF0000000), nullptr);
  // An embedded NUL ends the name of the host string.
  const uint32_t cut = attributes("ab\0cd", 0, 1);
  st16(cut + 0x10, 5);
  st16(cut + 0x12, 5);
  // Lengths and bytes are written by hand so that the guest string spans the NUL. Five bytes are
  // copied but strlen finds two, so Length is 2 and MaximumLength 3.
  std::memcpy(guest_ptr(cut + 0x20), "ab\0cd", 5);
  HostObjectAttributes oa;
  HostAnsiString s;
  EXPECT_EQ(guest_ansi_string_read(cut, &oa, &s), 0u);
  EXPECT_EQ(std::string(s.Buffer), "ab");
  EXPECT_EQ(s.Length, 2);
  EXPECT_EQ(s.MaximumLength, 3);
  EXPECT_EQ(oa.ObjectName, &s);
  EXPECT_EQ(oa.Attributes, 0u);
}

TEST_F(GuestBuffersTest, RootDirectoryOfTheAttributes) {
  const uint32_t root = handle_table_add(0x6660, true);
  const uint32_t rec = attributes("x", 0);
  HostObjectAttributes oa;
  HostAnsiString s;
  // 0xFFFFFFFD is the DOS devices handle and 0x12345678 names no handle; both must give no root,
  // just as 0 does.
  const struct {
    uint32_t guest;
    uint64_t host;
  } cases[] = {{root, 0x6660}, {0, 0}, {0xFFFFFFFD, 0}, {0x12345678, 0}};
  for (const auto& k : cases) {
    st32(rec, k.guest);
    EXPECT_EQ(guest_ansi_string_read(rec, &oa, &s), k.host);
    EXPECT_EQ(oa.RootDirectory, k.host);
  }
  EXPECT_EQ(guest_ansi_string_read(0, &oa, &s), 0u);
  EXPECT_EQ(s.Buffer, nullptr);
  EXPECT_EQ(s.Length, 0);
}

// Global because the hook is a plain function pointer, so the lambda that fills this array cannot
// capture.
uint32_t g_apc[3];

TEST_F(GuestBuffersTest, IoStatusAndCompletion) {
  io_status_store(kOut, 0xC0000005, 7);
  EXPECT_EQ(ld32(kOut), 0xC0000005u);
  EXPECT_EQ(ld32(kOut + 4), 7u);
  io_status_store(0, 1, 2);

  const uint32_t ev = new_event_handle(true, false);
  guest_buffer_hooks().apc_run_guest = [](uint32_t r, uint32_t a, uint32_t b) {
    g_apc[0] = r;
    g_apc[1] = a;
    g_apc[2] = b;
  };
  io_complete(ev, 0x123450, 0x77, kOut);
  EXPECT_EQ(poll_handle(ev), 0u);
  EXPECT_EQ(g_apc[0], 0x123450u);
  EXPECT_EQ(g_apc[1], 0x77u);
  EXPECT_EQ(g_apc[2], kOut);
  g_apc[0] = 0;
  io_complete(0x12345678, 0, 0, kOut);  // names nothing: nothing happens
  EXPECT_EQ(g_apc[0], 0u);
  guest_buffer_hooks() = GuestBufferHooks{};
}

}  // namespace
