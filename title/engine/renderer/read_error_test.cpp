#include "runtime/core/kernel_imports.h"
#include "runtime/core/testing/guest_test.h"
#include "title/platform/xapi_system.h"
#include "title/symbols/engine_renderer.h"

namespace read_error_test {

constexpr uint32_t kSlots = 0x500000;
constexpr uint32_t kExport = 0x510000;
constexpr uint32_t kString = 0x520000;  // a RefString
constexpr uint32_t kChars = 0x521000;

class ReadErrorTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    kernel_import_slots_reset();
    kernel_import_slot_record(XapiSystem::kNtQueryFullAttributesFile, kSlots);
    st32(kSlots, kExport);
    st32(kString, kChars);
  }
  void TearDown() override {
    kernel_import_slots_reset();
    GuestTest::TearDown();
  }
  // The kernel's query: an answer status and, on success, a file of the given size.
  FakeGuestFunction& query(uint32_t status, uint64_t size) {
    return fake(kExport, "NtQueryFullAttributesFile")
        .pops(8)
        .does([status, size](GuestContext& g, const FakeCall& k) {
          uint32_t info = k.args[1];
          guest_fill(info, 0, 56);
          guest_store64(info + 40, size);
          st32(info + 48, 0x80);
          g.g_eax = status;
        });
  }
};

TEST_F(ReadErrorTest, IsShownAnswersTheFlag) {
  for (uint32_t flag : {0u, 1u}) {
    st32(guest_data::ReadErrorShown, flag);
    c.g_eax = 77;
    EXPECT_EQ(call_std(ReadError_IsShown), 0);
    EXPECT_EQ(c.g_eax, flag);
  }
}

struct SizeCase {
  const char* what;
  uint32_t status;
  uint64_t size;
  uint32_t want;
};

TEST_F(ReadErrorTest, FileSizeIsTheLowWordOrZero) {
  const SizeCase cases[] = {
      {"a file", 0, 1234, 1234},
      {"an empty file", 0, 0, 0},
      {"4 GB and more", 0, 0x100000010ull, 0x10},
      {"a missing file", 0xC0000034u, 99, 0},
  };
  guest_write_string(kChars, "D:\\media\\bank.xwb");
  for (const SizeCase& k : cases) {
    SCOPED_TRACE(k.what);
    auto& q = query(k.status, k.size);
    c.g_eax = 77;
    EXPECT_EQ(call_this(RefString_GetFileSize, kString), 0);
    EXPECT_EQ(c.g_eax, k.want);
    // The kernel is asked under the drive's object name.
    uint32_t attributes = q.call(0).args[0];
    uint32_t name = ld32(attributes + 4);
    EXPECT_EQ(ld16(name), 21u);  // 4 + 17 characters
    EXPECT_EQ(guest_string(ld32(name + 4)), "\\??\\D:\\media\\bank.xwb");
  }
}

TEST_F(ReadErrorTest, AnObjectNameIsAskedAsItIs) {
  guest_write_string(kChars, "\\Device\\CdRom0\\a.bin");
  auto& q = query(0, 5);
  call_this(RefString_GetFileSize, kString);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(guest_string(ld32(ld32(q.call(0).args[0] + 4) + 4)), "\\Device\\CdRom0\\a.bin");
}

}  // namespace read_error_test
