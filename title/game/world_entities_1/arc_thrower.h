// ArcThrower (Entity322740): a placed animated game object (1640 bytes) that holds a circle about
// a centre or flanks its home, steps its height, reacts to hits and messages and launches arc
// projectiles and configured objects. Fields beyond the GameObject base.
#pragma once

#include <cstdint>

namespace ArcThrower {
inline constexpr uint32_t kWord592 = 592;        // cleared with the event word
inline constexpr uint32_t kParams = 1020;        // the ObjectParamBlock member of the base
inline constexpr uint32_t kAssetRef = 1168;      // asset reference made from +1192
inline constexpr uint32_t kIdHandle = 1176;      // ID handle made from +1196 and +1200
inline constexpr uint32_t kId1188 = 1188;
inline constexpr uint32_t kId1192 = 1192;
inline constexpr uint32_t kId1196 = 1196;
inline constexpr uint32_t kId1200 = 1200;
inline constexpr uint32_t kCloseValue = 1216;    // f32 bound to model entry 0 by the close animation
inline constexpr uint32_t kCountdownLength = 1220;  // f32, seconds the timer +1224 starts with
inline constexpr uint32_t kTimerA = 1224;        // CountdownTimer
inline constexpr uint32_t kTimerB = 1232;        // CountdownTimer
inline constexpr uint32_t kReactionWord = 1276;  // u16
inline constexpr uint32_t kStartAnim = 1296;
inline constexpr uint32_t kFlags1342 = 1342;     // u16: bit 10 tells the group of the close animation
inline constexpr uint32_t kByte1343 = 1343;
inline constexpr uint32_t kFlags1344 = 1344;     // u16: bit 8 once message 0x100 came
inline constexpr uint32_t kByte1345 = 1345;
inline constexpr uint32_t kReaction = 1347;      // byte
inline constexpr uint32_t kFlags1348 = 1348;     // u16
inline constexpr uint32_t kTune1356 = 1356;
inline constexpr uint32_t kTune1364 = 1364;
inline constexpr uint32_t kTune1368 = 1368;
inline constexpr uint32_t kReach = 1376;  // f32: reach distance of the animated base
inline constexpr uint32_t kTune1384 = 1384;
inline constexpr uint32_t kTune1388 = 1388;
inline constexpr uint32_t kTune1400 = 1400;
inline constexpr uint32_t kTune1404 = 1404;
inline constexpr uint32_t kHeightBand = 1412;  // f32: height band of the animated base
inline constexpr uint32_t kTune1416 = 1416;
inline constexpr uint32_t kHitBudget = 1436;     // f32
inline constexpr uint32_t kWord1440 = 1440;      // f32
inline constexpr uint32_t kAnimValue = 1452;     // f32 bound to model entry 0
inline constexpr uint32_t kTimerC = 1492;        // CountdownTimer
inline constexpr uint32_t kCharacter = 1504;     // the active character of the last update
inline constexpr uint32_t kOwnTimer = 1516;      // CountdownTimer of the class
inline constexpr uint32_t kLinkedSerial = 1508;
inline constexpr uint32_t kByte1512 = 1512;
inline constexpr uint32_t kTune1524 = 1524;
inline constexpr uint32_t kHitWords = 1548;      // four words cleared by a hit
inline constexpr uint32_t kOptions = 1564;
inline constexpr uint32_t kTune1568 = 1568;      // f32: also the height offset over the character
inline constexpr uint32_t kFlankA = 1572;        // Vec4
inline constexpr uint32_t kFlankB = 1588;        // Vec4
inline constexpr uint32_t kCentre = 1620;        // Vec4
inline constexpr uint32_t kCircleAngle = 1636;   // f32
inline constexpr uint32_t kSize = 1640;

// +1564 options.
inline constexpr uint32_t kOptPlainStart = 0x1;
inline constexpr uint32_t kOptCircle = 0x10;
inline constexpr uint32_t kOptFaceCharacter = 0x20;
inline constexpr uint32_t kOptNoHeightStep = 0x40;
inline constexpr uint32_t kOptOtherModel = 0x200;
// +1348 bits.
inline constexpr uint8_t kStopped = 0x10;
inline constexpr uint8_t kMarked = 0x01;

inline constexpr uint32_t kDefaultModelType = 0x01000149u;
inline constexpr uint32_t kMarkerItem = 0x0200005Fu;
inline constexpr uint32_t kMarkerType = 0x0100000Du;

// Animations.
inline constexpr uint32_t kAnimIdle = 0x09000002u;
inline constexpr uint32_t kAnim196 = 0x09000196u;
inline constexpr uint32_t kAnim9f = 0x0900009Fu;
inline constexpr uint32_t kAnim185 = 0x09000185u;
inline constexpr uint32_t kAnimClose = 0x09000027u;
inline constexpr uint32_t kAnimHit = 0x09000028u;
inline constexpr uint32_t kAnimSpent = 0x09000073u;
inline constexpr uint32_t kAnim29 = 0x09000029u;
inline constexpr uint32_t kAnim2a = 0x0900002Au;
inline constexpr uint32_t kAnim117 = 0x09000117u;

// Virtual slots.
inline constexpr uint32_t kSlotStride34 = 34;
inline constexpr uint32_t kSlotStride35 = 35;
inline constexpr uint32_t kSlotHook37 = 37;
inline constexpr uint32_t kSlotHitFlags56 = 56;
inline constexpr uint32_t kSlotHit79 = 79;
inline constexpr uint32_t kSlotExit86 = 86;
inline constexpr uint32_t kSlotStart127 = 127;
inline constexpr uint32_t kSlotStart131 = 131;
inline constexpr uint32_t kSlotStop149 = 149;
inline constexpr uint32_t kSlotHome151 = 151;
inline constexpr uint32_t kSlotHit153 = 153;
inline constexpr uint32_t kSlotReact169 = 169;
inline constexpr uint32_t kSlotProbe177 = 177;
inline constexpr uint32_t kSlotProbe181 = 181;
inline constexpr uint32_t kSlot59 = 59;
inline constexpr uint32_t kSlotTimer77 = 77;
inline constexpr uint32_t kSlot132 = 132;
inline constexpr uint32_t kSlotThrow133 = 133;
inline constexpr uint32_t kSlotTarget137 = 137;
inline constexpr uint32_t kSlot155 = 155;
inline constexpr uint32_t kSlot156 = 156;
inline constexpr uint32_t kSlot157 = 157;
inline constexpr uint32_t kSlot161 = 161;
inline constexpr uint32_t kSlotReact173 = 173;
inline constexpr uint32_t kSlotQuery175 = 175;
inline constexpr uint32_t kSlotProbe184 = 184;
}  // namespace ArcThrower

// The arc thrower's placement options in its resource node.
namespace ArcThrowerNode {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kModelType = 40;
inline constexpr uint32_t kWord52 = 52;
inline constexpr uint32_t kScale = 56;       // f32
inline constexpr uint32_t kId60 = 60;
inline constexpr uint32_t kId64 = 64;
inline constexpr uint32_t kWord68 = 68;
inline constexpr uint32_t kId72 = 72;
inline constexpr uint32_t kOptions = 76;
inline constexpr uint32_t kRadius = 80;      // f32
inline constexpr uint32_t kFlags92 = 92;
inline constexpr uint32_t kStartBit = 0x200;
}  // namespace ArcThrowerNode

// The event record the arc thrower's event method reads.
namespace ArcThrowerEvent {
inline constexpr uint32_t kId = 12;
}  // namespace ArcThrowerEvent

// The spawn record of the configured spawn (80 bytes).
namespace ArcSpawnRecord {
inline constexpr uint32_t kScene = 0;
inline constexpr uint32_t kPosition = 4;
inline constexpr uint32_t kSpeed = 20;      // f32
inline constexpr uint32_t kTarget = 24;
inline constexpr uint32_t kPairA = 40;
inline constexpr uint32_t kPairA2 = 44;
inline constexpr uint32_t kPairB = 48;
inline constexpr uint32_t kPairB2 = 52;
inline constexpr uint32_t kPairC = 56;
inline constexpr uint32_t kPairC2 = 60;
inline constexpr uint32_t kValue68 = 68;    // f32
inline constexpr uint32_t kSerial = 76;
inline constexpr uint32_t kSize = 80;
}  // namespace ArcSpawnRecord

// The hit record the arc thrower's hit-record method reads.
namespace ArcHitRecord {
inline constexpr uint32_t kFlags = 64;
}  // namespace ArcHitRecord
