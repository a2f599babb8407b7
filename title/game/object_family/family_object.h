// The eighteen-class object family: the family base over the game object, the family's motion
// record, and the records its contact, target and flight routines build on the guest stack.
#pragma once

#include <cstdint>

// FamilyObject: the family base (1316 bytes over the 1020-byte GameObject part) and the words its
// classes give meaning to.
namespace FamilyObject {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kKeyPair = 12;           // pointer to {class-0x41 ID, class-0x42 ID}
inline constexpr uint32_t kModelSet = 16;
inline constexpr uint32_t kWord1020 = 1020;
inline constexpr uint32_t kMode = 1024;            // s32 starting mode; low bits pick variants
inline constexpr uint32_t kPresetTarget = 1028;    // s32 serial ID, 0 or -1 = none or search
inline constexpr uint32_t kShooterId = 1032;       // serial ID of the object that fired this one
inline constexpr uint32_t kPhase = 1036;           // s32: 2 after set-up, 0 flying, 3 blast
inline constexpr uint32_t kRemaining = 1040;       // f32 remaining time
inline constexpr uint32_t kBlastTime = 1044;       // f32 blast duration (or flight time)
inline constexpr uint32_t kLaunchValue = 1048;     // f32 launch value; full blast radius
inline constexpr uint32_t kProbeWord = 1052;       // cleared when a trajectory probe starts
inline constexpr uint32_t kTurnRate = 1056;        // f32
inline constexpr uint32_t kSpeed = 1060;           // f32 launch or cruise speed
inline constexpr uint32_t kGate = 1064;            // f32 countdown or gate value
inline constexpr uint32_t kHome = 1068;            // Vec4, the scene position at set-up
inline constexpr uint32_t kCompanionId = 1084;
inline constexpr uint32_t kWord1088 = 1088;
inline constexpr uint32_t kWord1092 = 1092;
inline constexpr uint32_t kWord1096 = 1096;
inline constexpr uint32_t kLinkedIdA = 1100;
inline constexpr uint32_t kLinkedIdB = 1104;
inline constexpr uint32_t kParamBlock = 1108;      // ObjectParamBlock (144 bytes)
inline constexpr uint32_t kTargets = 1252;         // 5 FamilyTargetSlot
inline constexpr uint32_t kChosenTarget = 1308;    // ID word of the fifth slot
inline constexpr uint32_t kTargetStage = 1312;     // s32
inline constexpr uint32_t kClassWords = 1316;      // class-specific from here
inline constexpr uint32_t kSoundList = 1316;       // family class 9: {first item, last item}
inline constexpr uint32_t kSoundListLast = 1320;
inline constexpr uint32_t kWord1316 = 1316;
inline constexpr uint32_t kValue1320 = 1320;       // f32
inline constexpr uint32_t kWord1324 = 1324;
inline constexpr uint32_t kSize = 1316;

// The words the base constructor clears: +1020..+1060, +1068..+1080 (stored from the top),
// +1084..+1104, then +1064.
inline constexpr uint32_t kLowWords = 11;
inline constexpr uint32_t kLinkWords = 6;

// Virtual slots of the family (and of the game objects it meets).
inline constexpr uint32_t kSlotDescriptor = 0;
inline constexpr uint32_t kSlotDelete = 1;
inline constexpr uint32_t kSlotAcceptsStrike = 45;
inline constexpr uint32_t kSlotTakeStrike = 49;
inline constexpr uint32_t kSlotShooterNotice = 68;
inline constexpr uint32_t kSlotShape = 75;
inline constexpr uint32_t kSlotFallback = 121;
inline constexpr uint32_t kSlotContact = 122;

inline constexpr int32_t kPhaseFlying = 0;
inline constexpr int32_t kPhaseSetUp = 2;
inline constexpr int32_t kPhaseBlast = 3;
inline constexpr int32_t kAnswerGoOn = 2;
inline constexpr int32_t kAnswerFinished = -1;
}  // namespace FamilyObject

// Family class 7 (1552 bytes): a 92-byte trajectory probe, then a parameter record laid out as an
// ObjectParamBlock without its table pointer.
namespace FamilyVariantObject {
inline constexpr uint32_t kProbe = 1316;
inline constexpr uint32_t kParams = 1408;          // 24 zero words, then the defaults
inline constexpr uint32_t kParamWords = 24;
inline constexpr uint32_t kParamA = 1504;          // 0.5
inline constexpr uint32_t kParamB = 1508;          // 0.5
inline constexpr uint32_t kParamC = 1512;          // 0.5
inline constexpr uint32_t kParamD = 1516;          // 1.0
inline constexpr uint32_t kParamE = 1520;          // 0.5
inline constexpr uint32_t kParamF = 1524;          // 0.08
inline constexpr uint32_t kParamG = 1528;
inline constexpr uint32_t kParamH = 1532;
inline constexpr uint32_t kWord1536 = 1536;
inline constexpr uint32_t kWord1540 = 1540;
inline constexpr uint32_t kWord1544 = 1544;
inline constexpr uint32_t kSequence = 1548;
inline constexpr uint32_t kSize = 1552;
}  // namespace FamilyVariantObject

// FamilyClassDescriptor: 16 bytes of the title image; +0 the parent's descriptor (0 at the root);
// +12 of the motion-record class's descriptor: the function that creates a family motion record.
namespace FamilyClassDescriptor {
inline constexpr uint32_t kParent = 0;
inline constexpr uint32_t kCreate = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace FamilyClassDescriptor

// The scene object's fields the family reads and writes.
namespace FamilyScene {
inline constexpr uint32_t kFlags = 16;             // byte, bit 0: takes part in contacts
inline constexpr uint32_t kMatrixValid = 126;      // byte, 0 = to be recomputed
inline constexpr uint32_t kRotationMode = 128;     // byte
inline constexpr uint32_t kPosition = 200;         // Vec4
inline constexpr uint32_t kRotation = 216;         // Vec4 angles, +220 the yaw
inline constexpr uint32_t kYaw = 220;
inline constexpr uint32_t kScale = 232;            // Vec4
inline constexpr uint32_t kGroupMask = 248;
inline constexpr uint32_t kAttachHead = 316;       // the first item's list node (item + 4)
inline constexpr uint32_t kOwner = 324;            // the game object
inline constexpr uint32_t kMotion = 328;           // the linked motion record
inline constexpr uint32_t kOrder = 384;            // s32: sort key in the scene-object list
inline constexpr uint8_t kFlagContacts = 0x1;
inline constexpr uint8_t kRotationModeFamily = 4;
}  // namespace FamilyScene

// An attachment item of a scene object, as the family walks them.
namespace FamilyAttachment {
inline constexpr uint32_t kNode = 4;               // the list node; item = node - 4
inline constexpr uint32_t kNext = 8;               // the next item's node
inline constexpr uint32_t kFlags = 16;             // byte, bit 0: answers queries
inline constexpr uint32_t kTransformFlags = 124;   // byte
inline constexpr uint32_t kMatrixValid = 126;      // byte
inline constexpr uint32_t kPosition = 200;         // Vec4
inline constexpr uint32_t kScale = 232;            // Vec4
inline constexpr uint32_t kSlotQuery = 12;
inline constexpr uint8_t kTransformRotationScale = 0x13;
inline constexpr uint8_t kFlagAnswers = 0x1;
}  // namespace FamilyAttachment

// FamilyMotionRecord (248 bytes over the MotionRecord base): velocity, vertical speed with its
// gravity, one frame's accumulators, the previous position and a contact volume.
namespace FamilyMotionRecord {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kMotionFlags = 8;        // u16
inline constexpr uint32_t kMotionFlagsHigh = 9;    // its high byte
inline constexpr uint32_t kContactFlags = 10;      // u16, bit 0: in contact this frame
inline constexpr uint32_t kVolumeCentre = 12;      // Vec4: sphere centre or segment start
inline constexpr uint32_t kVolumeRadius = 28;      // f32 sphere radius, or the segment vector
inline constexpr uint32_t kVolumeVector = 28;      // Vec4
inline constexpr uint32_t kSegmentRadius = 44;
inline constexpr uint32_t kVolumeKind = 72;        // 0 sphere, 1 segment
inline constexpr uint32_t kLastPosition = 76;      // Vec4
inline constexpr uint32_t kLastRotation = 92;      // Vec4
inline constexpr uint32_t kSettled = 108;          // Vec4, from the world's collision handling
inline constexpr uint32_t kVerticalSpeed = 124;
inline constexpr uint32_t kGravity = 128;
inline constexpr uint32_t kDamping = 132;
inline constexpr uint32_t kSlotWord = 140;         // u16, handed to the contact query
inline constexpr uint32_t kPreviousContactFlags = 142;  // u16
inline constexpr uint32_t kDisplacement = 144;     // Vec4
inline constexpr uint32_t kDisplacementY = 148;
inline constexpr uint32_t kTurn = 160;             // Vec4
inline constexpr uint32_t kExtraDisplacement = 176;  // Vec4
inline constexpr uint32_t kExtraTurn = 192;        // Vec4
inline constexpr uint32_t kImpactNormal = 208;     // Vec4
inline constexpr uint32_t kImpactSpeed = 224;
inline constexpr uint32_t kImpactCosine = 228;
inline constexpr uint32_t kVelocity = 232;         // Vec4
inline constexpr uint32_t kSize = 248;

inline constexpr uint16_t kFlagNoGravity = 0x1;
inline constexpr uint16_t kFlagAlwaysGravity = 0x2;
inline constexpr uint16_t kFlagFrozen = 0x4;
inline constexpr uint16_t kContactTouching = 0x1;
inline constexpr uint32_t kVolumeSphere = 0;
inline constexpr uint32_t kVolumeSegment = 1;
inline constexpr uint32_t kSegmentWords = 9;       // start, vector, radius
}  // namespace FamilyMotionRecord

// The 48-byte scene-node record an attachment query fills.
namespace FamilyNodeRecord {
inline constexpr uint32_t kPosition = 0;
inline constexpr uint32_t kRotation = 16;
inline constexpr uint32_t kSize32 = 32;
inline constexpr uint32_t kKind = 47;              // byte: 1 sphere, 3 segment
inline constexpr uint32_t kSize = 48;
inline constexpr uint8_t kKindSphere = 1;
inline constexpr uint8_t kKindSegment = 3;
inline constexpr uint32_t kSphereBlock = 20;       // centre and size, from Volume_GetSphere
inline constexpr uint32_t kSphereBlockSize = 16;   // offset of the size in that block
inline constexpr uint32_t kSegmentBlock = 36;      // start, vector, radius, from Volume_GetSegment
}  // namespace FamilyNodeRecord

// The attachment points the family asks for.
namespace FamilyPoint {
inline constexpr uint32_t kVolume = 0x10000002;
inline constexpr uint32_t kContact = 0x10000005;
inline constexpr uint32_t kQueryOwnSpace = 4;      // query flag: the scene object's transform stays out
}  // namespace FamilyPoint

// FamilyContactShape (48 bytes, on the guest stack): the shape a family object tests with.
namespace FamilyContactShape {
inline constexpr uint32_t kCentre = 0;             // Vec4
inline constexpr uint32_t kRotation = 16;          // quaternion
inline constexpr uint32_t kRadius = 32;
inline constexpr uint32_t kSecondSize = 36;
inline constexpr uint32_t kFlags = 44;             // byte (u16 with +45)
inline constexpr uint32_t kKind = 47;              // byte
inline constexpr uint32_t kSize = 48;
inline constexpr uint8_t kFlagOriented = 0x1;      // sized from the caller's extents
inline constexpr uint8_t kFlagOwnQuery = 0x4;      // the object answers the query itself
inline constexpr uint8_t kKindSphere = 1;
inline constexpr uint8_t kKindOriented = 3;
inline constexpr uint32_t kRotationOrder = 4;
}  // namespace FamilyContactShape

// FamilyContactResult (72 bytes, on the guest stack): a touching pair, as ShapePair_Test fills it.
namespace FamilyContactResult {
inline constexpr uint32_t kCode = 0;
inline constexpr uint32_t kPushOut = 8;            // Vec4: the push-out of a contact
inline constexpr uint32_t kMotion = 24;            // Vec4: the striker's motion vector
inline constexpr uint32_t kPosition = 40;          // Vec4: the striker's position
inline constexpr uint32_t kFlags = 64;             // strike flags
inline constexpr uint32_t kSize = 72;
inline constexpr uint32_t kFlagDelivered = 1u << 19;
}  // namespace FamilyContactResult

// FamilyTargetSlot (12 bytes): one entry of the family object's target table.
namespace FamilyTargetSlot {
inline constexpr uint32_t kCosine = 0;
inline constexpr uint32_t kDistanceSq = 4;
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kCount = 5;
inline constexpr int32_t kCandidates = 4;
}  // namespace FamilyTargetSlot

// The 196-byte segment query the family's casts build (the fields it reads are SegmentQuery's).
namespace FamilySegmentQuery {
inline constexpr uint32_t kSize = 196;
}  // namespace FamilySegmentQuery

// ArcProbe (92 bytes): a parabolic arc cut into segments that are tested against the world a few
// at a time; the family's class 7 keeps one at +1316.
namespace ArcProbe {
inline constexpr uint32_t kTested = 0;             // s32 segments tested so far
inline constexpr uint32_t kStart = 4;              // Vec4
inline constexpr uint32_t kVelocity = 20;          // Vec4
inline constexpr uint32_t kAcceleration = 36;
inline constexpr uint32_t kParamStart = 40;
inline constexpr uint32_t kParamEnd = 44;
inline constexpr uint32_t kSegments = 48;          // s32
inline constexpr uint32_t kFlags = 52;
inline constexpr uint32_t kTime = 56;              // time to impact, or the flight time
inline constexpr uint32_t kPoint = 60;             // Vec4
inline constexpr uint32_t kNormal = 76;            // Vec4
inline constexpr uint32_t kSize = 92;
inline constexpr uint32_t kFlagTime = 0x2;
inline constexpr uint32_t kFlagFinished = 0x4;
inline constexpr uint32_t kFlagHit = 0x8;
inline constexpr uint32_t kFlagNormal = 0x10;
}  // namespace ArcProbe

// Family class 7's held target beside its probe.
namespace FamilyArcObject {
inline constexpr uint32_t kHeldTarget = 1540;      // serial ID, 0 = none
inline constexpr uint32_t kHoldFlags = 1544;       // bit 0 every step, bit 1 let go
inline constexpr uint32_t kSize = 1548;
inline constexpr uint32_t kHoldStepped = 0x1;
inline constexpr uint32_t kHoldLetGo = 0x2;
}  // namespace FamilyArcObject
