// SequenceObject: the 1452-byte game object that a requester creates to play one of its items
// with an animation, with its sound cues, lighting block and camera hand-over.
#pragma once

#include <cstdint>

namespace SequenceObject {
inline constexpr uint32_t kRecordId = 1020;      // class-0x01 package key
inline constexpr uint32_t kAnimationId = 1024;
inline constexpr uint32_t kRequesterId = 1028;   // serial ID of the requester, 0 = none
inline constexpr uint32_t kItem = 1032;          // the held ModelItem, 0 = none
inline constexpr uint32_t kPlacement = 1036;     // Matrix4
inline constexpr uint32_t kFlags = 1100;
inline constexpr uint32_t kElapsed = 1104;       // f32 frames
inline constexpr uint32_t kLeadIn = 1108;        // f32 frames
inline constexpr uint32_t kCueCount = 1112;
inline constexpr uint32_t kLastCue = 1116;       // 1-based, 0 = none
inline constexpr uint32_t kCues = 1120;          // 20 SoundCues
inline constexpr uint32_t kTakenEntry = 1280;
inline constexpr uint32_t kLighting = 1284;      // ObjectParamBlock member
inline constexpr uint32_t kPointRecord = 1428;
inline constexpr uint32_t kLightingPending = 1432;  // u8
inline constexpr uint32_t kSize = 1452;

// Words of the lighting block (ObjectParamBlock offsets) written by the lighting routines.
inline constexpr uint32_t kLightColour = 1384;   // f32 red, green, blue
inline constexpr uint32_t kLightGreen = 1388;
inline constexpr uint32_t kLightBlue = 1392;
inline constexpr uint32_t kLightLevel = 1396;

inline constexpr uint32_t kMaxCues = 20;

// Flag word bits.
inline constexpr uint32_t kNoItem = 0x1;
inline constexpr uint32_t kCounted = 0x2;
inline constexpr uint32_t kTakeOver = 0x4;
inline constexpr uint32_t kCounterRaised = 1u << 28;
inline constexpr uint32_t kCameraStarted = 1u << 29;
inline constexpr uint32_t kCharacterCallsOff = 1u << 30;
inline constexpr uint32_t kLeadInRunning = 1u << 31;

// Virtual slots of the class.
inline constexpr uint32_t kSlotAttachBlock = 83;
inline constexpr uint32_t kSlotSetLight = 85;
}  // namespace SequenceObject

// SoundCue (8 bytes): the sound and the animation frame it belongs to.
namespace SequenceCue {
inline constexpr uint32_t kSoundId = 0;
inline constexpr uint32_t kFrame = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace SequenceCue

// SequenceObjectRequest (32 bytes), filled by the requester's side.
namespace SequenceObjectRequest {
inline constexpr uint32_t kRecordId = 0;
inline constexpr uint32_t kAnimationId = 4;
inline constexpr uint32_t kRequesterId = 8;
inline constexpr uint32_t kPosition = 12;
inline constexpr uint32_t kCounted = 28;   // u8
inline constexpr uint32_t kTakeOver = 29;  // u8
}  // namespace SequenceObjectRequest

// What the sequence object reads of the camera owner, its point and its current camera.
namespace SequenceView {
inline constexpr uint32_t kOwnerPoint = 1192;    // CameraOwner: the current point object
inline constexpr uint32_t kOwnerCamera = 1208;   // CameraOwner: the current Camera, 0 = none
inline constexpr uint32_t kPointPosition = 28;   // point object: f32 x, y, z
inline constexpr uint32_t kCameraEye = 644;      // Camera: Vec4
inline constexpr uint32_t kCameraType = 988;
inline constexpr uint32_t kCameraFollowed = 996; // type 8: the followed object, 0 = none
inline constexpr uint32_t kCameraFlags = 904;    // bit 19 tested by the stop
inline constexpr uint32_t kFollowedMatrix = 136; // Matrix4 of the followed object
inline constexpr uint32_t kFollowedTranslation = 184;
inline constexpr uint32_t kType8 = 8;
}  // namespace SequenceView

// The model event record handed to the event handlers.
namespace ModelEvent {
inline constexpr uint32_t kKind = 0;   // u8
inline constexpr uint32_t kId = 12;    // class-0x15 typed ID
inline constexpr uint32_t kPayload = 16;
}  // namespace ModelEvent
