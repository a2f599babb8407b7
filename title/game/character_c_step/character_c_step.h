// Character C's path-and-camera step: the fields it adds to character C's layout, the statics'
// record and the return addresses of its calls.
#pragma once

#include <cstdint>

// Fields of character C the step reads and writes beyond those of the character C header.
namespace CharacterCStep {
inline constexpr uint32_t kStickIdleTimer = 4984;   // f32
inline constexpr uint32_t kCamUpCopy = 4932;        // Vec4
inline constexpr uint32_t kAnchorPointCopy = 4948;  // Vec4
inline constexpr uint32_t kAnchorMarkerId = 1792;
inline constexpr uint32_t kStateCountdown = 1768;   // f32
inline constexpr uint32_t kFrameRateFactor = 1816;  // f32
inline constexpr uint32_t kEventBits = 1960;        // byte, bit 0
inline constexpr uint32_t kQuerySlotAlong = 0;
inline constexpr uint32_t kEntrySlotPathEnd = 58;
inline constexpr uint32_t kControlBlockMask = 0x90;
inline constexpr uint32_t kFlagNoAccumulate = 0x1;  // of the step's flags word
inline constexpr uint32_t kFlagNoPathSpeed = 0x2;
inline constexpr uint32_t kInitEye = 0x1;           // bits of the statics' guard word
inline constexpr uint32_t kInitTarget = 0x2;
inline constexpr uint32_t kInitAnchor = 0x4;
inline constexpr uint32_t kCameraPreviousPosition = 676;  // Vec4
inline constexpr uint32_t kMotionFlags10 = 10;            // u16 of the model record
inline constexpr uint32_t kMarkerSerial = 8;
inline constexpr uint32_t kMarkerKey = 0x01000012u;
inline constexpr uint32_t kMarkerType = 0x040000F7u;
inline constexpr uint32_t kMarkerActive = 16;             // byte of the marker's scene object
inline constexpr uint32_t kDriftAnimation = 0x09000008u;
inline constexpr uint32_t kAnimSwoop = 0x09000014u;
inline constexpr uint32_t kAnimBoost = 0x090001A8u;
inline constexpr uint32_t kAnimBoostEnd = 0x090001A9u;
inline constexpr uint32_t kRequestState = 27;
inline constexpr uint32_t kHorizLimitBits = 0x3F4BC6A8u;  // 0.796
inline constexpr uint32_t kMinPathSpeedBits = 0x3BA3D70Au;  // 0.005
inline constexpr uint32_t kTurnRateBits = 0x3DCCCCCDu;    // 0.1
inline constexpr uint32_t kTurnLimitBits = 0x3DA0D97Cu;   // pi / 40

// Return addresses of the step's calls, from its entry.
inline constexpr uint32_t kRetAimArcSin = 0x1641;
inline constexpr uint32_t kRetBankWrapError = 0x167A;
inline constexpr uint32_t kRetBankTurn = 0x16AA;
inline constexpr uint32_t kRetBankWrap = 0x16B3;
inline constexpr uint32_t kRetHeadingTurn = 0x16EA;
inline constexpr uint32_t kRetHeadingWrap = 0x16F3;
inline constexpr uint32_t kRetPitchTurn = 0x172E;
inline constexpr uint32_t kRetPathSpeed = 0x1C9C;
inline constexpr uint32_t kRetAnimation = 0x1CE8;
inline constexpr uint32_t kRetPow = 0x1DD8;
inline constexpr uint32_t kRetOffset = 0x1DF5;
inline constexpr uint32_t kRetAccumulate = 0x20ED;
inline constexpr uint32_t kRetSetState = 0x2131;
inline constexpr uint32_t kRetFrameStep = 0x213A;
inline constexpr uint32_t kRetCamera = 0x2143;
inline constexpr uint32_t kRetFindMarker = 0x2186;
inline constexpr uint32_t kRetCreateMarker = 0x220A;
inline constexpr uint32_t kRetEyeA = 0x2237;
inline constexpr uint32_t kRetEyeB = 0x2390;
inline constexpr uint32_t kRetSetPosition = 0x2408;
inline constexpr uint32_t kRetSetScale = 0x2435;
inline constexpr uint32_t kRetMarkerArcSin = 0x250C;
inline constexpr uint32_t kRetSetRotation = 0x2537;
}  // namespace CharacterCStep
