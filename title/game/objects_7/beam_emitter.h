// The beam emitter family: a game object casting up to ten beams, each drawn as a ribbon strip
// by a draw hook on the emitter's scene object, and the travelling beam that sends one short
// segment along a clipped path.
#pragma once

#include <cstdint>

// BeamEmitter (1328 bytes over GameObject).
namespace BeamEmitter {
inline constexpr uint32_t kEndEffect = 1020;     // RegisteredObject made at a beam's end, or 0
inline constexpr uint32_t kSegmentStart = 1024;  // Vec4, working segment of the update
inline constexpr uint32_t kSegmentVector = 1040; // Vec4
inline constexpr uint32_t kBlink = 1056;         // byte: non-zero hides the beams this frame
inline constexpr uint32_t kOrigins = 1060;       // ten Vec4 origin offsets
inline constexpr uint32_t kItems = 1220;         // ten ribbon strips, owned
inline constexpr uint32_t kDrawn = 1260;         // ten bytes
inline constexpr uint32_t kCount = 1270;         // u16
inline constexpr uint32_t kMask = 1272;          // u16
inline constexpr uint32_t kColourA = 1276;
inline constexpr uint32_t kColourB = 1280;
inline constexpr uint32_t kParamA = 1284;        // f32
inline constexpr uint32_t kParamB = 1288;        // f32
inline constexpr uint32_t kPackageId = 1292;
inline constexpr uint32_t kEntryId = 1296;
inline constexpr uint32_t kEndTypeId = 1300;
inline constexpr uint32_t kEndVariantId = 1304;
inline constexpr uint32_t kLength = 1308;        // f32
inline constexpr uint32_t kCycleTimer = 1312;    // CountdownTimer
inline constexpr uint32_t kOnDuration = 1320;    // f32
inline constexpr uint32_t kOffDuration = 1324;   // f32
inline constexpr uint32_t kSize = 1328;

inline constexpr uint32_t kBeams = 10;
inline constexpr uint32_t kStateOn = 1;
inline constexpr uint32_t kStateOff = 2;
inline constexpr uint32_t kNoId = 0xFFFFFFFFu;
inline constexpr uint32_t kNoVariant = 0x04000000u;

// Constructor defaults.
inline constexpr uint32_t kDefaultColourA = 0xFF00FFFFu;
inline constexpr uint32_t kDefaultColourB = 0x40007F7Fu;
inline constexpr uint32_t kDefaultPackageId = 0x0100000Du;
inline constexpr uint32_t kDefaultEntryId = 0x060000CDu;
inline constexpr float kDefaultLength = 40.0f;
inline constexpr float kDefaultParamA = 0.25f;
inline constexpr float kDefaultParamB = 20.0f;
inline constexpr float kDefaultOnDuration = 2.0f;
inline constexpr float kDefaultOffDuration = 1.0f;

// Flag word +952.
inline constexpr uint32_t kFlagQueryA = 0x01;
inline constexpr uint32_t kFlagQueryB = 0x02;
inline constexpr uint32_t kFlagCallSlot37 = 0x04;
inline constexpr uint32_t kFlagCycle = 0x10;
inline constexpr uint32_t kFlagSweepYaw = 0x20;
inline constexpr uint32_t kFlagSweepPitch = 0x40;
inline constexpr uint32_t kFlagLayout = 0x80;
inline constexpr uint32_t kFlagDoubleParam = 0x1000;
inline constexpr uint32_t kFlagScaleParam = 0x2000;

// Virtual slots.
inline constexpr uint32_t kSlotHitValue = 32;
inline constexpr uint32_t kSlot37 = 37;
inline constexpr uint32_t kSlotSetupHook = 41;
inline constexpr uint32_t kSlotStruck = 78;        // of the game object behind a hit surface
inline constexpr uint32_t kSlotVeto = 51;          // of the resource data of slot 0
inline constexpr uint32_t kSlotCharacterReport = 121;
inline constexpr uint32_t kSlotCharacterContact = 122;

inline constexpr uint32_t kGroupMask = 3;
inline constexpr uint8_t kRotationMode = 4;
inline constexpr uint32_t kOriginPoint = 0x1000004Au;
inline constexpr uint32_t kHitKind = 0x20;
inline constexpr uint32_t kContactStrengthBits = 0x3E99999Au;  // 0.3
inline constexpr uint8_t kSurfaceReacts = 0x80;
inline constexpr uint32_t kBlinkFrameBits = 2;
inline constexpr uint32_t kFacingZ = 0x40000000u;  // 2.0
}  // namespace BeamEmitter

// SweepingBeamEmitter (1344 bytes over BeamEmitter).
namespace SweepingBeamEmitter {
inline constexpr uint32_t kYawAmplitude = 1328;    // f32 radians
inline constexpr uint32_t kPitchAmplitude = 1332;
inline constexpr uint32_t kYawFrequency = 1336;    // f32 radians per second
inline constexpr uint32_t kPitchFrequency = 1340;
inline constexpr uint32_t kSize = 1344;
inline constexpr uint32_t kModelVariant = 0x02000174u;
}  // namespace SweepingBeamEmitter

// The draw hook: a mesh item with one added word, its owner.
namespace BeamDrawHook {
inline constexpr uint32_t kOwner = 308;
inline constexpr uint32_t kSize = 312;
}  // namespace BeamDrawHook

// The resource record the emitters read their settings from (the word +16 of the object).
namespace BeamSettingsRecord {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kLength = 52;
inline constexpr uint32_t kColourIndex = 56;
inline constexpr uint32_t kEndVariantId = 60;
inline constexpr uint32_t kWord64 = 64;        // beam count, or pitch sweep amplitude (integer angle)
inline constexpr uint32_t kWord68 = 68;        // origin step x, or yaw sweep amplitude
inline constexpr uint32_t kWord72 = 72;        // origin step y, or pitch sweep frequency
inline constexpr uint32_t kWord76 = 76;        // origin step z, or yaw sweep frequency
inline constexpr uint32_t kOnDuration = 80;
inline constexpr uint32_t kOffDuration = 84;
inline constexpr uint32_t kReference = 168;    // a record whose +220 is a typed ID, or 0
inline constexpr uint32_t kReferenceTypeId = 220;
inline constexpr uint32_t kColours = 6;
}  // namespace BeamSettingsRecord

// The emitter's preset set-up hook.
namespace BeamPreset {
inline constexpr uint32_t kColourB = 0x507F7F00u;
inline constexpr uint32_t kColourA = 0xFF00FFFFu;
inline constexpr uint32_t kPackageId = 0x010000ECu;
inline constexpr uint32_t kEntryId = 0x060000CDu;
inline constexpr uint32_t kEndTypeId = 0x01000145u;
inline constexpr uint32_t kEndVariantId = 0x04000287u;
inline constexpr float kLength = 40.0f;
inline constexpr float kParamA = 0.5f;
inline constexpr float kParamB = 20.0f;
inline constexpr uint32_t kModelVariant = 0x0200027Du;
}  // namespace BeamPreset

// TravellingBeam (1124 bytes over GameObject).
namespace TravellingBeam {
inline constexpr uint32_t kStart = 1024;        // Vec4
inline constexpr uint32_t kPath = 1040;         // Vec4, direction times the clipped length
inline constexpr uint32_t kPackageId = 1056;
inline constexpr uint32_t kEntryId = 1060;
inline constexpr uint32_t kAngles = 1064;       // pitch, yaw, roll and a fourth word
inline constexpr uint32_t kTravelled = 1080;    // f32
inline constexpr uint32_t kPathLength = 1084;   // f32
inline constexpr uint32_t kItem = 1088;         // ribbon strip, owned
inline constexpr uint32_t kParamA = 1100;       // f32
inline constexpr uint32_t kParamB = 1104;       // f32
inline constexpr uint32_t kLifeTimer = 1108;    // CountdownTimer
inline constexpr uint32_t kSize = 1124;

inline constexpr uint32_t kItemColour = 0x5000007Fu;
inline constexpr float kSegmentLength = 2.0f;
inline constexpr uint32_t kSlotHitTest = 121;
}  // namespace TravellingBeam

// The parameter block of the travelling beam's set-up.
namespace TravellingBeamParams {
inline constexpr uint32_t kStart = 4;     // Vec4
inline constexpr uint32_t kAngles = 24;   // four words
inline constexpr uint32_t kLength = 40;   // f32
}  // namespace TravellingBeamParams

// The hit spark spawned where a beam ends on something.
namespace BeamHitSpark {
inline constexpr uint32_t kTypeId = 0x01000040u;
inline constexpr uint32_t kVariantId = 0x04000068u;
}  // namespace BeamHitSpark

// The 36-byte bounding record the active character's linked object fills: centre, radius.
namespace CharacterBoundSphere {
inline constexpr uint32_t kCentre = 0;    // Vec4
inline constexpr uint32_t kRadius = 32;   // f32
inline constexpr uint32_t kSize = 36;
inline constexpr uint32_t kSlotFill = 75;
}  // namespace CharacterBoundSphere

// The record Segment_HitActiveCharacter hands the sphere test: a ray and a sphere.
namespace BeamRay {
inline constexpr uint32_t kOrigin = 0;
inline constexpr uint32_t kDirection = 16;
inline constexpr uint32_t kSize = 32;
}  // namespace BeamRay
namespace BeamSphere {
inline constexpr uint32_t kCentre = 0;
inline constexpr uint32_t kRadius = 16;
inline constexpr uint32_t kSize = 20;
}  // namespace BeamSphere

// The 76-byte record BeamEmitter_HitActiveCharacter hands the active character.
namespace BeamReportRecord {
inline constexpr uint32_t kMask = 56;  // u16 mask (whole word), -1
inline constexpr uint32_t kQueryFlags = 68;  // query flag word, 0
inline constexpr uint32_t kSize = 76;
}  // namespace BeamReportRecord

// The word of a scene object's first attached item that the end effect is spawned with.
namespace BeamAttachedItem {
inline constexpr uint32_t kDefaultId = 28;
}  // namespace BeamAttachedItem

// The hit spark's frame at its second entry: the orientation block at ESP, the trailing 0.0 and
// 1.0 above it, then the return address and the position argument.
namespace BeamSparkFrame {
inline constexpr uint32_t kOrientation = 0;
inline constexpr uint32_t kPositionArg = 28;
}  // namespace BeamSparkFrame
