// Character F: the 5,084-byte player character (kind 4) built on the character base, its own
// members from +4856 on, the base fields its own routines use, and the records around it.
#pragma once

#include <cstdint>

// The character F object: base fields by their offset in the character record (32-bit words
// unless marked), then F's own members.
namespace CharacterF {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kWord564 = 564;          // f32
inline constexpr uint32_t kLastEventId = 588;      // ID of the last animation event (class 0x16)
inline constexpr uint32_t kWord592 = 592;
inline constexpr uint32_t kParamBlock = 1020;      // the member whose address slot 83 takes
inline constexpr uint32_t kStateBlock = 1328;      // bit 0 cleared each frame
inline constexpr uint32_t kControlOwnerCount = 1336;
inline constexpr uint32_t kControlScene = 1344;
inline constexpr uint32_t kKind = 1352;
inline constexpr uint32_t kControlFlags = 1356;    // 0x10 input taken, 0x80 input given back
inline constexpr uint32_t kBehaviourFlags = 1360;
inline constexpr uint32_t kPendingReturn = 1368;   // byte
inline constexpr uint32_t kLookMode = 1504;
inline constexpr uint32_t kQueuedFlags = 1636;     // bit 0 of its low byte: a state is queued
inline constexpr uint32_t kModelMember = 1640;     // the address the model item keeps at +132
inline constexpr uint32_t kStickAngle = 1704;      // f32, two frames old
inline constexpr uint32_t kStickMagnitude = 1708;  // f32, two frames old
inline constexpr uint32_t kSmoothedStick = 1712;   // f32
inline constexpr uint32_t kSpeedResponse = 1716;   // f32, eased towards the target below
inline constexpr uint32_t kSpeedTarget = 1720;     // f32
inline constexpr uint32_t kBlendWeight = 1724;     // f32, model entry 0 reads it
inline constexpr uint32_t kFloat1728 = 1728;       // f32
inline constexpr uint32_t kForwardPush = 1732;     // f32 forward-speed factor
inline constexpr uint32_t kFloat1736 = 1736;       // f32
// State-local words: what each handler gives them.
inline constexpr uint32_t kLocal1744 = 1744;
inline constexpr uint32_t kLocal1748 = 1748;
inline constexpr uint32_t kLocal1752 = 1752;
inline constexpr uint32_t kLocal1776 = 1776;
inline constexpr uint32_t kLocal1780 = 1780;
inline constexpr uint32_t kLocal1792 = 1792;
inline constexpr uint32_t kLocal1796 = 1796;
inline constexpr uint32_t kStartFrame = 1808;
inline constexpr uint32_t kSpeedScale = 1816;      // f32
inline constexpr uint32_t kFloat1828 = 1828;       // f32
inline constexpr uint32_t kGroundNear = 1848;      // f32 ground height under the character
inline constexpr uint32_t kGroundAhead = 1852;     // f32 ground height ahead of it
inline constexpr uint32_t kWord1856 = 1856;
inline constexpr uint32_t kProbeOrigin = 1876;     // Vec4
inline constexpr uint32_t kIdleFrames = 1900;      // s32
inline constexpr uint32_t kStateCountdown = 1904;  // s32
inline constexpr uint32_t kProbePhase = 1908;      // s32
inline constexpr uint32_t kIntegrationCountdown = 1912;  // i32, run down by each integration
inline constexpr uint32_t kEventBits = 1960;       // animation-event bits of the frame
inline constexpr uint32_t kEventBitsSeen = 1964;   // the same since the animation request
inline constexpr uint32_t kChargeTime = 1968;      // f32
inline constexpr uint32_t kChargeMax = 1972;       // f32
inline constexpr uint32_t kHoldCooldown = 1976;    // f32 cool-down of the hold action
inline constexpr uint32_t kChargeState = 1980;     // s32: 1 charging, -1 ended, 0 idle
inline constexpr uint32_t kLinkedSerial = 2012;
inline constexpr uint32_t kLinkedSerialMatch = 2016;
inline constexpr uint32_t kState = 2028;
inline constexpr uint32_t kQueuedState = 2032;
inline constexpr uint32_t kRootMotion = 2084;      // Vec4
inline constexpr uint32_t kAccumA = 2100;          // Vec4
inline constexpr uint32_t kAccumB = 2116;          // Vec4
inline constexpr uint32_t kMoveVector = 2132;      // Vec4, the character's velocity
inline constexpr uint32_t kVector2148 = 2148;      // Vec4
inline constexpr uint32_t kReferencePoint = 2164;  // Vec4
inline constexpr uint32_t kPreviousRotation = 2180;  // rotation block of the previous frame
inline constexpr uint32_t kFrameRotation = 2196;     // rotation block at the frame's start
inline constexpr uint32_t kVector2228 = 2228;      // Vec4
inline constexpr uint32_t kUpAxisA = 2244;         // Vec4 (0, 1, 0, 0)
inline constexpr uint32_t kUpAxisB = 2260;
inline constexpr uint32_t kUpAxisC = 2276;
inline constexpr uint32_t kMomentum = 2292;        // Vec4
inline constexpr uint32_t kOverlayFirst = 3336;
inline constexpr uint32_t kOverlaySecond = 3340;

// Character F's own members.
inline constexpr uint32_t kCountdownA = 4856;      // f32 aimed-launch countdown
inline constexpr uint32_t kCountdownB = 4860;      // f32 charged-launch countdown
inline constexpr uint32_t kFacingTarget = 4864;    // 64-byte facing-target query record
inline constexpr uint32_t kFaderA = 4928;          // SlotFader (LinkedEntry), model slot 1
inline constexpr uint32_t kFaderB = 4964;          // SlotFader (LinkedEntry), model slot 2
inline constexpr uint32_t kOverlayItem = 5000;     // item of typed record 0x02000221, or 0
inline constexpr uint32_t kOverlayMatrix = 5004;   // Matrix4
inline constexpr uint32_t kSoundListA = 5068;      // SoundOwnerList {head, tail}
inline constexpr uint32_t kSoundListB = 5076;
inline constexpr uint32_t kSize = 5084;

inline constexpr uint32_t kKindF = 4;
inline constexpr uint32_t kLastState = 105;

// Actions of the character's action table.
inline constexpr uint32_t kAction0 = 0;
inline constexpr uint32_t kAction1 = 1;
inline constexpr uint32_t kAction3 = 3;
inline constexpr uint32_t kAction4 = 4;

// Virtual slots of the character.
inline constexpr uint32_t kSlotParams = 83;
inline constexpr uint32_t kSlotImpactValue = 32;
inline constexpr uint32_t kSlotImpact = 121;
inline constexpr uint32_t kSlotDispatch = 123;
inline constexpr uint32_t kSlotWallContact = 132;
inline constexpr uint32_t kSlotTest133 = 133;
inline constexpr uint32_t kSlotFrameA = 135;
inline constexpr uint32_t kSlotFrameB = 136;

// Behaviour events.
inline constexpr uint32_t kEventFrame = 0;
inline constexpr uint32_t kEventEnter = 1;
inline constexpr uint32_t kEventLeave = 2;

// Flag bits.
inline constexpr uint32_t kControlInputTaken = 0x10;
inline constexpr uint32_t kControlInputGiven = 0x80;
inline constexpr uint8_t kControlInputBlocked = 0x90;
inline constexpr uint32_t kEventHandOver = 0x1;
inline constexpr uint32_t kEventLaunch = 0x4000;
}  // namespace CharacterF

// The fields of the character's scene object that character F's code reads and writes.
namespace CharacterFScene {
inline constexpr uint32_t kTransformValid = 126;  // byte
inline constexpr uint32_t kPosition = 200;        // Vec4
inline constexpr uint32_t kPositionY = 204;       // f32
inline constexpr uint32_t kRotation = 216;        // 16-byte rotation block
inline constexpr uint32_t kYaw = 220;             // f32
inline constexpr uint32_t kScaleX = 232;          // f32
inline constexpr uint32_t kScaleY = 236;          // f32
inline constexpr uint32_t kScaleZ = 240;          // f32
inline constexpr uint32_t kAttachHead = 316;      // node (+4) of the first attachment, or 0
inline constexpr uint32_t kAttachNode = 4;        // the attachment lies this far before its node
inline constexpr uint32_t kMotionRecord = 328;
inline constexpr uint32_t kLocation = 340;        // u16 location code
inline constexpr uint32_t kAnimationId = 376;
inline constexpr uint32_t kWord384 = 384;
}  // namespace CharacterFScene

// The motion record the scene object links at +328, as character F's code uses it.
namespace CharacterFMotion {
inline constexpr uint32_t kFlags8 = 8;          // byte
inline constexpr uint32_t kFlags9 = 9;          // byte
inline constexpr uint32_t kFlags10 = 10;        // byte
inline constexpr uint32_t kVerticalSpeed = 124; // f32
inline constexpr uint32_t kGravity = 128;       // f32
inline constexpr uint32_t kCameraVector = 176;  // Vec4 handed to the camera
inline constexpr uint32_t kCameraWeight = 180;  // f32, its second component
inline constexpr uint32_t kLevel = 228;         // f32
inline constexpr uint32_t kFlags344 = 344;      // word
inline constexpr uint32_t kSlotInit = 1;
}  // namespace CharacterFMotion

// The model item (the scene object's first attachment) and the other items character F makes.
namespace CharacterFItem {
inline constexpr uint32_t kFlags16 = 16;        // byte; bit 0 enabled
inline constexpr uint32_t kKey = 32;
inline constexpr uint32_t kTransform = 124;     // byte
inline constexpr uint32_t kWorldValid = 126;    // byte
inline constexpr uint32_t kMatrixPointer = 132;
inline constexpr uint32_t kLocalPosition = 200; // Vec4
inline constexpr uint32_t kSlotBind = 6;
inline constexpr uint8_t kEnabled = 0x1;
}  // namespace CharacterFItem

// The facing-target query record at +4864: its +56 holds the ID of the object found ahead.
namespace CharacterFTargetRecord {
inline constexpr uint32_t kFoundId = 56;
inline constexpr uint32_t kSize = 64;
}  // namespace CharacterFTargetRecord

// Character F's fields of the GameProgressRecord: the launch meter and the launch counter, and the
// words its set-up clears.
namespace CharacterFProgress {
inline constexpr uint32_t kLaunchMeter = 44;    // f32, raised by aimed launches
inline constexpr uint32_t kLaunchCounter = 84;  // s16, lowered by charged launches
inline constexpr uint32_t kWord48 = 48;
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kDerivedClear = 0x2000;
}  // namespace CharacterFProgress

// The companion (thirteen-mode) object: the words the set-up gives it.
namespace CharacterFCompanion {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kWord1172 = 1172;
inline constexpr uint32_t kScene1180 = 1180;
}  // namespace CharacterFCompanion

// The set-up: the IDs it binds and the values it gives the items it makes.
namespace CharacterFSetup {
inline constexpr uint32_t kPackageKey = 0x01000088u;
inline constexpr uint32_t kModelRecord = 0x03000002u;
inline constexpr uint32_t kStartAnimation = 0x09000004u;
inline constexpr uint32_t kOverlayRecord = 0x02000221u;
inline constexpr uint32_t kFaderAId = 0x03000067u;
inline constexpr uint32_t kFaderBId = 0x03000066u;
inline constexpr uint32_t kFaderASlot = 1;
inline constexpr uint32_t kFaderBSlot = 2;
inline constexpr uint32_t kCompanionKey = 0x4100000Eu;
inline constexpr uint32_t kWildcardKey = 0x41000001u;
inline constexpr uint32_t kGroupMask = 0x25;
inline constexpr uint32_t kModelSlots = 3;
inline constexpr uint32_t kSlotByte = 6;
inline constexpr uint32_t kSlotHalf = 1;
inline constexpr uint8_t kTransformModel = 0x13;
inline constexpr uint8_t kTransformOverlay = 0x15;
inline constexpr uint32_t kSceneWord384 = 3;
inline constexpr uint32_t kEnsureFlags = 2;
inline constexpr uint32_t kStateFlags = 5;       // force, and no leave event
inline constexpr uint32_t kLookMode = 2;
inline constexpr uint32_t kSetupFailed = 0xFFFFFFFFu;
}  // namespace CharacterFSetup

// The behaviour dispatcher: the state's byte in the case index picks one of 39 case entries (nine
// bytes apart, from +0x39 of the dispatcher) whose address the jump table holds; the last entry
// returns at once.
namespace CharacterFDispatch {
inline constexpr uint32_t kFirstCaseOffset = 0x39;  // from the dispatcher's entry
inline constexpr uint32_t kCaseSize = 9;
inline constexpr uint32_t kHandlerCases = 38;       // cases 0..37 hand over to a handler
inline constexpr uint32_t kReturnCase = 38;
}  // namespace CharacterFDispatch

// The per-frame update and its two private steps.
namespace CharacterFFrame {
inline constexpr uint32_t kStateNoChecks = 15;
inline constexpr uint32_t kSuspendFlag = 8;         // of +1360, through Character_TestFlags
inline constexpr uint32_t kControlFrameBits = 0x0D; // set in +1356 each frame
inline constexpr uint8_t kItemClearBits = 0x0C;     // cleared in the model item's byte +124
inline constexpr uint32_t kControlLinkedTarget = 1u << 16;
inline constexpr uint32_t kCameraTargetBit = 1u << 22;
inline constexpr uint32_t kTrackSelector = 3;
inline constexpr uint32_t kTrackFlags = 3;
inline constexpr uint32_t kAngleMode = 4;
inline constexpr uint32_t kFrameDone = 2;
inline constexpr uint32_t kNoModelItem = 0xFFFFFFFFu;
// The camera and its owner.
inline constexpr uint32_t kOwnerCamera = 1208;
inline constexpr uint32_t kCameraFlags904 = 904;
// The linked object whose vector the camera looks at.
inline constexpr uint32_t kLinkedVector = 1144;  // Vec4
inline constexpr uint32_t kLinkedWeight = 1148;  // f32, its second component
// The state changes the motion record's flags ask for.
inline constexpr uint8_t kMotionFall = 0x20;      // bit 5 of byte +10
inline constexpr uint8_t kMotionSupported = 0x01; // bit 0 of byte +10
inline constexpr uint32_t kFlagsKnockA = 0x40;    // bits of the word +344
inline constexpr uint32_t kFlagsKnockB = 0x02;
inline constexpr uint32_t kFlagsTrack = 0x01;
inline constexpr uint32_t kStateFall = 73;
inline constexpr uint32_t kStateKnock = 59;
inline constexpr uint32_t kStateHeld = 9;
inline constexpr uint32_t kStateTrackFast = 32;
}  // namespace CharacterFFrame

// The ground probe: two segment casts straight down on alternate frames, from above the active
// character and from a point ahead of it, then the alignment check.
namespace CharacterFGroundProbe {
inline constexpr uint32_t kControlProbe = 0x04;      // bit of +1356
inline constexpr uint32_t kGuardBits = 0x3;
inline constexpr uint32_t kQuerySize = 196;          // the segment query record on the stack
inline constexpr uint32_t kBehaviourAligned = 0x02;  // bit of +1360
inline constexpr uint32_t kStateAligned = 40;
inline constexpr uint32_t kCameraType = 9;
inline constexpr uint32_t kCameraMode = 2;
}  // namespace CharacterFGroundProbe

// The impact record other objects hand to the character (only the fields character F uses).
namespace CharacterFImpact {
inline constexpr uint32_t kTarget = 24;  // a word and three f32, overwritten from kSource
inline constexpr uint32_t kSource = 40;  // a word and three f32
inline constexpr uint32_t kFlags = 64;
inline constexpr uint32_t kHandled = 1u << 11;
inline constexpr uint32_t kStateIgnoring = 72;
inline constexpr uint32_t kImpactCode = 0x20;
}  // namespace CharacterFImpact

// The two companion classes: a GameObject with a flags-and-counter word and an ObjectParamBlock.
namespace ParamBlockObject {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kResourceNode = 16;
inline constexpr uint32_t kFlags = 1020;      // bit 0 broken, bits 0..6 hit count, bit 8 burst model
inline constexpr uint32_t kParamBlock = 1024; // ObjectParamBlock
inline constexpr uint32_t kSize = 1168;

inline constexpr uint32_t kBroken = 0x1;
inline constexpr uint32_t kCountMask = 0x7F;
inline constexpr uint32_t kBurstModel = 0x100;
inline constexpr uint32_t kKeepLowByte = 0xFF;
inline constexpr uint32_t kSlotParams = 83;
inline constexpr uint32_t kGroupMask = 3;
inline constexpr uint32_t kItem239 = 0x02000239u;
inline constexpr uint32_t kItem235 = 0x02000235u;
inline constexpr uint32_t kNoItem = 0x02000000u;
inline constexpr int32_t kMostHits = 100;
inline constexpr uint32_t kResult = 2;
inline constexpr uint32_t kNoModel = 0xFFFFFFFFu;
inline constexpr uint32_t kCameraAiming = 3;
inline constexpr uint32_t kHitType = 0x01000088u;
inline constexpr uint32_t kHitId = 0x0400005Cu;
}  // namespace ParamBlockObject

// The ResourceNode fields the companion classes read.
namespace ParamBlockObjectNode {
inline constexpr uint32_t kSpawnType = 52;
inline constexpr uint32_t kSpawnId = 56;
inline constexpr uint32_t kBrokenItem = 68;
inline constexpr uint32_t kHits = 72;
inline constexpr uint32_t kDebris = 76;
}  // namespace ParamBlockObjectNode

// The camera fields the view selection reads.
namespace ParamBlockObjectCamera {
inline constexpr uint32_t kOwnerCamera = 1208;
inline constexpr uint32_t kViewValid = 916;
inline constexpr uint32_t kType = 988;
}  // namespace ParamBlockObjectCamera

// The 68-byte debris record the burst hands to the record pool.
namespace DebrisRecord {
inline constexpr uint32_t kPosition = 0;   // Vec4
inline constexpr uint32_t kFloat32 = 32;
inline constexpr uint32_t kFloat36 = 36;
inline constexpr uint32_t kScale = 40;
inline constexpr uint32_t kFloat44 = 44;
inline constexpr uint32_t kHeading = 48;
inline constexpr uint32_t kSpin = 52;
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kSecondaryId = 60;
inline constexpr uint32_t kCount = 64;     // u16
inline constexpr uint32_t kKind = 66;      // u16
inline constexpr uint32_t kSize = 68;
inline constexpr uint32_t kSpinBits = 0x3EA0D97Cu;  // 0.31415927
inline constexpr uint16_t kKindValue = 2;
}  // namespace DebrisRecord

// The stick steering: the camera's view angle and the rates a handler usually passes.
namespace CharacterFSteer {
inline constexpr uint32_t kCameraViewAngle = 564;  // f32 radians
inline constexpr float kSmoothTime = 0.1f;
inline constexpr float kMovingRate = 0.06283186f;  // 2 pi / 100
inline constexpr float kStandingRate = 0.20943952f;  // 2 pi / 30
inline constexpr float kHeadingRateA = 0.15f;
}  // namespace CharacterFSteer

// The launch readiness tests: the facing-target query's arguments.
namespace CharacterFLaunchTest {
inline constexpr uint32_t kTargetMask = 0x801;
inline constexpr uint32_t kTargetMode = 4;
inline constexpr float kTargetRange = 100.0f;
inline constexpr float kTargetCosine = 0.975f;
inline constexpr uint32_t kRotateMode = 4;
inline constexpr int32_t kChargePhase = 1;
inline constexpr int32_t kCharging = 1;
inline constexpr int32_t kChargeEnded = -1;
}  // namespace CharacterFLaunchTest

// The launch event step and the cursor entry.
namespace CharacterFCursor {
inline constexpr uint32_t kSlotDescriptor = 0;
inline constexpr uint32_t kSlotActivate = 60;
inline constexpr uint32_t kBehaviourActivated = 0x2;  // bit of +1360
inline constexpr int32_t kProgressValue = 10000;
inline constexpr uint32_t kLaunchHand = 0;
inline constexpr uint32_t kQueuedForce = 1;
}  // namespace CharacterFCursor

// The charged launch: the attachment points it starts from and the object and flag it makes.
namespace CharacterFLaunch {
inline constexpr uint32_t kPointHand0 = 0x10000035u;
inline constexpr uint32_t kPointHand1 = 0x10000036u;
inline constexpr uint32_t kObjectKind = 0x410000A8u;
inline constexpr uint32_t kWildcardKey = 0x41000001u;
inline constexpr uint32_t kProgressFlag = 0x4400018Du;
inline constexpr uint32_t kPointRecordSize = 48;  // position, then scale and rotation
inline constexpr uint32_t kLaunchedFlags = 1024;  // of the created object; bit 0 set
inline constexpr float kCountdown = 60.0f;
inline constexpr float kFlatUp = 0.5f;
}  // namespace CharacterFLaunch

// The aimed launch at the facing target.
namespace CharacterFAimedLaunch {
inline constexpr uint32_t kObjectKind = 0x410000A4u;
inline constexpr uint32_t kEffectType = 0x01000088u;
inline constexpr uint32_t kEffectId = 0x0400006Au;
inline constexpr float kCountdown = 20.0f;
inline constexpr float kMeterCeiling = 900.0f;
inline constexpr uint32_t kValueVectorSize = 16;
}  // namespace CharacterFAimedLaunch

// The short animation states: their animations and spawned objects.
namespace CharacterFShortStates {
inline constexpr uint32_t kAnimPassive = 0x09000021u;
inline constexpr uint32_t kAnimTimed = 0x090000EAu;
inline constexpr uint32_t kAnimCursor = 0x09000054u;
inline constexpr uint32_t kAnimEffect = 0x090000E3u;
inline constexpr uint32_t kSpawnType = 0x01000040u;
inline constexpr uint32_t kEffectId = 0x0400003Eu;
inline constexpr int32_t kTimedFrames = 100;
inline constexpr int32_t kCounterDrop = 32;
inline constexpr uint32_t kState5Limit = 15;
inline constexpr uint8_t kMotionHold = 0x2;       // bit of the motion record's byte +8
inline constexpr uint32_t kBehaviourClear = 0x3;  // bits of +1360 cleared on a return
inline constexpr float kHeldValue = 60.0f;        // +1828 while the state lasts
}  // namespace CharacterFShortStates

// The hand-over and scale-relax states.
namespace CharacterFHandover {
inline constexpr uint32_t kAnimHandover = 0x09000028u;
inline constexpr uint32_t kFromState = 44;
inline constexpr uint32_t kShortcutState = 101;
inline constexpr uint32_t kNextState = 46;
inline constexpr uint32_t kFallState = 5;
inline constexpr uint32_t kShortcutAnims[3] = {0x0900007Cu, 0x09000118u, 0x09000120u};
inline constexpr uint32_t kWindowMotion = 0x4;  // bits of +1964
inline constexpr uint32_t kWindowInput = 0x8;
inline constexpr uint32_t kConsumed[4] = {0, 3, 4, 1};
inline constexpr float kHeldValue = 60.0f;
}  // namespace CharacterFHandover

namespace CharacterFScaleRelax {
inline constexpr uint32_t kAnimRelax = 0x09000124u;
inline constexpr uint32_t kAnimTakeOver = 0x09000113u;
inline constexpr uint32_t kFactorY = 1744;  // f32, to the scene object's +236
inline constexpr uint32_t kFactorX = 1748;  // f32, to +232
inline constexpr uint32_t kFactorZ = 1752;  // f32, to +240
inline constexpr uint32_t kWindow = 0x8;    // bit of +1964
inline constexpr float kTrackValue = 0.1f;
}  // namespace CharacterFScaleRelax

// The airborne and landing states.
namespace CharacterFAirStates {
inline constexpr uint32_t kAnimAirborne = 0x0900020Eu;
inline constexpr uint32_t kAnimFall = 0x09000005u;
inline constexpr uint32_t kAnimHeavy = 0x09000020u;
inline constexpr uint32_t kAnimLandAfterFall = 0x0900010Cu;
inline constexpr uint32_t kAnimLand = 0x0900001Fu;
inline constexpr uint32_t kStateHeavyLanding = 7;
inline constexpr uint32_t kStateLanding = 6;
inline constexpr uint32_t kStatePoint = 32;
inline constexpr uint32_t kSpawnType = 0x01000040u;
inline constexpr uint32_t kEffectOriented = 0x04000186u;
inline constexpr uint32_t kEffectPlain = 0x0400003Cu;
inline constexpr uint32_t kEventLanded = 0x400;
inline constexpr uint32_t kLandEventId = 0x1600001Eu;
inline constexpr uint32_t kAccumAZ = 2108;         // f32, the third component of accumulator A
inline constexpr uint32_t kReferenceY = 2168;      // f32, the second component of the reference point
inline constexpr uint32_t kSquash = 1744;          // f32 whose address model entry 0 keeps
inline constexpr float kWallHeight = 1.5f;
inline constexpr float kStopLimit = 0.18f;
inline constexpr uint32_t kState5Limit = 15;
}  // namespace CharacterFAirStates

// The high-jump state.
namespace CharacterFHighJump {
inline constexpr uint32_t kAnimRise = 0x09000033u;
inline constexpr uint32_t kAnimApex = 0x09000032u;
inline constexpr uint32_t kAnimFall = 0x09000034u;
inline constexpr uint32_t kEndEvent = 0x16000010u;
inline constexpr uint32_t kSpawnType = 0x01000040u;
inline constexpr uint32_t kEffectId = 0x0400005Cu;
inline constexpr float kJumpHeight = 2.5f;
inline constexpr uint32_t kTakeOffHeight = 1748;  // f32
inline constexpr uint32_t kStateOverhead = 66;
inline constexpr uint32_t kStateEnd = 104;
inline constexpr uint32_t kStateLedge = 12;
inline constexpr uint32_t kStateLanding = 10;
inline constexpr uint32_t kStateFall = 73;
inline constexpr uint8_t kMotionFall = 0x20;  // bit of the motion record's byte +10
inline constexpr float kLandingCap = 0.75f;
}  // namespace CharacterFHighJump

// The level-marker state: the level captured on entry and the two markers kept on it.
namespace CharacterFLevelMarker {
inline constexpr uint32_t kLevel = 1744;        // f32
inline constexpr uint32_t kEntrySpeed = 1752;   // f32
inline constexpr uint32_t kBelow = 1776;        // bit 0: the character has been below the level
inline constexpr uint32_t kRepeats = 1780;
inline constexpr uint32_t kFirstMarker = 1792;  // serial ID
inline constexpr uint32_t kSecondMarker = 1796; // serial ID
inline constexpr uint32_t kVelocityX = 2132;    // f32
inline constexpr uint32_t kVelocityZ = 2140;    // f32
inline constexpr uint32_t kAnimEnd = 0x09000169u;
inline constexpr uint32_t kAnimStart = 0x0900016Au;
inline constexpr uint32_t kSpawnType = 0x01000040u;
inline constexpr uint32_t kFirstId = 0x0400007Du;
inline constexpr uint32_t kSecondId = 0x040000B0u;
inline constexpr uint32_t kRepeatCount = 4;
inline constexpr int32_t kCountdown = 100;
inline constexpr int32_t kCounterDrop = 32;
inline constexpr uint32_t kBehaviourHeld = 0x1;  // bit of +1360 while the state lasts
inline constexpr uint32_t kRiseLimitBits = 0x3DCCCCCDu;  // 0.1
inline constexpr uint32_t kSinkLimitBits = 0xBE99999Au;  // -0.3
}  // namespace CharacterFLevelMarker
