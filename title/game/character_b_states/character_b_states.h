// Character B's remaining state handlers: the fields of the character, its input samples and the
// camera that these handlers read beyond the character base's layout.
#pragma once

#include <cstdint>

// The stick release and sweep checks.
namespace CharacterBStickChecks {
inline constexpr uint32_t kSmoothedStick = 1712;   // f32, smoothed square of the stick magnitude
inline constexpr uint32_t kFloat2092 = 2092;       // f32; -(it / frame time) is the rate
inline constexpr uint32_t kMoveX = 2132;           // f32 x of the vector +2132..+2140
inline constexpr uint32_t kMoveZ = 2140;           // f32 z
inline constexpr uint32_t kReleaseState = 23;
inline constexpr uint32_t kAimCameraType = 3;
inline constexpr uint32_t kSweepSamples = 9;       // samples 1..9
}  // namespace CharacterBStickChecks

// The stick-driven movement state: its speed, the level the speed eases towards and the states it
// leaves for.
namespace CharacterBStickDrive {
inline constexpr uint32_t kSpeed = 1744;        // f32, eased towards kTargetLevel each frame
inline constexpr uint32_t kStartSpeed = 1748;   // f32, the speed on entering
inline constexpr uint32_t kTargetLevel = 1752;  // f32: the stick magnitude, then its level
inline constexpr uint32_t kSmoothedStick = 1712;
inline constexpr uint32_t kEventEnd = 0x1;      // of the animation event bits
inline constexpr float kEnterSpeedFloor = 0.2f;
inline constexpr float kMoveA = 0.0f;
inline constexpr float kMoveB = 0.05f;
inline constexpr float kMoveC = 0.085f;
inline constexpr float kSweepMinRate = 0.18f;
inline constexpr float kReleaseMinSpeed = 0.22f;
inline constexpr float kTurnRate = 0.1f;
inline constexpr float kTurnMin = 0.06283186f;
inline constexpr float kTurnMax = 0.20943952f;
inline constexpr float kLevelSlow = 0.25f;
inline constexpr float kLevelMid = 0.75f;
inline constexpr float kLevelFull = 1.0f;
inline constexpr uint32_t kTriggerArg = 10;
inline constexpr uint32_t kStepMode = 2;
inline constexpr uint32_t kDefaultState = 1;
inline constexpr uint32_t kSweepState = 23;
inline constexpr uint32_t kAction4Or8State = 78;
inline constexpr uint32_t kAction1State = 81;
inline constexpr uint32_t kPointState = 32;
inline constexpr uint32_t kAction3State = 82;
inline constexpr uint32_t kAction4Or8Mask = 3;
}  // namespace CharacterBStickDrive

// The ledge probe ahead of the character: the gate it reads and the ledge it hands to state 12.
namespace CharacterBLedgeAhead {
inline constexpr uint32_t kGate = 1848;        // f32; no probe while below 1.0
inline constexpr uint32_t kFacingYaw = 2232;   // f32, the yaw towards the wall
inline constexpr uint32_t kHangOffset = 2308;  // Vec4, hang point minus position
inline constexpr uint32_t kHangPoint = 2324;   // Vec4
inline constexpr uint32_t kEdgePoint = 2340;   // Vec4
inline constexpr uint32_t kQuerySize = 196;
inline constexpr uint32_t kFaceNoGrab = 0x0002;
inline constexpr uint32_t kFaceLinkedOnly = 0x0080;
inline constexpr float kDownY = -3.9f;
inline constexpr float kHangUp = 3.4f;
inline constexpr float kHangBack = 1.5f;
}  // namespace CharacterBLedgeAhead

// The rise state of animations 0x09000033, 0x09000032 and 0x09000034: its forward speed, the
// motion record's speed and the fields cleared on landing in state 10.
namespace CharacterBRise {
inline constexpr uint32_t kControlBit = 0x4000;      // of +1356, set on every call
inline constexpr uint32_t kSpeedScale = 1732;        // f32
inline constexpr uint32_t kForwardSpeed = 1756;      // f32
inline constexpr uint32_t kSmoothedStick = 1712;     // f32
inline constexpr uint32_t kLandingVector = 2148;     // 4 x f32, cleared from the last to the first
inline constexpr uint32_t kMotionSpeed = 124;        // f32 of the MotionRecord
inline constexpr uint32_t kAnimRise = 0x09000033u;
inline constexpr uint32_t kAnimTop = 0x09000032u;
inline constexpr uint32_t kAnimFall = 0x09000034u;
inline constexpr uint32_t kEndEvent = 0x16000010u;
inline constexpr uint32_t kEventEnd = 0x1;
inline constexpr float kLaunchSpeed = 2.0f;
inline constexpr float kWord1720 = 0.1f;
inline constexpr float kMotionRate = 0.02f;
inline constexpr float kLandingStickCap = 0.75f;
inline constexpr uint32_t kEndState = 104;
inline constexpr uint32_t kLedgeState = 12;
inline constexpr uint32_t kLandState = 10;
}  // namespace CharacterBRise

// The state of animation 0x0900001F: the object created on entry, the armed event fields and the
// factor bound to model entry 0.
namespace CharacterBEntryObject {
inline constexpr uint32_t kScenePosition = 200;    // 4 words of the scene object
inline constexpr uint32_t kSceneVector = 216;      // 4 words after the position
inline constexpr uint32_t kFactor = 1744;          // f32; its address goes to model entry 0
inline constexpr uint32_t kMotionSpeed = 124;      // f32 of the MotionRecord
inline constexpr uint32_t kEventArm = 0x400;       // of +1960
inline constexpr uint32_t kEventEnd = 0x1;
inline constexpr uint32_t kArmedEventId = 0x1600001Eu;
inline constexpr uint32_t kObjectKey = 0x01000040u;
inline constexpr uint32_t kObjectShaped = 0x04000186u;
inline constexpr uint32_t kObjectPlain = 0x0400003Cu;
inline constexpr uint32_t kAnimation = 0x0900001Fu;
inline constexpr float kFactorMax = 1.0f;
inline constexpr float kFactorFloor = 0.3f;
inline constexpr float kReleaseMinSpeed = 0.18f;
inline constexpr uint32_t kAction0 = 0;
inline constexpr uint32_t kAction4 = 4;
}  // namespace CharacterBEntryObject

// The level marker: a typed object kept at the model record's reference level above the
// character, remembered by its serial ID; the level tests and the handlers that keep it.
namespace CharacterBLevel {
inline constexpr uint32_t kMarkerSerial = 1796;      // serial ID of the marker (or a stale one)
inline constexpr uint32_t kMotionSpeed = 124;        // f32 of the MotionRecord, the vertical speed
inline constexpr uint32_t kMotionLevel = 228;        // f32 of the MotionRecord, the reference level
inline constexpr uint32_t kMotionLevelFlags = 348;   // byte of the MotionRecord
inline constexpr uint32_t kLevelApplies = 0x04;      // of kMotionLevelFlags
inline constexpr uint32_t kLevelBitShift = 2;
inline constexpr uint32_t kObjectScene = 4;          // a registered object's scene object
inline constexpr uint32_t kObjectSerial = 8;         // a registered object's serial ID
inline constexpr uint32_t kMarkerKey = 0x01000033u;
inline constexpr uint32_t kMarkerType = 0x040000B0u;
inline constexpr uint32_t kFirstTableState = 34;     // states 34..100 go through the title's table
inline constexpr uint32_t kLastTableState = 100;
inline constexpr uint32_t kCaseTest = 0x2F;          // the level-test body, from the routine's start
inline constexpr uint32_t kCaseFalse = 0x50;         // the "not below" body
inline constexpr float kSpeedFloor = -0.1f;
inline constexpr uint32_t kInnerParam = 0x8001;      // param the wrappers hand to the inner handler
}  // namespace CharacterBLevel

// The small routines beside character B's handlers.
namespace CharacterBSmall {
inline constexpr uint32_t kFlags4860 = 4860;         // flag word, bit 0
inline constexpr uint32_t kCountdown4880 = 4880;     // f32
inline constexpr float kCountdown = 600.0f;
inline constexpr uint32_t kStateA = 102;
inline constexpr uint32_t kStateB = 103;
inline constexpr uint32_t kFillA = 0x3F800000u;      // 1.0
inline constexpr uint32_t kFillB = 0x40A00000u;      // 5.0
inline constexpr uint32_t kFillC = 0x3F490FDBu;      // a quarter turn's half: 0.7853982
inline constexpr uint32_t kFillD = 0xBF490FDBu;      // -0.7853982
}  // namespace CharacterBSmall

// The stick heading step: turns the yaw towards the camera-relative stick heading and eases the
// smoothed squared stick magnitude.
namespace CharacterBHeading {
inline constexpr uint32_t kBlockMask = 0x90;         // of the control flags
inline constexpr uint32_t kSmoothedStick = 1712;     // f32
inline constexpr uint32_t kOwnerCamera = 1208;       // the CameraOwner's current Camera
inline constexpr uint32_t kCameraAngle = 564;        // f32 of the Camera
}  // namespace CharacterBHeading

// The handlers that end in states 92 and 94, the steered handler with the animation rate and the
// two-stage action handler.
namespace CharacterBLevelStates {
inline constexpr uint32_t kSmoothedStick = 1712;     // f32
inline constexpr uint32_t kWord1716 = 1716;          // f32
inline constexpr uint32_t kWord1720 = 1720;          // f32
inline constexpr uint32_t kSpeed = 1744;             // f32, forward speed of the second stage
inline constexpr uint32_t kBoundStick = 1756;        // f32 bound to model entry 0, a copy of 1712
inline constexpr uint32_t kStageFlags = 1776;        // bit 0 armed, bit 1 toggled, bit 3 rumble
inline constexpr uint32_t kStageLatch = 1780;
inline constexpr uint32_t kDamped = 2084;            // 4 x f32 damped each frame
inline constexpr uint32_t kSeed = 2092;              // f32, seeds the second stage's speed
inline constexpr uint32_t kFloat4872 = 4872;         // f32 of character B's own part
inline constexpr uint32_t kRateField = 248;          // f32 of the RateNode (set by its setter)
inline constexpr uint32_t kEventEnd = 0x1;
inline constexpr uint32_t kEventToggle = 0x4;
inline constexpr uint32_t kEventRelease = 0x10;
inline constexpr uint32_t kEventArm = 0x800;
inline constexpr uint32_t kSeenTurn = 0x4;           // of the second event word
inline constexpr uint32_t kArmed = 0x1;
inline constexpr uint32_t kToggled = 0x2;
inline constexpr uint32_t kRumbled = 0x8;
inline constexpr uint32_t kAnim158 = 0x09000158u;
inline constexpr uint32_t kAnim15A = 0x0900015Au;
inline constexpr uint32_t kAnimD2 = 0x090000D2u;
inline constexpr uint32_t kAnim157 = 0x09000157u;
inline constexpr uint32_t kAnim156 = 0x09000156u;
inline constexpr uint32_t kAnimB3 = 0x090000B3u;
inline constexpr uint32_t kAnimB4 = 0x090000B4u;
inline constexpr float kRestRate = 60.0f;
inline constexpr float kRunRate = 80.0f;
inline constexpr float kStickFloor = 0.2f;
inline constexpr uint32_t kQueryMode = 4;
inline constexpr uint32_t kQueryMask = 256;
inline constexpr uint32_t kRumbleStrength = 64;
inline constexpr uint32_t kRumbleDuration = 50;
}  // namespace CharacterBLevelStates

// The two slide handlers of animations 0x090000B5 to 0x090000B7: a forward speed taken from the
// horizontal velocity decays each frame, drops trail objects while high, and the slide ends when
// the facing no longer follows the motion.
namespace CharacterBSlide {
inline constexpr uint32_t kSmoothedStick = 1712;    // f32
inline constexpr uint32_t kFactor = 1748;           // f32 bound to model entry 0
inline constexpr uint32_t kSpeed = 1752;            // f32, the slide speed
inline constexpr uint32_t kStickSeen = 1776;        // word, 1 after event bit 4 of 0x090000B5
inline constexpr uint32_t kEndCount = 1784;         // i32, end events of 0x090000B6 still to pass
inline constexpr uint32_t kVelocityX = 2132;        // f32
inline constexpr uint32_t kVelocityZ = 2140;        // f32
inline constexpr uint32_t kMotionFacing = 416;      // 4 x f32 of the MotionRecord
inline constexpr uint32_t kObjectKey = 0x01000040u;
inline constexpr uint32_t kObjectShaped = 0x04000186u;
inline constexpr uint32_t kObjectPlain = 0x0400003Cu;
inline constexpr uint32_t kAnimB5 = 0x090000B5u;
inline constexpr uint32_t kAnimB6 = 0x090000B6u;
inline constexpr uint32_t kAnimB7 = 0x090000B7u;
inline constexpr uint32_t kEventEnd = 0x1;
inline constexpr uint32_t kEventStick = 0x10;
inline constexpr uint32_t kEveryFourthFrame = 0x3;  // low bits of the frame counter
inline constexpr float kFactorCap = 0.8f;
inline constexpr float kEntryFactor = 0.5f;
inline constexpr float kStickCap = 0.5f;
}  // namespace CharacterBSlide
