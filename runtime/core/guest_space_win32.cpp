#include <windows.h>

#include "runtime/core/guest_space.h"

// From the top of the address space down: the game's memory layout probes the lowest free 4 GB
// and falls back to fixed low addresses, and a guest space reserved by a test program before it
// builds a layout must not stand in their way.
uint8_t* guest_space_reserve() {
  return static_cast<uint8_t*>(VirtualAlloc(nullptr, static_cast<SIZE_T>(kGuestSpaceBytes),
                                            MEM_RESERVE | MEM_TOP_DOWN, PAGE_NOACCESS));
}

bool guest_space_commit(uint8_t* base, uint32_t guest, uint32_t size) {
  return VirtualAlloc(base + guest, size, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

bool guest_space_decommit(uint8_t* base, uint32_t guest, uint32_t size) {
  return VirtualFree(base + guest, size, MEM_DECOMMIT) != 0;
}

void guest_space_release(uint8_t* base) {
  if (base != nullptr) VirtualFree(base, 0, MEM_RELEASE);
}
