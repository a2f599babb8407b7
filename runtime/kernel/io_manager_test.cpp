// The I/O manager exports: device objects and IRPs on the guest heap, requests that go nowhere.
#include "runtime/kernel/io_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core/guest_alloc_test_util.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/kernel_test_util.h"
#include "runtime/kernel/ntstatus.h"

namespace {

// Guest addresses, not host ones. The status block's two words end at 0x200018, so they overlap
// neither the out variable 16 bytes below nor the buffer at 0x201000.
constexpr uint32_t kOutVar = 0x200000;
constexpr uint32_t kIoStatus = 0x200010;
constexpr uint32_t kBuffer = 0x201000;

// Fixture that gives each test a configured guest heap and a known end of guest RAM on top of the
// base bridge fixture. The RAM size, the guest buffer state and the log threshold live outside the
// fixture object, so TearDown puts them back before the next test.
class IoManagerTest : public KernelBridgeTest {
 protected:
  void SetUp() override {
    KernelBridgeTest::SetUp();
    ::testing::internal::CaptureStderr();
    // The heap set-up runs between the two capture calls so that whatever it prints is swallowed
    // and does not mix with the output the tests examine.
    guest_alloc_configure(test_layout());
    ::testing::internal::GetCapturedStderr();
    // Gives guest_buffer_check a RAM end to measure against; the IoInitializeIrp range test
    // depends on it.
    guest_range_ram_size_set(kTestRamEnd);
    guest_buffers_reset_for_test();
    // Saved because two tests lower or raise the threshold and would otherwise change what later
    // tests log.
    threshold_ = kernel_log_threshold();
  }
  void TearDown() override {
    kernel_log_threshold_set(threshold_);
    guest_range_ram_size_set(0);
    guest_buffers_reset_for_test();
    KernelBridgeTest::TearDown();
  }
  // True when all n guest bytes from a equal v; an n of 0 gives true, so callers must pass a real
  // length.
  static bool all(uint32_t a, uint32_t n, uint8_t v) {
    for (uint32_t i = 0; i < n; ++i) {
      if (ld8(a + i) != v) return false;
    }
    return true;
  }
  int threshold_ = 2;
};

// The third column is the stack argument size in bytes: ordinal 84 takes eight words, hence 32,
// while 86 and 87 take their arguments in registers, hence 0. A wrong size would leave the guest
// stack pointer off after the call.
TEST_F(IoManagerTest, BridgeTable) {
  const KernelTableRow rows[] = {
      {59, bridge_IoAllocateIrp, 8},
      {60, bridge_IoBuildAsynchronousFsdRequest, 28},
      {61, bridge_IoBuildDeviceIoControlRequest, 36},
      {62, bridge_IoBuildSynchronousFsdRequest, 28},
      {63, bridge_IoCheckShareAccess, 20},
      {65, bridge_IoCreateDevice, 24},
      {68, bridge_IoDeleteDevice, 4},
      {72, bridge_IoFreeIrp, 4},
      {73, bridge_IoInitializeIrp, 12},
      {74, bridge_IoInvalidDeviceRequest, 8},
      {75, bridge_IoQueryFileInformation, 20},
      {76, bridge_IoQueryVolumeInformation, 20},
      {77, bridge_IoQueueThreadIrp, 4},
      {78, bridge_IoRemoveShareAccess, 8},
      {79, bridge_IoSetIoCompletion, 20},
      {80, bridge_IoSetShareAccess, 20},
      {81, bridge_IoStartNextPacket, 8},
      {82, bridge_IoStartNextPacketByKey, 12},
      {83, bridge_IoStartPacket, 16},
      {84, bridge_IoSynchronousDeviceIoControlRequest, 32},
      {85, bridge_IoSynchronousFsdRequest, 20},
      {86, bridge_IofCallDriver, 0},
      {87, bridge_IofCompleteRequest, 0},
      {90, bridge_IoDismountVolume, 4},
      {91, bridge_IoDismountVolumeByName, 4},
      {359, bridge_IoMarkIrpMustComplete, 4},
  };
  expect_bridge_table(kernel_bridges_io_manager(), rows);
}

TEST_F(IoManagerTest, FixedAnswers) {
  // The arguments are arbitrary small numbers even where the bridge expects pointers. That works
  // because these bridges either ignore them or only format them for a trace line, so a bridge
  // that starts to dereference one needs its own test with real guest memory.
  struct Case {
    KernelBridge bridge;
    std::initializer_list<uint32_t> args;
    uint32_t eax;
  } cases[] = {
      {bridge_IoBuildAsynchronousFsdRequest, {3, 1, 2, 3, 4, 5, 6}, 0},
      {bridge_IoCheckShareAccess, {1, 2, 3, 4, 5}, 0},
      {bridge_IoInvalidDeviceRequest, {1, 2}, STATUS_INVALID_DEVICE_REQUEST},
      {bridge_IoQueryFileInformation, {1, 2, 3, 4, 5}, STATUS_INVALID_PARAMETER},
      {bridge_IoQueryVolumeInformation, {1, 2, 3, 4, 5}, STATUS_INVALID_PARAMETER},
      {bridge_IoQueueThreadIrp, {1}, 0},
      {bridge_IoStartNextPacket, {1, 2}, 0},
      {bridge_IoStartNextPacketByKey, {1, 2, 3}, 0},
      {bridge_IoStartPacket, {1, 2, 3, 4}, 0},
      {bridge_IoSynchronousFsdRequest, {1, 2, 3, 4, 5}, 0},
      {bridge_IoSetIoCompletion, {1, 2, 3, 4, 5}, 0},
      {bridge_IofCallDriver, {}, 0},
      {bridge_IofCompleteRequest, {}, 0},
      {bridge_IoDismountVolume, {1}, 0},
      {bridge_IoDismountVolumeByName, {1}, 0},
      {bridge_IoMarkIrpMustComplete, {1}, 0},
      // These two return nothing: EAX keeps the value of the call (run sets 0xCCCCCCCC).
      {bridge_IoRemoveShareAccess, {1, 2}, 0xCCCCCCCC},
      {bridge_IoSetShareAccess, {1, 2, 3, 4, 5}, 0xCCCCCCCC},
  };
  for (const Case& k : cases) EXPECT_EQ(run(k.bridge, k.args), k.eax);
}

TEST_F(IoManagerTest, AllocateIrpGivesAZeroedBlock) {
  const uint32_t irp = run(bridge_IoAllocateIrp, {2, 0});
  ASSERT_NE(irp, 0u);
  EXPECT_EQ(irp % 16, 0u);
  // Two stack locations need 40 + 2 × 32 = 104 bytes; the heap may round the block up, so only a
  // lower bound is checked.
  EXPECT_GE(guest_heap_block_size(irp), 104u);
  EXPECT_TRUE(all(irp, 104, 0));
  EXPECT_EQ(run(bridge_IoFreeIrp, {irp}), 0u);
  // A block size of 0 shows that the address no longer belongs to a live block.
  EXPECT_EQ(guest_heap_block_size(irp), 0u);
}

TEST_F(IoManagerTest, AllocateIrpTooLargeIsRefused) {
  std::string err;
  // 40 + 32 × 0x08000000 does not fit 32 bits; a wrapped size would give a 40-byte IRP.
  EXPECT_EQ(run_err(bridge_IoAllocateIrp, {0x08000000, 0}, &err), 0u);
  // The real size is 40 + 2^32 bytes, which the message caps at 0xFFFFFFFF. heap_block refuses it
  // before asking the heap, so the whole output can be compared.
  EXPECT_EQ(err, "  [KERNEL] IoAllocateIrp: 4294967295 bytes REFUSED\n");
  EXPECT_EQ(run_err(bridge_IoAllocateIrp, {0x00400000, 0}, &err), 0u);  // 128 MB: the heap is 64
  // 0x00400000 × 32 + 40 = 134217768 fits in 32 bits and therefore reaches the heap, so the line
  // is searched for and other output is tolerated.
  EXPECT_NE(err.find("  [KERNEL] IoAllocateIrp: 134217768 bytes REFUSED\n"), std::string::npos);
}

TEST_F(IoManagerTest, CreateDeviceBuildsTheDeviceObject) {
  // Without an extension the pointer at offset 24 must be 0; with 16 bytes it must point just past
  // the object, at d + 56.
  for (uint32_t extension : {0u, 16u}) {
    st32(kOutVar, 0);
    EXPECT_EQ(run(bridge_IoCreateDevice, {0x1234, extension, 0, 0x2D, 0, kOutVar}), STATUS_SUCCESS);
    const uint32_t d = ld32(kOutVar);
    ASSERT_NE(d, 0u);
    EXPECT_EQ(ld16(d + 0), 0);
    EXPECT_EQ(ld16(d + 2), 56);
    EXPECT_EQ(ld32(d + 4), 1u);
    EXPECT_EQ(ld32(d + 8), 0x1234u);
    EXPECT_EQ(ld32(d + 24), extension ? d + 56 : 0u);
    EXPECT_EQ(ld8(d + 28), 0x2D);
    EXPECT_EQ(ld8(d + 29), 1);
    // From offset 30 to the end of the object is 56 - 30 = 26 bytes, and the extension follows
    // directly. With the check of bytes 12 to 23 below, this covers what the bridge leaves zeroed.
    EXPECT_TRUE(all(d + 30, 26 + extension, 0));
    EXPECT_TRUE(all(d + 12, 12, 0));
    run(bridge_IoDeleteDevice, {d});
    EXPECT_EQ(guest_heap_block_size(d), 0u);
  }
  // Without a place to store the device address the call fails before it allocates, so nothing is
  // leaked.
  EXPECT_EQ(run(bridge_IoCreateDevice, {0x1234, 0, 0, 1, 0, 0}), STATUS_INVALID_PARAMETER);
  // 56 + 0xFFFFFFF0 is 0x100000028. Added in 32 bits it would wrap to 40 and yield a block smaller
  // than the object itself.
  EXPECT_EQ(run(bridge_IoCreateDevice, {0x1234, 0xFFFFFFF0, 0, 1, 0, kOutVar}),
            STATUS_INSUFFICIENT_RESOURCES);
}

TEST_F(IoManagerTest, InitializeIrpClearsTheLow16BitsOfThePacketSize) {
  std::memset(guest_base + kBuffer, 0xAA, 0x100);
  // 0x10040 & 0xFFFF leaves 0x40, so only the first 64 of the 256 filled bytes may change.
  EXPECT_EQ(run(bridge_IoInitializeIrp, {kBuffer, 0x10040, 3}), 0u);
  EXPECT_TRUE(all(kBuffer, 0x40, 0));
  EXPECT_TRUE(all(kBuffer + 0x40, 0xC0, 0xAA));
  EXPECT_EQ(run(bridge_IoInitializeIrp, {0, 0x40, 3}), 0u);
}

TEST_F(IoManagerTest, InitializeIrpChecksTheGuestLengthBeforeWriting) {
  // The packet would run past the end of guest RAM (nothing is mapped there in this fixture).
  std::string err;
  // 0x3FFFF00 + 0xFFFF is 0x400FEFF, beyond the RAM end at 0x4000000, so the bridge must skip the
  // write and still return 0.
  EXPECT_EQ(run_err(bridge_IoInitializeIrp, {0x3FFFF00, 0xFFFF, 3}, &err), 0u);
  EXPECT_NE(err.find("IoInitializeIrp"), std::string::npos);
  EXPECT_EQ(ld8(0x3FFFF00), 0);
  std::memset(guest_base + 0x3FFFF00, 0xAA, 0x100);
  EXPECT_EQ(run(bridge_IoInitializeIrp, {0x3FFFF00, 0x100, 3}), 0u);  // exactly to the end
  EXPECT_TRUE(all(0x3FFFF00, 0x100, 0));
}

TEST_F(IoManagerTest, BuildRequestsWriteAnEmptyStatusAndNoIrp) {
  // Non-zero marker values, so that the zeros read back can only come from the bridge.
  st32(kIoStatus, 0xDEAD);
  st32(kIoStatus + 4, 0xBEEF);
  EXPECT_EQ(run(bridge_IoBuildDeviceIoControlRequest, {1, 2, 3, 4, 5, 6, 0, 8, kIoStatus}), 0u);
  EXPECT_EQ(ld32(kIoStatus), 0u);
  EXPECT_EQ(ld32(kIoStatus + 4), 0u);

  st32(kIoStatus, 0xDEAD);
  st32(kIoStatus + 4, 0xBEEF);
  // The second builder reports at warning level, so the threshold must let warnings through for
  // the text check below.
  kernel_log_threshold_set(kKernelLogWarn);
  std::string err;
  EXPECT_EQ(
      run_err(bridge_IoBuildSynchronousFsdRequest, {3, 2, kBuffer, 512, 0, 0, kIoStatus}, &err),
      0u);
  EXPECT_EQ(ld32(kIoStatus), 0u);
  EXPECT_EQ(ld32(kIoStatus + 4), 0u);
  EXPECT_NE(err.find("[IO    ] IoBuildSynchronousFsdRequest: major=3 len=512 - no driver stack, "
                     "returning NULL"),
            std::string::npos)
      << err;
  // A status block address of 0 is accepted and the answer is still 0.
  EXPECT_EQ(run(bridge_IoBuildDeviceIoControlRequest, {1, 2, 3, 4, 5, 6, 0, 8, 0}), 0u);
}

TEST_F(IoManagerTest, SynchronousIoControlReportsNothingTransferred) {
  st32(kOutVar, 0x1234);
  std::memset(guest_base + kBuffer, 0x5A, 64);
  EXPECT_EQ(run(bridge_IoSynchronousDeviceIoControlRequest,
                {0x70000, 0x1000, 0, 0, kBuffer, 64, kOutVar, 0}),
            0u);
  EXPECT_EQ(ld32(kOutVar), 0u);
  // The output buffer keeps its pattern: success is reported, yet no data is delivered.
  EXPECT_TRUE(all(kBuffer, 64, 0x5A));
  EXPECT_EQ(
      run(bridge_IoSynchronousDeviceIoControlRequest, {0x70000, 0x1000, 0, 0, kBuffer, 64, 0, 0}),
      0u);
}

TEST_F(IoManagerTest, TraceLinesNameTheHostRecords) {
  kernel_log_threshold_set(kKernelLogTrace);
  // This export takes its arguments in registers, so they are set on the context directly and the
  // argument list stays empty. The 0 in EDX covers the guest null, which must print as a host null
  // pointer.
  c.g_ecx = 0x1000;
  c.g_edx = 0;
  std::string err;
  run_err(bridge_IofCallDriver, {}, &err);
  char line[128];
  // The expected text is formatted with %p as well, because the look of a printed pointer depends
  // on the C library.
  std::snprintf(line, sizeof line, "IofCallDriver: device=%p irp=%p (stubbed)",
                static_cast<void*>(guest_base + 0x1000), static_cast<void*>(nullptr));
  EXPECT_NE(err.find(line), std::string::npos) << err;
  // At info level the trace line must vanish, leaving no output at all.
  kernel_log_threshold_set(kKernelLogInfo);
  run_err(bridge_IofCallDriver, {}, &err);
  EXPECT_EQ(err, "");
}

}  // namespace
