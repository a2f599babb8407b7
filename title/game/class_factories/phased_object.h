// The phased-object block that many game-object classes keep after their GameObject part: a
// countdown, the current animation and its phase, two flag bytes and an ObjectParamBlock member.
#pragma once

#include <cstdint>

namespace PhasedBlock {
inline constexpr uint32_t kCountdown = 1020;   // f32
inline constexpr uint32_t kAnimation = 1024;   // class-0x09 ID
inline constexpr uint32_t kPhase = 1028;       // f32 handed to model entry 0
inline constexpr uint32_t kEventFlag = 1032;   // u8: 1 in the update that consumed the step event
inline constexpr uint32_t kHold = 1033;        // u8: non-zero stops the camera-axes refresh
inline constexpr uint32_t kParamBlock = 1036;  // ObjectParamBlock member
inline constexpr uint32_t kSize = 1180;

inline constexpr uint32_t kSlotStep = 43;
inline constexpr uint32_t kSlotContactValue = 32;
inline constexpr uint32_t kSlotAttachBlock = 83;
inline constexpr uint32_t kSlot123 = 123;
inline constexpr uint32_t kSlotCharacterContact = 122;
inline constexpr float kDrawPhase = -1000.0f;  // a phase below the threshold: draw one
}  // namespace PhasedBlock

// The asset record that the point picker reads (80 bytes) and its 40-byte entries.
namespace AssetPointRecord {
inline constexpr uint32_t kCount = 72;
inline constexpr uint32_t kTable = 76;      // self-relative offset, 0 = no table
inline constexpr uint32_t kEntrySize = 40;
}  // namespace AssetPointRecord

// HitDropObject (1220 bytes): a phased object that counts hits and drops an item when finished.
namespace HitDropObject {
inline constexpr uint32_t kProgressFlag = 1180;  // ProgressFlagId set on the finish, 0 = none
inline constexpr uint32_t kDropId = 1184;
inline constexpr uint32_t kOptions = 1188;       // bit 0: count on the HUD, bit 1: remember in the save
inline constexpr uint32_t kHitCountdown = 1196;  // f32
inline constexpr uint32_t kBearing = 1200;       // f32
inline constexpr uint32_t kDistance = 1204;      // f32
inline constexpr uint32_t kStateBits = 1208;     // bit 31 hit, bit 26 hold requested
inline constexpr uint32_t kHitsLeft = 1212;
inline constexpr uint32_t kSaved = 1216;         // bit 0 finished
inline constexpr uint32_t kSize = 1220;

inline constexpr uint32_t kHitBit = 1u << 31;
inline constexpr uint32_t kHoldBit = 1u << 26;
inline constexpr uint32_t kOptionHud = 0x1;
inline constexpr uint32_t kOptionSave = 0x2;
inline constexpr uint32_t kSavedDone = 0x1;
}  // namespace HitDropObject
