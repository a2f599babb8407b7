// PathWalker: a game object that walks and jumps along the paths of a PathSet it owns (1252 bytes
// over the GameObject base); PathWalkerVariant shares its layout.
#pragma once

#include <cstdint>

namespace PathSetWalker {
inline constexpr uint32_t kEventId = 588;          // pending event ID
inline constexpr uint32_t kFlags = 952;            // saved bits 0x2, 0x4, 0x8; jump phases 0x10..0x40
inline constexpr uint32_t kState = 956;            // behaviour state
inline constexpr uint32_t kRepeats = 968;          // repeats of the state-5 animation
inline constexpr uint32_t kPathSet = 1020;         // owned PathSet
inline constexpr uint32_t kParamBlock = 1024;      // ObjectParamBlock member (144 bytes)
inline constexpr uint32_t kJumpTarget = 1168;      // Vec4
inline constexpr uint32_t kJumpVerticalScale = 1184;
inline constexpr uint32_t kJumpForwardScale = 1188;
inline constexpr uint32_t kLandingIndex = 1192;
inline constexpr uint32_t kJumpKind = 1196;
inline constexpr uint32_t kNearRange = 1200;       // f32
inline constexpr uint32_t kFarRange = 1204;        // f32
inline constexpr uint32_t kBoostStep = 1208;       // f32
inline constexpr uint32_t kBoost = 1212;           // f32
inline constexpr uint32_t kCharacterMeasure = 1216;  // f32
inline constexpr uint32_t kSpeed = 1220;           // f32
inline constexpr uint32_t kTargetSpeed = 1224;     // f32
inline constexpr uint32_t kReverseHeading = 1228;  // f32
inline constexpr uint32_t kWeight = 1232;          // f32 bound to model entry 0
inline constexpr uint32_t kLinkedArg = 1236;
inline constexpr uint32_t kTimer = 1240;           // CountdownTimer {remaining, last clock}
inline constexpr uint32_t kTimerClock = 1244;
inline constexpr uint32_t kResume = 1248;          // u16
inline constexpr uint32_t kTurnFrames = 1250;      // u16
inline constexpr uint32_t kSize = 1252;

inline constexpr uint32_t kSavedFlags = 0xE;
inline constexpr uint32_t kStopFlags = 0xC;
inline constexpr uint32_t kStartedFlag = 0x2;
inline constexpr uint32_t kJumpPhase1 = 0x10;
inline constexpr uint32_t kJumpPhase2 = 0x20;
inline constexpr uint32_t kJumpPhase3 = 0x40;
inline constexpr uint32_t kEventDone = 0x16000004;
inline constexpr uint32_t kEventJumpTakeOff = 0x1600001A;
inline constexpr uint32_t kEventJumpLand = 0x1600001B;

// Virtual slots of the class called on its own object.
inline constexpr uint32_t kSlotFirstParam = 121;
inline constexpr uint32_t kSlotEnd = 86;
inline constexpr uint32_t kSlotDeletingDtor = 0;
}  // namespace PathSetWalker

// The PathSet's current follower and the scene-object fields the walker uses.
namespace WalkerPathSet {
inline constexpr uint32_t kCurrent = 24;
}  // namespace WalkerPathSet

namespace WalkerScene {
inline constexpr uint32_t kYaw = 220;          // f32: heading in the rotation block +216
inline constexpr uint32_t kLinked = 328;       // linked object (MotionRecord)
inline constexpr uint32_t kLinkedFlags = 8;    // byte of the linked object
inline constexpr uint32_t kLinkedWord124 = 124;
inline constexpr uint32_t kLinkedScale128 = 128;  // f32
}  // namespace WalkerScene

// The probe record that PathWalker_ShouldTurnBack hands to PathFollower_Probe (48 bytes).
namespace WalkerProbe {
inline constexpr uint32_t kAhead = 0;          // Vec4
inline constexpr uint32_t kBehind = 16;        // Vec4
inline constexpr uint32_t kHeadingAhead = 32;
inline constexpr uint32_t kHeadingBehind = 36;
inline constexpr uint32_t kDistance = 40;      // f32
inline constexpr uint32_t kFlags = 44;         // byte
inline constexpr uint32_t kSize = 48;
inline constexpr uint8_t kBothWays = 3;
}  // namespace WalkerProbe

// Resource node words the walker reads.
namespace WalkerNode {
inline constexpr uint32_t kFlags = 36;          // bit 0x8000: take the path's height
inline constexpr uint32_t kPathIds = 52;        // three path IDs (+52, +56, +60)
inline constexpr uint32_t kSpeedParam = 64;     // f32
inline constexpr uint32_t kLinkedArg = 84;
inline constexpr uint32_t kFollowHeight = 0x8000;
}  // namespace WalkerNode
