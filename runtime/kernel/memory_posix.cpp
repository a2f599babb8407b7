// The POSIX side of the memory exports: the page protection from /proc/self/maps and mprotect,
// the available memory from sysconf. Protections are translated to and from the PAGE_* values.
#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>

#include "runtime/kernel/memory_os.h"

namespace {

// Execute is tested first, because the PAGE_* values are single choices and not combinable bits:
// r-x gives 0x20, rw- gives 0x04, and no access at all gives 0x01. A writable page counts as
// readable too.
uint32_t page_value(bool r, bool w, bool x) {
  if (x) return w ? 0x40 : (r ? 0x20 : 0x10);
  if (w) return 0x04;
  return r ? 0x02 : 0x01;
}

// Modifier bits above the low byte are dropped. Both write-copy values become plain writable
// pages, so a page set to 0x08 is later reported as 0x04. -1 marks a value without a translation.
int prot_flags(uint32_t protect) {
  switch (protect & 0xFF) {
    case 0x01:
      return PROT_NONE;
    case 0x02:
      return PROT_READ;
    case 0x04:
    case 0x08:
      return PROT_READ | PROT_WRITE;
    case 0x10:
      return PROT_EXEC;
    case 0x20:
      return PROT_READ | PROT_EXEC;
    case 0x40:
    case 0x80:
      return PROT_READ | PROT_WRITE | PROT_EXEC;
    default:
      return -1;
  }
}

}  // namespace

bool memory_os_query_protect(const void* p, uint32_t* protect) {
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return false;
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  bool found = false;
  char line[512];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    uintptr_t lo = 0;
    uintptr_t hi = 0;
    char perms[8] = {};
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %7s", &lo, &hi, perms) != 3) continue;
    // The end address in a maps line is exclusive, so an address equal to hi belongs to a later
    // mapping.
    if (at >= lo && at < hi) {
      *protect = page_value(perms[0] == 'r', perms[1] == 'w', perms[2] == 'x');
      found = true;
      break;
    }
  }
  std::fclose(maps);
  return found;
}

bool memory_os_protect(void* p, size_t size, uint32_t protect, uint32_t* old) {
  const int flags = prot_flags(protect);
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  const uintptr_t lo = at & ~(page - 1);
  // With 4 KB pages, p = 0x1010 and size = 0x1000 give lo = 0x1000 and hi = 0x3000, two pages. A
  // size of zero still covers the page holding p.
  const uintptr_t hi = (at + (size != 0 ? size : 1) + page - 1) & ~(page - 1);
  uint32_t previous = 0;
  // The old protection must be read before mprotect replaces it.
  if (flags < 0 || !memory_os_query_protect(p, &previous)) return false;
  if (mprotect(reinterpret_cast<void*>(lo), hi - lo, flags) != 0) return false;
  *old = previous;
  return true;
}

bool memory_os_available_physical(uint64_t* bytes) {
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  // sysconf reports failure as -1, which must not reach the unsigned product below.
  if (pages < 0 || page <= 0) return false;
  *bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
  return true;
}
