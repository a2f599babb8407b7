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
inline constexpr float kSpeedTargetValue = 0.1f;  // handed to the speed-response target setter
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
inline constexpr uint32_t kSpeedResponse = 1716;          // f32, speed response factor
inline constexpr uint32_t kSpeedTarget = 1720;            // f32, target the speed response is eased towards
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

// The three sequence handlers whose animation selects a body through the title's switch tables:
// the entry-object sequence of animation 0x090000A4, the held launch of 0x09000006 and the rise
// of 0x0900003D. Body offsets are from each routine's start.
namespace CharacterBSequence {
inline constexpr uint32_t kMotionFlags = 8;          // byte of the MotionRecord
inline constexpr uint32_t kMotionSpeed = 124;        // f32 of the MotionRecord
inline constexpr uint32_t kLinkedObject = 324;       // of the scene object
inline constexpr uint32_t kLinkedSlot = 4;           // its virtual slot run while the sequence runs
inline constexpr uint32_t kSmoothedStick = 1712;     // f32
inline constexpr uint32_t kSpeedScale = 1732;        // f32
inline constexpr uint32_t kFactor = 1744;            // f32
inline constexpr uint32_t kHeight = 1748;            // f32
inline constexpr uint32_t kTimer1752 = 1752;         // f32 countdown
inline constexpr uint32_t kTimer1772 = 1772;         // f32 window
inline constexpr uint32_t kBits = 1776;              // sequence bits / entry param
inline constexpr uint32_t kLatch = 1780;             // input-open word / event latch
inline constexpr uint32_t kWord1784 = 1784;
inline constexpr uint32_t kCleared = 2116;           // twelve words cleared
inline constexpr uint32_t kClearedWords = 12;
inline constexpr uint32_t kLanding = 2148;           // 4 words cleared on landing
inline constexpr uint32_t kLandingTail = 2152;       // its last three words
inline constexpr uint32_t kTargetYaw = 2232;         // f32
inline constexpr uint32_t kUp = 2244;                // 4 x f32 written on every call of the rise
inline constexpr uint32_t kHangOffset = 2308;        // 4 x f32
inline constexpr uint32_t kHangPoint = 2324;         // 4 x f32
inline constexpr uint32_t kEdgePoint = 2340;         // 4 x f32
inline constexpr uint32_t kControlBit = 0x4000;      // of the control flags
inline constexpr uint32_t kKeepMotion = 0x1;         // of kMotionFlags
inline constexpr uint32_t kHoldMotion = 0x2;
inline constexpr uint32_t kEventEnd = 0x1;
inline constexpr uint32_t kEventInput = 0x10;
inline constexpr uint32_t kEventFinish = 0x40;
inline constexpr uint32_t kEventWindow = 0x800;
inline constexpr uint32_t kWindowOpen = 0x1;         // of kBits
inline constexpr uint32_t kAction4Taken = 0x2;
inline constexpr uint32_t kLatchWindow = 0x1;        // of kLatch in the rise
inline constexpr uint32_t kLatchAction4 = 0x2;
inline constexpr uint32_t kLatchAction1 = 0x4;
inline constexpr uint32_t kLatchInput = 0x8;
inline constexpr uint32_t kObjectKey = 0x01000040u;
inline constexpr uint32_t kEntryObject = 0x0400005Cu;
inline constexpr uint32_t kObjectShaped = 0x04000186u;
inline constexpr uint32_t kObjectPlain = 0x0400003Cu;
inline constexpr uint32_t kAnimA4 = 0x090000A4u;
inline constexpr uint32_t kAnimA5 = 0x090000A5u;
inline constexpr uint32_t kAnimA6 = 0x090000A6u;
inline constexpr uint32_t kAnimA0 = 0x090000A0u;
inline constexpr uint32_t kAnimHold = 0x09000006u;
inline constexpr uint32_t kAnimLaunch = 0x09000033u;
inline constexpr uint32_t kAnimTop = 0x09000032u;
inline constexpr uint32_t kAnimFall = 0x09000034u;
inline constexpr uint32_t kAnimRise = 0x0900003Du;
inline constexpr uint32_t kEventLaunch = 0x1600000Du;
inline constexpr uint32_t kEventLeave = 0x16000010u;
inline constexpr uint32_t kRiseFlag = 0x4400017Du;
// The entry-object sequence: animations 0x09000048.. through its table.
inline constexpr uint32_t kSeqFirstAnim = 0x09000048u;
inline constexpr uint32_t kSeqLastIndex = 94;
inline constexpr uint32_t kSeqBodyA5 = 0x2AC;
inline constexpr uint32_t kSeqBodyA6 = 0x2C5;
inline constexpr uint32_t kSeqBodyEnd = 0x387;
inline constexpr uint32_t kSeqBodyNone = 0x390;
// The held launch: animations 0x09000006.. through its table.
inline constexpr uint32_t kHoldFirstAnim = 0x09000006u;
inline constexpr uint32_t kHoldLastIndex = 47;
inline constexpr uint32_t kHoldBodyHold = 0x175;
inline constexpr uint32_t kHoldBodyLaunch = 0x2DE;
inline constexpr uint32_t kHoldBodyTop = 0x3B1;
inline constexpr uint32_t kHoldBodyFall = 0x48D;
inline constexpr uint32_t kHoldBodyNone = 0x591;
// The rise: animations 0x09000034.. through its table.
inline constexpr uint32_t kRiseFirstAnim = 0x09000034u;
inline constexpr uint32_t kRiseLastIndex = 108;
inline constexpr uint32_t kRiseBodyLatch = 0x17F;
inline constexpr uint32_t kRiseBodyRise = 0x41C;
inline constexpr uint32_t kRiseBodyFall = 0x496;
inline constexpr uint32_t kRiseBodyNone = 0x585;
inline constexpr float kTurnRate = 0.05f;
inline constexpr float kAction4Speed = 3.0f;
inline constexpr float kFactorCap = 2.0f;
inline constexpr float kWindow = 4.0f;
inline constexpr float kCountdown = 30.0f;
inline constexpr float kStickHalf = 0.5f;
inline constexpr float kLandingStickCap = 0.75f;
}  // namespace CharacterBSequence
