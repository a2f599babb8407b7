// Field layouts of the game-object classes of this library (offsets from the object's start; the
// GameObject base occupies +0..+1019).
#pragma once

#include <cstdint>

// EmitterRowObject and its subclass EmitterRowObjectState2 (1392 bytes).
namespace EmitterRowObject {
inline constexpr uint32_t kSoundListHead = 1048;  // List {head node, tail node} of its sounds
inline constexpr uint32_t kSoundListTail = 1052;
inline constexpr uint32_t kSize = 1392;
inline constexpr uint32_t kStepState = 1;         // the GameObject state that runs the step
inline constexpr uint32_t kState2 = 2;            // the subclass's starting state
}  // namespace EmitterRowObject

// The two motion slots of the turret classes (and the bursting object's state word at +1020).
namespace SlotObject {
inline constexpr uint32_t kSlot0 = 1020;        // f32 amplitude, displacement, step limit
inline constexpr uint32_t kSlot1 = 1032;
inline constexpr uint32_t kAmplitude = 0;
inline constexpr uint32_t kDisplacement = 4;
inline constexpr uint32_t kStepLimit = 8;
inline constexpr uint32_t kSlot0State = 1044;   // 0 idle, 2 running, 3 broken into debris
inline constexpr uint32_t kSlot1State = 1048;
inline constexpr uint32_t kBurstState = 1020;   // the bursting object's state word, 3 = burst
inline constexpr uint32_t kIdField = 1052;      // class-0x01 typed ID
inline constexpr uint32_t kPartKey0 = 1056;     // class-0x02 keys of parts 0, 1 and 2
inline constexpr uint32_t kPartKey1 = 1060;
inline constexpr uint32_t kPartKey2 = 1064;

inline constexpr uint32_t kIdle = 0;
inline constexpr uint32_t kRunning = 2;
inline constexpr uint32_t kBroken = 3;

inline constexpr uint32_t kStartAmplitudeBits = 0xBF000000u;  // -0.5
inline constexpr uint32_t kStartStepLimitBits = 0x3F400000u;  // 0.75

inline constexpr uint32_t kIdFieldValue = 0x010000BDu;
inline constexpr uint32_t kPartKey0Value = 0x0200009Au;
inline constexpr uint32_t kPartKey1Value = 0x02000099u;
inline constexpr uint32_t kPartKey2Value = 0x0200013Eu;
}  // namespace SlotObject

// Filter bits of the flagged-object query word.
namespace QueryWord {
inline constexpr uint32_t kMatchBit = 0x100;
inline constexpr uint32_t kExcludeA = 1u << 20;
inline constexpr uint32_t kExcludeB = 1u << 21;
}  // namespace QueryWord

// Sizes of the plain classes.
namespace FactorySizes {
inline constexpr uint32_t kTwinTurret = 1068;
inline constexpr uint32_t kPlain1140 = 1140;
inline constexpr uint32_t kPlain1024 = 1024;
inline constexpr uint32_t kLaunching = 1188;
inline constexpr uint32_t kPlain1020 = 1020;
}  // namespace FactorySizes

// LaunchingObject (1188 bytes): turns towards the active character and launches projectiles.
namespace LaunchingObject {
inline constexpr uint32_t kWord1020 = 1020;
inline constexpr uint32_t kModelValue = 1024;  // f32 handed to model entry 0 by its address
inline constexpr uint32_t kSideValue = 1028;   // f32, +1.0 or -1.0: the side the character is on
inline constexpr uint32_t kReload = 1032;      // f32 cooldown reload value
inline constexpr uint32_t kCooldown = 1036;    // f32
inline constexpr uint32_t kHitsLeft = 1040;    // s32, 0..20
inline constexpr uint32_t kParamBlock = 1044;  // ObjectParamBlock member
inline constexpr uint32_t kSize = 1188;

inline constexpr uint32_t kMaxHits = 20;
inline constexpr uint32_t kSlotAttachBlock = 83;
}  // namespace LaunchingObject

// Animation IDs (class 0x09) of the launching object.
namespace LauncherAnimation {
inline constexpr uint32_t kIdle = 0x09000002u;
inline constexpr uint32_t kModelStart = 0x0900002Au;
inline constexpr uint32_t kHit = 0x09000028u;
inline constexpr uint32_t kFinish = 0x09000073u;
inline constexpr uint32_t kReactA = 0x09000091u;
inline constexpr uint32_t kReactB = 0x09000113u;
inline constexpr uint32_t kTurn = 0x09000061u;
inline constexpr uint32_t kAlert = 0x090000D3u;
}  // namespace LauncherAnimation

// Event IDs (class 0x16) that the launching object reacts to.
namespace LauncherEvent {
inline constexpr uint32_t kStepEvent = 0x16000004u;
inline constexpr uint32_t kAlarmEvent = 0x1600001Au;
}  // namespace LauncherEvent

// The active character's flag word +1356 and the mask of its +1360 tests.
namespace LauncherCharacter {
inline constexpr uint32_t kControlFlags = 1356;
inline constexpr uint32_t kIgnoredBit = 0x10;
inline constexpr uint32_t kBusyMask = 0x103;
}  // namespace LauncherCharacter

// Fields of the scene object (GameObject +4) and of scene items that this library's routines read.
namespace SceneFields {
inline constexpr uint32_t kOwner = 12;
inline constexpr uint32_t kFlags = 16;            // u16, bit 0 = shown
inline constexpr uint32_t kTransformFlags = 124;  // u8
inline constexpr uint32_t kTransformValid = 126;  // u8, 0 = rebuild
inline constexpr uint32_t kPosition = 200;        // Vec4
inline constexpr uint32_t kRotation = 216;        // Vec4: x pitch, y yaw
inline constexpr uint32_t kAttachHead = 316;      // list node (item + 4) of the first attachment
inline constexpr uint32_t kItemNode = 4;          // an item's list node
inline constexpr uint32_t kNodeNext = 4;          // the next node of a list node
inline constexpr uint32_t kLocationCode = 340;    // u16
inline constexpr uint32_t kPersistentFlags = 352;  // bit 0: the object is kept (persistent)
inline constexpr uint32_t kCurrentAnimation = 376;
inline constexpr uint32_t kOrder = 384;           // s32: sort key in the scene-object list
}  // namespace SceneFields

// ResourceNodeKind3 (200 bytes): a ResourceNode whose +152 names a title datum and +156 is 3.
namespace ResourceNodeKind3 {
inline constexpr uint32_t kQuery = 28;     // ModelQuery member
inline constexpr uint32_t kWord144 = 144;
inline constexpr uint32_t kData = 152;
inline constexpr uint32_t kKind = 156;     // u16
inline constexpr uint16_t kKindValue = 3;
inline constexpr uint32_t kSize = 200;
}  // namespace ResourceNodeKind3

// SpinningViewObject (2316 bytes): a GameObject with an OffscreenView member.
namespace SpinningViewObject {
inline constexpr uint32_t kView = 1020;            // OffscreenView member (1292 bytes)
inline constexpr uint32_t kSetupCount = 2312;
inline constexpr uint32_t kSize = 2316;
// Member words the class overrides (offsets inside the view).
inline constexpr uint32_t kViewOrder = 120;
inline constexpr uint32_t kViewOrderValue = 0x800000F0u;
inline constexpr uint32_t kViewSurfaceWidth = 1232;
inline constexpr uint32_t kViewSurfaceHeight = 1236;
inline constexpr uint32_t kViewRectX = 1240;
inline constexpr uint32_t kViewRectY = 1244;
inline constexpr uint32_t kViewRectWidth = 1248;
inline constexpr uint32_t kViewRectHeight = 1252;
inline constexpr uint32_t kSurfaceSize = 256;
inline constexpr uint32_t kRectSize = 64;
inline constexpr uint32_t kBoundId = 0x06000092u;
inline constexpr uint32_t kDataSource = 4;         // resource data word bound to the view
}  // namespace SpinningViewObject
