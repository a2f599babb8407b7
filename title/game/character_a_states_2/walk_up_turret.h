// Character A operating a walk-up turret: the character's fields, the turret's tuning record, the
// shot, the turret camera and the game state's pitch gauge as the turret routine uses them.
#pragma once

#include <cstdint>

// Character A's fields while it operates a walk-up turret.
namespace CharacterAWalkUpTurret {
inline constexpr uint32_t kWord1744 = 1744;      // f32, 0 on entry
inline constexpr uint32_t kTurnInput = 1748;     // f32, smoothed turning input
inline constexpr uint32_t kTargetPitch = 1752;   // f32, stepped by the stick
inline constexpr uint32_t kLastTurnInput = 1756; // f32, turning input of the previous frame
inline constexpr uint32_t kStepDelay = 1760;     // f32, time until a pitch step may repeat
inline constexpr uint32_t kWord1764 = 1764;      // f32, 0.25 on entry
inline constexpr uint32_t kWalkUpTime = 1768;    // f32, time left for the walk-up
inline constexpr uint32_t kStepRepeat = 1776;    // i32, 1 once a step was made since the stick rested
inline constexpr uint32_t kFireWait = 1976;      // f32, time until the turret may fire again
inline constexpr uint32_t kSubState = 2076;      // i32: 1 dismount wait, 2 walk-up, else operating
inline constexpr uint32_t kMotionWords = 2084;   // 4 x f32, cleared while walking up
inline constexpr uint32_t kRestWordsA = 2244;    // 4 words
inline constexpr uint32_t kRestWordsB = 2260;    // 4 words
inline constexpr uint32_t kTurnSound = 4968;     // sound owner list of the turning sound
inline constexpr uint32_t kTurretSerial = 5008;  // serial ID of the turret, 0 = none chosen yet
inline constexpr uint32_t kEntryPosition = 5012; // 4 x f32
inline constexpr uint32_t kEntryOrientation = 5028;  // 4 x f32
inline constexpr uint32_t kSubStateDismount = 1;
inline constexpr uint32_t kSubStateWalkUp = 2;
inline constexpr uint32_t kSubStateOperating = 5;
}  // namespace CharacterAWalkUpTurret

// The walk-up turret's tuning record (its ResourceNode).
namespace WalkUpTurretParams {
inline constexpr uint32_t kPitchLimit = 52;   // i32, whole angle units
inline constexpr uint32_t kYawLimit = 56;     // i32, whole angle units
inline constexpr uint32_t kShotSpeed = 60;    // f32
inline constexpr uint32_t kShotValue = 64;    // f32
inline constexpr uint32_t kYawRate = 72;      // f32
inline constexpr uint32_t kFireInterval = 76; // f32
inline constexpr uint32_t kShotTimeLimit = 80;  // f32
inline constexpr uint32_t kYawCentre = 136;   // f32
}  // namespace WalkUpTurretParams

// The object a turret fires.
namespace TurretShot {
inline constexpr uint32_t kTimeLimit = 1040;  // f32
}  // namespace TurretShot

// The camera fields the turret routines set.
namespace TurretCamera {
inline constexpr uint32_t kYaw = 564;        // f32
inline constexpr uint32_t kVector724 = 724;  // 4 words, cleared when the turret is left
inline constexpr uint32_t kFollowA = 756;    // f32
inline constexpr uint32_t kFollowB = 760;    // f32
inline constexpr uint32_t kFollowC = 764;    // f32
inline constexpr uint32_t kFollowD = 768;    // f32
inline constexpr uint32_t kType = 988;
inline constexpr uint32_t kPitch = 1012;     // f32
inline constexpr uint32_t kTurretType = 10;
}  // namespace TurretCamera

// The game state's screen object that shows the turret's pitch gauge.
namespace TurretGauge {
inline constexpr uint32_t kValue = 572;   // f32
inline constexpr uint32_t kShown = 580;   // byte
inline constexpr uint32_t kByte581 = 581; // byte
inline constexpr uint32_t kTurretActive = 612;  // i32, 1 while a turret is operated
}  // namespace TurretGauge

// A node of the current small object's node table, as the turret state reads it.
namespace TurretNode {
inline constexpr uint32_t kObject = 188;  // the node's registered object, or 0
}  // namespace TurretNode

// Character A's fields while it operates a (fixed) turret, beyond those it shares with the
// walk-up turret.
namespace CharacterATurret {
inline constexpr uint32_t kPitchInput = 1744;    // f32, smoothed vertical stick value
inline constexpr uint32_t kYawInput = 1748;      // f32, smoothed horizontal stick value
inline constexpr uint32_t kWord1752 = 1752;      // f32, 0 on entry
inline constexpr uint32_t kLastYawInput = 1756;  // f32, shaped horizontal value of the last frame
inline constexpr uint32_t kPressCount = 1988;    // i32, bit 0 picks the barrel
}  // namespace CharacterATurret

// The turret's tuning record (its ResourceNode).
namespace TurretParams {
inline constexpr uint32_t kResourceKey = 40;  // class-0x01 typed ID
inline constexpr uint32_t kPitchLimit = 52;   // i32, whole angle units
inline constexpr uint32_t kYawLimit = 56;     // i32, whole angle units
inline constexpr uint32_t kShotSpeed = 60;    // f32
inline constexpr uint32_t kShotValue = 64;    // f32
inline constexpr uint32_t kPitchRate = 68;    // f32
inline constexpr uint32_t kYawRate = 72;      // f32
inline constexpr uint32_t kFireInterval = 76; // f32
inline constexpr uint32_t kShotTimeLimit = 80;  // f32
inline constexpr uint32_t kYawCentre = 136;   // f32
}  // namespace TurretParams

// The record an attachment-point query fills (48 bytes).
namespace TurretPointRecord {
inline constexpr uint32_t kPoint = 0;        // 4 x f32
inline constexpr uint32_t kBarrelMask = 44;  // u16: bit 0 barrel 0, bit 1 barrel 1
inline constexpr uint32_t kSize = 48;
}  // namespace TurretPointRecord
