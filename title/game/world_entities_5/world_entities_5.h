// Layouts of the fifth group of world-entity classes (the animated entity family on
// AnimatedGameObjectBase and its relatives) and the small pieces their methods share.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"

// The fields of a family object (GameObject and AnimatedGameObjectBase fields first, then the
// classes' own), with the virtual slots the family's methods call.
namespace EntityFamilyE {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kWord564 = 564;
inline constexpr uint32_t kTargetMode = 560;       // byte; bit 4 tested
inline constexpr uint32_t kEventId = 588;          // class-0x16 event of the frame, 0 = none
inline constexpr uint32_t kHookFlags = 608;        // byte
inline constexpr uint32_t kTargetPointer = 736;
inline constexpr uint32_t kState = 944;
inline constexpr uint32_t kObjectBits = 952;
inline constexpr uint32_t kCurrentAnimation = 964;
inline constexpr uint32_t kRepeatCount = 968;
inline constexpr uint32_t kRepeatSeed = 972;
inline constexpr uint32_t kWord976 = 976;
inline constexpr uint32_t kParamBlock = 1020;      // ObjectParamBlock
inline constexpr uint32_t kPathBits = 1164;        // byte
inline constexpr uint32_t kTuningKey = 1188;
inline constexpr uint32_t kAssetId = 1192;
inline constexpr uint32_t kHandleId = 1196;
inline constexpr uint32_t kAnimationRate = 1216;   // f32
inline constexpr uint32_t kPauseDuration = 1220;   // f32
inline constexpr uint32_t kPauseTimer = 1224;      // CountdownTimer
inline constexpr uint32_t kEffectTimer = 1240;     // CountdownTimer
inline constexpr uint32_t kEffectPosition = 1248;  // Vec4
inline constexpr uint32_t kEffectDuration = 1264;  // f32 copied into the effect timer
inline constexpr uint32_t kTuning1268 = 1268;
inline constexpr uint32_t kTuning1272 = 1272;
inline constexpr uint32_t kModelFlags = 1276;      // u16
inline constexpr uint32_t kOptions = 1280;
inline constexpr uint32_t kTuningSet = 1292;
inline constexpr uint32_t kAnimation1300 = 1300;
inline constexpr uint32_t kAnimation1304 = 1304;
inline constexpr uint32_t kProgressFlag = 1320;
inline constexpr uint32_t kRadius = 1328;          // f32
inline constexpr uint32_t kTuning1332 = 1332;      // f32
inline constexpr uint32_t kStartFlags = 1346;      // u16
inline constexpr uint32_t kFlags1347 = 1347;       // byte
inline constexpr uint32_t kFlags1348 = 1348;       // byte
inline constexpr uint32_t kMotion1356 = 1356;
inline constexpr uint32_t kMotion1364 = 1364;
inline constexpr uint32_t kMotion1368 = 1368;
inline constexpr uint32_t kReachRange = 1376;
inline constexpr uint32_t kPathBand = 1380;
inline constexpr uint32_t kReachForward = 1384;
inline constexpr uint32_t kMotion1400 = 1400;
inline constexpr uint32_t kMotion1404 = 1404;
inline constexpr uint32_t kMotion1408 = 1408;
inline constexpr uint32_t kWord1440 = 1440;
inline constexpr uint32_t kRate = 1452;            // f32 rate and variant value
inline constexpr uint32_t kRandomTimer = 1456;     // CountdownTimer
inline constexpr uint32_t kCounter = 1480;         // s32
inline constexpr uint32_t kFlag1488 = 1488;        // byte
inline constexpr uint32_t kMode = 1500;

// Virtual slots.
inline constexpr uint32_t kBaseSize = 1504;       // AnimatedGameObjectBase (EntityE2, EntityE5)
inline constexpr uint32_t kEntityE3Size = 1516;   // EntityE3, EntityE4
inline constexpr uint32_t kPatrolSize = 1524;     // EntityE6, EntityE8
inline constexpr uint32_t kNoModel = 0xFFFFFFFFu;  // a state-2 entry without a model
inline constexpr uint32_t kAttachParam = 0x0200005F;  // GameObject_EnsureAttachment (0, 0, param, type)
inline constexpr uint32_t kAttachType = 0x0100000D;
inline constexpr uint32_t kSlotReferencePoint = 33;
inline constexpr uint32_t kSlotAfterEntry = 40;
inline constexpr uint32_t kSlotReact79 = 79;
inline constexpr uint32_t kSlotPing127 = 127;
inline constexpr uint32_t kSlotPause128 = 128;
inline constexpr uint32_t kSlotStart131 = 131;
inline constexpr uint32_t kSlotStart132 = 132;
inline constexpr uint32_t kSlotResume150 = 150;
inline constexpr uint32_t kSlotReaction = 153;
inline constexpr uint32_t kSlotMoveTo168 = 168;
inline constexpr uint32_t kSlotHook122 = 122;
inline constexpr uint32_t kSlotHook123 = 123;
inline constexpr uint32_t kSlotHook124 = 124;
inline constexpr uint32_t kSlotHook125 = 125;
inline constexpr uint32_t kSlotStartHook173 = 173;
inline constexpr uint32_t kSlotStartHook175 = 175;
inline constexpr uint32_t kSlotQuery177 = 177;
inline constexpr uint32_t kSlotForward182 = 182;
inline constexpr uint32_t kSlotQuery183 = 183;
inline constexpr uint32_t kSlotQuery184 = 184;
inline constexpr uint32_t kSlotPrepare186 = 186;
}  // namespace EntityFamilyE

// The fields of the patrol classes (EntityE6, EntityE8) and the motion fields their methods use.
namespace EntityFamilyEPatrol {
inline constexpr uint32_t kTargetPoint = 740;      // Vec4
inline constexpr uint32_t kGoalPoint = 756;        // Vec4
inline constexpr uint32_t kControllerTarget = 984;
inline constexpr uint32_t kQueryFlags = 980;
inline constexpr uint32_t kPathRef = 1168;         // AssetRef of the patrol path, or 0
inline constexpr uint32_t kPathIndex = 1208;       // s32
inline constexpr uint32_t kReachRadius = 1360;     // f32
inline constexpr uint32_t kMotion1372 = 1372;
inline constexpr uint32_t kVerticalTolerance = 1412;
inline constexpr uint32_t kDirection = 1424;       // s32, +1 or -1
inline constexpr uint32_t kHandleArgument = 1200;
inline constexpr uint32_t kWord1324 = 1324;
inline constexpr uint32_t kListenerFlags = 1342;   // u16; bit 10 notifies the listener group
inline constexpr uint32_t kTuningEntry = 1284;
inline constexpr uint32_t kAnimation1308 = 1308;
inline constexpr uint32_t kModelVariant = 852;
inline constexpr uint32_t kModelType = 856;
inline constexpr uint32_t kHandle1000 = 1000;
inline constexpr uint32_t kGroupNode = 884;        // ListNode {previous, next, payload}
inline constexpr uint32_t kAdopted = 1416;         // f32 adopted from a chosen path point
inline constexpr uint32_t kAdoptedDefault = 1420;
inline constexpr uint32_t kStarted27 = 1516;       // byte, set by the animation-27 start
inline constexpr uint32_t kOnReference = 1520;     // byte, 1 while the target is the reference point
inline constexpr uint32_t kSlotController163 = 163;
inline constexpr uint32_t kSlotReload165 = 165;
inline constexpr uint32_t kSlotStep139 = 139;
inline constexpr uint32_t kSlotStep144 = 144;
inline constexpr uint32_t kSlotEffect176 = 176;
inline constexpr uint32_t kSlotPathPoint = 1;      // of the AssetRef: (out, index) -> point
}  // namespace EntityFamilyEPatrol

// The point-list asset a patrol path resolves to.
namespace PatrolPathAsset {
inline constexpr uint32_t kFlags = 16;
inline constexpr uint32_t kClosed = 0x40000000u;
inline constexpr uint32_t kCount = 72;             // s32
}  // namespace PatrolPathAsset

// AimedPlacementRecord: 44 bytes built on the stack and handed on for one call.
namespace AimedPlacementRecord {
inline constexpr uint32_t kOwnerScene = 0;
inline constexpr uint32_t kOrigin = 4;      // Vec4
inline constexpr uint32_t kTarget = 20;     // guest pointer to four f32
inline constexpr uint32_t kPitch = 24;
inline constexpr uint32_t kYaw = 28;
inline constexpr uint32_t kRotation2 = 32;
inline constexpr uint32_t kRotation3 = 36;
inline constexpr uint32_t kDistance = 40;
inline constexpr uint32_t kSize = 44;
}  // namespace AimedPlacementRecord

// The link a created object keeps to its creator: the creator's serial ID.
namespace CreatorLink {
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kCreatorSerial = 1116;
}  // namespace CreatorLink

// TimedAnimatedObjectB: the family's intermediate class (1520 bytes) with an owned effect object.
namespace TimedAnimatedObjectB {
inline constexpr uint32_t kEffectObject = 1504;   // RegisteredObject, or 0
inline constexpr uint32_t kTimer = 1508;          // CountdownTimer
inline constexpr uint32_t kTimerClock = 1512;
inline constexpr uint32_t kExtraWord = 1516;
inline constexpr uint32_t kSize = 1520;
}  // namespace TimedAnimatedObjectB

// TimedAnimatedObjectA and the classes of its layout: the class timer sits at +1504.
namespace TimedAnimatedObjectA {
inline constexpr uint32_t kTimer = 1504;
inline constexpr uint32_t kTimerClock = 1508;
inline constexpr uint32_t kExtraWord = 1512;
inline constexpr uint32_t kSize = 1520;
}  // namespace TimedAnimatedObjectA

// EntityE1 (1528 bytes): an owned marker object and the flag that keeps it.
namespace EntityE1 {
inline constexpr uint32_t kMarkerObject = 1520;   // RegisteredObject, or 0
inline constexpr uint32_t kMarkerWanted = 1524;   // byte
inline constexpr uint32_t kSize = 1528;
}  // namespace EntityE1

// EntityE10 (1048 bytes on GameObject): the two-phase model toggle.
namespace EntityE10 {
inline constexpr uint32_t kPlacement = 16;        // ResourceNode, or 0
inline constexpr uint32_t kPhase = 1020;          // u16
inline constexpr uint32_t kTimer = 1024;          // CountdownTimer
inline constexpr uint32_t kIdA = 1032;
inline constexpr uint32_t kIdB = 1036;
inline constexpr uint32_t kTimeA = 1040;          // f32
inline constexpr uint32_t kTimeB = 1044;          // f32
}  // namespace EntityE10

// EntityE12 (1188 bytes on GameObject): the path-following object.
namespace EntityE12 {
inline constexpr uint32_t kPlacement = 16;        // ResourceNode, or 0
inline constexpr uint32_t kEventId = 588;
inline constexpr uint32_t kModeBits = 848;        // byte; bit 5 = reacting
inline constexpr uint32_t kWaitTimer = 936;       // CountdownTimer
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kPathRecord = 1020;     // owned PathRecordE, or 0
inline constexpr uint32_t kParamBlock = 1024;     // ObjectParamBlock
inline constexpr uint32_t kSpeedScale = 1168;     // f32
inline constexpr uint32_t kEntryValue = 1172;     // f32, model entry 0
inline constexpr uint32_t kPause = 1176;          // f32
inline constexpr uint32_t kNext = 1180;           // s32
inline constexpr uint32_t kPausePending = 1184;   // byte
inline constexpr uint32_t kFromMoving = 1185;     // byte
inline constexpr uint32_t kSize = 1188;
}  // namespace EntityE12

// The path record fields EntityE12 reads.
namespace E12PathRecord {
inline constexpr uint32_t kItem = 4;              // AssetRefCacheItem
inline constexpr uint32_t kPosition = 8;          // Vec4
inline constexpr uint32_t kPitch = 24;            // f32
inline constexpr uint32_t kYaw = 28;              // f32
inline constexpr uint32_t kTurn = 36;             // f32
inline constexpr uint32_t kIndex = 52;            // s32
inline constexpr uint32_t kFlags = 58;            // byte; bit 2 = a point was passed
}  // namespace E12PathRecord

// EntityE14 (1220 bytes on GameObject): the thrower.
namespace EntityE14 {
inline constexpr uint32_t kPlacement = 16;        // ResourceNode, or 0
inline constexpr uint32_t kEventId = 588;
inline constexpr uint32_t kEventValue = 592;      // f32
inline constexpr uint32_t kTargetPointer = 736;
inline constexpr uint32_t kTargetPoint = 740;     // Vec4
inline constexpr uint32_t kResult = 944;
inline constexpr uint32_t kBehaviour = 952;
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kCurrentAnimation = 964;
inline constexpr uint32_t kRepeat = 968;
inline constexpr uint32_t kContactMask = 980;
inline constexpr uint32_t kParamBlock = 1020;     // ObjectParamBlock
inline constexpr uint32_t kTuningKey = 1164;
inline constexpr uint32_t kRangeNear = 1168;      // f32
inline constexpr uint32_t kRangeFar = 1172;
inline constexpr uint32_t kFrontRange = 1176;
inline constexpr uint32_t kFrontRangeClose = 1180;
inline constexpr uint32_t kHoldDuration = 1184;
inline constexpr uint32_t kRestartValue = 1188;   // f32, model entry 0
inline constexpr uint32_t kTuningFlags = 1192;    // u16
inline constexpr uint32_t kContactFlags = 1194;   // u16; bit 4 of the low byte
inline constexpr uint32_t kWord1196 = 1196;       // f32
inline constexpr uint32_t kWord1200 = 1200;       // f32
inline constexpr uint32_t kHoldTimer = 1204;      // CountdownTimer
inline constexpr uint32_t kStartValue = 1212;     // f32, model entry 0
inline constexpr uint32_t kRateValue = 1216;      // f32, model entry 0
inline constexpr uint32_t kSize = 1220;
}  // namespace EntityE14

// EntityE13 (1096 bytes on GameObject): the thrown projectile.
namespace EntityE13 {
inline constexpr uint32_t kState = 956;           // 0 flying, 1 bursting
inline constexpr uint32_t kTimer = 1020;          // CountdownTimer
inline constexpr uint32_t kAgeLimit = 1028;       // f32
inline constexpr uint32_t kAge = 1032;            // f32
inline constexpr uint32_t kBurstTimer = 1068;     // CountdownTimer
inline constexpr uint32_t kBurstCentre = 1076;    // Vec4
inline constexpr uint32_t kWord1092 = 1092;
inline constexpr uint32_t kSize = 1096;
}  // namespace EntityE13

// The thrower's model item and the GameObject timer its contact handling uses.
namespace ThrowerModel {
inline constexpr uint32_t kIdSlots = 400;          // of the model item
inline constexpr uint32_t kContactTimer = 936;     // CountdownTimer of the object
}  // namespace ThrowerModel

// The record an animation event receiver is handed: its event ID.
namespace AnimationEventRecord {
inline constexpr uint32_t kEventId = 12;
}  // namespace AnimationEventRecord

// The 48-byte record SceneObject_QueryAttachments fills for a point: its position comes first.
namespace AttachmentPointRecord {
inline constexpr uint32_t kPosition = 0;          // Vec4
inline constexpr uint32_t kSize = 48;
}  // namespace AttachmentPointRecord

// The title's flag telling SceneObject_QueryAttachments what to build.
namespace AttachmentQuery {
inline constexpr uint32_t kFlagsPlain = 0;
inline constexpr uint32_t kFlagsOne = 1;
inline constexpr uint32_t kFlagsSixteen = 16;
inline constexpr uint32_t kFlagsSeventeen = 0x11;
}  // namespace AttachmentQuery

// The word +28 of a model item handed to SpawnAtPosition.
namespace SpawnModelItem {
inline constexpr uint32_t kPackage = 28;
}  // namespace SpawnModelItem

// The family's model item (the first attachment of its scene object), 0 when there is none.
inline uint32_t we5_model_item(uint32_t self) {
  return object_interface_model_item_of_scene(ld32(self + EntityFamilyE::kSceneObject));
}

// SceneObject_QueryAttachments(point, record, flags, 0) on the object's scene object; true when
// an item answered.
inline bool we5_query_point(GuestContext& c, uint32_t ret, uint32_t scene, uint32_t point, uint32_t record,
                            uint32_t flags) {
  c.icall_this(ret, guest_addr::SceneObject_QueryAttachments, scene, point, record, flags, 0u);
  return c.g_eax != 0;
}

// SpawnAtPosition with the family's argument pattern (the caller removes the 48 bytes): the model
// item's package word, the type, the position, the global orientation, 0 and 1.0. EAX = the object.
inline void we5_spawn_at(GuestContext& c, uint32_t ret, uint32_t item, uint32_t type, uint32_t pos) {
  uint32_t o = guest_data::DefaultOrientation;
  c.icall_cdecl(ret, guest_addr::SpawnAtPosition, ld32(item + SpawnModelItem::kPackage), type,
                ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW),
                ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, 1.0f);
}

// RegisteredObject_Destroy on an owned object held in a field, then the field cleared.
inline void we5_destroy_owned(GuestContext& c, uint32_t ret, uint32_t field) {
  uint32_t owned = ld32(field);
  if (owned == 0) return;
  c.icall_this(ret, guest_addr::RegisteredObject_Destroy, owned);
  st32(field, 0);
}

// The start hooks of a state-2 entry: unless one of the mask bits of +1346 is set, an object
// with a target asks slot 175 and, when it answers, runs slot 173. Sites 3 and 4.
inline void we5_start_hooks(GuestContext& c, GuestSite site, uint32_t self, uint16_t mask) {
  if ((ld16(self + EntityFamilyE::kStartFlags) & mask) != 0) return;
  if (ld32(self + EntityFamilyE::kTargetPointer) == 0) return;
  c.vcall(site(3), self, EntityFamilyE::kSlotStartHook175);
  if (c.al() != 0) c.vcall(site(4), self, EntityFamilyE::kSlotStartHook173);
}

// The frame of the two state-2 entries; `hooks` runs the start hooks, `mode_hook` the switch
// (false when it handed an unknown table word to the indirect jump: the routine ends there).
// Returns false in that case; otherwise EAX is the result and the caller returns.
template <class Hooks, class ModeHook>
inline bool we5_enter_state2(GuestContext& c, GuestSite site, uint32_t self, Hooks hooks, ModeHook mode_hook) {
  {
    GuestLocal ref(c, Vec4::kSize);
    c.vcall(site(1), self, EntityFamilyE::kSlotReferencePoint, ref.addr());
  }
  c.icall_this(site(2), guest_addr::GameObjectP_EnterState2, self);
  st32(self + EntityFamilyE::kState, c.g_eax);
  hooks();
  if (we5_model_item(self) == 0) {
    c.g_eax = EntityFamilyE::kNoModel;
    return true;
  }
  c.icall_this(site(5), guest_addr::GameObject_ApplyCameraAxes, self, self + EntityFamilyE::kParamBlock);
  if (!mode_hook(ld32(self + EntityFamilyE::kMode))) return false;
  c.vcall(site(7), self, EntityFamilyE::kSlotAfterEntry);
  st32(self + EntityFamilyE::kEventId, 0);
  st8(self + EntityFamilyE::kFlag1488, 0);
  c.g_eax = ld32(self + EntityFamilyE::kState);
  return true;
}


// The hit report to the active character: its slot 121 with (32, 0, 1, hit record, the
// reporter's slot-32 value, flag). The flag is pushed and the character's vtable read before the
// slot-32 call; the character pointer is read again after it. The callee pops the six words.
// Sites ret (slot 32) and ret + 1 (slot 121).
inline void we5_report_hit(GuestContext& c, uint32_t ret, uint32_t self, uint32_t hit, uint32_t flag) {
  constexpr uint32_t kValueSlot = 32;
  constexpr uint32_t kReportSlot = 121;
  constexpr uint32_t kReportKind = 32;
  uint32_t vtable = ld32(ld32(guest_data::ActiveCharacter));
  c.push(flag);
  c.vcall(ret, self, kValueSlot);
  c.push(c.g_eax);
  c.push(hit);
  c.push(1u);
  c.push(0u);
  c.push(kReportKind);
  c.g_ecx = ld32(guest_data::ActiveCharacter);
  c.icall(ret + 1, ld32(vtable + 4 * kReportSlot));
}
