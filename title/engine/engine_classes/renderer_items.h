// The view's renderer item table, the render-state object of the clip scale and the table of
// pairs, and the small renderer-side fields these routines touch.
#pragma once

#include <cstdint>

// RendererItemTable: entries that may own a block and an object, and a per-frame word array.
namespace RendererItemTable {
inline constexpr uint32_t kWord0 = 0x0;
inline constexpr uint32_t kAllocated = 0x8;  // s32
inline constexpr uint32_t kEntries = 0xC;
inline constexpr uint32_t kWord16 = 0x10;
inline constexpr uint32_t kWord24 = 0x18;
inline constexpr uint32_t kWords = 0x1C;
inline constexpr uint32_t kEntriesInUse = 0x20;
inline constexpr uint32_t kWordsInUse = 0x24;
inline constexpr uint32_t kWord40 = 0x28;
inline constexpr uint32_t kWord44 = 0x2C;
inline constexpr uint32_t kWord48 = 0x30;
}  // namespace RendererItemTable

// One entry (96 bytes).
namespace RendererItem {
inline constexpr uint32_t kFrameWord = 0x8;
inline constexpr uint32_t kBlock = 0x58;   // heap block owned by the entry
inline constexpr uint32_t kObject = 0x5C;  // object owned by the entry (deleting destructor)
inline constexpr uint32_t kSize = 96;
}  // namespace RendererItem

// The view object's words the screen passes pass on.
namespace PassView {
inline constexpr uint32_t kSurfaceA = 0x64;
inline constexpr uint32_t kSurfaceB = 0x68;
inline constexpr uint32_t kPassWord = 0xE4;
inline constexpr uint32_t kPassSize = 256;
inline constexpr uint32_t kPassSizeFloat = 0x43800000;  // 256.0f
}  // namespace PassView

// The render-state object that keeps the scaled clip-space w, and the renderer's second matrix.
namespace ClipScale {
inline constexpr uint32_t kScaledW = 0x58;
inline constexpr uint32_t kRendererMatrix = 0x8B4;  // Matrix4 of the renderer object
}  // namespace ClipScale

// PairRegistry: a growable table of word pairs.
namespace PairRegistry {
inline constexpr uint32_t kCapacity = 0x0;
inline constexpr uint32_t kStep = 0x4;
inline constexpr uint32_t kCount = 0x8;
inline constexpr uint32_t kPairs = 0xC;
}  // namespace PairRegistry
