// Items that page through the entries of a data package and show the current one on the
// group's viewer element.
#pragma once

#include <cstdint>

namespace ViewerBrowseItem {
inline constexpr uint32_t kEntryCount = 816;    // i32
inline constexpr uint32_t kEntryCursor = 820;   // i32
inline constexpr uint32_t kCounterText = 824;   // 20 bytes
inline constexpr uint32_t kRebindPending = 844;  // byte, 16-byte entries only
inline constexpr uint32_t kSize16 = 848;
inline constexpr uint32_t kSize12 = 844;

inline constexpr uint32_t kGroup = 788;
inline constexpr uint32_t kSubText = 676;
inline constexpr uint32_t kViewerKey = 0x6100000Bu;
inline constexpr uint32_t kPackage = 0x01000029u;
inline constexpr uint32_t kKey16 = 0x1400002Eu;
inline constexpr uint32_t kKey12 = 0x1400002Fu;
inline constexpr uint32_t kNoTextId = 0x28000000u;
inline constexpr uint32_t kClickSound = 0x1AF00010u;
inline constexpr uint32_t kBackButton = 0x8000;
inline constexpr uint32_t kPrevButtons = 0x44;
inline constexpr uint32_t kNextButtons = 0x88;
inline constexpr uint32_t kSlotClose = 4;

// Fields of the viewer element.
inline constexpr uint32_t kViewerDrawTarget = 188;
inline constexpr uint32_t kViewerOwnSurface = 288;
inline constexpr uint32_t kModelX = 428;
inline constexpr uint32_t kModelY = 432;
inline constexpr uint32_t kModelDepth = 436;
inline constexpr uint32_t kModelScale = 440;
}  // namespace ViewerBrowseItem

// The two entry layouts: asset, then either (argument, item ID, flags) or (item ID, flags).
namespace ViewerEntry16 {
inline constexpr uint32_t kAsset = 0;
inline constexpr uint32_t kArg = 4;
inline constexpr uint32_t kItemId = 8;
inline constexpr uint32_t kFlags = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace ViewerEntry16

namespace ViewerEntry12 {
inline constexpr uint32_t kAsset = 0;
inline constexpr uint32_t kItemId = 4;
inline constexpr uint32_t kFlags = 8;
inline constexpr uint32_t kSize = 12;
}  // namespace ViewerEntry12

// A package-entry reference kept on the stack: vtable, entry, and a word of -1.
namespace ViewerEntryRef {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kEntry = 4;
inline constexpr uint32_t kWord = 8;
inline constexpr uint32_t kSize = 12;
}  // namespace ViewerEntryRef
