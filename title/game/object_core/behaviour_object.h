// BehaviourObject: the GameObject subclass beneath the creature-like classes (1224 bytes): a state
// timer, two trigger radii, a state parameter that model entry 0 reads, a return state and a flag
// word.
#pragma once

#include <cstdint>

namespace BehaviourObject {
inline constexpr uint32_t kParamBlock = 1020;   // ObjectParamBlock member (144 bytes)
inline constexpr uint32_t kStateTimer = 1164;   // CountdownTimer
inline constexpr uint32_t kNearRadius = 1204;   // f32
inline constexpr uint32_t kFarRadius = 1208;    // f32
inline constexpr uint32_t kStateParam = 1212;   // f32, read by model entry 0
inline constexpr uint32_t kReturnState = 1216;
inline constexpr uint32_t kFlags = 1220;
inline constexpr uint32_t kSize = 1224;

// Flag word bits.
inline constexpr uint32_t kAttackPending = 0x0002;
inline constexpr uint32_t kReactsToCharacter = 0x0004;
inline constexpr uint32_t kReacted = 0x0008;
inline constexpr uint32_t kProjectileArrived = 0x0010;
inline constexpr uint32_t kExitHookRan = 0x0020;
inline constexpr uint32_t kPostFlag30 = 0x1000;
inline constexpr uint32_t kRunExitHook = 0x2000;
inline constexpr uint32_t kClearGroupOnExit = 0x4000;

// Virtual slots of the object.
inline constexpr uint32_t kSlotAttackWord = 32;
inline constexpr uint32_t kSlotState5Hook = 35;
inline constexpr uint32_t kSlotLeaveState = 52;
inline constexpr uint32_t kSlotTimerExpired = 53;
inline constexpr uint32_t kSlotExitTest = 69;
inline constexpr uint32_t kSlotExitAction = 70;
inline constexpr uint32_t kSlotSpawnHook = 72;
inline constexpr uint32_t kSlotFillPoolBuffer = 75;
inline constexpr uint32_t kSlotExitHook = 86;
inline constexpr uint32_t kSlotQueryState = 121;
inline constexpr uint32_t kSlotPoolWord = 125;
}  // namespace BehaviourObject

// The hit record the attacking code hands to the hit routines: its flag set.
namespace HitRecord {
inline constexpr uint32_t kFlags = 64;
inline constexpr uint8_t kCutsStagger = 0x11;
inline constexpr uint8_t kThrows = 0x22;
inline constexpr uint8_t kResets = 0x04;
inline constexpr uint32_t kStartsTimers = 0x08;
inline constexpr uint32_t kStartsNothing = 0x80;
}  // namespace HitRecord

// The 80-byte buffer the object's slot 75 fills for a posted pool record.
namespace PoolBuffer {
inline constexpr uint32_t kSize = 32;          // f32
inline constexpr uint32_t kAltSize = 36;       // f32
inline constexpr uint32_t kOptions = 44;       // byte
inline constexpr uint32_t kKind = 47;          // byte; 3 = a segment volume
inline constexpr uint32_t kSegment = 48;       // output of the segment routine
inline constexpr uint32_t kSegmentSize = 80;   // f32 the segment routine writes (segment +32)
inline constexpr uint32_t kBytes = 80;
inline constexpr uint8_t kKindVolume = 3;
inline constexpr uint8_t kUseAltSize = 0x03;
}  // namespace PoolBuffer

// The event record built for an attack notification.
namespace AttackEventRecord {
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kWord68 = 68;
inline constexpr uint32_t kBytes = 76;
}  // namespace AttackEventRecord
