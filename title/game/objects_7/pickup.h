// Pick-ups: small game objects made at a position (or thrown along an arc), that rest, are drawn
// to the collection point and apply their kind's effect.
#pragma once

#include <cstdint>

// PickupObject (over GameObject).
namespace PickupObject {
inline constexpr uint32_t kObjectFlags = 604;   // byte; bit 0x04 while flying
inline constexpr uint32_t kResult = 944;        // s32, the last update's result
inline constexpr uint32_t kFlags = 952;         // PickupFlags
inline constexpr uint32_t kState = 956;         // 0..6
inline constexpr uint32_t kVelocity = 1020;     // Vec4 per frame
inline constexpr uint32_t kFlightTime = 1036;   // f32 frames
inline constexpr uint32_t kGrowth = 1040;       // f32 scale factor
inline constexpr uint32_t kRadius = 1044;       // f32 attraction radius
inline constexpr uint32_t kValue = 1048;
inline constexpr uint32_t kLift = 1052;         // f32
inline constexpr uint32_t kStep = 1056;         // f32
inline constexpr uint32_t kDisabled = 1060;     // byte
inline constexpr uint32_t kFaded = 1061;        // byte
inline constexpr uint32_t kRecord = 1064;       // handed to slot 83

inline constexpr uint32_t kStateFlight = 0;
inline constexpr uint32_t kStateAppear1 = 1;
inline constexpr uint32_t kStateAppear2 = 2;
inline constexpr uint32_t kStateRest = 3;
inline constexpr uint32_t kStateAttract = 4;
inline constexpr uint32_t kStateCollect = 5;
inline constexpr uint32_t kStateFinish = 6;

inline constexpr uint8_t kFlyingBit = 0x04;
inline constexpr float kLaunchScale = 0.2f;
inline constexpr float kMinSpeed = 0.035f;
inline constexpr float kRadiusDefault = 20.0f;
inline constexpr uint32_t kGroupMask = 0x81;
inline constexpr uint32_t kFactoryKey41 = 0x41000002u;

// Virtual slots.
inline constexpr uint32_t kSlot40 = 40;
inline constexpr uint32_t kSlot41 = 41;
inline constexpr uint32_t kSlotRecord = 83;
inline constexpr uint32_t kSlotTest = 121;
inline constexpr uint32_t kSlotEffect = 122;
inline constexpr uint32_t kSlotFinishId = 123;
inline constexpr uint32_t kSlotFinish = 124;
inline constexpr uint32_t kSlot125 = 125;
}  // namespace PickupObject

// PickupFlags (+952).
namespace PickupFlags {
inline constexpr uint32_t kRefuseA = 0x40;
inline constexpr uint32_t kAttract = 0x80;
inline constexpr uint32_t kFullTen = 0x100;
inline constexpr uint32_t kSpin = 0x1000;
inline constexpr uint32_t kCameraCull = 0x2000;
inline constexpr uint32_t kFinished = 0x4000;
}  // namespace PickupFlags

// PickupLaunchPath: start and end points.
namespace PickupLaunchPath {
inline constexpr uint32_t kStart = 0;   // Vec4
inline constexpr uint32_t kEnd = 16;    // Vec4
}  // namespace PickupLaunchPath

// The resource node words the pick-ups read.
namespace PickupNode {
inline constexpr uint32_t kPlacementFlags = 36;
inline constexpr uint32_t kAmount = 52;
inline constexpr uint32_t kSecondAmount = 56;
}  // namespace PickupNode

// The collection parameters kept after the RecordPool's slots.
namespace RecordPoolCollect {
inline constexpr uint32_t kArrival = 9620;     // f32
inline constexpr uint32_t kShrink = 9624;      // f32
inline constexpr uint32_t kPoint = 9628;       // Vec4
inline constexpr uint32_t kStepLength = 9652;  // f32
}  // namespace RecordPoolCollect

// The model item words the pick-ups touch.
namespace PickupModelItem {
inline constexpr uint32_t kFlags = 16;       // byte, bit 0x01 shown
inline constexpr uint32_t kDefaultId = 28;
inline constexpr uint32_t kTint = 76;        // f32 x3
inline constexpr uint32_t kFade = 88;        // f32
inline constexpr uint32_t kFadeBits = 100;   // byte, bit 0x02 faded
inline constexpr uint32_t kShrinkBits = 124; // byte, bit 0x02 shrunk
}  // namespace PickupModelItem

// Words of the game-progress record the kinds read beyond its shared layout.
namespace PickupProgress {
inline constexpr uint32_t kLauncherCStock = 80;  // s16: stock count of character C's launcher C
inline constexpr uint32_t kLauncherBStock = 82;  // s16: stock count of character C's launcher B
inline constexpr uint32_t kWord84 = 84;  // s16
inline constexpr uint32_t kGaugeWord = 5004;  // of character D: s32 0..160
inline constexpr uint32_t kCharacterKind = 1352;
}  // namespace PickupProgress

// The contact record handed to the pick-up on contact: the word it marks.
namespace PickupContact {
inline constexpr uint32_t kMarks = 60;
}  // namespace PickupContact
