// The kernel data area, the launch data page and XboxEEPROMKey.
#include "runtime/kernel/kernel_data.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/guest_alloc_test_util.h"
#include "runtime/core/memory_layout.h"
#include "runtime/kernel/kernel_test_util.h"

namespace {

// Runs the kernel data code against guest memory and reads the results back through guest
// addresses. The fixture gives each test a freshly configured heap, no remembered key block and no
// command line; tests then set the environment if they need it and call init() or the bridge.
// Expected offsets and values are mostly literals rather than the header's constants, so a change
// to the guest-visible layout fails here.
class KernelDataTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    guest_alloc_configure(test_layout());
    // The key's address outlives a test in a process-wide atomic; without this the bridge would
    // return a block from the previous test's heap.
    kernel_data_reset();
    kernel_test_setenv("RECOMP_CMDLINE", nullptr);
    k = kernel_data_base();
  }
  void TearDown() override {
    kernel_test_setenv("RECOMP_CMDLINE", nullptr);
    kernel_data_reset();
    GuestTest::TearDown();
  }
  // Runs the initialisation and returns what it wrote to standard error. Googletest permits one
  // stderr capture at a time, so this must not be called while another is open.
  std::string init() {
    testing::internal::CaptureStderr();
    kernel_data_init();
    return testing::internal::GetCapturedStderr();
  }
  // A counted ANSI string record: its length, maximum and text.
  void expect_ansi(uint32_t record, uint32_t text, const std::string& s) {
    // For the 12 characters of "MK0000000000" the record holds length 12 and maximum 13.
    EXPECT_EQ(ld16(record), s.size());
    EXPECT_EQ(ld16(record + 2), s.size() + 1);
    EXPECT_EQ(ld32(record + 4), text);
    EXPECT_EQ(guest_string(text), s);
    EXPECT_EQ(ld8(text + static_cast<uint32_t>(s.size())), 0);
  }

  uint32_t k = 0;
};

TEST_F(KernelDataTest, AreaLiesInTheToolkitRegion) {
  EXPECT_EQ(k, layout_info().toolkit_region + 0x40000);
}

TEST_F(KernelDataTest, InitFillsEveryVariable) {
  // Dirty the area first: every written field must be rewritten, the keys zeroed.
  for (uint32_t i = 0; i < kKdAreaSize; ++i) st8(k + i, 0xCC);
  std::string err = init();
  char line[96];
  std::snprintf(line, sizeof line, "  Kernel data exports: initialized at Xbox VA 0x%08X\n", k);
  // Equality, not a search: without a command line this is the sole line written.
  EXPECT_EQ(err, line);

  EXPECT_EQ(ld32(k + 0x000), 0u);
  EXPECT_EQ(ld8(k + 0x004), 0xA1);
  EXPECT_EQ(ld8(k + 0x005), 0xB1);
  EXPECT_EQ(ld16(k + 0x010), 1);
  EXPECT_EQ(ld16(k + 0x012), 0);
  EXPECT_EQ(ld16(k + 0x014), 5849);
  EXPECT_EQ(ld16(k + 0x016), 0);
  EXPECT_EQ(ld32(k + 0x030), 0u);  // no launch data
  // Each type word holds its own address, so the six values are distinct and non-zero.
  for (uint32_t off : {0x40u, 0x50u, 0x90u, 0xA0u, 0xB0u, 0xC0u})
    EXPECT_EQ(ld32(k + off), k + off) << std::hex << off;
  EXPECT_EQ(ld32(k + 0x070), 0u);
  EXPECT_EQ(ld32(k + 0x080), 0u);
  EXPECT_EQ(ld32(k + 0x0D0), 10000u);
  EXPECT_EQ(ld32(k + 0x0E0), 0u);
  // The last range ends at 0x300 + 284 = 0x41C, just below the disk model record at 0x420.
  struct Zeroed {
    uint32_t off, size;
  } keys[] = {{0x100, 16}, {0x110, 16}, {0x120, 16}, {0x130, 256}, {0x300, 284}};
  for (const Zeroed& z : keys)
    for (uint32_t i = 0; i < z.size; ++i) ASSERT_EQ(ld8(k + z.off + i), 0) << std::hex << z.off;
  expect_ansi(k + 0x420, k + 0x430, "MARROWKEEP VIRTUAL HDD");
  expect_ansi(k + 0x460, k + 0x470, "MK0000000000");
  expect_ansi(k + 0x060, k + 0x4B0, "\\Device\\CdRom0\\default.xbe");
  EXPECT_EQ(ld32(k + 0x4A0), 3u);
  for (uint32_t i = 0; i < 512; i += 4) {
    // The list head is at 0x500 + 0x28 = 0x528, and an empty list has both its links pointing to
    // the head.
    uint32_t expect = (i == 0x28 || i == 0x2C) ? k + 0x528 : 0;
    ASSERT_EQ(ld32(k + 0x500 + i), expect) << std::hex << i;
  }
}

TEST_F(KernelDataTest, ExportAddressesOfTheDataOrdinals) {
  struct Case {
    uint32_t ordinal, offset;
  } cases[] = {{16, 0x50},  {22, 0x90},   {30, 0xA0},   {31, 0xB0},   {40, 0x4A0}, {41, 0x420},
               {42, 0x460}, {64, 0x70},   {70, 0x80},   {71, 0xC0},   {156, 0x20}, {157, 0xD0},
               {164, 0x30}, {259, 0x40},  {322, 0x00},  {323, 0x100}, {324, 0x10}, {325, 0x110},
               {326, 0x60}, {353, 0x120}, {354, 0x130}, {355, 0x300}, {356, 0xE0}, {357, 0x500}};
  int data = 0;
  for (const Case& c : cases)
    EXPECT_EQ(kernel_data_export_va(c.ordinal), k + c.offset) << c.ordinal;
  // The cases above account for 24 ordinals, so a total of 24 means no other ordinal up to 400 is
  // answered as data. Ordinal 322 has offset 0 and counts because the base itself is non-zero.
  for (uint32_t o = 0; o <= 400; ++o) data += kernel_data_export_va(o) != 0;
  EXPECT_EQ(data, 24);
  // Served as functions.
  EXPECT_EQ(kernel_data_export_va(321), 0u);  // XboxEEPROMKey
  EXPECT_EQ(kernel_data_export_va(88), 0u);   // KdDebuggerEnabled
}

TEST_F(KernelDataTest, LaunchDataOnlyWithACommandLine) {
  // The cast gives both elements one type; a bare nullptr beside a string literal would leave the
  // list's type undeducible.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    kernel_test_setenv("RECOMP_CMDLINE", value);
    // The pointer is stored as 0 before the command line is looked up, so this stale value must
    // vanish even when no page is built.
    st32(k + 0x30, 0xCCCCCCCC);
    EXPECT_EQ(init().find("Launch data"), std::string::npos);
    EXPECT_EQ(ld32(k + 0x30), 0u);
  }
}

TEST_F(KernelDataTest, LaunchDataPageHoldsTypeTitleAndCommandLine) {
  kernel_test_setenv("RECOMP_CMDLINE", "-level 3 -nosound");
  std::string err = init();
  uint32_t page = ld32(k + 0x30);
  ASSERT_NE(page, 0u);
  EXPECT_EQ(page % 4096, 0u);
  EXPECT_EQ(ld32(page), 3u);
  EXPECT_EQ(ld32(page + 4), 0x4E4B0B2Cu);
  EXPECT_EQ(guest_string(page + 1024), "-level 3 -nosound");
  char line[128];
  std::snprintf(line, sizeof line,
                "  Launch data: type 3 at 0x%08X, command line -level 3 -nosound\n", page);
  EXPECT_NE(err.find(line), std::string::npos) << err;
}

TEST_F(KernelDataTest, LongCommandLineIsCutAt3071Characters) {
  std::string text(5000, 'x');
  // A repeating alphabet rather than one letter, so a shifted copy would be noticed as well as a
  // wrong length.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  kernel_test_setenv("RECOMP_CMDLINE", text.c_str());
  std::string err = init();
  uint32_t page = ld32(k + 0x30);
  ASSERT_NE(page, 0u);
  EXPECT_EQ(guest_string(page + 1024), text.substr(0, 3071));
  // 1024 + 3071 = 4095: the terminator takes the last byte of the 4096-byte page.
  EXPECT_EQ(ld8(page + 1024 + 3071), 0);
  EXPECT_NE(err.find("command line " + text + "\n"), std::string::npos);  // the whole text
}

TEST_F(KernelDataTest, EepromKeyIsOneZeroedBlock) {
  // A marker that the bridge has to overwrite, since its result is returned in g_eax.
  c.g_eax = 0xDEADBEEF;
  uint32_t esp = c.g_esp;
  testing::internal::CaptureStderr();  // the heap's own line
  bridge_XboxEEPROMKey();
  testing::internal::GetCapturedStderr();
  uint32_t key = c.g_eax;
  ASSERT_NE(key, 0u);
  EXPECT_EQ(key % 16, 0u);
  EXPECT_EQ(c.g_esp, esp);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ld8(key + i), 0);
  // The second call finds the stored address and allocates nothing.
  bridge_XboxEEPROMKey();
  EXPECT_EQ(c.g_eax, key);
}

TEST_F(KernelDataTest, EepromKeyRetriesAfterAFailedAllocation) {
  GuestAllocLayout full = test_layout();
  // The allocation fails, so the bridge returns 0 and stores no address, which lets the later call
  // try again.
  full.heap_start = full.ram_end;  // a heap without room
  guest_alloc_configure(full);
  testing::internal::CaptureStderr();
  bridge_XboxEEPROMKey();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(c.g_eax, 0u);
  guest_alloc_configure(test_layout());
  testing::internal::CaptureStderr();
  bridge_XboxEEPROMKey();
  testing::internal::GetCapturedStderr();
  EXPECT_NE(c.g_eax, 0u);
}

}  // namespace
