// The generic object interface: the fields of the game-object base, its scene object and its
// model item that the interface calls work on, beyond those the base class itself names, and the
// walk to the model item that every model call starts with.
#pragma once

#include <cstdint>

#include "runtime/core/guest_memory.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/registered_object.h"

// GameObject fields the interface calls use (the base's own layout is GameObject).
namespace GameObjectApi {
inline constexpr uint32_t kFadeLevel = 612;          // f32
inline constexpr uint32_t kFadeTarget = 616;         // f32
inline constexpr uint32_t kStoredHeading = 692;      // f32, the home rotation's yaw
inline constexpr uint32_t kTrackTarget = 984;        // copy of the last tracking target record
inline constexpr uint32_t kModelSubEntry = 1000;
inline constexpr uint32_t kMarkerItem = 1004;
inline constexpr uint32_t kMarkerFadeTarget = 1008;  // f32
inline constexpr uint32_t kMarkerFadeLevel = 1012;   // f32

// The target-mode bits of byte +560.
inline constexpr uint8_t kTargetFixedPoint = 0x10;
inline constexpr uint8_t kTargetHomePoint = 0x20;

// The timed-state bits of the 16-bit +608.
inline constexpr uint16_t kStateExpiry = 0x0001;
inline constexpr uint16_t kStateReactionA = 0x0010;
inline constexpr uint16_t kStateLongReaction = 0x1000;
}  // namespace GameObjectApi

// The scene-object fields the interface reads beyond the scene-object base.
namespace SceneObjectApi {
inline constexpr uint32_t kPosition = 200;        // Vec4
inline constexpr uint32_t kRotation = 216;        // four floats: pitch, yaw, roll, fourth word
inline constexpr uint32_t kYaw = 220;             // f32
inline constexpr uint32_t kScale = 232;           // Vec4
inline constexpr uint32_t kWorldValid = 126;      // byte, 0 = rebuild the cached world matrix
inline constexpr uint32_t kCurrentAnimation = 376;
inline constexpr uint32_t kSceneRecord = 380;
}  // namespace SceneObjectApi

// A node of the attachment list lies at item + 4: the item is the node minus this.
namespace AttachedItem {
inline constexpr uint32_t kNode = 4;
}  // namespace AttachedItem

// The model item of a game object: the first attachment of its scene object, 0 when the object
// has no scene object, the list is empty or its head node is 4.
inline uint32_t object_interface_model_item_of_scene(uint32_t scene) {
  if (scene == 0) return 0;
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  if (head == 0) return 0;
  return head - AttachedItem::kNode;
}

inline uint32_t object_interface_model_item(uint32_t object) {
  return object_interface_model_item_of_scene(ld32(object + RegisteredObject::kSceneObject));
}

// The model fields of a ResourceNode and of the records it reaches.
namespace ResourceNodeModel {
inline constexpr uint32_t kTypeId = 40;     // class 0x01, 0 = none
inline constexpr uint32_t kVariantId = 44;  // class 0x02, 0x03 or 0x04, 0 = none
}  // namespace ResourceNodeModel

// The indexed record of a resource node: the model scale.
namespace ModelScaleRecord {
inline constexpr uint32_t kScaleX = 36;
inline constexpr uint32_t kScaleY = 40;
inline constexpr uint32_t kScaleZ = 44;
}  // namespace ModelScaleRecord

// A data record of the sorted key table: +36 its data block, whose word +4 is the record's type ID.
namespace ModelDataRecord {
inline constexpr uint32_t kData = 36;
inline constexpr uint32_t kDataTypeId = 4;
}  // namespace ModelDataRecord

// The target-tracking controller an animated model item carries at +400 (168 bytes).
namespace ModelTrackController {
inline constexpr uint32_t kTargetWord = 4;
inline constexpr uint32_t kTargetX = 8;       // f32
inline constexpr uint32_t kTargetY = 12;      // f32
inline constexpr uint32_t kTargetZ = 16;      // f32
inline constexpr uint32_t kValue120 = 120;
inline constexpr uint32_t kValue140 = 140;
inline constexpr uint32_t kTargetActive = 160;  // byte
inline constexpr uint32_t kRelease = 163;       // byte
}  // namespace ModelTrackController

// The animated model item's own fields beyond the animated model.
namespace AnimatedModelItem {
inline constexpr uint32_t kController = 400;  // ModelTrackController, 0 until made
inline constexpr uint32_t kSubObjectController = 2;  // Object_EnsureSubObjects flag
}  // namespace AnimatedModelItem

// A 16-byte target record: a word and a point x, y, z.
namespace TrackTargetRecord {
inline constexpr uint32_t kWord = 0;
inline constexpr uint32_t kX = 4;
inline constexpr uint32_t kY = 8;
inline constexpr uint32_t kZ = 12;
}  // namespace TrackTargetRecord

// The class of a typed ID: its bits 24 to 30.
inline constexpr uint32_t object_interface_id_class(uint32_t id) { return (id & 0x7F000000u) >> 24; }

// The motion record the model item fills (32 bytes): the movement vector in the object's own
// frame, then the turn as a rotation.
namespace MotionRecord {
inline constexpr uint32_t kMovement = 0;  // Vec4
inline constexpr uint32_t kTurn = 16;     // rotation
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kQuerySelector = 3;
inline constexpr uint32_t kQueryFlags = 3;
inline constexpr uint8_t kStatusNoModel = 8;
}  // namespace MotionRecord

// The rotation mode the interface builds a scene object's rotation in.
inline constexpr uint32_t kObjectInterfaceRotationMode = 4;

// The object a scene object links at +328, as the interface's link calls touch it.
namespace LinkedObject {
inline constexpr uint32_t kFlags = 8;      // u16
inline constexpr uint32_t kVector76 = 76;   // four words
inline constexpr uint32_t kVector92 = 92;   // four words
inline constexpr uint32_t kWord124 = 124;
inline constexpr uint32_t kWord128 = 128;
inline constexpr uint32_t kSlot = 140;     // u16, 0 to 7
inline constexpr uint16_t kFlagMadeForSlot = 0x08;
inline constexpr uint8_t kFlagReset = 0x20;
inline constexpr uint32_t kPlaceQueryFlags = 4;
}  // namespace LinkedObject

// The scene record a scene object keeps at +380: the fade colour the interface writes.
namespace SceneRecordFade {
inline constexpr uint32_t kColour = 100;  // four floats
}  // namespace SceneRecordFade

// The captured shape and second point of a game object (the base's own layout names the mode
// byte +848, the second-point bits +849 and the two try counters +850, +851).
namespace GameObjectShape {
inline constexpr uint32_t kFlags = 788;        // u16, the answer's flags
inline constexpr uint32_t kKind = 790;         // byte, the answer's kind
inline constexpr uint32_t kKindPad = 791;      // byte, cleared with the kind
inline constexpr uint32_t kScale = 792;        // three floats: the axis lengths at capture
inline constexpr uint32_t kPoint = 804;        // three floats
inline constexpr uint32_t kSecondPoint = 832;  // four floats
inline constexpr uint32_t kSecondPointY = 836;
inline constexpr uint32_t kSecondPointW = 844;

// Bits of the mode byte +848.
inline constexpr uint8_t kCaptured = 0x01;
inline constexpr uint8_t kScaleCaptured = 0x02;
inline constexpr uint8_t kStoredLocal = 0x04;
inline constexpr uint8_t kStoredWorld = 0x08;
inline constexpr uint8_t kNeverTransform = 0x10;
inline constexpr uint8_t kIsShape = 0x20;
inline constexpr uint8_t kNoShape = 0x40;

inline constexpr uint32_t kShapePointId = 0x10000005;
inline constexpr uint32_t kSecondPointId = 0x1000002E;
inline constexpr uint32_t kShapeQueryFlags = 0x24;
inline constexpr uint32_t kSecondQueryFlags = 0x44;
inline constexpr uint8_t kModeTries = 5;

inline constexpr uint32_t kSlotCaptureStep = 74;
inline constexpr uint32_t kSlotShape = 75;
inline constexpr uint32_t kSlotResolveOverlap = 76;
}  // namespace GameObjectShape

// AttachPointRecord (48 bytes): the answer of the attachment-point queries and the shape record.
namespace AttachPointRecord {
inline constexpr uint32_t kPoint = 0;       // x, y, z, w
inline constexpr uint32_t kRotation = 16;   // quaternion
inline constexpr uint32_t kExtents = 32;    // three floats
inline constexpr uint32_t kExtentY = 36;
inline constexpr uint32_t kExtentZ = 40;
inline constexpr uint32_t kFlags = 44;      // u16
inline constexpr uint32_t kByte46 = 46;
inline constexpr uint32_t kKind = 47;       // byte
inline constexpr uint32_t kSize = 48;
inline constexpr uint16_t kFlagShape = 0x1000;
inline constexpr uint16_t kFlagWorld = 0x8000;
inline constexpr uint8_t kKindOrientedBox = 0;
inline constexpr uint8_t kKindPointFrame = 1;
inline constexpr uint8_t kKindSegment = 3;
// The largest record the kind conversions write.
inline constexpr uint32_t kConvertedSize = 96;
}  // namespace AttachPointRecord

// The key pair a registered object's +12 points to.
namespace ObjectKeys {
inline constexpr uint32_t kPointer = 12;  // in the registered object
inline constexpr uint32_t kKind = 0;      // class 0x41
inline constexpr uint32_t kVariant = 4;   // class 0x42
}  // namespace ObjectKeys

// A node of the chains and group lists: {previous, next, payload}.
namespace ChainLink {
inline constexpr uint32_t kPrevious = 0;
inline constexpr uint32_t kNext = 4;
inline constexpr uint32_t kPayload = 8;
}  // namespace ChainLink

// The links, back link, companion and screen counter of the game-object base as its destructor
// releases them (the base's own layout names the offsets of the records).
namespace GameObjectRelease {
inline constexpr uint32_t kHolderSlotBack = 4;      // the holder's slot word pointing back here
inline constexpr uint32_t kSubEntryKeyId = 0x0D000017;
inline constexpr uint32_t kCompanionCategory = 0;
}  // namespace GameObjectRelease

// The two-word key of a model sub-entry: {the model's package, a typed ID}.
namespace SubEntryKey {
inline constexpr uint32_t kPackage = 0;
inline constexpr uint32_t kId = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace SubEntryKey

// The second attachment of a game object (+596) and the bits of its option byte +604.
namespace SecondAttachment {
inline constexpr uint8_t kBound = 0x01;          // bound to the global matrix, kept on the ground
inline constexpr uint8_t kOwnBounds = 0x02;      // sized from the attachment's own bounds
inline constexpr uint8_t kBoundOnce = 0x04;      // bound at creation, placed on the ground once
inline constexpr uint8_t kSized = 0x08;
inline constexpr uint8_t kParam = 0x10;          // +600 holds a parameter (the ground height)
inline constexpr uint8_t kTransformBound = 7;    // the item's transform flags when bound
inline constexpr uint8_t kTransformPlain = 3;
inline constexpr uint8_t kTransformUnbound = 6;
inline constexpr uint8_t kNodeActive = 0x01;     // of the item's byte +16
inline constexpr uint8_t kShapeFlagSized = 0x03; // of the shape's flag byte +44
// The point frame and the segment a shape converts to: the word the size comes from.
inline constexpr uint32_t kFrameExtent = 16;
inline constexpr uint32_t kFrameSize = 20;
inline constexpr uint32_t kSegmentExtent = 32;
inline constexpr uint32_t kSegmentSize = 64;
// The 32-byte bounds record {corner 1, corner 2}.
inline constexpr uint32_t kCorner1 = 0;
inline constexpr uint32_t kCorner2 = 16;
inline constexpr uint32_t kBoundsSize = 32;
// The ground query object on the stack.
inline constexpr uint32_t kQuerySize = 0x170;
}  // namespace SecondAttachment

// The two indicators of a game object: the model sub-entry (+1000) and the marker item (+1004).
namespace Indicators {
inline constexpr uint32_t kSubEntryId = 0x0D000017;
inline constexpr uint32_t kMarkerItemId = 0x02000233;
inline constexpr uint32_t kSlotUpdateSubEntry = 80;
inline constexpr uint32_t kSlotUpdateMarker = 82;
inline constexpr uint8_t kItemTransformFlags = 0x13;
}  // namespace Indicators

// The words of a ListenerEntry the interface writes.
namespace ListenerEntryWords {
inline constexpr uint32_t kValue24 = 24;
inline constexpr uint32_t kSlotMask = 32;
}  // namespace ListenerEntryWords

// The colour of an ObjectParamBlock and the packed colour of a resource node.
namespace ParamColour {
inline constexpr uint32_t kColour = 100;   // three floats r, g, b
inline constexpr uint32_t kFourth = 112;   // float
inline constexpr uint32_t kWord4 = 4;      // addresses handed to slot 84
inline constexpr uint32_t kWord52 = 52;
inline constexpr uint32_t kNodePacked = 144;  // of the ResourceNode: bytes r, g, b, a fourth
inline constexpr uint32_t kSlotColourRecord = 84;
inline constexpr uint32_t kSlotColourStep = 85;
inline constexpr uint32_t kHighBits = 0x3F333333u;     // 0.7, above the upper limit
inline constexpr uint32_t kLowBits = 0x3E800000u;      // 0.25, below the lower limit
inline constexpr uint32_t kSampleUpBits = 0x40000000u;     // 2.0
inline constexpr uint32_t kSampleDownBits = 0x41A00000u;   // 20.0
inline constexpr uint32_t kStepArgABits = 0xC0400000u;     // -3.0
inline constexpr uint32_t kStepArgBBits = 0xC0000000u;     // -2.0
}  // namespace ParamColour

// A message record as the handlers read it.
namespace MessageRecord {
inline constexpr uint32_t kValue16 = 6;   // u16
inline constexpr uint32_t kId = 12;
inline constexpr uint32_t kWord20 = 20;   // also read as a flag byte
inline constexpr uint32_t kWord24 = 24;
inline constexpr uint32_t kWord28 = 28;
inline constexpr uint32_t kWord32 = 32;
inline constexpr uint32_t kPackageIds = 24;  // seven words
inline constexpr uint32_t kPackageIdCount = 7;
inline constexpr uint32_t kByte12 = 12;      // of the camera step's record
}  // namespace MessageRecord

// The scale mode of a game object: the bits of the 16-bit +606 and its factor +620.
namespace ScaleMode {
inline constexpr uint16_t kApplied = 0x0001;
inline constexpr uint16_t kReportedHeld = 0x0002;
inline constexpr uint16_t kBit100 = 0x0100;
inline constexpr uint16_t kOn = 0x1000;
inline constexpr uint32_t kNodeShrinkable = 0x200;   // of the ResourceNode's word +92
inline constexpr uint32_t kSlotNodeState = 15;       // of the ResourceNode
inline constexpr uint32_t kNodeStateHeld = 3;
inline constexpr uint32_t kStateReportedHeld = 4;
inline constexpr uint32_t kShrunkBits = 0x3DCCCCCDu;  // 0.1
inline constexpr uint32_t kShrinkSpawnType = 0x0400026E;
}  // namespace ScaleMode

// The words of the model's tracking controller that GameObject_SetControllerParams writes.
namespace ModelTrackControllerParams {
inline constexpr uint32_t kD = 124;
inline constexpr uint32_t kC = 128;
inline constexpr uint32_t kA = 132;
inline constexpr uint32_t kB = 136;
}  // namespace ModelTrackControllerParams

// The pose record of PoseTable_SetSlot: rotations at +4 and positions at +52, 16 bytes per slot.
namespace PoseTable {
inline constexpr uint32_t kRotations = 4;
inline constexpr uint32_t kPositions = 52;
inline constexpr uint32_t kSlotSize = 16;
}  // namespace PoseTable

// The timed states of the game-object base: the bits of the 16-bit +608 beyond those above, the
// hooks they call and the durations they set.
namespace TimedStates {
inline constexpr uint16_t kReactionB = 0x0004;
inline constexpr uint16_t kRecordFade = 0x0008;
inline constexpr uint16_t kEndReactionA = 0xEFEF;
inline constexpr uint16_t kEndReactionB = 0xEFFB;
inline constexpr uint8_t kEndRecordFade = 0xF7;
inline constexpr uint32_t kSlotExpired = 53;
inline constexpr uint32_t kSlotHook55 = 55;
inline constexpr uint32_t kHook55Ended = 8;
inline constexpr uint32_t kSlotReactionAEndedEarly = 63;
inline constexpr uint32_t kSlotReactionAStep = 64;
inline constexpr uint32_t kSlotReactionBStart = 65;
inline constexpr uint32_t kSlotReactionBEnded = 66;
inline constexpr uint32_t kSlotReactionBStep = 67;
inline constexpr uint32_t kExpiryBits = 0x41200000u;       // 10.0 s
inline constexpr uint32_t kLongBits = 0x40000000u;         // 2.0 s
inline constexpr uint32_t kShortBits = 0x3F4CCCCDu;        // 0.8 s
inline constexpr uint32_t kRefreshBits = 0x3DCCCCCDu;      // 0.1 s
inline constexpr uint32_t kExpirySpawnType = 0x04000182;
inline constexpr uint8_t kModelFaded = 0x04;               // of the model item's byte +100
inline constexpr uint32_t kSavedRecordWords = 572;         // four words of the scene record
}  // namespace TimedStates

// The fades of the two indicators (+1000 sub-entry, +1004 marker item).
namespace IndicatorFade {
inline constexpr uint32_t kSubEntryFlags = 276;   // byte of the sub-entry
inline constexpr uint32_t kSubEntryVector = 252;  // four floats
inline constexpr uint32_t kMarkerFlags = 100;     // u16 of the marker item
inline constexpr uint32_t kMarkerVector = 76;     // four floats
inline constexpr uint8_t kFading = 0x02;
inline constexpr uint32_t kRecordBaseBits = 0x3F733333u;  // 0.95
}  // namespace IndicatorFade

// The companion request a game object hands to the companion's creator (32 bytes).
namespace CompanionRequest {
inline constexpr uint32_t kA = 0;
inline constexpr uint32_t kB = 4;
inline constexpr uint32_t kCreatorId = 8;
inline constexpr uint32_t kPosition = 12;  // four floats
inline constexpr uint32_t kC = 28;         // byte
inline constexpr uint32_t kD = 29;         // byte
inline constexpr uint32_t kSize = 32;
}  // namespace CompanionRequest

// The object-scene class of the interface (388 bytes over the RegisteredObjectScene base).
namespace ObjectSceneE590 {
inline constexpr uint32_t kWord380 = 380;
inline constexpr uint32_t kWord384 = 384;
inline constexpr uint32_t kDefaultWord384 = 3;
inline constexpr uint32_t kSize = 388;
}  // namespace ObjectSceneE590

// The layout AnimationKeyedSpawner shares with GameObjectDB58 (1220 bytes).
namespace AnimationKeyedSpawner {
inline constexpr uint32_t kAnimation = 1024;    // the animation it last requested
inline constexpr uint32_t kPhase = 1028;        // f32, model entry 0 reads it
inline constexpr uint32_t kEventFlag = 1032;    // byte, set by the family's pre-step
inline constexpr uint32_t kParamBlock = 1036;   // ObjectParamBlock
inline constexpr uint32_t kWord1180 = 1180;
inline constexpr uint32_t kWord1184 = 1184;
inline constexpr uint32_t kWord1188 = 1188;
inline constexpr uint32_t kFlags = 1208;
inline constexpr uint32_t kWord1216 = 1216;
inline constexpr uint32_t kSize = 1220;
inline constexpr uint32_t kFlagBit28 = 0x10000000;
}  // namespace AnimationKeyedSpawner

// Sizes of the game-object classes built by the class table.
namespace ClassSizes {
inline constexpr uint32_t kGameObject1188 = 1188;
inline constexpr uint32_t kParamBlockAt1020 = 1020;
inline constexpr uint32_t kBobbingSpawner = 1044;
inline constexpr uint32_t kAnimatedPathObject = 1508;
}  // namespace ClassSizes

// The scale animation of a game object: its floats (the bits of +606 are ScaleMode's).
namespace ScaleAnimation {
inline constexpr uint32_t kCurrent = 620;
inline constexpr uint32_t kLower = 624;
inline constexpr uint32_t kEnd = 628;
inline constexpr uint32_t kRate = 632;
inline constexpr uint16_t kShrinking = 0x0002;
inline constexpr uint16_t kShrinkDone = 0x0100;
inline constexpr uint16_t kApplyKeep = 0xFEFD;
}  // namespace ScaleAnimation
