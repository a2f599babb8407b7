// The mode methods of the animated group object, the growing bare group object, the directed
// mover's message handler and keyed small object C's deactivation and character placement.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_state_object.h"

namespace {

// Copies four raw words without going through floats, so every bit pattern arrives unchanged.
void group_copy4(uint32_t dst, uint32_t src) {
  for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) st32(dst + k, ld32(src + k));
}

}  // namespace

// thiscall (message, parameter), pops 8.
GUEST_FUNCTION(0x53AC0, AnimatedGroupObject_Receive) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  uint32_t mode = ld32(self + AnimatedGroupObject::kMode);
  if (message == AnimatedGroupObject::kMessageMarker) {
    // Taken only from follow mode. A repeated marker message, or a mode outside the two such as 5,
    // leaves the object as it is.
    if (mode == AnimatedGroupObject::kModeFollow) st32(self + AnimatedGroupObject::kMode, AnimatedGroupObject::kModeMarker);
  } else if (message == AnimatedGroupObject::kMessageFollow) {
    if (mode == AnimatedGroupObject::kModeMarker) {
      // The timer is reloaded only on a real change from marker to follow, so repeated follow
      // messages cannot keep restarting it. The bits are 10.0f: at clock 42.0 the pair becomes
      // 10.0 and 42.0.
      st32(self + AnimatedGroupObject::kTimerRemaining, AnimatedGroupObject::kFollowSecondsBits);
      st32(self + AnimatedGroupObject::kTimerStart, ld32(guest_data::GameClock));
      st32(self + AnimatedGroupObject::kMode, AnimatedGroupObject::kModeFollow);
    }
  }
  c.ret(8);
}

// thiscall (out), pops 4; EAX = out.
GUEST_FUNCTION(0x53B10, AnimatedGroupObject_GetTargetPoint) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t mode = ld32(self + AnimatedGroupObject::kMode);
  // The fallback source, used in follow mode while there is no active character scene object and
  // for a mode outside the two known ones.
  uint32_t src = guest_data::DefaultOrientation;
  if (mode == AnimatedGroupObject::kModeFollow) {
    uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
    if (scene != 0) src = scene + AnimatedGroupObject::kScenePosition;
  } else if (mode == AnimatedGroupObject::kModeMarker) {
    src = guest_data::MarkerPoint;
  } else {
    // An unknown mode is turned into follow, but this call still answers the default point. With
    // mode 5 the first call gives the default and the next one the character's position, if there
    // is one.
    st32(self + AnimatedGroupObject::kMode, AnimatedGroupObject::kModeFollow);
  }
  GuestVec4 o{out}, s{src};
  for (int i = 0; i < 4; ++i) o.set(i, s.get(i));
  c.g_eax = out;
  c.ret(4);
}

// thiscall (spawn record), pops 4. The factory's answer stays in EAX in the two spawning modes,
// but no result is defined in the others, so it answers nothing.
GUEST_FUNCTION(0x53BB0, AnimatedGroupObject_SpawnByMode) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t mode = ld32(self + AnimatedGroupObject::kMode);
  {
    // The rotation copy lives on the guest stack, and the inner block ends its life before c.ret,
    // which needs the stack pointer back at the return address.
    GuestLocal rot(c, 16);
    // This read happens in every mode, before the mode is examined, so the record must hold a
    // valid scene object even when nothing will be spawned.
    group_copy4(rot.addr(), ld32(record + AnimatedGroupObject::kSpawnScene) + AnimatedGroupObject::kSceneRotation);
    // Zero also serves as the sign not to spawn: a mode other than follow and marker leaves it at
    // 0 and the factory is not called.
    uint32_t key42 = 0;
    if (mode == AnimatedGroupObject::kModeFollow) key42 = AnimatedGroupObject::kSpawnKey42Follow;
    if (mode == AnimatedGroupObject::kModeMarker) key42 = AnimatedGroupObject::kSpawnKey42Marker;
    if (key42 != 0) {
      c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, AnimatedGroupObject::kSpawnKey41,
                   key42, record + AnimatedGroupObject::kSpawnPosition, rot.addr(), record);
      // The owner is recorded by serial id, not by address, and only if the factory delivered an
      // object.
      if (c.g_eax != 0) st32(c.g_eax + AnimatedGroupObject::kSpawnOwnerId, ld32(self + RegisteredObject::kSerialId));
    }
  }
  c.ret(4);
}

// Unit scale, the shape's model item attached; -1 without the record, the item or a scene object.
GUEST_FUNCTION(0x53D40, BareGroupObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 BareGroupObject::kGroupMask);
  }
  GuestVec4 scale{self + BareGroupObject::kScale};
  scale.store({{1.0f, 1.0f, 1.0f, 0.0f}});
  // The slot runs after the scale is stored and before the model lookup, with or without a scene
  // object, so it can count on the scale but not on the model.
  c.vcall(site(2), self, PlacedSlots::kSetupDone, 0u, 0u);
  // Each call below overwrites EAX, so its result is saved and -1 is put back before the test. Any
  // step that fails then falls through with the failure answer, and only a completed attachment
  // sets 2.
  c.g_eax = 0xFFFFFFFFu;
  if (scene != 0) {
    c.icall_cdecl(site(3), guest_addr::SortedKeyTable_Find, BareGroupObject::kModelRecord);
    uint32_t rec = c.g_eax;
    c.g_eax = 0xFFFFFFFFu;
    if (rec != 0) {
      c.icall_cdecl(site(4), guest_addr::CreateItemForTypedRecord, rec, BareGroupObject::kModelItem);
      uint32_t item = c.g_eax;
      c.g_eax = 0xFFFFFFFFu;
      if (item != 0) {
        c.icall_this(site(5), guest_addr::SceneObject_Attach, scene, item);
        c.g_eax = 2;
      }
    }
  }
  c.ret(0);
}

// Grows, moves, and ends once scale z has passed its limit. Without a scene object it only grows.
GUEST_FUNCTION(0x53DC0, BareGroupObject_Update) {
  uint32_t self = c.g_ecx;
  double frame = ldf32(guest_data::BaseOverFrameRate);
  GuestVec4 scale{self + BareGroupObject::kScale};
  GuestVec4 rate{guest_data::BareGroupObjectGrowthRates};
  // The product goes into the sum without being stored as a float first; the fprec helpers round
  // each step by the FPU control word, and only the sum is narrowed. An extra cast on the product
  // could change the last bit. With scale 1, rate 4 and frame 0.5 the result is 3.
  for (int i = 0; i < 4; ++i) scale.set(i, static_cast<float>(c.fprec_add(scale.get(i), c.fprec_mul(rate.get(i), frame))));
  // Past the limit x is pinned and y gets an extra step. This happens again in each update for as
  // long as the pinned x is itself above the limit, so the y steps add up.
  if (scale.get(0) > ldf32(guest_data::Float_30039C)) {
    scale.set(0, BareGroupObject::kClampedScaleX);
    scale.set(1, static_cast<float>(c.fprec_add(scale.get(1), ldf32(guest_data::FloatThreeTenths))));
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    group_copy4(scene + BareGroupObject::kSceneScale, scale.addr);
    // The scene's transform no longer matches the new scale, so its valid mark is dropped here,
    // and once more after the position has changed.
    st8(scene + PlacedScene::kTransformValid, 0);
    // Speed times frame time is formed once and then multiplied by each velocity component;
    // grouping the factors differently could round differently.
    double k = c.fprec_mul(ldf32(guest_data::Float_2F7758), frame);
    GuestVec4 pos{scene + BareGroupObject::kScenePosition};
    GuestVec4 vel{self + BareGroupObject::kVelocity};
    for (int i = 0; i < 4; ++i) pos.set(i, static_cast<float>(c.fprec_add(pos.get(i), c.fprec_mul(vel.get(i), k))));
    st8(scene + PlacedScene::kTransformValid, 0);
  }
  // The test uses the grown z after the move, so the last update still moves the object. The
  // comparison is strict: a z equal to the limit continues with 2, and only a larger one answers
  // -1.
  c.g_eax = scale.get(2) > ldf32(guest_data::FloatTen) ? 0xFFFFFFFFu : 2u;
  c.ret(0);
}

// thiscall (value), pops 4: the controlled character takes the hit (when there is one), then the
// object's group is told.
GUEST_FUNCTION(0x53FC0, BareGroupObject_HitCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  // The word is fetched from the object's own slot even when there is no character to hit, and it
  // is saved at once because the later calls overwrite EAX.
  c.vcall(site(1), self, BareGroupObject::kSlotStrikeWord);
  uint32_t word = c.g_eax;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    c.vcall(site(2), character, BareGroupObject::kSlotHitCharacter, BareGroupObject::kHitKind, 0u, 1u, value, word,
            0u);
  }
  c.icall_this(site(3), guest_addr::ListenerRegistry_NotifyGroup, guest_data::ListenerRegistry, self,
               BareGroupObject::kGroupMessage);
  c.g_eax = 2;
  c.ret(4);
}

// thiscall (message, parameter), pops 8: 0x10 extends from home or mid-retraction, 0x20 retracts
// from the full travel distance; bit 0 of the flags announces the start to slot 0.
GUEST_FUNCTION(0x53A30, DirectedMoverObject_Receive) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  uint32_t state = ld32(self + DirectedMoverObject::kState);
  bool announce = (ld8(self + DirectedMoverObject::kFlags) & 1) != 0;
  // An extend message during extension or at full extent matches neither branch, so a repeat
  // neither changes the state nor announces again.
  if (message == DirectedMoverObject::kMessageExtended &&
      (state == DirectedMoverObject::kStateHome || state == DirectedMoverObject::kStateRetracting)) {
    // The state is stored before the announcement, so a listener that looks at the mover during
    // the call already finds it extending.
    st32(self + DirectedMoverObject::kState, DirectedMoverObject::kStateExtending);
    if (announce) {
      c.icall_this(site(1), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self,
                   DirectedMoverObject::kMessageExtended, 0u);
    }
  } else if (message == DirectedMoverObject::kMessageRetracted &&
             (state == DirectedMoverObject::kStateExtending || state == DirectedMoverObject::kStateExtended)) {
    // Copies the squared travel as a raw word over the current squared distance, even if the
    // extension was cut short: with 6.25 for the travel, a distance of 1.0 becomes 6.25.
    st32(self + DirectedMoverObject::kDistanceSq, ld32(self + DirectedMoverObject::kTravelSq));
    st32(self + DirectedMoverObject::kState, DirectedMoverObject::kStateRetracting);
    if (announce) {
      c.icall_this(site(2), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self,
                   DirectedMoverObject::kMessageRetracted, 0u);
    }
  }
  c.ret(8);
}

GUEST_FUNCTION(0x54040, KeyedSmallObjectC_Deactivate) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::PackageSet_Release, self);
  // The release call may have changed ECX, so the object is put back before the jump, which hands
  // control over for good along with the caller's return address.
  c.g_ecx = self;
  c.ijump(guest_addr::ResetGameStateMember132);
}

// thiscall (count, flags, out), pops 12.
GUEST_FUNCTION(0x54050, KeyedSmallObjectC_PlaceCharacter) {
  uint32_t self = c.g_ecx;
  int32_t count = static_cast<int32_t>(c.arg(0));
  uint32_t flags = c.arg(1) & 0xFF;
  uint32_t out = c.arg(2);
  // The count is signed, so negative values fail the range test as well. The flags were cut to
  // their low byte: 0x104 counts as 4, while 8 has none of the three low bits and loads nothing.
  if (count >= 1 && count <= 2 && (flags & 7) != 0) {
    // The highest of the three bits decides: 7 gives 3, 3 gives 2 and 1 gives 1.
    uint32_t budget = (flags & 4) != 0 ? 3 : (flags & 2) != 0 ? 2 : 1;
    c.icall_this(site(1), guest_addr::SmallObject_LoadNodesByKeys, self, KeyedSmallObjectCPlacement::kNodeKey1,
                 KeyedSmallObjectCPlacement::kNodeKey2, budget);
  }
  // The restore and the placement run whether or not nodes were loaded. The placement comes last,
  // so its EAX is what the caller sees.
  c.icall_std(site(2), guest_addr::ApplyToObjectsInIdList, guest_data::KeyedSmallObjectC_RestoreIdList, 0u);
  c.icall_this(site(3), guest_addr::SmallObject_PlaceCharacterAtNode, self, KeyedSmallObjectCPlacement::kPlacementNode,
               out);
  c.ret(12);
}
