// Host side of the extended virtual memory on POSIX systems: anonymous no-access mappings made
// readable and writable page range by page range.
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "runtime/core/ext_vma.h"

size_t ext_vma_host_free_bytes(uint8_t* at, size_t limit, unsigned long* error) {
  // The process's mappings, in address order: the free space ends at the first one above `at`.
  const auto from = reinterpret_cast<uintptr_t>(at);
  uintptr_t next = from + limit;
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return limit;  // unknown; the reservation itself will tell
  char line[512];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long long lo = 0;
    unsigned long long hi = 0;
    if (std::sscanf(line, "%llx-%llx", &lo, &hi) != 2) continue;
    if (hi <= from) continue;
    if (lo <= from) {
      next = from;  // `at` itself is in use
      break;
    }
    if (lo < next) next = static_cast<uintptr_t>(lo);
    break;
  }
  std::fclose(maps);
  if (next == from) *error = EEXIST;
  return next - from;
}

bool ext_vma_host_reserve(uint8_t* at, size_t size, unsigned long* error) {
  int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
#ifdef MAP_FIXED_NOREPLACE
  flags |= MAP_FIXED_NOREPLACE;
#endif
  void* p = mmap(at, size, PROT_NONE, flags, -1, 0);
  if (p == MAP_FAILED) {
    *error = static_cast<unsigned long>(errno);
    return false;
  }
  if (p != at) {  // taken as a hint only: the range was not free
    munmap(p, size);
    *error = EEXIST;
    return false;
  }
  return true;
}

bool ext_vma_host_commit(uint8_t* at, size_t size, unsigned long* error) {
  if (mprotect(at, size, PROT_READ | PROT_WRITE) == 0) return true;
  *error = static_cast<unsigned long>(errno);
  return false;
}

void ext_vma_host_release(uint8_t* at, size_t size) { munmap(at, size); }
