// MotionBody: the component that moves a scene object (its owner) each frame: accumulators of
// displacement and rotation, a vertical speed under gravity, and a push-out displacement from the
// contacts of its shape. SmoothedMotionBody adds a target and its smoothed copy.
#pragma once

#include <cstdint>

namespace MotionBody {
inline constexpr uint32_t kOwner = 4;
inline constexpr uint32_t kControl = 8;     // u16: bit 0 freezes the vertical speed, bit 1 ignores contacts
inline constexpr uint32_t kContact = 10;    // u16: bit 0 floor, bit 1 other, bit 2 steep
inline constexpr uint32_t kShape = 12;      // shape record: vector or first end point
inline constexpr uint32_t kRadius0 = 28;    // kind 0 radius (kind 1: the second end point)
inline constexpr uint32_t kRadius1 = 44;    // kind 1 radius
inline constexpr uint32_t kShapeKind = 72;  // s32: 0 sphere, 1 segment
inline constexpr uint32_t kSavedPosition = 76;
inline constexpr uint32_t kSavedRotation = 92;
inline constexpr uint32_t kPush = 108;      // Vec4 push-out displacement
inline constexpr uint32_t kSpeed = 124;     // f32 vertical speed
inline constexpr uint32_t kGravity = 128;   // f32
inline constexpr uint32_t kDamping = 132;   // f32
inline constexpr uint32_t kLimit = 136;     // f32, 0 = none
inline constexpr uint32_t kMask = 140;      // u16
inline constexpr uint32_t kPrevContact = 142;  // u16
inline constexpr uint32_t kMoveA = 144;
inline constexpr uint32_t kTurnA = 160;
inline constexpr uint32_t kMoveB = 176;
inline constexpr uint32_t kTurnB = 192;
inline constexpr uint32_t kAccumulatorBytes = 64;
inline constexpr uint32_t kSize = 208;
inline constexpr uint32_t kTarget = 208;    // SmoothedMotionBody
inline constexpr uint32_t kSmoothed = 224;  // SmoothedMotionBody
inline constexpr uint32_t kSmoothedSize = 240;

inline constexpr uint32_t kGravityBits = 0x3E26E979;  // 0.163
inline constexpr uint32_t kDampingBits = 0x3F7AE148;  // 0.98
inline constexpr uint32_t kContactSpeedBits = 0xC0800000;  // -4.0
inline constexpr uint16_t kControlFrozen = 0x1;
inline constexpr uint16_t kControlIgnoreContacts = 0x2;
inline constexpr uint16_t kContactFloor = 0x1;
inline constexpr uint16_t kContactOther = 0x2;
inline constexpr uint16_t kContactSteep = 0x4;
inline constexpr uint32_t kShapeMessage = 0x10000004;
inline constexpr uint32_t kDefaultQueryFlags = 0x44;
inline constexpr uint32_t kSlotClassify = 12;  // (query)
inline constexpr uint32_t kSlotResolve = 11;   // (query, passes)
inline constexpr uint32_t kSlotAfterContacts = 13;  // (query)
inline constexpr uint32_t kCollidePasses = 2;
inline constexpr uint32_t kCollideQueryMode = 2;
inline constexpr uint32_t kPreparePasses = 4;
inline constexpr uint32_t kSlotNotify = 14;
inline constexpr uint32_t kSlotTouched = 15;
}  // namespace MotionBody

// The answer record the shape query fills.
namespace MotionShapeAnswer {
inline constexpr uint32_t kKind = 43;  // byte: 1 sphere, 2 segment
inline constexpr uint32_t kSize = 64;
}  // namespace MotionShapeAnswer

// The contact query as the contact routines read it.
namespace MotionContactQuery {
inline constexpr uint32_t kContacts = 12;
inline constexpr uint32_t kCount = 16;
inline constexpr uint32_t kShape = 244;   // the shape being tested (the body's +12)
inline constexpr uint32_t kTransform = 252;    // 4x4 matrix: rotation rows, then the translation
inline constexpr uint32_t kTranslation = 300;  // the transform's last row: x, y, z, w
// The query's selector {mask, mode}: the volume query's selector words, which the query's
// initialisation clears.
inline constexpr uint32_t kSelectorMask = 316;
inline constexpr uint32_t kSelectorMode = 320;
inline constexpr uint32_t kSize = 336;     // the stack block, the bytes the initialisation clears included
inline constexpr uint32_t kShapeRadius0 = 16;
inline constexpr uint32_t kShapeRadius1 = 32;
inline constexpr uint32_t kShapeKind = 60;
}  // namespace MotionContactQuery

namespace MotionContact {
inline constexpr uint32_t kNormal = 0;
inline constexpr uint32_t kCore = 16;
inline constexpr uint32_t kSurface = 32;
inline constexpr uint32_t kFaces = 48;     // face table, 10-byte entries
inline constexpr uint32_t kObject = 52;
inline constexpr uint32_t kFace = 60;      // u16
inline constexpr uint32_t kFlags = 62;     // byte: bit 7 normal reversed
inline constexpr uint32_t kKind = 63;      // byte: 0 other, 2 floor, 3 ignored
inline constexpr uint32_t kSize = 68;
inline constexpr uint32_t kFaceEntry = 10;
inline constexpr uint8_t kKindOther = 0;
inline constexpr uint8_t kKindFloor = 2;
inline constexpr uint8_t kKindIgnored = 3;
}  // namespace MotionContact

// What the owner notification reads of the hit object and its owners.
namespace MotionHitObject {
inline constexpr uint32_t kNode = 72;
inline constexpr uint32_t kMotionBody = 328;
inline constexpr uint32_t kSlotDescriptor = 1;
}  // namespace MotionHitObject

// The volume record whose kind the inspection dispatches on.
namespace InspectedVolume {
inline constexpr uint32_t kKind = 47;         // byte, 0 to 5
inline constexpr uint32_t kKinds = 6;         // the jump table's entries
inline constexpr uint32_t kScratchSize = 128; // room for the largest geometry record
}  // namespace InspectedVolume
