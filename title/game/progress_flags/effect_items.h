// The game-side effect-node classes (644 bytes: the engine's 620-byte node and 24 bytes of their
// own) and their 156-byte items.
#pragma once

#include <cstdint>

namespace EffectItem {
inline constexpr uint32_t kAgeRate = 0;   // float; Z: dead
inline constexpr uint32_t kAge = 4;       // float
inline constexpr uint32_t kDeadMark = 12;
inline constexpr uint32_t kPosition = 16;  // Vec4
inline constexpr uint32_t kVelocity = 32;  // Vec4
inline constexpr uint32_t kVectorA = 48;
inline constexpr uint32_t kVectorB = 64;
inline constexpr uint32_t kColour = 80;
inline constexpr uint32_t kColourRate = 96;
inline constexpr uint32_t kRateA = 112;
inline constexpr uint32_t kRateB = 128;
inline constexpr uint32_t kPackedColour = 144;
inline constexpr uint32_t kPacked = 148;  // countdown (bits 2..31) and phase (bits 0..1)
inline constexpr uint32_t kSize = 156;
inline constexpr uint32_t kPhaseMask = 3;
inline constexpr uint32_t kCountShift = 2;
}  // namespace EffectItem

// The node fields the game-side classes use (the engine's node and their own).
namespace EffectNode644 {
inline constexpr uint32_t kFlagsByte = 121;
inline constexpr uint32_t kPosition = 124;       // Vec4
inline constexpr uint32_t kMatrix = 136;         // of the node argument of the update
inline constexpr uint32_t kMatrixTranslation = 184;  // of the node argument: row 3
inline constexpr uint32_t kAcceleration = 204;   // Vec4
inline constexpr uint32_t kDamping = 220;        // Vec4
inline constexpr uint32_t kScale = 284;          // Vec4
inline constexpr uint32_t kTime = 364;           // float
inline constexpr uint32_t kTimeRate = 372;
inline constexpr uint32_t kCounter = 376;
inline constexpr uint32_t kItemStep = 384;
inline constexpr uint32_t kCounterDirection = 392;  // s32
inline constexpr uint32_t kItems = 428;
inline constexpr uint32_t kItemCount = 432;      // s32
inline constexpr uint32_t kPrevPosition = 620;   // 3 floats and a zero
inline constexpr uint32_t kTracked = 636;
inline constexpr uint32_t kTrackedAge = 640;     // float
inline constexpr uint32_t kSize = 644;

inline constexpr uint8_t kUpdatedBit = 0x20;
inline constexpr uint32_t kItemSlot = 10;
inline constexpr uint32_t kPreSlot = 11;
inline constexpr uint32_t kPostSlot = 12;
inline constexpr uint32_t kUpdateSlot = 9;
}  // namespace EffectNode644

// The node description, the fields the item update reads.
namespace EffectNodeDescription {
inline constexpr uint32_t kFlags = 48;  // byte, bit 0: the time runs on past its limit
inline constexpr uint32_t kDampingBases = 132;  // three floats
}  // namespace EffectNodeDescription

// The fields and values the effect-node classes' own methods use.
namespace EffectNodeClass {
inline constexpr uint32_t kCharacterStep = 1816;   // the active character's float k
inline constexpr uint32_t kCharacterScene = 4;
inline constexpr uint32_t kScenePosition = 200;
inline constexpr uint32_t kTuningLifetime = 3;
inline constexpr uint32_t kHitKindA = 1;
inline constexpr uint32_t kHitKindB = 4;
inline constexpr uint32_t kHitKindTrack = 2;
inline constexpr float kHitRadius = 0.5f;
inline constexpr uint32_t kHitCharacterSlot = 122;
inline constexpr uint32_t kHitWord0 = 32;
inline constexpr uint32_t kHitWord2 = 2;
inline constexpr uint32_t kSpawnPackage = 0x01000040u;
inline constexpr uint32_t kSpawnType = 0x04000167u;
inline constexpr uint32_t kSpawnFlags = 552;    // of the created object
inline constexpr uint32_t kSpawnFlag = 0x100;
inline constexpr uint32_t kSpawnChoices = 3;
}  // namespace EffectNodeClass
