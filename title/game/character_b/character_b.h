// Character B: the fields of the character object that its own routines and the shared input
// routines use, and the fields of the motion record its scene object links at +328.
#pragma once

#include <cstdint>

// Fields of a character (the character base object with character B's extension) by their byte
// offsets; 32-bit words unless marked.
namespace CharacterB {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kControlFlags = 1356;    // 0x10 guarded, 0x80 input blocked
inline constexpr uint32_t kBehaviourFlags = 1360;  // 0x200 guarded stretch
inline constexpr uint32_t kSegments = 1372;        // up to four 32-byte segment records
inline constexpr uint32_t kSegmentPairs = 1500;    // record pairs waiting to be submitted
inline constexpr uint32_t kQueuedStateFlag = 1636; // bit 0 of its low byte: a queued state waits
inline constexpr uint32_t kGuardEndValue = 1828;   // f32
inline constexpr uint32_t kWeightA = 1848;         // f32
inline constexpr uint32_t kWeightB = 1852;         // f32
inline constexpr uint32_t kQueuedState = 2032;
inline constexpr uint32_t kMotionVector = 2132;    // three f32
inline constexpr uint32_t kSpecialAction = 4856;   // 1 = action 4 taken, 2 = action 8 taken
inline constexpr uint32_t kSegmentMode = 4940;

// Flag bits.
inline constexpr uint32_t kControlGuarded = 0x10;
inline constexpr uint32_t kControlInputBlocked = 0x80;
inline constexpr uint32_t kBehaviourGuarded = 0x200;

// Actions of the character's action table.
inline constexpr uint32_t kAction0 = 0;
inline constexpr uint32_t kAction1 = 1;
inline constexpr uint32_t kAction3 = 3;
inline constexpr uint32_t kAction4 = 4;
inline constexpr uint32_t kAction8 = 8;

// Virtual slot of the character that the behaviour notifications go through.
inline constexpr uint32_t kSlotBehaviourDispatch = 123;
}  // namespace CharacterB

// A 32-byte segment record: a point's four words, three words the capture leaves alone, and the
// segment's style word.
namespace CharacterBSegment {
inline constexpr uint32_t kPoint = 0;
inline constexpr uint32_t kStyle = 28;
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kStyleValue = 0x60003FFFu;
inline constexpr uint32_t kPointP1 = 0x10000014u;
inline constexpr uint32_t kPointP2 = 0x10000013u;
inline constexpr uint32_t kPointP3 = 0x10000025u;
// The camera owner's slot that draws one segment between two records.
inline constexpr uint32_t kSlotSubmit = 27;
}  // namespace CharacterBSegment

// The character's motion record (the scene object's linked object at +328): the flag byte and
// the contact vector the motion tests dot with.
namespace CharacterBMotionRecord {
inline constexpr uint32_t kFlags10 = 10;        // byte; bit 3 = the contact vector is valid
inline constexpr uint32_t kContactVector = 288; // three f32
inline constexpr uint8_t kFlagContact = 0x08;
}  // namespace CharacterBMotionRecord

// The character's model item (the scene object's first attachment) and its signal.
namespace CharacterBModelItem {
inline constexpr uint32_t kListNode = 4;    // the item's node in the scene object's list
inline constexpr uint32_t kMember260 = 260;
inline constexpr uint32_t kSlotSignal = 19;
inline constexpr uint32_t kSignalCode = 0x02000096u;
}  // namespace CharacterBModelItem

// Character B's behaviour dispatcher: the state's byte in the case index picks one of 50 jump
// stubs (five bytes each, from +0x2C of the dispatcher) whose address the jump table holds; the
// last stub returns at once.
namespace CharacterBDispatch {
inline constexpr uint32_t kPendingReturn = 1368;  // byte
inline constexpr uint32_t kState = 2028;
inline constexpr uint32_t kLastState = 105;
inline constexpr uint32_t kFirstStubOffset = 0x2C;  // from the dispatcher's entry
inline constexpr uint32_t kStubSize = 5;
inline constexpr uint32_t kHandlerStubs = 49;       // stubs 0..48 jump to a handler
inline constexpr uint32_t kReturnStub = 49;
}  // namespace CharacterBDispatch

// The character B object: the 4,856-byte character base and character B's own fields, and the
// base fields its set-up and release give values.
namespace CharacterBObject {
inline constexpr uint32_t kSize = 4944;
inline constexpr uint32_t kWord564 = 564;          // f32
inline constexpr uint32_t kWord592 = 592;
inline constexpr uint32_t kWord1336 = 1336;
inline constexpr uint32_t kControlScene = 1344;
inline constexpr uint32_t kKind = 1352;
inline constexpr uint32_t kPendingReturn = 1368;   // byte
inline constexpr uint32_t kTargetFlags = 1504;
inline constexpr uint32_t kExtraMatrix = 1640;
inline constexpr uint32_t kEasedSpeed = 1712;      // f32
inline constexpr uint32_t kSpeedResponse = 1716;
inline constexpr uint32_t kSpeedTarget = 1720;
inline constexpr uint32_t kFloat1724 = 1724;
inline constexpr uint32_t kFloat1728 = 1728;
inline constexpr uint32_t kFloat1732 = 1732;
inline constexpr uint32_t kFloat1736 = 1736;
inline constexpr uint32_t kStartFrame = 1808;
inline constexpr uint32_t kFloat1856 = 1856;
inline constexpr uint32_t kProbePhase = 1908;
inline constexpr uint32_t kIntegrationCountdown = 1912;
inline constexpr uint32_t kEventBits = 1960;
inline constexpr uint32_t kHoldCooldown = 1976;
inline constexpr uint32_t kAccumA = 2100;          // Vec4
inline constexpr uint32_t kMotionVector = 2132;    // Vec4
inline constexpr uint32_t kVector2148 = 2148;      // Vec4
inline constexpr uint32_t kPreviousPosition = 2164;  // Vec4
inline constexpr uint32_t kOrientationCopy = 2180;   // Vec4
inline constexpr uint32_t kRotationCopy = 2228;      // Vec4
inline constexpr uint32_t kUpAxisA = 2244;           // Vec4
inline constexpr uint32_t kUpAxisB = 2260;
inline constexpr uint32_t kUpAxisC = 2276;
inline constexpr uint32_t kMomentum = 2292;
inline constexpr uint32_t kOverlay = 3336;
inline constexpr uint32_t kEffectFloats = 4860;      // four f32: +4860, +4864, +4868, +4872
inline constexpr uint32_t kParamBlock = 1020;        // the member whose address slot 83 takes

inline constexpr uint32_t kSlotInitParams = 83;
inline constexpr uint32_t kKindB = 2;
inline constexpr uint32_t kSetupFailed = 0xFFFFFFFFu;
inline constexpr uint32_t kSetupDone = 2;
}  // namespace CharacterBObject

// The fields of the scene object, its model item, its motion record, the companion and the
// overlay object that set-up and release touch.
namespace CharacterBSetup {
inline constexpr uint32_t kScenePosition = 200;      // Vec4
inline constexpr uint32_t kSceneOrientation = 216;   // Vec4
inline constexpr uint32_t kSceneAnimation = 376;
inline constexpr uint32_t kSceneWord384 = 384;
inline constexpr uint32_t kItemByte124 = 124;
inline constexpr uint32_t kItemOwnerMember = 132;
inline constexpr uint32_t kMotionFloat128 = 128;
inline constexpr uint32_t kCompanionWord1172 = 1172;
inline constexpr uint32_t kCompanionWord1180 = 1180;
inline constexpr uint32_t kOverlayKind = 88;
inline constexpr uint32_t kOverlayWord92 = 92;

inline constexpr uint32_t kStartAnimation = 0x09000004u;
inline constexpr uint32_t kPackageKey = 0x01000033u;
inline constexpr uint32_t kDefaultItem = 0x03000002u;
inline constexpr uint32_t kCompanionKey = 0x4100000Eu;
inline constexpr uint32_t kCompanionWildcard = 0x41000001u;
inline constexpr uint32_t kGroupMask = 0x25;
inline constexpr uint32_t kSlotShowItem = 6;
inline constexpr uint32_t kSlotMotionInit = 1;
inline constexpr uint32_t kSlotOverlayStop = 5;
inline constexpr uint32_t kSlotOverlayRelease = 28;
inline constexpr uint32_t kSlotRemoveEmitter = 2;
inline constexpr uint32_t kOverlayKindKept = 4;
}  // namespace CharacterBSetup

// Fields the per-frame step reads and writes.
namespace CharacterBFrame {
inline constexpr uint32_t kLastEventId = 588;
inline constexpr uint32_t kStateBlockFlags = 1328;
inline constexpr uint32_t kStickFrames = 1900;
inline constexpr uint32_t kDelayedStickAngle = 1704;
inline constexpr uint32_t kDelayedStickMagnitude = 1708;
inline constexpr uint32_t kFrameScale = 1816;        // f32
inline constexpr uint32_t kTrackedWords = 2084;      // Vec4
inline constexpr uint32_t kAccumB = 2116;            // Vec4
inline constexpr uint32_t kFrameOrientation = 2196;  // Vec4
inline constexpr uint32_t kEmitterLevel1 = 4860;     // f32, follows the request +4864
inline constexpr uint32_t kEmitterRequest1 = 4864;
inline constexpr uint32_t kEmitterLevel2 = 4868;     // f32, follows the request +4872
inline constexpr uint32_t kEmitterRequest2 = 4872;

inline constexpr uint32_t kSceneFlags124 = 124;      // byte
inline constexpr uint32_t kSceneClearBits124 = 0x0C;
inline constexpr uint32_t kSceneByte126 = 126;
inline constexpr uint32_t kSceneLocation = 340;      // u16
inline constexpr uint32_t kItemVector200 = 200;      // Vec4 of the model item

inline constexpr uint32_t kMotionByte8 = 8;
inline constexpr uint32_t kMotionByte9 = 9;
inline constexpr uint32_t kMotionFlags10 = 10;       // byte; bit 0 = supported
inline constexpr uint32_t kMotionFloat124 = 124;
inline constexpr uint32_t kMotionFlags344 = 344;

inline constexpr uint32_t kSlotFrameA = 135;
inline constexpr uint32_t kSlotFrameB = 136;
inline constexpr uint32_t kStateNoChecks = 15;
inline constexpr uint32_t kControlFrameBits = 0x0D;
inline constexpr uint32_t kControlBlockBits = 0x90;
inline constexpr uint32_t kToggleFlag = 8;
inline constexpr uint32_t kFrameDone = 2;
inline constexpr uint32_t kNoModelItem = 0xFFFFFFFFu;
inline constexpr uint32_t kAngleMode = 4;
inline constexpr uint32_t kTrackMode = 3;

inline constexpr uint32_t kEmitterResource = 0x01000033u;
inline constexpr uint32_t kEmitterEffect = 0x19000005u;
}  // namespace CharacterBFrame

// The floor probe: two phases that alternate while bit 2 of +1356 is set, straight down from
// above the active character and from a point ahead of it.
namespace CharacterBFloorProbe {
inline constexpr uint32_t kPhase = 1908;
inline constexpr uint32_t kProbeOrigin = 1876;    // Vec4, the active character's position
inline constexpr uint32_t kResultNear = 1848;     // f32
inline constexpr uint32_t kResultFar = 1852;      // f32
inline constexpr uint32_t kSceneYaw = 220;        // f32
inline constexpr uint32_t kQueryFrame = 0xD0;     // the SegmentQuery built on the stack
inline constexpr uint32_t kControlProbe = 0x04;   // bit of +1356
inline constexpr uint32_t kBehaviourAligned = 0x02;  // bit of +1360
inline constexpr uint32_t kStateAligned = 40;
inline constexpr uint32_t kCameraType = 9;
inline constexpr uint32_t kCameraMode = 2;
inline constexpr uint32_t kInitBits = 0x3;
}  // namespace CharacterBFloorProbe

// The stick step and the state handlers that steer by it.
namespace CharacterBStick {
inline constexpr uint32_t kSceneYaw = 220;          // f32 of the scene object
inline constexpr uint32_t kCameraOwnerCamera = 1208;  // the CameraOwner's current Camera
inline constexpr uint32_t kCameraViewAngle = 564;   // f32 of the Camera
inline constexpr uint32_t kSpeedWord = 1744;        // f32
inline constexpr uint32_t kStartSpeed = 1732;       // f32
inline constexpr uint32_t kWindow1776 = 1776;
inline constexpr uint8_t kInputBlockedBits = 0x90;
inline constexpr uint32_t kFastTurnBits = 0x3D80ADFDu;  // pi/50
inline constexpr uint32_t kSlowTurnBits = 0x3E567750u;  // pi/15
}  // namespace CharacterBStick

// The strike states: the query window, the hit feedback and the object a strong push spawns.
namespace CharacterBStrike {
inline constexpr uint32_t kQueryWindow = 1776;
inline constexpr uint32_t kQueryResult = 3360;
inline constexpr uint32_t kMotionSpeed124 = 124;   // f32 of the motion record
inline constexpr uint32_t kSceneAnimation = 376;
inline constexpr uint32_t kQueryMaskA = 3;
inline constexpr uint32_t kQueryMaskB = 512;
inline constexpr uint32_t kSpawnId = 0x01000040u;
inline constexpr uint32_t kSpawnType = 0x0400005Cu;
inline constexpr uint32_t kHitSound = 0x1AF00078u;
inline constexpr uint32_t kRumbleStrength = 64;
inline constexpr uint32_t kRumbleFrames = 50;
inline constexpr uint32_t kEventWindow = 0x4;      // bit 2 of the event bits
}  // namespace CharacterBStrike

// The state of animation 0x090000E3 and the object it places at the character.
namespace CharacterBSpawnState {
inline constexpr uint32_t kObjectId = 8;          // a GameObject's identifier
inline constexpr uint32_t kPlacedObject = 1792;   // the placed object's identifier
inline constexpr uint32_t kObjectType = 0x0400003Eu;
}  // namespace CharacterBSpawnState

// The model-scale state: three eased factors and the scene object's per-axis scale.
namespace CharacterBScaleState {
inline constexpr uint32_t kFactorY = 1744;   // f32, to the scene object's +236
inline constexpr uint32_t kFactorX = 1748;   // f32, to +232
inline constexpr uint32_t kFactorZ = 1752;   // f32, to +240
inline constexpr uint32_t kEventBits2 = 1964;
inline constexpr uint32_t kSceneScaleX = 232;
inline constexpr uint32_t kSceneScaleY = 236;
inline constexpr uint32_t kSceneScaleZ = 240;
inline constexpr uint32_t kSlotTakeOver = 133;
inline constexpr uint32_t kEventTakeOver = 0x8;
}  // namespace CharacterBScaleState

// The progress-counter sequence: the camera vector it overrides and its five steps, case bodies
// of the handler that its step table names (offsets from the handler's entry).
namespace CharacterBFillSequence {
inline constexpr uint32_t kCameraVector = 756;    // four f32
inline constexpr uint32_t kCameraDefault = 772;   // four words
inline constexpr uint32_t kCameraFlags = 904;
inline constexpr uint32_t kCameraOverride = 0x800;
inline constexpr uint32_t kLoopCount = 1776;
inline constexpr uint32_t kFirstAnimation = 0x09000070u;
inline constexpr uint32_t kLastIndex = 253;
inline constexpr uint32_t kSteps = 5;
inline constexpr uint32_t kStepOffsets[kSteps] = {0x17A, 0x1BC, 0x1E0, 0x21C, 0x233};
inline constexpr uint32_t kLoops = 10;
}  // namespace CharacterBFillSequence

// The action-1 strike state: its progress and chain bits and the fields it carries.
namespace CharacterBAction1Strike {
inline constexpr uint32_t kProgress = 1776;    // bit 0 window, bit 1 toggle, bit 2 held
inline constexpr uint32_t kChain = 1780;       // bit 2 pressed again, bit 3 chain window
inline constexpr uint32_t kImpulseY = 2088;    // f32
inline constexpr uint32_t kImpulseZ = 2092;    // f32, the speed state 16 leaves
inline constexpr uint32_t kStateCarry = 16;
inline constexpr uint32_t kQueryMaskA = 4;
inline constexpr uint32_t kQueryMaskB = 256;
inline constexpr uint32_t kEventWindow = 0x800;
inline constexpr uint32_t kEventToggle = 0x4;
inline constexpr uint32_t kEventHold = 0x8;
inline constexpr uint32_t kEventChain = 0x10;
inline constexpr uint32_t kStateChain = 89;
}  // namespace CharacterBAction1Strike

// The launch point and aim direction: the model point thrown objects start from.
namespace CharacterBLaunch {
inline constexpr uint32_t kPointId = 0x1000001Bu;
inline constexpr uint32_t kAngleX = 216;          // f32 of a scene object
inline constexpr uint32_t kAngleY = 220;          // f32
inline constexpr uint32_t kPointTransformSize = 48;  // position, rotation, scale
}  // namespace CharacterBLaunch

// The projectile launch: the launch fields of the character and those of the thrown object.
namespace CharacterBProjectile {
inline constexpr uint32_t kLaunchStartFrame = 1784;  // s32
inline constexpr uint32_t kWord1812 = 1812;
inline constexpr uint32_t kLaunchMode = 4856;        // low byte: bit 1 special, bit 2 aimed
inline constexpr uint32_t kAimRecord = 4876;         // SlotRecord of the aim marker
inline constexpr uint32_t kObjectFlags = 1024;       // of the thrown object
inline constexpr uint32_t kObjectTarget = 1028;
inline constexpr uint32_t kObjectPower = 1056;       // f32
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kFactoryKey = 0x41000044u;
inline constexpr uint32_t kFlagSpecial = 0x44000182u;
inline constexpr uint32_t kFlagNormal = 0x4400017Eu;
inline constexpr uint32_t kQueryFlags = 0x10;
inline constexpr int32_t kMaxHold = 30;
inline constexpr int32_t kPowerBase = 20;
}  // namespace CharacterBProjectile

// The push probe to state 87: the contact vector, the probe offset and the angle it records.
namespace CharacterBPushProbe {
inline constexpr uint32_t kContactVector = 208;   // Vec4 of the motion record
inline constexpr uint8_t kFlagContact = 0x10;     // of the motion record's byte +10
inline constexpr uint32_t kProbeOffset = 2084;    // Vec4 in the character's own frame
inline constexpr uint32_t kContactAngle = 2232;   // f32
inline constexpr uint32_t kSampleAngle = 16;      // f32 of a CharacterInputSample
inline constexpr uint32_t kSampleMagnitude = 20;  // f32
inline constexpr uint32_t kSamples = 13;
inline constexpr uint16_t kSurfacePushable = 0x8;
inline constexpr uint32_t kState = 87;
}  // namespace CharacterBPushProbe

// The camera aim target search: the camera's eye and look-at point and the candidate mask.
namespace CharacterBAimSearch {
inline constexpr uint32_t kCameraEye = 644;      // Vec4 of the Camera
inline constexpr uint32_t kCameraLookAt = 660;   // Vec4 of the Camera
inline constexpr uint32_t kSlotFlagMatch = 45;   // of a game object
inline constexpr uint32_t kCandidateMask = 0x10801;
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kScenePosition = 200;
}  // namespace CharacterBAimSearch

// The stick-direction moves: the vector each writes, its animation and what follows, by the case
// body (offset from the selection's entry) that the title's table names for a direction mask.
namespace CharacterBStickMove {
inline constexpr uint32_t kAlternate = 1776;    // bits 0 and 1 alternate two animation pairs
inline constexpr uint32_t kWord1784 = 1784;
inline constexpr uint32_t kHandOver = 1752;     // f32 whose address goes to the model
inline constexpr uint32_t kWord1896 = 1896;
inline constexpr uint32_t kMoveVector = 2340;   // Vec4
inline constexpr uint32_t kSampleX = 0;         // f32 of a CharacterInputSample
inline constexpr uint32_t kSampleY = 4;
inline constexpr uint32_t kMasks = 10;
inline constexpr uint32_t kIdleAnimation = 0x090000C6u;

enum class Follow { kNone, kFlip0, kFlip1, kHandOver };
struct Move {
  uint32_t offset;
  float x, y;
  uint32_t anim_set, anim_clear;   // by the alternate bit, or the one animation
  Follow follow;
};
inline constexpr Move kMoves[] = {
    {0xE5, 2.0f, 3.5f, 0x090000C2u, 0x090000C2u, Follow::kNone},
    {0x11A, -2.0f, 3.5f, 0x090000C3u, 0x090000C3u, Follow::kNone},
    {0x14F, 0.0f, 5.5f, 0x090000C4u, 0x090000C8u, Follow::kFlip0},
    {0x197, 0.0f, 1.5f, 0x090000C5u, 0x090000C9u, Follow::kFlip1},
    {0x1DF, 2.0f, 5.5f, 0x090000CAu, 0x090000CAu, Follow::kHandOver},
    {0x1FA, -2.0f, 5.5f, 0x090000CBu, 0x090000CBu, Follow::kHandOver},
    {0x20B, 2.0f, 2.5f, 0x090000CCu, 0x090000CCu, Follow::kHandOver},
    {0x226, -2.0f, 2.5f, 0x090000CDu, 0x090000CDu, Follow::kHandOver},
};
inline constexpr uint32_t kEndOffset = 0x26B;   // the case that does nothing
}  // namespace CharacterBStickMove

// The ledge probe: the anchor point it stores and its offset from the character.
namespace CharacterBLedge {
inline constexpr uint32_t kTargetOffset = 2308;  // Vec4, anchor minus position
inline constexpr uint32_t kAnchor = 2324;        // Vec4
inline constexpr float kDrop = -4.0f;
inline constexpr float kAnchorY = 2.75f;
inline constexpr float kAnchorZ = -1.75f;
}  // namespace CharacterBLedge

// The action-3 held-item state: the item swapped into the model and the flags shown with it.
namespace CharacterBHeldItem {
inline constexpr uint32_t kEasedValue = 1744;       // f32; its address goes to the model
inline constexpr uint32_t kControlItemOut = 0x100;  // of +1356
inline constexpr uint32_t kBehaviourItemOut = 0x10; // of +1360
inline constexpr uint32_t kRequestedState = 2036;
inline constexpr uint32_t kKeepItemState = 34;
inline constexpr uint32_t kItemDefault = 0x03000002u;
inline constexpr uint32_t kItemHeld = 0x0300003Du;
inline constexpr uint32_t kParamAltEnd = 0x8001;
inline constexpr uint32_t kProgressFlag = 0x4400017Au;
}  // namespace CharacterBHeldItem

// The state of animation 0x090000BC: the mode, the position and direction handed over by the
// state before, and the exit window.
namespace CharacterBAnimBC {
inline constexpr uint32_t kMode = 1532;
inline constexpr uint32_t kPlacePosition = 1540;   // Vec4
inline constexpr uint32_t kPlaceDirection = 1556;  // three f32
inline constexpr uint32_t kWindow = 1776;
inline constexpr uint32_t kWindow2 = 1780;
inline constexpr uint32_t kMomentum = 2292;
inline constexpr uint32_t kModeObjects = 2;
inline constexpr uint32_t kModeNoRise = 4;
inline constexpr uint32_t kReturnType = 0x0400017Cu;
inline constexpr uint32_t kMarkType = 0x04000068u;
}  // namespace CharacterBAnimBC

// The point 0x10000010 test and the small handlers of animations 0x09000021, 0x090000EA and
// 0x09000002.
namespace CharacterBPointTest {
inline constexpr uint32_t kPointId = 0x10000010u;
inline constexpr uint32_t kQueryRecordSize = 48;
inline constexpr uint32_t kQueryFlags = 4;
inline constexpr uint32_t kControlNoPoint = 0x20;  // bit of +1356
inline constexpr uint32_t kModelNoPoint = 0x80;    // bit of the model record's byte +9
inline constexpr uint32_t kModelFlags8 = 8;        // byte of the model record
inline constexpr uint32_t kModelMarkBit = 0x02;    // set in +8 on every 0x090000EA frame
inline constexpr uint32_t kCountdown = 1904;       // i32, frames of the 0x090000EA state
inline constexpr uint32_t kCountdownStart = 100;
inline constexpr uint32_t kBehaviourClearBits = 0x03;  // of +1360 on a return to state 1
inline constexpr int32_t kProgressStep = 32;
inline constexpr uint32_t kAnim021 = 0x09000021u;
inline constexpr uint32_t kAnim0EA = 0x090000EAu;
inline constexpr uint32_t kAnim002 = 0x09000002u;
}  // namespace CharacterBPointTest

// The line-crossing check: the level's polylines of type 0x0B000116 in the section that holds the
// active character, and the character fields it fills for state 91.
namespace CharacterBLineCrossing {
inline constexpr uint32_t kSectionCount = 0;     // i16
inline constexpr uint32_t kSectionEntries = 4;   // self-relative offset of the entry array
inline constexpr uint32_t kEntrySize = 80;
inline constexpr uint32_t kEntryId = 0;
inline constexpr uint32_t kEntryNodeCount = 72;  // i32
inline constexpr uint32_t kEntryNodes = 76;      // self-relative offset of the node array
inline constexpr uint32_t kNodeSize = 40;        // x, y, z at +0, +4, +8
inline constexpr uint32_t kLineId = 0x0B000116u;
inline constexpr uint32_t kHeading = 1748;       // f32, turn towards the push direction
inline constexpr uint32_t kWord1752 = 1752;      // cleared on a crossing
inline constexpr uint32_t kEntryIndex = 1776;    // i32
inline constexpr uint32_t kNearest = 2308;       // Vec4, N
inline constexpr uint32_t kToNearest = 2324;     // Vec4, N - P
inline constexpr uint32_t kPush = 2340;          // Vec4
inline constexpr uint32_t kState = 91;
}  // namespace CharacterBLineCrossing

// The states of animations 0x09000005 (a blend eased towards a goal while the stick pushes the
// character) and 0x0900001F (a typed object left behind, a blend from the model's speed).
namespace CharacterBBlendStates {
inline constexpr uint32_t kSceneHeight = 204;      // f32 of the scene object
inline constexpr uint32_t kModelSpeed = 124;       // f32 of the model record
inline constexpr uint32_t kEventId = 588;          // i32
inline constexpr uint32_t kStickMagnitude = 1708;  // f32, delayed
inline constexpr uint32_t kStickScale = 1732;      // f32
inline constexpr uint32_t kBlend01F = 1744;        // f32
inline constexpr uint32_t kBlendGoal = 1768;       // f32
inline constexpr uint32_t kBlend005 = 1772;        // f32
inline constexpr uint32_t kRiseLevel = 1848;       // f32
inline constexpr uint32_t kWord1904 = 1904;
inline constexpr uint32_t kEventBits = 1960;
inline constexpr uint32_t kAccumAZ = 2108;         // f32, z of accumulator A
inline constexpr uint32_t kReferenceY = 2168;      // f32
inline constexpr uint32_t kEventEnd = 0x001;
inline constexpr uint32_t kEventMark = 0x400;
inline constexpr uint32_t kAnim005 = 0x09000005u;
inline constexpr uint32_t kAnim01F = 0x0900001Fu;
inline constexpr uint32_t kAnim020 = 0x09000020u;
inline constexpr uint32_t kMarkedEvent = 0x1600001Eu;
inline constexpr uint32_t kObjectClassId = 0x01000040u;
inline constexpr uint32_t kObjectType = 0x0400005Cu;
// Turning rates handed to the stick step: (rate, minimum, maximum) as float bits.
inline constexpr uint32_t kFastRate = 0x3DCCCCCDu;  // 0.1
inline constexpr uint32_t kFastMin = 0x3D80ADFDu;   // 0.06283186
inline constexpr uint32_t kFastMax = 0x3E567750u;   // 0.20943952
inline constexpr uint32_t kSlowRate = 0x3D4CCCCDu;  // 0.05
inline constexpr uint32_t kSlowMin = 0x3D00ADFDu;   // 0.03141593
inline constexpr uint32_t kSlowMax = 0x3DA0D97Cu;   // 0.07853982
inline constexpr uint32_t kStepMinSpeed = 0x3E3851ECu;  // 0.18
}  // namespace CharacterBBlendStates

// The push-back state of animation 0x09000151: the character pulled back to the line it crossed.
namespace CharacterBPushBack {
inline constexpr uint32_t kModelFlags8 = 8;       // byte of the model record
inline constexpr uint32_t kModelHeld = 0x01;      // set every frame
inline constexpr uint32_t kModelMoving = 0x02;    // cleared at the animation's end
inline constexpr uint32_t kModelSpeed = 124;      // f32 of the model record, cleared every frame
inline constexpr uint32_t kHeading = 1748;        // f32, the heading difference still to turn
inline constexpr uint32_t kWord1780 = 1780;
inline constexpr uint32_t kWord1780Start = 50;
inline constexpr uint32_t kEventBits = 1960;      // byte; bit 0 = the animation's end
inline constexpr uint32_t kTarget = 2308;         // Vec4, N on the crossed line
inline constexpr uint32_t kPush = 2340;           // Vec4
inline constexpr uint32_t kAnim = 0x09000151u;
inline constexpr uint32_t kMaxStepBits = 0x3EA0D97Cu;   // 0.31415927
inline constexpr uint32_t kMinStepBits = 0xBEA0D97Cu;   // -0.31415927
inline constexpr uint32_t kStateOn = 87;
inline constexpr uint32_t kStateBack = 5;
}  // namespace CharacterBPushBack

// The state of animations 0x09000033, 0x09000032 and 0x09000034.
namespace CharacterBAnim033 {
inline constexpr uint32_t kModelSpeed = 124;      // f32 of the model record
inline constexpr uint32_t kEventId = 588;         // i32
inline constexpr uint32_t kSpeedFactor = 1712;    // f32
inline constexpr uint32_t kPushScale = 1732;      // f32
inline constexpr uint32_t kEventBits = 1960;      // byte; bit 0 = the animation's end
inline constexpr uint32_t kLandingVector = 2148;  // four f32 cleared on landing
inline constexpr uint32_t kLandingWords = 4;
inline constexpr uint32_t kEventToState104 = 0x16000010u;
inline constexpr uint32_t kAnim033 = 0x09000033u;
inline constexpr uint32_t kAnim032 = 0x09000032u;
inline constexpr uint32_t kAnim034 = 0x09000034u;
inline constexpr uint32_t kStartHeightBits = 0x40800000u;  // 4.0
}  // namespace CharacterBAnim033

// The state of animations 0x0900015D and 0x090000D1 with its two companion objects kept at the
// character's position and the reference level.
namespace CharacterBCompanions {
inline constexpr uint32_t kSlotTest = 133;
inline constexpr uint32_t kModelFlags8 = 8;         // byte of the model record
inline constexpr uint32_t kModelSpeed = 124;        // f32 of the model record
inline constexpr uint32_t kModelLevel = 228;        // f32 of the model record
inline constexpr uint32_t kLevel = 1744;            // f32, the reference level
inline constexpr uint32_t kEntrySpeed = 1752;       // f32
inline constexpr uint32_t kLatch = 1776;            // i32, bit 0 = below the level once
inline constexpr uint32_t kRepeats = 1780;          // i32
inline constexpr uint32_t kFirstSerial = 1792;
inline constexpr uint32_t kSecondSerial = 1796;
inline constexpr uint32_t kScale = 1816;            // f32
inline constexpr uint32_t kWord1904 = 1904;
inline constexpr uint32_t kEventBits = 1960;        // byte; bit 0 = the animation's end
inline constexpr uint32_t kVelocityX = 2132;        // f32
inline constexpr uint32_t kVelocityZ = 2140;        // f32
inline constexpr uint32_t kObjectSerial = 8;
inline constexpr uint32_t kObjectScene = 4;
inline constexpr uint32_t kBehaviourHeld = 0x001;   // bits of +1360
inline constexpr uint32_t kBehaviourCompanions = 0x400;
inline constexpr uint32_t kCameraKeep = 0x8000;     // bit of the camera's word +904
inline constexpr uint32_t kRepeatCount = 4;
inline constexpr uint32_t kWord1904Start = 100;
inline constexpr uint32_t kClassId = 0x01000040u;
inline constexpr uint32_t kFirstType = 0x0400007Du;
inline constexpr uint32_t kSecondType = 0x040000B0u;
inline constexpr uint32_t kAnim15D = 0x0900015Du;
inline constexpr uint32_t kAnimD1 = 0x090000D1u;
inline constexpr uint32_t kRiseLimitBits = 0x3DCCCCCDu;  // 0.1
inline constexpr uint32_t kSinkLimitBits = 0xBE99999Au;  // -0.3
}  // namespace CharacterBCompanions

// The idle state: the standing animation, a blend by the progress count, the transition tests
// and the random idle animations.
namespace CharacterBIdle {
inline constexpr uint32_t kStateBlockFlags = 1328;        // bit 0 set on every call
inline constexpr uint32_t kStickMagnitude = 1708;  // f32, delayed
inline constexpr uint32_t kBlend = 1724;           // f32, model entry 0 reads it
inline constexpr uint32_t kCountdown = 1896;       // i32
inline constexpr uint32_t kEventBits = 1960;       // byte; bit 0 = the animation's end
inline constexpr uint32_t kProgressFull = 160;
inline constexpr uint32_t kCountdownBase = 15;
inline constexpr uint32_t kCountdownSpread = 7;
inline constexpr uint32_t kCountdownIdle = 20;
inline constexpr uint32_t kAnimStand = 0x09000002u;
inline constexpr uint32_t kAnimD2 = 0x090000D2u;
inline constexpr uint32_t kIdleAnims[3] = {0x090000E1u, 0x090000E7u, 0x090000E9u};
inline constexpr uint32_t kReactKey41 = 0x4100000Eu;
inline constexpr uint32_t kReactKey42 = 0x42000001u;  // any second key
}  // namespace CharacterBIdle

// The surface probe ahead of the character: its start offset, the results it hands on and the
// face flag it accepts.
namespace CharacterBSurfaceProbe {
inline constexpr uint32_t kDistance = 1744;     // f32, 2t - 1 of the accepted hit
inline constexpr uint32_t kStartOffset = 2084;  // Vec4 in the character's frame
inline constexpr uint32_t kFaceYaw = 2232;      // f32
inline constexpr uint32_t kFaceFlag = 0x08;     // of the face's flags word
inline constexpr uint32_t kCornersSize = 48;    // three Vec4
inline constexpr uint32_t kCornerWordsSize = 24;
}  // namespace CharacterBSurfaceProbe

// The aiming state through camera type 3: the aimed item's fields, the camera words it reads and
// the character fields of the shot sequence.
namespace CharacterBAimCamera {
inline constexpr uint32_t kAttachFlags = 16;       // byte of the item; bit 0 = the aiming ended
inline constexpr uint32_t kItemVectorZ = 224;      // f32 of the item's +216 vector
inline constexpr uint32_t kItemVectorW = 228;
inline constexpr uint32_t kCameraAngle = 564;      // f32
inline constexpr uint32_t kCameraViewValid = 916;
inline constexpr uint32_t kCameraType = 988;
inline constexpr uint32_t kDecay = 1744;           // f32
inline constexpr uint32_t kShotCountdown = 1748;   // f32
inline constexpr uint32_t kShotFrame = 1784;
inline constexpr uint32_t kLeaveValue = 1824;      // f32
inline constexpr uint32_t kMaskAction4 = 1932;
inline constexpr uint32_t kMaskAction8 = 1948;
inline constexpr uint32_t kSuppressed = 1956;
inline constexpr uint32_t kEventBits = 1960;
inline constexpr uint32_t kEventBitsSeen = 1964;   // byte
inline constexpr uint32_t kWord2076 = 2076;
inline constexpr uint32_t kOverlayColour = 3344;   // three f32
inline constexpr uint32_t kOverlayWord = 3356;
inline constexpr uint32_t kFiredAction = 4856;
inline constexpr uint32_t kSegmentMode = 4940;
inline constexpr uint32_t kAltParam = 0x8001;
inline constexpr uint32_t kAnimAim = 0x09000098u;
inline constexpr uint32_t kAnimShot = 0x0900009Au;
inline constexpr uint32_t kAnimAfter = 0x0900009Bu;
inline constexpr uint32_t kAnimAimed = 0x0900009Eu;
inline constexpr uint32_t kSequenceCases = 7;
inline constexpr uint32_t kBodyAim = 0x10ABF8;
inline constexpr uint32_t kBodyFire = 0x10AC36;
inline constexpr uint32_t kBodyAfter = 0x10ACC1;
inline constexpr uint32_t kBodyNone = 0x10AD24;
inline constexpr uint32_t kProgressCounter = 36;   // s16 of the GameProgressRecord
}  // namespace CharacterBAimCamera

// The rise, fall and impact state: the rise and fall speeds, the early-exit window and the phase
// bodies its animation table selects (offsets from the handler's start).
namespace CharacterBRiseFall {
inline constexpr uint32_t kLandingValue = 1712;
inline constexpr uint32_t kRiseSpeed = 1744;   // f32, added to the position directly
inline constexpr uint32_t kFallSpeed = 1748;   // f32, eased each frame
inline constexpr uint32_t kWindow = 1776;      // bit 0 = early exit open
inline constexpr uint32_t kScenePositionY = 204;
inline constexpr uint32_t kSceneScale = 232;   // Vec4
inline constexpr uint32_t kCameraVector = 756;
inline constexpr uint32_t kCameraDefault = 772;
inline constexpr uint32_t kFirstAnimation = 0x09000045u;
inline constexpr uint32_t kLastIndex = 44;
inline constexpr uint32_t kPhaseHold = 0x16C;
inline constexpr uint32_t kPhaseFall = 0x1B5;
inline constexpr uint32_t kPhaseLanding = 0x2EF;
inline constexpr uint32_t kPhaseNone = 0x408;
inline constexpr uint32_t kAnimRise = 0x09000047u;
inline constexpr uint32_t kAnimLanding = 0x09000046u;
inline constexpr uint32_t kAnimHold = 0x09000071u;
inline constexpr uint32_t kProgressFlag = 0x44000183u;
inline constexpr uint32_t kImpactId = 0x01000040u;
inline constexpr uint32_t kImpactType = 0x0400003Du;
inline constexpr uint32_t kEventEnded = 1;
inline constexpr uint32_t kEventWindow = 4;
}  // namespace CharacterBRiseFall

// The strike sequence state: its speeds, counters and the phase bodies its animation table
// selects (offsets from the handler's start).
namespace CharacterBStrikeSequence {
inline constexpr uint32_t kExitValue = 1712;   // f32
inline constexpr uint32_t kSpeedZ = 1748;      // f32, along -z in the air
inline constexpr uint32_t kSpeedY = 1752;      // f32, along -y in the air; the slide on the ground
inline constexpr uint32_t kWindow = 1776;
inline constexpr uint32_t kLoops = 1780;
inline constexpr uint32_t kCarryWeight = 1816;  // f32
inline constexpr uint32_t kCarryX = 2132;       // f32
inline constexpr uint32_t kCarryZ = 2140;       // f32
inline constexpr uint32_t kSceneOrientation = 216;  // Vec4
inline constexpr uint32_t kMotionVector = 416;      // Vec4 of the MotionRecord
inline constexpr uint32_t kFirstAnimation = 0x090000BDu;
inline constexpr uint32_t kLastIndex = 3;
inline constexpr uint32_t kPhaseAir = 0xCC;
inline constexpr uint32_t kPhaseAirLoop = 0x18B;
inline constexpr uint32_t kPhasePush = 0x2F6;
inline constexpr uint32_t kPhaseGround = 0x350;
inline constexpr uint32_t kAnimEnter = 0x090000BFu;
inline constexpr uint32_t kAnimAirLoop = 0x090000BDu;
inline constexpr uint32_t kAnimLand = 0x090000C0u;
inline constexpr uint32_t kQueryMaskA = 3;
inline constexpr uint32_t kQueryMaskB = 256;
inline constexpr uint32_t kMaxLoops = 3;
inline constexpr uint32_t kDustId = 0x01000040u;
inline constexpr uint32_t kDustType = 0x0400005Cu;
inline constexpr uint32_t kRotateMode = 4;
inline constexpr uint32_t kEventEnded = 1;
inline constexpr uint32_t kEventWindow = 0x10;
}  // namespace CharacterBStrikeSequence

// The action-1 combo state: its progress bits and the case bodies its animation tables select
// (offsets from the handler's start).
namespace CharacterBCombo {
inline constexpr uint32_t kExitValue = 1712;
inline constexpr uint32_t kSpeed = 1744;      // f32
inline constexpr uint32_t kProgress = 1776;   // 0x1 window, 0x2 toggle, 0x8 hit, 0x10/0x20 pressed again
inline constexpr uint32_t kLastStrike = 1780;
inline constexpr uint32_t kMotionOffset = 2084;  // Vec4; +2092 its forward part
inline constexpr uint32_t kForward = 2092;       // f32
inline constexpr uint32_t kFirstAnimation = 0x090000B2u;
inline constexpr uint32_t kCases = 55;
inline constexpr uint32_t kCaseFirst = 0x16B;
inline constexpr uint32_t kCaseFirstQuery = 0x189;
inline constexpr uint32_t kCaseAfter = 0x399;
inline constexpr uint32_t kCaseLast = 0x3EF;
inline constexpr uint32_t kCaseFollowQuery = 0x5B9;
inline constexpr uint32_t kCaseSecond = 0x612;
inline constexpr uint32_t kCaseNone = 0x7B0;
inline constexpr uint32_t kAnimOpen = 0x090000B3u;
inline constexpr uint32_t kAnimOpenNear = 0x090000E6u;
inline constexpr uint32_t kAnimOpenFar = 0x090000E8u;
inline constexpr uint32_t kAnimFollow = 0x090000B4u;
inline constexpr uint32_t kAnimMiss = 0x090000E2u;
inline constexpr uint32_t kAnimChain = 0x090000E5u;
inline constexpr uint32_t kProgressFlag = 0x4400017Bu;
inline constexpr uint32_t kStateCarry = 16;
inline constexpr uint32_t kWindow = 0x1;
inline constexpr uint32_t kToggle = 0x2;
inline constexpr uint32_t kHit = 0x8;
inline constexpr uint32_t kPressedFirst = 0x10;
inline constexpr uint32_t kPressedSecond = 0x20;
inline constexpr uint32_t kEventEnded = 0x1;
inline constexpr uint32_t kEventToggle = 0x4;
inline constexpr uint32_t kEventClearHit = 0x10;
inline constexpr uint32_t kEventWindow = 0x800;
}  // namespace CharacterBCombo

// The aim marker: the object placed on the best target in front while the launch action is held.
namespace CharacterBAimMarker {
inline constexpr uint32_t kMarkerSerial = 1800;
inline constexpr uint32_t kMarkerFlags = 552;
inline constexpr uint32_t kNotPlaced = 0x20;
inline constexpr uint32_t kPlaced = 0x100;
inline constexpr uint32_t kModeCounted = 0x2;
inline constexpr uint32_t kSearchCounted = 0x410801u;
inline constexpr uint32_t kSearchPlain = 0x410001u;
inline constexpr uint32_t kSearchSlots = 4;
inline constexpr uint32_t kMarkerId = 0x01000033u;
inline constexpr uint32_t kMarkerType = 0x040000F4u;
}  // namespace CharacterBAimMarker

// The aim-and-launch state: its windows, the launch mode and the case bodies its animation tables
// select (offsets from the handler's start).
namespace CharacterBLaunchAim {
inline constexpr uint32_t kExitValue = 1712;
inline constexpr uint32_t kAimValue = 1744;       // f32, bound to model entry 0
inline constexpr uint32_t kLaunchWindow = 1776;
inline constexpr uint32_t kFollowWindow = 1780;
inline constexpr uint32_t kWindowFrame = 1784;    // s32
inline constexpr uint32_t kReactRequest = 1812;
inline constexpr uint32_t kEventByte2 = 1964;
inline constexpr uint32_t kLaunchMode = 4856;
inline constexpr uint32_t kTargetRecord = 4876;
inline constexpr uint32_t kItemSignal = 4940;
inline constexpr uint32_t kCameraFlags = 904;
inline constexpr uint32_t kCameraAiming = 0x800;
inline constexpr uint32_t kAlt = 0x8001;
inline constexpr uint32_t kFirstAnimation = 0x09000070u;
inline constexpr uint32_t kLastIndex = 44;
inline constexpr uint32_t kCaseCharge = 0x249;
inline constexpr uint32_t kCaseQuick = 0x317;
inline constexpr uint32_t kCaseRelease = 0x3B1;
inline constexpr uint32_t kCaseAfter = 0x50F;
inline constexpr uint32_t kCaseNone = 0x69C;
inline constexpr uint32_t kAnimStart = 0x09000098u;
inline constexpr uint32_t kAnimCharge = 0x09000099u;
inline constexpr uint32_t kAnimRelease = 0x0900009Au;
inline constexpr uint32_t kAnimReaim = 0x0900009Bu;
inline constexpr uint32_t kAnimDone = 0x0900009Cu;
inline constexpr uint32_t kAnimReact = 0x09000070u;
inline constexpr uint32_t kCompanionA = 0x0900019Bu;
inline constexpr uint32_t kCompanionB = 0x0900019Cu;
inline constexpr uint32_t kQuickStampDrop = 50;
}  // namespace CharacterBLaunchAim

// The surface state: the hold offset and the fields of its displacement and idle variation, and
// the blocks its animation and variation tables select (offsets from the handler's start).
namespace CharacterBSurface {
inline constexpr uint32_t kControlMode = 1504;
inline constexpr uint32_t kHoldPoint = 1508;     // Vec4
inline constexpr uint32_t kExitValue = 1712;
inline constexpr uint32_t kProbeDistance = 1744;  // f32
inline constexpr uint32_t kWord1776 = 1776;
inline constexpr uint32_t kEntering = 1780;
inline constexpr uint32_t kAtRest = 1784;
inline constexpr uint32_t kJumpBits = 1788;
inline constexpr uint32_t kIdleCountdown = 1896;
inline constexpr uint32_t kProbeStart = 2084;     // Vec4
inline constexpr uint32_t kYawDelta = 2232;       // f32
inline constexpr uint32_t kDisplacement = 2308;   // Vec4
inline constexpr uint32_t kHoldOffset = 2340;     // Vec4
inline constexpr uint32_t kSceneYaw = 220;
inline constexpr uint32_t kSceneAttachments = 316;
inline constexpr uint32_t kAttachmentLink = 4;
inline constexpr uint32_t kCameraFlags = 904;
inline constexpr uint32_t kCameraAiming = 0x800;
inline constexpr uint32_t kFirstAnimation = 0x090000C1u;
inline constexpr uint32_t kLastIndex = 14;
inline constexpr uint32_t kAnimEnter = 0x090000C1u;
inline constexpr uint32_t kAnimHold = 0x090000C6u;
inline constexpr uint32_t kAnimMove = 0x090000C7u;
inline constexpr uint32_t kAnimIdle = 0x090000CFu;
inline constexpr uint32_t kProgressFlag = 0x44000184u;
inline constexpr uint32_t kBlockEnter = 0x270;
inline constexpr uint32_t kBlockHoldStart = 0x2C3;
inline constexpr uint32_t kBlockHold = 0x2D8;
inline constexpr uint32_t kBlockLeft = 0x4FA;
inline constexpr uint32_t kBlockRight = 0x580;
inline constexpr uint32_t kBlockUp = 0x5DC;
inline constexpr uint32_t kBlockNone = 0x69F;
inline constexpr uint32_t kBlockDown = 0x76F;
inline constexpr uint32_t kBlockProbeFast = 0x836;
inline constexpr uint32_t kBlockFast = 0x84D;
inline constexpr uint32_t kBlockDisplace = 0x8D5;
inline constexpr uint32_t kVariations = 5;
inline constexpr uint32_t kVariationBlocks[kVariations] = {0x487, 0x4B0, 0x4C2, 0x4D8, 0x4EE};
inline constexpr float kVariationX[kVariations] = {2.0f, 0.0f, 2.0f, -2.0f, -2.0f};
inline constexpr float kVariationY[kVariations] = {3.5f, 5.5f, 5.5f, 5.5f, 3.5f};
}  // namespace CharacterBSurface
