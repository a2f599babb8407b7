// The follow camera's per-frame update: the camera fields it uses beyond the base record, the
// flag bits it tests and the layout of its guest frame.
#pragma once

#include <cstdint>

namespace FollowUpdateCamera {
// Follow-camera fields of the Camera object (base layout in camera_modes/camera.h).
inline constexpr uint32_t kBearing10 = 588;
inline constexpr uint32_t kViewMarked = 593;     // byte, set when the follow path ran      // f32, bearing of the bit-10 turn mode
inline constexpr uint32_t kPlacementCopy = 628;  // Vec4, the pivot as the reset placed it
inline constexpr uint32_t kUpperDistance = 576;  // f32, the pull-in step scales with it
inline constexpr uint32_t kMinDistance = 740;    // f32, shortest orbit distance
inline constexpr uint32_t kTargetHeight = 748;   // f32, added to the followed object's y
inline constexpr uint32_t kPolarOwn = 788;       // f32, polar angle of the bit-14 selector
inline constexpr uint32_t kBearing14 = 792;      // f32, bearing of the bit-14 turn mode
inline constexpr uint32_t kShiftY = 824;         // f32, y shift while kFlagShiftY is set
inline constexpr uint32_t kApproachCount = 908;  // u32, approaches ended
inline constexpr uint32_t kApproachTimer = 920;  // f32, seconds left to reach the orbit point
inline constexpr uint32_t kEyeSpeed = 924;       // f32, eye approach speed
inline constexpr uint32_t kProbeSpeed = 996;     // f32, the probe step's speed limit
inline constexpr uint32_t kHoldOffTimer = 1000;  // f32, automatic turn waits while above 0
inline constexpr uint32_t kProbeFlags = 1008;    // u32, written by the probe step

inline constexpr uint32_t kFlagApproach = 1u << 23;
inline constexpr uint32_t kFlagShiftY = 1u << 22;
inline constexpr uint32_t kFlagRayPath = 1u << 15;
inline constexpr uint32_t kFlagReset = 1u << 2;
inline constexpr uint32_t kFlagTurnSmall = 1u << 0;     // request: small fixed step
inline constexpr uint32_t kFlagTurnLeft = 1u << 4;      // this update's turn is negative
inline constexpr uint32_t kFlagTurnRight = 1u << 5;     // ... or positive
inline constexpr uint32_t kFlagTurnScaled = 1u << 6;    // request: frame-time-scaled step
inline constexpr uint32_t kFlagTurnBearing10 = 1u << 10;
inline constexpr uint32_t kFlagTurnYaw11 = 1u << 11;
inline constexpr uint32_t kFlagTurnBearing14 = 1u << 14;
inline constexpr uint32_t kFlagNearDistance = 1u << 24;
inline constexpr uint32_t kFlagNoProbe = 1u << 21;
inline constexpr uint32_t kFlagsRoll = (1u << 13) | (1u << 17);
inline constexpr uint32_t kFlagsTurnSettling = (1u << 4) | (1u << 5) | (1u << 6);
inline constexpr uint32_t kFlagsTurnFraction = (1u << 8) | (1u << 9) | (1u << 12) | (1u << 13) |
                                               (1u << 17);

// Camera owner fields handed to the view record.
inline constexpr uint32_t kOwnerViewport = 56;   // four s32
inline constexpr uint32_t kOwnerPair = 104;      // two f32

// Scene object position (four floats).
inline constexpr uint32_t kObjectPosition = 200;
inline constexpr uint32_t kObjectAngle216 = 216;  // f32, the angle the polar selectors follow
inline constexpr uint32_t kObjectYaw = 220;      // f32
inline constexpr uint32_t kAttachmentAngle = 220;  // f32 of the first attachment item
}  // namespace FollowUpdateCamera

// Byte offsets from the frame base (ESP after the prologue's pushes).
namespace FollowUpdateFrame {
inline constexpr uint32_t kLocalBytes = 172;
inline constexpr uint32_t kSavedEdi = 0;
inline constexpr uint32_t kSavedEsi = 4;
inline constexpr uint32_t kSavedEbp = 8;
inline constexpr uint32_t kSavedEbx = 12;
inline constexpr uint32_t kScalar16 = 16;
inline constexpr uint32_t kVec20 = 20;
inline constexpr uint32_t kVec36 = 36;
inline constexpr uint32_t kYaw52 = 52;
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kWord60 = 60;
inline constexpr uint32_t kTheta64 = 64;       // the orbit point's polar angle, then a target
inline constexpr uint32_t kQueryBuffer = 68;
inline constexpr uint32_t kSavedDirZ = 76;   // the look direction's z and w, kept while the
inline constexpr uint32_t kSavedDirW = 80;   // scaled direction overwrites it
inline constexpr uint32_t kVec84 = 84;
inline constexpr uint32_t kVec100 = 100;
inline constexpr uint32_t kPoint = 132;
inline constexpr uint32_t kNewOrbit = 116;     // Vec4, the arriving vector
inline constexpr uint32_t kDistance148 = 148;  // the orbit distance of this update
inline constexpr uint32_t kRoll148 = 148;      // the same slot: the up vector's roll, once the distance is used
inline constexpr uint32_t kCastFraction = 152;   // focus point P (x, y, z, w)
inline constexpr uint32_t kUp = 156;
inline constexpr uint32_t kPresentOrbit = 172;  // Vec4      // (0, 1, 0, 0), the up vector printed
}  // namespace FollowUpdateFrame
