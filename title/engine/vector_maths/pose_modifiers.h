// The extended animated model and its procedural pose modifiers (turn-twist after the heading
// history, look-at towards a target), the bone records they turn and the pose mirror.
#pragma once

#include <cstdint>

// AnimatedModelEx (412 bytes).
inline constexpr uint32_t kAnimatedModelExSize = 412;
inline constexpr uint32_t kAnimatedModelExVtable = 0x33A4E8;
inline constexpr uint32_t kExTurnTwist = 396;  // TurnTwistModifier*
inline constexpr uint32_t kExLookAt = 400;     // LookAtModifier*
inline constexpr uint32_t kExWord404 = 404;
inline constexpr uint32_t kExByte408 = 408;
inline constexpr uint32_t kExFlags = 410;  // bit 0 twist, bit 1 look-at, bit 2 mirror
inline constexpr uint32_t kExHasTurnTwist = 1;
inline constexpr uint32_t kExHasLookAt = 2;
inline constexpr uint32_t kExMirror = 4;
inline constexpr uint32_t kAnimatedModelExTypeRecordA = 0x33A484;
inline constexpr uint32_t kAnimatedModelExTypeRecordB = 0x33A494;

// ModelInstance: the record at +60 whose byte +4 carries the stop (0x80) and release (0x10) bits;
// +4 the owning node.
inline constexpr uint32_t kInstanceStateRecord = 60;
inline constexpr uint32_t kInstanceStateBits = 4;
inline constexpr uint32_t kInstanceStop = 0x80;
inline constexpr uint32_t kInstanceRelease = 0x10;
// The world transform at +136 of the model's topmost owner node.
inline constexpr uint32_t kRootWorldMatrix = 136;

// BoneRecord (72 bytes).
inline constexpr uint32_t kBoneNextSibling = 4;
inline constexpr uint32_t kBoneNumber = 8;  // u16
inline constexpr uint32_t kBoneFirstChild = 16;
inline constexpr uint32_t kBonePosition = 24;  // Vec4
inline constexpr uint32_t kBoneRotation = 40;  // Quat
inline constexpr uint32_t kBoneIdBase = 0x0E000000;

// TurnTwistModifier (72 bytes).
inline constexpr uint32_t kTurnTwistSize = 0x48;
inline constexpr uint32_t kTurnTwistVtable = 0x33A4D0;
inline constexpr uint32_t kTwDirections = 4;  // Vec4 ring
inline constexpr uint32_t kTwDurations = 8;   // float ring
inline constexpr uint32_t kTwCount = 12;
inline constexpr uint32_t kTwIndex = 16;
inline constexpr uint32_t kTwChain2Bones = 20;
inline constexpr uint32_t kTwChain1Bones = 24;
inline constexpr uint32_t kTwThresholdBase = 28;
inline constexpr uint32_t kTwAngle1 = 32;
inline constexpr uint32_t kTwAngle2 = 36;
inline constexpr uint32_t kTwMaxChange = 40;
inline constexpr uint32_t kTwLastStep = 44;
inline constexpr uint32_t kTwLastDot = 48;
inline constexpr uint32_t kTwWindow1Start = 52;
inline constexpr uint32_t kTwWindow1End = 56;
inline constexpr uint32_t kTwWindow2Start = 60;
inline constexpr uint32_t kTwWindow2End = 64;
inline constexpr uint32_t kTwUnwrap1 = 68;
inline constexpr uint32_t kTwUnwrap2 = 69;
inline constexpr uint32_t kTwSwing = 70;
inline constexpr uint32_t kTwMirror = 71;
inline constexpr uint32_t kTwRingSize = 128;

// LookAtModifier (168 bytes).
inline constexpr uint32_t kLookAtSize = 0xA8;
inline constexpr uint32_t kLookAtVtable = 0x33A4DC;
inline constexpr uint32_t kLaTarget = 4;
inline constexpr uint32_t kLaLook = 20;
inline constexpr uint32_t kLaLastBone = 36;  // Matrix4
inline constexpr uint32_t kLaRest = 100;
inline constexpr uint32_t kLaSlots = 116;  // LookAtSlot[]
inline constexpr uint32_t kLaMaxTurn = 120;
inline constexpr uint32_t kLaLimitSide0 = 124;
inline constexpr uint32_t kLaLimitSide1 = 128;
inline constexpr uint32_t kLaLimitDown = 132;
inline constexpr uint32_t kLaLimitUp = 136;
inline constexpr uint32_t kLaHold = 140;
inline constexpr uint32_t kLaHoldLength = 144;
inline constexpr uint32_t kLaStartBone = 148;
inline constexpr uint32_t kLaLimitFlags = 152;
inline constexpr uint32_t kLaSlotCount = 156;
inline constexpr uint32_t kLaEnabled = 160;
inline constexpr uint32_t kLaComputeWeights = 161;
inline constexpr uint32_t kLaResolveBones = 162;
inline constexpr uint32_t kLaRelease = 163;
inline constexpr uint32_t kLaHeld = 164;
// LookAtSlot (12 bytes).
inline constexpr uint32_t kLookAtSlotSize = 12;
inline constexpr uint32_t kLsWeight = 0;
inline constexpr uint32_t kLsBoneId = 4;
inline constexpr uint32_t kLsBoneNumber = 8;

// Title-image constants.
inline constexpr uint32_t kPmOne = 0x2EF21C;           // 1.0
inline constexpr uint32_t kPmHalf = 0x2EE91C;          // 0.5
inline constexpr uint32_t kPmMinusOne = 0x2F0A04;      // -1.0: default z, cosine floor
inline constexpr uint32_t kPmMinLength = 0x2F0398;     // smallest length normalised
inline constexpr uint32_t kPmTwoToThe32 = 0x2F0E44;    // unsigned conversion fix
inline constexpr uint32_t kPmTurn = 0x2F0DA8;          // 2 pi
inline constexpr uint32_t kPmMaxChange = 0x2F0AF4;     // default largest change per update
inline constexpr uint32_t kPmTwo = 0x2F2088;           // default up/down limits
inline constexpr uint32_t kTwWindow2StartDefault = 0x2F1DB8;
inline constexpr uint32_t kTwWindowEndDefault = 0x30B5D0;  // also the threshold base
inline constexpr uint32_t kTwRingTotal = 0x33A554;         // spread over the ring's durations
inline constexpr uint32_t kTwThresholdFactor = 0x2F0B78;
inline constexpr uint32_t kTwZeroCosine = 0x31905C;
inline constexpr uint32_t kTwUnwrapPositive = 0x2F6188;
inline constexpr uint32_t kTwUnwrapNegative = 0x2F618C;
inline constexpr uint32_t kTwAngleMax = 0x30F8B8;
inline constexpr uint32_t kTwAngleMin = 0x311514;
inline constexpr uint32_t kTwSwing16Factor = 0x2EE91C;
inline constexpr uint32_t kTwSwing19Factor = 0x2F7760;
inline constexpr uint32_t kLaSnapAngle = 0x2EFCA8;
inline constexpr uint32_t kLaEqualWeights = 0x30E270;
inline constexpr uint32_t kLaReleaseHigh = 0x2F0DC8;
inline constexpr uint32_t kLaReleaseLow = 0x318B8C;
inline constexpr uint32_t kExTurnMinStep = 0x2F0DC8;
inline constexpr uint32_t kExTurnMaxCosine = 0x33A4D8;

// Routines of other subsystems.
inline constexpr uint32_t kObjectFindRecord72 = 0x20FBF0;  // thiscall model (BoneId, 0), pops 8
inline constexpr uint32_t kQuatToMatrix = 0x1E3F00;        // thiscall out matrix (quat*), pops 4
inline constexpr uint32_t kQuatFromAxisAngle = 0x1E4040;   // thiscall out matrix (Vec4*), pops 4
inline constexpr uint32_t kMatrix4Inverse = 0x1E2F10;      // thiscall src (out*), pops 4, EAX
inline constexpr uint32_t kMatrix4InverseRigid = 0x1E3DD0;  // thiscall src (out*), pops 4, EAX
inline constexpr uint32_t kMatrixToQuatFn = 0x207780;      // thiscall out quat (matrix*), pops 4
inline constexpr uint32_t kNodeGetRootOwner = 0x1F9B50;    // thiscall object, EAX
inline constexpr uint32_t kCrtAcos = 0x2748E8;             // ST0 -> arc cosine
inline constexpr uint32_t kAnimatedModelDtor = 0x1FA3B0;
inline constexpr uint32_t kCreateResourceObj412 = 0xDCB10;
