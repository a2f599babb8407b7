// AnimatedGameObjectBase: the common base of a large family of game objects (1504 bytes over the
// GameObject base): a parameter block, three owned objects, five timer pairs, six animation IDs
// and a block of tuning values.
#pragma once

#include <cstdint>

namespace AnimatedGameObjectBase {
inline constexpr uint32_t kTargetModeHalf = 560;    // u16 over the GameObject target-mode byte
inline constexpr uint32_t kWord564 = 564;           // f32
inline constexpr uint32_t kModelVariantId = 852;
inline constexpr uint32_t kModelTypeId = 856;
inline constexpr uint32_t kParamBlock = 1020;       // ObjectParamBlock, 144 bytes
inline constexpr uint32_t kFollowerFlags = 1164;
inline constexpr uint32_t kHalf1166 = 1166;
inline constexpr uint32_t kAssetRef = 1168;         // owned
inline constexpr uint32_t kFollower = 1172;         // owned PathFollowerTimed
inline constexpr uint32_t kIdHandle = 1176;         // owned
inline constexpr uint32_t kByte1180 = 1180;
inline constexpr uint32_t kTuningClass = 1184;
inline constexpr uint32_t kTuningKey = 1188;
inline constexpr uint32_t kId1192 = 1192;
inline constexpr uint32_t kId1196 = 1196;
inline constexpr uint32_t kId1200 = 1200;
inline constexpr uint32_t kWord1204 = 1204;
inline constexpr uint32_t kPathIndex = 1208;
inline constexpr uint32_t kWord1212 = 1212;
inline constexpr uint32_t kAnimationRate = 1216;
inline constexpr uint32_t kPauseDuration = 1220;
inline constexpr uint32_t kTimer1224 = 1224;        // timer pairs
inline constexpr uint32_t kTimer1232 = 1232;
inline constexpr uint32_t kTimer1240 = 1240;
inline constexpr uint32_t kFloat1264 = 1264;
inline constexpr uint32_t kFloat1268 = 1268;
inline constexpr uint32_t kFloat1272 = 1272;
inline constexpr uint32_t kHalf1276 = 1276;
inline constexpr uint32_t kFlags1280 = 1280;
inline constexpr uint32_t kTuningEntryId = 1284;
inline constexpr uint32_t kId1288 = 1288;
inline constexpr uint32_t kTuningSetId = 1292;
inline constexpr uint32_t kAnimations = 1296;       // six animation IDs
inline constexpr uint32_t kProgressFlagId = 1320;
inline constexpr uint32_t kCount1324 = 1324;
inline constexpr uint32_t kRadius = 1328;
inline constexpr uint32_t kFloat1332 = 1332;
inline constexpr uint32_t kWord1336 = 1336;
inline constexpr uint32_t kHalf1340 = 1340;
inline constexpr uint32_t kHalf1342 = 1342;
inline constexpr uint32_t kHalf1344 = 1344;
inline constexpr uint32_t kHalf1346 = 1346;
inline constexpr uint32_t kFlags1348 = 1348;        // u16; the setter ORs 0x10 into its low byte
inline constexpr uint32_t kTuning1352 = 1352;       // f32 values up to +1436
inline constexpr uint32_t kRange = 1416;            // f32 range of the target test
inline constexpr uint32_t kPathDirection = 1424;
inline constexpr uint32_t kByte1428 = 1428;
inline constexpr uint32_t kFloat1432 = 1432;
inline constexpr uint32_t kFloat1436 = 1436;
inline constexpr uint32_t kWords1440 = 1440;        // four zero words
inline constexpr uint32_t kTimer1456 = 1456;
inline constexpr uint32_t kWord1464 = 1464;
inline constexpr uint32_t kWord1468 = 1468;
inline constexpr uint32_t kWord1472 = 1472;
inline constexpr uint32_t kActionLimit = 1476;
inline constexpr uint32_t kWord1480 = 1480;
inline constexpr uint32_t kActionCount = 1484;
inline constexpr uint32_t kSkipBaseEntry = 1488;
inline constexpr uint32_t kTimer1492 = 1492;
inline constexpr uint32_t kMode = 1500;
inline constexpr uint32_t kSize = 1504;
inline constexpr uint32_t kTargetPoint = 740;       // GameObject target point block
inline constexpr uint32_t kTurnSuppressBits = 0x200010u;
inline constexpr uint8_t kFlag1348Bit = 0x10;
}  // namespace AnimatedGameObjectBase
