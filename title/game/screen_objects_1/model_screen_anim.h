// The model screen item's animation data, placement and idle behaviour.
#pragma once

#include <cstdint>

// The model resource object and the data object that holds its animation table.
namespace ModelAnimData {
inline constexpr uint32_t kHolder = 28;    // of the resource object: the object holding the data
inline constexpr uint32_t kData = 36;      // of that object: the model data object
inline constexpr uint32_t kTable = 140;    // of the data object: IdTable of 20-byte entries
inline constexpr uint32_t kEntrySize = 20;
}  // namespace ModelAnimData

// An animation entry of the table.
namespace ModelAnimEntry {
inline constexpr uint32_t kVariants = 12;      // guest pointer to the variant records
inline constexpr uint32_t kVariantCount = 16;  // s32
}  // namespace ModelAnimEntry

// A variant record (8 bytes) and the descriptor behind it.
namespace ModelVariant {
inline constexpr uint32_t kEntryId = 0;      // entry of the resource to play
inline constexpr uint32_t kObject = 4;       // self-relative offset to the variant object
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kDescriptor = 4;   // of the variant object: self-relative offset
inline constexpr uint32_t kMask = 8;         // of the descriptor: u16 flag mask
inline constexpr uint32_t kFlagsHigh = 9;    // of the descriptor: u8, bit 7 resets the idle count
inline constexpr uint8_t kResetsIdle = 1u << 7;
}  // namespace ModelVariant

// The placement: a 0.26 scale after a translation by (0, -0.75, 1.0), and the screen position.
namespace ModelPlacement {
inline constexpr uint32_t kMatrix = 360;     // 4 x 4 floats of the screen object
inline constexpr uint32_t kFlags = 180;      // u32 of the screen object
inline constexpr uint32_t kPositionX = 428;  // float
inline constexpr uint32_t kPositionY = 432;
inline constexpr uint32_t kScaleX = 436;
inline constexpr uint32_t kScaleY = 440;
inline constexpr uint32_t kResourceMember = 356;
inline constexpr uint32_t kFlagModel = 1u << 12;
inline constexpr float kScale = 0.26f;
inline constexpr float kOffsetY = -0.75f;
inline constexpr float kOffsetZ = 1.0f;
inline constexpr float kScreenX = 640.0f;
inline constexpr float kScreenY = 1440.0f;
inline constexpr uint32_t kPackageKey = 0x01000010;
inline constexpr uint32_t kModelId = 0x0300002E;
}  // namespace ModelPlacement

// The idle behaviour: animations, variant masks, events and limits.
namespace ModelIdle {
inline constexpr uint32_t kBaseEntry = 0x0900014D;
inline constexpr uint32_t kIdle = 0x0900014E;
inline constexpr uint32_t kAppear = 0x0900014F;
inline constexpr uint32_t kTransition = 0x09000150;
inline constexpr uint32_t kResting = 0x09000154;
inline constexpr uint32_t kSpecial = 0x09000155;
inline constexpr uint32_t kMaskRandom = 256;
inline constexpr uint32_t kMaskWake = 512;
inline constexpr uint32_t kMaskQuantity = 1024;
inline constexpr uint32_t kEnded = 0x16000004;
inline constexpr uint32_t kSpecialTrack = 0x61000027;
inline constexpr uint32_t kAfterSpecialTrack = 0x6100002A;
inline constexpr uint32_t kIdleLimit = 1200;   // frames without input before resting
inline constexpr int32_t kRepeats = 2;         // idles before a random choice
inline constexpr uint32_t kSpecialOdds = 12;
inline constexpr uint32_t kPlainBelow = 10;
inline constexpr uint32_t kStates = 5;         // parameters 0..4 have a handler
// Parameters of the animation playing.
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kIdling = 1;
inline constexpr uint32_t kInTransition = 2;
inline constexpr uint32_t kRestingLoop = 3;
inline constexpr uint32_t kSpecialIdle = 4;
inline constexpr uint32_t kRestart = 0xFFFFFFFFu;   // idle counter: replay the first variant
inline constexpr uint32_t kAfterQuantity = 0xFFFFFFFEu;
}  // namespace ModelIdle
