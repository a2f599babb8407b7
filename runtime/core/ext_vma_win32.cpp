// Host side of the extended virtual memory on Windows: a no-access reservation whose pages are
// committed as the title commits them.
#include <windows.h>

#include <cstdint>

#include "runtime/core/ext_vma.h"

// Walks the regions from `at` until one is not free or the limit is reached. The error is set only
// when the result is 0.
size_t ext_vma_host_free_bytes(uint8_t* at, size_t limit, unsigned long* error) {
  size_t total = 0;
  while (total < limit) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(at + total, &info, sizeof info) == 0) {
      if (total == 0) *error = GetLastError();
      break;
    }
    if (info.State != MEM_FREE) {
      if (total == 0) *error = ERROR_INVALID_ADDRESS;
      break;
    }
    // Measured from `at`, since BaseAddress is rounded down to a page; the cap keeps the total
    // within limit.
    const size_t region_end =
        static_cast<size_t>(static_cast<uint8_t*>(info.BaseAddress) + info.RegionSize - at);
    total = region_end < limit ? region_end : limit;
  }
  return total;
}

bool ext_vma_host_reserve(uint8_t* at, size_t size, unsigned long* error) {
  void* p = VirtualAlloc(at, size, MEM_RESERVE, PAGE_NOACCESS);
  if (p == at) return true;
  *error = GetLastError();
  // Windows rounds a reservation's base down to its 64 KB granularity, so it can succeed
  // elsewhere; such a reservation is given back.
  if (p != nullptr) {
    VirtualFree(p, 0, MEM_RELEASE);
    *error = ERROR_INVALID_ADDRESS;
  }
  return false;
}

bool ext_vma_host_commit(uint8_t* at, size_t size, unsigned long* error) {
  if (VirtualAlloc(at, size, MEM_COMMIT, PAGE_READWRITE) != nullptr) return true;
  *error = GetLastError();
  return false;
}

// MEM_RELEASE demands size 0 and the reservation's base, and frees the whole reservation.
void ext_vma_host_release(uint8_t* at, size_t /*size*/) { VirtualFree(at, 0, MEM_RELEASE); }
