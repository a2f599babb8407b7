// EventObjectBase: the game-object base of the message-driven objects (1292 bytes over
// GameObject): a focus-camera mode, a meter and counters the derived classes use, a 76-byte record,
// an ObjectParamBlock member, a countdown timer and three slots of objects spawned nearby.
#pragma once

#include <cstdint>

namespace EventObjectBase {
inline constexpr uint32_t kCameraMode = 1020;       // 0 focus camera, 1 normal camera, 2 other
inline constexpr uint32_t kRequestedCamera = 1024;  // 0 focus camera wanted, 1 normal camera
inline constexpr uint32_t kKind = 1028;             // kind or phase of the derived class
inline constexpr uint32_t kPoints = 1032;           // points or hits of the phase
inline constexpr uint32_t kMeter = 1036;            // f32 meter or health shown on the HUD
inline constexpr uint32_t kFloat1040 = 1040;
inline constexpr uint32_t kFloat1044 = 1044;
inline constexpr uint32_t kCounter = 1048;          // cycle or round counter
inline constexpr uint32_t kRecord = 1052;           // 76 bytes: contact or broadcast record
inline constexpr uint32_t kRecordWords = 19;
inline constexpr uint32_t kParamBlock = 1128;       // ObjectParamBlock
inline constexpr uint32_t kParamBlockData = 1132;   // the block's data, what a scene's +92 points to
inline constexpr uint32_t kTimer = 1272;            // CountdownTimer
inline constexpr uint32_t kSpawns = 1280;           // three game objects spawned nearby, 0 = empty
inline constexpr uint32_t kSpawnCount = 3;
inline constexpr uint32_t kSize = 1292;

inline constexpr uint32_t kEventAux = 592;          // GameObject word cleared with each event
inline constexpr uint32_t kStateFinished = 28;      // GameObject state of a finished spawn
inline constexpr uint32_t kReleaseHeld = 1u << 17;   // bit of a held object's word +952
inline constexpr uint32_t kReleaseSpawned = 0x20;   // bit of a spawned object's word +552
}  // namespace EventObjectBase

// The event message record the base handles (event 0x16000046).
namespace EventMessage {
inline constexpr uint32_t kId = 12;
inline constexpr uint32_t kSpawnType = 20;
inline constexpr uint32_t kPointId = 24;
inline constexpr uint32_t kShakeLength = 28;       // f32
inline constexpr uint32_t kShakeAmplitude = 32;    // f32
inline constexpr uint32_t kShakeRate = 36;         // f32
inline constexpr uint32_t kRumbleLength = 40;      // f32
inline constexpr uint32_t kRumbleStrength = 44;    // f32
inline constexpr uint32_t kEffectEvent = 0x16000046;
inline constexpr uint32_t kSpawnModelWord = 856;   // GameObject word passed as the model
inline constexpr uint32_t kQueryRecordSize = 48;
inline constexpr int32_t kRumbleMax = 255;
}  // namespace EventMessage

// The type-13 camera that follows a point the object writes, and the camera types the objects
// switch between.
namespace FocusCamera {
inline constexpr uint32_t kPoint = 996;             // Vec4 the camera looks at
inline constexpr uint32_t kPointRecord = 644;       // Vec4 the camera's own point record
inline constexpr int32_t kTypeFocus = 13;
inline constexpr int32_t kTypeNormal = 1;
inline constexpr uint32_t kCreateMode = 2;
}  // namespace FocusCamera

// The HUD screen object's shown value.
namespace HudMeter {
inline constexpr uint32_t kValue = 588;             // f32
}  // namespace HudMeter

// The active character's virtual slots the encounters call.
namespace EncounterCharacter {
inline constexpr uint32_t kSlotSetActive = 120;     // (0 or 1)
inline constexpr uint32_t kSlotEnterEncounter = 126;
inline constexpr uint32_t kSlotLeaveEncounter = 127;
inline constexpr uint32_t kSlotSetPose = 130;
inline constexpr uint32_t kSlotPlace = 143;         // (position, rotation) by value
inline constexpr uint32_t kBusyFlags = 0x103;
inline constexpr uint32_t kGrabFlags = 3;
}  // namespace EncounterCharacter
