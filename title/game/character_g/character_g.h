// Character G: the 5,288-byte player character built on the character base, its own members,
// the fields of the base record its routines use and the selection record that characters B,
// F and G embed.
#pragma once

#include <bit>
#include <cstdint>

// The fields of character G (base fields by their offset in the character record, G's own
// members from +4856 on); 32-bit words unless marked.
namespace CharacterG {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kFloat564 = 564;          // f32
inline constexpr uint32_t kLastEventId = 588;
inline constexpr uint32_t kWord592 = 592;
inline constexpr uint32_t kParamBlock = 1020;       // the member whose address slot 83 takes
inline constexpr uint32_t kFloat1264 = 1264;        // f32
inline constexpr uint32_t kFloat1268 = 1268;        // f32
inline constexpr uint32_t kStateBlockFlags = 1328;         // bit 0 cleared every frame
inline constexpr uint32_t kWord1336 = 1336;
inline constexpr uint32_t kControlScene = 1344;         // the active character's scene object
inline constexpr uint32_t kKind = 1352;
inline constexpr uint32_t kControlFlags = 1356;     // 0x01 tilt easing, 0x04 ground probe, 0x90 input
inline constexpr uint32_t kBehaviourFlags = 1360;   // 0x08 held, 0x02 aligned
inline constexpr uint32_t kPendingReturn = 1368;    // byte
inline constexpr uint32_t kTargetFlags = 1504;
inline constexpr uint32_t kQueuedFlags = 1636;
inline constexpr uint32_t kExtraMatrix = 1640;       // its address goes to the model item's +132
inline constexpr uint32_t kStickAngle = 1704;       // f32, the sample two frames back
inline constexpr uint32_t kStickMagnitude = 1708;   // f32
inline constexpr uint32_t kSmoothedStick = 1712;    // f32
inline constexpr uint32_t kSpeedResponse = 1716;        // f32
inline constexpr uint32_t kSpeedTarget = 1720;        // f32
inline constexpr uint32_t kFloat1724 = 1724;        // f32
inline constexpr uint32_t kFloat1728 = 1728;        // f32
inline constexpr uint32_t kFloat1732 = 1732;        // f32
inline constexpr uint32_t kFloat1736 = 1736;        // f32
inline constexpr uint32_t kFrameStamp = 1808;       // the frame counter at set-up
inline constexpr uint32_t kFrameScale = 1816;       // f32: one over the frame time
inline constexpr uint32_t kCameraTarget = 1844;     // f32: target of the camera owner's +248
inline constexpr uint32_t kHeightBelow = 1848;      // f32: ground height below the character
inline constexpr uint32_t kHeightAhead = 1852;      // f32: ground height ahead of it
inline constexpr uint32_t kProbe3Height = 1856;       // f32
inline constexpr uint32_t kProbeOrigin = 1876;      // Vec4: position at the last probe below
inline constexpr uint32_t kAnalogFrames = 1900;     // frames the analogue input stayed beyond
inline constexpr uint32_t kProbePhase = 1908;       // 0 = below next, 1 = ahead next
inline constexpr uint32_t kIntegrationCountdown = 1912;
inline constexpr uint32_t kEventBits = 1960;
inline constexpr uint32_t kHoldCooldown = 1976;
inline constexpr uint32_t kState = 2028;
inline constexpr uint32_t kQueuedState = 2032;
inline constexpr uint32_t kTracked = 2084;          // Vec4: first half of the frame's track record
inline constexpr uint32_t kAccumA = 2100;           // Vec4
inline constexpr uint32_t kAccumB = 2116;           // Vec4
inline constexpr uint32_t kMotionVector = 2132;     // Vec4
inline constexpr uint32_t kVector2148 = 2148;       // Vec4
inline constexpr uint32_t kReferencePoint = 2164;   // Vec4
inline constexpr uint32_t kPreviousOrientation = 2180;  // Vec4
inline constexpr uint32_t kFrameOrientation = 2196;     // Vec4
inline constexpr uint32_t kVector2228 = 2228;       // Vec4
inline constexpr uint32_t kTargetUpX = 2244;
inline constexpr uint32_t kTargetUpY = 2248;
inline constexpr uint32_t kTargetUpZ = 2252;
inline constexpr uint32_t kTargetUpW = 2256;
inline constexpr uint32_t kCurrentUpX = 2260;
inline constexpr uint32_t kCurrentUpY = 2264;
inline constexpr uint32_t kCurrentUpZ = 2268;
inline constexpr uint32_t kCurrentUpW = 2272;
inline constexpr uint32_t kPreviousUpX = 2276;
inline constexpr uint32_t kPreviousUpY = 2280;
inline constexpr uint32_t kPreviousUpZ = 2284;
inline constexpr uint32_t kPreviousUpW = 2288;
inline constexpr uint32_t kMomentum = 2292;       // Vec4
inline constexpr uint32_t kOverlay = 3336;          // overlay object, or 0

inline constexpr uint32_t kLaunchCounter = 4856;
inline constexpr uint32_t kCountdownA = 4860;       // f32
inline constexpr uint32_t kCountdownB = 4864;       // f32
inline constexpr uint32_t kConeRecord = 4868;       // SlotRecord of the cone-scored selection
inline constexpr uint32_t kLandingRecord = 4932;    // SlotRecord of the landing-predicted one
inline constexpr uint32_t kSoundList = 4996;        // {first, last}
inline constexpr uint32_t kSoundListLast = 5000;
inline constexpr uint32_t kZeroMember = 5004;       // 284-byte member of 71 words
inline constexpr uint32_t kSize = 5288;

inline constexpr uint32_t kKindG = 5;
inline constexpr uint32_t kDone = 2;
inline constexpr uint32_t kFailed = 0xFFFFFFFFu;

// Virtual slots of the character.
inline constexpr uint32_t kSlotInitParams = 83;
inline constexpr uint32_t kSlotDispatch = 123;
inline constexpr uint32_t kSlotFrameA = 135;
inline constexpr uint32_t kSlotFrameB = 136;

// Flag bits.
inline constexpr uint32_t kControlTiltEase = 0x01;
inline constexpr uint32_t kControlGroundProbe = 0x04;
inline constexpr uint32_t kControlFrameBits = 0x0D;
inline constexpr uint32_t kControlInputBlocked = 0x80;
inline constexpr uint32_t kControlBlockBits = 0x90;
inline constexpr uint32_t kBehaviourHeld = 0x08;
inline constexpr uint32_t kBehaviourAligned = 0x02;

// Behaviour-state handler phases.
inline constexpr uint32_t kPhaseStep = 0;
inline constexpr uint32_t kPhaseEnter = 1;
inline constexpr uint32_t kPhaseLeave = 2;
}  // namespace CharacterG

// The scene object, model item, motion record and overlay fields that G's life cycle and frame
// routines touch.
namespace CharacterGScene {
inline constexpr uint32_t kTransformValid = 126;   // byte
inline constexpr uint32_t kByte128 = 128;          // byte
inline constexpr uint32_t kPosition = 200;         // Vec4
inline constexpr uint32_t kOrientation = 216;      // Vec4: first angle, yaw, third, fourth
inline constexpr uint32_t kYaw = 220;              // f32
inline constexpr uint32_t kAnimationId = 376;
inline constexpr uint32_t kWord384 = 384;
inline constexpr uint32_t kLocation = 340;         // u16

inline constexpr uint32_t kItemListNode = 4;       // the item's node in the attachment list
inline constexpr uint32_t kItemFlags124 = 124;     // byte of the model item
inline constexpr uint32_t kItemOwnerMember = 132;  // word of the model item
inline constexpr uint32_t kItemClearBits124 = 0x0C;

inline constexpr uint32_t kMotionByte8 = 8;
inline constexpr uint32_t kMotionByte9 = 9;
inline constexpr uint32_t kMotionFlags10 = 10;     // byte
inline constexpr uint32_t kMotionFloat124 = 124;
inline constexpr uint32_t kMotionFloat128 = 128;
inline constexpr uint32_t kMotionValue336 = 336;   // i32
inline constexpr uint32_t kMotionFlags344 = 344;   // byte

inline constexpr uint32_t kOverlayKind = 88;
inline constexpr uint32_t kOverlayWord92 = 92;
inline constexpr uint32_t kOverlayKindKept = 4;
inline constexpr uint32_t kSlotOverlayStop = 5;
inline constexpr uint32_t kSlotOverlayRelease = 28;

inline constexpr uint32_t kCameraOwnerFlags = 116;  // bit 3 cleared by G
inline constexpr uint32_t kCameraOwnerFloat = 248;  // f32, eased towards G's +1844
inline constexpr uint32_t kCameraOwnerFlagBit = 0x8;
}  // namespace CharacterGScene

// SlotRecord: the selection record characters B, F and G embed (64 bytes): four 12-byte
// candidate slots, best first, and the serial ID of the selected object.
namespace SlotRecord {
inline constexpr uint32_t kSlots = 0;
inline constexpr uint32_t kSlotSize = 12;
inline constexpr uint32_t kSlotCount = 4;
inline constexpr uint32_t kSlotValueA = 0;   // f32
inline constexpr uint32_t kSlotValueB = 4;   // f32
inline constexpr uint32_t kSlotId = 8;       // serial ID; 0 = empty
inline constexpr uint32_t kSelectedId = 56;
inline constexpr uint32_t kSize = 64;
}  // namespace SlotRecord

// Character G's behaviour dispatcher: the state's byte in the case index picks one of 16 jump
// stubs (five bytes each, from +0x28 of the dispatcher) whose address the jump table holds; the
// last stub returns at once.
namespace CharacterGDispatch {
inline constexpr uint32_t kLastState = 76;
inline constexpr uint32_t kFirstStubOffset = 0x28;
inline constexpr uint32_t kStubSize = 5;
inline constexpr uint32_t kHandlerStubs = 15;
inline constexpr uint32_t kReturnStub = 15;
inline constexpr uint32_t kStateNoChecks = 15;
inline constexpr uint32_t kStateModelFlag = 59;
inline constexpr uint32_t kTrackMode = 3;
inline constexpr uint32_t kAngleMode = 4;
inline constexpr uint32_t kTrackRecordSize = 32;   // two groups of four words
inline constexpr uint32_t kTrackSecondHalf = 16;
inline constexpr uint32_t kItemVector200 = 200;    // Vec4 of the model item
inline constexpr uint32_t kItemYaw = 220;          // f32 of the model item
}  // namespace CharacterGDispatch

// The ground probe: a segment cast down from above the active character and one from a point
// ahead of it, on alternate frames.
namespace CharacterGGroundProbe {
inline constexpr uint32_t kQueryFrame = 0xD0;       // the segment query built on the stack
inline constexpr uint32_t kGuardBits = 0x3;
inline constexpr uint32_t kStateAligned = 40;
inline constexpr uint32_t kCameraType = 9;
inline constexpr uint32_t kCameraMode = 2;
}  // namespace CharacterGGroundProbe

// The fields and values of the stick heading step and of the handlers that spin or spawn.
namespace CharacterGStates {
inline constexpr uint32_t kLeaveWindow = 1776;       // bit 0: the stick or action 0 may leave
inline constexpr uint32_t kFloat1828 = 1828;        // f32, 150.0 each frame of CharacterG_StateHandler1305F0
inline constexpr uint32_t kFrameCountdown = 1904;    // frame countdown of CharacterG_StateHandler130C60
inline constexpr uint32_t kCameraOwnerCamera = 1208;
inline constexpr uint32_t kCameraHeading = 564;     // f32 of the current camera
inline constexpr uint32_t kSlotCursorEntry58 = 58;
inline constexpr uint32_t kSlotCursorEntry60 = 60;
inline constexpr uint32_t kSpinFrames = 200;
inline constexpr uint32_t kEventEnd = 0x1;
inline constexpr uint32_t kEventWindow = 0x4;
inline constexpr uint32_t kSpawnType = 0x01000040u;
inline constexpr uint32_t kSpawnEffect = 0x0400003Eu;
inline constexpr uint32_t kSpawnAnimation = 0x090000E3u;
inline constexpr uint32_t kSpinAnimation = 0x09000005u;
}  // namespace CharacterGStates

// The linked-spawn object: a game object that keeps the serial ID of the object it created,
// and the fields of its resource record.
namespace LinkedSpawnObject {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kRecord = 16;
inline constexpr uint32_t kCreatedId = 1020;     // serial ID of the created object, or 0
inline constexpr uint32_t kObjectFlags = 552;    // of a game object: 0x100 bound
inline constexpr uint32_t kObjectBound = 0x100;

inline constexpr uint32_t kRecordFlags = 36;     // 0x1000: group mask 3
inline constexpr uint32_t kRecordKey = 72;       // class-0x42 key
inline constexpr uint32_t kRecordEffectId = 80;
inline constexpr uint32_t kRecordTypeId = 84;
inline constexpr uint32_t kRecordAngleA = 132;   // f32, to the scene object's +216
inline constexpr uint32_t kRecordAngleB = 136;   // f32, to +220
inline constexpr uint32_t kRecordAngleC = 140;   // f32, to +224
inline constexpr uint32_t kRecordGrouped = 0x1000;

inline constexpr uint32_t kPointId = 0x1000000Du;
inline constexpr uint32_t kNodeSize = 48;        // the node record the point query fills
inline constexpr uint32_t kIdLowBits = 0x00FFFFFFu;
inline constexpr uint8_t kStateFlagSkip = 0x08;  // of the game-state flag byte
inline constexpr uint32_t kSkipKey = 0x42000035u;
inline constexpr uint32_t kSmallObjectMode = 424;
inline constexpr uint32_t kSmallObjectModeSkip = 3;
inline constexpr uint32_t kGroupMask = 3;
}  // namespace LinkedSpawnObject

// The launch spawner: a game object that throws launched objects along arcs at random
// intervals, and the fields of its resource record.
namespace LaunchSpawner {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kRecord = 16;
inline constexpr uint32_t kCountdown = 1020;        // f32, time left until the next launch

inline constexpr uint32_t kRecordListId = 52;       // typed ID of the point-list asset
inline constexpr uint32_t kRecordIntervalBase = 56;   // f32
inline constexpr uint32_t kRecordIntervalRange = 60;  // f32
inline constexpr uint32_t kRecordGravity = 64;      // f32
inline constexpr uint32_t kRecordRadius = 68;       // copied into the launched object
inline constexpr uint32_t kRecordStartId = 72;      // second ID of the object at the start point
inline constexpr uint32_t kRecordLandingId = 76;    // second ID of the landing object
inline constexpr uint32_t kRecordFirstId = 80;      // first ID of both

inline constexpr uint32_t kFactoryKind = 0x41000106u;
inline constexpr uint32_t kFactoryWildcard = 0x41000001u;
inline constexpr uint32_t kMinEntries = 3;
}  // namespace LaunchSpawner

// The launched object: its flight, velocity and the spawner it came from.
namespace LaunchedObject {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kRecord = 16;
inline constexpr uint32_t kFlightTime = 1020;   // f32
inline constexpr uint32_t kGravity = 1024;      // f32
inline constexpr uint32_t kRadius = 1028;       // f32, contact radius less the unit length
inline constexpr uint32_t kVelocity = 1032;     // Vec4
inline constexpr uint32_t kSpawnerId = 1048;

inline constexpr uint32_t kSlotContact = 122;   // of the active character
inline constexpr uint32_t kMessageSize = 32;
inline constexpr uint32_t kMessageBytes = 9;    // copied from the title's template
inline constexpr uint32_t kContactKind = 32;
inline constexpr uint32_t kContactCode = 2;
inline constexpr float kContactWeight = 0.5f;
inline constexpr uint32_t kPositionSize = 16;   // a point's four floats
}  // namespace LaunchedObject

// A point-list entry as the launch reads it: x, y, z.
namespace LaunchPoint {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 8;
}  // namespace LaunchPoint

// The linked-spawn object's frame step (spin and passage test) and its bonus.
namespace LinkedSpawnStep {
inline constexpr uint32_t kRecordRadius = 52;     // f32, scaled by one half
inline constexpr uint32_t kRecordSpin = 60;       // f32, scaled by one half
inline constexpr uint32_t kSpinX = 0x8000;        // bits of the record's flag word +36
inline constexpr uint32_t kSpinY = 0x4000;
inline constexpr uint32_t kSpinZ = 0x2000;
inline constexpr uint32_t kSlotPassForward = 121;
inline constexpr uint32_t kSlotPassBack = 122;
inline constexpr uint32_t kRotationMode = 4;
inline constexpr uint32_t kReferencePoint = 2164;  // Vec4 of the active character

inline constexpr uint32_t kRecordSecondId = 64;
inline constexpr uint32_t kRecordFirstId = 68;
inline constexpr uint32_t kRecordBonusKind = 72;
inline constexpr uint32_t kRecordBonusAmount = 76;  // f32
inline constexpr uint32_t kBonusFirstKind = 0x42000032u;
inline constexpr uint32_t kBonusKinds = 4;
// The four actions by the offset of their code from the routine's entry.
inline constexpr uint32_t kCasePopup = 0x137;
inline constexpr uint32_t kCaseCounterA = 0x1A4;
inline constexpr uint32_t kCaseFloat = 0x1B6;
inline constexpr uint32_t kCaseCounterB = 0x1D2;
inline constexpr uint32_t kEffectType = 0x0100008Au;
inline constexpr uint32_t kEffectId = 0x040000E3u;
inline constexpr uint32_t kObjectReleased = 0x20;  // of a game object's word +552
inline constexpr uint32_t kRumbleStrength = 64;
inline constexpr uint32_t kRumbleFrames = 20;
inline constexpr uint32_t kProgressCounterA = 76;  // u16 of the game-progress record
inline constexpr uint32_t kProgressCounterB = 78;  // u16
}  // namespace LinkedSpawnStep

// The object selections: the flagged-object list's nodes and the game-object fields they read.
namespace ObjectSelection {
inline constexpr uint32_t kNodeNext = 4;
inline constexpr uint32_t kNodeObject = 8;
inline constexpr uint32_t kObjectScene = 4;
inline constexpr uint32_t kObjectSerial = 8;
inline constexpr uint32_t kSlotAnswersMask = 45;   // of a game object
inline constexpr uint32_t kMaxSlots = 4;
}  // namespace ObjectSelection

// Character G's movement step: the fields, the camera view values and the pad record it reads.
namespace CharacterGMove {
inline constexpr uint32_t kSpeedLevel = 1772;        // f32
inline constexpr uint32_t kHeldEffectA = 1792;       // serial ID
inline constexpr uint32_t kVelocity = 2308;          // Vec4, the frame's velocity
inline constexpr uint32_t kCameraView = 756;         // four f32 of the current camera
inline constexpr uint32_t kPadRecords = 132;         // of the pad manager, 64 bytes per port
inline constexpr uint32_t kPadRecordSize = 64;
inline constexpr uint32_t kPadAxisA = 0;             // f32
inline constexpr uint32_t kPadAxisB = 4;             // f32
inline constexpr uint32_t kItemAngleA = 216;         // f32 of the first attached item
inline constexpr uint32_t kItemAngleB = 220;
inline constexpr uint32_t kItemAngleC = 224;
inline constexpr uint32_t kItemAngleD = 228;
inline constexpr uint32_t kBoostAnimation = 0x09000122u;
inline constexpr uint32_t kTravelAnimation = 0x09000025u;
inline constexpr uint32_t kBoostSpawn = 0x040000F3u;
inline constexpr uint32_t kTravelSpawn = 0x040000B7u;
inline constexpr uint32_t kMeterSound = 0x1AF005AFu;
inline constexpr uint32_t kStateBeyond = 76;
inline constexpr uint32_t kQueryMode = 4;
inline constexpr uint32_t kQueryMask = 0x100;
inline constexpr uint32_t kRotationMode = 4;
inline constexpr uint32_t kTurnMode = 0;
inline constexpr float kTurnRate = 0.15f;
inline constexpr float kTurnLimit = std::bit_cast<float>(0x3D2B92A6u);   // 0.0418879
inline constexpr float kPitchUp = std::bit_cast<float>(0x3F20D97Cu);     // 0.6283185
inline constexpr float kPitchDown = std::bit_cast<float>(0xC020D97Cu);   // -2.5132742
inline constexpr float kFallLimit = -0.4f;
inline constexpr float kSpeedNormal = 0.3f;
inline constexpr float kSpeedBoost = 0.6f;
inline constexpr float kCameraBoostTarget = 0.5f;
inline constexpr float kCameraDistance = 10.0f;
inline constexpr float kCameraBoostDistance = 6.0f;
inline constexpr float kCameraHeight = 4.0f;
inline constexpr float kInfoRange = 100.0f;
inline constexpr float kInfoDrop = 10.0f;
inline constexpr float kLowestBound = -10.0f;
}  // namespace CharacterGMove

// Character G's predicates and the message pair to its model item.
namespace CharacterGPredicates {
inline constexpr uint32_t kAreaType = 220;          // of the small (area) object
inline constexpr uint32_t kAreaTypeSpecial = 0x010000A3u;
inline constexpr uint8_t kModelBit5 = 0x20;         // of the model record's flag byte +10
inline constexpr uint8_t kModelBit6 = 0x40;
inline constexpr uint32_t kSlotMessage = 19;        // of the model item
inline constexpr uint32_t kItemSubObject = 260;
inline constexpr uint32_t kMessageA = 0x02000147u;
inline constexpr uint32_t kMessageB = 0x02000148u;
}  // namespace CharacterGPredicates

// The held effect pair: two effect objects bound to two points of the character.
namespace CharacterGHeldEffects {
inline constexpr uint32_t kEffectA = 1792;          // serial ID
inline constexpr uint32_t kEffectB = 1796;
inline constexpr uint32_t kObjectSerial = 8;
inline constexpr uint32_t kObjectFlags = 552;
inline constexpr uint32_t kReleased = 0x20;
inline constexpr uint32_t kEffectType = 0x0100008Au;
inline constexpr uint32_t kReplacementSpawn = 0x040000BDu;
inline constexpr uint32_t kPointA = 0x10000014u;
inline constexpr uint32_t kPointB = 0x10000013u;
inline constexpr uint32_t kSound = 0x1AF0005Bu;
inline constexpr uint32_t kBindFlags = 0x10;
inline constexpr uint32_t kNodeSize = 48;
inline constexpr uint32_t kBindAngleBits = 0x3EC90FDBu;  // pi/8; A takes its negation
}  // namespace CharacterGHeldEffects

// The probe marker steps: a marker object bound to each selection.
namespace CharacterGMarkers {
inline constexpr uint32_t kMarkerA = 1800;          // serial ID
inline constexpr uint32_t kMarkerB = 1804;
inline constexpr uint32_t kBound = 0x100;           // of a game object's +552
inline constexpr uint32_t kPoint = 0x10000005u;
inline constexpr uint32_t kSpawnA = 0x040000F4u;
inline constexpr uint32_t kSpawnB = 0x040000F7u;
inline constexpr uint32_t kMaskA = (1u << 21) | (1u << 11) | 1u;
inline constexpr uint32_t kMaskB = 0x121100u;
inline constexpr uint32_t kMaxCount = 4;
inline constexpr float kRangeA = 100.0f;
inline constexpr float kMinDotA = 0.3f;
inline constexpr float kRadiusB = 10.0f;
inline constexpr float kFullTimeB = 60.0f;
inline constexpr float kRangeB = 40.0f;
inline constexpr uint32_t kAccelBBits = 0x3C23D70Bu;  // 0.01
}  // namespace CharacterGMarkers

// Character G's main state: animations, launches and the fields it keeps.
namespace CharacterGMainState {
inline constexpr uint32_t kStateEntryValue = 1820;
inline constexpr uint32_t kWord1904 = 1904;
inline constexpr uint32_t kPreviousVelocity = 2324;  // Vec4, +2308..+2320 of the last frame
inline constexpr uint32_t kCameraFlags = 904;        // of the current camera
inline constexpr uint32_t kCameraFlagHeld = 1u << 13;
inline constexpr uint32_t kCameraSavedView = 772;    // four words copied back to +756 on leave
inline constexpr uint32_t kModelWord8 = 8;           // u16 of the model record
inline constexpr uint32_t kLaunchCounterB = 76;      // u16 of the game-progress record: action 7
inline constexpr uint32_t kLaunchCounterA = 78;      // u16: action 8
inline constexpr uint32_t kAnimBase = 0x09000005u;
inline constexpr uint32_t kAnimHoldStart = 0x090000F0u;
inline constexpr uint32_t kAnimHoldLoop = 0x09000025u;
inline constexpr uint32_t kAnimHoldBoost = 0x09000122u;
inline constexpr uint32_t kEventRelease = 0x4;
inline constexpr uint32_t kActionSides = 8;
inline constexpr uint32_t kActionAlternate = 7;
inline constexpr float kStickWord1720 = 0.1f;
}  // namespace CharacterGMainState

// Character G's two launch steps: the points, factory keys and sounds, and the fields of the
// launched (family) object they set.
namespace CharacterGLaunch {
inline constexpr uint32_t kObjectFlags = 1024;      // bit 0 set by a launch
inline constexpr uint32_t kObjectTarget = 1028;     // serial ID of the target, 0 none
inline constexpr uint32_t kObjectFloat1056 = 1056;  // f32, 0.25 from the side launch
inline constexpr uint32_t kObjectSerial = 8;        // of the target
inline constexpr uint32_t kNodeSize = 48;           // the record the point query fills
inline constexpr uint32_t kSidePoint0 = 0x10000031u;
inline constexpr uint32_t kSidePoint1 = 0x10000032u;
inline constexpr uint32_t kSideKind = 0x41000049u;
inline constexpr uint32_t kSideSound = 0x1AF00061u;
inline constexpr uint32_t kAltPointOdd = 0x10000045u;
inline constexpr uint32_t kAltPointEven = 0x10000046u;
inline constexpr uint32_t kAltKind = 0x41000096u;
inline constexpr uint32_t kAltSound = 0x1AF00060u;
inline constexpr uint32_t kAnyVariant = 0x41000001u;
inline constexpr uint32_t kAltAction = 7;
inline constexpr float kCooldown = 60.0f;
inline constexpr float kSlowSpeed = std::bit_cast<float>(0x3DCCCCCDu);   // 0.1
inline constexpr float kSideFloat1056 = std::bit_cast<float>(0x3E800000u);  // 0.25
inline constexpr float kAltMotion128 = std::bit_cast<float>(0x3F19999Au);   // 0.6
}  // namespace CharacterGLaunch

// Character G's tests for states 25 and 24: the vector of the last frame of the main state and
// the model record's motion vector.
namespace CharacterGTransitions {
inline constexpr uint32_t kPrevious = 2324;        // Vec4 P
inline constexpr uint32_t kSpeedLevel = 1772;      // f32
inline constexpr uint32_t kModelMotion = 416;      // Vec4 of the model record
}  // namespace CharacterGTransitions

// Character G's momentum and impulse states: animations, effects, rumbles and the values of
// their steps.
namespace CharacterGMomentum {
inline constexpr uint32_t kAnimEnter = 0x090000F6u;
inline constexpr uint32_t kAnimSlow = 0x09000110u;
inline constexpr uint32_t kAnimEnd = 0x09000002u;
inline constexpr uint32_t kAnimImpulse = 0x090000F7u;
inline constexpr uint32_t kEffectType = 0x0100008Au;
inline constexpr uint32_t kEffectMomentum = 0x040000EFu;
inline constexpr uint32_t kEffectImpulse = 0x040000F0u;
inline constexpr uint32_t kHeldSpawn = 0x040000EEu;
inline constexpr uint32_t kRumbleStrength = 0x80;
inline constexpr uint32_t kMomentumRumbleFrames = 10;
inline constexpr uint32_t kImpulseRumbleFrames = 30;
inline constexpr uint32_t kStateSlowed = 46;
inline constexpr uint32_t kStateEvent = 5;
inline constexpr uint32_t kStateBit5Or6 = 26;
inline constexpr uint32_t kStateBit5 = 49;
inline constexpr uint32_t kState5Height = 15;
inline constexpr uint32_t kEvent2 = 0x4;
inline constexpr float kTimerStart = 300.0f;
inline constexpr float kEntrySpeedCap = 0.25f;
inline constexpr float kImpulseSpeedCap = std::bit_cast<float>(0x3E4CCCCDu);  // 0.2
inline constexpr float kPivotHeight = 0.75f;
inline constexpr float kTurnRate = 0.15f;
inline constexpr float kTurnLimit = std::bit_cast<float>(0x3D2B92A6u);   // pi/75
}  // namespace CharacterGMomentum

// Character G's default, impulse, take-off, countdown, object-watch and pivot-turn states.
namespace CharacterGHandlers {
inline constexpr uint32_t kBlendWeight = 1724;      // f32, model entry 0 of the default state
inline constexpr uint32_t kSpeedLevel = 1772;
inline constexpr uint32_t kWord1776 = 1776;
inline constexpr uint32_t kFloat1828 = 1828;
inline constexpr uint32_t kAnalogRest = 1896;
inline constexpr uint32_t kFrameCountdown = 1904;
inline constexpr uint32_t kEventBitsSeen = 1964;
inline constexpr uint32_t kFrameValue2092 = 2092;   // f32
inline constexpr uint32_t kSubMode = 2076;
inline constexpr uint32_t kTimer = 1744;            // f32
inline constexpr uint32_t kTimerB = 1748;           // f32
inline constexpr uint32_t kMoveValue = 1712;        // f32
inline constexpr uint32_t kMoveFactor = 1732;       // f32
inline constexpr uint32_t kSpeedResponse = 1716;
inline constexpr uint32_t kSpeedTarget = 1720;
inline constexpr uint32_t kVelocity = 2324;         // Vec4
inline constexpr uint32_t kImpulse = 2340;          // Vec4
inline constexpr uint32_t kSpawnedId = 1800;
inline constexpr uint32_t kCameraType = 988;        // of the current camera
inline constexpr uint32_t kCameraHeading = 564;     // f32 of the current camera
inline constexpr uint32_t kCameraFlags = 904;
inline constexpr uint32_t kCameraCountdownFlag = 1u << 15;
inline constexpr uint32_t kCameraWatchFlag = 1u << 13;
inline constexpr uint32_t kItemFlags16 = 16;        // byte of the first attachment item
inline constexpr uint32_t kMotionPoint = 304;       // Vec4 of the motion record
inline constexpr uint32_t kMotionX = 416;           // f32 of the motion record
inline constexpr uint32_t kMotionZ = 424;
inline constexpr uint32_t kSceneMatrix = 136;       // Matrix4 of the scene object
inline constexpr uint32_t kSampleAngle = 16;        // f32 of a CharacterInputSample
inline constexpr uint32_t kSampleMagnitude = 20;
inline constexpr uint32_t kPointRecordSize = 48;
inline constexpr uint32_t kSweepSamples = 9;
inline constexpr int32_t kCounterTop = 160;
inline constexpr uint32_t kStepBitsA = 0x3DCCCCCDu;   // 0.1
inline constexpr uint32_t kStepBitsB = 0x3D80ADFDu;   // pi/50
inline constexpr uint32_t kStepBitsC = 0x3E567750u;   // pi/15
inline constexpr uint32_t kWeightStepBits = 0x3C23D70Au;  // 0.01
inline constexpr uint32_t kEvent2 = 0x4;
inline constexpr uint32_t kEvent11 = 0x800;
}  // namespace CharacterGHandlers

// The resource-node classes of the level: the fields their small methods use beyond the node
// base, and the slots they call.
namespace NodeClass {
inline constexpr uint32_t kQueryWord36 = 36;        // u16 of the embedded record
inline constexpr uint32_t kFlagsByte24 = 24;        // byte
inline constexpr uint32_t kId52 = 52;
inline constexpr uint32_t kId56 = 56;
inline constexpr uint32_t kClassField200 = 200;     // u16 flags, or the class's object pointer
inline constexpr uint32_t kClassByte201 = 201;
inline constexpr uint32_t kOwnerWord176 = 176;      // of the owning SmallObject
inline constexpr uint32_t kSize = 200;
inline constexpr uint32_t kSizeWide = 204;
inline constexpr uint16_t kHighBit = 0x8000;
inline constexpr uint8_t kDisabled = 0x80;          // of byte +201
inline constexpr uint32_t kIdLowMask = 0xFFFFF;
inline constexpr uint32_t kIdLowLimit = 42;
inline constexpr uint32_t kClassShift = 24;
inline constexpr uint32_t kClassMask = 0x7F;
inline constexpr uint32_t kClass28 = 0x28;
inline constexpr uint32_t kSlotActivity5 = 5;
inline constexpr uint32_t kSlotActivity7 = 7;
}  // namespace NodeClass

// The point-list region node: a resource node with the AssetRefB of its region's point list.
namespace PointListRegionNode {
inline constexpr uint32_t kRegionId = 52;     // typed ID of the point-list asset
inline constexpr uint32_t kRegion = 200;      // the AssetRefB, or 0
inline constexpr uint32_t kSize = 204;
inline constexpr uint32_t kAssetRefSize = 28;
inline constexpr uint32_t kCameraPosition = 644;  // Vec4 of a camera
inline constexpr uint32_t kCameraType = 988;
inline constexpr uint32_t kCameraLinked = 996;    // object of a type-8 camera
inline constexpr uint32_t kLinkedPosition = 184;  // Vec4 of that object
inline constexpr uint32_t kCameraTypeLinked = 8;
inline constexpr uint32_t kSlotDelete = 0;
}  // namespace PointListRegionNode

// The small-object link node: a resource node that brings two other small objects into the
// game state's transition and holds them on its owner.
namespace SmallObjectLinkNode {
inline constexpr uint32_t kEntryId = 52;
inline constexpr uint32_t kEntryValue = 56;
inline constexpr uint32_t kLinkKeyA = 64;
inline constexpr uint32_t kLinkVariantA = 68;
inline constexpr uint32_t kLinkKeyB = 72;
inline constexpr uint32_t kLinkVariantB = 76;
inline constexpr uint32_t kNodeIndex = 158;     // s16 of the node base
inline constexpr uint32_t kProgressIndex = 200; // s32, -1 none
inline constexpr uint32_t kLinkedA = 204;
inline constexpr uint32_t kLinkedB = 208;
inline constexpr uint32_t kHoldsA = 212;
inline constexpr uint32_t kHoldsB = 216;
inline constexpr uint32_t kSize = 220;

inline constexpr uint32_t kSmallFlags = 148;    // of a small object
inline constexpr uint32_t kSmallLinkedBy = 204;
inline constexpr uint32_t kSmallIndex = 200;    // registry index of a small object
inline constexpr uint32_t kSmallBlocked = 0x8;
inline constexpr uint32_t kSmallLinked = 0xC;
inline constexpr uint32_t kEntryWord16 = 16;    // of a progress entry
inline constexpr uint32_t kEntryFlags = 20;
inline constexpr uint32_t kEntryIdField = 24;
inline constexpr uint32_t kEntryValueField = 28;

inline constexpr uint32_t kSlotQuery25 = 25;    // of a linked small object
inline constexpr uint32_t kSlotQuery26 = 26;
inline constexpr uint32_t kSlotRelease27 = 27;
inline constexpr uint32_t kSlotEnter32 = 32;

inline constexpr uint32_t kKeyClassMask = 0x7F000000u;
inline constexpr uint32_t kPackageClass = 0x01000000u;
inline constexpr uint32_t kVariantClass = 0x05000000u;
inline constexpr uint32_t kEntryBase = 0x4A000000u;
inline constexpr uint32_t kEntryB = 0x4A00000Bu;
inline constexpr uint32_t kEntryC = 0x4A000012u;
inline constexpr uint32_t kEventLink = 5;
inline constexpr uint32_t kEventUnhold = 10;
}  // namespace SmallObjectLinkNode

// VolumeNode (516 bytes): a resource node with a world transform, an optional volume shape and
// its flags; KeyedVolumeNode (528 bytes) adds three keys of a small object to enter.
namespace VolumeNode {
inline constexpr uint32_t kPosition = 4;          // f32 x, y, z
inline constexpr uint32_t kPosY = 8;
inline constexpr uint32_t kPosZ = 12;
inline constexpr uint32_t kPlacementFlags = 32;   // bit 0x8000000: volume mode
inline constexpr uint32_t kPlacementOptions = 36; // byte: bit 0 rectangle, bit 1 entries off
inline constexpr uint32_t kWindowASource = 52;
inline constexpr uint32_t kWindowBSource = 56;
inline constexpr uint32_t kKey1Source = 60;
inline constexpr uint32_t kKey2Source = 64;
inline constexpr uint32_t kKey3Source = 68;
inline constexpr uint32_t kAngles = 132;          // f32 a, b, c
inline constexpr uint32_t kVolume = 200;          // 48-byte Volume
inline constexpr uint32_t kVolumeQuat = 216;
inline constexpr uint32_t kVolumeMatrix = 248;    // Matrix4
inline constexpr uint32_t kVolumeMatrixRow3 = 296;
inline constexpr uint32_t kShape = 312;           // 48-byte shape record
inline constexpr uint32_t kForward = 360;         // Vec4
inline constexpr uint32_t kWorld = 376;           // Matrix4
inline constexpr uint32_t kInverse = 440;         // Matrix4
inline constexpr uint32_t kWindowA = 504;         // f32
inline constexpr uint32_t kWindowB = 508;         // f32
inline constexpr uint32_t kFlags = 512;
inline constexpr uint32_t kSize = 516;
inline constexpr uint32_t kKey1 = 516;
inline constexpr uint32_t kKey2 = 520;
inline constexpr uint32_t kKey3 = 524;
inline constexpr uint32_t kKeyedSize = 528;
inline constexpr uint32_t kShapeWords = 12;
inline constexpr uint32_t kShapeSize = 48;

inline constexpr uint32_t kFlagSide = 0x01;
inline constexpr uint32_t kFlagKnown = 0x02;
inline constexpr uint32_t kFlagPrevSide = 0x04;
inline constexpr uint32_t kFlagPendingIn = 0x08;
inline constexpr uint32_t kFlagPendingOut = 0x10;
inline constexpr uint32_t kFlagRectangle = 0x20;
inline constexpr uint32_t kFlagVolume = 0x40;
inline constexpr uint32_t kFlagActivated = 0x80;
inline constexpr uint32_t kFlagEntriesOff = 0x100;
inline constexpr uint32_t kPlacementVolume = 0x8000000u;

inline constexpr uint32_t kSlotSide = 20;
inline constexpr uint32_t kSlotDispatch = 21;
inline constexpr uint32_t kSlotCrossIn = 22;
inline constexpr uint32_t kSlotCrossOut = 23;

inline constexpr uint32_t kPlacementRecordFlags = 4;  // of a placement record
inline constexpr uint32_t kDataSection = 88;      // of a package data block
inline constexpr uint32_t kSectionTable = 16;
inline constexpr uint32_t kColourBase = 0x60202060u;
inline constexpr uint32_t kColourSide = 0x20005FC0u;
inline constexpr uint32_t kColourActivated = 0x80808080u;
}  // namespace VolumeNode

// The volume nodes' linked point and activation.
namespace VolumeNodeActivation {
inline constexpr uint32_t kChildLinked = 7;       // child slot of the linked object's node
inline constexpr uint32_t kChildTarget = 0;
inline constexpr uint32_t kChildObject = 188;     // of a child node: its game object
inline constexpr uint32_t kObjectScene = 4;
inline constexpr uint32_t kMarkModel = 0x8000;    // of the placement options word
inline constexpr uint32_t kKindMarked = 6;
inline constexpr uint8_t kModelMarkBits = 0x03;   // of the model record's byte +8
inline constexpr uint32_t kSmallFlags60 = 60;
inline constexpr uint32_t kSmallState = 88;
inline constexpr uint32_t kSmallWord92 = 92;
inline constexpr uint32_t kSmallStateDone = 4;
inline constexpr uint32_t kSlotEnter32 = 32;
}  // namespace VolumeNodeActivation

// The stand-alone scene members: a RegisteredObjectScene with two more words.
namespace RegisteredObjectSceneMember {
inline constexpr uint32_t kWord380 = 380;
inline constexpr uint32_t kWord384 = 384;
inline constexpr uint32_t kSize = 388;
inline constexpr uint32_t kWord384Value = 3;
inline constexpr uint32_t kSlotForward = 3;
}  // namespace RegisteredObjectSceneMember
