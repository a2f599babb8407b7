/*
 * Runs the directory search against a fake drive with recorded kernel calls, checking both the
 * guest-visible results and the arguments the kernel received. The helpers share one pattern
 * buffer and one find record in guest memory, so an entry must be read before the next successful
 * step overwrites it.
 */
#include "title/platform/xapi_find.h"

#include <set>
#include <string>

#include "runtime/core/testing/guest_test.h"
#include "title/platform/fake_save_drive.h"
#include "title/symbols/platform.h"

namespace xapi_find_test {

// The two buffers lie 0x10000 bytes apart, so a pattern shorter than 64 KB cannot run into the
// record.
constexpr uint32_t kPattern = 0x500000;
constexpr uint32_t kRecord = 0x510000;

class XapiFindTest : public FakeSaveDriveTest<GuestTest> {
 protected:
  uint32_t first(const std::string& pattern) {
    guest_write_string(kPattern, pattern);
    // Two 4-byte stdcall arguments make the 8 bytes the function must pop.
    EXPECT_EQ(call_std(Xapi_FindFirstFileA, kPattern, kRecord), 8);
    return c.g_eax;
  }
  uint32_t next(uint32_t handle) {
    EXPECT_EQ(call_std(Xapi_FindNextFileA, handle, kRecord), 8);
    return c.g_eax;
  }
  // Replaces c.g_eax, so a search result has to be saved or checked first.
  uint32_t last_error() {
    call_std(Xapi_GetLastError);
    return c.g_eax;
  }
  std::string name() { return guest_string(kRecord + XapiFindData::kFileName); }
};

TEST_F(XapiFindTest, ListsADirectoryEntryByEntry) {
  drive_.make_dir("U:\\DATA");
  drive_.put_file("U:\\DATA\\track01.wma", std::vector<uint8_t>(3000));
  drive_.make_dir("U:\\DATA\\SUB");
  // Lies outside the searched directory; it would turn up in the set if the root were listed
  // instead.
  drive_.put_file("U:\\OTHER", {});
  // The non-zero fill proves that fields expected to be 0, such as the high size word, were really
  // written.
  for (uint32_t i = 0; i < XapiFindData::kSize; i += 4) st32(kRecord + i, 0xEEEEEEEE);
  st32(kRecord + XapiFindData::kSize, 0xEEEEEEEE);
  const uint32_t h = first("U:\\DATA\\*");
  ASSERT_NE(h, XapiFile::kInvalidHandle);
  {
    // Read at once: the arguments past the eighth are only on the stack.
    const FakeCall& q = kernel_fake(XapiKernel::kNtQueryDirectoryFile).call(0);
    EXPECT_EQ(q.args[0], h);
    EXPECT_EQ(arg(q, 8), 0u) << "'*' lists everything: no mask";
    EXPECT_EQ(arg(q, 9) & 0xFF, 1u) << "the first query restarts the listing";
  }
  EXPECT_EQ(last_error(), XapiError::kSuccess);
  // A set, so the test does not depend on the order in which entries are listed.
  std::set<std::string> seen;
  auto take = [&] {
    seen.insert(name());
    const bool dir = name() == "SUB";
    EXPECT_EQ(ld32(kRecord + XapiFindData::kAttributes),
              dir ? XapiFile::kAttributeDirectory : XapiFile::kAttributeNormal);
    EXPECT_EQ(ld32(kRecord + XapiFindData::kSizeLow), dir ? 0u : 3000u);
    EXPECT_EQ(ld32(kRecord + XapiFindData::kSizeHigh), 0u);
  };
  take();
  EXPECT_EQ(next(h), 1u);
  EXPECT_EQ(arg(kernel_fake(XapiKernel::kNtQueryDirectoryFile).call(1), 9) & 0xFF, 0u);
  take();
  EXPECT_EQ(seen, (std::set<std::string>{"track01.wma", "SUB"}));
  EXPECT_EQ(ld32(kRecord + XapiFindData::kSize), 0xEEEEEEEEu) << "the record's end is kept";
  // Both entries are used up, so this third query ends the listing; on a first query the same
  // status would become "file not found".
  EXPECT_EQ(next(h), 0u);
  EXPECT_EQ(last_error(), XapiError::kNoMoreFiles);

  const FakeCall& open = kernel_fake(XapiKernel::kNtOpenFile).call(0);
  EXPECT_EQ(open.args[2] != 0, true);
  EXPECT_EQ(open.args[5], NtFile::kDirectoryFile | NtFile::kSynchronousIo);

  // The search handle is closed as a handle.
  call_std(Xapi_CloseHandle, h);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_TRUE(drive_.handles.empty());
}

TEST_F(XapiFindTest, AMaskIsHandedToTheKernel) {
  drive_.make_dir("U:\\DATA");
  drive_.put_file("U:\\DATA\\A.BIN", {});
  first("U:\\DATA\\*.BIN");
  const FakeCall& q = kernel_fake(XapiKernel::kNtQueryDirectoryFile).call(0);
  // The mask lived on the guest stack during the search, so it is read before another guest call
  // can reuse that space.
  const uint32_t mask = arg(q, 8);
  ASSERT_NE(mask, 0u);
  EXPECT_EQ(guest_string(ld32(mask + ObjectString::kBuffer), ld16(mask)), "*.BIN");
}

TEST_F(XapiFindTest, FailuresAnswerMinusOneAndLeaveNothingOpen) {
  drive_.make_dir("U:\\EMPTY");
  // The open succeeds here and the first query finds nothing, so the search itself must close the
  // directory.
  EXPECT_EQ(first("U:\\EMPTY\\*"), XapiFile::kInvalidHandle);
  EXPECT_EQ(last_error(), XapiError::kFileNotFound);
  EXPECT_TRUE(drive_.handles.empty()) << "the directory is closed again";
  // Here the open fails, before there is a handle to close.
  EXPECT_EQ(first("U:\\NONE\\*"), XapiFile::kInvalidHandle);
  EXPECT_EQ(last_error(), XapiError::kFileNotFound);
  EXPECT_EQ(first("NOSEPARATOR"), XapiFile::kInvalidHandle);
  EXPECT_EQ(last_error(), XapiError::kPathNotFound);
  // Called directly because the helper passes a non-zero pattern address.
  EXPECT_EQ(call_std(Xapi_FindFirstFileA, 0u, kRecord), 8);
  EXPECT_EQ(c.g_eax, XapiFile::kInvalidHandle);
  EXPECT_EQ(last_error(), XapiError::kInvalidParameter);
  EXPECT_EQ(next(0x999), 0u);
  EXPECT_EQ(last_error(), XapiError::kInvalidHandle);
}

}  // namespace xapi_find_test
