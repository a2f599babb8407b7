// Layouts of the object classes with float and ID helpers: character A's charge slots and the
// node-set charge slot, the linked node set effect record with its nodes, the zigzag path object,
// and the small records these routines hand to other classes.
#pragma once

#include <cstdint>

// ChargeSlot (56-byte member of character A): a hold-to-charge meter on action 8, an effect object
// bound to the active character's attachment point, and a progress counter that gates the shots.
namespace ChargeSlot {
inline constexpr uint32_t kEffectId = 4;        // serial ID of the attached effect object
inline constexpr uint32_t kFlags = 28;          // u32
inline constexpr uint32_t kRefreshTimer = 32;   // f32
inline constexpr uint32_t kChargeTime = 36;     // f32
inline constexpr uint32_t kChargeLimit = 40;    // f32
inline constexpr uint32_t kLockout = 44;        // f32
inline constexpr uint32_t kChargeState = 48;    // i32: 0 idle, 1 charging, -1 ended
inline constexpr uint32_t kActionFlag = 52;     // i32
inline constexpr uint32_t kSize = 56;

inline constexpr uint32_t kSlotRefresh = 2;     // virtual: no arguments, AL
inline constexpr uint32_t kAction = 8;
inline constexpr uint32_t kRefreshSeconds = 0x41F00000u;  // 30.0
inline constexpr uint32_t kChargeSeconds = 0x41A00000u;   // 20.0
inline constexpr uint32_t kSpreadLockout = 0x41F00000u;   // 30.0
inline constexpr uint32_t kShotLockout = 0x41A00000u;     // 20.0
inline constexpr int32_t kCharging = 1;
inline constexpr int32_t kEnded = -1;
inline constexpr uint32_t kForce = 2;           // toggle flags: retire whatever the effect says
inline constexpr uint32_t kAttach = 1;
}  // namespace ChargeSlot

// The effect and launched objects the charge slots spawn (GameObject fields).
namespace SpawnedEffect {
inline constexpr uint32_t kRetire = 0x20;       // in GameObject::kFlags
inline constexpr uint32_t kFresh = 0x200;       // in GameObject::kFlags
inline constexpr uint32_t kRetirable = 4;       // in GameObject::kTargetModeFlags
inline constexpr uint32_t kPackageKey = 0x01000040;
inline constexpr uint32_t kAttachPoint = 0x10000006;
inline constexpr uint32_t kAimBehaviourState = 32;  // the character's state that keeps bit 0x200 off
inline constexpr uint32_t kScaleOne = 0x3F800000u;  // 1.0
}  // namespace SpawnedEffect

// Fields of a launched shot object.
namespace LaunchedShot {
inline constexpr uint32_t kSpinA = 1056;        // f32
inline constexpr uint32_t kSpinB = 1060;        // f32
inline constexpr uint32_t kShotFlags = 1024;    // u32, bit 0 set by the counter-28 shot
}  // namespace LaunchedShot

// The 48-byte record an attachment or linked object fills on a point query: its point first.
namespace AttachPointQuery {
inline constexpr uint32_t kPoint = 0;           // Vec4
inline constexpr uint32_t kClearance = 32;      // f32 of the linked object's answer
inline constexpr uint32_t kSize = 48;
inline constexpr uint32_t kTransformSize = 64;  // the transform record of the attachment query
}  // namespace AttachPointQuery

// NodeSetChargeSlot (character A's fourth mode object): a ChargeSlot with a LinkedNodeSet at +60
// that links the character's attachment point to a chosen target.
namespace NodeSetChargeSlot {
inline constexpr uint32_t kState = 56;          // i32: 0 idle, 1 started, 2 target chosen, 3 retiring
inline constexpr uint32_t kNodeSet = 60;        // LinkedNodeSet
inline constexpr uint32_t kEndPoint = 76;       // the node set's end point (Vec4)
inline constexpr uint32_t kDirection = 92;      // the node set's start direction (Vec4)
inline constexpr uint32_t kReach = 228;         // f32: the node set's wobble amplitude
inline constexpr uint32_t kSecondEffectId = 1504;
inline constexpr uint32_t kTargetId = 1508;
inline constexpr uint32_t kTargetPoint = 1512;  // Vec4
inline constexpr uint32_t kHold = 1528;         // f32
inline constexpr uint32_t kLifetime = 1532;     // f32
inline constexpr uint32_t kSize = 1536;

inline constexpr int32_t kIdle = 0;
inline constexpr int32_t kStarted = 1;
inline constexpr int32_t kTargeted = 2;
inline constexpr int32_t kRetiring = 3;
inline constexpr uint32_t kDeclined = 2;        // in ChargeSlot::kFlags
inline constexpr uint32_t kClipped = 1;         // in ChargeSlot::kFlags
inline constexpr uint32_t kSlotMatches = 45;    // of a target: (mask), AL
inline constexpr uint32_t kSlotMessage = 49;    // of a target: (record)
inline constexpr uint32_t kQueryBits = (1u << 16) | (1u << 3);               // ORed into the kind mask
inline constexpr uint32_t kMessageBits = (1u << 19) | (1u << 16) | (1u << 3);  // of the message record
inline constexpr uint32_t kLinkEffect = 0x040001A7;
inline constexpr uint32_t kEndEffect = 0x040001A8;
inline constexpr uint32_t kLifetimeSeconds = 0x42B40000u;  // 90.0
inline constexpr uint32_t kRetireHold = 0x41A00000u;       // 20.0
inline constexpr uint32_t kStartReach = 0x3DCCCCCDu;       // 0.1
inline constexpr uint32_t kSlotClass = 0;       // of a candidate: its class descriptor
inline constexpr uint32_t kFarthest = 0x7F7FFFFFu;  // the largest finite single
inline constexpr uint32_t kAheadZ = 0xC1280000u;    // -10.5
inline constexpr uint32_t kAnchorZ = 0x3F000000u;   // 0.5
// Case bodies of the tracking step's state switch, as offsets into the routine.
inline constexpr uint32_t kTrackBodyFixed = 0xD4;
inline constexpr uint32_t kTrackBodySearch = 0x141;
inline constexpr uint32_t kTrackBodyCheck = 0x258;
inline constexpr uint32_t kTrackBodyIdle = 0x6EF;
inline constexpr uint32_t kTrackStates = 4;
}  // namespace NodeSetChargeSlot

// The 68-byte message record handed to a target's virtual slot 49.
namespace TargetMessage {
inline constexpr uint32_t kZeros = 24;          // four words
inline constexpr uint32_t kPoint = 40;          // Vec4
inline constexpr uint32_t kFlags = 64;
inline constexpr uint32_t kSize = 68;
}  // namespace TargetMessage

// A node object linking a model item into an owner's node list (BareNode: 28 bytes; LinkedNode:
// 32 bytes with the item index).
namespace LinkedNode {
inline constexpr uint32_t kNext = 4;
inline constexpr uint32_t kPrevious = 8;
inline constexpr uint32_t kList = 12;
inline constexpr uint32_t kPayload = 16;        // the node itself
inline constexpr uint32_t kModel = 20;          // the driven model object
inline constexpr uint32_t kOwner = 24;          // LinkedNodeSet (or the object embedding the node)
inline constexpr uint32_t kIndex = 28;          // i32 item index, -1 unset
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kBareSize = 28;
inline constexpr uint32_t kScaledIndex = 3;
}  // namespace LinkedNode

// LinkedNodeSet (1,444-byte member record): four model items along a curved path with a fade level,
// random pulses and a looping sound.
namespace LinkedNodeSet {
inline constexpr uint32_t kStart = 0;           // Vec4 P0
inline constexpr uint32_t kEnd = 16;            // Vec4 P1
inline constexpr uint32_t kDirection = 32;      // Vec4 V
inline constexpr uint32_t kPathPoints = 48;     // five Vec4
inline constexpr uint32_t kFlags = 128;
inline constexpr uint32_t kPulseCountdown = 132;
inline constexpr uint32_t kPulseAngles = 136;   // three f32
inline constexpr uint32_t kPulseStrengths = 148;  // three f32
inline constexpr uint32_t kLevel = 160;
inline constexpr uint32_t kTargetLevel = 164;
inline constexpr uint32_t kAmplitude = 168;
inline constexpr uint32_t kDistance = 172;
inline constexpr uint32_t kPhaseA3 = 176;
inline constexpr uint32_t kPhaseB3 = 180;
inline constexpr uint32_t kPhaseA = 184;
inline constexpr uint32_t kPhaseB = 188;
inline constexpr uint32_t kWord192 = 192;
inline constexpr uint32_t kOwner = 196;
inline constexpr uint32_t kGroup = 200;
inline constexpr uint32_t kNodes = 204;         // four LinkedNodes: items 0, 1, 2, 3
inline constexpr uint32_t kSounds = 332;        // List {head, tail}
inline constexpr uint32_t kSoundsTail = 336;
inline constexpr uint32_t kItem3 = 340;
inline constexpr uint32_t kItem0 = 344;
inline constexpr uint32_t kItem1 = 348;
inline constexpr uint32_t kItem2 = 352;
inline constexpr uint32_t kFrames = 356;       // 16 Matrix4
inline constexpr uint32_t kGroupInverse = 1380;  // Matrix4
inline constexpr uint32_t kSize = 1444;
inline constexpr uint32_t kFrameCount = 16;
inline constexpr uint32_t kPointCount = 4;

inline constexpr uint32_t kShown = 0x1;
inline constexpr uint32_t kFading = 0x2;
inline constexpr uint32_t kRunning = 0x4;
inline constexpr uint32_t kWide = 0x8;
inline constexpr uint32_t kSilent = 0x10;

inline constexpr uint32_t kLoopSound = 0x1AF000D3;
inline constexpr uint32_t kStopSound = 0x1AF000D2;
inline constexpr uint32_t kWidthOverTen = 0x3DCCCCCDu;  // 0.1
}  // namespace LinkedNodeSet

// The scene items the node set and the zigzag object create and colour.
namespace FloatObjectItem {
inline constexpr uint32_t kFlags = 16;          // byte: bit 0 shown, bit 1 second visibility bit
inline constexpr uint32_t kColour = 76;         // four f32
inline constexpr uint32_t kWorldMatrix = 136;   // Matrix4
inline constexpr uint32_t kItemFlags = 100;     // u16
inline constexpr uint32_t kTransformFlags = 124;  // byte
inline constexpr uint32_t kModel = 260;         // linked model object
inline constexpr uint32_t kSlotPrepare = 4;
inline constexpr uint8_t kShownBits = 0x3;
inline constexpr uint8_t kShownBit = 0x1;
inline constexpr uint16_t kColoured = 2;
}  // namespace FloatObjectItem

// The 72-byte tagged records of a model's data and the tag the posing routines follow.
namespace TaggedRecord {
inline constexpr uint32_t kNodeIndex = 8;       // u16
inline constexpr uint32_t kNext = 16;
inline constexpr uint32_t kTag = 0x0E000009;
}  // namespace TaggedRecord

// An owner of stored frames for tagged nodes: frame n at +1604 + 64 n.
namespace FrameOwner {
inline constexpr uint32_t kFrames = 1604;
}  // namespace FrameOwner

// The object whose virtual method measures the clearance ahead of the active character.
namespace ClearanceProbe {
inline constexpr uint32_t kDistance = 8;        // f32
inline constexpr uint32_t kFlags = 28;
inline constexpr uint32_t kCharacterDistance = 1860;  // f32 of the active character
inline constexpr uint32_t kQuerySize = 208;     // the segment query record on the stack
inline constexpr uint32_t kMeasured = 1;        // in kFlags
inline constexpr uint32_t kAimState = 32;       // the character's state that keeps the pitch
inline constexpr uint32_t kBackward = 0xBF800000u;  // -1.0
}  // namespace ClearanceProbe

// The owner of the keyed group of five.
namespace KeyedGroupOwner {
inline constexpr uint32_t kState = 1020;        // i32
inline constexpr uint32_t kKey41 = 0x41000189;
inline constexpr uint32_t kAnyKey42 = 0x42000001;
inline constexpr uint32_t kAnyKey41 = 0x41000001;
inline constexpr uint32_t kMembers = 5;
inline constexpr int32_t kActiveState = 2;
}  // namespace KeyedGroupOwner

// A node of the flagged-object list: the next node and the object.
namespace FlaggedNode {
inline constexpr uint32_t kNext = 4;
inline constexpr uint32_t kObject = 8;
}  // namespace FlaggedNode

// ZigzagPathObject (3,744 bytes over GameObject).
namespace ZigzagPathObject {
inline constexpr uint32_t kMode = 1020;         // i32 0..5
inline constexpr uint32_t kPathClock = 1024;    // f32
inline constexpr uint32_t kTotalClock = 1028;   // f32
inline constexpr uint32_t kSpeed = 1032;        // f32
inline constexpr uint32_t kStepLength = 1036;   // f32
inline constexpr uint32_t kFrameStep = 1040;    // f32
inline constexpr uint32_t kTimer = 1052;        // f32
inline constexpr uint32_t kPoints = 1060;       // 31 Vec4
inline constexpr uint32_t kHome = 1572;         // Vec4
inline constexpr uint32_t kTarget = 1588;       // Vec4
inline constexpr uint32_t kFrames = 1628;       // 16 Matrix4
inline constexpr uint32_t kNode = 3716;         // BareNode
inline constexpr uint32_t kSize = 3744;
inline constexpr uint32_t kPointCount = 30;
inline constexpr uint32_t kTrailPoints = 31;
inline constexpr uint32_t kFramePoints = 20;

inline constexpr uint32_t kItemId = 0x0300002A;
inline constexpr uint32_t kKey41 = 0x41000189;
inline constexpr uint32_t kSpawnKey41 = 0x41000188;
inline constexpr uint32_t kSceneMode = 384;     // the scene object's mode word
inline constexpr uint32_t kSceneModeValue = 3;
inline constexpr uint32_t kGroupMask = 1;
inline constexpr uint32_t kFlagsMask = 0x3F;
inline constexpr int32_t kSetUpMode = 5;
inline constexpr uint32_t kSlotStrikeValue = 32;  // of the object: no arguments, EAX
inline constexpr uint32_t kSlotStrike = 121;      // of the character: six words
inline constexpr uint32_t kStrikeKind = 0x20;
inline constexpr uint32_t kCharacterFlags = 0x103;
inline constexpr uint32_t kWanderRadius = 0x40A00000u;  // 5.0
inline constexpr uint32_t kDiveDrop = 0xBF800000u;      // -1.0
inline constexpr uint32_t kDiveReach = 0x40800000u;     // 4.0
inline constexpr uint32_t kRespawnRise = 0x3F800000u;   // 1.0
inline constexpr uint32_t kRespawnReach = 0x40000000u;  // 2.0
inline constexpr int32_t kFirstBodyMode = 1;
inline constexpr int32_t kLastBodyMode = 5;
// Case bodies of the mode switch, as offsets into the step routine.
inline constexpr uint32_t kBodyArrive = 0x249;
inline constexpr uint32_t kBodyDiveStart = 0x29F;
inline constexpr uint32_t kBodyDive = 0x35B;
inline constexpr uint32_t kBodyRespawn = 0x399;
inline constexpr uint32_t kBodyChase = 0x596;
}  // namespace ZigzagPathObject

// The event record handed to the contact broadcast and on to the character.
namespace ZigzagEvent {
inline constexpr uint32_t kHitRecord = 4;       // what the character receives
inline constexpr uint32_t kMask = 56;           // u16 mask (whole word), -1
inline constexpr uint32_t kQueryFlags = 68;     // query flag word, 0
inline constexpr uint32_t kSize = 72;
}  // namespace ZigzagEvent

// PaddedGameObject: a GameObject with 56 further bytes.
namespace PaddedGameObject {
inline constexpr uint32_t kSize = 1076;
}  // namespace PaddedGameObject
