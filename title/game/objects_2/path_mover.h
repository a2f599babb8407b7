// PathMoverObject: a HandleTimedObject that rolls along a point-list path with its follower,
// accelerating away from one end and braking towards the other, and pushes the active character.
#pragma once

#include <cstdint>

namespace PathMoverObject {
inline constexpr uint32_t kState = 956;          // bit 3: moving backwards
inline constexpr uint32_t kBasePosition = 1024;  // Vec4
inline constexpr uint32_t kFollower = 1176;      // PathFollower
inline constexpr uint32_t kOptions = 1184;       // byte
inline constexpr uint32_t kSpeed = 1188;         // f32
inline constexpr uint32_t kTopSpeed = 1192;      // f32
inline constexpr uint32_t kRadius = 1196;        // f32
inline constexpr uint32_t kSpin = 1200;          // f32
inline constexpr uint32_t kAcceleration = 1204;  // f32
inline constexpr uint32_t kLength = 1208;        // f32
inline constexpr uint32_t kRampTime = 1212;      // f32
inline constexpr uint32_t kRamp = 1216;          // f32
inline constexpr uint32_t kPathId = 1180;        // typed ID, class 0x0B
inline constexpr uint32_t kInitFailed = 0x80000000;
inline constexpr uint32_t kPathClassMask = 0x7F000000;
inline constexpr uint32_t kPathClass = 0x0B000000;
inline constexpr uint32_t kPathNumberMask = 0x00FFFFFF;
inline constexpr uint32_t kDefaultSpeedBits = 0x41400000;   // 12.0
inline constexpr uint32_t kDefaultAccelBits = 0x3E99999A;   // 0.3
inline constexpr uint32_t kDefaultRadiusBits = 0x40800000;  // 4.0
inline constexpr uint32_t kDefaultSpinBits = 0x40400000;    // 3.0
inline constexpr uint32_t kSize = 1220;
inline constexpr uint32_t kBackwards = 0x8;
inline constexpr uint8_t kPushKindPlain = 0x08;
inline constexpr uint8_t kFixedSpeed = 0x10;
inline constexpr uint32_t kSlotPushValue = 32;
inline constexpr uint32_t kPushCode = 0x20;
inline constexpr uint32_t kTenBits = 0x41200000;
}  // namespace PathMoverObject

// What the mover reads and writes on the character it pushes and on the contact record.
namespace PathMoverContact {
inline constexpr uint32_t kRecordFlags = 60;        // of the contact record
inline constexpr uint32_t kRecordPushed = 0x2;
inline constexpr uint32_t kCharacterState = 2028;
inline constexpr uint32_t kStateExcluded = 67;
inline constexpr uint32_t kCharacterKind = 1352;
inline constexpr uint32_t kKindPushed = 6;
inline constexpr uint32_t kCharacterMotion = 4908;  // member with the push velocity
inline constexpr uint32_t kMotionVelocity = 120;    // Vec4 of that member
inline constexpr uint32_t kCharacterTimer = 5000;   // CountdownTimer
inline constexpr uint32_t kSlotCharacterPush = 122;
inline constexpr uint32_t kSlotMotionApply = 19;
inline constexpr uint32_t kUpBits = 0x3E4CCCCD;     // 0.2
inline constexpr uint32_t kTimerBits = 0x3F400000;  // 0.75
}  // namespace PathMoverContact

// The path mover's resource record.
namespace PathMoverRecord {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kPathId = 52;
inline constexpr uint32_t kAcceleration = 56;  // f32
inline constexpr uint32_t kSpeed = 60;         // f32
inline constexpr uint32_t kRadius = 64;        // f32
}  // namespace PathMoverRecord

// The PathFollower the mover owns: size, its asset reference and the virtual slots it calls.
namespace PathMoverFollower {
inline constexpr uint32_t kSize = 60;
inline constexpr uint32_t kAssetRef = 4;     // its +8 is the point-list asset
inline constexpr uint32_t kRefAsset = 8;
inline constexpr uint32_t kAssetCount = 72;  // points of the asset
inline constexpr uint32_t kIndex = 52;
inline constexpr uint32_t kSlotDelete = 0;
inline constexpr uint32_t kSlotMeasure = 2;
inline constexpr uint32_t kEntryX = 0;
inline constexpr uint32_t kEntryY = 4;
inline constexpr uint32_t kEntryZ = 8;
}  // namespace PathMoverFollower
