// The movers: TimedObject fields the mover methods use, the handle objects' path follower and the
// shuttles' fields over them.
#pragma once

#include <cstdint>

namespace TimedMover {
inline constexpr uint32_t kWorldPosition = 704;   // Vec4: parent position + own position
inline constexpr uint32_t kWorldRotation = 720;   // rotation block: parent + own
inline constexpr uint32_t kSetupResult = 944;
inline constexpr uint32_t kNodeBits = 952;        // bit 0 attachment value, bit 9 node turn value
inline constexpr uint32_t kState = 956;           // bit 12 triggered; a shuttle's travel state
inline constexpr uint32_t kPathFlags = 1020;      // u16
inline constexpr uint32_t kAtStart = 1022;        // byte
inline constexpr uint32_t kBasePosition = 1024;   // Vec4
inline constexpr uint32_t kDelayTimer = 1040;     // CountdownTimer
inline constexpr uint32_t kSecondTimer = 1048;    // CountdownTimer
inline constexpr uint32_t kSpeed = 1060;          // f32
inline constexpr uint32_t kLocalVelocity = 1064;  // Vec4
inline constexpr uint32_t kSecondDuration = 1080; // f32
inline constexpr uint32_t kDelay = 1084;          // f32
inline constexpr uint32_t kThreshold = 1088;      // f32
inline constexpr uint32_t kTimersOff = 1092;      // -1 = load timers active
inline constexpr uint32_t kOffset = 1096;         // Vec4 motion offset
inline constexpr uint32_t kTotalPosition = 1144;  // Vec4
inline constexpr uint32_t kTotalRotation = 1160;  // Vec4
inline constexpr uint32_t kSize = 1176;
// The handle objects and shuttles.
inline constexpr uint32_t kFollower = 1176;       // PathFollower, or 0
inline constexpr uint32_t kTurnRate = 1180;       // f32
inline constexpr uint32_t kTargetPoint = 1185;    // byte
inline constexpr uint32_t kTargetKnown = 1186;    // byte
inline constexpr uint32_t kStartPoint = 1187;     // byte
inline constexpr uint32_t kSoundList = 1188;      // SoundList {first, last}
inline constexpr uint32_t kSoundListLast = 1192;
inline constexpr uint32_t kSoundState = 1196;

// Mode bits (+560, u16).
inline constexpr uint16_t kModeSecondTimer = 0x0002;
inline constexpr uint16_t kModeStartPosition = 0x0008;
inline constexpr uint16_t kModeTriggered = 0x1000;
inline constexpr uint16_t kModeArrived = 0x8000;
inline constexpr uint16_t kModeBusy = 0x9002;
// Mover flags (+561, byte).
inline constexpr uint8_t kMoverPlaced = 0x01;
inline constexpr uint8_t kMoverStarted = 0x10;
inline constexpr uint8_t kMoverBelow = 0x80;
inline constexpr uint32_t kStateTriggered = 0x1000;
// Path flags (+1020).
inline constexpr uint16_t kPathClearAtEnd = 0x0010;
inline constexpr uint16_t kPathPingPong = 0x0020;
inline constexpr uint16_t kPathFollowerFlag = 0x0040;
inline constexpr uint16_t kPathCopyRotation = 0x0100;
inline constexpr uint16_t kPathCopyYaw = 0x8000;
inline constexpr uint32_t kNodeTurnValue = 0x200;
}  // namespace TimedMover

// The words of a mover's placement node read by the path and set-up methods.
namespace MoverPlacement {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kSpeed = 52;           // f32
inline constexpr uint32_t kDelay = 56;           // f32
inline constexpr uint32_t kSecondDuration = 60;  // f32
inline constexpr uint32_t kThreshold = 64;       // f32
inline constexpr uint32_t kTurnValue = 68;       // f32
inline constexpr uint32_t kPathId = 76;
inline constexpr uint32_t kSnapToStart = 84;
}  // namespace MoverPlacement

// The scene-object fields the mover code moves.
namespace MoverScene {
inline constexpr uint32_t kTransformValid = 126;  // byte; 0 = rebuild the world transform
inline constexpr uint32_t kPosition = 200;        // Vec4
inline constexpr uint32_t kRotation = 216;        // rotation block
inline constexpr uint32_t kYaw = 220;             // f32
inline constexpr uint32_t kOrder = 384;           // s32: sort key in the scene-object list
}  // namespace MoverScene

// The motion record's four delta vectors of a frame.
namespace MoverDeltas {
inline constexpr uint32_t kOwnPosition = 144;
inline constexpr uint32_t kOwnRotation = 160;
inline constexpr uint32_t kCarriedPosition = 176;
inline constexpr uint32_t kCarriedRotation = 192;
}  // namespace MoverDeltas
