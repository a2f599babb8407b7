/*
 * Reserves the guest space as one inaccessible anonymous mapping, then opens and closes ranges by
 * changing page protection.
 */
#include <sys/mman.h>

#include "runtime/core/guest_space.h"

uint8_t* guest_space_reserve() {
  void* p = mmap(nullptr, kGuestSpaceBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                 -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

bool guest_space_commit(uint8_t* base, uint32_t guest, uint32_t size) {
  return mprotect(base + guest, size, PROT_READ | PROT_WRITE) == 0;
}

bool guest_space_decommit(uint8_t* base, uint32_t guest, uint32_t size) {
  // Dropping the pages makes a later commit read zeros; mprotect alone would keep the old bytes.
  if (madvise(base + guest, size, MADV_DONTNEED) != 0) return false;
  return mprotect(base + guest, size, PROT_NONE) == 0;
}

void guest_space_release(uint8_t* base) {
  if (base != nullptr) munmap(base, kGuestSpaceBytes);
}
