// StandTriggerObject: a TimedObject platform that orbits a centre object (the data object of its
// resource slot 0), blocked by a path asset and by the other platforms of its type, and that
// notices the active character standing on it.
#pragma once

#include <cstdint>

namespace StandTriggerObject {
inline constexpr uint32_t kBasePosition = 1024;  // Vec4, placed by the frame step
inline constexpr uint32_t kFlags = 1176;         // from the record
inline constexpr uint32_t kPhase = 1180;
inline constexpr uint32_t kRecordWordA = 1184;
inline constexpr uint32_t kRecordWordB = 1188;
inline constexpr uint32_t kRecordWordC = 1192;
inline constexpr uint32_t kWord1196 = 1196;
inline constexpr uint32_t kStepAngle = 1200;     // f32
inline constexpr uint32_t kPathRef = 1204;       // AssetRefB, 0 = no blocking tests
inline constexpr uint32_t kCharacterOn = 1208;   // byte
inline constexpr uint32_t kDirection = 1212;     // f32
inline constexpr uint32_t kRate = 1216;          // f32
inline constexpr uint32_t kTargetRate = 1220;    // f32
inline constexpr uint32_t kRadius = 1224;        // f32
inline constexpr uint32_t kPauseTimer = 1228;    // CountdownTimer
inline constexpr uint32_t kIdOn = 1236;
inline constexpr uint32_t kIdOff = 1240;
inline constexpr uint32_t kSounds = 1244;        // SoundList {head, tail}
inline constexpr uint32_t kSoundStarted = 1252;  // byte
inline constexpr uint32_t kSize = 1256;

inline constexpr uint32_t kPhaseOrbit = 0;
inline constexpr uint32_t kPhaseHeld = 1;
inline constexpr uint32_t kPhasePaused = 2;
inline constexpr uint32_t kDontNotify = 0x1;
inline constexpr uint32_t kNoCharacterTest = 0x2;
inline constexpr uint32_t kDefaultTargetRateBits = 0x3CA3D70A;  // 0.02
inline constexpr uint32_t kTypeKey = 0x41000114;
inline constexpr uint32_t kLoopSound = 0x1AF005A9;
}  // namespace StandTriggerObject

// The platform's resource record.
namespace StandTriggerRecord {
inline constexpr uint32_t kWordA = 4;
inline constexpr uint32_t kWordB = 8;
inline constexpr uint32_t kWordC = 12;
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kTargetRate = 52;
inline constexpr uint32_t kPathId = 56;
inline constexpr uint32_t kPathWord = 60;
inline constexpr uint32_t kRadius = 64;
inline constexpr uint32_t kIdOn = 68;
inline constexpr uint32_t kIdOff = 72;
}  // namespace StandTriggerRecord
