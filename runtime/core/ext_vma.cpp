// Extended virtual memory: the page table and the allocate, free and query calls over it.
#include "runtime/core/ext_vma.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/core/env_switches.h"
#include "runtime/core/guest_memory.h"

namespace {

constexpr uint32_t kPage = 0x1000;
constexpr uint32_t kGranule = 0x10000;  // reservations start on 64 KB

// One record per 4 KB page from start to end.
struct PageRecord {
  uint32_t allocation_base;  // guest address of the reservation it belongs to; 0 = free
  uint16_t state;            // 0 free, kVmaMemCommit, kVmaMemReserve
  uint16_t protect;          // 0 while only reserved
  uint32_t allocation_protect;
};
static_assert(sizeof(PageRecord) == 12, "12-byte page records");

// The table and the records are guarded by g_lock. The bounds are written by ext_vma_init before
// g_enabled is published and stay fixed until ext_vma_free_all.
std::mutex g_lock;
PageRecord* g_table = nullptr;
std::atomic<bool> g_enabled{false};
// Null until ext_vma_init succeeds and again after ext_vma_free_all; host() then works from
// guest_base instead.
uint8_t* g_host_base = nullptr;
uint32_t g_lower = 0;  // requests below this are declined
uint32_t g_start = 0;
uint32_t g_end = 0;
size_t g_reserved_size = 0;

// Needs g_start <= a < g_end, which is not checked here. With g_start 0x74000000, address
// 0x74012345 gives index 0x12.
PageRecord& record(uint32_t a) { return g_table[(a - g_start) / kPage]; }

uint8_t* host(uint32_t a) { return (g_host_base != nullptr ? g_host_base : guest_base) + a; }

// Runs with g_lock held. Every check, and the host commit, comes before the first record is
// written, so a failing call leaves the records, *base and *size as they were.
uint32_t allocate_locked(uint32_t* base, uint32_t* size, uint32_t type, uint32_t protect) {
  const uint32_t b = *base;
  const uint32_t s = *size;
  // A base at or past kVmaUserSpaceEnd passes this test and gets kVmaInvalidParameter from the
  // checks below instead.
  if (b < g_start || (b >= g_end && b < kVmaUserSpaceEnd)) return kVmaConflictingAddresses;
  const bool reserve = (type & kVmaMemReserve) != 0;
  const bool commit = (type & kVmaMemCommit) != 0;
  if (s == 0 || (!reserve && !commit)) return kVmaInvalidParameter;
  // For b = 0x74012345 and s = 0x1000, a reservation starts at 0x74010000 and a plain commit at
  // 0x74012000. Both end at 0x74014000, so *size comes back as 0x4000 or 0x2000.
  const uint32_t g = b & ~((reserve ? kGranule : kPage) - 1);
  // Rounding down to 64 KB can land below g_start when g_start is not itself on 64 KB; record()
  // would then index outside the table.
  if (g < g_start) return kVmaInvalidParameter;
  // In 64 bits: a size that wraps past 4 GB must not come out as a small range.
  const uint64_t h = (uint64_t{b} + s + (kPage - 1)) & ~uint64_t{kPage - 1};
  if (h > g_end || h <= g) return kVmaInvalidParameter;
  const uint32_t high = static_cast<uint32_t>(h);

  if (!reserve) {
    const uint32_t owner = record(g).allocation_base;
    if (owner == 0) return kVmaConflictingAddresses;
    // A commit may not run across two reservations or into free pages. Pages already committed are
    // accepted, keep their contents and take the new protection.
    for (uint32_t p = g; p < high; p += kPage) {
      if (record(p).allocation_base != owner) return kVmaConflictingAddresses;
    }
    if (!guest_vmem(g, high)) return kVmaNoMemory;
    for (uint32_t p = g; p < high; p += kPage) {
      record(p).state = kVmaMemCommit;
      record(p).protect = static_cast<uint16_t>(protect);
    }
  } else {
    // Only the start is on 64 KB; the end is on 4 KB. Pages left over in the last 64 KB unit stay
    // free, but a new reservation there rounds down onto this one and conflicts.
    for (uint32_t p = g; p < high; p += kPage) {
      if (record(p).allocation_base != 0) return kVmaConflictingAddresses;
    }
    if (commit && !guest_vmem(g, high)) return kVmaNoMemory;
    for (uint32_t p = g; p < high; p += kPage) {
      PageRecord& r = record(p);
      r.allocation_base = g;
      r.allocation_protect = protect;
      r.state = commit ? kVmaMemCommit : kVmaMemReserve;
      r.protect = commit ? static_cast<uint16_t>(protect) : 0;
    }
  }
  *base = g;
  *size = high - g;
  return kVmaSuccess;
}

// Runs with g_lock held and checks the whole range before changing a page. *base and *size are
// written only on success.
uint32_t free_locked(uint32_t* base, uint32_t* size, uint32_t type) {
  const uint32_t b = *base;
  const uint32_t s = *size;
  if (b < g_start || b >= g_end) return kVmaInvalidParameter;
  const uint32_t owner = record(b).allocation_base;
  if (owner == 0) return kVmaInvalidParameter;
  const uint32_t d = b & ~(kPage - 1);
  uint32_t e = d;
  if (type == kVmaMemRelease) {
    // A release takes the whole reservation: size 0 and its exact base. The walk ends at the first
    // page with another allocation_base, so a reservation directly behind it is untouched.
    if (s != 0 || b != owner) return kVmaInvalidParameter;
    while (e < g_end && record(e).allocation_base == owner) e += kPage;
  } else if (type == kVmaMemDecommit) {
    if (s == 0) return kVmaInvalidParameter;
    // Each page the range touches is decommitted: b = 0x74012800 with s = 0x1000 covers two pages,
    // 0x74012000 up to 0x74014000.
    const uint64_t h = (uint64_t{b} + s + (kPage - 1)) & ~uint64_t{kPage - 1};
    if (h > g_end) return kVmaInvalidParameter;
    e = static_cast<uint32_t>(h);
    for (uint32_t p = d; p < e; p += kPage) {
      if (record(p).allocation_base != owner) return kVmaInvalidParameter;
    }
  } else {
    return kVmaInvalidParameter;
  }
  for (uint32_t p = d; p < e; p += kPage) {
    PageRecord& r = record(p);
    // Must come before the record is reset, since it depends on the old state. Pages that were
    // never committed have no access on the host, and writing to them would fault.
    if (r.state == kVmaMemCommit) std::memset(host(p), 0, kPage);
    if (type == kVmaMemRelease) {
      r = PageRecord{};
    } else {
      // allocation_base and allocation_protect stay, so the pages still belong to the reservation
      // and can be committed again.
      r.state = kVmaMemReserve;
      r.protect = 0;
    }
  }
  *base = d;
  *size = e - d;
  return kVmaSuccess;
}

// A reserved region without records: the mirror area below the tracked range, or the host's
// occupied space above it.
ExtVmaInfo untracked_region(uint32_t low, uint32_t high) {
  // The region is reported from its low end, whichever address inside it was asked about.
  return ExtVmaInfo{low, low, 0, high - low, kVmaMemReserve, 0, kVmaMemPrivate};
}

}  // namespace

bool ext_vma_init(uint8_t* host_base, uint32_t ram_size, uint32_t start) {
  if (g_enabled.load(std::memory_order_acquire)) return true;
  if (!env_flag(EnvSwitch::kExtVma)) return false;
  // Keeps the subtraction kVmaUserSpaceEnd - start below from wrapping.
  if (start >= kVmaUserSpaceEnd) {
    std::fprintf(stderr,
                 "  Extended VMA: the mirrors reach 0x%llX, past user space; nothing above them "
                 "to track\n",
                 static_cast<unsigned long long>(start));
    return false;
  }
  uint8_t* at = host_base + start;
  unsigned long error = 0;
  size_t free_bytes = ext_vma_host_free_bytes(at, kVmaUserSpaceEnd - start, &error);
  size_t size = free_bytes & ~size_t{kGranule - 1};
  if (size == 0 || !ext_vma_host_reserve(at, size, &error)) {
    std::fprintf(stderr,
                 "  Extended VMA: could not reserve host memory at %p (error %lu); the tracker "
                 "stays off\n",
                 static_cast<void*>(at), error);
    return false;
  }
  // Zeroed records mean every page starts out free.
  auto* table = static_cast<PageRecord*>(std::calloc(size / kPage, sizeof(PageRecord)));
  if (table == nullptr) {
    ext_vma_host_release(at, size);
    std::fprintf(stderr, "  Extended VMA: out of memory for the page table\n");
    return false;
  }
  const uint32_t end = start + static_cast<uint32_t>(size);
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_table = table;
    g_host_base = host_base;
    g_lower = ram_size;
    g_start = start;
    g_end = end;
    g_reserved_size = size;
  }
  std::fprintf(stderr, "  Extended VMA: reserved %u MB at %p, guest 0x%08X..0x%08X%s\n",
               static_cast<unsigned>(size >> 20), static_cast<void*>(at), start, end,
               end < kVmaUserSpaceEnd ? " (the host has something above that)" : "");
  // Pairs with the acquire load in ext_vma_enabled: a thread that sees true also sees the bounds,
  // which are read without the lock.
  g_enabled.store(true, std::memory_order_release);
  return true;
}

bool ext_vma_enabled() { return g_enabled.load(std::memory_order_acquire); }

// True means the request was answered, even when *status is an error. A base from g_lower up to
// g_start is answered with kVmaConflictingAddresses.
bool ext_vma_allocate(uint32_t* base, uint32_t* size, uint32_t type, uint32_t protect,
                      uint32_t* status) {
  if (!ext_vma_enabled() || *base < g_lower) return false;
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_table == nullptr) return false;
  *status = allocate_locked(base, size, type, protect);
  return true;
}

bool ext_vma_free(uint32_t* base, uint32_t* size, uint32_t type, uint32_t* status) {
  if (!ext_vma_enabled() || *base < g_lower) return false;
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_table == nullptr) return false;
  *status = free_locked(base, size, type);
  return true;
}

bool ext_vma_query(uint32_t address, ExtVmaInfo* out) {
  if (!ext_vma_enabled() || address < g_lower || address >= kVmaUserSpaceEnd) return false;
  if (address < g_start) {
    *out = untracked_region(g_lower, g_start);
    return true;
  }
  if (address >= g_end) {
    *out = untracked_region(g_end, kVmaUserSpaceEnd);
    return true;
  }
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_table == nullptr) return false;
  const uint32_t x = address & ~(kPage - 1);
  const PageRecord first = record(x);
  uint32_t e = x + kPage;
  // Extends the region over following pages with the same owner, state and protection. It counts
  // from the page asked about, not from the start of the run.
  while (e < g_end) {
    const PageRecord& r = record(e);
    if (r.allocation_base != first.allocation_base || r.state != first.state ||
        r.protect != first.protect) {
      break;
    }
    e += kPage;
  }
  // Free is 0 in the records because kVmaMemFree (0x10000) does not fit the 16-bit state.
  const bool is_free = first.state == 0;
  *out = ExtVmaInfo{x,
                    first.allocation_base,
                    first.allocation_protect,
                    e - x,
                    is_free ? kVmaMemFree : first.state,
                    first.protect,
                    is_free ? 0 : kVmaMemPrivate};
  return true;
}

// Takes no lock: allocate_locked calls it with g_lock held, and std::mutex is not recursive. The
// page records are left to the caller.
bool guest_vmem(uint32_t low, uint32_t high) {
  if (high <= low) return true;
  uint8_t* at = host(low);
  const uint32_t bytes = high - low;
  unsigned long error = 0;
  if (ext_vma_host_commit(at, bytes, &error)) return true;
  std::fprintf(stderr, "guest_vmem: failed to commit %p (%u bytes, error %lu)\n",
               static_cast<void*>(at), bytes, error);
  return false;
}

void ext_vma_free_all() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_enabled.store(false, std::memory_order_release);
  if (g_table != nullptr) {
    ext_vma_host_release(g_host_base + g_start, g_reserved_size);
    std::free(g_table);
  }
  // The bounds stay as they were: a call that saw the tracker on just before this finds the table
  // gone under the lock and declines; ext_vma_init sets them anew.
  g_table = nullptr;
  g_host_base = nullptr;
  g_reserved_size = 0;
}
