// The memory exports against the guest heap, the contiguous arena and the host's protection.
#include "runtime/kernel/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core/dispatch.h"
#include "runtime/core/guest_alloc_test_util.h"
#include "runtime/core/guest_space.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/kernel_test_util.h"
#include "runtime/kernel/ntstatus.h"

namespace {

// The contiguous window in guest addresses: 64 MB from 0x80000000, ending just before 0x84000000.
// Physical address P appears in it at kWin + P.
constexpr uint32_t kWin = 0x80000000u;
constexpr uint32_t kWinSize = 0x4000000u;
constexpr uint32_t kMemCommit = 0x1000;
constexpr uint32_t kMemReserve = 0x2000;
constexpr uint32_t kMemDecommit = 0x4000;
constexpr uint32_t kMemRelease = 0x8000;
// Guest words the tests use as the exports' in-out variables (below the heap, inside RAM).
constexpr uint32_t kBaseVar = 0x200000;
constexpr uint32_t kSizeVar = 0x200004;
constexpr uint32_t kOutVar = 0x200008;
constexpr uint32_t kRecord = 0x200100;

// Fixture that gives each test a committed contiguous window, a freshly configured guest heap and
// cleared export state. Tests run the bridges with guest arguments and then check the returned
// value, the guest memory, the allocators' own bookkeeping and the text written to stderr.
class MemoryTest : public KernelBridgeTest {
 protected:
  void SetUp() override {
    KernelBridgeTest::SetUp();
    ASSERT_TRUE(guest_space_commit(guest_base, kWin, kWinSize));
    // Set before memory_reset_for_test below, which makes the exports read the switch again on its
    // next use.
    test_setenv("RECOMP_HEAP_RECLAIM", "1");
    test_setenv("RECOMP_KERNEL_LOG_BUDGET", nullptr);
    ::testing::internal::CaptureStderr();
    // Runs with stderr captured and the text thrown away, so the allocator's start-up messages
    // stay out of the test output.
    guest_alloc_configure(test_layout());
    ::testing::internal::GetCapturedStderr();
    guest_range_ram_size_set(kTestRamEnd);
    // Clears the counters and message budgets, so tests that compare exact log lines do not depend
    // on which tests ran before.
    memory_reset_for_test();
    kernel_call_reset();
  }
  void TearDown() override {
    memory_reset_for_test();
    guest_range_ram_size_set(0);
    test_setenv("RECOMP_HEAP_RECLAIM", nullptr);
    // QueryVirtualMemory sets this range; it is put back here so that it does not carry over into
    // later tests.
    icall_code_range = {0, 0};
    // The window is released before the base fixture is torn down, the reverse of the order in
    // SetUp.
    guest_space_decommit(guest_base, kWin, kWinSize);
    KernelBridgeTest::TearDown();
  }
  // Runs a bridge and drops what it prints, for calls whose messages the test does not examine.
  uint32_t quiet(KernelBridge bridge, std::initializer_list<uint32_t> args) {
    std::string err;
    return run_err(bridge, args, &err);
  }
  // NtAllocateVirtualMemory / NtFreeVirtualMemory with the in-out variables set first.
  uint32_t nt_alloc(uint32_t base, uint32_t size, uint32_t type, std::string* err = nullptr) {
    // Both variables are rewritten on each call, so a test must read the base and size of one call
    // before it makes the next.
    st32(kBaseVar, base);
    st32(kSizeVar, size);
    std::string local;
    // The fixed last argument, 4, is PAGE_READWRITE. Without a caller's string the messages go to
    // a local one and are lost.
    return run_err(bridge_NtAllocateVirtualMemory, {kBaseVar, 0, kSizeVar, type, 4},
                   err ? err : &local);
  }
  uint32_t nt_free(uint32_t base, uint32_t size, uint32_t type, std::string* err = nullptr) {
    st32(kBaseVar, base);
    st32(kSizeVar, size);
    std::string local;
    return run_err(bridge_NtFreeVirtualMemory, {kBaseVar, kSizeVar, type}, err ? err : &local);
  }
  static void fill(uint32_t a, uint32_t n, uint8_t v) { std::memset(guest_base + a, v, n); }
  // Reads byte by byte through ld8, so any start address and length will do; a length of zero
  // counts as a match.
  static bool all(uint32_t a, uint32_t n, uint8_t v) {
    for (uint32_t i = 0; i < n; ++i) {
      if (ld8(a + i) != v) return false;
    }
    return true;
  }
};

// Pins the export number, function and argument size of each entry. The argument size is four
// bytes per argument: MmAllocateContiguousMemoryEx takes five and has 20, MmGlobalData takes none
// and has 0.
TEST_F(MemoryTest, BridgeTable) {
  const KernelTableRow rows[] = {
      {14, bridge_ExAllocatePool, 4},
      {15, bridge_ExAllocatePoolWithTag, 8},
      {17, bridge_ExFreePool, 4},
      {23, bridge_ExQueryPoolBlockSize, 4},
      {102, bridge_MmGlobalData, 0},
      {165, bridge_MmAllocateContiguousMemory, 4},
      {166, bridge_MmAllocateContiguousMemoryEx, 20},
      {167, bridge_MmAllocateSystemMemory, 8},
      {168, bridge_MmClaimGpuInstanceMemory, 8},
      {169, bridge_MmCreateKernelStack, 8},
      {170, bridge_MmDeleteKernelStack, 8},
      {171, bridge_MmFreeContiguousMemory, 4},
      {172, bridge_MmFreeSystemMemory, 8},
      {173, bridge_MmGetPhysicalAddress, 4},
      {174, bridge_MmIsAddressValid, 4},
      {175, bridge_MmLockUnlockBufferPages, 12},
      {176, bridge_MmLockUnlockPhysicalPage, 8},
      {177, bridge_MmMapIoSpace, 12},
      {178, bridge_MmPersistContiguousMemory, 12},
      {179, bridge_MmQueryAddressProtect, 4},
      {180, bridge_MmQueryAllocationSize, 4},
      {181, bridge_MmQueryStatistics, 4},
      {182, bridge_MmSetAddressProtect, 12},
      {183, bridge_MmUnmapIoSpace, 8},
      {184, bridge_NtAllocateVirtualMemory, 20},
      {199, bridge_NtFreeVirtualMemory, 12},
      {204, bridge_NtProtectVirtualMemory, 16},
      {217, bridge_NtQueryVirtualMemory, 8},
      {374, bridge_MmDbgAllocateMemory, 8},
      {375, bridge_MmDbgFreeMemory, 8},
      {376, bridge_MmDbgQueryAvailablePages, 0},
      {377, bridge_MmDbgReleaseAddress, 8},
      {378, bridge_MmDbgWriteCheck, 8},
  };
  expect_bridge_table(kernel_bridges_memory(), rows);
}

TEST_F(MemoryTest, PoolAllocationsComeFromTheHeap) {
  std::string err;
  // The tag is stored with its first character in the lowest byte, 0x50 being 'P', so the message
  // has to print the bytes from low to high to show it as text.
  const uint32_t a = run_err(bridge_ExAllocatePoolWithTag, {100, 0x6C6F6F50}, &err);  // 'Pool'
  ASSERT_NE(a, 0u);
  EXPECT_EQ(a % 16, 0u);
  EXPECT_GE(a, kTestHeapStart);
  char line[128];
  std::snprintf(
      line, sizeof line,
      "  [KERNEL] ExAllocatePoolWithTag: size=100 tag='Pool' \xE2\x86\x92 Xbox VA 0x%08X\n", a);
  EXPECT_NE(err.find(line), std::string::npos) << err;
  // An address inside a block is answered with the bytes left up to the block's end: at least 100
  // were allocated, so at offset 10 at least 90 remain.
  EXPECT_GE(run(bridge_ExQueryPoolBlockSize, {a + 10}), 90u);
  EXPECT_EQ(run(bridge_ExFreePool, {a}), 0u);
  // After the free the same address belongs to no live block, which the query answers with 0.
  EXPECT_EQ(run(bridge_ExQueryPoolBlockSize, {a}), 0u);
}

// Calls whose answers need no setup. A zero-sized allocation gives 0, a null record pointer gives
// a status and not a write through it, and MmDbgWriteCheck hands back its address argument.
TEST_F(MemoryTest, SmallResultsOfTheSimpleExports) {
  struct Case {
    KernelBridge bridge;
    std::initializer_list<uint32_t> args;
    uint32_t eax;
  } cases[] = {
      {bridge_MmIsAddressValid, {0}, 1},
      {bridge_MmDbgQueryAvailablePages, {}, 0x10000},
      {bridge_MmDbgWriteCheck, {0x12345678, 9}, 0x12345678},
      {bridge_MmDbgReleaseAddress, {1, 2}, 0},
      {bridge_MmLockUnlockBufferPages, {1, 2, 3}, 0},
      {bridge_MmLockUnlockPhysicalPage, {1, 2}, 0},
      {bridge_MmPersistContiguousMemory, {1, 2, 3}, 0},
      {bridge_MmAllocateSystemMemory, {0, 4}, 0},
      {bridge_MmDbgAllocateMemory, {0, 4}, 0},
      {bridge_MmQueryAddressProtect, {0}, 0},
      {bridge_MmQueryStatistics, {0}, STATUS_INVALID_PARAMETER},
      {bridge_NtQueryVirtualMemory, {0x20000, 0}, STATUS_INVALID_PARAMETER},
  };
  for (const Case& k : cases) EXPECT_EQ(run(k.bridge, k.args), k.eax);
}

// The slot lies 0x510 bytes past the kernel data base and contains its own address, so code that
// loads through the returned pointer once more still arrives at the same slot.
TEST_F(MemoryTest, GlobalDataCalledAsAFunctionHoldsItsOwnAddress) {
  const uint32_t at = kernel_data_base() + 0x510;
  EXPECT_EQ(run(bridge_MmGlobalData, {}), at);
  EXPECT_EQ(ld32(at), at);
}

TEST_F(MemoryTest, SystemAndDebugMemoryIsZeroedAndAligned) {
  const uint32_t a = quiet(bridge_MmAllocateSystemMemory, {5000, 4});
  ASSERT_NE(a, 0u);
  EXPECT_EQ(a % 4096, 0u);
  EXPECT_TRUE(all(a, 5000, 0));
  // Dirties the block before it is freed. If the next allocation reuses this memory, the zeroes
  // found there must come from the allocation itself.
  fill(a, 5000, 0xEE);
  EXPECT_EQ(run(bridge_MmFreeSystemMemory, {a, 5000}), 0u);
  const uint32_t d = run(bridge_MmDbgAllocateMemory, {64, 4});
  EXPECT_EQ(d % 16, 0u);
  EXPECT_TRUE(all(d, 64, 0));
  run(bridge_MmDbgFreeMemory, {d, 64});
  EXPECT_EQ(guest_heap_block_size(d), 0u);
}

TEST_F(MemoryTest, KernelStackIsAHeapBlockAnsweredByItsTop) {
  // Stacks grow downwards, so the caller gets the address just past the block. The block starts
  // 0x4000 below it, which is where the heap is asked about it.
  const uint32_t top = run(bridge_MmCreateKernelStack, {0x4000, 0});
  ASSERT_NE(top, 0u);
  EXPECT_GE(guest_heap_block_size(top - 0x4000), 0x4000u);
  // The delete call takes both ends, the top first and then the base; the heap block behind them
  // must be gone afterwards.
  run(bridge_MmDeleteKernelStack, {top, top - 0x4000});
  EXPECT_EQ(guest_heap_block_size(top - 0x4000), 0u);
}

TEST_F(MemoryTest, MapIoSpaceHandsOutMemoryAndSaysSo) {
  std::string err;
  // The physical address appears in the message, but the result is an ordinary page-aligned heap
  // block. That is why the unmap below must make the heap forget it.
  const uint32_t a = run_err(bridge_MmMapIoSpace, {0xFEC00000, 0x1000, 4}, &err);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(a % 4096, 0u);
  char line[128];
  std::snprintf(line, sizeof line,
                "  [KERNEL] MmMapIoSpace: phys=0xFEC00000 size=4096 \xE2\x86\x92 Xbox VA 0x%08X\n",
                a);
  EXPECT_NE(err.find(line), std::string::npos) << err;
  run(bridge_MmUnmapIoSpace, {a, 0x1000});
  EXPECT_EQ(guest_heap_block_size(a), 0u);
}

// The window ends at 0x84000000. The first call, with 0xFFFFFFFF as its size, is answered 0x20000
// below that end, and the request for 0x10000 bytes is answered 0x10000 below it.
TEST_F(MemoryTest, GpuInstanceMemorySitsAtTheTopOfTheWindow) {
  // A non-zero pattern, so the zero read back proves that the export wrote the variable. The
  // second call passes no variable, which is accepted.
  st32(kOutVar, 0xCCCCCCCC);
  EXPECT_EQ(run(bridge_MmClaimGpuInstanceMemory, {0xFFFFFFFF, kOutVar}), 0x83FE0000u);
  EXPECT_EQ(ld32(kOutVar), 0u);
  EXPECT_EQ(run(bridge_MmClaimGpuInstanceMemory, {0x10000, 0}), 0x83FF0000u);
}

// Window addresses lose their 0x80000000 base. Heap addresses move up by 0x4000000, which puts
// them past the window's physical range of 0 to 0x3FFFFFF, so the two cannot collide. Image
// addresses stay as they are, and so does an address past the window.
TEST_F(MemoryTest, PhysicalAddresses) {
  const uint32_t heap = quiet(bridge_ExAllocatePool, {64});
  struct Case {
    uint32_t va, phys;
  } cases[] = {
      {0x80012345, 0x12345},    {0x83FFFFFF, 0x3FFFFFF},
      {heap, heap + 0x4000000}, {0x20000, 0x20000},  // inside the title image
      {0x84000000, 0x84000000},                      // past the window
  };
  for (const Case& k : cases)
    EXPECT_EQ(run(bridge_MmGetPhysicalAddress, {k.va}), k.phys) << std::hex << k.va;
  // The map has an entry for each 4 KB page, so 0x20000 is entry 0x20. The translation has a side
  // effect: it marks the page there.
  EXPECT_NE(phys_page_map()[0x20000 / 4096], 0);  // the image page's address was given out
}

TEST_F(MemoryTest, ContiguousAllocationsAndTheirFree) {
  const uint32_t a = quiet(bridge_MmAllocateContiguousMemory, {0x3000});
  ASSERT_GE(a, kWin);
  EXPECT_EQ(a % 4096, 0u);
  // The size query serves both allocators. Here it gives the contiguous block's exact size; for
  // the heap block below the test accepts anything from the requested size upwards.
  EXPECT_EQ(run(bridge_MmQueryAllocationSize, {a}), 0x3000u);
  const uint32_t b =
      quiet(bridge_MmAllocateContiguousMemoryEx, {0x1000, 0, 0xFFFFFFFF, 0x10000, 4});
  // The fourth argument is the alignment, here 64 KB; the plain call above gets page alignment.
  EXPECT_EQ(b % 0x10000, 0u);
  const uint32_t h = quiet(bridge_ExAllocatePool, {0x40});
  EXPECT_GE(run(bridge_MmQueryAllocationSize, {h}), 0x40u);
  run(bridge_MmFreeContiguousMemory, {a});
  EXPECT_EQ(contig_block_size(a), 0u);
  run(bridge_MmFreeContiguousMemory, {h});  // not contiguous: a heap free
  EXPECT_EQ(guest_heap_block_size(h), 0u);
}

TEST_F(MemoryTest, ContiguousExWithHighBelowLowGivesNothingQuietly) {
  std::string err;
  // Low is 0x20000 and high is 0x10000, an empty range. The answer is 0 with nothing printed,
  // unlike a request that does not fit, which leaves a [CONTIG] line.
  EXPECT_EQ(run_err(bridge_MmAllocateContiguousMemoryEx, {0x1000, 0x20000, 0x10000, 0, 4}, &err),
            0u);
  EXPECT_EQ(err, "");
}

TEST_F(MemoryTest, PinnedContiguousRequestIsZeroedAndClaimed) {
  // Garbage is written first, so that the zeroing can be seen.
  fill(0x8003B000, 0x1000, 0xAB);
  std::string err;
  // The inclusive range 0x3B000 to 0x3BFFF is exactly as long as the request, which leaves one
  // possible place: 0x80000000 + 0x3B000.
  EXPECT_EQ(run_err(bridge_MmAllocateContiguousMemoryEx, {0x1000, 0x3B000, 0x3BFFF, 0, 4}, &err),
            0x8003B000u);
  EXPECT_TRUE(all(0x8003B000, 0x1000, 0));
  // The page map is indexed by physical page: 0x3B000 / 4096 = 0x3B.
  EXPECT_EQ(contig_page_map()[0x3B], 1);
  EXPECT_NE(err.find("  [KERNEL] MmAllocateContiguousMemoryEx: size=4096 pinned phys 0x0003B000 "
                     "-> Xbox VA 0x8003B000 (zeroed)\n"),
            std::string::npos)
      << err;
}

TEST_F(MemoryTest, PinnedContiguousRequestLeavesLiveBlocksAlone) {
  // A live block of another caller in the middle of the pinned range keeps its contents; the free
  // pages around it are zeroed.
  const uint32_t live =
      quiet(bridge_MmAllocateContiguousMemoryEx, {0x1000, 0x41000, 0x41FFF, 0, 4});
  ASSERT_EQ(live, 0x80041000u);
  // This must follow the first allocation, because a pinned request zeroes its free pages. Filling
  // all three pages afterwards gives the live block contents that the second request could
  // destroy.
  fill(0x80040000, 0x3000, 0xAB);
  // Pages 0x40 to 0x42 are asked for while page 0x41 is in use. The request still succeeds at its
  // pinned address, and the live page lies inside the range it returns.
  EXPECT_EQ(quiet(bridge_MmAllocateContiguousMemoryEx, {0x3000, 0x40000, 0x42FFF, 0, 4}),
            0x80040000u);
  EXPECT_TRUE(all(0x80040000, 0x1000, 0));
  EXPECT_TRUE(all(0x80041000, 0x1000, 0xAB));
  EXPECT_TRUE(all(0x80042000, 0x1000, 0));
}

// The range is as long as the request, so it is pinned, but 0x3FFF000 + 0x2000 = 0x4001000 is one
// page beyond the 64 MB window. The answer is 0 with a message.
TEST_F(MemoryTest, PinnedContiguousRequestPastTheWindowIsRefused) {
  std::string err;
  EXPECT_EQ(
      run_err(bridge_MmAllocateContiguousMemoryEx, {0x2000, 0x3FFF000, 0x4000FFF, 0, 4}, &err), 0u);
  EXPECT_NE(err.find("outside the contiguous window"), std::string::npos);
}

TEST_F(MemoryTest, ContiguousRefusalPrintsTheCallerAndItsStack) {
  // The refusal message takes its caller address from here, so a recognisable value is planted
  // before the call.
  c.g_kernel_ret = 0x00123456;
  std::string err;
  // 128 MB cannot fit the 64 MB window.
  EXPECT_EQ(run_err(bridge_MmAllocateContiguousMemoryEx, {0x8000000, 0, 0xFFFFFFFF, 0, 4}, &err),
            0u);
  // The alignment was passed as 0 and is printed as 4096, the page alignment in effect.
  EXPECT_NE(err.find("  [CONTIG] refused: caller 0x00123456 size=134217728 low=0x00000000 "
                     "high=0xFFFFFFFF align=4096 prot=0x4 stack:"),
            std::string::npos)
      << err;
}

TEST_F(MemoryTest, QueryStatisticsFillsTheRecord) {
  // Four bytes more than the 36-byte record are filled, so the last check can show that the export
  // stops at the record's end.
  fill(kRecord, 40, 0xEE);
  EXPECT_EQ(run(bridge_MmQueryStatistics, {kRecord}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kRecord), 36u);
  // 0x4000 pages of 4 KB are 64 MB.
  EXPECT_EQ(ld32(kRecord + 4), 0x4000u);
  // The number of available pages depends on the state at the time of the call, so it is checked
  // only against the total.
  const uint32_t avail = ld32(kRecord + 8);
  EXPECT_TRUE(avail <= 0x4000u) << avail;
  EXPECT_TRUE(all(kRecord + 12, 24, 0));
  EXPECT_TRUE(all(kRecord + 36, 4, 0xEE));
}

// The choice is made on the low byte alone: 0x204 and 0x402 lose their modifiers and become 0x04
// and 0x02. 0x80 is not among the values passed through, and 0x00 and 0x03 name no protection, so
// all three fall back to PAGE_READWRITE.
TEST_F(MemoryTest, HostProtectionValues) {
  struct Case {
    uint32_t guest, host;
  } cases[] = {{0x01, 0x01},  {0x02, 0x02},  {0x04, 0x04}, {0x08, 0x08},
               {0x10, 0x10},  {0x20, 0x20},  {0x40, 0x40}, {0x80, 0x04},
               {0x204, 0x04}, {0x402, 0x02}, {0x00, 0x04}, {0x03, 0x04}};
  for (const Case& k : cases) EXPECT_EQ(memory_host_protection(k.guest), k.host) << k.guest;
}

TEST_F(MemoryTest, ProtectionChangesAndQueries) {
  // The protection change acts on host pages, so the test needs an address that starts a page of
  // its own block.
  const uint32_t page = quiet(bridge_MmAllocateSystemMemory, {4096, 4});
  EXPECT_EQ(run(bridge_MmQueryAddressProtect, {page}), 4u);
  st32(kBaseVar, page);
  st32(kSizeVar, 4096);
  // Cleared first, so the 4 read back below is the old protection stored by the call.
  st32(kOutVar, 0);
  EXPECT_EQ(run(bridge_NtProtectVirtualMemory, {kBaseVar, kSizeVar, 2, kOutVar}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kOutVar), 4u);
  EXPECT_EQ(run(bridge_MmQueryAddressProtect, {page}), 2u);
  // MmSetAddressProtect drops the modifier bits.
  EXPECT_EQ(run(bridge_MmSetAddressProtect, {page, 4096, 0x204}), 0u);
  EXPECT_EQ(run(bridge_MmQueryAddressProtect, {page}), 4u);
  // This write would fault if the page had kept the read-only protection set earlier.
  st32(page, 1);  // writable again
  // The variable is readable, but the base address in it is zero, and that is refused with an
  // access violation status.
  st32(kBaseVar, 0);
  EXPECT_EQ(run(bridge_NtProtectVirtualMemory, {kBaseVar, kSizeVar, 2, kOutVar}),
            STATUS_ACCESS_VIOLATION);
}

TEST_F(MemoryTest, AllocateVirtualMemoryFromTheHeap) {
  EXPECT_EQ(nt_alloc(0, 0, kMemCommit), STATUS_INVALID_PAGE_PROTECTION);
  EXPECT_EQ(nt_alloc(0, 0x3000, kMemCommit), STATUS_SUCCESS);
  // Read now, because the next nt_alloc overwrites kBaseVar.
  const uint32_t a = ld32(kBaseVar);
  EXPECT_EQ(a % 4096, 0u);
  EXPECT_EQ(ld32(kSizeVar), 0x3000u);
  EXPECT_GE(guest_heap_block_size(a), 0x3000u);
  // A commit inside it changes nothing and succeeds.
  std::string err;
  EXPECT_EQ(nt_alloc(a + 0x1000, 0x1000, kMemCommit, &err), STATUS_SUCCESS);
  EXPECT_NE(err.find("MEM_COMMIT on existing region"), std::string::npos);
  // More than the heap can give, not a pure reserve.
  EXPECT_EQ(nt_alloc(0, 0x10000000, kMemReserve | kMemCommit), STATUS_NO_MEMORY);
}

// The halving of a refused reserve stops at 64 KB: with only a 32 KB hole left in the heap, a
// reserve of 128 KB is refused rather than granted 32 KB.
TEST_F(MemoryTest, ClampedReserveStopsHalvingAt64Kb) {
  const uint32_t hole = guest_heap_alloc(0x8000, 0x1000);
  ASSERT_NE(hole, 0u);
  // Uses up the heap from 1 MB pieces down to 4 KB ones, repeating each size until it is refused.
  // The hole was taken beforehand, so freeing it afterwards opens a known 32 KB gap with no other
  // room for a page-aligned 4 KB block.
  for (uint32_t size = 0x100000; size >= 0x1000; size /= 2) {
    while (guest_heap_alloc(size, 0x1000) != 0) {
    }
  }
  guest_heap_free(hole);
  // 128 KB does not fit and neither does its half, 64 KB, where the halving ends. The 32 KB that
  // would fit is not tried.
  EXPECT_EQ(nt_alloc(0, 0x20000, kMemReserve), STATUS_NO_MEMORY);
  // The hole itself is still there to be had.
  EXPECT_EQ(nt_alloc(0, 0x8000, kMemReserve), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kBaseVar), hole);
}

TEST_F(MemoryTest, AllocationAboveRamWarnsAboutTheAlias) {
  std::string err;
  // Guest RAM is 64 MB, so 0x04010000 - 0x04000000 = 0x00010000 is the address it shares memory
  // with. The commit succeeds all the same; the warning is the only sign.
  EXPECT_EQ(nt_alloc(0x04010000, 0x1000, kMemCommit, &err), STATUS_SUCCESS);
  EXPECT_NE(err.find("  [KERNEL] WARNING: allocation at 0x04010000 is above 64 MB mapped; it "
                     "aliases 0x00010000\n"),
            std::string::npos);
}

TEST_F(MemoryTest, OversizedReserveIsClampedAndACommitPastItFails) {
  std::string err;
  EXPECT_EQ(nt_alloc(0, 0x10000000, kMemReserve, &err), STATUS_SUCCESS);  // 256 MB
  // Base and granted size are saved here, since the commits below reuse the same variables.
  const uint32_t base = ld32(kBaseVar);
  const uint32_t granted = ld32(kSizeVar);
  EXPECT_LT(granted, 0x10000000u);
  EXPECT_GT(granted, 0x10000u);
  // The request is halved until the heap can back it, so the grant must divide 256 MB without a
  // remainder.
  EXPECT_EQ(0x10000000u % granted, 0u);  // a halving of the request
  EXPECT_GE(guest_heap_block_size(base), granted);
  char line[160];
  std::snprintf(line, sizeof line,
                "  [KERNEL] NtAllocateVirtualMemory: reserve of 268435456 clamped to %u (heap "
                "cannot back the full range)\n",
                granted);
  EXPECT_NE(err.find(line), std::string::npos) << err;

  // The guest commits what it asked for: the part past the grant has nothing behind it.
  EXPECT_EQ(nt_alloc(base, 0x10000000, kMemCommit), STATUS_NO_MEMORY);
  EXPECT_EQ(nt_alloc(base + granted, 0x1000, kMemCommit), STATUS_NO_MEMORY);
  // Inside the grant the commit works as before.
  EXPECT_EQ(nt_alloc(base, granted, kMemCommit), STATUS_SUCCESS);
  // Once the reservation is released, its record goes with it.
  EXPECT_EQ(nt_free(base, 0, kMemRelease), STATUS_SUCCESS);
  // This is the same commit that was refused above, so that refusal came from the remembered
  // reservation and not from the address.
  EXPECT_EQ(nt_alloc(base + granted, 0x1000, kMemCommit), STATUS_SUCCESS);
}

TEST_F(MemoryTest, FreeVirtualMemoryReleaseAtAndInsideABlock) {
  const uint32_t a = quiet(bridge_MmAllocateSystemMemory, {0x2000, 4});
  // Sixteen bytes into the block is enough for a refusal, and the block must survive it.
  EXPECT_EQ(nt_free(a + 16, 0, kMemRelease), STATUS_FREE_VM_NOT_AT_BASE);
  EXPECT_NE(guest_heap_block_size(a), 0u);
  EXPECT_EQ(nt_free(a, 0, kMemRelease), STATUS_SUCCESS);
  // The release passed a size of 0 and gets back the size of the whole block.
  EXPECT_EQ(ld32(kSizeVar), 0x2000u);
  EXPECT_EQ(guest_heap_block_size(a), 0u);
}

TEST_F(MemoryTest, FreeVirtualMemoryDecommitInsideABlockZeroesWholePages) {
  const uint32_t a = quiet(bridge_MmAllocateSystemMemory, {0x4000, 4});
  fill(a, 0x4000, 0x77);
  // The bytes 0x1010 to 0x110F lie in one page. The start is rounded down to 0x1000 and the end up
  // to 0x2000, so the whole page is zeroed and reported, and its neighbours keep their 0x77.
  EXPECT_EQ(nt_free(a + 0x1010, 0x100, kMemDecommit), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kBaseVar), a + 0x1000);
  EXPECT_EQ(ld32(kSizeVar), 0x1000u);
  EXPECT_TRUE(all(a, 0x1000, 0x77));
  EXPECT_TRUE(all(a + 0x1000, 0x1000, 0));
  EXPECT_TRUE(all(a + 0x2000, 0x2000, 0x77));
  // A length past the block is cut at its end.
  EXPECT_EQ(nt_free(a + 0x3000, 0x100000, kMemDecommit), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kSizeVar), 0x1000u);
  EXPECT_TRUE(all(a + 0x2000, 0x1000, 0x77));
  EXPECT_NE(guest_heap_block_size(a), 0u);  // still live
}

// Argument checks of the free. A variable pointer that is null or in the first page gives an
// access violation. A release with a non-zero size, or a type that is neither release nor
// decommit, gives STATUS_INVALID_PARAMETER_2. The decommits at 0x100000 and at the end of RAM find
// nothing allocated, and a release away from any block's start is not at a base.
TEST_F(MemoryTest, FreeVirtualMemoryRefusals) {
  struct Case {
    uint32_t base_ptr, size_ptr, base, size, type, status;
  } cases[] = {
      {0, kSizeVar, 0x1000000, 0, kMemRelease, STATUS_ACCESS_VIOLATION},
      {kBaseVar, 0, 0x1000000, 0, kMemRelease, STATUS_ACCESS_VIOLATION},
      {0x100, kSizeVar, 0x1000000, 0, kMemRelease, STATUS_ACCESS_VIOLATION},  // first page
      {kBaseVar, kSizeVar, 0x2000000, 0x1000, kMemRelease, STATUS_INVALID_PARAMETER_2},
      {kBaseVar, kSizeVar, 0x2000000, 0x1000, 0x1000, STATUS_INVALID_PARAMETER_2},
      {kBaseVar, kSizeVar, 0x100000, 0x1000, kMemDecommit, STATUS_MEMORY_NOT_ALLOCATED},
      {kBaseVar, kSizeVar, 0x4000000, 0x1000, kMemDecommit, STATUS_MEMORY_NOT_ALLOCATED},
      {kBaseVar, kSizeVar, 0x2000010, 0, kMemRelease, STATUS_FREE_VM_NOT_AT_BASE},
  };
  for (const Case& k : cases) {
    // The values go to the usual variables even where the case passes another pointer, so the
    // refusal in those rows is due to the pointer alone.
    st32(kBaseVar, k.base);
    st32(kSizeVar, k.size);
    EXPECT_EQ(quiet(bridge_NtFreeVirtualMemory, {k.base_ptr, k.size_ptr, k.type}), k.status)
        << std::hex << k.base << " " << k.type;
  }
}

TEST_F(MemoryTest, FreeVirtualMemoryOutsideBlocksDecommitsPages) {
  // Above the heap's top: no block there.
  fill(0x2000000, 0x3000, 0x55);
  std::string err;
  // The range 0x2000800 to 0x20017FF touches two pages, so both are zeroed and the variables
  // return 0x2000000 and 0x2000. The third page shows where it stops.
  EXPECT_EQ(nt_free(0x2000800, 0x1000, kMemDecommit, &err), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kBaseVar), 0x2000000u);
  EXPECT_EQ(ld32(kSizeVar), 0x2000u);
  EXPECT_TRUE(all(0x2000000, 0x2000, 0));
  EXPECT_TRUE(all(0x2002000, 0x1000, 0x55));
  // The message shows base and size as the caller gave them, while the running total counts the
  // rounded 8 KB. The count of 1 relies on the reset in SetUp.
  EXPECT_NE(err.find("  [KERNEL] NtFreeVirtualMemory: base=0x02000800 size=4096 type=0x4000 "
                     "(decommits=1/8 KB releases=0)\n"),
            std::string::npos)
      << err;
}

// The address is rounded down to its page, and a committed region runs from there to the end of
// RAM: 0x20123 gives base 0x20000 and size 0x3FE0000. Address 0 and the first address past RAM are
// reported as free, one page long, with no allocation protection or type.
TEST_F(MemoryTest, QueryVirtualMemory) {
  icall_code_range = {0x11000, 0x200000};
  struct Case {
    uint32_t address, base, state, size, alloc_protect, type;
  } cases[] = {
      {0, 0, 0x10000, 4096, 0, 0},
      {0x20123, 0x20000, 0x1000, 0x4000000 - 0x20000, 4, 0x20000},
      {0x3FFF000, 0x3FFF000, 0x1000, 0x1000, 4, 0x20000},
      {0x4000000, 0x4000000, 0x10000, 4096, 0, 0},
  };
  for (const Case& k : cases) {
    // The record is seven words, 28 bytes. With the pattern in place first, a word the export
    // leaves unwritten fails its check below.
    fill(kRecord, 28, 0xEE);
    EXPECT_EQ(quiet(bridge_NtQueryVirtualMemory, {k.address, kRecord}), STATUS_SUCCESS);
    EXPECT_EQ(ld32(kRecord + 0), k.base);
    // The second word, the allocation base, equals the region's base in all four cases.
    EXPECT_EQ(ld32(kRecord + 4), k.base);
    EXPECT_EQ(ld32(kRecord + 8), k.alloc_protect);
    EXPECT_EQ(ld32(kRecord + 12), k.size) << std::hex << k.address;
    EXPECT_EQ(ld32(kRecord + 16), k.state);
    EXPECT_EQ(ld32(kRecord + 20), 4u);
    EXPECT_EQ(ld32(kRecord + 24), k.type);
  }
}

}  // namespace
