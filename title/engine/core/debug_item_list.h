// Layout and title-image data of the debug item list (DebugItemList_* and DebugItem_Describe).
#pragma once

#include <cstdint>

// Guest global: the list made at start-up, 0 before.
inline constexpr uint32_t kDebugItemListPointer = 0x46FF94;

// DebugItemList (16 bytes).
inline constexpr uint32_t kDebugItemListFirst = 0;         // first node, 0 = empty
inline constexpr uint32_t kDebugItemListSecond = 4;        // second list word
inline constexpr uint32_t kDebugItemListThird = 8;         // third list word
inline constexpr uint32_t kDebugItemListFirstNumber = 12;  // s32: first number the page can pick
inline constexpr uint32_t kDebugItemListSize = 16;

// List node.
inline constexpr uint32_t kDebugNodeNext = 4;
inline constexpr uint32_t kDebugNodeItem = 8;  // the item, may be 0

// Item fields shown by DebugItem_Describe; slot 0 of the item is its deleting destructor.
inline constexpr uint32_t kDebugItemValueA = 24;
inline constexpr uint32_t kDebugItemValueB = 28;
inline constexpr uint32_t kDebugItemValueC = 32;
inline constexpr uint32_t kDebugItemValueD = 36;
inline constexpr uint32_t kDebugItemName = 636;  // RefString
inline constexpr uint32_t kDebugItemSlotDelete = 0;

// Texts of the title image: the debug name is prefix + item name + suffix; one label per value.
inline constexpr uint32_t kDebugItemNamePrefix = 0x3374CC;
inline constexpr uint32_t kDebugItemNameSuffix = 0x3374D0;
inline constexpr uint32_t kDebugItemLabelA = 0x3374C8;
inline constexpr uint32_t kDebugItemLabelB = 0x3374C4;
inline constexpr uint32_t kDebugItemLabelC = 0x3374C0;
inline constexpr uint32_t kDebugItemLabelD = 0x3374BC;
inline constexpr uint32_t kDebugItemLabelShown = 0x3374B4;

// Debug settings of the list: the root group, the path group under it, and the two groups of
// byte toggles (the texts name them; the variables are bytes of the title image).
inline constexpr uint32_t kDebugTextRoot = 0x337530;
inline constexpr uint32_t kDebugTextPath = 0x337520;
inline constexpr uint32_t kDebugTextGroupA = 0x337518;
inline constexpr uint32_t kDebugTextGroupB = 0x3374E0;
inline constexpr uint32_t kDebugTextToggle1 = 0x337508;
inline constexpr uint32_t kDebugTextToggle2 = 0x3374F8;
inline constexpr uint32_t kDebugTextToggle3 = 0x3374E8;
inline constexpr uint32_t kDebugToggleA1 = 0x34EC30;
inline constexpr uint32_t kDebugToggleA2 = 0x34EC34;
inline constexpr uint32_t kDebugToggleA3 = 0x34ED9C;
inline constexpr uint32_t kDebugToggleB1 = 0x34EC31;
inline constexpr uint32_t kDebugToggleB2 = 0x34EC35;
