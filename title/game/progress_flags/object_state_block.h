// ObjectStateBlock: a 24-byte member that drives one weight of an animated model through six timed
// phases, and the model record object whose notifications drive it.
#pragma once

#include <cstdint>

namespace ObjectStateBlock {
inline constexpr uint32_t kFlags = 0;    // bit 0 of the byte: the update runs
inline constexpr uint32_t kCounter = 4;  // s32
inline constexpr uint32_t kSlot = 8;
inline constexpr uint32_t kWeight = 12;  // float
inline constexpr uint32_t kScene = 16;
inline constexpr uint32_t kPhase = 20;
inline constexpr uint32_t kSize = 24;

inline constexpr uint32_t kInitPhase = 3;
inline constexpr uint32_t kInitSlot = 10;
inline constexpr uint32_t kLastPhase = 5;
inline constexpr uint32_t kPhaseTime = 7;
inline constexpr uint32_t kLatePhase = 10;
inline constexpr float kStep = 0.2f;
inline constexpr uint32_t kWaitChoices = 5;
inline constexpr uint32_t kWaitBase = 2;
inline constexpr uint32_t kWaitUnit = 60;
inline constexpr uint32_t kChancePercent = 20;
inline constexpr uint32_t kCharacterBlock = 1328;    // in a CharacterObject
inline constexpr uint32_t kThirteenModeBlock = 1164;  // in the thirteen-mode world object
}  // namespace ObjectStateBlock

// The phase bodies, by the code address the update's jump table holds.
namespace ObjectStateBlockCase {
inline constexpr uint32_t kStart = 0x0C9872;
inline constexpr uint32_t kRiseOrRepeat = 0x0C9885;
inline constexpr uint32_t kFall = 0x0C98D9;
inline constexpr uint32_t kRiseThenWait = 0x0C9912;
inline constexpr uint32_t kRise = 0x0C995D;
inline constexpr uint32_t kFallToStart = 0x0C9978;
}  // namespace ObjectStateBlockCase

// The model record object (a ModelItem's +260) as far as the block uses it.
namespace BlockRecordObject {
inline constexpr uint32_t kItem = 4;
inline constexpr uint32_t kCallback = 8;
inline constexpr uint32_t kPackage = 24;
inline constexpr uint32_t kDescriptionId = 28;
inline constexpr uint32_t kWeights = 68;
inline constexpr uint32_t kItemOwner = 12;       // of the ModelItem: its scene object
inline constexpr uint32_t kItemRecord = 260;     // of the ModelItem
inline constexpr uint32_t kSceneAnim = 376;      // of the scene object: the current animation
inline constexpr uint32_t kSceneAttachments = 316;  // of the scene object: the first node
inline constexpr uint32_t kNodeInItem = 4;       // an attachment's node lies 4 bytes into it
inline constexpr uint32_t kPackageRoot = 36;
inline constexpr uint32_t kDescriptionSlots = 128;
inline constexpr uint32_t kNotifyKind = 1;
inline constexpr uint32_t kCharacterScene = 4;   // of a character: its scene object
}  // namespace BlockRecordObject
