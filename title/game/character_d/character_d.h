// Character D: the fields of its character object, of its model record (the record that carries
// its motion along the level's paths) and of the 96-byte movement blocks of that record.
#pragma once

#include <cstdint>

// Character D's object (5,012 bytes over the character base): the base fields its routines use
// and its own fields from +4856 on. 32-bit words unless marked.
namespace CharacterD {
inline constexpr uint32_t kSize = 5012;
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kFloat564 = 564;           // f32, 1.0 after set-up
inline constexpr uint32_t kParamBlock = 1020;        // member handed to virtual slot 83
inline constexpr uint32_t kKind = 1352;
inline constexpr uint32_t kControlFlags = 1356;      // 0x10 suspends the normal-mode step
inline constexpr uint32_t kBehaviourFlags = 1360;    // 0x2 camera type 9 requested
inline constexpr uint32_t kFreeMode = 1368;          // byte
inline constexpr uint32_t kHitRecord = 1528;         // 13 words, CharacterDHitRecord
inline constexpr uint32_t kStickAngle = 1704;        // f32
inline constexpr uint32_t kStickMagnitude = 1708;    // f32, filtered
inline constexpr uint32_t kQueryMaskB = 2020;
inline constexpr uint32_t kQueryMaskA = 2024;
inline constexpr uint32_t kState = 2028;
inline constexpr uint32_t kVector2132 = 2132;        // 4 x f32
inline constexpr uint32_t kFramePosition = 2164;     // 4 x f32, position at the frame's start
inline constexpr uint32_t kUpVectorA = 2244;         // 4 x f32
inline constexpr uint32_t kUpVectorB = 2260;
inline constexpr uint32_t kUpVectorC = 2276;
inline constexpr uint32_t kOverlay = 3336;           // CharacterDOverlayObject, or 0
inline constexpr uint32_t kQueryResult = 3360;       // hit kind of the last query
inline constexpr uint32_t kReferencePoint = 4856;    // 4 x f32
inline constexpr uint32_t kJumpArmed = 4872;         // byte
inline constexpr uint32_t kGroundDistance = 4876;    // f32
inline constexpr uint32_t kHoldTimer = 4880;         // f32
inline constexpr uint32_t kPart1 = 4884;
inline constexpr uint32_t kPart2 = 4888;
inline constexpr uint32_t kPart3 = 4892;
inline constexpr uint32_t kRampSpeed = 4896;         // f32
inline constexpr uint32_t kRampTimer = 4900;         // f32; the gauge in mode 1
inline constexpr uint32_t kCompanionSerial = 4904;   // s32
inline constexpr uint32_t kModelRecord = 4908;
inline constexpr uint32_t kSoundsMuted = 4912;       // byte
inline constexpr uint32_t kSoundListA7 = 4916;       // sound lists: {first, last}
inline constexpr uint32_t kSoundListA8 = 4924;
inline constexpr uint32_t kSoundListBlock92 = 4932;
inline constexpr uint32_t kSoundListBlock84 = 4940;
inline constexpr uint32_t kSoundListSpare = 4948;
inline constexpr uint32_t kSoundListAction = 4956;
inline constexpr uint32_t kSoundListSize = 8;
inline constexpr uint32_t kSoundRequest = 4964;      // byte
inline constexpr uint32_t kMode = 4968;
inline constexpr uint32_t kApproachTarget = 4972;    // 4 x f32
inline constexpr uint32_t kMode1Rate = 4988;         // f32
inline constexpr uint32_t kHeading = 4992;           // f32
inline constexpr uint32_t kBlendLevel = 4996;        // f32
inline constexpr uint32_t kStickBlockTimer = 5000;   // CountdownTimer
inline constexpr uint32_t kPlacementHeight = 5008;   // f32

inline constexpr uint32_t kKindD = 6;

// Mode word bits.
inline constexpr uint32_t kModePath = 0x1;
inline constexpr uint32_t kModeApproach = 0x2;
inline constexpr uint32_t kModeGaugeFull = 0x8;
inline constexpr uint32_t kModePlacedWithAngles = 0x40;

// Flag bits of +1356 and +1360.
inline constexpr uint32_t kControlSuspended = 0x10;
inline constexpr uint32_t kBehaviourCamera9 = 0x2;

// Virtual slots of the character that its own code calls.
inline constexpr uint32_t kSlotInitActions = 37;
inline constexpr uint32_t kSlotInitParams = 83;
inline constexpr uint32_t kSlot126 = 126;
inline constexpr uint32_t kSlot127 = 127;
inline constexpr uint32_t kSlotFrameEnd = 136;

inline constexpr uint32_t kBit11 = 1u << 11;
}  // namespace CharacterD

// The screen overlay object a character may hold at +3336.
namespace CharacterDOverlayObject {
inline constexpr uint32_t kWord88 = 88;
inline constexpr uint32_t kWord92 = 92;
inline constexpr uint32_t kKeepValue = 4;   // +88 = 4 with +92 set: the overlay is not closed
inline constexpr uint32_t kSlotClose = 5;
inline constexpr uint32_t kSlotDelete = 28;
}  // namespace CharacterDOverlayObject

// The game state's in-game screen object: the gauge fields character D writes.
namespace CharacterDGauge {
inline constexpr uint32_t kValue = 572;     // f32
inline constexpr uint32_t kOn = 580;        // byte, 1 = on
inline constexpr uint32_t kOff = 581;       // byte, 1 = off
inline constexpr uint32_t kWord612 = 612;
}  // namespace CharacterDGauge

// CharacterDMoveBlock: a 96-byte movement entry (the model record's table and current block).
namespace CharacterDMoveBlock {
inline constexpr uint32_t kId = 0;             // typed ID, class 0x06
inline constexpr uint32_t kParams = 4;         // 10 x f32 move parameters
inline constexpr uint32_t kParamCount = 10;
inline constexpr uint32_t kRampTarget = 20;    // f32 parameter replaced by +72 in the speed ramp
inline constexpr uint32_t kSpeedA = 28;        // f32 parameters scaled by the stick magnitude
inline constexpr uint32_t kSpeedB = 32;
inline constexpr uint32_t kScaleA = 36;        // f32 parameters scaled by the block scaling
inline constexpr uint32_t kScaleB = 40;
inline constexpr uint32_t kJumpArg = 44;
inline constexpr uint32_t kStickFactor = 48;   // f32
inline constexpr uint32_t kSteerSpeed = 52;    // f32
inline constexpr uint32_t kBaseSpeed = 56;     // f32
inline constexpr uint32_t kBumpDistance = 60;  // f32
inline constexpr uint32_t kBumpLow = 64;       // f32
inline constexpr uint32_t kBumpHigh = 68;      // f32
inline constexpr uint32_t kRampValue = 72;
inline constexpr uint32_t kWord76 = 76;
inline constexpr uint32_t kFloat80 = 80;       // f32, scaled at load
inline constexpr uint32_t kLoopSoundB = 84;    // sound list +4940
inline constexpr uint32_t kImpactSound = 88;
inline constexpr uint32_t kLoopSoundA = 92;    // sound list +4932
inline constexpr uint32_t kSize = 96;
inline constexpr uint32_t kWords = 24;
inline constexpr uint32_t kBlendedId = 0x06000000u;
}  // namespace CharacterDMoveBlock

// CharacterDModelRecord: 616 bytes over the engine's model-record base.
namespace CharacterDModelRecord {
inline constexpr uint32_t kSize = 616;
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kFlags = 8;              // byte
inline constexpr uint32_t kWord68 = 68;
inline constexpr uint32_t kPosition = 88;          // 4 x f32
inline constexpr uint32_t kPublished = 104;        // 4 x f32
inline constexpr uint32_t kVelocity = 120;         // 4 x f32
inline constexpr uint32_t kUp = 136;               // 4 x f32
inline constexpr uint32_t kOrientation = 168;      // quaternion
inline constexpr uint32_t kTurn = 184;             // quaternion
inline constexpr uint32_t kQuat200 = 200;          // quaternion
inline constexpr uint32_t kJumpImpulse = 216;      // f32
inline constexpr uint32_t kRiseLimit = 224;        // f32
inline constexpr uint32_t kMoveParams = 228;       // 10 x f32
inline constexpr uint32_t kTimeAccum = 332;        // f32
inline constexpr uint32_t kTimeStep = 336;         // f32
inline constexpr uint32_t kBaseFlags = 340;
inline constexpr uint32_t kOnGround = 346;         // byte
inline constexpr uint32_t kEntryCount = 348;       // s32
inline constexpr uint32_t kEntries = 352;          // CharacterDMoveBlock array
inline constexpr uint32_t kBlock = 356;            // the current CharacterDMoveBlock
inline constexpr uint32_t kContactTimer = 452;     // CountdownTimer
inline constexpr uint32_t kContactsEnabled = 476;  // byte
inline constexpr uint32_t kJumpHeight = 480;       // f32
inline constexpr uint32_t kJumpSpeed = 484;        // f32
inline constexpr uint32_t kGravity = 488;          // f32
inline constexpr uint32_t kFallSpeed = 492;        // f32
inline constexpr uint32_t kFollower = 496;         // PathFollower (92 bytes), or 0
inline constexpr uint32_t kStopPending = 504;      // byte
inline constexpr uint32_t kPathSlots = 508;        // 5 typed path IDs
inline constexpr uint32_t kPathSlotCount = 5;
inline constexpr uint32_t kStartPoint = 528;       // 4 x f32
inline constexpr uint32_t kAdvancedPoint = 544;    // 4 x f32
inline constexpr uint32_t kOffset = 560;           // 4 x f32
inline constexpr uint32_t kRestPoint = 576;        // 4 x f32
inline constexpr uint32_t kPathsLocked = 592;      // byte
inline constexpr uint32_t kFacing = 596;           // 4 x f32
inline constexpr uint32_t kJumpRemembered = 612;   // byte

inline constexpr uint8_t kFlagPath0 = 0x1;
inline constexpr uint8_t kFlagPath1 = 0x2;
inline constexpr uint32_t kBaseFlag0 = 0x1;
inline constexpr uint32_t kBaseFlag2 = 0x4;
inline constexpr uint32_t kNoPathId = 0x0B000000u;
inline constexpr uint32_t kGravityBits = 0xBC8B4396u;  // -0.017

// Virtual slots that other routines call.
inline constexpr uint32_t kSlotSetVector = 15;
inline constexpr uint32_t kSlotGetVelocity = 16;
inline constexpr uint32_t kSlotSetDirection = 19;
inline constexpr uint32_t kSlotSetPosition = 20;
inline constexpr uint32_t kSlotJump = 21;
}  // namespace CharacterDModelRecord

// The path follower of the model record: a PathFollower extended to 92 bytes with an expired
// CountdownTimer at +60.
namespace CharacterDFollower {
inline constexpr uint32_t kTimer = 60;
inline constexpr uint32_t kSize = 92;
}  // namespace CharacterDFollower

// A class's type descriptor: word +12 is the creator.
namespace CharacterDTypeDescriptor {
inline constexpr uint32_t kParent = 0;
inline constexpr uint32_t kCreator = 12;
}  // namespace CharacterDTypeDescriptor

// The scene-object words of character D's scene object beyond the common scene node.
namespace CharacterDScene {
inline constexpr uint32_t kLocation = 340;     // u16 location code
inline constexpr uint32_t kAnimationId = 376;
inline constexpr uint32_t kWord384 = 384;
inline constexpr uint32_t kGroupMask = 0x25;   // groups 0, 2 and 5
inline constexpr uint32_t kWord384Value = 2;
inline constexpr uint32_t kStartAnimation = 0x09000004u;
}  // namespace CharacterDScene

// The settings block's fields that character D reads and writes.
namespace CharacterDSettings {
inline constexpr uint32_t kControlLayout = 84;   // byte
inline constexpr uint32_t kModelCreated = 166;   // byte
inline constexpr uint32_t kTuningParams = 168;   // ten words: the block's move parameters
inline constexpr uint32_t kTuningJumpArg = 208;
inline constexpr uint32_t kTuningStickFactor = 212;
inline constexpr uint32_t kTuningSteerSpeed = 216;
inline constexpr uint32_t kTuningBaseSpeed = 220;
inline constexpr uint32_t kTuningBumpLow = 236;
inline constexpr uint32_t kTuningBumpHigh = 240;
inline constexpr uint32_t kTuningBumpDistance = 244;
inline constexpr uint32_t kMode1TargetA = 252;   // f32
inline constexpr uint32_t kMode1TargetB = 256;   // f32
inline constexpr uint32_t kPadShortcuts = 260;   // byte
inline constexpr uint32_t kPathStep = 261;       // byte
}  // namespace CharacterDSettings

// Character D's set-up: keys, variants and slots.
namespace CharacterDSetup {
inline constexpr uint32_t kPackageKey = 0x010000A8u;
inline constexpr uint32_t kPart3Id = 0x0300003Cu;
inline constexpr uint32_t kPart1Variant = 0x02000093u;
inline constexpr uint32_t kPart2Variant = 0x02000092u;
inline constexpr uint32_t kPlaceEntry = 0x0600000Du;
inline constexpr uint32_t kPathEntry = 0x0600004Eu;
inline constexpr uint32_t kProgressFlags[] = {0x44000137u, 0x44000138u, 0x44000139u, 0x4400013Au};
inline constexpr uint32_t kPart3Slots = 3;
inline constexpr uint32_t kPart3SlotValue = 6;
inline constexpr uint32_t kPart3SlotHalf = 1;
inline constexpr uint32_t kRotationOrderArgMask = 0xFF;
inline constexpr uint32_t kCameraPlace = 11;
inline constexpr uint32_t kCameraHold = 9;
inline constexpr uint32_t kCameraModeCopy = 1;
inline constexpr uint32_t kCameraModePlain = 2;
inline constexpr uint32_t kCameraFlags = 904;
inline constexpr uint32_t kCameraFlagPlaced = 0x4;
inline constexpr uint32_t kCameraSlotRefresh = 16;
inline constexpr uint32_t kCameraHeading = 564;  // f32
inline constexpr uint32_t kPlacementFrames = 2;
inline constexpr uint32_t kResultOk = 2;
inline constexpr uint32_t kResultFailed = 0xFFFFFFFFu;
}  // namespace CharacterDSetup

// The per-frame update's pad shortcuts and camera hold.
namespace CharacterDFrame {
inline constexpr uint32_t kShortcutPathButton = 0x1;   // port 0, newly pressed
inline constexpr uint32_t kShortcutLeaveButton = 0x2;  // active port, newly pressed
inline constexpr uint32_t kLeaveValue = 0x4A000000u;
inline constexpr uint32_t kSceneSlotUpdate = 4;
inline constexpr uint32_t kResult = 2;
}  // namespace CharacterDFrame

// Character D's object query: its kind, the sub-object slot that answers it and the reactions.
namespace CharacterDQuery {
inline constexpr uint32_t kKind = 0x10000030u;
inline constexpr uint32_t kWord56 = 0xFFFFFFFFu;
inline constexpr uint32_t kStopAtFirst = 1;
inline constexpr uint32_t kSlotAsk = 48;
inline constexpr uint32_t kSoundVolume = 0x3F800000u;  // 1.0
inline constexpr uint32_t kSoundRange = 0x42C80000u;   // 100.0
inline constexpr uint32_t kSoundWord5 = 90;
inline constexpr uint32_t kSoundWord6 = 0;
inline constexpr uint32_t kRumbleStrength = 64;
inline constexpr uint32_t kRumbleDuration = 50;
inline constexpr uint32_t kHitState = 38;
inline constexpr uint32_t kReactRumble = 1;  // +3360 = 1
inline constexpr uint32_t kReactState2 = 2;  // +3360 = 2 or 4
inline constexpr uint32_t kReactState4 = 4;
}  // namespace CharacterDQuery

// The normal-mode step: buttons, masks, states and values.
namespace CharacterDNormal {
inline constexpr uint32_t kScaleButtons = 0x408000;
inline constexpr uint32_t kRampButtons = 0x104000;
inline constexpr uint32_t kJumpButton = 0x2000;
inline constexpr uint32_t kStateIdle = 1;
inline constexpr uint32_t kStateScaled = 17;
inline constexpr uint32_t kMaskA = 2;
inline constexpr uint32_t kMaskMove = 1u << 18;
inline constexpr uint32_t kMaskScaled = 0x100;
inline constexpr uint32_t kPathMagnitudeBits = 0x3F333333u;  // 0.7
inline constexpr uint32_t kCameraSound = 0x1AF000F7u;
inline constexpr uint32_t kRampEffect = 0x0400003Cu;
inline constexpr float kRiseLimit = 0.5f;
inline constexpr float kRampCap = 20.0f;
inline constexpr uint32_t kSpawnOwner = 0;
inline constexpr float kSpawnValue = 1.0f;
}  // namespace CharacterDNormal

// The mode-1 step: targets, divisors, the gauge and its buttons.
namespace CharacterDMode1 {
inline constexpr uint32_t kTargetSlowBits = 0x3E3851ECu;  // 0.18
inline constexpr uint32_t kTargetFastBits = 0x3ECCCCCDu;  // 0.4
inline constexpr float kDivisor = 40.0f;
inline constexpr float kQuickDivisor = 10.0f;
inline constexpr float kGaugeFull = 120.0f;
inline constexpr float kGaugeShownMax = 100.0f;
inline constexpr uint32_t kGaugeButtons = 0x104000;
inline constexpr uint32_t kBoostButtons = 0x408000;
inline constexpr uint32_t kEffect = 0x0400003Cu;
}  // namespace CharacterDMode1

// The path section that the path step searches: a header {s16 count, +4 self-relative offset of
// the table} and 80-byte entries.
namespace CharacterDPathSection {
inline constexpr uint32_t kCount = 0;       // s16
inline constexpr uint32_t kTableOffset = 4;
inline constexpr uint32_t kEntryId = 0;
inline constexpr uint32_t kEntryFlags = 16;
inline constexpr uint32_t kEntrySize = 80;
inline constexpr uint32_t kFlagMarked = 0x100;
inline constexpr uint32_t kCurrentPackage = 0xFFFF;
inline constexpr uint32_t kFarthestBits = 0x7F7FFFFFu;
inline constexpr float kAdvance = 0.25f;
inline constexpr float kFloorMagnitude = 0.5f;
}  // namespace CharacterDPathSection

// The jump and the travel bump.
namespace CharacterDJump {
inline constexpr uint32_t kProbeRecordSize = 208;   // the segment query record on the stack
inline constexpr float kProbeDown = -10.0f;
inline constexpr uint32_t kFarthestBits = 0x7F7FFFFFu;
inline constexpr uint32_t kJumpWord = 1;
inline constexpr uint32_t kJumpGrounded = 1;
inline constexpr uint32_t kJumpAirborne = 0;
inline constexpr uint32_t kBumpSpacing = 2;
inline constexpr uint32_t kRumbleDuration = 1;
inline constexpr float kStrengthMax = 255.0f;
}  // namespace CharacterDJump

// The held action: buttons, variants, emitters and the companion.
namespace CharacterDAction {
inline constexpr uint32_t kActionButtons = 0x408000;
inline constexpr uint32_t kCancelButtons = 0x104000;
inline constexpr uint32_t kVariantOn = 0x020002C0u;
inline constexpr uint32_t kVariantOff = 0x02000093u;
inline constexpr uint32_t kEmitterKey = 0x19000007u;
inline constexpr uint32_t kEmitterWord = 0xFFFFFFFFu;
inline constexpr uint32_t kEmitterCount = 5;
inline constexpr uint32_t kCompanionKind = 0x04000291u;
inline constexpr float kBlendTarget = 0.3f;
inline constexpr float kEdgeOut = 1.4f;
inline constexpr float kEdgeDown = -0.5f;
inline constexpr uint32_t kOwnerFlags = 116;    // CameraOwner word
inline constexpr uint32_t kOwnerFlagAction = 0x8;
inline constexpr uint32_t kOwnerBlend = 248;    // CameraOwner f32
inline constexpr uint32_t kCompanionFlags = 552;
inline constexpr uint32_t kCompanionMarked = 0x20;
inline constexpr uint32_t kSerial = 8;          // a registered object's serial ID
inline constexpr uint32_t kPartPackageRef = 28; // model part: its package reference
inline constexpr uint32_t kAttachmentWord = 28; // the first attachment's word handed to the spawn
inline constexpr uint32_t kSlotSetVariant = 6;
}  // namespace CharacterDAction

// The model orientation step: the scene-node transform flags it writes into the parts.
namespace CharacterDOrientation {
inline constexpr uint8_t kTransformFlags = 3;  // rotation and scale in use
inline constexpr uint8_t kBodyRotationMode = 0;
inline constexpr uint8_t kAngleRotationMode = 5;
inline constexpr uint32_t kEulerOrder = 5;
inline constexpr uint32_t kGateFlags = 3;
}  // namespace CharacterDOrientation

// Character D's sounds.
namespace CharacterDSounds {
inline constexpr uint32_t kBank = 0x1AE00027u;
inline constexpr uint32_t kSoundA7 = 0x1AF000A7u;
inline constexpr uint32_t kSoundA8 = 0x1AF000A8u;
inline constexpr uint32_t kSoundAction = 0x1AF006CBu;
inline constexpr uint32_t kForce = 1;
inline constexpr uint32_t kRequestValue = 100;
inline constexpr float kValueAMax = 100.0f;
inline constexpr float kValueBMax = 17000.0f;
inline constexpr float kValueCMax = 10000.0f;
}  // namespace CharacterDSounds

// The point approach and the part rotations.
namespace CharacterDApproach {
inline constexpr uint32_t kRotationMode = 2;  // three angles, the order of mode 2
inline constexpr float kRiseLimitJump = 10.0f;
inline constexpr float kRiseLimitAfter = 0.5f;
inline constexpr float kJumpImpulse = 0.7f;
inline constexpr uint32_t kJumpWord = 1;
inline constexpr uint32_t kJumpFlag = 1;
inline constexpr float kStepDivisor = 20.0f;
inline constexpr float kStepMax = 0.2f;
inline constexpr float kSpeed = 1.0f;
inline constexpr uint32_t kLowestBits = 0xFF7FFFFFu;
}  // namespace CharacterDApproach

// A contact entry of a contact query as the surface tilt reads it (68 bytes).
namespace CharacterDContact {
inline constexpr uint32_t kNormal = 0;          // 4 x f32
inline constexpr uint32_t kPoint = 32;          // 4 x f32
inline constexpr uint32_t kSurfaceTable = 48;   // 10-byte surface records
inline constexpr uint32_t kSurfaceIndex = 60;   // u16
inline constexpr uint32_t kFlags = 62;          // byte
inline constexpr uint32_t kSize = 68;
inline constexpr uint32_t kSurfaceRecordSize = 10;
inline constexpr uint8_t kSurfaceTilts = 0x20;
inline constexpr uint8_t kFlagFlipped = 0x80;
inline constexpr float kProbeRadius = 5.0f;
inline constexpr uint32_t kPrepareWord = 4;
inline constexpr float kTiltDivisor = 10.0f;
inline constexpr float kTiltMax = 0.1f;
}  // namespace CharacterDContact

// The model record's path transfers and jump start.
namespace CharacterDTransfer {
inline constexpr uint32_t kSlotDefault = 0;
inline constexpr uint32_t kSlotPositive = 1;
inline constexpr uint32_t kSlotNegative = 2;
inline constexpr uint32_t kAdvanceWord = 0;
inline constexpr uint32_t kFollowerFlags = 0;
inline constexpr uint32_t kFollowerStart = 1;
inline constexpr uint32_t kJumpSound = 0x1AF000A6u;
inline constexpr float kJumpExtra = 0.05f;
}  // namespace CharacterDTransfer

// CrossingGate: 1,032 bytes over the game-object base.
namespace CrossingGate {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kPlacement = 16;
inline constexpr uint32_t kAction = 1020;
inline constexpr uint32_t kSlotMask = 1024;
inline constexpr uint32_t kMessages = 1028;
inline constexpr uint32_t kSize = 1032;
inline constexpr uint32_t kSlotForward = 121;
inline constexpr uint32_t kSlotBackward = 122;
inline constexpr uint32_t kSlotInit = 37;
inline constexpr uint32_t kActionCount = 6;
inline constexpr uint32_t kIgnoredMessage = 0x16000022u;
inline constexpr uint32_t kMessageSound = 0x1AF0015Eu;
inline constexpr uint32_t kResultDone = 2;
inline constexpr uint32_t kResultNoRecord = 0xFFFFFFFFu;
inline constexpr uint32_t kRotationMode = 4;
}  // namespace CrossingGate

// The crossing gate's placement record.
namespace CrossingGatePlacement {
inline constexpr uint32_t kSlotMask = 36;
inline constexpr uint32_t kRadius = 52;      // f32
inline constexpr uint32_t kAction = 60;
inline constexpr uint32_t kPaths = 64;       // five path IDs
inline constexpr uint32_t kEvent = 84;
inline constexpr uint32_t kRotation = 132;   // three f32
}  // namespace CrossingGatePlacement

// The chain from a contact to the key of its surface, and the impact feedback.
namespace CharacterDSurfaceChain {
inline constexpr uint32_t kContactSurface = 48;  // pointer to the u16 surface index
inline constexpr uint32_t kContactObject = 52;   // the contacted object
inline constexpr uint32_t kObjectModel = 64;
inline constexpr uint32_t kModelResource = 76;
inline constexpr uint32_t kResourcePackage = 36;
inline constexpr uint32_t kPackageSurfaces = 72;
inline constexpr uint32_t kSurfaceChunks = 8;
inline constexpr uint32_t kChunkShift = 6;        // 64 records per chunk
inline constexpr uint32_t kChunkMask = 63;
inline constexpr uint32_t kRecordSize = 80;
inline constexpr uint32_t kRecordKey = 24;
inline constexpr uint32_t kRumbleDuration = 3;
inline constexpr float kStrengthMax = 255.0f;
inline constexpr float kSelectMax = 100.0f;
inline constexpr uint32_t kLowVolume = 0;
inline constexpr uint32_t kHighVolume = 100;
}  // namespace CharacterDSurfaceChain

// The model record's class: the movement table's package entry and the jump impulse.
namespace CharacterDModelClass {
inline constexpr uint32_t kTableKey = 0x010000A8u;
inline constexpr uint32_t kTableEntry = 0x14000014u;
inline constexpr uint32_t kLoadedParam0Bits = 0x3FC00000u;  // 1.5
inline constexpr uint32_t kJumpSound = 0x1AF000A6u;
inline constexpr float kContactPause = 0.5f;
inline constexpr uint32_t kZeroedWords = 12;  // +528 .. +572
}  // namespace CharacterDModelClass

// The small game-object classes beside character D.
namespace CharacterDSmallClasses {
inline constexpr uint32_t kPlainObjectASize = 1024;
inline constexpr uint32_t kPlainObjectBSize = 1020;
inline constexpr uint32_t kPlainObjectCSize = 1020;
inline constexpr uint32_t kParamObjectSize = 1388;
}  // namespace CharacterDSmallClasses

// ParamObject: a game object with an interface member and a parameter block.
namespace ParamObject {
inline constexpr uint32_t kInterfaceMember = 1092;
inline constexpr uint32_t kParamBlock = 1244;
}  // namespace ParamObject

// Character D's hits and ejection.
namespace CharacterDHit {
inline constexpr uint32_t kRecordWords = 13;
inline constexpr uint32_t kKind = 0;         // +1528
inline constexpr uint32_t kWord4 = 4;        // +1532
inline constexpr uint32_t kWord8 = 8;        // +1536
inline constexpr uint32_t kPoint = 12;       // +1540, 4 words
inline constexpr uint32_t kVector = 28;      // +1556, 4 x f32
inline constexpr uint32_t kWord48 = 48;      // +1576
inline constexpr uint32_t kSourcePoint = 24; // the hit source's point, 4 words
inline constexpr uint32_t kBlockedState = 15;
inline constexpr uint32_t kGateFlags = 3;
inline constexpr uint32_t kEjectKind = 0x040001F6u;
inline constexpr uint32_t kEjectFlags = 3;   // +1360
inline constexpr uint16_t kPartHidden = 0x10;
inline constexpr uint32_t kPartFlags = 16;   // u16 of a model part
inline constexpr uint32_t kRumbleStrength = 0x80;
inline constexpr uint32_t kRumbleDuration = 30;
inline constexpr uint32_t kEmitterSlotRemove = 2;
inline constexpr uint32_t kDeactivateResult = 2;
}  // namespace CharacterDHit
