// The sound node: a scene node that plays the sound its typed ID names at its world position, or
// (class 0x1C) a listener zone that writes a value into the sound queue.
#pragma once

#include <cstdint>

#include "title/engine/sound/queue/sound_tables.h"

namespace SoundNode {
// Fields of the scene-node base used here.
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kFlags = 0x10;       // byte; bit 4 = finished
inline constexpr uint32_t kFirstChild = 0x14;  // the first child's list node (child = link - 4)
inline constexpr uint32_t kPackage = 0x1C;
inline constexpr uint32_t kTypedId = 0x20;
inline constexpr uint32_t kGeneration = 0x24;
inline constexpr uint32_t kWorldMatrix = 0x88;
inline constexpr uint32_t kWorldPosition = 0xB8;  // the world matrix's fourth row
// Own fields.
inline constexpr uint32_t kItems = 0x104;    // List of SoundItems
inline constexpr uint32_t kParam = 0x10C;    // f32
inline constexpr uint32_t kRange = 0x110;    // f32
inline constexpr uint32_t kOptions = 0x114;
inline constexpr uint32_t kChannel = 0x118;  // signed byte
inline constexpr uint32_t kStarted = 0x119;  // byte
inline constexpr uint32_t kItemTag = 0x11C;
inline constexpr uint32_t kSize = 288;

inline constexpr uint8_t kFinished = 0x10;
inline constexpr uint32_t kOptionAddOnly = 0x20;  // create the item without starting it
inline constexpr uint32_t kClassSound = 0x1A;
inline constexpr uint32_t kClassListenerZone = 0x1C;
inline constexpr uint32_t kVisitComputeWorld = 0x1;  // VisitMode bits
inline constexpr uint32_t kVisitDraw = 0x2;
}  // namespace SoundNode

// The field of a sound item that the sound node reads or writes (the bank entry: SoundBankEntry).
namespace SoundNodeItem {
inline constexpr uint32_t kTag = 0x18;
}  // namespace SoundNodeItem

