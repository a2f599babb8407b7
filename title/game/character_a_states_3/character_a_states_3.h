// Character A's behaviour-state handlers, third group: the fields of the character they read and
// write beyond those the first group names.
#pragma once

#include <cstdint>

#include "title/game/character_a_states_2/walk_up_turret.h"  // TurretNode

namespace CharacterAStates3 {
inline constexpr uint32_t kProbeHit = 4840;      // u8, the surface probe found a surface this frame
inline constexpr uint32_t kProbeOffset = 4844;   // f32, the surface's height above the probe start
inline constexpr uint32_t kProbeMeasure = 4848;  // f32, the probe's second measure
inline constexpr uint32_t kTurretSerial = 5008;  // serial ID of the operated turret; 0 = none yet
inline constexpr uint32_t kMarkerNew = 1792;     // u32, serial ID of the newest marker
inline constexpr uint32_t kMarkerOld = 1796;     // u32, serial ID of the marker to replace
inline constexpr uint32_t kMarkerWord1800 = 1800;
inline constexpr uint32_t kMarkerWord1804 = 1804;
inline constexpr uint32_t kStateWord = 1776;     // i32, scratch word of the current state
inline constexpr uint32_t kStateMode = 2076;      // i32, the per-state mode word

// Bits of the character flag word +1356 the probe sets from the surface's attributes.
inline constexpr uint32_t kSurfaceBit12 = 1u << 12;
inline constexpr uint32_t kSurfaceBit13 = 1u << 13;
// The progress bit under which the surface attributes count as clear.
inline constexpr uint32_t kProgressIgnoreSurface = 1u << 13;
}  // namespace CharacterAStates3

// The node of a small object's node table whose object is the turret.
// The flag word at +1052 that the toggle routine flips.
namespace ToggledObject {
inline constexpr uint32_t kFlags = 1052;
}  // namespace ToggledObject

// The guest stack as the second entry of the rumble state's routine finds it: the two registers
// the skipped prologue saved, then the caller's return address and the two arguments.
namespace RumbleStateEntryStack {
inline constexpr uint32_t kSavedEsi = 0;
inline constexpr uint32_t kSavedEbx = 4;
inline constexpr uint32_t kReturn = 8;
inline constexpr uint32_t kPhase = 12;
inline constexpr uint32_t kParam = 16;
}  // namespace RumbleStateEntryStack

// The rocking state's own fields of character A.
namespace RockingState {
inline constexpr uint32_t kCountdown = 1748;     // f32, 180 on entry
inline constexpr uint32_t kAmplitude = 1752;     // f32, radians
inline constexpr uint32_t kPhase = 1756;         // f32, radians
inline constexpr uint32_t kLinkedSerial = 1792;  // serial ID of the linked object
inline constexpr uint32_t kMarkerSerial = 1796;  // serial ID of the probe marker
}  // namespace RockingState

// The airborne state's own fields of character A.
namespace AirborneState {
inline constexpr uint32_t kVertical = 1744;     // f32, the scaled vertical offset at entry
inline constexpr uint32_t kDistance = 1748;     // f32, horizontal distance from the reference point
inline constexpr uint32_t kModelValue = 1752;   // f32, handed to the model record on the first step
inline constexpr uint32_t kDownTarget = 1756;   // f32, target of the downward rate
inline constexpr uint32_t kDownRate = 1760;     // f32, eased towards kDownTarget
inline constexpr uint32_t kPending = 1776;      // bit 0: hand kModelValue over at the next step
inline constexpr uint32_t kMode = 2076;         // i32, 0, or 3 once action 1 was let go
inline constexpr uint32_t kReleased = 3;
}  // namespace AirborneState

// The camera look handler's own fields of character A.
namespace CameraLookState {
inline constexpr uint32_t kBlend = 1772;         // f32, bound to the model item's entry 0
inline constexpr uint32_t kPlacedSerial = 1800;  // serial ID of the object placed for state 49
inline constexpr uint32_t kReturnState = 2032;   // i32, the state to return to
inline constexpr uint32_t kStateMode = 2076;   // i32, the per-state mode word, cleared on entry
}  // namespace CameraLookState

// The approach handler's own fields of character A.
namespace ApproachState {
inline constexpr uint32_t kLookMode = 1504;      // i32: 5 each step, 3 when facing the object
inline constexpr uint32_t kHoldPoint = 1508;     // 4 x f32, the target point raised
inline constexpr uint32_t kMarkerSerial = 1796;  // serial ID of the companion marker
inline constexpr uint32_t kLinkedSerial = 2008;  // serial ID of the linked object
inline constexpr uint32_t kMode = 2076;          // 1 = arrived, anything else approaching
inline constexpr uint32_t kTarget = 2308;        // 4 x f32
inline constexpr uint32_t kArrived = 1;
}  // namespace ApproachState

// The fields of character A the stick orientation step reads and writes.
namespace StickOrientation {
inline constexpr uint32_t kPushSpeed = 1748;  // f32, forward speed of the push
inline constexpr uint32_t kUpAxis = 2244;     // 4 x f32
inline constexpr uint32_t kUpAxisCopy = 2260; // 4 x f32
inline constexpr uint32_t kBlockMask = 0x90;  // low byte of +1356: input blocked
}  // namespace StickOrientation

// PointListObject: a game object (1,056 bytes) that carries a point-list asset and a flag word.
namespace PointListObject {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kModelSet = 16;         // resource record, or 0
inline constexpr uint32_t kInterfaceMember = 1020;
inline constexpr uint32_t kFlags = 1052;          // bit 0: the flag
inline constexpr uint32_t kSize = 1056;
inline constexpr uint32_t kSlotAfterQueries = 37;
}  // namespace PointListObject

// The word of an object's model set that names its point-list asset.
namespace PointListModelSet {
inline constexpr uint32_t kPointList = 52;        // typed ID, 0 = none
}  // namespace PointListModelSet

// One of the ten global point-list query records.
namespace PointListQueryRecord {
inline constexpr uint32_t kSize = 36;
inline constexpr uint32_t kCount = 10;
}  // namespace PointListQueryRecord

// ParticleBurstObject: a game object (1,420 bytes) that throws twenty model items out.
namespace ParticleBurstObject {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kItems = 1020;       // 20 item pointers, 0 where creation failed
inline constexpr uint32_t kVelocities = 1100;  // 20 x (4 x f32)
inline constexpr uint32_t kItemCount = 20;
inline constexpr uint32_t kVelocitySize = 16;
inline constexpr uint32_t kSize = 1420;
}  // namespace ParticleBurstObject

// The burst object's scene object fields that the start sets.
namespace ParticleBurstScene {
inline constexpr uint32_t kSharedRecord = 92;  // pointer to the shared record
inline constexpr uint32_t kFlags = 100;        // byte, bit 0x40 set by the start
inline constexpr uint8_t kFlagShared = 0x40;
}  // namespace ParticleBurstScene

// A thrown item (a scene item).
namespace ParticleBurstItem {
inline constexpr uint32_t kFlags = 16;          // byte, bit 0: in flight
inline constexpr uint32_t kValues = 76;         // 4 x f32
inline constexpr uint32_t kRenderFlags = 100;   // byte, bit 0x04 set
inline constexpr uint32_t kRenderFlagsB = 101;  // byte, bit 0x20 set
inline constexpr uint32_t kTransformFlags = 124;  // byte, 0x13
inline constexpr uint32_t kTransformCurrent = 126;
inline constexpr uint32_t kPosition = 200;      // 4 x f32
inline constexpr uint32_t kRotation = 216;      // pitch, yaw, roll, fourth word
inline constexpr uint32_t kScale = 232;         // 4 x f32
inline constexpr uint8_t kInFlight = 0x01;
inline constexpr uint8_t kRenderValues = 0x04;
inline constexpr uint8_t kRenderB = 0x20;
inline constexpr uint8_t kTransformSet = 0x13;
}  // namespace ParticleBurstItem

// The record all burst objects' scene objects share (128 bytes), filled once.
namespace ParticleBurstShared {
inline constexpr uint32_t kZeroWords = 24;      // words 0..23
inline constexpr uint32_t kColour = 0x60;       // 4 x f32
inline constexpr uint32_t kValue = 0x70;        // f32
inline constexpr uint32_t kRate = 0x74;         // f32, 0.01 after every item creation
inline constexpr uint32_t kWord78 = 0x78;
inline constexpr uint32_t kWord7C = 0x7C;
inline constexpr uint32_t kSize = 128;
}  // namespace ParticleBurstShared

// Character A's smoothed flow vector of the flow paths.
namespace PathFlowState {
inline constexpr uint32_t kSmoothed = 5052;  // 4 x f32
}  // namespace PathFlowState

// A flow-path object: its placement node and its flag byte.
namespace FlowPathObject {
inline constexpr uint32_t kNode = 16;      // the node, or 0
inline constexpr uint32_t kFlags = 1052;   // byte, bit 0 scales the along-path part
inline constexpr uint32_t kClassKey = 0x410000F6;
inline constexpr uint32_t kAnyKey = 0x42000001;
}  // namespace FlowPathObject

// The flow path's placement node as the flow reads it.
namespace FlowPathNode {
inline constexpr uint32_t kMask = 36;            // group mask
inline constexpr uint32_t kPointList = 52;       // typed ID of the point list, 0 = none
inline constexpr uint32_t kSpeedOverride = 56;   // f32
inline constexpr uint32_t kPullOverride = 60;    // f32
inline constexpr uint32_t kInnerOverride = 64;   // f32
inline constexpr uint32_t kOuterOverride = 68;   // f32
}  // namespace FlowPathNode

// A point of a flow path's list (40 bytes; the position at +0).
namespace FlowPoint {
inline constexpr uint32_t kInner = 12;  // f32 inner radius
inline constexpr uint32_t kOuter = 16;  // f32 outer radius
inline constexpr uint32_t kSpeed = 20;  // u16
inline constexpr uint32_t kPull = 22;   // u16
}  // namespace FlowPoint

// The height-offset state's own fields of character A.
namespace HeightOffsetState {
inline constexpr uint32_t kSpeedResponse = 1716;  // f32, 1.0 each frame, 0.1 on action 0
inline constexpr uint32_t kSpeedTarget = 1720;    // f32, likewise
inline constexpr uint32_t kReplaceDue = 1776;    // bit 0: the anchored replacement is still due
inline constexpr uint32_t kLinkedSerial = 1792;  // the object the replacement made
inline constexpr uint32_t kAnchorSerial = 1796;  // the anchor object made on entry
inline constexpr uint32_t kWords2084 = 2084;     // 4 words cleared each frame
inline constexpr uint32_t kWords2132 = 2132;     // 4 words cleared after action 0
inline constexpr uint32_t kAnchorHeight = 4852;  // f32, position y + offset at entry
inline constexpr uint32_t kSlotBlocked = 122;    // the character's slot called on a blocked surface
}  // namespace HeightOffsetState

// The yaw-target state's own fields of character A.
namespace YawTargetState {
inline constexpr uint32_t kWord1744 = 1744;
inline constexpr uint32_t kParam = 1776;        // the entry param; bit 0 picks the animation
inline constexpr uint32_t kExitsOpen = 1780;    // 1 once animation event 0x10 was seen
inline constexpr uint32_t kClearedWords = 2116; // 12 words cleared on every call
inline constexpr uint32_t kClearedCount = 12;
inline constexpr uint32_t kWords2212 = 2212;    // 4 words cleared on entry
inline constexpr uint32_t kTargetYaw = 2232;    // f32
inline constexpr uint32_t kDrift = 2308;        // 4 x f32
inline constexpr uint32_t kPlacePoint = 2324;   // 4 x f32
}  // namespace YawTargetState

// The three small game-object classes built over GameObject (1,020 bytes).
namespace GameObject1056 {
inline constexpr uint32_t kInterfaceMember = 1020;  // InterfaceMemberA
inline constexpr uint32_t kSize = 1056;
}  // namespace GameObject1056
namespace GameObject1420 {
inline constexpr uint32_t kSize = 1420;
}  // namespace GameObject1420

// The thrust-move state's own fields of character A.
namespace ThrustMoveState {
inline constexpr uint32_t kPushFloor = 1744;     // f32, least push length, decaying
inline constexpr uint32_t kModeValue = 1772;     // f32, bound to the model item's entry 0
inline constexpr uint32_t kHighSerial = 1800;    // serial ID of the object kept while the offset is high
inline constexpr uint32_t kTrailSerial = 1804;   // serial ID of the object kept in the thrust animation
inline constexpr uint32_t kRunFrames = 1904;     // frames left in the entry run
inline constexpr uint32_t kSubPhase = 2076;      // 0 free, 5 entry run
inline constexpr uint32_t kRunMarker = 2080;     // 4 until the offset rose
inline constexpr uint32_t kImpulse = 2084;       // 4 x f32, collected by other code
inline constexpr uint32_t kQueryResult = 3360;
inline constexpr uint32_t kAnchorHeight = 4852;  // f32
inline constexpr uint32_t kFree = 0;
inline constexpr uint32_t kEntryRun = 5;
inline constexpr uint32_t kWaiting = 4;
inline constexpr uint32_t kRunLength = 20;
inline constexpr uint32_t kTextBytes = 32;       // the text buffer handed to slot 122
}  // namespace ThrustMoveState

// The side clearances of character A and the yaw offset of its probe heading.
namespace SideClearance {
inline constexpr uint32_t kSideA = 1748;     // f32, free length along heading x axis-vector
inline constexpr uint32_t kSideB = 1752;     // f32, free length along axis-vector x heading
inline constexpr uint32_t kYawOffset = 2232; // f32, the probe heading is yaw minus this
inline constexpr uint32_t kProbe = 2356;     // 4 x f32, the probe vector ahead
}  // namespace SideClearance

// The guided-drift state's own fields of character A.
namespace GuidedDriftState {
inline constexpr uint32_t kSinkSpeed = 1744;    // f32
inline constexpr uint32_t kPressTimer = 1772;   // f32, seconds
inline constexpr uint32_t kSinkArmed = 1776;    // 1 once event bit 2 was seen
inline constexpr uint32_t kChecksArmed = 1780;  // 1 once event bit 3 was seen
inline constexpr uint32_t kPressLatch = 1904;   // 0 or 1
inline constexpr uint32_t kLaunchDir = 2132;    // 4 x f32
inline constexpr uint32_t kGuide = 2340;        // 4 x f32
inline constexpr uint32_t kLaunchVelocity = 2420;  // 4 x f32
inline constexpr uint32_t kSlotTryLeave = 132;
inline constexpr uint32_t kSlotEnter = 134;
}  // namespace GuidedDriftState

// The current camera's fields the guided-drift state writes.
namespace GuidedDriftCamera {
inline constexpr uint32_t kPitch = 788;   // f32
inline constexpr uint32_t kAngle = 792;   // f32
inline constexpr uint32_t kWord796 = 796;
inline constexpr uint32_t kWord800 = 800;
inline constexpr uint32_t kFlagDrift = 1u << 14;  // +904
}  // namespace GuidedDriftCamera

// The motion record's vector the probe vector is refreshed from.
namespace DriftMotionRecord {
inline constexpr uint32_t kVectorValid = 10;  // byte, bit 0x10
inline constexpr uint32_t kVector = 208;      // 4 x f32
inline constexpr uint8_t kValid = 0x10;
}  // namespace DriftMotionRecord

// The ledge hold of character A: the anchor, its offset and the rotation at the hold.
namespace LedgeHold {
inline constexpr uint32_t kOffset = 2308;    // 4 x f32, anchor minus position
inline constexpr uint32_t kAnchor = 2324;    // 4 x f32
inline constexpr uint32_t kRotation = 2228;  // 4 words, the scene object's +216..+228
}  // namespace LedgeHold

// The contact the motion record reports.
namespace ContactRecord {
inline constexpr uint32_t kFlags = 10;       // u16: 0x10 contact, 0x100 the held ending
inline constexpr uint32_t kVector = 208;     // 4 x f32
inline constexpr uint32_t kPoint = 224;      // 4 x f32
inline constexpr uint16_t kContact = 0x10;
inline constexpr uint16_t kHeldEnding = 0x100;
}  // namespace ContactRecord
