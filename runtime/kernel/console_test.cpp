/*
 * Drives the console bridges as a guest would: arguments go in as guest words, and the checks look
 * at the returned eax, guest memory and the text on standard error. The fixture gives each test
 * cleared environment variables, reset stored words, a fixed time zone that counts its reads, and
 * empty window hooks. Output cells are often filled with a marker such as 0xCCCCCCCC first, so
 * that a written zero can be told from no write at all. Most tests walk a table of rows through
 * one bridge, while the concurrency test sets up guest stacks by hand on its own threads.
 */
#include "runtime/kernel/console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/guest_alloc.h"
#include "runtime/core/testing/guest_test.h"
#include "runtime/kernel/kernel_call.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/kernel_test_util.h"
#include "runtime/kernel/ntstatus.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// SetUp and TearDown clear each of these, so neither the developer's environment nor an earlier
// test can change an expected value.
const char* const kEnvNames[] = {"RECOMP_LANGUAGE", "RECOMP_VIDEO_FLAGS", "RECOMP_AV_REGION",
                                 "RECOMP_KERNEL_LOG_BUDGET"};

// A fixed host zone: bias 480 (UTC-8), names "Pacific Standard Time" / "Pacific Daylight Time".
int g_zone_reads = 0;
// Both zone names begin with "Paci", so settings 1 and 2 are expected to give the same word.
void test_zone(HostTimeZone* out) {
  // A plain int is enough even in the concurrent test, because the source is called with the
  // snapshot lock held.
  ++g_zone_reads;
  *out = HostTimeZone{};
  out->bias = 480;
  out->standard_bias = 0;
  // Negative on purpose: it shows that the sign survives the trip through an unsigned guest word,
  // as 0xFFFFFFC4.
  out->daylight_bias = -60;
  const uint8_t std_date[4] = {11, 1, 0, 2};
  const uint8_t dst_date[4] = {3, 2, 0, 2};
  std::memcpy(out->standard_date, std_date, 4);
  std::memcpy(out->daylight_date, dst_date, 4);
  const char16_t std_name[] = u"Pacific Standard Time";
  const char16_t dst_name[] = u"Pacific Daylight Time";
  // The size includes the terminating NUL: 22 characters, which fit the 32 of the field.
  std::memcpy(out->standard_name, std_name, sizeof std_name);
  std::memcpy(out->daylight_name, dst_name, sizeof dst_name);
}

// What the window hooks saw: the order of the calls and the last surface passed.
struct HookLog {
  std::vector<std::string> calls;
  uint32_t address = 0;
  uint32_t pitch = 0;
};
// Global because the hooks are plain function pointers, so the lambdas that stand in for them
// cannot capture anything.
HookLog g_hooks;

// Holds the state shared by the tests. The bridges keep process-wide words, so whatever a test
// changes has to be undone around it.
class ConsoleTest : public KernelBridgeTest {
 protected:
  static constexpr uint32_t kBuf = 0x100000;   // scratch guest memory
  static constexpr uint32_t kType = 0x100200;  // out words of the settings query
  static constexpr uint32_t kLen = 0x100204;

  // The base fixture goes first, since the rest relies on its guest set-up.
  void SetUp() override {
    KernelBridgeTest::SetUp();
    for (const char* name : kEnvNames) test_setenv(name, nullptr);
    kernel_call_reset();
    // This keeps whichever zone source is current, so the test source still has to be installed
    // below. Doing so also drops the snapshot, and the next query reads test_zone.
    console_reset_for_test();
    g_zone_reads = 0;
    console_set_time_zone_source(test_zone);
    console_hooks() = ConsoleHooks{};
    g_hooks = HookLog{};
    // Lowered to trace so that the debug and trace lines reach the captured text.
    kernel_log_threshold_set(kKernelLogTrace);
  }
  void TearDown() override {
    kernel_log_threshold_set(kKernelLogInfo);
    // Null brings back the host's reader and forgets the Pacific snapshot, so later tests do not
    // inherit it.
    console_set_time_zone_source(nullptr);
    console_hooks() = ConsoleHooks{};
    for (const char* name : kEnvNames) test_setenv(name, nullptr);
    kernel_call_reset();
    KernelBridgeTest::TearDown();
  }



  // Runs the settings query with all pointers present. The value lands at kBuf, its type at kType
  // and its size at kLen; the return value is the status.
  uint32_t query(uint32_t index, uint32_t length, std::string* err = nullptr) {
    // Takes the log text when the caller has no use for it, so that it is still captured.
    std::string ignored;
    return run_err(bridge_ExQueryNonVolatileSetting, {index, kType, kBuf, length, kLen},
                   err ? err : &ignored);
  }
};

// ---- the table and the argument sizes ---------------------------------------------------------

TEST_F(ConsoleTest, TableCoversEveryOrdinalWithItsArgumentSize) {
  // The last column is the size of the arguments in bytes, four for each: AvSendTVEncoderOption
  // takes four arguments, hence 16. A bridge added to the table in console.cpp needs a row here.
  const KernelTableRow rows[] = {
      {1, bridge_AvGetSavedDataAddress, 0},
      {2, bridge_AvSendTVEncoderOption, 16},
      {3, bridge_AvSetDisplayMode, 24},
      {4, bridge_AvSetSavedDataAddress, 4},
      {9, bridge_HalReadSMCTrayState, 8},
      {24, bridge_ExQueryNonVolatileSetting, 20},
      {25, bridge_ExReadWriteRefurbInfo, 12},
      {29, bridge_ExSaveNonVolatileSetting, 16},
      {35, bridge_FscGetCacheSize, 0},
      {36, bridge_FscInvalidateIdleBlocks, 0},
      {37, bridge_FscSetCacheSize, 4},
      {45, bridge_HalReadSMBusValue, 16},
      {46, bridge_HalReadWritePCISpace, 24},
      {47, bridge_HalRegisterShutdownNotification, 8},
      {50, bridge_HalWriteSMBusValue, 16},
      {228, bridge_NtSetSystemTime, 8},
      {252, bridge_PhyGetLinkState, 4},
      {253, bridge_PhyInitialize, 8},
      {327, bridge_XeLoadSection, 4},
      {328, bridge_XeUnloadSection, 4},
      {358, bridge_HalIsResetOrShutdownPending, 0},
      {365, bridge_HalEnableSecureTransferMode, 0},
      {366, bridge_HalWriteSMCScratchRegister, 4},
  };
  expect_bridge_table(kernel_bridges_console(), rows);
}

// ---- stored words and fixed answers -----------------------------------------------------------

TEST_F(ConsoleTest, StoredWordsStartAtTheirInitialValuesAndFollowTheSetters) {
  // The first two answers, 0 and 16, are the values console_reset_for_test stored in SetUp.
  EXPECT_EQ(run(bridge_AvGetSavedDataAddress, {}), 0u);
  EXPECT_EQ(run(bridge_FscGetCacheSize, {}), 16u);
  EXPECT_EQ(run(bridge_AvSetSavedDataAddress, {0x80123000}), 0u);
  EXPECT_EQ(run(bridge_FscSetCacheSize, {64}), 0u);
  // Read after both setters have run, so a setter that wrote the other's word would show.
  EXPECT_EQ(run(bridge_AvGetSavedDataAddress, {}), 0x80123000u);
  EXPECT_EQ(run(bridge_FscGetCacheSize, {}), 64u);
}

TEST_F(ConsoleTest, FixedAnswers) {
  struct Row {
    const char* name;
    KernelBridge bridge;
    std::initializer_list<uint32_t> args;
    uint32_t eax;
  };
  // Arguments are passed even though these bridges ignore them, so that the calls look like a
  // guest's.
  const Row rows[] = {
      {"ExReadWriteRefurbInfo", bridge_ExReadWriteRefurbInfo, {kBuf, 1, 2}, 0},
      {"FscInvalidateIdleBlocks", bridge_FscInvalidateIdleBlocks, {}, 0},
      {"HalRegisterShutdownNotification", bridge_HalRegisterShutdownNotification, {kBuf, 1}, 0},
      {"PhyGetLinkState", bridge_PhyGetLinkState, {0}, 1},
      {"PhyInitialize", bridge_PhyInitialize, {1, 2}, 0},
      {"HalIsResetOrShutdownPending", bridge_HalIsResetOrShutdownPending, {}, 0},
      {"HalEnableSecureTransferMode", bridge_HalEnableSecureTransferMode, {}, 0},
      {"HalWriteSMCScratchRegister", bridge_HalWriteSMCScratchRegister, {0x55}, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(run(r.bridge, r.args), r.eax) << r.name;
}

TEST_F(ConsoleTest, TrayStateWritesThroughNonNullPointersOnly) {
  // All ones, because one of the two expected answers is 0 and could not be told from untouched
  // memory otherwise.
  st32(kBuf, 0xFFFFFFFF);
  st32(kBuf + 4, 0xFFFFFFFF);
  EXPECT_EQ(run(bridge_HalReadSMCTrayState, {kBuf, kBuf + 4}), 0u);
  EXPECT_EQ(ld32(kBuf), 0x10u);
  EXPECT_EQ(ld32(kBuf + 4), 0u);
  st32(kBuf, 0xFFFFFFFF);
  // The state word is set back to ones first, so the 0x10 must come from this second call.
  EXPECT_EQ(run(bridge_HalReadSMCTrayState, {kBuf, 0}), 0u);
  EXPECT_EQ(ld32(kBuf), 0x10u);
  EXPECT_EQ(run(bridge_HalReadSMCTrayState, {0, 0}), 0u);
}

// ---- AV encoder and display mode ----------------------------------------------------------------

TEST_F(ConsoleTest, EncoderOptionsAnswerByTable) {
  // A flag setting of 1 becomes 0x00010000, which option 6 merges into 0x00400104 to give
  // 0x00410104.
  test_setenv("RECOMP_VIDEO_FLAGS", "1");
  struct Row {
    uint32_t option;
    uint32_t result;
  };
  // Option 1 is expected to give 0 because the fixture has reset the mode and no row uses option
  // 2.
  const Row rows[] = {{6, 0x00410104}, {8, 4},  {9, 0x57}, {14, 0x57}, {10, 0},
                      {11, 0},         {12, 0}, {13, 0},   {1, 0}};
  for (const Row& r : rows) {
    // Refilled for each row, so the zeros of options 10 to 13 have to be written, not left over.
    st32(kBuf, 0xCCCCCCCC);
    // The parameter 0x99 matches none of the expected results, so it would show if it leaked into
    // an answer.
    EXPECT_EQ(run(bridge_AvSendTVEncoderOption, {0xFD680000, r.option, 0x99, kBuf}), 0u);
    EXPECT_EQ(ld32(kBuf), r.result) << "option " << r.option;
  }
}

TEST_F(ConsoleTest, EncoderOptionSixTakesTheLowVideoFlagBits) {
  struct Row {
    const char* flags;
    uint32_t result;
  };
  // 0xFF is first masked to 0x5F and shifted, then cut to bits 16 to 19, which leaves 0x000F0000.
  // With the variable unset the flags are 3, which has no bit in that range.
  const Row rows[] = {
      {"1", 0x00410104}, {"0xFF", 0x004F0104}, {"0", 0x00400104}, {nullptr, 0x00400104}};
  for (const Row& r : rows) {
    test_setenv("RECOMP_VIDEO_FLAGS", r.flags);
    run(bridge_AvSendTVEncoderOption, {0, 6, 0, kBuf});
    EXPECT_EQ(ld32(kBuf), r.result) << (r.flags ? r.flags : "unset");
  }
}

TEST_F(ConsoleTest, EncoderOptionTwoSetsTheModeThatOptionOneReads) {
  // Setting the mode answers 0; the new mode has to be fetched with option 1.
  run(bridge_AvSendTVEncoderOption, {0, 2, 0x88070701, kBuf});
  EXPECT_EQ(ld32(kBuf), 0u);
  run(bridge_AvSendTVEncoderOption, {0, 1, 0, kBuf});
  EXPECT_EQ(ld32(kBuf), 0x88070701u);
  // Without a result pointer nothing happens, not even the mode change.
  EXPECT_EQ(run(bridge_AvSendTVEncoderOption, {0, 2, 0x1234, 0}), 0u);
  // Had the call without a result pointer stored its parameter, this would read 0x1234.
  run(bridge_AvSendTVEncoderOption, {0, 1, 0, kBuf});
  EXPECT_EQ(ld32(kBuf), 0x88070701u);
}

TEST_F(ConsoleTest, EncoderUnknownOptionWarnsAndAnswersZero) {
  std::string err;
  st32(kBuf, 0xCCCCCCCC);
  // An unknown option is not an error to the guest: eax is 0 and the result word is cleared.
  EXPECT_EQ(run_err(bridge_AvSendTVEncoderOption, {0, 0x21, 7, kBuf}, &err), 0u);
  EXPECT_EQ(ld32(kBuf), 0u);
  // The debug line comes from the entry of the bridge and is printed for known options too; the
  // warning is what marks the option as unknown.
  EXPECT_THAT(err, HasSubstr("DEBUG [HAL   ] AvSendTVEncoderOption: option=0x21 param=0x7\n"));
  EXPECT_THAT(err, HasSubstr("WARN  [HAL   ] AvSendTVEncoderOption: unknown option 0x21\n"));
}

TEST_F(ConsoleTest, DisplayModeMapsPhysicalFramebuffersAndCallsTheWindowInOrder) {
  console_hooks().fb_set_address = [](uint32_t a, uint32_t p) {
    g_hooks.calls.push_back("set_address");
    g_hooks.address = a;
    g_hooks.pitch = p;
  };
  console_hooks().fb_window_start = [] {
    g_hooks.calls.push_back("window_start");
    // A nonzero result, which the bridge is expected to ignore.
    return 1;
  };
  struct Row {
    uint32_t fb;
    uint32_t passed;
  };
  // The rows cover both ends of the mapped range. 1 and 0x03FFFFFF gain 0x80000000, while 0,
  // 0x04000000 and an address already high up pass through.
  const Row rows[] = {{0x00010000, 0x80010000}, {0xF0010000, 0xF0010000}, {0, 0},
                      {1, 0x80000001},          {0x03FFFFFF, 0x83FFFFFF}, {0x04000000, 0x04000000}};
  for (const Row& r : rows) {
    // Cleared for each row, so the call list below belongs to one mode change.
    g_hooks = HookLog{};
    std::string err;
    EXPECT_EQ(run_err(bridge_AvSetDisplayMode, {0xFD000000, 2, 0x88070701, 0x1E, 2560, r.fb}, &err),
              0u);
    // The exact order matters: the window must have its surface before it starts.
    EXPECT_EQ(g_hooks.calls, (std::vector<std::string>{"set_address", "window_start"}));
    EXPECT_EQ(g_hooks.address, r.passed) << std::hex << r.fb;
    EXPECT_EQ(g_hooks.pitch, 2560u);
    uint32_t pitch = 0;
    // The recorded display mode holds the mapped address, the same one the hook received.
    EXPECT_EQ(fb_display_mode_get(&pitch), r.passed);
    EXPECT_EQ(pitch, 2560u);
    char line[160];
    // Both log lines show the framebuffer as the guest passed it, so they are built from r.fb and
    // not from the mapped address.
    std::snprintf(line, sizeof line,
                  "  [AV] SetDisplayMode mode=0x88070701 format=0x0000001E pitch=2560 fb=0x%08X\n",
                  r.fb);
    EXPECT_THAT(err, HasSubstr(line));
    std::snprintf(line, sizeof line,
                  "INFO  [HAL   ] AvSetDisplayMode: step=2 mode=0x88070701 format=0x1E pitch=2560 "
                  "fb=0x%X\n",
                  r.fb);
    EXPECT_THAT(err, HasSubstr(line));
  }
  run(bridge_AvSendTVEncoderOption, {0, 1, 0, kBuf});
  EXPECT_EQ(ld32(kBuf), 0x88070701u) << "the display mode becomes the current AV mode";
}

TEST_F(ConsoleTest, DisplayModeWithoutWindowHooksStillRecordsTheMode) {
  // SetUp left the hooks empty, so this call also shows that null hooks are skipped. The physical
  // 0x00200000 is still mapped.
  EXPECT_EQ(run(bridge_AvSetDisplayMode, {0, 0, 5, 0, 640, 0x00200000}), 0u);
  EXPECT_EQ(fb_display_mode_get(nullptr), 0x80200000u);
}

// ---- SMBus and PCI space ------------------------------------------------------------------------

TEST_F(ConsoleTest, SmbusReadsAnswerByDeviceAndCommand) {
  struct Row {
    uint32_t address;
    uint32_t command;
    uint32_t value;
    const char* unknown;  // the DEBUG line expected, or null for none
  };
  // 0x98 with command 7 stands for the commands other than 0 and 1, which share the answer 30. The
  // 0xD4 row answers 0 without an "unknown" line, whereas 0x8A answers 0 with one.
  const Row rows[] = {
      {0x20, 0x01, 0x50, nullptr},
      {0x20, 0x03, 0x60, nullptr},
      {0x20, 0x04, 4, nullptr},
      {0x20, 0x09, 40, nullptr},
      {0x20, 0x0A, 35, nullptr},
      {0x20, 0x0E, 0, nullptr},
      {0x20, 0x11, 0, nullptr},
      {0x20, 0x10, 50, nullptr},
      {0x20, 0x05, 0, "HalReadSMBusValue: SMC unknown cmd=0x05"},
      {0x98, 0x00, 35, nullptr},
      {0x98, 0x01, 40, nullptr},
      {0x98, 0x07, 30, nullptr},
      {0xD4, 0x0C, 0, nullptr},
      {0x8A, 0x02, 0, "HalReadSMBusValue: unknown slave=0x8A cmd=0x02"},
      // Only the low bytes of address and command count.
      {0xFF20, 0x3301, 0x50, nullptr},
  };
  for (const Row& r : rows) {
    std::string err;
    // Needed for the rows that expect 0, which would otherwise pass on memory left from an earlier
    // read.
    st32(kBuf, 0xCCCCCCCC);
    EXPECT_EQ(run_err(bridge_HalReadSMBusValue, {r.address, r.command, 1, kBuf}, &err), 0u);
    EXPECT_EQ(ld32(kBuf), r.value) << std::hex << r.address << " " << r.command;
    if (r.unknown) {
      EXPECT_THAT(err, HasSubstr(std::string("DEBUG [HAL   ] ") + r.unknown + "\n"));
    } else {
      // The check covers the entire captured text, so a known command must not trigger either of
      // the two unknown messages.
      EXPECT_THAT(err, Not(HasSubstr("unknown"))) << std::hex << r.address << " " << r.command;
    }
    char trace[120];
    // The trace shows the narrowed bytes, so the row 0xFF20 / 0x3301 is expected as 0x20 / 0x01.
    std::snprintf(trace, sizeof trace,
                  "TRACE [HAL   ] HalReadSMBusValue: slave=0x%02X cmd=0x%02X word=1 -> 0x%X\n",
                  r.address & 0xFF, r.command & 0xFF, r.value);
    EXPECT_THAT(err, HasSubstr(trace));
  }
}

TEST_F(ConsoleTest, SmbusReadWithoutValuePointerIsRefused) {
  std::string err;
  EXPECT_EQ(run_err(bridge_HalReadSMBusValue, {0x20, 0x01, 0, 0}, &err), STATUS_INVALID_PARAMETER);
  // Not even the trace line appears, because the refusal comes before the device is looked at.
  EXPECT_EQ(err, "");
}

TEST_F(ConsoleTest, SmbusReadWordFlagShowsItsLowByteOnly) {
  std::string err;
  // The low byte of 0x100 is 0, so the line shows word=0. The answer 35 is printed in hexadecimal
  // as 0x23.
  run_err(bridge_HalReadSMBusValue, {0x98, 0x00, 0x100, kBuf}, &err);
  EXPECT_EQ(ld32(kBuf), 35u);
  EXPECT_THAT(err, HasSubstr("slave=0x98 cmd=0x00 word=0 -> 0x23\n"));
}

TEST_F(ConsoleTest, SmbusWriteIsLoggedAndIgnored) {
  std::string err;
  // Address, command and word flag are cut to a byte in the log: 0x1020 shows as 0x20 and 0x101 as
  // 1. The value 0xABCD is logged whole.
  EXPECT_EQ(run_err(bridge_HalWriteSMBusValue, {0x1020, 0x0B, 0x101, 0xABCD}, &err), 0u);
  EXPECT_THAT(err, HasSubstr("TRACE [HAL   ] HalWriteSMBusValue: slave=0x20 cmd=0x0B word=1 "
                             "val=0xABCD (ignored)\n"));
}

TEST_F(ConsoleTest, PciReadZeroFillsExactlyTheLengthAndWriteLeavesTheBuffer) {
  std::memset(guest_base + kBuf, 0xAB, 16);
  std::string err;
  // The last argument, 0x100, has a low byte of 0 and so counts as a read. A length of 6 shows
  // that the fill works in bytes, not in words.
  EXPECT_EQ(run_err(bridge_HalReadWritePCISpace, {1, 2, 0x10, kBuf, 6, 0x100}, &err), 0u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ld8(kBuf + i), 0u) << i;
  // The first byte past the length keeps its marker.
  EXPECT_EQ(ld8(kBuf + 6), 0xABu);
  EXPECT_THAT(err, HasSubstr("TRACE [HAL   ] HalReadWritePCISpace: bus=1 slot=2 reg=0x10 len=6 "
                             "READ (stubbed)\n"));

  std::memset(guest_base + kBuf, 0xAB, 16);
  EXPECT_EQ(run_err(bridge_HalReadWritePCISpace, {0, 9, 0x4C, kBuf, 4, 1}, &err), 0u);
  // The same buffer and marker with a write: the guest's data must come through untouched.
  EXPECT_EQ(ld32(kBuf), 0xABABABABu);
  EXPECT_THAT(err, HasSubstr("reg=0x4C len=4 WRITE (stubbed)\n"));

  EXPECT_EQ(run(bridge_HalReadWritePCISpace, {0, 0, 0, 0, 4, 0}), 0u) << "null buffer";
}

// ---- stored settings ----------------------------------------------------------------------------

TEST_F(ConsoleTest, ZoneNameBytes) {
  struct Row {
    const char16_t* name;
    uint8_t bytes[4];
  };
  // Together the rows cover a long name, short ones, an embedded NUL, codes above 127 and both
  // ends of the printable range 0x20 to 0x7E.
  const Row rows[] = {
      {u"Pacific Standard Time", {'P', 'a', 'c', 'i'}},
      {u"UT", {'U', 'T', 0, 0}},
      {u"", {0, 0, 0, 0}},
      {u"\u00E9tat", {'?', 't', 'a', 't'}},  // a character above 127
      {u"\u0080bcd", {'?', 'b', 'c', 'd'}},
      {u"a\tb\x7F", {'a', '?', 'b', '?'}},  // unprintable bytes
      {u"ab\0cd", {'a', 'b', 0, 0}},
      {u" ~ ~", {' ', '~', ' ', '~'}},              // the ends of the printable range
      {u"\u0141\u0120AB", {'?', '?', 'A', 'B'}},  // low bytes that alone would print
  };
  for (const Row& r : rows) {
    // The marker is not 0, so the zeros after a short name have to be stored by the function.
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    console_zone_name_bytes(r.name, out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], r.bytes[i]) << "position " << i;
  }
}

TEST_F(ConsoleTest, FourByteSettingsByIndex) {
  // Given in hexadecimal, so the row for index 7 also shows that the variable accepts that form.
  test_setenv("RECOMP_LANGUAGE", "0x3");
  test_setenv("RECOMP_VIDEO_FLAGS", "1");
  struct Row {
    uint32_t index;
    uint32_t value;
    uint32_t type;
  };
  // Names are packed with the first character in the low byte, so "Paci" is the word 0x69636150.
  // Those two rows carry type 3 and the others type 4.
  const Row rows[] = {
      {0, 480, 4},
      {1, 'P' | 'a' << 8 | 'c' << 16 | uint32_t{'i'} << 24, 3},
      {2, 'P' | 'a' << 8 | 'c' << 16 | uint32_t{'i'} << 24, 3},
      {3, 0x0200010B /* {11, 1, 0, 2} */, 4},
      {4, 0x02000203 /* {3, 2, 0, 2} */, 4},
      {5, 0, 4},
      {6, 0xFFFFFFC4 /* -60 */, 4},
      {7, 3, 4},
      {8, 0x00010000, 4},
      {9, 0, 4},
      {10, 0, 4},
      {12, 0, 4},
      {17, 0, 4},
      {18, 1, 4},
  };
  for (const Row& r : rows) {
    st32(kBuf, 0xCCCCCCCC);
    // The query offers 8 bytes, and this second word shows whether the bridge used more than the
    // first four.
    st32(kBuf + 4, 0xCCCCCCCC);
    st32(kType, 0xCCCCCCCC);
    st32(kLen, 0xCCCCCCCC);
    std::string err;
    EXPECT_EQ(query(r.index, 8, &err), STATUS_SUCCESS) << r.index;
    EXPECT_EQ(ld32(kBuf), r.value) << "index " << r.index;
    EXPECT_EQ(ld32(kBuf + 4), 0xCCCCCCCCu) << "only four bytes are written";
    EXPECT_EQ(ld32(kType), r.type) << "index " << r.index;
    EXPECT_EQ(ld32(kLen), 4u) << "index " << r.index;
    char line[100];
    std::snprintf(line, sizeof line,
                  "DEBUG [XBOX  ] ExQueryNonVolatileSetting: index=0x%02X len=8\n", r.index);
    EXPECT_THAT(err, HasSubstr(line));
  }
  // Fourteen queries, five of which do not need the snapshot's numbers from a fresh read: all
  // share the one taken by the first.
  EXPECT_EQ(g_zone_reads, 1) << "the host zone is read once";
}

TEST_F(ConsoleTest, LanguageAndVideoFlagsFromTheEnvironment) {
  struct Row {
    const char* language;
    uint32_t expected;
  };
  // "12" and "0" lie outside 1..9 and fall back to 1, as does text that is no number. "010" is
  // read as octal and gives 8.
  for (const Row& r : {Row{nullptr, 1}, Row{"", 1}, Row{"12", 1}, Row{"0", 1}, Row{"0x3", 3},
                       Row{"9", 9}, Row{"010", 8}, Row{"abc", 1}}) {
    test_setenv("RECOMP_LANGUAGE", r.language);
    query(7, 4);
    EXPECT_EQ(ld32(kBuf), r.expected) << (r.language ? r.language : "unset");
  }
  // Row is reused, so its language field holds the text of the video flags here. "0" is a real
  // setting and gives 0, unlike the unset variable, which gives 3. 0x20 is the bit that the mask
  // 0x5F leaves out.
  for (const Row& r : {Row{nullptr, 3}, Row{"", 3}, Row{"1", 0x00010000}, Row{"0", 0},
                       Row{"0xFF", 0x005F0000}, Row{"0x20", 0x00000000}}) {
    test_setenv("RECOMP_VIDEO_FLAGS", r.language);
    query(8, 4);
    EXPECT_EQ(ld32(kBuf), r.expected) << (r.language ? r.language : "unset");
  }
}

TEST_F(ConsoleTest, FourByteSettingWithAShortBufferWritesNothingAndSaysSo) {
  st32(kBuf, 0xCCCCCCCC);
  st32(kType, 0xCCCCCCCC);
  st32(kLen, 0xCCCCCCCC);
  // Two bytes cannot hold the value. All three cells keep their marker, since this refusal reports
  // no type or size.
  EXPECT_EQ(query(7, 2), STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(ld32(kBuf), 0xCCCCCCCCu);
  EXPECT_EQ(ld32(kType), 0xCCCCCCCCu);
  EXPECT_EQ(ld32(kLen), 0xCCCCCCCCu);
}

TEST_F(ConsoleTest, SettingsWithoutValuePointerAreRefused) {
  std::string err;
  EXPECT_EQ(run_err(bridge_ExQueryNonVolatileSetting, {7, kType, 0, 4, kLen}, &err),
            STATUS_INVALID_PARAMETER);
  EXPECT_EQ(err, "");
  // The refusal comes before the snapshot, so a bad call does not make the host's zone be read.
  EXPECT_EQ(g_zone_reads, 0);
}

TEST_F(ConsoleTest, TypeAndLengthPointersAreOptional) {
  // The three calls take the three ways through the query: a four-byte setting, the whole block
  // and an unhandled index. Each has its own null checks for the type and size pointers.
  EXPECT_EQ(run(bridge_ExQueryNonVolatileSetting, {18, 0, kBuf, 4, 0}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kBuf), 1u);
  EXPECT_EQ(run(bridge_ExQueryNonVolatileSetting, {0xFF, 0, kBuf, 96, 0}), STATUS_SUCCESS);
  EXPECT_EQ(run(bridge_ExQueryNonVolatileSetting, {0x44, 0, kBuf, 4, 0}), STATUS_SUCCESS);
}

TEST_F(ConsoleTest, SettingsBlockLayout) {
  test_setenv("RECOMP_LANGUAGE", "2");
  test_setenv("RECOMP_VIDEO_FLAGS", "1");
  // Fills 160 bytes although 128 are offered, which leaves marked bytes past the end to check.
  std::memset(guest_base + kBuf, 0xCC, 160);
  EXPECT_EQ(query(0xFF, 128), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kType), 3u);
  EXPECT_EQ(ld32(kLen), 96u);
  // The first character sits in the low byte, as the guest would find the text in memory.
  const uint32_t name = 'P' | 'a' << 8 | 'c' << 16 | uint32_t{'i'} << 24;
  struct Word {
    uint32_t offset;
    uint32_t value;
  };
  const Word words[] = {{0, 0},  {4, 480},         {8, name},        {12, name},       {16, 0},
                        {20, 0}, {24, 0x0200010B}, {28, 0x02000203}, {32, 0},          {36, 0},
                        {40, 0}, {44, 0xFFFFFFC4}, {48, 2},          {52, 0x00010000}, {92, 1}};
  for (const Word& w : words) EXPECT_EQ(ld32(kBuf + w.offset), w.value) << "offset " << w.offset;
  // The bytes between the video flags and the final word have no source and must be zero.
  for (uint32_t off = 56; off < 92; ++off) EXPECT_EQ(ld8(kBuf + off), 0u) << off;
  // The buffer is longer than the 96-byte block, and the 32 bytes left over are cleared too.
  for (uint32_t off = 96; off < 128; ++off) EXPECT_EQ(ld8(kBuf + off), 0u) << off;
  EXPECT_EQ(ld8(kBuf + 128), 0xCCu) << "nothing past the length";
}

TEST_F(ConsoleTest, SettingsBlockThatDoesNotFitGivesItsSize) {
  std::memset(guest_base + kBuf, 0xCC, 96);
  EXPECT_EQ(query(0xFF, 64), STATUS_BUFFER_TOO_SMALL);
  // Even when refused, the caller is told the type and the 96 bytes it needs, while the buffer
  // itself stays untouched.
  EXPECT_EQ(ld32(kType), 3u);
  EXPECT_EQ(ld32(kLen), 96u);
  EXPECT_EQ(ld32(kBuf), 0xCCCCCCCCu);
  // 95 and 96 pin the limit down to the byte.
  EXPECT_EQ(query(0xFF, 95), STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(query(0xFF, 96), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kBuf + 92), 1u);
}

TEST_F(ConsoleTest, UnhandledIndexZeroFillsTheBufferAndWarns) {
  std::memset(guest_base + kBuf, 0xCC, 32);
  std::string err;
  // Ten is not a multiple of four, so the zeros have to stop in the middle of a word.
  EXPECT_EQ(query(0x44, 10, &err), STATUS_SUCCESS);
  for (uint32_t off = 0; off < 10; ++off) EXPECT_EQ(ld8(kBuf + off), 0u) << off;
  EXPECT_EQ(ld8(kBuf + 10), 0xCCu);
  EXPECT_EQ(ld32(kType), 4u);
  // An unhandled index reports the caller's length back, not the 4 of a known setting.
  EXPECT_EQ(ld32(kLen), 10u);
  EXPECT_THAT(err, HasSubstr("WARN  [XBOX  ] ExQueryNonVolatileSetting: unhandled index 0x44\n"));
}

TEST_F(ConsoleTest, AvRegionComesFromTheEnvironmentOrIsUnhandled) {
  test_setenv("RECOMP_AV_REGION", "0x400");
  std::string err;
  // With the variable set, the index behaves like any four-byte setting and reports a size of 4.
  EXPECT_EQ(query(0x103, 4, &err), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kBuf), 0x400u);
  EXPECT_EQ(ld32(kLen), 4u);
  EXPECT_THAT(err, Not(HasSubstr("unhandled")));

  test_setenv("RECOMP_AV_REGION", nullptr);
  std::memset(guest_base + kBuf, 0xCC, 8);
  // Without the variable the same index is unhandled: all 8 bytes are cleared and the size
  // reported is 8.
  EXPECT_EQ(query(0x103, 8, &err), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kBuf), 0u);
  EXPECT_EQ(ld32(kBuf + 4), 0u);
  EXPECT_EQ(ld32(kLen), 8u);
  EXPECT_THAT(err, HasSubstr("unhandled index 0x103\n"));
}

TEST_F(ConsoleTest, SavingASettingStoresNothing) {
  std::string err;
  st32(kBuf, 5);
  EXPECT_EQ(run_err(bridge_ExSaveNonVolatileSetting, {7, 4, kBuf, 4}, &err), 0u);
  EXPECT_THAT(err, HasSubstr("INFO  [XBOX  ] ExSaveNonVolatileSetting: index=0x07 len=4 (ignored - "
                             "read-only on PC)\n"));
  // The save carried a 5, but the language still reads as 1, the default with the variable
  // cleared.
  query(7, 4);
  EXPECT_EQ(ld32(kBuf), 1u);
}

TEST_F(ConsoleTest, ConcurrentFirstQueriesReadTheZoneOnce) {
  console_set_time_zone_source([](HostTimeZone* out) {
    test_zone(out);
    // Holds the first read open long enough for the other threads to arrive while the snapshot is
    // being taken, which is the case under test.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &bad] {
      GuestContext& tc = guest_ctx();
      // Each thread has a stack 0x1000 apart from the next and an output cell 16 bytes apart, so
      // they share nothing but the snapshot.
      const uint32_t stack = 0x200000 + 0x1000 * t, out = 0x210000 + 0x10 * t;
      tc.g_esp = stack;
      // The arguments are laid out from esp upward without a return address: index 0, no type
      // pointer, the output cell, a length of 4 and no size pointer.
      st32(stack, 0);
      st32(stack + 4, 0);
      st32(stack + 8, out);
      st32(stack + 12, 4);
      st32(stack + 16, 0);
      bridge_ExQueryNonVolatileSetting();
      // Failures are counted in an atomic and asserted after the join, which keeps the checks on
      // the test's own thread.
      if (tc.g_eax != 0 || ld32(out) != 480) ++bad;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0) << "every query sees the complete snapshot";
  EXPECT_EQ(g_zone_reads, 1);
}

TEST_F(ConsoleTest, HostZoneReadsWithoutFailing) {
  HostTimeZone tz;
  console_host_time_zone(&tz);
  // The zone of the machine running the tests is unknown, so a day either way is as close as the
  // check can be.
  EXPECT_GE(tz.bias, -24 * 60);
  EXPECT_LE(tz.bias, 24 * 60);
}

// ---- system time ------------------------------------------------------------------------------

TEST_F(ConsoleTest, SetSystemTimeReportsTheHostTimeAndChangesNothing) {
  st32(kBuf, 0xCCCCCCCC);
  st32(kBuf + 4, 0xCCCCCCCC);
  std::string err;
  // The time before and after the call brackets the reported one, so no tolerance has to be
  // chosen.
  const uint64_t before = console_host_system_time();
  // The first argument would point to the new time. Nothing was stored there, as the bridge does
  // not read it.
  EXPECT_EQ(run_err(bridge_NtSetSystemTime, {kBuf + 0x40, kBuf}, &err), 0u);
  const uint64_t after = console_host_system_time();
  // Puts the two guest words together again, with the low half at the lower address.
  const uint64_t reported = uint64_t{ld32(kBuf)} | uint64_t{ld32(kBuf + 4)} << 32;
  EXPECT_GE(reported, before);
  EXPECT_LE(reported, after);
  // 2020-01-01 in 100-ns units since 1601: a sanity check of the epoch.
  EXPECT_GT(reported, 132223104000000000ull);
  EXPECT_THAT(err,
              HasSubstr("WARN  [HAL   ] NtSetSystemTime: ignored (not setting system clock)\n"));
  // The pointer for the previous time is optional.
  EXPECT_EQ(run(bridge_NtSetSystemTime, {kBuf + 0x40, 0}), 0u);
}

// ---- executable sections ----------------------------------------------------------------------

TEST_F(ConsoleTest, SectionLoadAndUnloadCountReferences) {
  const uint32_t header = kBuf;
  // The bridge counts in the word 24 bytes into the header, so the test has to start it at 0.
  st32(header + 24, 0);
  std::string err;
  EXPECT_EQ(run_err(bridge_XeLoadSection, {header}, &err), 0u);
  EXPECT_EQ(ld32(header + 24), 1u);
  // Compared whole, not by substring: this line is the entire output of the call.
  EXPECT_EQ(err, "  [XBE] XeLoadSection(0x00100000) refcount=1\n");
  run(bridge_XeLoadSection, {header});
  EXPECT_EQ(ld32(header + 24), 2u);
  EXPECT_EQ(run_err(bridge_XeUnloadSection, {header}, &err), 0u);
  EXPECT_EQ(err, "  [XBE] XeUnloadSection(0x00100000) refcount=1\n");
  run(bridge_XeUnloadSection, {header});
  EXPECT_EQ(ld32(header + 24), 0u);
  // One unload more than there were loads. Without the guard the count would wrap to 0xFFFFFFFF.
  EXPECT_EQ(run_err(bridge_XeUnloadSection, {header}, &err), 0u);
  EXPECT_EQ(ld32(header + 24), 0u) << "a count of 0 stays 0";
  EXPECT_EQ(err, "  [XBE] XeUnloadSection(0x00100000) refcount=0\n");
}

TEST_F(ConsoleTest, SectionWithNullHeaderIsRefused) {
  // Null is refused for both directions, before the count at header + 24 is touched.
  EXPECT_EQ(run(bridge_XeLoadSection, {0}), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(run(bridge_XeUnloadSection, {0}), STATUS_INVALID_PARAMETER);
}

TEST_F(ConsoleTest, SectionLinesStopOutsideTheLogBudget) {
  // Uses up the kernel log budget, after which the section lines are no longer printed.
  exhaust_log_budget();
  std::string err;
  EXPECT_EQ(run_err(bridge_XeLoadSection, {kBuf}, &err), 0u);
  // Silence must not mean inaction: the reference is still counted.
  EXPECT_EQ(ld32(kBuf + 24), 1u);
  EXPECT_EQ(err, "");
}

}  // namespace
