// The sinking behaviour object's per-frame step: events, bodies of its state table, spawn types.
#pragma once

#include <cstdint>

namespace SinkingStep {
inline constexpr uint32_t kFirstState = 9;
inline constexpr uint32_t kStates = 10;
// The bodies the state table names, by their guest addresses (inside the step).
inline constexpr uint32_t kBodyHitReturn = 0x5D259;
inline constexpr uint32_t kBodyHitReact = 0x5D2A9;
inline constexpr uint32_t kBodyTimerA = 0x5D2F4;
inline constexpr uint32_t kBodyHitOrIdle = 0x5D35B;
inline constexpr uint32_t kBodyEffect = 0x5D37A;
inline constexpr uint32_t kBodyHitIdle = 0x5D4E5;
inline constexpr uint32_t kBodyWalk = 0x5D520;
inline constexpr uint32_t kBodyHitIdleFar = 0x5D627;
inline constexpr uint32_t kBodyFallSink = 0x5D643;
inline constexpr uint32_t kBodyFinish = 0x5D4FF;

inline constexpr uint32_t kEventHit = 0x16000004;
inline constexpr uint32_t kEventSpawnEffect = 0x16000023;
inline constexpr uint32_t kEventDetach = 0x1600001A;
inline constexpr uint32_t kEffectPointId = 0x1000002F;
inline constexpr uint32_t kQueryFlags = 0x10;
inline constexpr uint32_t kEffectType = 0x040000D9;
inline constexpr uint32_t kSplashType = 0x0400006A;
inline constexpr uint32_t kEmitterId = 0x1900000A;
inline constexpr uint32_t kCharacterMessage = 0x20;
inline constexpr uint32_t kLinkedBit = 0x20;          // word +8 of the scene object's linked object
inline constexpr uint32_t kCharacterInRegion = 0x2;   // BehaviourObject +1220
inline constexpr uint32_t kRotationMode = 4;
inline constexpr uint32_t kGroupBit = 0x1;            // the scene object's group-mask byte +248
inline constexpr uint32_t kAttachmentRecord = 28;     // word of the first attachment: its record

inline constexpr uint32_t kSlotFinishStep = 34;       // (f32): ST0, dropped
inline constexpr uint32_t kSlotAfterStep = 40;
inline constexpr uint32_t kSlotBeforeStep = 43;
inline constexpr uint32_t kSlotQueryReact = 122;      // (1): AL
inline constexpr uint32_t kSlotIdleStep = 124;
}  // namespace SinkingStep
