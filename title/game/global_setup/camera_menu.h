// The camera owner's menu lookups: a screen by name and a text of a string table set.
#pragma once

#include <cstdint>

// ScreenToggleTable: the screen registry read as a table of named screens.
namespace ScreenToggleTable {
inline constexpr uint32_t kNames = 40;  // ten pointers to zero-terminated names
}  // namespace ScreenToggleTable

// StringTableSet: +36 points to an array of StringArray pointers (entries may be 0).
namespace StringTableSet {
inline constexpr uint32_t kTables = 36;
inline constexpr uint32_t kArrayCount = 8;      // StringArray: element count
inline constexpr uint32_t kArrayElements = 12;  // StringArray: the RefString elements
inline constexpr uint32_t kRefStringSize = 4;
}  // namespace StringTableSet
