// The title's memory entry points (MemAlloc, MemRealloc, MemFree and the per-block setters) and
// the two text-console operations that sit beside them. Heap layouts are in heap.h.
#pragma once

#include <cstdint>

// Fields of the text console record that Console_SetCursorRaw and Console_FreeGrid write.
inline constexpr uint32_t kConsoleGrid = 0x94;       // cell grid (a MemAlloc block) or 0
inline constexpr uint32_t kConsoleAttribute = 0x98;  // 16-bit attribute
inline constexpr uint32_t kConsoleColumns = 0x9A;    // 16-bit
inline constexpr uint32_t kConsoleRows = 0x9C;       // 16-bit
inline constexpr uint32_t kConsoleCursorX = 0xA0;
inline constexpr uint32_t kConsoleCursorY = 0xA4;
// The attribute a console without a grid gets.
inline constexpr uint16_t kConsoleDefaultAttribute = 0xFF00;
