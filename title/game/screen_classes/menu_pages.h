// Three small front-end menu pages built on the menu screen, their static descriptors and the
// overrides that the virtual tables of this group of screen classes hold.
#pragma once

#include <cstdint>

// Menu-screen fields used by the menu pages, and the pages' own word.
namespace MenuPage {
inline constexpr uint32_t kChildCount = 52;   // count word of the TaskNode child list
inline constexpr uint32_t kTaskFlags = 60;
inline constexpr uint32_t kItemId = 72;       // of a menu item
inline constexpr uint32_t kChildList = 124;
inline constexpr uint32_t kSiblingLink = 140;
inline constexpr uint32_t kScreenFlags = 180;
inline constexpr uint32_t kTint = 296;        // TintRamp: value, rate, counter first
inline constexpr uint32_t kZeroWords = 348;   // +348..+360 cleared by the construction
inline constexpr uint32_t kZeroWordCount = 4;
inline constexpr uint32_t kMenuState = 364;
inline constexpr uint32_t kSubScreen = 368;
inline constexpr uint32_t kItemDescs = 372;
inline constexpr uint32_t kItemDescCount = 376;
inline constexpr uint32_t kDecorDesc0 = 396;
inline constexpr uint32_t kDecorDesc1 = 400;
inline constexpr uint32_t kMenuFlags = 416;
inline constexpr uint32_t kOwnWord = 436;     // the 440-byte classes only
inline constexpr uint32_t kSizeA = 436;
inline constexpr uint32_t kSizeBC = 440;

inline constexpr uint32_t kMenuActive = 0x01;
inline constexpr uint32_t kNoHighlight = 0x20;
inline constexpr uint32_t kScreenBackground = 0x04 | 0x08;
inline constexpr uint32_t kPauseButton = 1u << 18;
inline constexpr uint32_t kChildFlags = 16;
inline constexpr uint32_t kSlotClose = 4;
inline constexpr uint32_t kFadeRamp = 624;     // three words of the overlay object
}  // namespace MenuPage

// The fade ramp words: value, rate, counter.
namespace MenuPageRamp {
inline constexpr uint32_t kValue = 0;
inline constexpr uint32_t kRate = 4;
inline constexpr uint32_t kCounter = 8;
}  // namespace MenuPageRamp

// A menu item descriptor (72 bytes) as the pages fill it.
namespace MenuPageItemDesc {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kIndex = 4;
inline constexpr uint32_t kItemType = 16;
inline constexpr uint32_t kPackage = 20;
inline constexpr uint32_t kTextId = 24;
inline constexpr uint32_t kTitle = 36;
inline constexpr uint32_t kSize = 72;
inline constexpr uint32_t kWords = 18;
inline constexpr uint32_t kPackageKey = 0x0100002Du;
}  // namespace MenuPageItemDesc
