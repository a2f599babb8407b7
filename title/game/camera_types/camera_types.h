// The fields that the further camera types add to the camera object (Camera, camera_modes/camera.h),
// their object sizes, and the tuning-record fields their shared steps write.
#pragma once

#include <cstdint>

#include "title/game/camera_modes/camera.h"

// Object sizes of the types that add nothing past the camera base or whose fields are set up
// by their own set-up routines.
// Type 1: follows the player's character.
namespace CameraType1 {
inline constexpr uint32_t kNear = 740;           // f32 near distance
inline constexpr uint32_t kFar = 744;            // f32 far distance
inline constexpr uint32_t kHeight = 748;         // f32 goal height
inline constexpr uint32_t kPresetD = 752;        // f32 fourth preset value
inline constexpr uint32_t kWord996 = 996;
inline constexpr uint32_t kWord1000 = 1000;
inline constexpr uint32_t kWord1004 = 1004;
inline constexpr uint32_t kByte593 = 593;
inline constexpr uint32_t kSize = 1012;
inline constexpr uint32_t kFlagsKept = 1u << 3;
inline constexpr uint32_t kKinds = 8;            // kinds 1..8 go through the preset table
inline constexpr int32_t kPresetCases = 4;       // P1, P2, P3, default
inline constexpr uint32_t kGoalPointId = 0x10000008;
inline constexpr uint32_t kGoalQueryFlags = 17;
}  // namespace CameraType1

// Type 3: the third-person follow camera.
namespace CameraType3 {
inline constexpr uint32_t kLastPosition = 612;   // Vec4 of the followed object
inline constexpr uint32_t kSubMode = 916;        // 1 hold step, else approach step
inline constexpr uint32_t kDistanceRate = 996;   // f32
inline constexpr uint32_t kPitch = 1000;         // f32 polar rate, then the hold step's target pitch
inline constexpr uint32_t kYawRate = 1004;       // f32
inline constexpr uint32_t kTargetYaw = 1008;     // f32
inline constexpr uint32_t kStick = 1012;         // f32 smoothed stick magnitude
inline constexpr uint32_t kGoalOffset = 1016;    // Vec4 in the object's frame
inline constexpr uint32_t kLookOffset = 1032;    // Vec4 used when placed at once
inline constexpr uint32_t kSize = 1048;
inline constexpr uint32_t kFlagIgnoreStick = 1u << 15;
inline constexpr uint32_t kFlagFirstFrame = 1u << 18;
inline constexpr uint32_t kLookOffsetZBits = 0xBF333333;  // -0.7
inline constexpr float kOffsetY = 2.0f;
inline constexpr float kGoalOffsetZ = -0.5f;
inline constexpr uint32_t kGoalPointId = 0x1000002C;
inline constexpr uint32_t kGoalQueryFlags = 0x11;
inline constexpr uint32_t kRotationMode = 4;
inline constexpr uint32_t kAimZBits = 0xBECCCCCD;  // -0.4 ahead of the goal
// The hold step.
inline constexpr uint32_t kPitchUpBits = 0x3F83CEA9;     // 1.0297443 (59 degrees)
inline constexpr uint32_t kPitchDownBits = 0xBF83CEA9;
inline constexpr uint32_t kZoomOutBits = 0x3F860A92;     // 1.0471976 (60 degrees)
inline constexpr uint32_t kZoomInBits = 0x3E860A92;      // 0.2617994 (15 degrees)
inline constexpr float kRestingStick = 0.1f;
inline constexpr uint32_t kZoomKindA = 2;
inline constexpr uint32_t kZoomKindB = 4;
// The per-frame update.
inline constexpr uint32_t kSubModeHold = 1;
inline constexpr uint32_t kNearViewBits = 0x3F278D36;  // 0.6544985 (37.5 degrees)
inline constexpr uint32_t kNearViewKind = 2;
}  // namespace CameraType3

// The analogue axes of a pad port record the cameras read (CameraPad in camera.h has the rest).
namespace CameraPadAxes {
inline constexpr uint32_t kYaw = 132;    // + 64p: f32
inline constexpr uint32_t kPitch = 136;  // + 64p: f32
// The buttons that keep a pad from counting as idle: Y, A, X, B, the triggers, white, black.
inline constexpr uint32_t kButtonY = 1u << 12;
inline constexpr uint32_t kButtonA = 1u << 13;
inline constexpr uint32_t kButtonX = 1u << 14;
inline constexpr uint32_t kButtonB = 1u << 15;
inline constexpr uint32_t kRightTrigger = 1u << 22;
inline constexpr uint32_t kBlack = 1u << 23;
inline constexpr uint32_t kLeftTrigger = 1u << 20;
inline constexpr uint32_t kWhite = 1u << 21;
}  // namespace CameraPadAxes

namespace CameraType5 {
inline constexpr uint32_t kSize = 996;
}  // namespace CameraType5

// Type 8: shows the view of a camera object placed in the level.
namespace CameraType8 {
inline constexpr uint32_t kPlacedCamera = 996;    // the placed camera object, or 0
inline constexpr uint32_t kPlacedEye = 1000;      // Vec4 taken from the placed object
inline constexpr uint32_t kPlacedLookAt = 1016;   // Vec4
inline constexpr uint32_t kReleaseOptions = 1032; // bits of the release
inline constexpr uint32_t kReleaseValue = 1036;   // f32
inline constexpr uint32_t kSize = 1040;
inline constexpr uint32_t kParamA = 740;          // f32 set-up values of the type parameters
inline constexpr uint32_t kParamB = 744;
inline constexpr uint32_t kParamC = 748;
inline constexpr uint32_t kLookCopy = 612;        // Vec4
inline constexpr uint32_t kEyeCopy = 628;         // Vec4
inline constexpr uint32_t kPolarBits = 0x3FB4F4AB;  // 1.4137167 (81 degrees)
inline constexpr float kParamAValue = 3.0f;
inline constexpr float kParamBValue = 6.0f;
inline constexpr float kParamCValue = 2.0f;
inline constexpr float kDistance = 6.0f;
// Release options (+1032).
inline constexpr uint32_t kReleaseDirect = 1u << 0;     // switch mode 4 / create mode 2
inline constexpr uint32_t kReleaseCreate = 1u << 1;     // a new type-1 camera instead of the link
inline constexpr uint32_t kReleaseTimed = 1u << 2;      // start the new camera's timed value
inline constexpr uint32_t kSwitchDirect = 4;
inline constexpr uint32_t kSwitchPlaced = 8;
inline constexpr uint32_t kNewCameraType = 1;
inline constexpr uint32_t kNewCameraFlag = 1u << 23;
inline constexpr uint32_t kSlotReleased = 16;
// Suspend.
inline constexpr uint32_t kSuspended = 1u << 1;         // +548
inline constexpr uint32_t kSceneVisible = 0x01;         // the scene object's byte +16
inline constexpr uint32_t kSceneFlags = 16;
}  // namespace CameraType8

// The placed camera object a type-8 camera shows the view of.
namespace CameraType8Placed {
inline constexpr uint32_t kMatrix = 136;    // Matrix4
inline constexpr uint32_t kPosition = 184;  // Vec4
inline constexpr uint32_t kLensA = 260;     // f32
inline constexpr uint32_t kLensB = 268;     // f32
}  // namespace CameraType8Placed

namespace CameraType9 {
inline constexpr uint32_t kSize = 996;
}  // namespace CameraType9

// Type 10: chases its object on a sphere about the object's target point.
namespace CameraType10 {
inline constexpr uint32_t kDefaultsCopy = 996;  // Vec4 copied from the image on each update
inline constexpr uint32_t kPlacePitch = 1012;   // f32 pitch used when the camera is placed
inline constexpr uint32_t kSize = 1016;
inline constexpr uint32_t kTargetPointId = 0x10000008;
inline constexpr uint32_t kEyePointId = 0x1000002A;
inline constexpr float kUnsetTargetY = 1.0f;
inline constexpr float kUnsetEyeY = 5.0f;
inline constexpr float kUnsetEyeZ = 7.5f;
inline constexpr uint32_t kTargetAttachments = 316;  // the followed object's attachment list head
}  // namespace CameraType10

// A scene node on an object's attachment list, reached through its list link.
namespace CameraAttachedNode {
inline constexpr uint32_t kLink = 4;           // the list link: the head points here
inline constexpr uint32_t kFlags = 16;         // byte; bit 0 asks for a transform rebuild
inline constexpr uint32_t kMatrixValid = 126;  // byte
inline constexpr uint8_t kRebuild = 0x01;
inline constexpr uint32_t kQueryRecordSize = 48;  // the attachment query's node record
inline constexpr uint32_t kAngles = 216;          // four f32: rotation angles of an item or object
}  // namespace CameraAttachedNode

// Type 11: orbits its target at a distance the player can shorten with the pad.
namespace CameraType11 {
inline constexpr uint32_t kFollowDeadZone = 580;  // f32 dead-zone radius of the look-at follow
inline constexpr uint32_t kLookHeight = 584;      // f32 added to the look point's y
inline constexpr uint32_t kFollowRates = 756;     // Vec4: divisor and rates of the look-at follow
inline constexpr uint32_t kFollowRatesRest = 772; // Vec4: their resting values
inline constexpr uint32_t kIdleCount = 908;       // s32 consecutive idle updates
inline constexpr uint32_t kBlendSteps = 912;      // s32
inline constexpr uint32_t kOrbitEye = 996;        // Vec4
inline constexpr uint32_t kPullIn = 1012;         // f32 obstacle pull-in
inline constexpr uint32_t kSize = 1016;
// Flags (+904).
inline constexpr uint32_t kFlagLongIdle = 1u << 0;    // idle for more than kIdleLimit updates
inline constexpr uint32_t kFlagIdle = 1u << 1;        // idle on this update
inline constexpr uint32_t kFlagButton = 1u << 6;      // pad button kPadButton held
inline constexpr uint32_t kFlagsNoInput = (1u << 8) | (1u << 9);
inline constexpr uint32_t kPadButton = 1u << 20;
inline constexpr int32_t kIdleLimit = 120;
// Set-up values.
inline constexpr uint32_t kPolarBits = 0x3F98CE9C;      // 1.1938052 (68.4 degrees)
inline constexpr uint32_t kViewAngleBits = 0x3F860A92;  // 1.0471976 (60 degrees)
inline constexpr float kDistance = 10.0f;
inline constexpr float kNearDistance = 8.0f;
inline constexpr float kFollowRate = 6.0f;
inline constexpr uint32_t kFallbackHeightBits = 0xBF400000;  // -0.75
// The attachment point asked of the target.
inline constexpr uint32_t kAttachmentQuery = 0x10000008;
inline constexpr uint32_t kAttachmentKind = 0x11;
// The per-frame orbit.
inline constexpr uint32_t kSnapEye = 628;             // Vec4 copy of the eye written on a snap
inline constexpr uint32_t kFlagTurnLeft = 1u << 4;
inline constexpr uint32_t kFlagTurnRight = 1u << 5;
inline constexpr uint32_t kFlagNoObstacles = 1u << 21;
inline constexpr uint32_t kResolveAngleBits = 0x3DD67750;  // 0.10472
inline constexpr float kOrbitEaseRate = 10.0f;
inline constexpr float kSmallestDistanceStep = 0.01f;
inline constexpr float kPolarStep = 0.015708f;
inline constexpr float kCatchUpRate = 0.05f;
inline constexpr float kPullInClear = 0.1f;
inline constexpr float kPullInBlocked = 0.5f;
inline constexpr float kPullInStep = 0.01f;
inline constexpr uint32_t kStraightDownBits = 0x40490FDB;  // pi: polar angle of a view from below
}  // namespace CameraType11

// The fields of the active character the cameras read.
namespace CameraCharacter {
inline constexpr uint32_t kKind = 1352;       // u32
inline constexpr uint32_t kStateBits = 4968;  // byte
inline constexpr uint32_t kHeading = 4992;    // f32 radians
inline constexpr uint32_t kFloorY = 5008;     // f32: the height used while kStateFloor is set
inline constexpr uint32_t kKindFloor = 6;
inline constexpr uint8_t kStateFloor = 0x40;
inline constexpr uint32_t kSlotBeforeObjectCamera = 126;
inline constexpr uint32_t kSlotBeforeFollowCamera = 127;
}  // namespace CameraCharacter

// The camera switches of game events.
namespace CameraSwitch {
inline constexpr uint32_t kFollowType = 1;
inline constexpr uint32_t kFollowMode = 1;
inline constexpr uint32_t kObjectType = 16;
inline constexpr uint32_t kObjectMode = 2;
inline constexpr uint32_t kObjectSceneObject = 4;  // the game object's scene object
}  // namespace CameraSwitch

// Type 12: frames an object found by ID and a fixed point together.
namespace CameraType12 {
inline constexpr uint32_t kObjectId = 996;       // registered ID of the framed object
inline constexpr uint32_t kObjectScene = 1000;   // its scene object, refreshed each update
inline constexpr uint32_t kObjectHeight = 1004;  // f32
inline constexpr uint32_t kPointHeight = 1008;   // f32
inline constexpr uint32_t kDistance = 1012;      // f32
inline constexpr uint32_t kAngle = 1016;         // f32 radians about the vertical
inline constexpr uint32_t kPoint = 1020;         // Vec4
inline constexpr uint32_t kSize = 1036;
inline constexpr uint32_t kRegisteredId = 8;     // a registered object's ID
inline constexpr uint32_t kSceneObjectField = 4; // a registered object's scene object
}  // namespace CameraType12

// Type 13: looks past the active character from an anchor point.
namespace CameraType13 {
inline constexpr uint32_t kAnchor = 996;          // Vec4
inline constexpr uint32_t kHeight = 1012;         // f32 look-at height over the character
inline constexpr uint32_t kPolarUnits = 1016;     // f32 eye tilt in the units of the set-ups
inline constexpr uint32_t kEyeDistance = 1020;    // f32
inline constexpr uint32_t kHeightGoal = 1024;     // f32 goals of the three above
inline constexpr uint32_t kPolarUnitsGoal = 1028;
inline constexpr uint32_t kEyeDistanceGoal = 1032;
inline constexpr uint32_t kShakeFrames = 1036;    // s32 frames left
inline constexpr uint32_t kShakeAmplitude = 1040; // f32
inline constexpr uint32_t kShakePhase = 1044;     // f32
inline constexpr uint32_t kShakePhaseStep = 1048; // f32 per frame
inline constexpr uint32_t kShakeDecay = 1052;     // f32 amplitude lost per frame
inline constexpr uint32_t kSize = 1056;
// Starting height, tilt and distance (and their goals): 2.0, 84.0, 7.5.
inline constexpr uint32_t kStartHeightBits = 0x40000000;
inline constexpr uint32_t kStartPolarUnitsBits = 0x42A80000;
inline constexpr uint32_t kStartEyeDistanceBits = 0x40F00000;
inline constexpr uint32_t kViewAngleBits = 0x3F5F66F3;  // 0.87266463 (50 degrees)
}  // namespace CameraType13

namespace CameraType14 {
inline constexpr uint32_t kSize = 996;
}  // namespace CameraType14

// Type 15: a held eye on a leash about the point it looks at, swung by orbit requests.
namespace CameraType15 {
inline constexpr uint32_t kLeash = 996;            // f32 leash radius
inline constexpr uint32_t kSize = 1016;
inline constexpr uint32_t kFlagOrbitRequest = 1u << 20;
inline constexpr uint32_t kViewAngleBits = 0x3F9C61AA;  // 1.2217305 (70 degrees)
inline constexpr uint32_t kLeashBits = 0x41700000;      // 15.0
}  // namespace CameraType15

// Type 16: follows its object with an eased look-at and eye.
namespace CameraType16 {
inline constexpr uint32_t kViewBlock820 = 820;  // Vec4 cleared by the set-up
inline constexpr uint32_t kStartWords = 996;    // four words copied from the image on each update
inline constexpr uint32_t kSize = 1016;
inline constexpr uint32_t kPolarBits = 0x3FA0D97C;     // 1.2566371 (72 degrees)
inline constexpr uint32_t kRateABits = 0x3D23D70A;     // 0.04
inline constexpr uint32_t kRateBBits = 0x3D00ADFD;     // 0.0314159
inline constexpr uint32_t kSceneMode = 2;
inline constexpr float kUnsetEyeHeight = 5.0f;         // the eye point without a followed object
inline constexpr float kLookDivisor = 30.0f;
inline constexpr float kEyeDivisor = 20.0f;
inline constexpr float kEaseMaxStep = 0.1f;
}  // namespace CameraType16

// The tuning-record field the view-vector debug print writes besides those of CameraTuning
// (camera.h: the last eye at +28 and look-at at +44, the debug flags at +100).
namespace CameraTuningVectors {
inline constexpr uint32_t kLastThird = 60;    // Vec4
inline constexpr uint32_t kViewportPair = 104; // two f32 echoed from the owner's +104
inline constexpr uint8_t kPrintThird = 0x04;  // debug flag: print the third vector
}  // namespace CameraTuningVectors

// The camera defaults of the settings block.
namespace SettingsBlockCamera {
inline constexpr uint32_t kDefaultA = 136;  // f32
inline constexpr uint32_t kDefaultB = 140;  // f32
inline constexpr uint32_t kDefaultC = 144;  // f32
inline constexpr uint32_t kDefaultABits = 0x3DCCCCCD;  // 0.1
inline constexpr uint32_t kDefaultBBits = 0x3CA3D70A;  // 0.02
inline constexpr uint32_t kDefaultCBits = 0x3ECCCCCD;  // 0.4
}  // namespace SettingsBlockCamera

// The lags of the goal-following cameras and the modes that steer them.
namespace CameraLags {
inline constexpr uint32_t kCapFlags = 1008;             // bit 0 caps the lags, bit 1 the tighter cap
inline constexpr uint32_t kModeFixed = (1u << 8) | (1u << 12);
inline constexpr uint32_t kModeQuick = (1u << 4) | (1u << 5) | (1u << 6);
inline constexpr uint32_t kCapOn = 1u << 0;
inline constexpr uint32_t kCapTight = 1u << 1;
inline constexpr float kQuickEyeLag = 4.0f;
inline constexpr float kQuickYLag = 1.0f;
inline constexpr float kTightCap = 4.0f;
inline constexpr float kWideCap = 8.0f;
inline constexpr int32_t kRampBase = 4;
}  // namespace CameraLags

// The stick input step of the large camera update.
namespace CameraStick {
inline constexpr uint32_t kTimer = 1000;             // f32 button timer
inline constexpr uint32_t kRamp = 1004;              // f32 turn ramp, 0..1
inline constexpr uint32_t kModeFixed1 = 1u << 8;
inline constexpr uint32_t kModeFixed2 = 1u << 12;
inline constexpr uint32_t kNoDistanceAxis = 1u << 13;
inline constexpr uint32_t kTimerButton = 1u << 17;
inline constexpr uint32_t kIdleKeep = 0xFFFFFFBE;    // clears bits 0 and 6
inline constexpr float kTimerStart = 60.0f;
inline constexpr float kRampUp = 0.01f;
inline constexpr float kRampDown = 0.05f;
}  // namespace CameraStick

// The desired-eye collision: the scene group lists and the records the shape test compares.
namespace CameraCollide {
inline constexpr uint32_t kAssetGroupLists = 136;  // the asset manager's array of group heads
inline constexpr uint32_t kNodeNext = 4;
inline constexpr uint32_t kNodeObject = 8;
inline constexpr uint32_t kLinkedObject = 324;     // a listed object's linked object
inline constexpr uint32_t kLinkedScene = 4;        // the linked object's scene object
inline constexpr uint32_t kContactSize = 80;       // the contact record the shape test fills
inline constexpr uint8_t kTakesPart = 0x08;        // shape flags: camera collision
inline constexpr uint8_t kUnboundedY = 0x10;       // shape flags: vertical push unbounded
inline constexpr uint32_t kEyeSizeBits = 0x3F000000;  // 0.5
inline constexpr uint8_t kEyeKind = 1;
}  // namespace CameraCollide
