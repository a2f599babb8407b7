// SinkCycleObject: a timed object repeating a vertical cycle: settle, wait for a synchronised
// moment, fall past its base, bob about it under braking, sink away and start again at the top.
#pragma once

#include <cstdint>

namespace SinkCycleObject {
inline constexpr uint32_t kState = 1176;
inline constexpr uint32_t kPhase = 1180;
inline constexpr uint32_t kBase = 1184;      // f32
inline constexpr uint32_t kBelowBase = 1188; // f32
inline constexpr uint32_t kTop = 1192;       // f32
inline constexpr uint32_t kRest = 1196;      // f32
inline constexpr uint32_t kGone = 1200;      // f32
inline constexpr uint32_t kTimer = 1204;     // f32 frames
inline constexpr uint32_t kSpeed = 1208;     // f32
inline constexpr uint32_t kWord1212 = 1212;
inline constexpr uint32_t kSize = 1216;
inline constexpr uint32_t kStates = 5;
inline constexpr uint32_t kPeriod = 300;
inline constexpr uint32_t kVariant = 0x020000A4;
inline constexpr uint32_t kModelType = 0x01000038;
inline constexpr uint32_t kSound = 0x1AF00632;
inline constexpr uint32_t kEffect = 0x04000292;
inline constexpr uint32_t kBobFramesBits = 0x43700000;  // 240.0
inline constexpr uint32_t kEffectYBits = 0x40C00000;    // 6.0
inline constexpr uint32_t kRecordPhase = 52;
inline constexpr uint32_t kRecordHeight = 56;            // f32
// The case bodies of the update, as offsets from its entry.
inline constexpr uint32_t kBodySettle = 0x4E;
inline constexpr uint32_t kBodyWait = 0xB9;
inline constexpr uint32_t kBodyFall = 0x136;
inline constexpr uint32_t kBodyBob = 0x1EF;
inline constexpr uint32_t kBodySink = 0x282;
}  // namespace SinkCycleObject
