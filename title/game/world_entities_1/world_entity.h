// WorldEntity: the shared layout of the world-entity classes (a GameObject with an owned object,
// a parameter member and the fields of the state, turning, path and steering routines), with the
// extension fields of the derived classes, the wander record and the constants the routines share.
#pragma once

#include <cstdint>

namespace WorldEntity {
inline constexpr uint32_t kOwned = 1020;           // guest pointer, released by the destructor
inline constexpr uint32_t kParams = 1024;          // ObjectParamBlock (144 bytes)
inline constexpr uint32_t kPathAsset = 1168;       // typed ID of the path asset
inline constexpr uint32_t kPlanPoint = 1172;       // Vec4: stored point of the straight-path plan
inline constexpr uint32_t kLastStride = 1188;      // f32
inline constexpr uint32_t kModelParam = 1192;      // f32, handed to model entry 0
inline constexpr uint32_t kRadiusSq = 1196;        // f32
inline constexpr uint32_t kLongestStride = 1200;   // f32
inline constexpr uint32_t kSpeedTarget = 1200;     // f32: the same field as the speed target
inline constexpr uint32_t kSpeedTargetB = 1204;    // f32
inline constexpr uint32_t kTargetYaw = 1208;       // f32
inline constexpr uint32_t kFollowParam = 1212;     // f32
inline constexpr uint32_t kBestDistance = 1216;    // f32
inline constexpr uint32_t kBestDistanceB = 1220;   // f32
inline constexpr uint32_t kPathIndex = 1224;       // byte
inline constexpr uint32_t kPhase = 1225;           // byte: 1, 2, 3 or 0x80
inline constexpr uint32_t kState1Code = 1226;      // u16
inline constexpr uint32_t kSize = 1228;

// Extension fields of the derived classes.
inline constexpr uint32_t kAimHeightB = 1228;      // f32 (one class)
inline constexpr uint32_t kWanderRecord = 1228;    // guest pointer to a WanderRecord (another)
inline constexpr uint32_t kStatus0 = 1236;         // byte
inline constexpr uint32_t kSelected = 1237;        // byte: selected by its group
inline constexpr uint32_t kSentOff = 1238;         // byte: sent off in state 4
inline constexpr uint32_t kGroupGone = 1239;       // byte: its group no longer exists
inline constexpr uint32_t kAimHeightC = 1240;      // f32 (a third class)

// Animation phases of +1225.
inline constexpr uint8_t kPhaseTurnWait = 1;
inline constexpr uint8_t kPhaseTurning = 2;
inline constexpr uint8_t kPhaseClosed = 3;
inline constexpr uint8_t kPhaseOpen = 0x80;

// Events of +588.
inline constexpr uint32_t kEventAnimationEnd = 0x16000004u;
inline constexpr uint32_t kEventCloseHook = 0x1600001Au;

// Virtual slots.
inline constexpr uint32_t kSlotDestroy = 0;
inline constexpr uint32_t kSlotOwnedQuery = 1;
inline constexpr uint32_t kSlotValue32 = 32;
inline constexpr uint32_t kSlotStride35 = 35;
inline constexpr uint32_t kSlotSetup41 = 41;
inline constexpr uint32_t kSlotForward40 = 40;
inline constexpr uint32_t kSlotHitQuery69 = 69;
inline constexpr uint32_t kSlotHitAmount70 = 70;
inline constexpr uint32_t kSlotSpawnHook71 = 71;
inline constexpr uint32_t kSlotExitHook86 = 86;
inline constexpr uint32_t kSlotCloseHook121 = 121;
inline constexpr uint32_t kSlotAimPoint = 124;

inline constexpr uint32_t kFarthestBits = 0x7F7FFFFFu;  // FLT_MAX
inline constexpr uint32_t kOneBits = 0x3F800000u;
inline constexpr uint32_t kHalfBits = 0x3F000000u;
inline constexpr uint32_t kTwoBits = 0x40000000u;
}  // namespace WorldEntity

// The wander record of the entities that roam around a centre (read only).
namespace WanderRecord {
inline constexpr uint32_t kCentre = 16;        // x, y, z f32
inline constexpr uint32_t kCentreY = 20;
inline constexpr uint32_t kCentreZ = 24;
inline constexpr uint32_t kMinDistance = 40;
inline constexpr uint32_t kMaxDistance = 44;
inline constexpr uint32_t kHeightRange = 48;
}  // namespace WanderRecord

// The hit record handed to the hit reaction.
namespace EntityHitRecord {
inline constexpr uint32_t kDirX = 24;
inline constexpr uint32_t kDirZ = 32;
inline constexpr uint32_t kValue = 64;
}  // namespace EntityHitRecord

// The animations the world entities request.
namespace WorldEntityAnim {
inline constexpr uint32_t kIdle = 0x09000002u;
inline constexpr uint32_t kState1 = 0x09000029u;
inline constexpr uint32_t kState2 = 0x0900002Au;
inline constexpr uint32_t kState5 = 0x090000A8u;
inline constexpr uint32_t kState11 = 0x0900000Cu;
inline constexpr uint32_t kOpen = 0x09000025u;
inline constexpr uint32_t kClose = 0x09000027u;
inline constexpr uint32_t kHit = 0x09000054u;
inline constexpr uint32_t kTurn = 0x090000A9u;
inline constexpr uint32_t kTurnEnd = 0x090000AAu;
inline constexpr uint32_t kFaced = 0x0900009Fu;
}  // namespace WorldEntityAnim

// The record that the owned object's virtual slot 1 answers for the marker attachment.
namespace OwnedMarkerRecord {
inline constexpr uint32_t kParameter = 4;
}  // namespace OwnedMarkerRecord

// The model item of a world entity: the first item of the scene object's attachment list.
namespace EntityModelItem {
inline constexpr uint32_t kListNode = 4;   // the item's node in the attachment list
inline constexpr uint32_t kRate = 248;     // f32 animation rate
inline constexpr uint32_t kSlotStep = 4;   // advances the model by one step
}  // namespace EntityModelItem

// The 48-byte attachment query record of the motion prediction.
namespace PredictQuery {
inline constexpr uint32_t kSize = 48;
inline constexpr uint32_t kFlags = 0x54;   // bit 2: the entity's transform is not copied in
}  // namespace PredictQuery

// EntityGroup: a game object with up to 25 members, of which it selects the nearest waiting one.
namespace EntityGroup {
inline constexpr uint32_t kListA = 1020;         // 25 guest pointers
inline constexpr uint32_t kListB = 1120;         // 25 guest pointers, parallel to list A
inline constexpr uint32_t kOwned = 1220;         // guest pointer, released by the destructor
inline constexpr uint32_t kConfig = 1224;        // the configuration block its members read
inline constexpr uint32_t kPlacesList = 1224;    // typed ID: point list of the member places
inline constexpr uint32_t kAreaList = 1228;      // typed ID: point list of the roaming area
inline constexpr uint32_t kRecordId = 1232;      // typed ID of the zone and path records
inline constexpr uint32_t kRecordWord = 1236;
inline constexpr uint32_t kAreaPoint = 1240;     // x, y, z of the area list's entry 0
inline constexpr uint32_t kWord1252 = 1252;
inline constexpr uint32_t kRange = 1256;         // f32 selection range
inline constexpr uint32_t kSpeed = 1260;         // f32
inline constexpr uint32_t kValueA = 1264;        // f32
inline constexpr uint32_t kValueB = 1268;        // f32
inline constexpr uint32_t kWord1272 = 1272;
inline constexpr uint32_t kMarkerMask = 1276;
inline constexpr uint32_t kTemplateBits = 1280;  // bit 0 chooses the member template
inline constexpr uint32_t kSelectedIndex = 1284; // s32, -1 when none
inline constexpr uint32_t kActiveCount = 1288;   // s32
inline constexpr uint32_t kStateWord = 1292;     // kept in the saved game
inline constexpr uint32_t kFinished = 0x80000000u;
inline constexpr uint32_t kSize = 1296;
inline constexpr uint32_t kMembers = 25;
inline constexpr uint32_t kWaitingState = 4;
}  // namespace EntityGroup

// The stack record handed to the touch test with the active character, and on to the character's
// strike slot.
namespace EntityTouchRecord {
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kWord68 = 68;
inline constexpr uint32_t kSize = 72;
}  // namespace EntityTouchRecord

// The result record of the path steering query: the steered position at +32.
namespace EntitySteerRecord {
inline constexpr uint32_t kPoint = 32;
inline constexpr uint32_t kSize = 48;
}  // namespace EntitySteerRecord

// The path follower that a path-following entity owns at +1020.
namespace EntityFollower {
inline constexpr uint32_t kSteerEnabled = 8;  // byte
}  // namespace EntityFollower

// The sizes of the world-entity classes.
namespace WorldEntityClass {
inline constexpr uint32_t kSize1232 = 1232;
inline constexpr uint32_t kSize1240 = 1240;
inline constexpr uint32_t kSize1244 = 1244;
}  // namespace WorldEntityClass

// The resource record (+16) that configures a path-following world entity.
namespace EntitySetupRecord {
inline constexpr uint32_t kOptionFlags = 36;  // copied to the object's flag word +952
inline constexpr uint32_t kPathAsset = 52;
inline constexpr uint32_t kPathRecordId = 56;
inline constexpr uint32_t kPathRecordWord = 60;
inline constexpr uint32_t kRadius = 64;      // f32
inline constexpr uint32_t kSpeed = 68;       // f32
inline constexpr uint32_t kMarkerMask = 84;
}  // namespace EntitySetupRecord

// The record that a world entity's virtual slot 75 fills for its pool record.
namespace EntityPoolQuery {
inline constexpr uint32_t kValue = 32;  // f32
inline constexpr uint32_t kSize = 48;
}  // namespace EntityPoolQuery

// The effect record a world entity adds to the record pool (68 bytes).
namespace PoolEffectRecord {
inline constexpr uint32_t kPoint = 0;        // x, y, z, w
inline constexpr uint32_t kPointY = 4;
inline constexpr uint32_t kTarget = 16;      // filled by the target refresh
inline constexpr uint32_t kHeight = 32;      // f32
inline constexpr uint32_t kValueA = 36;      // f32
inline constexpr uint32_t kValue = 40;       // f32
inline constexpr uint32_t kValueB = 44;      // f32
inline constexpr uint32_t kWord48 = 48;
inline constexpr uint32_t kTurn = 52;        // f32
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kWord60 = 60;
inline constexpr uint32_t kCount = 64;       // u16
inline constexpr uint32_t kFlags = 66;       // u16
inline constexpr uint32_t kSize = 68;
inline constexpr uint16_t kCountValue = 25;
inline constexpr uint16_t kFlagsValue = 16;
inline constexpr uint8_t kFlagNoTarget = 0x10;
}  // namespace PoolEffectRecord

// The group's configuration block (group +1224) that a member reads through +1228.
namespace GroupMemberConfig {
inline constexpr uint32_t kPathRecordId = 8;
inline constexpr uint32_t kPathRecordWord = 12;
inline constexpr uint32_t kSpeed = 36;       // f32
inline constexpr uint32_t kMarkerMask = 52;
}  // namespace GroupMemberConfig

// The group's resource record (+16).
namespace GroupSetupRecord {
inline constexpr uint32_t kTemplateBits = 36;
inline constexpr uint32_t kPlacesList = 52;
inline constexpr uint32_t kAreaList = 56;
inline constexpr uint32_t kRecordId = 60;
inline constexpr uint32_t kRecordWord = 64;
inline constexpr uint32_t kRange = 68;        // f32
inline constexpr uint32_t kSpeed = 72;        // f32
inline constexpr uint32_t kActiveCount = 76;
inline constexpr uint32_t kMarkerMask = 84;
}  // namespace GroupSetupRecord

// The 40-byte entries of the point lists a group reads.
namespace GroupListEntry {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 8;
inline constexpr uint32_t kWord12 = 12;   // f32
inline constexpr uint32_t kWord16 = 16;
}  // namespace GroupListEntry
