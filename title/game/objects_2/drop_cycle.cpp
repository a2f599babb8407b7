// The drop cycle object: creator, set-up with its attached item and point-list heights, the three
// state entries, the per-frame update and the push of the active character while the object drops.
// The creator runs inside the compiler's exception frame in the title; no document gives its
// handler, so the frame stays out.
#include "title/game/objects_2/drop_cycle.h"

#include <bit>

#include "runtime/core/guest.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/path_mover.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_objects_5.h"

namespace {

uint32_t drop_scene(uint32_t self) { return ld32(self + RegisteredObject::kSceneObject); }

// Puts the object back at its start height and allows a new push. The scene object must exist, as
// it is not checked. The position is written directly, so the world-valid byte is cleared with it,
// as after the other direct position writes in this code.
void drop_reset_height(uint32_t self) {
  uint32_t scene = drop_scene(self);
  st8(self + DropCycleObject::kPushed, 0);
  st32(scene + SceneObjectApi::kPosition + Vec4::kY, ld32(self + DropCycleObject::kTop));
  st8(scene + SceneObjectApi::kWorldValid, 0);
}

// Changes the shown bit alone; the other flags in the byte keep their values.
void drop_item_shown(uint32_t item, bool shown) {
  uint8_t b = ld8(item + Objects2Scene::kFlags);
  st8(item + Objects2Scene::kFlags, shown ? (b | Objects2Scene::kShown) : (b & ~Objects2Scene::kShown));
}

// Both drops start from rest: a speed left over from the stage before would make the new one begin
// too fast.
void drop_enter(uint32_t self, uint32_t state) {
  st32(self + DropCycleObject::kState, state);
  st32(self + DropCycleObject::kTimer, 0);
  st32(self + DropCycleObject::kSpeed, 0);
}

// Raises the speed by the constant times the acceleration, then returns it reloaded from memory.
// The position step thus uses the value already rounded to float, the same one the next frame
// builds on. With a constant of 0.5 and an acceleration of 1.0, the speeds are 0.5, 1.0, 1.5 and
// so on.
double drop_speed_step(GuestContext& c, uint32_t self) {
  double speed = c.fprec(static_cast<double>(ldf32(self + DropCycleObject::kSpeed)) +
                         c.fprec(static_cast<double>(ldf32(guest_data::Float_2FCE70)) * ldf32(self + DropCycleObject::kAccel)));
  stf32(self + DropCycleObject::kSpeed, static_cast<float>(speed));
  return ldf32(self + DropCycleObject::kSpeed);
}

}  // namespace

// EAX = the new object, or 0 when the allocation fails. DropCycleObject_Setup fills the cycle's
// fields, so it has to run before the first update.
GUEST_FUNCTION(0x4B2A0, DropCycleObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, DropCycleObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, guest_data::DropCycleObject_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x4B310, DropCycleObject_Create_Entry4B310, DropCycleObject_Create);

// (word, not read), pops 4; AL = the object itself is dropping.
GUEST_FUNCTION(0x49600, DropCycleObject_IsObjectDropping) {
  c.set_al(ld32(c.g_ecx + DropCycleObject::kState) == DropCycleObject::kObjectDropping ? 1 : 0);
  c.ret(4);
}

// Starts the first stage. The item's position counts from zero here, which is why the update
// compares its Y with the negated distance and not with a height.
GUEST_FUNCTION(0x4A590, DropCycleObject_BeginItemDrop) {
  uint32_t self = c.g_ecx;
  drop_reset_height(self);
  guest_fill32(self + DropCycleObject::kItemPosition, 0, 4);
  uint32_t item = ld32(self + DropCycleObject::kItem);
  // Without an item the stage still runs on kItemPosition, so the object's own drop comes after
  // the same delay.
  if (item != 0) {
    guest_fill32(item + SceneObjectApi::kPosition, 0, 4);
    st8(item + SceneObjectApi::kWorldValid, 0);
    drop_item_shown(item, true);
  }
  drop_enter(self, DropCycleObject::kItemDropping);
  c.ret(0);
}

// Starts the second stage: the item is hidden and the object falls from its start height.
GUEST_FUNCTION(0x4A620, DropCycleObject_BeginObjectDrop) {
  uint32_t self = c.g_ecx;
  drop_reset_height(self);
  // Has to follow the height reset, so that the copied Y is the start height.
  GuestVec4{self + DropCycleObject::kItemPosition}.copy_from(GuestVec4{drop_scene(self) + SceneObjectApi::kPosition});
  uint32_t item = ld32(self + DropCycleObject::kItem);
  if (item != 0) {
    GuestVec4{item + SceneObjectApi::kPosition}.copy_from(GuestVec4{self + DropCycleObject::kItemPosition});
    st8(item + SceneObjectApi::kWorldValid, 0);
    drop_item_shown(item, false);
  }
  drop_enter(self, DropCycleObject::kObjectDropping);
  c.ret(0);
}

// Starts the third stage. The object's height is left as the drop ended; the next item drop lifts
// it back to the top.
GUEST_FUNCTION(0x4A6D0, DropCycleObject_BeginWait) {
  uint32_t self = c.g_ecx;
  st8(self + DropCycleObject::kPushed, 0);
  st32(self + DropCycleObject::kState, DropCycleObject::kWaiting);
  // The wait is worked out afresh in each cycle from the phase and period. The frame count comes
  // back on the x87 stack, so it must be popped here.
  c.icall_cdecl(site(1), guest_addr::FramesUntilCyclePoint, ld32(self + DropCycleObject::kPhase), ld32(self + DropCycleObject::kPeriod));
  stf32(self + DropCycleObject::kTimer, static_cast<float>(c.fpop()));
  st32(self + DropCycleObject::kSpeed, 0);
  uint32_t item = ld32(self + DropCycleObject::kItem);
  if (item != 0) drop_item_shown(item, false);
  c.ret(0);
}

// EAX = 2.
GUEST_FUNCTION(0x4A720, DropCycleObject_Update) {
  // Each call advances the current stage by one step. A call that changes the state does no
  // movement in the new one; that begins with the next call.
  uint32_t self = c.g_ecx;
  uint32_t scene = drop_scene(self);
  switch (ld32(self + DropCycleObject::kState)) {
    case DropCycleObject::kItemDropping: {
      double speed = drop_speed_step(c, self);
      uint32_t item_y = self + DropCycleObject::kItemPosition + Vec4::kY;
      stf32(item_y, static_cast<float>(c.fprec(static_cast<double>(ldf32(item_y)) - speed)));
      // The test is strict, so an item exactly at the distance falls for one more call. With a
      // distance of 4.0 the Y values run -0.5, -1.5, -3.0, -5.0, and the last starts the object's
      // drop. That overshoot is not shown, as the new stage overwrites the position.
      if (static_cast<double>(ldf32(item_y)) < -static_cast<double>(ldf32(self + DropCycleObject::kDistance))) {
        c.call_this(site(1), DropCycleObject_BeginObjectDrop, self);
      } else if (ld32(self + DropCycleObject::kItem) != 0) {
        c.icall_this(site(2), guest_addr::SceneObject_SetPosition, ld32(self + DropCycleObject::kItem),
                     self + DropCycleObject::kItemPosition);
      }
      break;
    }
    case DropCycleObject::kObjectDropping: {
      double speed = drop_speed_step(c, self);
      uint32_t y_at = scene + SceneObjectApi::kPosition + Vec4::kY;
      double y = c.fprec(static_cast<double>(ldf32(y_at)) - speed);
      double floor_y = c.fprec(static_cast<double>(ldf32(self + DropCycleObject::kTop)) - ldf32(self + DropCycleObject::kDistance));
      // A height past the floor is dropped, not stored. From a top of 10.0 with distance 4.0 the
      // floor is 6.0: the object reaches 9.5, 8.5 and 7.0, then 5.0 ends the drop and it rests at
      // 7.0.
      if (y < floor_y) {
        c.call_this(site(3), DropCycleObject_BeginWait, self);
      } else {
        stf32(y_at, static_cast<float>(y));
        st8(scene + SceneObjectApi::kWorldValid, 0);
      }
      break;
    }
    case DropCycleObject::kWaiting: {
      double t = ldf32(self + DropCycleObject::kTimer);
      // The timer counts calls: 40.0 takes forty calls to reach 0, and the next one starts the
      // item's drop. A fraction that falls below zero ends the wait too.
      if (!(t > static_cast<double>(ldf32(guest_data::FloatZero)))) {
        c.call_this(site(4), DropCycleObject_BeginItemDrop, self);
      } else {
        stf32(self + DropCycleObject::kTimer, static_cast<float>(c.fprec(t - ldf32(guest_data::FloatOne))));
      }
      break;
    }
    default:
      break;
  }
  c.g_eax = 2;
  c.ret(0);
}

// (toucher), pops 4; EAX = 2. While the object drops, pushes the active character once per drop.
// Without an active character (the title calls through the null word) no push is sent.
GUEST_FUNCTION(0x49AD0, DropCycleObject_OnTouch) {
  uint32_t self = c.g_ecx;
  uint32_t toucher = c.arg(0);
  // The toucher is marked in every state, before the checks below, so it must be a valid object
  // even when no push follows.
  st32(toucher + DropCycleObject::kToucherFlags, ld32(toucher + DropCycleObject::kToucherFlags) | DropCycleObject::kTouched);
  // Later touches in the same drop stop here; the flag is cleared again when a stage begins.
  if (ld32(self + DropCycleObject::kState) == DropCycleObject::kObjectDropping && ld8(self + DropCycleObject::kPushed) == 0) {
    uint32_t scene = drop_scene(self);
    float turned = static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatPi)) +
                                              ldf32(scene + SceneObjectApi::kRotation + Vec4::kY)));
    c.icall_cdecl(site(1), guest_addr::WrapAngle, turned);
    // The angle is popped once and pushed again for the sine and the cosine without passing
    // through a float, so no precision is lost between the wrap and the two operations.
    double a = c.fpop();
    double one = ldf32(guest_data::FloatOne);
    double scale = ldf32(guest_data::FloatThree);
    c.fpush(a);
    x87_op_fsin(c);
    // One minus three times the sine, and below the same with the cosine. At angle 0 that gives X
    // = 1 and Z = -2.
    float dx = static_cast<float>(c.fprec(one - c.fprec_mul(scale, c.fpop())));
    c.fpush(a);
    x87_op_fcos(c);
    float dz = static_cast<float>(c.fprec(one - c.fprec_mul(scale, c.fpop())));
    // Called before the character is looked up, so it runs even when there is no character to
    // push.
    c.vcall(site(2), self, PathMoverObject::kSlotPushValue);
    uint32_t r = c.g_eax;
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (character != 0) {
      uint32_t p = scene + SceneObjectApi::kPosition;
      // Fourteen words: the code, 0, 1, the object's position as four floats, the direction as
      // (dx, 0, dz, 0), the ten, the value from the slot above and 0.
      c.vcall(site(3), character, PathMoverContact::kSlotCharacterPush, PathMoverObject::kPushCode, 0u, 1u, ld32(p + Vec4::kX),
              ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), std::bit_cast<uint32_t>(dx), 0u,
              std::bit_cast<uint32_t>(dz), 0u, PathMoverObject::kTenBits, r, 0u);
    }
    // Set even when no character took the push, so the drop's single push is used up either way.
    st8(self + DropCycleObject::kPushed, 1);
  }
  c.g_eax = 2;
  c.ret(4);
}

// EAX = 2.
GUEST_FUNCTION(0x4AB50, DropCycleObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = drop_scene(self);
  // Defaults come first, so an object without a record still cycles: period 300, acceleration 1.0,
  // a distance of 25.0 and the height it was placed at.
  st32(self + DropCycleObject::kPhase, 0);
  st32(self + DropCycleObject::kPeriod, DropCycleObject::kDefaultPeriod);
  st32(self + DropCycleObject::kItem, 0);
  st32(self + DropCycleObject::kAccel, Objects2::kOneBits);
  st32(self + DropCycleObject::kDistance, DropCycleObject::kDefaultDistanceBits);
  if (scene != 0) st32(self + DropCycleObject::kTop, ld32(scene + SceneObjectApi::kPosition + Vec4::kY));
  if (scene != 0) c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  uint32_t key = DropCycleObject::kDefaultKey;
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0 && record != 0) {
    c.icall_this(site(2), guest_addr::CreateModelForObject, scene, record);
    st32(self + DropCycleObject::kPhase, ld32(record + DropCycleRecord::kPhase));
    st32(self + DropCycleObject::kPeriod, ld32(record + DropCycleRecord::kPeriod));
    st32(self + DropCycleObject::kAccel, ld32(record + DropCycleRecord::kAccel));
    uint32_t type_record = ld32(record + DropCycleRecord::kTypeRecord);
    if (type_record != 0) key = ld32(type_record + DropCycleRecord::kTypeKey);
    uint32_t list = ld32(record + DropCycleRecord::kPointList);
    // The id must be of the path class and have a non-zero number before it is looked up;
    // otherwise the default height and distance stay.
    if ((list & PathMoverObject::kPathClassMask) == PathMoverObject::kPathClass && (list & PathMoverObject::kPathNumberMask) != 0) {
      c.icall_this(site(3), guest_addr::AssetManager_Find, guest_data::AssetManager, list);
      uint32_t asset = c.g_eax;
      // Two points are needed to give a distance; a shorter list changes nothing.
      if (asset != 0 && lds32(asset + DropCycleRecord::kListCount) > 1) {
        c.icall_this(site(4), guest_addr::ListAsset_GetEntry, asset, 0u);
        double a = ldf32(c.g_eax + DropCycleRecord::kEntryY);
        c.icall_this(site(5), guest_addr::ListAsset_GetEntry, asset, 1u);
        double b = ldf32(c.g_eax + DropCycleRecord::kEntryY);
        // The points may come in either order: the higher one is the top and the gap is the
        // distance, which is therefore not negative. Heights 12.0 and 20.0 give a top of 20.0 and
        // a distance of 8.0.
        double hi = a > b ? a : b;
        double lo = a > b ? b : a;
        stf32(self + DropCycleObject::kTop, static_cast<float>(hi));
        stf32(self + DropCycleObject::kDistance, static_cast<float>(c.fprec(hi - lo)));
      }
    }
  }
  // Done after the list is read, since the list may have replaced the top.
  if (scene != 0) {
    st32(scene + SceneObjectApi::kPosition + Vec4::kY, ld32(self + DropCycleObject::kTop));
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  // An acceleration of zero would leave the speed at zero, and neither drop would ever reach its
  // end.
  if (static_cast<double>(ldf32(self + DropCycleObject::kAccel)) < static_cast<double>(ldf32(guest_data::FloatTenth))) {
    st32(self + DropCycleObject::kAccel, Objects2::kOneBits);
  }
  // Must come before DropCycleObject_BeginWait, which passes the period on.
  if (ld32(self + DropCycleObject::kPeriod) == 0) st32(self + DropCycleObject::kPeriod, DropCycleObject::kDefaultPeriod);
  c.icall_cdecl(site(6), guest_addr::SortedKeyTable_Find, key);
  uint32_t r = c.g_eax;
  // An item is made only when bit 0 of the record's flags asks for one and the key was found.
  if (scene != 0 && r != 0 && record != 0 && (ld32(record + DropCycleRecord::kFlags) & 1u) != 0) {
    c.icall_cdecl(site(7), guest_addr::CreateItemForTypedRecord, r, DropCycleObject::kItemType);
    uint32_t item = c.g_eax;
    // Stored even when creation failed: 0 here means no item, and the stages test for it.
    st32(self + DropCycleObject::kItem, item);
    if (item != 0) {
      c.icall_this(site(8), guest_addr::SceneObject_Attach, scene, item);
      st8(item + DropCycleObject::kItemTransformByte, DropCycleObject::kItemTransformFlags);
    }
  }
  // Comes last because it reads the phase and period and hides the item just made.
  c.call_this(site(9), DropCycleObject_BeginWait, self);
  c.g_eax = 2;
  c.ret(0);
}
