// Layouts of the animated creature classes of this group (objects built on
// AnimatedGameObjectBase) and the small helpers their methods share.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

// The fields of a creature object that these methods use: GameObject and AnimatedGameObjectBase
// fields first, then the classes' own fields from +1504 (each class gives them its own meaning).
namespace CreatureObj {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kTargetFlags = 560;  // u16; bit 0 turned, bit 4 fixed target, bit 5 home
inline constexpr uint32_t kEvent = 588;        // typed event ID (class 0x16), 0 = none
inline constexpr uint32_t kBusyFlags = 608;    // byte; bit 0 the object is being removed
inline constexpr uint32_t kHome = 672;         // Vec4
inline constexpr uint32_t kTargetPointer = 736;
inline constexpr uint32_t kTargetPoint = 740;  // Vec4
inline constexpr uint32_t kModelVariant = 852;
inline constexpr uint32_t kModelType = 856;
inline constexpr uint32_t kHitTimer = 936;  // CountdownTimer
inline constexpr uint32_t kState = 944;
inline constexpr uint32_t kObjectBits = 952;
inline constexpr uint32_t kModeBits = 956;
inline constexpr uint32_t kCurrentAnimation = 964;
inline constexpr uint32_t kRepeatCount = 968;
inline constexpr uint32_t kRepeatSeed = 972;
inline constexpr uint32_t kRepeatRange = 976;
inline constexpr uint32_t kPathOptions = 1164;  // byte
inline constexpr uint32_t kReachedBits = 1166;  // byte
inline constexpr uint32_t kNodeWord1192 = 1192;
inline constexpr uint32_t kNodeWord1196 = 1196;
inline constexpr uint32_t kNodeWord1200 = 1200;
inline constexpr uint32_t kWatchValue = 1216;     // f32
inline constexpr uint32_t kTimerDuration = 1220;  // f32
inline constexpr uint32_t kTimer = 1224;          // CountdownTimer
inline constexpr uint32_t kVariantHigh = 1277;    // byte; bit 4 arms the change of form
inline constexpr uint32_t kOptions = 1280;
inline constexpr uint32_t kVariantKey = 1284;  // -1 = none
inline constexpr uint32_t kModelPart = 1288;
inline constexpr uint32_t kAnimation1300 = 1300;
inline constexpr uint32_t kAnimation1304 = 1304;
inline constexpr uint32_t kAnimation1308 = 1308;
inline constexpr uint32_t kAnimation1312 = 1312;
inline constexpr uint32_t kAnimation1316 = 1316;
inline constexpr uint32_t kTuning1328 = 1328;
inline constexpr uint32_t kTuning1332 = 1332;
inline constexpr uint32_t kGroupBits = 1343;   // byte; bit 0 tell the group
inline constexpr uint32_t kStepBits = 1346;    // u16
inline constexpr uint32_t kAnimState = 1347;   // byte
inline constexpr uint32_t kAnimState2 = 1348;  // byte
inline constexpr uint32_t kTuning1356 = 1356;
inline constexpr uint32_t kTuning1360 = 1360;
inline constexpr uint32_t kTuning1364 = 1364;
inline constexpr uint32_t kTuning1368 = 1368;
inline constexpr uint32_t kTuning1372 = 1372;
inline constexpr uint32_t kChaseDistance = 1376;  // f32 (tuning +1376)
inline constexpr uint32_t kTuning1380 = 1380;
inline constexpr uint32_t kTuning1384 = 1384;
inline constexpr uint32_t kTuning1400 = 1400;
inline constexpr uint32_t kTuning1404 = 1404;
inline constexpr uint32_t kTuning1408 = 1408;
inline constexpr uint32_t kHealth = 1436;      // f32
inline constexpr uint32_t kModelParam = 1440;  // f32 bound to model entry 0
inline constexpr uint32_t kAnimRate = 1452;    // f32 bound to model entry 0
inline constexpr uint32_t kBaseTimer = 1456;   // CountdownTimer
inline constexpr uint32_t kMode = 1500;        // s32

// The classes' own fields (+1504 on).
inline constexpr uint32_t kSpeed = 1504;            // f32, WorldEntity331D28
inline constexpr uint32_t kTargetSpeed = 1508;      // f32, WorldEntity331D28
inline constexpr uint32_t kHeightTarget = 1512;     // f32, WorldEntity331A38
inline constexpr uint32_t kTurnSpeedTarget = 1552;  // f32, WorldEntity331A38

// Virtual slots of the creature classes.
inline constexpr uint32_t kSlotPoint = 33;
inline constexpr uint32_t kSlotRemove = 86;
inline constexpr uint32_t kSlotAct = 128;
inline constexpr uint32_t kSlotIdleAlt = 131;
inline constexpr uint32_t kSlotIdleAlt2 = 132;
inline constexpr uint32_t kSlot141 = 141;
inline constexpr uint32_t kSlot145 = 145;
inline constexpr uint32_t kSlot146 = 146;
inline constexpr uint32_t kSlot149 = 149;
inline constexpr uint32_t kSlot151 = 151;
inline constexpr uint32_t kSlotSense = 176;
inline constexpr uint32_t kSlotTestPoint = 184;
inline constexpr uint32_t kSlot186 = 186;
}  // namespace CreatureObj

// WorldEntity331458: two effect objects pinned to model points.
namespace WorldEntity331458Obj {
inline constexpr uint32_t kSize = 1540;
inline constexpr uint32_t kBaseTimer = 1504;  // CountdownTimer of the WorldEntity32C620 part
inline constexpr uint32_t kPointObjectA = 1516;
inline constexpr uint32_t kPointObjectB = 1520;
inline constexpr uint32_t kWantB = 1524;  // byte
inline constexpr uint32_t kTimer = 1528;  // CountdownTimer
inline constexpr uint32_t kWord1536 = 1536;
}  // namespace WorldEntity331458Obj

// WorldEntity331748: one effect object pinned to a model point.
namespace WorldEntity331748Obj {
inline constexpr uint32_t kSize = 1520;
inline constexpr uint32_t kPointObject = 1504;
inline constexpr uint32_t kTimer = 1508;  // CountdownTimer
inline constexpr uint32_t kWord1516 = 1516;
}  // namespace WorldEntity331748Obj

// The event IDs (class 0x16) the creatures react to.
namespace CreatureEvent {
inline constexpr uint32_t kAction = 0x16000001u;
inline constexpr uint32_t kAlert = 0x16000008u;
inline constexpr uint32_t kSpawnPuff = 0x16000016u;
inline constexpr uint32_t kSettle = 0x16000017u;
inline constexpr uint32_t kChangeForm = 0x16000019u;
inline constexpr uint32_t kRemove = 0x16000020u;
}  // namespace CreatureEvent

// The scene-object fields the creature methods touch.
namespace CreatureScene {
inline constexpr uint32_t kTransformValid = 126;  // byte
inline constexpr uint32_t kPosition = 200;        // Vec4
inline constexpr uint32_t kRotation = 216;        // Vec4: pitch, yaw, roll
inline constexpr uint32_t kYaw = 220;
inline constexpr uint32_t kAttachHead = 316;      // node (+4) of the first attached item
inline constexpr uint32_t kItemNode = 4;          // the item lies this far before its node
inline constexpr uint32_t kItemOwnerWord = 28;    // model item: the owner word spawns pass on
inline constexpr uint32_t kItemController = 400;  // model item: the object whose id slots are set
inline constexpr uint32_t kPointNodeSize = 64;    // the node buffer a point query fills
}  // namespace CreatureScene

// The first item attached to a scene object, or 0 (no scene object, or an empty list).
inline uint32_t creature_first_item(uint32_t scene) {
  if (scene == 0) return 0;
  uint32_t head = ld32(scene + CreatureScene::kAttachHead);
  return head == 0 ? 0 : head - CreatureScene::kItemNode;
}

// Keeps the object held in `field` at the model point `point_id` of the scene object: asks the
// attachments for the point with `flags`; when found, spawns an object of `type` there the first
// time (through the model item `item`) and later moves the object's scene object to it. Uses the
// call sites ret .. ret + 2. Answers whether the point was found.
inline bool creature_pin_to_point(GuestContext& c, uint32_t ret, uint32_t self, uint32_t field,
                                  uint32_t scene, uint32_t item, uint32_t point_id, uint32_t flags,
                                  uint32_t type) {
  bool found;
  {
    GuestLocal node(c, CreatureScene::kPointNodeSize, 4);
    c.icall_this(ret, guest_addr::SceneObject_QueryAttachments, scene, point_id, node.addr(), flags,
                 0u);
    found = c.g_eax != 0;
    if (found) {
      uint32_t held = ld32(self + field);
      if (held == 0) {
        c.icall_cdecl(ret + 1, guest_addr::SpawnAtPosition,
                      ld32(item + CreatureScene::kItemOwnerWord), type, ld32(node + Vec4::kX),
                      ld32(node + Vec4::kY), ld32(node + Vec4::kZ), ld32(node + Vec4::kW),
                      ld32(guest_data::DefaultOrientation + Vec4::kX),
                      ld32(guest_data::DefaultOrientation + Vec4::kY),
                      ld32(guest_data::DefaultOrientation + Vec4::kZ),
                      ld32(guest_data::DefaultOrientation + Vec4::kW), 0u, 1.0f);
        st32(self + field, c.g_eax);
      } else {
        uint32_t held_scene = ld32(held + CreatureObj::kSceneObject);
        if (held_scene != 0) {
          GuestLocal copy(c, 16, 4);
          GuestVec4{copy.addr()}.copy_from(GuestVec4{node.addr()});
          c.icall_this(ret + 2, guest_addr::SceneObject_SetPosition, held_scene, copy.addr());
        }
      }
    }
  }
  return found;
}

// Destroys the object held in `field` (when there is one) and clears the field.
inline void creature_drop_held(GuestContext& c, uint32_t ret, uint32_t self, uint32_t field) {
  uint32_t held = ld32(self + field);
  if (held == 0) return;
  c.icall_this(ret, guest_addr::RegisteredObject_Destroy, held);
  st32(self + field, 0u);
}

// Restarts the creature timer: +1224 = the duration +1220, +1228 = the game clock word.
inline void creature_restart_timer(uint32_t self, uint32_t clock_word) {
  st32(self + CreatureObj::kTimer, ld32(self + CreatureObj::kTimerDuration));
  st32(self + CreatureObj::kTimer + CountdownTimer::kLastClock, clock_word);
}

// The squared four-component distance between the scene position and a point, each difference,
// product and sum rounded as the x87 control word says; the squares are summed w, z, y, x.
inline double creature_distance_sq(GuestContext& c, uint32_t scene, uint32_t point) {
  double d[4];
  for (uint32_t i = 0; i < 4; ++i)
    d[i] = c.fprec(static_cast<double>(ldf32(scene + CreatureScene::kPosition + 4 * i)) -
                   static_cast<double>(ldf32(point + 4 * i)));
  double sum = c.fprec(d[3] * d[3]);
  sum = c.fprec(sum + c.fprec(d[2] * d[2]));
  sum = c.fprec(sum + c.fprec(d[1] * d[1]));
  return c.fprec(sum + c.fprec(d[0] * d[0]));
}

// The distance to a point: the title's zero when the squared distance is below it, else its root.
inline double creature_distance(GuestContext& c, uint32_t scene, uint32_t point, double zero) {
  double sq = creature_distance_sq(c, scene, point);
  return sq < zero ? zero : c.fprec(std::sqrt(sq));
}

// More creature fields used by WorldEntity331D28 and WorldEntity331A38.
namespace CreatureObj2 {
inline constexpr uint32_t kResourceNode = 16;
inline constexpr uint32_t kOptionWord = 606;  // u16
inline constexpr uint32_t kOptionHigh = 607;  // byte: bits 8-15 of +606
inline constexpr uint32_t kScaleValue = 620;  // f32
inline constexpr uint32_t kQueryMask = 980;
inline constexpr uint32_t kGroupWord = 1342;    // u16; bit 9 tell the group
inline constexpr uint32_t kSideBits = 1346;     // byte; bit 2 a point lies near
inline constexpr uint32_t kReach = 1368;        // f32 (tuning +1368)
inline constexpr uint32_t kHeading = 1504;      // f32, WorldEntity331A38
inline constexpr uint32_t kTurnLimit = 1532;    // f32
inline constexpr uint32_t kTurnStep = 1536;     // f32
inline constexpr uint32_t kYawStep = 1540;  // f32 step of the yaw offset towards its target
inline constexpr uint32_t kPitchStep = 1544;  // f32 step of the pitch towards its target
inline constexpr uint32_t kTargetAngle = 1560;  // f32
inline constexpr uint32_t kSlotSpeed = 34;
inline constexpr uint32_t kSlotState = 41;
inline constexpr uint32_t kSlotContact = 153;
inline constexpr uint32_t kSlotRate = 177;
inline constexpr uint32_t kSlotClose = 183;
}  // namespace CreatureObj2

// The scale block of a scene object.
namespace CreatureSceneScale {
inline constexpr uint32_t kScale = 232;  // Vec4
}  // namespace CreatureSceneScale

// The placement record and the parameter record WorldEntity331D28 is configured from.
namespace CreaturePlacement {
inline constexpr uint32_t kQueryMask = 12;
inline constexpr uint32_t kAreaId = 20;
inline constexpr uint32_t kAssetId = 24;
inline constexpr uint32_t kExtraId = 28;
}  // namespace CreaturePlacement

namespace CreatureParams {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kModelType = 40;
inline constexpr uint32_t kModelVariant = 44;
}  // namespace CreatureParams

// The resource record WorldEntity331A38 reads its turning parameters from.
namespace CreatureTurnRecord {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kStepAngle = 52;   // s32 in angle units
inline constexpr uint32_t kLimitAngle = 56;  // s32 in angle units
inline constexpr uint32_t kPitchStep = 68;  // f32, to the object's pitch step
inline constexpr uint32_t kYawStep = 72;  // f32, to the object's yaw step
inline constexpr uint32_t kQueryMask = 76;
}  // namespace CreatureTurnRecord

// Sets the home point as the target (target-mode bit 4 cleared, bit 5 set, pointer at +740).
inline void creature_target_home(uint32_t self) {
  uint16_t mode = ld16(self + CreatureObj::kTargetFlags);
  st16(self + CreatureObj::kTargetFlags, static_cast<uint16_t>((mode & ~0x10u) | 0x20u));
  GuestVec4{self + CreatureObj::kTargetPoint}.copy_from(GuestVec4{self + CreatureObj::kHome});
  st32(self + CreatureObj::kTargetPointer, self + CreatureObj::kTargetPoint);
}

// Whether the active character (when there is one) has any of the flags in `mask`.
inline bool creature_character_flagged(GuestContext& c, uint32_t ret, uint32_t mask) {
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) return false;
  c.icall_this(ret, guest_addr::Character_TestFlags, character, mask);
  return c.g_eax != 0;
}

// WorldEntity331A38: an aiming creature with one companion object at a model point.
namespace WorldEntity331A38Obj {
inline constexpr uint32_t kSize = 1572;
inline constexpr uint32_t kSavedYaw = 692;     // f32, the heading saved at set-up
inline constexpr uint32_t kYawOffset = 1504;   // f32, added to the saved heading
inline constexpr uint32_t kItemPitch = 1508;   // f32, pitch of the third model item
inline constexpr uint32_t kModelValue = 1216;  // f32 bound to model entry 0
inline constexpr uint32_t kAnimActive = 1308;  // animation requested on activation
inline constexpr uint32_t kGroupWord = 1342;   // u16; bit 10 tell the group on activation
inline constexpr uint32_t kHeight = 1512;      // f32 target height offset
inline constexpr uint32_t kReachValue = 1520;  // f32
inline constexpr uint32_t kYawLimit = 1532;    // f32
inline constexpr uint32_t kPitchLimit = 1536;  // f32
inline constexpr uint32_t kTurnRate = 1552;    // f32
inline constexpr uint32_t kPitch = 1556;       // f32
inline constexpr uint32_t kYaw = 1560;         // f32 relative to the saved heading
inline constexpr uint32_t kCompanion = 1568;   // registered object or 0
inline constexpr uint32_t kFinishedAnim = 0x0900020Bu;
}  // namespace WorldEntity331A38Obj

// A model item attached to a scene object: its list node and the next item's node.
namespace CreatureItem {
inline constexpr uint32_t kNextNode = 8;
inline constexpr uint32_t kTransformFlags = 124;  // byte
inline constexpr uint32_t kSlotMessage = 6;
}  // namespace CreatureItem

// The item after `item` on its scene object's attachment list, or 0.
inline uint32_t creature_next_item(uint32_t item) {
  uint32_t node = ld32(item + CreatureItem::kNextNode);
  return node == 0 ? 0 : node - CreatureScene::kItemNode;
}
