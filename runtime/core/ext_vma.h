// Extended virtual memory: real, separately committed guest memory above the RAM mirrors.
//
// Guest RAM and its 28 mirrors fill guest 0 .. 0x74000000. Above them, up to the end of the
// console's user space (0x7FFE0000), a title may reserve and commit virtual memory of its own.
// With RECOMP_EXT_VMA set the layout reserves that host range (no access) and this module keeps
// a page table of what the title reserved and committed there, answering the kernel's virtual
// memory allocate, free and query calls for base addresses in and around it. Everything it
// declines is left to the caller.
//
// Committed host pages are never decommitted while the process runs: a decommit or release
// zeroes them and only changes the records, so a later commit of the same pages reads zeros.
//
// This header has no Windows type; the host side (reserve, commit, release, measuring the free
// host range) sits behind the small seam at the end, with a Windows and a POSIX implementation.
#pragma once

#include <cstddef>
#include <cstdint>

// Statuses towards the guest.
inline constexpr uint32_t kVmaSuccess = 0;
inline constexpr uint32_t kVmaInvalidParameter = 0xC000000D;
inline constexpr uint32_t kVmaNoMemory = 0xC0000017;
inline constexpr uint32_t kVmaConflictingAddresses = 0xC0000018;

// Allocation and free types, page states and the page type, as the console names them.
inline constexpr uint32_t kVmaMemCommit = 0x1000;
inline constexpr uint32_t kVmaMemReserve = 0x2000;
inline constexpr uint32_t kVmaMemDecommit = 0x4000;
inline constexpr uint32_t kVmaMemRelease = 0x8000;
inline constexpr uint32_t kVmaMemFree = 0x10000;
inline constexpr uint32_t kVmaMemPrivate = 0x20000;

inline constexpr uint32_t kVmaUserSpaceEnd = 0x7FFE0000;

// The console's memory-information record, as the query export copies it to the guest.
struct ExtVmaInfo {
  uint32_t base_address;
  uint32_t allocation_base;
  uint32_t allocation_protect;
  uint32_t region_size;
  uint32_t state;  // kVmaMemCommit, kVmaMemReserve or kVmaMemFree
  uint32_t protect;
  uint32_t type;  // kVmaMemPrivate, or 0 for free pages
};
static_assert(sizeof(ExtVmaInfo) == 28, "seven u32 in the console's order");

// Sets the tracker up over the host range at host_base + start (start = end of the mirrors,
// ram_size = the lower bound below which requests are declined). Reads RECOMP_EXT_VMA: unset,
// nothing happens (false). Measures the free host space above host_base + start (up to guest
// 0x7FFE0000), reserves it no-access in 64 KB units and allocates the page table. Lines on
// standard error. True when the tracker is (already) on.
bool ext_vma_init(uint8_t* host_base, uint32_t ram_size, uint32_t start);
// True while the page table exists.
bool ext_vma_enabled();

// NtAllocateVirtualMemory for the tracked range. Returns false (declined) when the tracker is off
// or *base is below the lower bound; otherwise true with *status, and on success *base and *size
// rounded (reservations to 64 KB, commits to 4 KB, the end up to 4 KB).
bool ext_vma_allocate(uint32_t* base, uint32_t* size, uint32_t type, uint32_t protect,
                      uint32_t* status);
// NtFreeVirtualMemory for the tracked range (release or decommit); the same declining rule.
bool ext_vma_free(uint32_t* base, uint32_t* size, uint32_t type, uint32_t* status);
// NtQueryVirtualMemory: false when the tracker is off or address is below the lower bound or at
// or above 0x7FFE0000.
bool ext_vma_query(uint32_t address, ExtVmaInfo* out);

// Commits the host pages behind guest [low, high) read-write (host base as given to
// ext_vma_init). On failure prints "guest_vmem: failed to commit ..." and returns false.
bool guest_vmem(uint32_t low, uint32_t high);

// Releases the host range and the page table (layout shutdown); ext_vma_init may run again.
void ext_vma_free_all();

// --- host side ------------------------------------------------------------------------------
// Bytes of free host address space from `at` upwards over free regions only, at most limit;
// when none, *error gets the host's reason.
size_t ext_vma_host_free_bytes(uint8_t* at, size_t limit, unsigned long* error);
// Reserves [at, at + size) without access, at exactly that address.
bool ext_vma_host_reserve(uint8_t* at, size_t size, unsigned long* error);
// Commits zeroed read-write memory over [at, at + size) inside a reservation; pages already
// committed keep their contents.
bool ext_vma_host_commit(uint8_t* at, size_t size, unsigned long* error);
// Releases a reservation made by ext_vma_host_reserve.
void ext_vma_host_release(uint8_t* at, size_t size);
