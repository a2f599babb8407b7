// The title's memory entry points (MemAlloc, MemRealloc, MemFree and the per-block setters) and
// the two text-console operations that sit beside them. Heap layouts are in heap.h.
#pragma once

#include <cstdint>

// Fields of the text console record that Console_SetCursorRaw and Console_FreeGrid write.
namespace TextConsole {
inline constexpr uint32_t kGrid = 0x94;       // cell grid (a MemAlloc block) or 0
inline constexpr uint32_t kAttribute = 0x98;  // 16-bit attribute
inline constexpr uint32_t kColumns = 0x9A;    // 16-bit
inline constexpr uint32_t kRows = 0x9C;       // 16-bit
inline constexpr uint32_t kCursorX = 0xA0;
inline constexpr uint32_t kCursorY = 0xA4;
// The attribute a console without a grid gets.
inline constexpr uint16_t kDefaultAttribute = 0xFF00;
}  // namespace TextConsole
