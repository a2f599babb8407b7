// The asset-reference cache: one counted item per typed ID, shared by every holder of the ID, and
// the small AssetRef records that hold one item each (AssetRefB adds a region's vertical window).
#pragma once

#include <cstdint>

// AssetRefCache: the global list {first item, last item}.
namespace AssetRefCache {
inline constexpr uint32_t kFirst = 0;
inline constexpr uint32_t kLast = 4;
inline constexpr uint32_t kNoAssetId = 0x0B000000u;  // the ID of no asset: never looked up
}  // namespace AssetRefCache

// AssetRefCacheItem: 20 bytes from the title heap.
namespace AssetRefCacheItem {
inline constexpr uint32_t kPrevious = 0;
inline constexpr uint32_t kNext = 4;
inline constexpr uint32_t kAsset = 8;          // the record AssetManager_Find answered, or 0
inline constexpr uint32_t kId = 12;
inline constexpr uint32_t kExtraHolders = 16;  // s32: holders - 1
inline constexpr uint32_t kSize = 20;
}  // namespace AssetRefCacheItem

// AssetRef: {vtable, held cache item or 0}.
namespace AssetRef {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kItem = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace AssetRef

// AssetRefB: an AssetRef to a region's outline with a vertical window and a circle list.
namespace AssetRefB {
inline constexpr uint32_t kCircleListId = 8;  // typed ID of the circle list, 0 = none
inline constexpr uint32_t kLower = 12;        // f32
inline constexpr uint32_t kUpper = 16;        // f32
inline constexpr uint32_t kOffset = 20;       // f32 added to both bounds
inline constexpr uint32_t kFlags = 24;
inline constexpr uint32_t kSize = 28;
inline constexpr uint32_t kLowerInForce = 1;
inline constexpr uint32_t kUpperInForce = 2;
inline constexpr uint32_t kClampedNone = 0;
inline constexpr uint32_t kClampedLower = 1;
inline constexpr uint32_t kClampedUpper = 2;
}  // namespace AssetRefB
