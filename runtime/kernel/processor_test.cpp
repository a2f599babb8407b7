/*
 * Checks the emulated processor instructions, the debug and port-buffer bridges and the shut-down
 * exports against exact results and exact standard-error text. The code under test keeps its
 * time-stamp base, SIMD flag, port notes and hooks in statics, so the fixture puts them back to
 * their start before and after a test. Bridges run with guest arguments, and what they leave in
 * g_eax is compared. The shut-down exports end the process, so they run in death-test children
 * that write standard error to a file the parent reads back. The last test goes through
 * guest_io_hooks instead of calling the functions directly.
 */
#include "runtime/kernel/processor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/guest_io.h"
#include "runtime/core/process_end.h"
#include "runtime/core/testing/guest_test.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/kernel/kernel_call.h"
#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/kernel_test_util.h"

using ::testing::HasSubstr;

namespace {

// Cleared around each test, so that a value set in the developer's shell cannot change the
// expected results.
const char* const kEnvNames[] = {"RECOMP_CPUID_NO_SIMD", "RECOMP_KERNEL_LOG_BUDGET", "RECOMP_PEEK"};

class ProcessorTest : public KernelBridgeTest {
 protected:
  // Guest address for buffers and texts. At 1 MB it lies well away from the small port addresses,
  // such as 0x1F0, that the port-buffer tests use as sources.
  static constexpr uint32_t kBuf = 0x100000;

  // The environment is cleared before the resets: cpuid_emulate reads its variable on the first
  // CPUID after a reset and keeps the answer.
  void SetUp() override {
    KernelBridgeTest::SetUp();
    for (const char* name : kEnvNames) test_setenv(name, nullptr);
    kernel_call_reset();
    processor_reset_for_test();
    processor_hooks() = ProcessorHooks{};
    // Lets the INFO, WARN and ERROR lines that tests compare word for word through the log filter.
    kernel_log_threshold_set(kKernelLogTrace);
  }
  void TearDown() override {
    kernel_log_threshold_set(kKernelLogInfo);
    // Hooks left set would be called by later tests; a leftover vblank_count, for one, would stop
    // port 0x80C0 from toggling.
    processor_hooks() = ProcessorHooks{};
    processor_reset_for_test();
    for (const char* name : kEnvNames) test_setenv(name, nullptr);
    kernel_call_reset();
    KernelBridgeTest::TearDown();
  }



  void put_text(uint32_t address, const std::string& text) {
    // The + 1 copies the terminating zero too, which the bridges need to find the end of the text.
    std::memcpy(guest_base + address, text.c_str(), text.size() + 1);
  }

  // Captures what port reads and writes print.
  std::string ports(const std::function<void()>& body) {
    ::testing::internal::CaptureStderr();
    body();
    // GoogleTest allows one standard-error capture at a time, so a body must not start its own.
    return ::testing::internal::GetCapturedStderr();
  }
};

// ---- the table and the argument sizes ---------------------------------------------------------

TEST_F(ProcessorTest, TableCoversEveryOrdinalWithItsArgumentSize) {
  // The third column is the argument size in bytes, 4 for each argument: KeBugCheckEx takes five,
  // hence 20. DbgPrint has 0 although it takes arguments, because a variadic function leaves the
  // stack clean-up to its caller.
  const KernelTableRow rows[] = {
      {5, bridge_DbgBreakPoint, 0},
      {6, bridge_DbgBreakPointWithStatus, 4},
      {7, bridge_DbgLoadImageSymbols, 12},
      {8, bridge_DbgPrint, 0},
      {10, bridge_DbgPrompt, 8},
      {11, bridge_DbgUnLoadImageSymbols, 12},
      {49, bridge_HalReturnToFirmware, 4},
      {88, bridge_KdDebuggerEnabled, 0},
      {89, bridge_KdDebuggerNotPresent, 0},
      {95, bridge_KeBugCheck, 4},
      {96, bridge_KeBugCheckEx, 20},
      {264, bridge_RtlAssert, 12},
      {329, bridge_READ_PORT_BUFFER_UCHAR, 12},
      {330, bridge_READ_PORT_BUFFER_USHORT, 12},
      {331, bridge_READ_PORT_BUFFER_ULONG, 12},
      {332, bridge_WRITE_PORT_BUFFER_UCHAR, 12},
      {333, bridge_WRITE_PORT_BUFFER_USHORT, 12},
      {334, bridge_WRITE_PORT_BUFFER_ULONG, 12},
      {352, bridge_RtlRip, 12},
      {360, bridge_HalInitiateShutdown, 0},
  };
  expect_bridge_table(kernel_bridges_processor(), rows);
}

// ---- CPUID ------------------------------------------------------------------------------------

TEST_F(ProcessorTest, CpuidLeaves) {
  struct Row {
    uint32_t leaf;
    CpuidResult r;
  };
  // Leaf 0x80000000 has no case of its own and gets the same default answer as leaf 2.
  const Row rows[] = {
      {0, {2, 0x756E6547, 0x6C65746E, 0x49656E69}},
      {1, {0x00000683, 0, 0, 0x0383F9FF}},
      {2, {0x03020101, 0, 0, 0x0C040800}},
      {0x80000000, {0x03020101, 0, 0, 0x0C040800}},
  };
  for (const Row& row : rows) {
    // The 0xEE filling shows that all four registers are written, including EBX and ECX where the
    // answer is 0.
    CpuidResult r{0xEE, 0xEE, 0xEE, 0xEE};
    // The sub-leaf 7 is arbitrary; the answer must not depend on it.
    cpuid_emulate(row.leaf, 7, &r);
    EXPECT_EQ(r.eax, row.r.eax) << std::hex << row.leaf;
    EXPECT_EQ(r.ebx, row.r.ebx) << std::hex << row.leaf;
    EXPECT_EQ(r.ecx, row.r.ecx) << std::hex << row.leaf;
    EXPECT_EQ(r.edx, row.r.edx) << std::hex << row.leaf;
  }
  CpuidResult r{};
  cpuid_emulate(0, 0, &r);
  // The vendor text is spread over EBX, EDX and ECX in that order, not in register order. The
  // thirteenth byte stays 0 and ends the string.
  char vendor[13] = {};
  std::memcpy(vendor, &r.ebx, 4);
  std::memcpy(vendor + 4, &r.edx, 4);
  std::memcpy(vendor + 8, &r.ecx, 4);
  EXPECT_STREQ(vendor, "GenuineIntel");
}

TEST_F(ProcessorTest, NoSimdSwitchIsReadOnTheFirstCpuid) {
  struct Row {
    const char* value;
    bool mmx;
  };
  // Null leaves the variable unset. "00" counts as off just like "0" and the empty text, while
  // "yes" counts as on, so the switch is not simply a test for a non-empty value.
  for (const Row& row : {Row{nullptr, true}, Row{"", true}, Row{"0", true}, Row{"1", false},
                         Row{"yes", false}, Row{"00", true}}) {
    // Puts the cached flag back to -1; without it the first row's answer would hold for the rest
    // of the loop.
    processor_reset_for_test();
    test_setenv("RECOMP_CPUID_NO_SIMD", row.value);
    CpuidResult r{};
    cpuid_emulate(1, 0, &r);
    EXPECT_EQ((r.edx >> 23) & 1, row.mmx ? 1u : 0u) << (row.value ? row.value : "unset");
    // The two values differ by 0x03800000, which is bits 23, 24 and 25: MMX, FXSR and SSE. The
    // other feature bits must stay as they are.
    EXPECT_EQ(r.edx, row.mmx ? 0x0383F9FFu : 0x0003F9FFu);
    // Read once: a later change has no effect.
    test_setenv("RECOMP_CPUID_NO_SIMD", row.mmx ? "1" : "0");
    cpuid_emulate(1, 0, &r);
    EXPECT_EQ((r.edx >> 23) & 1, row.mmx ? 1u : 0u);
  }
}

// ---- time-stamp counter -------------------------------------------------------------------------

TEST_F(ProcessorTest, CounterTicksBecomeConsoleCycles) {
  struct Row {
    uint64_t d, f, cycles;
  };
  // Results are rounded down: half a second is 366666666.5 cycles and gives 366666666. In the last
  // row d / f is 86400 and the remainder 1500000000; the remainder times 733333333 is about 1.1e18
  // and fits in 64 bits, whereas the whole d times 733333333 would not.
  const Row rows[] = {
      {0, 10000000, 0},
      {10000000, 10000000, 733333333},      // one second at 10 MHz
      {5000000, 10000000, 366666666},       // half a second
      {1000000000, 1000000000, 733333333},  // one second at 1 GHz
      {1, 3, 244444444},
      {7, 1, 7 * 733333333ull},
      // A day of a 3 GHz counter: no overflow in the product.
      {86400ull * 3000000000ull + 1500000000ull, 3000000000ull,
       86400ull * 733333333ull + 366666666},
  };
  for (const Row& r : rows) EXPECT_EQ(tsc_from_counter(r.d, r.f), r.cycles) << r.d << "/" << r.f;
}

TEST_F(ProcessorTest, TimeStampCountsFromTheFirstCall) {
  const uint64_t first = guest_rdtsc();
  // The base is read inside the same call, just before the counter, so the first result covers
  // only the gap between two reads. One second is a generous limit for a slow machine.
  EXPECT_LT(first, 733333333ull) << "the count starts at the first call";
  uint64_t last = first;
  for (int i = 0; i < 1000; ++i) {
    const uint64_t now = guest_rdtsc();
    // Equal values are allowed, since two calls may fall within one tick of the host counter.
    ASSERT_GE(now, last);
    last = now;
  }
  const uint64_t f = processor_host_frequency();
  // guest_rdtsc replaces a frequency of 0 by 1, which would count each host tick as a full second,
  // so the host must report a real one.
  EXPECT_GT(f, 0u);
}

// ---- ports ------------------------------------------------------------------------------------

TEST_F(ProcessorTest, StatusPortTogglesBeforeTheFirstVblank) {
  std::vector<uint32_t> got;
  // With no vblank hook the count reads as 0 and the toggle answers. It is raised before it is
  // tested, so the reads see 1, 2, 3, 4 and the odd ones give 0x20.
  for (int i = 0; i < 4; ++i) got.push_back(port_in(0x80C0, 1));
  EXPECT_EQ(got, (std::vector<uint32_t>{0x20, 0, 0x20, 0}));
}

TEST_F(ProcessorTest, StatusPortFollowsTheVblankCount) {
  // Static, so that the lambda needs no capture and can convert to the plain function pointer of
  // the hook.
  static uint32_t vblanks;
  processor_hooks().vblank_count = [] { return vblanks; };
  struct Row {
    uint32_t count, value;
  };
  // Bit 0 of the count decides. The repeated 4 shows that a read does not toggle once vblanks are
  // counted, and 0xFFFFFFFF covers the top of the range.
  for (const Row& r : {Row{3, 0x20}, Row{4, 0}, Row{4, 0}, Row{0xFFFFFFFF, 0x20}}) {
    vblanks = r.count;
    EXPECT_EQ(port_in(0x80C0, 4), r.value) << r.count;
  }
  // A count of 0 falls back to the toggle.
  vblanks = 0;
  // The reads above returned before touching the toggle, so it still starts with 0x20.
  EXPECT_EQ(port_in(0x80C0, 1), 0x20u);
  EXPECT_EQ(port_in(0x80C0, 1), 0u);
}

TEST_F(ProcessorTest, StatusPortIsNeverReportedAndWritesToItAre) {
  const std::string err = ports([] {
    port_in(0x80C0, 1);
    port_out(0x80C0, 5, 1);
  });
  // A read of 0x80C0 returns before the port notes are consulted; port_out has no such exception,
  // so the write is noted like one to another port.
  EXPECT_EQ(err, "  [PORT] outb 0x80C0 = 0x5 (ignored)\n");
}

TEST_F(ProcessorTest, UnmodelledPortsReadZeroAndAreReportedOncePerDirection) {
  const std::string err = ports([] {
    EXPECT_EQ(port_in(0x1234, 1), 0u);
    // Silent although the size differs: the key holds only direction and port, 0x01234 for this
    // input and 0x11234 for the output below.
    EXPECT_EQ(port_in(0x1234, 2), 0u);
    port_out(0x1234, 0xBEEF, 2);
    port_out(0x1234, 0xBEEF, 2);
    EXPECT_EQ(port_in(0x0CF8, 4), 0u);
    // Size code 3 is neither 1 nor 2 and so is printed as a doubleword, "outd".
    port_out(0x0CFC, 0x80000000, 3);
  });
  EXPECT_EQ(err,
            "  [PORT] inb 0x1234 -> 0 (not modelled)\n"
            "  [PORT] outw 0x1234 = 0xBEEF (ignored)\n"
            "  [PORT] ind 0x0CF8 -> 0 (not modelled)\n"
            "  [PORT] outd 0x0CFC = 0x80000000 (ignored)\n");
}

TEST_F(ProcessorTest, OnlyTheFirst32PortsAreReported) {
  const std::string err = ports([] {
    // Ports 0x100 to 0x127 are 40 keys. The first 32 end at 0x11F, so 0x120 is the first one
    // dropped.
    for (uint16_t p = 0x100; p < 0x100 + 40; ++p) port_in(p, 1);
    // The second round prints nothing: 32 ports are found in the notes, and the other 8 meet a
    // full table.
    for (uint16_t p = 0x100; p < 0x100 + 40; ++p) port_in(p, 1);
  });
  int lines = 0;
  for (char ch : err) lines += ch == '\n';
  EXPECT_EQ(lines, 32);
  EXPECT_THAT(err, HasSubstr("inb 0x011F"));
  EXPECT_THAT(err, ::testing::Not(HasSubstr("inb 0x0120")));
}

TEST_F(ProcessorTest, PortNotesStopCountingOnceFull) {
  // A port polled forever after the table is full must not run the count over.
  const std::string err = ports([] {
    // Fills the 32 slots with output keys, 0x10000 to 0x1001F.
    for (uint16_t p = 0; p < 32; ++p) port_out(p, 0, 1);
    for (int i = 0; i < 100000; ++i) port_in(0x5555, 1);
  });
  EXPECT_EQ(processor_port_notes_count(), 32u);
  EXPECT_THAT(err, ::testing::Not(HasSubstr("0x5555")));
  // The noted keys are still known; port 0 input (key 0) was never noted.
  const std::string again = ports([] {
    // The two calls are silent for different reasons: output to port 3 is already noted, while
    // input from port 0 is new but finds no free slot.
    port_out(3, 0, 1);
    port_in(0, 1);
  });
  EXPECT_EQ(again, "");
}

TEST_F(ProcessorTest, PortZeroInputIsNotMistakenForAnEmptySlot) {
  processor_reset_for_test();
  const std::string err = ports([] {
    // Takes the first slot, so the search for key 0 has an entry to compare with. Key 0 is then
    // stored as 0x80000000, which differs from the 0 of an unwritten slot; its first read is
    // reported and its second is not.
    port_out(0x40, 1, 1);
    port_in(0, 1);
    port_in(0, 1);
  });
  EXPECT_EQ(err,
            "  [PORT] outb 0x0040 = 0x1 (ignored)\n"
            "  [PORT] inb 0x0000 -> 0 (not modelled)\n");
}

// ---- port buffers -----------------------------------------------------------------------------

TEST_F(ProcessorTest, PortBufferReadsCopyGuestMemoryFromThePortAddress) {
  struct Row {
    KernelBridge bridge;
    uint32_t unit;
  };
  for (const Row& r :
       {Row{bridge_READ_PORT_BUFFER_UCHAR, 1}, Row{bridge_READ_PORT_BUFFER_USHORT, 2},
        Row{bridge_READ_PORT_BUFFER_ULONG, 4}}) {
    // The source bytes count up from 1, so a wrong offset or a wrong length shows in the copy.
    for (uint32_t i = 0; i < 64; ++i) st8(0x1F0 + i, static_cast<uint8_t>(i + 1));
    std::memset(guest_base + kBuf, 0xCC, 64);
    // The count is in units, not bytes: 3 units of a ULONG read are 12 bytes.
    EXPECT_EQ(run(r.bridge, {0x1F0, kBuf, 3}), 0u);
    for (uint32_t i = 0; i < 3 * r.unit; ++i) EXPECT_EQ(ld8(kBuf + i), i + 1) << r.unit;
    // The byte just past the copy must keep its filling, which catches a copy that is too long.
    EXPECT_EQ(ld8(kBuf + 3 * r.unit), 0xCCu) << r.unit;
    // A zero port or buffer copies nothing.
    std::memset(guest_base + kBuf, 0xCC, 64);
    EXPECT_EQ(run(r.bridge, {0, kBuf, 3}), 0u);
    EXPECT_EQ(ld8(kBuf), 0xCCu);
    EXPECT_EQ(run(r.bridge, {0x1F0, 0, 3}), 0u);
  }
}

// A port read whose source or destination runs past the end of the guest space copies nothing,
// nor does one whose byte count exceeds 32 bits.
TEST_F(ProcessorTest, PortBufferReadsRunningPastTheGuestSpaceCopyNothing) {
  KernelTestSpaceEnd end;
  // In the first three rows 32 bytes start at 0xFFFFFFF0, which is 16 more than remain below 2^32;
  // the third puts the source there, the others the destination. In the last row the addresses are
  // harmless, but 0x40000001 units of 4 cut to 32 bits would be only 4 bytes and would pass the
  // range check.
  struct Row {
    KernelBridge bridge;
    uint32_t port, buffer, count;
  } rows[] = {
      {bridge_READ_PORT_BUFFER_ULONG, kBuf + 64, 0xFFFFFFF0, 8},
      {bridge_READ_PORT_BUFFER_UCHAR, kBuf + 64, 0xFFFFFFF0, 0x20},
      {bridge_READ_PORT_BUFFER_USHORT, 0xFFFFFFF0, kBuf, 0x10},
      {bridge_READ_PORT_BUFFER_ULONG, kBuf + 64, kBuf, 0x40000001},  // 2^32 + 4 bytes
  };
  for (const Row& r : rows) {
    std::memset(guest_base + kBuf, 0xCC, 64);
    // The source differs from the 0xCC destination, so even the 4-byte copy of a truncated count
    // would change the word checked below.
    std::memset(guest_base + kBuf + 64, 0x11, 64);
    EXPECT_EQ(run(r.bridge, {r.port, r.buffer, r.count}), 0u);
    EXPECT_EQ(KernelTestSpaceEnd::touched(), 0u) << r.count;
    EXPECT_EQ(ld32(kBuf), 0xCCCCCCCCu) << r.count;
  }
}

TEST_F(ProcessorTest, PortBufferWritesDoNothing) {
  for (KernelBridge b : {bridge_WRITE_PORT_BUFFER_UCHAR, bridge_WRITE_PORT_BUFFER_USHORT,
                         bridge_WRITE_PORT_BUFFER_ULONG}) {
    // Port address and buffer hold different words, so a copy in either direction would show.
    st32(0x1F0, 0x11223344);
    st32(kBuf, 0xAABBCCDD);
    EXPECT_EQ(run(b, {0x1F0, kBuf, 1}), 0u);
    EXPECT_EQ(ld32(0x1F0), 0x11223344u);
    EXPECT_EQ(ld32(kBuf), 0xAABBCCDDu);
  }
}

// ---- debug exports ----------------------------------------------------------------------------

TEST_F(ProcessorTest, DebugStubsAndFlags) {
  struct Row {
    const char* name;
    KernelBridge bridge;
    // An initializer_list does not own its elements. They live as long as the rows array that is
    // initialised in place; a Row copied out of this scope would refer to dead storage.
    std::initializer_list<uint32_t> args;
    uint32_t eax;
  };
  const Row rows[] = {
      {"DbgBreakPointWithStatus", bridge_DbgBreakPointWithStatus, {3}, 0},
      {"DbgLoadImageSymbols", bridge_DbgLoadImageSymbols, {1, 2, 3}, 0},
      {"DbgPrompt", bridge_DbgPrompt, {kBuf, kBuf}, 0},
      {"DbgUnLoadImageSymbols", bridge_DbgUnLoadImageSymbols, {1, 2, 3}, 0},
      {"KdDebuggerEnabled", bridge_KdDebuggerEnabled, {}, 0},
      {"KdDebuggerNotPresent", bridge_KdDebuggerNotPresent, {}, 1},
  };
  // DbgBreakPointWithStatus calls the host break first, so a run under a debugger may stop here.
  for (const Row& r : rows) {
    std::string err;
    EXPECT_EQ(run_err(r.bridge, r.args, &err), r.eax) << r.name;
    EXPECT_EQ(err, "") << r.name;
  }
}

TEST_F(ProcessorTest, BreakPointWarns) {
  std::string err;
  EXPECT_EQ(run_err(bridge_DbgBreakPoint, {}, &err), 0u);
  EXPECT_EQ(err, "[T] WARN  [HAL   ] DbgBreakPoint called by title\n");
}

TEST_F(ProcessorTest, DbgPrintWritesTheFormatUnexpanded) {
  put_text(kBuf, "score %d of %s\n");
  std::string err;
  // The 5 and 0 would be the format's arguments and are not used. The output ends in two newlines,
  // one from the text and one that the bridge adds.
  EXPECT_EQ(run_err(bridge_DbgPrint, {kBuf, 5, 0}, &err), 0u);
  EXPECT_EQ(err, "score %d of %s\n\n");
  EXPECT_EQ(run_err(bridge_DbgPrint, {0}, &err), 0u);
  EXPECT_EQ(err, "") << "a null format prints nothing";
}

TEST_F(ProcessorTest, DbgPrintStopsAt512Bytes) {
  // 600 characters exceed the limit, so the zero byte lies beyond what is read; the bridge's own
  // newline still follows the 512 characters.
  put_text(kBuf, std::string(600, 'x'));
  std::string err;
  run_err(bridge_DbgPrint, {kBuf}, &err);
  EXPECT_EQ(err, std::string(512, 'x') + "\n");
}

TEST_F(ProcessorTest, DbgPrintIsSilentOutsideTheLogBudget) {
  put_text(kBuf, "hello");
  // DbgPrint writes only while the number of kernel calls is within the log budget; beyond it the
  // bridge still answers 0.
  exhaust_log_budget();
  std::string err;
  EXPECT_EQ(run_err(bridge_DbgPrint, {kBuf}, &err), 0u);
  EXPECT_EQ(err, "");
}

TEST_F(ProcessorTest, BugChecksPrintAndReturnToTheTitle) {
  std::string err;
  // The bridge prints the code and comes back with g_eax 0, so the title goes on after a bug
  // check.
  EXPECT_EQ(run_err(bridge_KeBugCheck, {0xDEAD}, &err), 0u);
  EXPECT_EQ(err, "  [KERNEL] *** KeBugCheck: code=0x0000DEAD ***\n");
  EXPECT_EQ(run_err(bridge_KeBugCheckEx, {0x7E, 1, 0xC0000005, 0x80001234, 0}, &err), 0u);
  EXPECT_EQ(err,
            "  [KERNEL] *** KeBugCheckEx: code=0x0000007E (0x00000001, 0xC0000005, 0x80001234, "
            "0x00000000) ***\n");
}

TEST_F(ProcessorTest, AssertionsAndRipsAreLoggedWithMissingTextsAsQuestionMarks) {
  put_text(kBuf, "count > 0");
  put_text(kBuf + 0x100, "d:\\src\\pool.c");
  put_text(kBuf + 0x200, "XMemAlloc");
  struct Row {
    KernelBridge bridge;
    std::initializer_list<uint32_t> args;
    const char* line;
  };
  // RtlAssert takes the expression first, then file and line, but prints file and line in front.
  // RtlRip prints its three texts in argument order. A null text address gives "?".
  const Row rows[] = {
      {bridge_RtlAssert, {kBuf, kBuf + 0x100, 42}, "RtlAssert: d:\\src\\pool.c:42 count > 0"},
      {bridge_RtlAssert, {0, kBuf + 0x100, 7}, "RtlAssert: d:\\src\\pool.c:7 ?"},
      {bridge_RtlAssert, {kBuf, 0, 7}, "RtlAssert: ?:7 count > 0"},
      {bridge_RtlRip,
       {kBuf + 0x200, kBuf, kBuf + 0x100},
       "RtlRip: XMemAlloc - count > 0: d:\\src\\pool.c"},
      {bridge_RtlRip, {0, 0, 0}, "RtlRip: ? - ?: ?"},
  };
  for (const Row& r : rows) {
    std::string err;
    EXPECT_EQ(run_err(r.bridge, r.args, &err), 0u);
    EXPECT_EQ(err, std::string("[T] ERROR [RTL   ] ") + r.line + "\n");
  }
}

// ---- shut-down --------------------------------------------------------------------------------

// The shut-down exports end the process: each runs in a child, whose standard error goes to a
// file that the test reads back. The file belongs to the test's own process (another run of the
// program at the same time has its own); the child, a new run of the program that sets the test
// up again, is told the parent's file through the environment.
constexpr const char* kExitFileVariable = "RECOMP_TEST_PROCESSOR_EXIT_FILE";

class ProcessorDeathTest : public ProcessorTest {
 protected:
  // Runs in the parent and again in each child, because the threadsafe style starts the program
  // anew and repeats the test up to its death statement.
  void SetUp() override {
    ProcessorTest::SetUp();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only a child finds the variable set. It takes over the parent's path and returns with
    // owns_file_ still false, so it never removes the file.
    if (const char* parent = std::getenv(kExitFileVariable); parent != nullptr && *parent != 0) {
      err_path_ = parent;
      return;
    }
    err_path_ = test_temp_path("processor_exit").string() + ".txt";
    std::remove(err_path_.c_str());
    // Set before the first EXPECT_EXIT, so that the children inherit it.
    test_setenv(kExitFileVariable, err_path_.c_str());
    owns_file_ = true;
  }
  void TearDown() override {
    if (owns_file_) {
      std::remove(err_path_.c_str());
      test_setenv(kExitFileVariable, nullptr);
    }
    ProcessorTest::TearDown();
  }
  void redirect_stderr() {
    // Opening with "wb" empties the file, so a second child in the same test does not append to
    // the first one's output; the b keeps newlines untranslated on Windows. A failed reopen
    // aborts, which the expected exit code then rejects.
    if (std::freopen(err_path_.c_str(), "wb", stderr) == nullptr) std::abort();
  }
  std::string child_stderr() {
    std::ifstream in(err_path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // Times in the log lines change from run to run, so the text is compared without them, as
    // "[T]".
    return kernel_test_without_times(s.str());
  }
  std::string err_path_;
  bool owns_file_ = false;
};

int g_fmv_calls;
// Says playing on calls 1 and 2 and stopped on call 3. The bridge asks once before waiting and
// again after each 50 ms sleep, so it sleeps twice and reports 100ms.
int fmv_plays_for_two_checks() { return ++g_fmv_calls <= 2; }
void missing_report(const char* reason) { std::fprintf(stderr, "MISSING %s\n", reason); }

TEST_F(ProcessorDeathTest, ReturnToFirmwareReportsAndExitsWithZero) {
  // The death-test pattern is empty because standard error goes to the file, which is checked
  // afterwards.
  EXPECT_EXIT(
      {
        redirect_stderr();
        processor_hooks().missing_files_report = missing_report;
        processor_hooks().fmv_host_playing = fmv_plays_for_two_checks;
        // The routine argument sits in the last four words of RAM.
        c.g_esp = 0x03FFFFF0;
        st32(0x03FFFFF4, 0x11111111);
        st32(0x03FFFFF8, 0x22222222);
        st32(0x03FFFFFC, 0x33333333);
        run(bridge_HalReturnToFirmware, {2});
      },
      ::testing::ExitedWithCode(0), "");
  // Passing one argument moves esp from 0x03FFFFF0 to 0x03FFFFEC, where the dump starts with that
  // argument, 2. The word at 0x03FFFFFC ends exactly at 0x04000000 and is still shown; the next
  // would lie outside RAM, so the dump stops after five words.
  EXPECT_EQ(child_stderr(),
            "  [KERNEL] no launch data page set\n"
            "  [KERNEL] exit requested, guest esp=0x03FFFFEC:\n"
            "    GS 03FFFFEC 00000002\n"
            "    GS 03FFFFF0 00000000\n"
            "    GS 03FFFFF4 11111111\n"
            "    GS 03FFFFF8 22222222\n"
            "    GS 03FFFFFC 33333333\n"
            "  [KERNEL] HalReturnToFirmware: routine=2 - title is exiting\n"
            "MISSING firmware\n"
            "  [KERNEL] waited 100ms for the video to finish\n"
            "[T] INFO  [HAL   ] HalReturnToFirmware: routine=2 (exiting)\n"
            "[EXIT] HalReturnToFirmware routine=2\n");
}

TEST_F(ProcessorDeathTest, ReturnToFirmwareShowsTheLaunchDataAndAtMost200StackWords) {
  const uint32_t page_var = kernel_data_export_va(164);
  ASSERT_NE(page_var, 0u);
  // The child writes to this address with st32, so it has to lie inside RAM.
  ASSERT_LT(page_var, kRamSize) << "the data area lies in the test's RAM";
  // The page holds the type at 0, the title id at 4, the path at 8 and the launch data at 1024.
  // Both limits are exceeded on purpose: 70 path characters where 63 are kept, and nine data words
  // where eight are printed.
  EXPECT_EXIT(
      {
        redirect_stderr();
        const uint32_t page = 0x00300000;
        st32(page_var, page);
        st32(page, 3);
        st32(page + 4, 0x4E4B0B2C);
        put_text(page + 8, std::string(70, 'p'));
        for (uint32_t i = 0; i < 9; ++i) st32(page + 1024 + 4 * i, 0xA0 + i);
        run(bridge_HalReturnToFirmware, {0});
      },
      ::testing::ExitedWithCode(0), "");
  const std::string err = child_stderr();
  // The closing quote right after 63 letters and the newline right after 000000A7 show that both
  // were cut.
  EXPECT_THAT(err, ::testing::StartsWith(
                       "  [KERNEL] launch data page 0x00300000: type=3 titleid=0x4E4B0B2C path='" +
                       std::string(63, 'p') +
                       "'\n"
                       "  [KERNEL]   launch data: 000000A0 000000A1 000000A2 000000A3 000000A4 "
                       "000000A5 000000A6 000000A7\n"));
  int stack_lines = 0;
  for (size_t at = err.find("    GS "); at != std::string::npos; at = err.find("    GS ", at + 1)) {
    ++stack_lines;
  }
  EXPECT_EQ(stack_lines, 200);
  EXPECT_THAT(err, ::testing::EndsWith("[EXIT] HalReturnToFirmware routine=0\n"));
  // No fmv_host_playing hook is set in this child, so the bridge skips the wait and its line.
  EXPECT_THAT(err, ::testing::Not(HasSubstr("waited")));
}

TEST_F(ProcessorDeathTest, ReturnToFirmwareShowsNoStackWordsBelow64K) {
  EXPECT_EXIT(
      {
        redirect_stderr();
        c.g_esp = 0x10004;
        run(bridge_HalReturnToFirmware, {1});
      },
      ::testing::ExitedWithCode(0), "");
  // The argument moves esp from 0x10004 to 0x10000, the lowest address the dump accepts.
  EXPECT_THAT(child_stderr(), HasSubstr("  [KERNEL] exit requested, guest esp=0x00010000:\n"
                                        "    GS 00010000 00000001\n"
                                        "    GS 00010004 00000000\n"));
  // Here esp becomes 0xFFF8. The dump ends at its first word below 0x10000 and does not skip ahead
  // to the valid words two places higher.
  EXPECT_EXIT(
      {
        redirect_stderr();
        c.g_esp = 0xFFFC;
        run(bridge_HalReturnToFirmware, {1});
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_THAT(child_stderr(), HasSubstr("  [KERNEL] exit requested, guest esp=0x0000FFF8:\n"
                                        "  [KERNEL] HalReturnToFirmware: routine=1"));
}

TEST_F(ProcessorDeathTest, InitiateShutdownExitsWithZero) {
  EXPECT_EXIT(
      {
        redirect_stderr();
        run(bridge_HalInitiateShutdown, {});
      },
      ::testing::ExitedWithCode(0), "");
  // This export prints no launch data and no stack, only its log line and its exit line.
  EXPECT_EQ(child_stderr(),
            "[T] INFO  [HAL   ] HalInitiateShutdown (exiting)\n"
            "[EXIT] HalInitiateShutdown\n");
}

// After a failure the program told (a stop whose box waits on another thread), the title's own
// ends give that failure's code, not 0.
TEST_F(ProcessorDeathTest, TheEndsGiveTheCodeOfAFailureToldBefore) {
  // The bridge asks process_exit_code(0) for its code, and the failure told here replaces the 0 by
  // 3.
  EXPECT_EXIT(
      {
        redirect_stderr();
        failure_told(3);
        run(bridge_HalReturnToFirmware, {0});
      },
      ::testing::ExitedWithCode(3), "");
  // A new child starts without the failure told in the first one, so it has to tell its own.
  EXPECT_EXIT(
      {
        redirect_stderr();
        failure_told(3);
        run(bridge_HalInitiateShutdown, {});
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace

// Translated code reaches the emulated processor through the kit once start-up registered it.
TEST_F(ProcessorTest, KitInstructionsReachTheEmulatedProcessor) {
  processor_register_io();
  CpuidResult direct{};
  cpuid_emulate(0, 0, &direct);
  // guest_cpuid takes the leaf from g_eax, so it is set to 0 to ask for the same leaf as the
  // direct call.
  c.g_eax = 0;
  c.g_ecx = 0;
  guest_cpuid(c);
  EXPECT_EQ(c.g_eax, direct.eax);
  EXPECT_EQ(c.g_ebx, direct.ebx);
  EXPECT_EQ(c.g_ecx, direct.ecx);
  EXPECT_EQ(c.g_edx, direct.edx);

  c.g_eax = 0x12345678;
  guest_in(c, 0x1234, 1);  // an unmodelled port reads 0 into AL only
  // A byte read replaces only the low 8 bits, so the upper 0x123456 stays.
  EXPECT_EQ(c.g_eax, 0x12345600u);

  guest_rdtsc_op(c);
  // The 64-bit count comes back in two halves, the high one in g_edx.
  uint64_t first = (uint64_t{c.g_edx} << 32) | c.g_eax;
  guest_rdtsc_op(c);
  uint64_t second = (uint64_t{c.g_edx} << 32) | c.g_eax;
  EXPECT_GE(second, first);
  // ProcessorTest::TearDown does not clear these hooks itself. The checks above are EXPECTs, which
  // do not leave the test on failure, so this line is still reached.
  guest_io_hooks = GuestIoHooks{};
}
