/*
 * Runs the launch, local-time and settings routines against fake kernel exports planted in guest
 * memory. A routine finds an export through a recorded import slot, the slot's word and then the
 * fake at that address, so a test registers just the exports its case needs; one left out reads as
 * not imported and sends the routine down its fallback path. The launch data page is reached
 * through one more step, a variable that holds the page's address. Results are read from EAX and
 * guest memory, and the value call_std gives back is compared with the argument bytes the routine
 * pops.
 */
#include "title/platform/syslib.h"

#include <cstring>
#include <string>

#include "runtime/core/kernel_imports.h"
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace syslib_test {

constexpr uint32_t kSlots = 0x500000;       // import slots, one word per ordinal
// Fakes sit 16 bytes apart by ordinal: ordinal 24 has its slot at 0x500060 and its fake at
// 0x510180. The highest ordinal used, 305, ends well below kPagePointer.
constexpr uint32_t kExports = 0x510000;     // the fakes behind them
constexpr uint32_t kPagePointer = 0x520000;  // the kernel's launch data page variable
constexpr uint32_t kPage = 0x530000;
constexpr uint32_t kType = 0x540000;
constexpr uint32_t kBuffer = 0x541000;
constexpr uint32_t kPath = 0x548000;
constexpr uint32_t kOut = 0x549000;

class SysLibTest : public GuestTest {
 protected:
  void SetUp() override {
    // Slots are cleared on both sides of a test, since a slot left over from another one would
    // make an export look imported where the case relies on its absence.
    GuestTest::SetUp();
    kernel_import_slots_reset();
  }
  void TearDown() override {
    kernel_import_slots_reset();
    GuestTest::TearDown();
  }
  // pops is the size of the export's stdcall arguments, four bytes each, and has to match what the
  // routine pushes: 20 for the five-argument settings query, 4 for the clock. The returned fake
  // can then be given a behaviour or asked for its calls.
  FakeGuestFunction& export_fn(uint32_t ordinal, uint32_t pops) {
    uint32_t slot = kSlots + 4 * ordinal;
    kernel_import_slot_record(ordinal, slot);
    st32(slot, kExports + 16 * ordinal);
    return fake(kExports + 16 * ordinal, "export").pops(pops);
  }
  // A page of 0 means the export is there but holds no page, which differs from not calling this
  // at all: SysLib_LaunchImage tries to allocate in the first case and answers 50 in the second.
  void launch_page(uint32_t page) {
    kernel_import_slot_record(SysLibKernel::kLaunchDataPage, kSlots + 4 * SysLibKernel::kLaunchDataPage);
    st32(kSlots + 4 * SysLibKernel::kLaunchDataPage, kPagePointer);
    st32(kPagePointer, page);
  }
  // The settings export answering one four-byte value per index (absent indices fail).
  FakeGuestFunction& settings(std::initializer_list<std::pair<uint32_t, uint32_t>> values) {
    // The values are copied into a vector that the lambda captures, because the initializer list's
    // own array is gone by the time the fake is called.
    std::vector<std::pair<uint32_t, uint32_t>> table(values);
    return export_fn(SysLibKernel::kExQueryNonVolatileSetting, 20)
        .does([table](GuestContext& g, const FakeCall& k) {
          // Starts as a failure: the top bit makes the status negative, which is what
          // syslib_setting tests for. A matching index replaces it with 0.
          g.g_eax = 0xC0000034u;
          for (auto [index, value] : table)
            if (index == k.args[0]) {
              // Arguments 1, 2 and 4 are the addresses for the type, the value and the length
              // written; argument 3 is the buffer size.
              st32(k.args[1], 4);
              st32(k.args[2], value);
              st32(k.args[4], 4);
              g.g_eax = 0;
            }
        });
  }
};

TEST_F(SysLibTest, LaunchInfoIsHandedOverOnceThenNoneIsLeft) {
  launch_page(kPage);
  st32(kPage + LaunchDataPage::kType, 1);
  // 768 words of 4 bytes fill the 3072-byte data area. Each word differs, so checking the first
  // and the last shows where the copy starts and ends.
  for (uint32_t i = 0; i < 768; ++i) st32(kPage + 1024 + 4 * i, 0xA0000000u + i);
  EXPECT_EQ(call_std(SysLib_GetLaunchInfo, kType, kBuffer), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kType), 1u);
  EXPECT_EQ(ld32(kBuffer), 0xA0000000u);
  EXPECT_EQ(ld32(kBuffer + 3068), 0xA0000000u + 767);
  EXPECT_EQ(ld32(kBuffer + 3072), 0u);  // nothing past the 3072 bytes
  EXPECT_EQ(ld32(kPagePointer), 0u);    // consumed
  // New marker values, so that a second call that wrote to either output would show.
  st32(kType, 0x5555);
  st32(kBuffer, 0);
  EXPECT_EQ(call_std(SysLib_GetLaunchInfo, kType, kBuffer), 8);
  EXPECT_EQ(c.g_eax, 1168u);
  EXPECT_EQ(ld32(kType), 0x5555u);
  EXPECT_EQ(ld32(kBuffer), 0u);
}

TEST_F(SysLibTest, NoLaunchDataWithoutThePageExport) {
  EXPECT_EQ(call_std(SysLib_GetLaunchInfo, kType, kBuffer), 8);
  EXPECT_EQ(c.g_eax, 1168u);
}

TEST_F(SysLibTest, LaunchWritesThePageAndRebootsIntoIt) {
  launch_page(kPage);
  st32(kPage + LaunchDataPage::kTitleId, 0x12345678);
  // Fills the path field with non-zero bytes, so the zero found in its last byte has to come from
  // the routine clearing everything behind the 14-character path.
  guest_fill(kPage + LaunchDataPage::kPath, 0xEE, LaunchDataPage::kPathSize);
  guest_write_string(kPath, "D:\\default.xbe");
  guest_write_string(kBuffer, "option");
  // The check sits inside the fake because the order matters: on a real launch nothing after this
  // call runs, so the page must be complete by then.
  auto& reboot = export_fn(SysLibKernel::kHalReturnToFirmware, 4).does([&](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(kPage + LaunchDataPage::kType), 1u);  // written before the reboot
  });
  EXPECT_EQ(call_std(SysLib_LaunchImage, kPath, kBuffer), 8);
  ASSERT_EQ(reboot.count(), 1u);
  EXPECT_EQ(reboot.call(0).args[0], 2u);
  EXPECT_EQ(guest_string(kPage + LaunchDataPage::kPath), "D:\\default.xbe");
  EXPECT_EQ(ld8(kPage + LaunchDataPage::kPath + LaunchDataPage::kPathSize - 1), 0u);
  EXPECT_EQ(ld32(kPage + LaunchDataPage::kTitleId), 0x12345678u);  // kept
  EXPECT_EQ(ld32(kPage + LaunchDataPage::kFlags), 0u);
  EXPECT_EQ(guest_string(kPage + LaunchDataPage::kData), "option");
  EXPECT_NE(c.g_eax, 0u);  // only reached when the reboot came back
}

TEST_F(SysLibTest, LaunchMakesAPageWhenThereIsNoneAndCutsALongPath) {
  launch_page(0);
  auto& alloc = export_fn(SysLibKernel::kMmAllocateContiguousMemory, 4).returns(kPage);
  auto& persist = export_fn(SysLibKernel::kMmPersistContiguousMemory, 12);
  export_fn(SysLibKernel::kHalReturnToFirmware, 4);
  // The allocated memory starts dirty. The routine writes no title id of its own, so a zero there
  // shows that the header was cleared.
  guest_fill(kPage, 0xEE, LaunchDataPage::kPageSize);
  // 600 characters exceed the 520-byte field: 519 are kept and the last byte is the terminator.
  std::string longpath(600, 'x');
  guest_write_string(kPath, longpath.c_str());
  EXPECT_EQ(call_std(SysLib_LaunchImage, kPath, 0u), 8);
  EXPECT_EQ(alloc.call(0).args[0], 4096u);
  ASSERT_EQ(persist.count(), 1u);
  EXPECT_EQ(persist.call(0).args[0], kPage);
  EXPECT_EQ(persist.call(0).args[2], 1u);
  EXPECT_EQ(ld32(kPagePointer), kPage);
  EXPECT_EQ(ld32(kPage + LaunchDataPage::kTitleId), 0u);  // a new page's header starts zeroed
  EXPECT_EQ(guest_string(kPage + LaunchDataPage::kPath), std::string(519, 'x'));
  EXPECT_EQ(ld32(kPage + LaunchDataPage::kData), 0u);  // no data: zeros
  EXPECT_EQ(ld32(kPage + LaunchDataPage::kData + 3068), 0u);
}

// The page variable exists but the allocation gives 0, so the answer is 8 and not 50. The routine
// leaves before it reads the path, which is why none is written here.
TEST_F(SysLibTest, LaunchFailsWithoutMemoryForThePage) {
  launch_page(0);
  export_fn(SysLibKernel::kMmAllocateContiguousMemory, 4).returns(0);
  auto& reboot = export_fn(SysLibKernel::kHalReturnToFirmware, 4);
  EXPECT_EQ(call_std(SysLib_LaunchImage, kPath, kBuffer), 8);
  EXPECT_EQ(c.g_eax, SysLibError::kNotEnoughMemory);
  EXPECT_EQ(reboot.count(), 0u);
}

// UTC 2026-12-18 12:00 with a bias of 60 minutes: the time split is an hour earlier, and the
// kernel's field order (year, month, day, hour, minute, second, ms, weekday) becomes the
// library's (year, month, weekday, day, hour, minute, second, ms).
TEST_F(SysLibTest, LocalTimeIsTheSystemTimeMovedByTheBiasInTheLibrarysOrder) {
  constexpr uint64_t kUtc = 0x01DD6F0F3F2A2000ull;
  // Index 0 is the time-zone bias, in minutes.
  settings({{0, 60}});
  export_fn(SysLibKernel::kKeQuerySystemTime, 4).does([&](GuestContext&, const FakeCall& k) {
    guest_store64(k.args[0], kUtc);
  });
  uint64_t seen = 0;
  export_fn(SysLibKernel::kRtlTimeToTimeFields, 8).does([&](GuestContext&, const FakeCall& k) {
    seen = guest_load64(k.args[0]);
    // All eight values differ, so a field copied to the wrong place is caught.
    const uint16_t fields[8] = {2026, 12, 18, 11, 30, 45, 250, 5};
    for (uint32_t i = 0; i < 8; ++i) st16(k.args[1] + 2 * i, fields[i]);
  });
  // Two bytes more than the 16-byte record, as a guard word that the last check reads.
  guest_fill(kOut, 0xEE, 18);
  EXPECT_EQ(call_std(SysLib_GetLocalTime, kOut), 4);
  // 60 minutes are 36,000,000,000 units of 100 ns, subtracted before the time is split.
  EXPECT_EQ(seen, kUtc - 60ull * 600000000ull);
  const uint16_t expected[8] = {2026, 12, 5, 18, 11, 30, 45, 250};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ld16(kOut + 2 * i), expected[i]) << i;
  EXPECT_EQ(ld16(kOut + 16), 0xEEEEu);
}

// With neither time export registered the record is still cleared, as that happens before the
// exports are checked.
TEST_F(SysLibTest, LocalTimeWithoutTheKernelsClockIsZeros) {
  guest_fill(kOut, 0xEE, 16);
  EXPECT_EQ(call_std(SysLib_GetLocalTime, kOut), 4);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ld16(kOut + 2 * i), 0u) << i;
}

TEST_F(SysLibTest, ConsoleSettingsQueries) {
  struct Case {
    const char* what;
    void (*fn)();
    bool present;
    uint32_t value;
    uint32_t expected;
  };
  // The expected values follow the shifts: 0x00410000 >> 16 gives 0x41, and 0x00800300 >> 8 is
  // 0x8003, of which the mask keeps 3.
  const Case cases[] = {
      {"wide and 60 Hz", SysLib_GetVideoFlags, true, 0x00410000, 0x41},
      {"480p", SysLib_GetVideoFlags, true, 0x00080000, 0x08},
      {"flags unreadable", SysLib_GetVideoFlags, false, 0, 0},
      {"PAL 50 Hz", SysLib_GetVideoStandard, true, 0x00800300, 3},
      {"NTSC-J", SysLib_GetVideoStandard, true, 0x00400200, 2},
      {"region unreadable", SysLib_GetVideoStandard, false, 0, 1},
      {"German", SysLib_GetLanguage, true, 2, 2},
      {"the last language", SysLib_GetLanguage, true, 9, 9},
      {"above 9", SysLib_GetLanguage, true, 10, 1},
      {"language unreadable", SysLib_GetLanguage, false, 0, 1},
  };
  // Runs parallel to cases, so a new row needs an entry here too. The fake answers this index
  // alone, and a routine that asked for another would get its fallback value.
  const uint32_t index_of[] = {8, 8, 8, 0x103, 0x103, 0x103, 7, 7, 7, 7};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    SCOPED_TRACE(k.what);
    // With an empty table the export is present but fails for every index, so the unreadable rows
    // go through the negative status and not through a missing import.
    kernel_import_slots_reset();
    if (k.present)
      settings({{index_of[i], k.value}});
    else
      settings({});
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, k.expected);
  }
}

}  // namespace syslib_test
