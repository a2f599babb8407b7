// The words of their own that some keyed SmallObject classes keep beyond the 296-byte base, and
// the base word their keyed constructor sets.
#pragma once

#include <cstdint>

namespace KeyedSmallObject {
inline constexpr uint32_t kWord140 = 140;   // second constructor argument
inline constexpr uint32_t kWord144 = 144;   // third constructor argument
inline constexpr uint32_t kDefaultKind = 180;   // SmallObject base word, 1 for one class
inline constexpr uint32_t kKey1 = 220;      // first lookup key
inline constexpr uint32_t kKey2 = 224;      // second lookup key
inline constexpr uint32_t kWord296 = 296;
inline constexpr uint32_t kWord300 = 300;
inline constexpr uint32_t kWord308 = 308;
}  // namespace KeyedSmallObject
