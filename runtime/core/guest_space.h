// Host address space for a 32-bit guest address space: the one platform seam the kit needs.
//
// A reservation covers 4 GB plus a little slack (an unaligned access at the top of the guest
// space reaches past 4 GB), all of it without access until ranges are committed.
#pragma once

#include <cstdint>

inline constexpr uint64_t kGuestSpaceBytes = 0x100000000ull + 0x10000;

// Reserves a guest address space; null on failure.
uint8_t* guest_space_reserve();
// Commits zeroed read-write memory for guest [guest, guest + size).
bool guest_space_commit(uint8_t* base, uint32_t guest, uint32_t size);
// Gives the range's memory back and makes it inaccessible; a later commit reads zero again.
bool guest_space_decommit(uint8_t* base, uint32_t guest, uint32_t size);
void guest_space_release(uint8_t* base);
