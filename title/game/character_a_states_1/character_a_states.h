// Character A's behaviour-state handlers, first group: the fields of the character and of its
// motion record that the handlers and their shared tests read and write.
#pragma once

#include <cstdint>

#include "runtime/core/guest_memory.h"

// Fields of character A as its state handlers use them (guest byte offsets).
namespace CharacterAState {
inline constexpr uint32_t kSceneObject = 4;      // pointer to the character's scene object
inline constexpr uint32_t kSerialId = 8;         // u32, the character's serial ID
inline constexpr uint32_t kEntryParam = 1776;    // i32, the param of an enter call
inline constexpr uint32_t kWord1780 = 1780;      // i32
inline constexpr uint32_t kTimer1744 = 1744;     // f32, a state's timer
inline constexpr uint32_t kEntrySpeed = 1752;    // f32, horizontal speed at entry
inline constexpr uint32_t kSmoothSpeed = 1744;   // f32, eased towards the forward speed
inline constexpr uint32_t kEntryMotionZ = 1748;  // f32
inline constexpr uint32_t kWord1756 = 1756;      // i32
inline constexpr uint32_t kEmitterTarget = 4888;  // f32, target level of the emitter effect
inline constexpr uint32_t kStickMagnitude = 1708;  // f32, the stick magnitude two frames old
inline constexpr uint32_t kPathSpeed = 1744;     // f32, speed along an object's shape
inline constexpr uint32_t kPathRadius = 1748;    // f32
inline constexpr uint32_t kPathAngle = 1752;     // f32, angle of the path offset vector
inline constexpr uint32_t kEffectSerial = 1792;  // u32, serial ID of the state's effect object
inline constexpr uint32_t kPathOffset = 2244;    // 4 x f32
inline constexpr uint32_t kActionWindow = 1780;  // u32, 1 while a state's action window is open
inline constexpr uint32_t kForwardFactor = 1732;  // f32
inline constexpr uint32_t kJumpStartHeight = 1748;  // f32, scene height at a jump's start
inline constexpr uint32_t kContactWords = 2148;  // 4 x 32-bit, cleared on landing
inline constexpr uint32_t kRateValue = 1744;     // f32, read by the model's entry 0
inline constexpr uint32_t kGrowth = 1748;        // f32
inline constexpr uint32_t kTailMotion = 2084;    // 4 x f32 (+2084, +2088, +2092, +2096)
inline constexpr uint32_t kTailMotion2092 = 2092;
inline constexpr uint32_t kReactionCode = 3360;  // i32, left by the object query
inline constexpr uint32_t kCompanionSerial = 5044;  // u32, serial ID of the companion object
inline constexpr uint32_t kSoundList = 5000;     // the character's sound list (a member)
inline constexpr uint32_t kMotionWindow = 1776;  // u32, 1 while a state's motion window is open
inline constexpr uint32_t kDistance1748 = 1748;  // f32, a distance handed to the next state
inline constexpr uint32_t kWord1744 = 1744;
inline constexpr uint32_t kWords2212 = 2212;     // 4 x 32-bit
inline constexpr uint32_t kTargetYaw = 2232;     // f32
inline constexpr uint32_t kAccumBlock = 2116;    // 12 x 32-bit: accumulator B and two vectors after it
inline constexpr uint32_t kAccumBlockWords = 12;
inline constexpr uint32_t kLastEventId = 588;    // u32, the last animation event (class 0x16)
inline constexpr uint32_t kStateBlockFlags = 1328;  // flag word, first word of the state block
inline constexpr uint32_t kModelEntry1724 = 1724;  // f32 handed by address to the model
inline constexpr uint32_t kFidgetFlag = 1776;    // i32
inline constexpr uint32_t kIdleCountdown = 1896; // i32, in animation cycles
inline constexpr uint32_t kAnalogHoldFrames = 1900;      // i32
inline constexpr uint32_t kWord1904 = 1904;      // i32
inline constexpr uint32_t kLinkFacing = 1764;    // f32, fourth orientation word at linking
inline constexpr uint32_t kLinkedSerial = 2008;  // u32, serial ID of the linked object
inline constexpr uint32_t kLinkPoint = 2308;     // 4 x f32
inline constexpr uint32_t kLinkOrientation = 2324;  // 4 x f32
inline constexpr uint32_t kLinkOrientationW = 2336;
inline constexpr uint32_t kLinkOffset = 2340;    // 4 x f32
inline constexpr uint32_t kLinkSlide = 2376;     // record handed to the linked object
inline constexpr uint32_t kForwardSpeed = 1712;  // f32
inline constexpr uint32_t kSpeedScale = 1816;    // f32
inline constexpr uint32_t kEventBits = 1960;     // u32 (its low byte is read)
inline constexpr uint32_t kEventBitsSeen = 1964;  // u8, event bits accumulated since the animation
inline constexpr uint32_t kDeformY = 1744;       // f32, vertical scale factor of the deformation
inline constexpr uint32_t kDeformX = 1748;       // f32, first horizontal scale factor
inline constexpr uint32_t kDeformZ = 1752;       // f32, second horizontal scale factor
inline constexpr uint32_t kSubPhase = 2076;      // i32, state-local sub-phase
inline constexpr uint32_t kFadeLevel = 1744;     // f32
inline constexpr uint32_t kFadeStep = 1748;      // f32
inline constexpr uint32_t kLoopValue = 1760;     // f32, read by the model item's entry 0
inline constexpr uint32_t kThresholdScale = 1736;  // f32, scales the opposed-motion threshold
inline constexpr uint32_t kSpeedSmoothingTimer = 1820;      // f32, set to 3.0 by the first damping
inline constexpr uint32_t kIntegrationCountdown = 1912;      // i32, set to 10 by the second damping
inline constexpr uint32_t kSpeedFactor = 2092;   // f32
inline constexpr uint32_t kAccumA = 2100;        // 4 x f32 motion accumulator A
inline constexpr uint32_t kAccumAZ = 2108;
inline constexpr uint32_t kAccumB = 2116;        // 4 x f32 motion accumulator B
inline constexpr uint32_t kAccumBY = 2120;
inline constexpr uint32_t kAccumBZ = 2124;
inline constexpr uint32_t kMotion = 2132;        // 3 x f32 motion vector (x, y, z)
inline constexpr uint32_t kMotionY = 2136;
inline constexpr uint32_t kMotionZ = 2140;
inline constexpr uint32_t kQueuedState = 2032;  // u32
inline constexpr uint32_t kBehaviourState = 2028;  // u32, the current behaviour state
inline constexpr uint32_t kInputFlags = 1356;   // u32 input and status flags
inline constexpr uint32_t kBehaviourFlags = 1360;  // u32, tested by Character_TestFlags
inline constexpr uint32_t kKind = 1352;         // u32, the character kind
inline constexpr uint32_t kFlagBitTimer = 1828;  // f32 countdown; bit 0x100 of +1360 is set while it runs
inline constexpr uint32_t kCountdownTimer = 1824;  // f32, counted down by the frame time
inline constexpr uint32_t kProbe2Height = 1852;  // f32, height above the ground at the second probe
inline constexpr uint32_t kProbe3Height = 1856;  // f32, at the third probe
inline constexpr uint32_t kSelectedObject = 5008;  // serial ID of the selected object; 0 = none
inline constexpr uint32_t kLinkedObject = 904;   // pointer to the object the character is linked to
inline constexpr uint32_t kWord1768 = 1768;      // u32
inline constexpr uint32_t kScanReach = 1772;     // f32, reach of an entry's object scan
inline constexpr uint32_t kCancelWindow = 1776;  // u32, 1 while a state's cancel window is open
inline constexpr uint32_t kExtraImpacts = 4840;  // u8, with the motion flag 0x20: extra impact objects
inline constexpr uint32_t kImpactHeight = 4844;  // f32, raises the extra impact objects
inline constexpr uint32_t kTopSpeed = 1732;      // f32, top forward speed
inline constexpr uint32_t kCarriedSpeed = 1756;  // f32, forward speed carried through a jump
inline constexpr uint32_t kLiftOffset = 1744;    // f32, added to the height while positive
inline constexpr uint32_t kTimeLimit = 1748;     // f32, counts down by the frame time
inline constexpr uint32_t kSpeedResponse = 1716;     // f32
inline constexpr uint32_t kSpeedTarget = 1720;     // f32
inline constexpr uint32_t kRideSerial = 2012;    // u32, serial ID of the ridden object
inline constexpr uint32_t kRideSerialB = 2016;   // u32, must equal +2012 for the ride to count
inline constexpr uint32_t kRequestedState = 2036;  // u32, the state being changed to
inline constexpr uint32_t kEmitterLevel = 4884;  // f32, level of the emitter effect
inline constexpr uint32_t kHangOffset = 2308;    // 4 x f32, hang point minus the position
inline constexpr uint32_t kHangPoint = 2324;     // 4 x f32, left by the ledge grab
inline constexpr uint32_t kReferenceHeight = 1748;  // f32, height a launch is measured from
inline constexpr uint32_t kCharge = 1744;        // f32, charge of a jump, 0..1 at the launch
inline constexpr uint32_t kHoldWindow = 1772;    // f32, counts down while a held action may act
inline constexpr uint32_t kSwingAngle = 1744;    // f32, angle of the swing about the held point
inline constexpr uint32_t kSwingRate = 1752;     // f32, signed angle step of the swing per frame
inline constexpr uint32_t kSwingReversal = 1776;  // i32, 0 none, 1 or 2 after a reversal
inline constexpr uint32_t kSwingRequest = 2080;  // i32, 3 jump-off, low half 2 reversal requested
}  // namespace CharacterAState

// The scene object's motion record (the pointer at scene object +328) as the handlers read it.
namespace CharacterMotionRecord {
inline constexpr uint32_t kMotionFlags = 8;   // u8, bit 0 holds the vertical motion
inline constexpr uint32_t kMotionFlagsWord = 8;  // u16 view of the motion flags
inline constexpr uint32_t kBlockFlags = 9;    // u8, bit 7 blocks the ride step, bit 2 the model flag
inline constexpr uint32_t kFlags = 10;        // u16
inline constexpr uint32_t kFlagsB = 142;      // u8
inline constexpr uint32_t kVerticalSpeed = 124;  // f32
inline constexpr uint32_t kVector = 288;      // 4 x f32 (x, y, z, w)
inline constexpr uint32_t kVectorY = 292;
inline constexpr uint32_t kVectorZ = 296;
inline constexpr uint32_t kVectorW = 300;
inline constexpr uint32_t kStepCounter = 336;  // steps since the last floor contact
inline constexpr uint32_t kModelFlags = 344;  // u8
inline constexpr uint32_t kMotionVector = 416;  // 4 x f32
inline constexpr uint16_t kFlagDamp = 0x2;    // gates both dampings and the second test
inline constexpr uint16_t kFlagTest = 0x8;    // gates the answer of the first test
inline constexpr uint8_t kFlagBVeto = 0x8;    // vetoes the answer of the first test
}  // namespace CharacterMotionRecord

// The scene object's position and orientation block (angle about x, yaw, two more words).
namespace CharacterAScene {
inline constexpr uint32_t kPosition = 200;     // 4 x f32
inline constexpr uint32_t kOrientation = 216;  // 4 x f32
inline constexpr uint32_t kAngleX = 216;
inline constexpr uint32_t kYaw = 220;
inline constexpr uint32_t kScaleX = 232;           // f32
inline constexpr uint32_t kScaleY = 236;           // f32
inline constexpr uint32_t kScaleZ = 240;           // f32
inline constexpr uint32_t kTransformCurrent = 126;  // u8, cleared after a change
inline constexpr uint32_t kDisplayFlags = 16;       // u8, bit 0 shows the object
inline constexpr uint32_t kRotationW = 228;
inline constexpr uint32_t kRotationZ = 224;
}  // namespace CharacterAScene

// The scene object's attachment list head; the first attachment is the head minus 4.
inline constexpr uint32_t kCharacterASceneAttachments = 316;
inline constexpr uint32_t kCharacterAAttachmentLink = 4;

// The render parameters of the model item the fades drive.
namespace CharacterAModelItem {
inline constexpr uint32_t kColour = 76;   // 4 x f32
inline constexpr uint32_t kFlags = 100;   // u8
inline constexpr uint8_t kColourOn = 0x02;
}  // namespace CharacterAModelItem

// The item held at the model attachment's +396 (a float track).
inline constexpr uint32_t kCharacterAAttachmentTrack = 396;

// The scene object's current animation ID.
inline constexpr uint32_t kCharacterASceneAnimation = 376;

// The object the character rides: the vertical word of its motion vector.
namespace CharacterARiddenObject {
inline constexpr uint32_t kVectorY = 1148;  // f32
}  // namespace CharacterARiddenObject

// The partner object (the pointer at guest 0x44C70C) as the handlers read it.
namespace CharacterAPartner {
inline constexpr uint32_t kMode = 1188;    // i32
inline constexpr uint32_t kSignal = 1224;  // i32
inline constexpr uint32_t kSignalStart = 0x08000001;
inline constexpr uint32_t kSignalAnswer = 0x2;
inline constexpr uint32_t kSignalReactionA = 0x08000004;
inline constexpr uint32_t kSignalEnd = 0x08000008;
inline constexpr uint32_t kSignalReactionB = 0x08000010;
}  // namespace CharacterAPartner

// The input sample of a frame: the stick magnitude.
namespace CharacterAInputSample {
inline constexpr uint32_t kMagnitude = 20;  // f32
}  // namespace CharacterAInputSample

// The small object found at the character's position.
namespace CharacterASmallObject {
inline constexpr uint32_t kWord140 = 140;
inline constexpr uint32_t kWord144 = 144;
}  // namespace CharacterASmallObject

// The scene object's link to its motion record.
inline constexpr uint32_t kCharacterASceneMotionRecord = 328;

// The character's motion record: (scene object at +4)->+328.
inline uint32_t character_a_motion_record(uint32_t self) {
  return ld32(ld32(self + CharacterAState::kSceneObject) + kCharacterASceneMotionRecord);
}

// The camera-mode fields the handlers use: the adjustable vector and its default (four words
// each: three floats and a fourth word), and the mode's type.
namespace CameraModeState {
inline constexpr uint32_t kVector = 756;
inline constexpr uint32_t kDefaultVector = 772;
inline constexpr uint32_t kAngle = 564;     // f32, angle about the vertical axis
inline constexpr uint32_t kFlags = 904;        // u32 flag word
inline constexpr uint32_t kViewHeading = 588;  // f32, the view parameter: a heading
inline constexpr uint32_t kPlacing = 916;     // i32, non-zero lets the look state place the model
inline constexpr uint32_t kPreviousType = 992;
inline constexpr uint32_t kType = 988;
}  // namespace CameraModeState

// The object whose shape the object-path state follows, and its record.
namespace CharacterAPathObject {
inline constexpr uint32_t kRecord = 16;     // pointer; the record's byte +36 bit 7 asks for a view flag
inline constexpr uint32_t kRecordFlags = 36;
inline constexpr uint32_t kEntryDone = 1044;  // i32, non-zero ends the entry phase
}  // namespace CharacterAPathObject

// An effect object the handlers create and later tell to end.
namespace CharacterAEffectObject {
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kFlags = 552;
inline constexpr uint32_t kEnd = 0x20;
}  // namespace CharacterAEffectObject
