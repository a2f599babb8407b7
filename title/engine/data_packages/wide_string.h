// The engine's 16-bit strings: a one-word handle on a shared, reference-counted buffer of 16-bit
// units, and the growable array of such handles.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"

// WideString: the handle (the address of the buffer's first character, 0 = no buffer) and the
// buffer header in front of the characters (offsets from the block, which starts 16 bytes before
// the characters).
namespace WideString {
inline constexpr uint32_t kData = 0x0;
inline constexpr uint32_t kHeader = 16;   // header bytes in front of the characters
inline constexpr uint32_t kRefCount = 0x0;  // s32
inline constexpr uint32_t kLength = 0x4;    // u16, the stored length
inline constexpr uint32_t kCapacity = 0x6;  // u16, units including the terminator
inline constexpr uint32_t kUnit = 2;
// Capacity classes: a need below each limit gets that many units; larger needs get exactly what
// they need.
inline constexpr uint16_t kClasses[5] = {24, 56, 120, 248, 504};
}  // namespace WideString

// WideStringArray (16 bytes): {capacity, growBy, count, data} of 4-byte WideString handles.
namespace WideStringArray {
inline constexpr uint32_t kCapacity = 0x0;  // s32
inline constexpr uint32_t kGrowBy = 0x4;    // s32, 0 = an eighth of the count, 4 to 1024
inline constexpr uint32_t kCount = 0x8;     // s32
inline constexpr uint32_t kData = 0xC;      // u32
inline constexpr uint32_t kSize = 16;
inline constexpr int32_t kMinGrowBy = 8;    // the least step WideStringArray_Init sets
inline constexpr int32_t kKeepGrowBy = -1;  // SetSize: keep the current step
inline constexpr int32_t kAutoStepMin = 4;
inline constexpr int32_t kAutoStepMax = 1024;
}  // namespace WideStringArray

// Drops one reference of the buffer whose characters are at data; the last frees its block.
inline void wide_string_drop(GuestContext& c, uint32_t ret, uint32_t data) {
  uint32_t block = data - WideString::kHeader;
  int32_t refs = lds32(block + WideString::kRefCount) - 1;
  st32(block + WideString::kRefCount, static_cast<uint32_t>(refs));
  if (refs == 0) c.icall_cdecl(ret, guest_addr::MemFree, block);
}
