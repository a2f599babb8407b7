// The extended animated model and its procedural pose modifiers (turn-twist after the heading
// history, look-at towards a target), the bone records they turn and the pose mirror.
#pragma once

#include <cstdint>

// AnimatedModelEx (412 bytes; virtual table guest_data::AnimatedModelEx_vtable): the 396 bytes of
// AnimatedModel, then its own fields.
namespace AnimatedModelEx {
inline constexpr uint32_t kSize = 412;
inline constexpr uint32_t kTurnTwist = 396;  // TurnTwistModifier*
inline constexpr uint32_t kLookAt = 400;     // LookAtModifier*
inline constexpr uint32_t kWord404 = 404;
inline constexpr uint32_t kByte408 = 408;
inline constexpr uint32_t kFlags = 410;  // bit 0 twist, bit 1 look-at, bit 2 mirror
inline constexpr uint32_t kHasTurnTwist = 1;
inline constexpr uint32_t kHasLookAt = 2;
inline constexpr uint32_t kMirror = 4;
// The world transform at +136 of the model's topmost owner node.
inline constexpr uint32_t kRootWorldMatrix = 136;
}  // namespace AnimatedModelEx

// BoneRecord (72 bytes).
namespace BoneRecord {
inline constexpr uint32_t kNextSibling = 4;
inline constexpr uint32_t kNumber = 8;  // u16
inline constexpr uint32_t kFirstChild = 16;
inline constexpr uint32_t kPosition = 24;  // Vec4
inline constexpr uint32_t kRotation = 40;  // Quat
inline constexpr uint32_t kIdBase = 0x0E000000;
}  // namespace BoneRecord

// TurnTwistModifier (72 bytes; virtual table guest_data::TurnTwistModifier_vtable).
namespace TurnTwistModifier {
inline constexpr uint32_t kSize = 0x48;
inline constexpr uint32_t kDirections = 4;  // Vec4 ring
inline constexpr uint32_t kDurations = 8;   // float ring
inline constexpr uint32_t kCount = 12;
inline constexpr uint32_t kIndex = 16;
inline constexpr uint32_t kChain2Bones = 20;
inline constexpr uint32_t kChain1Bones = 24;
inline constexpr uint32_t kThresholdBase = 28;
inline constexpr uint32_t kAngle1 = 32;
inline constexpr uint32_t kAngle2 = 36;
inline constexpr uint32_t kMaxChange = 40;
inline constexpr uint32_t kLastStep = 44;
inline constexpr uint32_t kLastDot = 48;
inline constexpr uint32_t kWindow1Start = 52;
inline constexpr uint32_t kWindow1End = 56;
inline constexpr uint32_t kWindow2Start = 60;
inline constexpr uint32_t kWindow2End = 64;
inline constexpr uint32_t kUnwrap1 = 68;
inline constexpr uint32_t kUnwrap2 = 69;
inline constexpr uint32_t kSwing = 70;
inline constexpr uint32_t kMirror = 71;
inline constexpr uint32_t kRingSize = 128;
inline constexpr uint32_t kDirectionsBytes = 0x800;  // the ring blocks
inline constexpr uint32_t kDurationsBytes = 0x200;
}  // namespace TurnTwistModifier

// LookAtModifier (168 bytes; virtual table guest_data::LookAtModifier_vtable).
namespace LookAtModifier {
inline constexpr uint32_t kSize = 0xA8;
inline constexpr uint32_t kTarget = 4;
inline constexpr uint32_t kLook = 20;
inline constexpr uint32_t kLastBone = 36;  // Matrix4
inline constexpr uint32_t kRest = 100;
inline constexpr uint32_t kSlots = 116;  // LookAtSlot[]
inline constexpr uint32_t kMaxTurn = 120;
inline constexpr uint32_t kLimitSide0 = 124;
inline constexpr uint32_t kLimitSide1 = 128;
inline constexpr uint32_t kLimitDown = 132;
inline constexpr uint32_t kLimitUp = 136;
inline constexpr uint32_t kHold = 140;
inline constexpr uint32_t kHoldLength = 144;
inline constexpr uint32_t kStartBone = 148;
inline constexpr uint32_t kLimitFlags = 152;
inline constexpr uint32_t kSlotCount = 156;
inline constexpr uint32_t kEnabled = 160;
inline constexpr uint32_t kComputeWeights = 161;
inline constexpr uint32_t kResolveBones = 162;
inline constexpr uint32_t kRelease = 163;
inline constexpr uint32_t kHeld = 164;
}  // namespace LookAtModifier

// LookAtSlot (12 bytes).
namespace LookAtSlot {
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kWeight = 0;
inline constexpr uint32_t kBoneId = 4;
inline constexpr uint32_t kBoneNumber = 8;
}  // namespace LookAtSlot
