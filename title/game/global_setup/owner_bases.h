// Base constructors and small methods beside the camera owner: Object2f0400's constructor, the
// placeholder small object of the camera menu, the TaskNode part's destructor and the buffer
// header's clear.
#pragma once

#include <cstdint>

// Object2f0400's constructed fields (the rest of its layout is in screen_registry.h).
namespace Object2f0400Init {
inline constexpr uint32_t kWords624 = 624;    // seven words
inline constexpr uint32_t kWords636 = 636;    // the last four of them
inline constexpr uint32_t kRecordPtr = 1192;  // this + 1008
}  // namespace Object2f0400Init

// PlaceholderSmallObject (296 bytes, SmallObject base).
namespace PlaceholderSmallObject {
inline constexpr uint32_t kNumberA = 140;  // first area number
inline constexpr uint32_t kNumberB = 144;  // second area number
inline constexpr uint32_t kSlot = 200;  // the SmallObject registry slot
inline constexpr uint32_t kKey1 = 220;
inline constexpr uint32_t kKey2 = 224;
inline constexpr uint32_t kMenuGroup = 0x300000;
}  // namespace PlaceholderSmallObject

// A buffer header: two words, an owned title-heap block, a word.
namespace BufferHeader {
inline constexpr uint32_t kWord0 = 0;
inline constexpr uint32_t kWord4 = 4;
inline constexpr uint32_t kBlock = 8;
inline constexpr uint32_t kWord12 = 12;
}  // namespace BufferHeader

// The TaskNode fields its destructor touches in tree objects.
namespace TaskNodeTree {
inline constexpr uint32_t kResource = 228;  // ResourceHandle
inline constexpr uint32_t kBuffer = 240;    // BufferHeader
inline constexpr uint32_t kAssetId = 76;
inline constexpr uint32_t kForwardSlot = 32;
}  // namespace TaskNodeTree
