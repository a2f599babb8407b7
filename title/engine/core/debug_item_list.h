// Layout and title-image data of the debug item list (DebugItemList_* and DebugItem_Describe).
#pragma once

#include <cstdint>

// Guest global: the list made at start-up, 0 before (guest_data::DebugItemListPointer).

// DebugItemList (16 bytes).
namespace DebugItemList {
inline constexpr uint32_t kFirst = 0;         // first node, 0 = empty
inline constexpr uint32_t kSecond = 4;        // second list word
inline constexpr uint32_t kThird = 8;         // third list word
inline constexpr uint32_t kFirstNumber = 12;  // s32: first number the page can pick
inline constexpr uint32_t kSize = 16;

// List node.
inline constexpr uint32_t kNodeNext = 4;
inline constexpr uint32_t kNodeItem = 8;  // the item, may be 0
}  // namespace DebugItemList

// Item fields shown by DebugItem_Describe; slot 0 of the item is its deleting destructor.
namespace DebugItem {
inline constexpr uint32_t kValueA = 24;
inline constexpr uint32_t kValueB = 28;
inline constexpr uint32_t kValueC = 32;
inline constexpr uint32_t kValueD = 36;
inline constexpr uint32_t kName = 636;  // RefString
inline constexpr uint32_t kSlotDelete = 0;
}  // namespace DebugItem

// Texts of the title image (guest_data): the debug name is TextDebugItemNamePrefix + item name +
// TextDebugItemNameSuffix; one label per value (TextDebugItemLabelA to D, TextDebugItemLabelShown).
// Debug settings of the list: the root group TextSettingsRootGroup, the path group under it
// TextDebugItemsGroup, and the two groups of byte toggles TextDebugItemsSubgroup1 / 2, whose
// toggles TextDebugItemsToggle1 to 3 are bound to the bytes DebugItemsToggleA1, A2 and
// PackageTraceFlag (group 1) and DebugItemsToggleB1, B2 (group 2).
