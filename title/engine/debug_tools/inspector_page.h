// The inspector page: a text-table page that shows one of several views of the engine's state,
// chosen by its mode.
#pragma once

#include <cstdint>

// InspectorPage (704 bytes): the TextTablePage fields, then its own.
namespace InspectorPage {
inline constexpr uint32_t kMode = 640;        // 1..8
inline constexpr uint32_t kScroll = 644;      // f32
inline constexpr uint32_t kHeapUnit = 648;
inline constexpr uint32_t kHeapIndex = 652;
inline constexpr uint32_t kHeapView = 656;
inline constexpr uint32_t kSwitch660 = 660;
inline constexpr uint32_t kSwitch664 = 664;
inline constexpr uint32_t kSwitch668 = 668;
inline constexpr uint32_t kNames = 672;       // StringArray
inline constexpr uint32_t kItems = 688;       // PageItemArray {capacity, step, count, block}
inline constexpr uint32_t kItemsStep = 692;
inline constexpr uint32_t kItemsCount = 696;
inline constexpr uint32_t kItemsBlock = 700;
inline constexpr uint32_t kSize = 704;
inline constexpr uint32_t kItemsGrowth = 4;
inline constexpr uint32_t kColour = 0x7F202020;
inline constexpr uint32_t kMinWidth = 512;
inline constexpr uint32_t kMinHeight = 384;
inline constexpr uint32_t kWidthMargin = 20;
inline constexpr uint32_t kHeightMargin = 48;
inline constexpr uint32_t kModes = 8;
inline constexpr uint32_t kNamesGrowth = 0xFFFFFFFFu;  // the default step
}  // namespace InspectorPage
