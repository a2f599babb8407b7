// The memory exports on the runtime's allocators.
#include "runtime/kernel/memory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/core/dispatch.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/ext_vma.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/memory_layout.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/kernel_call.h"
#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/memory_os.h"
#include "runtime/kernel/ntstatus.h"

namespace {

// Serves the guest's memory calls: each bridge takes its arguments with kernel_arg, works on the
// guest heap, the contiguous window or the extended VMA layer, and leaves its result in g_eax. The
// virtual-memory calls for allocating, freeing and querying ask the extended VMA layer first and
// use the heap or the fixed layout only when it does not take the request. A reservation the heap
// can back only in part is recorded in a shared table, which later commits consult and heap frees
// clear. The remaining shared state is a cached switch and the counters that limit or fill
// messages.
constexpr uint32_t kPage = 4096;
constexpr uint32_t kMemCommit = 0x1000;
constexpr uint32_t kMemReserve = 0x2000;
constexpr uint32_t kMemDecommit = 0x4000;
constexpr uint32_t kMemRelease = 0x8000;
constexpr uint32_t kMemFree = 0x10000;
constexpr uint32_t kMemPrivate = 0x20000;
constexpr uint32_t kPageReadWrite = 4;
constexpr uint32_t kPageNoAccess = 1;
constexpr uint32_t kReserveFloor = 65536;  // a refused reserve is halved down to this size
// Length of the statistics record: this many bytes are cleared, and the number itself goes into
// the first field.
constexpr uint32_t kMmStatisticsSize = 36;

// --- switches, counters and message budgets (plain values: a lost update only changes output)

// RECOMP_HEAP_RECLAIM, read once: -1 unread, 0 off, 1 on.
std::atomic<int> s_reclaim{-1};

// The refusal and warning counters limit output only: the first 8 events of a kind are printed,
// while the calls go on being refused or served as before.
std::atomic<uint32_t> s_contig_refusals{0};
std::atomic<uint32_t> s_alias_warnings{0};
std::atomic<uint32_t> s_commit_refusals{0};
std::atomic<uint32_t> s_free_refusals{0};
// These three count frees that reach the last part of NtFreeVirtualMemory. Frees taken by the
// extended VMA layer, or by the reclaim path for live heap blocks, return earlier and are not
// included.
std::atomic<uint64_t> s_decommits{0};
std::atomic<uint64_t> s_releases{0};
std::atomic<uint64_t> s_decommitted_bytes{0};

// Reservations the heap could only back in part: a commit that reaches into the part that was
// never granted must fail, since those addresses belong to whatever the heap hands out next.
struct ClampedReserve {
  uint32_t base;
  // Zero marks a free slot, so a recorded reservation must have been granted at least one byte.
  uint32_t granted;
  uint32_t requested;
};
constexpr int kClampedMax = 32;
// Guards both the table and the replacement index below.
std::mutex s_clamped_lock;
ClampedReserve s_clamped[kClampedMax];
int s_clamped_next = 0;  // the oldest record is replaced when the table is full

// The switch is read on first use and cached. Two threads may both find -1 and read it, which does
// no harm because both store the result of the same lookup.
bool reclaim_on() {
  int v = s_reclaim.load(std::memory_order_relaxed);
  if (v < 0) {
    v = env_flag(EnvSwitch::kHeapReclaim) ? 1 : 0;
    s_reclaim.store(v, std::memory_order_relaxed);
  }
  return v == 1;
}

// Messages stop once the total number of kernel calls passes the budget, so long runs are not
// flooded. The contiguous allocations use half of it.
bool within_budget() { return kernel_call_total() <= kernel_log_budget(); }
bool within_half_budget() { return kernel_call_total() <= kernel_log_budget() / 2; }

// Falls back to the layout's size while the memory reports 0. The result is also used as a
// divisor, so it must not be zero.
uint32_t ram_size() {
  const size_t r = mem_ram_size();
  return r != 0 ? static_cast<uint32_t>(r) : kLayoutRamSize;
}

// The first address above the main stack. Frees below it are refused, and the physical alias of
// heap pages begins here.
uint32_t main_stack_top() {
  const MemoryLayoutInfo& l = layout_info();
  return l.main_stack_base + l.main_stack_size;
}

// Works because kPage is a power of two: 0x12345 becomes 0x12000.
uint32_t page_start(uint32_t a) { return a & ~(kPage - 1); }

// Rounds up to a whole page in 64 bits (no wrap).
uint64_t page_up(uint64_t a) { return (a + kPage - 1) & ~uint64_t{kPage - 1}; }

// Takes the first free slot. Only when none is left does it overwrite the slot at s_clamped_next
// and move that index on, wrapping from 31 to 0.
void clamped_note(uint32_t base, uint32_t granted, uint32_t requested) {
  std::lock_guard<std::mutex> hold(s_clamped_lock);
  for (ClampedReserve& r : s_clamped) {
    if (r.granted == 0) {
      r = {base, granted, requested};
      return;
    }
  }
  s_clamped[s_clamped_next] = {base, granted, requested};
  s_clamped_next = (s_clamped_next + 1) % kClampedMax;
}

void clamped_forget(uint32_t base) {
  std::lock_guard<std::mutex> hold(s_clamped_lock);
  for (ClampedReserve& r : s_clamped) {
    if (r.granted != 0 && r.base == base) r = ClampedReserve{};
  }
}

// The clamped reservation whose missing part [base + granted, base + requested) the range
// [base, base + size) touches; false when none does.
bool clamped_overlap(uint32_t base, uint32_t size, ClampedReserve* hit) {
  // The ends are computed in 64 bits, so a range reaching the top of the guest space does not wrap
  // to a small number and miss an overlap.
  const uint64_t lo = base;
  const uint64_t hi = uint64_t{base} + size;
  std::lock_guard<std::mutex> hold(s_clamped_lock);
  for (const ClampedReserve& r : s_clamped) {
    if (r.granted == 0) continue;
    // Both ranges exclude their end. With base 0x100000, 0x80000 granted and 0x100000 requested,
    // the missing part is 0x180000 to 0x200000: a commit of 0x10000 bytes at 0x170000 just fits,
    // one of 0x11000 is a hit.
    const uint64_t tail_lo = uint64_t{r.base} + r.granted;
    const uint64_t tail_hi = uint64_t{r.base} + r.requested;
    if (lo < tail_hi && tail_lo < hi) {
      *hit = r;
      return true;
    }
  }
  return false;
}

// Every guest heap free of this file goes here, so that a released reservation is forgotten.
void heap_free(uint32_t address) {
  guest_heap_free(address);
  clamped_forget(address);
}

// Clears [lo, hi) and writes nothing when hi is not above lo, so an empty range needs no check by
// the caller.
void zero_guest(uint32_t lo, uint32_t hi) {
  if (hi > lo) std::memset(guest_base + lo, 0, hi - lo);
}

}  // namespace

// Only the low byte counts and modifier bits above it are dropped: 0x102 becomes 0x02. Values not
// listed, 0x04 among them, become read-write. MmSetAddressProtect uses this, while
// NtProtectVirtualMemory passes the guest's value on unchanged.
uint32_t memory_host_protection(uint32_t guest_protect) {
  switch (guest_protect & 0xFF) {
    case 0x01:
    case 0x02:
    case 0x08:
    case 0x10:
    case 0x20:
    case 0x40:
      return guest_protect & 0xFF;
    default:
      return kPageReadWrite;
  }
}

// --- pool ---------------------------------------------------------------------------------------

// 14 (NumberOfBytes).
void bridge_ExAllocatePool() {
  GuestContext& c = guest_ctx();
  const uint32_t size = kernel_arg(c, 0);
  // The heap's result goes back as it is, so a refused allocation reaches the title as address 0.
  const uint32_t a = guest_heap_alloc(size, 16);
  if (within_budget()) {
    std::fprintf(stderr, "  [KERNEL] ExAllocatePool: size=%u \xE2\x86\x92 Xbox VA 0x%08X\n", size,
                 a);
  }
  c.g_eax = a;
}

// 15 (NumberOfBytes, Tag).
void bridge_ExAllocatePoolWithTag() {
  GuestContext& c = guest_ctx();
  const uint32_t size = kernel_arg(c, 0);
  const uint32_t tag = kernel_arg(c, 1);
  const uint32_t a = guest_heap_alloc(size, 16);
  if (within_budget()) {
    // The tag's lowest byte is printed first, so 0x64636261 reads as 'abcd'.
    std::fprintf(
        stderr,
        "  [KERNEL] ExAllocatePoolWithTag: size=%u tag='%c%c%c%c' \xE2\x86\x92 Xbox VA 0x%08X\n",
        size, static_cast<char>(tag), static_cast<char>(tag >> 8), static_cast<char>(tag >> 16),
        static_cast<char>(tag >> 24), a);
  }
  c.g_eax = a;
}

// 17 (P).
void bridge_ExFreePool() {
  GuestContext& c = guest_ctx();
  // Goes through heap_free rather than the allocator itself, so that a clamped reservation at this
  // address is forgotten as well.
  heap_free(kernel_arg(c, 0));
  c.g_eax = 0;
}

// 23 (P): bytes from P to the end of its live block.
void bridge_ExQueryPoolBlockSize() {
  GuestContext& c = guest_ctx();
  c.g_eax = guest_heap_block_size(kernel_arg(c, 0));
}

// 102: a data export that the title may call; its own address, stored in itself.
void bridge_MmGlobalData() {
  GuestContext& c = guest_ctx();
  const uint32_t at = kernel_data_base() + 0x510;
  st32(at, at);
  c.g_eax = at;
}

// --- contiguous memory --------------------------------------------------------------------------

// 165 (NumberOfBytes).
void bridge_MmAllocateContiguousMemory() {
  GuestContext& c = guest_ctx();
  const uint32_t size = kernel_arg(c, 0);
  // Limits of 0 and 0xFFFFFFFF accept any physical place; the block starts on a page.
  const uint32_t a = contig_alloc(size, kPage, 0, 0xFFFFFFFFu);
  if (within_half_budget()) {
    std::fprintf(stderr,
                 "  [KERNEL] MmAllocateContiguousMemory: size=%u \xE2\x86\x92 Xbox VA 0x%08X\n",
                 size, a);
  }
  c.g_eax = a;
}

// 166 (NumberOfBytes, LowestAcceptableAddress, HighestAcceptableAddress, Alignment,
// ProtectionType).
void bridge_MmAllocateContiguousMemoryEx() {
  GuestContext& c = guest_ctx();
  const uint32_t size = kernel_arg(c, 0);
  const uint32_t low = kernel_arg(c, 1);
  const uint32_t high = kernel_arg(c, 2);
  uint32_t align = kernel_arg(c, 3);
  const uint32_t prot = kernel_arg(c, 4);

  // The caller names the exact physical place.
  if (low != 0 && high >= low && uint64_t{high} - low + 1 <= uint64_t{size} + kPage) {
    // A request counts as pinned when the limits leave at most one page of slack. For low 0x10000
    // and size 0x3000, high may be at most 0x13FFF. A low limit of 0 goes to the ordinary search
    // below.
    const uint32_t a = kContigWindow + low;
    // Only a place inside the window is memory of the arena; anything else would be written
    // through to whatever lies beyond it.
    if (uint64_t{low} + size > kLayoutContigSize) {
      std::fprintf(stderr,
                   "  [KERNEL] MmAllocateContiguousMemoryEx: size=%u pinned phys 0x%08X lies "
                   "outside the contiguous window, refused\n",
                   size, low);
      c.g_eax = 0;
      return;
    }
    // Pages that live blocks already hold keep their contents: only free pages are zeroed
    // before they are claimed.
    const uint8_t* map = contig_page_map();
    for (uint64_t p = page_start(low); p < uint64_t{low} + size; p += kPage) {
      if (map[p / kPage] != 0) continue;
      // Cuts the page to the requested bytes. For low 0x1800 and size 0x1000, the first page is
      // cleared from 0x1800 to 0x2000 and the second from 0x2000 to 0x2800.
      const uint64_t lo = p > low ? p : low;
      const uint64_t hi = p + kPage < uint64_t{low} + size ? p + kPage : uint64_t{low} + size;
      zero_guest(kContigWindow + static_cast<uint32_t>(lo),
                 kContigWindow + static_cast<uint32_t>(hi));
    }
    contig_claim(a, size);
    if (within_half_budget()) {
      std::fprintf(stderr,
                   "  [KERNEL] MmAllocateContiguousMemoryEx: size=%u pinned phys 0x%08X -> Xbox "
                   "VA 0x%08X (zeroed)\n",
                   size, low, a);
    }
    c.g_eax = a;
    return;
  }

  // The arena is handled in pages, so a smaller alignment, including 0, is raised to one page.
  if (align < kPage) align = kPage;
  // Reversed limits describe an empty range and are refused without asking the allocator.
  if (high < low) {
    c.g_eax = 0;
    return;
  }
  const uint32_t a = contig_alloc(size, align, low, high);
  if (a == 0) {
    // The old value plus one numbers this refusal from 1, so the first 8 are described in detail.
    const uint32_t n = s_contig_refusals.fetch_add(1, std::memory_order_relaxed) + 1;
    if (n <= 8) {
      std::fprintf(stderr,
                   "  [CONTIG] refused: caller 0x%08X size=%u low=0x%08X high=0x%08X align=%u "
                   "prot=0x%X stack:",
                   c.g_kernel_ret, size, low, high, align, prot);
      // The five arguments take the first 20 bytes at the stack pointer. The loop prints the 35
      // words after them, offsets 20 to 156, to show where the request came from.
      for (uint32_t off = 20; off <= 156; off += 4)
        std::fprintf(stderr, " %08X", ld32(c.g_esp + off));
      std::fprintf(stderr, "\n");
    }
  }
  if (within_half_budget()) {
    std::fprintf(
        stderr,
        "  [KERNEL] MmAllocateContiguousMemoryEx: size=%u align=%u \xE2\x86\x92 Xbox VA 0x%08X\n",
        size, align, a);
  }
  c.g_eax = a;
}

// 171 (BaseAddress): a contiguous block, else a heap block.
void bridge_MmFreeContiguousMemory() {
  GuestContext& c = guest_ctx();
  const uint32_t a = kernel_arg(c, 0);
  // A result of 0 means that no contiguous block was freed, and only then is the address tried as
  // a heap block.
  if (contig_free(a) == 0) heap_free(a);
  c.g_eax = 0;
}

// 178 (BaseAddress, NumberOfBytes, Persist).
void bridge_MmPersistContiguousMemory() { guest_ctx().g_eax = 0; }

// 168 (NumberOfBytes, NumberOfPaddingBytes): the instance memory sits at the top of the window.
void bridge_MmClaimGpuInstanceMemory() {
  GuestContext& c = guest_ctx();
  uint32_t size = kernel_arg(c, 0);
  const uint32_t padding = kernel_arg(c, 1);
  if (padding != 0) st32(padding, 0);
  // 0xFFFFFFFF selects the default size. Used as a number it would put the result one byte past
  // the end of the window.
  if (size == 0xFFFFFFFFu) size = 0x20000;
  // Counts back from the window's end: a size of 0x5000 gives the address 0x5000 below it. Nothing
  // is allocated here.
  c.g_eax = kContigWindow + kLayoutContigSize - size;
}

// --- system memory, kernel stacks, I/O space ----------------------------------------------------

// 167 (NumberOfBytes, Protect).
void bridge_MmAllocateSystemMemory() {
  GuestContext& c = guest_ctx();
  const uint32_t size = kernel_arg(c, 0);
  uint32_t a = 0;
  // A size of 0 returns address 0 without a message; only a real refusal by the heap is reported,
  // whatever the log budget.
  if (size != 0) {
    a = guest_heap_alloc(size, kPage);
    if (a != 0) {
      zero_guest(a, a + size);
    } else {
      std::fprintf(stderr, "  [KERNEL] MmAllocateSystemMemory: %u bytes REFUSED\n", size);
    }
  }
  c.g_eax = a;
}

// 172 (BaseAddress, NumberOfBytes).
void bridge_MmFreeSystemMemory() {
  GuestContext& c = guest_ctx();
  heap_free(kernel_arg(c, 0));
  c.g_eax = 0;
}

// 169 (NumberOfBytes, DebuggerThread): the stack's top.
void bridge_MmCreateKernelStack() {
  GuestContext& c = guest_ctx();
  const uint32_t size = kernel_arg(c, 0);
  const uint32_t a = guest_heap_alloc(size, 16);
  // A stack grows downward, so the caller gets the address just past the block. Failure must be
  // tested first, or a refused allocation would return the bare size as an address.
  c.g_eax = a != 0 ? a + size : 0;
}

// 170 (KernelStackBase, KernelStackLimit): the block starts at the limit.
void bridge_MmDeleteKernelStack() {
  GuestContext& c = guest_ctx();
  // The second argument is the low end, which is the address the heap gave out. The first is the
  // top that MmCreateKernelStack returned, one past the block.
  heap_free(kernel_arg(c, 1));
  c.g_eax = 0;
}

// 177 (PhysicalAddress, NumberOfBytes, Protect): no device is mapped, only memory handed out.
void bridge_MmMapIoSpace() {
  GuestContext& c = guest_ctx();
  const uint32_t phys = kernel_arg(c, 0);
  const uint32_t size = kernel_arg(c, 1);
  // The physical address is only logged. The title gets ordinary heap memory, which MmUnmapIoSpace
  // later frees as such.
  const uint32_t a = guest_heap_alloc(size, kPage);
  std::fprintf(stderr, "  [KERNEL] MmMapIoSpace: phys=0x%08X size=%u \xE2\x86\x92 Xbox VA 0x%08X\n",
               phys, size, a);
  c.g_eax = a;
}

// 183 (BaseAddress, NumberOfBytes).
void bridge_MmUnmapIoSpace() {
  GuestContext& c = guest_ctx();
  heap_free(kernel_arg(c, 0));
  c.g_eax = 0;
}

// --- queries ------------------------------------------------------------------------------------

// 173 (BaseAddress).
void bridge_MmGetPhysicalAddress() {
  GuestContext& c = guest_ctx();
  const uint32_t a = kernel_arg(c, 0);
  const uint32_t ram = ram_size();
  // One unsigned comparison tests both ends: an address below the window wraps to a large
  // difference and fails as well.
  if (a - kContigWindow <= kLayoutContigSize - 1) {
    c.g_eax = a - kContigWindow;
  } else if (ram <= kLayoutRamSize && a >= main_stack_top() && a < ram) {
    c.g_eax = a + kLayoutRamSize;  // heap pages are reported in the high alias of RAM
  } else {
    // Addresses that are neither in the window nor aliased count as their own physical address,
    // and are noted as handed out.
    phys_page_note(a);
    c.g_eax = a;
  }
}

// 174 (VirtualAddress).
void bridge_MmIsAddressValid() { guest_ctx().g_eax = 1; }

// 175 (BaseAddress, NumberOfBytes, UnlockPages), 176 (BasePage, UnlockPage).
void bridge_MmLockUnlockBufferPages() { guest_ctx().g_eax = 0; }
void bridge_MmLockUnlockPhysicalPage() { guest_ctx().g_eax = 0; }

// 179 (VirtualAddress).
void bridge_MmQueryAddressProtect() {
  GuestContext& c = guest_ctx();
  const uint32_t a = kernel_arg(c, 0);
  uint32_t protect = 0;
  // Address 0 reports protection 0 without a query; an address the host cannot describe reports no
  // access.
  if (a != 0 && !memory_os_query_protect(guest_base + a, &protect)) protect = kPageNoAccess;
  c.g_eax = protect;
}

// 180 (BaseAddress).
void bridge_MmQueryAllocationSize() {
  GuestContext& c = guest_ctx();
  const uint32_t a = kernel_arg(c, 0);
  // The contiguous arena is asked first. An address that neither allocator knows gives 0.
  const uint32_t n = contig_block_size(a);
  c.g_eax = n != 0 ? n : guest_heap_block_size(a);
}

// 181 (MemoryStatistics).
void bridge_MmQueryStatistics() {
  GuestContext& c = guest_ctx();
  const uint32_t out = kernel_arg(c, 0);
  if (out == 0) {
    c.g_eax = STATUS_INVALID_PARAMETER;
    return;
  }
  uint64_t avail = 0;
  if (!memory_os_available_physical(&avail)) {
    c.g_eax = STATUS_UNSUCCESSFUL;
    return;
  }
  uint64_t pages = avail / kPage;
  // The record gives the total as 0x4000 pages, 64 MB, and a host usually has far more free.
  // Anything above that total is reported as 8192 pages, 32 MB, while 40 MB free is passed on as
  // 10240.
  if (pages > 0x4000) pages = 8192;
  // The whole record is cleared first, so the fields not filled below read as 0.
  zero_guest(out, out + kMmStatisticsSize);
  st32(out + 0, kMmStatisticsSize);
  st32(out + 4, 0x4000);
  st32(out + 8, static_cast<uint32_t>(pages));
  c.g_eax = STATUS_SUCCESS;
}

// 182 (BaseAddress, NumberOfBytes, NewProtect).
void bridge_MmSetAddressProtect() {
  GuestContext& c = guest_ctx();
  const uint32_t base = kernel_arg(c, 0);
  const uint32_t size = kernel_arg(c, 1);
  const uint32_t prot = kernel_arg(c, 2);
  uint32_t old = 0;
  if (base != 0)
    (void)memory_os_protect(guest_base + base, size, memory_host_protection(prot), &old);
  c.g_eax = 0;
}

// --- debug memory -------------------------------------------------------------------------------

// 374 (NumberOfBytes, Protect).
void bridge_MmDbgAllocateMemory() {
  GuestContext& c = guest_ctx();
  const uint32_t size = kernel_arg(c, 0);
  uint32_t a = 0;
  if (size != 0) {
    a = guest_heap_alloc(size, 16);
    if (a != 0) zero_guest(a, a + size);
  }
  c.g_eax = a;
}

// 375 (BaseAddress, NumberOfBytes).
void bridge_MmDbgFreeMemory() {
  GuestContext& c = guest_ctx();
  heap_free(kernel_arg(c, 0));
  c.g_eax = 0;
}

void bridge_MmDbgQueryAvailablePages() { guest_ctx().g_eax = 0x10000; }

// 377 (VirtualAddress, Opaque).
void bridge_MmDbgReleaseAddress() { guest_ctx().g_eax = 0; }

// 378 (VirtualAddress, Opaque).
void bridge_MmDbgWriteCheck() {
  GuestContext& c = guest_ctx();
  // Returns the address it was given, without writing to it or checking it.
  c.g_eax = kernel_arg(c, 0);
}

// --- virtual memory -----------------------------------------------------------------------------

// 184 (BaseAddress*, ZeroBits, RegionSize*, AllocationType, Protect).
void bridge_NtAllocateVirtualMemory() {
  GuestContext& c = guest_ctx();
  const uint32_t base_ptr = kernel_arg(c, 0);
  const uint32_t size_ptr = kernel_arg(c, 2);
  const uint32_t type = kernel_arg(c, 3);
  const uint32_t prot = kernel_arg(c, 4);
  // A null pointer reads as 0, so a missing size ends in the refusal for size 0 and a missing base
  // asks for a new block.
  uint32_t base = base_ptr != 0 ? ld32(base_ptr) : 0;
  uint32_t size = size_ptr != 0 ? ld32(size_ptr) : 0;
  if (within_budget()) {
    std::fprintf(stderr,
                 "  [KERNEL] NtAllocateVirtualMemory: base=0x%08X size=%u type=0x%X prot=0x%X\n",
                 base, size, type, prot);
  }

  if (base_ptr != 0 && size_ptr != 0) {
    uint32_t status = 0;
    // The extended layer works on copies, so base and size are still the caller's values if it
    // declines. When it returns true it has decided the call, and the guest's words are updated
    // only if the status is success.
    uint32_t b = base;
    uint32_t s = size;
    if (ext_vma_allocate(&b, &s, type, prot, &status)) {
      if (within_budget()) {
        std::fprintf(stderr,
                     "  [KERNEL] NtAllocateVirtualMemory (extended VMA): base=0x%08X size=%u "
                     "status=0x%08X\n",
                     b, s, status);
      }
      if (status == STATUS_SUCCESS) {
        st32(base_ptr, b);
        st32(size_ptr, s);
      }
      c.g_eax = status;
      return;
    }
  }

  if (size == 0) {
    c.g_eax = STATUS_INVALID_PAGE_PROTECTION;
    return;
  }
  const uint32_t ram = ram_size();
  // The counter moves only for bases at or above the end of RAM. This is a warning alone: the
  // request carries on below.
  if (base >= ram && s_alias_warnings.fetch_add(1, std::memory_order_relaxed) < 8) {
    std::fprintf(stderr,
                 "  [KERNEL] WARNING: allocation at 0x%08X is above %u MB mapped; it aliases "
                 "0x%08X\n",
                 base, ram >> 20, base % ram);
  }

  // A null base or the reserve flag means a new block. The heap chooses its address, and a base
  // the caller asked for is not honoured; the caller learns the real one through base_ptr.
  if (base == 0 || (type & kMemReserve) != 0) {
    // True for type 0x2000 and false for 0x3000. Only a reservation without commit may fall back
    // to the other sources below, because a committing caller expects the full size at once.
    const bool pure_reserve = (type & (kMemReserve | kMemCommit)) == kMemReserve;
    uint32_t a = guest_heap_alloc(size, kPage);
    if (a == 0) {
      if (!pure_reserve) {
        c.g_eax = STATUS_NO_MEMORY;
        return;
      }
      // The bump allocator may still back the full size, so it is tried before the request is cut
      // down.
      a = vm_bump_alloc(size, kPage);
      if (a == 0) {
        uint32_t s = size;
        // Halves until the heap accepts or the size is no longer above the floor: 1 MB is tried as
        // 512, 256, 128 and 64 KB.
        while (a == 0 && s > kReserveFloor) {
          s /= 2;
          a = guest_heap_alloc(s, kPage);
        }
        if (a == 0) {
          c.g_eax = STATUS_NO_MEMORY;
          return;
        }
        std::fprintf(stderr,
                     "  [KERNEL] NtAllocateVirtualMemory: reserve of %u clamped to %u (heap "
                     "cannot back the full range)\n",
                     size, s);
        // Must run before size is overwritten, since the record needs both the requested and the
        // granted size. The reduced size is then written back to the guest.
        clamped_note(a, s, size);
        size = s;
      }
    }
    if (base_ptr != 0) st32(base_ptr, a);
    if (size_ptr != 0) st32(size_ptr, size);
    c.g_eax = STATUS_SUCCESS;
    return;
  }

  // A commit inside an earlier reservation: the reservation's memory is already there. A commit
  // that reaches past what a clamped reservation was given would have nothing behind it.
  ClampedReserve r{};
  if (clamped_overlap(base, size, &r)) {
    if (s_commit_refusals.fetch_add(1, std::memory_order_relaxed) < 8) {
      std::fprintf(stderr,
                   "  [KERNEL] NtAllocateVirtualMemory: commit at 0x%08X size=%u reaches past "
                   "reservation 0x%08X (clamped to %u of %u bytes), refused\n",
                   base, size, r.base, r.granted, r.requested);
    }
    c.g_eax = STATUS_NO_MEMORY;
    return;
  }
  if (within_budget()) {
    std::fprintf(stderr, "  [KERNEL] \xE2\x86\x92 MEM_COMMIT on existing region 0x%08X, no-op\n",
                 base);
  }
  // The commit does nothing to the memory and leaves the caller's base and size words as they
  // were.
  c.g_eax = STATUS_SUCCESS;
}

namespace {

// The three refusals of NtFreeVirtualMemory share one budget of 8 lines.
bool free_refusal_printed() { return s_free_refusals.fetch_add(1, std::memory_order_relaxed) < 8; }

}  // namespace

// 199 (BaseAddress*, RegionSize*, FreeType).
void bridge_NtFreeVirtualMemory() {
  // Works in three stages: the extended layer, then live heap blocks when reclaiming is on, then a
  // stricter path that checks type, size and address itself. The first stage that takes the
  // request answers it.
  GuestContext& c = guest_ctx();
  const uint32_t base_ptr = kernel_arg(c, 0);
  const uint32_t size_ptr = kernel_arg(c, 1);
  const uint32_t type = kernel_arg(c, 2);

  if (base_ptr != 0 && size_ptr != 0) {
    uint32_t b = ld32(base_ptr);
    uint32_t s = ld32(size_ptr);
    uint32_t status = 0;
    if (ext_vma_free(&b, &s, type, &status)) {
      if (status == STATUS_SUCCESS) {
        st32(base_ptr, b);
        st32(size_ptr, s);
      }
      c.g_eax = status;
      return;
    }
  }

  // A live heap block.
  if (reclaim_on() && base_ptr != 0 && size_ptr != 0) {
    const uint32_t a = ld32(base_ptr);
    // Bytes from the address to the end of its live block, so 0 means there is none and the
    // request goes on to the checks below.
    const uint32_t f = guest_heap_block_size(a);
    if (f != 0) {
      // Inside one block the previous byte has exactly one more byte left. With a block of 0x100
      // at 0x1000, address 0x1010 has 0xF0 left and 0x100F has 0xF1. The last byte of a
      // neighbouring block has 1 left, which can never equal f + 1.
      const bool inside = a != 0 && guest_heap_block_size(a - 1) == f + 1;
      if ((type & kMemRelease) != 0) {
        if (inside) {
          c.g_eax = STATUS_FREE_VM_NOT_AT_BASE;
          return;
        }
        // The whole block goes, whatever size the caller gave. Its length f was read beforehand,
        // since a freed block no longer has one.
        heap_free(a);
        st32(size_ptr, f);
        c.g_eax = STATUS_SUCCESS;
        return;
      }
      uint32_t len = ld32(size_ptr);
      // A length of 0, or one past the block, means everything up to the block's end.
      if (len == 0 || len > f) len = f;
      const uint32_t ps = page_start(a);
      // Rounds down to the page only if the page's start lies in the same block. For 0x5010 with
      // 0xFF0 bytes left, 0x5000 must have 0x1000 left; otherwise clearing starts at the address
      // itself and spares whatever comes before the block.
      const uint32_t start = guest_heap_block_size(ps) == f + (a - ps) ? ps : a;
      uint64_t end = page_up(uint64_t{a} + len);
      // Rounding up may pass the block's end, so the end is cut there to keep the next block's
      // contents.
      if (end > uint64_t{a} + f) end = uint64_t{a} + f;
      // The block stays allocated and is only cleared. A later commit here is a no-op that clears
      // nothing, so the zeros must be written now.
      zero_guest(start, static_cast<uint32_t>(end));
      st32(base_ptr, start);
      st32(size_ptr, static_cast<uint32_t>(end - start));
      c.g_eax = STATUS_SUCCESS;
      return;
    }
  }

  if (base_ptr == 0 || size_ptr == 0 || !guest_range_valid(base_ptr, 4) ||
      !guest_range_valid(size_ptr, 4)) {
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return;
  }
  const uint32_t base = ld32(base_ptr);
  const uint32_t size = ld32(size_ptr);
  // The type must match exactly: 0x8000 with size 0, or 0x4000 with any size. Both flags together
  // are refused.
  const bool release = type == kMemRelease && size == 0;
  if (type != kMemDecommit && !release) {
    if (free_refusal_printed()) {
      std::fprintf(stderr,
                   "  [KERNEL] NtFreeVirtualMemory: base=0x%08X size=%u type=0x%X refused (bad "
                   "type/size)\n",
                   base, size, type);
    }
    c.g_eax = STATUS_INVALID_PARAMETER_2;
    return;
  }
  const uint32_t ram = ram_size();
  const uint32_t ps = page_start(base);
  if (ps < main_stack_top() || ps >= ram) {
    if (free_refusal_printed()) {
      std::fprintf(stderr,
                   "  [KERNEL] NtFreeVirtualMemory: base=0x%08X type=0x%X outside guest memory\n",
                   base, type);
    }
    c.g_eax = STATUS_MEMORY_NOT_ALLOCATED;
    return;
  }

  const uint32_t block = guest_heap_block_size(base);
  // Uses the same one-more-byte test on the preceding address; the check for 0 keeps base - 1 from
  // wrapping.
  const bool starts_block =
      block != 0 && (base == 0 || guest_heap_block_size(base - 1) != block + 1);
  uint32_t length = 0;
  if (release) {
    // A release needs a page-aligned base that is not in the middle of a live block. An aligned
    // address with no live block passes and reports a length of 0.
    if (base != ps || (block != 0 && !starts_block)) {
      if (free_refusal_printed()) {
        std::fprintf(stderr,
                     "  [KERNEL] NtFreeVirtualMemory: base=0x%08X release inside a block refused\n",
                     base);
      }
      c.g_eax = STATUS_FREE_VM_NOT_AT_BASE;
      return;
    }
    // Read before the free, for the same reason as above.
    length = starts_block ? block : 0;
    heap_free(base);
    s_releases.fetch_add(1, std::memory_order_relaxed);
  } else {
    // With base 0x1234010 and size 0x1000 the end is 0x1236000, so two pages starting at 0x1234000
    // are cleared. Size 0 runs to the end of the live block, if there is one.
    uint64_t end = page_up(uint64_t{base} + (size != 0 ? size : block));
    if (end > ram) end = ram;
    const uint32_t ps_block = guest_heap_block_size(ps);
    if (ps_block != 0 && end > uint64_t{ps} + ps_block) end = uint64_t{ps} + ps_block;
    // Keeps the subtraction below from going negative after the cuts.
    if (end < ps) end = ps;
    zero_guest(ps, static_cast<uint32_t>(end));
    length = static_cast<uint32_t>(end - ps);
    s_decommits.fetch_add(1, std::memory_order_relaxed);
    s_decommitted_bytes.fetch_add(length, std::memory_order_relaxed);
  }
  // The guest gets back the page-rounded base and the length actually covered, not its own values.
  st32(base_ptr, ps);
  st32(size_ptr, length);

  const uint64_t decommits = s_decommits.load(std::memory_order_relaxed);
  const uint64_t releases = s_releases.load(std::memory_order_relaxed);
  const uint64_t n = decommits + releases;
  // Past the log budget the first four frees are still reported, then every 16384th, so the totals
  // stay visible in long runs.
  if (within_budget() || n <= 4 || n % 16384 == 0) {
    std::fprintf(stderr,
                 "  [KERNEL] NtFreeVirtualMemory: base=0x%08X size=%u type=0x%X "
                 "(decommits=%lu/%llu KB releases=%lu)\n",
                 base, size, type, static_cast<unsigned long>(decommits),
                 static_cast<unsigned long long>(s_decommitted_bytes.load() / 1024),
                 static_cast<unsigned long>(releases));
  }
  c.g_eax = STATUS_SUCCESS;
}

// 204 (BaseAddress*, RegionSize*, NewProtect, OldProtect*).
void bridge_NtProtectVirtualMemory() {
  GuestContext& c = guest_ctx();
  const uint32_t base_ptr = kernel_arg(c, 0);
  const uint32_t size_ptr = kernel_arg(c, 1);
  const uint32_t prot = kernel_arg(c, 2);
  const uint32_t old_ptr = kernel_arg(c, 3);
  const uint32_t base = base_ptr != 0 ? ld32(base_ptr) : 0;
  const uint32_t size = size_ptr != 0 ? ld32(size_ptr) : 0;
  uint32_t old = 0;
  // A null base and a change the host refuses give the same status, and the old protection is
  // written only on success.
  if (base == 0 || !memory_os_protect(guest_base + base, size, prot, &old)) {
    c.g_eax = STATUS_ACCESS_VIOLATION;
    return;
  }
  if (old_ptr != 0) st32(old_ptr, old);
  c.g_eax = STATUS_SUCCESS;
}

// 217 (BaseAddress, MemoryInformation).
void bridge_NtQueryVirtualMemory() {
  GuestContext& c = guest_ctx();
  const uint32_t address = kernel_arg(c, 0);
  const uint32_t out = kernel_arg(c, 1);
  if (out == 0) {
    c.g_eax = STATUS_INVALID_PARAMETER;
    return;
  }
  ExtVmaInfo info{};
  // When the extended layer has no answer, one is built from the fixed layout: committed from the
  // start of the code range to the end of RAM, free elsewhere.
  if (!ext_vma_query(address, &info)) {
    const uint32_t g = page_start(address);
    const uint32_t code_lo = icall_code_range.lo;
    info = {g, g, kPageReadWrite, 0, 0, kPageReadWrite, kMemPrivate};
    if (g >= code_lo && g < kLayoutRamSize) {
      info.state = kMemCommit;
      // Runs from the queried page to the end of RAM, so a caller that adds it to the base lands
      // exactly on that end.
      info.region_size = kLayoutRamSize - g;
    } else {
      info.state = kMemFree;
      info.allocation_protect = 0;
      info.type = 0;
      // Free space is reported one page at a time by default. With the extended layer on, the gap
      // below the code runs up to its start and the space above the user range runs to the top, so
      // a scan crosses either in one step.
      info.region_size = kPage;
      if (ext_vma_enabled()) {
        if (g < code_lo) {
          info.region_size = code_lo - g;
        } else if (g >= kLayoutUserSpaceEnd) {
          info.region_size = 0xFFFFFFFFu - g;
        }
      }
    }
    if (within_budget()) {
      std::fprintf(stderr, "  [KERNEL] NtQueryVirtualMemory: base=0x%08X -> state=0x%X size=%u\n",
                   address, info.state, info.region_size);
    }
  }
  // This list fixes the guest's record as seven 32-bit words at offsets 0 to 24, independent of
  // how ExtVmaInfo is laid out.
  const uint32_t fields[7] = {info.base_address, info.allocation_base, info.allocation_protect,
                              info.region_size,  info.state,           info.protect,
                              info.type};
  for (int i = 0; i < 7; ++i) st32(out + 4u * static_cast<uint32_t>(i), fields[i]);
  c.g_eax = STATUS_SUCCESS;
}

// The table is static, so the returned span stays valid for the life of the program. Rows are in
// ascending ordinal order, and expect_bridge_table in the test helpers compares them by position.
std::span<const KernelBridgeEntry> kernel_bridges_memory() {
  static const KernelBridgeEntry table[] = {
      {14, bridge_ExAllocatePool},
      {15, bridge_ExAllocatePoolWithTag},
      {17, bridge_ExFreePool},
      {23, bridge_ExQueryPoolBlockSize},
      {102, bridge_MmGlobalData},
      {165, bridge_MmAllocateContiguousMemory},
      {166, bridge_MmAllocateContiguousMemoryEx},
      {167, bridge_MmAllocateSystemMemory},
      {168, bridge_MmClaimGpuInstanceMemory},
      {169, bridge_MmCreateKernelStack},
      {170, bridge_MmDeleteKernelStack},
      {171, bridge_MmFreeContiguousMemory},
      {172, bridge_MmFreeSystemMemory},
      {173, bridge_MmGetPhysicalAddress},
      {174, bridge_MmIsAddressValid},
      {175, bridge_MmLockUnlockBufferPages},
      {176, bridge_MmLockUnlockPhysicalPage},
      {177, bridge_MmMapIoSpace},
      {178, bridge_MmPersistContiguousMemory},
      {179, bridge_MmQueryAddressProtect},
      {180, bridge_MmQueryAllocationSize},
      {181, bridge_MmQueryStatistics},
      {182, bridge_MmSetAddressProtect},
      {183, bridge_MmUnmapIoSpace},
      {184, bridge_NtAllocateVirtualMemory},
      {199, bridge_NtFreeVirtualMemory},
      {204, bridge_NtProtectVirtualMemory},
      {217, bridge_NtQueryVirtualMemory},
      {374, bridge_MmDbgAllocateMemory},
      {375, bridge_MmDbgFreeMemory},
      {376, bridge_MmDbgQueryAvailablePages},
      {377, bridge_MmDbgReleaseAddress},
      {378, bridge_MmDbgWriteCheck},
  };
  return table;
}

void memory_reset_for_test() {
  // Back to unread, so the next call of reclaim_on looks at the environment again and a test can
  // change the switch.
  s_reclaim.store(-1);
  s_contig_refusals.store(0);
  s_alias_warnings.store(0);
  s_commit_refusals.store(0);
  s_free_refusals.store(0);
  s_decommits.store(0);
  s_releases.store(0);
  s_decommitted_bytes.store(0);
  std::lock_guard<std::mutex> hold(s_clamped_lock);
  for (ClampedReserve& r : s_clamped) r = ClampedReserve{};
  s_clamped_next = 0;
}
