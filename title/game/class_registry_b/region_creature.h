// RegionCreature: an animated game object (1512 bytes over AnimatedGameObjectBase) that keeps to
// a region, chases a target point and reacts to its model's animation events.
#pragma once

#include <cstdint>

namespace RegionCreature {
inline constexpr uint32_t kTargetModeBits = 560;   // u16
inline constexpr uint32_t kLastEvent = 588;
inline constexpr uint32_t kWord592 = 592;
inline constexpr uint32_t kScale = 628;            // f32
inline constexpr uint32_t kFloat632 = 632;
inline constexpr uint32_t kScaleCopy = 772;        // f32 x 3
inline constexpr uint32_t kModelVariant = 852;
inline constexpr uint32_t kObjectType = 856;
inline constexpr uint32_t kAssetIdA = 1192;
inline constexpr uint32_t kAssetIdB = 1196;
inline constexpr uint32_t kEffectId = 1204;
inline constexpr uint32_t kRegion = 1176;
inline constexpr uint32_t kWord1280 = 1280;
inline constexpr uint32_t kAnimation1296 = 1296;
inline constexpr uint32_t kFlags1343 = 1343;       // byte
inline constexpr uint32_t kTune1356 = 1356;
inline constexpr uint32_t kTune1364 = 1364;
inline constexpr uint32_t kTune1368 = 1368;
inline constexpr uint32_t kInnerDistance = 1376;
inline constexpr uint32_t kTune1380 = 1380;
inline constexpr uint32_t kForwardOffset = 1384;
inline constexpr uint32_t kOuterDistance = 1400;
inline constexpr uint32_t kTune1404 = 1404;
inline constexpr uint32_t kModelParameter = 1452;  // f32
inline constexpr uint32_t kSetUpTimer = 1492;      // CountdownTimer
inline constexpr uint32_t kStrikeCounter = 1500;
inline constexpr uint32_t kGuardTimer = 1504;      // CountdownTimer
inline constexpr uint32_t kSize = 1512;
// The placement record at +16.
inline constexpr uint32_t kRecordFlags = 36;
inline constexpr uint32_t kRecordScale = 84;       // f32
inline constexpr uint32_t kRecordOptions = 92;
// The resource data the key count reads: its node (+16) and that node's key (+192).
inline constexpr uint32_t kDataNode = 16;
inline constexpr uint32_t kNodeKey = 192;
inline constexpr uint32_t kOwnKey = 0x4100009Eu;
// Further fields of the reactions and the movement.
inline constexpr uint32_t kRegistryKeys = 12;      // pointer to the key pair
inline constexpr uint32_t kRecordGuardTime = 64;   // f32 of the record at +16
inline constexpr uint32_t kHomePoint = 672;        // Vec4
inline constexpr uint32_t kTargetPointer = 736;
inline constexpr uint32_t kTargetPoint = 740;      // Vec4
inline constexpr uint32_t kResultWord = 944;
inline constexpr uint32_t kBehaviourBits = 952;    // byte
inline constexpr uint32_t kStateBits = 956;
inline constexpr uint32_t kCurrentAnimation = 964;
inline constexpr uint32_t kIdleRepeats = 968;
inline constexpr uint32_t kTimer936 = 936;         // CountdownTimer
inline constexpr uint32_t kPause = 1220;           // f32
inline constexpr uint32_t kPauseTimer = 1224;      // CountdownTimer
inline constexpr uint32_t kFlags1277 = 1277;       // byte
inline constexpr uint32_t kFlags1347 = 1347;       // byte
inline constexpr uint32_t kFlags1348 = 1348;       // byte (u16 in the hit reaction)
inline constexpr uint32_t kStrength = 1436;        // f32
inline constexpr uint32_t kReach = 1440;           // f32
inline constexpr uint32_t kCoolDown = 1456;        // CountdownTimer
inline constexpr uint32_t kEventRecordId = 12;     // of an animation-event record
}  // namespace RegionCreature
