// FallingPieceObject: one model flying under gravity and quadratic drag until it drops below the
// release height.
#pragma once

#include <cstdint>

namespace FallingPieceObject {
inline constexpr uint32_t kVelocity = 1020;  // Vec4, units per second
inline constexpr uint32_t kSize = 1036;
inline constexpr uint32_t kVariant = 0x0400024D;
inline constexpr uint32_t kModelType = 0x010000E5;
inline constexpr uint32_t kGroupMask = 1;
inline constexpr uint32_t kNotifyKey1 = 0x41000158;
inline constexpr uint32_t kNotifyKey2 = 0x42000001;
inline constexpr uint32_t kNotifyMessage = 0;
}  // namespace FallingPieceObject

// DrifterObject: a model item that a touch restarts its countdown with.
namespace DrifterObject {
inline constexpr uint32_t kAttached = 1020;  // f32, 1.0 once the model is attached
inline constexpr uint32_t kTimer = 1024;     // CountdownTimer
inline constexpr uint32_t kVelocity = 1032;  // Vec4 per second
inline constexpr uint32_t kLinkedId = 1048;  // serial ID of the linked object
inline constexpr uint32_t kBaseHeight = 1052;  // f32
inline constexpr uint32_t kSize = 1056;
inline constexpr uint32_t kSinkBits = 0xBDCCCCCD;  // -0.1 per second
inline constexpr uint32_t kReleasePackage = 0x010000E5;
inline constexpr uint32_t kReleaseType = 0x04000248;
inline constexpr uint32_t kItemType = 0x04000247;
inline constexpr uint32_t kQueryFlags = 1;
inline constexpr uint32_t kStateExcluded = 75;
inline constexpr uint32_t kCharacterBusy = 16;
inline constexpr uint32_t kCharacterImmune = 259;
inline constexpr uint32_t kRumbleStrength = 179;
inline constexpr uint32_t kRumbleTime = 5;
inline constexpr uint32_t kSlotReact = 137;
}  // namespace DrifterObject

// The touch record the drifter's handlers mark.
namespace DrifterTouch {
inline constexpr uint32_t kPad = 8;      // four words
inline constexpr uint32_t kFlags = 60;   // bit 1 set by the handlers
inline constexpr uint32_t kCounts = 64;  // byte, bit 0 = the touch counts
inline constexpr uint32_t kHandled = 0x2;
inline constexpr uint32_t kOffsetX = 8;    // f32, the push's displacement
inline constexpr uint32_t kOffsetZ = 16;   // f32
inline constexpr uint32_t kHitFlags = 64;  // the same bits read as a word
inline constexpr uint32_t kOtherBits = 0x11;
}  // namespace DrifterTouch
