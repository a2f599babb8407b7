// The camera-mode object (Camera, 996 bytes over RegisteredObject) that every camera type extends,
// the owner's tuning record the view maths read, the point-list query record (InterfaceMemberA)
// that cameras, characters and objects embed to follow a path, and the records of the types and
// objects built here (camera types 4 and 7, the path-flyby object).
#pragma once

#include <cstdint>

#include "title/common/layouts.h"

namespace Camera {
// RegisteredObject base fields the camera code uses.
inline constexpr uint32_t kSceneObject = 4;     // 0 until the initialisation (slot 2) made one
inline constexpr uint32_t kSerialId = 8;        // the key other cameras link to this one by
inline constexpr uint32_t kActivity = 548;      // bit 0: deactivated link of the chain
// Camera fields.
inline constexpr uint32_t kLinkedId = 552;      // serial ID of the camera current before, kNoLink
inline constexpr uint32_t kTuning = 556;        // the owner's tuning record (owner + 1008), or 0
inline constexpr uint32_t kViewAngle = 560;     // f32
inline constexpr uint32_t kHeading = 564;       // f32 yaw of the view, radians
inline constexpr uint32_t kPolar = 568;         // f32 angle from the up axis, radians
inline constexpr uint32_t kDistance = 572;      // f32 centre to eye
inline constexpr uint32_t kParam576 = 576;      // f32
inline constexpr uint32_t kParam580 = 580;      // f32
inline constexpr uint32_t kWord584 = 584;
inline constexpr uint32_t kWord588 = 588;
inline constexpr uint32_t kViewValid = 592;     // byte: the derived view block is computed
inline constexpr uint32_t kAuxVector = 596;     // Vec4
inline constexpr uint32_t kTypeVectors612 = 612;  // two Vec4s of the types
inline constexpr uint32_t kEye = 644;           // Vec4
inline constexpr uint32_t kLookAt = 660;        // Vec4
inline constexpr uint32_t kEyeGoal = 676;       // Vec4
inline constexpr uint32_t kCentre = 692;        // Vec4, the look-at goal the orbits measure from
inline constexpr uint32_t kTypeVector = 708;    // Vec4
inline constexpr uint32_t kTargetOffset = 724;  // Vec4 (type 4: decaying offset from the target)
inline constexpr uint32_t kTypeVectors740 = 740;  // four Vec4s of the types
inline constexpr uint32_t kViewDirection = 804;   // Vec4, head of the derived view block
inline constexpr uint32_t kPlane1 = 836;        // the four side-plane vectors of the view volume
inline constexpr uint32_t kPlane2 = 852;
inline constexpr uint32_t kPlane3 = 868;
inline constexpr uint32_t kPlane4 = 884;
inline constexpr uint32_t kTarget = 900;        // scene object followed, or 0
inline constexpr uint32_t kFlags = 904;
inline constexpr uint32_t kIdleUpdates = 908;   // consecutive updates with an idle pad (types that watch it)
inline constexpr uint32_t kBlendSteps = 912;    // look-at blend steps left
inline constexpr uint32_t kSubMode = 916;       // type-specific sub-mode (type 3: 1 = hold step)
inline constexpr uint32_t kWord920 = 920;
inline constexpr uint32_t kWord924 = 924;
inline constexpr uint32_t kEffectP1 = 928;      // f32 timed effect parameters and elapsed value
inline constexpr uint32_t kEffectElapsed = 932;
inline constexpr uint32_t kEffectP2 = 936;
inline constexpr uint32_t kEffectP3 = 940;
inline constexpr uint32_t kEffectP4 = 944;
inline constexpr uint32_t kEffectState = 948;   // 0 none, 1 or 2 by the starter
inline constexpr uint32_t kViewState = 952;
inline constexpr uint32_t kViewVectorA = 956;   // Vec4
inline constexpr uint32_t kViewVectorB = 972;   // Vec4
inline constexpr uint32_t kType = 988;          // 0..16
inline constexpr uint32_t kPreviousType = 992;  // type current at creation, 1 without one
inline constexpr uint32_t kSize = 996;

// Ranges cleared by the base constructor, in words.
inline constexpr uint32_t kViewParamWords = 8;      // +560..+588
inline constexpr uint32_t kTypeVectorWords = 48;    // +612..+803

inline constexpr uint32_t kNoLink = 0x33FFFFFF;

// Flags (+904).
inline constexpr uint32_t kFlagCarryOver = 1u << 2;   // jump to the desired view once
inline constexpr uint32_t kFlagsKept = (1u << 3) | (1u << 18);  // kept by the target setter
inline constexpr uint32_t kFlagStays = 1u << 19;

// Virtual slots.
inline constexpr uint32_t kSlotDeletingDtor = 1;
inline constexpr uint32_t kSlotInit = 2;
inline constexpr uint32_t kSlot16 = 16;
inline constexpr uint32_t kSlotSetTarget = 32;
inline constexpr uint32_t kSlotReinstated = 33;
inline constexpr uint32_t kSlotLookAtPoint = 34;
inline constexpr uint32_t kSlotTakeOver = 35;

// The camera types of the factory.
inline constexpr uint32_t kTypeCount = 17;         // 0..16
inline constexpr uint32_t kTypeNoObject = 17;      // the table's last entry: no camera
inline constexpr uint32_t kTypePrevious = 14;      // create-by-type: the previous camera's type
inline constexpr uint32_t kTypeNone = 1;           // +992 without a current camera
}  // namespace Camera

// Camera type 4: one word past the base.
namespace CameraType4 {
inline constexpr uint32_t kReferenceId = 996;  // serial ID of the reference object
inline constexpr uint32_t kSize = 1000;
}  // namespace CameraType4

// Camera type 7: a point-list query record and its range.
namespace CameraType7 {
inline constexpr uint32_t kQuery = 996;   // InterfaceMemberA
inline constexpr uint32_t kRange = 1028;  // f32
inline constexpr uint32_t kSize = 1032;
}  // namespace CameraType7

// The camera owner's tuning record (CameraOwner + 1008) and the owner fields the updates read.
namespace CameraTuning {
inline constexpr uint32_t kViewAngle = 24;   // f32, read through Item_GetFloat24
inline constexpr uint32_t kEye = 28;         // Vec4
inline constexpr uint32_t kLookAt = 44;      // Vec4
inline constexpr uint32_t kDebugFlags = 100; // byte
inline constexpr uint32_t kPair = 104;       // two f32
inline constexpr uint8_t kPrintEye = 0x01;
inline constexpr uint8_t kPrintLookAt = 0x02;
inline constexpr uint8_t kPrintPair = 0x40;
// Owner fields.
inline constexpr uint32_t kOwnerRecord = 1008;  // the record's place in the owner
inline constexpr uint32_t kOwnerMarker = 56;    // four s32 drawn as a point marker
inline constexpr uint32_t kOwnerPair = 104;     // two f32 copied into the record
}  // namespace CameraTuning

// The object a camera follows (a scene object).
namespace CameraTarget {
inline constexpr uint32_t kTransformCurrent = 126;  // byte
inline constexpr uint32_t kPosition = 200;          // Vec4
inline constexpr uint32_t kYaw = 220;               // f32
inline constexpr uint32_t kMode384 = 384;           // set by the set-ups
}  // namespace CameraTarget

// InterfaceMemberA: the point-list query record (32 bytes; the 36-byte variant adds +32).
namespace InterfaceMemberA {
inline constexpr uint32_t kId = 4;            // typed ID of the point list followed
inline constexpr uint32_t kId2 = 8;           // second point list walked alongside, 0 = none
inline constexpr uint32_t kDistance = 12;     // f32 distance along the path
inline constexpr uint32_t kFlags = 16;
inline constexpr uint32_t kStartLength = 20;  // f32 path length at the current segment's start
inline constexpr uint32_t kIndex = 24;        // s32 current segment / point
inline constexpr uint32_t kFraction = 28;     // f32 within the current segment
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kExtra = 32;        // the 36-byte variant's word
inline constexpr uint32_t kSizeB = 36;
inline constexpr uint32_t kFlagLoop = 0x01;
inline constexpr uint32_t kFlagPassEnds = 0x10;
inline constexpr uint32_t kSlotStep = 0;
// Status bits of the move along the path.
inline constexpr uint32_t kStatusStopped = 0x2;
inline constexpr uint32_t kStatusAtStart = 0x4;
inline constexpr uint32_t kStatusAtEnd = 0x8;
}  // namespace InterfaceMemberA

// PathFlybyObject: a game object (1,072 bytes) riding a point list under a watching camera.
namespace PathFlybyObject {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kModelSet = 16;      // placement record, or 0
inline constexpr uint32_t kFlags = 952;        // bit 0 single ride, bit 15 done
inline constexpr uint32_t kQuery = 1020;       // InterfaceMemberA
inline constexpr uint32_t kParam = 1052;       // f32
inline constexpr uint32_t kSpeed = 1056;       // f32 distance per frame
inline constexpr uint32_t kCountdown = 1060;   // f32
inline constexpr uint32_t kEndDelay = 1064;    // f32
inline constexpr uint32_t kState = 1068;       // 0 waiting, 1 riding, 2 counting down
inline constexpr uint32_t kSize = 1072;
inline constexpr uint32_t kFlagSingleRide = 0x1;
inline constexpr uint32_t kFlagDone = 0x8000;
// ModelSet record fields.
inline constexpr uint32_t kSetFlags = 36;
inline constexpr uint32_t kSetPath = 52;
inline constexpr uint32_t kSetParam = 56;
inline constexpr uint32_t kSetSpeed = 60;
inline constexpr uint32_t kSetEndDelay = 64;
}  // namespace PathFlybyObject

// The pad manager fields the pad-driven cameras read, for the active port p.
namespace CameraPad {
inline constexpr uint32_t kButtons = 4;      // + 4p: held-button word
inline constexpr uint32_t kStickA = 140;     // + 64p: f32
inline constexpr uint32_t kStickB = 144;     // + 64p: f32
inline constexpr uint32_t kPortStride = 64;
inline constexpr uint32_t kTiltDown = 1u << 12;
inline constexpr uint32_t kTiltUp = 1u << 13;
inline constexpr uint32_t kNearer = 1u << 22;
inline constexpr uint32_t kFarther = 1u << 20;
// The settings block's byte that selects the buttons instead of the analogue value.
inline constexpr uint32_t kSettingsUseButtons = 84;
}  // namespace CameraPad

// The volume-node fields the two camera switches read and write.
namespace CameraSwitchNode {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kPath = 60;       // typed ID of a point list
inline constexpr uint32_t kEvent = 68;
inline constexpr uint32_t kRange = 80;      // f32
inline constexpr uint32_t kNodeFlags = 512;
inline constexpr uint32_t kStartsPath = 1u << 12;
inline constexpr uint32_t kSelectsCharacter = 1u << 13;
inline constexpr uint32_t kNoSideTest = 1u << 14;
inline constexpr uint32_t kReversed = 1u << 15;
inline constexpr uint32_t kPendingSide1 = 1u << 3;
inline constexpr uint32_t kPendingSide0 = 1u << 4;
inline constexpr uint32_t kActivated = 1u << 7;
inline constexpr uint32_t kPathEvent = 0x4100008A;
inline constexpr uint32_t kSlotSideOf = 20;
}  // namespace CameraSwitchNode
